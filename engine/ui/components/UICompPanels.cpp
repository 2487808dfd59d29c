/*
 * Draws three kinds of sized UI pieces: a bitmap cut into nine parts whose middle stretches, a
 * line of repeated bitmaps closed by an end piece on both sides, and a flat rectangle. Each keeps
 * its own stored size, and RefreshLayout derives width, height and the unscaled size from it, so
 * code that changes the stored size has to call RefreshLayout afterwards. Property calls go to
 * UIComp first and reach the names handled here only when the base leaves them open. WriteScript
 * compares the component with another of its type and writes the values that differ.
 */
#include "ui/components/UICompPanels.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "ui/UIMetrics.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// Loads by name with the component's cache-mode rule and takes the found bitmap ("!NONE" when
// none could be loaded); the lookup's reference is given back.
void TakeByName(UIComp* c, vq_bitmap_t** slot, const char* bitmap_name) {
    // Loaded whole, so that a bitmap that cannot be read is known; the reference goes back below.
    vq_bitmap_t* lookup =
        bitmap_name ? VQ_Graphics_LoadBitmap(bitmap_name, VQI_GetUIMetrics().bitmap_cache_mode) : nullptr;
    // The name passed on belongs to the lookup, so the lookup must stay referenced until
    // LoadBitmap has read it; that is why the release comes last. A null name, a failed load, a
    // width below 1 or a bitmap without a name all end in "!NONE".
    bool found = lookup && lookup->width >= 1 && lookup->name;
    c->LoadBitmap(slot, found ? lookup->name : "!NONE");
    if (lookup) VQ_Graphics_ReleaseBitmap(lookup);
}

}  // namespace

// ---- Nine-patch panel --------------------------------------------------------------------------------

UICompNinePatch::UICompNinePatch() {
    has_bitmap = true;
    interactive = false;
    // The descriptors receive the addresses of this object's own fields, so every instance has to
    // register its own set.
    AddProperty(new UIValueBitmap("ninepatch.bm_normal", &bitmap));
    AddProperty(new UIValueInteger("ninepatch.client_width", &client_width));
    AddProperty(new UIValueInteger("ninepatch.client_height", &client_height));
}

UIComp* UICompNinePatch::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Without a bitmap the panel shrinks to 1 by 1 before scaling, whatever client size is stored.
// dynamic_scale is read only after UpdateScaleFactor, and the result is cut to whole units: a
// client width of 101 at a scale of 1.5 gives 151.5 and becomes 151.
void UICompNinePatch::RefreshLayout() {
    bool has = bitmap != nullptr;
    width = unscaled_width = has ? (float)client_width : 1;
    height = unscaled_height = has ? (float)client_height : 1;
    UpdateScaleFactor();
    width = truncf(unscaled_width * dynamic_scale);
    height = truncf(unscaled_height * dynamic_scale);
}

// A side of zero or less keeps its stored value, and without a bitmap neither side changes. The
// lower limit is the two fixed borders together: with a bitmap 64 wide and cuts at 16 and 48, the
// least width is 16 + 64 - 48 = 32, where the middle column has shrunk to nothing.
void UICompNinePatch::SetSize(float w, float h) {
    if (bitmap) {
        float l = client_rect[0], t = client_rect[1], r = client_rect[2], b = client_rect[3];
        if (w > 0) client_width = std::max(UIWidget_ToInt(w), UIWidget_ToInt(l + (float)bitmap->width - r));
        if (h > 0) client_height = std::max(UIWidget_ToInt(h), UIWidget_ToInt(t + (float)bitmap->height - b));
    }
    RefreshLayout();
}

// Gives the four grid lines per axis in unscaled units. The outer columns keep their bitmap width
// and only the middle one takes up dx. For a bitmap 64 wide, cuts at 16 and 48 and a client width
// of 200, dx is 200 - 64 = 136 and the lines fall at 0, 16, 184 and 200. Without a bitmap its
// width and height count as zero.
void UICompNinePatch::GetCuts(float xs[4], float ys[4]) const {
    float bw = bitmap ? (float)bitmap->width : 0, bh = bitmap ? (float)bitmap->height : 0;
    float l = client_rect[0], t = client_rect[1], r = client_rect[2], b = client_rect[3];
    float dx = (float)client_width - (l + r), dy = (float)client_height - (t + b);
    xs[0] = 0, xs[1] = l, xs[2] = r + dx, xs[3] = bw + dx;
    ys[0] = 0, ys[1] = t, ys[2] = b + dy, ys[3] = bh + dy;
}

