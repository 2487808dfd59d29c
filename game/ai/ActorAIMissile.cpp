/*
 * Steers two rockets on top of the shared bullet behaviour, which runs first in both updates and
 * may end the missile, so each update checks that actor and state are still there before going on.
 * The straight rocket then only speeds up and leaves puffs. The homing one picks a flat direction
 * from its target, its last seen direction or its own velocity, adds a push away from siblings and
 * a sway, and writes the result into the controls. Sight tests and target searches run on timers
 * kept between updates, so their results steer the following update. Its age, the actor's clock,
 * gates these stages and ends it.
 */
#include "ai/ActorAIMissile.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "core/Log.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

const float kTwoPi = 6.28318530717959f;
const float kPi = 3.14159265358979f;

// The exchange returns the previous value, so only the first caller to set the flag logs, even
// when several threads arrive together.
void ReportOnce(std::atomic<bool>* reported, const char* text) {
    if (!reported->exchange(true)) VQ_Log(1, "%s", text);
}

// A trail puff at the point, turned about the vertical axis by the angle, owned by the missile.
void SpawnTrailPuff(Actor* actor, ParticleEffect* effect, const float at[3], float angle) {
    if (!effect || !actor->stage) return;
    float half = 0.5f * angle;
    // The rotation is a quaternion with its scalar part first, hence the half angle: a quarter
    // turn gives about (0.707, 0, 0, 0.707), and angle 0 gives (1, 0, 0, 0).
    ParticleEffectSpawnParameters record = {&actor->stage->particles,
                                            {at[0], at[1], at[2]},
                                            {cosf(half), 0.0f, 0.0f, sinf(half)},
                                            1.0f,
                                            1.0f,
                                            actor,
                                            true,
                                            0.0f};
    ParticleEffectLibrary::SpawnEffectWithParameters(effect, record);
}

float Length2(const float v[2]) { return sqrtf(v[0] * v[0] + v[1] * v[1]); }

// A command's number; false for text that is no number.
bool ParseCommandValue(const char* value, float* out) {
    // The output is written even on failure, as 0. Leading digits are enough: "3abc" gives 3 and
    // true, while null, empty text or "abc" give 0 and false.
    char* end = nullptr;
    *out = value ? strtof(value, &end) : 0.0f;
    return value && end != value;
}

}  // namespace

HeatSeekingMissileState* HeatSeekingMissileState::Of(Actor* actor) {
    CVBulletState* bullet = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    // The cast yields null both for a null bullet state and for a bullet of another kind, so
    // callers need just one null check.
    return dynamic_cast<HeatSeekingMissileState*>(bullet);
}

// ---------------------------------------------------------------------------------------------
// The straight rocket.

void ActorAIMissile::CreateState(Actor* actor) {
    // The bullet behaviour attaches the state, so this has to come before the state is fetched and
    // changed below.
    ActorAICVBullet::CreateState(actor);
    actor->actionTimer = 0.0f;
    if (CVBulletState* bullet = ActorAIState::AsBulletState(actor->aiState)) {
        bullet->trailTimer = 0.0f;
        bullet->homing = 1;
    }
}

void ActorAIMissile::Update(Actor* actor, ActorControls* controls, float dt) {
    // Taken before the bullet update, so that afterwards an empty handle tells that the actor is
    // gone and its memory must not be touched.
    ActorHandle self(actor);
    ActorAICVBullet::Update(actor, controls, dt);
    CVBulletState* bullet = self.Get() ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!bullet) return;
    // The renderer rolls the model about its length by this timer.
    actor->actionTimer += 15.0f * dt;

    float* v = actor->velocity;
    float speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Adds acceleration * dt along the current direction without turning it: at speed 100 with
    // acceleration 50 and dt 0.1, push is 0.05 and the speed becomes 105. A missile at rest is
    // left alone, since it has no direction and the division would be by zero.
    if (speed < actor->parameters.move_speed && speed > 0.0f) {
        float push = actor->parameters.move_acceleration * dt / speed;
        for (int k = 0; k < 3; ++k) v[k] += v[k] * push;
    }

    bullet->trailTimer += dt;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // At most one puff per update: steps of 1/60 s pass 0.012 every time, steps of 1/120 s every
    // second time. The timer restarts only when a puff is requested.
    if (bullet->trailTimer > 0.012f && attributes && attributes->missile_trail_effect) {
        float local = actor->transform.node.GetAngle();
        float p[3];
        actor->GetWorldPosition(p);
        p[0] -= 20.0f * cosf(local);
        p[1] -= 20.0f * sinf(local);
        SpawnTrailPuff(actor, attributes->missile_trail_effect, p, actor->transform.node.GetWorldAngle());
        bullet->trailTimer = 0.0f;
    }
}

