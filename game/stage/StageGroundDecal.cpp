// Placed ground decals and impact marks: the quad of a bitmap decal, the size of a text decal,
// drawing into the ground texture or with the holder actor, and the stage's creation calls.
#include <cmath>
#include <cstring>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "stage/Stage.h"

namespace {

// Null while the engine table is not set, so the callers here test the result before they use it.
vq_graphics_api_t* Gfx() { return vq ? vq->graphics : nullptr; }

// The result is 0xAARRGGBB. Light scales red, green and blue, while alpha comes from the colour
// alone. White light on (1, 0.5, 0, 1) gives 255, 127 and 0, so 0xFFFF7F00.
uint32_t Pack(const float light[3], const float colour[4]) {
    auto channel = [](float v) -> uint32_t {
        // The product is truncated and then clamped, so an overbright channel stops at 255 instead
        // of spilling into the bits of its neighbour.
        int i = (int)(v * 255.0f);
        return (uint32_t)(i < 0 ? 0 : (i > 255 ? 255 : i));
    };
    return channel(colour[3]) << 24 | channel(light[0] * colour[0]) << 16 | channel(light[1] * colour[1]) << 8 |
           channel(light[2] * colour[2]);
}

// Row-major 3 x 4 part of a world matrix applied to a point, and to a direction.
void TransformPoint(const float m[16], const float p[3], float out[3]) {
    // The fourth column, m[3], m[7] and m[11], is the translation.
    for (int r = 0; r < 3; ++r) out[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
}
void TransformDirection(const float m[16], const float d[3], float out[3]) {
    // The translation is left out, so moving the matrix does not change a direction. Any scale in
    // the matrix stays in the result, which callers must divide out when they need unit length.
    for (int r = 0; r < 3; ++r) out[r] = m[r * 4] * d[0] + m[r * 4 + 1] * d[1] + m[r * 4 + 2] * d[2];
}

// The four corners P - T - B, P + T - B, P - T + B, P + T + B with u, v 0 or 1.
void FillCorners(StageGroundDecal::Corner quad[4], const float p[3], const float t[3], const float b[3],
                 uint32_t packed) {
    // The corners run row by row, not around the edge. Code that builds vertices for
    // DrawBitmapQuad has to keep this order.
    static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = p[0] + kSigns[i][0] * t[0] + kSigns[i][1] * b[0];
        quad[i].y = p[1] + kSigns[i][0] * t[1] + kSigns[i][1] * b[1];
        quad[i].z = p[2] + kSigns[i][0] * t[2] + kSigns[i][1] * b[2];
        quad[i].colour = packed;
        quad[i].u = kSigns[i][0] > 0 ? 1.0f : 0.0f;
        quad[i].v = kSigns[i][1] > 0 ? 1.0f : 0.0f;
    }
}

}  // namespace

// Leaves a white, unlit bitmap decal with no bitmap, font, text or holder. The half size of 32 is
// a placeholder until a bitmap or a text line sets it.
void StageGroundDecal::ResetDecal() {
    bitmap.Clear();
    font.Clear();
    text.Clear();
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    blend_mode = 1;
    decal_type = kBitmapDecal;
    lit = false;
    half_size = 32.0f;
    memset(quad, 0, sizeof quad);
    holder = nullptr;
    // Handle and resolved name are cleared together. With an old name left behind, GetBitmap would
    // see a match for that same name and return the null handle without a lookup.
    bitmap_handle_ = nullptr;
    resolved_bitmap_.Clear();
    font_handle_ = nullptr;
    resolved_font_.Clear();
}

vq_bitmap_t* StageGroundDecal::GetBitmap() {
    if (bitmap.IsEmpty()) return nullptr;
    // The lookup runs when the name differs from the one last resolved. A null result is
    // remembered as well, so a bitmap that was not found is not searched for again on each draw.
    if (!(resolved_bitmap_ == bitmap.Get())) {
        resolved_bitmap_.Set(bitmap.Get());
        bitmap_handle_ = World_GetBitmap(bitmap.Get());
    }
    return bitmap_handle_;
}

vq_font_t* StageGroundDecal::GetFont() {
    if (font.IsEmpty()) return nullptr;
    // Works like GetBitmap: the name is recorded before the lookup, so a null result stays until
    // the font name changes or SetFontByName clears the record.
    if (!(resolved_font_ == font.Get())) {
        resolved_font_.Set(font.Get());
        vq_graphics_api_t* g = Gfx();
        font_handle_ = g && g->GetFont ? g->GetFont(font.Get()) : nullptr;
    }
    return font_handle_;
}

