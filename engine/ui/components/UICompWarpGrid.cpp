/*
 * Draws a bitmap as a mesh of small quads whose corners are shifted or faded by a time-driven
 * effect. base_vertices holds the flat grid laid over the bitmap, and warped_vertices is a scratch
 * copy remade for each draw. AllocateGridVertices sizes both arrays, and BuildGridVertices must
 * follow once a bitmap is present, because positions depend on its size. Draw then refreshes the
 * layout and calls DrawGrid, which has ApplyWarp copy, distort and fade the vertices before the
 * quads go out. The source and target points, angle and power shape the wind effect; the other
 * effects use at most the power.
 */
#include "ui/components/UICompWarpGrid.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "ui/UIMetrics.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// The index of a name is its type value, so the order must agree with the UI_WARP constants.
const char* const kWarpTypeNames[] = {"WIND", "RIPPLE", "HEAT_HAZE", "ALPHA_RIPPLE"};
const int32_t kMaxGridSide = 1024;

// Scales only the top byte, leaving the colour bits alone: 0xffffffff by 0.5 gives 127.5, cut to
// 127, so 0x7fffffff. A factor that is infinite or not a number counts as 0, which
// ApplyAlphaRipple depends on. Clamping before the cast keeps the float within the range of the
// integer.
uint32_t ScaleAlpha(uint32_t color, float factor) {
    if (!isfinite(factor)) factor = 0;
    float alpha = truncf((float)(color >> 24) * factor);
    uint32_t a = alpha <= 0 ? 0 : (alpha >= 255 ? 255 : (uint32_t)alpha);
    return (color & 0x00ffffffu) | (a << 24);
}

}  // namespace

// A null or unknown name shows a popup and falls back to WIND, so callers get a usable type either
// way.
int32_t GetWarpTypeFromString(const char* text) {
    for (int32_t i = 0; text && i < 4; ++i) {
        if (strcmp(text, kWarpTypeNames[i]) == 0) return i;
    }
    VQ_Popup(1, "GetWarpTypeAsString: Unknown type '%s'. Using WIND instead.", text ? text : "");
    return UI_WARP_WIND;
}

const char* GetWarpTypeAsString(int32_t type) {
    if (type >= 0 && type < 4) return kWarpTypeNames[type];
    VQ_Popup(1, "GetWarpTypeAsString: Unknown type %d. Using WIND instead.", type);
    return kWarpTypeNames[0];
}

UICompWarpGrid::UICompWarpGrid() {
    interactive = false;
    has_bitmap = true;
    AllocateGridVertices(8, 8);
}

// Both arrays come from calloc and belong to this object, so they are released with free. The
// bitmap is not released here.
UICompWarpGrid::~UICompWarpGrid() {
    free(base_vertices);
    free(warped_vertices);
}

UIComp* UICompWarpGrid::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Returns false with the old grid untouched when the size is refused or memory runs out. On
// success the vertices are all zero, so the caller must build or copy the grid before it can show
// anything.
bool UICompWarpGrid::AllocateGridVertices(int32_t w, int32_t h) {
    // One vertex per side divides by zero when the grid is built; no vertices draw nothing.
    if (w < 2 || h < 2 || w > kMaxGridSide || h > kMaxGridSide) {
        VQ_Popup(1, "UICompWarpGrid::AllocateGridVertices bad parameters (width=%d height=%d).", w, h);
        return false;
    }
    size_t n = (size_t)w * (size_t)h;
    vq_vertex_t* base = static_cast<vq_vertex_t*>(calloc(n, sizeof(vq_vertex_t)));
    vq_vertex_t* warped = static_cast<vq_vertex_t*>(calloc(n, sizeof(vq_vertex_t)));
    // Both new arrays must exist before the old ones go, so a half-finished allocation never
    // replaces a working grid. Freeing the null one of the pair is harmless.
    if (!base || !warped) {
        free(base);
        free(warped);
        VQ_Log(2, "Out of memory for a %d x %d warp grid of '%s'.", w, h, name.Get());
        return false;
    }
    free(base_vertices);
    free(warped_vertices);
    base_vertices = base, warped_vertices = warped;
    grid_width = w, grid_height = h;
    // With at most 1024 vertices a side, the product stays within 1048576 and fits an int32.
    vertex_count = w * h;
    return true;
}

