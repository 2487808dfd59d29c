// A frame of the HUD's world overlays over 300 enemies on the null renderer, against 300 plain
// bitmap draws from stored values (goal <= 3x), and the HUD's share of a 60 fps frame: once as a
// fight shows them (health bars, shield arcs, stun timers, name tags) and once with health bars only. Both sides
// run in alternating rounds and keep their fastest round.
#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UIBenchTiming.h"
#include "UIBenchWorld.h"
#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "core/vq_api.h"
#include "framework/CindervaleMirefallowListener.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "screens/GameHUD.h"

namespace {

// Size of each of the two enemy lists, not of both together; the placing in Get() spreads one list
// over 30 columns and 10 rows.
const int kActors = 300;

// Holds raw pointers that nothing here frees, and the service tables that the global vq may point
// into, so it has to outlive every draw.
struct Scene {
    std::vector<Actor*> actors;   // a fight: bars, shields, stun timers, names
    std::vector<Actor*> wounded;  // enemies showing only their health bar
    vq_api_t api;
    vq_graphics_api_t graphics;
};

// Builds the scene on the first call and returns the same one afterwards, so both benchmarks share
// it whichever runs first. It is never deleted, which keeps the actors and the graphics table
// valid until the process ends.
Scene& Get() {
    static Scene* scene = nullptr;
    if (scene) return *scene;
    std::vector<std::string> files = {"fonts/small.mft", "fonts/large.mft", "fonts/ammo.mft", "ui/gfx/grey.png"};
    for (const char* name : {"eye_open",
                             "eye_closed",
                             "reload_ammo_icon",
                             "reload_pie",
                             "line",
                             "skull",
                             "target_arrow",
                             "segment",
                             "enemy_health_empty",
                             "enemy_health_full",
                             "grey_filled",
                             "laser",
                             "stun_ring",
                             "reload_empty",
                             "reload_full",
                             "ninepatch",
                             "boss_health_empty",
                             "boss_health_full",
                             "boss_health_marker",
                             "interlace_soft",
                             "ability-meter-empty",
                             "ability-meter-full"})
        files.push_back(std::string("ui/gfx/") + name + ".png");
    files.push_back("aiming_reticles/style_1/dot.png");
    files.push_back("aiming_reticles/style_1/ability.png");
    UIBench_World(files);
    scene = new Scene();
    // The shared bars draw through the engine's service table.
    memset(&scene->api, 0, sizeof scene->api);
    // A table that is already installed stays in place and only its graphics pointer is replaced
    // below; scene->api serves only when there was none.
    if (!vq) vq = &scene->api;
    VQ_Graphics_FillTable(&scene->graphics, true);
    vq->graphics = &scene->graphics;
    GameHUD::LoadResources();
    g_grey_bitmap = VQ_Graphics_LoadBitmap("ui/gfx/grey.png", VQ_CACHE_HW_DATA);
    // Pass 0 fills the wounded list and pass 1 the fight list, with equal places and hit points,
    // so the two differ only in the extras set under rich.
    for (int rich = 0; rich < 2; ++rich) {
        for (int i = 0; i < kActors; ++i) {
            Actor* actor = new Actor();
            CindervaleAIState* state = new CindervaleAIState();
            state->kind = ActorAIState::KIND_CINDERVALE;
            actor->aiState = state;
            actor->parameters.hit_points = 200;
            // Runs from 40 to 189 and then repeats from i = 150, so with a maximum of 200 no enemy
            // is dead or at full health.
            actor->hitPoints = 40.0f + (i % 150);
            // Column i % 30 and row i / 30: i = 47 gives column 17, row 1, so x = 700 and y = 80.
            // The last enemy stands at 1180, 560.
            actor->transform.node.world_position[0] = 20.0f + (i % 30) * 40.0f;
            actor->transform.node.world_position[1] = 20.0f + (i / 30) * 60.0f;
            // The three extras overlap: 100 enemies get a shield, 60 a stun and 75 a name, and
            // those at multiples of 60 carry all three.
            if (rich && i % 3 == 0) {
                state->enhancements.maxShield = 100;
                state->enhancements.shield = 60;
            }
            if (rich && i % 5 == 0) {
                state->stunned = 1;
                state->stunDuration = 2;
                state->stunElapsed = 0.5f;
            }
            if (rich && i % 4 == 0) state->displayName = "Guard";
            (rich ? scene->actors : scene->wounded).push_back(actor);
        }
    }
    return *scene;
}

void HudFrame(const std::vector<Actor*>& actors) {
    for (Actor* actor : actors) GameHUD::DrawActorOverlay(actor);
}

// One plain bitmap draw per actor, at its place.
void PlainFrame(const std::vector<Actor*>& actors) {
    vq_bitmap_t* bitmap = GameHud_Bitmap(kHudEnemyHealthFull);
    const float angle = 0.0f, scale = 0.66f;
    for (Actor* actor : actors) {
        // Local copies, because the draw call takes addresses; the actor's own position stays
        // untouched.
        float x = actor->transform.node.world_position[0], y = actor->transform.node.world_position[1] - 32.0f;
        VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    }
}

// Both sides are timed inside the same UIBench_Frame wrapper, so whatever that costs counts in
// both and pulls the ratio towards 1.
void Ratio(benchmark::State& state, const std::vector<Actor*>& actors) {
    UIBenchWorld& world = UIBench_World({});
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Start values larger than any real timing, so the first round always replaces them.
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds([&] { UIBench_Frame(world, [&] { HudFrame(actors); }); }, 3, 20));
            theirs =
                std::min(theirs, BestNanoseconds([&] { UIBench_Frame(world, [&] { PlainFrame(actors); }); }, 3, 20));
        }
    }
    state.counters["us_per_frame"] = ours / 1000.0;
    state.counters["plain_us_per_frame"] = theirs / 1000.0;
    state.counters["ratio"] = ours / theirs;
    // Nanoseconds over the 16.67 million of one frame: 1,000,000 ns gives 0.06.
    state.counters["share_of_60fps_frame"] = ours / (1e9 / 60.0);
}

// Get() is evaluated before Ratio starts, so building the scene never falls inside a timed round.
void BM_HudOverlaysRatio(benchmark::State& state) { Ratio(state, Get().actors); }
// One iteration is enough, since Ratio repeats and times the rounds itself; more would only
// overwrite the earlier result.
BENCHMARK(BM_HudOverlaysRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HudHealthBarsRatio(benchmark::State& state) { Ratio(state, Get().wounded); }
BENCHMARK(BM_HudHealthBarsRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
