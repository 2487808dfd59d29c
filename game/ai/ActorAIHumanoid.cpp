/*
 * Drives humanoid fighters through a stack of actions fed by shared operations for targets,
 * noises, paths and attack positions. CreateState makes the state, ApplySpawnParameters settles
 * weapons and ranges, and OnGameStart fills the stack, relying on the grenadier flag set before
 * it. Update then runs the base class, the action stack and the grenadier's countdown, in that
 * order. Calls into the base class or the stack may remove the actor, so a handle is taken first
 * and checked before the state is touched again. Sounds are only noted when heard; ReactToNoise
 * acts on them later.
 */
#include "ai/ActorAIHumanoid.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorCollision.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/HumanoidRenderer.h"
#include "ai/DeviceParameters.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "render/Model.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;
const char* const kDefaultGrenade = "weapons/toss_grenade.xml";

// Shared by every humanoid; unsigned so that a long run wraps instead of overflowing, and reset
// when a stage starts so that one seed repeats a run.
uint32_t s_noticeCounter = 0;
uint32_t s_attackPathCounter = 0;

// The flag belongs to the caller, one per message; the exchange lets just the first call through,
// even with several threads.
void ReportOnce(std::atomic<bool>* reported, int level, const char* text) {
    if (!reported->exchange(true)) VQ_Log(level, "%s", text);
}

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

float RandomOf(const Actor* actor) { return actor->randomPhase; }

// The attribute reaction_time; a negative or broken value reacts at once.
float ReactionTime(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    float reaction = attributes ? attributes->reaction_time : 0.0f;
    // An infinite value becomes 1e6 s. NaN fails both comparisons and so ends as 0.
    return reaction >= 0.0f && reaction <= 1e6f ? reaction : (reaction > 1e6f ? 1e6f : 0.0f);
}

bool Finite2(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]); }

float Distance2D(const float a[3], const float b[3]) {
    float dx = a[0] - b[0], dy = a[1] - b[1];
    return sqrtf(dx * dx + dy * dy);
}

bool TypeNameContains(const Actor* actor, const char* part) {
    return actor->type && strstr(actor->type->name.Get(), part) != nullptr;
}

bool KeyBool(const Actor* actor, const char* name) {
    return actor->key_values && actor->key_values->GetBoolean(name, false);
}

// A grenade weapon file named by stage or mod data: a relative ".xml" path inside the packages,
// without a scheme, drive, absolute start or "..".
bool IsAcceptableGrenadePath(const char* path) { return DeviceParameters::IsAcceptableDataPath(path, ".xml"); }

// A refused path, a missing file and a file that gives no weapon type all fall back to the default
// grenade. The result can still be null, which callers check.
WeaponType* GrenadeTypeFor(Actor* actor) {
    static std::atomic<bool> refused{false};
    const char* name = actor->key_values ? actor->key_values->GetString("grenade", nullptr) : nullptr;
    if (name && *name) {
        // The path is judged before the file system is asked, so a refused name is never looked
        // up.
        if (IsAcceptableGrenadePath(name)) {
            if (VQ_FileSystem_FileExists(name))
                if (WeaponType* type = WeaponType::Get(name)) return type;
        } else if (!refused.exchange(true)) {
            char shown[128];
            snprintf(shown, sizeof shown, "%s", name);
            VQ_Log(1, "Humanoid: grenade weapon '%s' refused.", shown);
        }
    }
    return WeaponType::Get(kDefaultGrenade);
}

}  // namespace

// ---- Shared action base ----

void HumanoidAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (!actor) return;
    // Clears the movement the previous action left in the controls; otherwise the actor would keep
    // walking until the new action sets its own.
    actor->controls.move[0] = actor->controls.move[1] = actor->controls.move[2] = 0.0f;
    if (HumanoidState* s = HumanoidState::Of(actor)) s->targetSearchTimer = 0.0f;
}

// The qualified call skips any Begin of a derived action, so resuming resets movement and search
// timer without starting that action over.
void HumanoidAction::Resume(Actor* actor) { HumanoidAction::Begin(actor); }

// ---- Prototype ----

ActorAIHumanoid::ActorAIHumanoid() : CindervaleActorAI("Humanoid") {}
ActorAIHumanoid::ActorAIHumanoid(const char* name) : CindervaleActorAI(name) {}
ActorAIHumanoid::~ActorAIHumanoid() {}

float HumanoidSetting(const char* name, float fallback) {
    float v = g_cindervale_game ? g_cindervale_game->GetGameSetting(name, fallback) : fallback;
    return std::isfinite(v) ? v : fallback;
}

