/*
 * Drives a boss spider that fights a target from range, breaks into short area-attack frenzies as
 * its health falls, and shakes before it blows up. The prototype holds the shared actions and
 * sounds, while timers, path, sight flags and phase sit in the actor's SpiderbotState. A step runs
 * the base AI, then the health phases, the aim line and the contact pulse, then the top action,
 * and last the pulse. Actions steer by filling in the controls and by turning the facing
 * themselves, apart from the heading of the legs. Base calls and actions may remove the actor, so
 * its handle and state are tested again after them.
 */
#include "ai/ActorAISpiderbot.h"

#include <atomic>
#include <cmath>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIHumanoid.h"
#include "audio/vq_sound.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;
const char* const kRateOfFireEnhancement = "ROF_SPIDER";
// A blow sound no longer than this counts as none: the shake then lasts the default second.
const float kShortestBlowSound = 0.01f;
const float kDefaultShake = 1.0f;

// Falls back to the current stage when the actor is null or has no stage of its own; the result
// can still be null.
Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// Null when the actor is driven by another kind of AI; the actions then finish or do nothing.
ActorAISpiderbot* PrototypeOf(Actor* actor) {
    return actor ? dynamic_cast<ActorAISpiderbot*>(actor->parameters.ai) : nullptr;
}

// A missing stage or sound is skipped silently, so callers need not test the sounds they pass.
void PlaySoundAt(Actor* actor, vq_sound_t* sound) {
    Stage* stage = StageOf(actor);
    if (!stage || !sound) return;
    float p[3];
    actor->GetWorldPosition(p);
    stage->PlaySoundAtPosition(sound, p, 5, actor, 1.0f, 1.0f);
}

// Differs from SeesInFieldOfView only in the fourth argument. The attack keeps both answers: this
// one feeds sighted, the other inView, so a target off to the side can be sighted without being in
// view.
bool SeesWithoutFieldOfView(Actor* actor, Actor* target) {
    return CindervaleActorAI::CanSeeActor(actor, target, false, true, ACTOR_FLAG_SEETHROUGH,
                                          CombatAttributes::FieldOfVision(actor));
}

bool SeesInFieldOfView(Actor* actor, Actor* target) {
    return CindervaleActorAI::CanSeeActor(actor, target, false, false, ACTOR_FLAG_SEETHROUGH,
                                          CombatAttributes::FieldOfVision(actor));
}

// Installs or removes the faster fire, then refreshes the effects before the attributes. Without
// the enhancement in the catalogue nothing changes and the frenzy goes on.
void SetRateOfFireEnhancement(Actor* actor, bool installed) {
    Enhancement* enhancement = EnhancementManager::FindEnhancement(kRateOfFireEnhancement);
    if (!enhancement) {
        static std::atomic<bool> reported{false};
        // exchange returns the previous value, so the message is logged once per run, even with
        // several spiders.
        if (!reported.exchange(true))
            VQ_Log(1, "Spiderbot: the enhancement '%s' is not in the catalogue; the frenzy fires at the usual rate.",
                   kRateOfFireEnhancement);
        return;
    }
    if (installed)
        EnhancementManager::InstallEnhancement(actor, enhancement);
    else
        EnhancementManager::UninstallEnhancement(actor, enhancement);
    EnhancementManager::UpdateActorEffects(actor);
    CindervaleGameServices::UpdateActorAttributes(actor, 0);
}

}  // namespace

// A null actor, no state or another kind of state gives null. Update and TakeDamage also compare
// this result with the state they started with, to notice that it was replaced.
SpiderbotState* SpiderbotState::Of(Actor* actor) {
    SpiderState* s = actor ? ActorAIState::AsSpiderState(actor->aiState) : nullptr;
    return dynamic_cast<SpiderbotState*>(s);
}

// ---- Idle ----

