/*
 * Checks what callers pass to the graphics service and turns it into calls on the high-level
 * renderer, reached through H(), or on the renderer itself. A 2D draw call validates its bitmap
 * and numbers, builds the corners in the batch, the shared scratch quad or a local array, and
 * appends them. Clears call HandOver() and then go straight to the renderer. The high-level
 * renderer holds the drawing state and the stacks; the present interval is kept here. Draws and
 * clears quietly do nothing until the renderer is ready, while out-of-range stages, filters and
 * modes are reported and dropped.
 */
#include "graphics/GraphicsService.h"

#include <math.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "graphics/GraphicsContext.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// Dereferenced without a test, so the high-level renderer must exist before any operation that
// reaches it. State setters, getters and stacks come here without asking whether the renderer is
// ready.
HighLevelRenderer& H() { return *VQG_GetHighLevelRenderer(); }

// Draw calls need a ready renderer; outside of that they do nothing.
RendererImplementation* DrawingRenderer() { return VQG_IsReady() ? VQG_GetRenderer() : nullptr; }

// Positions beyond this many pixels are refused as garbage (they would only overflow the GPU's
// rasteriser); the same for NaN and infinities.
const float kMaxCoordinate = 1.0e8f;

// False for NaN and infinities too: they compare false.
inline bool Sane(float v) { return fabsf(v) <= kMaxCoordinate; }

// Writes `out` only on success. Callers chain these with ||, so once they get past the test all
// their locals are set.
bool Read(const float* p, float* out) {
    if (!p || !isfinite(*p)) return false;
    *out = *p;
    return true;
}

// A bitmap that fails this is skipped without a report, so callers may draw one that has not
// reached state 3 yet.
bool Drawable(const vq_bitmap_t* bitmap) { return bitmap && bitmap->state == 3 && bitmap->texture; }

// Positions must be within the coordinate limit, while depth and texture coordinates need only be
// finite. Colour is not looked at. `n` is 4 for a quad and 2 for a line.
bool QuadSane(const vq_vertex_t* q, int n) {
    for (int i = 0; i < n; i++) {
        if (!Sane(q[i].x) || !Sane(q[i].y) || !isfinite(q[i].z) || !isfinite(q[i].u) || !isfinite(q[i].v)) return false;
    }
    return true;
}

bool StageInRange(const char* call, int32_t stage) {
    if (stage >= 0 && stage < VQ_TEXTURE_STAGES) return true;
    VQG_ReportBadArgument(call, "texture stage %d is out of range (0..7).", stage);
    return false;
}

bool RenderStateInRange(const char* call, int32_t index) {
    if (index >= 0 && index < VQ_RENDER_STATES) return true;
    VQG_ReportBadArgument(call, "render state %d is out of range (0..31).", index);
    return false;
}

// Exchanges bytes 0 and 2 and keeps bytes 1 and 3: 0xAABBCCDD becomes 0xAADDCCBB. Applying it
// twice gives the first value back.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); }

// The scratch quad with positions of an axis-aligned rectangle and a texture rectangle.
void FillRect(vq_vertex_t* q, float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
    // Corner order is left to right at y, then left to right at y + h; the other quads built here
    // follow it too. A 10 x 20 rectangle at (5, 5) gives (5,5), (15,5), (5,25), (15,25). Depth and
    // colour are not written, so the scratch quad must already carry the current ones.
    q[0].x = x, q[0].y = y, q[0].u = u0, q[0].v = v0;
    q[1].x = x + w, q[1].y = y, q[1].u = u1, q[1].v = v0;
    q[2].x = x, q[2].y = y + h, q[2].u = u0, q[2].v = v1;
    q[3].x = x + w, q[3].y = y + h, q[3].u = u1, q[3].v = v1;
}

// Tests the finished corners, not the inputs: two finite values such as x and w can still add up
// to a position beyond the limit.
void AppendScratch(vq_bitmap_t* bitmap) {
    if (QuadSane(H().scratch, 4)) H().AppendQuad(H().scratch, bitmap);
}

}  // namespace

