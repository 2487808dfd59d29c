// The game's frames side by side with the device's own floor, on the software device.
//
// The floor is the device clearing a 1280 x 720 picture and presenting it the way the game does on a
// CPU device, through the host's own window and present path (the present thread's shared-memory
// put), measured in this process right before each scene,
// with the bare clear-and-present loop through the swapchain (bench/renderer_vulkan/BareClearLoop.cpp,
// immediate) beside it as swapchain_loop_ms;
// each scene is one run of the game (`kvorn`) at 1280 x 720 with --uncapped in the same display:
//   MainMenu       the game as a player starts it; its frames include the loading screen's (about
//                  two seconds), which the median leaves out at the default frame count
//   Hub            the metagame hub (KvornMetagame) as a player past the tutorial sees it: a user
//                  folder whose profile the game made at a first start and whose tutorial the
//                  probe's "lua" verb marked seen, then the game started with --play (the start
//                  request that goes on to play after loading); as many frames again as for the
//                  main menu, for the loading screen's
//   Tutorial       stages/mission-tutorial.xml through the probe's "stage" verb
//   HeaviestMission the campaign stage whose frame costs most, the same way: every stage of
//                  stages/campaign/ is measured briefly (KVORN_BENCH_PICK_FRAMES, default 40 frames
//                  after the warm-up) and the one with the longest median is measured in full; its
//                  name is the benchmark's label
//   RenderArena    stages/render-arena.xml (79 actors)
//   RenderArena300 the same stage with soldiers and crates added up to 300 actors
// The stages are drawn from above their middle; their frame times are reset after 60 warm-up
// frames. Counters: median_ms (the set time), mean_ms, p99_ms, floor_ms, swapchain_loop_ms, x_floor (the scene's
// median over the floor's), ratio (the figure the scene's goal is about: the main menu, the hub and the
// tutorial over the floor; the heaviest mission over the tutorial and the 300 actors over the render
// arena, both measured earlier in the same run, 0 when they were not), goal (main menu 3, hub 4,
// tutorial 8, heaviest mission 1.5, 300 actors 2.5; the render arena has none: 0), goal_met (1 or 0) and
// still_frames (apart from the measured frames, those the renderer left undrawn because the
// picture had not changed: 0, since the scenes run with DRAW_STILL_FRAMES and every frame is drawn,
// as the floor's are; the figures are the drawn frames' only).
// The device runs on LP_NUM_THREADS threads, 2 unless the environment says otherwise.
// KVORN_BENCH_FRAMES sets the measured frames (default 300); KVORN_BENCH_BINARY runs another build
// of the game (a side-by-side figure against main). Run it pinned to idle cores:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_frames
#include "BareClearLoop.h"
#include "KvornFrameRun.h"
#include "SdlTestWindow.h"
#include "ios/HostWindowAdapter.h"
#include "platform/HostPlatform.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

const uint32_t kWidth = 1280, kHeight = 720;
const int kWarmUpFrames = 60;
const int kArenaActors = 300;

const bool g_threads_set = [] {
    // Before any Vulkan instance: the device reads it once.
    setenv("LP_NUM_THREADS", "2", 0);
    return true;
}();

