// The model viewer's "Vertex #%d" search over 50,000 vertices (none under the pointer, so every
// vertex is walked) beside a plain loop that projects the same vertices to pixels and keeps the
// nearest distance. The ratio of the two is the search's overhead over the projection itself.
#include <benchmark/benchmark.h>

#include <math.h>

#include "editor/screens/ScreenModelViewer.h"
#include "render/Model.h"

namespace {

const int kVertices = 50000;

struct Scene {
    Model model;
    float world[16], view[16], projection[16];
    Scene() {
        ModelSurface* surface = new ModelSurface(&model);
        surface->Allocate(kVertices, 0);
        for (int i = 0; i < kVertices; ++i) {
            // A disc of points in front of the camera, all well away from the pointer corner.
            const float a = (float)i * 0.618034f * 6.2831853f, r = 20.0f + (float)(i % 997) * 0.1f;
            surface->positions[i * 3 + 0] = r * cosf(a);
            surface->positions[i * 3 + 1] = r * sinf(a);
            surface->positions[i * 3 + 2] = (float)(i % 113);
        }
        model.surfaces.push_back(surface);
        const float point[2] = {640, 360}, pan[3] = {0, 0, 0}, angles[3] = {0.3f, 0.1f, 0.2f};
        ScreenModelViewer::BuildPlacement(point, pan, 1.0f, angles, world);
        const float v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 400, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i) view[i] = v[i];
        ScreenModelViewer::BuildProjection(1280, 720, projection);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_VertexPickSearch(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        int found = ScreenModelViewer::FindVertexNear(&s.model, s.world, s.view, s.projection, 1280, 720, -500, -500);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_VertexPickSearch)->Unit(benchmark::kMillisecond);

void Multiply(const float a[16], const float b[16], float out[16]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = sum;
        }
}

void BM_PlainProjectionLoop(benchmark::State& state) {
    Scene& s = TheScene();
    float pv[16], m[16];
    Multiply(s.projection, s.view, pv);
    Multiply(pv, s.world, m);
    const float* positions = s.model.surfaces[0]->positions;
    for (auto _ : state) {
        float nearest = 1e30f;
        for (int i = 0; i < kVertices; ++i) {
            const float* p = positions + i * 3;
            const float w = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
            const float x = ((m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3]) / w * 0.5f + 0.5f) * 1280.0f;
            const float y = (0.5f - (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]) / w * 0.5f) * 720.0f;
            const float d = (x + 500) * (x + 500) + (y + 500) * (y + 500);
            nearest = d < nearest ? d : nearest;
        }
        benchmark::DoNotOptimize(nearest);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainProjectionLoop)->Unit(benchmark::kMillisecond);

}  // namespace
