/*
 * Releases enemies one after another from a fixed device until a total is used up, with a limit on
 * how many live at once. Game start reads the level's settings, collects reachable waypoints and
 * works out how early the gate must open. Update then runs one clock that first opens the gate and
 * later calls Spawn. Spawn raises the count of living enemies and a spawn_died command lowers it,
 * so a missing command keeps a place occupied. Hacking switches the device off and on.
 */
#include "ai/ActorAIEnemyGenerator.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/NavigationGrid.h"
#include "actors/SkinnedActorStates.h"
#include "ai/DeviceParameters.h"
#include "core/Log.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

GeneratorState* StateOf(Actor* actor) { return actor ? ActorAIState::AsGeneratorState(actor->aiState) : nullptr; }

// r() of the gameplay generator, rounded to float.
float R() { return (float)((double)rand() / 2147483647.0); }

// The spawn interval: a NaN, infinite or negative one would stop the clock or spawn every update.
float CheckedInterval(Actor* actor, const KeyValueStore* kv) {
    float interval = DeviceParameters::ReadFiniteFloat(actor, kv, "spawn_interval", 10.0f);
    if (interval < 0.0f) {
        DeviceParameters::ReportDevice(actor, "EnemyGenerator", "spawn_interval %g read as 0.", (double)interval);
        interval = 0.0f;
    }
    return interval;
}

// A maximum of 0 is a valid setting and lets nothing spawn, since the first update already finds
// the limit reached.
int NonNegative(const KeyValueStore* kv, const char* name, int fallback) {
    const int value = DeviceParameters::ReadInteger(kv, name, fallback);
    if (value >= 0) return value;
    VQ_Log(1, "EnemyGenerator: %s %d read as 0.", name, value);
    return 0;
}

bool IsLiving(Actor* actor) { return AIHelpers::IsInUseAndAlive(actor); }

}  // namespace

void ActorAIEnemyGenerator::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    actor->awake = true;
    actor->actionTimer = 0.0f;
    actor->actionFlag = 0;
    actor->actionData = 0;
    // Any state already present is discarded, so each call starts with fresh counters.
    delete actor->aiState;
    actor->aiState = new GeneratorState();
    KeyValueStore* kv = actor->key_values;
    // These defaults are given again where OnGameStart reads the values; change both together.
    DeviceParameters::DeclareBoolean(kv, "invisible", false);
    DeviceParameters::DeclareInteger(kv, "max_spawns_total", 20);
    DeviceParameters::DeclareInteger(kv, "max_living_spawns", 5);
    DeviceParameters::DeclareFloat(kv, "spawn_interval", 10.0f);
    DeviceParameters::DeclareBoolean(kv, "indestructible", false);
    DeviceParameters::DeclareBoolean(kv, "start_automatically", true);
    DeviceParameters::DeclareString(kv, "actor_to_spawn", kDefaultSpawn);
    DeviceParameters::DeclareBoolean(kv, "force_spawning_when_invisible", false);
    DeviceParameters::DeclareBoolean(kv, "force_chase", false);
}

void ActorAIEnemyGenerator::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete StateOf(actor);
    actor->aiState = nullptr;
}