void ActorAIHumanoid::PreloadAssets() {
    alert_sound = World_GetSound("sfx/actors/alert_sounds/self_destruct");
    wounded_effect = World_GetParticleEffect("effects/bullet_hit_flesh.xml");
}

void ActorAIHumanoid::ReleaseAssets() { alert_sound = nullptr; }

void ActorAIHumanoid::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    // Assigned after the base call and not merged, so this set replaces whatever flags the actor
    // had.
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES |
                   ACTOR_FLAG_STAYS_ON_GROUND;
    if (!actor->aiState) actor->aiState = new HumanoidState();
    // Gib profits pay for humanoids only.
    if (CindervaleAIState* state = actor->GetCindervaleState()) state->humanoid = 1;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (attributes && attributes->has_riot_shield) {
        // Removing first keeps a second CreateState from hanging two shields on the actor.
        actor->RemoveProp("shield");
        if (Model* shield = ModelManager::GetModel(ModelManager::Get(), "models/riot-shield.xml"))
            actor->AddPropWithId("shield", "shield", shield);
    }
}

void ActorAIHumanoid::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    // The base class goes first because it may still need the state that is deleted below.
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    // The attached weapon belongs to the actor; the state owns the other one.
    Weapon* other = s->usingSecondaryWeapon ? s->primaryWeapon : s->secondaryWeapon;
    if (other && other != actor->weapon) Weapon::Destroy(other);
    s->primaryWeapon = s->secondaryWeapon = nullptr;
    delete s;
    actor->aiState = nullptr;
}

// Can run again on the same actor: it first undoes a weapon swap, then lets the base class set the
// weapon, and only then rebuilds the spare weapon and the ranges.
void ActorAIHumanoid::ApplySpawnParameters(Actor* actor) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    // With the grenade in hand the own weapon goes back first, so that no weapon is left dangling.
    if (s->usingSecondaryWeapon && s->primaryWeapon && actor->weapon == s->secondaryWeapon)
        actor->AttachWeapon(s->primaryWeapon);
    s->usingSecondaryWeapon = 0;
    ActorHandle self(actor);
    CindervaleActorAI::ApplySpawnParameters(actor);
    if (!self.Get()) return;

    WeaponType* grenade = GrenadeTypeFor(actor);
    // A spare from an earlier run is freed here, unless the actor holds it, in which case it is
    // the actor's to free.
    if (s->secondaryWeapon && s->secondaryWeapon != actor->weapon) Weapon::Destroy(s->secondaryWeapon);
    s->secondaryWeapon = nullptr;

    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (KeyBool(actor, "grenadier") || (attributes && attributes->is_grenadier)) {
        if (actor->weapon) {
            Weapon* old = actor->weapon;
            // Detached before it is destroyed, so the actor never points at a freed weapon.
            actor->AttachWeapon(nullptr);
            Weapon::Destroy(old);
        }
        s->grenadier = 1;
        // For a grenadier the grenade weapon is the primary one and there is no spare. Without a
        // grenade type the actor ends up unarmed.
        s->primaryWeapon = grenade ? Weapon::Create(grenade, actor) : nullptr;
        actor->AttachWeapon(s->primaryWeapon);
        s->grenadierExplosionDamage = HumanoidSetting("GRENADIER_EXPLOSION_DAMAGE", 100.0f);
        s->grenadierExplosionRange = HumanoidSetting("GRENADIER_EXPLOSION_RANGE", 100.0f);
    } else {
        s->primaryWeapon = actor->weapon;
        // Only humanoids with an empty display name carry a spare grenade weapon.
        if (s->displayName.IsEmpty() && grenade) s->secondaryWeapon = Weapon::Create(grenade, actor);
        s->usingSecondaryWeapon = 0;
    }

    s->meleeWeapon = actor->weapon && actor->weapon->parameters.type == WEAPON_TYPE_MELEE;
    const float r = RandomOf(actor);
    if (s->meleeWeapon) {
        // ChooseAttackPosition picks its distance to the target between these two ranges.
        s->nearRange = 20.0f;
        s->farRange = 50.0f;
        s->mayFlee = 0;
    } else {
        // The actor's own random value spreads the ranges: r = 0.5 gives 175 and 300. For r from 0
        // to 1 the near range stays below the far one, for grenadiers too (240 against at least
        // 250).
        s->nearRange = s->grenadier ? 240.0f : 150.0f + 50.0f * r;
        s->farRange = 250.0f + 100.0f * r;
        s->mayFlee = s->displayName.IsEmpty() && !s->guarding;
    }
}