// Spreads the vertices evenly from edge to edge. For a bitmap 70 wide and 8 columns, column 3 sits
// at x 30 with u 3/7, and the last column lands on 70 with u 1. Must run again whenever the bitmap
// or the grid size changes; without a bitmap it leaves the vertices as they are.
void UICompWarpGrid::BuildGridVertices() {
    if (!bitmap || !base_vertices) return;
    float bw = (float)bitmap->width, bh = (float)bitmap->height;
    float cw = (float)(grid_width - 1), ch = (float)(grid_height - 1);
    for (int32_t i = 0; i < grid_height; ++i) {
        for (int32_t j = 0; j < grid_width; ++j) {
            vq_vertex_t& v = base_vertices[i * grid_width + j];
            v.x = (float)j * bw / cw;
            v.y = (float)i * bh / ch;
            v.z = 0;
            v.color = 0xffffffffu;
            v.u = (float)j / cw;
            v.v = (float)i / ch;
        }
    }
}

// Vertices on the line from source to target stay still, and the sway grows with distance from it,
// in opposite senses on its two sides. warp_power scales the sway across warp_angle, while the
// sway along the angle does not depend on it.
void UICompWarpGrid::ApplyWind() {
    float s = sinf(warp_angle), c = cosf(warp_angle), t = (float)clock, p = warp_power;
    float lx = target_position[0] - source_position[0], ly = target_position[1] - source_position[1];
    float l = hypotf(lx, ly), nx = 0, ny = 0;
    // nx and ny form the unit normal of the line. With source (0,0) and target (100,0), a vertex
    // at (30,50) has a signed distance of 50, so d is 0.5. Points less than 2 apart give no
    // dependable direction, so the plain distance from the source is used instead.
    if (l >= 2) nx = -ly / l, ny = lx / l;
    for (int32_t k = 0; k < vertex_count; ++k) {
        vq_vertex_t& v = warped_vertices[k];
        float dx = v.x - source_position[0], dy = v.y - source_position[1];
        float d = (l >= 2 ? dx * nx + dy * ny : hypotf(dx, dy)) * 0.01f;
        float a = p * cosf(3 * v.u + t) * d, sw = sinf(2 * v.v + t) * d;
        float x = v.x - a * s + sw * c, y = v.y + a * c + sw * s;
        v.x = x, v.y = y, v.z = 0;
    }
}

// Neighbouring vertices move in opposite directions, like the squares of a chessboard, and the
// movement grows from nothing in the top row. In row 4 of 8 with power 10, f is 0.5 either way, so
// x swings by up to 5 and y by up to 2. Lower rows also swing faster sideways.
void UICompWarpGrid::ApplyHeatHaze() {
    float t = (float)clock, b = sinf(3 * t), p = warp_power, h = (float)grid_height;
    for (int32_t i = 0; i < grid_height; ++i) {
        for (int32_t j = 0; j < grid_width; ++j) {
            vq_vertex_t& v = warped_vertices[i * grid_width + j];
            float f = ((i + j) % 2 ? 1.0f : -1.0f) * (float)i / h;
            v.x += f * p * sinf(2.5f * t * (h + (float)i) / h);
            v.y += f * b * p * 0.4f;
            v.z = 0;
        }
    }
}

// Changes only transparency, not position. The phase grows with distance from the vertical centre
// line and shrinks further down the bitmap.
void UICompWarpGrid::ApplyAlphaRipple() {
    for (int32_t k = 0; k < vertex_count; ++k) {
        vq_vertex_t& v = warped_vertices[k];
        // The top row has y 0, so this division gives infinity or not-a-number, and so does the
        // sine after it. ScaleAlpha turns that into alpha 0, which leaves the top row transparent.
        double argument = clock * (double)warp_power * fabs((double)v.x * scale - unscaled_width / 2) / (double)v.y;
        float factor = 0.5f + 0.5f * sinf((float)argument);
        v.z = 0;
        v.color = ScaleAlpha(v.color, factor);
    }
}

