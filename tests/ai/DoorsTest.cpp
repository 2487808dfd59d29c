/*
 * Tests for doors, enemy generators and laser barriers, each driven straight through its behaviour
 * AI. Fixtures write small actor types, spawn them into a stage and set key values before Start,
 * because settings such as num_keys and start_as_open take effect there. A test then advances one
 * actor at a time with Update at a fixed step, or calls OnCommand, OnUsedByActor or OnDeath, and
 * reads the result from the actor's state, the played sounds, the log or the stage. The door and
 * barrier fixtures share one global table of fake audio channels, which has to be reinstalled for
 * each test so nothing carries over.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "CivilianTestSupport.h"
#include "actors/ActorType.h"
#include "audio/vq_sound.h"
#include "actors/AIHelpers.h"
#include "actors/BeamStates.h"
#include "actors/CombatStates.h"
#include "actors/NavigationGrid.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAIDoor.h"
#include "ai/BehaviourAIs.h"
#include "render/Model.h"
#include "stage/KeyValueStore.h"
#include "stage/WorldServices.h"

namespace {

// A power of two, so sums of steps are exact in floating point: 288 updates make precisely 9 s.
// The update counts expected below, such as 289 and 321, rely on this.
const float kDt = 1.0f / 32.0f;

// The game rules the doors ask: the level's keycards, the door marks and the collectibles found.
class DoorTestGame : public HumanoidTestGame {
public:
    // Takes all the cards or none: a refused call leaves the count as it was, which the red door
    // test checks after a failed use. An unknown kind reads as zero cards, because the map creates
    // the entry. A count of 0 succeeds without any card, so a door that asked for 0 keys would
    // open for everybody.
    bool UseKeycards(int kind, int count) override {
        if (count < 0 || keycards[kind] < count) return false;
        keycards[kind] -= count;
        return true;
    }
    // Records only the colour, one entry a call, so a test can tell both that a door was marked
    // and that it was marked once.
    void MarkDoorPermaOpened(Actor* door, int colour, Actor*) override { marks.push_back(colour); }
    // Being in the map is what counts, not the stored bool: an id entered with false would still
    // read as found. A null id is looked up as the empty string, since std::string can't be built
    // from null.
    bool IsCollectibleFound(const char* id) override { return found.count(id ? id : "") != 0; }
    std::map<int, int> keycards;
    std::vector<int> marks;
    std::map<std::string, bool> found;
};

// The channels the fake audio table knows: what each plays (by name; "" once stopped) and the stops
// asked for. Channel ids are the played sounds' numbers (the recording table's answer).
struct FakeChannels {
    // Points at the fixture's list rather than copying it, so sounds played later are seen at
    // once. Clearing that list starts the channel numbers again from 1.
    std::vector<std::string>* played = nullptr;
    std::map<int32_t, std::string> replaced;  // a channel reused for another sound
    // Kept apart from stops so that a stopped channel stays silent even after a test clears the
    // list of stops.
    std::map<int32_t, bool> stopped;
    // Channel and fade of each stop, in call order, with repeated stops of one channel kept, so
    // that tests can prove a stop was asked for exactly once.
    std::vector<std::pair<int32_t, float>> stops;
};
// Global because the audio table holds plain function pointers, which can't carry a pointer to the
// fixture.
FakeChannels s_channels;

// Channel ids count from 1, so channel 3 is the third played sound, at index 2. Null means nothing
// is playing there: no list installed, an id out of range (0 included) or a channel already
// stopped. A replacement name wins over the played one, which is how a test pretends the channel
// was taken by another sound.
vq_sound_t* FakeChannelSound(int32_t channel) {
    if (!s_channels.played || channel < 1 || channel > (int32_t)s_channels.played->size()) return nullptr;
    if (s_channels.stopped[channel]) return nullptr;
    auto replaced = s_channels.replaced.find(channel);
    return World_GetSound(replaced != s_channels.replaced.end() ? replaced->second.c_str()
                                                                : (*s_channels.played)[(size_t)channel - 1].c_str());
}
// Marks the channel stopped as well as recording the call, so the next look-up gives null, as for
// a channel that has gone quiet.
void FakeStopChannel(int32_t channel, float fade) {
    s_channels.stops.push_back({channel, fade});
    s_channels.stopped[channel] = true;
}
void FakeLooping(int32_t, bool) {}

// Installs the fake channels into the recording audio table of the world.
void InstallFakeChannels(std::vector<std::string>* played) {
    // Reset first, because the global outlives a test and would otherwise keep its stopped and
    // replaced channels, whose numbers start again at 1.
    s_channels = FakeChannels();
    s_channels.played = played;
    vq->audio->GetChannelSound = FakeChannelSound;
    vq->audio->StopChannelWithFade = FakeStopChannel;
    vq->audio->SetChannelLooping = FakeLooping;
}

// Each test places doors, calls Start after setting their key values, and steps them by hand. The
// stage itself is never updated here, so actors stay where a test puts them and only the stepped
// door moves on.
class Doors : public CivilianWorld {
protected:
    void SetUp() override {
        // The real doors, ahead of the placeholders the world fills in.
        for (const char* name : {"Door", "DoorUnlit"}) {
            // The registry outlives a test, so a name is registered only when it isn't there yet.
            if (!ActorAI::FindByName(name)) ActorAI::Register(CreateBehaviourAI(name));
        }
        CivilianWorld::SetUp();
        // Saved after the base set-up, so that TearDown hands back whatever that set-up left in
        // place.
        saved = g_cindervale_game;
        g_cindervale_game = &doorGame;
        // The box is 60 long on x and 10 thick on y. At 60 units a cell it fills one cell's width,
        // which the path and line tests count on.
        const std::string box = "type=\"BOX\" box_dimensions=\"60,10,100\"";
        const std::string door = "ai=\"Door\" renderer=\"Default\" friend_group=\"ENVIRONMENT\" hit_points=\"100\"";
        WriteType("actors/t-door.xml", door, box);
        WriteType("actors/t-door-red.xml", door, box, "color=\"red\"");
        WriteType("actors/t-door-key7.xml", door, box, "color=\"collectible\"");
        WriteType("actors/t-door-unlit.xml",
                  "ai=\"DoorUnlit\" renderer=\"Default\" friend_group=\"ENVIRONMENT\" hit_points=\"100\"", box);
        // A piece with the DOOR flag but another AI, so it looks like a neighbouring door by its
        // flags and yet has no door state. The double door test uses it to catch pairing by flag
        // alone.
        WriteType("actors/t-crate-door.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"STATIC,SOLID,DOOR\" "
                  "friend_group=\"ENVIRONMENT\" hit_points=\"100\"",
                  box);
        WriteType("actors/t-frame.xml",
                  "ai=\"Wall\" renderer=\"Default\" additional_flags=\"STATIC,SOLID,WALL\" "
                  "friend_group=\"ENVIRONMENT\" hit_points=\"1000\"",
                  box, "is_door_frame=\"1\"");
        // The sounds come from the fakes installed above.
        ActorAI::FindByName("Door")->PreloadAssets();
        // Has to follow the base set-up, since it overwrites entries of the audio table in use
        // during the test, and it takes the list that this test's sounds are recorded in.
        InstallFakeChannels(&Played());
    }
    void TearDown() override {
        // Restored before the base tears down, because doorGame is a member of this fixture and
        // the global pointer would dangle once the fixture is gone.
        g_cindervale_game = saved;
        CivilianWorld::TearDown();
    }
    // A door placed on the corner point of cell (cx, cy) as the stage places wall pieces.
    Actor* PlaceDoor(int cx, int cy, const std::string& type = "actors/t-door.xml", float angle = 0.0f) {
        // Cell (5, 5) gives the point (300, 300), the centre the other coordinates in these tests
        // are measured from. Start is left to the caller, so that key values can be set in
        // between.
        Actor* door = stage->AddWallTileActor(cx, cy, ActorType::Get(type.c_str(), 1), 1.0f, angle);
        if (door) door->lifeState = 1;
        return door;
    }
    static DoorState* State(Actor* door) { return ActorAIState::AsDoorState(door->aiState); }
    // Calls Update directly, so one call is one update of 1/32 s for this door alone. With two
    // doors the test also decides which goes first.
    void Step(Actor* door, int updates = 1) {
        for (int i = 0; i < updates; ++i) door->parameters.ai->Update(door, &door->controls, kDt);
    }
    // Steps until the door's next scan has run (the scan clock starts out of step).
    void StepPastScan(Actor* door) {
        for (int i = 0; i < 12; ++i) Step(door);
    }
    // Counts over the whole test so far, so a sound wrongly played twice shows up as 2. Tests that
    // loop over rows clear the list between them.
    int CountPlayed(const std::string& name) {
        int n = 0;
        for (const std::string& played : Played()) n += played == name ? 1 : 0;
        return n;
    }
    // A player's actor: friendly to the players and with a player record while it uses the door.
    void Use(Actor* door, Actor* user, bool isPlayer) {
        // The player pointer is set only for the length of the call and then put back, so the same
        // actor can use a door as a player or not.
        CindervaleAIState* s = user->GetCindervaleState();
        CindervalePlayer* saved = s ? s->player : nullptr;
        // Only the pointer being non-null matters: it is the address of a single char, so code
        // reached from OnUsedByActor must not read through it.
        if (s && isPlayer) s->player = reinterpret_cast<CindervalePlayer*>(&playerRecord);
        door->parameters.ai->OnUsedByActor(door, user);
        if (s) s->player = saved;
    }
    DoorTestGame doorGame;
    CindervaleGameInterface* saved = nullptr;
    char playerRecord = 0;
};

// The state has to exist before Start, since these doors are never started. The unlit door has
// none, so code that takes any door's state must allow for null.
TEST_F(Doors, FlagsAndStates) {
    struct Case {
        const char* type;
        uint32_t flags;
        bool state;
    } cases[] = {{"actors/t-door.xml", 0xC012, true}, {"actors/t-door-unlit.xml", 0x8012, false}};
    for (const Case& c : cases) {
        Actor* door = PlaceDoor(3, 3, c.type);
        ASSERT_NE(door, nullptr) << c.type;
        // The masked flag is left out of the comparison, so the test doesn't depend on whether
        // placing the piece set it.
        EXPECT_EQ(door->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, c.flags) << c.type;
        EXPECT_EQ(State(door) != nullptr, c.state) << c.type;
        // Commands to a door without a state do nothing.
        door->parameters.ai->OnCommand(door, "hack", "0");
        stage->DeleteStageObject(door);
    }
}

// One full cycle with an uncoloured, unlocked door: the soldier 50 units away opens it at the next
// scan, and moving him off lets it shut. The sound counts at the end show that staying open
// through several scans doesn't play the opening sound again.
TEST_F(Doors, PlainDoorOpensForAnEnemyAndClosesWhenNobodyIsNear) {
    Actor* door = PlaceDoor(5, 5);
    Start(door);
    Actor* grunt = Spawn("actors/t-soldier.xml", 300.0f + 50.0f, 300.0f);
    StepPastScan(door);
    DoorState* s = State(door);
    ASSERT_TRUE(s->open);
    EXPECT_EQ(CountPlayed("sfx/door-open"), 1);
    // Opening an uncoloured door takes an eighth of a second: 4 updates of 1/32 s.
    while (s->amount > 0.0f && s->amount < 1.0f) Step(door);
    // The loop above also ends on an amount of 0, so a door that never began to move fails here
    // instead of stepping for ever.
    EXPECT_FLOAT_EQ(s->amount, 1.0f);
    EXPECT_TRUE(s->opening);
    float away[3] = {900.0f, 900.0f, 0.0f};
    stage->SetObjectPosition(grunt, away);
    StepPastScan(door);
    EXPECT_FALSE(s->open);
    EXPECT_EQ(CountPlayed("sfx/door-close"), 1);
    for (int i = 0; i < 4; ++i) Step(door);
    EXPECT_FLOAT_EQ(s->amount, 0.0f);
    EXPECT_EQ(CountPlayed("sfx/door-open"), 1);
}

// The hack command works as a switch: the first holds the door open, locked or not, and the second
// lets go, so that with nobody near it shuts. Opening runs at 8 a second for the plain door (4
// updates) and 1 a second for the red one (32 updates), while closing takes 4 for both.
TEST_F(Doors, OpeningAndClosingTakeTheirUpdates) {
    struct Case {
        const char* type;
        int updates;
    } cases[] = {{"actors/t-door.xml", 4}, {"actors/t-door-red.xml", 32}};
    for (const Case& c : cases) {
        Actor* door = PlaceDoor(5, 5, c.type);
        Start(door);
        DoorState* s = State(door);
        door->parameters.ai->OnCommand(door, "hack", "0");
        int n = 0;
        // Steps at least once, because the amount is still 0 when the first loop starts and 1 when
        // the second does. The cap of 100 makes a stuck door fail the count instead of hanging the
        // test.
        do {
            Step(door);
            ++n;
        } while (s->amount < 1.0f && n < 100);
        // One update of slack, so the test doesn't fix whether the update that reacts to the
        // command already moves the door.
        EXPECT_NEAR(n, c.updates, 1) << c.type;
        door->parameters.ai->OnCommand(door, "hack", "0");
        n = 0;
        do {
            Step(door);
            ++n;
        } while (s->amount > 0.0f && n < 100);
        EXPECT_NEAR(n, 4, 1) << c.type;
        stage->DeleteStageObject(door);
    }
}

// The lock is lifted for good by the first player, not just while he stands there. The soldier is
// near from the start: refused before the player comes, and enough to hold the door open after the
// player has left.
TEST_F(Doors, PlayerRequiredDoorRefusesEnemiesUntilAPlayerOpenedIt) {
    Actor* door = PlaceDoor(5, 5);
    door->key_values->SetBoolean("player_required", true);
    Start(door);
    DoorState* s = State(door);
    EXPECT_TRUE(s->locked);
    Actor* grunt = Spawn("actors/t-soldier.xml", 330.0f, 300.0f);
    StepPastScan(door);
    EXPECT_FALSE(s->open);
    Actor* player = Spawn("actors/t-player.xml", 270.0f, 300.0f);
    StepPastScan(door);
    EXPECT_TRUE(s->open);
    EXPECT_TRUE(s->unlocked);
    EXPECT_FALSE(s->locked);
    float away[3] = {900.0f, 900.0f, 0.0f};
    stage->SetObjectPosition(player, away);
    StepPastScan(door);
    EXPECT_TRUE(s->open) << "the enemy may now open it";
    (void)grunt;
}

// Using the door only lifts the lock; the opening itself comes with the next scan that finds the
// player near. Both steps are checked apart, as is the silence while a player without keys merely
// stands there.
TEST_F(Doors, RedDoorTakesTheKeycardsOnceAndStaysOpen) {
    Actor* door = PlaceDoor(5, 5, "actors/t-door-red.xml");
    door->key_values->SetInteger("num_keys", 2);
    Start(door);
    DoorState* s = State(door);
    Actor* player = Spawn("actors/t-player.xml", 270.0f, 300.0f);
    StepPastScan(door);
    EXPECT_FALSE(s->open);
    EXPECT_TRUE(Played().empty()) << "a keyless player near a locked door hears nothing";
    doorGame.keycards[1] = 1;
    Use(door, player, true);
    EXPECT_EQ(CountPlayed("sfx/unlock_door_fail"), 1);
    // A refused use must not take the one card the player has: with 1 of 2 cards the count stays
    // at 1.
    EXPECT_EQ(doorGame.keycards[1], 1);
    EXPECT_FLOAT_EQ(PlayedLevels().back().volume, 0.4f);
    doorGame.keycards[1] = 2;
    Use(door, player, true);
    // Both cards go in a single use, and the game is told once, with the same number 1 that the
    // red cards are kept under.
    EXPECT_EQ(doorGame.keycards[1], 0);
    EXPECT_EQ(doorGame.marks, std::vector<int>{1});
    EXPECT_EQ(CountPlayed("sfx/unlock_door"), 1);
    StepPastScan(door);
    EXPECT_TRUE(s->open);
    EXPECT_EQ(CountPlayed("sfx/door_heavy_open"), 1);
    for (int i = 0; i < 32; ++i) Step(door);
    EXPECT_FLOAT_EQ(s->amount, 1.0f);
    float away[3] = {900.0f, 900.0f, 0.0f};
    stage->SetObjectPosition(player, away);
    // 40 updates are 1.25 s, long enough for several scans and a full close of 4 updates, so a
    // door that was going to shut would have done so.
    for (int i = 0; i < 40; ++i) Step(door);
    EXPECT_FLOAT_EQ(s->amount, 1.0f) << "open for good";
    Use(door, player, true);
    // Using the door again once it is open for good plays the refusal sound a second time and
    // takes nothing.
    EXPECT_EQ(CountPlayed("sfx/unlock_door_fail"), 2);
    const size_t before = Played().size();
    Actor* grunt = Spawn("actors/t-soldier.xml", 600.0f, 600.0f);
    Use(door, grunt, false);
    EXPECT_EQ(Played().size(), before) << "an enemy's use does nothing";
}

// The line runs from y 260 to 340 through the door at y 300. A closed door still counts as
// passable for paths when it would open for whoever comes, so what blocks an edge is the lock, not
// the door being shut.
TEST_F(Doors, PathsCrossAClosedDoorOnlyOnceItsLockIsOff) {
    CindervaleEdgeValidator validator(stage, 1);
    const float from[2] = {300.0f, 260.0f}, to[2] = {300.0f, 340.0f};
    struct Case {
        const char* type;
        const char* key;
        bool before;
    } cases[] = {{"actors/t-door.xml", nullptr, true},
                 {"actors/t-door.xml", "player_required", false},
                 {"actors/t-door-red.xml", nullptr, false}};
    for (const Case& c : cases) {
        Actor* door = PlaceDoor(5, 5, c.type);
        if (c.key) door->key_values->SetBoolean(c.key, true);
        Start(door);
        Step(door);
        EXPECT_EQ(validator.IsEdgeTraversable(from, to, 15.0f, -12.0f), c.before) << c.type;
        // Written straight into the state, without a player or a key, and followed by an update so
        // the door can act on it. Nobody is near, so the door stays shut and only the lock has
        // changed.
        State(door)->unlocked = 1;
        Step(door);
        EXPECT_FALSE(State(door)->open);
        EXPECT_TRUE(validator.IsEdgeTraversable(from, to, 15.0f, -12.0f)) << c.type << " unlocked";
        stage->DeleteStageObject(door);
    }
}

TEST_F(Doors, CollectibleLockAsksTheProfile) {
    // The order matters: doorGame keeps its entries for the whole test, so the row without the
    // collectible has to run first.
    for (bool found : {false, true}) {
        Actor* door = PlaceDoor(5, 5, "actors/t-door-key7.xml");
        door->key_values->SetString("collectible_key", "gem");
        Start(door);
        if (found) doorGame.found["gem"] = true;
        Actor* player = Spawn("actors/t-player.xml", 270.0f, 300.0f);
        Use(door, player, true);
        EXPECT_EQ(State(door)->unlocked != 0, found);
        EXPECT_EQ(CountPlayed(found ? "sfx/unlock_door" : "sfx/unlock_door_fail"), 1);
        stage->DeleteStageObject(door);
        stage->DeleteStageObject(player);
        // Without this the second row would still count the sounds of the first.
        Played().clear();
    }
}

TEST_F(Doors, ALockAsksForOneToNinetyNineKeysWithAReportForEachDoorOutside) {
    // A count below one reads as one, a count past 99 as 99, each door with its own report: the red
    // door stays shut for a player without keycards and opens for the count it asks.
    const struct {
        // The num_keys value set on the door, then the count it must use, then how many log lines
        // that must cause. In-range values such as 3 pass through silently; 100 becomes 99 with
        // one line.
        int count;
        int used;
        int reports;
    } rows[] = {{-5, 1, 1}, {0, 1, 1}, {1, 1, 0}, {3, 3, 0}, {2147483647, 99, 1}, {100, 99, 1}, {99, 99, 0}};
    for (const auto& row : rows) {
        Actor* door = PlaceDoor(5, 5, "actors/t-door-red.xml");
        door->key_values->SetInteger("num_keys", row.count);
        const std::string report =
            "num_keys " + std::to_string(row.count) + " read as " + std::to_string(row.used) + ".";
        // The log keeps lines from earlier doors, so the check is on the increase and not on the
        // total.
        const int before = CountLogLines(report.c_str());
        Start(door);
        EXPECT_EQ(State(door)->num_keys, row.used) << row.count;
        EXPECT_EQ(CountLogLines(report.c_str()), before + row.reports) << row.count;
        Actor* player = Spawn("actors/t-player.xml", 270.0f, 300.0f);
        doorGame.keycards[1] = 0;
        Use(door, player, true);
        // Guards the clamp from below: a door that took 0 keys as its price would open here,
        // because the game grants a request for 0 cards.
        EXPECT_FALSE(State(door)->unlocked) << row.count << " opened for no key";
        doorGame.keycards[1] = row.used;
        Use(door, player, true);
        EXPECT_TRUE(State(door)->unlocked) << row.count;
        // The player is given exactly the clamped count, so ending at 0 proves the door asked for
        // that number: no fewer, or cards would be left, and no more, or it would have refused.
        EXPECT_EQ(doorGame.keycards[1], 0) << row.count;
        stage->DeleteStageObject(player);
        stage->DeleteStageObject(door);
    }
}

// A door remembers the channel of its last sound and fades it out before the next one. Channels
// get reused, so it must first ask what the channel plays now and leave it alone when that is no
// longer its own sound.
TEST_F(Doors, StopsItsLastSoundOnlyWhileItsChannelStillPlaysIt) {
    for (bool reused : {false, true}) {
        Actor* door = PlaceDoor(5, 5);
        Start(door);
        Actor* grunt = Spawn("actors/t-soldier.xml", 350.0f, 300.0f);
        StepPastScan(door);
        const int32_t channel = State(door)->channel;
        ASSERT_NE(channel, 0);
        if (reused) s_channels.replaced[channel] = "sfx/other";
        // Drops stops made up to the opening, so only those caused by closing are counted.
        s_channels.stops.clear();
        float away[3] = {900.0f, 900.0f, 0.0f};
        stage->SetObjectPosition(grunt, away);
        StepPastScan(door);
        ASSERT_FALSE(State(door)->open);
        if (reused) {
            EXPECT_TRUE(s_channels.stops.empty()) << "a channel playing another sound is left alone";
        } else {
            ASSERT_EQ(s_channels.stops.size(), 1u);
            EXPECT_EQ(s_channels.stops[0].first, channel);
            // The opening sound is faded over 0.3 s, not cut off, when the closing sound takes
            // over.
            EXPECT_FLOAT_EQ(s_channels.stops[0].second, 0.3f);
        }
        stage->DeleteStageObject(door);
        stage->DeleteStageObject(grunt);
    }
}

// Three pieces in a row, with the first door between the crate and the second door, so it has a
// wrong and a right neighbour to choose from. The door started first ends up as master, and a
// command given to the follower reaches the master, which then moves both.
TEST_F(Doors, DoubleDoorMovesTogetherAndACrateStaysUnpaired) {
    Actor* first = PlaceDoor(5, 5);
    Actor* second = PlaceDoor(5, 6);
    Actor* crate = PlaceDoor(5, 4, "actors/t-crate-door.xml");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->aiState, nullptr);
    Start(first);
    Start(second);
    DoorState* a = State(first);
    DoorState* b = State(second);
    EXPECT_TRUE(a->is_master);
    EXPECT_FALSE(b->is_master);
    EXPECT_EQ(a->partner.Get(), second);
    EXPECT_EQ(crate->aiState, nullptr) << "a DOOR-flagged piece that is no door keeps no door state";
    second->parameters.ai->OnCommand(second, "hack", "0");
    EXPECT_TRUE(a->hacked);
    // The master goes first, so after this single round both doors must already be on their way.
    Step(first);
    Step(second);
    EXPECT_TRUE(b->open);
    EXPECT_GT(b->amount, 0.0f);
    EXPECT_TRUE(Played().empty()) << "the follower moves silently; a hacked door opens without a sound";
    // Losing the master must not leave the other half pointing at a dead door or slamming shut: it
    // becomes its own master, drops the partner and takes over the hacked state.
    first->parameters.ai->OnDeath(first);
    EXPECT_TRUE(b->is_master);
    EXPECT_TRUE(b->hacked) << "held open like the hacked master";
    EXPECT_EQ(b->partner.Get(), nullptr);
}

// The first player to open the door fixes the side it opens from: x 330 gives side 1. From x 270 a
// player may keep it open but not open it again once shut. The side survives the closing, and the
// soldier is refused even on the right side.
TEST_F(Doors, OneWayDoorKeepsTheFirstSide) {
    Actor* door = PlaceDoor(5, 5);
    door->key_values->SetBoolean("one_way", true);
    Start(door);
    DoorState* s = State(door);
    Actor* player = Spawn("actors/t-player.xml", 330.0f, 300.0f);
    StepPastScan(door);
    EXPECT_EQ(s->one_way_side, 1);
    EXPECT_TRUE(s->open);
    float other[3] = {270.0f, 300.0f, 0.0f};
    stage->SetObjectPosition(player, other);
    StepPastScan(door);
    EXPECT_TRUE(s->open) << "kept open from the other side while open";
    float away[3] = {900.0f, 900.0f, 0.0f};
    stage->SetObjectPosition(player, away);
    StepPastScan(door);
    EXPECT_FALSE(s->open);
    stage->SetObjectPosition(player, other);
    StepPastScan(door);
    EXPECT_FALSE(s->open) << "refused from the other side while closed";
    Actor* grunt = Spawn("actors/t-soldier.xml", 330.0f, 300.0f);
    StepPastScan(door);
    EXPECT_FALSE(s->open) << "enemies never open a one-way door";
    (void)grunt;
}

// Start puts the door at an amount of 1 at once, without any update, and marks it hacked. That
// mark is what holds it open with nobody near, so one hack command clears it and the door shuts by
// itself within the 12 updates.
TEST_F(Doors, StartAsOpenIsHeldUntilHacked) {
    Actor* door = PlaceDoor(5, 5);
    door->key_values->SetBoolean("start_as_open", true);
    Start(door);
    DoorState* s = State(door);
    EXPECT_TRUE(s->hacked);
    EXPECT_FLOAT_EQ(s->amount, 1.0f);
    door->parameters.ai->OnCommand(door, "hack", "0");
    StepPastScan(door);
    EXPECT_FALSE(s->open);
    EXPECT_FLOAT_EQ(s->amount, 0.0f);
}

// Start notes whether a wall stands beside the door, and Update looks again each time. When the
// wall has gone, the door raises the self-destruct bit in its own controls; an indestructible one
// stays as it is.
TEST_F(Doors, DiesWithItsWallUnlessIndestructible) {
    ActorType* wall = ActorType::Get("actors/t-wall.xml", 1);
    for (bool indestructible : {false, true}) {
        Actor* piece = stage->AddWallTileActor(5, 6, wall, 1.0f, 0.0f);
        ASSERT_NE(piece, nullptr);
        Actor* door = PlaceDoor(5, 5);
        door->key_values->SetBoolean("indestructible", indestructible);
        Start(door);
        EXPECT_TRUE(State(door)->has_attached_walls);
        // Cleared so that a bit seen afterwards can only come from the update that follows.
        door->controls.actionBits = 0;
        Step(door);
        EXPECT_EQ(door->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT, 0);
        stage->KillActor(piece);
        stage->DeleteStageObject(piece);
        Step(door);
        EXPECT_EQ((door->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0, !indestructible);
        // The bit is only a request and nothing here acts on it, so the door still exists and has
        // to be removed before the next row uses the same cell.
        stage->DeleteStageObject(door);
    }
}

TEST_F(Doors, SlidesAlongItsSideAndRefreshesThePathfinderAtTheEnd) {
    Actor* door = PlaceDoor(5, 5, "actors/t-door.xml", 0.0f);
    Start(door);
    DoorState* s = State(door);
    Model model{};
    // Only the y extent is set and x stays 0, which makes y the long side and so the direction of
    // the slide.
    model.bbox_min[1] = -20.0f;
    model.bbox_max[1] = 20.0f;
    door->modelInstance.model = &model;
    const int before = stage->pathfinder->update_requests;
    for (int i = 0; i < 20; ++i) Step(door);
    EXPECT_EQ(stage->pathfinder->update_requests, before) << "no refresh at rest";
    // Closing moves the amount down by 8 x 1/32 in the step: 0.75 becomes 0.5.
    struct Case {
        float amount;
        bool open;
        float slide;
    } cases[] = {{1.0f, true, 40.0f * 1.05f}, {0.75f, false, 40.0f * 0.525f}};
    for (const Case& c : cases) {
        s->amount = c.amount;
        s->open = c.open;
        // Held open by the hack in the first row, since nobody is near; the second row has to
        // clear it, or the door would open instead of closing.
        s->hacked = c.open;
        Step(door);
        EXPECT_NEAR(door->transform.node.world_position[0], 300.0f, 1e-3f);
        EXPECT_NEAR(door->transform.node.world_position[1], 300.0f + c.slide, 1e-3f) << c.amount;
    }
    door->parameters.ai->OnCommand(door, "hack", "0");
    // The door stands at 0.5 here, so the hack drives it to 1 in about 2 updates and the rest pass
    // at rest. Exactly one refresh is expected: one per update would be wasteful, and none would
    // leave paths planned for the old position.
    const int atRest = stage->pathfinder->update_requests;
    for (int i = 0; i < 10; ++i) Step(door);
    EXPECT_EQ(stage->pathfinder->update_requests, atRest + 1);
    EXPECT_NEAR(stage->pathfinder->last_update_radius, door->cylinderRadius + 120.0f, 1e-3f);
    // The model is a local variable, so it is unhooked before it goes out of scope; the door
    // itself lives on until the fixture is torn down.
    door->modelInstance.model = nullptr;
}

// A door of either shape (drawn and boxed along x, or along y) opens out of its doorway: its box no
// longer stands on the line through the doorway, so a hero walks through and paths cross it.
TEST_F(Doors, EachShapeSlidesItsWholeWidthOutOfTheDoorway) {
    WriteType("actors/t-door-along-y.xml",
              "ai=\"Door\" renderer=\"Default\" friend_group=\"ENVIRONMENT\" hit_points=\"100\"",
              "type=\"BOX\" box_dimensions=\"10,60,100\"");
    ActorType* wall = ActorType::Get("actors/t-wall.xml", 1);
    CindervaleEdgeValidator validator(stage, 1);
    struct Case {
        const char* type;
        bool alongX;  // the door's long side, and the line of walls it stands in
    } cases[] = {{"actors/t-door.xml", true}, {"actors/t-door-along-y.xml", false}};
    for (const Case& c : cases) {
        // A unit step along the door's long side: (1, 0) or (0, 1). The same formulas then place
        // the walls, the test lines and the expected slide for both shapes.
        const int ax = c.alongX ? 1 : 0, ay = c.alongX ? 0 : 1;
        Actor* left = stage->AddWallTileActor(5 - ax, 5 - ay, wall, 1.0f, 0.0f);
        Actor* right = stage->AddWallTileActor(5 + ax, 5 + ay, wall, 1.0f, 0.0f);
        Actor* door = PlaceDoor(5, 5, c.type);
        ASSERT_NE(door, nullptr);
        Model model{};
        // Drawn 58 wide, slightly less than the 60 of the collision box. The slide is taken from
        // the drawn width: 58 x 1.05 = 60.9, which still has to carry the whole box out.
        model.bbox_min[0] = c.alongX ? -29.0f : -4.0f;
        model.bbox_max[0] = c.alongX ? 29.0f : 4.0f;
        model.bbox_min[1] = c.alongX ? -4.0f : -29.0f;
        model.bbox_max[1] = c.alongX ? 4.0f : 29.0f;
        door->modelInstance.model = &model;
        Start(door);
        EXPECT_TRUE(State(door)->has_attached_walls) << c.type << ": held by the wall it slides into";
        // Across the doorway, at the door's middle and a hero's width to either side of it.
        for (float off : {-15.0f, 0.0f, 15.0f}) {
            // off shifts the line along the door and the 40 crosses it. For the door along x with
            // off 15 it runs from (315, 260) to (315, 340).
            const float from[2] = {300.0f + off * ax - 40.0f * ay, 300.0f + off * ay - 40.0f * ax};
            const float to[2] = {300.0f + off * ax + 40.0f * ay, 300.0f + off * ay + 40.0f * ax};
            Actor* found[4] = {};
            int count = 0;
            stage->IsLineWalkable(from, to, found, &count, 4, 14.5f, -12.0f);
            // Exactly one hit, the door: the walls on both sides must not be touched, or the check
            // after the opening could not tell the door from them.
            EXPECT_EQ(count, 1) << c.type << " closed, offset " << off;
        }
        door->parameters.ai->OnCommand(door, "hack", "0");
        for (int i = 0; i < 10; ++i) Step(door);
        ASSERT_FLOAT_EQ(State(door)->amount, 1.0f) << c.type;
        const float* at = door->transform.node.world_position;
        EXPECT_NEAR(at[0], 300.0f + 58.0f * 1.05f * ax, 1e-3f) << c.type;
        EXPECT_NEAR(at[1], 300.0f + 58.0f * 1.05f * ay, 1e-3f) << c.type;
        // The open door's centre is at 360.9 on its long axis, so its 60 wide box begins at 330.9,
        // some 16 units beyond the outermost line at 315. A slide of only half the width would
        // still block that line.
        for (float off : {-15.0f, 0.0f, 15.0f}) {
            const float from[2] = {300.0f + off * ax - 40.0f * ay, 300.0f + off * ay - 40.0f * ax};
            const float to[2] = {300.0f + off * ax + 40.0f * ay, 300.0f + off * ay + 40.0f * ax};
            Actor* found[4] = {};
            int count = 0;
            EXPECT_TRUE(stage->IsLineWalkable(from, to, found, &count, 4, 14.5f, -12.0f)) << c.type << " " << off;
            EXPECT_EQ(count, 0) << c.type << " open, offset " << off << ": the door still stands in the doorway";
            EXPECT_TRUE(validator.IsEdgeTraversable(from, to, 15.0f, -12.0f)) << c.type << " " << off;
        }
        door->modelInstance.model = nullptr;
        stage->DeleteStageObject(door);
        stage->DeleteStageObject(left);
        stage->DeleteStageObject(right);
    }
}

// Start alone does the work, with no update, and it reaches only the frame at the door's own cell;
// the one four cells away on each axis keeps its glow. All four components are cleared, the last
// included.
TEST_F(Doors, UnlitDoorSwitchesOffTheFrameGlow) {
    Actor* frame = stage->AddWallTileActor(5, 5, ActorType::Get("actors/t-frame.xml", 1), 1.0f, 0.0f);
    Actor* farFrame = stage->AddWallTileActor(9, 9, ActorType::Get("actors/t-frame.xml", 1), 1.0f, 0.0f);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(farFrame, nullptr);
    for (int c = 0; c < 4; ++c) frame->modelInstance.glow_colour[c] = farFrame->modelInstance.glow_colour[c] = 1.0f;
    Actor* door = PlaceDoor(5, 5, "actors/t-door-unlit.xml");
    Start(door);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(frame->modelInstance.glow_colour[c], 0.0f);
        EXPECT_EQ(farFrame->modelInstance.glow_colour[c], 1.0f);
    }
}

// Runs one generator at a time by hand. Since only the generator is updated, the growth of a fresh
// spawn seen in these tests is the generator's doing, not the spawn's.
class Generators : public CivilianWorld {
protected:
    void SetUp() override {
        if (!ActorAI::FindByName("EnemyGenerator")) ActorAI::Register(CreateBehaviourAI("EnemyGenerator"));
        CivilianWorld::SetUp();
        WriteType("actors/t-generator.xml",
                  "ai=\"EnemyGenerator\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\"",
                  "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"",
                  "sound=\"sfx/hatch\"");
    }
    // Key values go in before Start, which reads them. The soldier is set first so that an entry
    // in strings can still replace it.
    Actor* Place(const std::vector<std::pair<std::string, std::string>>& strings = {},
                 const std::vector<std::pair<std::string, bool>>& booleans = {}) {
        Actor* g = Spawn("actors/t-generator.xml", 300.0f, 300.0f);
        if (!g) return nullptr;
        g->key_values->SetString("actor_to_spawn", "actors/t-soldier.xml");
        for (auto& e : strings) g->key_values->SetString(e.first.c_str(), e.second.c_str());
        for (auto& e : booleans) g->key_values->SetBoolean(e.first.c_str(), e.second);
        Start(g);
        return g;
    }
    static GeneratorState* State(Actor* g) { return ActorAIState::AsGeneratorState(g->aiState); }
    int CountSound(const std::string& name) {
        int n = 0;
        for (const std::string& played : Played()) n += played == name ? 1 : 0;
        return n;
    }
    void Step(Actor* g) { g->parameters.ai->Update(g, &g->controls, kDt); }
};

// An invisible generator must neither stand in the way nor be destroyed, so Start takes the solid
// flag off and adds the indestructible one.
TEST_F(Generators, FlagsOfVisibleAndInvisibleGenerators) {
    Actor* visible = Place();
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x12u);
    Actor* invisible = Place({}, {{"invisible", true}});
    EXPECT_EQ(invisible->flags & ACTOR_FLAG_SOLID, 0u);
    EXPECT_NE(invisible->flags & ACTOR_FLAG_INDESTRUCTIBLE, 0u);
}

// Walks through the defaults: the hatch opens past 9 s, a spawn comes past 10 s, at most 5 live at
// once and 20 come in all, after which the generator switches itself off.
TEST_F(Generators, DefaultsOpenSpawnAndStopAtTheLimits) {
    Actor* g = Place();
    GeneratorState* s = State(g);
    int openedAt = 0, spawnedAt = 0;
    for (int update = 1; update <= 400 && !spawnedAt; ++update) {
        Step(g);
        if (s->opening && !openedAt) openedAt = update;
        if (s->total_spawns == 1) spawnedAt = update;
    }
    // 288 updates are exactly 9 s and 320 exactly 10 s, so the opening and the spawn each fall on
    // the first update beyond the mark.
    EXPECT_EQ(openedAt, 289);
    EXPECT_EQ(spawnedAt, 321);
    EXPECT_EQ(CountSound("sfx/hatch"), 1);
    Actor* first = s->last_spawn.Get();
    ASSERT_NE(first, nullptr);
    // A spawn starts at a twentieth of its size and is full size 7 generator updates later.
    EXPECT_NEAR(first->transform.node.GetWorldScale(), 0.05f, 1e-4f);
    for (int i = 0; i < 7; ++i) Step(g);
    EXPECT_FLOAT_EQ(first->transform.node.GetWorldScale(), 1.0f);
    // 120 s would be enough for about a dozen spawns at one every 10 s, so stopping at 5 shows the
    // limit on living ones. Both flags are cleared by hand so the run doesn't wait on the opening
    // and closing phases.
    for (int update = 0; update < 32 * 120; ++update) {
        Step(g);
        s->opening = s->closing = 0;
    }
    EXPECT_EQ(s->living_spawns, 5);
    EXPECT_EQ(s->total_spawns, 5);
    // Each report frees one place and 11 s is just more than one interval, so a round adds at most
    // one spawn. 15 rounds take the total from 5 to 20, and the other 25 show that it stays there.
    for (int i = 0; i < 40; ++i) {
        g->parameters.ai->OnCommand(g, "spawn_died", "0");
        for (int update = 0; update < 32 * 11; ++update) {
            Step(g);
            s->opening = s->closing = 0;
        }
    }
    EXPECT_EQ(s->total_spawns, 20);
    EXPECT_FALSE(s->active);
}

// Deaths may be reported with no spawn counted. A count below zero would leave room for more
// living spawns than the limit allows.
TEST_F(Generators, SpawnDiedNeverGoesBelowZero) {
    Actor* g = Place();
    for (int i = 0; i < 3; ++i) g->parameters.ai->OnCommand(g, "spawn_died", "0");
    EXPECT_EQ(State(g)->living_spawns, 0);
    EXPECT_LE(State(g)->spawn_timer, 5.0f);
}

// 400 updates would be enough for an automatic generator, which spawns at 321, so none here shows
// it is really off. The hack skips the whole wait, and the spawn carries a reference back to its
// generator.
TEST_F(Generators, HackSwitchesOnToSpawnAtTheNextUpdate) {
    Actor* g = Place({}, {{"start_automatically", false}});
    GeneratorState* s = State(g);
    for (int i = 0; i < 400; ++i) Step(g);
    EXPECT_EQ(s->total_spawns, 0);
    g->parameters.ai->OnCommand(g, "hack", "0");
    Step(g);
    EXPECT_EQ(s->total_spawns, 1);
    CindervaleAIState* spawned = s->last_spawn.Get()->GetCindervaleState();
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->spawner.Get(), g);
}

// Facing a quarter turn means ahead is +y: the spawn appears 25 units in front, at y 325, and its
// home lies 60 in front, at y 360. As the generator is what makes it grow, a generator dying early
// has to finish the job, or the spawn would stay at a twentieth of its size.
TEST_F(Generators, HatchSpawnsAheadAndItsDeathLeavesTheLastSpawnFullSize) {
    WriteType("actors/wall-hatch.xml",
              "ai=\"EnemyGenerator\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\"");
    Actor* g = Spawn("actors/wall-hatch.xml", 300.0f, 300.0f, 1.5707964f);
    ASSERT_NE(g, nullptr);
    g->key_values->SetString("actor_to_spawn", "actors/t-soldier.xml");
    g->key_values->SetBoolean("start_automatically", false);
    Start(g);
    GeneratorState* s = State(g);
    EXPECT_TRUE(s->is_wall_hatch);
    g->parameters.ai->OnCommand(g, "hack", "0");
    Step(g);
    Actor* spawn = s->last_spawn.Get();
    ASSERT_NE(spawn, nullptr);
    EXPECT_NEAR(spawn->transform.node.world_position[0], 300.0f, 1e-3f);
    EXPECT_NEAR(spawn->transform.node.world_position[1], 325.0f, 1e-3f);
    CindervaleAIState* ss = spawn->GetCindervaleState();
    EXPECT_NEAR(ss->homePosition[0], 300.0f, 1e-3f);
    EXPECT_NEAR(ss->homePosition[1], 360.0f, 1e-3f);
    EXPECT_NEAR(spawn->transform.node.GetWorldScale(), 0.05f, 1e-4f);
    g->parameters.ai->OnDeath(g);
    EXPECT_FLOAT_EQ(spawn->transform.node.GetWorldScale(), 1.0f);
}

// The camera looks straight at the generator, so a spawn would be seen popping into existence. 330
// updates are past the spawn at 321: the waiting generator keeps its timer beyond 10 s, ready once
// out of view, while the forced one has spawned and begun a new interval.
TEST_F(Generators, InvisibleGeneratorWaitsWhileInViewUnlessForced) {
    float eye[3] = {300.0f, 300.0f, -600.0f}, centre[3] = {300.0f, 300.0f, 0.0f}, up[3] = {0.0f, -1.0f, 0.0f};
    stage->view_camera.LookAt(eye, centre, up);
    stage->view_camera.UpdateViewMatrix();
    for (bool forced : {false, true}) {
        Actor* g = Place({}, {{"invisible", true}, {"force_spawning_when_invisible", forced}});
        for (int i = 0; i < 330; ++i) Step(g);
        EXPECT_EQ(State(g)->total_spawns, forced ? 1 : 0) << forced;
        EXPECT_GT(State(g)->spawn_timer, forced ? 0.0f : 10.0f) << "the timer keeps growing while it waits";
        stage->DeleteStageObject(g);
    }
}

// Unusable input must not crash or jam the generator. A missing file or a web address as type
// gives no spawn, a negative living limit allows none, and a huge total limit still gives the
// usual single spawn in 330 updates.
TEST_F(Generators, BadSpawnTypesAndLimits) {
    struct Case {
        const char* type;
        const char* key;
        int value;
        int total;
    } cases[] = {{"actors/none.xml", nullptr, 0, 0},
                 {"https://example.com/a.xml", nullptr, 0, 0},
                 {"actors/t-soldier.xml", "max_living_spawns", -5, 0},
                 {"actors/t-soldier.xml", "max_spawns_total", 1000000000, 1}};
    for (const Case& c : cases) {
        Actor* g = Spawn("actors/t-generator.xml", 300.0f, 300.0f);
        g->key_values->SetString("actor_to_spawn", c.type);
        if (c.key) g->key_values->SetInteger(c.key, c.value);
        Start(g);
        GeneratorState* s = State(g);
        for (int i = 0; i < 330; ++i) Step(g);
        EXPECT_EQ(s->total_spawns, c.total) << c.type;
        EXPECT_GE(s->living_spawns, 0);
        EXPECT_TRUE(std::isfinite(s->spawn_timer));
        if (!c.key) {
            // The failed try comes at update 321, leaving 9 updates or about 0.3 s on the timer.
            // Without the restart the generator would try again on every update.
            EXPECT_LT(s->spawn_timer, 1.0f) << "the timer restarts after a failed spawn";
        }
        stage->DeleteStageObject(g);
    }
}

TEST_F(Generators, SpawnTypesThatSpawnThemselvesAreRefusedWithOneReportPerGenerator) {
    // A generator spawning generators (itself or another kind of spawner) would double without end.
    const char* kReport = "is itself a spawner; refused.";
    WriteType("actors/t-traffic.xml", "ai=\"TrafficSpawner\" renderer=\"Default\" hit_points=\"10\"");
    if (!ActorAI::FindByName("TrafficSpawner")) ActorAI::Register(CreateBehaviourAI("TrafficSpawner"));
    const int before = CountLogLines(kReport);
    std::vector<Actor*> generators;
    // The generator type appears twice on purpose: two reports for it show that the report belongs
    // to each generator and not to each type.
    for (const char* type : {"actors/t-generator.xml", "actors/t-traffic.xml", "actors/t-generator.xml"}) {
        Actor* g = Spawn("actors/t-generator.xml", 300.0f, 300.0f);
        g->key_values->SetString("actor_to_spawn", type);
        // With no interval to wait for, a spawner that was wrongly accepted would show up within
        // the 60 updates below.
        g->key_values->SetFloat("spawn_interval", 0.0f);
        Start(g);
        generators.push_back(g);
    }
    EXPECT_EQ(CountLogLines(kReport), before + 3) << "one report for each generator";
    const int actors = stage->GetNumberOfActors();
    for (int i = 0; i < 60; ++i)
        for (Actor* g : generators) Step(g);
    for (Actor* g : generators) {
        EXPECT_EQ(State(g)->spawn_type, nullptr);
        EXPECT_EQ(State(g)->total_spawns, 0);
    }
    EXPECT_EQ(stage->GetNumberOfActors(), actors);
    EXPECT_EQ(CountLogLines(kReport), before + 3);
}

// Counts the references the prototypes hold on the audio service's sounds.
int s_heldSounds = 0;
vq_sound_t s_loadedSounds[8];
// The pointer only has to be non-null and lie inside the array; which sound it stands for doesn't
// matter, as only the number of held references is checked.
vq_sound_t* CountingLoadSound(const char*) {
    ++s_heldSounds;
    return &s_loadedSounds[s_heldSounds % 8];
}
void CountingReleaseSound(vq_sound_t*) { --s_heldSounds; }

TEST_F(Doors, PrototypesGiveBackTheSoundsTheyLoaded) {
    // Without the tests' sound look-up the sounds come from the audio service, a reference a load:
    // a second preload gives back the first one's, and releasing gives back all.
    if (!ActorAI::FindByName("LaserBarrier")) ActorAI::Register(CreateBehaviourAI("LaserBarrier"));
    ActorAI* door = ActorAI::FindByName("Door");
    ActorAI* barrier = ActorAI::FindByName("LaserBarrier");
    // The sounds of the fixture's look-up go back to it first.
    door->ReleaseAssets();
    barrier->ReleaseAssets();
    World_SetResourceHooks(nullptr);
    ActorType::InstallResourceHooks();
    s_heldSounds = 0;
    vq->audio->LoadSound = CountingLoadSound;
    vq->audio->ReleaseSound = CountingReleaseSound;
    for (int i = 0; i < 3; ++i) {
        door->PreloadAssets();
        barrier->PreloadAssets();
        // Staying at 6 for both prototypes together shows that a repeated preload is balanced; a
        // leak would give 12 and then 18.
        EXPECT_EQ(s_heldSounds, 6) << "preload " << i + 1;
    }
    door->ReleaseAssets();
    barrier->ReleaseAssets();
    EXPECT_EQ(s_heldSounds, 0);
    // The counting functions are taken out again so that nothing later in the tear-down changes
    // the count or gets one of the dummy sounds.
    vq->audio->LoadSound = nullptr;
    vq->audio->ReleaseSound = nullptr;
}

// Barriers stand at (300, 300) unless a test says otherwise and fire towards -y; beam ends are
// stored relative to the barrier. The three targets differ in height and friend group to tell
// apart which beams touch them and who may be hurt.
class Barriers : public CivilianWorld {
protected:
    void SetUp() override {
        if (!ActorAI::FindByName("LaserBarrier")) ActorAI::Register(CreateBehaviourAI("LaserBarrier"));
        CivilianWorld::SetUp();
        WriteType("actors/t-barrier.xml",
                  "ai=\"LaserBarrier\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\"",
                  "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"",
                  "max_range=\"600\"");
        const std::string target =
            "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
            "hit_points=\"1000\" ";
        WriteType("actors/t-tall.xml", target + "friend_group=\"PLAYERS\"",
                  "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"");
        // Only 10 units tall, so that a single beam meets it and the damage of one beam can be
        // measured alone.
        WriteType("actors/t-short.xml", target + "friend_group=\"PLAYERS\"",
                  "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-35\" cylinder_max_z=\"-25\"");
        // Sits at -80 to -60, clear of the band from -35 to -25 where the top beam meets the short
        // target. It therefore has to stop the beams without any of them touching it.
        WriteType("actors/t-friend.xml", target + "friend_group=\"ENEMIES\"",
                  "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"-60\"");
        ActorAI::FindByName("LaserBarrier")->PreloadAssets();
        InstallFakeChannels(&Played());
    }
    Actor* Place(const std::vector<std::pair<std::string, bool>>& booleans = {}) {
        Actor* b = Spawn("actors/t-barrier.xml", 300.0f, 300.0f);
        if (!b) return nullptr;
        for (auto& e : booleans) b->key_values->SetBoolean(e.first.c_str(), e.second);
        Start(b);
        return b;
    }
    static LaserBarrierState* State(Actor* b) { return ActorAIState::AsLaserBarrierState(b->aiState); }
    int CountSound(const std::string& name) {
        int n = 0;
        for (const std::string& played : Played()) n += played == name ? 1 : 0;
        return n;
    }
    void Step(Actor* b) { b->parameters.ai->Update(b, &b->controls, kDt); }
};

// With nothing in the way a beam ends at its full range: 600 towards -y with no sideways part,
// measured from the barrier and not from the stage's origin.
TEST_F(Barriers, FlagsAndFixedBeams) {
    Actor* b = Place();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x16u);
    Step(b);
    LaserBarrierState* s = State(b);
    ASSERT_EQ(s->beams.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(s->beams[i].hit[0], 0.0f, 1e-3f);
        EXPECT_NEAR(s->beams[i].hit[1], -600.0f, 1e-3f);
    }
}

// Each beam does its own damage: 4.6875 an update is 150 a second at 1/32 s, so the tall target
// loses 14.0625 to three beams and the short one 4.6875. A friend in the way puts out all the
// beams, while an immune actor takes no damage but still cuts them short.
TEST_F(Barriers, DamagePerBeamAndFriendlyBlockers) {
    struct Case {
        const char* type;
        float damage;
        int beams;
        bool immune;
    } cases[] = {{"actors/t-tall.xml", 3.0f * 4.6875f, 3, false},
                 {"actors/t-short.xml", 4.6875f, 3, false},
                 {"actors/t-friend.xml", 0.0f, 0, false},
                 {"actors/t-tall.xml", 0.0f, 3, true}};
    for (const Case& c : cases) {
        Actor* b = Place();
        Actor* t = Spawn(c.type, 300.0f, 200.0f);
        ASSERT_NE(t, nullptr);
        if (c.immune) t->GetCindervaleState()->laserBarrierImmune = 1;
        const float before = t->hitPoints;
        Step(b);
        EXPECT_NEAR(before - t->hitPoints, c.damage, 1e-3f) << c.type;
        EXPECT_EQ(State(b)->beams.Count(), c.beams) << c.type;
        if (c.immune) {
            EXPECT_LT(fabsf(State(b)->beams[0].hit[1]), 600.0f) << "the beam ends at the immune actor";
        }
        stage->DeleteStageObject(t);
        stage->DeleteStageObject(b);
    }
}

TEST_F(Barriers, BurnLoopStartsOnceWhileAnyBeamBurnsAndFadesAfterTheLast) {
    Actor* b = Place();
    // Only the top beam, the last one run, touches the short target: the beams before it miss.
    Actor* t = Spawn("actors/t-short.xml", 300.0f, 200.0f);
    for (int i = 0; i < 5; ++i) Step(b);
    EXPECT_EQ(CountSound("sfx/laser-burn"), 1);
    // No stop in five burning updates: the two beams that miss must not end the loop that the
    // third one keeps going.
    EXPECT_TRUE(s_channels.stops.empty());
    float away[3] = {900.0f, 900.0f, 0.0f};
    stage->SetObjectPosition(t, away);
    Step(b);
    ASSERT_EQ(s_channels.stops.size(), 1u);
    EXPECT_FLOAT_EQ(s_channels.stops[0].second, 0.2f);
    Step(b);
    // Still one stop after another update without a target, so the fade is asked for once, when
    // the burning ends, and not on each idle update.
    EXPECT_EQ(s_channels.stops.size(), 1u);
}

// The target is 500 in front of the barrier, at y 400 against 900, so the lengths of about 1357.6,
// 600 and 900 burn it and 0 doesn't. Zero is a valid length and causes no report.
TEST_F(Barriers, BeamLengthsReachNoFurtherThanTheStageAndNeverBackwards) {
    // The stage is 960 a side: a beam of 1e30 reaches its diagonal (a cast that long found nothing and
    // burnt nobody); a negative one, which pointed the beams backwards, takes 600. One report for
    // each of those two barriers.
    const float diagonal = sqrtf(2.0f) * 960.0f;
    const struct {
        const char* range;
        float length;
    } rows[] = {{"1e30", diagonal}, {"-600", 600.0f}, {"0", 0.0f}, {"900", 900.0f}};
    LogCapture log;
    for (const auto& row : rows) {
        // The range belongs to the actor type, so each row writes a type file with its own name
        // instead of reusing one.
        WriteType(std::string("actors/t-barrier") + row.range + ".xml",
                  "ai=\"LaserBarrier\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\"",
                  "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"",
                  std::string("max_range=\"") + row.range + "\"");
        Actor* b = Spawn(std::string("actors/t-barrier") + row.range + ".xml", 300.0f, 900.0f);
        ASSERT_NE(b, nullptr);
        Start(b);
        EXPECT_NEAR(State(b)->beamLength, row.length, 0.01f) << row.range;
        Actor* t = Spawn("actors/t-tall.xml", 300.0f, 400.0f);
        const float before = t->hitPoints;
        Step(b);
        const bool reaches = row.length > 500.0f;
        EXPECT_EQ(before - t->hitPoints > 0.0f, reaches) << row.range;
        ASSERT_EQ(State(b)->beams.Count(), 3) << row.range;
        EXPECT_LE(State(b)->beams[0].hit[1], 0.0f) << row.range << ": the beam points backwards";
        stage->DeleteStageObject(t);
        stage->DeleteStageObject(b);
    }
    EXPECT_EQ(log.Count("): max_range"), 2) << log.All();
    // The first count is for reports about the range and this one for reports naming a barrier at
    // all; both being 2 means no other complaint was logged.
    EXPECT_EQ(log.Count("LaserBarrier '"), 2) << log.All();
}

// The switch itself draws nothing: the beams appear with the update after the command.
TEST_F(Barriers, StartsOffUntilHacked) {
    Actor* b = Place({{"start_automatically", false}});
    Step(b);
    EXPECT_EQ(State(b)->beams.Count(), 0);
    b->parameters.ai->OnCommand(b, "hack", "0");
    Step(b);
    EXPECT_EQ(State(b)->beams.Count(), 3);
}

// Switching off doesn't cut a rotating barrier: it slows by 6 a second and its beams burn until it
// stands still. One update leaves 1 - 6/32 = 0.8125, and the sixth reaches 0. Starting again is
// slower, at 1 a second, with beams from the first update.
TEST_F(Barriers, RotatingBarrierRunsDownAndUp) {
    Actor* b = Spawn("actors/t-barrier.xml", 300.0f, 300.0f);
    b->key_values->SetBoolean("is_rotating", true);
    b->key_values->SetFloat("range", 100.0f);
    Start(b);
    LaserBarrierState* s = State(b);
    Step(b);
    EXPECT_EQ(s->beams.Count(), 3);
    b->parameters.ai->OnCommand(b, "hack", "0");
    Step(b);
    EXPECT_NEAR(s->rotationSpeed, 1.0f - 6.0f * kDt, 1e-5f);
    EXPECT_EQ(s->beams.Count(), 3) << "burning while it runs down";
    for (int i = 0; i < 10; ++i) Step(b);
    EXPECT_EQ(s->rotationSpeed, 0.0f);
    EXPECT_EQ(s->beams.Count(), 0);
    b->parameters.ai->OnCommand(b, "hack", "0");
    Step(b);
    EXPECT_NEAR(s->rotationSpeed, kDt, 1e-5f);
    // The lowest beam meets the floor at the range.
    EXPECT_NEAR(hypotf(s->beams[0].hit[0], s->beams[0].hit[1]), 100.0f, 1e-2f);
}

// Limits the setting to between 1 and 3 beams: 0 becomes 1, 7 becomes 3 and 2 is kept. The barrier
// is placed after the setting is written, as the count is already fixed once Start has run.
TEST_F(Barriers, BeamCountSettingIsClamped) {
    struct Case {
        float setting;
        int beams;
    } cases[] = {{0.0f, 1}, {7.0f, 3}, {2.0f, 2}};
    for (const Case& c : cases) {
        game.settings["LASER_BARRIER_NUM_BEAMS"] = c.setting;
        Actor* b = Place();
        EXPECT_EQ(State(b)->numBeams, c.beams);
        stage->DeleteStageObject(b);
    }
}

}  // namespace
