// The mini-game's frame: GembineBoard::Update and Draw of a 7 x 7 board with every one of its 1,536
// particles alive, on the null renderer, against a plain loop making the same 49 cell, 49 gem and
// 1,536 bitmap draws (goal <= 1.5x, under 0.3 ms). Both sides run in alternating rounds and keep
// their fastest round.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UIBenchTiming.h"
#include "UIBenchWorld.h"
#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "screens/GembineBoard.h"

namespace {

// The board's neighbours stay quiet: nothing to record, nothing to play.
class QuietServices : public GembineServices {
public:
    int32_t GetStatistic(const char*) override { return 0; }
    void SetStatistic(const char*, int32_t) override {}
    void ChangeStatistic(const char*, int32_t) override {}
    void SaveAllProfiles() override {}
    void PlaySound(const char*, float) override {}
    void LogEvent(const char*) override {}
    void SendScreenMessage(const char*, const char*, const char*) override {}
    bool IsDeveloperMode() override { return false; }
};

struct Scene {
    GembineBoard board;
    QuietServices services;
    vq_api_t api;
    vq_graphics_api_t graphics;
};

Scene& Get() {
    static Scene* scene = nullptr;
    if (scene) return *scene;
    std::vector<std::string> files = {"gems/cell.png", "gems/grill.png"};
    for (int i = 0; i < 16; ++i) {
        char name[64];
        snprintf(name, sizeof name, "gems/gem-single-%04d.png", i);
        files.push_back(name);
    }
    UIBench_World(files);
    scene = new Scene();
    memset(&scene->api, 0, sizeof scene->api);
    if (!vq) vq = &scene->api;
    VQ_Graphics_FillTable(&scene->graphics, true);
    vq->graphics = &scene->graphics;
    Gembine::SetServices(&scene->services);
    srand(7);
    GembineBoard& b = scene->board;
    b.LoadBitmaps();
    b.Reset(7, 7, 3, false);
    for (GembineCell& cell : b.cells) cell.kind = &GembineGemKinds()[(size_t)(cell.column % 3)], cell.level = cell.row;
    b.SetLayout(640, 360, 1);
    return *scene;
}

// Every particle alive again (a flash lives 0.75 s; an update of 1/60 s must not empty the pool).
void Refill(GembineBoard& b) {
    while (b.particles.live_count < b.particles.capacity) {
        UIParticle* p = b.particles.NewParticle(b.gem_bitmap, (float)(rand() % 420), (float)(rand() % 420), 100.0f);
        if (b.particles.IsScratch(p)) break;
    }
}

void BoardFrame(GembineBoard& b) {
    b.Update(1.0f / 60.0f);
    b.Draw();
}

// The same draws from stored places: 49 cells, 49 gems and one bitmap per particle.
void PlainFrame(GembineBoard& b) {
    const float angle = 0, scale = 1;
    VQ_Graphics_PushWorldTransform(b.board_transform);
    for (const GembineCell& cell : b.cells) {
        float x = (cell.column + 0.5f) * 60, y = (cell.row + 0.5f) * 60;
        VQ_Graphics_DrawBitmapRS(b.cell_bitmap, &x, &y, &angle, &scale);
    }
    for (const GembineCell& cell : b.cells) {
        float x = (cell.column + 0.5f) * 60, y = (cell.row + 0.5f) * 60;
        VQ_Graphics_SetBitmapFrame(b.gem_bitmap, cell.level);
        VQ_Graphics_DrawBitmapRS(b.gem_bitmap, &x, &y, &angle, &scale);
    }
    for (UIParticle* p = b.particles.live_head.next; p != &b.particles.live_head; p = p->next)
        VQ_Graphics_DrawBitmapRS(b.gem_bitmap, &p->position[0], &p->position[1], &angle, &scale);
    VQ_Graphics_PopWorldTransform();
}

void BM_GembineFrameRatio(benchmark::State& state) {
    Scene& scene = Get();
    UIBenchWorld& world = UIBench_World({});
    GembineBoard& b = scene.board;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          Refill(b);
                                          UIBench_Frame(world, [&] { BoardFrame(b); });
                                      },
                                      3, 20));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              Refill(b);
                                              UIBench_Frame(world, [&] { PlainFrame(b); });
                                          },
                                          3, 20));
        }
    }
    // The particle pool's own share (its update and draw), for where the difference lies.
    double particles = 1e300;
    for (int round = 0; round < 5; ++round)
        particles = std::min(particles, BestNanoseconds(
                                            [&] {
                                                Refill(b);
                                                UIBench_Frame(world, [&] {
                                                    b.particles.Update(1.0f / 60.0f);
                                                    VQ_Graphics_PushWorldTransform(b.board_transform);
                                                    b.particles.Draw();
                                                    VQ_Graphics_PopWorldTransform();
                                                });
                                            },
                                            3, 20));
    state.counters["particles_us_per_frame"] = particles / 1000.0;
    state.counters["live_particles"] = b.particles.live_count;
    state.counters["us_per_frame"] = ours / 1000.0;
    state.counters["plain_us_per_frame"] = theirs / 1000.0;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_GembineFrameRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
