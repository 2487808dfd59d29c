// The timeline transition's loading, side by side.
// 1. Main-thread frames (screen manager update and draw) while a transition loads 20 screens
//    holding 200 bitmaps, against frames of the same 20-screen stack with no transition: the
//    longest transition frame over the quiet frames' median (goal <= 3: loading stays off the main
//    thread). Counter "longest_over_median" in wall time; "cpu_longest_over_median" in the main
//    thread's processor time, which leaves out the moments a loaded machine gives the main
//    thread's processor to the loader; "p99_over_median" the 99th percentile of the transition's
//    frames.
// 2. The loader's bitmap throughput against a plain loop loading the same 200 bitmaps on the main
//    thread (goal >= 0.5x). Compare BM_LoaderThread with BM_PlainLoop.
// The bitmaps are 256 x 256 PNG files written at start into a data folder of the run's own; the
// renderer is the recording one (textures are records), so the cost is reading and decoding.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/framework/FrameworkTestSupport.h"
#include "../../tests/script/LuaTestSupport.h"
#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsContext.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenTemplate.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"

namespace {

// Bitmap i belongs to screen i / 10 at slot i % 10, so the 200 files run in screen order and
// screen 3 holds numbers 30 to 39.
const int kScreens = 20;
const int kPerScreen = 10;
// Png also writes the size as fixed bytes in its header, so a change here has to be made there
// too, or the rows no longer fit the header.
const int kSide = 256;

std::string g_res;
vqtest::RecordingRenderer* g_renderer = nullptr;
std::vector<Screen*> g_screens;
Screen* g_base = nullptr;

// abort skips the atexit handlers, so after a failure the temporary folders stay on disk.
[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "bench_transition: %s\n", what);
    abort();
}

// Appends one PNG chunk: the big-endian length of the data alone, then type and data, then a CRC
// over type and data together. A 13-byte IHDR adds 4 + 4 + 13 + 4 = 25 bytes; the empty IEND adds
// 12.
void Chunk(std::string* out, const char* type, const std::string& data) {
    uint32_t length = (uint32_t)data.size();
    unsigned char be[4] = {(unsigned char)(length >> 24), (unsigned char)(length >> 16), (unsigned char)(length >> 8),
                           (unsigned char)length};
    out->append((const char*)be, 4);
    std::string body = std::string(type) + data;
    out->append(body);
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size());
    unsigned char c[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16), (unsigned char)(crc >> 8),
                          (unsigned char)crc};
    out->append((const char*)c, 4);
}

// A 256 x 256 RGBA picture whose pattern depends on the seed.
std::string Png(int seed) {
    std::string raw;
    for (int y = 0; y < kSide; ++y) {
        // PNG wants a filter byte before each row; 0 means the row is stored unfiltered. The raw
        // data is therefore 256 x (1 + 1,024) = 262,400 bytes.
        raw.push_back(0);
        for (int x = 0; x < kSide; ++x) {
            raw.push_back((char)(x * seed));
            raw.push_back((char)(y + seed));
            raw.push_back((char)((x ^ y) * 7 + seed));
            raw.push_back((char)255);
        }
    }
    // size goes in as the capacity, the worst case for this input, and comes back as the length
    // used; the resize below cuts the tail, which would otherwise end up in the IDAT chunk.
    uLongf size = compressBound((uLong)raw.size());
    std::string packed(size, '\0');
    compress2((Bytef*)&packed[0], &size, (const Bytef*)raw.data(), (uLong)raw.size(), 6);
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    unsigned char ihdr[13] = {0, 0, 1, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0};
    header.assign((const char*)ihdr, 13);
    Chunk(&png, "IHDR", header);
    Chunk(&png, "IDAT", packed);
    Chunk(&png, "IEND", "");
    return png;
}

void Write(const std::string& relative, const std::string& bytes) {
    std::string path = g_res + "/" + relative;
    std::string folder = path.substr(0, path.rfind('/'));
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0) Fail(folder.c_str());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string BitmapName(int i) { return "bench/pic-" + std::to_string(i) + ".png"; }

