/*
 * Runs the combat life of an actor: spawn setup, the per-step update, firing, taking damage,
 * collisions and death. Progress is kept in the actor's CindervaleAIState, so one prototype and
 * its action objects serve many actors, and most methods do nothing without that state.
 * OnGameStart applies the spawn parameters, Update then advances the timers, and TakeDamage and
 * OnCommand set timers and flags which later updates carry out. Damage, commands and kills can run
 * other actors' code and remove the actor, so a handle is taken first and resolved again before
 * work goes on.
 */
#include "actors/CindervaleActorAI.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorCollision.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// These numbers travel as plain integers through DealDamage, TakeDamage and RegisterAttacker and
// are compared with a bullet's stored damage type, so they have to keep the values the rest of the
// game uses.
enum DamageKind {
    DAMAGE_PROJECTILE = 1,
    DAMAGE_PROJECTILE_PLASMA = 3,
    DAMAGE_EXPLOSION = 6,
    DAMAGE_MELEE = 7,
    DAMAGE_FIRE = 8,
    DAMAGE_MISC = 12,
};

enum WeaponKind {
    WEAPON_KIND_PROJECTILE = 1,
    WEAPON_KIND_MISSILE = 2,
    WEAPON_KIND_THROWABLE = 3,
    WEAPON_KIND_GRENADE = 4,
    WEAPON_KIND_MELEE = 5,
};

const int kMaximumEnhancementItems = 100;
// Includes the terminating zero, so the longest id that is looked up has 511 characters.
const size_t kMaximumEnhancementIdLength = 512;

bool IsFoF(const Actor* a) { return a && (a->flags & ACTOR_FLAG_FRIEND_OR_FOE); }
bool IsProjectile(const Actor* a) { return a && (a->flags & ACTOR_FLAG_PROJECTILE); }
bool IsPlayer(const Actor* a) {
    CindervaleAIState* s = a ? a->GetCindervaleState() : nullptr;
    return s && s->player;
}
// An actor that is not placed on a stage falls back to the current one, which may be null too;
// callers test the result.
Stage* StageOf(const Actor* a) { return a && a->stage ? a->stage : Stage::Get(); }

// Friendship counts in either direction: the players' group may list the actor, or the actor's own
// group may list the players. Without a players' group the answer is false, so the statistics then
// treat the actor as an enemy.
bool FriendlyToPlayers(const Actor* a) {
    FriendGroup* players = CindervaleGameServices::GetPlayersGroup();
    if (!players || !a) return false;
    FriendGroupRef ref;
    ref.Set(players);
    return ref.IsFriendOfActor(a) || a->parameters.friend_group.IsFriendOf(ref);
}

bool KeyBoolean(const Actor* a, const char* name) { return a->key_values && a->key_values->GetBoolean(name, false); }
const char* KeyString(const Actor* a, const char* name) {
    return a->key_values ? a->key_values->GetString(name, nullptr) : nullptr;
}

// The parameter holds the maximum, while actor->hitPoints is what is left of it.
float MaximumHealth(const Actor* a) { return a->parameters.hit_points; }

}  // namespace

// ---- Actions ----

void StunAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    s->stunned = 1;
    s->stunElapsed = 0.0f;
    s->attackTimer = -0.1f;
    s->fireCountdown = 0.0f;
    s->firing = 0;
}

void StunAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) {
        result->finished = 1;
        return;
    }
    // The clock lives in the state, so a second "stun" command can restart it from outside while
    // this action keeps running.
    s->stunElapsed += dt;
    if (s->stunElapsed > s->stunDuration) result->finished = 1;
}

void StunAction::End(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    s->stunned = 0;
    // The actor wakes from the stun fully aware, which keeps the next hit from counting as a sneak
    // attack: TakeDamage asks for an awareness below 50.
    s->awareness = 100.0f;
}

void GrenadeDisorientAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    if (!actor) {
        result->finished = 1;
        return;
    }
    actor->actionTimer += dt;
    if (actor->actionTimer > CombatAttributes::GrenadeDisorientationTime(actor)) result->finished = 1;
}

// ---- Prototype ----

CindervaleActorAI::CindervaleActorAI(const char* n) : ActorAI(n), throw_sound(nullptr) {
    throw_sound = World_GetSound("sfx/weapons/throw_grenade");
}

void CindervaleActorAI::CreateState(Actor* actor) { CombatAttributes::SetCombatMarker(actor); }

void CindervaleActorAI::DestroyState(Actor* actor) { EnhancementManager::StopShockArcs(actor); }

void CindervaleActorAI::OnBumpedBy(Actor* actor, Actor*, void*) {
    if (actor) actor->awake = true;
}

// The self-destruct delay is counted down in Update, so an actor with a lit fuse has to keep
// updating or it would not blow up.
bool CindervaleActorAI::ShouldStayAwake(Actor* actor, float) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s && s->selfDestructPending;
}

bool CindervaleActorAI::CanSeeTarget(Actor* actor, Actor* target) {
    if (!AIHelpers::IsInUseAndAlive(actor)) return false;
    return CanSeeActor(actor, target, false, false, ACTOR_FLAG_SEETHROUGH, CombatAttributes::FieldOfVision(actor));
}

void CindervaleActorAI::ClearNoticeTimer(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (s) s->noticeTimer[0] = s->noticeTimer[1] = 0.0f;
}

