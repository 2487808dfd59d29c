// The one drawing-state object between the graphics service and the renderer: what the program
// asked for (targets, transforms, shader, texture stages, samplers, blend, render states,
// scissor), what the renderer last received, and the 2D quad and line batches in a ring of 16
// vertex buffers. State reaches the renderer lazily, per group, just before something is drawn.
// Main thread only.
#pragma once

#include <stdint.h>
#include <string.h>

#include "graphics/GraphicsTypes.h"

class RendererImplementation;
struct vq_shader_t;

enum {
    VQ_TEXTURE_STAGES = 8,
    VQ_RENDER_STATES = 32,
    VQ_STACK_SIZE = 32,
    VQ_BATCH_RING = 16,
    VQ_BATCH_VERTICES = 384,
    VQ_BATCH_QUAD_LIMIT = 380,  // 95 quads
    VQ_BATCH_LINE_LIMIT = 382,  // 191 lines
    VQ_BATCH_QUADS = 96,
    VQ_STREAM_FORMATS = 10,  // masks 1, 7, 15, 47, 111, 385, 391, 399, 431 and any other
};

enum vq_batch_kind_t { VQ_BATCH_KIND_QUADS = 0, VQ_BATCH_KIND_LINES = 1 };

struct vq_texture_stage_t {
    vq_bitmap_t* bitmap;
    void* texture;
    int32_t address[3];  // u, v, w
    int32_t filter[3];   // kept as (f2, f1, f3); handed over as (f1, f2, f3)
    uint8_t filter_flag;
};

struct vq_scissor_t {
    int32_t left, top, right, bottom;  // right and bottom exclusive; left -1 = off
};

// Frame statistics of the front end.
struct vq_graphics_statistics_t {
    uint32_t draw_calls;
    uint32_t batch_draws;
    uint32_t vertices;
    uint32_t indices;
    uint32_t triangles;
    uint32_t line_segments;
    uint64_t bytes;
    uint32_t dynamic_buffer_draws;  // buffers with usage bit 0
    uint32_t static_buffer_draws;
    uint32_t flat_draws;       // drawn with the flat-colour shader in the default one's place
    uint32_t unblended_draws;  // opaque quad batches drawn without blending (BatchDrawsOpaque)
};

// One entry of the developer draw-call log.
struct vq_draw_call_t {
    vq_shader_t* shader;
    vq_bitmap_t* bitmap;
    int32_t blend;
    uint32_t index_count;
    uint32_t vertex_count;
};

class HighLevelRenderer {
public:
    // ---- Life (renderer start-up and shutdown) ----
    // Built-in shaders, WHITE_TEXTURE, every group and stack on its base, the back buffer bound
    // and cleared. True when WHITE_TEXTURE exists.
    bool InitState(RendererImplementation* renderer);
    bool CreateBatchBuffers();
    void ReleaseBuffers();
    void ReleaseState();

    // ---- Frame ----
    // Every group marked for hand-over, defaults, hand-over, depth clear, empty mapped batch.
    void BeginFrameDrawing();
    // Defaults (colour, alpha, blend, filters, address modes, render states 0..4, shaders); the
    // groups that change are marked for hand-over.
    void ResetState();
    // Unmaps the batch buffer and draws what it holds.
    void CloseBatch();
    void FoldFrameCounters();

