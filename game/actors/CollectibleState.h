#pragma once
// The per-item state of a pick-up (credits, keys, weapons, boosters, cyber upgrades, catalogue
// collectibles). It lives beside the actors because a weapon dropped by a fighter writes the
// ammunition and stat points it carries into it (AIHelpers::SpawnDeathActor); the behaviour that
// drives it is the game's "Collectible" AI.
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/CindervaleAIState.h"

class CollectibleState : public CindervaleAIState {
public:
    // Ammunition handed over with a weapon; -1 gives the weapon's full clip.
    float ammunition = -1.0f;
    // The item can be collected.
    bool active = true;
    // The actor that last used the item.
    ActorHandle collector;
    // Seconds the collector's pick-up animation is given before the item applies.
    float pickupDelay = 0.0f;
    // Seconds left; not above 0 means unlimited.
    float lifetime = -100.0f;
    // The lifetime is running out (it then runs on through 0 to below it).
    bool expiring = false;
    // The item is flying towards its target.
    bool attracted = false;
    // The lifetime never runs out.
    bool permanent = false;
    // A value the item keeps cleared (the landed actor record has no slot for it).
    float clearedValue = 0.0f;
    // Radians; the spin continues from it every step.
    float spinPhase = 0.0f;

    // The item's state, or null when the actor is no collectible.
    static CollectibleState* Of(const Actor* actor) {
        return actor ? dynamic_cast<CollectibleState*>(actor->GetCindervaleState()) : nullptr;
    }
};
