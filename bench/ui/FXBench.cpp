// UI effects beside plain peers, in the same run:
// - the update and draw of a 2,048-particle pool on the null renderer against a loop with the
//   same integration and DrawBitmapRS calls from plain arrays (goal <= 2x, under 0.3 ms);
// - the gallery's screens stacked and drawn on Vulkan off-screen (the stack drawn into the
//   manager's colour and depth targets, which a shader filter on the stack asks for, then that
//   target drawn to the frame) against the same stack drawn straight into the frame (goal <= 1.3x).
//   Run under xvfb-run: the frames go to a window then (present interval 0), else to the renderer's
//   own back buffer. "ratio" is the shipped gallery (its blur filter drawn); "ratio_redirect_only"
//   the same stack with the filter hidden, so only the detour through the target differs; the
//   cpu_ counters are the same in processor time of all threads.
// Both sides of a pair run in alternating rounds and keep their fastest.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <math.h>
#include <stdlib.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "SdlTestWindow.h"
#include "UIBenchTiming.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationNull.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/fx/UIParticlePool.h"

namespace {

const int kParticles = 2048;
const float kStep = 1.0f / 60;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

void StartEngineBase() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
}

// The front end runs on one renderer at a time: the pool's world (null renderer) is stopped when
// the gallery's (Vulkan) starts, and the pool benchmark is registered first.
bool g_on_vulkan = false;

