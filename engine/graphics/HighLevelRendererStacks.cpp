// The HighLevelRenderer's stacks: render targets, transforms, scissor rectangles and shaders,
// the default projection and the depth range.
#include <math.h>
#include <string.h>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// An empty set stands for the back buffer: every target pointer is null. The first action value is
// 2, not the 0 that PushRenderTargets() turns into a clear, so going back to this set does not
// wipe the picture.
vq_render_targets_t BackBufferSet() {
    vq_render_targets_t set = {};
    for (auto& action : set.actions) action[0] = 2, action[1] = 1;
    return set;
}

// The highest valid index, since the tops are indices and not counts. Stacks that start at top 0
// keep a base entry and take 31 pushes; projection and scissor start at -1 and take 32.
const int32_t kFull = VQ_STACK_SIZE - 1;

void Warn(const char* text) { VQ_Popup(1, "%s", text); }

}  // namespace

// Maps pixels to clip space for column vectors as p * o * s: s scales to 2/w and -2/h, o moves the
// origin to the top-left corner, p adds perspective. The divisor is the vertex depth plus 8z, so
// at depth z it is 9z and cancels the 9z scale: on a 1280 wide target x = 0 gives -1 and x = 1280
// gives 1. A missing size counts as 1, which avoids dividing by zero.
void HighLevelRenderer::DefaultProjection(int32_t width, int32_t height, float out[16]) const {
    float w = width > 0 ? (float)width : 1.0f, h = height > 0 ? (float)height : 1.0f;
    const float n = depth_near, z = depth_default, f = depth_far;
    float a = 1.0f, b = 0.0f;
    if (f > n) {
        a = f / (f - n);
        // With n = 0, z = 1, f = 100 this gives a = 1 and b = 7.92, so the near end lands at 7.92
        // / 8 = 0.99 and the far end at 107.92 / 108, both inside 0..1.
        b = 7.92f * z - f * n / (f - n);
    }
    const float s[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float o[16] = {1, 0, 0, -1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    const float p[16] = {9 * z, 0, 0, 0, 0, 9 * z, 0, 0, 0, 0, a, b, 0, 0, 1, 8 * z};
    float os[16];
    MultiplyMatrix4x4(o, s, os);
    MultiplyMatrix4x4(p, os, out);
}

const float* HighLevelRenderer::ProjectionTop() {
    if (projection_top_ >= 0) return projection_[projection_top_];
    if (!default_projection_valid_) {
        int32_t w = 0, h = 0;
        // Measured on the set really bound, so a target that is not ready gets the back buffer's
        // projection. Whatever changes the bound set or the depth range must clear
        // default_projection_valid_, or the old matrix stays in use.
        TargetSize(current_targets_, &w, &h);
        DefaultProjection(w, h, default_projection_);
        default_projection_valid_ = true;
    }
    return default_projection_;
}

// The camera position is the translation column of the inverted view matrix: a view that only
// moves the world by (0, 0, 5) gives (0, 0, -5). The inversion works in place, hence the copy.
// PushView() and PopView() drop the cached result.
const float* HighLevelRenderer::ViewPosition() {
    if (!eye_valid_ && view_top_ >= 0) {
        float inverse[16];
        memcpy(inverse, view_[view_top_], sizeof inverse);
        InvertMatrix4x4(inverse);
        eye_[0] = inverse[3], eye_[1] = inverse[7], eye_[2] = inverse[11];
        eye_valid_ = true;
    }
    return eye_;
}

void HighLevelRenderer::ViewportSize(int32_t* width, int32_t* height) const {
    int32_t w = 0, h = 0;
    // Takes the set the program asked for, not the one bound; the two differ while the back buffer
    // stands in for a target without a texture.
    if (targets_top_ >= 0) TargetSize(targets_[targets_top_], &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void HighLevelRenderer::StackHeights(int32_t heights[5]) const {
    // These are top indices: the projection entry reads -1 when that stack is empty, while the
    // other four read 0 with only their base entry.
    heights[0] = world_top_;
    heights[1] = view_top_;
    heights[2] = projection_top_;
    heights[3] = shader_top_;
    heights[4] = targets_top_;
}

// ---- Render targets -------------------------------------------------------------------------------

void HighLevelRenderer::SetRenderTargets(const vq_render_targets_t& set, const vq_render_targets_t& leaving) {
    (void)leaving;
    const vq_render_targets_t& current = current_targets_;
    bool ready = true, colors_changed = false;
    for (int i = 0; i < 4; i++) {
        if (set.color[i] == current.color[i] && set.color_index[i] == current.color_index[i]) continue;
        colors_changed = true;
        vq_bitmap_t* target = set.color[i];
        // An emptied slot counts as a change but has no texture to wait for or to take out of the
        // stages.
        if (!target) continue;
        if (!target->texture) {
            ready = false;
            continue;
        }
        // A target cannot be sampled while it is drawn into.
        for (auto& stage : stages) {
            // Compared by texture, so another bitmap sharing the target's texture is caught too.
            // Popping the target does not put the stage back; the program has to set the texture
            // again.
            if (stage.texture != target->texture) continue;
            stage.texture = nullptr;
            stage.bitmap = nullptr;
            textures_handed_ = false;
            clean_ = false;
        }
    }
    if (!colors_changed && set.depth == current.depth && memcmp(set.actions, current.actions, sizeof set.actions) == 0)
        return;
    if (set.depth && !set.depth->texture) ready = false;
    // All or nothing: one target without a texture sends the whole set to the back buffer, so
    // drawing never goes to a partly bound set.
    const vq_render_targets_t applied = ready ? set : BackBufferSet();
    // The comparison is with what the renderer last received, not with the previously bound set.
    // An equal set leaves the flags as they are, so a hand-over already asked for stays pending.
    if (targets_force_ || memcmp(&applied, &renderer_targets_, sizeof applied) != 0) {
        targets_handed_ = false;
        clean_ = false;
    }
    current_targets_ = applied;
    // Back-buffer scaling applies only while the back buffer is bound (FlushScissor picks the
    // target's own size otherwise), so nothing is saved here.
}

void HighLevelRenderer::PushRenderTargets(const vq_render_targets_t& set) {
    // The open batch belongs to the old target and transforms and must be drawn before either
    // changes. The other target and transform changes below flush first for the same reason.
    FlushPending();
    if (targets_top_ >= kFull) {
        // Refused whole: the projection and world stacks stay in step with this one.
        Warn("HighLevelRenderer::PushRenderTargets(): Attempting to push to full stack.");
        return;
    }
    // Must come before the projection is built, because it updates current_targets_, from which
    // the size is read. The stack keeps the set as requested, even when the back buffer is bound
    // in its place.
    SetRenderTargets(set, targets_[targets_top_]);
    targets_[++targets_top_] = set;
    default_projection_valid_ = false;
    if (projection_top_ >= kFull) {
        Warn("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack.");
    } else {
        int32_t w = 0, h = 0;
        TargetSize(current_targets_, &w, &h);
        // A new target starts with its own pixel projection and an identity world, so the outer
        // target's transforms do not leak in. The view stack is left alone.
        DefaultProjection(w, h, projection_[++projection_top_]);
    }
    if (world_top_ >= kFull) {
        Warn("HighLevelRenderer::PushWorldTransform(): Attempting to push to full stack.");
    } else {
        IdentityMatrix4x4(world_[++world_top_]);
        view_world_valid_ = false;
    }
    if (!renderer_ || renderer_->HasImplicitDepthClear()) return;
    // A first action of 0 asks for a clear. Only colour slot 0 and the depth entry, index 4, are
    // looked at.
    int32_t a0 = set.actions[0][0], d0 = set.actions[4][0];
    if (a0 != 0 && d0 != 0) return;
    // Targets are handed over lazily, so without this the clear would hit the target that was
    // bound before.
    FlushRenderState();
    const float white[4] = {1, 1, 1, 1};
    if (a0 == 0 && d0 == 0) {
        renderer_->ClearColorAndDepth(white, 1.0f);
    } else if (a0 == 0) {
        renderer_->Clear(white);
    } else if (!(current_targets_.color[0] && !current_targets_.depth)) {
        // With the back buffer bound color[0] is null, so its depth is cleared as well.
        renderer_->ClearDepth(1.0f);
    }
}

void HighLevelRenderer::PopRenderTargets() {
    FlushPending();
    if (targets_top_ <= 0) {
        Warn("HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack.");
        return;
    }
    // Copied out because the next line overwrites the slot, which keeps no bitmap pointers once it
    // is popped.
    vq_render_targets_t popped = targets_[targets_top_];
    targets_[targets_top_--] = BackBufferSet();
    SetRenderTargets(targets_[targets_top_], popped);
    default_projection_valid_ = false;
    // Takes off the world and projection entries that PushRenderTargets() added. The caller must
    // have popped its own transforms by now, or these calls remove those instead.
    PopWorld();
    PopProjection();
}

// ---- Transforms -------------------------------------------------------------------------------------

void HighLevelRenderer::PushProjection(const float* matrix) {
    FlushPending();
    if (projection_top_ >= kFull) {
        Warn("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack.");
        return;
    }
    float copy[16];
    // The matrix replaces the top and is not multiplied with it; null means the bound target's
    // default, not a repeat of the top. The local copy keeps source and destination apart when the
    // caller passes a pointer into this stack.
    memcpy(copy, matrix ? matrix : ProjectionTopDefault(), sizeof copy);
    memcpy(projection_[++projection_top_], copy, sizeof copy);
}

// Shares its cache with ProjectionTop() but ignores the stack, so it gives the pixel projection
// even while another one is pushed.
const float* HighLevelRenderer::ProjectionTopDefault() {
    if (!default_projection_valid_) {
        int32_t w = 0, h = 0;
        TargetSize(current_targets_, &w, &h);
        DefaultProjection(w, h, default_projection_);
        default_projection_valid_ = true;
    }
    return default_projection_;
}

void HighLevelRenderer::PopProjection() {
    FlushPending();
    // Unlike the view and world stacks this one may become empty; ProjectionTop() then falls back
    // to the default projection.
    if (projection_top_ < 0) {
        Warn("HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack.");
        return;
    }
    projection_top_--;
}

void HighLevelRenderer::PushView(const float* matrix) {
    FlushPending();
    if (view_top_ >= kFull) {
        Warn("HighLevelRenderer::PushViewTransform(): Attempting to push to full stack.");
        return;
    }
    // The view replaces the one below it; views are not combined.
    float* top = view_[++view_top_];
    if (matrix)
        memcpy(top, matrix, 16 * sizeof(float));
    else
        IdentityMatrix4x4(top);
    view_world_valid_ = eye_valid_ = false;
}

void HighLevelRenderer::PopView() {
    FlushPending();
    if (view_top_ <= 0) {
        Warn("HighLevelRenderer::PopViewTransform(): Attempting to pop from empty stack.");
        return;
    }
    view_top_--;
    view_world_valid_ = eye_valid_ = false;
}

void HighLevelRenderer::PushWorld(const float* matrix) {
    FlushPending();
    if (world_top_ >= kFull) {
        Warn("HighLevelRenderer::PushWorldTransform(): Attempting to push to full stack.");
        return;
    }
    // The matrix applies first and the parent after it: under a parent that moves x by 100, a
    // scale of 2 takes x = 10 to 20 and then to 120. Null starts from identity and drops the
    // parent. The product is built aside so that the stack slot is written only once it is
    // complete.
    float next[16];
    if (matrix)
        MultiplyMatrix4x4(world_[world_top_], matrix, next);
    else
        IdentityMatrix4x4(next);
    memcpy(world_[++world_top_], next, sizeof next);
    view_world_valid_ = false;
}

void HighLevelRenderer::PopWorld() {
    FlushPending();
    if (world_top_ <= 0) {
        Warn("HighLevelRenderer::PopWorldTransform(): Attempting to pop from empty stack.");
        return;
    }
    world_top_--;
    view_world_valid_ = false;
}

void HighLevelRenderer::SetDepthRange(float near_depth, float depth_value, float far_depth) {
    FlushPending();
    // A refused range leaves the old one in force. Requiring near below far also keeps f - n in
    // DefaultProjection() above zero; the default depth itself need not lie between them.
    if (!isfinite(near_depth) || !isfinite(far_depth) || !isfinite(depth_value) || !(near_depth < far_depth)) return;
    depth_near = near_depth;
    depth_default = depth_value;
    depth_far = far_depth;
    // Has to be cleared before the call below, which would otherwise return the matrix of the old
    // range.
    default_projection_valid_ = false;
    const float* projection = ProjectionTopDefault();
    // Overwrites the top entry even when it was a matrix of the program's own. Entries further
    // down keep the projection they were pushed with.
    if (projection_top_ >= 0) memcpy(projection_[projection_top_], projection, 16 * sizeof(float));
}

// ---- Scissor ----------------------------------------------------------------------------------------

vq_scissor_t VQG_ClipScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    // A negative origin moves to 0 and the size shrinks by the same amount: x = -10 with width 50
    // gives 0..40. The sums are done in 64 bits so that extreme values cannot overflow before they
    // are capped.
    int64_t left = x > 0 ? x : 0, top = y > 0 ? y : 0;
    int64_t w = (int64_t)width + (x < 0 ? x : 0), h = (int64_t)height + (y < 0 ? y : 0);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    int64_t right = left + w, bottom = top + h;
    if (right > INT32_MAX) right = INT32_MAX;
    if (bottom > INT32_MAX) bottom = INT32_MAX;
    return vq_scissor_t{(int32_t)left, (int32_t)top, (int32_t)right, (int32_t)bottom};
}

void HighLevelRenderer::PushScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (scissor_top_ >= kFull) {
        Warn("HighLevelRenderer::PushScissorRectangle(): Attempting to push to full stack.");
        return;
    }
    vq_scissor_t r = VQG_ClipScissor(x, y, width, height);
    if (scissor_top_ >= 0) {
        const vq_scissor_t& t = scissors_[scissor_top_];
        // Each entry is stored already cut to its parent: 50..150 inside 0..100 becomes 50..100.
        r.left = r.left > t.left ? r.left : t.left;
        r.top = r.top > t.top ? r.top : t.top;
        r.right = r.right < t.right ? r.right : t.right;
        r.bottom = r.bottom < t.bottom ? r.bottom : t.bottom;
        // Rectangles that do not meet would come out with right below left. They become an empty
        // rectangle at 0, which still counts as set; only left = -1 switches the scissor off.
        if (r.right <= r.left || r.bottom <= r.top) r = vq_scissor_t{0, 0, 0, 0};
    }
    scissors_[++scissor_top_] = r;
    SetScissor(r);
}

void HighLevelRenderer::PopScissor() {
    if (scissor_top_ < 0) {
        Warn("HighLevelRenderer::PopScissorRectangle(): Attempting to pop from empty stack.");
        return;
    }
    scissor_top_--;
    // The entry below already holds its intersection with its own parents, so it can be applied as
    // it stands.
    SetScissor(scissor_top_ >= 0 ? scissors_[scissor_top_] : vq_scissor_t{-1, 0, 0, 0});
}

// ---- Shaders ----------------------------------------------------------------------------------------

void HighLevelRenderer::PushShader(vq_shader_t* shader) {
    if (!shader) shader = default_shader;
    if (shader_top_ >= kFull) {
        Warn("HighLevelRenderer::PushShader(): Attempting to push to full stack.");
        return;
    }
    shaders_[++shader_top_] = shader;
    // The open batch is not flushed here. With clean_ false AppendQuad() takes its slow path and
    // ReserveQuad() returns null, so no quad slips into that batch on the fast path after the
    // change.
    if (shader != current_shader) shader_handed_ = false, clean_ = false;
    current_shader = shader;
}

void HighLevelRenderer::PopShader() {
    if (shader_top_ <= 0) {
        Warn("HighLevelRenderer::PopShader(): Attempting to pop from empty stack.");
        return;
    }
    shader_top_--;
    // A null entry stands for the default shader.
    vq_shader_t* shader = shaders_[shader_top_] ? shaders_[shader_top_] : default_shader;
    if (shader != current_shader) shader_handed_ = false, clean_ = false;
    current_shader = shader;
}

void HighLevelRenderer::SetShader(vq_shader_t* shader) {
    if (!shader) shader = default_shader;
    // A shader that is not loaded is ignored and the current one stays, also when null was turned
    // into the default.
    if (shader && !VQG_IsShaderLoaded(shader)) return;
    // Replaces the top entry instead of adding one, so a later push and pop come back to this
    // shader.
    if (shader_top_ >= 0) shaders_[shader_top_] = shader;
    if (shader != current_shader) shader_handed_ = false, clean_ = false;
    current_shader = shader;
}

void HighLevelRenderer::SetFontShader(vq_shader_t* shader) {
    if (!shader) shader = default_shader;
    if (shader && !VQG_IsShaderLoaded(shader)) return;
    // Only remembered here; the current shader and the hand-over flags do not change.
    text_shader = shader;
}

// ---- Opaque covers ---------------------------------------------------------------------------------

bool HighLevelRenderer::QuadCoversTarget(const float* inner, float x, float y, float w, float h, float z) {
    // The tests are written as !(w > 0) so that NaN is refused along with zero and negative sizes.
    if (scissor.left >= 0 || !(w > 0) || !(h > 0)) return false;
    float world[16], view_world[16], full[16];
    if (inner)
        MultiplyMatrix4x4(world_[world_top_], inner, world);
    else
        memcpy(world, world_[world_top_], sizeof world);
    // Computed afresh because `inner` can change the world matrix for this one question.
    MultiplyMatrix4x4(view_[view_top_], world, view_world);
    MultiplyMatrix4x4(ProjectionTop(), view_world, full);
    // The corners in the order around the quad, in normalised device coordinates.
    const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    float ndc[4][2];
    for (int i = 0; i < 4; ++i) {
        const float* m = full;
        const float px = corners[i][0], py = corners[i][1];
        const float cx = m[0] * px + m[1] * py + m[2] * z + m[3];
        const float cy = m[4] * px + m[5] * py + m[6] * z + m[7];
        const float cz = m[8] * px + m[9] * py + m[10] * z + m[11];
        const float cw = m[12] * px + m[13] * py + m[14] * z + m[15];
        // One corner outside the depth range refuses the whole quad, even if the rest might cover
        // the target: a false answer may be too careful, a true one must hold. It also guarantees
        // a positive divisor below.
        if (!(cw > 0) || !(cz >= 0) || !(cz <= cw)) return false;  // clipped (also NaN)
        ndc[i][0] = cx / cw, ndc[i][1] = cy / cw;
    }
    // The projected quad is convex: it holds the viewport when it holds the viewport's corners.
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        const float* a = ndc[i];
        const float* b = ndc[(i + 1) % 4];
        // Sums to twice the signed area. The sign gives the winding, which depends on the
        // transforms, and zero means a quad seen edge-on, for which the side tests below would
        // mean nothing.
        area += a[0] * b[1] - b[0] * a[1];
    }
    if (!(fabsf(area) > 0)) return false;
    const float sign = area > 0 ? 1.0f : -1.0f;
    const float view_corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : view_corners) {
        for (int i = 0; i < 4; ++i) {
            const float* a = ndc[i];
            const float* b = ndc[(i + 1) % 4];
            // Tells on which side of edge a-b the viewport corner lies. A quad exactly on the
            // target runs (-1, 1), (1, 1), (1, -1), (-1, -1), with area sum -8 and sign -1. For
            // its top edge, corner (-1, -1) gives -4, times the sign 4, so inside; corner (1, 1)
            // gives 0, and points on an edge count as covered.
            const float cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            if (!(sign * cross >= 0)) return false;
        }
    }
    return true;
}