// Each call starts again from the flat grid; otherwise the shifts would pile up from one draw to
// the next.
void UICompWarpGrid::ApplyWarp(float opacity) {
    if (!base_vertices) return;
    memcpy(warped_vertices, base_vertices, (size_t)vertex_count * sizeof(vq_vertex_t));
    switch (warp_type) {
        case UI_WARP_WIND:
            ApplyWind();
            break;
        case UI_WARP_HEAT_HAZE:
            ApplyHeatHaze();
            break;
        case UI_WARP_ALPHA_RIPPLE:
            ApplyAlphaRipple();
            break;
        // RIPPLE has no case of its own and lands here, so the bitmap is drawn undistorted.
        default:
            for (int32_t k = 0; k < vertex_count; ++k) warped_vertices[k].z = 0;
            break;
    }
    // Opacity is applied last, so it multiplies whatever alpha the effect left behind.
    for (int32_t k = 0; k < vertex_count; ++k) warped_vertices[k].color = ScaleAlpha(warped_vertices[k].color, opacity);
}

// Returns the number of quads drawn, 49 for an 8 by 8 grid, or 0 when nearly transparent or
// without vertices. The bitmap is used unchecked, so the caller tests it first, as Draw does.
int UICompWarpGrid::DrawGrid(float opacity) {
    if (opacity < 1e-6f || !base_vertices) return 0;
    ApplyWarp(opacity);
    int drawn = 0;
    vq_vertex_t quad[4];
    for (int32_t i = 0; i + 1 < grid_height; ++i) {
        for (int32_t j = 0; j + 1 < grid_width; ++j) {
            // Corner order is top left, top right, bottom left, bottom right.
            quad[0] = warped_vertices[i * grid_width + j];
            quad[1] = warped_vertices[i * grid_width + j + 1];
            quad[2] = warped_vertices[(i + 1) * grid_width + j];
            quad[3] = warped_vertices[(i + 1) * grid_width + j + 1];
            VQ_Graphics_DrawBitmapQuad(bitmap, quad);
            ++drawn;
        }
    }
    // The overlay reads warped_vertices, so it has to come after ApplyWarp, and it is drawn last
    // to lie over the bitmap.
    if (UIWidget_EditMode() || (VQ_IsDeveloperModeEnabled() && VQ_GetKeyState(16))) DrawOverlay();
    return drawn;
}

// Shows the distorted mesh and the wind controls in the component's own coordinates. Alpha and
// colour are set to full first so the lines stay visible on a faded component, and the colour is
// put back to white at the end.
void UICompWarpGrid::DrawOverlay() {
    float one = 1, zero = 0;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    vq_vertex_t line[2] = {};
    line[0].color = line[1].color = 0xffffffffu;
    for (int32_t i = 0; i + 1 < grid_height; ++i) {
        for (int32_t j = 0; j + 1 < grid_width; ++j) {
            const vq_vertex_t& a = warped_vertices[i * grid_width + j];
            const vq_vertex_t* ends[2] = {&warped_vertices[i * grid_width + j + 1],
                                          &warped_vertices[(i + 1) * grid_width + j]};
            for (const vq_vertex_t* b : ends) {
                line[0].x = a.x, line[0].y = a.y, line[1].x = b->x, line[1].y = b->y;
                VQ_Graphics_DrawLineVertices(line);
            }
        }
    }
    VQ_Graphics_DrawLine(&source_position[0], &source_position[1], &target_position[0], &target_position[1]);
    float mx = (source_position[0] + target_position[0]) / 2, my = (source_position[1] + target_position[1]) / 2;
    // The green line starts midway between source and target and is 10 times warp_power long. This
    // undoes the 0.1 factor in EditorResize, so its tip lies where the pointer set it.
    float ex = mx + 10 * warp_power * cosf(warp_angle), ey = my + 10 * warp_power * sinf(warp_angle);
    VQ_Graphics_SetColor(&zero, &one, &zero);
    VQ_Graphics_DrawLine(&mx, &my, &ex, &ey);
    // Squares of side 3 shifted by -1 are centred on their points: red for the source, yellow for
    // the target.
    float three = 3, sx = source_position[0] - 1, sy = source_position[1] - 1;
    float tx = target_position[0] - 1, ty = target_position[1] - 1;
    VQ_Graphics_SetColor(&one, &zero, &zero);
    VQ_Graphics_DrawRect(&sx, &sy, &three, &three);
    VQ_Graphics_SetColor(&one, &one, &zero);
    VQ_Graphics_DrawRect(&tx, &ty, &three, &three);
    VQ_Graphics_SetColor(&one, &one, &one);
}

