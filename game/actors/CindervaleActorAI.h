#pragma once
// The shared combat AI that almost every game AI derives from. It is a stateless prototype; the
// per-actor data lives in the actor's CindervaleAIState and attributes record. It keeps an
// actor's per-step bookkeeping (alert, burning, delayed stabs, floating damage numbers, the
// self-destruct fuse, shield and health regeneration), runs the damage pipeline, answers the
// named commands, applies spawn parameters, fires weapons, and gives the subclasses perception
// (aim point, sight, the nearest visible enemy) and locomotion (paths, turning, separation, fire
// avoidance). Main thread only.
#include <cstdint>

#include "actors/ActorAI.h"
#include "core/nArray.h"

class Actor;
struct vq_sound_t;

struct PathPoint {
    float x, y;
};

// Pushed while an actor is stunned; ends with full awareness.
class StunAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void End(Actor* actor) override;
};

// Pushed by "disorient"; runs for the actor's "grenade_disorientation_time".
class GrenadeDisorientAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
};

class CindervaleActorAI : public ActorAI {
public:
    explicit CindervaleActorAI(const char* name);

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnStageLoaded(Actor* actor) override {}
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnCollision(Actor* actor, ActorCollision* collision) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool FireWeapon(Actor* actor, Weapon* weapon) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    bool CanSeeTarget(Actor* actor, Actor* target) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;
    // The aim (eye) point; turrets override it.
    virtual void GetAimPoint(Actor* actor, float out[3]);
    virtual void ApplySpawnParameters(Actor* actor);
    virtual void ClearNoticeTimer(Actor* actor);
    // A game sound event heard: its kind (1 explosion, 2 gunshot, 3 reload, 4 enemy shot at a
    // player, 5 flame explosion, 6 ally's death, 7 wall breaking), where it was made, the unit
    // direction to walk toward it, whether the hearer sees the source, and the loudness 0..1. The
    // base only traces it in developer mode; the behaviours react.
    virtual void OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2], bool sighting,
                              float loudness);
    // A push from outside (a blast or a charge); the behaviours that can be pushed react.
    virtual void TakeExternalPush(Actor* actor, const float push[3]) {}
    // A blow of force f along the unit direction (x, y) may throw the actor into a pit; true when
    // it falls (or already does). Only behaviours that can fall answer true.
    virtual bool TryKnockIntoPit(Actor* actor, Actor* source, float force, float x, float y) { return false; }

    static void PushAction(Actor* actor, AIAction* action);
    static void DropItemOnDeath(Actor* actor);
    static void ShowDamageNumber(Actor* actor);
    static void TriggerAlertLinks(Actor* actor);
    // "hack" with the value to every linked living actor (never the actor itself) and "TriggerStart"
    // to every linked sound source; the alert sends the reference number, devices their serial.
    static void SignalLinks(Actor* actor, int32_t value);

    // Perception and locomotion. The aim point of any actor: its combat AI's slot, else the
    // default eye point of its box.
    static void AimPointOf(Actor* actor, float out[3]);
    static bool HasLineOfSightTo(Actor* observer, const float point[3], bool useStaticMask, bool skipFieldOfVision,
                                 uint32_t lineOfSightFlags, float fieldOfVision);
    static bool CanSeeActor(Actor* observer, Actor* target, bool useStaticMask, bool skipFieldOfVision,
                            uint32_t lineOfSightFlags, float fieldOfVision);
    static Actor* FindTarget(Actor* actor, bool requireVisible, bool skipFieldOfVision, bool requireSolid,
                             float radius);
    // The path holds the destination first and the next waypoint last; reached points are removed.
    static bool FollowPath(Actor* actor, nArray<PathPoint>* path, float out[2], bool checkWalkable, float turnWeight,
                           float slowDownDistance, float directWeight);
    static void TurnTowardsTarget(Actor* actor, float dt);
    static float TurnTowardsDirection(Actor* actor, const float direction[2], float sway, float dt);
    static const float* UpdateSeparation(Actor* actor, float dt);
    static const float* UpdateFireAvoidance(Actor* actor, float dt);

    StunAction stun_action;
    GrenadeDisorientAction disorient_action;
    vq_sound_t* throw_sound;
};

// The critical-hit check of the damage pipeline: only a player's projectiles crit.
bool CheckCriticalHit(Actor* victim, Actor* projectile, float amount);

// The 2D radius the combat code uses for an actor (its cylinder, else its sphere or box).
float ActorRadius2D(const Actor* actor);