// ---- Clears -----------------------------------------------------------------------------------------

void VQ_Graphics_ClearScreenRGBA(float r, float g, float b, float a) {
    RendererImplementation* renderer = DrawingRenderer();
    if (!renderer) return;
    // The clear goes to the renderer directly, past the high-level renderer, so HandOver() has to
    // come first. The other clears and hook 15 keep the same order.
    H().HandOver();
    const float color[4] = {r, g, b, a};
    renderer->Clear(color);
}

void VQ_Graphics_ClearScreen(float r, float g, float b) { VQ_Graphics_ClearScreenRGBA(r, g, b, 1.0f); }

void VQ_Graphics_ClearColorAndDepth(float r, float g, float b, float a, float depth) {
    RendererImplementation* renderer = DrawingRenderer();
    if (!renderer) return;
    H().HandOver();
    const float color[4] = {r, g, b, a};
    renderer->ClearColorAndDepth(color, depth);
}

void VQ_Graphics_ClearDepth(float depth) {
    RendererImplementation* renderer = DrawingRenderer();
    if (!renderer) return;
    H().HandOver();
    // Tested after HandOver(), so a depth clear that is skipped here has still handed over.
    if (H().ColorTargetWithoutDepth()) return;
    renderer->ClearDepth(depth);
}

// ---- 2D draw calls ------------------------------------------------------------------------------------

void VQ_Graphics_DrawBitmap(vq_bitmap_t* bitmap, const float* px, const float* py) {
    // The sprite path: the position is the only caller value, so checking it is enough.
    if (!px || !py || !Drawable(bitmap) || !VQG_IsReady()) return;
    float x = *px, y = *py;
    if (!Sane(x) || !Sane(y)) return;
    HighLevelRenderer& h = H();
    // At zero alpha or below nothing is drawn, so the call leaves before any room is reserved in
    // the batch. A reserved quad has to be filled completely, as the four writes below do.
    if (h.color[3] <= 0.0f) return;
    float w = (float)bitmap->width, ht = (float)bitmap->height;
    // A null from ReserveQuad() is not an error: the same four corners then go through the scratch
    // quad and AppendQuad() at the end.
    if (vq_vertex_t* q = h.ReserveQuad(bitmap)) {
        // Straight into the batch: depth and colour are the current ones, as in the scratch quad.
        const float z = h.depth;
        const uint32_t c = h.packed_color;
        q[0] = {x, y, z, c, bitmap->u_min, bitmap->v_min};
        q[1] = {x + w, y, z, c, bitmap->u_max, bitmap->v_min};
        q[2] = {x, y + ht, z, c, bitmap->u_min, bitmap->v_max};
        q[3] = {x + w, y + ht, z, c, bitmap->u_max, bitmap->v_max};
        return;
    }
    FillRect(h.scratch, x, y, w, ht, bitmap->u_min, bitmap->v_min, bitmap->u_max, bitmap->v_max);
    h.AppendQuad(h.scratch, bitmap);
}

void VQ_Graphics_DrawSubBitmap(vq_bitmap_t* bitmap, const float* px, const float* py, const float* pl, const float* pt,
                               const float* pr, const float* pb) {
    float x, y, l, t, r, b;
    if (!DrawingRenderer() || !Drawable(bitmap) || !Read(px, &x) || !Read(py, &y) || !Read(pl, &l) || !Read(pt, &t) ||
        !Read(pr, &r) || !Read(pb, &b))
        return;
    // Both sizes are divisors just below.
    if (bitmap->width <= 0 || bitmap->height <= 0) return;
    // Texture coordinate per bitmap pixel. A bitmap 64 wide with u from 0 to 0.5 has du =
    // 0.0078125, so left 16 and right 48 draw 32 wide with u from 0.125 to 0.375.
    float du = (bitmap->u_max - bitmap->u_min) / (float)bitmap->width;
    float dv = (bitmap->v_max - bitmap->v_min) / (float)bitmap->height;
    FillRect(H().scratch, x, y, r - l, b - t, bitmap->u_min + du * l, bitmap->v_min + dv * t, bitmap->u_min + du * r,
             bitmap->v_min + dv * b);
    AppendScratch(bitmap);
}

