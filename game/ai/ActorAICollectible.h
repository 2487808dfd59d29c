#pragma once
// "Collectible": every pick-up lying in a stage or thrown out of a killed enemy or an opened
// container. It spins in place, expires after its lifetime and flies towards the player that set
// itself as its target. Weapons, boosters, cyber upgrades and catalogue collectibles are taken
// through a use: the weapon goes to the player (its old one dropped as a pick-up), the booster's
// enhancement is installed, the cyber upgrade opens the "Enhancements" screen, and a catalogue
// collectible is marked found and leaves the stage at once.
#include <cstdint>

#include "actors/ActorAI.h"

class CollectibleState;

class ActorAICollectible : public ActorAI {
public:
    ActorAICollectible() : ActorAI("Collectible") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void UpdateMovement(Actor* actor, ActorControls* controls, float dt) override;
    void OnAction(Actor* actor, ActorActionEvent* event, float dt) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;

    // COLLECTIBLE | SOLID: keys and catalogue collectibles rest where they lie.
    static constexpr uint32_t kRestingFlags = 0x20010;
    // COLLECTIBLE | AFFECTED_BY_GRAVITY | SOLID: everything else.
    static constexpr uint32_t kFallingFlags = 0x20050;
    // Seconds the user's pick-up animation runs before a booster or cyber upgrade applies.
    static constexpr float kPickupDelay = 0.7f;
    // The magnet pulls within this distance (and beyond 1).
    static constexpr float kMagnetRange = 150.0f;
    static constexpr float kMagnetSpeed = 700.0f;

    // The cyber upgrade last handed to the "Enhancements" screen: the screen resolves it when it
    // applies the upgrade, and finds nothing once the item is gone.
    static ActorHandle& OfferedUpgrade();
};
