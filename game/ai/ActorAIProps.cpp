/*
 * Implements several props with separate behaviours: a damage-measuring dummy, a display case, a
 * table that scatters bottles on itself, an airship that ends its flight at a set range, and a
 * spinning hologram. Those with a state of their own install it in CreateState and delete it in
 * DestroyState, and typed lookups guard its use. The table reads its parameters and places bottles
 * at game start. The airship works in two steps: Update queues an action and OnAction performs the
 * kill.
 */
#include "ai/ActorAIProps.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "ai/DeviceParameters.h"
#include "core/Log.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

template <class T>
void ReplaceState(Actor* actor) {
    // The old state goes first, so calling CreateState again does not leak it; deleting null is
    // harmless.
    delete actor->aiState;
    actor->aiState = new T();
}

// PlaceBottles draws from this list with a literal 6, so the number there has to follow the length
// of the list.
const char* const kBottleTypes[] = {"actors/bottle-blue.xml",   "actors/bottle-brown.xml", "actors/bottle-green.xml",
                                    "actors/bottle-purple.xml", "actors/bottle-red.xml",   "actors/can-explodz.xml"};

// Bounds beyond this cannot be cut to int: such a table places nothing.
const float kIntLimit = 1.0e9f;

}  // namespace

DummyState* DummyState::Of(Actor* actor) { return actor ? dynamic_cast<DummyState*>(actor->aiState) : nullptr; }
DisplayCaseState* DisplayCaseState::Of(Actor* actor) {
    return actor ? dynamic_cast<DisplayCaseState*>(actor->aiState) : nullptr;
}
TableState* TableState::Of(Actor* actor) { return actor ? dynamic_cast<TableState*>(actor->aiState) : nullptr; }
AirshipState* AirshipState::Of(Actor* actor) { return actor ? dynamic_cast<AirshipState*>(actor->aiState) : nullptr; }

// ---- Dummy ----

void ActorAIDummy::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    // Comes after the base call, whose flags and state are replaced here.
    ReplaceState<DummyState>(actor);
}

void ActorAIDummy::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    // The typed lookup yields null for a foreign state, so just the dummy's own kind is deleted
    // before the pointer is cleared.
    delete DummyState::Of(actor);
    actor->aiState = nullptr;
}

float ActorAIDummy::TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) {
    DummyState* s = DummyState::Of(actor);
    ActorHandle self(actor);
    const float d = CindervaleActorAI::TakeDamage(actor, attacker, damageKind, amount);
    // Counting is tied to the "show_fps" setting; the damage itself has already been applied by
    // the base.
    if (!s || !self.Get() || DummyState::Of(actor) != s || !EngineSettings::GetBool("show_fps")) return d;
    // A hit that is not a finite number, or that would make the total infinite, is not counted.
    if (!std::isfinite(d) || !std::isfinite(s->total + d)) return d;
    // Update parks the timer at -1 when no series is running, so a value below -0.5 means this hit
    // starts a new one. While the timer is positive, each hit adds to the series and restarts the
    // wait.
    if (s->reportTimer < -0.5f) {
        s->seriesTime = 0.0f;
        s->total = d;
        s->hits = 1;
        s->reportTimer = kReportWait;
    } else if (s->reportTimer > 0.0f) {
        s->total += d;
        // Stops at the largest 32-bit signed value instead of overflowing.
        if (s->hits < 2147483647) s->hits += 1;
        s->reportTimer = kReportWait;
    }
    return d;
}

void ActorAIDummy::Update(Actor* actor, ActorControls* controls, float dt) {
    DummyState* s = DummyState::Of(actor);
    if (!s || !std::isfinite(dt)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get() || DummyState::Of(actor) != s) return;
    s->reportTimer -= dt;
    s->seriesTime += dt;
    // The series is still open while time remains since the last hit.
    if (s->reportTimer > 0.0f) return;
    s->reportTimer = -1.0f;
    // The quiet wait after the last hit is taken off the duration. Five hits of 10 spread over 2
    // seconds give a total of 50, 25 per second and 150 hits per minute. A series with zero total
    // shows no text.
    if (s->total != 0.0f) {
        // A series of one hit lasts no time: at least one step keeps the rates finite.
        const float t = fmaxf(s->seriesTime - kReportWait, 1.0f / 30.0f);
        char text[160];
        snprintf(text, sizeof text, "DPS: %.2f HPM: %.2f Total: %.2f", (double)(s->total / t),
                 (double)((float)s->hits * 60.0f / t), (double)s->total);
        ShowFloatingText(actor, text, 0.0f, 1.0f, 0.0f, 1.0f, 0.9f);
    }
    s->total = 0.0f;
    s->seriesTime = 0.0f;
}

