/*
 * Burns down a fuse per actor and, once it is spent, sets the self-destruct bit in the actor's
 * controls. Most variants let UpdateFuse run first and then read that bit back, so stun and flame
 * effects happen in the very update that ends the grenade. The CVBulletState carries fuse and
 * flight time between Update and OnCollision, which reads the flight time to know whether a
 * launched grenade is armed. The bolt keeps its own count, because its fuse burns only while it is
 * stuck to something.
 */
#include "ai/ActorAIGrenade.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorCollision.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "core/Log.h"
#include "core/nArray.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// A fuse longer than an hour is a broken value, not a plan.
const double kMaxFuseSeconds = 3600.0;
// Below this 2D speed a grenade has come to rest and becomes too heavy to push around.
const float kRestingSpeed = 100.0f;
const float kRestingMass = 10000.0f;
// Fuses are in milliseconds, so this is 1.4 s, while flight and arming times below are in seconds.
const float kDefaultFuse = 1400.0f;
const float kBoltFuse = 1500.0f;
// The bolt's fuse stands still in free flight, so this limit is what ends a bolt that never hits
// anything.
const float kBoltMaxFlight = 5.0f;
const float kLauncherContactArming = 0.05f;
const float kLauncherProximityArming = 0.2f;
// The wall-and-door line test runs at the height of a standing actor's chest.
const float kLineHeight = -10.0f;

std::atomic<bool> s_fuseReported{false};

CVBulletState* StateOf(Actor* actor) { return actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr; }

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

void MakeState(Actor* actor, uint32_t flags, int32_t fuse) {
    if (!actor) return;
    actor->flags = flags;
    CVBulletState* state = new CVBulletState();
    state->fuseTime = fuse;
    state->fuseElapsed = 0.0f;
    state->flightTime = 0.0f;
    actor->aiState = state;
}

bool Dies(const ActorControls* controls) { return controls && (controls->actionBits & ACTOR_ACTION_SELF_DESTRUCT); }

void SetDie(ActorControls* controls) {
    if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
}

// Clear when no wall or door crosses the 2D line between the two points.
bool LineClear(const float from[3], const float to[3]) {
    const float a[2] = {from[0], from[1]}, b[2] = {to[0], to[1]};
    return !AIHelpers::IsLineOfSightBlockedAtHeight(a, b, false, kLineHeight);
}

}  // namespace

// Leaves *milliseconds untouched on refusal. "1.5 " gives 1500, "-3" gives 0, while "2s" and an
// empty text are refused; a null value is refused without a report.
bool ActorAIGrenade::ParseFuse(const char* value, int* milliseconds) {
    if (!value || !milliseconds) return false;
    char* end = nullptr;
    errno = 0;
    double seconds = strtod(value, &end);
    while (end && end != value && (*end == ' ' || *end == '\t')) ++end;
    // This check also guards the cast below: 3600 s become at most 3,600,000, which fits an int.
    if (!end || end == value || *end != 0 || !std::isfinite(seconds) || seconds > kMaxFuseSeconds) {
        if (!s_fuseReported.exchange(true))
            VQ_Log(1, "Grenade: \"set_fuse\" '%.32s' is not a fuse of 0 to 3600 s; the fuse stays.", value);
        return false;
    }
    *milliseconds = seconds <= 0.0 ? 0 : (int)(seconds * 1000.0);
    return true;
}

void ActorAIGrenade::CreateState(Actor* actor) {
    MakeState(actor, ACTOR_FLAG_SOLID | ACTOR_FLAG_AFFECTED_BY_GRAVITY, (int32_t)kDefaultFuse);
}

void ActorAIGrenade::DestroyState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = nullptr;
}