void SpiderbotIdleAction::Resume(Actor* actor) {
    // The base Resume clears both timers, so it must come before actionTimerB is preset below.
    // SearchTarget adds dt and needs strictly more than the reaction time: 0.2 + 0.016 passes at
    // once.
    SpiderAction::Resume(actor);
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return;
    AIHelpers::ClearTarget(actor);
    // The next step searches at once.
    s->actionTimerB = SpiderSupport::ReactionTime(actor);
}

void SpiderbotIdleAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    using namespace SpiderSupport;
    SpiderbotState* s = SpiderbotState::Of(actor);
    ActorAISpiderbot* ai = PrototypeOf(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    // A blow can supply both conditions through TakeDamage, so the attack starts without waiting
    // for the next timed search.
    if (ActorAIHumanoid::LiveTarget(actor) && s->sighted) {
        result->next = &ai->attack_action;
        return;
    }
    if (ai->SearchTarget(actor, dt)) {
        result->next = &ai->attack_action;
        return;
    }
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    // Keeping out of fire weighs twice as much as keeping apart from other actors.
    float move[2] = {2.0f * avoidance[0] + separation[0], 2.0f * avoidance[1] + separation[1]};
    SpiderSupport::SetMove(controls, move[0], move[1]);
    // With no move atan2f(0, 0) would give 0 and swing the legs towards that angle; they keep
    // their heading instead.
    if (NonZero(move))
        s->legsAngle = Turn(s->legsAngle, atan2f(move[1], move[0]), 0.5f * SpiderSupport::TurnSpeed(actor) * dt);
    float k = LookAroundPhase(actor, StageTimeMs(actor), 6000);
    // The cosine keeps the goal within 1 radian of the legs' heading. With randomPhase 0, k = 0
    // gives legs + 1 and k = 0.25 gives cos(pi), so legs - 1. The random phase keeps several
    // spiders from looking about in step.
    float goal = s->legsAngle + cosf(kPi * sinf(kTwoPi * k) + kTwoPi * actor->randomPhase);
    actor->transform.node.SetAngle(Turn(actor->transform.node.GetAngle(), goal, SpiderSupport::TurnSpeed(actor) * dt));
    actor->transform.node.UpdateWorldMatrix();
}

// ---- Attack ----

void SpiderbotAttackAction::Begin(Actor* actor) {
    SpiderAction::Begin(actor);
    SpiderbotState* s = SpiderbotState::Of(actor);
    ActorAISpiderbot* ai = PrototypeOf(actor);
    if (!s || !ai) return;
    // Update lowers this by 1 per second, so it stays at 90 or more, the level SearchTarget tests,
    // for about 10 seconds after the last refresh.
    s->awareness = 100.0f;
    s->path.Clear();
    Actor* target = actor->targetHandle.Get();
    s->inView = target && ai->CanSeeTarget(actor, target);
    if (s->inView) ai->PickFiringPosition(actor);
    s->sighted = target && SeesWithoutFieldOfView(actor, target);
    // A null or empty id means the actor is not announced as a boss.
    const char* bossId = CombatAttributes::BossId(actor);
    if (bossId && *bossId) CindervaleGameServices::OnBossFightStarted(actor);
}