    // ---- Batches ----
    // The common case (same texture, open quad batch with room, nothing changed) stays inline.
    void AppendQuad(const vq_vertex_t* quad, vq_bitmap_t* bitmap) {
        if (bitmap && bitmap->texture == stages[0].texture && batch_kind_ == VQ_BATCH_KIND_QUADS &&
            batch_count_ < VQ_BATCH_QUAD_LIMIT && clean_ && mapped_) {
            memcpy(mapped_ + batch_count_, quad, 4 * sizeof(vq_vertex_t));
            batch_count_ += 4;
            batch_translucent_ |= QuadTranslucent(quad);
            return;
        }
        AppendQuadSlow(quad, bitmap);
    }
    // True when a vertex of the quad carries an alpha byte under 255.
    static bool QuadTranslucent(const vq_vertex_t* quad) {
        return (quad[0].color & quad[1].color & quad[2].color & quad[3].color) >> 24 != 255u;
    }
    void AppendQuadSlow(const vq_vertex_t* quad, vq_bitmap_t* bitmap);
    // Room for one quad of this bitmap in the open batch, written by the caller in place; null
    // when the quad has to go through AppendQuad (texture, kind or state changes, batch full).
    vq_vertex_t* ReserveQuad(const vq_bitmap_t* bitmap) {
        if (!(bitmap->texture == stages[0].texture && batch_kind_ == VQ_BATCH_KIND_QUADS &&
              batch_count_ < VQ_BATCH_QUAD_LIMIT && clean_ && mapped_))
            return nullptr;
        vq_vertex_t* quad = mapped_ + batch_count_;
        batch_count_ += 4;
        batch_translucent_ = true;  // written after this: its colours are not seen here
        return quad;
    }
    void AppendLine(const vq_vertex_t* line);
    // Draws the open batch (if any) and maps the next ring buffer.
    void FlushPending();
    void FlushBatch();
    void FlushRenderState();
    // Vertex-buffer draw: pending batch first, state, automatic constants, DrawIndexed.
    void DrawBuffers(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count,
                     uint32_t instances);
    void DrawVertexData(uint32_t format, const void* vertices, uint32_t vertex_count, const uint16_t* indices,
                        uint32_t index_count);

