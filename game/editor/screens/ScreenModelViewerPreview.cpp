// The model viewer's drawing: its slide-in over the screen beneath and the 3D preview drawn into
// its custom-drawn component, with the overlays, the light marker and the vertex read-out.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/InputState.h"
#include "core/vq_api.h"
#include "editor/screens/ScreenModelViewer.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompListbox.h"

namespace {

// Draws the viewer screen and, inside its custom-drawn component, the model in 3D. OnDraw paints
// the background and then the components; OnDrawComp hands a custom-drawn one to DrawPreview,
// which builds projection, view and world matrices, poses the skeleton from the slider values,
// draws the model and lays the overlays on top. The same world matrix serves the model, the
// overlays and the vertex search, so a change to the placement must reach all three. Matrices are
// row-major and act on column vectors, so the rightmost factor of a product acts first.
// Transforms, render states, colour and depth are shared graphics state, which the drawing code
// sets and then puts back.
const float kNear = 16.0f, kFar = 100000.0f;

// out = a x b (row-major 4 x 4).
void Multiply(const float a[16], const float b[16], float out[16]) {
    // The product is built in a local array and copied at the end, so out may be the same array as
    // a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = sum;
        }
    memcpy(out, r, sizeof r);
}

// The offsets sit in the last column (elements 3, 7 and 11), where a column vector's w of 1 picks
// them up.
void Translation(float x, float y, float z, float out[16]) {
    const float m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    memcpy(out, m, sizeof m);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The graphics calls take pointers, so the by-value parameters serve as the storage they point to.
void SetColor(float r, float g, float b, float a) {
    VQ_Graphics_SetColor(&r, &g, &b);
    VQ_Graphics_SetAlpha(&a);
}

void ResetDrawing() {
    SetColor(1, 1, 1, 1);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// A label at a model-space point under the current transforms: a dark box behind the text.
void Label3D(const float p[3], const char* text, float r, float g, float b) {
    vq_graphics_api_t* gr = vq ? vq->graphics : nullptr;
    vq_font_t* font = ScreenManager::Data().default_font;
    // Leaves before the push below, so an early return cannot unbalance the transform stack.
    if (!gr || !gr->DrawText || !font || !text) return;
    const float m[16] = {1, 0, 0, p[0], 0, 1, 0, p[1], 0, 0, 1, p[2], 0, 0, 0, 1};
    VQ_Graphics_PushWorldTransform(m);
    // The width is estimated at 8 units a character plus a margin of 3 on each side: "+X" gets a
    // box 22 wide and 22 high.
    float x = -3, y = -3, w = 6 + 8.0f * (float)strlen(text), h = 6 + 16;
    SetColor(0, 0, 0, 0.8f);
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    SetColor(r, g, b, 1);
    float ox = 0, oy = 0;
    // The text goes in as an argument of "%s", so a percent sign in a bone name is printed and not
    // read as a format.
    gr->DrawText(font, &ox, &oy, "%s", text);
    VQ_Graphics_PopWorldTransform();
}

void Line3D(const float a[3], const float b[3], float r, float g, float bl) {
    SetColor(r, g, bl, 1);
    vq_vertex_t line[2] = {};
    line[0].x = a[0], line[0].y = a[1], line[0].z = a[2];
    line[1].x = b[0], line[1].y = b[1], line[1].z = b[2];
    // Packs the colour as alpha, red, green, blue from the top byte down, with full alpha: red 1,
    // green 0, blue 0 gives 0xFFFF0000. The components must stay within 0 to 1, or they spill into
    // neighbouring bytes.
    line[0].color = line[1].color =
        0xFF000000u | ((uint32_t)(r * 255) << 16) | ((uint32_t)(g * 255) << 8) | (uint32_t)(bl * 255);
    VQ_Graphics_DrawLineVertices(line);
}

}  // namespace

void ScreenModelViewer::BuildProjection(int width, int height, float out[16]) {
    // The square root of 3 is the cotangent of 30 degrees, half the vertical field of view. The x
    // scale is multiplied by height / width to keep proportions: at 1280 x 720 it is 1.732 *
    // 0.5625, about 0.974. The last row copies z into w, which makes the later division a
    // perspective one.
    const float root3 = sqrtf(3.0f);
    const float a = kFar / (kFar - kNear), b = -kNear * a;
    const float aspect = width > 0 ? (float)height / (float)width : 1.0f;
    const float m[16] = {root3 * aspect, 0, 0, 0, 0, -root3, 0, 0, 0, 0, a, b, 0, 0, 1, 0};
    memcpy(out, m, sizeof m);
}

void ScreenModelViewer::BuildPlacement(const float point[2], const float pan_by[3], float scale, const float angles[3],
                                       float out[16]) {
    // Angles are in radians. The matrix turns a point about z first, then y, then x; with only
    // angles[2] at a quarter turn, (1, 0, 0) goes to (0, -1, 0).
    const float cx = cosf(angles[0]), sx = sinf(angles[0]);
    const float cy = cosf(angles[1]), sy = sinf(angles[1]);
    const float cz = cosf(angles[2]), sz = sinf(angles[2]);
    const float rotation[16] = {cy * cz,
                                cy * sz,
                                -sy,
                                0,
                                sx * sy * cz - cx * sz,
                                sx * sy * sz + cx * cz,
                                sx * cy,
                                0,
                                cx * sy * cz + sx * sz,
                                cx * sy * sz - sx * cz,
                                cx * cy,
                                0,
                                0,
                                0,
                                0,
                                1};
    float translation[16];
    Translation(point[0] + pan_by[0], point[1] + pan_by[1], pan_by[2], translation);
    const float scaling[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1};
    float ts[16];
    // Translation x scaling x rotation: a point is rotated, then scaled, then moved, so neither
    // the scale nor the angles affect the pan.
    Multiply(translation, scaling, ts);
    Multiply(ts, rotation, out);
}

int ScreenModelViewer::FindVertexNear(const Model* model, const float world[16], const float view[16],
                                      const float projection[16], int width, int height, float pointer_x,
                                      float pointer_y) {
    if (!model) return -1;
    float pv[16], m[16];
    // One combined matrix is made before the loops, so each vertex costs a single transform.
    Multiply(projection, view, pv);
    Multiply(pv, world, m);
    const float w_px = (float)width, h_px = (float)height;
    for (const ModelSurface* s : model->surfaces) {
        const float* p = s->positions;
        if (!p) continue;
        for (int i = 0; i < s->vertex_count; ++i, p += 3) {
            // The w row comes first because x and y are divided by it; a vertex with w of 0 has no
            // screen position and is passed over.
            const float cw = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
            if (cw == 0) continue;
            const float cx = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
            const float cy = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
            // Maps -1..1 to pixels, with y flipped: on a 1280 x 720 display the normalised point
            // (0.5, 0.5) becomes (960, 180).
            const float x = (cx / cw * 0.5f + 0.5f) * w_px;
            const float y = (0.5f - cy / cw * 0.5f) * h_px;
            const float dx = x - pointer_x, dy = y - pointer_y;
            // Compares squared distances, 16 being 4 pixels squared, which saves a square root for
            // each vertex.
            if (dx * dx + dy * dy < 16.0f) return i;
        }
    }
    return -1;
}

void ScreenModelViewer::OnDraw(float) {
    ScreenManagerData& ui = ScreenManager::Data();
    const float v = trans;
    UIComp* title = GetComp("Title");
    // The bottom screen of the stack has nothing beneath it to slide over, so it clears the whole
    // display even while it is entering.
    const bool bottom = ScreenManager::GetScreenStackIndex(this) == 0;
    if (!bottom && v < 1) {
        covers_screen = false;
        // The background's right edge stays put while its left edge moves in: with trans at 0.25
        // and a ui_width of 1280, it starts 960 from the offset and is 320 wide.
        float x = ui.ui_offset[0] + (1 - v) * (float)ui.ui_width, y = ui.ui_offset[1];
        float w = v * (float)ui.ui_width, h = (float)ui.ui_height;
        SetColor(background_color[0], background_color[1], background_color[2], v);
        VQ_Graphics_DrawRect(&x, &y, &w, &h);
    } else {
        covers_screen = true;
        VQ_Graphics_ClearScreen(background_color[0], background_color[1], background_color[2]);
    }
    if (title) title->alpha = v;
    if (UIComp* panel = GetComp("panel")) {
        const float s = 1 - v;
        // Smoothstep easing, slow at both ends: the offset is 1 at trans 0, about 0.84 at 0.25,
        // 0.5 at 0.5 and 0 once the screen is fully in.
        panel->position_offset[0] = s * s * (3 - 2 * s);
    }
    DrawComps();
    ResetDrawing();
}

void ScreenModelViewer::OnDrawComp(UIComp* component) {
    // The flag alone decides, not the component's name, so a second custom-drawn component on this
    // screen would show the preview too unless it gets its own branch here.
    if (!component || !component->custom_draw) return;
    DrawPreview(component);
}

void ScreenModelViewer::DrawPreview(UIComp* component) {
    // Reset before the early return, so a draw without a model does not leave an old index to be
    // read.
    last_vertex_shown_ = -1;
    if (!model_ || !vq || !vq->graphics) return;
    float point[2] = {0, 0};
    ScreenManager::GetCompAbsolutePosition(component, &point[0], &point[1]);
    const float scale = 16.0f * ScreenManager::GetSliderValue(GetComp("DrawScale"));
    VQ_Graphics_SetRenderStateBool(2, 1);
    VQ_Graphics_SetRenderStateBool(4, 1);
    // 1 is the projection's far depth, so depth left by earlier drawing cannot hide the model.
    VQ_Graphics_ClearDepth(1.0f);
    int width = 0, height = 0;
    ScreenManager::GetDisplaySize(&width, &height);
    float projection[16], view[16], world[16];
    BuildProjection(width, height, projection);
    // The camera only moves and never turns: the view is the inverse of its position, and
    // view_angles rotate the model instead.
    Translation(-camera_position[0], -camera_position[1], -camera_position[2], view);
    // On a window of another shape the preview keeps to the letterboxed area, as its component does.
    float shown[16];
    ScreenManager::LetterboxProjection(projection, shown);
    VQ_Graphics_PushProjectionTransform(shown);
    VQ_Graphics_PushWorldTransform(nullptr);
    VQ_Graphics_PushViewTransform(view);
    // The component's place is in screen pixels; the projection's centre is the screen's centre
    // and the model stands in the plane the camera looks at from its distance: the point is taken
    // there, so the model is drawn on its component (a pixel point as a world point was off screen).
    const float distance = camera_position[2] < -1.0f ? -camera_position[2] : 400.0f;
    const float half_w = width > 0 ? 0.5f * (float)width : 1.0f, half_h = height > 0 ? 0.5f * (float)height : 1.0f;
    const float root3 = sqrtf(3.0f);
    // Inverts the projection on the z = 0 plane. At 1280 x 720 and distance 400, pixel (960, 360)
    // gives x = 0.5 * 400 * 640 / (1.732 * 360), about 205, and y = 0; projecting that lands on
    // pixel 960 again. The camera's own x and y are not added, so moving it sideways shifts the
    // model on the screen.
    const float at[2] = {(point[0] - half_w) / half_w * distance * half_w / (root3 * half_h),
                         (point[1] - half_h) / half_h * distance / root3};
    // The model grows from nothing while the screen enters.
    BuildPlacement(at, pan, scale * trans, view_angles, world);
    {
        // Framed: the model turns about the middle of its box, which stands on the component.
        float centre[3];
        // A box from -10 to 30 gives a centre of 10. An axis whose bounds yield infinity, NaN or a
        // huge value falls back to 0 by itself, which keeps bad numbers out of the world matrix.
        for (int i = 0; i < 3; ++i) {
            centre[i] = 0.5f * (model_->bbox_min[i] + model_->bbox_max[i]);
            if (!isfinite(centre[i]) || fabsf(centre[i]) > 1e6f) centre[i] = 0;
        }
        float shift[16], placed[16];
        Translation(-centre[0], -centre[1], -centre[2], shift);
        // The shift is the right-hand factor, so it acts before rotation and scale; the other way
        // round, the model would swing about its own origin.
        Multiply(world, shift, placed);
        memcpy(world, placed, sizeof placed);
    }
    VQ_Graphics_SetRenderStateInt(1, 2);
    char name[64];
    if (pose_) {
        // The order matters: slot 0 overwrites the pose and slot 1 then mixes into the result. The
        // time comes from the key slider times the duration, so 0.5 on a duration of 2 gives 1;
        // the slot's own time field is not read here.
        for (int i = 0; i < 2; ++i) {
            AnimationSlot& slot = slots_[i];
            if (!slot.animation) continue;
            snprintf(name, sizeof name, "Animation_%d_key", i);
            const float time = ScreenManager::GetSliderValue(GetComp(name)) * slot.animation->duration;
            snprintf(name, sizeof name, "Animation_%d_blend_factor", i);
            slot.blend = ScreenManager::GetSliderValue(GetComp(name));
            // Slot 0 sets the pose; slot 1 blends in by its factor (slot 0's factor is kept only).
            if (i == 0)
                pose_->ApplyAnimation(slot.animation, 0, time);
            else
                pose_->BlendAnimation(slot.animation, 0, time, slot.blend);
        }
        pose_->UpdateTransforms(world);
        memcpy(draw_state_.world_matrix, kIdentity, sizeof kIdentity);
    } else {
        memcpy(draw_state_.world_matrix, world, sizeof draw_state_.world_matrix);
    }
    // The placement reaches the model once: through the draw state's world matrix, or for a
    // skinned model through its bones (a world transform pushed as well placed it twice, off screen).
    model_->Draw(&draw_state_);
    // The states raised for the model go down again before the overlays, and the skeleton drawing
    // below raises state 2 once more for itself.
    VQ_Graphics_SetRenderStateBool(4, 0);
    VQ_Graphics_SetRenderStateBool(2, 0);
    VQ_Graphics_SetShader(nullptr);
    ResetDrawing();

    // The overlays give their points in model space, so the placement is pushed for them and must
    // be popped before the light marker.
    VQ_Graphics_PushWorldTransform(world);
    if (ScreenManager::GetCheckboxValue(GetComp("DrawWireframe"))) model_->DrawWireframe(1, 1, 1, 0.15f);
    if (ScreenManager::GetCheckboxValue(GetComp("DrawNormals"))) model_->DrawNormals(0, 1, 0, 0.95f);
    if (ScreenManager::GetCheckboxValue(GetComp("DrawWorldBaseVectors"))) {
        // The axes are 20 model units long and scale with the model: with DrawScale at 1 and the
        // screen fully in, they span 320 world units.
        const float origin[3] = {0, 0, 0}, ax[3] = {20, 0, 0}, ay[3] = {0, 20, 0}, az[3] = {0, 0, 20};
        Line3D(origin, ax, 1, 0, 0);
        Line3D(origin, ay, 0, 1, 0);
        Line3D(origin, az, 0, 0, 1);
        Label3D(ax, "+X", 1, 0, 0);
        Label3D(ay, "+Y", 0, 1, 0);
        Label3D(az, "+Z", 0, 0, 1);
    }
    if (pose_ && model_->skeleton && !model_->skeleton->bones.empty()) {
        const int count = (int)model_->skeleton->bones.size();
        // -1 means no bone is marked, which holds on every tab but "Skeleton".
        int bone = -1;
        if (current_tab_ == "Skeleton") {
            UIComp* list = GetComp("Bones");
            bone = list && list->kind == UICOMP_LISTBOX ? static_cast<UICompListbox*>(list)->GetSelectedIndex() : 0;
            // No selection (-1) becomes bone 0, and an index past the end becomes the last bone: 7
            // of 5 bones gives 4. The check for an empty skeleton above keeps count - 1 from going
            // negative.
            bone = bone < 0 ? 0 : (bone >= count ? count - 1 : bone);
        }
        // A marked bone brings up the whole skeleton even when the checkbox is off.
        if (ScreenManager::GetCheckboxValue(GetComp("DrawSkeleton")) || bone >= 0) {
            VQ_Graphics_SetRenderStateBool(2, 1);
            model_->DrawSkeleton(pose_, world);
            VQ_Graphics_SetRenderStateBool(2, 0);
        }
        if (bone >= 0) {
            float m[16];
            pose_->GetBoneMatrixInModel(bone, m);
            // The fourth column of the bone's matrix is its origin and the first three are its
            // axes, so each line below runs 16 times one column away from the origin, in red,
            // green and blue for x, y and z.
            const float at[3] = {m[3], m[7], m[11]};
            for (int axis = 0; axis < 3; ++axis) {
                const float end[3] = {at[0] + 16 * m[axis], at[1] + 16 * m[4 + axis], at[2] + 16 * m[8 + axis]};
                Line3D(at, end, axis == 0, axis == 1, axis == 2);
            }
            snprintf(name, sizeof name, "#%d: ", bone);
            // The joined string is a temporary that lives until the call ends, so its c_str() must
            // not be kept beyond it.
            Label3D(at, (name + std::string(model_->skeleton->bones[(size_t)bone].name.Get())).c_str(), 1, 1, 1);
        }
    }
    VQ_Graphics_PopWorldTransform();
    ResetDrawing();
    // The light marker at the light's depth.
    float lx = light_position[0] - 5, ly = light_position[1] - 5, size = 11;
    // Depth stays set for later drawing, hence the return to zero right after the marker.
    VQ_Graphics_SetDepth(&light_position[2]);
    SetColor(light_color[0], light_color[1], light_color[2], trans);
    VQ_Graphics_DrawRect(&lx, &ly, &size, &size);
    const float zero = 0;
    VQ_Graphics_SetDepth(&zero);
    ResetDrawing();
    // The light the next frame's model uses.
    memcpy(draw_state_.lighting.ambient, ambient_color, sizeof ambient_color);
    // Text that is empty or not a number parses as 0 and turns the light black. strtof also
    // accepts "inf" and "nan", which the isfinite test below turns into 0.
    const float intensity = strtof(ScreenManager::GetCompText(GetComp("light_intensity")).Get(), nullptr);
    draw_state_.lighting.light_count = 1;
    ModelDrawLight& light = draw_state_.lighting.lights[0];
    light.position_radius[0] = light_position[0];
    light.position_radius[1] = light_position[1];
    light.position_radius[2] = light_position[2];
    light.position_radius[3] = light_radius;
    // Intensity scales only red, green and blue: a component of 0.5 at intensity 2 becomes 1,
    // while alpha is copied as it is.
    for (int i = 0; i < 3; ++i) light.color[i] = light_color[i] * (isfinite(intensity) ? intensity : 0);
    light.color[3] = light_color[3];
    // Pops in the reverse order of the pushes; a new early return between them would leave the
    // stacks unbalanced.
    VQ_Graphics_PopViewTransform();
    VQ_Graphics_PopWorldTransform();
    VQ_Graphics_PopProjectionTransform();

    const vq_float2_t pointer = VQ_GetPointerPosition(0);
    // Runs after the pops because it takes its matrices as arguments. It tests the surfaces'
    // stored positions through world and applies no bone transforms.
    last_vertex_shown_ = FindVertexNear(model_, world, view, projection, width, height, pointer.x, pointer.y);
    vq_font_t* font = ScreenManager::Data().default_font;
    if (last_vertex_shown_ >= 0 && font && vq->graphics->DrawText) {
        // The preview's transforms are gone by now, so the text is placed by the pointer's own
        // coordinates, 10 to its right.
        float x = pointer.x + 10, y = pointer.y;
        VQ_Graphics_SetDepth(&zero);
        vq->graphics->DrawText(font, &x, &y, "Vertex #%d", last_vertex_shown_);
    }
}