void UICompNinePatch::Draw() {
    // Tested before drawing begins, because the texture coordinates below divide by both bitmap
    // sides.
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    float bw = (float)bitmap->width, bh = (float)bitmap->height;
    // These are the same grid lines in bitmap pixels, index for index with xs and ys. In the
    // example at GetCuts the middle column runs from 16 to 48 in the bitmap, u 0.25 to 0.75, and
    // is stretched over 16 to 184 on the panel.
    const float source_x[4] = {0, client_rect[0], client_rect[2], bw};
    const float source_y[4] = {0, client_rect[1], client_rect[3], bh};
    float xs[4], ys[4];
    GetCuts(xs, ys);
    uint32_t packed = VQG_PackColor(color[0], color[1], color[2], a, false);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            vq_vertex_t quad[4];
            for (int corner = 0; corner < 4; ++corner) {
                // Bit 0 of the corner picks the right-hand grid line and bit 1 the lower one, so
                // the order is top left, top right, bottom left, bottom right. Neighbouring quads
                // read the same grid entries, which leaves no gap between them.
                int cx = column + (corner & 1), cy = row + (corner >> 1);
                quad[corner] = {xs[cx], ys[cy], 0, packed, source_x[cx] / bw, source_y[cy] / bh};
            }
            VQ_Graphics_DrawBitmapQuad(bitmap, quad);
        }
    }
    UIWidget_EndDraw();
}

void UICompNinePatch::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[1] = {&bitmap};
    // The layout depends on whether a bitmap is held, so it is worked out again once the helper
    // reports success on entering; leaving needs no new layout.
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 1) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

void UICompNinePatch::EditorResize() {
    float w, h;
    // The bitmap test comes first, so without one the drag helper is not called at all. The
    // dragged size includes dynamic_scale and is divided by it before storing: 300 at a scale of
    // 1.5 is kept as 200.
    if (!bitmap || !UIWidget_EditorDrag(this, true, &w, &h)) return;
    client_width = UIWidget_ToInt(w / dynamic_scale);
    client_height = UIWidget_ToInt(h / dynamic_scale);
    RefreshLayout();
}

bool UICompNinePatch::CopyFrom(UIComp* source_comp) {
    // The unchecked cast below relies on the base having accepted the source. When the base
    // refuses, the panel's own fields stay as they were.
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompNinePatch* source = static_cast<UICompNinePatch*>(source_comp);
    bitmap = source->bitmap;
    client_width = source->client_width;
    client_height = source->client_height;
    memcpy(client_rect, source->client_rect, sizeof client_rect);
    RefreshLayout();
    return true;
}

int UICompNinePatch::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    // A result of zero or more means the base has dealt with the property; only a negative one
    // lets the names below be tried.
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    if (is("ninepatch.bitmap")) {
        TakeByName(this, &bitmap, a.Text(2));
    } else if (is("ninepatch.client_size")) {
        client_width = a.Integer(2, 0), client_height = a.Integer(3, 0);
    } else if (is("ninepatch.client_size.x")) {
        client_width = a.Integer(2, 0);
    } else if (is("ninepatch.client_size.y")) {
        client_height = a.Integer(2, 0);
    } else if (is("ninepatch.bitmap_client_rect")) {
        // The four values sit at Lua indices 2 to 5, in the order left, top, right, bottom.
        // RefreshLayout does not read the cuts, so this branch returns without it; Draw picks them
        // up through GetCuts.
        for (int i = 0; i < 4; ++i) client_rect[i] = a.Number(2 + i, 0);
        return 0;
    } else {
        UIWidget_ReportUnknownSet("UICompNinePatch", property);
        return 0;
    }
    RefreshLayout();
    return 0;
}