// Starts from the base class, which may remove or kill the actor; in that case nothing is pushed
// on the stack.
void ActorAIHumanoid::OnGameStart(Actor* actor) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    Stage* stage = StageOf(actor);
    // Actors placed with the stage start before its clock runs: the shared counters start afresh.
    if (stage && stage->GetTime() == 0) ResetStageCounters();
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || actor->hitPoints <= 0.0f || actor->lifeState == 2) return;

    if (HumanoidAnimationState* animation = s->Animation()) {
        animation->Init(actor, 1.0f);
        animation->SetWalkAnimationSpeed(0.5f);
    }
    float p[3];
    actor->GetWorldPosition(p);
    // The starting place is kept as home; "start_patrolling" moves it later.
    s->homePosition[0] = p[0];
    s->homePosition[1] = p[1];
    s->homeAngle = actor->transform.node.GetAngle();

    s->aimConeHalfWidth = 40.0f;
    s->pathfindingSizeClass = 0;
    // A random start keeps humanoids that begin together from having their grenade timers in step.
    s->grenadeTimer = 5.0f * AIHelpers::RandomUnit();
    s->cyborg = TypeNameContains(actor, "cyborg");
    // Starts above the 0.4 s gap TakeDamage asks for, so the first explosion shows its text at
    // once.
    s->immunityTextTimer = 4.0f;
    // The negative start adds a personal delay to the reaction time: with a random value of 0.6
    // and a reaction time of 0.3 s, the humanoid reacts after 0.6 s.
    s->noiseTimer = -0.5f * RandomOf(actor);

    // Idle goes in first, as the bottom of the stack to fall back on. The actions pushed after it
    // lie above it, so guarding comes before patrolling when both keys are set.
    PushHumanoidAction(actor, &idle_action);
    if (KeyBool(actor, "patrol")) {
        actor->awake = true;
        PushHumanoidAction(actor, &patrol_action);
    }
    if (KeyBool(actor, "guard")) {
        s->guarding = 1;
        PushHumanoidAction(actor, &guard_action);
    }
    if (s->grenadier) {
        // The launcher model takes the place of the weapon prop and gets an orange glow.
        actor->RemoveProp("weapon");
        if (Model* launcher = ModelManager::GetModel(ModelManager::Get(), "models/grenade-launcher.model")) {
            if (ActorProp* prop = actor->AddPropWithId("weapon", "weapon", launcher)) {
                const float tint[4] = {1.0f, 0.3f, 0.0f, 1.0f};
                for (int i = 0; i < 4; ++i) prop->glowColour[i] = tint[i];
            }
        }
    }
    if (actor->key_values && actor->key_values->Find("animation")) {
        animation_loop_action.keyValues = nullptr;
        PushHumanoidAction(actor, &animation_loop_action);
    }
}

void ActorAIHumanoid::Update(Actor* actor, ActorControls* controls, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    // A disabled humanoid skips the base class as well, so none of its timers advance.
    if (!s || !s->active) return;
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    // Besides being alive, the actor must still have the same state, or s would point at freed
    // memory.
    if (!self.Get() || HumanoidState::Of(actor) != s) return;
    // Awareness fades by 1 per second and stops at 0: from 100 it takes 3 s to reach 97, the level
    // SearchTarget asks about.
    s->awareness = s->awareness - dt > 0.0f ? s->awareness - dt : 0.0f;
    s->immunityTextTimer += dt;

    // A converted humanoid (or a companion) follows its owner. The action is pushed once: over a
    // stun or a fall it waits until they are done instead of covering them.
    if ((s->converted || TypeNameContains(actor, "companion")) && !HasAction(actor, &converted_action)) {
        // Without an owner the first player is taken, if there is one.
        if (!actor->ownerHandle.Get()) {
            GamePlayerRecord player = {};
            if (g_cindervale_game && g_cindervale_game->GetPlayer(0, &player) && player.actor)
                actor->ownerHandle.Set(player.actor);
        }
        PushHumanoidAction(actor, &converted_action);
    }

    AIActionStack::Update(actor, controls, dt);
    if (!self.Get() || HumanoidState::Of(actor) != s) return;

    if (s->grenadier) {
        UpdateGrenadierSelfDestruct(actor, dt);
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
        // The damage is filled in only in the update that carries the self-destruct bit, and only
        // if the attributes have none of their own. This comes after the stack has run, so a bit
        // set by an action counts too.
        if (controls && (controls->actionBits & ACTOR_ACTION_SELF_DESTRUCT) && attributes &&
            attributes->explosion_damage <= 0.0f)
            attributes->explosion_damage = s->grenadierExplosionDamage;
    }
    if (s->fled) s->fleeTime += dt;
}

