// Placeholder bodies, replaced whole by the movement actions.
#include "ai/ActorAIHumanoid.h"
#include "ai/HumanoidActions.h"

float HumanoidHeadingFactor(Actor*, float, float, float) { return 1.0f; }

void HumanoidAnimationLoopAction::Update(Actor*, ActorControls*, AIActionResult* result, float) {
    result->finished = 1;
}
void HumanoidAnimationLoopAction::Begin(Actor* actor) {
    HumanoidAction::Begin(actor);
    keyValues = nullptr;
}
void HumanoidAnimationLoopAction::Resume(Actor* actor) { HumanoidAction::Resume(actor); }
void HumanoidAnimationLoopAction::End(Actor*) {}

void HumanoidIdleAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (ai && ai->SearchTarget(actor, dt)) result->next = &ai->attack_action;
}
void HumanoidIdleAction::Resume(Actor* actor) { HumanoidAction::Resume(actor); }

void HumanoidWanderAction::Update(Actor*, ActorControls*, AIActionResult* result, float) { result->finished = 1; }
void HumanoidWanderAction::Begin(Actor* actor) { HumanoidAction::Begin(actor); }
void HumanoidWanderAction::Resume(Actor* actor) { HumanoidAction::Resume(actor); }
void HumanoidWanderAction::End(Actor*) {}

void HumanoidPatrolAction::Update(Actor*, ActorControls*, AIActionResult*, float) {}
void HumanoidPatrolAction::Begin(Actor* actor) { HumanoidAction::Begin(actor); }
void HumanoidPatrolAction::Resume(Actor* actor) { HumanoidAction::Resume(actor); }
void HumanoidPatrolAction::End(Actor*) {}

void HumanoidGuardAction::Update(Actor*, ActorControls*, AIActionResult*, float) {}
void HumanoidGuardAction::Resume(Actor* actor) { HumanoidAction::Resume(actor); }

void HumanoidFallingAction::Update(Actor*, ActorControls*, AIActionResult*, float) {}
void HumanoidFallingAction::Begin(Actor* actor) { HumanoidAction::Begin(actor); }

void HumanoidChaseAction::Update(Actor*, ActorControls*, AIActionResult* result, float) { result->finished = 1; }
void HumanoidChaseAction::Begin(Actor* actor) { HumanoidAction::Begin(actor); }

void HumanoidConvertedAction::Update(Actor*, ActorControls*, AIActionResult*, float) {}
void HumanoidConvertedAction::Begin(Actor*) {}