void ActorAIEnemyGenerator::OnGameStart(Actor* actor) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    // The state is fetched anew, because the base call may have removed the actor or its state.
    GeneratorState* s = StateOf(actor);
    Stage* stage = StageOf(actor);
    if (!self.Get() || !s || !stage) return;
    float home[2];
    actor->transform.node.GetWorldPosition2D(home);
    s->homePosition[0] = home[0];
    s->homePosition[1] = home[1];
    KeyValueStore* kv = actor->key_values;
    const char* type = kv ? kv->GetString("actor_to_spawn", kDefaultSpawn) : kDefaultSpawn;
    s->spawn_type = nullptr;
    if (DeviceParameters::IsAcceptableDataPath(type, ".xml")) {
        s->spawn_type = ActorType::Get(type, 1);
        // A generator that releases generators could multiply without end. With no type left,
        // Spawn returns before it counts anything.
        if (DeviceParameters::IsSpawnerType(s->spawn_type)) {
            DeviceParameters::ReportDevice(actor, "EnemyGenerator",
                                           "actor_to_spawn '%.100s' is itself a spawner; refused.", type);
            s->spawn_type = nullptr;
        }
    } else {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) VQ_Log(1, "EnemyGenerator: actor_to_spawn '%.100s' refused.", type ? type : "");
    }
    s->max_spawns_total = NonNegative(kv, "max_spawns_total", 20);
    s->max_living_spawns = NonNegative(kv, "max_living_spawns", 5);
    s->spawn_interval = CheckedInterval(actor, kv);
    s->invisible = kv && kv->GetBoolean("invisible", false);
    s->force_spawning_when_invisible = kv && kv->GetBoolean("force_spawning_when_invisible", false);
    s->force_chase = kv && kv->GetBoolean("force_chase", false);
    s->spawn_timer = 0.0f;
    s->active = !kv || kv->GetBoolean("start_automatically", true);
    s->is_wall_hatch = actor->type && actor->type->name == kWallHatch;
    const bool invisibleRenderer = actor->type && actor->type->renderer && actor->type->renderer->name == "Invisible";
    // Either sign of invisibility makes the device passable and indestructible, but only the
    // setting, not the renderer, holds back spawning in view of the camera.
    if (s->invisible || invisibleRenderer) {
        actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
        actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    }
    if (kv && kv->GetBoolean("indestructible", false)) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    if (kv) kv->SetBoolean("immune_to_conversion", true);
    const Model* model = actor->modelInstance.model;
    const SkeletonAnimation* opening = actor->type ? actor->type->rendererData.walk_forward_animation : nullptr;
    // The opening animation is the one stored as walking forward. Its length is the lead: 1.5
    // seconds with an interval of 10 opens the gate at 8.5.
    if (model && model->HasBones() && opening && std::isfinite(opening->duration))
        s->open_lead_time = opening->duration;
    s->waypoints.Clear();
    StageObject* markers[kMaxWaypoints];
    const int n = stage->GetMarkersById(markers, kMaxWaypoints, "waypoint");
    nArray<float> path;
    for (int i = 0; i < n; ++i) {
        if (!markers[i]) continue;
        float at[2];
        markers[i]->transform.node.GetWorldPosition2D(at);
        const float dx = at[0] - home[0], dy = at[1] - home[1];
        // The straight distance is tested before the path search, which costs more; the negated
        // test also skips NaN positions.
        if (!(sqrtf(dx * dx + dy * dy) < 600.0f)) continue;
        if (!stage->pathfinder) continue;
        path.Clear();
        stage->pathfinder->FindPath(home, at, s->pathfindingSizeClass, 20, true, &path);
        // A marker without a path is left out, so that no spawn gets a home it cannot walk to.
        // Coordinates are stored in pairs, x then y.
        if (path.Count() == 0) continue;
        s->waypoints.Add(at[0]);
        s->waypoints.Add(at[1]);
    }
    if (stage->pathfinder)
        stage->pathfinder->UpdateConnectionsAround(home, false, actor->cylinderRadius + 2.0f * (float)stage->cell_size);
}

void ActorAIEnemyGenerator::Update(Actor* actor, ActorControls* controls, float dt) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    GeneratorState* s = StateOf(actor);
    Stage* stage = StageOf(actor);
    if (!self.Get() || !s || !stage || !std::isfinite(dt)) return;
    if (s->total_spawns >= s->max_spawns_total) s->active = 0;
    Actor* last = s->last_spawn.Get();
    // Runs before the check for active, so the final enemy still grows to full size after the
    // limit has switched the generator off. From 0.05 at 5 per second this takes 0.19 seconds.
    if (IsLiving(last)) {
        const float scale = last->transform.node.GetWorldScale();
        if (scale < 1.0f) stage->SetObjectScale(last, fminf(scale + 5.0f * dt, 1.0f));
    }
    if (!s->active) return;
    // The clock runs on while the living limit is reached, so it may stand far past the interval
    // until spawn_died sets it back.
    s->spawn_timer += dt;
    if (s->living_spawns >= s->max_living_spawns || s->total_spawns >= s->max_spawns_total) return;
    if (s->spawn_timer > s->spawn_interval - s->open_lead_time && !s->opening && !s->closing) {
        s->gateTime = 0.0f;
        s->opening = 1;
        const CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(actor->type);
        if (a && a->sound) {
            float at[3];
            actor->GetWorldPosition(at);
            stage->PlaySoundAtPosition(a->sound, at, 5, actor, 1.0f, 1.0f);
        }
    }
    if (!(s->spawn_timer > s->spawn_interval)) return;
    float at[3];
    actor->GetWorldPosition(at);
    const bool visible = stage->view_camera.IsPointInView(at);
    // The timer is kept, so an invisible generator releases its enemy as soon as its position
    // leaves the view.
    if (visible && s->invisible && !s->force_spawning_when_invisible) return;
    Spawn(actor, s);
    s->spawn_timer = 0.0f;
}