int UICompNinePatch::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    // Here a positive result is the number of values the base pushed, so zero means the search
    // goes on, unlike in SetProperty. The comma expressions below push a value and then return 1
    // as that count.
    if (base > 0 || !property) return base;
    if (strcmp(property, "ninepatch.bitmap") == 0) return lua_pushstring(L, UIWidget_BitmapName(bitmap)), 1;
    if (strcmp(property, "ninepatch.client_width") == 0) return lua_pushinteger(L, client_width), 1;
    if (strcmp(property, "ninepatch.client_height") == 0) return lua_pushinteger(L, client_height), 1;
    if (strcmp(property, "ninepatch.bitmap_client_rect") == 0) {
        // The cuts are stored as floats but are handed to Lua as integers.
        for (float v : client_rect) lua_pushinteger(L, UIWidget_ToInt(v));
        return 4;
    }
    UIWidget_ReportUnknownGet("UICompNinePatch", property);
    return 0;
}

void UICompNinePatch::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompNinePatch* t = UIWidget_Comparison(this);
    WidgetBlock w;
    w.Bitmap("ninepatch.bitmap", bitmap, t->bitmap);
    // One differing cut is enough to write all four, since the setter reads the four values as a
    // group.
    bool rect_differs = false;
    for (int i = 0; i < 4; ++i) rect_differs = rect_differs || Differs(client_rect[i], t->client_rect[i]);
    if (rect_differs) {
        w.Begin("ninepatch.bitmap_client_rect");
        for (int i = 0; i < 4; ++i) {
            if (i) w.Lit(", ");
            w.Put(FloatText(client_rect[i])());
        }
        w.Lit(");\n");
    }
    if (client_width != t->client_width || client_height != t->client_height) {
        // Two ints of at most 11 characters each, the separator and the terminator need 25 bytes,
        // so 64 leaves room. Both sides are written together because the client_size property
        // takes them as a pair.
        char value[64];
        snprintf(value, sizeof value, "%d, %d", client_width, client_height);
        w.Value("ninepatch.client_size", value);
    }
    w.Flush(file, name.Get());
}

// ---- Ruler ---------------------------------------------------------------------------------------------

UICompRuler::UICompRuler() {
    interactive = false;
    has_bitmap = true;
}

UIComp* UICompRuler::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Horizontal centring doubles both sides through k, while the unscaled size stays equal to the
// client size.
void UICompRuler::RefreshLayout() {
    unscaled_width = width = client_width;
    unscaled_height = height = client_height;
    UpdateScaleFactor();
    float k = dynamic_scale * ((align & UI_ALIGN_HCENTER) ? 2.0f : 1.0f);
    width = truncf(k * client_width);
    height = truncf(k * client_height);
    if (end_bitmap && repeat_bitmap) {
        // The thickness comes from the taller bitmap and replaces the shorter side, so the client
        // size there only decides the direction. With sides 50 by 25 at scale 1 and bitmaps 12 and
        // 8 high, the height becomes 12. Equal sides are both left alone. An upright ruler uses
        // the bitmap height as its width because its bitmaps are drawn turned by a quarter.
        float thick =
            dynamic_scale *
            truncf((float)(end_bitmap->height > repeat_bitmap->height ? end_bitmap->height : repeat_bitmap->height));
        if (width > height)
            height = thick;
        else if (width < height)
            width = thick;
    }
}