void VQ_Graphics_DrawBitmapRS(vq_bitmap_t* bitmap, const float* px, const float* py, const float* pangle,
                              const float* pscale) {
    float x, y, angle, scale;
    if (!DrawingRenderer() || !Drawable(bitmap) || !Read(px, &x) || !Read(py, &y) || !Read(pangle, &angle) ||
        !Read(pscale, &scale))
        return;
    // Half the scale, used both for the half extents and for the odd-size shift.
    float h = scale / 2;
    float cx = x, cy = y;
    // An odd size has its middle inside a pixel, so the centre moves back by half a scaled pixel.
    // Width 5 at x = 10, scale 1 and angle 0 gives cx = 9.5 and edges at 7 and 12, both whole. The
    // shift is along the screen axes, whatever the angle.
    if (bitmap->width & 1) cx -= h;
    if (bitmap->height & 1) cy -= h;
    float c = cosf(angle), s = sinf(angle);
    // (A, B) is the rotated half-width vector and (-C, D) the rotated half-height vector; each
    // corner is the centre plus or minus both. For a 4 x 2 bitmap at scale 1 and a quarter turn, A
    // = 0, B = 2, C = 1 and D = 0, up to rounding, so corner 0 lands at (cx + 1, cy - 2).
    float A = c * h * (float)bitmap->width, B = s * h * (float)bitmap->width;
    float C = s * h * (float)bitmap->height, D = c * h * (float)bitmap->height;
    vq_vertex_t* q = H().scratch;
    q[0].x = cx - A + C, q[0].y = cy - B - D, q[0].u = bitmap->u_min, q[0].v = bitmap->v_min;
    q[1].x = cx + A + C, q[1].y = cy + B - D, q[1].u = bitmap->u_max, q[1].v = bitmap->v_min;
    q[2].x = cx - A - C, q[2].y = cy - B + D, q[2].u = bitmap->u_min, q[2].v = bitmap->v_max;
    q[3].x = cx + A - C, q[3].y = cy + B + D, q[3].u = bitmap->u_max, q[3].v = bitmap->v_max;
    AppendScratch(bitmap);
}

void VQ_Graphics_DrawBitmapQuad(vq_bitmap_t* bitmap, const vq_vertex_t* vertices) {
    if (!DrawingRenderer() || !vertices) return;
    // No bitmap at all is allowed and leaves the texture coordinates as given; a bitmap that is
    // not drawable drops the quad.
    if (bitmap && !Drawable(bitmap)) return;
    vq_vertex_t q[4];
    // Works on a copy, because colours and texture coordinates are rewritten below and the
    // caller's array is const.
    memcpy(q, vertices, sizeof q);
    bool swap = VQG_UsesRgbaVertexColors();
    for (auto& v : q) {
        if (swap) v.color = SwapRedBlue(v.color);
        if (bitmap) {
            // The caller's 0..1 spans the bitmap's own part of its texture. With u_min 0.25 and
            // u_max 0.75, a u of 0.2 becomes 0.35.
            v.u = bitmap->u_min + (bitmap->u_max - bitmap->u_min) * v.u;
            v.v = bitmap->v_min + (bitmap->v_max - bitmap->v_min) * v.v;
        }
    }
    if (QuadSane(q, 4)) H().AppendQuad(q, bitmap);
}