void CindervaleActorAI::PushAction(Actor* actor, AIAction* action) { AIActionStack::Push(actor, action); }

// Advances one step in a fixed order: spotting and alert, weapon, burning, delayed stab, damage
// number, self-destruct, regeneration, and last the attributes and enhancements. Each call to
// DealDamage or to the alert links may remove the actor, so the handle is resolved again after it
// and the step ends if nothing comes back. The state pointer is used again only after that check.
void CindervaleActorAI::Update(Actor* actor, ActorControls* controls, float dt) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    Stage* stage = StageOf(actor);
    ActorHandle self(actor);
    bool lookedAtTarget = false;
    Actor* target = nullptr;
    if (IsFoF(actor)) {
        // The boss bar takes a fraction from 0 to 1; the test on the maximum keeps the division
        // from running with zero.
        if (CombatAttributes::IsBoss(actor) && MaximumHealth(actor) > 0.0f)
            CindervaleGameServices::SetBossHealth(CombatAttributes::BossId(actor),
                                                  actor->hitPoints / MaximumHealth(actor));
        // A stunned actor, or one with a stab pending, spots nobody during this step.
        if (!s->player && !(s->stabDelay > 0.0f) && !s->stunned) {
            target = actor->targetHandle.Get();
            if (target) {
                lookedAtTarget = true;
                CindervaleAIState* ts = target->GetCindervaleState();
                if (ts && ts->player && !ts->spotted) {
                    // The timer belongs to the targeted player, so several watchers fill it
                    // together: two of them reach half a second in a quarter of a second. Sight is
                    // tested only when it runs out. A failed test sets it back to 0.2, so the next
                    // test comes after roughly 0.3 seconds for one watcher instead of on every
                    // step.
                    ts->spotTimer += dt;
                    if (ts->spotTimer > 0.5f) {
                        if (CanSeeTarget(actor, target) && !CindervaleGameServices::IsLevelFinished())
                            ts->spotted = 1;
                        else
                            ts->spotTimer = 0.2f;
                    }
                }
            }
        }
    }
    // The alert waits while a stab is pending, so a victim stabbed to death in that time raises
    // none. An actor that looked at a target also waits until that player counts as spotted; one
    // without a target gives the alert at once.
    if (s->alertPending && !(s->stabDelay > 0.0f)) {
        CindervaleAIState* ts = target ? target->GetCindervaleState() : nullptr;
        if (!lookedAtTarget || (ts && ts->spotted)) {
            ShowFloatingTextLimited(actor, "!");
            SoundDefinitions::PlayAlertSound(actor);
            TriggerAlertLinks(actor);
            if (!(actor = self.Get())) return;
            // Cleared after the links have been signalled and the actor is known to exist still.
            s->alertPending = 0;
        }
    }
    s->invulnerableTime = s->invulnerableTime - dt > 0.0f ? s->invulnerableTime - dt : 0.0f;
    if (actor->weapon) s->fireController.Update(actor, actor->weapon, dt);
    // Damage is handed out in slices of the rate times the step: at 6 per second a step of 0.05
    // seconds deals 0.3. The time is reduced first and held at zero, so the last step still burns
    // for its full length.
    if (s->burnTime > 0.0f) {
        s->burnTime = s->burnTime - dt > 0.0f ? s->burnTime - dt : 0.0f;
        if (stage) stage->DealDamage(s->burner.Get(), actor, DAMAGE_FIRE, s->burnDamagePerSecond * dt);
        if (!(actor = self.Get())) return;
        s->burnEffectTimer += dt;
        if (s->burnEffectTimer > 0.1f) {
            s->burnEffectTimer = 0.0f;
            float p[3];
            actor->GetWorldPosition(p);
            ParticleEffectLibrary::SpawnEffect(s->burnEffect, p, 0.0f);
        }
    }
    if (s->stabDelay > 0.0f) {
        s->stabDelay = s->stabDelay - dt > 0.0f ? s->stabDelay - dt : 0.0f;
        // A stab stronger than the actor's maximum health lands without waiting; any other lands
        // when the delay has run out.
        if (s->pendingStabDamage > MaximumHealth(actor) || s->stabDelay <= 0.0f) {
            // The stab's record is copied and emptied before the damage is dealt, so whatever the
            // damage sets off finds no stab pending and cannot deal it a second time.
            Actor* stabber = s->stabber.Get();
            float amount = s->pendingStabDamage;
            s->stabber.Clear();
            s->pendingStabDamage = 0.0f;
            s->stabDelay = 0.0f;
            if (stage) stage->DealDamage(stabber, actor, DAMAGE_MELEE, amount);
            if (!(actor = self.Get())) return;
        }
    }
    // TakeDamage sets this delay at the first hit of a series; hits that arrive meanwhile add to
    // the pending number and appear as one text.
    if (s->damageNumberDelay > 0.0f)
        s->damageNumberDelay -= dt;
    else
        ShowDamageNumber(actor);
    s->hitCooldown = s->hitCooldown - dt > 0.0f ? s->hitCooldown - dt : 0.0f;
    if (s->selfDestructDelay > 0.0f) {
        s->selfDestructDelay -= dt;
        // The countdown ends by pressing the self-destruct button in the actor's controls. Nothing
        // explodes here.
        if (s->selfDestructDelay <= 0.0f && controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
    }
    EnhancementEffects& e = s->enhancements;
    // The clock stops once it has passed the regeneration delay, and from then on the shield
    // refills up to its maximum. A hit sets the clock back to zero in TakeDamage, which starts the
    // wait again.
    if (e.timeSinceShieldDamage <= e.shieldRegenerationDelay) {
        e.timeSinceShieldDamage += dt;
    } else {
        e.shield += e.shieldRegenerationRate * dt;
        if (e.shield > e.maxShield) e.shield = e.maxShield;
    }
    s->timeSinceHealthDamage += dt;
    // Regeneration waits for its delay after the last hit and stops at the maximum, so it cannot
    // overheal.
    if (e.healthRegenerationRate > 0.0f && s->timeSinceHealthDamage > e.healthRegenerationDelay) {
        actor->hitPoints += e.healthRegenerationRate * dt;
        if (actor->hitPoints > MaximumHealth(actor)) actor->hitPoints = MaximumHealth(actor);
    }
    // A slow-down wears off here; the attribute update below drops its factor once it has ended.
    float& slow = s->attributeFactors.slowTime;
    if (slow > 0.0f) slow = slow > dt ? slow - dt : 0.0f;
    if (IsFoF(actor)) CindervaleGameServices::UpdateActorAttributes(actor, 0);
    EnhancementManager::UpdateActor(actor, dt);
}