void UICompRuler::Draw() {
    if (UIWidget_DebugToggle()) RefreshLayout();
    float a = UIWidget_BeginDraw(this);
    if (a <= 0 || !end_bitmap || !repeat_bitmap) return;
    // The halving is done on integers, so an end piece 17 wide gives e = 8.
    float e = (float)(end_bitmap->width / 2), rw = (float)repeat_bitmap->width, o = end_offset, s = dynamic_scale;
    float one = 1;
    bool horizontal = IsHorizontal();
    float rotation = horizontal ? 0.0f : 1.5707964f;
    float line = horizontal ? height / 2 : unscaled_width / 2;
    // Here span is where the far end piece sits before its offset, as e is for the near one. At
    // length 200 with end pieces 20 wide, e is 10 and span 190, leaving 180 to fill; a repeat
    // bitmap 20 wide then gives n = 9, placed at 20, 40 and so on up to 180. A repeat width of
    // zero gives no pieces and avoids the division.
    float span = (horizontal ? unscaled_width : unscaled_height) - e;
    // Bounded: a script may make the ruler any length.
    int n = rw > 0 ? std::min(UIWidget_ToInt(fabsf(span - e) / rw), 4096) : 0;
    // Turns a distance along the ruler into x and y, so that the placement below is written once
    // for both directions.
    auto at = [&](float along, float* x, float* y) {
        *x = horizontal ? along : line;
        *y = horizontal ? line : along;
    };
    for (int i = 0; i < n; ++i) {
        float x, y;
        at(e + rw * (float)i + (float)(repeat_bitmap->width / 2), &x, &y);
        VQ_Graphics_DrawBitmapRS(repeat_bitmap, &x, &y, &rotation, &one);
    }
    float x, y;
    float first_scale = horizontal ? s : 1.0f;
    // A positive offset moves both end pieces outward. In the example above, at scale 1, an offset
    // of 4 puts them at 6 and 194.
    at(horizontal ? e - o * s : e - o, &x, &y);
    VQ_Graphics_DrawBitmapRS(end_bitmap, &x, &y, &rotation, &first_scale);
    at(horizontal ? span + o * s : span + o, &x, &y);
    // Swapping the u range mirrors the far end piece, so one bitmap serves both ends. The range
    // must be put back right after the draw, or the near end would come out mirrored the next
    // time: 0 and 1 become 1 and 0, then 0 and 1 again.
    float keep = end_bitmap->u_min;
    end_bitmap->u_min = end_bitmap->u_max, end_bitmap->u_max = keep;
    VQ_Graphics_DrawBitmapRS(end_bitmap, &x, &y, &rotation, &one);
    end_bitmap->u_max = end_bitmap->u_min, end_bitmap->u_min = keep;
    UIWidget_EndDraw();
}

void UICompRuler::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[2] = {&end_bitmap, &repeat_bitmap};
    // Both bitmaps take part in the thickness, so the layout waits until the helper has handled
    // the two slots.
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 2) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

void UICompRuler::EditorResize() {
    float w, h;
    if (!UIWidget_EditorDrag(this, false, &w, &h)) return;
    client_width = w / dynamic_scale;
    client_height = h / dynamic_scale;
    RefreshLayout();
}

bool UICompRuler::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompRuler* source = static_cast<UICompRuler*>(source_comp);
    end_bitmap = source->end_bitmap;
    repeat_bitmap = source->repeat_bitmap;
    client_width = source->client_width;
    client_height = source->client_height;
    end_offset = source->end_offset;
    RefreshLayout();
    return true;
}

int UICompRuler::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    if (is("ruler.endpoint_bitmap")) {
        TakeByName(this, &end_bitmap, a.Text(2));
    } else if (is("ruler.repeat_bitmap")) {
        TakeByName(this, &repeat_bitmap, a.Text(2));
    } else if (is("ruler.endpoint_offset")) {
        end_offset = a.Number(2, 0);
    } else if (is("ruler.client_width")) {
        client_width = a.Number(2, 50);
    } else if (is("ruler.client_height")) {
        client_height = a.Number(2, 25);
    } else {
        UIWidget_ReportUnknownSet("UICompRuler", property);
        return 0;
    }
    // Reached by every name accepted here, bitmaps included, since a new bitmap can change the
    // thickness. An unknown name returns earlier and leaves the layout alone.
    RefreshLayout();
    return 0;
}

int UICompRuler::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "ruler.endpoint_bitmap") == 0) return lua_pushstring(L, UIWidget_BitmapName(end_bitmap)), 1;
    if (strcmp(property, "ruler.repeat_bitmap") == 0) return lua_pushstring(L, UIWidget_BitmapName(repeat_bitmap)), 1;
    // The ruler's numbers are reported as integers although they are stored as floats; WriteScript
    // passes on the floats themselves.
    if (strcmp(property, "ruler.endpoint_offset") == 0) return lua_pushinteger(L, UIWidget_ToInt(end_offset)), 1;
    if (strcmp(property, "ruler.client_width") == 0) return lua_pushinteger(L, UIWidget_ToInt(client_width)), 1;
    if (strcmp(property, "ruler.client_height") == 0) return lua_pushinteger(L, UIWidget_ToInt(client_height)), 1;
    UIWidget_ReportUnknownGet("UICompRuler", property);
    return 0;
}

