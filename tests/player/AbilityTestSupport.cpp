/*
 * Builds the world the ability tests run in: grenade AIs, enemy and wall types written as files,
 * and a hero with three charges tied to the player record. Enemies run an AI that logs each
 * command it gets, so a test can see what an ability sent without simulating the enemy's reaction.
 * Tests swap the ability catalogue by pointing the definitions at a new folder, and TearDown
 * undoes that and the replaced factory.
 */
#include "AbilityTestSupport.h"

#include <stdlib.h>

#include "ai/ActorAIGrenade.h"
#include "player/AbilityDefinition.h"

namespace abilitytest {

std::vector<std::string> RecordingEnemyAI::commands;

// The state has to exist before the base class fills it in. DestroyState goes the other way round:
// base first, then the delete, then null.
void RecordingEnemyAI::CreateState(Actor* actor) {
    actor->aiState = new CindervaleAIState();
    CindervaleActorAI::CreateState(actor);
}

void RecordingEnemyAI::DestroyState(Actor* actor) {
    CindervaleActorAI::DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void RecordingEnemyAI::OnCommand(Actor* actor, const char* name, const char* value) {
    commands.push_back(std::string(name ? name : "") + "=" + (value ? value : ""));
    CindervaleAIState* s = actor->GetCindervaleState();
    // A stun is also applied to the state; a missing value counts as 0 seconds.
    if (s && name && std::string(name) == "stun") s->stunDuration = (float)atof(value ? value : "0");
}

// The AI registry can already hold these names from an earlier test, hence the lookup before each
// Register.
void AbilityWorld::SetUp() {
    HeroWorld::SetUp();
    if (!ActorAI::FindByName("Grenade")) ActorAI::Register(new ActorAIGrenade());
    if (!ActorAI::FindByName("StunGrenade")) ActorAI::Register(new ActorAIStunGrenade());
    if (!ActorAI::FindByName("FlameGrenade")) ActorAI::Register(new ActorAIFlameGrenade());
    if (!ActorAI::FindByName("GasGrenade")) ActorAI::Register(new ActorAIGasGrenade());
    if (!ActorAI::FindByName("LauncherGrenade")) ActorAI::Register(new ActorAILauncherGrenade());
    if (!ActorAI::FindByName("TestEnemy")) ActorAI::Register(new RecordingEnemyAI());
    RecordingEnemyAI::commands.clear();
    for (const char* cls : {"robotic", "organic", ""}) {
        for (const char* group : {"ENEMIES", "PLAYERS"}) {
            std::string custom = "hit_points=\"50\"";
            // The empty class leaves the attribute out altogether, and its file is named "none".
            if (*cls) custom += std::string(" actor_class=\"") + cls + "\"";
            WriteType(std::string("actors/t-enemy-") + (*cls ? cls : "none") + "-" + group + ".xml",
                      std::string("name=\"Enemy\" renderer=\"Default\" ai=\"TestEnemy\" hit_points=\"50\" "
                                  "additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                                  "friend_group=\"") +
                          group + "\"",
                      custom);
        }
    }
    WriteType("actors/t-wall.xml",
              "ai=\"Null\" renderer=\"Model\" model=\"box\" additional_flags=\"STATIC,SOLID,WALL\" "
              "friend_group=\"ENVIRONMENT\" "
              "hit_points=\"100\"",
              "");
    hero = SpawnHero(300.0f, 300.0f, &player);
    player.special_uses_max = 3;
    player.special_uses_left = 3;
}

void AbilityWorld::TearDown() {
    SetSpecialAbilityMaker(nullptr);
    // Running abilities go before the world they act on is torn down.
    player.abilities.StopAll(false);
    AbilityDefinition::SetDataFolder("");
    HeroWorld::TearDown();
}

void AbilityWorld::UseCatalogue(const std::string& nodes) {
    // Each catalogue gets a folder of its own, so nothing read from an earlier one can be mistaken
    // for it.
    static int serial = 0;
    std::string folder = "abilities-test-" + std::to_string(++serial);
    Write(folder + "/abilities/abilities.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"ABILITIES\">\n" + nodes +
              "\n</array>\n</root>\n");
    AbilityDefinition::SetDataFolder(folder.c_str());
}

Actor* AbilityWorld::SpawnEnemy(float x, float y, const std::string& actorClass, const std::string& group) {
    return Spawn("actors/t-enemy-" + (actorClass.empty() ? std::string("none") : actorClass) + "-" + group + ".xml", x,
                 y);
}

std::vector<Actor*> AbilityWorld::ActorsOfType(const char* file) const {
    std::vector<Actor*> out;
    ActorType* type = ActorType::Get(file, 0);
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        // Actors with serial number 0 are left out.
        if (actor && actor->serial_number != 0 && type && actor->type == type) out.push_back(actor);
    }
    return out;
}

}  // namespace abilitytest