// ---------------------------------------------------------------------------------------------
// The homing rocket.

void ActorAIHeatSeekingMissile::PreloadAssets() {
    travelEffect_ = ParticleEffectLibrary::GetEffect("effects/missile_travel.xml");
    // The types found here are compared by pointer later. Those tests skip a null type, so one
    // that was not found excludes nothing.
    mineType_ = ActorType::Get("actors/enemy-mine.xml", 1);
    companionDroneType_ = ActorType::Get("actors/companion-drone.xml", 1);
}

void ActorAIHeatSeekingMissile::CreateState(Actor* actor) {
    // The bullet's own CreateState is not called, because the actor needs this larger state, which
    // Of() recognises by its class.
    HeatSeekingMissileState* state = new HeatSeekingMissileState();
    state->homing = 1;
    AttachState(actor, state);
    actor->actionTimer = 0.0f;
    actor->flightRange = 10000.0f;
}

void ActorAIHeatSeekingMissile::DestroyState(Actor* actor) { ActorAICVBullet::DestroyState(actor); }

void ActorAIHeatSeekingMissile::OnGameStart(Actor* actor) {
    // Counts the target as visible from the start, so the missile can home before the first sight
    // test, which comes only after 0.05 s.
    if (HeatSeekingMissileState* state = HeatSeekingMissileState::Of(actor)) state->hasLineOfSight = 1;
}

float ActorAIHeatSeekingMissile::GetLifetime(Actor* actor, const HeatSeekingMissileState* state) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    float typed = attributes ? attributes->self_destruct_time_in_seconds : 0.0f;
    // Zero, negative and NaN values fail both tests and fall through silently to the state's
    // lifetime; only positive infinity is reported.
    if (typed > 0.0f && std::isfinite(typed)) return typed;
    if (typed > 0.0f) {
        static std::atomic<bool> reported{false};
        ReportOnce(&reported,
                   "HeatSeekingMissile: an infinite \"self_destruct_time_in_seconds\" is ignored; the missile "
                   "lives its default lifetime.");
    }
    return state && state->lifetime > 0.0f && std::isfinite(state->lifetime)
               ? state->lifetime
               : HeatSeekingMissileState::kDefaultLifetime;
}