void CindervaleActorAI::OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2],
                                     bool sighting, float loudness) {
    if (!actor || !position || !VQ_IsDeveloperModeEnabled()) return;
    VQ_Log(0, "OnSoundHeard: actor %d heard kind %d at (%.0f, %.0f), loudness %.2f%s.", actor->reference_number, kind,
           (double)position[0], (double)position[1], (double)loudness, sighting ? ", seen" : "");
    (void)direction;
}

// Decides whether a player's projectile hits critically and stores the extra damage in the
// projectile, from where TakeDamage adds it. Any earlier bonus is wiped first, so a refused
// critical leaves none behind; projectiles that do not come from a living player are turned away
// before that. The victim has to be non-null, which TakeDamage has checked.
bool CheckCriticalHit(Actor* v, Actor* a, float d) {
    if (!IsProjectile(a)) return false;
    Actor* r = AIHelpers::GetResponsibleActor(a);
    if (!AIHelpers::IsInUseAndAlive(r) || !IsFoF(r) || !IsPlayer(r)) return false;
    a->parameters.bonusDamage = 0.0f;
    if (d == 0.0f) return false;
    // Without a critical drawn from the player's shuffle bag only unaware targets hit in the back
    // qualify.
    CindervaleAIState* rs = r->GetCindervaleState();
    if (!rs || !rs->fireController.RollCritical()) {
        CindervaleAIState* vs = v->GetCindervaleState();
        if (!vs || vs->awareness >= 25.0f) return false;
        if (fabsf(AIHelpers::WrappedAngleDifference(a->transform.node.GetAngle(), v->transform.node.GetAngle())) >=
            1.5707963f)
            return false;
    }
    // The bonus is three times the projectile's damage, rounded up, and comes on top of the normal
    // hit: damage 10 gives a bonus of 30 and 40 in total.
    a->parameters.bonusDamage = ceilf(3.0f * a->parameters.damage);
    return true;
}

