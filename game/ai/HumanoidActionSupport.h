#pragma once
// Small pieces the humanoid's movement and combat actions share: finite clamping, the aim angle
// (the transform angle, which the turning operations move), the idle wall test, the investigate
// path's trimming, the falling crush and stopping an interaction loop.
#include "actors/CindervaleActorAI.h"
#include "core/nArray.h"

class Actor;
struct ActorControls;
struct AIActionResult;
class AIAction;
class HumanoidAnimationLoopAction;
class HumanoidState;
class KeyValueStore;
class Stage;

// The value clamped to [low, high]; NaN gives low.
float HumanoidFinite(float value, float low, float high);
float HumanoidAimAngle(Actor* actor);
// Ignores non-finite angles.
void HumanoidSetAimAngle(Actor* actor, float angle);
// Moves the aim angle towards the goal by at most maxStep along the wrapped difference.
void HumanoidTurnAimTowards(Actor* actor, float goal, float maxStep);
// Either of the two lines of length 80 at the angle +- pi/20 meets a solid wall or door.
bool HumanoidFacingBlocked(Actor* actor, float angle);
// A path of n points towards a noise: at alert level a (c = a / 100) the d = floor(n - 3c^2 n)
// points at the goal end are dropped when at least 3 remain.
void HumanoidTrimInvestigatePath(nArray<PathPoint>* path, float alert);
// Twice their hit points as MELEE damage to the living actors within 1.2 radii of the faller that
// are see-through or have fewer than 50 hit points.
void HumanoidCrushBelow(Actor* faller, Stage* stage);
// Stops the interaction loop and clears IMMOVABLE.
void HumanoidStopLoop(Actor* actor);
// A patrol reached its destination: the list rotates, the path to the next destination is planned
// and a walkable one shrinks to its two end points. The reached route point's key/values when they
// name an "animation" (the caller pushes the loop with them), else null.
KeyValueStore* HumanoidAdvancePatrol(Actor* actor, HumanoidState* s);

// One step of a patrol: an empty list waits 0.1 s of action time and then finishes, asking for
// `patrol` again; a reached destination advances the list (HumanoidAdvancePatrol) and may push `loop`
// with the point's key values; otherwise the walker follows its path with the player avoidance, the
// heading factor and the friends' separation, and turns with the sway at dt x turnRate.
struct HumanoidPatrolSteering {
    float inertia;     // FollowPath's turn weight
    float goalWeight;  // FollowPath's pull towards the destination
    float sway;
    float turnRate;
};
void HumanoidPatrolStep(Actor* actor, HumanoidState* s, ActorControls* controls, const HumanoidPatrolSteering& steering,
                        float dt, AIActionResult* result, AIAction* patrol, HumanoidAnimationLoopAction* loop);

// The legs' facing (the animation state's), else the transform angle.
float HumanoidBodyAngle(Actor* actor, HumanoidState* s);
// Whether either component is at least 1e-6 away from 0.
bool HumanoidNonZero(const float v[2]);
// The move request (x, y, 0), each clamped finite.
void HumanoidSetMove(ActorControls* controls, float x, float y);
// The legs walk (or stand) towards (x, y).
void HumanoidAnimate(HumanoidState* s, bool moving, float x, float y, float dt);