void ActorAIHumanoid::UpdateMovement(Actor* actor, ActorControls* controls, float dt) {
    // The turning operations move the transform angle (the aim); the legs' facing follows it in
    // the animation state, so the transform is left as the actions set it.
    CindervaleActorAI::UpdateMovement(actor, controls, dt);
}

void ActorAIHumanoid::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    if (!HumanoidState::Of(actor)) return;
    // The target is the actor behind the mover, so being hit by a projectile points to its
    // shooter. A living target is kept.
    if (!LiveTarget(actor) && mover) AIHelpers::TryTakeTarget(actor, AIHelpers::GetResponsibleActor(mover), false, 0);
    if (HumanoidAnimationState* animation = HumanoidState::Of(actor)->Animation()) animation->PlayHitAnimation();
}

void ActorAIHumanoid::OnCollision(Actor* actor, ActorCollision* collision) {
    ActorHandle self(actor);
    CindervaleActorAI::OnCollision(actor, collision);
    if (!self.Get() || !collision || !HumanoidState::Of(actor) || LiveTarget(actor)) return;
    // The record may name this actor on either side, so the opposite one is picked.
    Actor* other = collision->mover == actor ? collision->other : collision->mover;
    if (other && other->serial_number != 0 && (other->flags & ACTOR_FLAG_FRIEND_OR_FOE))
        AIHelpers::TryTakeTarget(actor, other, false, 0);
}