void StartFrontEnd() {
    vqtest::RecordingCaps caps;
    caps.width = 1280;
    caps.height = 720;
    // The two shader callbacks capture nothing and read g_renderer when they run, so they must not
    // be called before it is assigned below.
    caps.default_shader = [] {
        return VQR_CreateBuiltinDefaultShader(g_renderer->GetShaderTarget(), g_renderer->GetShaderLevel());
    };
    caps.distance_field_shader = [] {
        return VQR_CreateBuiltinDistanceFieldShader(g_renderer->GetShaderTarget(), g_renderer->GetShaderLevel());
    };
    g_renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource([](vq_graphics_display_t* display) {
        display->back_buffer_width = 1280;
        display->back_buffer_height = 720;
    });
    VQG_SetRenderer(g_renderer);
    VQG_StartShaderTranslator(g_renderer, false);
    VQG_CreateBufferManager(g_renderer);
    if (!VQG_RestoreGraphics(g_renderer)) Fail("the front end did not start");
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char user[] = "/tmp/vqtransitionbench-XXXXXX";
    char res[] = "/tmp/vqtransitionres-XXXXXX";
    if (!mkdtemp(user) || !mkdtemp(res)) Fail("no temporary folders");
    g_res = res;
    fwtest::StartIn(user);
    Write("ui/templates.lua", "");
    Write("ui/autoexec.lua", "");
    Write("ui/fw/timeline-transition.lua", "CreateComp (\"Rectangle\", \"fader\");\n");
    Write("ui/fw/timeline-transition-events.lua", "function OnLoad()\nend\n");
    // Seeds run from 1 to 200: a seed of 0 would make the first channel flat, and distinct seeds
    // below 256 keep the 200 files different.
    for (int i = 0; i < kScreens * kPerScreen; ++i) Write(BitmapName(i), Png(i + 1));
    for (int s = 0; s < kScreens; ++s) {
        std::string layout;
        for (int c = 0; c < kPerScreen; ++c) {
            // Screen 2, component 3 gives i = 23, placed at (300, 60). No two components share a
            // bitmap, so a load cannot be shortened by one that is already there.
            int i = s * kPerScreen + c;
            layout += "CreateComp (\"Image\", \"Pic" + std::to_string(c) + "\");\nSetProperty (\"image.bitmap\", \"" +
                      BitmapName(i) + "\");\nSetProperty (\"position\", " + std::to_string(c * 100) + ", " +
                      std::to_string(s * 30) + ");\n";
        }
        Write("bench/screen-" + std::to_string(s) + ".lua", layout);
        Write("bench/screen-" + std::to_string(s) + "-events.lua", "function OnLoad()\nend\n");
    }
    Write("bench/base.lua", "CreateComp (\"Rectangle\", \"Back\");\n");
    Write("bench/base-events.lua", "function OnLoad()\nend\n");
    std::string events =
        "<?xml version=\"1.0\"?>\n<root><array id=\"timeline\">\n<node id=\"Base\" screens=\"Base\" "
        "transition_duration=\"0.1\" />\n<node id=\"Twenty\" transition_duration=\"0.1\" screens=\"";
    // Builds S0,S1 and so on to S19, with the comma before all but the first. The names must be
    // the ones given to CreateTemplateScreen further down.
    for (int s = 0; s < kScreens; ++s) events += (s ? ",S" : "S") + std::to_string(s);
    events += "\" />\n</array></root>\n";
    Write("bench/timeline.xml", events);
    VQFileSystem::Initialize(res);
    VQ_FileSystem_AddSearchPath("res://", 0);
    fwtest::StartIn(user);
    atexit([] { fwtest::Finish(); });
    fwtest::StartManagers("NO_MULTITHREADED_SAVING");
    VQI_SetVerbosity(3);
    StartFrontEnd();
    ScreenManager::Init(1280, 720);
    TimelineTransition::Install();
    TimelineTransition::Get();
    g_base = ScreenManager::CreateTemplateScreen("Base", "bench/base.lua");
    Screen::Preload(g_base);
    for (int s = 0; s < kScreens; ++s) {
        Screen* screen = ScreenManager::CreateTemplateScreen(("S" + std::to_string(s)).c_str(),
                                                             ("bench/screen-" + std::to_string(s) + ".lua").c_str());
        Screen::Preload(screen);
        g_screens.push_back(screen);
    }
    if (!Timeline::SetActiveTimeline("bench/timeline.xml")) Fail("bench/timeline.xml did not load");
}

// The main thread's own processor time, which a busy machine's preemption does not inflate.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Frame's second result, overwritten by the next call, so it has to be read straight after the
// frame it belongs to.
double g_last_cpu = 0;

