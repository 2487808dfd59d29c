/*
 * Sets up the small world the combat tests run in and records what the game would otherwise only
 * show or pass on. SetUp registers the AIs, builds a stage with ground and writes the actor types
 * as XML, and Spawn and Run then create actors from them and move time forward. Floating texts and
 * grenade fuses go into two lists that live as long as the program, so they are cleared before
 * each test. TearDown takes the hooks out first and frees the shared types last.
 */
#include "CombatTestSupport.h"

#include <stdlib.h>
#include <string.h>

#include "CombatScenario.h"
#include "actors/CombatServices.h"
#include "actors/WeaponType.h"
#include "core/Console.h"
#include "ai/ActorAIBullet.h"
#include "stage/GroundTile.h"

namespace {

// A ring of slots for the texts handed back to the game. The 65th text reuses the first slot, so a
// returned pointer holds its text only until 64 more have been made.
FloatingText s_particles[64];
int s_next = 0;

FloatingText* RecordText(const char*, const char* text) {
    RecordedTexts().push_back(text ? text : "");
    FloatingText* p = &s_particles[s_next++ % 64];
    *p = FloatingText{};
    return p;
}

// The grenade records the fuse it is given.
class RecordingGrenadeAI : public ActorAI {
public:
    RecordingGrenadeAI() : ActorAI("Grenade") {}
    // Other commands are ignored. A missing value is recorded as 0, so the number of fuses still
    // matches the number of commands.
    void OnCommand(Actor*, const char* name, const char* value) override {
        if (name && std::string(name) == "set_fuse") RecordedFuses().push_back((float)atof(value ? value : "0"));
    }
};

}  // namespace

// The list is made on first use, which lets the recorder run at any time without depending on the
// order in which globals are set up.
std::vector<std::string>& RecordedTexts() {
    static std::vector<std::string> texts;
    return texts;
}

std::vector<float>& RecordedFuses() {
    static std::vector<float> fuses;
    return fuses;
}

void CombatWorld::SetUp() {
    // The game's plain bullet, before the base prototypes fill the names still missing.
    ActorAI::Register(new ActorAIBullet());
    ActorWorld::SetUp();
    // Ahead of the game's behaviours, so that the thrown grenades record their fuses.
    if (!ActorAI::FindByName("Grenade")) ActorAI::Register(new RecordingGrenadeAI());
    RegisterScenarioPrototypes();
    CindervaleGameServices::Reset();
    // This comes after the services are reset, and the lists are cleared next, so a test starts
    // with the recorder in place and nothing recorded.
    ParticleSystem_SetTextParticleSpawner(RecordText);
    RecordedTexts().clear();
    RecordedFuses().clear();
    ASSERT_TRUE(stage->Init(16, 16, 60));
    GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 16 * 16; ++i) stage->cells[i].tile.tile = tile;
    stage->active = true;
    // Players are seen only in the first second of a level; the tests start later.
    CindervaleGameServices::SetLevelTimeOverride(5000);
    WriteType(
        "actors/t-soldier.xml",
        "ai=\"TestCombat\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
        "hit_points=\"100\" aggro_radius=\"600\" mass=\"1\"",
        "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"",
        "field_of_vision=\"90\"");
    // The name doesn't make it a player: tests call MarkAsPlayer when they need one. Its friend
    // group differs from the soldier's, which makes the two targets for each other.
    WriteType(
        "actors/t-player.xml",
        "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"PLAYERS\" "
        "hit_points=\"100\"",
        "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"");
    WriteType("actors/t-bullet.xml",
              "ai=\"Bullet\" renderer=\"Default\" additional_flags=\"PROJECTILE\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"1\" damage=\"10\"");
    WriteType("actors/t-block.xml",
              "ai=\"Null\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"1000\"");
    WriteType("actors/t-wall.xml",
              "ai=\"Wall\" renderer=\"Model\" model=\"box\" additional_flags=\"STATIC,SOLID,WALL\" "
              "friend_group=\"ENVIRONMENT\" hit_points=\"1000\"",
              "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\"");
}

// Actors hold weapons and the stage's cells point at the ground type, so the world has to go
// before the weapon and ground types are freed.
void CombatWorld::TearDown() {
    ParticleSystem_SetTextParticleSpawner(nullptr);
    UninstallScenarioListener();
    CindervaleGameServices::Reset();
    ActorWorld::TearDown();
    WeaponType::DeleteAll();
    GroundTileType::FreeAll();
}

// The arguments are pasted in as ready attribute text, with their quotes and without escaping. An
// empty collider or custom text leaves its node out altogether, so the type falls back to
// defaults.
void CombatWorld::WriteType(const std::string& name, const std::string& parameters, const std::string& collider,
                            const std::string& custom) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"ACTOR\">\n";
    text += "    <node id=\"PARAMETERS\" " + parameters + " />\n";
    if (!collider.empty()) text += "    <node id=\"COLLIDER\" " + collider + " />\n";
    if (!custom.empty()) text += "    <node id=\"CUSTOM_DATA\" " + custom + " />\n";
    text += "  </array>\n</root>\n";
    Write(name, text);
}

// Marks the actor as alive at once, without running its game start; tests that depend on that call
// OnGameStart themselves. The result can be null and has to be checked.
Actor* CombatWorld::Spawn(const std::string& type, float x, float y, float angle) {
    ActorType* t = ActorType::Get(type.c_str(), 1);
    float at[3] = {x, y, 0.0f};
    Actor* actor = stage->CreateActor(t, at, 1, angle);
    if (actor) actor->lifeState = 1;
    return actor;
}

int CombatWorld::CountText(const std::string& text) const {
    int count = 0;
    for (const std::string& t : RecordedTexts()) count += t == text ? 1 : 0;
    return count;
}

void CombatWorld::Run(float seconds) {
    // Time is rounded up to whole steps of 1/30 second, so 0.05 takes two. The small margin keeps
    // rounding errors in the sum from adding a step: 0.1 takes three and not four.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 30.0f) {
        // Every actor is marked as just seen and awake before each step, so that none falls asleep
        // off camera. The list is walked anew each time because a step can add or remove actors.
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            actor->lastVisibleTime = (int32_t)stage->GetTime();
            actor->awake = true;
        }
        stage->Update(1.0f / 30.0f);
    }
}

int CountLogLines(const char* text) {
    int n = 0;
    VQConsole* console = VQI_GetConsole();
    // The lock is held for the whole walk, since the lines belong to the console and are read
    // through pointers.
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->text && strstr(line->text, text)) ++n;
    }
    console->Unlock();
    return n;
}