// Turns a raw hit into lost health. The order matters: invulnerability, reflection, immunity, the
// attacker's bonuses and fall-off, the victim's enhancements, the shield, the minimum threshold,
// and finally the base class, which receives what is left. Reflection and the disorient command
// can remove either actor, so both are resolved again afterwards; if the attacker is gone the hit
// continues as one without an attacker.
float CindervaleActorAI::TakeDamage(Actor* v, Actor* a, int k, float d) {
    CindervaleAIState* s = v ? v->GetCindervaleState() : nullptr;
    if (!s) return ActorAI::TakeDamage(v, a, k, d);
    Stage* stage = StageOf(v);
    ActorHandle victim(v), attacker(a);
    if (CombatAttributes::IsBoss(v)) CindervaleGameServices::OnBossFightStarted(v);
    const float oldAwareness = s->awareness;
    // Done before the invulnerability test, so even a hit that does no harm alerts the victim and
    // restarts both regeneration delays. The old awareness is kept above because the sneak attack
    // test needs the value from before this hit.
    s->awareness = 100.0f;
    s->enhancements.timeSinceShieldDamage = 0.0f;
    s->timeSinceHealthDamage = 0.0f;
    if (s->invulnerableTime > 0.0f) return 0.0f;
    Actor* r = AIHelpers::GetResponsibleActor(a);
    if (!r) r = a;
    if (r && d > 0.0f && s->enhancements.damageReflection > 0.0f) {
        CindervaleAIState* rs = r->GetCindervaleState();
        // A fighter that reflects damage itself gets nothing back; otherwise two such fighters
        // would throw the same hit to and fro without end. The reflected share is taken from the
        // raw damage: 0.2 of a hit of 50 returns 10.
        if (!IsFoF(r) || !rs || rs->enhancements.damageReflection == 0.0f) {
            if (stage) stage->DealDamage(v, r, DAMAGE_MISC, s->enhancements.damageReflection * d);
            v = victim.Get();
            a = attacker.Get();
            if (!v) return 0.0f;
            r = AIHelpers::GetResponsibleActor(a);
            if (!r) r = a;
        }
    }
    // The immunity is an end time in seconds, compared with the level clock in milliseconds. It is
    // tested after the reflection, so an immune victim still reflects.
    if (s->enhancements.damageImmunity > (float)CindervaleGameServices::GetLevelTime() * 0.001f) return 0.0f;
    float f = 0.0f;
    bool bonusCarrying = false;
    // Hits without an attacker or without positive damage skip criticals, sneak attacks and
    // fall-off.
    if (!a || !(d > 0.0f)) {
        f = EnhancementManager::ApplyIncomingDamageEffects(v, a, k, d);
        if (a) f += a->parameters.bonusDamage;
    } else {
        if (CombatAttributes::AllowCriticals(v) && CheckCriticalHit(v, a, d)) EnhancementManager::ApplyLifeSteal(v, a);
        float sneak = 1.0f, g = 1.0f;
        if (IsProjectile(a)) {
            // A sneak attack doubles the damage when the victim was barely aware and the shot came
            // from behind or the side. The angle is the one between the victim's facing and the
            // shot's direction: 0 is a shot in the back, 100 degrees still counts, and from 135
            // degrees on it is too close to head-on. Players and actors with all-round vision are
            // exempt.
            if (oldAwareness < 50.0f &&
                fabsf(AIHelpers::WrappedAngleDifference(v->transform.node.GetAngle(), a->transform.node.GetAngle())) <
                    2.3561945f &&
                !s->player && IsFoF(v) && CombatAttributes::FieldOfVision(v) < 6.282185f && !s->ignoresSneakAttacks) {
                ShowConfusedText(v);
                sneak = 2.0f;
            }
            Actor* r2 = AIHelpers::GetResponsibleActor(a);
            CindervaleAIState* r2s = r2 ? r2->GetCindervaleState() : nullptr;
            if (AIHelpers::IsInUseAndAlive(r2) && IsFoF(r2) && r2s && (r2s->empoweredShot || r2s->superBullets))
                d += ceilf(3.0f * a->parameters.damage);
            float m = CombatAttributes::BulletDamageMultiplier(a);
            // Written so that the multiplier covers the critical bonus too, though the bonus is
            // added separately later. With d 10, bonus 30 and m 1.5, d becomes 10 + 0.5 * 40 = 30,
            // and 30 + 30 is 1.5 times 40.
            if (m > 1.0f) d += (m - 1.0f) * (a->parameters.bonusDamage + d);
            if (k != DAMAGE_EXPLOSION && !CombatAttributes::BulletNoFallOff(a)) {
                // A projectile with no range has no fall-off (the ratio would be 0/0 or infinite).
                if (a->flightRange > 0.0f) {
                    float from[3], to[3];
                    a->launchTransform.GetWorldPosition(from);
                    a->GetWorldPosition(to);
                    float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
                    float x = sqrtf(dx * dx + dy * dy + dz * dz) / a->flightRange;
                    // The loss grows with the cube of the distance flown: at half the range 0.94
                    // of the damage is left, at the full range 0.5, and from about 1.26 times the
                    // range nothing.
                    g = 1.0f - 0.5f * x * x * x;
                    g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
                }
            }
            if (r2 && CombatAttributes::BulletDamageType(a) == DAMAGE_PROJECTILE_PLASMA && r2s &&
                r2s->enhancements.plasmaBurnTime > 0.0f) {
                // The plasma burn replaces the rate and time of a burn already running instead of
                // adding to them; Update deals it out. A multiplier of 0 means none is set, and
                // the plain time is used.
                float b = r2s->enhancements.plasmaBurnTime;
                s->burnDamagePerSecond = 6.0f;
                s->burnTime =
                    r2s->enhancements.fireDurationMultiplier > 0.0f ? b * r2s->enhancements.fireDurationMultiplier : b;
            }
        }
        // Fall-off weakens both parts, while the sneak factor and the class multipliers below
        // change the normal part alone. With d 10, bonus 30, g 0.5 and sneak 2 the parts become 10
        // and 15.
        float dPrime = g * sneak * d;
        a->parameters.bonusDamage *= g;
        int actorClass = CombatAttributes::ActorClass(v);
        if (actorClass == 2) dPrime *= CombatAttributes::DamageMultiplierOrganic(a);
        if (actorClass == 1) dPrime *= CombatAttributes::DamageMultiplierRobotic(a);
        bonusCarrying = a->parameters.bonusDamage > 0.0f;
        f = EnhancementManager::ApplyIncomingDamageEffects(v, a, k, dPrime) + a->parameters.bonusDamage;
    }
    if (r) {
        CindervaleAIState* rs = r->GetCindervaleState();
        // The attacker's bonus is a fraction added to 1 and applies to victims below half their
        // health: 0.25 turns 40 into 50.
        if (IsFoF(r) && rs && rs->enhancements.lowHealthDamageBonus > 0.0f && MaximumHealth(v) > 0.0f &&
            v->hitPoints / MaximumHealth(v) < 0.5f)
            f *= rs->enhancements.lowHealthDamageBonus + 1.0f;
    }
    const float shieldBefore = s->enhancements.shield;
    // The shield soaks up damage first and what exceeds it reaches the health: a shield of 30 hit
    // for 50 drops to 0 and lets 20 through. It is worn down even by hits under the threshold
    // tested next, which leave the health alone.
    s->enhancements.shield = shieldBefore - f > 0.0f ? shieldBefore - f : 0.0f;
    float h = 0.0f;
    if (f >= v->parameters.minimum_damage_threshold) {
        if (a && bonusCarrying && IsProjectile(a) && IsFoF(v)) s->pendingDamageCritical = 1;
        if (k == DAMAGE_EXPLOSION && CombatAttributes::GrenadeDisorientationTime(v) > 0.0f) {
            if (v->parameters.ai) v->parameters.ai->OnCommand(v, "disorient", "0");
            if (!(v = victim.Get())) return 0.0f;
            a = attacker.Get();
        }
        h = f - shieldBefore > 0.0f ? f - shieldBefore : 0.0f;
        // Only the first hit of a series starts the delay; were it restarted by each hit, steady
        // fire would keep the number from ever appearing.
        if (IsFoF(v) && s->pendingDamageNumber == 0.0f) s->damageNumberDelay = 0.2f;
        if (a && !s->player && h > 0.0f && v->lifeState != 2) SoundDefinitions::PlayDamageSound(v);
        s->pendingDamageNumber += h;
        // The hit is turned into a fuse of 0.11 seconds and its health damage set to zero, so the
        // base class sees nothing lethal. The flag keeps the actor awake until Update has counted
        // the fuse down.
        if (CombatAttributes::ExplosionDamage(v) > 0.0f && h >= v->hitPoints) {
            // An explosive actor does not die from the hit: it lights its fuse and blows up later.
            s->selfDestructDelay = 0.11f;
            s->selfDestructPending = 1;
            v->awake = true;
            h = 0.0f;
        }
    }
    if (IsFoF(v)) AIHelpers::RegisterAttacker(v, a, k, h);
    if (a && (k == DAMAGE_MELEE || k == DAMAGE_PROJECTILE)) GibSystem::Get()->EmitHitParticles(a, v);
    float result = ActorAI::TakeDamage(v, a, k, h);
    // Cleared so that a projectile which lives on does not carry this hit's bonus into its next
    // victim.
    if (a) a->parameters.bonusDamage = 0.0f;
    return result;
}