void ActorAIHumanoid::OnDeath(Actor* actor) {
    CindervaleActorAI::OnDeath(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (s && s->grenadier) {
        actor->RemoveProp("HELMET_GRENADIER");
        actor->RemoveProp("SHOULDER_GRENADIER_L");
        actor->RemoveProp("SHOULDER_GRENADIER_R");
    }
}

void ActorAIHumanoid::OnCommand(Actor* actor, const char* name, const char* value) {
    ActorHandle self(actor);
    CindervaleActorAI::OnCommand(actor, name, value);
    HumanoidState* s = self.Get() ? HumanoidState::Of(actor) : nullptr;
    if (!s || !name) return;
    if (strcmp(name, "disable") == 0) {
        // "1" disables and "0" enables. A missing value or text without a number reads as 0 and
        // enables too.
        float v = value ? strtof(value, nullptr) : 0.0f;
        // A NaN value counts as not 0: the humanoid stays disabled.
        s->active = v == 0.0f;
        // A designer's re-enable skips the cask's exit; a cask's release has played it already.
        if (v == 0.0f && !s->releasedFromCryocask)
            if (HumanoidAnimationState* animation = s->Animation()) animation->SkipExitCryocaskAnimation();
    } else if (strcmp(name, "start_patrolling") == 0) {
        actor->awake = true;
        float p[3];
        actor->GetWorldPosition(p);
        s->homePosition[0] = p[0];
        s->homePosition[1] = p[1];
        nArray<PathPoint> probe;
        // Up to ten random points 200 to 600 units away are tried, and the first one with a path
        // becomes home. If none can be reached, the current position set above stays home.
        for (int i = 0; i < 10; ++i) {
            float a = kTwoPi * AIHelpers::RandomUnit();
            float d = 200.0f + 400.0f * AIHelpers::RandomUnit();
            float to[2] = {p[0] + d * cosf(a), p[1] + d * sinf(a)};
            if (PlanPathTo(actor, to, 20, &probe)) {
                s->homePosition[0] = to[0];
                s->homePosition[1] = to[1];
                break;
            }
        }
        PushHumanoidAction(actor, &patrol_action);
    } else if (strcmp(name, "start_chase") == 0) {
        actor->awake = true;
        // Keeps ShouldStayAwake true from now on, so the chase is not cut short by the actor
        // falling asleep.
        s->chasing = 1;
        PushHumanoidAction(actor, &chase_action);
    }
}

// Recoil follows a shot that was really fired, and only from projectile and missile weapons. The
// shot interval is handed over for the timing of the animation.
bool ActorAIHumanoid::FireWeapon(Actor* actor, Weapon* weapon) {
    bool fired = CindervaleActorAI::FireWeapon(actor, weapon);
    HumanoidState* s = HumanoidState::Of(actor);
    if (fired && s && weapon &&
        (weapon->parameters.type == WEAPON_TYPE_PROJECTILE || weapon->parameters.type == WEAPON_TYPE_MISSILE))
        if (HumanoidAnimationState* animation = s->Animation())
            animation->PlayRecoilAnimation(weapon->parameters.shot_interval);
    return fired;
}

float ActorAIHumanoid::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    // A falling humanoid takes no more damage; the fall decides its end.
    if (AIActionStack::Top(actor) == &falling_action) return 0.0f;
    if (!std::isfinite(amount)) amount = 0.0f;
    // The attacker gets a handle as well, since handling the damage may remove it just like the
    // victim.
    ActorHandle self(actor), source(attacker);
    float result;
    if (s->grenadier && damageType == DAMAGE_EXPLOSION) {
        // The explosion still goes through the base class, with amount 0, so the hit is noted but
        // costs nothing.
        result = CindervaleActorAI::TakeDamage(actor, attacker, damageType, 0.0f);
        if (!self.Get()) return result;
        // Shown at most every 0.4 s, so a run of explosions does not pile up texts.
        if (s->immunityTextTimer > 0.4f) {
            s->immunityTextTimer = 0.0f;
            if (actor->hitPoints > 0.0f)
                ShowFloatingText(actor, "|#ffee22||img src='ui/gfx/explo_immunity.png'|IMMUNE|#ffffff|", 1.0f, 0.8f,
                                 0.2f, 1.0f, 0.6f);
        }
    } else {
        result = CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
        if (!self.Get()) return result;
        attacker = source.Get();
        if (attacker && actor->hitPoints > 0.0f) {
            // Friends are alerted to the actor behind the attack and not to a grenade or
            // projectile.
            Actor* responsible = AIHelpers::GetResponsibleActor(attacker);
            if (responsible && (responsible->flags & ACTOR_FLAG_FRIEND_OR_FOE) &&
                AIHelpers::IsInUseAndAlive(responsible))
                AIHelpers::AlertFriendsOfTarget(actor, responsible);
        }
    }
    if (!self.Get() || HumanoidState::Of(actor) != s) return result;
    attacker = source.Get();
    if (damageType != DAMAGE_MISC && AIActionStack::Top(actor) != &falling_action) {
        float force = 1.0f;
        if (attacker && (attacker->flags & ACTOR_FLAG_FRIEND_OR_FOE) && damageType != DAMAGE_MELEE) {
            static std::atomic<bool> reported{false};
            ReportOnce(&reported, 0,
                       "Humanoid: the enhancements' knock-back strength comes with the enhancements; every hit "
                       "knocks back with strength 1 until then.");
        }
        // Comes after the base class, so the direction of this hit has been recorded. When the
        // fall takes over, 0 is returned in place of the damage.
        if (TryKnockIntoPit(actor, attacker, force, actor->lastHitDirection[0], actor->lastHitDirection[1]))
            return 0.0f;
    }
    return result;
}

bool ActorAIHumanoid::ShouldStayAwake(Actor* actor, float shake) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return CindervaleActorAI::ShouldStayAwake(actor, shake);
    // A full alert of 100 fades by 1 per second, so it keeps the humanoid awake for about 10 s.
    return s->converted || s->releasedFromCryocask || s->fled || s->regenerating || s->patrolBuilt ||
           s->burnTime > 0.0f || s->awareness > 90.0f || s->chasing;
}

// The empty override makes humanoids ignore external pushes.
void ActorAIHumanoid::TakeExternalPush(Actor*, const float*) {}

// Keeps just one noise, the loudest still waiting; quieter, equally loud and NaN ones are dropped.
// The reaction itself waits for ReactToNoise.
void ActorAIHumanoid::OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2],
                                   bool sighting, float loudness) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s || !position || !Finite2(position) || !(loudness > s->noiseLoudness)) return;
    // Loudness beyond 1 or infinite means as loud as can be.
    if (!(loudness <= 1.0f)) loudness = 1.0f;
    s->noisePosition[0] = position[0];
    s->noisePosition[1] = position[1];
    if (direction)
        Unit(direction[0], direction[1], s->noiseDirection);
    else
        s->noiseDirection[0] = s->noiseDirection[1] = 0.0f;
    s->noiseLoudness = loudness;
    s->noiseKind = kind;
    // A louder noise starts the wait over, again with the personal delay.
    s->noiseTimer = -0.5f * RandomOf(actor);
}

