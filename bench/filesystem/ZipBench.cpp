// A zip archive of 4,000 small entries (64 to 1,087 bytes of text each) from VQ_WriteZipFile,
// side by side with Python's zipfile writing the same entries under the same names, deflated at
// the same (default) level, and stored (zipfile's default) for reference. Python runs once per
// iteration through `python3 -c` and times only its writing, so its start-up is not counted
// (manual time).

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "../../tests/filesystem/fuzz/FuzzFileSystem.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/ZipWriter.h"

namespace {

const int kEntries = 4000;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Words from a small vocabulary, so each entry compresses like a small text file.
std::string MakeText(std::mt19937* random, size_t size) {
    static const char* const kWords[] = {"stage",   "actor", "weapon", "door",   "relay", "turret", "civilian",
                                         "mission", "medal", "drone",  "spider", "mine",  "loot",   "script"};
    std::string text;
    while (text.size() < size) {
        text += kWords[(*random)() % 14];
        text += ((*random)() % 9 == 0) ? "\n" : " ";
    }
    text.resize(size);
    return text;
}

struct SmallEntries {
    std::string root;
    std::vector<std::string> names;
    std::vector<std::string> texts;
    std::vector<vq_named_data_t> entries;
    std::string blob;   // host file: every text, one after the other
    std::string sizes;  // host file: one size a line
    std::string script;

    SmallEntries() {
        const std::string& cache = fuzzfs::SetUpFileSystems();
        root = cache.substr(0, cache.rfind('/'));

        std::mt19937 random(5);
        entries.resize(kEntries);
        std::string all, lines;
        for (int i = 0; i < kEntries; ++i) {
            texts.push_back(MakeText(&random, 64 + random() % 1024));
            names.push_back("data/entry" + std::to_string(i) + ".txt");
            all += texts.back();
            lines += std::to_string(texts.back().size()) + "\n";
        }
        for (int i = 0; i < kEntries; ++i) {
            entries[i].name.Set(names[i].c_str());
            entries[i].data = texts[i].data();
            entries[i].size = (uint32_t)texts[i].size();
        }
        blob = root + "/entries.bin";
        sizes = root + "/sizes.txt";
        FILE* f = fopen(blob.c_str(), "wb");
        fwrite(all.data(), 1, all.size(), f);
        fclose(f);
        f = fopen(sizes.c_str(), "wb");
        fwrite(lines.data(), 1, lines.size(), f);
        fclose(f);
        // The same names and bytes, read before the clock starts.
        script =
            "import sys, time, zipfile\n"
            "blob = open(sys.argv[1], 'rb').read()\n"
            "sizes = [int(n) for n in open(sys.argv[2]).read().split()]\n"
            "parts, at = [], 0\n"
            "for i, n in enumerate(sizes):\n"
            "    parts.append(('data/entry%d.txt' % i, blob[at:at + n]))\n"
            "    at += n\n"
            "start = time.perf_counter()\n"
            "with zipfile.ZipFile(sys.argv[3], 'w', int(sys.argv[4])) as z:\n"
            "    for name, data in parts:\n"
            "        z.writestr(name, data)\n"
            "print(time.perf_counter() - start)\n";
    }
    ~SmallEntries() {
        VQFileSystem::Shutdown();
        nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

SmallEntries& Data() {
    static SmallEntries data;
    return data;
}

void BM_ZipWriteSmallEntries(benchmark::State& state) {
    SmallEntries& data = Data();
    for (auto _ : state) {
        if (!VQ_WriteZipFile("user://small.zip", data.entries.data(), kEntries)) state.SkipWithError("zip");
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kEntries);
}
BENCHMARK(BM_ZipWriteSmallEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void BM_PythonZipfileSmallEntries(benchmark::State& state) {
    SmallEntries& data = Data();
    std::string command = "python3 -c " + Quoted(data.script) + " " + Quoted(data.blob) + " " + Quoted(data.sizes) +
                          " " + Quoted(data.root + "/user/python.zip") + " " + std::to_string(state.range(0));
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = -1;
        if (!pipe || fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
        if (pipe && pclose(pipe) != 0) seconds = -1;
        if (seconds < 0) {
            state.SkipWithError("python3 zipfile");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kEntries);
}
// 8: deflated, the same work as ours; 0: stored, zipfile's default, for reference (no compression).
BENCHMARK(BM_PythonZipfileSmallEntries)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