    // ---- Drawing state ----
    void SetColor(float r, float g, float b, float a, bool rgba);
    void SetAlpha(float a);
    void SetDepth(float z);
    void SetBlend(int32_t mode);
    void SetTexture(int32_t stage, vq_bitmap_t* bitmap);
    void SetTextureFilter(int32_t stage, int32_t f1, int32_t f2, int32_t f3);
    void SetTextureAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w);
    void SetRenderState(int32_t index, int32_t value);
    void SetScissor(const vq_scissor_t& scissor);
    void ForgetTexture(void* texture);

    // ---- Stacks ----
    void PushRenderTargets(const vq_render_targets_t& set);
    void PopRenderTargets();
    void PushProjection(const float* matrix);
    void PopProjection();
    void PushView(const float* matrix);
    void PopView();
    void PushWorld(const float* matrix);
    void PopWorld();
    void PushScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void PopScissor();
    void PushShader(vq_shader_t* shader);
    void PopShader();
    void SetShader(vq_shader_t* shader);
    void SetFontShader(vq_shader_t* shader);
    void SetDepthRange(float near_depth, float depth, float far_depth);
    // Re-applies the top set (after a target's texture changed).
    void SetRenderTargets(const vq_render_targets_t& set, const vq_render_targets_t& leaving);

    const float* ProjectionTop();         // the default projection when the stack is empty
    const float* ProjectionTopDefault();  // the default projection of the current target
    const float* ViewTop() const { return view_[view_top_]; }
    const float* WorldTop() const { return world_[world_top_]; }
    const float* ViewPosition();
    const vq_render_targets_t* RenderTargetsTop() const { return &targets_[targets_top_]; }
    void ViewportSize(int32_t* width, int32_t* height) const;
    // True when a quad over (x, y)-(x + w, y + h) at depth z in the current world space (times
    // `inner` when given) would lie over every pixel of the current render target: in front of the
    // camera, inside the depth range, holding the whole viewport, with no scissor rectangle set.
    bool QuadCoversTarget(const float* inner, float x, float y, float w, float h, float z);
    // True when a flat quad drawn now writes exactly the current colour with alpha 1: the default
    // shader, an opaque colour (alpha byte 255) blended NORMAL or REPLACE, colour writes on, no
    // depth test, into the back buffer or one RGBA8 target. Such a quad over the whole target
    // gives the picture a clear gives, at a fraction of a software device's cost.
    bool DrawsOpaqueFlat() const;
    // True when every pixel of the open quad batch, blended NORMAL, would come out as its own
    // colour with alpha 1: the default or flat shader, no vertex alpha under 255, a bitmap loaded
    // from an image without alpha (or none), colour writes on, into the back buffer or one RGBA8
    // target (as handed over for the batch). Such a batch is drawn unblended: the same bytes,
    // without reading the target back for every pixel.
    bool BatchDrawsOpaque() const {
        return opaque_unblended_ && handed_opaque_ && !batch_translucent_ && batch_kind_ == VQ_BATCH_KIND_QUADS;
    }
    // Off: opaque batches are blended like the others (pictures of both ways compared); from the next draw.
    void SetOpaqueBatchesUnblended(bool enabled) { opaque_unblended_ = enabled; }
    // The shader the renderer receives for what is drawn now: the flat-colour shader in place of
    // the default one while texture stage 0 holds WHITE_TEXTURE or nothing (colour times a white
    // texel is the colour, so the picture is the same without a texture sample per pixel);
    // otherwise the current shader. Read after the shader's own texture slots are applied.
    vq_shader_t* DrawnShader() const;
    // Off: plain quads take the default shader too (pictures of both ways compared); from the next draw.
    void SetFlatShaderEnabled(bool enabled) {
        flat_shader_enabled_ = enabled;
        MarkShaderChanged();
    }
    // Heights of the world, view, projection, shader and render-target stacks.
    void StackHeights(int32_t heights[5]) const;
    // The default pixel projection of a target of w x h pixels at the current depth range.
    void DefaultProjection(int32_t width, int32_t height, float out[16]) const;

    // Automatic transform constants of one of a shader's lists.
    void UpdateAutomaticConstants(vq_shader_t* shader);
    void MarkShaderChanged() {
        shader_handed_ = false, clean_ = false;
        ForgetAutomaticConstants();
    }
    // The next draw computes the automatic constants again (a shader's values were replaced).
    void ForgetAutomaticConstants() { memset(&constants_key_, 0, sizeof constants_key_); }
    // Draws the open batch and hands over what changed (before clears and immediate renderer calls).
    void HandOver() {
        FlushPending();
        if (!clean_) FlushRenderState();
    }
    // A colour target without a depth target is bound (depth clears do nothing then).
    bool ColorTargetWithoutDepth() const { return current_targets_.color[0] && !current_targets_.depth; }
    bool HasRenderer() const { return renderer_ != nullptr; }

    // ---- Read by the service ----
    vq_shader_t* current_shader = nullptr;
    vq_shader_t* text_shader = nullptr;
    vq_shader_t* default_shader = nullptr;
    vq_shader_t* distance_field_shader = nullptr;
    vq_shader_t* flat_shader = nullptr;  // null when the renderer has none: plain quads use the default
    float color[4] = {1, 1, 1, 1};       // r, g, b, alpha
    uint32_t packed_color = 0xFFFFFFFFu;
    float depth = 0.0f;
    int32_t blend = 1;
    vq_texture_stage_t stages[VQ_TEXTURE_STAGES] = {};
    int32_t render_states[VQ_RENDER_STATES] = {};
    vq_scissor_t scissor = {-1, 0, 0, 0};
    vq_vertex_t scratch[4] = {};  // z and colour always current
    float depth_near = 0, depth_default = 0, depth_far = 0;
    vq_bitmap_t* white_texture = nullptr;
    bool draw_call_log_enabled = false;  // its own switch; the log fills only in developer mode

    vq_graphics_statistics_t statistics = {};
    vq_graphics_statistics_t previous_statistics = {};
    vq_graphics_statistics_t maximum_statistics = {};
    vq_draw_call_t* draw_calls = nullptr;
    uint32_t draw_call_count = 0, draw_call_capacity = 0;

    uint32_t batch_count() const { return batch_count_; }
    int32_t batch_kind() const { return batch_kind_; }
    uint32_t ring_position() const { return ring_position_; }