// Looks for a drop behind the actor along the hit direction, halving the force until one is found
// or the force is too small. Force 3 tries 225 and then 112.5 units; force 1 tries 75 once.
// Returns true if the actor is falling.
bool ActorAIHumanoid::TryKnockIntoPit(Actor* actor, Actor* source, float force, float x, float y) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s || !std::isfinite(force)) return false;
    Stage* stage = StageOf(actor);
    float direction[2];
    Unit(x, y, direction);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // Read from the recorded last attacker and not passed in, so the hit has to be recorded before
    // this is called.
    const bool melee = attributes && attributes->last_attacker.damageType == DAMAGE_MELEE;
    for (float f = force;; f *= 0.5f) {
        if (f >= 20.0f) return false;
        if (AIActionStack::Top(actor) == &falling_action) return true;
        if (!stage || (direction[0] == 0.0f && direction[1] == 0.0f)) return false;
        // Melee reaches 90 units whatever the force.
        float reach = melee ? 90.0f : f * 75.0f;
        float p[3];
        actor->GetWorldPosition(p);
        float from[3] = {p[0], p[1], -60.0f};
        float to[3] = {p[0] + reach * direction[0], p[1] + reach * direction[1], -60.0f};
        float ground[3] = {to[0], to[1], p[2]};
        // A drop counts only if nothing solid stands in between, so no one is pushed through a
        // wall.
        if (stage->GetFallDepthAt(ground) > 0.0f &&
            stage->IsLineOfSightClear(from, to, ACTOR_FLAG_SOLID | ACTOR_FLAG_STATIC,
                                      ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SEETHROUGH)) {
            ActorHandle self(actor);
            // The item is dropped while the actor still stands on the ground. Dropping it may
            // remove the actor, hence the handle.
            DropItemOnDeath(actor);
            if (!self.Get()) return false;
            // The hit may have used up the hit points; 1 keeps the actor alive for the falling
            // action.
            actor->hitPoints = 1.0f;
            actor->parameters.dampening_factor *= 0.2f;
            PushHumanoidAction(actor, &falling_action);
            return true;
        }
        if (!(f > 1.5f)) return false;
    }
}

// ---- Shared operations ----

ActorAIHumanoid* ActorAIHumanoid::Of(Actor* actor) {
    // Gives null for an actor run by another kind of AI.
    return actor ? dynamic_cast<ActorAIHumanoid*>(actor->parameters.ai) : nullptr;
}

// A dead target counts as none here, though its handle may still be set. Code that reads
// targetHandle directly does not make that difference.
Actor* ActorAIHumanoid::LiveTarget(Actor* actor) {
    Actor* t = actor ? actor->targetHandle.Get() : nullptr;
    return AIHelpers::IsInUseAndAlive(t) ? t : nullptr;
}

// Returns true at once if a living target is there. Otherwise it searches only when the reaction
// time has passed and then starts waiting again, so a reaction time of 0.5 s means about two
// searches per second.
bool ActorAIHumanoid::SearchTarget(Actor* actor, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return false;
    if (LiveTarget(actor)) return true;
    s->targetSearchTimer += dt;
    if (!(s->targetSearchTimer > ReactionTime(actor))) return false;
    s->targetSearchTimer = 0.0f;
    Actor* found = FindTarget(actor, true, s->awareness >= 97.0f, false, actor->parameters.aggro_radius);
    return found && AIHelpers::TryTakeTarget(actor, found, true, 1);
}

