#pragma once
// The automatic player's hero AI ("AutoPlayer"): it plays a mission in place of a person for
// unattended testing. It drives the hero through the same control record as the player's
// controller (move vector, fire, reload and use bits), collects pick-ups, opens containers and
// rescues hostages itself, plans its way to the next mission objective (the wander action) and
// fights what it meets (the attack action). Main thread.
#include <cstdint>

#include "actors/CindervaleActorAI.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "player/ActorAIPlayerControlled.h"

class Actor;

// The per-actor data of the automatic player.
class AutoPlayerState : public PlayerState {
public:
    bool firstStep = true;
    nArray<PathPoint> path;
    float attackDistanceMin = 150.0f;
    float attackDistanceMax = 250.0f;
    bool clearShot = false;
    bool targetVisible = false;
    float keyPositions[8][2] = {};
    nArray<int32_t> hackedDevices;
    // Reference numbers of the hostages this hero has sent on their way.
    nArray<int32_t> rescuedHostages;
    bool hacking = false;
    // The device being hacked and the seconds the hacking has taken.
    ActorHandle hackingDevice;
    float hackingTime = 0.0f;
    float meleeTimer = 0.0f;
    // Seconds until a begun swing strikes (a measuring run's player timing); below 0 none.
    float meleeStrikeIn = -1.0f;
    float actionTimer = 0.0f;
    float abilityTimer = 3.0f;
    float abilityHoldTime = 0.0f;
    nString equippedAbility;
    float searchPathLength = 0.0f;
    float searchRadius = 0.0f;
    float searchScale = 1.0f;
    bool hasObjective = false;
    float timeWithoutObjective = 0.0f;
    bool giveUp = false;
    nString objectiveLabel;
    int32_t keysNeeded[3] = {1, 1, 1};  // red, yellow, blue
    float targetTimer = 0.0f;
    bool bossStage = false;
    float alertLevel = 0.0f;
    float targetSearchTimer = 0.0f;
    float recheckTimer = 0.0f;
    float fireTimer = 0.0f;
    int32_t activeAbilitySlot = 0;
    // Seconds the hero has stood on one spot (the planner gives up a route it cannot walk).
    float stuckTimer = 0.0f;
    float lastPosition[2] = {0.0f, 0.0f};
};

class ActorAIAutoPlayer;

class AutoPlayerWanderAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "AutoPlayerWander"; }
};

class AutoPlayerAttackAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "AutoPlayerAttack"; }
};

class ActorAIAutoPlayer : public CindervaleActorAI {
public:
    ActorAIAutoPlayer();
    ~ActorAIAutoPlayer() override {}

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void UpdateMovement(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool FireWeapon(Actor* actor, Weapon* weapon) override;
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    // Registers the prototype under "AutoPlayer" (once).
    static void RegisterPrototype();
    static AutoPlayerState* StateOf(Actor* actor);
    // The objective the actor pursues ("" without an automatic player).
    static const char* GetObjectiveLabel(Actor* actor);

    // The player record's ability and the loadout's charges of it, when the record has fewer.
    static void TakeLoadout(Actor* actor);
    // The services of the two actions.
    static bool AcquireTarget(Actor* actor, float dt);
    // The target is in the hero's field of vision with nothing solid between.
    static bool HasClearShot(Actor* actor, Actor* target);
    // A rescue, hack, collect or defuse target of the mission lies ahead of the hero within the range,
    // at most its radius and the width aside of the facing (a shot or a strike there would hit
    // what the mission needs). The width: a bullet's spread, or a melee strike's reach.
    static bool MissionTargetInLineOfFire(Actor* actor, float range, float width = 25.0f);
    static bool ChooseAttackPosition(Actor* actor);
    static void PlanWanderPath(Actor* actor);
    static void UseAbility(Actor* actor, float dt);
    // The planning of the wander action: the first reachable objective, else a wander route.
    static void Plan(Actor* actor);
    // A route to the point with at most that many cells into the state's current path; true when it
    // has a point.
    static bool SearchPath(Actor* actor, const float to[2], int maxLength);
    // Collect pick-ups, use the nearest container, rescue the nearest hostage.
    static void CollectPickups(Actor* actor, AutoPlayerState* s);
    static void UseNearestLootable(Actor* actor, AutoPlayerState* s);
    static void RescueNearestHostage(Actor* actor, AutoPlayerState* s);
    // Whether the hacking flag should stay raised (the device exists, lives, is hacked by this
    // actor and the hacking has not run past its limit).
    static bool HackingGoesOn(Actor* actor, AutoPlayerState* s, float dt);

    AutoPlayerWanderAction wander_action;
    AutoPlayerAttackAction attack_action;

    static constexpr float kHackingLimit = 30.0f;
};