int MeasuredFrames() {
    const char* text = getenv("KVORN_BENCH_FRAMES");
    const int frames = text ? atoi(text) : 0;
    return frames > 0 ? frames : 300;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The median of `count` timed frames after the warm-up; 0 when a frame fails.
template <typename FrameFn>
double MedianFrameMs(vqtest::SdlTestWindow& window, FrameFn frame) {
    std::vector<double> frames;
    for (int i = 0; i < kWarmUpFrames + MeasuredFrames(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!frame()) return 0;
        window.Pump();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (i >= kWarmUpFrames) frames.push_back(took.count());
    }
    return Median(frames);
}

// The median of `count` timed frames after the warm-up in the host's own window (its events pumped
// as the game's loop does); 0 when a frame fails.
template <typename FrameFn>
double MedianHostFrameMs(FrameFn frame) {
    std::vector<double> frames;
    for (int i = 0; i < kWarmUpFrames + MeasuredFrames(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!frame()) return 0;
        HP_PumpEvents(nullptr);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (i >= kWarmUpFrames) frames.push_back(took.count());
    }
    return Median(frames);
}

// The floor's median frame in ms: the device clearing a 1280 x 720 picture and handing it to the
// window through the host's own window and present path (its present thread's shared-memory put),
// as the game does on a CPU device; 0 without a display or device.
double FloorMs(std::string* why) {
    if (!HP_InitVideo()) {
        *why = std::string("no display (run under xvfb-run): ") + HP_GetLastError();
        return 0;
    }
    const hp_window_desc_t desc = {"bench_frames", static_cast<int>(kWidth), static_cast<int>(kHeight), 0, 0};
    hp_window_t* window = HP_CreateWindow(&desc);
    if (!window) {
        *why = std::string("the window did not open: ") + HP_GetLastError();
        HP_ShutdownVideo();
        return 0;
    }
    vq_host_window_t host = {};
    VQI_MakeHostWindow(&host, window, nullptr);
    double ms = 0;
    {
        RendererImplementationVulkan renderer(&host, "bench_frames");
        vq_renderer_platform_t platform = {&host, 0};
        vq_display_parameters_t display = {static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), 1};
        if (renderer.Init(nullptr, &platform, &display)) {
            vq_render_targets_t back_buffer = {};
            const float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ms = MedianHostFrameMs([&] {
                // The same clear every frame is a still picture, which the renderer would not draw
                // again: the floor is the frame drawn and presented.
                renderer.RequestRedraw();
                renderer.BeginFrame(0);
                renderer.SetRenderTargets(&back_buffer);
                renderer.SetViewport(0, 0, kWidth, kHeight);
                renderer.ClearDepth(1.0f);
                renderer.Clear(color);
                renderer.EndFrame();
                return true;
            });
            if (ms <= 0) *why = "the floor's frame failed";
        } else {
            *why = "the renderer did not start";
        }
    }
    HP_DestroyWindow(window);
    HP_ShutdownVideo();
    return ms;
}

// The bare clear-and-present loop through the device's swapchain (immediate), no engine code: the
// floor before the game presented through the window; kept as a figure beside the floor.
double SwapchainLoopMs() {
    vqtest::SdlTestWindow window(kWidth, kHeight);
    if (!window.Ok()) return 0;
    BareClearLoop loop(window.Host(), kWidth, kHeight, true);
    if (!loop.Ok()) return 0;
    return MedianFrameMs(window, [&] { return loop.Frame(); });
}

// The frame figures of the game on a stage through the probe, with `frames` measured after the
// warm-up, every frame drawn.
KvornFrameTimes MeasureStage(KvornFrameRun& run, const std::string& path, int frames) {
    std::ofstream(run.Folder() + "/probe.txt") << "1 stage " << path << "\n" << kWarmUpFrames << " frametimes reset\n";
    // Every frame drawn, as the floor's: the probe's view of a stage can stand still, and a frame
    // left undrawn would measure the renderer's skip, not the scene.
    return run.Measure({"--probe", run.Folder() + "/probe.txt", "--features", "DRAW_STILL_FRAMES"},
                       kWarmUpFrames + 1 + frames,
                       {"Probe program: stage '" + path + "' started.", "Probe program: frame times reset."});
}

int PickFrames() {
    const char* text = getenv("KVORN_BENCH_PICK_FRAMES");
    const int frames = text ? atoi(text) : 0;
    return frames > 0 ? frames : 40;
}

int ActorCount(const std::string& text) {
    const std::regex array("<array id=\"actors\">([\\s\\S]*?)</array>");
    std::smatch m;
    if (!std::regex_search(text, m, array)) return 0;
    const std::string body = m[1].str();
    int nodes = 0;
    for (size_t at = body.find("<node"); at != std::string::npos; at = body.find("<node", at + 5)) ++nodes;
    return nodes;
}