// Tests sight at intervals, finds or follows a path, turns the legs along the move and the gun
// towards the target, then decides whether to fire. It finishes when the target is gone or dead.
void SpiderbotAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    using namespace SpiderSupport;
    SpiderbotState* s = SpiderbotState::Of(actor);
    ActorAISpiderbot* ai = PrototypeOf(actor);
    Actor* target = ActorAIHumanoid::LiveTarget(actor);
    if (!s || !ai || !target) {
        result->finished = 1;
        return;
    }
    ActorHandle targetHandle(target);
    actor->actionTimer += dt;
    // Sight tests are spaced out rather than made on each step. The timer restarts at 0, so with
    // steps of 0.03 s the test falls on every fourth one, at 0.12.
    if (actor->actionTimer > 0.1f) {
        actor->actionTimer = 0.0f;
        const bool wasSighted = s->sighted;
        s->inView = SeesInFieldOfView(actor, target);
        // In view implies sighted, so the second test is made only when the first fails. Awareness
        // is refreshed only by a target in view.
        if (s->inView) {
            s->sighted = 1;
            s->awareness = 100.0f;
        } else {
            s->sighted = SeesWithoutFieldOfView(actor, target);
        }
        if (s->sighted) {
            // Clearing the flag makes the next loss of sight begin with a path straight to the
            // target. A new position is picked only on the change from unsighted to sighted, so a
            // target that stays visible does not cause constant replanning.
            s->directPath = 0;
            if (!wasSighted) ai->PickFiringPosition(actor);
        }
    }

    float direction[2];
    bool following = CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f);
    const float* p = actor->transform.node.world_position;
    const float* q = target->transform.node.world_position;
    // Planning happens only with no path left and the target out of sight. The first plan leads to
    // the target and sets directPath, even if it fails; after that nine plans in ten are random
    // detours and the rest head for the target again.
    if (!following && !s->sighted) {
        bool planned = false;
        if (s->directPath && AIHelpers::RandomUnit() < 0.9f) {
            const float radius = WanderRadius(actor);
            float u1 = AIHelpers::RandomUnit(), u2 = AIHelpers::RandomUnit(), u = AIHelpers::RandomUnit();
            // The difference of two random numbers favours small values, so detours mostly
            // continue the way the legs point, though a full turn about is possible. With a radius
            // of 300 and u = 0.5 the distance is 120 + 90 = 210.
            float a = s->legsAngle + (u1 - u2) * kPi;
            float d = 120.0f + u * (radius - 120.0f);
            const float to[2] = {p[0] + d * cosf(a), p[1] + d * sinf(a)};
            const float from[2] = {p[0], p[1]};
            planned = ActorAIHumanoid::PlanPath(actor, from, to, ActorAISpiderbot::DetourSearchLimit(actor, radius),
                                                &s->path);
        } else {
            s->directPath = 1;
            const float to[2] = {q[0], q[1]};
            planned = ActorAIHumanoid::PlanPathTo(actor, to, 20, &s->path);
        }
        // Following the new path at once gives this step a direction, instead of leaving the
        // spider idle until the next one.
        if (planned) following = CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f);
    }
    const float dx = q[0] - p[0], dy = q[1] - p[1];
    // Closer than half the minimum firing distance, 75 for a minimum of 150, the spider drops its
    // path. The direction found above still counts for this step.
    if (s->sighted && sqrtf(dx * dx + dy * dy) < 0.5f * s->firingDistanceMin) s->path.Clear();

    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    float move[2] = {2.0f * avoidance[0] + direction[0], 2.0f * avoidance[1] + direction[1]};
    SpiderSupport::SetMove(controls, move[0], move[1]);
    // A move shorter than 0.01 has no dependable heading, so the legs stay as they are.
    if (move[0] * move[0] + move[1] * move[1] > 0.01f * 0.01f) {
        float heading = atan2f(move[1], move[0]);
        float delta = fabsf(AIHelpers::WrappedAngleDifference(s->legsAngle, heading));
        // The legs may walk backwards instead of turning round. Below about 1.32 rad they go
        // forwards, above about 1.82 backwards, and in between the last choice holds, which
        // prevents flicker near a right angle. With legs at 0 and a heading of 3.0, the goal is
        // 3.0 - pi, about -0.14.
        if (delta <= 0.5f * kPi - 0.25f)
            s->reverseOffset = 0.0f;
        else if (delta >= 0.5f * kPi + 0.25f)
            s->reverseOffset = kPi;
        s->legsAngle = Turn(s->legsAngle, heading - s->reverseOffset, 0.5f * SpiderSupport::TurnSpeed(actor) * dt);
    }

    s->unseenTime = s->inView ? 0.0f : s->unseenTime + dt;
    if (s->sighted) {
        s->unsightedTime = 0.0f;
    } else {
        s->unsightedTime += dt;
    }
    // The remembered position goes on following the target for 2 seconds after sight is lost, then
    // freezes where the target was.
    if (s->sighted || s->unsightedTime < 2.0f) {
        s->lastKnownPosition[0] = q[0];
        s->lastKnownPosition[1] = q[1];
    }

    Weapon* weapon = actor->weapon;
    // The gun follows a sighted target, then the remembered position until 7.5 seconds without
    // sight, then the way of walking. In that last case only the local weapon pointer is cleared,
    // which skips the firing below; the actor keeps its weapon.
    if (s->sighted) {
        CindervaleActorAI::TurnTowardsTarget(actor, dt);
    } else if (s->unsightedTime < 7.5f) {
        const float toLast[2] = {s->lastKnownPosition[0] - p[0], s->lastKnownPosition[1] - p[1]};
        CindervaleActorAI::TurnTowardsDirection(actor, toLast, kPi / 16.0f, dt);
    } else {
        CindervaleActorAI::TurnTowardsDirection(actor, move, kPi / 20.0f, dt);
        s->aimingTimer = 0.0f;
        weapon = nullptr;
    }
    if (weapon) {
        // Half a second of aiming must build up before the first shot, and again after each
        // reload. A target sighted but outside the field of view holds fire, while a lost one is
        // still fired at around its last known position.
        if (weapon->reloading) {
            s->aimingTimer = 0.0f;
        } else if (s->aimingTimer < 0.5f) {
            s->aimingTimer += dt;
        } else if (weapon->CanFire() && !(s->sighted && !s->inView) && controls) {
            controls->actionBits |= ACTOR_ACTION_FIRE;
        }
    }

    // With several players, a target unsighted for over 3 seconds may be exchanged for another.
    // SearchTarget's own timer limits how often this is tried.
    if (CindervaleGameServices::GetNumPlayers() > 1 && s->unsightedTime > 3.0f) ai->SearchTarget(actor, dt);
}