void VQ_Graphics_DrawBitmapLine(vq_bitmap_t* bitmap, const float* p0, const float* p1, const float* color0,
                                const float* color1, float width0, float width1) {
    if (!DrawingRenderer() || !Drawable(bitmap) || !p0 || !p1 || !color0 || !color1) return;
    float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
    float length = sqrtf(dx * dx + dy * dy);
    // Written as a negated comparison so that a NaN length is refused along with a near-zero one;
    // the length is the divisor in the next step.
    if (!(length >= 1e-6f) || !isfinite(width0) || !isfinite(width1)) return;
    // Unit normal of the line; each end is moved half its own width to both sides, so the strip
    // can taper. From (0,0) to (10,0) with width 4 at both ends the normal is (0, -1) and the
    // corners are (0,2), (0,-2), (10,2), (10,-2). Texture u runs across the line and v along it.
    float nx = dy / length, ny = -dx / length;
    uint32_t c0 = VQG_PackColor(color0[0], color0[1], color0[2], color0[3], false);
    uint32_t c1 = VQG_PackColor(color1[0], color1[1], color1[2], color1[3], false);
    // Both colours are packed in one fixed order above, then exchanged here when the renderer
    // takes red first.
    if (VQG_UsesRgbaVertexColors()) c0 = SwapRedBlue(c0), c1 = SwapRedBlue(c1);
    float z = H().depth;
    vq_vertex_t q[4] = {
        {p0[0] - nx * width0 / 2, p0[1] - ny * width0 / 2, z, c0, bitmap->u_min, bitmap->v_min},
        {p0[0] + nx * width0 / 2, p0[1] + ny * width0 / 2, z, c0, bitmap->u_max, bitmap->v_min},
        {p1[0] - nx * width1 / 2, p1[1] - ny * width1 / 2, z, c1, bitmap->u_min, bitmap->v_max},
        {p1[0] + nx * width1 / 2, p1[1] + ny * width1 / 2, z, c1, bitmap->u_max, bitmap->v_max},
    };
    if (QuadSane(q, 4)) H().AppendQuad(q, bitmap);
}

void VQ_Graphics_DrawRect(const float* px, const float* py, const float* pw, const float* ph) {
    float x, y, w, h;
    if (!DrawingRenderer() || !Read(px, &x) || !Read(py, &y) || !Read(pw, &w) || !Read(ph, &h)) return;
    if (H().color[3] <= 0.0f) return;
    // All four corners share the texture point (0.5, 0.5), so the texture coordinate is constant
    // over the rectangle. The colour is the one the scratch quad carries.
    FillRect(H().scratch, x, y, w, h, 0.5f, 0.5f, 0.5f, 0.5f);
    AppendScratch(H().white_texture);
}

void VQ_Graphics_DrawLine(const float* px0, const float* py0, const float* px1, const float* py1) {
    float x0, y0, x1, y1;
    if (!DrawingRenderer() || !Read(px0, &x0) || !Read(py0, &y0) || !Read(px1, &x1) || !Read(py1, &y1)) return;
    // Lines have no scratch copy, so the current packed colour and depth are put into both ends by
    // hand.
    uint32_t c = H().packed_color;
    float z = H().depth;
    vq_vertex_t line[2] = {{x0, y0, z, c, 0, 0}, {x1, y1, z, c, 0, 0}};
    if (QuadSane(line, 2)) H().AppendLine(line);
}

// Expects two vertices. They are passed on exactly as given, colour bytes included.
void VQ_Graphics_DrawLineVertices(const vq_vertex_t* vertices) {
    if (!DrawingRenderer() || !vertices || !QuadSane(vertices, 2)) return;
    H().AppendLine(vertices);
}

// ---- Vertex-buffer draws ----------------------------------------------------------------------------

void VQ_Graphics_DrawVertexBufferInstanced(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices,
                                           uint32_t instances) {
    if (!DrawingRenderer() || !vertices || !indices || !vertices->buffer || !indices->buffer) return;
    // An instance count outside 1..65536 drops the draw without a report.
    if (instances < 1 || instances > 65536) return;
    H().DrawBuffers(vertices->buffer, indices->buffer, indices->count, instances);
}

void VQ_Graphics_DrawVertexBuffer(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices) {
    VQ_Graphics_DrawVertexBufferInstanced(vertices, indices, 1);
}

void VQ_Graphics_DrawVertexBufferCount(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices, intptr_t ignored,
                                       const uint32_t* index_count) {
    if (!DrawingRenderer() || !vertices || !indices || !vertices->buffer || !indices->buffer || !index_count) return;
    // Drawing more indices than the buffer holds would run past its end. The full count is
    // allowed: 6 of 6 draws, 7 of 6 is reported and dropped.
    if (*index_count > indices->count) {
        VQG_ReportBadArgument("VQ_Graphics_DrawVertexBufferCount", "%u indices asked of a buffer of %u.", *index_count,
                              indices->count);
        return;
    }
    if (*index_count == 0) return;
    H().DrawBuffers(vertices->buffer, indices->buffer, *index_count, 1);
}

