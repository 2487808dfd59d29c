/*
 * Sets up a world in which tests can run the game's combat rules and read back what its actors
 * heard. Setup puts a fresh game object and a forwarding listener into the two global pointers, so
 * damage, kill and collision hooks raised by the stage reach that game. Sounds take the other
 * direction: stepping the game's sound events leads to the hearer AI, which appends each delivery
 * to one file-wide list. Setup must run before any spawn helper, since it writes the actor types
 * they name and creates the game that holds the player records.
 */
#include "RulesCombatTestSupport.h"

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/NavigationGrid.h"

namespace {

std::vector<HeardSound> s_heard;

class HearerAI : public CindervaleActorAI {
public:
    HearerAI() : CindervaleActorAI("RulesHearer") {}
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        // Adds a plain state only when the base class has left none, so an existing one is neither
        // replaced nor leaked.
        if (!actor->aiState) actor->aiState = new CindervaleAIState();
    }
    void Update(Actor*, ActorControls*, float) override {}
    void OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2], bool sighting,
                      float loudness) override {
        HeardSound h{actor,    kind,    {position[0], position[1], position[2]}, {direction[0], direction[1]},
                     sighting, loudness};
        s_heard.push_back(h);
    }
};

// The stage's hooks as the game's listener forwards them.
class RulesListener : public MirefallowListener {
public:
    explicit RulesListener(CindervaleGame* g) : game(g) {}
    void ReadActorCustomData(ActorType* type, DMDatabase* database) override { ::ReadActorCustomData(type, database); }
    void FreeActorCustomData(ActorType* type) override { ::FreeActorCustomData(type); }
    float ModifyDamage(Actor* target, StageObject* source, int damageType, float amount) override {
        return game->ModifyDamage(target, source, damageType, amount);
    }
    void OnActorKilled(Actor* actor) override { game->OnActorKilled(actor); }
    bool ShouldCollide(Actor* a, Actor* b) override { return game->ShouldCollide(a, b); }
    CindervaleGame* game;
};
RulesListener* s_listener = nullptr;

}  // namespace

// The recorder drops the delta, so this counts calls: one change by 5 counts as 1.
int RecordingGame::CountStatistic(const std::string& name) const {
    int count = 0;
    for (const std::string& s : statistics) count += s == name ? 1 : 0;
    return count;
}

void RulesWorld::SetUp() {
    CombatWorld::SetUp();
    UninstallScenarioListener();
    // Teardown leaves the AI registered, so the lookup keeps the next setup from registering a
    // second one.
    if (!ActorAI::FindByName("RulesHearer")) ActorAI::Register(new HearerAI());
    game = new RecordingGame();
    game->players_group.Set(FriendGroup::Get("PLAYERS"));
    game->player_friends_group.Set(FriendGroup::Get("PLAYER_FRIENDS"));
    game->converted_enemies_group.Set(FriendGroup::Get("CONVERTED_ENEMIES"));
    game->fire_group.Set(FriendGroup::Get("FIRE"));
    game->grenades_group.Set(FriendGroup::Get("GRENADES"));
    game->enemies_group.Set(FriendGroup::Get("ENEMIES"));
    game->critters_group.Set(FriendGroup::Get("CRITTERS"));
    game->civilians_group.Set(FriendGroup::Get("CIVILIANS"));
    g_cindervale_game = game;
    s_listener = new RulesListener(game);
    g_mirefallow_listener = s_listener;
    s_heard.clear();
    WriteType("actors/r-hearer.xml",
              "ai=\"RulesHearer\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"ENEMIES\" hit_points=\"100\" mass=\"1\"",
              "type=\"CYLINDER\" cylinder_radius=\"15\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"", "order=\"0\"");
    WriteType("actors/r-glass.xml",
              "ai=\"Wall\" renderer=\"Model\" model=\"box\" additional_flags=\"STATIC,SOLID,WALL,INDESTRUCTIBLE\" "
              "friend_group=\"ENVIRONMENT\" hit_points=\"1000\"",
              "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\"");
}

void RulesWorld::TearDown() {
    // The global is cleared before the delete so that no hook can reach a freed listener.
    g_mirefallow_listener = nullptr;
    delete s_listener;
    s_listener = nullptr;
    if (stage && stage->pathfinder) {
        delete stage->pathfinder;
        stage->pathfinder = nullptr;
    }
    // The records come from SpawnPlayer's new and are freed here, while the game that lists them
    // still exists.
    for (int i = game->players.Count() - 1; i >= 0; --i) delete game->players[i];
    game->players.Clear();
    g_cindervale_game = nullptr;
    delete game;
    game = nullptr;
    s_heard.clear();
    CombatWorld::TearDown();
}

Actor* RulesWorld::SpawnHearer(float x, float y) { return Spawn("actors/r-hearer.xml", x, y); }

Actor* RulesWorld::SpawnPlayer(float x, float y) {
    Actor* actor = Spawn("actors/t-player.xml", x, y);
    if (!actor) return nullptr;
    // The count is read before the Add, so the first player gets index 0 and the second 1. A
    // failed spawn has already returned and uses up no index.
    CindervalePlayer* player = new CindervalePlayer(game->players.Count());
    player->actor.Set(actor);
    game->players.Add(player);
    actor->GetCindervaleState()->player = player;
    return actor;
}

Actor* RulesWorld::PlaceWall(int cx, int cy) {
    // Adding 30 moves from the cell's corner to its centre: cell (2, 3) gives x 150, y 210.
    return Spawn("actors/r-glass.xml", (float)cx * 60.0f + 30.0f, (float)cy * 60.0f + 30.0f);
}

void RulesWorld::BuildPathfinder() {
    delete stage->pathfinder;
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->Build(stage);
}

void RulesWorld::RunSounds(float seconds) {
    // The small tolerance absorbs rounding in the summed t: 0.1 s gives three steps, not a fourth
    // when t lands just under 0.1. Zero seconds gives none.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 30.0f) game->UpdateSoundEvents(1.0f / 30.0f);
}

// Returns the live list, so a test can clear it between phases; later sounds append to it.
std::vector<HeardSound>& RulesWorld::Heard() { return s_heard; }
