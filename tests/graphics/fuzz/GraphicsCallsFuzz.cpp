// Bytes decoded as graphics service calls with any argument values, on the recording renderer:
// the front end must neither crash nor hand the renderer anything out of range.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "renderer_vulkan/BuiltinShaderHook.h"

namespace {

// Turns the input into up to 256 graphics calls run inside one frame, so each call meets the state
// the earlier ones left. The first input runs the one-time setup that builds the renderer, bitmaps
// and index data, and later inputs reuse them. Every call takes a selector byte and then its
// arguments from one shared reader. The frame must be opened before the calls; afterwards the
// state is reset, the batch closed and the frame ended.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Assembles four bytes with the lowest first and takes 0 for those past the end, so a call cut
    // short still gets arguments: a final 01 02 reads as 0x0201, or 513.
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= (uint32_t)(at < size ? data[at++] : 0) << (8 * i);
        return v;
    }
    int32_t I32() { return (int32_t)U32(); }
    // Copies the bits rather than converting the number, so NaN, infinities and denormals all
    // reach the calls.
    float F32() {
        uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, sizeof f);
        return f;
    }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
};

vqtest::RecordingRenderer* g_renderer = nullptr;
vq_bitmap_t g_bitmaps[3];  // loaded, loaded odd-sized, unloaded
vq_shader_t g_unloaded_shader;
vq_vertex_t g_vertices[1024];
uint16_t g_indices[2048];

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

void Start() {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    vqtest::RecordingCaps caps;
    caps.width = 640;
    caps.height = 480;
    caps.default_shader = [] { return VQR_CreateBuiltinDefaultShader(64, 32); };
    caps.distance_field_shader = [] { return VQR_CreateBuiltinDistanceFieldShader(64, 32); };
    g_renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(g_renderer);
    VQG_StartShaderTranslator(g_renderer, false);
    VQG_CreateBufferManager(g_renderer);
    VQG_RestoreGraphics(g_renderer);
    const int sizes[3][2] = {{16, 16}, {3, 5}, {8, 8}};
    for (int i = 0; i < 3; i++) {
        vq_bitmap_t* b = &g_bitmaps[i];
        b->width = b->pixel_width = b->texture_width = sizes[i][0];
        b->height = b->pixel_height = b->texture_height = sizes[i][1];
        b->format = VQ_TEXTURE_FORMAT_RGBA8;
        b->mip_levels = 1;
        // The lock supplies the pixel memory and pitch that the create call below takes, so it
        // must come first.
        vq_texture_lock_t lock = g_renderer->LockTexturePixels(b, b->width, b->height);
        b->texture = g_renderer->CreateTextureFromPixels(b, b->width, b->height, lock.pixels, lock.pitch, false);
        // The third bitmap gets a texture like the others and differs only in its state value,
        // which lets calls meet a bitmap that has a texture but is not marked loaded.
        b->state = i < 2 ? 3 : 1;
        b->u_max = b->v_max = 1;
    }
    // Values run from 0 to 1499 while a draw passes at most 1024 vertices, so some indices point
    // past the vertices: entry 147 is 1029. Entry 215 wraps from 1505 to 5.
    for (int i = 0; i < 2048; i++) g_indices[i] = (uint16_t)(i * 7 % 1500);
}

// Remainder 3 gives null, so about a quarter of the picks pass no bitmap.
vq_bitmap_t* PickBitmap(Reader& r) {
    uint8_t k = r.Byte() % 4;
    return k == 3 ? nullptr : &g_bitmaps[k];
}

// Reads the built-in shaders from the high-level renderer at each pick, so Start must have run.
// The other two choices are a zero-initialised shader and null.
vq_shader_t* PickShader(Reader& r) {
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    switch (r.Byte() % 4) {
        case 0:
            return h->default_shader;
        case 1:
            return h->distance_field_shader;
        case 2:
            return &g_unloaded_shader;
        default:
            return nullptr;
    }
}