void VQ_Graphics_DrawVertexData(uint32_t format, const void* vertices, uint32_t vertex_count, const uint16_t* indices,
                                uint32_t index_count) {
    if (!DrawingRenderer()) return;
    H().DrawVertexData(format, vertices, vertex_count, indices, index_count);
}

// ---- Drawing state ----------------------------------------------------------------------------------

static void SetColorOrdered(const float* pr, const float* pg, const float* pb, bool rgba) {
    // All or nothing: one null or non-finite component leaves the whole colour as it was. Alpha is
    // taken from the current colour, so this setter never changes it.
    float r, g, b;
    if (!Read(pr, &r) || !Read(pg, &g) || !Read(pb, &b)) return;
    H().SetColor(r, g, b, H().color[3], rgba);
}

static void SetColorWithAlphaOrdered(const vq_color_t* c, bool rgba) {
    if (!c || !isfinite(c->r) || !isfinite(c->g) || !isfinite(c->b) || !isfinite(c->a)) return;
    H().SetColor(c->r, c->g, c->b, c->a, rgba);
}

void VQ_Graphics_SetColor(const float* r, const float* g, const float* b) { SetColorOrdered(r, g, b, false); }
void VQ_Graphics_SetColorSwapped(const float* r, const float* g, const float* b) { SetColorOrdered(r, g, b, true); }
void VQ_Graphics_SetColorWithAlpha(const vq_color_t* color) { SetColorWithAlphaOrdered(color, false); }
void VQ_Graphics_SetColorWithAlphaSwapped(const vq_color_t* color) { SetColorWithAlphaOrdered(color, true); }

vq_color_t VQ_Graphics_GetColor(void) {
    const float* c = H().color;
    return vq_color_t{c[0], c[1], c[2], c[3]};
}

void VQ_Graphics_SetAlpha(const float* alpha) {
    // A null or non-finite value leaves the current alpha in place; SetDepth treats its value the
    // same way.
    float a;
    if (Read(alpha, &a)) H().SetAlpha(a);
}

float VQ_Graphics_GetAlpha(void) { return H().color[3]; }

void VQ_Graphics_SetDepth(const float* depth) {
    float z;
    if (Read(depth, &z)) H().SetDepth(z);
}

float VQ_Graphics_GetDepth(void) { return H().depth; }

void VQ_Graphics_SetBlend(int32_t mode) {
    if (mode < VQ_BLEND_NULL || mode > VQ_BLEND_MIX_ADD) {
        VQG_ReportBadArgument("VQ_Graphics_SetBlend", "blend mode %d is out of range (0..8).", mode);
        return;
    }
    H().SetBlend(mode);
}

int32_t VQ_Graphics_GetBlend(void) { return H().blend; }

void VQ_Graphics_SetTexture(int32_t stage, vq_bitmap_t* bitmap) {
    // Only the stage is checked here; the bitmap, null included, goes on to SetTexture().
    if (StageInRange("VQ_Graphics_SetTexture", stage)) H().SetTexture(stage, bitmap);
}

static bool FiltersInRange(const char* call, int32_t f1, int32_t f2, int32_t f3) {
    if (f1 >= 1 && f1 <= 3 && f2 >= 1 && f2 <= 3 && f3 >= 1 && f3 <= 3) return true;
    VQG_ReportBadArgument(call, "filter (%d, %d, %d) is out of range (1..3).", f1, f2, f3);
    return false;
}

void VQ_Graphics_SetTextureFilter(int32_t stage, int32_t f1, int32_t f2, int32_t f3) {
    if (!StageInRange("VQ_Graphics_SetTextureFilter", stage)) return;
    if (!FiltersInRange("VQ_Graphics_SetTextureFilter", f1, f2, f3)) return;
    H().SetTextureFilter(stage, f1, f2, f3);
}

