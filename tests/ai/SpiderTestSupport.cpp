/*
 * Sets up the stage the spider and Spiderbot tests play on and gives them ways to spawn and drive
 * actors. SetUp writes the weapon and actor type files that the spawn helpers name by default, so
 * it must run before them, and it makes spiderGame the global game, where boss calls are recorded.
 * The spawn helpers then make the start calls on the AI themselves. After that a test either
 * updates a whole AI or passes one action to Drive.
 */
#include "SpiderTestSupport.h"

#include "CombatScenario.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/CombatAttributes.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

void SpiderWorld::SetUp() {
    HumanoidWorld::SetUp();
    // Set after the base SetUp so that this game is the one in force. It points to a member of the
    // fixture, so TearDown has to clear it before the fixture goes.
    g_cindervale_game = &spiderGame;
    Write("weapons/t-bite.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"WEAPON\">\n"
          "    <node id=\"PARAMETERS\" name=\"Bite\" type=\"WEAPON_TYPE_MELEE\" shot_interval=\"0.5\" "
          "clip_size=\"100\" reload_size=\"100\" damage=\"8\" />\n  </array>\n</root>\n");
    const std::string collider = "type=\"CYLINDER\" cylinder_radius=\"16\" cylinder_min_z=\"-40\" cylinder_max_z=\"0\"";
    const std::string spider =
        "renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"30\" aggro_radius=\"400\" mass=\"1\" "
        "turn_speed=\"6\" move_speed=\"160\" weapon=\"weapons/t-bite.xml\"";
    WriteType("actors/t-spider.xml", "ai=\"MiniSpider\" " + spider, collider, "reaction_time=\"0.2\"");
    WriteType("actors/t-spideroid.xml", "ai=\"Spideroid\" " + spider, collider, "reaction_time=\"0.2\"");
    const std::string bot =
        "renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"3000\" aggro_radius=\"500\" mass=\"10\" "
        "turn_speed=\"2\" move_speed=\"80\" weapon=\"weapons/rifle.xml\"";
    const std::string botCollider =
        "type=\"CYLINDER\" cylinder_radius=\"40\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
    WriteType("actors/t-spiderbot.xml", "ai=\"Spiderbot\" " + bot, botCollider,
              "reaction_time=\"0.2\" explosion_damage=\"200\" explosion_range=\"250\" "
              "weapon_1=\"weapons/rifle.xml\" weapon_2=\"weapons/t-bite.xml\" weapon_3=\"weapons/knife.xml\"");
    // Only weapon_2 is given, so tests can see what the phases do when the first and third weapons
    // are missing; the type's own weapon is still the rifle.
    WriteType("actors/t-spiderbot-one.xml", "ai=\"Spiderbot\" " + bot, botCollider,
              "reaction_time=\"0.2\" explosion_damage=\"200\" explosion_range=\"250\" "
              "weapon_2=\"weapons/t-bite.xml\"");
}

void SpiderWorld::TearDown() {
    g_cindervale_game = nullptr;
    HumanoidWorld::TearDown();
}

Actor* SpiderWorld::SpawnSpider(float x, float y, const std::string& type, float angle) {
    Actor* actor = Spawn(type, x, y, angle);
    if (actor && actor->parameters.ai) actor->parameters.ai->OnGameStart(actor);
    return actor;
}

Actor* SpiderWorld::SpawnSpiderbot(float x, float y, const std::string& type) {
    Actor* actor = Spawn(type, x, y);
    if (actor && actor->parameters.ai) {
        // The boss id is set before the two start calls, so it is already in place when they run
        // and the health bar marks are sent to the game.
        CombatAttributes::SetBoss(actor, "bot");
        actor->parameters.ai->OnStageLoaded(actor);
        actor->parameters.ai->OnGameStart(actor);
    }
    return actor;
}

Actor* SpiderWorld::SpawnTarget(float x, float y, bool player) {
    Actor* actor = Spawn("actors/t-player.xml", x, y);
    if (actor && player) {
        MarkAsPlayer(actor);
        // The list keeps a plain pointer, so a test that deletes this actor and goes on has to
        // clear the list as well.
        spiderGame.players.push_back(actor);
    }
    return actor;
}

void SpiderWorld::Move(Actor* actor, float x, float y) {
    const float p[3] = {x, y, 0.0f};
    stage->SetObjectPosition(actor, p);
}

AIActionResult SpiderWorld::Drive(AIAction* action, Actor* actor, float dt) {
    AIActionResult result = {0, nullptr};
    // Only the action runs, not the AI around it, so phases and pulses do not advance. Move and
    // action bits are cleared first, and what they hold afterwards is this update's doing.
    actor->controls.move[0] = actor->controls.move[1] = actor->controls.move[2] = 0.0f;
    actor->controls.actionBits = 0;
    action->Update(actor, &actor->controls, &result, dt);
    return result;
}

ActorAIMiniSpider* SpiderWorld::MiniSpider() const {
    // Gives null when the name is not registered or belongs to another class, instead of a pointer
    // of the wrong type.
    return dynamic_cast<ActorAIMiniSpider*>(ActorAI::FindByName("MiniSpider"));
}

ActorAISpideroid* SpiderWorld::Spideroid() const {
    return dynamic_cast<ActorAISpideroid*>(ActorAI::FindByName("Spideroid"));
}

ActorAISpiderbot* SpiderWorld::Spiderbot() const {
    return dynamic_cast<ActorAISpiderbot*>(ActorAI::FindByName("Spiderbot"));
}

int SpiderWorld::CountActorsOfType(const std::string& type) const {
    int n = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        // Actors with lifeState 2, the killed ones, are left out even while the stage still lists
        // them.
        if (actor && actor->type && actor->type->name == type.c_str() && actor->lifeState != 2) ++n;
    }
    return n;
}