// ---- Area attack ----

void SpiderbotAOEAction::Begin(Actor* actor) {
    SpiderAction::Begin(actor);
    SpiderbotState* s = SpiderbotState::Of(actor);
    ActorAISpiderbot* ai = PrototypeOf(actor);
    if (!s || !ai) return;
    s->pulseCount = 1;
    // Begin has just cleared the search timer, so passing a whole second gets past any reaction
    // time below 1 s and searches immediately.
    if (!ActorAIHumanoid::LiveTarget(actor) || !s->sighted) ai->SearchTarget(actor, 1.0f);
    SetRateOfFireEnhancement(actor, true);
}

void SpiderbotAOEAction::Resume(Actor* actor) {
    SpiderAction::Resume(actor);
    SetRateOfFireEnhancement(actor, false);
}

// Undoes the install made in Begin; otherwise the faster fire would outlast the frenzy.
void SpiderbotAOEAction::End(Actor* actor) { SetRateOfFireEnhancement(actor, false); }

// Does not finish by itself while the state and prototype exist: UpdatePhases removes it when the
// phase timer runs out, or TakeDamage does on a deadly blow.
void SpiderbotAOEAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    ActorAISpiderbot* ai = PrototypeOf(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    // A new pulse waits for the last one to end. Radii grow 120, 240, 360, 480, 600 and then stay
    // at 600; the counter itself stops at a million so that it cannot overflow.
    if (!ActorAISpiderbot::IsPulseCharging(actor)) {
        int n = s->pulseCount < 5 ? s->pulseCount : 5;
        ai->StartPulse(actor, 120.0f * (float)n, 400.0f);
        if (s->pulseCount < 1000000) ++s->pulseCount;
    }
    if (Actor* target = actor->targetHandle.Get()) {
        const float* q = target->transform.node.world_position;
        s->lastKnownPosition[0] = q[0];
        s->lastKnownPosition[1] = q[1];
        float facing = actor->transform.node.GetAngle();
        // The goal is kept a quarter turn ahead of the facing, so the short way round has the same
        // sense on each step and the spider spins steadily, at up to three times its turn speed.
        actor->transform.node.SetAngle(
            SpiderSupport::Turn(facing, facing + 0.5f * kPi, 3.0f * SpiderSupport::TurnSpeed(actor) * dt));
        actor->transform.node.UpdateWorldMatrix();
    }
    // The count starts at 1 and rises with each pulse, so firing begins with the third one.
    if (s->pulseCount >= 4 && actor->weapon && actor->weapon->CanFire() && controls)
        controls->actionBits |= ACTOR_ACTION_FIRE;
}

