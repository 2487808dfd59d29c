// Entering a 200-cell enhancement grid plus one frame of it (update and draw) on the null renderer,
// against the same profile reads and bitmap draws in a plain loop (goal <= 3x), and the entering
// alone (goal <= 5 ms). Both sides read one active profile that holds the entries (a third bought,
// a third seen): without one every read answers at once and the loop measures nothing. Both sides
// run in alternating rounds and keep their fastest.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UIBenchTiming.h"
#include "UIBenchWorld.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "core/vq_api.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornSelectEnhancementsGrid.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"

namespace {

const int kCells = 200;

struct Scene {
    KvornSelectEnhancementsGrid* grid = nullptr;
    vq_bitmap_t* icon = nullptr;
    vq_bitmap_t* lock = nullptr;
    std::vector<std::string> ids;
    std::vector<int> requirements;
    vq_api_t api;
    vq_graphics_api_t graphics;
};

Scene& Get() {
    static Scene* scene = nullptr;
    if (scene) return *scene;
    UIBenchWorld& world = UIBench_World({"ui/gfx/lock.png", "ui/gfx/plus.png", "fonts/small.mft"});
    scene = new Scene();
    memset(&scene->api, 0, sizeof scene->api);
    if (!vq) vq = &scene->api;
    VQ_Graphics_FillTable(&scene->graphics, true);
    vq->graphics = &scene->graphics;
    scene->icon = VQ_Graphics_LoadBitmap("ui/gfx/lock.png", VQ_CACHE_HW_DATA);
    // A catalogue of 200 body enhancements, in the data file and in the catalogue.
    std::string nodes;
    for (int i = 0; i < kCells; ++i) {
        const std::string id = "BENCH_" + std::to_string(i);
        nodes += "<node id=\"" + id + "\" category=\"BODY\" />";
        Enhancement* e = new Enhancement();
        e->id.Set(id.c_str());
        e->category.Set("BODY");
        e->medal_requirement = i % 3;
        scene->requirements.push_back(i % 3);
        e->icon = scene->icon;
        EnhancementManager::AddEnhancement(e);
        scene->ids.push_back(id);
    }
    const std::string folder = world.res + "/enhancements";
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0) abort();
    FILE* file = fopen((folder + "/enhancements.xml").c_str(), "w");
    if (!file) abort();
    fprintf(file, "<?xml version=\"1.0\"?><root><array id=\"ENHANCEMENTS\">%s</array></root>", nodes.c_str());
    fclose(file);
    // The active profile the entering reads: a third of the entries bought, a third seen.
    ProfileManager::SetFolder("mem://bench-grid-profiles");
    if (!ProfileManager::GetActiveProfile() && !ProfileManager::CreateProfileAtIndex(0)) abort();
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int i = 0; i < kCells; ++i) {
        if (i % 3 == 0) meta.SetEnhancementPurchased(scene->ids[i].c_str(), true);
        if (i % 3 == 1) meta.SetEnhancementAcknowledged(scene->ids[i].c_str(), true);
    }
    scene->lock = VQ_Graphics_LoadBitmap("ui/gfx/lock.png", VQ_CACHE_HW_DATA);
    scene->grid = new KvornSelectEnhancementsGrid("BenchGrid", nullptr);
    scene->grid->ui_set = new UISet();
    for (int i = 0; i < kCells; ++i) {
        UIComp* cell = new UICompButton();
        cell->kind = UICOMP_BUTTON;
        cell->name.Set(("Enhancement_" + std::to_string(i)).c_str());
        cell->custom_draw = true;
        scene->grid->ui_set->Add(cell);
    }
    scene->grid->OnEnter();
    if ((int)scene->grid->entries.size() != kCells) abort();
    return *scene;
}

// The profile reads and writes the entering makes (bought, seen twice, the new mark of a seen one
// cleared, the medals)
// and the bitmaps a frame draws per cell (the icon, or the lock above the medals; the badge of an
// unseen one).
void PlainFrame(Scene& scene) {
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    const int medals = meta.GetTotalMedals();
    int seen = 0;
    std::vector<bool> acknowledged(kCells);
    for (int i = 0; i < kCells; ++i) {
        const char* id = scene.ids[i].c_str();
        const bool purchased = meta.IsEnhancementPurchased(id);
        const int requirement = purchased ? 0 : scene.requirements[i];
        acknowledged[i] = medals >= requirement ? meta.IsEnhancementAcknowledged(id) : true;
        if (meta.IsEnhancementAcknowledged(id)) meta.SetFeatureNew(id, false);
        seen += meta.GetDefaultEnhancementCost(i);
    }
    benchmark::DoNotOptimize(seen);
    const float angle = 0.0f, scale = 0.45f, one = 1.0f;
    for (int i = 0; i < kCells; ++i) {
        float x = 40.0f + (i % 20) * 60.0f, y = 40.0f + (i / 20) * 60.0f;
        if (!acknowledged[i]) VQ_Graphics_DrawBitmapRS(scene.lock, &x, &y, &angle, &one);
        VQ_Graphics_DrawBitmapRS(scene.requirements[i] > medals ? scene.lock : scene.icon, &x, &y, &angle, &scale);
    }
}

void BM_EnhancementGridRatio(benchmark::State& state) {
    Scene& scene = Get();
    UIBenchWorld& world = UIBench_World({});
    double ours = 0, theirs = 0, enter = 0;
    for (auto _ : state) {
        ours = theirs = enter = 1e300;
        for (int round = 0; round < 5; ++round) {
            enter = std::min(enter, BestNanoseconds([&] { scene.grid->OnEnter(); }, 3, 5));
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          scene.grid->OnEnter();
                                          UIBench_Frame(world, [&] {
                                              scene.grid->OnUpdate(1.0f / 60.0f);
                                              scene.grid->OnDraw(1.0f / 60.0f);
                                          });
                                      },
                                      3, 5));
            theirs = std::min(theirs, BestNanoseconds([&] { UIBench_Frame(world, [&] { PlainFrame(scene); }); }, 3, 5));
        }
    }
    state.counters["enter_ms"] = enter / 1e6;
    state.counters["enter_and_frame_ms"] = ours / 1e6;
    state.counters["plain_ms"] = theirs / 1e6;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_EnhancementGridRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