void Call(Reader& r) {
    float f[8];
    // Remainders 0 to 38 have their own case and only 39 reaches the default, as with byte 79. A
    // new case must keep the divisor in step.
    switch (r.Byte() % 40) {
        case 0:
            VQ_Graphics_ClearScreenRGBA(r.F32(), r.F32(), r.F32(), r.F32());
            break;
        case 1:
            VQ_Graphics_ClearDepth(r.F32());
            break;
        case 2: {
            vq_bitmap_t* b = PickBitmap(r);
            f[0] = r.F32(), f[1] = r.F32();
            VQ_Graphics_DrawBitmap(b, &f[0], &f[1]);
            break;
        }
        case 3: {
            vq_bitmap_t* b = PickBitmap(r);
            for (int i = 0; i < 6; i++) f[i] = r.F32();
            VQ_Graphics_DrawSubBitmap(b, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
            break;
        }
        case 4: {
            vq_bitmap_t* b = PickBitmap(r);
            for (int i = 0; i < 4; i++) f[i] = r.F32();
            VQ_Graphics_DrawBitmapRS(b, &f[0], &f[1], &f[2], &f[3]);
            break;
        }
        case 5: {
            vq_vertex_t q[4];
            // Braces evaluate left to right, so each vertex takes 24 bytes in field order; the
            // bitmap byte follows all four.
            for (auto& v : q) v = {r.F32(), r.F32(), r.F32(), r.U32(), r.F32(), r.F32()};
            VQ_Graphics_DrawBitmapQuad(PickBitmap(r), q);
            break;
        }
        case 6: {
            vq_bitmap_t* b = PickBitmap(r);
            float p0[2] = {r.F32(), r.F32()}, p1[2] = {r.F32(), r.F32()};
            float c0[4] = {r.F32(), r.F32(), r.F32(), r.F32()}, c1[4] = {r.F32(), r.F32(), r.F32(), r.F32()};
            VQ_Graphics_DrawBitmapLine(b, p0, p1, c0, c1, r.F32(), r.F32());
            break;
        }
        case 7:
            for (int i = 0; i < 4; i++) f[i] = r.F32();
            VQ_Graphics_DrawRect(&f[0], &f[1], &f[2], &f[3]);
            break;
        case 8:
            for (int i = 0; i < 4; i++) f[i] = r.F32();
            VQ_Graphics_DrawLine(&f[0], &f[1], &f[2], &f[3]);
            break;
        case 9: {
            uint32_t format = r.U32() % 512;
            // The divisors are one more than the array lengths, so completely full arrays of 1024
            // vertices and 2048 indices are also tried.
            uint32_t vertex_count = r.U32() % 1025;
            uint32_t index_count = r.U32() % 2049;
            // The caller's arrays hold the counts it gives; the widest format is 80 bytes.
            if ((uint64_t)vertex_count * VQG_VertexStride(format) > sizeof g_vertices) vertex_count = 0;
            VQ_Graphics_DrawVertexData(format, g_vertices, vertex_count, g_indices, index_count);
            break;
        }
        case 10: {
            vq_color_t c = {r.F32(), r.F32(), r.F32(), r.F32()};
            VQ_Graphics_SetColorWithAlpha(&c);
            break;
        }
        case 11:
            f[0] = r.F32();
            VQ_Graphics_SetAlpha(&f[0]);
            break;
        case 12:
            f[0] = r.F32();
            VQ_Graphics_SetDepth(&f[0]);
            break;
        case 13:
            VQ_Graphics_SetBlend(r.I32());
            break;
        case 14:
            // The remainder keeps the sign of the dividend, so slots run from -9 to 9: -13 gives
            // -3. The signed remainders in the cases below reach negative values in the same way.
            VQ_Graphics_SetTexture(r.I32() % 10, PickBitmap(r));
            break;
        case 15:
            VQ_Graphics_SetTextureFilter(r.I32() % 10, r.I32() % 5, r.I32() % 5, r.I32());
            break;
        case 16:
            VQ_Graphics_SetPixelFilter(r.I32());
            break;
        case 17:
            VQ_Graphics_SetTextureAddressMode(r.I32() % 10, r.I32() % 5, r.I32(), r.I32() % 5);
            break;
        case 18:
            VQ_Graphics_SetRenderStateInt(r.I32() % 40, r.I32());
            break;
        case 19:
            VQ_Graphics_SetRenderStateBool(r.I32(), r.I32());
            break;
        case 20:
            // All four values are unrestricted, so rectangles may be negative, inverted or large
            // enough to overflow when added.
            VQ_Graphics_SetScissorRectangle(r.I32(), r.I32(), r.I32(), r.I32());
            break;
        case 21:
            VQ_Graphics_PushScissorRectangle(r.I32(), r.I32(), r.I32(), r.I32());
            break;
        case 22:
            // Nothing pairs pops with pushes, so a pop can arrive with no push before it, and
            // pushes can remain at the end of the frame.
            VQ_Graphics_PopScissorRectangle();
            break;
        case 23: {
            float m[16];
            for (float& v : m) v = r.F32();
            // The matrix is read before the flag, so 64 bytes are consumed even when null is
            // passed.
            VQ_Graphics_PushWorldTransform(r.Byte() & 1 ? m : nullptr);
            break;
        }
        case 24:
            VQ_Graphics_PopWorldTransform();
            break;
        case 25: {
            float m[16];
            for (float& v : m) v = r.F32();
            VQ_Graphics_PushViewTransform(r.Byte() & 1 ? m : nullptr);
            // Asks for the position straight after the push, while the new matrix may be singular
            // or hold NaN.
            VQ_Graphics_GetViewPosition();
            break;
        }
        case 26:
            VQ_Graphics_PopViewTransform();
            break;
        case 27:
            VQ_Graphics_PushProjectionTransform(nullptr);
            break;
        case 28:
            VQ_Graphics_PopProjectionTransform();
            break;
        case 29: {
            vq_render_targets_t set = {};
            set.color[0] = PickBitmap(r);
            // An odd flag uses one more byte to pick the depth bitmap, which may be the same one
            // as the colour target.
            set.depth = r.Byte() & 1 ? PickBitmap(r) : nullptr;
            for (auto& a : set.actions) a[0] = r.I32() % 3, a[1] = r.I32();
            VQ_Graphics_PushRenderTargets(&set);
            break;
        }
        case 30:
            VQ_Graphics_PopRenderTargets();
            break;
        case 31:
            VQ_Graphics_PushShader(PickShader(r));
            break;
        case 32:
            VQ_Graphics_PopShader();
            break;
        case 33:
            VQ_Graphics_SetShader(PickShader(r));
            break;
        case 34:
            VQ_Graphics_SetDepthRange(r.F32(), r.F32(), r.F32());
            break;
        case 35: {
            vq_shader_t* s = PickShader(r);
            // Sixteen floats are supplied whatever the index, which ranges from -3 to 3.
            float value[16];
            for (float& v : value) v = r.F32();
            int32_t index = r.I32() % 4;
            if (r.Byte() & 1)
                VQ_Graphics_SetShaderPixelConstant(s, index, 0, value);
            else
                VQ_Graphics_SetShaderVertexConstant(s, index, 0, value);
            break;
        }
        case 36:
            // Sizes go up to 69999, past the 16-bit limit of 65535. The result is ignored, so
            // nothing is written through it.
            VQ_Graphics_LockTemporaryConstantBuffer(r.U32() % 70000, r.U32() % 10, 0);
            break;
        case 37:
            VQ_Graphics_SetConstantBuffer(nullptr, r.U32() % 10);
            break;
        case 38: {
            // Counts from 0 to 69999 include ones below 4, where the fixed indices 0 to 3 reach
            // past the vertices.
            uint32_t count = r.U32() % 70000;
            vq_vertex_buffer_t* vb = VQ_Graphics_CreateVertexBuffer(r.U32() % 512, nullptr, count, 1);
            uint16_t six[6] = {0, 1, 2, 1, 3, 2};
            vq_index_buffer_t* ib = VQ_Graphics_CreateIndexBuffer(six, 6, 4);
            uint32_t n = r.U32() % 10;
            VQ_Graphics_DrawVertexBufferCount(vb, ib, 0, &n);
            VQ_Graphics_DrawVertexBufferInstanced(vb, ib, r.U32() % 70000);
            // Both buffers are freed right after their draws, so the rest of the frame runs
            // without them.
            VQ_Graphics_FreeVertexBuffer(vb);
            VQ_Graphics_FreeIndexBuffer(ib);
            break;
        }
        default:
            VQ_Graphics_DisableScissorRectangle();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static local is initialised once per process; the comma expression runs Start and then
    // yields true.
    static bool started = (Start(), true);
    (void)started;
    Reader reader{data, size};
    g_renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    // The cap bounds the work for one input; bytes left after 256 calls are ignored.
    for (int calls = 0; reader.More() && calls < 256; calls++) Call(reader);
    VQG_FrameResetState();
    VQG_CloseBatch();
    g_renderer->EndFrame();
    // The renderer outlives the input, so its recorded calls are cleared to keep them from
    // carrying over into the next one.
    g_renderer->ClearCalls();
    return 0;
}
