// The stage editor's overlays over the stage view: an icon for every object kind without a model
// of its own, the radii and directions of the one selected object, the selection and the hovered
// object, key-value geometry, the painting cursors of the ground and wall tabs, the box selection
// and the transform guides. Everything is drawn through the graphics table (vq->graphics).
#include <math.h>
#include <string.h>

#include <vector>

#include "actors/Actor.h"
#include "core/CoreServices.h"
#include "core/vq_api.h"
#include "editor/ScreenStageEditor.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "framework/AssetManager.h"
#include "render/Model.h"
#include "render/ModelInstance.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

namespace {

const float kTwoPi = 6.28318530717958f;

// Fetches the table afresh on each call and gives null when vq itself is null, so callers need one
// check on the result before they test the single function they want.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// Builds a colour with alpha in the top byte, then red, green and blue. Each channel is clamped to
// 0..1 and rounded to the nearest step: 0.4 becomes 102 (0x66), 0.5 becomes 128 (0x80). The test
// is written as !(v > 0) so that not-a-number also gives 0 instead of reaching the integer
// conversion.
uint32_t Pack(float r, float g, float b, float a) {
    auto byte = [](float v) -> uint32_t {
        if (!(v > 0)) return 0;
        return v >= 1 ? 255u : (uint32_t)(v * 255.0f + 0.5f);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

uint32_t Pack(const float c[4]) { return Pack(c[0], c[1], c[2], c[3]); }

// The other line, square and circle helpers all end here, so the check for a missing table or
// entry covers them too. Both ends share one colour, and the texture coordinates are left at 0.
void Line3(const float a[3], const float b[3], uint32_t colour) {
    vq_graphics_api_t* g = G();
    if (!g || !g->DrawLineVertices) return;
    vq_vertex_t v[2] = {{a[0], a[1], a[2], colour, 0, 0}, {b[0], b[1], b[2], colour, 0, 0}};
    g->DrawLineVertices(v);
}

void Line3(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) {
    const float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    Line3(a, b, colour);
}

// A square of side `size` centred on (x, y) at height z, as four lines.
void Square(float x, float y, float z, float size, uint32_t colour) {
    float h = size * 0.5f;
    Line3(x - h, y - h, z, x + h, y - h, z, colour);
    Line3(x + h, y - h, z, x + h, y + h, z, colour);
    Line3(x + h, y + h, z, x - h, y + h, z, colour);
    Line3(x - h, y + h, z, x - h, y - h, z, colour);
}

// Draws a closed ring, level at the height of centre[2], as `segments` separate lines. A radius
// that is not finite becomes 0, which collapses the ring onto its centre instead of sending bad
// vertices on.
void Circle(const float centre[3], float radius, uint32_t colour, int segments) {
    if (!isfinite(radius)) radius = 0;
    for (int i = 0; i < segments; ++i) {
        float a0 = kTwoPi * (float)i / (float)segments, a1 = kTwoPi * (float)(i + 1) / (float)segments;
        Line3(centre[0] + cosf(a0) * radius, centre[1] + sinf(a0) * radius, centre[2], centre[0] + cosf(a1) * radius,
              centre[1] + sinf(a1) * radius, centre[2], colour);
    }
}

void Circle(const float centre[3], float radius, uint32_t colour) {
    Circle(centre, radius, colour, ScreenStageEditor::CircleSegments(radius));
}

void SetColour(float r, float g, float b, float a) {
    vq_graphics_api_t* gr = G();
    if (!gr || !gr->SetColorWithAlpha) return;
    vq_color_t colour{r, g, b, a};
    gr->SetColorWithAlpha(&colour);
}

void SetDepth(float depth) {
    if (vq_graphics_api_t* g = G())
        if (g->SetDepth) g->SetDepth(&depth);
}

void RenderState(int index, int on) {
    if (vq_graphics_api_t* g = G())
        if (g->SetRenderStateBool) g->SetRenderStateBool(index, on);
}

// 2D draws (icons, text) at a world point: the point becomes the origin of the world transform,
// the draw stays at depth 0 (a depth would be taken in the 2D drawing's own units).
void PushTranslation(float x, float y, float z) {
    // The offsets stand at the end of each row, in the fourth column, which is the layout for
    // matrices acting on column vectors. Each call needs its own VQ_Graphics_PopWorldTransform
    // after the draw.
    const float m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    VQ_Graphics_PushWorldTransform(m);
}

// Stage data (marker ids, key names) is drawn as text, never as a format.
void Label(vq_font_t* font, float x, float y, float z, const char* text) {
    vq_graphics_api_t* g = G();
    if (!g || !g->DrawText || !text) return;
    PushTranslation(x, y, z);
    // The text is placed at 0, 0 because the pushed translation already carries the whole
    // position; adding x and y here would count them twice.
    float ox = 0, oy = 0;
    g->DrawText(font, &ox, &oy, "%s", text);
    VQ_Graphics_PopWorldTransform();
}

}  // namespace

// The editor's fonts and icons, loaded once for the screen and given back with it.
struct ScreenStageEditor::Resources {
    AssetManager assets;
    vq_font_t* small_font = nullptr;
    vq_font_t* medium_font = nullptr;
    // The array is indexed directly by the object kind, so its size must stay above the highest
    // kind used as an index. Entries not filled by LoadResources stay null, and the overlay loop
    // then draws no icon for them.
    vq_bitmap_t* icons[9] = {};  // by object kind
};

// Safe to call on every draw: it returns at once when the resources exist. The drawing methods
// that use the fonts or icons call it first, so loading happens on the first such draw, and again
// on the next one after ReleaseResources.
void ScreenStageEditor::LoadResources() {
    if (resources_) return;
    resources_ = new Resources();
    resources_->small_font = resources_->assets.LoadFont("ui/editor/fonts/small.mft");
    resources_->medium_font = resources_->assets.LoadFont("ui/editor/fonts/medium.mft");
    vq_bitmap_t** icons = resources_->icons;
    icons[STAGE_OBJECT_LIGHT] = resources_->assets.LoadBitmap("ui/editor/gfx/tab-lights.png");
    icons[STAGE_OBJECT_SOUND_SOURCE] = resources_->assets.LoadBitmap("ui/editor/gfx/tab-sound-sources.png");
    icons[STAGE_OBJECT_MARKER] = resources_->assets.LoadBitmap("ui/editor/gfx/tab-markers.png");
    // Scriptable surfaces use the same bitmap as markers; the tint tells them apart, magenta here
    // against green for markers.
    icons[STAGE_OBJECT_SCRIPTABLE_SURFACE] = resources_->assets.LoadBitmap("ui/editor/gfx/tab-markers.png");
    icons[STAGE_OBJECT_PARTICLE_EMITTER] = resources_->assets.LoadBitmap("ui/editor/gfx/tab-particle-emitters.png");
    icons[STAGE_OBJECT_CAMERA] = resources_->assets.LoadBitmap("ui/editor/gfx/tab-cameras.png");
}

void ScreenStageEditor::ReleaseResources() {
    if (!resources_) return;
    // The assets are released while the Resources object that holds their manager still exists.
    // Clearing the pointer afterwards makes a second release harmless and lets LoadResources start
    // again.
    resources_->assets.ReleaseAll();
    delete resources_;
    resources_ = nullptr;
}

// Gives larger circles more segments so that they stay round: ten plus one for every two units of
// radius. Radius 16 gives 18, radius 100 gives 60, and from radius 1004 the cap of 512 holds.
// Zero, negative and not-a-number radii all give 10, so the result lies between 10 and 512.
int ScreenStageEditor::CircleSegments(float radius) {
    // Not a number, negative or huge radii would make the conversion undefined.
    if (!(radius > 0)) radius = 0;
    if (radius > 1e6f) radius = 1e6f;
    int segments = (int)(radius * 0.5f + 10.0f);
    return segments < 512 ? segments : 512;
}

// ---- The whole view ----

void ScreenStageEditor::DrawStageView() {
    Stage* stage = GetStage();
    if (!stage || !stage->cells || !G()) return;
    VQ_Graphics_PushProjectionTransform(stage->view_camera.GetProjectionMatrix());
    VQ_Graphics_PushWorldTransform(stage->view_camera.UpdateViewMatrix());
    SetDepth(0);
    DrawObjectOverlays();

    float cursor[2];
    Cursor(cursor);
    const bool over_panels = IsOverEditorPanels(cursor[0], cursor[1]);
    const bool ground_tab = strcmp(tab_.Get(), "Ground") == 0, walls_tab = strcmp(tab_.Get(), "Walls") == 0;
    const float c = (float)stage->cell_size;
    float point[3];
    if (ground_tab || walls_tab) {
        if (!over_panels && CursorOnGround(cursor[0], cursor[1], point)) {
            if (ground_tab && stage->GetCellAtPosition(point[0], point[1])) {
                // floorf, not a cast to int, picks the cell, because a cast rounds towards zero
                // and would be one cell off on the negative side. With cells of 32, x = -5 gives
                // -32, the cell from -32 to 0; the half cell added below is there because Square
                // takes a centre.
                float x = floorf(point[0] / c) * c, y = floorf(point[1] / c) * c;
                Square(x + c * 0.5f, y + c * 0.5f, 0, c, 0xFFFFFFFFu);
            }
            // The wall cursor is centred on a grid corner, so the cell looked up is the one half a
            // cell further along both axes. With cells of 32, a point at 20 is looked up at 36,
            // while the square is centred on the corner at 32.
            if (walls_tab && stage->GetCellAtPosition(point[0] + c * 0.5f, point[1] + c * 0.5f)) {
                // The nearest grid corner (halves away from zero).
                float x = roundf(point[0] / c) * c, y = roundf(point[1] / c) * c;
                Square(x, y, 0, c, 0xFFFFFFFFu);
            }
        }
    } else {
        DrawSelection();
        std::vector<StageObject*> live = edit_.Live();
        // Both counts must be one. If Count() is 2 while Live() returns a single object, the
        // selection is not treated as a single object, and the key values stay hidden.
        // DrawObjectOverlays and DrawSelection use the same test.
        if (live.size() == 1 && edit_.Count() == 1) DrawKeyValueOverlays(live[0]);
        if (!over_panels) {
            // The pick comes before the read of edit_.hovered, so the highlight below uses the
            // result of this draw's pick. With the cursor over the panels, neither the pick nor
            // the highlight takes place.
            PickHoveredObject();
            if (StageObject* hovered = edit_.hovered.Get()) {
                const float orange[4] = {1.0f, 0.5647059f, 0.0f, 1.0f};
                DrawObjectHighlight(hovered, orange);
                float p[3];
                hovered->GetWorldPosition(p);
                Square(p[0], p[1], p[2], 2, Pack(orange));
            }
        }
    }
    if (edit_.mode == StageEditorEditState::HEIGHT && !edit_.Live().empty()) {
        float centre[3];
        if (GetSelectionCentre(centre)) {
            // State 2 is switched on for this one vertical line and off again straight after, so
            // that later draws do not inherit it. The line reaches 1500 units above and below the
            // centre of the selection.
            RenderState(2, 1);
            Line3(centre[0], centre[1], centre[2] - 1500.0f, centre[0], centre[1], centre[2] + 1500.0f, 0xFFFFFFFFu);
            RenderState(2, 0);
        }
    }
    VQ_Graphics_PopWorldTransform();
    VQ_Graphics_PopProjectionTransform();
    ScreenManager::ResetDrawDepth();
    // This must follow both pops: the guide's end points are already screen coordinates and would
    // be transformed a second time under the stage camera.
    DrawTransformGuide();
}

// ---- Icons and extents ----

void ScreenStageEditor::DrawObjectOverlays() {
    Stage* stage = GetStage();
    vq_graphics_api_t* g = G();
    if (!stage || !g) return;
    LoadResources();
    std::vector<StageObject*> live = edit_.Live();
    // Null unless exactly one object is selected. Since the loop below skips null objects,
    // comparing with a null `alone` never matches, and no radii are drawn for an empty or multiple
    // selection.
    StageObject* alone = live.size() == 1 && edit_.Count() == 1 ? live[0] : nullptr;
    const int kinds[] = {STAGE_OBJECT_LIGHT,
                         STAGE_OBJECT_SOUND_SOURCE,
                         STAGE_OBJECT_MARKER,
                         STAGE_OBJECT_PARTICLE_EMITTER,
                         STAGE_OBJECT_SCRIPTABLE_SURFACE,
                         STAGE_OBJECT_CAMERA};
    for (int kind : kinds) {
        if (!edit_.filter.Allows(kind)) continue;
        for (int i = 0; i < stage->GetNumberOfObjectsOfKind(kind); ++i) {
            StageObject* object = stage->GetObjectOfKind(kind, i);
            if (!object) continue;
            float p[3];
            object->GetWorldPosition(p);
            // The blue default serves sound sources and cameras. Lights replace all four channels
            // with their own colour; the other kinds overwrite red, green and blue and keep alpha
            // at 1.
            float colour[4] = {0, 0.6f, 1, 1};
            if (kind == STAGE_OBJECT_LIGHT) memcpy(colour, static_cast<StageLight*>(object)->colour, sizeof colour);
            if (kind == STAGE_OBJECT_MARKER) colour[0] = 0, colour[1] = 1, colour[2] = 0;
            if (kind == STAGE_OBJECT_PARTICLE_EMITTER) colour[0] = 1, colour[1] = 1, colour[2] = 0;
            if (kind == STAGE_OBJECT_SCRIPTABLE_SURFACE) colour[0] = 1, colour[1] = 0, colour[2] = 1;
            const uint32_t packed = Pack(colour);
            SetDepth(0);
            // This square lies at height 0 whatever the object's height, marking the spot on the
            // ground below it, while the icon is drawn at the object itself. For lights and
            // markers a vertical line joins the two.
            Square(p[0], p[1], 0, 3, packed);
            if (vq_bitmap_t* icon = resources_->icons[kind]) {
                SetColour(colour[0], colour[1], colour[2], colour[3]);
                PushTranslation(p[0], p[1], p[2]);
                float x = 0, y = 0, angle = 0, scale = 0.75f;
                if (g->DrawBitmapRS) g->DrawBitmapRS(icon, &x, &y, &angle, &scale);
                VQ_Graphics_PopWorldTransform();
                // Sets the draw colour back to white so that this object's tint does not carry
                // over to later bitmaps or text.
                SetColour(1, 1, 1, 1);
            }
            const bool selected_alone = object == alone;
            switch (kind) {
                case STAGE_OBJECT_LIGHT: {
                    StageLight* light = static_cast<StageLight*>(object);
                    Line3(p[0], p[1], p[2], p[0], p[1], 0, packed);
                    if (!selected_alone) break;
                    // Point lights get a radius, directional lights a direction line, and spot
                    // lights both, because the two tests overlap on kSpot.
                    if (light->light_type == StageLight::kPoint || light->light_type == StageLight::kSpot)
                        Circle(p, light->radius, packed);
                    if (light->light_type == StageLight::kSpot || light->light_type == StageLight::kDirectional) {
                        const float* d = light->direction;
                        Line3(p[0], p[1], p[2], p[0] + d[0] * 42.0f, p[1] + d[1] * 42.0f, p[2] + d[2] * 42.0f, packed);
                    }
                    break;
                }
                case STAGE_OBJECT_SOUND_SOURCE:
                    if (selected_alone) Circle(p, static_cast<StageSoundSource*>(object)->radius, packed);
                    break;
                case STAGE_OBJECT_MARKER: {
                    StageMarker* marker = static_cast<StageMarker*>(object);
                    Line3(p[0], p[1], p[2], p[0], p[1], 0, 0xFF0099FFu);
                    float angle = object->transform.node.GetWorldAngle();
                    // The world angle may be not finite; 0 then keeps the heading line drawable,
                    // pointing along positive x. Angles are in radians, as cosf and sinf take
                    // them.
                    if (!isfinite(angle)) angle = 0;
                    Line3(p[0], p[1], p[2], p[0] + cosf(angle) * 24.0f, p[1] + sinf(angle) * 24.0f, p[2], 0xFFFFFFFFu);
                    // The id is shown for every selected marker, also in a multiple selection,
                    // whereas the radius below needs the marker to be selected alone.
                    if (edit_.IsSelected(object))
                        Label(resources_->small_font, p[0], p[1] - 18.0f, p[2], marker->id.Get());
                    if (selected_alone) Circle(p, marker->radius, packed);
                    break;
                }
                case STAGE_OBJECT_PARTICLE_EMITTER:
                    if (selected_alone) {
                        StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(object);
                        // The emitter's radius is stored unscaled, so the object's world scale is
                        // applied here: a visual radius of 10 at scale 2 draws a circle of 20.
                        Circle(p, emitter->visual_radius * object->transform.node.GetWorldScale(), packed);
                    }
                    break;
                case STAGE_OBJECT_CAMERA:
                    if (selected_alone) Circle(p, 16.0f, packed, 18);
                    break;
                default:
                    break;
            }
        }
    }
}

// ---- Selection ----

void ScreenStageEditor::DrawSelection() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    std::vector<StageObject*> live = edit_.Live();
    const float colour[4] = {1.0f, 0.5647059f, 0.0f, 0.4f};
    for (StageObject* object : live) {
        if (!object->IsVisible()) continue;
        DrawObjectHighlight(object, colour);
        float p[3];
        object->GetWorldPosition(p);
        if (StageObject* parent = object->GetParent()) {
            float q[3];
            parent->GetWorldPosition(q);
            Line3(p, q, 0x7FFFFFFFu);
        }
        if (live.size() == 1 && edit_.Count() == 1) {
            // Under the object's own matrix the three lines run along its local axes and turn with
            // it: red for x, green for y, blue for z. The pop belongs inside the loop, or the next
            // object would be drawn in this one's space.
            VQ_Graphics_PushWorldTransform(object->transform.node.world_matrix);
            Line3(0, 0, 0, 16, 0, 0, 0xF2FF0000u);
            Line3(0, 0, 0, 0, 16, 0, 0xF200FF00u);
            Line3(0, 0, 0, 0, 0, 16, 0xF20000FFu);
            VQ_Graphics_PopWorldTransform();
        }
    }
    if (edit_.mode == StageEditorEditState::BOX) {
        const float* a = edit_.box_start;
        const float* b = edit_.box_end;
        // The box may be dragged in any direction, so the lower corner and the size are worked out
        // from both ends. A drag from (10, 50) to (-6, 20) gives x = -6, y = 20, w = 16, h = 30.
        float x = fminf(a[0], b[0]), y = fminf(a[1], b[1]), w = fabsf(b[0] - a[0]), h = fabsf(b[1] - a[1]);
        if (!isfinite(x) || !isfinite(y) || !isfinite(w) || !isfinite(h)) return;
        SetDepth(0);
        if (g->SetBlend) g->SetBlend(1);
        SetColour(0, 1, 1, 0.075f);
        if (g->DrawRect) g->DrawRect(&x, &y, &w, &h);
        SetColour(1, 1, 1, 1);
        const uint32_t edge = 0x7FFFFFFFu;
        Line3(x, y, 0, x + w, y, 0, edge);
        Line3(x + w, y, 0, x + w, y + h, 0, edge);
        Line3(x + w, y + h, 0, x, y + h, 0, edge);
        Line3(x, y + h, 0, x, y, 0, edge);
    }
}

// Chooses the highlight by what the object has to show: an actor's model with its wireframe, an
// actor without a model as a circle, a ground decal as its rectangle, and anything else as a
// circle of its bounds. It serves both the selection and the hovered object, which differ in the
// colour passed in.
void ScreenStageEditor::DrawObjectHighlight(StageObject* object, const float colour[4]) {
    if (!object) return;
    float p[3];
    object->GetWorldPosition(p);
    const uint32_t packed = Pack(colour);
    if (object->kind == STAGE_OBJECT_ACTOR) {
        Actor* actor = static_cast<Actor*>(object);
        if (actor->modelInstance.model) {
            actor->modelInstance.DrawOpaque();
            // The wireframe a little nearer the viewer than the model, so it is not hidden by it.
            const float* projection = VQ_Graphics_GetProjectionTransform();
            float pulled[16];
            if (projection) {
                // Rows of four acting on column vectors: clip z less 0.2 w is 0.2 nearer after the divide.
                memcpy(pulled, projection, sizeof pulled);
                // Elements 8 to 11 are the z row and 12 to 15 the w row. For a point with clip z
                // 90 and w 100, z becomes 90 - 20 = 70, so its depth goes from 0.9 to 0.7 while x
                // and y stay put. The change is made on a copy, leaving the current projection
                // intact for the pop.
                for (int i = 0; i < 4; ++i) pulled[8 + i] -= 0.2f * projection[12 + i];
                VQ_Graphics_PushProjectionTransform(pulled);
            }
            actor->modelInstance.DrawWireframe(colour);
            if (projection) VQ_Graphics_PopProjectionTransform();
            return;
        }
        // The cylinder radius wins when it is above zero; otherwise the sphere radius is used.
        float radius = actor->cylinderRadius > 0 ? actor->cylinderRadius : actor->sphereRadius;
        Circle(p, radius, packed);
        return;
    }
    if (object->kind == STAGE_OBJECT_GROUND_DECAL) {
        StageGroundDecal* decal = static_cast<StageGroundDecal*>(object);
        float w = 10, h = 10;
        // A failed GetSize may have altered one of the values, so both are set back to 10, as they
        // also are when either size is not finite.
        if (!decal->GetSize(&w, &h) || !isfinite(w) || !isfinite(h)) w = h = 10;
        VQ_Graphics_PushWorldTransform(object->transform.node.world_matrix);
        Line3(-w / 2, -h / 2, 0, w / 2, -h / 2, 0, packed);
        Line3(w / 2, -h / 2, 0, w / 2, h / 2, 0, packed);
        Line3(w / 2, h / 2, 0, -w / 2, h / 2, 0, packed);
        Line3(-w / 2, h / 2, 0, -w / 2, -h / 2, 0, packed);
        VQ_Graphics_PopWorldTransform();
        return;
    }
    Circle(p, object->bounds.extent, packed);
}

// ---- Key values ----

void ScreenStageEditor::DrawKeyValueOverlays(StageObject* object) {
    if (!object || !object->key_values) return;
    LoadResources();
    float p[3];
    object->GetWorldPosition(p);
    for (int i = 0; i < object->key_values->GetCount(); ++i) {
        KeyValue* value = object->key_values->GetAt(i);
        if (!value) continue;
        const char* name = value->GetName().Get();
        if (value->GetType() == KEY_VALUE_PATH) {
            KeyValuePath* path = static_cast<KeyValuePath*>(value);
            for (int j = 0; j < path->points.Count(); ++j) {
                const KeyValuePathPoint& point = path->points[j];
                Square(point.x, point.y, point.z, 3, 0x7FFF00FFu);
                // The first point has no predecessor, so a path of n points draws n - 1 connecting
                // lines, and a path of one point just its squares and label.
                if (j > 0) {
                    const KeyValuePathPoint& before = path->points[j - 1];
                    Line3(before.x, before.y, before.z, point.x, point.y, point.z, 0x7FFF00FFu);
                }
            }
            // An empty path has no first point to index, so it gets neither label nor link.
            // Otherwise the start is marked by a larger square around the small one, and the link
            // from the object is fainter than the path itself.
            if (path->points.Count() > 0) {
                const KeyValuePathPoint& first = path->points[0];
                Square(first.x, first.y, first.z, 7, 0x7FFF00FFu);
                Label(resources_->small_font, first.x, first.y - 10.0f, first.z, name);
                Line3(p[0], p[1], p[2], first.x, first.y, first.z, 0x3FFF00FFu);
            }
        } else if (value->GetType() == KEY_VALUE_POSITION) {
            KeyValuePosition* position = static_cast<KeyValuePosition*>(value);
            Line3(p[0], p[1], p[2], position->x, position->y, position->z, 0x7FFF00FFu);
            Square(position->x, position->y, position->z, 5, 0x7FFF00FFu);
            Label(resources_->small_font, position->x, position->y - 20.0f, position->z, name);
        } else if (value->GetType() == KEY_VALUE_STAGE_OBJECT_REFERENCE) {
            StageObject* target = static_cast<KeyValueStageObjectReference*>(value)->Get();
            // A reference that yields no object is skipped, and the loop goes on with the
            // remaining key values.
            if (!target) continue;
            float q[3];
            target->GetWorldPosition(q);
            Line3(p, q, 0x7FFF00FFu);
            Label(resources_->small_font, q[0], q[1], q[2], name);
        }
    }
}

// ---- Guides ----

void ScreenStageEditor::DrawTransformGuide() {
    Stage* stage = GetStage();
    vq_graphics_api_t* g = G();
    if (!stage || !g) return;
    // The range test relies on the order of the mode enum: every mode declared from ROTATE_X to
    // HEIGHT gets the guide, so reordering the modes or adding one between them changes where it
    // appears.
    if (edit_.mode < StageEditorEditState::ROTATE_X || edit_.mode > StageEditorEditState::HEIGHT) return;
    if (edit_.Live().empty()) return;
    float centre[3], screen[3], cursor[2];
    if (!GetSelectionCentre(centre)) return;
    stage->view_camera.WorldToScreen(centre, screen);
    Cursor(cursor);
    if (!isfinite(screen[0]) || !isfinite(screen[1]) || !isfinite(cursor[0]) || !isfinite(cursor[1])) return;
    // Joins the selection's centre, projected to the screen, to the cursor. Just the first two
    // projected coordinates are used; the depth is set to 0 at both ends.
    Line3(screen[0], screen[1], 0, cursor[0], cursor[1], 0, Pack(0, 1, 0, 0.5f));
}