// ---- DisplayCase ----

void ActorAIDisplayCase::CreateState(Actor* actor) {
    if (!actor) return;
    actor->flags = kFlags;
    ReplaceState<DisplayCaseState>(actor);
    DeviceParameters::DeclareString(actor->key_values, "sheet_position", "");
    DeviceParameters::DeclareString(actor->key_values, "weapon", "");
}

void ActorAIDisplayCase::DestroyState(Actor* actor) {
    if (!actor) return;
    delete DisplayCaseState::Of(actor);
    actor->aiState = nullptr;
}

// ---- Table ----

void ActorAITable::CreateState(Actor* actor) {
    if (!actor) return;
    actor->flags = kFlags;
    ReplaceState<TableState>(actor);
    DeviceParameters::DeclareBoolean(actor->key_values, "indestructible", false);
    DeviceParameters::DeclareBoolean(actor->key_values, "has_bottles", false);
    DeviceParameters::DeclareInteger(actor->key_values, "max_bottles", 5);
}

void ActorAITable::DestroyState(Actor* actor) {
    if (!actor) return;
    // The obstacle part refreshes paths and lighting before the table's state is deleted.
    ActorAIObstacle::DestroyState(actor);
    delete TableState::Of(actor);
    actor->aiState = nullptr;
}

void ActorAITable::OnGameStart(Actor* actor) {
    TableState* s = TableState::Of(actor);
    if (!s) return;
    const KeyValueStore* kv = actor->key_values;
    s->hasBottles = kv && kv->GetBoolean("has_bottles", false);
    int wanted = DeviceParameters::ReadInteger(kv, "max_bottles", 5);
    if (wanted < 0 || wanted > kMaxBottles) {
        static std::atomic<bool> reported{false};
        const int kept = wanted < 0 ? 0 : kMaxBottles;
        // The exchange lets the first bad table log and silences later ones for the rest of the
        // run.
        if (!reported.exchange(true))
            VQ_Log(1, "Table: max_bottles %d out of 0..%d; %d used.", wanted, kMaxBottles, kept);
        wanted = kept;
    }
    s->maxBottles = wanted;
    // The flag keeps a repeated game start from adding a second set of bottles, even if the first
    // attempt placed none.
    if (s->hasBottles && !s->bottlesPlaced) {
        PlaceBottles(actor, s->maxBottles);
        s->bottlesPlaced = 1;
    }
    if (kv && kv->GetBoolean("indestructible", false)) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
}

int ActorAITable::PlaceBottles(Actor* table, int attempts) {
    if (!table) return 0;
    float lo[3], hi[3];
    table->modelInstance.GetWorldBounds(lo, hi);
    return PlaceBottlesWithin(table, lo, hi, attempts);
}

