// How a humanoid fights once it has a target: the Attack action (pursuit, firing distance,
// backing off, the decision to flee), shooting with weapon choice, aiming time, laser sights and
// melee strikes, the grenadier's lobbing, and the Flee action.
#include <math.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/HumanoidRenderer.h"
#include "actors/Weapon.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/HumanoidActionSupport.h"
#include "ai/HumanoidActions.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;

// A burn timer above zero means the actor is alight. The attack then ends at its next update
// unless the actor is a cyborg.
bool Burning(const HumanoidState* s) { return s->burnTime > 0.0f; }

// Measured on the ground plane, so a height difference between the two actors does not count
// towards the ranges compared below.
float Distance2D(Actor* a, Actor* b) {
    const float* p = a->transform.node.world_position;
    const float* q = b->transform.node.world_position;
    float dx = q[0] - p[0], dy = q[1] - p[1];
    return sqrtf(dx * dx + dy * dy);
}

// Strict sight: in line of sight inside the field of vision (only STATIC objects block).
bool StrictSight(Actor* actor, Actor* target) {
    return CindervaleActorAI::CanSeeActor(actor, target, true, false, ACTOR_FLAG_SEETHROUGH, -1.0f);
}

// Wide sight: in line of sight in any direction.
bool WideSight(Actor* actor, Actor* target) {
    return CindervaleActorAI::CanSeeActor(actor, target, true, true, ACTOR_FLAG_SEETHROUGH, -1.0f);
}

// reaction_time + aiming_time of the attributes, both kept finite and non-negative.
float AimingDelay(Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    if (!a) return 0.0f;
    return HumanoidFinite(a->reaction_time, 0.0f, 60.0f) + HumanoidFinite(a->aiming_time, 0.0f, 60.0f);
}

// Sets just the fire bit and leaves the other requested actions in place. Without controls the
// request is dropped.
void RequestFire(ActorControls* controls) {
    if (controls) controls->actionBits |= ACTOR_ACTION_FIRE;
}

// The angle from the actor's muzzle to the target.
float AngleFromMuzzle(Actor* actor, Actor* target) {
    float m[3];
    actor->GetMuzzlePosition(actor->weapon, m);
    const float* q = target->transform.node.world_position;
    return atan2f(q[1] - m[1], q[0] - m[0]);
}

// The difference is wrapped, so an aim of 3.1 and an angle of -3.1 count as about 0.08 apart, not
// 6.2.
bool FacesWithin(Actor* actor, float angle, float tolerance) {
    return fabsf(AIHelpers::WrappedAngleDifference(HumanoidAimAngle(actor), angle)) < tolerance;
}

// An actor without an animation state counts as not being hit, so its weapon swaps are not held
// back.
bool HitAnimationPlaying(HumanoidState* s) {
    HumanoidAnimationState* animation = s->Animation();
    return animation && animation->IsHitAnimationPlaying();
}

}  // namespace

// ---- Attack ----

void HumanoidAttackAction::Begin(Actor* actor) {
    HumanoidAction::Begin(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai) return;
    // Full awareness at the start keeps the giving-up test in Update, whose threshold lies at 70
    // or a little above, from ending the attack on its first frame.
    s->awareness = 100.0f;
    s->path.Clear();
    Actor* target = ActorAIHumanoid::LiveTarget(actor);
    s->seesTarget = target && ai->CanSeeTarget(actor, target) ? 1 : 0;
    if (s->seesTarget) ai->ChooseAttackPosition(actor);
    s->detectsTarget = target && WideSight(actor, target) ? 1 : 0;
    // The timers start at different values per actor so that a group does not check sight in the
    // same frame. A phase of 0.5 starts them at 0.1 s, which leaves about 0.05 s until the first
    // sight check.
    actor->actionTimer = 0.2f * actor->randomPhase;
    s->aimingTimer = 0.2f * actor->randomPhase;
    s->pathPlanned = 0;
}

// Drops a laser sight that was still running. If it stayed set, the next attack would start inside
// the old sight and could hold its steering still. The path and the aiming timer are left alone.
void HumanoidAttackAction::End(Actor* actor) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    s->laserConeActive = 0;
    s->laserConeTimer = 0.0f;
}

