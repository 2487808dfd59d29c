// UI effects beside a plain peer, in the same run: the update and draw of a 2,048-particle pool
// on the null renderer against a loop with the same integration and DrawBitmapRS calls from plain
// arrays (goal <= 2x, under 0.3 ms). Both sides run in alternating rounds and keep their fastest.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdlib.h>

#include <vector>

#include "UIBenchTiming.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationNull.h"
#include "ui/fx/UIParticlePool.h"

namespace {

const int kParticles = 2048;
const float kStep = 1.0f / 60;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

struct World {
    RendererImplementationNull* renderer = nullptr;
    vq_bitmap_t bitmap = {};
    World() {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        char folder[] = "/tmp/vq-fx-bench-XXXXXX";
        if (!mkdtemp(folder)) abort();
        VQFileSystem::Initialize(folder);
        renderer = new RendererImplementationNull();
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {1280, 720, 1};
        renderer->Init(nullptr, &platform, &display);
        VQG_SetDisplaySource(Display);
        VQG_SetRenderer(renderer);
        VQG_StartShaderTranslator(renderer, false);
        VQG_CreateBufferManager(renderer);
        VQG_RestoreGraphics(renderer);
        static char name[] = "bench spark";
        bitmap.name = name;
        bitmap.width = bitmap.height = bitmap.pixel_width = bitmap.pixel_height = 16;
        bitmap.u_max = bitmap.v_max = 1;
    }
};

World& Get() {
    static World world;
    return world;
}

// Particles flying out of the middle with gravity and dampening; they live for the whole run.
void Fill(UIParticlePool* pool) {
    pool->Allocate(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        UIParticle* p = pool->NewParticle(&Get().bitmap, 640, 360, 1e9f);
        float a = (float)i * 0.0031f;
        p->velocity[0] = cosf(a) * 50, p->velocity[1] = sinf(a) * 50;
        p->mass = 0.1f;
        p->dampening = 0.9f;
        p->blend_mode = 2;
    }
}

struct Plain {
    std::vector<float> x, y, vx, vy, age, dampening;
    Plain() {
        for (int i = 0; i < kParticles; ++i) {
            float a = (float)i * 0.0031f;
            x.push_back(640), y.push_back(360), vx.push_back(cosf(a) * 50), vy.push_back(sinf(a) * 50);
            age.push_back(0), dampening.push_back(0.9f);
        }
    }
    void Frame(vq_bitmap_t* bitmap) {
        const float gravity = 9.81f, mass = 0.1f, lifetime = 1e9f;
        for (int i = 0; i < kParticles; ++i) {
            // Each particle has its own dampening, as in the pool.
            float k = powf(dampening[i], kStep);
            age[i] += kStep;
            vx[i] = vx[i] * k;
            vy[i] = (vy[i] + gravity * (mass * kStep)) * k;
            x[i] += vx[i] * kStep;
            y[i] += vy[i] * kStep;
        }
        float one = 1, zero = 0;
        for (int i = 0; i < kParticles; ++i) {
            float alpha = 1 - age[i] / lifetime;
            VQ_Graphics_SetBlend(2);
            VQ_Graphics_SetColor(&one, &one, &one);
            VQ_Graphics_SetAlpha(&alpha);
            VQ_Graphics_DrawBitmapRS(bitmap, &x[i], &y[i], &zero, &one);
        }
    }
};

template <class Body>
void InFrame(Body&& body) {
    World& w = Get();
    w.renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    body();
    VQG_CloseBatch();
    w.renderer->EndFrame();
}

void BM_PoolUpdateAndDrawRatio(benchmark::State& state) {
    World& w = Get();
    UIParticlePool pool;
    Fill(&pool);
    Plain plain;
    double pool_ns = 0, plain_ns = 0;
    for (auto _ : state) {
        pool_ns = BestNanoseconds([&] { InFrame([&] { pool.Update(kStep), pool.Draw(); }); }, 10, 20);
        plain_ns = BestNanoseconds([&] { InFrame([&] { plain.Frame(&w.bitmap); }); }, 10, 20);
    }
    if (pool.live_count != kParticles) state.SkipWithError("particles died");
    state.counters["pool_us"] = pool_ns / 1000;
    state.counters["plain_us"] = plain_ns / 1000;
    state.counters["ratio"] = pool_ns / plain_ns;
}
BENCHMARK(BM_PoolUpdateAndDrawRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
