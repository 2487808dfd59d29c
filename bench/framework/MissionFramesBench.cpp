// The frame of every mission stage against the tutorial's, on the software device.
//
// One benchmark per stage: stages/mission-tutorial.xml first, then every stage of
// stages/campaign/ (read from the folder when the program starts, so a new mission joins by being
// there). Each runs the game (`kvorn`) once in the display it is given, at 1280 x 720 with
// --uncapped, through the probe program: the stage is loaded and started with the game's own
// registrations and drawn every frame by world rendering from the game camera's height above the
// stage's middle, with DRAW_STILL_FRAMES: every frame is drawn even where the view stands still (a
// frame left undrawn costs a fraction of one drawn and would make the stage look cheap); after a
// warm-up (loading, the first uploads) the frame times are reset and the run's summary at exit
// gives the mean of the drawn frames that follow. Rendering on the Vulkan software
// device needs a display: run under `xvfb-run -a -s "-screen 0 1280x720x24"` (`make bench-missions`).
//
// The reported time is the mean drawn frame; counters: frame_ms, median_ms, p95_ms, p99_ms, max_ms,
// frames (drawn), still_frames and tutorial_still_frames (frames left undrawn, apart from the
// figures: 0 when every frame is drawn), tutorial_ms (the tutorial's mean in a run just before the
// stage's), x_tutorial (the stage's mean over that; goal <= 1.5) and what the stage file holds (actors, lights, emitters, decals, sounds, cells), which says
// where a heavy stage's time goes. The figures follow the machine's load: pin the run to idle cores.
// KVORN_BENCH_FRAMES sets the measured frames (default 300) after 60 of warm-up.
#include "KvornFrameRun.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

const char* const kTutorial = "stages/mission-tutorial.xml";
const int kWarmUpFrames = 60;

int MeasuredFrames() {
    const char* text = getenv("KVORN_BENCH_FRAMES");
    const int frames = text ? atoi(text) : 0;
    return frames > 0 ? frames : 300;
}

using FrameTimes = KvornFrameTimes;

// One run of the game on the stage; its log's summary of the frames after the warm-up.
FrameTimes Measure(const std::string& stage) {
    KvornFrameRun run;
    const std::string probe = run.Folder() + "/probe.txt";
    if (!run.Folder().empty())
        std::ofstream(probe) << "1 stage " << stage << "\n" << kWarmUpFrames << " frametimes reset\n";
    return run.Measure({"--probe", probe, "--features", "DRAW_STILL_FRAMES"}, kWarmUpFrames + 1 + MeasuredFrames(),
                       {"Probe program: stage '" + stage + "' started.", "Probe program: frame times reset."});
}

// The tutorial's figures of its own benchmark, measured once.
const FrameTimes& Tutorial() {
    static const FrameTimes times = Measure(kTutorial);
    return times;
}

// The nodes of each array of the stage file, by the array's id.
std::map<std::string, int> StageContents(const std::string& stage) {
    const std::string text = KvornReadText(std::string(VQ_SOURCE_DIR) + "/data/base/" + stage);
    std::map<std::string, int> counts;
    const std::regex array("<array id=\"([a-z_]+)\">([\\s\\S]*?)</array>");
    for (std::sregex_iterator a(text.begin(), text.end(), array), end; a != end; ++a) {
        const std::string body = (*a)[2].str();
        int nodes = 0;
        for (size_t at = body.find("<node"); at != std::string::npos; at = body.find("<node", at + 5)) ++nodes;
        counts[(*a)[1].str()] = nodes;
    }
    return counts;
}

void StageFrame(benchmark::State& state, const std::string& stage) {
    FrameTimes times, tutorial;
    for (auto _ : state) {
        // The tutorial runs again right before each mission: the ratio of a pair measured back to
        // back follows the machine's load far less than two figures minutes apart.
        tutorial = stage == kTutorial ? Tutorial() : Measure(kTutorial);
        times = stage == kTutorial ? tutorial : Measure(stage);
        if (!times.ok) break;
        state.SetIterationTime(times.mean_ms / 1000.0);
    }
    if (!times.ok) return state.SkipWithError(times.why.c_str());
    state.counters["frame_ms"] = times.mean_ms;
    state.counters["median_ms"] = times.median_ms;
    state.counters["p95_ms"] = times.p95_ms;
    state.counters["p99_ms"] = times.p99_ms;
    state.counters["max_ms"] = times.max_ms;
    state.counters["frames"] = (double)times.frames;
    state.counters["still_frames"] = (double)times.still_frames;
    if (tutorial.ok) state.counters["tutorial_still_frames"] = (double)tutorial.still_frames;
    if (tutorial.ok && tutorial.mean_ms > 0) {
        state.counters["tutorial_ms"] = tutorial.mean_ms;
        state.counters["x_tutorial"] = times.mean_ms / tutorial.mean_ms;
    }
    const std::map<std::string, int> contents = StageContents(stage);
    auto count = [&](const char* array) {
        auto it = contents.find(array);
        return it == contents.end() ? 0.0 : (double)it->second;
    };
    state.counters["actors"] = count("actors");
    state.counters["lights"] = count("lights");
    state.counters["emitters"] = count("particle_emitters");
    state.counters["decals"] = count("ground_decals");
    state.counters["sounds"] = count("sound_sources");
    state.counters["cells"] = count("cells");
}

std::vector<std::string> Stages() {
    std::vector<std::string> campaign;
    const std::filesystem::path folder = std::filesystem::path(VQ_SOURCE_DIR) / "data/base/stages/campaign";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            campaign.push_back("stages/campaign/" + entry.path().filename().string());
    std::sort(campaign.begin(), campaign.end());
    campaign.insert(campaign.begin(), kTutorial);
    return campaign;
}

const bool g_registered = [] {
    for (const std::string& stage : Stages()) {
        benchmark::RegisterBenchmark(("BM_StageFrame/" + stage).c_str(),
                                     [stage](benchmark::State& state) { StageFrame(state, stage); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