void CindervaleActorAI::ShowDamageNumber(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s || s->pendingDamageNumber < 0.9f) return;
    if (EngineSettings::GetBool("draw_game_ui_damage_floaters")) {
        char text[32];
        snprintf(text, sizeof text, "-%.0f", (double)ceilf(s->pendingDamageNumber));
        if (s->pendingDamageCritical) {
            FloatingText* p = ShowFloatingText(actor, text, 1.0f, 0.3f, 0.0f, 1.0f, 1.3f);
            if (p) p->life += 0.4f;
        } else if (s->player) {
            ShowFloatingText(actor, text, 1.0f, 0.0f, 0.0f, 1.0f, 0.9f);
        } else {
            ShowFloatingText(actor, text, 1.0f, 0.5f, 0.0f, 1.0f, 0.9f);
        }
    }
    s->pendingDamageNumber = 0.0f;
    s->pendingDamageCritical = 0;
}

void CindervaleActorAI::TriggerAlertLinks(Actor* actor) {
    if (actor) SignalLinks(actor, actor->reference_number);
}

// Sends "hack" to the linked living actors and starts the linked sound sources. The number passed
// along is the reference number of the actor that gave the alert. An actor linked to itself is
// skipped, so it does not hack itself.
void CindervaleActorAI::SignalLinks(Actor* actor, int32_t number) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    Stage* stage = StageOf(actor);
    char value[32];
    snprintf(value, sizeof value, "%d", number);
    // Copied first: a linked actor's command may change this actor's lists.
    nArray<ActorHandle> linked;
    for (int i = 0; i < s->linkedActors.Count(); ++i) linked.Add(s->linkedActors[i]);
    nArray<StageObjectHandle> sounds;
    for (int i = 0; i < s->linkedSoundSources.Count(); ++i) sounds.Add(s->linkedSoundSources[i]);
    for (int i = 0; i < linked.Count(); ++i) {
        Actor* other = linked[i].Get();
        if (other == actor || !AIHelpers::IsInUseAndAlive(other) || !other->parameters.ai) continue;
        VQ_Log(0, "Actor %d: \"hack\" to actor %d.", actor->reference_number, other->reference_number);
        other->parameters.ai->OnCommand(other, "hack", value);
    }
    for (int i = 0; i < sounds.Count(); ++i) {
        StageObject* object = sounds[i].Get();
        if (object && object->kind == STAGE_OBJECT_SOUND_SOURCE && stage)
            stage->SendStageObjectCommand(object, "TriggerStart", "");
    }
}