int ActorAITable::PlaceBottlesWithin(Actor* table, const float lo[3], const float hi[3], int attempts) {
    Stage* stage = StageOf(table);
    if (!table || !stage || attempts <= 0) return 0;
    // The cap keeps the placed array below from overflowing, since callers may pass their own
    // number.
    if (attempts > kMaxBottles) attempts = kMaxBottles;
    // The round table gets a wider margin because the corners of its bounding box lie outside the
    // top.
    const float margin = table->type && strcmp(table->type->name.Get(), "actors/table-round.xml") == 0 ? 15.0f : 5.0f;
    for (int k = 0; k < 3; ++k) {
        // Written as a negated less-than so that a bound that is not a number is refused too.
        if (!(fabsf(lo[k]) < kIntLimit) || !(fabsf(hi[k]) < kIntLimit)) return 0;
    }
    const int x0 = (int)(lo[0] + margin), x1 = (int)(hi[0] - margin);
    const int y0 = (int)(lo[1] + margin), y1 = (int)(hi[1] - margin);
    // A table narrower than its margins has no span to draw from (rand() mod 0 or a negative).
    const int spanX = x1 - x0 + 1, spanY = y1 - y0 + 1;
    // With bounds 100 to 160 and a margin of 5, x runs from 105 to 155, a span of 51 whole
    // positions.
    if (spanX < 1 || spanY < 1) return 0;
    // The table's own transform: a child's position is kept relative to its parent.
    const float* origin = table->transform.node.world_position;
    const float angle = table->transform.node.GetWorldAngle();
    const float scale = table->transform.node.scale;
    float placed[kMaxBottles][2];
    int count = 0;
    for (int i = 0; i < attempts; ++i) {
        const float x = (float)(x0 + rand() % spanX);
        const float y = (float)(y0 + rand() % spanY);
        bool crowded = false;
        // Distance is the sum of the x and y gaps. A crowded spot uses up its attempt without a
        // retry, so fewer bottles than asked for may appear.
        for (int j = 0; j < count && !crowded; ++j)
            crowded = fabsf(placed[j][0] - x) + fabsf(placed[j][1] - y) < kSpacing;
        if (crowded) continue;
        ActorType* type = ActorType::Get(kBottleTypes[rand() % 6], 1);
        const float at[3] = {x, y, lo[2]};
        Actor* bottle = type ? stage->CreateActor(type, at, 0, 0.0f) : nullptr;
        // A failed type or actor is skipped before its spot is recorded, so it does not block
        // later bottles.
        if (!bottle) continue;
        placed[count][0] = x;
        placed[count][1] = y;
        ++count;
        bottle->SetParent(table);
        // Undoes the table's transform: subtract its origin, turn by the negative angle, divide by
        // the scale. With a quarter turn, scale 2 and an offset of (10, 0), the local position is
        // (0, -5). A scale of zero is treated as 1.
        const float dx = x - origin[0], dy = y - origin[1];
        const float c = cosf(-angle), s = sinf(-angle), inverse = scale != 0.0f ? 1.0f / scale : 1.0f;
        const float local[3] = {(c * dx - s * dy) * inverse, (s * dx + c * dy) * inverse,
                                (lo[2] - origin[2]) * inverse};
        // Must follow SetParent, because the value passed is relative to the table.
        stage->SetObjectPosition(bottle, local);
    }
    return count;
}

// ---- AirShip ----

void ActorAIAirship::CreateState(Actor* actor) {
    if (!actor) return;
    actor->flags = 0;
    ReplaceState<AirshipState>(actor);
}

void ActorAIAirship::DestroyState(Actor* actor) {
    if (!actor) return;
    delete AirshipState::Of(actor);
    actor->aiState = nullptr;
}

void ActorAIAirship::Update(Actor* actor, ActorControls* controls, float) {
    if (!actor || !controls) return;
    // Distance is measured horizontally from the launch point, so climbing does not use up range.
    const float dx = actor->transform.node.position[0] - actor->launchTransform.position[0];
    const float dy = actor->transform.node.position[1] - actor->launchTransform.position[1];
    // A range or position that is not a number ends the flight too.
    if (sqrtf(dx * dx + dy * dy) < actor->flightRange) return;
    ActorActionEvent event = {};
    event.actionId = GetActorActionId("self_destruct");
    // Queued again on later updates while the airship stays out of range; OnAction's life state
    // test decides whether the kill still applies.
    ActorControls::QueueAction(controls, event);
}

void ActorAIAirship::OnAction(Actor* actor, ActorActionEvent* event, float) {
    if (!actor || !event || event->actionId != GetActorActionId("self_destruct")) return;
    Stage* stage = StageOf(actor);
    if (stage && (actor->lifeState == 0 || actor->lifeState == 1)) stage->KillActor(actor);
}

// ---- Hologram ----

void ActorAIHologram::CreateState(Actor* actor) {
    if (actor) DeviceParameters::DeclareBoolean(actor->key_values, "is_spinning", true);
}

void ActorAIHologram::Update(Actor* actor, ActorControls*, float dt) {
    Stage* stage = StageOf(actor);
    // The key is read on each update, so changing it takes effect at the next one. Without a key
    // store the hologram stands still.
    if (!actor || !stage || !std::isfinite(dt) || !actor->key_values ||
        !actor->key_values->GetBoolean("is_spinning", true))
        return;
    // Normalising after each step keeps the stored angle small, so adding tiny steps does not lose
    // precision over a long run.
    stage->SetObjectAngle(actor, AINormalizeAngle(actor->transform.node.GetAngle() + kTurnRate * dt));
}