// Returns true only if the humanoid sets out to investigate. A burning one does not react, and the
// noise keeps waiting.
bool ActorAIHumanoid::ReactToNoise(Actor* actor, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s || s->noiseLoudness < 1e-6f || s->burnTime > 0.0f) return false;
    s->noiseTimer += dt;
    if (!(s->noiseTimer >= ReactionTime(actor))) return false;
    // Loudness counts as up to 100 points: awareness 30 and loudness 0.4 give 70, and the sum is
    // capped at 100.
    float alert = s->awareness + s->noiseLoudness * 100.0f;
    s->awareness = alert < 100.0f ? alert : 100.0f;
    uint32_t notice = NextNoticeCount();
    float p[3];
    actor->GetWorldPosition(p);

    // Noises of this kind are followed by direction instead of place: the point lies 60 units
    // along it and must be in sight. Only every third notice counted over all humanoids leads to a
    // look.
    if (s->noiseKind == 5) {
        s->noiseLoudness = 0.0f;
        if (notice % 3 != 0) return false;
        float look[3] = {p[0] + 60.0f * s->noiseDirection[0], p[1] + 60.0f * s->noiseDirection[1], 0.0f};
        if (!HasLineOfSightTo(actor, look, false, true, 0, -1.0f)) return false;
        s->investigatePoint[0] = look[0];
        s->investigatePoint[1] = look[1];
    } else {
        // A louder noise may give a player away at once. The nearest is chosen by walking
        // distance, so one behind a wall can lose to one farther off in a straight line.
        if (s->noiseLoudness > 0.1f) {
            Stage* stage = StageOf(actor);
            Actor* nearest = nullptr;
            float best = 0.0f;
            int players = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
            for (int i = 0; i < players && stage && stage->pathfinder; ++i) {
                GamePlayerRecord player = {};
                if (!g_cindervale_game->GetPlayer(i, &player) || !AIHelpers::IsInUseAndAlive(player.actor)) continue;
                float q[3], distance = 0.0f, direction[2];
                player.actor->GetWorldPosition(q);
                float from[2] = {p[0], p[1]}, to[2] = {q[0], q[1]};
                if (!stage->pathfinder->GetPathDistance(from, to, s->pathfindingSizeClass, &distance, direction,
                                                        3.0f * CellSize(actor)))
                    continue;
                if (!nearest || distance < best) nearest = player.actor, best = distance;
            }
            if (nearest && AIHelpers::TryTakeTarget(actor, nearest, true, 1)) return false;
        }
        // The threshold lies between 10 and 20 for random values from 0 to 1: at 0.5 it is 15, so
        // a noise of 0.12 heard at awareness 0 gives 12 and is forgotten.
        if (LiveTarget(actor) || s->awareness <= 10.0f * RandomOf(actor) + 10.0f) {
            s->noiseLoudness = 0.0f;
            return false;
        }
        s->investigatePoint[0] = s->noisePosition[0];
        s->investigatePoint[1] = s->noisePosition[1];
    }
    PushHumanoidAction(actor, &wander_action);
    // The push alone does not prove that wandering is now the top action, so the stack is asked.
    return AIActionStack::Top(actor) == &wander_action;
}

void ActorAIHumanoid::UpdateGrenadierSelfDestruct(Actor* actor, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    Actor* target = actor ? actor->targetHandle.Get() : nullptr;
    if (!s || !s->grenadier || s->converted || !target || s->selfDestructTimeLeft > 0.0f || s->selfDestructPending)
        return;
    float p[3], t[3];
    actor->GetWorldPosition(p);
    target->GetWorldPosition(t);
    // With a range of 100 the target must stay within 130 units for more than 2 s without a break;
    // stepping out once starts the count over.
    if (Distance2D(p, t) >= s->grenadierExplosionRange + 30.0f) {
        s->selfDestructApproachTimer = 0.0f;
        s->selfDestructTimeLeft = 0.0f;
        return;
    }
    s->selfDestructApproachTimer += dt;
    if (!(s->selfDestructApproachTimer > 2.0f)) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    float time = HumanoidSetting("GRENADIER_EXPLOSION_TIME_IN_SECONDS", 2.0f);
    // The time must be above 0, because the check at the top takes only a positive time left as a
    // running countdown.
    if (!(time > 0.0f)) time = 0.01f;
    if (attributes) {
        attributes->explosion_range = s->grenadierExplosionRange;
        attributes->self_destruct_time_in_seconds = time;
    }
    if (Stage* stage = StageOf(actor)) stage->PlaySoundAtPosition(alert_sound, p, 0, actor, 1.0f, 1.0f);
    s->selfDestructTimeLeft = time;
    if (actor->key_values) actor->key_values->SetBoolean("immune_to_conversion", true);
}

// Picks a random point around the target from which it can be seen and plans a path there. On
// failure the path is empty, and the caller can try again with new random values.
bool ActorAIHumanoid::ChooseAttackPosition(Actor* actor) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return false;
    s->path.Clear();
    Actor* target = actor->targetHandle.Get();
    if (!target) return false;
    float p[3], t[3];
    actor->GetWorldPosition(p);
    target->GetWorldPosition(t);
    float u1 = AIHelpers::RandomUnit(), u2 = AIHelpers::RandomUnit(), u3 = AIHelpers::RandomUnit();
    // The difference of two random numbers favours values near 0, so most points lie on the
    // actor's present side of the target, while its far side stays possible.
    float a = atan2f(p[1] - t[1], p[0] - t[0]) + (u1 - u2) * kPi;
    // Ranges of 150 and 250 with u3 = 0.5 give a distance of 200.
    float d = s->nearRange + (s->farRange - s->nearRange) * u3;
    float candidate[2] = {t[0] + d * cosf(a), t[1] + d * sinf(a)};
    Stage* stage = StageOf(actor);
    if (stage && stage->pathfinder) {
        float node[2];
        // Moving the point to a node keeps it walkable, though it may end up slightly outside the
        // two ranges.
        stage->pathfinder->GetNearestNodePosition(candidate, s->pathfindingSizeClass, node);
        if (Finite2(node)) candidate[0] = node[0], candidate[1] = node[1];
    }
    float point[3] = {candidate[0], candidate[1], -50.0f};
    if (!HasLineOfSightTo(target, point, true, true, 0, -1.0f)) return false;
    return PlanPathTo(actor, candidate, 20, &s->path);
}