struct World {
    RendererImplementationNull* renderer = nullptr;
    vq_bitmap_t bitmap = {};
    bool running = false;
    World() {
        StartEngineBase();
        running = true;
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

World* g_world = nullptr;

World& Get() {
    if (!g_world) g_world = new World();
    return *g_world;
}

void StopPoolWorld() {
    if (!g_world || !g_world->running) return;
    VQG_ReleaseGraphics();
    g_world->renderer->Shutdown();
    VQG_StopShaderTranslator();
    VQG_ResetShaderTable();
    VQG_SetRenderer(nullptr);
    delete g_world->renderer;
    g_world->renderer = nullptr;
    g_world->running = false;
    VQFileSystem::Shutdown();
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
    if (g_on_vulkan) {
        state.SkipWithError("the front end runs on Vulkan already");
        return;
    }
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

// The gallery's screens on the stack, bottom first (the cover would hide everything under it).
const char* const kGalleryStack[] = {"GalleryStack", "GalleryMenu",    "GalleryOptions",  "GalleryLists",
                                     "GalleryEdit",  "GalleryEffects", "ExitConfirmation"};
const int kUIWidth = 1280, kUIHeight = 720;

void GalleryDisplay(vq_graphics_display_t* display) {
    display->back_buffer_width = kUIWidth;
    display->back_buffer_height = kUIHeight;
}

// The gallery's res:// folder of copies, removed when the program ends.
std::string g_gallery_folder;

struct Gallery {
    std::unique_ptr<vqtest::SdlTestWindow> window;
    RendererImplementationVulkan* renderer = nullptr;
    UISet* effects = nullptr;  // holds the shader filter
    UIComp* filter = nullptr;
    int filter_index = -1;
    std::string error;

    bool Start() {
        StartEngineBase();
        StopPoolWorld();
        g_on_vulkan = true;
        char folder[] = "/tmp/vq-fx-gallery-bench-XXXXXX";
        if (!mkdtemp(folder)) return Fail("no temporary folder");
        std::string base = std::string(VQ_SOURCE_DIR) + "/data/base/";
        std::string copy = "cp -r '" + base + "ui' '" + base + "fonts' '" + base + "fxs' '" + base + "sfx' '" + base +
                           "core' '" + folder + "/'";
        g_gallery_folder = folder;
        atexit([] { (void)!system(("rm -rf '" + g_gallery_folder + "'").c_str()); });
        if (system(copy.c_str()) != 0) return Fail("the gallery's data could not be copied");
        VQFileSystem::Initialize(folder);
        VQ_FileSystem_AddSearchPath("res://", 0);
        // The software device stays loaded until the process ends (its threads outlive the renderer).
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        window.reset(new vqtest::SdlTestWindow(kUIWidth, kUIHeight));
        if (!window->Ok()) window.reset();
        const vq_host_window_t* host = window ? window->Host() : nullptr;
        renderer = new RendererImplementationVulkan(host, "bench_ui_fx");
        vq_renderer_platform_t platform = {host, 0};
        vq_display_parameters_t display = {kUIWidth, kUIHeight, 1};
        if (!renderer->HasInstance() || !renderer->Init(nullptr, &platform, &display))
            return Fail("the Vulkan renderer did not start");
        VQG_SetDisplaySource(GalleryDisplay);
        VQG_SetRenderer(renderer);
        VQG_StartShaderTranslator(renderer, false);
        renderer->PostInit();
        VQG_CreateBufferManager(renderer);
        if (!VQG_RestoreGraphics(renderer)) return Fail("the front end did not start on Vulkan");
        LuaManager::Init();
        ScreenManager::Init(kUIWidth, kUIHeight);
        ScreenManager::Data().log_script_calls = false;
        VQI_SetUIMetrics(MakeTestMetrics());
        Screen::PreloadScreens(false);
        ScreenManager::Data().ui_ready = true;
        for (const char* name : kGalleryStack) {
            Screen* screen = Screen::GetScreen(name);
            if (!screen) return Fail(std::string("no screen ") + name);
            ScreenManager::PushScreen(screen, 0);
        }
        Screen* fx = Screen::GetScreen("GalleryEffects");
        effects = fx ? fx->ui_set : nullptr;
        for (int i = 0; effects && i < effects->components.Count(); ++i) {
            if (effects->components[i]->kind == UICOMP_SHADERFILTER) filter = effects->components[i], filter_index = i;
        }
        if (!filter) return Fail("GalleryEffects holds no shader filter");
        // Half a second of updates: entered screens, particles in flight; the stack is then still.
        for (int i = 0; i < 30; ++i) {
            ScreenManager::Update(1.0f / 60);
            Frame();
        }
        return true;
    }
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    // One frame as the frame driver draws it: the stack, the front end's frame duties, the end.
    void Frame() {
        if (window) window->Pump();
        renderer->BeginFrame(0);
        VQG_BeginFrameDrawing();
        renderer->OnFrameStarted();
        ScreenManager::Draw(0);
        VQG_FrameResetState();
        renderer->OnFrameFinishing();
        VQI_ProcessTextureReleases();
        VQG_BufferManagerFrame();
        VQG_CloseBatch();
        renderer->EndFrame();
    }

    // The stack as shipped (the filter drawn, so the stack goes off-screen), with the filter hidden
    // (still off-screen, nothing filtered), or with the filter out of its set (drawn on-screen).
    enum Mode { SHIPPED, REDIRECT_ONLY, ON_SCREEN };
    void SetMode(Mode mode) {
        bool in_set = effects->components.Count() > filter_index && effects->components[filter_index] == filter;
        if (mode == ON_SCREEN && in_set) effects->components.RemoveAt(filter_index);
        if (mode != ON_SCREEN && !in_set) effects->components.Insert(filter_index, filter);
        filter->visible = mode == SHIPPED;
    }
};

Gallery* g_gallery = nullptr;

double ProcessCpuNanoseconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

// One mode's cost per frame, each the fastest of three rounds of 20 frames (after three frames that
// fill the frames in flight): the wall time, and the processor time of all the process's threads
// (the software device draws on threads of its own), which other processes' load tilts less.
struct FrameCost {
    double wall = 1e300, cpu = 1e300;
    void Measure(Gallery& g, Gallery::Mode mode) {
        g.SetMode(mode);
        for (int i = 0; i < 3; ++i) g.Frame();
        for (int round = 0; round < 3; ++round) {
            double cpu0 = ProcessCpuNanoseconds();
            wall = std::min(wall, BestNanoseconds([&] { g.Frame(); }, 1, 20));
            cpu = std::min(cpu, (ProcessCpuNanoseconds() - cpu0) / 20);
        }
    }
};

void BM_GalleryStackOffScreenRatio(benchmark::State& state) {
    if (!g_gallery) {
        g_gallery = new Gallery();
        if (!g_gallery->Start()) g_gallery->error = "gallery: " + g_gallery->error;
    }
    Gallery& g = *g_gallery;
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    FrameCost shipped, redirect, on_screen;
    for (auto _ : state) {
        for (int round = 0; round < 8; ++round) {
            on_screen.Measure(g, Gallery::ON_SCREEN);
            redirect.Measure(g, Gallery::REDIRECT_ONLY);
            shipped.Measure(g, Gallery::SHIPPED);
        }
    }
    // Draws of one frame of each side: the same stack reaches the device.
    for (Gallery::Mode mode : {Gallery::ON_SCREEN, Gallery::SHIPPED}) {
        g.SetMode(mode);
        g.Frame();
        uint32_t before = g.renderer->GetStatistics().draws;
        g.Frame();
        state.counters[mode == Gallery::ON_SCREEN ? "draws_on_screen" : "draws_off_screen"] =
            g.renderer->GetStatistics().draws - before;
    }
    if (!ScreenManager::Data().stack_color_target) state.SkipWithError("the stack was never drawn off-screen");
    state.counters["window"] = g.window ? 1 : 0;
    state.counters["on_screen_ms"] = on_screen.wall / 1e6;
    state.counters["off_screen_ms"] = shipped.wall / 1e6;
    state.counters["ratio"] = shipped.wall / on_screen.wall;
    state.counters["ratio_redirect_only"] = redirect.wall / on_screen.wall;
    state.counters["cpu_on_screen_ms"] = on_screen.cpu / 1e6;
    state.counters["cpu_off_screen_ms"] = shipped.cpu / 1e6;
    state.counters["cpu_ratio"] = shipped.cpu / on_screen.cpu;
    state.counters["cpu_ratio_redirect_only"] = redirect.cpu / on_screen.cpu;
}
BENCHMARK(BM_GalleryStackOffScreenRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
