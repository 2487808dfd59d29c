/*
 * Builds the stage on which the humanoid AI is tested: SetUp prepares the combat fixture,
 * registers the behaviours, points the global game at the fixture's own object and then writes
 * three actor types that share one body and collider. SpawnHumanoid puts one of these types on the
 * stage and starts it. TearDown clears the globals before the base fixture goes.
 */
#include "HumanoidTestSupport.h"

#include "actors/ActorAI.h"
#include "actors/CombatServices.h"
#include "ai/BehaviourAIs.h"
#include "stage/KeyValueStore.h"

namespace {

// The rules' answer without the localised texts: the "name" key, else none.
nString KeyName(Actor* actor) {
    const char* name = actor && actor->key_values ? actor->key_values->GetString("name", "") : "";
    return nString(name ? name : "");
}

}  // namespace

void HumanoidWorld::SetUp() {
    CombatWorld::SetUp();
    RegisterBehaviourAIs();
    ActorAIHumanoid::ResetStageCounters();
    g_cindervale_game = &game;
    const KvornGame::RulesHooks hooks = {nullptr, nullptr, KeyName};
    KvornGame::SetRulesHooks(&hooks);
    const std::string body =
        "renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
        "hit_points=\"100\" aggro_radius=\"500\" mass=\"1\" turn_speed=\"4\" move_speed=\"100\" "
        "weapon=\"weapons/rifle.xml\"";
    const std::string collider = "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
    WriteType("actors/t-grunt.xml", "ai=\"Humanoid\" " + body, collider,
              "reaction_time=\"0.2\" aiming_time=\"0.15\" field_of_vision=\"120\" wander_radius=\"300\"");
    WriteType("actors/t-grenadier.xml", "ai=\"Humanoid\" " + body, collider,
              "reaction_time=\"0.2\" aiming_time=\"0.15\" field_of_vision=\"120\" is_grenadier=\"1\"");
    WriteType("actors/t-riot.xml", "ai=\"RiotShieldHumanoid\" " + body, collider,
              "reaction_time=\"0.2\" aiming_time=\"0.15\" field_of_vision=\"120\" has_riot_shield=\"1\"");
}

void HumanoidWorld::TearDown() {
    // The global points at a member of this fixture, so it must not outlive the test.
    g_cindervale_game = nullptr;
    KvornGame::SetRulesHooks(nullptr);
    CombatWorld::TearDown();
}

void HumanoidWorld::MakePitColumn(int cx) {
    // Cells lie row by row, 16 to a row, so cx must be 0 to 15: 16 would reach column 0 of the
    // next row.
    for (int cy = 0; cy < 16; ++cy) stage->cells[cy * 16 + cx].tile.tile = nullptr;
}

Actor* HumanoidWorld::SpawnHumanoid(float x, float y, float angle, const std::string& type) {
    Actor* actor = Spawn(type, x, y, angle);
    if (actor && actor->parameters.ai) actor->parameters.ai->OnGameStart(actor);
    return actor;
}

ActorAIHumanoid* HumanoidWorld::Humanoid() const {
    // Null when the registered AI is of another class.
    return dynamic_cast<ActorAIHumanoid*>(ActorAI::FindByName("Humanoid"));
}