// Plans towards a randomly chosen player with a far larger search limit than the 20 used for short
// moves, since the chase may cross the level.
void ActorAIHumanoid::PlanChasePath(Actor* actor) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    int players = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
    GamePlayerRecord player = {};
    // The remainder keeps the index valid even if the random number is exactly 1: with four
    // players, 4 becomes 0.
    if (players <= 0 ||
        !g_cindervale_game->GetPlayer((int)(AIHelpers::RandomUnit() * (float)players) % players, &player) ||
        !player.actor) {
        s->path.Clear();
        return;
    }
    float t[3];
    player.actor->GetWorldPosition(t);
    float to[2] = {t[0], t[1]};
    PlanPathTo(actor, to, 1500, &s->path);
    // Removes the first 10 points, or 20 for a player scaled to 0.9 or less. A shorter path simply
    // ends up empty.
    int drop = player.actor->parameters.scale > 0.9f ? 10 : 20;
    for (int i = 0; i < drop && !s->path.IsEmpty(); ++i) s->path.RemoveAt(0);
}

// The old path is cleared before any check, so a false result leaves an empty path and never a
// stale one.
bool ActorAIHumanoid::PlanPath(Actor* actor, const float from[2], const float to[2], int searchLimit,
                               nArray<PathPoint>* path) {
    if (!path) return false;
    path->Clear();
    Stage* stage = StageOf(actor);
    if (!stage || !stage->pathfinder || !Finite2(from) || !Finite2(to)) return false;
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    nArray<float> points;
    stage->pathfinder->FindPath(from, to, s ? s->pathfindingSizeClass : 0, searchLimit, true, &points);
    // The pathfinder gives x and y in turn, so four numbers make two points; the bound leaves out
    // an unpaired last number.
    for (int i = 0; i + 1 < points.Count(); i += 2) path->Add(PathPoint{points[i], points[i + 1]});
    return !path->IsEmpty();
}

bool ActorAIHumanoid::PlanPathTo(Actor* actor, const float to[2], int searchLimit, nArray<PathPoint>* path) {
    if (!actor) return false;
    float p[3];
    actor->GetWorldPosition(p);
    return PlanPath(actor, p, to, searchLimit, path);
}

void ActorAIHumanoid::Unit(float x, float y, float out[2]) {
    float l = sqrtf(x * x + y * y);
    // Vectors that are nearly zero, NaN or too long to measure give (0, 0), which callers read as
    // no direction; (3, 4) gives (0.6, 0.8).
    if (!(l >= 1e-6f) || !std::isfinite(l)) {
        out[0] = out[1] = 0.0f;
        return;
    }
    out[0] = x / l;
    out[1] = y / l;
}

float ActorAIHumanoid::CellSize(Actor* actor) {
    Stage* stage = StageOf(actor);
    // Falls back to 60 units when there is no stage or its cell size is not positive.
    return stage && stage->cell_size > 0 ? (float)stage->cell_size : 60.0f;
}

bool ActorAIHumanoid::HasAction(Actor* actor, const AIAction* action) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return false;
    // Searches the whole stack, so an action waiting below a stun or a fall is found too and is
    // not pushed twice.
    for (int i = 0; i < s->actionStack.Count(); ++i)
        if (s->actionStack[i] == action) return true;
    return false;
}

void ActorAIHumanoid::PushHumanoidAction(Actor* actor, AIAction* action) { AIActionStack::Push(actor, action); }

// Counts before returning, so the first notice after a reset is 1 and the third is the first one
// divisible by 3.
uint32_t ActorAIHumanoid::NextNoticeCount() { return ++s_noticeCounter; }
uint32_t ActorAIHumanoid::NextAttackPathCount() { return ++s_attackPathCounter; }

void ActorAIHumanoid::ResetStageCounters() {
    s_noticeCounter = 0;
    s_attackPathCounter = 0;
}
