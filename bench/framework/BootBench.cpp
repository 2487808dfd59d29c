// Boot to the main menu.
//
// BootToMainMenu (needs a display: run under its own `xvfb-run -a`): five alternating runs of the
// game until its log says "PushScreen: 'MainMenu'" and of `kvorn --probe` until its first Draw;
// counters: the medians in seconds, the game's median over the 3 s budget (goal <= 1.0) and the
// probe's beside it.
//
// LoaderUnderFrames (headless): the loader's preloads of the shipped menu layouts on its thread
// while loading-screen frames run on the main thread (the frame holds the engine lock, the screen's
// 25 ms waits give it up) vs the same calls back to back on one thread; counter: the ratio (goal
// <= 1.2).
//
// LoaderFileReads (headless): the loader's file reads (layouts, events scripts, pictures, font)
// through the engine's file system vs a plain fopen/fread loop over the same files; counter: the
// throughput ratio (goal >= 0.5).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ui/UIBenchTiming.h"
#include "../ui/UIBenchWorld.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "screens/GameScreenServices.h"
#include "screens/ScreenLoading.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// ---- Processes ----

// The newest log under the user folder's logs, or "".
std::string NewestLog(const std::string& user) {
    std::string listing = user + "/logs";
    FILE* pipe = popen(("ls -t '" + listing + "' 2>/dev/null | head -1").c_str(), "r");
    if (!pipe) return "";
    char name[512] = {0};
    if (!fgets(name, sizeof name, pipe)) name[0] = 0;
    pclose(pipe);
    std::string file(name);
    while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
    return file.empty() ? "" : listing + "/" + file;
}

