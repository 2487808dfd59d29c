// Side by side, the news client and the create-mod screen's file copy:
// - Main-thread frames (the news client's per-frame calls, then a fixed 3 ms of other work) while a
//   fetch stalls on the loopback server (headers and one byte, then nothing; a fetch that ends is
//   started again at once, as developer mode asks), against the same frames with no endpoint.
//   Reported: the longest stalled frame over the quiet frames' median (goal at most 1.5x), and the
//   longest time spent inside the news calls alone.
// - VQ_CopyFile of 64 MiB (user:// to user://) against a plain fread/fwrite loop of 4096 bytes over
//   the same host files, and the same loop made durable (fsync) as the replacing open makes its copy.
//   Reported: the throughput ratio to each (goal at least 0.8x of the plain loop).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/filesystem/HttpTestSupport.h"
#include "../../tests/framework/FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/NewsFetcher.h"

namespace {

typedef std::chrono::steady_clock Clock;

const int kFrames = 600;
const double kOtherWorkMs = 3.0;

std::string g_endpoint;
vq_datetime_t Now() { return vq_datetime_t(); }
bool NotInStack(const char*) { return false; }
void NoPush(const char*) {}
vq_bitmap_t* NoLoad(const char*, int*, int*, int*) { return nullptr; }
void NoRelease(vq_bitmap_t*) {}
bool Developer() { return true; }
std::string Endpoint() { return g_endpoint; }
const NewsFetcher::Hooks kHooks = {Now, NotInStack, NoPush, NoLoad, NoRelease, Developer, Endpoint};

struct World {
    World() {
        VQFileSystem::Initialize(VQ_FIXTURE_DATA_DIR);
        user = fwtest::StartFresh();
        VQI_SetVerbosity(3);
        NewsFetcher::Get().ResetForTests();
        NewsFetcher::Get().SetHooksForTests(&kHooks);
        server.reset(new httptest::Server([](const httptest::Request&) {
            httptest::Reply reply;
            reply.kind = httptest::Reply::kStall;
            reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{";
            return reply;
        }));
        if (!server->Start()) abort();
    }
    std::string user;
    std::unique_ptr<httptest::Server> server;
};

World& Shared() {
    static World* world = new World();
    return *world;
}

// A fixed amount of main-thread work standing for the rest of a frame (a spin on the clock would
// hide a stall behind its own waiting).
double g_work_sink = 0;
long g_work_rounds = 0;
void OtherWork() {
    double x = g_work_sink;
    for (long i = 0; i < g_work_rounds; ++i) x = x * 0.999999 + 1.0;
    g_work_sink = x;
}
void CalibrateWork() {
    if (g_work_rounds) return;
    g_work_rounds = 1000000;
    std::vector<double> samples;
    for (int i = 0; i < 9; ++i) {
        Clock::time_point start = Clock::now();
        OtherWork();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    g_work_rounds = (long)(g_work_rounds * kOtherWorkMs / samples[4]);
}

struct FrameTimes {
    std::vector<double> frame_ms, news_ms;
    double Median() {
        std::vector<double> sorted = frame_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double P99() {
        std::vector<double> sorted = frame_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    }
    double Longest() const { return frame_ms.empty() ? 0 : *std::max_element(frame_ms.begin(), frame_ms.end()); }
    double LongestNews() const { return news_ms.empty() ? 0 : *std::max_element(news_ms.begin(), news_ms.end()); }
};

double g_quiet_median_ms = 0;

void RunFrames(benchmark::State& state, bool stalled) {
    World& world = Shared();
    CalibrateWork();
    NewsFetcher& news = NewsFetcher::Get();
    news.ResetForTests();
    news.SetHooksForTests(&kHooks);  // the reset puts the game's hooks back
    g_endpoint = stalled ? world.server->Url("/news") : "";
    news.Start(1228, 576);
    if (stalled) {
        for (int i = 0; i < 200 && !news.IsFetching(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!news.IsFetching()) state.SkipWithError("no fetch is running");
    }
    FrameTimes times;
    int fetching = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        news.Update(1.0f / 60.0f);
        news.Refresh();
        benchmark::DoNotOptimize(news.HasPendingNews());
        news.ShowNews("Before_KvornMetagame");
        Clock::time_point news_done = Clock::now();
        OtherWork();
        Clock::time_point end = Clock::now();
        fetching += news.IsFetching() ? 1 : 0;
        times.news_ms.push_back(std::chrono::duration<double, std::milli>(news_done - start).count());
        times.frame_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    Clock::time_point stop = Clock::now();
    news.ResetForTests();
    const double shutdown_ms = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
    state.counters["median_ms"] = times.Median();
    state.counters["longest_ms"] = times.Longest();
    // The longest frame on a shared machine is often another process's time slice: the 99th
    // percentile and the news calls' own longest tell the stall's share.
    state.counters["p99_ms"] = times.P99();
    state.counters["longest_news_ms"] = times.LongestNews();
    if (stalled) {
        state.counters["fetching_frames"] = fetching;
        state.counters["shutdown_ms"] = shutdown_ms;
        if (g_quiet_median_ms > 0) {
            state.counters["longest_to_quiet_median"] = times.Longest() / g_quiet_median_ms;
            state.counters["p99_to_quiet_median"] = times.P99() / g_quiet_median_ms;
        }
    } else {
        g_quiet_median_ms = times.Median();
    }
}

void BM_FramesQuiet(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_FramesQuiet)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FramesWhileAFetchStalls(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_FramesWhileAFetchStalls)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- The copy ----

const size_t kCopyBytes = 64u << 20;
double g_plain_bytes_per_second = 0;
double g_synced_bytes_per_second = 0;

std::string Source() {
    World& world = Shared();
    const std::string path = world.user + "/copy-source.bin";
    FILE* probe = fopen(path.c_str(), "rb");
    if (probe) {
        fclose(probe);
        return path;
    }
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) abort();
    std::vector<unsigned char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = (unsigned char)(i * 131 + 7);
    for (size_t written = 0; written < kCopyBytes; written += block.size()) fwrite(block.data(), 1, block.size(), out);
    fclose(out);
    return path;
}

// The plain loop; with `synced` it also makes the copy durable before closing it (fsync), as the
// replacing open does before it renames the copy into place.
void PlainCopy(benchmark::State& state, bool synced) {
    const std::string source = Source();
    const std::string target = Shared().user + "/copy-plain.bin";
    char buffer[4096];
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        FILE* in = fopen(source.c_str(), "rb");
        FILE* out = fopen(target.c_str(), "wb");
        if (!in || !out) abort();
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
            if (fwrite(buffer, 1, got, out) != got) abort();
        if (synced && (fflush(out) != 0 || fsync(fileno(out)) != 0)) abort();
        fclose(in);
        fclose(out);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds > 0)
        (synced ? g_synced_bytes_per_second : g_plain_bytes_per_second) =
            (double)state.iterations() * kCopyBytes / seconds;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kCopyBytes);
    remove(target.c_str());
}

void BM_PlainCopyLoop(benchmark::State& state) { PlainCopy(state, false); }
BENCHMARK(BM_PlainCopyLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainCopyLoopSynced(benchmark::State& state) { PlainCopy(state, true); }
BENCHMARK(BM_PlainCopyLoopSynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VQCopyFile(benchmark::State& state) {
    Source();
    Clock::time_point start = Clock::now();
    for (auto _ : state)
        if (!VQ_CopyFile("user://copy-source.bin", "user://copy-target.bin")) state.SkipWithError("the copy failed");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kCopyBytes);
    VQ_FileSystem_DeleteFile("user://copy-target.bin");
    if (g_plain_bytes_per_second > 0 && seconds > 0)
        state.counters["throughput_to_plain"] =
            ((double)state.iterations() * kCopyBytes / seconds) / g_plain_bytes_per_second;
    if (g_synced_bytes_per_second > 0 && seconds > 0)
        state.counters["throughput_to_synced"] =
            ((double)state.iterations() * kCopyBytes / seconds) / g_synced_bytes_per_second;
}
BENCHMARK(BM_VQCopyFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