private:
    void MarkAllForHandOver();
    // Whether the state as handed over now (blend NORMAL, shader, stage 0, colour writes, targets)
    // draws a quad with vertex alpha 255 opaque.
    bool HandedStateOpaque() const;
    void MapBatchBuffer();
    void UnmapBatchBuffer();
    void FlushScissor();
    void ApplyShaderTextures();
    void ApplyBackBuffer();
    void ResetStacks();
    void InvalidateTransforms() { view_world_valid_ = false; }
    void CountDraw(vq_shader_t* shader, uint32_t index_count, uint32_t vertex_count);
    vq_renderer_buffer_t* StreamBuffer(int32_t slot, uint64_t bytes, uint32_t kind, uint32_t format, const void* data);
    void TargetSize(const vq_render_targets_t& set, int32_t* width, int32_t* height) const;

    RendererImplementation* renderer_ = nullptr;

    // Hand-over flags (true = the renderer has it).
    bool clean_ = false;
    bool targets_handed_ = false, targets_force_ = true;
    bool scissor_handed_ = false;
    bool shader_handed_ = false;
    bool textures_handed_ = false;
    bool address_handed_ = false;
    bool filters_handed_ = false;
    bool blend_handed_ = false;
    bool render_state_dirty_[VQ_RENDER_STATES] = {};
    vq_render_targets_t current_targets_ = {};   // the set bound now (back buffer when the top is not ready)
    vq_render_targets_t renderer_targets_ = {};  // the set the renderer last received
    vq_shader_t* renderer_shader_ = nullptr;     // the shader the program chose for what the renderer has
    vq_shader_t* drawn_shader_ = nullptr;        // the program the renderer has (DrawnShader())
    bool flat_shader_enabled_ = true;
    bool opaque_unblended_ = true;
    int32_t handed_blend_ = -1;   // the blend mode the renderer last received
    bool handed_opaque_ = false;  // the state handed over lets an opaque batch go unblended

    // Stacks.
    vq_render_targets_t targets_[VQ_STACK_SIZE] = {};
    int32_t targets_top_ = 0;
    float projection_[VQ_STACK_SIZE][16] = {};
    int32_t projection_top_ = -1;
    float view_[VQ_STACK_SIZE][16] = {};
    int32_t view_top_ = 0;
    float world_[VQ_STACK_SIZE][16] = {};
    int32_t world_top_ = 0;
    vq_scissor_t scissors_[VQ_STACK_SIZE] = {};
    int32_t scissor_top_ = -1;
    vq_shader_t* shaders_[VQ_STACK_SIZE] = {};
    int32_t shader_top_ = 0;

    // What the automatic constants were last computed from; equal inputs skip the update.
    struct AutomaticConstantsKey {
        vq_shader_t* shader;
        int32_t width, height, projection_top;
        float near_depth, depth, far_depth;
        float world[16], view[16], projection[16];
    };
    AutomaticConstantsKey constants_key_ = {};

    // Caches.
    float default_projection_[16] = {};
    bool default_projection_valid_ = false;
    float view_world_[16] = {};
    bool view_world_valid_ = false;
    float eye_[3] = {};
    bool eye_valid_ = false;

    // Batches.
    vq_renderer_buffer_t* ring_[VQ_BATCH_RING] = {};
    vq_renderer_buffer_t* line_indices_ = nullptr;
    vq_renderer_buffer_t* quad_indices_ = nullptr;
    vq_vertex_t* mapped_ = nullptr;
    uint32_t batch_count_ = 0;
    bool batch_translucent_ = false;  // a quad of the open batch has a vertex alpha under 255
    int32_t batch_kind_ = VQ_BATCH_KIND_QUADS;
    uint32_t ring_position_ = 0;
    vq_renderer_buffer_t* streams_[VQ_STREAM_FORMATS] = {};
    vq_renderer_buffer_t* stream_indices_ = nullptr;
};

// The one instance.
extern HighLevelRenderer g_high_level_renderer;
inline HighLevelRenderer* VQG_GetHighLevelRenderer(void) { return &g_high_level_renderer; }

// A scissor rectangle clipped at the top-left corner (no negative position or size).
vq_scissor_t VQG_ClipScissor(int32_t x, int32_t y, int32_t width, int32_t height);

// Packs a colour: channels clamped to 0..1, int(c * 255) each; blue in the low byte unless
// `rgba` (red in the low byte).
uint32_t VQG_PackColor(float r, float g, float b, float a, bool rgba);