// ---- Shake ----

void SpiderbotShakeAction::Begin(Actor* actor) {
    SpiderAction::Begin(actor);
    SpiderbotState* s = SpiderbotState::Of(actor);
    ActorAISpiderbot* ai = PrototypeOf(actor);
    if (!s || !ai) return;
    const CindervaleActorAttributesData* typeAttributes = CindervaleActorAttributesData::OfType(actor->type);
    // OnStageLoaded set the actor's own explosion damage to 0, so the amount is taken from the
    // type, which still holds it.
    CombatAttributes::SetExplosionDamage(actor, typeAttributes ? typeAttributes->explosion_damage : 0.0f);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    vq_sound_t* blow = attributes ? attributes->sound_blow : nullptr;
    float duration = kDefaultShake;
    if (blow) {
        PlaySoundAt(actor, blow);
        PlaySoundAt(actor, ai->die_sound);
        // A sound of no length (or a broken one) would end the shake before it began.
        if (std::isfinite(blow->length) && blow->length > kShortestBlowSound) duration = blow->length;
    }
    // Besides timing the shake, a positive selfDestructDelay makes TakeDamage ignore further
    // blows. shakeDuration stays as the divisor for the progress in Update.
    s->selfDestructDelay = duration;
    s->shakeDuration = duration;
    s->deathDelay = duration;
    actor->parameters.death_duration = 0.01f;
}

void SpiderbotShakeAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) {
        result->finished = 1;
        return;
    }
    actor->actionTimer += dt;
    float p = s->shakeDuration > 0.0f ? ClampUnit(actor->actionTimer / s->shakeDuration) : 1.0f;
    const CindervaleActorAttributesData* typeAttributes = CindervaleActorAttributesData::OfType(actor->type);
    float range = typeAttributes ? typeAttributes->explosion_range : 0.0f;
    // The range grows quickly at first and levels off at its full value: for 200 it is 150 at half
    // time and 200 at the end. A range that is not finite counts as 0.
    CombatAttributes::SetExplosionRange(actor, std::isfinite(range) ? range * p * (2.0f - p) : 0.0f);
    float k = SpiderSupport::LookAroundPhase(actor, SpiderSupport::StageTimeMs(actor), 6000);
    // The look stays within 1 radian of the legs as in the idle, but the sine is scaled by twice
    // as much, so the sweeps are faster.
    float goal = s->legsAngle + cosf(kTwoPi * (sinf(kTwoPi * k) + actor->randomPhase));
    actor->transform.node.SetAngle(
        SpiderSupport::Turn(actor->transform.node.GetAngle(), goal, SpiderSupport::TurnSpeed(actor) * dt));
    actor->transform.node.UpdateWorldMatrix();
}

// ---- Prototype ----

ActorAISpiderbot::ActorAISpiderbot() : CindervaleActorAI("Spiderbot") {}

void ActorAISpiderbot::PreloadAssets() {
    scream_sound = World_GetSound("sfx/spiderbot-scream");
    aoe_start_sound = World_GetSound("sfx/spiderbot-aoe-start");
    die_sound = World_GetSound("sfx/spiderbot-die");
}

// Only forgets the pointers; nothing is freed here, and PlaySoundAt accepts the nulls.
void ActorAISpiderbot::ReleaseAssets() { scream_sound = aoe_start_sound = die_sound = nullptr; }

void ActorAISpiderbot::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    // Assigned, not added, so flags set earlier, including by the base call, are replaced.
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES |
                   ACTOR_FLAG_STAYS_ON_GROUND;
    // An existing state is kept, so a second call neither leaks nor resets it.
    if (actor->aiState) return;
    SpiderbotState* s = new SpiderbotState();
    actor->aiState = s;
}