// The numbered steps depend on their order: sight feeds the giving-up test and the movement,
// movement and backing off feed the steering, and the weapons run last with the same sight flags.
// An early return leaves the controls as they came in.
void HumanoidAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    Actor* target = ActorAIHumanoid::LiveTarget(actor);
    // 1. Nothing to fight, or on fire.
    if (!s || !ai || !target || (Burning(s) && !s->cyborg)) {
        result->finished = 1;
        return;
    }
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    float p[3], q[3];
    actor->GetWorldPosition(p);
    target->GetWorldPosition(q);
    const float d = Distance2D(actor, target);
    // 2. A guard does not stray from its post for long.
    if (s->guarding) {
        float hx = s->homePosition[0] - p[0], hy = s->homePosition[1] - p[1];
        // Without attributes the radius is 0, so every spot away from the exact post counts as
        // straying.
        float radius = attributes ? HumanoidFinite(attributes->wander_radius, 0.0f, 1e9f) : 0.0f;
        // The timer runs only while the guard is both outside the radius and without strict sight
        // of the target. Seeing the target or stepping back inside resets it, so the 2.5 s have to
        // pass without a break.
        if (sqrtf(hx * hx + hy * hy) > radius && !s->seesTarget) {
            s->awayFromPostTimer += dt;
            if (s->awayFromPostTimer > 2.5f) {
                result->finished = 1;
                return;
            }
        } else {
            s->awayFromPostTimer = 0.0f;
        }
    }
    // 3. Sight, every 0.15 s.
    actor->actionTimer += dt;
    if (actor->actionTimer > 0.15f) {
        // Between two checks the flags keep their last values, so the steps below can act on sight
        // that is up to about 0.15 s old.
        actor->actionTimer = 0.0f;
        const bool detectedBefore = s->detectsTarget != 0;
        s->seesTarget = StrictSight(actor, target) ? 1 : 0;
        if (s->seesTarget) {
            s->detectsTarget = 1;
            s->awareness = 100.0f;
            // Regaining sight gives the actor a fresh planned pursuit for the next time it loses
            // the target.
            s->pathPlanned = 0;
        } else {
            s->detectsTarget = WideSight(actor, target) ? 1 : 0;
            if (s->detectsTarget) {
                s->awareness = 100.0f;
            } else {
                // Paths are stored with the goal at index 0, so this removes the far end. While
                // the target stays hidden, each check shortens the pursuit by one point and leaves
                // at least one: a path of 5 points is down to 1 after four checks.
                if (EnhancementManager::IsActorHidden(actor, target) && !s->cyborg && s->path.Count() >= 2)
                    s->path.RemoveAt(0);
                s->aimingTimer = 0.0f;
                s->lineToTargetWalkable = 0;
                if (!s->path.IsEmpty() && !s->pathPlanned) {
                    // Tests from the target whether the end of the attack path is still in its
                    // view. If not, reaching that point would not help, and clearing the path lets
                    // the movement step plan a new one. A path planned straight to the target is
                    // exempt through pathPlanned.
                    float goal[3] = {s->path[0].x, s->path[0].y, -50.0f};
                    if (!CindervaleActorAI::HasLineOfSightTo(target, goal, true, true, ACTOR_FLAG_SEETHROUGH, -1.0f))
                        s->path.Clear();
                }
            }
        }
        if (s->detectsTarget) {
            // A new attack position is chosen when the target has just come into view or is more
            // than 500 away. In between, a ranged actor keeps the position it has.
            if (!detectedBefore || d > 500.0f) {
                ai->ChooseAttackPosition(actor);
            } else if (s->meleeWeapon && d > s->farRange) {
                Stage* stage = actor->stage ? actor->stage : Stage::Get();
                float from[2] = {p[0], p[1]}, to[2] = {q[0], q[1]};
                // A melee fighter may leave its path and run straight at the target only if its
                // own radius fits along the whole line. Otherwise it falls back to a chosen attack
                // position.
                s->lineToTargetWalkable =
                    stage && stage->IsLineWalkable(from, to, nullptr, nullptr, 0, ActorRadius2D(actor), -20.0f) ? 1 : 0;
                if (!s->lineToTargetWalkable) ai->ChooseAttackPosition(actor);
            }
        }
    }
    // 4. Giving up, or fleeing once.
    if (!s->cyborg) {
        // With a phase of 0.5 the actor gives up once awareness drops below 75. Cyborgs skip this
        // test and the flight below.
        if (s->awareness < 10.0f * actor->randomPhase + 70.0f) {
            result->finished = 1;
            return;
        }
        const float maximum = actor->parameters.hit_points;
        // The phase decides how easily an actor flees: at 0.9 it runs below 20 percent of its hit
        // points, at 0.7 or less the threshold is not above zero. The check on the maximum
        // prevents a division by zero.
        if (s->mayFlee && !s->fled && maximum > 0.0f && actor->hitPoints / maximum < actor->randomPhase - 0.7f) {
            s->fleeTime = 0.0f;
            // Set before the flight starts so that the actor does not flee again when it returns
            // to the attack. Idle regeneration clears it.
            s->fled = 1;
            result->finished = 1;
            result->next = &ai->flee_action;
            return;
        }
    }
    // 5. Movement towards the target or along the attack path.
    float m[2] = {0.0f, 0.0f};
    // After a flight the actor does not pursue until fleeTime has passed 10 s. Backing off,
    // steering and shooting below still run.
    if (!(s->fled && s->fleeTime <= 10.0f)) {
        if (s->meleeWeapon && s->lineToTargetWalkable) {
            ActorAIHumanoid::Unit(q[0] - p[0], q[1] - p[1], m);
        } else if (!CindervaleActorAI::FollowPath(actor, &s->path, m, true, 0.5f, 0.0f, 0.0f) && !s->detectsTarget) {
            // The count takes no actor, so it is not kept per actor. Once a planned pursuit has
            // run out with the target still undetected, four of five counts end the attack and the
            // fifth plans again. Cyborgs replan each time.
            const uint32_t count = ActorAIHumanoid::NextAttackPathCount();
            if (s->pathPlanned && count % 5 != 0 && !s->cyborg) {
                // A guard neither replans nor gives up here. It stays in the attack until its
                // away-from-post timer sends it back.
                if (!s->guarding) {
                    s->pathPlanned = 0;
                    result->finished = 1;
                    return;
                }
            } else {
                s->pathPlanned = 1;
                float to[2] = {q[0], q[1]};
                ActorAIHumanoid::PlanPathTo(actor, to, 20, &s->path);
                // The new path is followed at once so that this frame already has a direction. The
                // attack ends only if following fails and the path is empty too.
                if (!CindervaleActorAI::FollowPath(actor, &s->path, m, true, 0.5f, 0.0f, 0.0f) && s->path.IsEmpty()) {
                    s->pathPlanned = 0;
                    result->finished = 1;
                    return;
                }
            }
        }
    }
    // 6. Keeping the firing distance.
    float b[2] = {0.0f, 0.0f};
    if (s->seesTarget) {
        // Closer than half the near range there is no reason to advance along the path any
        // further.
        if (d < 0.5f * s->nearRange) {
            s->path.Clear();
            if (s->meleeWeapon) m[0] = m[1] = 0.0f;
        }
        // In striking range the fighter stops. Outside it, the aiming timer is held at zero, so
        // the delay before a strike starts on arrival and not during the run.
        if (s->meleeWeapon && d < s->farRange) {
            s->path.Clear();
            m[0] = m[1] = 0.0f;
        } else if (s->meleeWeapon) {
            s->aimingTimer = 0.0f;
        }
        // The test for a near range above zero guards the divisions below.
        if (d < s->nearRange && s->nearRange > 0.0f) {
            float away[2];
            ActorAIHumanoid::Unit(p[0] - q[0], p[1] - q[1], away);
            float k;
            if (s->grenadier && !(s->selfDestructTimeLeft > 0.0f)) {
                // A grenadier is pushed back far harder than the others: at half the near range k
                // is 4.5, against 0.5 in the other branch. A running self-destruct countdown puts
                // it in the weaker branch.
                k = 5.0f - d / s->nearRange;
                k = k > 1.0f ? k : 1.0f;
            } else {
                k = 1.0f - d / s->nearRange;
                k = k > 0.0f ? k : 0.0f;
            }
            b[0] = away[0] * k;
            b[1] = away[1] * k;
        }
    } else if (s->meleeWeapon) {
        s->aimingTimer = 0.0f;
    }
    // 7. Steering, paused while a laser sight holds still before its shot.
    if (!(s->laserConeActive && s->laserConeTimer < 0.0f)) {
        const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
        const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
        // Fire avoidance weighs 2 and so outranks the pursuit direction. Separation and backing
        // off weigh 0.5 each.
        float v[2] = {m[0] + 0.5f * (separation[0] + b[0]) + 2.0f * avoidance[0],
                      m[1] + 0.5f * (separation[1] + b[1]) + 2.0f * avoidance[1]};
        // Moving against the aim is slower: with 0.8 the factor is 1 straight ahead, 0.4 sideways
        // and 0.2 backwards.
        const float factor = HumanoidHeadingFactor(actor, v[0], v[1], 0.8f);
        if (controls) {
            controls->move[0] = HumanoidFinite(v[0] * factor, -1e6f, 1e6f);
            controls->move[1] = HumanoidFinite(v[1] * factor, -1e6f, 1e6f);
            controls->move[2] = 0.0f;
        }
        if (HumanoidAnimationState* animation = s->Animation()) {
            // A melee fighter in striking range is shown standing even when separation shifts it a
            // little.
            const bool stand = s->meleeWeapon && d < s->farRange;
            const bool moving = !stand && (fabsf(v[0]) >= 1e-6f || fabsf(v[1]) >= 1e-6f);
            animation->SetMovement(moving, v[0], v[1], dt);
        }
        // Turning needs only wide sight. A target behind the actor is thus brought into the field
        // of vision, after which strict sight can succeed and shooting can begin.
        if (s->detectsTarget)
            CindervaleActorAI::TurnTowardsTarget(actor, dt);
        else
            CindervaleActorAI::TurnTowardsDirection(actor, v, 0.2617994f, dt);
    }
    // 8. Weapons.
    if (s->grenadier)
        ai->UpdateGrenadeThrow(actor, controls, dt);
    else
        ai->UpdateShooting(actor, controls, dt);
}

