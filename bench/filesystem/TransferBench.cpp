// The transfer paths against their plain counterparts, 64 MiB each:
// - a loopback GET through the request service vs a bare libcurl transfer into one block;
// - a zip archive from VQ_WriteZipFile vs minizip at the same (default) level;
// - reading a container of 1000 segments vs one fread of the same file.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zip.h>

#include <random>
#include <string>
#include <vector>

#include "../../tests/filesystem/HttpTestSupport.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/ContainerFile.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/HttpClient.h"
#include "filesystem/ZipWriter.h"

namespace {

const size_t kSize = 64u << 20;
const int kSegments = 1000;

// Callback for nftw in the destructor; a nonzero result from remove() ends the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Words from a small vocabulary: compresses like text, about 3:1.
std::string MakeText(size_t size) {
    static const char* const kWords[] = {"stage",   "actor", "weapon", "door",   "relay", "turret", "civilian",
                                         "mission", "medal", "drone",  "spider", "mine",  "loot",   "script"};
    // The fixed seed gives the same text in every run, so compression figures stay comparable
    // between runs.
    std::mt19937 random(11);
    std::string text;
    // The loop can overshoot by at most 8 characters ("civilian" and a separator added at size -
    // 1), so the string never has to grow again.
    text.reserve(size + 16);
    while (text.size() < size) {
        // The 14 must match the number of words in kWords.
        text += kWords[random() % 14];
        text += (random() % 9 == 0) ? "\n" : " ";
    }
    text.resize(size);
    return text;
}

struct BenchData {
    std::string root;
    std::string body;  // the whole HTTP answer
    std::string text;
    std::string container;  // host path
    // Owned; its handler points into body, so the destructor deletes it before the members go.
    httptest::Server* server = nullptr;