void VQ_Graphics_SetPixelFilter(int32_t mode) {
    if (!FiltersInRange("VQ_Graphics_SetPixelFilter", mode, mode, mode)) return;
    // One mode is used for all three filters of stage 0, the stage GetPixelFilter reads back.
    H().SetTextureFilter(0, mode, mode, mode);
}

// Only the first of the three filters is returned, so it stands for all of them just when they
// were set alike.
int32_t VQ_Graphics_GetPixelFilter(void) { return H().stages[0].filter[0]; }

void VQ_Graphics_SetTextureAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w) {
    if (!StageInRange("VQ_Graphics_SetTextureAddressMode", stage)) return;
    if (u < 1 || u > 3 || v < 1 || v > 3 || w < 1 || w > 3) {
        VQG_ReportBadArgument("VQ_Graphics_SetTextureAddressMode",
                              "address modes (%d, %d, %d) are out of range (1..3).", u, v, w);
        return;
    }
    H().SetTextureAddressMode(stage, u, v, w);
}

static void SetRenderStateChecked(const char* call, int32_t index, int32_t value) {
    // `call` is the public operation's name, so a report names what the caller used. The index is
    // checked before the value because the value's range depends on it; states other than cull
    // mode and depth compare take any value.
    if (!RenderStateInRange(call, index)) return;
    // The renderer keeps states 1 and 3 in 2 and 3 bits of its pipeline word.
    if ((index == VQ_RENDER_STATE_CULL_MODE && (value < 0 || value > 3)) ||
        (index == VQ_RENDER_STATE_DEPTH_COMPARE && (value < 0 || value > 7))) {
        VQG_ReportBadArgument(call, "value %d is out of range for render state %d.", value, index);
        return;
    }
    H().SetRenderState(index, value);
}

void VQ_Graphics_SetRenderStateBool(int32_t index, int value) {
    // Reduced to 0 or 1 before the range check, so a "true" of 7 reaches cull mode as 1 and is not
    // refused.
    SetRenderStateChecked("VQ_Graphics_SetRenderStateBool", index, value != 0 ? 1 : 0);
}

void VQ_Graphics_SetRenderStateInt(int32_t index, int32_t value) {
    SetRenderStateChecked("VQ_Graphics_SetRenderStateInt", index, value);
}

void VQ_Graphics_SetRenderStateFloat(int32_t index, float value) {}

int VQ_Graphics_GetRenderStateBool(int32_t index) {
    // An out-of-range index gives 0, the same as a state that is off; only the report tells them
    // apart.
    if (!RenderStateInRange("VQ_Graphics_GetRenderStateBool", index)) return 0;
    return H().render_states[index] != 0;
}

int32_t VQ_Graphics_GetRenderStateInt(int32_t index) {
    if (!RenderStateInRange("VQ_Graphics_GetRenderStateInt", index)) return 0;
    return H().render_states[index];
}

float VQ_Graphics_GetRenderStateFloat(int32_t index) { return 0.0f; }

int VQ_Graphics_SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Clipped before it is stored, and the return value is 1 whatever the rectangle.
    H().SetScissor(VQG_ClipScissor(x, y, width, height));
    return 1;
}

// Bypasses VQG_ClipScissor(), so the -1 reaches SetScissor() unaltered.
void VQ_Graphics_DisableScissorRectangle(void) { H().SetScissor(vq_scissor_t{-1, 0, 0, 0}); }

void VQ_Graphics_GetViewportSize(int32_t* width, int32_t* height) { H().ViewportSize(width, height); }

static int32_t g_present_interval = 1;

void VQ_Graphics_SetPresentInterval(int32_t interval) {
    // Compared before clamping: with 2 stored, asking for 2 returns here, while asking for 5 goes
    // on, is clamped to 2 and is sent to the renderer again.
    if (VQ_HasFeature("DISABLE_VSYNC") || interval == g_present_interval) return;
    g_present_interval = interval < 0 ? 0 : (interval > 2 ? 2 : interval);
    if (RendererImplementation* renderer = VQG_GetRenderer()) renderer->SetPresentInterval(g_present_interval);
}