void ActorAISpiderbot::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    // Deletes only a state of this class. Clearing the pointer afterwards makes a repeated call
    // harmless.
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return;
    delete s;
    actor->aiState = nullptr;
}

void ActorAISpiderbot::OnStageLoaded(Actor* actor) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return;
    s->legsAngle = 0.0f;
    const float r = actor->randomPhase;
    // The random phase gives each spider its own firing ring: 0.5 makes it 175 to 300.
    // PickFiringPosition draws its distances from this range.
    s->firingDistanceMin = 150.0f + 50.0f * r;
    s->firingDistanceMax = 250.0f + 100.0f * r;
    s->walking = 1;
    // The death explosion is armed only by the shake.
    CombatAttributes::SetExplosionDamage(actor, 0.0f);
    CombatAttributes::SetExplosionRange(actor, 0.0f);
}

void ActorAISpiderbot::OnGameStart(Actor* actor) {
    if (!SpiderbotState::Of(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    // The handle is asked first, so the actor is not touched if the base call removed it.
    if (!self.Get() || !SpiderbotState::Of(actor)) return;
    // Loaded on first need and kept on the prototype for the spiders that share it.
    if (!rocket_launcher) rocket_launcher = WeaponType::Get("weapons/heavy-rocket-launcher.xml");
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (attributes && attributes->weapons[0] && attributes->weapons[1] && attributes->weapons[2]) {
        nArray<float> marks;
        // These marks must match the health thresholds in UpdatePhases, or the boss bar would show
        // the changes in the wrong place.
        marks.Add(2.0f / 3.0f);
        marks.Add(1.0f / 3.0f);
        CindervaleGameServices::SetBossHealthMarkers(CombatAttributes::BossId(actor), marks);
        actor->SetWeapon(attributes->weapons[0]);
    }
    AIActionStack::Push(actor, &idle_action);
    AIHelpers::SetPathfindingSizeClass(actor, false);
}

void ActorAISpiderbot::Update(Actor* actor, ActorControls* controls, float dt) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return;
    // A broken or negative step counts as 0; not a number would otherwise spread into each timer
    // for good.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get() || SpiderbotState::Of(actor) != s) return;
    if (s->phaseTimer > 0.0f) s->phaseTimer -= dt;
    s->awareness = s->awareness - dt > 0.0f ? s->awareness - dt : 0.0f;
    // Once the shake is on top, the phases must not run, since they would pop it and put a frenzy
    // or the idle in its place.
    const bool shaking = AIActionStack::Top(actor) == &shake_action;
    if (!shaking) UpdatePhases(actor, s);

    // Read after UpdatePhases, which may have changed the weapon.
    Weapon* weapon = actor->weapon;
    if (weapon && !weapon->reloading) {
        s->aimLineActive = 1;
        float muzzle[3];
        actor->GetMuzzlePosition(weapon, muzzle);
        const float angle = actor->transform.node.GetAngle();
        const float direction[3] = {cosf(angle), sinf(angle), 0.0f};
        AIHelpers::SetAimTarget(actor, muzzle, direction, actor->parameters.aggro_radius);
    } else {
        s->aimLineActive = 0;
    }

    // From the third phase on, coming near the spider sets off a pulse, except while it shakes.
    if (!shaking && s->phase >= 3) UpdateContactPulse(actor, s);
    AIActionStack::Update(actor, controls, dt);
    if (!self.Get() || SpiderbotState::Of(actor) != s) return;
    // The pulse grows after the actions have had their say (a frenzy may have just started one).
    s->pulse.Update(actor, dt);
}

// Phases only move forward, so healing does not bring one back. With 900 hit points the frenzies
// start below 600 and below 300. A blow from full health to 200 starts the first; when its 2
// seconds are over, the same call passes through phase 3 straight into the second.
void ActorAISpiderbot::UpdatePhases(Actor* actor, SpiderbotState* s) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    const float maximum = actor->parameters.hit_points;
    const float hp = actor->hitPoints;
    if (s->phase == 1 && hp < 2.0f / 3.0f * maximum) {
        if (attributes && attributes->weapons[1]) actor->SetWeapon(attributes->weapons[1]);
        s->phase = 2;
        s->phaseTimer = 2.0f;
        // Pop before Push replaces the running action, so the attack does not carry on beneath the
        // frenzy.
        AIActionStack::Pop(actor);
        AIActionStack::Push(actor, &aoe_action);
        PlaySoundAt(actor, scream_sound);
    }
    if (s->phase == 2 && s->phaseTimer <= 0.0f) {
        AIActionStack::Pop(actor);
        AIActionStack::Push(actor, &idle_action);
        s->phase = 3;
    }
    if (s->phase == 3 && hp < 1.0f / 3.0f * maximum) {
        if (attributes && attributes->weapons[2]) actor->SetWeapon(attributes->weapons[2]);
        AIActionStack::Pop(actor);
        AIActionStack::Push(actor, &aoe_action);
        s->phase = 4;
        s->phaseTimer = 2.0f;
        PlaySoundAt(actor, scream_sound);
    }
    if (s->phase == 4 && s->phaseTimer <= 0.0f) {
        AIActionStack::Pop(actor);
        AIActionStack::Push(actor, &idle_action);
        s->phase = 5;
    }
}