// UIWidget_EndDraw is called only when UIWidget_BeginDraw gave a positive opacity, and then even
// without a bitmap, so the pair stays balanced.
void UICompWarpGrid::Draw() {
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    if (bitmap) {
        RefreshLayout();
        DrawGrid(a);
    }
    UIWidget_EndDraw();
}

// A missing bitmap or a zero side counts as 16, which keeps the component from having no size. The
// stretch-to-cover mode takes the cover size from the UI metrics and ignores dynamic_scale.
void UICompWarpGrid::RefreshLayout() {
    float w = bitmap && bitmap->width != 0 ? (float)bitmap->width : 16;
    float h = bitmap && bitmap->height != 0 ? (float)bitmap->height : 16;
    unscaled_width = w, unscaled_height = h;
    UpdateScaleFactor();
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIMetrics& m = VQI_GetUIMetrics();
        width = m.cover_width, height = m.cover_height;
    } else {
        width = w * dynamic_scale, height = h * dynamic_scale;
    }
}

// Only entering a screen goes on to the layout. The grid is rebuilt here because its positions
// come from the size of the bitmap now held.
void UICompWarpGrid::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[1] = {&bitmap};
    if (!UIWidget_EnterLeaveBitmaps(this, kind, slots, 1) || kind != UI_SCREEN_ENTER) return;
    RefreshLayout();
    if (bitmap) BuildGridVertices();
}

// Points are kept relative to the component's absolute position. Angle and power are recomputed on
// every call from the midpoint to the pointer, after any point has moved: a pointer 30 right of
// and 40 below the midpoint is 50 away, giving power 5.
void UICompWarpGrid::EditorResize() {
    if (!bitmap) return;
    float px, py, ax = 0, ay = 0;
    if (!UIWidget_EditorPointer(&px, &py)) return;
    GetAbsolutePosition(&ax, &ay);
    if (VQ_GetKeyState(510)) {
        float* slot = VQ_GetKeyState(16) ? source_position : target_position;
        slot[0] = px - ax, slot[1] = py - ay;
    }
    float dx = px - (ax + (source_position[0] + target_position[0]) / 2);
    float dy = py - (ay + (source_position[1] + target_position[1]) / 2);
    warp_angle = atan2f(dy, dx);
    warp_power = hypotf(dx, dy) * 0.1f;
}

bool UICompWarpGrid::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompWarpGrid* s = static_cast<UICompWarpGrid*>(source_comp);
    bitmap = s->bitmap;
    memcpy(source_position, s->source_position, sizeof source_position);
    memcpy(target_position, s->target_position, sizeof target_position);
    warp_angle = s->warp_angle, warp_power = s->warp_power, time_multiplier = s->time_multiplier;
    // The source's vertices are copied directly, so no rebuild is needed. AllocateGridVertices has
    // just set vertex_count to the source's size, so the copy fits; if it fails, this component
    // keeps its former grid.
    if (s->base_vertices && AllocateGridVertices(s->grid_width, s->grid_height))
        memcpy(base_vertices, s->base_vertices, (size_t)vertex_count * sizeof(vq_vertex_t));
    RefreshLayout();
    return true;
}