// ---- Shooting ----

void ActorAIHumanoid::UpdateShooting(Actor* actor, ActorControls* controls, float dt) {
    // Works in two states. Without an active laser sight it picks the weapon, counts the aiming
    // time and fires, strikes or starts the sight. With one, it just runs the sight down to its
    // shot. Both the attack and the converted follower call it.
    HumanoidState* s = HumanoidState::Of(actor);
    Actor* target = LiveTarget(actor);
    if (!s || !target) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    const float d = Distance2D(actor, target);
    if (!s->laserConeActive) {
        if (s->laserConeTimer > 0.0f) return;
        // Counts since the last toss, also while the target is out of sight.
        s->grenadeTimer += dt;
        const float r = actor->randomPhase;
        if (s->seesTarget && actor->weapon) {
            const float alpha = AngleFromMuzzle(actor, target);
            const float* tv = target->velocity;
            // Tossing needs the secondary weapon, a distance between 200 and 250, a slow target
            // and an aim already on it. Actors with a phase of 0.5 or more do not toss at all. A
            // phase of 0.25 waits 7 s between tosses.
            const bool toss = s->secondaryWeapon && d > 200.0f && d < 250.0f && s->grenadeTimer > 4.0f * r + 6.0f &&
                              r < 0.5f && sqrtf(tv[0] * tv[0] + tv[1] * tv[1]) < 90.0f &&
                              FacesWithin(actor, alpha, 0.1f) && !s->meleeWeapon;
            if (toss) {
                // The swap waits until a hit animation is over. The test after it then finds the
                // old weapon and requests no fire, and the toss is tried again in the next frame.
                if (!HitAnimationPlaying(s) && actor->weapon != s->secondaryWeapon) {
                    actor->AttachWeapon(s->secondaryWeapon);
                    s->usingSecondaryWeapon = 1;
                }
                if (actor->weapon == s->secondaryWeapon) {
                    RequestFire(controls);
                    // Besides starting the wait for the next toss, the zero keeps the primary
                    // weapon from being attached again for 1 s, which leaves time for the
                    // requested toss to happen.
                    s->grenadeTimer = 0.0f;
                    s->aimingTimer = 0.0f;
                }
            } else if (s->grenadeTimer > 1.0f) {
                if (!HitAnimationPlaying(s) && s->primaryWeapon && actor->weapon != s->primaryWeapon) {
                    actor->AttachWeapon(s->primaryWeapon);
                    s->usingSecondaryWeapon = 0;
                }
                if (actor->weapon && actor->weapon == s->primaryWeapon) {
                    // The timer is not reset after a shot. The aiming delay is paid once, and from
                    // then on CanFire sets the rate until the target is lost or a toss starts it
                    // over.
                    s->aimingTimer += dt;
                    if (s->aimingTimer > AimingDelay(actor) && actor->weapon->CanFire()) {
                        const float coneTime =
                            attributes ? HumanoidFinite(attributes->laser_cone_time, 0.0f, 60.0f) : 0.0f;
                        if (coneTime > 0.0f) {
                            // The sight replaces the immediate shot, for melee weapons too.
                            // Execution goes on into the sight section below within the same call.
                            s->laserConeActive = 1;
                            s->laserConeTimer = coneTime;
                        } else if (!s->meleeWeapon) {
                            RequestFire(controls);
                        } else if (!s->meleeStrikeInProgress && d <= s->farRange + 30.0f) {
                            // The strike starts within farRange plus 30 and lands 0.4 s later. The
                            // flag prevents a second strike from starting in between.
                            s->meleeStrikeTimer = 0.0f;
                            s->meleeStrikeInProgress = 1;
                            if (HumanoidAnimationState* animation = s->Animation()) animation->PlayMeleeAnimation();
                        }
                    }
                }
            }
        }
        // This runs outside the sight test, so a strike already begun is finished even if the
        // target has just slipped from view.
        if (s->meleeWeapon && s->meleeStrikeInProgress) {
            s->meleeStrikeTimer += dt;
            if (s->meleeStrikeTimer > 0.4f) {
                s->meleeStrikeInProgress = 0;
                // The distance is checked again at the moment of impact, with 10 more units of
                // tolerance than at the start. A target that got away is missed.
                if (d <= s->farRange + 40.0f) RequestFire(controls);
            }
        }
        if (!s->laserConeActive) return;
    }
    // The laser sight: aim line for laser_cone_time, then still for delay_after_laser_cone, then
    // the shot when the target is still seen.
    const float delay = attributes ? HumanoidFinite(attributes->delay_after_laser_cone, 0.0f, 60.0f) : 0.0f;
    // The timer runs through zero: with a cone time of 1 s and a delay of 0.5 s it goes from 1 to
    // -0.5. Below zero the attack action stops steering, so the line stays at its last angle.
    if (s->laserConeTimer > -delay) {
        s->laserConeTimer -= dt;
        float muzzle[3];
        actor->GetMuzzlePosition(actor->weapon, muzzle);
        const float aim = HumanoidAimAngle(actor);
        const float direction[3] = {cosf(aim), sinf(aim), 0.0f};
        AIHelpers::SetAimTarget(actor, muzzle, direction, actor->parameters.aggro_radius);
    }
    // Not an else branch, so the step that crosses the limit also ends the sight in the same call.
    if (s->laserConeTimer <= -delay) {
        s->laserConeActive = 0;
        s->laserConeTimer = 0.0f;
        // The sight ends either way. Losing the target during the delay costs the actor its shot.
        if (s->seesTarget) RequestFire(controls);
    }
}

