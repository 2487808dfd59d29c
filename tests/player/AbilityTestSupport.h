#pragma once
// A hero with charges on the controller's stage, the grenade behaviours registered, an enemy
// behaviour that records the commands it gets, and catalogues of the test's own.
#include <string>
#include <vector>

#include "PlayerControllerTestSupport.h"
#include "actors/CindervaleActorAI.h"
#include "player/AbilityController.h"
#include "player/SpecialAbility.h"

namespace abilitytest {

// An enemy that keeps every command it gets (name=value) and takes a "stun" as its stun length.
class RecordingEnemyAI : public CindervaleActorAI {
public:
    RecordingEnemyAI() : CindervaleActorAI("TestEnemy") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    static std::vector<std::string> commands;
};

class AbilityWorld : public playertest::HeroWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the catalogue hold these nodes (inside the ABILITIES array) from now on.
    void UseCatalogue(const std::string& nodes);
    // An enemy of the type at (x, y): actor class ("robotic", "organic" or ""), friend group.
    Actor* SpawnEnemy(float x, float y, const std::string& actorClass, const std::string& group = "ENEMIES");
    // The live actors of that type file.
    std::vector<Actor*> ActorsOfType(const char* file) const;
    AbilityController& Controller() { return player.abilities; }
    Actor* hero = nullptr;
};

}  // namespace abilitytest
