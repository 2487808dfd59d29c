// Side by side: a stage step with 50 fire and gas patches among 200 combat actors and 300 credits
// (100 of them drawn by a target circling among them), against a loop written here doing the same
// work on plain arrays: each patch's damage round against every actor every 0.1 s, the burning it
// sets, the items' spin and the drawn items' flight towards the target. And the same stage with a
// plain do-nothing AI in place of every behaviour, for the cost of the step itself.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "data/DataManager.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundTile.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const float kDt = 1.0f / 60.0f;
const int kActors = 200, kPatches = 50, kItems = 300, kDrawn = 100;
const float kPatchRadius = 100.0f;
const float kTargetCentre[2] = {1500.0f, 600.0f};
const float kTargetCircle = 60.0f;

// The baseline: a do-nothing AI that keeps the flags of the behaviour it stands in for.
class PlainAI : public ActorAI {
public:
    PlainAI() : ActorAI("BenchPlainPickup") {}
    void CreateState(Actor* actor) override {}
    void Update(Actor* actor, ActorControls* controls, float dt) override { actor->actionTimer += dt; }
};

// The game's settings store answers as the game does: a name look-up, then the text read as a number.
class SettingsGame : public CindervaleGameInterface {
public:
    SettingsGame() {
        DMDatabase* database = DataManager::GetDatabase("game_settings.xml");
        DMArray* array = database ? database->GetArray("MISC_SETTINGS") : nullptr;
        for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
            DMNode* node = array->GetNodeByIndex(i);
            if (node && node->id) store.SetString(node->id, node->GetValue("value"));
        }
        if (database) DataManager::ReleaseDatabase(database);
    }
    float GetGameSetting(const char* name, float fallback) override {
        KeyValueString* value = store.FindString(name);
        const char* text = value ? value->value.Get() : nullptr;
        if (!text || !*text) return fallback;
        char* end = nullptr;
        const double number = strtod(text, &end);
        return end != text && isfinite(number) ? (float)number : fallback;
    }
    KeyValueStore store;
};

void StartWorld() {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    if (!ActorAI::FindByName("BenchPlainPickup")) ActorAI::Register(new PlainAI());
    // The patches last the whole run.
    for (const char* type : {"actors/fire.xml", "actors/gas.xml"})
        if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(ActorType::Get(type, 1)))
            a->max_time_alive = 1.0e9f;
}

// Where everything stands: the actors on a 20 × 10 grid 60 apart, a patch in every other cell of a
// 10 × 5 grid over them, the free items in rows beside them and the drawn ones on a ring of 40 to
// 140 around the target's circle.
void ActorAt(int i, float out[3]) {
    out[0] = 120.0f + 60.0f * (float)(i % 20);
    out[1] = 120.0f + 60.0f * (float)(i / 20);
    out[2] = 0.0f;
}
void PatchAt(int i, float out[3]) {
    out[0] = 150.0f + 120.0f * (float)(i % 10);
    out[1] = 150.0f + 120.0f * (float)(i / 10);
    out[2] = 0.0f;
}
void ItemAt(int i, float out[3]) {
    if (i < kDrawn) {
        const float angle = 6.2831853f * (float)i / (float)kDrawn;
        const float reach = 40.0f + (float)(i % 11) * 10.0f;
        out[0] = kTargetCentre[0] + reach * cosf(angle);
        out[1] = kTargetCentre[1] + reach * sinf(angle);
    } else {
        out[0] = 120.0f + 45.0f * (float)((i - kDrawn) % 40);
        out[1] = 900.0f + 45.0f * (float)((i - kDrawn) / 40);
    }
    out[2] = 0.0f;
}
// The target's place after the step-th step.
void TargetAt(long step, float out[3]) {
    const float a = 2.0f * (float)step * kDt;
    out[0] = kTargetCentre[0] + kTargetCircle * cosf(a);
    out[1] = kTargetCentre[1] + kTargetCircle * sinf(a);
    out[2] = 0.0f;
}

void MoveTo(Actor* actor, const float at[3]) {
    TransformNode& node = actor->transform.node;
    for (int k = 0; k < 3; ++k) node.position[k] = at[k];
    node.UpdateWorldMatrix();
    actor->OnTransformChanged();
}

Actor* Place(Stage* stage, const char* type, const float at[3], ActorAI* plain) {
    Actor* actor = stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
    if (actor && plain) {
        const uint32_t flags = actor->flags;
        actor->parameters.ai->DestroyState(actor);
        actor->parameters.ai = plain;
        plain->CreateState(actor);
        actor->flags = flags;
    }
    return actor;
}