int VQ_Graphics_IsFeatureSupported(const void* query) {
    // The queries need only the renderer object, not the ready flag that draw calls ask for, and
    // answer 0 without one.
    RendererImplementation* renderer = VQG_GetRenderer();
    return renderer && query && renderer->IsFeatureSupported(query) ? 1 : 0;
}

uint32_t VQ_Graphics_GetMaximumTextureSize(void) {
    RendererImplementation* renderer = VQG_GetRenderer();
    return renderer ? renderer->GetMaximumTextureSize() : 0;
}

int32_t VQ_Graphics_GetDisplayCount(void) {
    RendererImplementation* renderer = VQG_GetRenderer();
    return renderer ? renderer->GetDisplayCount() : 0;
}

vq_display_info_t VQ_Graphics_GetDisplayInfo(int32_t display) {
    RendererImplementation* renderer = VQG_GetRenderer();
    if (!renderer) return vq_display_info_t{"", 0, 0};
    return renderer->GetDisplayInfo(display);
}

// ---- Stacks -----------------------------------------------------------------------------------------

static vq_render_targets_t SingleTarget(vq_bitmap_t* color, vq_bitmap_t* depth) {
    vq_render_targets_t set = {};
    set.color[0] = color;
    set.depth = depth;
    // Gives every action pair the default (2, 1), also for slots that have no target.
    for (auto& action : set.actions) action[0] = 2, action[1] = 1;
    return set;
}

void VQ_Graphics_PushRenderTarget(vq_bitmap_t* color) { H().PushRenderTargets(SingleTarget(color, nullptr)); }

void VQ_Graphics_PushRenderTargetWithDepth(vq_bitmap_t* color, vq_bitmap_t* depth) {
    H().PushRenderTargets(SingleTarget(color, depth));
}

void VQ_Graphics_PushRenderTargetWithActions(vq_bitmap_t* color, int32_t action0, int32_t action1) {
    vq_render_targets_t set = SingleTarget(color, nullptr);
    // Replaces the default pair of the first target only; the other pairs stay at (2, 1).
    set.actions[0][0] = action0;
    set.actions[0][1] = action1;
    H().PushRenderTargets(set);
}

void VQ_Graphics_PushRenderTargets(const vq_render_targets_t* targets) {
    // Nothing is pushed for a null set, so such a call has no pop of its own.
    if (!targets) {
        VQG_ReportBadArgument("VQ_Graphics_PushRenderTargets", "no render-target set given.");
        return;
    }
    H().PushRenderTargets(*targets);
}

void VQ_Graphics_PopRenderTargets(void) { H().PopRenderTargets(); }
const vq_render_targets_t* VQ_Graphics_GetRenderTargets(void) { return H().RenderTargetsTop(); }
void VQ_Graphics_PushProjectionTransform(const float* matrix) { H().PushProjection(matrix); }
void VQ_Graphics_PopProjectionTransform(void) { H().PopProjection(); }
const float* VQ_Graphics_GetProjectionTransform(void) { return H().ProjectionTop(); }
void VQ_Graphics_PushViewTransform(const float* matrix) { H().PushView(matrix); }
void VQ_Graphics_PopViewTransform(void) { H().PopView(); }
const float* VQ_Graphics_GetViewTransform(void) { return H().ViewTop(); }
const float* VQ_Graphics_GetViewPosition(void) { return H().ViewPosition(); }
void VQ_Graphics_PushWorldTransform(const float* matrix) { H().PushWorld(matrix); }
void VQ_Graphics_PopWorldTransform(void) { H().PopWorld(); }
const float* VQ_Graphics_GetWorldTransform(void) { return H().WorldTop(); }
void VQ_Graphics_PushScissorRectangle(int32_t x, int32_t y, int32_t w, int32_t h) { H().PushScissor(x, y, w, h); }
void VQ_Graphics_PopScissorRectangle(void) { H().PopScissor(); }

