// The checked accessors of the particular actors' states and the spider's pulse ring.
#include "actors/SkinnedActorStates.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/LogicDeviceStates.h"
#include "actors/StorySequencePlayer.h"
#include "core/vq_api.h"
#include "renderer_vulkan/RendererRecords.h"
#include "script/SquirrelManager.h"

namespace {
// The cast is unchecked, so the kind tag is the only guard: a class must set its own kind in its
// constructor, and no unrelated class may use the same one. Null gives null.
template <class T>
T* IfKind(ActorAIState* state, int kind) {
    return state && state->kind == kind ? static_cast<T*>(state) : nullptr;
}

// Animation states are told apart by their real class through dynamic_cast, not by a kind tag. The
// result is null for a state that is not a Cindervale state, has no animation state, or has one of
// another class.
template <class T>
T* OwnedAnimation(ActorAIState* state) {
    CindervaleAIState* combat = ActorAIState::AsCindervaleState(state);
    return combat ? dynamic_cast<T*>(combat->animationState) : nullptr;
}
}  // namespace

// Accepts the kinds whose classes build on LogicState, so an explosive answers both here and in
// AsLogicExplosiveState. A new class derived from LogicState must have its kind added here, or
// callers get null for it.
LogicState* ActorAIState::AsLogicState(ActorAIState* state) {
    if (!state) return nullptr;
    int k = state->kind;
    return k == KIND_LOGIC || k == KIND_LOGIC_EXPLOSIVE || k == KIND_AREA_KILLER || k == KIND_SCREEN
               ? static_cast<LogicState*>(state)
               : nullptr;
}

SpiderState* ActorAIState::AsSpiderState(ActorAIState* state) { return IfKind<SpiderState>(state, KIND_SPIDER); }
PoliceCarState* ActorAIState::AsPoliceCarState(ActorAIState* state) {
    return IfKind<PoliceCarState>(state, KIND_POLICE_CAR);
}
AutoTurretState* ActorAIState::AsAutoTurretState(ActorAIState* state) {
    return IfKind<AutoTurretState>(state, KIND_AUTO_TURRET);
}
LootableState* ActorAIState::AsLootableState(ActorAIState* state) {
    return IfKind<LootableState>(state, KIND_LOOTABLE);
}
GeneratorState* ActorAIState::AsGeneratorState(ActorAIState* state) {
    return IfKind<GeneratorState>(state, KIND_GENERATOR);
}
BirdState* ActorAIState::AsBirdState(ActorAIState* state) { return IfKind<BirdState>(state, KIND_BIRD); }
CryocaskState* ActorAIState::AsCryocaskState(ActorAIState* state) {
    return IfKind<CryocaskState>(state, KIND_CRYOCASK);
}
ShooterMineState* ActorAIState::AsShooterMineState(ActorAIState* state) {
    return IfKind<ShooterMineState>(state, KIND_SHOOTER_MINE);
}
LogicExplosiveState* ActorAIState::AsLogicExplosiveState(ActorAIState* state) {
    return IfKind<LogicExplosiveState>(state, KIND_LOGIC_EXPLOSIVE);
}
AreaKillerState* ActorAIState::AsAreaKillerState(ActorAIState* state) {
    return IfKind<AreaKillerState>(state, KIND_AREA_KILLER);
}
ScreenState* ActorAIState::AsScreenState(ActorAIState* state) { return IfKind<ScreenState>(state, KIND_SCREEN); }

// Defined here because the header declares LootableAnimationState after LootableState, so the
// class is still incomplete there and cannot be created.
LootableState::LootableState() {
    kind = KIND_LOOTABLE;
    animationState = new LootableAnimationState();
}

LootableAnimationState* AsLootableAnimationState(ActorAIState* state) {
    return OwnedAnimation<LootableAnimationState>(state);
}
KamikazeAnimationState* AsKamikazeAnimationState(ActorAIState* state) {
    return OwnedAnimation<KamikazeAnimationState>(state);
}
DroneAnimationState* AsDroneAnimationState(ActorAIState* state) { return OwnedAnimation<DroneAnimationState>(state); }

// A state deleted without the renderer's release (the actor's AI changed) still closes its machine.
ScreenState::~ScreenState() {
    // The story is deleted while the script machine is still open. Deleting a null story is
    // harmless, whereas the machine is tested first, so a screen that never started either one
    // passes through.
    delete story;
    story = nullptr;
    if (machine) SquirrelManager::DestroyVM(machine);
    machine = nullptr;
}