void StepStage(benchmark::State& state, bool plain) {
    StartWorld();
    srand(1);
    static SettingsGame game;
    g_cindervale_game = &game;
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(40, 40, 60);
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 40 * 40; ++i) stage->cells[i].tile.tile = tile;
    stage->active = true;
    ActorAI* baseline = plain ? ActorAI::FindByName("BenchPlainPickup") : nullptr;
    float at[3];
    for (int i = 0; i < kActors; ++i) {
        ActorAt(i, at);
        if (Actor* a = Place(stage, "actors/test/player-dummy.xml", at, nullptr))
            a->hitPoints = 1.0e6f;  // the run does not kill them
    }
    TargetAt(0, at);
    Actor* target = Place(stage, "actors/test/player-dummy.xml", at, nullptr);
    MarkAsPlayer(target);
    for (int i = 0; i < kPatches; ++i) {
        PatchAt(i, at);
        if (Actor* p = Place(stage, i % 2 ? "actors/gas.xml" : "actors/fire.xml", at, baseline))
            p->parameters.aggro_radius = kPatchRadius;
    }
    for (int i = 0; i < kItems; ++i) {
        ItemAt(i, at);
        Actor* item = Place(stage, "actors/test/credits.xml", at, baseline);
        if (item && i < kDrawn) item->targetHandle.Set(target);
    }
    stage->StartGame();
    long step = 0;
    for (auto _ : state) {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        TargetAt(++step, at);
        MoveTo(target, at);
        stage->Step(kDt);
    }
    // That the work was done: victims burning or hurt, items in flight.
    int burning = 0, hurt = 0, flying = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
        const CindervaleAIState* s = a->GetCindervaleState();
        if (s && s->burnTime > 0.0f) ++burning;
        if (a->hitPoints < 1.0e6f && a->hitPoints > 1.0e5f) ++hurt;
        if (a->velocity[0] != 0.0f || a->velocity[1] != 0.0f) ++flying;
    }
    state.counters["actors"] = stage->GetNumberOfActors();
    state.counters["burning"] = burning;
    state.counters["hurt"] = hurt;
    state.counters["moving"] = flying;
    Stage::Destroy();
    g_cindervale_game = nullptr;
}

void BM_PatchesPickupsStep(benchmark::State& state) { StepStage(state, false); }
void BM_PlainStep(benchmark::State& state) { StepStage(state, true); }

// The same work on plain arrays.
struct Body {
    float p[3], v[3];
    float hitPoints, burnTime, burnRate, angle, phase;
    bool player;
};

void BM_BruteForce(benchmark::State& state) {
    StartWorld();
    static SettingsGame game;
    std::vector<Body> actors((size_t)kActors), patches((size_t)kPatches), items((size_t)kItems);
    for (int i = 0; i < kActors; ++i) {
        ActorAt(i, actors[(size_t)i].p);
        actors[(size_t)i].hitPoints = 1.0e6f;
    }
    for (int i = 0; i < kPatches; ++i) PatchAt(i, patches[(size_t)i].p);
    for (int i = 0; i < kItems; ++i) {
        ItemAt(i, items[(size_t)i].p);
        items[(size_t)i].phase = 0.01f * (float)i;
    }
    float tick = 0.0f;
    long step = 0;
    float target[3];
    for (auto _ : state) {
        TargetAt(++step, target);
        tick += kDt;
        if (tick >= 0.1f) {
            const float rate = game.GetGameSetting("FIRE_DAMAGE_PER_SECOND_AGAINST_ENEMIES", 20.0f);
            const float duration = game.GetGameSetting("FIRE_DAMAGE_DURATION_AGAINST_ENEMIES", 2.0f);
            for (int i = 0; i < kPatches; ++i) {
                const Body& patch = patches[(size_t)i];
                for (Body& victim : actors) {
                    const float dx = victim.p[0] - patch.p[0], dy = victim.p[1] - patch.p[1];
                    if (dx * dx + dy * dy > kPatchRadius * kPatchRadius) continue;
                    if (i % 2) {
                        victim.hitPoints -= 10.0f * tick;
                    } else {
                        victim.burnRate = rate;
                        victim.burnTime = duration;
                    }
                }
            }
            tick = 0.0f;
        }
        for (Body& victim : actors)
            if (victim.burnTime > 0.0f) {
                victim.hitPoints -= victim.burnRate * kDt;
                victim.burnTime = fmaxf(victim.burnTime - kDt, 0.0f);
            }
        for (int i = 0; i < kItems; ++i) {
            Body& item = items[(size_t)i];
            item.phase += kDt;
            if (item.phase > 6.2831853f) item.phase -= 6.2831853f;
            item.angle = 2.0f * item.phase;
            if (i >= kDrawn) continue;
            float d[3] = {target[0] - item.p[0], target[1] - item.p[1], target[2] - 80.0f - item.p[2]};
            const float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (distance < 10.0f) d[2] = 0.0f;
            const float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (distance > 1.0f && distance < 150.0f && length > 1e-6f) {
                const float speed = 700.0f * (0.5f + 0.005f * distance) / length;
                for (int k = 0; k < 3; ++k) item.v[k] = d[k] * speed;
            } else {
                item.v[0] = item.v[1] = item.v[2] = 0.0f;
            }
            for (int k = 0; k < 3; ++k) item.p[k] += item.v[k] * kDt;
        }
        benchmark::DoNotOptimize(actors.data());
        benchmark::DoNotOptimize(items.data());
    }
}

}  // namespace

BENCHMARK(BM_PatchesPickupsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForce)->Unit(benchmark::kMicrosecond);
