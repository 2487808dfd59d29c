/*
 * Turns 2D quads, lines and caller-supplied vertex data into draws on the renderer. Setters only
 * record the wanted state and mark it as not handed over; FlushRenderState later sends what is
 * marked. Quads and lines collect in a mapped ring buffer until the kind, the state or the room
 * changes. The collected vertices belong to the state already handed over, so FlushPending has to
 * draw them before FlushRenderState sends anything newer. InitState and CreateBatchBuffers come
 * first, BeginFrameDrawing opens a frame and CloseBatch draws what is left in it.
 */
#include "graphics/HighLevelRenderer.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsContext.h"
#include "graphics/Shaders.h"
#include "graphics/Text.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// Until the bitmap table exists, the white texture is one static record of our own.
vq_bitmap_t g_white_texture;
// RestoreBitmaps skips names with a leading '!'; InitState makes this texture itself.
char g_white_name[] = "!WHITE_TEXTURE";

// Indexed like render_states: entry i is the default that ResetState restores for state i.
const int32_t kDefaultRenderStates[5] = {1, 0, 0, 3, 0};

// Null colour and depth stand for the back buffer: TargetSize and FlushScissor then take their
// limits from the display.
vq_render_targets_t BackBufferSet() {
    vq_render_targets_t set = {};
    for (auto& action : set.actions) action[0] = 2, action[1] = 1;
    return set;
}

// Truncates instead of rounding: 0.5 gives 127.5 and so 127. Large values and infinity stop at the
// second test, so the cast never sees a value outside the byte range.
uint8_t ChannelByte(float c) {
    if (!(c > 0.0f)) return 0;  // also NaN
    if (c >= 1.0f) return 255;
    return (uint8_t)(int)(c * 255.0f);
}

}  // namespace

HighLevelRenderer g_high_level_renderer;