void ActorAISpiderbot::UpdateContactPulse(Actor* actor, SpiderbotState* s) {
    Stage* stage = StageOf(actor);
    if (!stage || IsPulseCharging(actor)) return;
    // Only the single nearest enemy within the radius is considered, and it must be a player's
    // actor with the friend-or-foe flag.
    Actor* other = stage->FindNearestEnemy(actor, false, s->contactPulseRadius);
    CindervaleAIState* os = other ? other->GetCindervaleState() : nullptr;
    if (!os || !os->player || !(other->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return;
    StartPulse(actor, s->contactPulseRadius, s->contactPulseRadius);
}

void ActorAISpiderbot::StartPulse(Actor* actor, float radius, float speed) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return;
    s->pulse.Configure(radius, speed);
    // A pulse that does not start makes no sound. The radius and speed must be configured before
    // this.
    if (!s->pulse.Start(actor)) return;
    PlaySoundAt(actor, aoe_start_sound);
}

bool ActorAISpiderbot::IsPulseCharging(Actor* actor) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    return s && s->pulse.IsStarted();
}

// Turns a deadly blow into the shake: the hit points are held at 0, the shake is pushed and 0 is
// returned. A blow it survives makes it take the one responsible as target, unless it already has
// a live one in sight.
float ActorAISpiderbot::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    if (s->selfDestructDelay > 0.0f) return 0.0f;
    if (!std::isfinite(amount)) amount = 0.0f;
    // Both actors may vanish during the base call, so the attacker too is reached through a handle
    // afterwards.
    ActorHandle self(actor), source(attacker);
    float result = CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    if (!self.Get() || SpiderbotState::Of(actor) != s) return result;
    if (actor->hitPoints > 0.0f) {
        if (!ActorAIHumanoid::LiveTarget(actor) || !s->sighted) {
            s->sighted = 1;
            AIHelpers::TryTakeTarget(actor, SpiderSupport::ResponsibleFor(source.Get()), false, 1);
        }
        return result;
    }
    actor->hitPoints = 0.0f;
    // Exactly 0 means that no shake has begun. Its Begin sets a positive delay, and a delay that
    // has dropped below 0 does not start it again.
    if (s->selfDestructDelay == 0.0f) {
        AIActionStack::Pop(actor);
        AIActionStack::Push(actor, &shake_action);
    }
    return 0.0f;
}