// ---- Grenadier ----

void ActorAIHumanoid::UpdateGrenadeThrow(Actor* actor, ActorControls* controls, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    Actor* target = LiveTarget(actor);
    if (!s) return;
    // Counts without a target as well, so a grenadier that has waited out the interval can lob as
    // soon as its aiming time is over.
    s->grenadeTimer += dt;
    if (!target || !s->seesTarget) {
        s->aimingTimer = 0.0f;
        return;
    }
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // An actor with explosion damage does not lob unless it has been converted.
    if (attributes && attributes->explosion_damage > 0.0f && !s->converted) return;
    s->aimingTimer += dt;
    if (s->aimingTimer < AimingDelay(actor)) return;
    const float d = Distance2D(actor, target);
    const float interval = s->primaryWeapon ? s->primaryWeapon->parameters.shot_interval : 0.0f;
    // With a near range of 200 it lobs between 150 and 500. The lower bound lies inside the zone
    // where the attack action pushes it back, so it can lob while retreating.
    if (d > 0.75f * s->nearRange && d < 500.0f && s->grenadeTimer > interval &&
        FacesWithin(actor, AngleFromMuzzle(actor, target), 0.1f)) {
        RequestFire(controls);
        // A negative start spreads the lobs: a random value of 0.6 starts the timer at -0.3 and so
        // adds 0.3 s to the interval.
        s->grenadeTimer = -0.5f * AIHelpers::RandomUnit();
    }
}