// The campaign stage whose frame costs most, measured: a short run of each (the actor count is a
// poor guide: the stage with the most actors is not the slowest). "" when none could be measured.
std::string HeaviestMission(std::string* why) {
    std::string best;
    double most = 0;
    const std::filesystem::path folder = std::filesystem::path(VQ_SOURCE_DIR) / "data/base/stages/campaign";
    std::vector<std::filesystem::path> stages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".xml") stages.push_back(entry.path());
    std::sort(stages.begin(), stages.end());
    for (const auto& path : stages) {
        const std::string stage = "stages/campaign/" + path.filename().string();
        KvornFrameRun run;
        const KvornFrameTimes times = MeasureStage(run, stage, PickFrames());
        if (!times.ok) {
            *why = stage + ": " + times.why;
            continue;
        }
        if (times.median_ms > most) {
            most = times.median_ms;
            best = stage;
        }
    }
    return best;
}

// The render arena with soldiers and crates on a grid inside its walls, up to `actors` in all;
// false when the stage cannot be read or written.
bool WriteCrowdedArena(const std::string& path, int actors) {
    std::string text = KvornReadText(VQ_FIXTURE_DATA_DIR "/base/stages/render-arena.xml");
    const size_t end = text.find("</array>", text.find("<array id=\"actors\">"));
    if (text.empty() || end == std::string::npos) return false;
    int ref = 0;
    const std::regex number("ref_number=\"([0-9]+)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), number), last; it != last; ++it)
        ref = std::max(ref, atoi((*it)[1].str().c_str()));
    std::string added;
    const int missing = actors - ActorCount(text);
    for (int i = 0; i < missing; ++i) {
        const int x = 80 + 50 * (i % 17), y = 80 + 45 * (i / 17 % 13);
        added += " <node ref_number=\"" + std::to_string(++ref) + "\" type=\"" +
                 (i % 2 ? "actors/crate-wood.xml" : "actors/render-arena-soldier.xml") + "\" x=\"" + std::to_string(x) +
                 "\" y=\"" + std::to_string(y) + "\" />\n";
    }
    text.insert(end, added);
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

enum Scene { MAIN_MENU, HUB, STAGE, HEAVIEST_MISSION, CROWDED_ARENA };

// What the mission's and the crowd's goals are measured against: the tutorial's and the render arena's
// medians of this run.
enum Base { FLOOR, TUTORIAL, ARENA, NO_GOAL };
double g_tutorial_ms = 0, g_arena_ms = 0;

// The user folder of a player past the tutorial: a first start to the main menu makes the profile
// with the game's own defaults, then the probe marks the tutorial seen and saves it.
bool PreparePastTutorial(KvornFrameRun& run, std::string* why) {
    // Frames enough for the loading screen on a slow machine: the run ends at the menu's first ones.
    if (!run.Prepare({}, std::max(2000, 2 * MeasuredFrames()), {"PushScreen 'MainMenu' took"}, why)) return false;
    std::ofstream(run.Folder() + "/past-tutorial.lua")
        << "SetProfileValue(\"TUTORIALS\", \"IntroLevel\", \"ack\", \"1\")\n"
        << "SaveProfiles()\n";
    std::ofstream(run.Folder() + "/past-tutorial.txt") << "1 progression\n2 lua user://past-tutorial.lua\n";
    return run.Prepare({"--probe", run.Folder() + "/past-tutorial.txt"}, 10,
                       {"Probe program: lua 'user://past-tutorial.lua' -> ran."}, why);
}

void SceneFrame(benchmark::State& state, Scene scene, std::string stage, Base base, double goal) {
    KvornFrameTimes times;
    double floor_ms = 0, swapchain_ms = 0;
    for (auto _ : state) {
        std::string why;
        if (scene == HEAVIEST_MISSION) {
            stage = HeaviestMission(&why);
            if (stage.empty()) return state.SkipWithError(("no campaign stage could be measured: " + why).c_str());
            state.SetLabel(stage);
        }
        // Right before the scene: a ratio of two runs back to back follows the machine's load
        // far less than two figures minutes apart.
        floor_ms = FloorMs(&why);
        if (floor_ms <= 0) return state.SkipWithError(why.c_str());
        swapchain_ms = SwapchainLoopMs();
        KvornFrameRun run;
        std::vector<std::string> extra, expected;
        int frames = MeasuredFrames();
        if (scene == MAIN_MENU) {
            // The loading screen's frames come first: as many again keep them under the median.
            frames = 2 * frames;
            expected.push_back("PushScreen 'MainMenu' took");
        } else if (scene == HUB) {
            if (!PreparePastTutorial(run, &why)) return state.SkipWithError(why.c_str());
            frames = 2 * frames;
            extra = {"--play"};
            expected.push_back("PushScreen 'KvornMetagame' took");
        }
        if (scene == MAIN_MENU || scene == HUB) {
            // Every frame drawn, as the floor's: a menu can stand still, and a frame left undrawn
            // would measure the renderer's skip, not the scene.
            extra.insert(extra.end(), {"--features", "DRAW_STILL_FRAMES"});
            times = run.Measure(extra, frames, expected);
        } else {
            std::string path = stage;
            if (scene == CROWDED_ARENA) {
                path = "user://crowded-arena.xml";
                if (!WriteCrowdedArena(run.Folder() + "/crowded-arena.xml", kArenaActors))
                    return state.SkipWithError("the crowded arena could not be written");
            }
            times = MeasureStage(run, path, frames);
        }
        if (!times.ok) return state.SkipWithError(times.why.c_str());
        state.SetIterationTime(times.median_ms / 1000.0);
    }
    state.counters["median_ms"] = times.median_ms;
    state.counters["mean_ms"] = times.mean_ms;
    state.counters["p95_ms"] = times.p95_ms;
    state.counters["p99_ms"] = times.p99_ms;
    state.counters["max_ms"] = times.max_ms;
    state.counters["frames"] = (double)times.frames;
    state.counters["still_frames"] = (double)times.still_frames;
    state.counters["floor_ms"] = floor_ms;
    state.counters["swapchain_loop_ms"] = swapchain_ms;
    state.counters["x_floor"] = times.median_ms / floor_ms;
    if (stage == "stages/mission-tutorial.xml") g_tutorial_ms = times.median_ms;
    if (stage == "stages/render-arena.xml") g_arena_ms = times.median_ms;
    const double against = base == FLOOR ? floor_ms : base == TUTORIAL ? g_tutorial_ms : g_arena_ms;
    const double ratio = base != NO_GOAL && against > 0 ? times.median_ms / against : 0;
    state.counters["ratio"] = ratio;
    state.counters["goal"] = base == NO_GOAL ? 0 : goal;
    state.counters["goal_met"] = ratio > 0 && ratio <= goal ? 1 : 0;
    state.counters["device_threads"] = atof(getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "0");
}

const bool g_registered = [] {
    struct Entry {
        const char* name;
        Scene scene;
        std::string stage;
        Base base;
        double goal;
    };
    const Entry entries[] = {
        {"MainMenu", MAIN_MENU, "", FLOOR, 3.0},
        {"Hub", HUB, "", FLOOR, 4.0},
        {"Tutorial", STAGE, "stages/mission-tutorial.xml", FLOOR, 8.0},
        {"HeaviestMission", HEAVIEST_MISSION, "", TUTORIAL, 1.5},
        {"RenderArena", STAGE, "stages/render-arena.xml", NO_GOAL, 0},
        {"RenderArena300", CROWDED_ARENA, "", ARENA, 2.5},
    };
    for (const Entry& e : entries) {
        std::string name = std::string("BM_Frame/") + e.name;
        if (e.scene == STAGE) name += "/" + e.stage;
        benchmark::RegisterBenchmark(
            name.c_str(), [e](benchmark::State& state) { SceneFrame(state, e.scene, e.stage, e.base, e.goal); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