// The sound only prompts a look around; its place and loudness are not used. The candidate must be
// nearer than 180, and the negated test also rejects a distance that is not a number.
void ActorAISpiderbot::OnSoundHeard(Actor* actor, int, const float*, const float*, bool, float) {
    if (!SpiderbotState::Of(actor) || ActorAIHumanoid::LiveTarget(actor)) return;
    Actor* candidate = FindTarget(actor, true, true, true, actor->parameters.aggro_radius);
    if (!candidate || !(SpiderSupport::Distance(actor, candidate) < 180.0f)) return;
    AIHelpers::TryTakeTarget(actor, candidate, true, 1);
}

// Adds up time across calls and searches once it exceeds the reaction time: at 0.2 s with steps of
// 0.06, on the fourth call. The timer restarts even if nothing is found, and true means that a
// target was really taken.
bool ActorAISpiderbot::SearchTarget(Actor* actor, float dt) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return false;
    s->actionTimerB += dt;
    if (!(s->actionTimerB > SpiderSupport::ReactionTime(actor))) return false;
    s->actionTimerB = 0.0f;
    Actor* found = FindTarget(actor, true, s->awareness >= 90.0f, true, actor->parameters.aggro_radius);
    return found && AIHelpers::TryTakeTarget(actor, found, true, 1);
}

// Tries up to five random points around the target and plans a path to the first one with a clear
// line to it. The old path is dropped at the start, even if no point is found.
bool ActorAISpiderbot::PickFiringPosition(Actor* actor) {
    SpiderbotState* s = SpiderbotState::Of(actor);
    if (!s) return false;
    s->path.Clear();
    Actor* target = actor->targetHandle.Get();
    if (!target) return false;
    const float* p = actor->transform.node.world_position;
    const float* t = target->transform.node.world_position;
    // The angle from the target to the spider: candidates cluster on the spider's own side, so it
    // seldom has to run past its target.
    const float a0 = atan2f(p[1] - t[1], p[0] - t[0]);
    Stage* stage = StageOf(actor);
    for (int attempt = 0; attempt < 5; ++attempt) {
        float u1 = AIHelpers::RandomUnit(), u2 = AIHelpers::RandomUnit(), u = AIHelpers::RandomUnit();
        float a = a0 + (u1 - u2) * kPi;
        float d = s->firingDistanceMin + u * (s->firingDistanceMax - s->firingDistanceMin);
        float point[2] = {t[0] + d * cosf(a), t[1] + d * sinf(a)};
        if (stage && stage->pathfinder) {
            float node[2];
            stage->pathfinder->GetNearestNodePosition(point, s->pathfindingSizeClass, node);
            // Snapping to a grid node can move the point a little out of the firing ring, but the
            // sight test and the path then use a place on the grid.
            if (std::isfinite(node[0]) && std::isfinite(node[1])) point[0] = node[0], point[1] = node[1];
        }
        const float seen[3] = {point[0], point[1], -50.0f};
        // Sight is tested before planning, so no path search is spent on a point without a clear
        // line.
        if (!HasLineOfSightTo(target, seen, true, true, 0, -1.0f)) continue;
        if (ActorAIHumanoid::PlanPathTo(actor, point, 20, &s->path)) return true;
    }
    return false;
}

// Turns the wander radius into a search limit in cells plus a margin of 8: 300 with cells of 60
// gives 13. The stage's cell count is the ceiling.
int ActorAISpiderbot::DetourSearchLimit(Actor* actor, float wanderRadius) {
    Stage* stage = StageOf(actor);
    const float cell = stage && stage->cell_size > 0 ? (float)stage->cell_size : 60.0f;
    // The width becomes a double before the multiplication, so a big stage cannot overflow an int.
    const double cells =
        stage && stage->width > 0 && stage->height > 0 ? (double)stage->width * stage->height : 1024.0 * 1024.0;
    double limit = (double)wanderRadius / cell + 8.0;
    // The negated test catches negative values, which give 0, and not a number, which gives the
    // ceiling; casting either unchecked would be unreliable.
    if (!(limit >= 0.0)) return limit < 0.0 ? 0 : (int)cells;
    return limit < cells ? (int)limit : (int)cells;
}