// Gives the unscaled size; UpdateBoundingBox applies the scale. On false both outputs are 0. Text
// without a bitmap name is measured as text whatever decal_type says, the same choice DrawOnGround
// makes.
bool StageGroundDecal::GetSize(float* width, float* height) {
    *width = *height = 0.0f;
    if (decal_type == kTextDecal || (bitmap.IsEmpty() && !text.IsEmpty())) {
        vq_graphics_api_t* g = Gfx();
        vq_font_t* f = GetFont();
        if (!g || !f || !g->GetTextSize || !g->SetTextTransform) return false;
        float one = 1.0f, zero = 0.0f;
        // The text transform is state kept by the graphics, so it is set to neutral first.
        // Otherwise the size would depend on the text drawn before.
        g->SetTextTransform(&one, &one, &zero);
        // The text goes in as an argument of "%s", so percent signs in it are measured as plain
        // characters.
        g->GetTextSize(f, width, height, "%s", text.Get() ? text.Get() : "");
        return true;
    }
    vq_bitmap_t* image = GetBitmap();
    if (!image) return false;
    *width = (float)image->width;
    *height = (float)image->height;
    return true;
}

// Bakes angle, scale and light into four corners around position. With a holder, position is in
// the holder's space. A 64 x 32 image at scale 2 gives hw 64, hh 32 and half_size 64.
void StageGroundDecal::SetBitmapDecal(vq_bitmap_t* image, const float position[3], const float rgba[4], bool isLit,
                                      float angle, float scale) {
    if (image != bitmap_handle_ || bitmap.IsEmpty()) {
        bitmap_handle_ = image;
        const char* name = image ? World_GetBitmapName(image) : nullptr;
        if (name) bitmap.Set(name);
        // Marking the current name as resolved makes GetBitmap keep the image passed in rather
        // than look the name up again.
        resolved_bitmap_.Set(bitmap.Get());
    }
    // RebuildQuad passes the decal's own colour array, and memcpy must not be given overlapping
    // memory.
    if (rgba != colour) memcpy(colour, rgba, sizeof colour);
    lit = isLit;
    decal_type = kBitmapDecal;
    float hw = image ? scale * 0.5f * (float)image->width : 0.0f;
    float hh = image ? scale * 0.5f * (float)image->height : 0.0f;
    half_size = hw > hh ? hw : hh;
    float light[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Light is sampled once, at the centre, and stored in the corner colours. A later change of
    // the lights shows after the quad is rebuilt. Without a stage the light stays white.
    if (lit && stage) {
        float at[3] = {position[0], position[1], position[2]};
        // The lights are in world space, so a held decal's position is converted for the sample;
        // the corners themselves stay in the holder's space.
        if (holder) TransformPoint(holder->transform.node.world_matrix, position, at);
        stage->GetLightColorAt(at, light);
    }
    float c = cosf(angle), s = sinf(angle);
    // Half edges turned within the ground plane: angle 0 gives t = (hw, 0, 0) and b = (0, hh, 0).
    float t[3] = {c * hw, s * hw, 0.0f}, b[3] = {-s * hh, c * hh, 0.0f};
    FillCorners(quad, position, t, b, Pack(light, colour));
}

void StageGroundDecal::SetTextDecal(vq_font_t* textFont, const char* line) {
    decal_type = kTextDecal;
    font_handle_ = textFont;
    // Keeps GetFont from looking up the current font name again and replacing textFont.
    resolved_font_.Set(font.Get());
    text.Set(line);
    vq_graphics_api_t* g = Gfx();
    if (g && textFont && g->GetTextWidth && g->SetTextTransform && g->SetTextboxWidth) {
        float zero = 0.0f, one = 1.0f;
        // Box width and transform are reset before measuring, so that settings of earlier text do
        // not affect the width. half_size becomes half the unscaled line.
        g->SetTextboxWidth(&zero);
        g->SetTextTransform(&one, &one, &zero);
        half_size = 0.5f * g->GetTextWidth(textFont, "%s", line ? line : "");
    }
}

void StageGroundDecal::SetFontByName(const char* file) {
    font.Set(file);
    // Clearing the record forces a new lookup even when the same name is set again.
    resolved_font_.Clear();
    GetFont();
}

// Lays the quad in the plane of the surface that was hit. point, normal and tangent are in the
// holder's space when there is one. normal and tangent must be perpendicular and of unit length,
// or the quad's height comes out wrong.
void StageGroundDecal::SetupImpactDecal(vq_bitmap_t* image, const float point[3], const float normal[3],
                                        const float tangent[3], const float rgba[4], bool isLit, float scale) {
    bitmap_handle_ = image;
    const char* name = image ? World_GetBitmapName(image) : nullptr;
    bitmap.Set(name);
    resolved_bitmap_.Set(bitmap.Get());
    memcpy(colour, rgba, sizeof colour);
    lit = isLit;
    decal_type = kBitmapDecal;
    float hw = image ? scale * 0.5f * (float)image->width : 0.0f;
    float hh = image ? scale * 0.5f * (float)image->height : 0.0f;
    half_size = hw > hh ? hw : hh;
    float light[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A mark that belongs to no stage takes its light from the current one.
    Stage* world = stage ? stage : Stage::Get();
    if (lit && world) {
        float at[3] = {point[0], point[1], point[2]}, n[3] = {normal[0], normal[1], normal[2]};
        if (holder) {
            const TransformNode& node = holder->transform.node;
            TransformPoint(node.world_matrix, point, at);
            TransformDirection(node.world_matrix, normal, n);
            // The world matrix also scales the normal, so the scale is divided out before the
            // surface falloff uses it. A scale of 0 is skipped to avoid dividing by it.
            float s = node.GetWorldScale();
            if (s != 0.0f) {
                for (float& v : n) v /= s;
            }
        }
        world->GetLightColorAtSurface(at, n, light);
    }
    // b is normal x tangent: normal (0, 0, 1) with tangent (1, 0, 0) gives (0, 1, 0), the same
    // axes as a ground decal at angle 0. It is taken from the unscaled tangent, so hw does not
    // leak into the height.
    float b[3] = {normal[1] * tangent[2] - normal[2] * tangent[1], normal[2] * tangent[0] - normal[0] * tangent[2],
                  normal[0] * tangent[1] - normal[1] * tangent[0]};
    float t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = tangent[i] * hw;
        b[i] *= hh;
    }
    FillCorners(quad, point, t, b, Pack(light, colour));
}

// Bakes the quad again from the node's world position, angle and scale, which also samples the
// light anew. The corners end up in world space, where DrawOnGround expects them.
void StageGroundDecal::RebuildQuad() {
    vq_bitmap_t* image = GetBitmap();
    if (!image || decal_type != kBitmapDecal) return;
    const TransformNode& node = transform.node;
    float p[3];
    node.GetWorldPosition(p);
    SetBitmapDecal(image, p, colour, lit, node.GetWorldAngle(), node.GetWorldScale());
}

// A held decal keeps its corners, since they are relative to the holder and DrawAttached moves
// them at draw time.
void StageGroundDecal::OnTransformChanged() {
    StageObject::OnTransformChanged();
    // Only a decal whose bitmap is known rebuilds its quad here: the loader names bitmaps before
    // the graphics may load them, and the first draw looks them up.
    if (bitmap_handle_ && !holder) RebuildQuad();
}

// The radius is half the diagonal, so the box fits at any rotation: a 64 x 48 bitmap at scale 1
// gives 0.5 * 80 = 40. Until a bitmap or font handle is known the radius is 1.
void StageGroundDecal::UpdateBoundingBox() {
    transform.node.GetWorldPosition(bounds.centre);
    float radius = 1.0f;
    if (decal_type == kTextDecal && font_handle_) {
        float w, h;
        if (GetSize(&w, &h)) radius = transform.node.GetWorldScale() * 0.5f * sqrtf(w * w + h * h);
    } else if (bitmap_handle_) {
        float w = (float)bitmap_handle_->width, h = (float)bitmap_handle_->height;
        radius = transform.node.scale * 0.5f * sqrtf(w * w + h * h);
    }
    bounds.extent = radius;
    for (int i = 0; i < 3; ++i) {
        bounds.min[i] = bounds.centre[i] - radius;
        bounds.max[i] = bounds.centre[i] + radius;
    }
}

void StageGroundDecal::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    // The kind check is what makes the cast below valid. An object of another kind passes on just
    // the base part.
    if (!other || other->kind != STAGE_OBJECT_GROUND_DECAL || other == this) return;
    const StageGroundDecal* source = static_cast<const StageGroundDecal*>(other);
    bitmap = source->bitmap;
    font = source->font;
    text = source->text;
    memcpy(colour, source->colour, sizeof colour);
    decal_type = source->decal_type;
    blend_mode = source->blend_mode;
    // Handles are copied with the names they were resolved for, so the copy needs no lookup of its
    // own.
    bitmap_handle_ = source->bitmap_handle_;
    resolved_bitmap_ = source->resolved_bitmap_;
    font_handle_ = source->font_handle_;
    resolved_font_ = source->resolved_font_;
    // The corners are computed from this decal's own transform rather than copied.
    RebuildQuad();
}