vq_shader_t* HighLevelRenderer::DrawnShader() const {
    // Only the default shader is ever swapped; a shader the program chose is kept whatever the
    // stage holds.
    if (!flat_shader_enabled_ || !flat_shader || !default_shader || current_shader != default_shader)
        return current_shader;
    void* texture = stages[0].texture;
    // Compares textures, so any bitmap that shares the white texture counts as white.
    const bool white = !texture || (white_texture && texture == white_texture->texture);
    return white ? flat_shader : current_shader;
}

bool HighLevelRenderer::HandedStateOpaque() const {
    if (blend != VQ_BLEND_NORMAL) return false;
    // Looks at the shader the renderer has, so the answer is meaningful only once the shader has
    // been handed over.
    if (!drawn_shader_ || (drawn_shader_ != default_shader && drawn_shader_ != flat_shader)) return false;
    if (!render_states[VQ_RENDER_STATE_COLOR_WRITE]) return false;
    const vq_bitmap_t* b = stages[0].bitmap;
    // No bitmap, or the white one, brings no alpha of its own and goes straight to the target
    // check.
    if (b && b != white_texture) {
        // Loaded from an image without alpha (a program's own bitmap may hold any alpha), its
        // texture its own (an atlas's neighbours may not be opaque) and no larger than the image
        // with its border (filtering reads the border, copies of the edge).
        const uint8_t flags = b->flags;
        if (!(flags & VQ_BITMAP_FLAG_RELOADABLE) || (flags & (VQ_BITMAP_FLAG_ALPHA | VQ_BITMAP_FLAG_RENDER_TARGET)))
            return false;
        if (b->format != VQ_TEXTURE_FORMAT_RGBA8 || b->type != VQ_TEXTURE_TYPE_2D || b->packed || b->duplicate_of)
            return false;
        // The 2 allows a border of one pixel on each side: a 64 pixel wide image passes with a
        // texture of 66 and fails with one of 128, where filtering could reach texels outside
        // image and border.
        if (b->texture != stages[0].texture || b->texture_width > b->pixel_width + 2 ||
            b->texture_height > b->pixel_height + 2)
            return false;
    }
    const vq_render_targets_t& t = current_targets_;
    for (int i = 1; i < 4; ++i)
        if (t.color[i]) return false;
    return !t.color[0] || t.color[0]->format == VQ_TEXTURE_FORMAT_RGBA8;
}

bool HighLevelRenderer::DrawsOpaqueFlat() const {
    if (!default_shader || current_shader != default_shader) return false;
    // Tests the packed byte, not the float: an alpha of 0.999 packs to 254 and fails. At alpha 255
    // NORMAL and REPLACE give the same pixel, so both pass.
    if ((packed_color >> 24) != 255u || (blend != VQ_BLEND_NORMAL && blend != VQ_BLEND_REPLACE)) return false;
    // With the depth test on, some pixels of the quad could be rejected and keep their old colour,
    // which a clear would not do.
    if (!render_states[VQ_RENDER_STATE_COLOR_WRITE] || render_states[VQ_RENDER_STATE_DEPTH_TEST]) return false;
    const vq_render_targets_t& t = current_targets_;
    for (int i = 1; i < 4; ++i)
        if (t.color[i]) return false;
    return !t.color[0] || t.color[0]->format == VQ_TEXTURE_FORMAT_RGBA8;
}