void ActorAIEnemyGenerator::Spawn(Actor* actor, GeneratorState* s) {
    Stage* stage = StageOf(actor);
    const float a = actor->transform.node.GetWorldAngle();
    float p[3];
    actor->GetWorldPosition(p);
    const float offset = s->is_wall_hatch ? 25.0f : 0.0f;
    // A hatch at (100, 200) with angle 0 puts the enemy at (125, 200) and gives it (160, 200) as
    // home, farther out in front.
    const float at[3] = {p[0] + offset * cosf(a), p[1] + offset * sinf(a), 0.0f};
    Actor* spawn = s->spawn_type ? stage->CreateActor(s->spawn_type, at, 1, a) : nullptr;
    if (!spawn) return;
    spawn->MarkSpawnedAtRunTime();
    if (CindervaleAIState* ss = spawn->GetCindervaleState()) {
        ss->spawner.Set(actor);
        if (s->is_wall_hatch) {
            ss->homePosition[0] = p[0] + 60.0f * cosf(a);
            ss->homePosition[1] = p[1] + 60.0f * sinf(a);
        } else if (s->waypoints.Count() >= 2) {
            // Six stored numbers make 3 waypoints; a pick of 2 reads indexes 4 and 5.
            const int count = s->waypoints.Count() / 2;
            const int pick = rand() % count;
            ss->homePosition[0] = s->waypoints[2 * pick];
            ss->homePosition[1] = s->waypoints[2 * pick + 1];
        } else {
            ss->homePosition[0] = p[0];
            ss->homePosition[1] = p[1];
        }
        // Sent after spawner and home are set, so that the handler finds both.
        stage->SendActorCommand(spawn, s->force_chase ? "start_chase" : "start_patrolling", 0.0f, actor);
    }
    if (Actor* still = ActorHandle(spawn).Get()) {
        stage->SetObjectScale(still, 0.05f);
        stage->RefreshObjectTransform(still);
    }
    // Update grows only the newest spawn, so the one before is brought to full size here or it
    // could stay small.
    if (Actor* previous = s->last_spawn.Get()) stage->SetObjectScale(previous, 1.0f);
    s->last_spawn.Set(spawn);
    s->living_spawns += 1;
    s->total_spawns += 1;
}

void ActorAIEnemyGenerator::OnDeath(Actor* actor) {
    CindervaleActorAI::OnDeath(actor);
    GeneratorState* s = StateOf(actor);
    Stage* stage = StageOf(actor);
    if (!s || !stage) return;
    Actor* last = s->last_spawn.Get();
    // Growth depends on the generator's own updates, so its newest enemy gets full size at once.
    if (IsLiving(last)) stage->SetObjectScale(last, 1.0f);
}

void ActorAIEnemyGenerator::OnCommand(Actor* actor, const char* name, const char* value) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnCommand(actor, name, value);
    GeneratorState* s = self.Get() ? StateOf(actor) : nullptr;
    if (!s || !name) return;
    if (strcmp(name, "spawn_died") == 0) {
        // With an interval of 10 the clock restarts at 5 or less, so the next enemy takes at least
        // half the interval.
        s->spawn_timer = 0.5f * s->spawn_interval * R();
        // A script may send more deaths than there were spawns.
        if (s->living_spawns > 0) s->living_spawns -= 1;
    } else if (strcmp(name, "hack") == 0) {
        s->spawn_timer = 0.5f * s->spawn_interval * R();
        s->active = s->active ? 0 : 1;
        // With an interval of 10 the clock stands at 9.99, so a generator hacked on releases an
        // enemy almost at once if its limits allow.
        if (s->active) s->spawn_timer = s->spawn_interval - 0.01f;
    }
}

void ActorAIEnemyGenerator::GetAimPoint(Actor* actor, float out[3]) {
    if (!actor) return;
    for (int k = 0; k < 3; ++k) out[k] = actor->boundsCenter[k];
}