// Alpha is the top byte in both orders; only red and blue change places. Opaque red packs to
// 0xFF0000FF with rgba set and to 0xFFFF0000 without it.
uint32_t VQG_PackColor(float r, float g, float b, float a, bool rgba) {
    uint32_t red = ChannelByte(r), green = ChannelByte(g), blue = ChannelByte(b), alpha = ChannelByte(a);
    if (rgba) return alpha << 24 | blue << 16 | green << 8 | red;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// ---- Life ------------------------------------------------------------------------------------------

bool HighLevelRenderer::InitState(RendererImplementation* renderer) {
    renderer_ = renderer;
    if (!renderer_) return false;
    // The set-up work runs inside a frame of its own. No path may return between this call and
    // EndFrame, or the frame stays open.
    renderer_->BeginFrame(0);
    default_shader = renderer_->CreateDefaultShader();
    distance_field_shader = renderer_->CreateDistanceFieldShader();
    // The flat shader is optional: a null here does not make InitState fail, which is why later
    // comparisons with it test for null first.
    flat_shader = default_shader ? renderer_->CreateFlatShader() : nullptr;
    flat_shader_enabled_ = true;
    // white_texture is set only when both shaders and the texture exist, so it doubles as the
    // success result at the end.
    if (default_shader && distance_field_shader) {
        vq_bitmap_t* white = &g_white_texture;
        // The static record is used again after a renderer restart, so old contents are wiped
        // first.
        memset(white, 0, sizeof *white);
        white->name = g_white_name;
        white->format = VQ_TEXTURE_FORMAT_RGBA8;
        white->type = VQ_TEXTURE_TYPE_2D;
        white->mip_levels = 1;
        white->depth = 1;
        white->width = white->height = white->pixel_width = white->pixel_height = 16;
        vq_texture_lock_t lock = renderer_->LockTexturePixels(white, 16, 16);
        if (lock.pixels) {
            // Rows lie lock.pitch bytes apart, which may be more than the 64 bytes of 16 pixels;
            // only the pixels are filled.
            for (int32_t row = 0; row < 16; row++) memset((uint8_t*)lock.pixels + row * lock.pitch, 255, 16 * 4);
        }
        // A failed lock still gets here, with null pixels and the last argument true.
        white->texture = renderer_->CreateTextureFromPixels(white, 16, 16, lock.pixels, lock.pitch, !lock.pixels);
        if (white->texture) {
            white->has_texture = 1;
            white->state = 3;
            white->u_max = white->v_max = 1.0f;
            white->texture_width = white->texture_height = 16;
            white_texture = white;
        }
    }
    if (!white_texture) VQ_Log(2, "HighLevelRenderer::InitState(): the built-in shaders or WHITE_TEXTURE are missing.");
    // The stages are emptied before ResetState, which fills in their filters and address modes,
    // and the stacks are built before it because it writes the top shader entry.
    for (auto& stage : stages) stage = vq_texture_stage_t{};
    scissor = {-1, 0, 0, 0};
    ResetStacks();
    ResetState();
    MarkAllForHandOver();
    ApplyBackBuffer();
    renderer_->EndFrame();
    return white_texture != nullptr;
}

// View, world and shader stacks start with one base entry at index 0, while projection and scissor
// start empty at -1.
void HighLevelRenderer::ResetStacks() {
    for (auto& set : targets_) set = BackBufferSet();
    targets_top_ = 0;
    current_targets_ = BackBufferSet();
    // With no projection pushed, UpdateAutomaticConstants computes a default one from the target
    // size and depth range.
    projection_top_ = -1;
    IdentityMatrix4x4(view_[0]);
    view_top_ = 0;
    IdentityMatrix4x4(world_[0]);
    world_top_ = 0;
    scissor_top_ = -1;
    memset(shaders_, 0, sizeof shaders_);
    shaders_[0] = default_shader;
    shader_top_ = 0;
    current_shader = text_shader = default_shader;
    // The matrices these cached results were computed from have just been replaced.
    default_projection_valid_ = view_world_valid_ = eye_valid_ = false;
}

void HighLevelRenderer::ApplyBackBuffer() {
    current_targets_ = BackBufferSet();
    renderer_->SetRenderTargets(&current_targets_);
    vq_graphics_display_t display = VQG_GetDisplay();
    renderer_->SetViewport(0, 0, (uint32_t)display.back_buffer_width, (uint32_t)display.back_buffer_height);
    const float black[4] = {0, 0, 0, 1};
    renderer_->Clear(black);
    // This method talks to the renderer directly, so it must update the records that
    // FlushRenderState would otherwise keep.
    renderer_targets_ = current_targets_;
    targets_handed_ = true;
}

bool HighLevelRenderer::CreateBatchBuffers() {
    uint16_t lines[VQ_BATCH_VERTICES];
    // Line vertices are used in order, so index i is simply i. VQ_BATCH_VERTICES must stay below
    // 65536, or the 16-bit counter wraps and the loop never ends.
    for (uint16_t i = 0; i < VQ_BATCH_VERTICES; i++) lines[i] = i;
    uint16_t quads[VQ_BATCH_QUADS * 6];
    for (uint16_t q = 0; q < VQ_BATCH_QUADS; q++) {
        // Each quad has four vertices and two triangles that share the edge between vertices 1 and
        // 2. Quad 2 has base 8 and gets the indices 8, 9, 10, 9, 11, 10.
        const uint16_t base = (uint16_t)(4 * q);
        const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
        for (int k = 0; k < 6; k++) quads[6 * q + k] = (uint16_t)(base + order[k]);
    }
    bool ok = true;
    for (auto& buffer : ring_) {
        buffer = VQG_CreateBuffer(VQ_BATCH_VERTICES * sizeof(vq_vertex_t), VQ_BUFFER_VERTEX, VQ_BUFFER_USAGE_DYNAMIC,
                                  nullptr, VQ_VERTEX_FORMAT_2D);
        // The loop goes on after a failure and leaves a null entry, which MapBatchBuffer checks
        // for.
        ok &= buffer != nullptr;
    }
    line_indices_ = VQG_CreateBuffer(sizeof lines, VQ_BUFFER_INDEX, VQ_BUFFER_USAGE_STATIC, lines, 1);
    quad_indices_ = VQG_CreateBuffer(sizeof quads, VQ_BUFFER_INDEX, VQ_BUFFER_USAGE_STATIC, quads, 1);
    ring_position_ = 0;
    batch_count_ = 0;
    batch_kind_ = VQ_BATCH_KIND_QUADS;
    ok &= line_indices_ && quad_indices_;
    if (!ok) VQ_Log(2, "HighLevelRenderer::CreateBatchBuffers(): the batch buffers could not be created.");
    return ok;
}

// Vertices still waiting in the batch are discarded here, not drawn; CloseBatch has to run first
// if they matter.
void HighLevelRenderer::ReleaseBuffers() {
    VQG_LockBufferManager();
    // The mapped buffer is unlocked before it is released. UnmapBatchBuffer takes the manager's
    // lock a second time, so that lock has to nest on one thread.
    if (mapped_) UnmapBatchBuffer();
    for (auto& buffer : streams_) VQG_ReleaseBuffer(buffer), buffer = nullptr;
    VQG_ReleaseBuffer(stream_indices_);
    VQG_ReleaseBuffer(line_indices_);
    VQG_ReleaseBuffer(quad_indices_);
    stream_indices_ = line_indices_ = quad_indices_ = nullptr;
    for (auto& buffer : ring_) VQG_ReleaseBuffer(buffer), buffer = nullptr;
    VQG_UnlockBufferManager();
    mapped_ = nullptr;
    batch_count_ = 0;
    ring_position_ = 0;
    batch_kind_ = VQ_BATCH_KIND_QUADS;
}

void HighLevelRenderer::ReleaseState() {
    // A top of -1 marks a stack as gone: BeginFrameDrawing rebuilds the stacks when it sees
    // targets_top_ below zero, and UpdateAutomaticConstants returns early without a view or world
    // entry.
    targets_top_ = view_top_ = world_top_ = shader_top_ = projection_top_ = scissor_top_ = -1;
    for (auto& stage : stages) stage = vq_texture_stage_t{};
    // The texture goes before the record is wiped, since the record holds the only handle used
    // here, and while renderer_ is still set.
    if (white_texture && renderer_) renderer_->ReleaseTexture(white_texture->texture);
    if (white_texture) memset(white_texture, 0, sizeof *white_texture);
    white_texture = nullptr;
    VQG_FreeBuiltinShader(default_shader);
    VQG_FreeBuiltinShader(distance_field_shader);
    VQG_FreeBuiltinShader(flat_shader);
    // The current, text and handed-over shader pointers may refer to the shaders just freed, so
    // they are cleared along with them.
    default_shader = distance_field_shader = flat_shader = current_shader = text_shader = renderer_shader_ =
        drawn_shader_ = nullptr;
    memset(shaders_, 0, sizeof shaders_);
    free(draw_calls);
    draw_calls = nullptr;
    // With the capacity back at zero, CountDraw starts a new array at 64 entries.
    draw_call_count = draw_call_capacity = 0;
    clean_ = false;
    renderer_ = nullptr;
}

// ---- Frame ---------------------------------------------------------------------------------------

void HighLevelRenderer::MarkAllForHandOver() {
    // Only the marks change here; nothing is sent until the next FlushRenderState.
    clean_ = false;
    targets_handed_ = false;
    targets_force_ = true;
    scissor_handed_ = true;  // the renderer starts every frame without a scissor
    // A negative left edge means no scissor, which is how FlushScissor reads it.
    scissor = {-1, 0, 0, 0};
    shader_handed_ = textures_handed_ = address_handed_ = filters_handed_ = blend_handed_ = false;
    handed_opaque_ = false;
    for (bool& dirty : render_state_dirty_) dirty = true;
}

// Everything is marked first, then set to defaults, then sent in one go. The batch count is zeroed
// without drawing, so CloseBatch must have ended the frame before.
void HighLevelRenderer::BeginFrameDrawing() {
    if (!renderer_) return;
    if (targets_top_ < 0) ResetStacks();
    MarkAllForHandOver();
    ResetState();
    FlushRenderState();
    // Comes after the flush, when the frame's own targets are set.
    if (!renderer_->HasImplicitDepthClear()) renderer_->ClearDepth(1.0f);
    batch_kind_ = VQ_BATCH_KIND_QUADS;
    batch_count_ = 0;
    if (!mapped_) MapBatchBuffer();
    // FoldFrameCounters has to run before this, or the last frame's numbers are lost.
    statistics = vq_graphics_statistics_t{};
    draw_call_count = 0;
}

// Works through the setters, so values that are already at their defaults do not break a batch.
// Targets, matrices, scissor and depth are left as they are.
void HighLevelRenderer::ResetState() {
    SetColor(1, 1, 1, 1, VQG_UsesRgbaVertexColors());
    SetBlend(VQ_BLEND_NORMAL);
    for (int32_t i = 0; i < VQ_TEXTURE_STAGES; i++) {
        SetTextureFilter(i, 2, 2, 2);
        SetTextureAddressMode(i, 1, 1, 1);
    }
    for (int32_t i = 0; i < 5; i++) {
        // SetRenderState marks a state even when its value is unchanged, so the comparison is made
        // here.
        if (render_states[i] != kDefaultRenderStates[i]) SetRenderState(i, kDefaultRenderStates[i]);
    }
    // Compared before current_shader is overwritten on the next line, otherwise the change would
    // go unnoticed.
    if (current_shader != default_shader) shader_handed_ = false, clean_ = false;
    current_shader = text_shader = default_shader;
    if (shader_top_ >= 0) shaders_[shader_top_] = default_shader;
    VQG_ResetTextState();
}

// Unlike FlushPending, this maps no further buffer; BeginFrameDrawing maps one for the next frame.
void HighLevelRenderer::CloseBatch() {
    if (!renderer_) return;
    if (mapped_) UnmapBatchBuffer();
    if (batch_count_ > 0) FlushBatch();
}

// Each maximum is kept on its own, so the figures in maximum_statistics can come from different
// frames.
void HighLevelRenderer::FoldFrameCounters() {
    previous_statistics = statistics;
    vq_graphics_statistics_t& m = maximum_statistics;
    const vq_graphics_statistics_t& s = statistics;
    if (s.draw_calls > m.draw_calls) m.draw_calls = s.draw_calls;
    if (s.batch_draws > m.batch_draws) m.batch_draws = s.batch_draws;
    if (s.vertices > m.vertices) m.vertices = s.vertices;
    if (s.indices > m.indices) m.indices = s.indices;
    if (s.triangles > m.triangles) m.triangles = s.triangles;
    if (s.line_segments > m.line_segments) m.line_segments = s.line_segments;
    if (s.bytes > m.bytes) m.bytes = s.bytes;
}

// ---- Batches ----------------------------------------------------------------------------------------

void HighLevelRenderer::MapBatchBuffer() {
    vq_renderer_buffer_t* buffer = ring_[ring_position_];
    // mapped_ then stays null, and the append methods drop what they are given.
    if (!buffer) return;
    VQG_LockBufferManager();
    mapped_ = (vq_vertex_t*)VQG_LockBuffer(buffer);
    VQG_UnlockBufferManager();
}

void HighLevelRenderer::UnmapBatchBuffer() {
    mapped_ = nullptr;
    VQG_LockBufferManager();
    // Unlocks the entry ring_position_ points at, so it has to run before FlushBatch moves the
    // position on.
    VQG_UnlockBuffer(ring_[ring_position_]);
    VQG_UnlockBufferManager();
}

// Adds one quad of four vertices to the batch. A change of texture clears clean_, and that sends
// the quad down the flushing path below.
void HighLevelRenderer::AppendQuadSlow(const vq_vertex_t* quad, vq_bitmap_t* bitmap) {
    if (!renderer_) return;
    if (!bitmap) bitmap = white_texture;
    void* texture = bitmap ? bitmap->texture : nullptr;
    // Textures are compared, not bitmaps, so two bitmaps that share a texture stay in one batch.
    if (texture != stages[0].texture) {
        stages[0].bitmap = bitmap;
        stages[0].texture = texture;
        textures_handed_ = false;
        clean_ = false;
    }
    if (!(batch_kind_ == VQ_BATCH_KIND_QUADS && batch_count_ < VQ_BATCH_QUAD_LIMIT && clean_ && mapped_)) {
        // The waiting vertices were recorded under the old state and kind, so they are drawn
        // before either changes. FlushBatch reads batch_kind_ to choose its index buffer.
        FlushPending();
        if (!clean_) FlushRenderState();
        batch_kind_ = VQ_BATCH_KIND_QUADS;
        // FlushPending maps a buffer only when it had something to draw, so an empty batch can get
        // here unmapped.
        if (!mapped_) MapBatchBuffer();
        if (!mapped_) return;  // no batch memory this frame: the quad is dropped
    }
    memcpy(mapped_ + batch_count_, quad, 4 * sizeof(vq_vertex_t));
    batch_count_ += 4;
    // One translucent quad marks the whole batch until FlushBatch clears the mark.
    batch_translucent_ |= QuadTranslucent(quad);
}

void HighLevelRenderer::AppendLine(const vq_vertex_t* line) {
    if (!renderer_) return;
    // Lines use the white texture, so a line that follows quads with another texture ends their
    // batch.
    vq_bitmap_t* bitmap = white_texture;
    void* texture = bitmap ? bitmap->texture : nullptr;
    if (texture != stages[0].texture) {
        stages[0].bitmap = bitmap;
        stages[0].texture = texture;
        textures_handed_ = false;
        clean_ = false;
    }
    if (!(batch_kind_ == VQ_BATCH_KIND_LINES && batch_count_ < VQ_BATCH_LINE_LIMIT && clean_ && mapped_)) {
        // Same order as for quads: draw the old batch, hand over the state, then switch the kind.
        FlushPending();
        if (!clean_) FlushRenderState();
        batch_kind_ = VQ_BATCH_KIND_LINES;
        if (!mapped_) MapBatchBuffer();
        if (!mapped_) return;
    }
    memcpy(mapped_ + batch_count_, line, 2 * sizeof(vq_vertex_t));
    batch_count_ += 2;
}

// Unmapping comes first, then FlushBatch draws and steps the ring, and the mapping that follows
// gets the next buffer. With nothing collected, the current buffer stays mapped and is used
// further.
void HighLevelRenderer::FlushPending() {
    if (batch_count_ == 0) return;
    UnmapBatchBuffer();
    FlushBatch();
    MapBatchBuffer();
}

void HighLevelRenderer::FlushBatch() {
    if (!renderer_ || batch_count_ == 0) return;
    // Uses the shader last handed over; current_shader may already be a newer one that these
    // vertices were not recorded for.
    UpdateAutomaticConstants(drawn_shader_);
    vq_renderer_buffer_t* vertices = ring_[ring_position_];
    vq_renderer_buffer_t* indices = batch_kind_ == VQ_BATCH_KIND_QUADS ? quad_indices_ : line_indices_;
    if (!VQG_BuffersReadyForDrawing(vertices, indices))
        VQ_Popup(2, "Vertex and/or index buffer is not ready for drawing.");
    uint32_t count = batch_count_;
    uint32_t index_count;
    if (batch_kind_ == VQ_BATCH_KIND_QUADS) {
        // Four vertices become six indices: 40 vertices are 10 quads, hence 60 indices, and count
        // / 2 below gives their 20 triangles.
        index_count = count / 4 * 6;
        // The state the batch was recorded under is the one handed over: `blend` may be newer.
        const bool unblended = BatchDrawsOpaque();
        if (unblended) renderer_->SetBlendMode(VQ_BLEND_REPLACE);
        renderer_->DrawIndexed(vertices, indices, index_count, 1);
        if (unblended) {
            // Puts back the mode FlushRenderState recorded. Without this the renderer would stay
            // on replace while blend_handed_ says the blend mode is in place.
            renderer_->SetBlendMode(handed_blend_);
            statistics.unblended_draws++;
        }
        statistics.triangles += count / 2;
    } else {
        index_count = count;
        renderer_->Draw(vertices, indices, count);
        statistics.line_segments += count / 2;
    }
    // The next batch is written to another buffer than the one just drawn from.
    ring_position_ = (ring_position_ + 1) % VQ_BATCH_RING;
    statistics.batch_draws++;
    // Both pointers can be null, and two nulls must not count as a flat draw.
    if (drawn_shader_ && drawn_shader_ == flat_shader) statistics.flat_draws++;
    statistics.bytes += (uint64_t)count * sizeof(vq_vertex_t);
    CountDraw(renderer_shader_, index_count, count);
    batch_count_ = 0;
    batch_translucent_ = false;
}

// The totals rise for every draw, while the per-draw log is kept only in developer mode with the
// log switched on.
void HighLevelRenderer::CountDraw(vq_shader_t* shader, uint32_t index_count, uint32_t vertex_count) {
    statistics.draw_calls++;
    statistics.vertices += vertex_count;
    statistics.indices += index_count;
    if (!draw_call_log_enabled || !VQG_IsDeveloperMode()) return;
    if (draw_call_count == draw_call_capacity) {
        // Doubles from 64 up to 65536 entries; once that is full, further draws are counted but
        // not logged.
        uint32_t capacity = draw_call_capacity ? draw_call_capacity * 2 : 64;
        if (capacity > 65536) return;
        // Held in a separate pointer so that the old array survives a failed realloc.
        vq_draw_call_t* grown = (vq_draw_call_t*)realloc(draw_calls, capacity * sizeof(vq_draw_call_t));
        if (!grown) return;
        draw_calls = grown;
        draw_call_capacity = capacity;
    }
    draw_calls[draw_call_count++] = vq_draw_call_t{shader, stages[0].bitmap, blend, index_count, vertex_count};
}

void HighLevelRenderer::TargetSize(const vq_render_targets_t& set, int32_t* width, int32_t* height) const {
    // The colour target decides before the depth target, and one without a texture is passed over.
    if (set.color[0] && set.color[0]->texture) {
        *width = set.color[0]->texture_width;
        *height = set.color[0]->texture_height;
    } else if (set.depth && set.depth->texture) {
        *width = set.depth->texture_width;
        *height = set.depth->texture_height;
    } else {
        vq_graphics_display_t display = VQG_GetDisplay();
        *width = display.back_buffer_width;
        *height = display.back_buffer_height;
    }
}

// Sends only what is marked as not handed over. A waiting batch must be drawn before this call,
// since its vertices rely on the state the renderer has now.
void HighLevelRenderer::FlushRenderState() {
    if (!renderer_) return;
    if (!targets_handed_) {
        renderer_->SetRenderTargets(&current_targets_);
        int32_t w = 0, h = 0;
        TargetSize(current_targets_, &w, &h);
        // A negative size becomes 0, as the cast would turn it into a huge unsigned number.
        renderer_->SetViewport(0, 0, (uint32_t)(w > 0 ? w : 0), (uint32_t)(h > 0 ? h : 0));
        targets_handed_ = true;
        targets_force_ = false;
    }
    // Follows the targets, because the scissor is clipped to the size of the current one.
    if (!scissor_handed_) {
        FlushScissor();
        scissor_handed_ = true;
    }
    if (!shader_handed_ || !textures_handed_ || !address_handed_ || !filters_handed_) {
        // Runs before the texture, address and filter blocks because it can clear their flags and
        // so give them work.
        ApplyShaderTextures();
        // A texture change can swap the default shader and the flat one.
        vq_shader_t* drawn = DrawnShader();
        // The program is also set when the shader itself is unchanged but DrawnShader now picks
        // another one.
        if ((!shader_handed_ || drawn != drawn_shader_) && drawn) renderer_->SetShaderProgram(drawn);
        drawn_shader_ = drawn;
        shader_handed_ = true;
    }
    if (!textures_handed_) {
        void* textures[VQ_TEXTURE_STAGES];
        for (int32_t i = 0; i < VQ_TEXTURE_STAGES; i++) textures[i] = stages[i].texture;
        // Only the array sent to the renderer gets the white texture; stages[0] keeps its null.
        if (!textures[0] && current_shader == default_shader && white_texture) textures[0] = white_texture->texture;
        renderer_->SetTextures(textures);
        textures_handed_ = true;
    }
    if (!address_handed_) {
        for (int32_t i = 0; i < VQ_TEXTURE_STAGES; i++) {
            const int32_t* a = stages[i].address;
            renderer_->SetSamplerAddressMode(i, a[0], a[1], a[2]);
        }
        address_handed_ = true;
    }
    if (!filters_handed_) {
        for (int32_t i = 0; i < VQ_TEXTURE_STAGES; i++) {
            const int32_t* f = stages[i].filter;
            // SetTextureFilter stores its first two values swapped, so f[1], f[0], f[2] passes
            // them on in the order they were given.
            renderer_->SetSamplerFilter(i, f[1], f[0], f[2], stages[i].filter_flag != 0);
        }
        filters_handed_ = true;
    }
    if (!blend_handed_) {
        renderer_->SetBlendMode(blend);
        // Kept apart from blend, which a setter may change while a batch is still waiting;
        // FlushBatch restores this one.
        handed_blend_ = blend;
        blend_handed_ = true;
    }
    for (int32_t i = 0; i < VQ_RENDER_STATES; i++) {
        if (!render_state_dirty_[i]) continue;
        // States above 4 have no renderer call here; the memset after the loop clears their marks
        // too.
        if (i > 4) break;
        int32_t value = render_states[i];
        switch (i) {
            case VQ_RENDER_STATE_COLOR_WRITE:
                renderer_->SetColorWriteEnable(value != 0);
                break;
            case VQ_RENDER_STATE_CULL_MODE:
                renderer_->SetCullMode(value);
                break;
            case VQ_RENDER_STATE_DEPTH_TEST:
                renderer_->SetDepthTestEnable(value != 0);
                break;
            case VQ_RENDER_STATE_DEPTH_COMPARE:
                renderer_->SetDepthCompareFunction(value);
                break;
            case VQ_RENDER_STATE_DEPTH_WRITE:
                renderer_->SetDepthWriteEnable(value != 0);
                break;
        }
    }
    memset(render_state_dirty_, 0, sizeof render_state_dirty_);
    handed_opaque_ = HandedStateOpaque();
    clean_ = true;
    // From here on these name what the renderer really uses, while the current_ members may move
    // ahead.
    renderer_targets_ = current_targets_;
    renderer_shader_ = current_shader;
}

// Lets the shader's own texture slots write into the stages. Flags are only cleared here, never
// set, so changes marked earlier are kept.
void HighLevelRenderer::ApplyShaderTextures() {
    if (!current_shader) return;
    bool textures = false, address = false, filters = false;
    VQG_ApplyShaderTextureSlots(current_shader, stages, &textures, &address, &filters);
    if (textures) textures_handed_ = false;
    if (address) address_handed_ = false;
    if (filters) filters_handed_ = false;
}

void HighLevelRenderer::FlushScissor() {
    if (scissor.left < 0) {
        renderer_->DisableScissorRectangle();
        return;
    }
    // Computed in 64 bits, since right minus left can overflow 32 bits for extreme rectangles.
    int64_t left = scissor.left, top = scissor.top;
    int64_t width = (int64_t)scissor.right - scissor.left, height = (int64_t)scissor.bottom - scissor.top;
    if (width <= 0 || height <= 0) {
        // An empty rectangle clips everything away, which differs from having no scissor.
        renderer_->SetScissorRectangle(0, 0, 0, 0);
        return;
    }
    int64_t limit_w, limit_h;
    vq_bitmap_t* target = current_targets_.color[0] ? current_targets_.color[0] : current_targets_.depth;
    if (target) {
        limit_w = target->width;
        limit_h = target->height;
    } else {
        vq_graphics_display_t d = VQG_GetDisplay();
        if (d.autoscale) {
            // Autoscale applies to the back buffer only. With offset 100 and scale 2, a left edge
            // of 10 becomes 120 and a width of 50 becomes 100.
            left = (int64_t)(d.autoscale_offset_x + d.autoscale_x * (float)left);
            top = (int64_t)(d.autoscale_offset_y + d.autoscale_y * (float)top);
            width = (int64_t)(d.autoscale_x * (float)width);
            height = (int64_t)(d.autoscale_y * (float)height);
        }
        limit_w = d.orientation_swaps ? d.back_buffer_height : d.back_buffer_width;
        limit_h = d.orientation_swaps ? d.back_buffer_width : d.back_buffer_height;
        float s = d.back_buffer_scale;
        // A rectangle that covers the whole back buffer is left unscaled.
        bool whole = left == 0 && top == 0 && width == limit_w && height == limit_h;
        if (s > 0.0f && s != 1.0f && !whole) {
            // The scaled picture is centred. With a width of 1000 and s at 0.5 the offset is 250,
            // so a left edge of 100 becomes 300 and a width of 200 becomes 100.
            int64_t offset_x = (int64_t)(((float)limit_w - (float)limit_w * s) / 2);
            int64_t offset_y = (int64_t)(((float)limit_h - (float)limit_h * s) / 2);
            left = offset_x + (int64_t)(s * (float)left);
            top = offset_y + (int64_t)(s * (float)top);
            width = (int64_t)(s * (float)width);
            height = (int64_t)(s * (float)height);
        }
    }
    // Clipped to the target on every side (the renderer expects a rectangle inside it).
    int64_t x = left > 0 ? left : 0, y = top > 0 ? top : 0;
    // A negative edge is cut off the size: left -10 with width 100 gives x 0 and w 90. The lines
    // below do the same for the far side.
    int64_t w = width + (left < 0 ? left : 0), h = height + (top < 0 ? top : 0);
    if (w > limit_w - x) w = limit_w - x;
    if (h > limit_h - y) h = limit_h - y;
    // Also catches a rectangle that lies wholly outside the target.
    if (w <= 0 || h <= 0) {
        renderer_->SetScissorRectangle(0, 0, 0, 0);
        return;
    }
    renderer_->SetScissorRectangle((int32_t)x, (int32_t)y, (int32_t)w, (int32_t)h);
}

void HighLevelRenderer::DrawBuffers(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count,
                                    uint32_t instances) {
    if (!renderer_ || !vertices || !indices) return;
    // Batched quads and lines recorded earlier are drawn first, so the drawing order is kept.
    FlushPending();
    if (!clean_) FlushRenderState();
    UpdateAutomaticConstants(drawn_shader_);
    if (!VQG_BuffersReadyForDrawing(vertices, indices))
        VQ_Popup(2, "Vertex and/or index buffer is not ready for drawing.");
    renderer_->DrawIndexed(vertices, indices, index_count, instances);
    if (drawn_shader_ && drawn_shader_ == flat_shader) statistics.flat_draws++;
    if (vertices->user0 & 1)
        statistics.dynamic_buffer_draws++;
    else
        statistics.static_buffer_draws++;
    // 36 indices drawn in 3 instances count as 12 * 3 = 36 triangles.
    statistics.triangles += index_count / 3 * instances;
    CountDraw(current_shader, index_count, vertices->size / VQG_VertexStride(vertices->user1));
}

vq_renderer_buffer_t* HighLevelRenderer::StreamBuffer(int32_t slot, uint64_t bytes, uint32_t kind, uint32_t format,
                                                      const void* data) {
    // A negative slot selects the one index stream; other slots are vertex streams.
    vq_renderer_buffer_t** kept = slot < 0 ? &stream_indices_ : &streams_[slot];
    VQG_LockBufferManager();
    // A kept buffer is used again whenever it is large enough, so a stream grows but does not
    // shrink.
    if (*kept && (*kept)->size >= bytes) {
        void* mapped = VQG_LockBuffer(*kept);
        if (mapped) {
            memcpy(mapped, data, (size_t)bytes);
            VQG_UnlockBuffer(*kept);
        }
        // The last slot is shared by several formats, and DrawBuffers takes the vertex stride from
        // user1.
        if (kind == VQ_BUFFER_VERTEX) (*kept)->user1 = format;
    } else {
        VQG_ReleaseBuffer(*kept);
        *kept = nullptr;
        // This path returns on its own, so it has to give up the lock here.
        VQG_UnlockBufferManager();
        *kept = VQG_CreateBuffer(bytes, kind, VQ_BUFFER_USAGE_DYNAMIC, data, kind == VQ_BUFFER_VERTEX ? format : 1);
        return *kept;
    }
    VQG_UnlockBufferManager();
    return *kept;
}

void HighLevelRenderer::DrawVertexData(uint32_t format, const void* vertices, uint32_t vertex_count,
                                       const uint16_t* indices, uint32_t index_count) {
    if (!renderer_ || !vertices || !indices || vertex_count == 0 || index_count == 0) return;
    // Widened first so the product cannot wrap: 200,000,000 vertices of 24 bytes are 4,800,000,000
    // bytes, more than 32 bits hold.
    uint64_t vertex_bytes = (uint64_t)vertex_count * VQG_VertexStride(format);
    uint64_t index_bytes = (uint64_t)index_count * 2;
    if (vertex_bytes > VQ_GRAPHICS_MAX_BUFFER_BYTES || index_bytes > VQ_GRAPHICS_MAX_BUFFER_BYTES) {
        VQG_ReportBadArgument("VQ_Graphics_DrawVertexData", "%u vertices or %u indices are more than a buffer holds.",
                              vertex_count, index_count);
        return;
    }
    for (uint32_t i = 0; i < index_count; i++) {
        // One bad index rejects the whole call before any buffer is touched.
        if (indices[i] >= vertex_count) {
            VQG_ReportBadArgument("VQ_Graphics_DrawVertexData", "index %u is not below the vertex count %u.",
                                  indices[i], vertex_count);
            return;
        }
    }
    // Each entry is a sum of vertex format bits, for example 7 for position, colour and first
    // texture coordinate, and 15 with the normal added. A format found here gets a slot of its
    // own, others share the last.
    static const uint32_t kFormats[VQ_STREAM_FORMATS - 1] = {1, 7, 15, 47, 111, 385, 391, 399, 431};
    int32_t slot = VQ_STREAM_FORMATS - 1;
    for (int32_t i = 0; i < VQ_STREAM_FORMATS - 1; i++) {
        if (kFormats[i] == format) slot = i;
    }
    vq_renderer_buffer_t* vb = StreamBuffer(slot, vertex_bytes, VQ_BUFFER_VERTEX, format, vertices);
    vq_renderer_buffer_t* ib = StreamBuffer(-1, index_bytes, VQ_BUFFER_INDEX, 1, indices);
    if (vb && ib) DrawBuffers(vb, ib, index_count, 1);
}

// ---- Drawing state --------------------------------------------------------------------------------

void HighLevelRenderer::SetColor(float r, float g, float b, float a, bool rgba) {
    // Only alpha is clamped in the stored colour. A red of 2 stays 2 in color[0] and is limited to
    // 255 in the packed value.
    color[0] = r, color[1] = g, color[2] = b, color[3] = a < 0 ? 0 : (a > 1 ? 1 : a);
    packed_color = VQG_PackColor(r, g, b, color[3], rgba);
    // The scratch vertices carry the current colour, so a colour change needs no new renderer
    // state and does not end a batch.
    for (auto& v : scratch) v.color = packed_color;
}

void HighLevelRenderer::SetAlpha(float a) {
    color[3] = a < 0 ? 0 : (a > 1 ? 1 : a);
    // Alpha is the top byte in both packing orders, so the order need not be known here. An alpha
    // of 0.5 puts 127 there.
    packed_color = (packed_color & 0x00FFFFFFu) | (uint32_t)ChannelByte(color[3]) << 24;
    for (auto& v : scratch) v.color = packed_color;
}

// Depth travels in the vertices as colour does, so clean_ is left alone.
void HighLevelRenderer::SetDepth(float z) {
    depth = z;
    for (auto& v : scratch) v.z = z;
}

void HighLevelRenderer::SetBlend(int32_t mode) {
    // An unchanged mode returns early and leaves the running batch whole.
    if (mode == blend) return;
    blend = mode;
    blend_handed_ = false;
    clean_ = false;
}

void HighLevelRenderer::SetTexture(int32_t stage, vq_bitmap_t* bitmap) {
    void* texture = nullptr;
    if (bitmap) {
        // A bitmap whose texture is absent is replaced by the white one, in the record as well.
        if (!bitmap->texture && white_texture) bitmap = white_texture;
        texture = bitmap->texture;
    }
    if (texture == stages[stage].texture && bitmap == stages[stage].bitmap) return;
    // Another bitmap with the same texture updates the record without ending the batch.
    bool changed = texture != stages[stage].texture;
    stages[stage].bitmap = bitmap;
    stages[stage].texture = texture;
    if (changed) textures_handed_ = false, clean_ = false;
}

void HighLevelRenderer::SetTextureFilter(int32_t stage, int32_t f1, int32_t f2, int32_t f3) {
    vq_texture_stage_t& s = stages[stage];
    // A third value of 3 is treated as 2, before the comparison, so that repeating it is not seen
    // as a change.
    if (f3 == 3) f3 = 2;
    bool changed = s.filter[0] != f2 || s.filter[1] != f1 || s.filter[2] != f3 || s.filter_flag;
    s.filter[0] = f2, s.filter[1] = f1, s.filter[2] = f3;
    s.filter_flag = 0;
    if (changed) filters_handed_ = false, clean_ = false;
}

void HighLevelRenderer::SetTextureAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w) {
    int32_t* a = stages[stage].address;
    if (a[0] == u && a[1] == v && a[2] == w) return;
    a[0] = u, a[1] = v, a[2] = w;
    address_handed_ = false;
    clean_ = false;
}