// Without reacquire, being alive is enough, so the missile keeps following a target that has
// become untargetable. With it, the stricter tests can drop a living target, which lets Update
// search for another.
bool ActorAIHeatSeekingMissile::IsValidTarget(Actor* target, bool reacquire) const {
    if (!target || target->hitPoints <= 0.0f) return false;
    if (!reacquire) return true;
    if (!(target->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return false;
    if (companionDroneType_ && target->type == companionDroneType_) return false;
    CindervaleAIState* state = target->GetCindervaleState();
    return state && state->targetable && !state->untargetable;
}

void ActorAIHeatSeekingMissile::Update(Actor* actor, ActorControls* controls, float dt) {
    HeatSeekingMissileState* state = HeatSeekingMissileState::Of(actor);
    if (!state) return;
    const float age = actor->clock;
    if (state->disabled) {
        // A frozen missile neither steers nor trails, but it still ends at its lifetime.
        if (age > GetLifetime(actor, state)) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
        return;
    }
    ActorHandle self(actor);
    ActorAICVBullet::Update(actor, controls, dt);
    // Comparing the state pointer as well guards against the bullet update having replaced or
    // removed the state while the actor lives on.
    if (!self.Get() || HeatSeekingMissileState::Of(actor) != state) return;

    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    const bool reacquire = attributes && attributes->reacquire_target;
    state->retargetTimer += dt;
    float p[3];
    actor->GetWorldPosition(p);
    const float* v = actor->velocity;

    Actor* target = actor->targetHandle.Get();
    float desired[2];
    if (IsValidTarget(target, reacquire)) {
        float avoid[2] = {0.0f, 0.0f};
        // The push is scaled to 0.3 against a unit direction to the target, so one sideways push
        // of length 1 turns the aim by about 17 degrees.
        if (age > 0.75f && state->avoidsFriends) {
            AvoidSiblings(actor, avoid);
            avoid[0] *= 0.3f;
            avoid[1] *= 0.3f;
        }
        float to[2] = {target->transform.node.world_position[0] - p[0],
                       target->transform.node.world_position[1] - p[1]};
        float distance = Length2(to);
        // A hidden target does not pull the missile round corners: it flies on along the last seen
        // direction, and along its velocity if it never had one.
        if (state->hasLineOfSight && age > state->reactionTime && distance > 0.0f) {
            state->lastDirection[0] = to[0] / distance;
            state->lastDirection[1] = to[1] / distance;
            desired[0] = state->lastDirection[0] + avoid[0];
            desired[1] = state->lastDirection[1] + avoid[1];
        } else if (fabsf(state->lastDirection[0]) >= 1e-6f || fabsf(state->lastDirection[1]) >= 1e-6f) {
            // Also a missile sitting on its target's position: no direction to it, so the last one.
            desired[0] = state->lastDirection[0] + avoid[0];
            desired[1] = state->lastDirection[1] + avoid[1];
        } else {
            desired[0] = v[0];
            desired[1] = v[1];
        }
    } else {
        desired[0] = v[0];
        desired[1] = v[1];
        // A motionless missile has no heading to keep, so its random phase serves as a fraction of
        // a full turn: 0.25 gives (0, 1).
        if (fabsf(v[0]) < 1e-6f && fabsf(v[1]) < 1e-6f && fabsf(v[2]) < 1e-6f) {
            desired[0] = cosf(kTwoPi * actor->randomPhase);
            desired[1] = sinf(kTwoPi * actor->randomPhase);
        }
        // The timer also runs while a target is held, so a lost target is usually replaced at
        // once; failed searches repeat after more than 0.1 s. The direction for this update is
        // already set, so a new target steers from the next one.
        if (state->retargetTimer > 0.1f && age > state->reactionTime && reacquire) {
            FindTarget(actor);
            state->retargetTimer = 0.0f;
        }
    }

    float sway = 0.0f;
    // Read again because the search above may have just set a new target.
    Actor* named = actor->targetHandle.Get();
    if (named && age < 2.0f && named->hitPoints > 0.0f) {
        float to[2] = {named->transform.node.world_position[0] - p[0], named->transform.node.world_position[1] - p[1]};
        // The sway fades in over the first second and shrinks within 500 units of the target, so
        // that it does not spoil the hit. At age 0.5, 250 away and with factor 1: rise 0.293, near
        // 0.5, sway 2 * 0.997 * 0.293 * 0.5 = 0.29.
        float rise = 1.0f - cosf(age * kPi * 0.5f);
        rise = rise < 0.0f ? 0.0f : (rise > 1.0f ? 1.0f : rise);
        float near = 0.002f * Length2(to);
        near = near < 0.0f ? 0.0f : (near > 1.0f ? 1.0f : near);
        sway = (float)state->wobbleFactor * 2.0f * sinf(3.0f * age) * rise * near;
    }
    float n[2] = {desired[0], desired[1]};
    float length = Length2(n);
    if (length > 0.0f) {
        n[0] /= length;
        n[1] /= length;
    }
    // (-n[1], n[0]) is the heading turned a quarter, so the sway acts purely sideways.
    controls->move[0] = desired[0] - sway * n[1];
    controls->move[1] = desired[1] + sway * n[0];

    if (state->climb) {
        // Heights grow downwards, so a larger value is lower. At -10 the request of -50 is limited
        // to -2.5; at -58.5 it is -1.5. Once at or above -60 the missile is set to exactly that
        // height and the climb ends.
        if (p[2] > kClimbHeight) {
            float request = kClimbHeight - p[2];
            controls->move[2] = request > -2.5f ? request : -2.5f;
        } else {
            float at[3] = {p[0], p[1], kClimbHeight};
            if (actor->stage) actor->stage->SetObjectPosition(actor, at);
            state->climb = 0;
            controls->move[2] = 0.0f;
        }
    } else {
        controls->move[2] = 0.0f;
    }

    actor->actionTimer += dt;
    if (actor->actionTimer > 0.05f) {
        actor->actionTimer = 0.0f;
        // With no target the flag keeps its last value. The test is spaced out by the timer, and
        // its result is used from the next update on.
        if (Actor* seen = actor->targetHandle.Get())
            state->hasLineOfSight = actor->stage && actor->stage->IsLineOfSightClearBetweenActors(actor, seen) ? 1 : 0;
    }

    state->trailTimer += dt;
    // No puffs in the first 0.33 s. Here the timer restarts even when the type has no trail
    // effect.
    if (state->trailTimer > 0.011f && age > 0.33f) {
        state->trailTimer = 0.0f;
        if (attributes && attributes->missile_trail_effect) {
            float angle = actor->transform.node.GetWorldAngle();
            float at[3] = {p[0] - 2.0f * cosf(angle), p[1] - 2.0f * sinf(angle), p[2]};
            SpawnTrailPuff(actor, attributes->missile_trail_effect, at, angle);
        }
    }

    if (age > GetLifetime(actor, state)) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
}

void ActorAIHeatSeekingMissile::OnCommand(Actor* actor, const char* name, const char* value) {
    HeatSeekingMissileState* state = HeatSeekingMissileState::Of(actor);
    if (!state || !name) return;
    if (strcmp(name, "disable") == 0) {
        // Text that is no number reads 0, as for the other behaviours' "disable".
        float v = 0.0f;
        ParseCommandValue(value, &v);
        state->disabled = v != 0.0f ? 1 : 0;
        // Set for any value, including 0. Update returns before the climb while the missile is
        // disabled, so the climb runs once the flag is clear.
        state->climb = 1;
    } else if (strcmp(name, "set_damage_multiplier") == 0) {
        ApplyDamageMultiplierCommand(actor, value);
    }
}

void ActorAIHeatSeekingMissile::FindTarget(Actor* actor) {
    Actor* owner = actor->ownerHandle.Get();
    Stage* stage = actor->stage;
    if (!owner || !stage) return;
    float p[3];
    actor->GetWorldPosition(p);
    // One buffer serves all calls, so its contents hold only until the next search.
    static Actor* found[Stage::kQueryCapacity];
    int n = stage->QueryActorsInRadiusNotInFriendGroup(found, &owner->parameters.friend_group, p[0], p[1],
                                                       kTargetSearchRadius);
    Actor* best = nullptr;
    for (int i = 0; i < n; ++i) {
        Actor* c = found[i];
        if (!c || c == actor || !c->type || !(c->flags & ACTOR_FLAG_FRIEND_OR_FOE) || c->hitPoints <= 0.0f) continue;
        CindervaleAIState* cs = c->GetCindervaleState();
        if (!cs || !cs->targetable || cs->untargetable) continue;
        if (c->key_values && c->key_values->Find("disabled_at_start")) continue;
        if (mineType_ && c->type == mineType_) continue;
        if (c->flags & ACTOR_FLAG_INDESTRUCTIBLE) continue;
        // Equal hit points keep the earlier find: of 50, 80 and 80 the second wins. The sight test
        // comes last, so it is spent only on candidates that would replace the best.
        if (best && c->hitPoints <= best->hitPoints) continue;
        if (!stage->IsLineOfSightClearBetweenActors(actor, c)) continue;
        best = c;
    }
    if (best) actor->targetHandle.Set(best);
}

void ActorAIHeatSeekingMissile::AvoidSiblings(Actor* actor, float out[2]) {
    out[0] = out[1] = 0.0f;
    Stage* stage = actor ? actor->stage : nullptr;
    if (!stage) return;
    float r = actor->parameters.friend_avoidance_radius + 0.7f * actor->cylinderRadius;
    if (!(r > 0.0f)) return;
    float p[3];
    actor->GetWorldPosition(p);
    static Actor* found[Stage::kQueryCapacity];
    int n = stage->QueryActorsInRadiusInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1], r);
    for (int i = 0; i < n; ++i) {
        Actor* other = found[i];
        if (!other || other == actor || other->type != actor->type) continue;
        float diff[2] = {p[0] - other->transform.node.world_position[0],
                         p[1] - other->transform.node.world_position[1]};
        // Distance from this centre to the other's edge, so it can be negative when they overlap.
        float d = Length2(diff) - other->cylinderRadius;
        if (!(d < r)) continue;
        float push[2];
        // The push fades to nothing at r: with r 20, other radius 2 and centres 7 apart, d is 5
        // and the push is 7 * 0.75 / 5 = 1.05 long. Below 0.1 the division would blow up or flip
        // the sign, so the random phase gives the direction.
        if (d >= 0.1f) {
            push[0] = diff[0] * (1.0f - d / r) / d;
            push[1] = diff[1] * (1.0f - d / r) / d;
        } else {
            push[0] = cosf(kTwoPi * actor->randomPhase);
            push[1] = sinf(kTwoPi * actor->randomPhase);
        }
        // The lower phase yields half as much, so two missiles pushing each other apart do not
        // react in perfect mirror image.
        if (actor->randomPhase < other->randomPhase) {
            push[0] *= 0.5f;
            push[1] *= 0.5f;
        }
        out[0] += push[0];
        out[1] += push[1];
    }
}
