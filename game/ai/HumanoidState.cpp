/*
 * Builds a humanoid's record together with its animation state, and hands both out typed: the
 * record after a checked cast, the animation state unchecked.
 */
#include "ai/HumanoidState.h"

#include "actors/Actor.h"
#include "actors/HumanoidRenderer.h"
#include "actors/Weapon.h"

HumanoidState::HumanoidState() {
    disorientable = 1;
    animationState = new HumanoidAnimationState();
}

HumanoidState::~HumanoidState() {}

HumanoidState* HumanoidState::Of(Actor* actor) {
    return actor ? dynamic_cast<HumanoidState*>(actor->aiState) : nullptr;
}

HumanoidAnimationState* HumanoidState::Animation() const {
    return static_cast<HumanoidAnimationState*>(animationState);
}