void HighLevelRenderer::SetRenderState(int32_t index, int32_t value) {
    // Stored and marked without a comparison; callers that want to spare a batch compare first, as
    // ResetState does.
    render_states[index] = value;
    render_state_dirty_[index] = true;
    clean_ = false;
}

void HighLevelRenderer::SetScissor(const vq_scissor_t& rectangle) {
    scissor = rectangle;
    scissor_handed_ = false;
    clean_ = false;
}

void HighLevelRenderer::ForgetTexture(void* texture) {
    // Unused stages hold null too, and a null argument would match all of them.
    if (!texture) return;
    for (auto& stage : stages) {
        if (stage.texture != texture) continue;
        // Cleared so that a later FlushRenderState cannot hand over the forgotten texture.
        stage.texture = nullptr;
        stage.bitmap = nullptr;
        textures_handed_ = false;
        clean_ = false;
    }
    // These are the targets the renderer was last given, and they are matched through the bitmap's
    // texture.
    for (auto& color_target : renderer_targets_.color) {
        if (color_target && color_target->texture == texture) color_target = nullptr, targets_force_ = true;
    }
    if (renderer_targets_.depth && renderer_targets_.depth->texture == texture)
        renderer_targets_.depth = nullptr, targets_force_ = true;
}

// Gathers all inputs of the shader's transforms into one key and does the work only when that key
// differs from the last one.
void HighLevelRenderer::UpdateAutomaticConstants(vq_shader_t* shader) {
    if (!shader || view_top_ < 0 || world_top_ < 0) return;
    AutomaticConstantsKey key;
    // The keys are compared byte by byte, so padding and unused fields must be zero as well.
    memset(&key, 0, sizeof key);
    key.shader = shader;
    key.projection_top = projection_top_;
    memcpy(key.world, world_[world_top_], sizeof key.world);
    memcpy(key.view, view_[view_top_], sizeof key.view);
    if (projection_top_ >= 0) {
        memcpy(key.projection, projection_[projection_top_], sizeof key.projection);
    } else {
        // With no projection pushed, the result depends on the size of the targets handed over and
        // on the depth range, so these take its place in the key.
        TargetSize(renderer_targets_, &key.width, &key.height);
        key.near_depth = depth_near, key.depth = depth_default, key.far_depth = depth_far;
    }
    // Batches of one frame mostly share their transforms: nothing to compare or copy then.
    if (memcmp(&key, &constants_key_, sizeof key) == 0) return;
    constants_key_ = key;
    // The product is kept until a matrix change clears the flag, so a change of shader alone does
    // not multiply again.
    if (!view_world_valid_) {
        MultiplyMatrix4x4(view_[view_top_], world_[world_top_], view_world_);
        view_world_valid_ = true;
    }
    float projection[16];
    if (projection_top_ >= 0)
        memcpy(projection, key.projection, sizeof projection);
    else
        DefaultProjection(key.width, key.height, projection);
    VQG_UpdateAutomaticConstants(shader, world_[world_top_], view_[view_top_], projection, view_world_);
}
