// A frame of the fire-mode selection with 32 weapon tiles on the null renderer (its update, the tile
// refresh and the drawing of every tile) against the same progression reads and one icon draw per
// weapon in a plain loop (goal <= 3x), and the frame's main-thread time (goal <= 8 ms). A third side,
// the plain loop that also draws each tile's line of text and a bought tile's dots, tells the
// screen's own overhead apart from the cost of text (ratio_with_texts). The sides run in
// alternating rounds and keep their fastest.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UIBenchTiming.h"
#include "UIBenchWorld.h"
#include "actors/WeaponType.h"
#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornSelectFiremode.h"
#include "screens/MetagameServices.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"

namespace {

const int kWeapons = 32;

struct Scene {
    KvornSelectFiremode* screen = nullptr;
    std::vector<std::string> ids;
    std::vector<WeaponType*> weapons;
    vq_api_t api;
    vq_graphics_api_t graphics;
};

void WriteFile(const std::string& path, const std::string& text) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0) abort();
    FILE* file = fopen(path.c_str(), "w");
    if (!file) abort();
    fputs(text.c_str(), file);
    fclose(file);
}

Scene& Get() {
    static Scene* scene = nullptr;
    if (scene) return *scene;
    UIBenchWorld& world =
        UIBench_World({"kvorn/weapon-icons/smg.png", "ui/gfx/lock.png", "fonts/medium.mft",
                       "ui/gfx/kvorn/upgrade-dot-small-empty.png", "ui/gfx/kvorn/upgrade-dot-small-filled.png"});
    scene = new Scene();
    memset(&scene->api, 0, sizeof scene->api);
    if (!vq) vq = &scene->api;
    VQ_Graphics_FillTable(&scene->graphics, true);
    vq->graphics = &scene->graphics;
    // 32 weapons of three rarities, every second one bought.
    std::string nodes;
    for (int i = 0; i < kWeapons; ++i) {
        const std::string id = "weapons/bench-" + std::to_string(i) + ".xml";
        WriteFile(world.res + "/" + id,
                  "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" name=\"Bench\" "
                  "bm_icon=\"kvorn/weapon-icons/smg.png\" rarity=\"" +
                      std::to_string(1 + i % 3) + "\" damage=\"8\" clip_size=\"30\" /></array></root>");
        nodes += "<node id=\"" + id + "\" upgrade_levels=\"3\" purchase_cost=\"900\" medal_requirement=\"" +
                 std::to_string(i % 2 ? 0 : 99) + "\" />";
        scene->ids.push_back(id);
    }
    WriteFile(world.res + "/kvorn/weapons.xml",
              "<?xml version=\"1.0\"?><root><array id=\"WEAPONS\">" + nodes + "</array></root>");
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int i = 0; i < kWeapons; i += 2) meta.SetWeaponPurchased(scene->ids[i].c_str(), true);
    scene->screen = new KvornSelectFiremode();
    scene->screen->ui_set = new UISet();
    for (int i = 0; i < kWeapons; ++i) {
        UIComp* tile = new UICompButton();
        tile->kind = UICOMP_BUTTON;
        tile->name.Set(("Weapon_" + std::to_string(i)).c_str());
        tile->custom_draw = true;
        tile->width = 150;
        tile->height = 190;
        scene->screen->ui_set->Add(tile);
    }
    const char* const bitmaps[5] = {
        "ui/gfx/kvorn/upgrade-dot-small-empty.png", "ui/gfx/kvorn/upgrade-dot-small-filled.png",
        "ui/gfx/kvorn/upgrade-dot-small-empty.png", "ui/gfx/kvorn/upgrade-dot-small-filled.png", "ui/gfx/lock.png"};
    for (int i = 0; i < 5; ++i) scene->screen->bitmaps[i] = VQ_Graphics_LoadBitmap(bitmaps[i], VQ_CACHE_HW_DATA);
    scene->screen->BuildEntries();
    if ((int)scene->screen->entries.size() != kWeapons) abort();
    for (FiremodeEntry& entry : scene->screen->entries) scene->weapons.push_back(entry.weapon);
    scene->screen->shown = scene->weapons[0];
    return *scene;
}

// The same progression reads a tile refresh makes, and one icon draw per weapon.
void PlainFrame(Scene& scene) {
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    int sum = 0;
    for (const std::string& id : scene.ids) {
        sum += meta.GetWeaponUpgradeLevel(id.c_str());
        sum += meta.GetWeaponMaxUpgradeLevel(id.c_str());
        sum += meta.IsWeaponPurchased(id.c_str());
    }
    benchmark::DoNotOptimize(sum);
    const float angle = 0.0f, scale = 0.8f;
    for (int i = 0; i < kWeapons; ++i) {
        float x = 75.0f + (i % 8) * 150.0f, y = 95.0f + (i / 8) * 190.0f;
        if (scene.weapons[i]->icon) VQ_Graphics_DrawBitmapRS(scene.weapons[i]->icon, &x, &y, &angle, &scale);
    }
}

// The plain frame and what a tile draws besides its icon: its one line of text in the UI font (the
// name of a bought weapon, else the price) and a bought tile's upgrade dots.
void PlainFrameWithTexts(Scene& scene) {
    PlainFrame(scene);
    vq_font_t* font = Metagame::UIFont();
    const float angle = 0.0f, scale = 0.85f;
    for (int i = 0; i < kWeapons; ++i) {
        const FiremodeEntry& entry = scene.screen->entries[i];
        float x = 75.0f + (i % 8) * 150.0f, y = 180.0f + (i / 8) * 190.0f;
        if (font)
            VQ_Graphics_DrawText(font, &x, &y, "%s",
                                 entry.purchased ? MetaText::Translated(entry.weapon->displayName.Get()).c_str()
                                                 : KvornGame::FormatCredits(entry.purchase_cost).c_str());
        if (!entry.purchased) continue;
        for (int d = 0; d < entry.max_level; ++d) {
            float dx = x + 12.0f * (float)(d - 1), dy = y - 30.0f;
            vq_bitmap_t* dot = scene.screen->bitmaps[d < entry.upgrade_level ? 1 : 0];
            if (dot) VQ_Graphics_DrawBitmapRS(dot, &dx, &dy, &angle, &scale);
        }
    }
}

void BM_FiremodeScreenRatio(benchmark::State& state) {
    Scene& scene = Get();
    UIBenchWorld& world = UIBench_World({});
    double ours = 0, theirs = 0, with_texts = 0;
    for (auto _ : state) {
        ours = theirs = with_texts = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          UIBench_Frame(world, [&] {
                                              scene.screen->OnUpdate(1.0f / 60.0f);
                                              scene.screen->RefreshTiles();
                                              scene.screen->OnDraw(1.0f / 60.0f);
                                          });
                                      },
                                      3, 5));
            theirs = std::min(theirs, BestNanoseconds([&] { UIBench_Frame(world, [&] { PlainFrame(scene); }); }, 3, 5));
            with_texts = std::min(
                with_texts, BestNanoseconds([&] { UIBench_Frame(world, [&] { PlainFrameWithTexts(scene); }); }, 3, 5));
        }
    }
    state.counters["frame_ms"] = ours / 1e6;
    state.counters["plain_ms"] = theirs / 1e6;
    state.counters["ratio"] = ours / theirs;
    state.counters["plain_texts_ms"] = with_texts / 1e6;
    state.counters["ratio_with_texts"] = ours / with_texts;
}
BENCHMARK(BM_FiremodeScreenRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