bool FileHas(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

// Seconds from the start of `arguments` until its log holds `line` (negative: not within 60 s);
// the process is ended with SIGTERM afterwards.
double SecondsUntilLogLine(std::vector<std::string> arguments, const std::string& line) {
    char folder[] = "/tmp/vq-boot-bench-XXXXXX";
    if (!mkdtemp(folder)) return -1;
    arguments.push_back("--user-dir");
    arguments.push_back(folder);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    double seconds = -1;
    while (std::chrono::duration<double>(Clock::now() - start).count() < 60) {
        const std::string log = NewestLog(folder);
        if (!log.empty() && FileHas(log, line)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        usleep(2000);
    }
    if (pid) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::string remove = std::string("rm -rf '") + folder + "'";
    if (system(remove.c_str()) != 0) fprintf(stderr, "bench_boot: could not remove %s\n", folder);
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void BootToMainMenu(benchmark::State& state) {
    const std::string kvorn = VQ_BINARY_DIR "/kvorn";
    char probe_file[] = "/tmp/vq-boot-probe-XXXXXX";
    const int fd = mkstemp(probe_file);
    if (fd >= 0) close(fd);
    std::vector<double> game, probe;
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run) {
            game.push_back(SecondsUntilLogLine({kvorn, "--unattended"}, "PushScreen: 'MainMenu'"));
            probe.push_back(
                SecondsUntilLogLine({kvorn, "--unattended", "--probe", probe_file}, "Probe program: first Draw"));
        }
    }
    unlink(probe_file);
    const double game_median = Median(game), probe_median = Median(probe);
    state.counters["game_median_s"] = game_median;
    state.counters["probe_median_s"] = probe_median;
    state.counters["game_over_3s_budget"] = game_median / 3.0;
    state.counters["probe_over_3s_budget"] = probe_median / 3.0;
    if (game_median < 0 || probe_median < 0) state.SkipWithError("a run did not reach its line within 60 s");
}
BENCHMARK(BootToMainMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- The loader in-process ----

const std::vector<std::string> kFiles = {
    "ui/templates.lua",
    "ui/fw/main-menu.lua",
    "ui/fw/main-menu-events.lua",
    "ui/fw/loading.lua",
    "ui/fw/loading-events.lua",
    "ui/fw/exit-confirmation.lua",
    "ui/fw/exit-confirmation-events.lua",
    "ui/fw/stand-in-screen.lua",
    "ui/fw/stand-in-screen-events.lua",
    "ui/fw/metagame-stand-in.lua",
    "ui/fw/metagame-stand-in-events.lua",
    "ui/gfx/menu-logo.png",
    "ui/gfx/menu-backdrop.png",
    "ui/gfx/menu-button.png",
    "ui/gfx/panel-9patch.png",
    "ui/gfx/button-9patch.png",
    "ui/gfx/button-9patch-over.png",
    "fonts/medium.mft",
    "localized-texts.xml",
};
const char* const kLayouts[] = {"ui/fw/main-menu.lua", "ui/fw/exit-confirmation.lua", "ui/fw/stand-in-screen.lua",
                                "ui/fw/metagame-stand-in.lua"};
const int kScreens = 16;

// The loader's neighbours for the benchmark: no game to build (its call marks the start), no waits of its own beyond the
// Part's 1 ms between screens; the preloads and the frame's waits are the real ones.
class BenchServices : public GameScreenServices {
public:
    // The loader's work begins with BuildGame and ends with the preload that completes the list.
    void BuildGame() override { started = Clock::now(); }
    bool PreloadNextScreen() override {
        const bool all = GameScreenServices::PreloadNextScreen();
        if (all) ended = Clock::now();
        return all;
    }
    Clock::time_point started, ended;
    void SleepOnLoader(int milliseconds) override {
        if (milliseconds == 1) GameScreenServices::SleepOnLoader(1);
    }
    void PushScreenByName(const char*, int) override {}
    void FreeStage() override {}
    bool HasProductFeature(const char*) override { return false; }
};

UIBenchWorld& World() {
    static bool started = false;
    UIBenchWorld& world = UIBench_World(kFiles);
    if (!started) {
        started = true;
        LuaManager::Init();
        ScreenManager::Init(1280, 720);
    }
    return world;
}

// kScreens template screens over the shipped layouts, not yet preloaded.
std::vector<Screen*> MakeScreens(int round) {
    std::vector<Screen*> screens;
    ScreenManager::Data().ui_ready = false;  // made now, preloaded by the loader
    for (int i = 0; i < kScreens; ++i) {
        char name[64];
        snprintf(name, sizeof name, "BenchScreen_%d_%d", round, i);
        screens.push_back(ScreenManager::CreateTemplateScreen(name, kLayouts[i % 4]));
    }
    ScreenManager::Data().ui_ready = true;
    AllScreensPreloaded = false;
    return screens;
}

void DeleteScreens(std::vector<Screen*>& screens) {
    for (Screen* screen : screens) delete screen;
    screens.clear();
}

// The preloads back to back on this thread, as the loader calls them: milliseconds.
double BackToBack(BenchServices& services, int round) {
    std::vector<Screen*> screens = MakeScreens(round);
    const Clock::time_point start = Clock::now();
    services.BuildGame();
    while (!services.PreloadNextScreen()) services.SleepOnLoader(1);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    DeleteScreens(screens);
    return ms;
}

// The loading screen's loader on its thread while frames run here (the frame holds the engine
// lock as the frame driver does, yielding 1 ms to a waiter): milliseconds of the loader's work.
double UnderFrames(UIBenchWorld& world, BenchServices& services, int round) {
    std::vector<Screen*> screens = MakeScreens(round);
    ScreenLoading* loading = new ScreenLoading();
    Screen::Preload(loading);
    ScreenManager::PushScreen(loading, 0);
    // Faded in first: the loader starts on the first frame the screen is fully in.
    loading->trans = 1;
    loading->fully_entered = true;
    while (!AllScreensPreloaded || ScreenLoading::IsLoaderRunning()) {
        VQI_LockEngineLock();
        UIBench_Frame(world, [] {
            ScreenManager::Update(1.0f / 60.0f);
            ScreenManager::Draw(1.0f / 60.0f);
        });
        const bool waiters = VQI_GetEngineLockWaiters() > 0;
        VQI_UnlockEngineLock();
        if (waiters) VQ_Threading_Sleep(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(services.ended - services.started).count();
    ScreenManager::PopAllScreens();
    for (int i = 0; i < 100 && !ScreenManager::Data().stack.IsEmpty(); ++i) ScreenManager::Update(0.1f);
    delete loading;
    DeleteScreens(screens);
    return ms;
}

void LoaderUnderFrames(benchmark::State& state) {
    UIBenchWorld& world = World();
    BenchServices services;
    GameScreens::SetServices(&services);
    int round = 0;
    std::vector<double> framed, plain;
    for (auto _ : state) {
        framed.push_back(UnderFrames(world, services, round++));
        plain.push_back(BackToBack(services, round++));
    }
    GameScreens::SetServices(nullptr);
    const double f = *std::min_element(framed.begin(), framed.end());
    const double p = *std::min_element(plain.begin(), plain.end());
    state.counters["under_frames_ms"] = f;
    state.counters["back_to_back_ms"] = p;
    state.counters["ratio"] = f / p;
}
BENCHMARK(LoaderUnderFrames)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoaderFileReads(benchmark::State& state) {
    UIBenchWorld& world = World();
    std::vector<char> buffer(1 << 20);
    size_t bytes = 0;
    auto engine = [&] {
        for (const std::string& file : kFiles) {
            vq_file_t* f = VQ_FileSystem_OpenFile(("res://" + file).c_str(), "rb");
            if (!f) continue;
            uint32_t n;
            while ((n = VQ_FileSystem_ReadFile(buffer.data(), (uint32_t)buffer.size(), f)) > 0) bytes += n;
            VQ_FileSystem_CloseFile(f);
        }
    };
    auto plain = [&] {
        for (const std::string& file : kFiles) {
            FILE* f = fopen((world.res + "/" + file).c_str(), "rb");
            if (!f) continue;
            size_t n;
            while ((n = fread(buffer.data(), 1, buffer.size(), f)) > 0) bytes += n;
            fclose(f);
        }
    };
    double engine_ns = 0, plain_ns = 0;
    for (auto _ : state) {
        engine_ns = BestNanoseconds(engine, 5, 200);
        plain_ns = BestNanoseconds(plain, 5, 200);
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["engine_us"] = engine_ns / 1000;
    state.counters["plain_us"] = plain_ns / 1000;
    state.counters["throughput_ratio"] = plain_ns / engine_ns;
}
BENCHMARK(LoaderFileReads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