void CindervaleActorAI::OnCommand(Actor* actor, const char* name, const char* value) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s || !name) return;
    const float v = value ? (float)atof(value) : 0.0f;
    // Stun and disorient need a running action to interrupt, so an actor with an empty stack
    // ignores them.
    if (AIActionStack::Top(actor)) {
        if (strcmp(name, "stun") == 0) {
            s->stunDuration = v;
            // A second stun while one runs restarts the clock with the new duration instead of
            // stacking another action, which would hold the actor for both.
            if (s->stunned)
                s->stunElapsed = 0.0f;
            else
                PushAction(actor, &stun_action);
        } else if (strcmp(name, "disorient") == 0) {
            if (s->disorientable && !CombatAttributes::IsBoss(actor)) {
                // A disorientation on top of the stack is replaced, so repeated grenades do not
                // pile up copies to be worked off one after another.
                if (AIActionStack::Top(actor) == &disorient_action) AIActionStack::Pop(actor);
                PushAction(actor, &disorient_action);
            }
        }
    }
    if (strcmp(name, "read_keyvalue_storage") == 0) ApplySpawnParameters(actor);
    if (strcmp(name, "trigger") == 0) s->triggered = 1;
}

// Carries the values placed on the actor in the level over into its state. The weapon and the
// enhancements are put in place first; their effects, models and the attributes are refreshed at
// the end, the attributes last because they read the factors that the enhancements give.
void CindervaleActorAI::ApplySpawnParameters(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    s->displayName = KvornGame::GetActorDisplayName(actor);
    KeyValueStore* kv = actor->key_values;
    const char* hex = kv ? kv->GetString("name_hex_color", nullptr) : nullptr;
    // A colour key that is present but blank means white and takes precedence over the orange that
    // a "spawn_id" brings.
    if (kv && kv->FindString("name_hex_color")) {
        if (hex && *hex) {
            ParseHexColor(s->nameTagColor, hex);
        } else {
            for (float& c : s->nameTagColor) c = 1.0f;
        }
    } else if (kv && kv->Find("spawn_id")) {
        s->nameTagColor[0] = 0.8f, s->nameTagColor[1] = 0.5f, s->nameTagColor[2] = 0.1f, s->nameTagColor[3] = 1.0f;
    } else {
        for (float& c : s->nameTagColor) c = 1.0f;
    }
    const char* bitmap = kv ? kv->GetString("name_bitmap", nullptr) : nullptr;
    s->nameTagBitmap = bitmap && *bitmap ? World_GetBitmap(bitmap) : nullptr;
    const char* list = kv ? kv->GetString("enhancements", nullptr) : nullptr;
    if (list && *list) {
        // The list replaces whatever was installed before; without a list the present enhancements
        // stay.
        EnhancementManager::UninstallAll(actor, true);
        const char* p = list;
        // Cuts the list at commas without trimming, so a space after a comma becomes part of the
        // id and the lookup uses it as written. An unknown id is skipped and the rest of the list
        // still counts.
        for (int item = 0; item < kMaximumEnhancementItems; ++item) {
            const char* end = strchr(p, ',');
            size_t length = end ? (size_t)(end - p) : strlen(p);
            // An item this long ends the list (the ids are short names).
            if (length >= kMaximumEnhancementIdLength) break;
            char id[kMaximumEnhancementIdLength];
            memcpy(id, p, length);
            id[length] = 0;
            Enhancement* enhancement = EnhancementManager::FindEnhancement(id);
            if (enhancement)
                EnhancementManager::InstallEnhancement(actor, enhancement);
            else if (CindervaleGameServices::IsDeveloper())
                VQ_Popup(2, "Trying to install non-existing enhancement with id %s", id);
            if (!end) break;
            p = end + 1;
        }
    }
    const char* weapon = kv ? kv->GetString("weapon", nullptr) : nullptr;
    if (weapon && *weapon) {
        actor->SetWeapon(CombatAttributes::GetWeaponType(weapon));
    }
    if (kv) {
        for (int i = 0; i < kv->GetCount(); ++i) {
            KeyValue* value = kv->GetAt(i);
            if (!value || value->GetType() != 5 || value->GetName() == "animation_interaction_target") continue;
            KeyValueStageObjectReference* ref = kv->FindStageObjectReference(value->GetName().Get());
            StageObject* object = ref ? ref->Get() : nullptr;
            if (!object) continue;
            if (object->kind == STAGE_OBJECT_ACTOR)
                s->linkedActors.Add(ActorHandle(static_cast<Actor*>(object)));
            else if (object->kind == STAGE_OBJECT_SOUND_SOURCE) {
                StageObjectHandle handle;
                handle.Set(object);
                s->linkedSoundSources.Add(handle);
            }
        }
    }
    EnhancementManager::UpdateActorEffects(actor);
    EnhancementManager::AttachEnhancementModels(actor);
    CindervaleGameServices::UpdateActorAttributes(actor, 1);
}

