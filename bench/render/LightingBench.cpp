// Stage lighting and bitmap batching side by side with their plain counterparts:
// - relighting a 64 x 64-cell stage with 40 point lights (no shadows) through the lighting grid vs
//   a plain loop of the same falloff and the same saturating add over the same samples;
// - 10,000 BitmapBatch::AddBitmapRS and a flush vs as many VQ_Graphics_DrawBitmapRS calls (the
//   graphics front end on the recording renderer, which draws nothing). The bitmaps arrive as the
//   particles of several effects do: two bitmaps under two blend modes, interleaved (argument 4),
//   or all of one bitmap and blend mode (argument 1, the direct calls' best case).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/GraphicsTypes.h"
#include "render/StageRenderLists.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"
#include "stage/StageObjectPools.h"

namespace {

// Compares relighting and bitmap batching with direct loops, on one stage and one graphics set-up
// that are built at first use and then shared. TheStage starts the engine's basics and lights the
// stage; TheDrawing calls it first, then puts a recording renderer under the graphics front end
// and points the global vq at its own table. The relighting pair reads the same lights, and the
// bitmap pair draws the same positions, angles, colours and blend modes. What the front end still
// holds after a bitmap iteration is settled with the timer paused.
const int kCells = 64;
const int kLights = 40;
const int kBitmaps = 10000;

struct LitStage {
    Stage* stage = nullptr;
    LitStage() {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(3);
        VQI_GetConsole()->Start(nullptr);
        StageObjectPools::Init();
        Stage::Construct();
        stage = Stage::Get();
        stage->Init(kCells, kCells, 60);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> place(0.0f, kCells * 60.0f), colour(0.2f, 1.0f);
        float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        for (int i = 0; i < kLights; ++i) {
            float c[4] = {colour(random), colour(random), colour(random), 1.0f};
            StageLight* light = stage->CreateLight(StageLight::kPoint, c, place(random), place(random), -100.0f);
            light->radius = 300.0f;
        }
        stage->SetAmbientLight(ambient[0], ambient[1], ambient[2]);
    }
};

LitStage& TheStage() {
    static LitStage lit;
    return lit;
}

void BM_GridRelight(benchmark::State& state) {
    Stage* stage = TheStage().stage;
    for (auto _ : state) {
        stage->RefreshLighting();
        benchmark::DoNotOptimize(stage->lighting_grid.vertices);
    }
}
BENCHMARK(BM_GridRelight);

// The same work by hand: ambient into every sample, then each light's falloff added over the
// samples of its square with the same saturating byte add.
void BM_PlainRelight(benchmark::State& state) {
    Stage* stage = TheStage().stage;
    const StageLightingGrid& grid = stage->lighting_grid;
    const int w = grid.samples_wide, h = grid.samples_high;
    std::vector<float> xs((size_t)w * h), ys((size_t)w * h);
    for (int i = 0; i < w * h; ++i) {
        xs[(size_t)i] = grid.vertices[i].x;
        ys[(size_t)i] = grid.vertices[i].y;
    }
    std::vector<uint32_t> colours((size_t)w * h);
    const float size = (float)stage->world_width;
    for (auto _ : state) {
        // The ambient light of 0.2 as a byte is 0.2 * 255 = 51, or 0x33, in each colour channel
        // under a full alpha.
        std::fill(colours.begin(), colours.end(), 0xFF333333u);
        for (int l = 0; l < stage->lights.Count(); ++l) {
            const StageLight* light = stage->lights[l];
            float p[3];
            light->GetWorldPosition(p);
            const float r = light->radius;
            // The square around the light in sample indexes, widened by one sample on each side
            // and clamped to the grid; the end is exclusive. For a light at 1000 with radius 300,
            // 64 samples over 3840 units would give x0 = 10 and x1 = 22.
            int x0 = std::max(0, (int)((p[0] - r) * w / size - 1)), x1 = std::min(w, (int)((p[0] + r) * w / size + 1));
            int y0 = std::max(0, (int)((p[1] - r) * h / size - 1)), y1 = std::min(h, (int)((p[1] + r) * h / size + 1));
            for (int j = y0; j < y1; ++j) {
                for (int i = x0; i < x1; ++i) {
                    size_t k = (size_t)j * w + i;
                    float d[3] = {p[0] - xs[k], p[1] - ys[k], p[2]};
                    float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    // The cosine between the ground's upward normal and the direction to the
                    // light, as negative z is up: 1 straight below the light, less further out. A
                    // light at or under the ground gives nothing, and the negated test also drops
                    // the NaN of a zero distance.
                    float lambert = -d[2] / distance;
                    if (!(lambert > 0.0f)) continue;
                    // Falls to 0 at the radius. Straight below a light 100 up with radius 300, f
                    // is 200 / 300 and F about 170, so a colour of 0.25 adds 42 to the ambient 51,
                    // which makes 93.
                    float f = lambert * (r - distance) / r;
                    // Beyond the radius f is negative and must be dropped here, as the cast to
                    // unsigned below would turn it into a huge addition.
                    if (!(f > 0.0f)) continue;
                    if (f > 1.0f) f = 1.0f;
                    float F = f * 255.0f;
                    uint32_t c = colours[k];
                    uint32_t ch[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
                    // Each channel is capped at 255 by itself, so an overflow can't carry into the
                    // neighbouring byte when they are packed again.
                    for (int q = 0; q < 3; ++q) ch[q] = std::min(255u, ch[q] + (uint32_t)(int)(F * light->colour[q]));
                    colours[k] = (c & 0xFF000000u) | (ch[0] << 16) | (ch[1] << 8) | ch[2];
                }
            }
        }
        benchmark::DoNotOptimize(colours.data());
    }
}
BENCHMARK(BM_PlainRelight);

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

// vq points at api and api at table, so the object must outlive the drawing; TheDrawing keeps it
// in a static.
struct Drawing {
    vqtest::RecordingRenderer* renderer = nullptr;
    vq_graphics_api_t table = {};
    vq_api_t api = {};
    vq_bitmap_t* bitmap = nullptr;
    vq_bitmap_t* second = nullptr;
    Drawing() {
        TheStage();
        vqtest::RecordingCaps caps;
        caps.width = 640;
        caps.height = 480;
        // The callbacks read renderer when they are called, and it is null until the construction
        // below has finished, so they must not run before that.
        caps.default_shader = [this] {
            return VQR_CreateBuiltinDefaultShader(renderer->GetShaderTarget(), renderer->GetShaderLevel());
        };
        caps.distance_field_shader = [this] {
            return VQR_CreateBuiltinDistanceFieldShader(renderer->GetShaderTarget(), renderer->GetShaderLevel());
        };
        renderer = new vqtest::RecordingRenderer(caps);
        VQG_SetDisplaySource(Display);
        VQG_SetRenderer(renderer);
        VQG_StartShaderTranslator(renderer, false);
        VQG_CreateBufferManager(renderer);
        VQG_RestoreGraphics(renderer);
        renderer->BeginFrame(0);
        VQG_BeginFrameDrawing();
        VQ_Graphics_FillTable(&table, renderer->UsesSwappedVertexColors());
        api = vq ? *vq : vq_api_t{};
        api.graphics = &table;
        vq = &api;
        bitmap = MakeBitmap();
        second = MakeBitmap();
    }
    vq_bitmap_t* MakeBitmap() {
        vq_bitmap_t* b = new vq_bitmap_t();
        static char name[] = "bench bitmap";
        b->name = name;
        b->width = b->pixel_width = b->texture_width = 16;
        b->height = b->pixel_height = b->texture_height = 16;
        b->format = VQ_TEXTURE_FORMAT_RGBA8;
        b->type = VQ_TEXTURE_TYPE_2D;
        b->mip_levels = 1;
        vq_texture_lock_t lock = renderer->LockTexturePixels(b, 16, 16);
        // A row is 16 pixels of 4 bytes, hence 64; rows are reached through the pitch, which can
        // be larger. If the lock gives no pixels, the fill is skipped.
        for (int32_t row = 0; lock.pixels && row < 16; row++) memset((uint8_t*)lock.pixels + row * lock.pitch, 200, 64);
        b->texture = renderer->CreateTextureFromPixels(b, 16, 16, lock.pixels, lock.pitch, false);
        b->has_texture = 1;
        b->state = 3;
        b->u_max = b->v_max = 1.0f;
        return b;
    }
    // Ends the front end's batch and keeps the recording renderer's log short.
    void Settle() {
        VQG_CloseBatch();
        if (renderer->Calls().size() > 4096) renderer->ClearCalls();
    }
};

Drawing& TheDrawing() {
    static Drawing drawing;
    return drawing;
}

void BM_BatchedBitmaps(benchmark::State& state) {
    Drawing& d = TheDrawing();
    const int kinds = (int)state.range(0);
    BitmapBatch batch;
    const int32_t order[2] = {VQ_BLEND_ADDITIVE, VQ_BLEND_NORMAL};
    batch.SetLayerOrder(order, 2);
    const float colour[4] = {1.0f, 0.8f, 0.6f, 0.5f};
    for (auto _ : state) {
        batch.Clear();
        for (int i = 0; i < kBitmaps; ++i) {
            // Bit 0 of kind picks the bitmap and bit 1 the blend mode. With 4 kinds, i = 6 gives
            // kind 2: the first bitmap with normal blending. With 1 kind, kind stays 0.
            int kind = i % kinds;
            batch.AddBitmapRS(kind & 1 ? d.second : d.bitmap, (float)(i % 640), (float)(i % 480), 0.0f, 0.01f * i, 1.0f,
                              kind & 2 ? VQ_BLEND_NORMAL : VQ_BLEND_ADDITIVE, colour);
        }
        batch.Flush();
        state.PauseTiming();
        d.Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BatchedBitmaps)->Arg(4)->Arg(1);

void BM_DirectBitmaps(benchmark::State& state) {
    Drawing& d = TheDrawing();
    const int kinds = (int)state.range(0);
    float one = 1.0f, g = 0.8f, b = 0.6f, alpha = 0.5f, depth = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < kBitmaps; ++i) {
            float x = (float)(i % 640), y = (float)(i % 480), angle = 0.01f * i, scale = 1.0f;
            int kind = i % kinds;
            // DrawBitmapRS takes no blend, alpha, depth or colour, so they are set before each
            // draw, just as AddBitmapRS is given them with each bitmap.
            d.table.SetBlend(kind & 2 ? VQ_BLEND_NORMAL : VQ_BLEND_ADDITIVE);
            d.table.SetAlpha(&alpha);
            d.table.SetDepth(&depth);
            d.table.SetColor(&one, &g, &b);
            d.table.DrawBitmapRS(kind & 1 ? d.second : d.bitmap, &x, &y, &angle, &scale);
        }
        state.PauseTiming();
        d.Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectBitmaps)->Arg(4)->Arg(1);

}  // namespace
