// The geometry every component shares: local, parent and world transforms, absolute position,
// depth, corners, extent, the scale factor, the in-view test and the pointer hit tests.
// Transforms are 4 x 4 row-major matrices applied to column vectors; all of them are affine.
#include <math.h>
#include <string.h>

#include <vector>

#include "core/MathUtil.h"
#include "ui/UIMetrics.h"
#include "ui/components/UIComp.h"

namespace {

// In radians: a turn smaller than this counts as none, so GetRotatedCenter and IsInView work with
// the plain upright box.
const float kAngleEpsilon = 0.000001f;

// out = a x b for affine matrices (last rows 0 0 0 1); out may be a or b.
void MultiplyAffine(const float a[16], const float b[16], float out[16]) {
    // The rows are gathered here first because AccumulateParentTransforms passes one matrix as
    // both a and out; writing straight to out would overwrite terms that the later columns still
    // need.
    float r[16];
    for (int i = 0; i < 3; ++i) {
        const float* row = a + 4 * i;
        r[4 * i + 0] = row[0] * b[0] + row[1] * b[4] + row[2] * b[8];
        r[4 * i + 1] = row[0] * b[1] + row[1] * b[5] + row[2] * b[9];
        r[4 * i + 2] = row[0] * b[2] + row[1] * b[6] + row[2] * b[10];
        // The last row of b is taken as 0 0 0 1, which adds a's own translation: if a scales by 2
        // and moves by 100, a shift of 30 in b becomes 2 * 30 + 100 = 160.
        r[4 * i + 3] = row[0] * b[3] + row[1] * b[7] + row[2] * b[11] + row[3];
    }
    r[12] = r[13] = r[14] = 0;
    r[15] = 1;
    memcpy(out, r, sizeof r);
}

// R = Rx(-x) Ry(-y) Rz(z) as a 3 x 3 row-major block.
void Rotation(float x, float y, float z, float r[9]) {
    float cz = cosf(z), sz = sinf(z);
    // A turn in the screen plane alone skips both matrix products and keeps the z row and column
    // at exactly 0 and 1.
    if (x == 0 && y == 0) {
        const float rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
        memcpy(r, rz, sizeof rz);
        return;
    }
    // x and y enter negated, z does not. On a column vector the product turns about z first, then
    // y, then x, so the factors cannot be reordered.
    float cx = cosf(-x), sx = sinf(-x), cy = cosf(-y), sy = sinf(-y);
    const float rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    const float ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const float rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    float rxy[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rxy[3 * i + j] = rx[3 * i] * ry[j] + rx[3 * i + 1] * ry[3 + j] + rx[3 * i + 2] * ry[6 + j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = rxy[3 * i] * rz[j] + rxy[3 * i + 1] * rz[3 + j] + rxy[3 * i + 2] * rz[6 + j];
}

// T(t) S(s) R T(a, 0) as one matrix.
void Compose(const float t[3], float s, const float r[9], float ax, float ay, float out[16]) {
    // The shift (ax, ay) is applied before the turn and the scale, so it is given in unscaled
    // units. With t = 100, s = 2, no turn and ax = -50 the translation is 100 + 2 * -50 = 0.
    for (int i = 0; i < 3; ++i) {
        out[4 * i + 0] = s * r[3 * i + 0];
        out[4 * i + 1] = s * r[3 * i + 1];
        out[4 * i + 2] = s * r[3 * i + 2];
        out[4 * i + 3] = t[i] + s * (r[3 * i] * ax + r[3 * i + 1] * ay);
    }
    out[12] = out[13] = out[14] = 0;
    out[15] = 1;
}

// What a scrolling parent subtracts from its children's origin.
void ScrollShift(const UIComp* p, bool for_origin, float* x, float* y) {
    *x = *y = 0;
    // A grid drops the fraction before scaling, a field scales first. A scroll of 10.7 at
    // dynamic_scale 1.5 shifts a grid's children by 10 * 1.5 = 15 and a field's by 16.05, or 16
    // when it snaps to pixels.
    if (p->kind == UICOMP_TOUCHGRID) {
        *x = truncf(p->scroll_position[0]) * p->dynamic_scale;
        *y = truncf(p->scroll_position[1]) * p->dynamic_scale;
    } else if (p->kind == UICOMP_TOUCHFIELD) {
        *x = p->scroll_position[0] * p->dynamic_scale;
        *y = p->scroll_position[1] * p->dynamic_scale;
        // Snapping comes before the zoom division, so a local origin may hold a fraction again.
        // GetAbsolutePosition passes for_origin as false and gets the shift undivided.
        if (p->snap_position_to_pixels) *x = truncf(*x), *y = truncf(*y);
        if (for_origin && p->zoom != 0) *x /= p->zoom, *y /= p->zoom;
    }
}

// Multiplies m by the transforms of the whole chain, root first, because the recursion reaches the
// top before it multiplies. m must already hold the starting frame, normally from UIOrigin.
void AccumulateParentTransforms(UIComp* component, float m[16]) {
    if (!component) return;
    AccumulateParentTransforms(component->parent, m);
    float parent_transform[16];
    component->GetParentTransform(parent_transform);
    MultiplyAffine(m, parent_transform, m);
}

// Where every root component's transform starts.
void UIOrigin(float m[16]) {
    // The depth of 0.3 is the same base that GetAbsoluteDepth and ComputeChain add for a root; the
    // three have to change together.
    const UIMetrics& metrics = VQI_GetUIMetrics();
    const float origin[16] = {1, 0, 0, metrics.screen_x,           0, 1, 0, metrics.screen_y,
                              0, 0, 1, 0.3f * metrics.depth_scale, 0, 0, 0, 1};
    memcpy(m, origin, sizeof origin);
}

// The walk under way (0: none) and how many are open.
uint32_t g_chain_pass = 0;
// Grows with each walk, so the stamps that earlier walks left in chain_pass_ no longer match and
// nothing needs clearing.
uint32_t g_chain_pass_count = 0;
int g_chain_walks = 0;

void StartChainWalk() {
    // After wrapping round the count skips 0, which is reserved for "no walk open".
    if (++g_chain_pass_count == 0) g_chain_pass_count = 1;
    g_chain_pass = g_chain_pass_count;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The hit-test ray of one pointer position: from the UI camera's eye through the pointer's point
// in UI space, normalised.
struct PointerRay {
    // NAN compares unequal to every number, so the first HitTest on a thread aims the ray before
    // using it.
    float x = NAN, y = NAN;
    uint32_t generation = 0;
    bool valid = false;
    float eye[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};

    void Aim(float px, float py) {
        const UIMetrics& m = VQI_GetUIMetrics();
        x = px, y = py;
        // Remembered so that HitTest aims again after the UI metrics change, even when the pointer
        // stays still.
        generation = VQI_GetUIMetricsGeneration();
        float q[3];
        VQI_ScreenToUI(m, px, py, q);
        memcpy(eye, m.eye, sizeof eye);
        float d[3] = {q[0] - eye[0], q[1] - eye[1], q[2] - eye[2]};
        float length = sqrtf(Dot(d, d));
        // When the pointer's point coincides with the eye there is no direction to normalise. The
        // ray is marked invalid and HitTest answers false until it is aimed anew.
        valid = length > 0;
        if (valid) direction[0] = d[0] / length, direction[1] = d[1] / length, direction[2] = d[2] / length;
    }
};

}  // namespace

// Gives the component's anchor in its parent's frame, or relative to the UI screen's origin for a
// root, in the units that GetLocalTransform and GetParentTransform expect.
void UIComp::GetLocalOrigin(float* x, float* y, float* depth) {
    const UIMetrics& m = VQI_GetUIMetrics();
    float px = position[0] + position_offset[0], py = position[1] + position_offset[1];
    if (parent) {
        // GetParentTransform leaves the parent's scale_factor out, so it is put in here: at
        // position 0.5 in a parent of unscaled width 200 and factor 1.5 the origin lies at 150.
        px *= parent->unscaled_width * parent->scale_factor;
        py *= parent->unscaled_height * parent->scale_factor;
        float sx, sy;
        ScrollShift(parent, true, &sx, &sy);
        px -= sx;
        py -= sy;
    } else if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        // Placed on the window, which may reach beyond the UI screen (the letterbox's bars).
        px = m.cover_x - m.screen_x + px * m.cover_width;
        // screen_x and screen_y are taken off because UIOrigin adds them again: with cover_x = 0
        // and screen_x = 100, position 0 gives -100 here and 0 in the world.
        py = m.cover_y - m.screen_y + py * m.cover_height;
    } else {
        px *= m.screen_width;
        py *= m.screen_height;
    }
    *x = px;
    *y = py;
    *depth = (position[2] + position_offset[2]) * m.depth_scale;
}

// Maps the component's own unscaled box, with (0, 0) at its top left corner, into the parent's
// frame. HitTest relies on that corner when it compares against 0 and the unscaled size.
void UIComp::GetLocalTransform(float out[16]) {
    float t[3], r[9];
    GetLocalOrigin(&t[0], &t[1], &t[2]);
    Rotation(angle[0] + angle_offset[0], angle[1] + angle_offset[1], angle[2] + angle_offset[2], r);
    float ax = 0, ay = 0;
    // Alignment moves the box before it is turned and scaled, so the component turns about its
    // anchor and not its corner. A centred box of width 200 gets ax = -100.
    if (align & UI_ALIGN_RIGHT) ax -= unscaled_width;
    if (align & UI_ALIGN_HCENTER) ax -= unscaled_width * 0.5f;
    if (align & UI_ALIGN_BOTTOM) ay -= unscaled_height;
    if (align & UI_ALIGN_VCENTER) ay -= unscaled_height * 0.5f;
    Compose(t, scale * scale_multiplier * scale_factor, r, ax, ay, out);
}

// The frame handed to children. Unlike GetLocalTransform it has no alignment shift and no
// scale_factor, so a child keeps its own scale factor and does not pick up its parent's.
void UIComp::GetParentTransform(float out[16]) {
    float t[3], r[9];
    GetLocalOrigin(&t[0], &t[1], &t[2]);
    Rotation(angle[0] + angle_offset[0], angle[1] + angle_offset[1], angle[2] + angle_offset[2], r);
    Compose(t, scale * scale_multiplier, r, 0, 0, out);
}

void UIComp::GetWorldTransform(float out[16]) {
    float m[16];
    UIOrigin(m);
    AccumulateParentTransforms(parent, m);
    float local[16];
    GetLocalTransform(local);
    MultiplyAffine(m, local, out);
}

// HitTest reads only the cached matrices and plane, so after a component or one of its ancestors
// moves, turns or scales, the cache must be updated before hits land in the new place.
void UIComp::UpdateCachedTransform() {
    float world[16];
    GetWorldTransform(world);
    SetCachedTransform(world);
}

void UIComp::SetCachedTransform(const float world[16]) {
    memcpy(world_transform, world, sizeof world_transform);
    memcpy(inverse_world_transform, world_transform, sizeof world_transform);
    InvertMatrix4x4(inverse_world_transform);
    const float* w = world_transform;
    // The third column is the component's z axis in UI space, which is the normal of its plane.
    float n[3] = {w[2], w[6], w[10]};
    float length = sqrtf(Dot(n, n));
    // With a scale of zero the normal stays (0, 0, 0); HitTest then finds no slope towards the
    // plane and reports no hit.
    if (length > 0) n[0] /= length, n[1] /= length, n[2] /= length;
    memcpy(hit_normal_, n, sizeof n);
    const float origin[3] = {w[3], w[7], w[11]};
    hit_plane_ = Dot(origin, n);
}

// Turns a distance in pixels into the units of position for the current position_type. No origin
// is subtracted, so it suits offsets. A root set relative to its parent falls through to the
// screen size.
void UIComp::ToRelativePosition(float x, float y, float* out_x, float* out_y) {
    const UIMetrics& m = VQI_GetUIMetrics();
    if (position_type == UI_POSITION_ABSOLUTE) {
        *out_x = x, *out_y = y;
    } else if (position_type == UI_POSITION_RELATIVE_TO_PARENT && parent) {
        *out_x = x / parent->width, *out_y = y / parent->height;
    } else {
        *out_x = x / m.screen_width, *out_y = y / m.screen_height;
    }
}

// Walks up the chain in screen units, without matrices: the base point is the parent's position
// less its scroll, the component's position is added, and the result is turned with the parent if
// it inherits the angle.
void UIComp::GetAbsolutePosition(float* x, float* y) {
    const UIMetrics& m = VQI_GetUIMetrics();
    float bx, by, gx, gy;
    // The parent's position is asked once: asking it again for the turn made the walk up a chain
    // of n parents cost 2^n (a layout nested a few dozen deep hung).
    float px = 0, py = 0;
    if (parent) {
        parent->GetAbsolutePosition(&px, &py);
        bx = px, by = py;
        float sx, sy;
        ScrollShift(parent, false, &sx, &sy);
        bx -= sx;
        by -= sy;
        // A child placed relative to the screen still starts from its parent's position; only the
        // size that its fractions are multiplied by changes.
        gx = position_type == UI_POSITION_RELATIVE_TO_SCREEN ? m.screen_width : parent->width;
        gy = position_type == UI_POSITION_RELATIVE_TO_SCREEN ? m.screen_height : parent->height;
    } else {
        bool virtual_origin = screen_origin == UI_SCREEN_ORIGIN_VIRTUAL;
        bx = virtual_origin ? m.screen_x : 0;
        by = virtual_origin ? m.screen_y : 0;
        gx = m.screen_width;
        gy = m.screen_height;
        if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
            // On the window, as GetLocalOrigin places it.
            bx += m.cover_x - m.screen_x;
            by += m.cover_y - m.screen_y;
            gx = m.cover_width;
            gy = m.cover_height;
        }
    }
    float rx, ry;
    if (position_type == UI_POSITION_ABSOLUTE) {
        rx = bx + position[0] + position_offset[0];
        ry = by + position[1] + position_offset[1];
    } else if (snap_position_to_pixels) {
        // Only position is rounded, so a position_offset that changes gradually still moves
        // smoothly. 0.25 of 101 gives 25.25 and lands on 25; 0.5 of 101 gives 50.5 and lands on
        // 51.
        rx = bx + truncf(position[0] * gx + 0.5f) + position_offset[0] * gx;
        ry = by + truncf(position[1] * gy + 0.5f) + position_offset[1] * gy;
    } else {
        rx = bx + (position[0] + position_offset[0]) * gx;
        ry = by + (position[1] + position_offset[1]) * gy;
    }
    if (parent && inherit_angle) {
        // The centre of the turn is the parent's position before scrolling, so the scroll shift
        // turns along with the child. At 90 degrees an offset of (10, 0) becomes (0, 10).
        const float cx = px, cy = py;
        float theta = parent->GetAbsoluteAngleZ();
        float c = cosf(theta), s = sinf(theta);
        float dx = rx - cx, dy = ry - cy;
        rx = cx + dx * c - dy * s;
        ry = cy + dy * c + dx * s;
    }
    *x = rx;
    *y = ry;
}

// Adds up the depth offsets along the chain, with no regard to turns or scales.
float UIComp::GetAbsoluteDepth() {
    float depth_scale = VQI_GetUIMetrics().depth_scale;
    if (parent) return parent->GetAbsoluteDepth() + (position[2] + position_offset[2]) * depth_scale;
    return (position[2] + 0.3f + position_offset[2]) * depth_scale;
}

void UIComp::GetTopLeft(float* x, float* y) {
    GetAbsolutePosition(x, y);
    if (align & UI_ALIGN_HCENTER) *x -= width * 0.5f;
    if (align & UI_ALIGN_RIGHT) *x -= width;
    if (align & UI_ALIGN_VCENTER) *y -= height * 0.5f;
    if (align & UI_ALIGN_BOTTOM) *y -= height;
}

// The centre of the box on screen after its turn about the anchor.
void UIComp::GetRotatedCenter(float* x, float* y) {
    float theta = GetAbsoluteAngleZ();
    if (fabsf(theta) < kAngleEpsilon) {
        GetTopLeft(x, y);
        *x += width * 0.5f;
        *y += height * 0.5f;
        return;
    }
    float ex, ey;
    GetAbsolutePosition(&ex, &ey);
    float c = cosf(theta), s = sinf(theta);
    // The box's two edges as turned vectors. For width 100, height 20 and 90 degrees they are (0,
    // 100) and (-20, 0), so without alignment the centre lies at the anchor plus (-10, 50).
    float wx = width * c, wy = width * s, hx = -height * s, hy = height * c;
    float cx = ex + (wx + hx) * 0.5f, cy = ey + (wy + hy) * 0.5f;
    if (align & UI_ALIGN_HCENTER) cx -= wx * 0.5f, cy -= wy * 0.5f;
    if (align & UI_ALIGN_RIGHT) cx -= wx, cy -= wy;
    if (align & UI_ALIGN_VCENTER) cx -= hx * 0.5f, cy -= hy * 0.5f;
    if (align & UI_ALIGN_BOTTOM) cx -= hx, cy -= hy;
    *x = cx;
    *y = cy;
}

// The size of the upright box that encloses the turned one: 100 x 20 at 90 degrees needs 20 x 100.
void UIComp::GetRotatedExtent(float* out_width, float* out_height) {
    float theta = GetAbsoluteAngleZ();
    float c = fabsf(cosf(theta)), s = fabsf(sinf(theta));
    *out_width = width * c + height * s;
    *out_height = width * s + height * c;
}

// Markers and anything deeper than 0.001 pass without a test, as the flat box compared below
// ignores depth.
bool UIComp::IsInView() {
    if (kind == UICOMP_MARKER || GetAbsoluteDepth() > 0.001f) return true;
    float left, top, box_width, box_height;
    if (fabsf(GetAbsoluteAngleZ()) >= kAngleEpsilon) {
        GetRotatedExtent(&box_width, &box_height);
        GetRotatedCenter(&left, &top);
        left -= box_width * 0.5f;
        top -= box_height * 0.5f;
    } else {
        GetTopLeft(&left, &top);
        box_width = width;
        box_height = height;
    }
    const UIMetrics& m = VQI_GetUIMetrics();
    // The comparisons include equality, so a box that just touches the screen's edge counts as in
    // view.
    return m.screen_x <= left + box_width && m.screen_y <= top + box_height && left <= m.screen_x + m.screen_width &&
           top <= m.screen_y + m.screen_height;
}

// The fitting cases divide by width and height, so these must hold the unscaled size on entry, as
// UICompImage::RefreshLayout arranges. On a 1920 x 1080 screen a 960 x 270 component has ratios 2
// and 4: fitting inside takes 2, covering takes 4.
void UIComp::UpdateScaleFactor() {
    const UIMetrics& m = VQI_GetUIMetrics();
    float factor = 1;
    switch (scale_type) {
        case UI_SCALE_FIT_INSIDE_SCREEN:
            factor = fminf(m.screen_width / width, m.screen_height / height);
            break;
        case UI_SCALE_FIT_TO_COVER_SCREEN:
            factor = fmaxf(m.screen_width / width, m.screen_height / height);
            break;
        case UI_SCALE_FIT_TO_SCREEN_HEIGHT:
            factor = m.screen_height / height;
            break;
        case UI_SCALE_RELATIVE_TO_SCREEN_WIDTH:
            factor = m.reference_scale_width;
            break;
        case UI_SCALE_RELATIVE_TO_SCREEN_HEIGHT:
            factor = m.reference_scale_height;
            break;
        case UI_SCALE_RELATIVE_TO_SCREEN_SIZE:
            factor = m.reference_scale;
            break;
        default:
            break;
    }
    // A zero size gives no factor to fit: the component keeps 1.
    if (!isfinite(factor)) factor = 1;
    scale_factor = factor;
    dynamic_scale = GetAbsoluteScale() * factor;
}

// Undoes the turn that GetAbsolutePosition applied, leaving the offset along the parent's own
// axes. Without a parent or an inherited angle the outputs are not written, so the caller must set
// them beforehand.
void UIComp::GetOffsetInParentFrame(float* x, float* y) {
    if (!parent || !inherit_angle) return;
    float ox, oy, px, py;
    GetAbsolutePosition(&ox, &oy);
    parent->GetAbsolutePosition(&px, &py);
    float theta = parent->GetAbsoluteAngleZ();
    float c = cosf(theta), s = sinf(theta);
    float dx = ox - px, dy = oy - py;
    *x = dx * c + dy * s;
    *y = dy * c - dx * s;
}

void UIComp::GetOffsetInParentSpace(float* x, float* y) { GetOffsetInParentFrame(x, y); }

// While one of these is open, the Chain methods compute each component's inherited state once and
// reuse it. Changes made to an ancestor after that are not seen until another walk starts.
UIChainPass::UIChainPass() {
    ++g_chain_walks;
    StartChainWalk();
}

UIChainPass::~UIChainPass() {
    // What an inner walk computed may be stale for the outer one: it starts afresh too.
    if (--g_chain_walks > 0)
        StartChainWalk();
    else
        g_chain_pass = 0;
}

bool UIComp::ChainCurrent() const { return g_chain_pass != 0 && chain_pass_ == g_chain_pass; }

// Fills the chain_ fields of this component and of its ancestors. Does nothing outside a walk,
// which is why the callers check ChainCurrent and otherwise ask the uncached method.
void UIComp::ComputeChain() {
    if (g_chain_pass == 0 || chain_pass_ == g_chain_pass) return;
    // The ancestors not yet computed in this walk, then each from its parent's, top down.
    thread_local std::vector<UIComp*> pending;
    pending.clear();
    // Stops at the first ancestor already stamped in this walk, so siblings share the work done
    // for their parents.
    for (UIComp* c = this; c && c->chain_pass_ != g_chain_pass; c = c->parent) pending.push_back(c);
    const float depth_scale = VQI_GetUIMetrics().depth_scale;
    for (size_t i = pending.size(); i-- > 0;) {
        UIComp* c = pending[i];
        const UIComp* p = c->parent;
        // A component fading out stays visible until its key reaches 0, whereas any fade makes it
        // inactive at once. Either state passes down to all descendants.
        c->chain_visible_ =
            c->visible && !(c->fading && c->fading_akey <= 0) && c->features_enabled && (!p || p->chain_visible_);
        c->chain_active_ = c->active && !c->fading && (!p || p->chain_active_);
        c->chain_alpha_ = c->alpha * (p ? p->chain_alpha_ : 1.0f) * c->fading_akey;
        c->chain_depth_ = p ? p->chain_depth_ + (c->position[2] + c->position_offset[2]) * depth_scale
                            : (c->position[2] + 0.3f + c->position_offset[2]) * depth_scale;
        // The nearest clipping touch field above the component wins; a field does not count as its
        // own clip.
        c->chain_clip_field_ = !p                                                    ? nullptr
                               : (p->kind == UICOMP_TOUCHFIELD && p->clips_children) ? (UIComp*)p
                                                                                     : p->chain_clip_field_;
        float m[16], own[16];
        if (p)
            memcpy(m, p->chain_transform_, sizeof m);
        else
            UIOrigin(m);
        // The stored matrix is the frame for children, not the component's own world transform,
        // which ChainWorldTransform builds from the parent's matrix.
        c->GetParentTransform(own);
        MultiplyAffine(m, own, c->chain_transform_);
        c->chain_pass_ = g_chain_pass;
    }
}

bool UIComp::ChainVisible() {
    ComputeChain();
    return ChainCurrent() ? chain_visible_ : IsVisibleInChain();
}

bool UIComp::ChainActive() {
    ComputeChain();
    return ChainCurrent() ? chain_active_ : IsActiveInChain();
}

// ChainVisible runs ComputeChain, so the walk's values are in place by the time ChainActive is
// asked.
bool UIComp::ChainInteractive() {
    if (!ChainCurrent() && g_chain_pass == 0) return IsInteractive();
    return interactive && ChainVisible() && ChainActive();
}

float UIComp::ChainAlpha() {
    ComputeChain();
    return ChainCurrent() ? chain_alpha_ : GetAbsoluteAlpha();
}

bool UIComp::ChainInView() {
    ComputeChain();
    // The depth test answers most components; the rest take the full test.
    if (ChainCurrent() && kind != UICOMP_MARKER && chain_depth_ > 0.001f) return true;
    return IsInView();
}

UIComp* UIComp::ChainClippingTouchField() {
    ComputeChain();
    return ChainCurrent() ? chain_clip_field_ : FindClippingTouchField(this);
}

// Only the ancestors come from the walk; the local part is computed on each call, so a component
// moved during the walk still gets its present place.
void UIComp::ChainWorldTransform(float out[16]) {
    if (parent) parent->ComputeChain();
    if (g_chain_pass == 0 || (parent && !parent->ChainCurrent())) {
        GetWorldTransform(out);
        return;
    }
    float m[16], local[16];
    if (parent)
        memcpy(m, parent->chain_transform_, sizeof m);
    else
        UIOrigin(m);
    GetLocalTransform(local);
    MultiplyAffine(m, local, out);
}

void UIComp::UpdateCachedTransformInChain() {
    float world[16];
    ChainWorldTransform(world);
    SetCachedTransform(world);
}

// Meets the pointer's ray with the component's cached plane, takes the point back into the
// component's own units and compares it with the unscaled box, edges included. This also works for
// turned and tilted components.
bool UIComp::HitTest(float x, float y) {
    // The ray depends on the pointer alone: a pointer tested against every component of a set
    // maps into UI space once.
    thread_local PointerRay ray;
    if (ray.x != x || ray.y != y || ray.generation != VQI_GetUIMetricsGeneration()) ray.Aim(x, y);
    if (!ray.valid) return false;
    const float* e = ray.eye;
    const float* d = ray.direction;
    const float* n = hit_normal_;
    float dn = Dot(d, n);
    // Rejects planes seen edge-on or from behind. Written as a negated comparison so that NaN
    // fails as well, like the test on t below.
    if (!(dn > 0.000001f)) return false;
    // Solves (e + t * d) . n = hit_plane_ for t; a negative t would put the plane behind the eye.
    float t = (hit_plane_ - Dot(e, n)) / dn;
    if (!(t >= 0)) return false;
    float p[3] = {e[0] + t * d[0], e[1] + t * d[1], e[2] + t * d[2]};
    const float* iw = inverse_world_transform;
    float lx = iw[0] * p[0] + iw[1] * p[1] + iw[2] * p[2] + iw[3];
    float ly = iw[4] * p[0] + iw[5] * p[1] + iw[6] * p[2] + iw[7];
    return lx >= 0 && lx <= unscaled_width && ly >= 0 && ly <= unscaled_height;
}

// Tries the pointer and eight points around it, at a distance that grows with the component's
// scale. With distance 10 and dynamic_scale 1.5 the samples lie 15 pixels away on each axis.
bool UIComp::HitTestExpanded(float x, float y, float distance) {
    float e = distance * dynamic_scale;
    const float offsets[9][2] = {{e, e}, {0, e}, {-e, e}, {e, 0}, {0, 0}, {-e, 0}, {e, -e}, {0, -e}, {-e, -e}};
    for (const auto& o : offsets) {
        if (HitTest(x + o[0], y + o[1])) return true;
    }
    return false;
}
