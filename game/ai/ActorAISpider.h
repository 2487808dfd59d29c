#pragma once
// The small melee spiders: "MiniSpider" wanders around its home in short bursts, chases hostile
// actors along paths and bites in short lunges; "Spideroid" does the same and splits into smaller,
// faster, weaker clones when a placed one dies. The prototypes are stateless: every actor carries a
// MiniSpiderState and pushes the prototype's three shared actions (wander at the bottom, chase
// above it while a target is pursued, attack above the chase during a lunge).
#include <cstdint>

#include "actors/CindervaleActorAI.h"
#include "actors/SkinnedActorStates.h"
#include "core/nArray.h"

class Actor;

class MiniSpiderState : public SpiderState {
public:
    float wanderAngle = 0.0f;  // radians: the direction the wander walk steers along
    int32_t generation = 0;    // 0 for a placed Spideroid, the parent's + 1 for a clone
    nArray<PathPoint> path;    // the destination first, the next point to reach last
    float walkTimer = 0.0f;    // seconds since the current walk burst started
    uint8_t hurt = 0;          // damage taken; ends a lunge in progress
    uint8_t seesTarget = 0;    // the last visibility test against the target
    uint8_t struck = 0;        // the current lunge has triggered the weapon

    // The spider state of the actor, or null when it has none (or another kind of state).
    static MiniSpiderState* Of(Actor* actor);
};

// The spiders' action base: Begin and Resume clear both action timers and the heading flag.
class SpiderAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
};

class MiniSpiderWanderAction : public SpiderAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "MiniSpiderWander"; }
};

class MiniSpiderChaseAction : public SpiderAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "MiniSpiderChase"; }
};

class MiniSpiderAttackAction : public SpiderAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "MiniSpiderAttack"; }
};

class ActorAIMiniSpider : public CindervaleActorAI {
public:
    ActorAIMiniSpider();
    explicit ActorAIMiniSpider(const char* name);

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    // The facing (the actor's angle) is the gun's or jaws' and is turned by the actions alone; the legs
    // follow the move through the body heading, so a move does not turn the actor.
    void UpdateMovement(Actor* actor, ActorControls* controls, float dt) override {}
    void OnDeath(Actor* actor) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;

    // A wander destination around the home point: at 30 + u x (wander_radius - 30) in a random direction.
    static void DrawWanderDestination(Actor* actor, float out[2]);

    // One shared instance of each action.
    MiniSpiderWanderAction wander_action;
    MiniSpiderChaseAction chase_action;
    MiniSpiderAttackAction attack_action;
};

class ActorAISpideroid : public ActorAIMiniSpider {
public:
    ActorAISpideroid();

    void OnDeath(Actor* actor) override;
    // A clone of the dying actor at its place: the next generation, a third of the hit points,
    // 1.4 times the speed, 0.69 times the scale, stunned for 1.1 s. Null when none could be made.
    virtual Actor* SpawnClone(Actor* actor);

    // Clones are at most this many per death, whatever the enhancements say.
    static constexpr int kMaxClones = 8;
    // The number of clones a clone amount gives: its whole part in 0..kMaxClones (not a number: 0).
    static int CloneCount(float amount);
};

// Shared by the spiders and the Spiderbot.
namespace SpiderSupport {
// Turns the angle towards the goal by at most the step (the short way round).
float Turn(float angle, float goal, float step);
// The actor's "reaction_time" (0.2 s by default); a negative or broken value reacts at once.
float ReactionTime(Actor* actor);
// The actor's "wander_radius" (300 by default); not a number counts as 0, and it is held below
// the stage's extent.
float WanderRadius(Actor* actor);
// The length in seconds of the actor type's "melee_animation", 1.0 without one.
float MeleeAnimationLength(Actor* actor);
// The actor's turn speed (0 when it is not a number).
float TurnSpeed(Actor* actor);
// The move request (x, y, 0); components that are not numbers become 0.
void SetMove(ActorControls* controls, float x, float y);
// Whether either component is at least 1e-6 in magnitude.
bool NonZero(const float v[2]);
// The 2D distance between two actors' world positions.
float Distance(Actor* a, Actor* b);
// The look-around offset of the idle look: t engine milliseconds, a period in ms.
float LookAroundPhase(Actor* actor, uint32_t timeMs, int periodMs);
// The stage's time in milliseconds (0 without a stage).
uint32_t StageTimeMs(Actor* actor);
// The actor behind an attacker (a projectile's shooter), else the attacker itself.
Actor* ResponsibleFor(Actor* attacker);
// The wander walk's speed factor when the wanted heading differs from the body's by delta
// radians: 1 straight on, 0.5 when it must turn around.
float HeadingSpeedFactor(float delta);
}  // namespace SpiderSupport