// Text is laid out in local space under the pushed world matrix. Bitmap corners are already in
// world space and are drawn without one.
void StageGroundDecal::DrawOnGround() {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    g->SetBlend(blend_mode);
    if (decal_type == kTextDecal || (bitmap.IsEmpty() && !text.IsEmpty())) {
        vq_font_t* f = GetFont();
        if (!f) return;
        g->PushWorldTransform(transform.node.world_matrix);
        float one = 1.0f, zero = 0.0f;
        int32_t align = 12;
        g->SetTextTransform(&one, &one, &zero);
        g->SetTextAlign(&align);
        g->SetColor(&colour[0], &colour[1], &colour[2]);
        g->SetAlpha(&colour[3]);
        float x = 0.0f, y = 0.0f;
        g->DrawText(f, &x, &y, "%s", text.Get() ? text.Get() : "");
        g->PopWorldTransform();
        return;
    }
    // The first draw, or one after a change of name, resolves the bitmap. The quad has to follow,
    // because its size comes from the image.
    if (!bitmap_handle_ || !(resolved_bitmap_ == bitmap.Get())) {
        if (!GetBitmap()) return;
        RebuildQuad();
    }
    // The cast below also relies on the fields having the same order, which this size check cannot
    // tell.
    static_assert(sizeof(Corner) == sizeof(vq_vertex_t), "a corner is one vertex");
    g->DrawBitmapQuad(bitmap_handle_, reinterpret_cast<const vq_vertex_t*>(quad));
}