void UICompRuler::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompRuler* t = UIWidget_Comparison(this);
    WidgetBlock w;
    w.Bitmap("ruler.endpoint_bitmap", end_bitmap, t->end_bitmap);
    w.Bitmap("ruler.repeat_bitmap", repeat_bitmap, t->repeat_bitmap);
    if (Differs(client_width, t->client_width)) w.Number("ruler.client_width", client_width);
    if (Differs(client_height, t->client_height)) w.Number("ruler.client_height", client_height);
    if (Differs(end_offset, t->end_offset)) w.Number("ruler.endpoint_offset", end_offset);
    w.Flush(file, name.Get());
}

// ---- Rectangle -------------------------------------------------------------------------------------------

UICompRectangle::UICompRectangle() { interactive = false; }

UIComp* UICompRectangle::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompRectangle::RefreshLayout() {
    unscaled_width = rect_width;
    unscaled_height = rect_height;
    // A side of zero gets an extent of 16 before dynamic_scale, while its unscaled size stays
    // zero. Such a rectangle still has a size on the screen, but Draw fills nothing.
    width = rect_width == 0 ? 16 : scale * rect_width;
    height = rect_height == 0 ? 16 : scale * rect_height;
    UpdateScaleFactor();
    width *= dynamic_scale;
    height *= dynamic_scale;
    // Covering the screen overrides the stored size. The unscaled size is worked back from the
    // cover size, because that is what Draw fills: a cover width of 1920 at a dynamic_scale of 1.5
    // gives 1280. At a scale of zero the division is skipped and the stored size stays as the
    // unscaled one.
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIMetrics& m = VQI_GetUIMetrics();
        width = m.cover_width, height = m.cover_height;
        if (dynamic_scale != 0) unscaled_width = width / dynamic_scale, unscaled_height = height / dynamic_scale;
    }
}

// A side of zero or less means that side is kept, so this call cannot set a side to zero; the
// rectangle.rect_width and rectangle.rect_height properties can.
void UICompRectangle::SetSize(float w, float h) {
    if (w > 0) rect_width = w;
    if (h > 0) rect_height = h;
    RefreshLayout();
}

void UICompRectangle::Draw() {
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    // An empty side skips only the fill; UIWidget_EndDraw still has to follow the begun drawing.
    if (unscaled_width > 0 && unscaled_height > 0) UIWidget_DrawFlatRect(this, unscaled_width, unscaled_height);
    UIWidget_EndDraw();
}

void UICompRectangle::EditorResize() {
    float w, h;
    if (!UIWidget_EditorDrag(this, true, &w, &h)) return;
    rect_width = width = w;
    rect_height = height = h;
    RefreshLayout();
}

bool UICompRectangle::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompRectangle* source = static_cast<UICompRectangle*>(source_comp);
    rect_width = source->rect_width;
    rect_height = source->rect_height;
    // The derived sizes are worked out from the copied ones, so this has to come after both
    // assignments.
    RefreshLayout();
    return true;
}

int UICompRectangle::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    if (strcmp(property, "rectangle.rect_width") == 0) {
        rect_width = a.Number(2, 0);
    } else if (strcmp(property, "rectangle.rect_height") == 0) {
        rect_height = a.Number(2, 0);
    } else {
        VQ_Popup(1, "UICompRectangle::SetProperty: Unknown Property '%s' for UIComp '%s'", property, name.Get());
        return 0;
    }
    RefreshLayout();
    return 0;
}

int UICompRectangle::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    // Pushed as numbers, so a fractional side reaches the script unchanged.
    if (strcmp(property, "rectangle.rect_width") == 0) return lua_pushnumber(L, rect_width), 1;
    if (strcmp(property, "rectangle.rect_height") == 0) return lua_pushnumber(L, rect_height), 1;
    UIWidget_ReportUnknownGet("UICompRectangle", property);
    return 0;
}

void UICompRectangle::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    // A side equal to that of the comparison component is left out, so loading the script relies
    // on that component's value for it.
    UICompRectangle* t = UIWidget_Comparison(this);
    WidgetBlock w;
    if (Differs(rect_width, t->rect_width)) w.Number("rectangle.rect_width", rect_width);
    if (Differs(rect_height, t->rect_height)) w.Number("rectangle.rect_height", rect_height);
    w.Flush(file, name.Get());
}