// ---- Flee ----

void HumanoidFleeAction::Begin(Actor* actor) {
    HumanoidAction::Begin(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    s->path.Clear();
    Actor* target = actor->targetHandle.Get();
    if (!target) return;
    float p[3], q[3];
    actor->GetWorldPosition(p);
    target->GetWorldPosition(q);
    const float away = atan2f(p[1] - q[1], p[0] - q[0]);
    // Each attempt plans into the same path, so only the last result is kept.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The direction varies by up to 90 degrees to either side of straight away from the
        // target, and the distance lies between 300 and 900.
        float angle = away + (AIHelpers::RandomUnit() - 0.5f) * kPi;
        float distance = 300.0f + 600.0f * AIHelpers::RandomUnit();
        float to[2] = {p[0] + distance * cosf(angle), p[1] + distance * sinf(angle)};
        ActorAIHumanoid::PlanPathTo(actor, to, 20, &s->path);
        // Fewer than 5 points would end the flight almost at once, and more than 30 would be a
        // long detour.
        if (s->path.Count() >= 5 && s->path.Count() <= 30) return;
    }
    // After ten rejected attempts the last path is still stored. Clearing it keeps the actor from
    // running along it.
    s->path.Clear();
}

void HumanoidFleeAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    // 1. Bleeding while badly hurt.
    actor->actionTimer += dt;
    s->fleeBloodTimer += dt;
    if (s->fleeBloodTimer > 0.24f) {
        s->fleeBloodTimer = 0.0f;
        Stage* stage = actor->stage ? actor->stage : Stage::Get();
        // The effect needs less than 30 percent of the hit points, and the timer allows it about
        // four times a second.
        if (stage && ai->wounded_effect && actor->hitPoints < 0.3f * actor->parameters.hit_points) {
            float p[3];
            actor->GetWorldPosition(p);
            // The rotated spawn lives in the particle library above this one; blood has no facing.
            ParticleEffectLibrary::SpawnEffect(ai->wounded_effect, p, 0.0f);
        }
    }
    // 2. Along the flight path for at most 10 s.
    float direction[2];
    HumanoidAnimationState* animation = s->Animation();
    if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, true, 5.0f, 0.0f, 0.0f) ||
        actor->actionTimer > 10.0f) {
        // The legs are turned to the aim so that the actor does not stop with its body twisted.
        const float aim = HumanoidAimAngle(actor);
        if (animation) animation->SetMovement(false, cosf(aim), sinf(aim), dt);
        result->finished = 1;
        Actor* target = ActorAIHumanoid::LiveTarget(actor);
        // It returns to the fight only if the target is in line of sight. Otherwise it just
        // finishes, with no next action named.
        if (target && WideSight(actor, target)) result->next = &ai->attack_action;
        return;
    }
    // 3. Running.
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float v[2] = {direction[0] + 0.5f * (avoidance[0] + separation[0]),
                  direction[1] + 0.5f * (avoidance[1] + separation[1])};
    if (controls) {
        controls->move[0] = HumanoidFinite(v[0], -1e6f, 1e6f);
        controls->move[1] = HumanoidFinite(v[1], -1e6f, 1e6f);
        controls->move[2] = 0.0f;
    }
    if (animation) animation->SetMovement(true, v[0], v[1], dt);
    // 4. Looking ahead, then back where it came from, then at the target.
    const int left = s->path.Count();
    // Points are used up as the actor runs, so the count tells how near the goal is. From 6 points
    // on it looks where it runs.
    if (left >= 6) {
        CindervaleActorAI::TurnTowardsDirection(actor, v, 0.2617994f, dt);
    } else if (left >= 2) {
        // Index 0 is the goal and index 1 the point before it, so this vector points back along
        // the route. A goal at 500,0 after a point at 450,0 gives -50,0. The actor keeps moving
        // forward while it aims behind itself.
        float back[2] = {s->path[1].x - s->path[0].x, s->path[1].y - s->path[0].y};
        CindervaleActorAI::TurnTowardsDirection(actor, back, 0.0f, dt);
    } else {
        CindervaleActorAI::TurnTowardsTarget(actor, dt);
    }
}