// Draws from the holder's space through m into temporary corners; the stored quad is not changed,
// so errors do not build up from frame to frame. Colours are the baked ones.
void StageGroundDecal::DrawAttached(const float m[16]) {
    vq_graphics_api_t* g = Gfx();
    if (!g || decal_type == kTextDecal || !bitmap_handle_) return;
    vq_vertex_t corners[4];
    for (int i = 0; i < 4; ++i) {
        float p[3] = {quad[i].x, quad[i].y, quad[i].z}, w[3];
        TransformPoint(m, p, w);
        corners[i] = vq_vertex_t{w[0], w[1], w[2], quad[i].colour, quad[i].u, quad[i].v};
    }
    g->SetBlend(blend_mode);
    g->DrawBitmapQuad(bitmap_handle_, corners);
}

// Returns null when no object could be created. A null rgba means white, and the decal starts
// unlit.
StageGroundDecal* Stage::CreateDecalOnGround(vq_bitmap_t* image, float x, float y, const float rgba[4], float angle,
                                             float scale) {
    float p[3] = {x, y, 0.0f};
    StageGroundDecal* decal = static_cast<StageGroundDecal*>(CreateStageObject(STAGE_OBJECT_GROUND_DECAL, p));
    if (!decal) return nullptr;
    const float white[4] = {1, 1, 1, 1};
    decal->SetBitmapDecal(image, p, rgba ? rgba : white, false, angle, scale);
    decal->transform.node.Set(p, angle, scale);
    // The world matrix is brought up to date before OnTransformChanged, because RebuildQuad reads
    // the world position, angle and scale.
    decal->transform.node.UpdateWorldMatrix();
    decal->OnTransformChanged();
    // Placed decals are painted into the ground texture, so it has to be drawn again to show the
    // new one.
    ground_texture_valid = false;
    ApplyStartRule(decal);
    return decal;
}

// Angle and scale go into the node alone, as text is drawn through the world matrix. With a null
// rgba the new object's colour is kept.
StageGroundDecal* Stage::CreateTextDecalOnGround(vq_font_t* textFont, const char* line, float x, float y,
                                                 const float rgba[4], float angle, float scale) {
    float p[3] = {x, y, 0.0f};
    StageGroundDecal* decal = static_cast<StageGroundDecal*>(CreateStageObject(STAGE_OBJECT_GROUND_DECAL, p));
    if (!decal) return nullptr;
    decal->SetTextDecal(textFont, line);
    if (rgba) memcpy(decal->colour, rgba, sizeof decal->colour);
    decal->transform.node.Set(p, angle, scale);
    decal->transform.node.UpdateWorldMatrix();
    decal->OnTransformChanged();
    ground_texture_valid = false;
    ApplyStartRule(decal);
    return decal;
}

// Decals are painted in index order, so where two overlap the higher index comes later.
void Stage_DrawPlacedGroundDecals(Stage* stage) {
    const int n = stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_GROUND_DECAL);
    for (int i = 0; i < n; ++i)
        static_cast<StageGroundDecal*>(stage->GetObjectOfKind(STAGE_OBJECT_GROUND_DECAL, i))->DrawOnGround();
}
