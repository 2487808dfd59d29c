// Placeholder bodies, replaced whole by the combat actions.
#include "ai/ActorAIHumanoid.h"
#include "ai/HumanoidActions.h"

void HumanoidAttackAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float) {
    if (!ActorAIHumanoid::LiveTarget(actor)) result->finished = 1;
}
void HumanoidAttackAction::Begin(Actor* actor) { HumanoidAction::Begin(actor); }
void HumanoidAttackAction::End(Actor*) {}

void HumanoidFleeAction::Update(Actor*, ActorControls*, AIActionResult* result, float) { result->finished = 1; }
void HumanoidFleeAction::Begin(Actor* actor) { HumanoidAction::Begin(actor); }

void ActorAIHumanoid::UpdateShooting(Actor*, ActorControls*, float) {}
void ActorAIHumanoid::UpdateGrenadeThrow(Actor*, ActorControls*, float) {}