    BenchData() {
        char templ[] = "/tmp/vqfs-transfer-XXXXXX";
        root = mkdtemp(templ);
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        VQFileSystem::Initialize(root.c_str());
        vq_folder_roots_t roots;
        roots.res.Set(root.c_str());
        roots.user.Set((root + "/user").c_str());
        roots.cache.Set((root + "/cache").c_str());
        roots.logs.Set((root + "/logs").c_str());
        VQFileSystem::InitializeUserPaths(&roots);
        VQI_InitializeHttp();

        text = MakeText(kSize);
        // Headers and text are joined once here, so the server has nothing to assemble per
        // request. "Connection: close" makes every GET open a new connection, in both benchmarks.
        body = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\nConnection: close\r\n\r\n" + text;
        server = new httptest::Server([this](const httptest::Request&) {
            httptest::Reply reply;
            // Hands over a pointer, so the handler makes no 64 MiB copy; body must stay unchanged
            // while the server runs.
            reply.shared_bytes = &body;
            return reply;
        });
        server->Start();

        ContainerFile out;
        // Rounds down to 67,108 bytes, so the segments hold 67,108,000 bytes and the last 864 of
        // the text are in none of them.
        size_t piece = kSize / kSegments;
        for (int i = 0; i < kSegments; ++i) {
            out.AddSegment(("segment" + std::to_string(i)).c_str(), text.data() + i * piece, (uint32_t)piece, 0);
        }
        out.Write("user://bench.model");
        container = root + "/user/bench.model";
    }
    ~BenchData() {
        delete server;
        VQFileSystem::Shutdown();
        nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

BenchData& Data() {
    static BenchData data;
    return data;
}

void BM_HttpGet(benchmark::State& state) {
    BenchData& data = Data();
    std::string url = data.server->Url("/big.bin");
    for (auto _ : state) {
        // The response is a new buffer in each iteration and is freed inside the loop, so its
        // allocation and release are part of the time.
        vq_buffer_t* response = nullptr;
        int status = VQ_HttpRequest(VQ_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &response, nullptr);
        if (status != 200 || response->length != kSize) state.SkipWithError("transfer failed");
        VQ_FreeByteBuffer(response);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}
// Wall time, because the CPU time of the benchmark's thread would leave out waiting and work done
// on other threads.
BENCHMARK(BM_HttpGet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The target of one bare transfer: bytes is sized beforehand and used never passes its size.
struct Block {
    std::vector<char> bytes;
    size_t used = 0;
};

size_t AppendToBlock(char* data, size_t size, size_t count, void* user) {
    Block* block = (Block*)user;
    size_t n = size * count;
    // A return value other than n makes libcurl abort the transfer with a write error, so an
    // answer larger than the block fails the benchmark instead of overrunning it.
    if (block->used + n > block->bytes.size()) return 0;
    memcpy(block->bytes.data() + block->used, data, n);
    block->used += n;
    return n;
}

void BM_BareCurlGet(benchmark::State& state) {
    BenchData& data = Data();
    std::string url = data.server->Url("/big.bin");
    for (auto _ : state) {
        Block block;
        // Allocated and zero-filled within the timed loop, so this cost is part of the bare
        // figure.
        block.bytes.resize(kSize);
        // A new handle per iteration, so no connection or other state carries over from the
        // previous transfer.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToBlock);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &block);
        // The size is compared too, since CURLE_OK alone does not tell whether the whole expected
        // text arrived.
        if (curl_easy_perform(curl) != CURLE_OK || block.used != kSize) state.SkipWithError("transfer failed");
        curl_easy_cleanup(curl);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 entries of 1 MiB.
void BM_ZipWrite(benchmark::State& state) {
    BenchData& data = Data();
    std::vector<vq_named_data_t> entries(64);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].name.Format("data/entry%zu.txt", i);
        // Points into the shared text without copying: entry i starts at i * 1,048,576, and the 64
        // entries cover the text exactly.
        entries[i].data = data.text.data() + i * (kSize / 64);
        entries[i].size = (uint32_t)(kSize / 64);
    }
    for (auto _ : state) {
        if (!VQ_WriteZipFile("user://bench.zip", entries.data(), (int)entries.size())) state.SkipWithError("zip");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}
BENCHMARK(BM_ZipWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the same 64 names and slices as BM_ZipWrite, so the two differ only in the writer.
void BM_MinizipWrite(benchmark::State& state) {
    BenchData& data = Data();
    std::string path = data.root + "/user/minizip.zip";
    for (auto _ : state) {
        // APPEND_STATUS_CREATE starts a new archive over the one from the previous iteration
        // instead of adding to it.
        zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        for (size_t i = 0; i < 64; ++i) {
            std::string name = "data/entry" + std::to_string(i) + ".txt";
            // minizip has one entry open at a time, so each is opened, written and closed before
            // the next.
            zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION);
            zipWriteInFileInZip(zip, data.text.data() + i * (kSize / 64), (unsigned)(kSize / 64));
            zipCloseFileInZip(zip);
        }
        if (zipClose(zip, nullptr) != ZIP_OK) state.SkipWithError("minizip");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}
BENCHMARK(BM_MinizipWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContainerRead(benchmark::State& state) {
    // Called for its set-up alone, which writes the container that is read below.
    Data();
    for (auto _ : state) {
        // A new object per iteration, so each one loads the file again, and releasing it is timed
        // as well.
        ContainerFile container;
        if (!container.Read("user://bench.model") || container.SegmentCount() != kSegments) {
            state.SkipWithError("container");
        }
        // Uses the last segment, index 999, so the loaded data counts as needed.
        benchmark::DoNotOptimize(container.Segment(kSegments - 1)->data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SingleFread(benchmark::State& state) {
    BenchData& data = Data();
    for (auto _ : state) {
        FILE* file = fopen(data.container.c_str(), "rb");
        // The size is found by seeking to the end, and the position must go back to the start
        // before the read.
        fseek(file, 0, SEEK_END);
        long size = ftell(file);
        fseek(file, 0, SEEK_SET);
        // malloc leaves the block unfilled, so no time goes into clearing memory that fread then
        // overwrites.
        char* bytes = (char*)malloc((size_t)size);
        if (fread(bytes, 1, (size_t)size, file) != (size_t)size) state.SkipWithError("fread");
        benchmark::DoNotOptimize(bytes);
        free(bytes);
        fclose(file);
    }
    // Both container benchmarks report the nominal 64 MiB per iteration, so their rates compare
    // directly.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}
BENCHMARK(BM_SingleFread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