// A dt of 0 or a broken one adds nothing, but the fuse is still compared, so a fuse set to 0 ends
// the grenade at its next update.
void ActorAIGrenade::UpdateFuse(Actor* actor, ActorControls* controls, float dt) {
    CVBulletState* s = StateOf(actor);
    if (!s) return;
    const float vx = actor->velocity[0], vy = actor->velocity[1];
    // Squares are compared to save the root: a velocity of (60, 70) gives 8500, below 10000, so
    // the grenade counts as resting. The mass is not put back if it speeds up again.
    if (vx * vx + vy * vy < kRestingSpeed * kRestingSpeed) actor->parameters.mass = kRestingMass;
    if (std::isfinite(dt) && dt > 0.0f) s->fuseElapsed += 1000.0f * dt;
    // A thousandth of a millisecond of slack: thirty steps of 1/30 s make one second, not a step more.
    if (s->fuseElapsed + 1e-3f >= (float)s->fuseTime) SetDie(controls);
}

void ActorAIGrenade::Update(Actor* actor, ActorControls* controls, float dt) { UpdateFuse(actor, controls, dt); }

void ActorAIGrenade::OnCommand(Actor* actor, const char* name, const char* value) {
    CVBulletState* s = StateOf(actor);
    if (!s || !name || strcmp(name, "set_fuse") != 0) return;
    int fuse = 0;
    // Only the total is replaced, not the time already burnt: after 1000 ms, a new fuse of "0.5"
    // is spent at the next update.
    if (ParseFuse(value, &fuse)) s->fuseTime = fuse;
}

float ActorAIGrenade::TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) {
    (void)amount;
    // The hit is passed on with amount 0 instead of being dropped, so the base class still learns
    // of the attacker and the damage kind.
    return ActorAI::TakeDamage(actor, attacker, damageKind, 0.0f);
}

void ActorAIStunGrenade::Update(Actor* actor, ActorControls* controls, float dt) {
    UpdateFuse(actor, controls, dt);
    // The bit is already set here, so the early returns below only cancel the stun; the grenade
    // still ends.
    if (!Dies(controls) || !actor) return;
    Stage* stage = StageOf(actor);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (!stage || !attributes) return;
    const float range = attributes->explosion_range;
    const float length = attributes->stun_length;
    if (!(range > 0.0f) || !std::isfinite(range) || !std::isfinite(length)) return;
    float at[3];
    actor->GetWorldPosition(at);
    // The static buffer is shared by all stun grenades, so it is read out completely into handles
    // before any stun command runs.
    static Actor* found[Stage::kQueryCapacity];
    const int count = stage->QueryActorsInRadius(found, at[0], at[1], range);
    // A stun runs the stunned actor's code, which may kill or create actors: keep handles and
    // skip the ones that are gone by their turn.
    nArray<ActorHandle> targets;
    FriendGroup* players = CindervaleGameServices::GetPlayersGroup();
    FriendGroupRef playersRef;
    if (players) playersRef.Set(players);
    for (int i = 0; i < count; ++i) {
        Actor* other = found[i];
        if (!other || other == actor) continue;
        // Friends of the players' group are spared; without such a group everyone in range and in
        // line is a target.
        if (players && playersRef.IsFriendOfActor(other)) continue;
        float p[3];
        other->GetWorldPosition(p);
        if (!LineClear(at, p)) continue;
        targets.Add(ActorHandle(other));
    }
    char text[32];
    snprintf(text, sizeof text, "%g", (double)length);
    for (int i = 0; i < targets.Count(); ++i) {
        Actor* other = targets[i].Get();
        if (other && other->parameters.ai) other->parameters.ai->OnCommand(other, "stun", text);
    }
}

void ActorAIFlameGrenade::Update(Actor* actor, ActorControls* controls, float dt) {
    UpdateFuse(actor, controls, dt);
    // The key has to be on the actor by the time its end is handled, so it is set in the same
    // update as the bit.
    if (Dies(controls) && actor && actor->key_values) actor->key_values->SetBoolean("flame_explosion", true);
}

