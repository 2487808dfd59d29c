/*
 * Builds a playable mission around fakes and takes it down again. Start prepares the profile and
 * data folder, the registries, the pools and the stage, then writes the actor types and hooks in
 * the fake game and the damage recorder before the mission is reset. The two fakes hold nothing
 * themselves: they work on the hero and damage lists of this namespace, which tests reach through
 * SetHeroes and RecordedDamage. Each Start needs its Finish before the next one.
 */
#include "MissionStageTestSupport.h"

#include "MissionsTestSupport.h"
#include "actors/ActorAI.h"
#include "core/vq_api.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "stage/GameInterfaces.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace mstage {
namespace {

std::string g_folder;
// Plain pointers to actors made on the stage; nothing here deletes them.
std::vector<Actor*> g_heroes;
std::vector<Damage> g_damage;

class FakeGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return (int)g_heroes.size(); }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        // Only the index is checked: a null hero within range still returns true, with a null
        // actor in the record.
        if (index < 0 || index >= (int)g_heroes.size()) return false;
        *out = GamePlayerRecord{g_heroes[index], 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
};

class DamageRecorder : public MirefallowListener {
public:
    float ModifyDamage(Actor* target, StageObject*, int damageType, float amount) override {
        g_damage.push_back(Damage{target, damageType, amount});
        // The amount goes back unchanged, so recording does not alter the fight.
        return amount;
    }
    // The game's own reader fills the types' attributes (colours, collectible kinds, boss marks).
    void ReadActorCustomData(ActorType* type, DMDatabase* database) override { ::ReadActorCustomData(type, database); }
};

FakeGame g_game;
DamageRecorder g_recorder;

// The texts go into the XML unescaped, so they must not contain quotes or markup. An empty custom
// text leaves out the CUSTOM_DATA node altogether.
void WriteType(const char* name, const char* flags, const char* custom) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"ACTOR\">\n";
    text += std::string("    <node id=\"PARAMETERS\" ai=\"Null\" renderer=\"Default\" hit_points=\"100\" ") +
            "additional_flags=\"" + flags + "\" />\n";
    if (*custom) text += std::string("    <node id=\"CUSTOM_DATA\" ") + custom + " />\n";
    text += "  </array>\n</root>\n";
    mtest::Write(std::string("actors/") + name + ".xml", text);
}

}  // namespace

void Start(const char* mission, int difficulty) {
    g_folder = mtest::Start();
    ActorAI::RegisterBuiltIns();
    ActorRenderer::RegisterBuiltIns();
    ActorType::InstallResourceHooks();
    StageObjectPools::Init();
    Stage::Construct();
    // The fake engine's graphics table draws nothing: the stage is built without a ground texture.
    vq_graphics_api_t* graphics = vq->graphics;
    vq->graphics = nullptr;
    GetStage()->Init(10, 10, 60);
    // Put back at once, since only the stage's Init is meant to run without the table.
    vq->graphics = graphics;
    WriteType("prop", "SOLID", "");
    WriteType("door", "SOLID,DOOR", "color=\"blue\"");
    WriteType("key", "COLLECTIBLE", "color=\"blue\" collectible_type=\"key\"");
    WriteType("crate", "SOLID,LOOTABLE", "");
    WriteType("boss", "FRIEND_OR_FOE,SOLID", "");
    WriteType("civilian", "FRIEND_OR_FOE,SOLID", "");
    WriteType("soldier", "FRIEND_OR_FOE,SOLID,PERMAMENT", "");
    g_heroes.clear();
    g_damage.clear();
    g_cindervale_game = &g_game;
    g_mirefallow_listener = &g_recorder;
    KvornGame::Install();
    MissionInfo& info = KvornGame::Get().mission;
    // Reset has to come before the id and the difficulty, or it could wipe them.
    info.Reset();
    info.mission_id = mission;
    info.difficulty.index = difficulty;
    MissionFeed::Clear();
}

// Runs roughly backwards through Start: the mission goes while the stage still stands, and the
// stage with its actors goes before the actor types and AIs they refer to. The clock and actor
// hooks are cleared as well, because a test may have set its own.
void Finish() {
    MissionLogic::SetClock(nullptr, nullptr);
    MissionLogic::SetActorHooks(nullptr);
    KvornGame::Get().mission.Reset();
    KvornGame::Uninstall();
    g_cindervale_game = nullptr;
    g_mirefallow_listener = nullptr;
    g_heroes.clear();
    Stage::Destroy();
    StageObjectPools::Free();
    ActorType::DeleteAll();
    ActorAI::DeleteAll();
    EngineSettings::Reset();
    mtest::Finish();
}

Stage* GetStage() { return Stage::Get(); }

std::string TypePath(const char* name) { return g_folder + "/actors/" + name + ".xml"; }

// Returns null when the type cannot be loaded or the stage creates no actor, so callers should
// check the result.
Actor* Spawn(const char* type, float x, float y) {
    ActorType* t = ActorType::Get(TypePath(type).c_str(), 1);
    float at[3] = {x, y, 0.0f};
    Actor* actor = t ? GetStage()->CreateActor(t, at, 1, 0.0f) : nullptr;
    if (actor) actor->lifeState = 1;
    return actor;
}

void SetHeroes(const std::vector<Actor*>& heroes) { g_heroes = heroes; }
// Hands out the live list, which Start empties. The targets in it are usable only while their
// stage exists.
std::vector<Damage>& RecordedDamage() { return g_damage; }

}  // namespace mstage