void VQ_Graphics_PushShader(vq_shader_t* shader) {
    // A shader without a program would reach the renderer: the default shader stands in, so the
    // program's pop still matches.
    if (shader && !VQG_IsShaderLoaded(shader)) shader = nullptr;
    H().PushShader(shader);
}

void VQ_Graphics_PopShader(void) { H().PopShader(); }
void VQ_Graphics_SetShader(vq_shader_t* shader) { H().SetShader(shader); }
vq_shader_t* VQ_Graphics_GetCurrentShader(void) { return H().current_shader; }

void VQ_Graphics_SetDepthRange(float near_depth, float depth, float far_depth) {
    H().SetDepthRange(near_depth, depth, far_depth);
}

// ---- Back-end hooks -----------------------------------------------------------------------------------

static RendererImplementation* R() { return VQG_GetRenderer(); }
static vq_renderer_buffer_t* VB(vq_vertex_buffer_t* b) { return b ? b->buffer : nullptr; }
static vq_renderer_buffer_t* IB(vq_index_buffer_t* b) { return b ? b->buffer : nullptr; }

// Hooks 1 to 12 and 14 share this form: 0 without a renderer, otherwise the renderer's answer,
// with the caller's arguments not passed on.
intptr_t VQ_Graphics_BackendHook1(void*, intptr_t, intptr_t, intptr_t) { return R() ? R()->BackendHook1() : 0; }
intptr_t VQ_Graphics_BackendHook2(void) { return R() ? R()->BackendHook2() : 0; }
intptr_t VQ_Graphics_BackendHook3(void*) { return R() ? R()->BackendHook3() : 0; }
intptr_t VQ_Graphics_BackendHook4(void*, vq_vertex_buffer_t* v, vq_index_buffer_t* i) {
    (void)VB(v), (void)IB(i);
    return R() ? R()->BackendHook4() : 0;
}
intptr_t VQ_Graphics_BackendHook5(void*) { return R() ? R()->BackendHook5() : 0; }
intptr_t VQ_Graphics_BackendHook6(vq_vertex_buffer_t* v, vq_index_buffer_t* i, intptr_t) {
    (void)VB(v), (void)IB(i);
    return R() ? R()->BackendHook6() : 0;
}
intptr_t VQ_Graphics_BackendHook7(void) { return R() ? R()->BackendHook7() : 0; }
intptr_t VQ_Graphics_BackendHook8(void) { return R() ? R()->BackendHook8() : 0; }
intptr_t VQ_Graphics_BackendHook9(void*) { return R() ? R()->BackendHook9() : 0; }
intptr_t VQ_Graphics_BackendHook10(void) { return R() ? R()->BackendHook10() : 0; }
intptr_t VQ_Graphics_BackendHook11(void) { return R() ? R()->BackendHook11() : 0; }
intptr_t VQ_Graphics_BackendHook12(void*, intptr_t, intptr_t, intptr_t, intptr_t) {
    return R() ? R()->BackendHook12() : 0;
}
void VQ_Graphics_BackendHook13(float value) {
    // Zero, negative zero included, is replaced by 0.001, so the renderer never gets a zero from
    // here. Other values pass unchanged.
    if (R()) R()->BackendHook13(value == 0.0f ? 0.001f : value);
}
intptr_t VQ_Graphics_BackendHook14(void*) { return R() ? R()->BackendHook14() : 0; }
intptr_t VQ_Graphics_BackendHook15(void*) {
    // Needs a ready renderer, not just an existing one, because it calls HandOver() as the clears
    // do.
    if (!DrawingRenderer()) return 0;
    H().HandOver();
    return R()->BackendHook15();
}
intptr_t VQ_Graphics_BackendHook16(void* object, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                                   intptr_t f) {
    if (!DrawingRenderer()) return 0;
    intptr_t result = R()->BackendHook16(object, a, b, c, d, e, f);
    // The order is hook, FlushPending(), commit. A zero result skips both later steps, so the
    // pending work is left as it was. This hook passes its object and all six values on.
    if (result) {
        H().FlushPending();
        R()->BackendHook16Commit();
    }
    return result;
}