void ActorAILauncherGrenade::Update(Actor* actor, ActorControls* controls, float dt) {
    UpdateFuse(actor, controls, dt);
    CVBulletState* s = StateOf(actor);
    if (!s) return;
    if (std::isfinite(dt) && dt > 0.0f) s->flightTime += dt;
    // Once the fuse is spent there is nothing left to trigger, so the query is skipped.
    if (!(s->flightTime > kLauncherProximityArming) || Dies(controls)) return;
    Stage* stage = StageOf(actor);
    if (!stage) return;
    float at[3];
    actor->GetWorldPosition(at);
    static Actor* found[Stage::kQueryCapacity];
    const int count =
        stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_FRIEND_OR_FOE, at[0], at[1], (float)stage->cell_size);
    const float* here = actor->transform.node.position;
    for (int i = 0; i < count; ++i) {
        Actor* other = found[i];
        if (!other || other == actor || !AIHelpers::IsInUseAndAlive(other)) continue;
        const float* there = other->transform.node.position;
        // Both directions must be clear. Friend groups are not looked at: any living FRIEND_OR_FOE
        // actor within one stage cell sets the grenade off once it is armed.
        if (LineClear(here, there) && LineClear(there, here)) {
            SetDie(controls);
            return;
        }
    }
}

void ActorAILauncherGrenade::OnCollision(Actor* actor, ActorCollision* contact) {
    CVBulletState* s = StateOf(actor);
    Actor* other = contact ? contact->other : nullptr;
    if (!s || !other || other == actor) return;
    // Contact arms earlier than proximity, after 0.05 s instead of 0.2 s; touches before that are
    // ignored.
    if (!(s->flightTime > kLauncherContactArming)) return;
    if (!(other->flags & ACTOR_FLAG_FRIEND_OR_FOE) || (other->flags & ACTOR_FLAG_STATIC)) return;
    // No controls are at hand in a collision, so the stage is asked to kill the actor directly.
    if (Stage* stage = StageOf(actor)) stage->KillActor(actor);
}

void ActorAIBolt::CreateState(Actor* actor) { MakeState(actor, ACTOR_FLAG_SOLID, (int32_t)kBoltFuse); }

// Flight time keeps running while the bolt is stuck, so the flight limit can come before the fuse:
// a hit at 4 s would burn until 5.5 s but ends just past 5 s.
void ActorAIBolt::Update(Actor* actor, ActorControls* controls, float dt) {
    CVBulletState* s = StateOf(actor);
    if (!s) return;
    const bool step = std::isfinite(dt) && dt > 0.0f;
    if (step) s->flightTime += dt;
    if (s->attached) {
        actor->velocity[0] = actor->velocity[1] = actor->velocity[2] = 0.0f;
        if (step) s->fuseElapsed += 1000.0f * dt;
        Actor* host = s->attachedTo.Get();
        // Only a FRIEND_OR_FOE host is followed. On anything else, or when the host is gone, the
        // bolt stays where it is and its fuse burns on.
        if (host && (host->flags & ACTOR_FLAG_FRIEND_OR_FOE)) {
            float p[3];
            host->GetWorldPosition(p);
            for (int k = 0; k < 3; ++k) actor->transform.node.position[k] = p[k];
            actor->OnTransformChanged();
        }
    }
    if (s->fuseElapsed + 1e-3f >= (float)s->fuseTime || s->flightTime > kBoltMaxFlight) SetDie(controls);
}

void ActorAIBolt::OnCollision(Actor* actor, ActorCollision* contact) {
    CVBulletState* s = StateOf(actor);
    Actor* other = contact ? contact->other : nullptr;
    if (!s || !other || other == actor) return;
    // Kept apart from the handle so that the fuse goes on burning after the host has vanished.
    s->attached = 1;
    s->attachedTo.Set(other);
    // From now on the bolt is placed at its host's own position, where a solid body would keep
    // colliding with it.
    actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
}