// One frame; its wall time (its processor time in g_last_cpu).
double Frame() {
    double cpu = ThreadSeconds();
    auto start = std::chrono::steady_clock::now();
    g_renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    // The step is a fixed 1/60 whatever the frame really took, so the screens' clock counts
    // frames: a duration of 0.1 is six of them.
    ScreenManager::Update(1.0f / 60);
    ScreenManager::Draw(1.0f / 60);
    VQG_CloseBatch();
    g_renderer->ClearCalls();
    g_last_cpu = ThreadSeconds() - cpu;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool InStack(Screen* screen) { return ScreenManager::IsScreenPtrInStack(screen); }

// Runs the event's transition out; the frames' wall durations (processor times into `cpu`).
std::vector<double> Transition(const char* id, std::vector<double>* cpu = nullptr) {
    std::vector<double> frames;
    Timeline::StartEvent(id, false, TIMELINE_FADE_BLACK, true);
    TimelineTransition* t = TimelineTransition::Get();
    // The transition is itself a screen in the stack, so its leaving the stack marks the end. The
    // cap keeps a transition that does not leave from hanging the run.
    for (int i = 0; i < 100000 && InStack(t); ++i) {
        int phase = t->phase;
        frames.push_back(Frame());
        if (cpu) cpu->push_back(g_last_cpu);
        // Printing comes after Frame has read both clocks, so tracing does not lengthen the frame
        // it reports.
        if (getenv("VQ_BENCH_TRACE"))
            fprintf(stderr, "%s phase %d -> %d: %.3f ms (cpu %.3f ms)\n", id, phase, t->phase, frames.back() * 1000,
                    g_last_cpu * 1000);
    }
    return frames;
}

void BM_TransitionFrames(benchmark::State& state) {
    Start();
    double longest = 0, median = 0, cpu_longest = 0, cpu_median = 0, p99 = 0;
    for (auto _ : state) {
        Transition("Base");
        std::vector<double> cpu;
        std::vector<double> loading = Transition("Twenty", &cpu);
        std::vector<double> quiet, quiet_cpu;
        for (int i = 0; i < 120; ++i) {
            quiet.push_back(Frame());
            quiet_cpu.push_back(g_last_cpu);
        }
        std::sort(quiet.begin(), quiet.end());
        std::sort(quiet_cpu.begin(), quiet_cpu.end());
        // Of 120 sorted frames, index 60 is taken, the upper of the two middle ones. The results
        // are overwritten in each iteration, so the counters show the last one.
        median = quiet[quiet.size() / 2];
        cpu_median = quiet_cpu[quiet_cpu.size() / 2];
        longest = *std::max_element(loading.begin(), loading.end());
        cpu_longest = *std::max_element(cpu.begin(), cpu.end());
        std::sort(loading.begin(), loading.end());
        // The index is an integer division: 300 frames give 297. With 100 frames or fewer it lands
        // on the last element, which makes p99 equal to the longest frame.
        p99 = loading[loading.size() * 99 / 100];
        // The reported time is the longest loading frame, not the length of the iteration;
        // UseManualTime makes the library take this value.
        state.SetIterationTime(longest);
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["quiet_median_ms"] = median * 1000;
    state.counters["longest_over_median"] = longest / median;
    state.counters["cpu_longest_over_median"] = cpu_longest / cpu_median;
    state.counters["p99_over_median"] = p99 / median;
}
BENCHMARK(BM_TransitionFrames)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The screens' bitmaps released (as leaving does), so that the next load reads them again.
void ReleaseAll() {
    for (Screen* s : g_screens) {
        if (s->ui_set) s->ui_set->ApplyCacheModeOnLeave();
    }
}

// Drives the loader by hand, with no Timeline event and no frames drawn: screens_to_load is its
// input and loading_state the handshake, 1 before the start, 2 when it has finished and 0 again
// for the next round.
void BM_LoaderThread(benchmark::State& state) {
    Start();
    Transition("Base");
    TimelineTransition* t = TimelineTransition::Get();
    for (auto _ : state) {
        // Releasing the bitmaps and filling the list come before the clock starts, so the time
        // covers the thread's start, the loading and the wait for its end.
        ReleaseAll();
        t->screens_to_load.Clear();
        for (Screen* s : g_screens) t->screens_to_load.Add(s);
        auto start = std::chrono::steady_clock::now();
        // Set before the thread exists: stored afterwards, the 1 could overwrite the 2 of a loader
        // that had already finished, and the wait below would not end.
        t->loading_state.store(1);
        VQ_Threading_CreateThread("TimelineLoader", TimelineTransition_LoadingThread, t, 0);
        while (t->loading_state.load(std::memory_order_acquire) != 2) VQ_Threading_Yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        t->loading_state.store(0);
    }
    ReleaseAll();
    state.counters["bitmaps_per_s"] =
        benchmark::Counter((double)(kScreens * kPerScreen) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoaderThread)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PlainLoop(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        // The bitmaps are held until the pass is over and then released with the clock paused, so
        // the next pass has to load them again and the release is not counted.
        std::vector<vq_bitmap_t*> loaded;
        for (int i = 0; i < kScreens * kPerScreen; ++i)
            loaded.push_back(VQ_Graphics_LoadBitmap(BitmapName(i).c_str(), VQI_GetUIMetrics().bitmap_cache_mode));
        state.PauseTiming();
        for (vq_bitmap_t* b : loaded) VQ_Graphics_ReleaseBitmap(b);
        state.ResumeTiming();
    }
    // Neither manual nor real time is requested for this benchmark, so the rate divides by
    // processor time; BM_LoaderThread's divides by its manual times.
    state.counters["bitmaps_per_s"] =
        benchmark::Counter((double)(kScreens * kPerScreen) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLoop)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