void CindervaleActorAI::OnGameStart(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    s->baseColorValue = actor->modelInstance.has_add_colour ? actor->modelInstance.add_colour[0] : 0.0f;
    // Gives a value between -1 and 0; the divisor is 2 to the power of 31.
    s->randomValue = -(float)((double)rand() / 2147483648.0);
    const char* bossId = KeyString(actor, "boss_id");
    if (bossId && *bossId) {
        CombatAttributes::SetBoss(actor, bossId);
        Actor::SetPropsTint(actor, 0.0f);
        // Each player beyond the first adds a half: one player gives 1, three give 2.
        s->bossPlayerScale = 1.0f + 0.5f * (float)(CindervaleGameServices::GetNumPlayers() - 1);
    }
    // An actor placed as a corpse is killed at once, with its death effect and sounds removed
    // beforehand. Returning here leaves it out of the enemy count and without spawn parameters;
    // OnDeath tests the same key and skips loot and statistics.
    if (KeyBoolean(actor, "killed_at_start")) {
        CombatAttributes::SetLastDamageType(actor, 0);
        actor->parameters.effect_on_death = nullptr;
        Actor::SetPropsTint(actor, 0.0f);
        CombatAttributes::ClearSoundCollection(actor);
        Stage* stage = StageOf(actor);
        if (stage) stage->KillActor(actor);
        return;
    }
    if (IsFoF(actor) && !FriendlyToPlayers(actor) && actor->type)
        ++CindervaleGameServices::GetLevelStatistics()->enemiesAtStart.Get(actor->type->name.Get());
    ActorHandle self(actor);
    // Has to run before the boss bar is set up, which takes its title from the display name filled
    // in here.
    ApplySpawnParameters(actor);
    if (!(actor = self.Get())) return;
    bool bar = KeyBoolean(actor, "draw_boss_health_bar");
    s->showOwnHealthBar = bar ? 0 : 1;
    if (bar) {
        const char* id = CombatAttributes::BossId(actor);
        CindervaleGameServices::AddBoss(id);
        CindervaleGameServices::SetBossHealth(id, 1.0f);
        CindervaleGameServices::SetBossTitle(id, s->displayName.Get());
    }
}

void CindervaleActorAI::DropItemOnDeath(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s || !s->dropsItemOnDeath) return;
    const char* name = KeyString(actor, "drop_on_death");
    if (!name || !*name) return;
    ActorType* type = World_GetActorType(name);
    // A type without a name, an AI or a renderer could not work as an item, so nothing is dropped.
    if (!type || type->name.IsEmpty() || !type->parameters.ai || !type->renderer) return;
    CindervaleLootManager::DropItemTowardsPlayer(actor, type, 0);
}

void CindervaleActorAI::OnDeath(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    if (CombatAttributes::IsBoss(actor)) {
        CindervaleGameServices::SetBossHealth(CombatAttributes::BossId(actor), 0.0f);
        CindervaleGameServices::RemoveBoss(CombatAttributes::BossId(actor));
    }
    if (KeyBoolean(actor, "killed_at_start")) {
        // A corpse from the start goes straight to the end of its death state, with no reward,
        // spawner message or statistics.
        actor->stateProgress = 1.0f;
        return;
    }
    if (KeyBoolean(actor, "stop_music_on_death")) AudioManager::StopMusic(2.0f);
    ActorHandle self(actor);
    Actor* spawner = s->spawner.Get();
    if (AIHelpers::IsInUseAndAlive(spawner) && spawner->parameters.ai)
        spawner->parameters.ai->OnCommand(spawner, "spawn_died", "0");
    if (!(actor = self.Get())) return;
    if (IsFoF(actor) && !FriendlyToPlayers(actor) && !s->isCivilian && !s->player && actor->type)
        ++CindervaleGameServices::GetLevelStatistics()->enemiesKilled.Get(actor->type->name.Get());
    DropItemOnDeath(actor);
    // Shows damage still waiting for its delay, so the final blow's number is not lost.
    ShowDamageNumber(actor);
    LastAttackerRecord* record = CombatAttributes::LastAttacker(actor);
    // The loot manager gets the last attacker's handle if one was ever recorded, otherwise null.
    CindervaleLootManager::OnActorKilled(actor, record && record->attacker.GetSerial() ? &record->attacker : nullptr);
    EnhancementManager::ApplyDeathEffects(actor);
    EnhancementManager::StopShockArcs(actor);
}

