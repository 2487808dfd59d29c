// Reading a 100,000-triangle OBJ with vqmodel's reader, side by side with the least any reader must
// do: fread the file and strtof every number on it. The ratio of the two is the reader's speed
// against that floor (the goal is at least half of it).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ModelTool.h"

namespace {

// A grid of 224 x 224 quads (100,352 triangles) with texture coordinates and normals, written once.
const std::string& ObjFile() {
    static std::string path;
    if (!path.empty()) return path;
    char pattern[] = "/tmp/vq-bench-objXXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    path = pattern;
    FILE* f = fopen(path.c_str(), "wb");
    const int n = 224;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            const float h = 0.25f * (float)((x * 7 + y * 13) % 17) / 17.0f;
            fprintf(f, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn 0.000000 1.000000 0.000000\n", x * 0.5f, h, y * 0.5f,
                    (float)x / n, (float)y / n);
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, a, a,
                    a, c, c, c, d, d, d);
        }
    fclose(f);
    std::atexit([] { unlink(ObjFile().c_str()); });
    return path;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (!vqmodel::ReadFileBytes(path, &bytes)) abort();
    return bytes;
}

void BM_ObjReader(benchmark::State& state) {
    const std::string& path = ObjFile();
    size_t triangles = 0;
    for (auto _ : state) {
        const std::string bytes = ReadAll(path);
        std::vector<vqmodel::Mesh> meshes;
        vqmodel::Error error;
        if (!vqmodel::ReadObj(bytes.data(), bytes.size(), path, &meshes, &error)) abort();
        triangles = meshes[0].indices.size() / 3;
        benchmark::DoNotOptimize(meshes.data());
    }
    state.counters["triangles"] = (double)triangles;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)ReadAll(path).size());
}
BENCHMARK(BM_ObjReader)->Unit(benchmark::kMillisecond);

// The floor: fread, then strtof every number and strtol every index, keeping nothing.
void BM_FreadStrtofScan(benchmark::State& state) {
    const std::string& path = ObjFile();
    for (auto _ : state) {
        const std::string bytes = ReadAll(path);
        const char* p = bytes.c_str();
        double sum = 0;
        while (*p) {
            if (p[0] == 'f') {
                ++p;
                while (*p && *p != '\n') {
                    char* end;
                    const long v = strtol(p, &end, 10);
                    if (end == p)
                        ++p;
                    else
                        p = end, sum += (double)v;
                }
            } else {
                while (*p && *p != ' ' && *p != '\n') ++p;
                while (*p == ' ') {
                    char* end;
                    sum += strtof(p, &end);
                    p = end;
                }
            }
            if (*p == '\n') ++p;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)ReadAll(path).size());
}
BENCHMARK(BM_FreadStrtofScan)->Unit(benchmark::kMillisecond);

}  // namespace
