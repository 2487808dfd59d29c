#pragma once
// "Spiderbot", the walking gun platform fought as a boss. It stands guard until it notices or is hit
// by an enemy, then keeps its distance at a random firing position, aims for half a second and
// fires; it searches the last known position when it loses sight. At two thirds and one third of
// its hit points it screams, changes weapon and goes into a two-second frenzy of growing area
// pulses; when its hit points run out it shakes while its death explosion grows, and explodes when
// its death-blow sound has played. Stateless prototype; per-actor data is the SpiderbotState.
#include <cstdint>

#include "actors/CindervaleActorAI.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAISpider.h"
#include "core/nArray.h"

class Actor;
class WeaponType;
struct vq_sound_t;

class SpiderbotState : public SpiderState {
public:
    nArray<PathPoint> path;          // the destination first, the next point to reach last
    float firingDistanceMin = 0.0f;  // the band around the target firing positions are chosen in
    float firingDistanceMax = 0.0f;
    uint8_t inView = 0;          // the target was visible inside the field of view at the last test
    uint8_t sighted = 0;         // visible at all at the last test, or the Spiderbot has been hit
    float unseenTime = 0.0f;     // seconds since the target was last in view
    float unsightedTime = 0.0f;  // seconds since the target was last sighted
    float lastKnownPosition[2] = {0.0f, 0.0f};
    uint8_t directPath = 0;      // the path leads straight at the target: the next replan detours
    float shakeDuration = 0.0f;  // seconds of the death throes
    int32_t phase = 1;           // boss phase 1..5
    float phaseTimer = 0.0f;     // frenzy time left
    int32_t pulseCount = 1;      // number of the next pulse of the current frenzy
    float contactPulseRadius = 220.0f;

    static SpiderbotState* Of(Actor* actor);
};

class SpiderbotIdleAction : public SpiderAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "SpiderbotIdle"; }
};

class SpiderbotAttackAction : public SpiderAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    const char* GetName() const override { return "SpiderbotAttack"; }
};

class SpiderbotShakeAction : public SpiderAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    const char* GetName() const override { return "SpiderbotShake"; }
};

class SpiderbotAOEAction : public SpiderAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "SpiderbotAOE"; }
};

class ActorAISpiderbot : public CindervaleActorAI {
public:
    ActorAISpiderbot();

    void PreloadAssets() override;
    void ReleaseAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnStageLoaded(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    // The facing (the actor's angle) is the gun's or jaws' and is turned by the actions alone; the legs
    // follow the move through the body heading, so a move does not turn the actor.
    void UpdateMovement(Actor* actor, ActorControls* controls, float dt) override {}
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }
    void OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2], bool sighting,
                      float loudness) override;

    // Chooses a firing position around the target and plans the path to it; true when a path was found.
    bool PickFiringPosition(Actor* actor);
    // The timed target search of the idle look-out (friends alerted); true when a target was taken.
    bool SearchTarget(Actor* actor, float dt);
    // Starts an area pulse of the radius and growth speed and plays the area-attack start sound.
    void StartPulse(Actor* actor, float radius, float speed);
    // The pulse is growing towards its radius.
    static bool IsPulseCharging(Actor* actor);
    // The cell limit of a detour search: int(radius / cell size + 8), saturating, at most the stage's cell count.
    static int DetourSearchLimit(Actor* actor, float wanderRadius);

    SpiderbotIdleAction idle_action;
    SpiderbotAttackAction attack_action;
    SpiderbotShakeAction shake_action;
    SpiderbotAOEAction aoe_action;
    vq_sound_t* scream_sound = nullptr;     // "sfx/spiderbot-scream"
    vq_sound_t* aoe_start_sound = nullptr;  // "sfx/spiderbot-aoe-start"
    vq_sound_t* die_sound = nullptr;        // "sfx/spiderbot-die"
    WeaponType* rocket_launcher = nullptr;  // "weapons/heavy-rocket-launcher.xml", kept resident

private:
    void UpdatePhases(Actor* actor, SpiderbotState* s);
    void UpdateContactPulse(Actor* actor, SpiderbotState* s);
};