// Returns whether the shot counts as fired. With a valid target required, a dead, missing or
// friendly one is dropped from the handle and nothing is fired. Kinds without a branch below
// report success without doing anything.
bool CindervaleActorAI::FireWeapon(Actor* actor, Weapon* weapon) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s || !weapon) return false;
    Stage* stage = StageOf(actor);
    Actor* target = actor->targetHandle.Get();
    if (s->requiresValidTarget &&
        (!AIHelpers::IsInUseAndAlive(target) || actor->parameters.friend_group.IsFriendOfActor(target))) {
        actor->targetHandle.Clear();
        return false;
    }
    const int kind = CombatAttributes::WeaponKind(actor);
    const float facing = actor->transform.node.GetAngle();
    if (kind == WEAPON_KIND_PROJECTILE || kind == WEAPON_KIND_MISSILE) {
        float muzzle[3], eye[3];
        actor->GetMuzzlePosition(weapon, muzzle);
        AimPointOf(actor, eye);
        // The actor's own solid flag is lifted during the test, since its body would otherwise
        // block the line from its aim point to its muzzle. The flag goes back to its former value,
        // so an actor that was not solid stays that way. A blocked line means the muzzle is behind
        // an obstacle, and the shot is refused.
        uint32_t saved = actor->flags & ACTOR_FLAG_SOLID;
        actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
        bool clear = !stage || stage->IsLineOfSightClear(eye, muzzle, ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, 0);
        actor->flags = (actor->flags & ~(uint32_t)ACTOR_FLAG_SOLID) | saved;
        if (!clear) return false;
        EnhancementManager::OnWeaponFired(actor, weapon);
        CombatAttributes::FireThroughController(actor, weapon, facing);
        // A sound event goes out on the first shot and then on every third one: counts 0, 3, 6.
        if (s->shotCounter % 3 == 0) CindervaleGameServices::AddSoundEvent(actor, 4);
        ++s->shotCounter;
        return true;
    }
    if (kind == WEAPON_KIND_GRENADE) {
        ActorType* type = CombatAttributes::WeaponProjectileType(weapon);
        float muzzle[3];
        actor->GetMuzzlePosition(weapon, muzzle);
        Actor* grenade = stage && type ? stage->CreateActor(type, muzzle, 0, facing) : nullptr;
        if (!grenade) return false;
        grenade->ownerHandle.Set(actor);
        float at[3];
        actor->GetWorldPosition(at);
        vq_sound_t* sound = CombatAttributes::ThrowGrenadeSound(actor);
        if (stage) stage->PlaySoundAtPosition(sound ? sound : throw_sound, at, 0, actor, 1.0f, 1.0f);
        const char* file = CombatAttributes::WeaponFileName(actor);
        const bool heavy = file && strcmp(file, "weapons/heavy-grenade-launcher.xml") == 0;
        // The distance used when the throw is not fitted to a target. Otherwise the throw aims 30
        // units short of the target, held between 0 and 600: a target 400 away gives 370.
        float c = 230.0f;
        if (target && (CombatAttributes::VaryingGrenadeDistance(actor) || heavy)) {
            float tp[3];
            target->GetWorldPosition(tp);
            float dx = tp[0] - at[0], dy = tp[1] - at[1];
            c = sqrtf(dx * dx + dy * dy) - 30.0f;
            c = c < 0.0f ? 0.0f : (c > 600.0f ? 600.0f : c);
        }
        const float q = 0.002f * c;
        // Turns the distance into a speed, with the cubic term taking a little off long throws:
        // distance 230 gives about 307, 600 about 708. The vertical part below has the same size
        // as the horizontal one, so each throw leaves at 45 degrees.
        const float v = powf(0.9f * c + 30.0f - 30.0f * q * q * q, 1.05f);
        grenade->velocity[0] = v * cosf(facing);
        grenade->velocity[1] = v * sinf(facing);
        grenade->velocity[2] = -v;
        if (stage) stage->SendActorCommand(grenade, "set_fuse", heavy ? 0.8f : CombatAttributes::WeaponFuseTime(actor));
        if (CombatAttributes::ExplosionDamage(grenade) > 0.0f && IsFoF(actor) && CombatAttributes::IsBoss(actor)) {
            // A multiplier of 0 means that none has been set, so the grenade keeps its own value.
            if (s->grenadeDamageMultiplier > 0.0f)
                CombatAttributes::SetExplosionDamage(
                    grenade, CombatAttributes::ExplosionDamage(grenade) * s->grenadeDamageMultiplier);
            if (s->grenadeRangeMultiplier > 0.0f) {
                CombatAttributes::SetExplosionRange(
                    grenade, CombatAttributes::ExplosionRange(grenade) * s->grenadeRangeMultiplier);
                CombatAttributes::SetFlameExplosionRange(
                    grenade, CombatAttributes::FlameExplosionRange(grenade) * s->grenadeRangeMultiplier);
            }
        }
        return true;
    }
    if (kind == WEAPON_KIND_MELEE) {
        if (stage) stage->DealDamage(actor, target, DAMAGE_MELEE, CombatAttributes::WeaponDamage(actor));
        return true;
    }
    return true;
}

void CindervaleActorAI::OnCollision(Actor* actor, ActorCollision* collision) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s || !collision) return;
    Actor* o = collision->mover == actor ? collision->other : collision->mover;
    if (!o || o->serial_number == 0) return;
    // The actor touched may pass its damage on to another one; the kill then goes to that other,
    // but both have to meet the hit point limit below.
    Actor* v = o->damageRedirect.Get();
    if (!v) v = o;
    Stage* stage = StageOf(actor);
    // How sturdy a prop may be and still be trampled: 250 hit points with the crushing
    // enhancement, 15 for an actor of about normal size, and 0 for smaller ones.
    const float limit =
        s->enhancements.crushesHeavyProps ? 250.0f : (actor->transform.node.scale >= 0.9f ? 15.0f : 0.0f);
    if (!s->isCivilian && o->hitPoints <= limit && (o->flags & ACTOR_FLAG_STATIC) && v->hitPoints <= limit &&
        ((v->flags & ACTOR_FLAG_WALL) || !(v->flags & (ACTOR_FLAG_STATIC | ACTOR_FLAG_FRIEND_OR_FOE))) &&
        !(v->flags & ACTOR_FLAG_INDESTRUCTIBLE) && v->lifeState != 2) {
        // Registered before the kill, because the death handling reads the last attacker to hand
        // out loot.
        AIHelpers::RegisterAttacker(v, actor, DAMAGE_MELEE, v->hitPoints);
        if (stage) stage->KillActor(v);
        return;
    }
    // Contact kills and the dash ignore hit points and also strike fighters; indestructible actors
    // are spared.
    if ((s->enhancements.contactKills > 0.0f || s->dashKill) && !(v->flags & ACTOR_FLAG_INDESTRUCTIBLE) &&
        v->lifeState != 2) {
        AIHelpers::RegisterAttacker(v, actor, DAMAGE_MELEE, v->hitPoints);
        if (stage) stage->KillActor(v);
    }
}
