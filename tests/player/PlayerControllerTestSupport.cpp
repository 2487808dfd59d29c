/*
 * Builds and clears the small world the hero tests run in: a flat stage of 16 by 16 cells, a
 * camera straight above its middle, a running mission and a hero type written as a file. SetUp
 * points the global input and game at the fixture's own fakes, and TearDown takes them away before
 * those members are destroyed. SpawnHero ties actor, record and controller state together, and
 * Step then drives that hero by one controller update.
 */
#include "PlayerControllerTestSupport.h"

#include "actors/CombatServices.h"
#include "actors/WeaponType.h"
#include "player/PlayerRules.h"
#include "stage/GroundTile.h"

namespace playertest {

void HeroWorld::SetUp() {
    ActorWorld::SetUp();
    ActorAIPlayerControlled::RegisterPrototype();
    // Registered behaviours outlast a single test, so the prop behaviour is added just once.
    if (!ActorAI::FindByName("TestProp")) ActorAI::Register(new PropAI());
    PlayerInput::Install(&input);
    g_cindervale_game = &game;
    MissionStartState* mission = MissionStartState::Get();
    mission->Reset();
    mission->mission_clock = 1000;
    mission->entry_point_chosen = true;
    mission->intro_timer = 0.0f;
    ASSERT_TRUE(stage->Init(16, 16, 64));
    GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 16 * 16; ++i) stage->cells[i].tile.tile = tile;
    stage->active = true;
    // Cells of 64 units make the stage 1024 wide, so (512, 512) is its middle; up is negative z,
    // which puts the eye above the ground.
    float eye[3] = {512.0f, 512.0f, -1400.0f}, centre[3] = {512.0f, 512.0f, 0.0f}, up[3] = {0.0f, -1.0f, 0.0f};
    stage->view_camera.LookAt(eye, centre, up);
    stage->view_camera.UpdateViewMatrix();
    role.id = "KVORN";
    WriteType("actors/test-hero.xml",
              "name=\"Hero\" renderer=\"Default\" ai=\"Player\" hit_points=\"100\" turn_speed=\"8\" "
              "friend_group=\"PLAYERS\"",
              "melee_damage=\"40\"");
}

void HeroWorld::TearDown() {
    EnhancementManager::SetPerkLookup(nullptr);
    // These globals point into the fixture and must not outlive it.
    PlayerInput::Install(nullptr);
    g_cindervale_game = nullptr;
    MissionStartState::Get()->Reset();
    ActorWorld::TearDown();
    WeaponType::DeleteAll();
}

void HeroWorld::WriteType(const std::string& name, const std::string& parameters, const std::string& custom) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"ACTOR\">\n";
    text += "    <node id=\"PARAMETERS\" " + parameters + " />\n";
    text +=
        "    <node id=\"COLLIDER\" generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"20\" "
        "cylinder_min_z=\"-80\" cylinder_max_z=\"0\" />\n";
    if (!custom.empty()) text += "    <node id=\"CUSTOM_DATA\" " + custom + " />\n";
    text += "  </array>\n</root>\n";
    Write(name, text);
}

Actor* HeroWorld::Spawn(const std::string& type, float x, float y) {
    float at[3] = {x, y, 0.0f};
    return stage->CreateActor(ActorType::Get(type.c_str(), 1), at, 1, 0.0f);
}

Actor* HeroWorld::SpawnHero(float x, float y, CindervalePlayer* record, bool withRole) {
    Actor* hero = Spawn("actors/test-hero.xml", x, y);
    // A failed spawn leaves the record and the hero list untouched.
    if (!hero) return nullptr;
    record->actor.Set(hero);
    record->role = withRole ? &role : nullptr;
    if (PlayerState* s = State(hero)) s->player = record;
    game.heroes.push_back(hero);
    return hero;
}

void HeroWorld::Step(Actor* hero, float dt) {
    // Bits left from the step before would look like new actions of this one.
    hero->controls.actionBits = 0;
    Controller()->Update(hero, &hero->controls, dt);
}

}  // namespace playertest