// The base class gets the first try, and a negative result means it did not know the name. What
// follows the prefix is matched below.
int UICompWarpGrid::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    static const char kPrefix[] = "warpgrid.";
    if (!property || strncmp(property, kPrefix, sizeof kPrefix - 1) != 0) {
        VQ_Popup(1, "UICompWarpGrid::SetProperty: Unknown Property '%s' for UIComp '%s'", property ? property : "",
                 name.Get());
        return 0;
    }
    const char* rest = property + sizeof kPrefix - 1;
    if (strcmp(rest, "bitmap") == 0) {
        LoadBitmap(&bitmap, a.Text(2));
        RefreshLayout();
        // Vertex positions were computed for the former bitmap's size, so the grid is laid out
        // again.
        BuildGridVertices();
    } else if (strcmp(rest, "warp_akey") == 0) {
        clock = a.Number(2, (float)clock);
    } else if (strcmp(rest, "warp_type") == 0) {
        warp_type = GetWarpTypeFromString(a.Text(2));
    } else if (strcmp(rest, "warp_time_multiplier") == 0) {
        time_multiplier = a.Number(2, (float)time_multiplier);
    } else if (strcmp(rest, "warp_source_pos") == 0) {
        source_position[0] = a.Number(2, 0), source_position[1] = a.Number(3, 0);
    } else if (strcmp(rest, "warp_target_pos") == 0) {
        target_position[0] = a.Number(2, 0), target_position[1] = a.Number(3, 0);
    } else if (strcmp(rest, "warp_angle") == 0) {
        warp_angle = a.Number(2, warp_angle);
    } else if (strcmp(rest, "warp_power") == 0) {
        warp_power = a.Number(2, warp_power);
    } else if (strcmp(rest, "grid_size") == 0) {
        int32_t w = a.Integer(2, 0), h = a.Integer(3, 0);
        // An unchanged size skips the reallocation, and a refused one keeps the present grid.
        // Fresh vertices are all zero, hence the build straight after.
        if ((w != grid_width || h != grid_height) && AllocateGridVertices(w, h)) BuildGridVertices();
    } else {
        VQ_Popup(1, "UICompWarpGrid::SetProperty: Unknown Property '%s' for UIComp '%s'", rest, name.Get());
    }
    return 0;
}

// Only the bitmap name can be read back. Other names with the warpgrid prefix return no value and
// show no popup.
int UICompWarpGrid::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "warpgrid.bitmap") == 0) return lua_pushstring(L, UIWidget_BitmapName(bitmap)), 1;
    if (strncmp(property, "warpgrid.", 9) != 0)
        VQ_Popup(1, "UICompWarpGrid::GetProperty: Unknown Property '%s'", property);
    return 0;
}

// Saves only what differs from the comparison component. The warp type is stored by name, in the
// form GetWarpTypeFromString reads.
void UICompWarpGrid::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompWarpGrid* t = UIWidget_Comparison(this);
    WidgetBlock w;
    if (bitmap != t->bitmap) w.Quoted("warpgrid.bitmap", Escaped(LayoutBitmapName(bitmap ? bitmap->name : nullptr))());
    if (warp_type != t->warp_type) w.Quoted("warpgrid.warp_type", GetWarpTypeAsString(warp_type));
    char text[64];
    if (grid_width != t->grid_width || grid_height != t->grid_height) {
        snprintf(text, sizeof text, "%d, %d", grid_width, grid_height);
        w.Value("warpgrid.grid_size", text);
    }
    // If either coordinate differs, both are written, since the property takes them together. The
    // limit given to strncat leaves room for the terminator.
    auto pair = [&w, &text](const char* property, const float* own, const float* theirs) {
        if (!Differs(own[0], theirs[0]) && !Differs(own[1], theirs[1])) return;
        snprintf(text, sizeof text, "%s, ", FloatText(own[0])());
        strncat(text, FloatText(own[1])(), sizeof text - strlen(text) - 1);
        w.Value(property, text);
    };
    pair("warpgrid.warp_source_pos", source_position, t->source_position);
    pair("warpgrid.warp_target_pos", target_position, t->target_position);
    if (Differs(warp_angle, t->warp_angle)) w.Number("warpgrid.warp_angle", warp_angle);
    if (Differs(warp_power, t->warp_power)) w.Number("warpgrid.warp_power", warp_power);
    if (Differs((float)time_multiplier, (float)t->time_multiplier))
        w.Number("warpgrid.warp_time_multiplier", (float)time_multiplier);
    w.Flush(file, name.Get());
}
