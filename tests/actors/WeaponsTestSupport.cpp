#include "WeaponsTestSupport.h"

#include <cstring>

#include "actors/Actor.h"
#include "actors/Weapon.h"
#include "stage/GameCamera.h"

std::string WeaponFile(const std::string& attributes, bool noParameters) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"WEAPON\">\n";
    if (!noParameters) text += "    <node id=\"PARAMETERS\" " + attributes + " />\n";
    text += "  </array>\n</root>\n";
    return text;
}

void CountingAI::CreateState(Actor* actor) { actor->aiState = new CindervaleAIState(); }

void CountingAI::DestroyState(Actor* actor) {
    delete actor->aiState;
    actor->aiState = nullptr;
}

// A refused shot leaves the count and the last charge untouched.
bool CountingAI::FireWeapon(Actor* actor, Weapon* weapon) {
    if (!succeed) return false;
    ++shots;
    lastCharge = weapon->charge;
    return true;
}

void ProjectileAI::CreateState(Actor* actor) { actor->aiState = new CVBulletState(); }

void ProjectileAI::DestroyState(Actor* actor) {
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ProjectileAI::OnCommand(Actor* actor, const char* name, const char* value) {
    commands += std::string(name) + "=" + value + ";";
}

// Names other than these two get the neutral multiplier 1.
float TestGame::GetDifficultyValue(const char* name) {
    if (strcmp(name, "enemy_fire_rate_multiplier") == 0) return fireRate;
    if (strcmp(name, "enemy_damage_multiplier") == 0) return damage;
    return 1.0f;
}

float TestGame::GetGameSetting(const char* name, float fallback) {
    return strcmp(name, "EXPLOSIVE_BULLET_DAMAGE_MULTIPLIER") == 0 ? explosiveMultiplier : fallback;
}

void WeaponWorld::SetUp() {
    // Registered first, so the data's "Bullet" and "Grenade" names find these.
    ai = new CountingAI("Shooter");
    bullets = new ProjectileAI("Bullet");
    grenades = new ProjectileAI("Grenade");
    ActorAI::Register(ai);
    ActorAI::Register(bullets);
    ActorAI::Register(grenades);
    ActorWorld::SetUp();
    Write("actors/shooter.xml", ActorFile("name=\"Shooter\" renderer=\"Default\" ai=\"Shooter\" "
                                          "additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
                                          "hit_points=\"100\" move_speed=\"200\""));
    stage->Init(20, 20, 60);
    stage->active = true;
    // The global points at a member of the fixture, so TearDown clears it before anything else.
    g_cindervale_game = &game;
}

void WeaponWorld::TearDown() {
    g_cindervale_game = nullptr;
    LoadoutModifiers::Clear();
    GameCamera::Get()->Shutdown();
    ActorWorld::TearDown();
    // Last, because weapons held by the stage's actors point at these types.
    WeaponType::DeleteAll();
}

// On tiles of 60 units, 300 is the start of tile 5, well inside the 20 by 20 stage.
Actor* WeaponWorld::MakeShooter() {
    float at[3] = {300, 300, 0};
    return stage->CreateActor(ActorType::Get("actors/shooter.xml", 1), at, 1, 0.0f);
}
