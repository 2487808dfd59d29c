// Reading a large archive entry against plain fread of the same bytes, and existence
// tests through 8 and 64 search paths.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/PakWriter.h"
#include "filesystem/SearchPaths.h"

namespace {

// 268,435,456 bytes, which the 64 KiB chunks below read in 4,096 full reads.
const size_t kEntrySize = 256u << 20;
const size_t kChunk = 64u << 10;

// Callback for nftw: remove() takes files and empty folders alike, and a nonzero result stops the
// walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// One temporary res:// folder for the whole run: big.pak, the same bytes as a plain
// file, and 64 search-path folders.
struct BenchData {
    std::string root;
    std::string plain;
    BenchData() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char templ[] = "/tmp/vqfs-bench-XXXXXX";
        root = mkdtemp(templ);
        std::vector<unsigned char> bytes(kEntrySize);
        // Keeps bits 24 to 31 of the product, so neighbouring bytes differ: index 1 gives 158 and
        // index 2 gives 60.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 2654435761u >> 24);
        PakWriter* w = PakWriter_Open((root + "/big.pak").c_str());
        PakWriter_AddData(w, "blob.bin", bytes.data(), bytes.size(), 0, 0);
        PakWriter_Finish(w);
        plain = root + "/blob.bin";
        FILE* f = fopen(plain.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        // p0 to p62, which together with "last" make the 64 folders of the largest BM_FileExists
        // case; a larger argument needs more folders here.
        for (int i = 0; i < 63; ++i) mkdir((root + "/p" + std::to_string(i)).c_str(), 0700);
        mkdir((root + "/last").c_str(), 0700);
        // Left empty, since only its existence is tested.
        FILE* hit = fopen((root + "/last/hit.txt").c_str(), "wb");
        fclose(hit);
        VQI_CreateEngineMutexes();
        VQFileSystem::Initialize(root.c_str());
    }
    ~BenchData() {
        VQFileSystem::Shutdown();
        // FTW_DEPTH visits a folder's contents before the folder itself, which remove() needs
        // because it fails on a folder that is not empty; FTW_PHYS keeps the walk from following
        // symbolic links.
        nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

// The set-up runs on the first call, which each benchmark makes before its timed loop, and the
// clean-up runs at program exit.
BenchData& Data() {
    static BenchData data;
    return data;
}

void BM_PakEntryRead64K(benchmark::State& state) {
    Data();
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        vq_file_t* f = VQ_FileSystem_OpenFile("res://big/blob.bin", "r");
        size_t total = 0;
        uint32_t n;
        while ((n = VQ_FileSystem_ReadFile(buffer.data(), (uint32_t)kChunk, f)) > 0) total += n;
        VQ_FileSystem_CloseFile(f);
        // Without this check a read that ended early would look like a fast one.
        if (total != kEntrySize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kEntrySize);
}
BENCHMARK(BM_PakEntryRead64K)->Unit(benchmark::kMillisecond);

void BM_PlainFread64K(benchmark::State& state) {
    const std::string& plain = Data().plain;
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        FILE* f = fopen(plain.c_str(), "rb");
        size_t total = 0;
        size_t n;
        while ((n = fread(buffer.data(), 1, kChunk, f)) > 0) total += n;
        fclose(f);
        if (total != kEntrySize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kEntrySize);
}
BENCHMARK(BM_PlainFread64K)->Unit(benchmark::kMillisecond);

// Arguments: number of search paths, 1 = the file is in the last one, 0 = nowhere.
void BM_FileExists(benchmark::State& state) {
    Data();
    int paths = (int)state.range(0);
    bool hit = state.range(1) != 0;
    // The library may call this function several times, for each argument pair and while it
    // settles the iteration count, so the search paths are set up anew on each call.
    VQFileSystem::Initialize(Data().root.c_str());
    // One fewer than asked for, as "last" completes the count: 8 gives p0 to p6 and then "last".
    for (int i = 0; i < paths - 1; ++i) AddSearchPath(("res://p" + std::to_string(i)).c_str(), 0, 0);
    AddSearchPath("res://last", 0, 0);  // the only folder holding hit.txt
    const char* name = hit ? "hit.txt" : "miss.txt";
    for (auto _ : state) {
        int found = VQ_FileSystem_FileExists(name);
        if (found != (hit ? 1 : 0)) state.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FileExists)->Args({8, 1})->Args({8, 0})->Args({64, 1})->Args({64, 0});

}  // namespace
