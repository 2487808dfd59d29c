#pragma once
// The AI of every soldier-like enemy and of enemies converted to the players' side: a stateless
// prototype ("Humanoid") whose per-actor data is the actor's HumanoidState and whose behaviour
// is the shared actions on the actor's stack (idle at the bottom for the actor's whole life).
// This class keeps perception (noises, the timed target search), damage reactions, knock-back
// into pits, the grenadier's self-destruct and the commands; the actions call back into it.
#include <cstdint>

#include "actors/CindervaleActorAI.h"
#include "ai/HumanoidActions.h"
#include "ai/HumanoidState.h"

class Actor;
class ParticleEffect;
struct vq_sound_t;

// A data file named by stage or mod data: a relative ".xml" path inside the packages, without a
// scheme, drive, absolute start or "..".
bool IsAcceptableDataPath(const char* path);

class ActorAIHumanoid : public CindervaleActorAI {
public:
    ActorAIHumanoid();
    explicit ActorAIHumanoid(const char* name);
    ~ActorAIHumanoid() override;

    void PreloadAssets() override;
    void ReleaseAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void UpdateMovement(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnCollision(Actor* actor, ActorCollision* collision) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool FireWeapon(Actor* actor, Weapon* weapon) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;
    void ApplySpawnParameters(Actor* actor) override;
    void TakeExternalPush(Actor* actor, const float push[3]) override;
    void OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2], bool sighting,
                      float loudness) override;
    bool TryKnockIntoPit(Actor* actor, Actor* source, float force, float x, float y) override;

    // The humanoid prototype an actor runs on (this class or one derived from it), else null.
    static ActorAIHumanoid* Of(Actor* actor);
    // The handle's actor when it is in use and has hit points left.
    static Actor* LiveTarget(Actor* actor);

    // Operations the actions share.
    // Acts on the remembered noise once the reaction time has passed; true when it pushed Wander.
    bool ReactToNoise(Actor* actor, float dt);
    // The timed target search: true when the actor has (or just took) a live target.
    bool SearchTarget(Actor* actor, float dt);
    // Plans a path to a firing position around the target; true when it has points.
    bool ChooseAttackPosition(Actor* actor);
    void UpdateShooting(Actor* actor, ActorControls* controls, float dt);
    void UpdateGrenadeThrow(Actor* actor, ActorControls* controls, float dt);
    // A path towards a random player, stopping short of it.
    void PlanChasePath(Actor* actor);
    // The grenadier's approach clock and countdown (grenadiers close to their target explode).
    void UpdateGrenadierSelfDestruct(Actor* actor, float dt);

    // Replaces the path with the stage's path (search limit in cells) from `from` to `to` for the
    // actor's size class; true when it has points. No stage or pathfinder: an empty path.
    static bool PlanPath(Actor* actor, const float from[2], const float to[2], int searchLimit,
                         nArray<PathPoint>* path);
    // The same from the actor's position.
    static bool PlanPathTo(Actor* actor, const float to[2], int searchLimit, nArray<PathPoint>* path);
    // (x, y) scaled to length 1; (0, 0) when shorter than 1e-6 (or not finite).
    static void Unit(float x, float y, float out[2]);
    // The stage's cell size (60 without a stage).
    static float CellSize(Actor* actor);
    // Whether the action is on the actor's stack.
    static bool HasAction(Actor* actor, const AIAction* action);

    // Pushes the action unless the stack is full (32 entries; reported once).
    static void PushHumanoidAction(Actor* actor, AIAction* action);

    // The run's counters shared by every humanoid: the notices (a flame explosion is looked at on
    // every third) and the attack-path searches; both start from 0 when a stage starts.
    static uint32_t NextNoticeCount();
    static uint32_t NextAttackPathCount();
    static void ResetStageCounters();

    // Assets of the prototype.
    vq_sound_t* alert_sound = nullptr;         // "sfx/actors/alert_sounds/self_destruct"
    ParticleEffect* wounded_effect = nullptr;  // "effects/bullet_hit_flesh.xml"

    // One shared instance of each action.
    HumanoidAnimationLoopAction animation_loop_action;
    HumanoidIdleAction idle_action;
    HumanoidWanderAction wander_action;
    HumanoidAttackAction attack_action;
    HumanoidFleeAction flee_action;
    HumanoidPatrolAction patrol_action;
    HumanoidGuardAction guard_action;
    HumanoidFallingAction falling_action;
    HumanoidChaseAction chase_action;
    HumanoidConvertedAction converted_action;
};

// Game settings the humanoid reads (game_settings.xml), with their defaults.
float HumanoidSetting(const char* name, float fallback);
