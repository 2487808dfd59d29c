/*
 * Gives the turret, drone and kamikaze code guarded reads of key values, attributes and targets,
 * and small changes of facing and height. Numbers are tested for being finite before they are used
 * or returned, so a bad value from the stage data ends in a fallback or in no change at all. Turns
 * go through SetFacing, which also refreshes the world matrix. Problems with key values are logged
 * once, under a lock, instead of at each read.
 */
#include "ai/TurretDroneSupport.h"

#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

Stage* TurretStageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

void DeclareSavedBoolean(Actor* actor, const char* name, bool fallback) {
    KeyValueStore* store = actor ? actor->key_values : nullptr;
    if (!store) return;
    // An existing boolean keeps its value and just gains the saved flag; the fallback is written
    // only when the name is free.
    if (KeyValueBoolean* value = store->FindBoolean(name)) {
        value->SetFlag(KeyValue::kFlagSaved, 1);
        return;
    }
    if (store->Find(name)) return;  // a value of another type keeps its place
    if (KeyValueBoolean* value = store->SetBoolean(name, fallback)) value->SetFlag(KeyValue::kFlagSaved, 1);
}

bool KeyBooleanOf(Actor* actor, const char* name) {
    return actor && actor->key_values && actor->key_values->GetBoolean(name, false);
}

float TurretKeyFloat(Actor* actor, const char* name, float fallback) {
    float v = actor && actor->key_values ? actor->key_values->GetFloat(name, fallback) : fallback;
    if (std::isfinite(v)) return v;
    // Shared by all actors: once a name is reported, a bad value under the same name on another
    // actor falls back silently.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.insert(name).second)
        VQ_Log(1, "Turret: the key value '%s' is not a finite number; %g is used.", name, (double)fallback);
    return fallback;
}

float SanitizedHackTime(float seconds) {
    static bool reportedBroken = false, reportedShort = false;
    // Tested before the lower bound because NaN < 0.01 is false and would slip through; 0.005 and
    // -3 both become 0.01.
    if (!std::isfinite(seconds)) {
        ReportOnceFlag(&reportedBroken, "AutoTurret: \"hack_time\" is not a finite number; 2 s is used.");
        return 2.0f;
    }
    if (seconds < 0.01f) {
        ReportOnceFlag(&reportedShort, "AutoTurret: \"hack_time\" is below 0.01 s; 0.01 s is used.");
        return 0.01f;
    }
    return seconds;
}

Actor* LivingTarget(Actor* actor) {
    Actor* target = actor ? actor->targetHandle.Get() : nullptr;
    return AIHelpers::IsInUseAndAlive(target) ? target : nullptr;
}

float AngleTo(Actor* actor, Actor* other) {
    float p[3], q[3];
    actor->GetWorldPosition(p);
    other->GetWorldPosition(q);
    float dx = q[0] - p[0], dy = q[1] - p[1];
    // At the same x and y there is no direction to measure, so the present facing is returned and
    // a turn towards it changes nothing.
    return dx == 0.0f && dy == 0.0f ? actor->transform.node.GetAngle() : atan2f(dy, dx);
}

void SetFacing(Actor* actor, float angle) {
    if (!actor || !std::isfinite(angle)) return;
    actor->transform.node.SetAngle(angle);
    actor->transform.node.UpdateWorldMatrix();
}

void TurnFacingTowards(Actor* actor, float goal, float step) {
    if (!actor || !std::isfinite(goal) || !std::isfinite(step)) return;
    const float facing = actor->transform.node.GetAngle();
    // RotateAngleTowards yields the signed change, not the new angle, hence the sum with the
    // present facing.
    SetFacing(actor, facing + RotateAngleTowards(facing, goal, step));
}

float AttributeOr(Actor* actor, float CindervaleActorAttributesData::*field, float fallback) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    float v = a ? a->*field : fallback;
    return std::isfinite(v) ? v : fallback;
}

void MoveToHeight(Actor* actor, float z) {
    Stage* stage = TurretStageOf(actor);
    if (!stage || !std::isfinite(z)) return;
    float p[3];
    actor->GetWorldPosition(p);
    p[2] = z;
    // The move goes through the stage rather than the transform; x and y are passed back
    // unchanged. The actor must not be null, as only the stage and z are tested.
    stage->SetObjectPosition(actor, p);
}

void ReportOnceFlag(bool* reported, const char* text) {
    static std::mutex mutex;
    // The lock spans both the test and the set, so two threads cannot both report. The flag has to
    // outlive the call, as the static ones in SanitizedHackTime do.
    std::lock_guard<std::mutex> lock(mutex);
    if (*reported) return;
    *reported = true;
    VQ_Log(1, "%s", text);
}
