/*
 * Tests the story player device by swapping its sequence player for one that writes each operation
 * into a global log. The fixture installs that recorder and a counting subtitle lookup before an
 * actor is spawned; a test then sets the key values, calls Start, sends commands or uses the
 * device, and compares the log with the calls it expects. The order matters: the sequence name and
 * offset are read at Start, so they have to be set between the spawn and that call. The log and
 * the other globals are shared by all tests here, so the fixture resets them each time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CivilianTestSupport.h"
#include "actors/CindervaleAIState.h"
#include "actors/StorySequencePlayer.h"
#include "ai/ActorAIStoryPlayer.h"
#include "ai/DeviceServices.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// The log is global because the factory is a plain function without arguments and cannot hand the
// fixture to the players it makes.
std::vector<std::string> g_calls;
bool g_waiting = false;
int g_lookups = 0;
// A distinct non-null address that stands for the stage's emitter. It points at an integer and not
// at a real component, so it may be compared but must not be dereferenced.
UIComp* g_emitter = reinterpret_cast<UIComp*>(&g_lookups);

// Records every operation the device asks of its player.
class RecordingStoryPlayer : public StorySequencePlayer {
public:
    // Logging the destructor lets a test see that the player was really freed, and at which point
    // among the other calls.
    ~RecordingStoryPlayer() override { g_calls.push_back("deleted"); }
    void SetSubtitleEmitter(UIComp* emitter) override {
        g_calls.push_back(emitter == g_emitter ? "SetSubtitleEmitter stage" : "SetSubtitleEmitter none");
        StorySequencePlayer::SetSubtitleEmitter(emitter);
    }
    bool LoadSequence(const char* file, const char* name) override {
        // Loading reports success without opening a file, so the sequence names in these tests
        // need not exist.
        g_calls.push_back(std::string("LoadSequence ") + file + " " + name);
        return true;
    }
    void PlayNode(bool force) override { g_calls.push_back(force ? "PlayNode true" : "PlayNode false"); }
    // The question is answered from the global but not logged, so the tests can demand that a
    // command causes exactly one logged call.
    bool IsWaiting() override { return g_waiting; }
    void SkipNode() override { g_calls.push_back("SkipNode"); }
    void StopSound() override { g_calls.push_back("StopSound"); }
    void Clear() override { g_calls.push_back("Clear"); }
    void Pause() override { g_calls.push_back("Pause"); }
    void Resume() override { g_calls.push_back("Resume"); }
};

StorySequencePlayer* MakeRecorder() { return new RecordingStoryPlayer(); }

UIComp* CountingLookup() {
    ++g_lookups;
    return g_emitter;
}

class StoryPlayers : public CivilianWorld {
protected:
    void SetUp() override {
        CivilianWorld::SetUp();
        g_calls.clear();
        g_waiting = false;
        g_lookups = 0;
        // Both hooks are installed before a test spawns its device, so the device finds the
        // recorder whenever it asks for a player.
        StorySequencePlayer::SetFactory(MakeRecorder);
        ActorAIStoryPlayer::SetSubtitleEmitterLookup(CountingLookup);
        WriteType("actors/t-story.xml", "ai=\"StoryPlayer\" renderer=\"Default\" hit_points=\"10\"");
    }
    void TearDown() override {
        // A null hook takes the recorder and the lookup out again, so they do not carry over into
        // tests that use other fixtures.
        StorySequencePlayer::SetFactory(nullptr);
        ActorAIStoryPlayer::SetSubtitleEmitterLookup(nullptr);
        CivilianWorld::TearDown();
    }
    // A story player whose key values the test sets before it starts.
    Actor* Make(const char* sequence, float zOffset = 0.0f) {
        Actor* actor = Spawn("actors/t-story.xml", 300, 300);
        // A null sequence leaves the key at the value the device declared for itself, and a zero
        // offset likewise leaves its key alone. That lets a test look at the defaults.
        if (sequence) actor->key_values->SetString("story_sequence", sequence);
        if (zOffset != 0.0f) actor->key_values->SetFloat("Z_OFFSET", zOffset);
        return actor;
    }
    void Command(Actor* actor, const char* name, const char* value) {
        actor->parameters.ai->OnCommand(actor, name, value);
    }
    bool Called(const std::string& call) const {
        for (const std::string& c : g_calls)
            if (c == call) return true;
        return false;
    }
};

// A device without a sequence holds the word "unset", which must not be taken for a name to load.
// Both keys must exist right after the spawn and carry the saved flag, before the game starts.
TEST_F(StoryPlayers, UnsetLoadsNothingAndIgnoresHack) {
    Actor* a = Make(nullptr);
    EXPECT_STREQ(a->key_values->GetString("story_sequence", ""), "unset");
    KeyValue* declared = a->key_values->Find("Z_OFFSET");
    ASSERT_NE(declared, nullptr);
    EXPECT_TRUE(declared->HasFlag(KeyValue::kFlagSaved));
    EXPECT_TRUE(a->key_values->Find("story_sequence")->HasFlag(KeyValue::kFlagSaved));
    Start(a);
    Command(a, "hack", "0");
    for (const std::string& c : g_calls) {
        EXPECT_EQ(c.find("LoadSequence"), std::string::npos) << c;
        EXPECT_EQ(c.find("PlayNode"), std::string::npos) << c;
    }
}

TEST_F(StoryPlayers, LoadsAtGameStartWithTheOffset) {
    Actor* a = Make("test_seq", 30.0f);
    EXPECT_EQ(g_lookups, 0);  // made on a loading thread in the game: no screen is touched
    EXPECT_FALSE(Called("LoadSequence screen_contents.xml test_seq"));
    Start(a);
    EXPECT_EQ(g_lookups, 1);
    EXPECT_TRUE(Called("SetSubtitleEmitter stage"));
    EXPECT_TRUE(Called("LoadSequence screen_contents.xml test_seq"));
    StorySequencePlayer* player = StoryPlayerState::Of(a)->player;
    // Only the height comes from the key value. The other two components stay zero, since the
    // offset is relative and does not hold the device's position of 300, 300.
    EXPECT_EQ(player->offset[0], 0.0f);
    EXPECT_EQ(player->offset[1], 0.0f);
    EXPECT_EQ(player->offset[2], 30.0f);
    EXPECT_EQ(player->owner.Get(), a);
}

TEST_F(StoryPlayers, BrokenOffsetTakesZero) {
    Actor* a = Make("test_seq");
    a->key_values->SetFloat("Z_OFFSET", NAN);
    Start(a);
    EXPECT_EQ(StoryPlayerState::Of(a)->player->offset[2], 0.0f);
}

// A value of zero or more plays the next node, even while the player is waiting. Minus one skips,
// but only when the player waits; with nothing waiting it does nothing. Text that is not a number,
// NaN and an empty value are ignored and do not count as zero.
TEST_F(StoryPlayers, HackPlaysOrSkips) {
    Actor* a = Make("test_seq");
    Start(a);
    struct Row {
        const char* value;
        bool waiting;
        const char* call;  // null: nothing
    } rows[] = {
        {"0", false, "PlayNode false"}, {"1", true, "PlayNode false"}, {"-1", false, nullptr}, {"-1", true, "SkipNode"},
        {"nan", true, nullptr},         {"abc", false, nullptr},       {"", false, nullptr}};
    for (const Row& row : rows) {
        g_calls.clear();
        g_waiting = row.waiting;
        Command(a, "hack", row.value);
        if (row.call) {
            ASSERT_EQ(g_calls.size(), 1u) << row.value;
            EXPECT_EQ(g_calls[0], row.call) << row.value;
        } else {
            EXPECT_TRUE(g_calls.empty()) << row.value;
        }
    }
    g_calls.clear();
    Command(a, "game_paused", "");
    Command(a, "game_unpaused", "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Pause", "Resume"}));
}

// The command is sent twice. A normal device signals its links both times and a one-timer only the
// first time, so the linked recorder gets two messages or one. The second link is a sound source,
// which is triggered instead of receiving a command.
TEST_F(StoryPlayers, ShouldSendHackSignalsTheLinks) {
    struct Row {
        bool oneTimer;
        size_t signals;
    } rows[] = {{false, 2u}, {true, 1u}};
    for (const Row& row : rows) {
        Received().clear();
        Actor* a = Make("test_seq");
        Actor* link = SpawnRecorder(400, 300);
        StageSoundSource* source = stage->CreateSoundSource(300, 300, 0, 100);
        source->SetSound("sfx/test-source");
        a->key_values->SetStageObjectReference("link_1", link);
        a->key_values->SetStageObjectReference("link_2", source);
        a->key_values->SetBoolean("is_one_timer", row.oneTimer);
        Start(a);
        Command(a, "should_send_hack", "");
        EXPECT_TRUE(source->triggered);
        Command(a, "should_send_hack", "");
        // This has to be an assert, because the lines below read the first entry and there is none
        // if no signal came.
        ASSERT_EQ(Received().size(), row.signals);
        // A value of 0 sends the sender's serial number.
        EXPECT_EQ(Received()[0].text, "hack " + std::to_string(a->serial_number));
        EXPECT_EQ(Received()[0].serial, link->serial_number);
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(link);
        stage->DeleteStageObject(source);
    }
}

std::vector<Actor*> g_collected;
void RecordCollected(Actor* target, Actor*) { g_collected.push_back(target); }

// Placed as a story device, a player's use plays the sequence's next node and, when the device is a
// mission's collect target, collects it (with or without a sequence: the sample vault's collect
// goal never completed); anyone else's use plays and collects nothing.
TEST_F(StoryPlayers, APlayersUsePlaysTheNextNodeAndCollectsACollectTarget) {
    DeviceServices services;
    services.OnCollectTargetUsed = RecordCollected;
    DeviceServices::Install(&services);
    // Only its address matters: a non-null player pointer marks the civilian as controlled by a
    // player.
    char playerRecord = 0;
    struct Case {
        const char* sequence;
        bool target;
        bool player;
        bool plays;
        bool collected;
    } cases[] = {{"test_seq", false, true, true, false}, {"test_seq", false, false, false, false},
                 {nullptr, false, true, false, false},   {"test_seq", true, true, true, true},
                 {nullptr, true, true, false, true},     {"test_seq", true, false, false, false}};
    for (const Case& c : cases) {
        Actor* device = Make(c.sequence);
        if (c.target) device->key_values->SetBoolean("is_mission_collect_target", true);
        Start(device);
        Actor* user = SpawnCivilian(340.0f, 300.0f);
        ASSERT_NE(user, nullptr);
        CindervaleAIState* us = user->GetCindervaleState();
        ASSERT_NE(us, nullptr);
        if (c.player) us->player = reinterpret_cast<CindervalePlayer*>(&playerRecord);
        g_calls.clear();
        g_collected.clear();
        device->parameters.ai->OnUsedByActor(device, user);
        // A use without a user must add nothing, so the logs compared below still hold just the
        // effects of the first use.
        device->parameters.ai->OnUsedByActor(device, nullptr);
        const std::string name = std::string(c.sequence ? c.sequence : "unset") + (c.target ? " target" : "") +
                                 (c.player ? " by a player" : " by a civilian");
        EXPECT_EQ(g_calls, c.plays ? std::vector<std::string>{"PlayNode false"} : std::vector<std::string>{}) << name;
        EXPECT_EQ(g_collected, c.collected ? std::vector<Actor*>{device} : std::vector<Actor*>{}) << name;
        us->player = nullptr;
        stage->DeleteStageObject(user);
        stage->DeleteStageObject(device);
    }
    // The services live on this test's stack, so the installed pointer is cleared before they go
    // out of scope.
    DeviceServices::Install(nullptr);
}

TEST_F(StoryPlayers, DestroyStopsClearsAndFrees) {
    Actor* a = Make("test_seq");
    Start(a);
    // Drops the calls made by the spawn and the start, so that the comparison covers only the
    // teardown. Its order counts: the sound is stopped and the sequence cleared while the player
    // still exists.
    g_calls.clear();
    a->parameters.ai->DestroyState(a);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"StopSound", "Clear", "deleted"}));
    EXPECT_EQ(a->aiState, nullptr);
}

TEST_F(StoryPlayers, AbsentPlayerLoadsNothingAndIsNeverWaiting) {
    // Without a factory the device still gets a player object, one that loads nothing and never
    // waits. The hook is removed before the actor is made so that no recorder is created. The
    // commands and the update at the end have no result to check; they only have to run through.
    StorySequencePlayer::SetFactory(nullptr);
    Actor* a = Make("test_seq");
    Start(a);
    StoryPlayerState* s = StoryPlayerState::Of(a);
    EXPECT_FALSE(s->loaded);
    EXPECT_FALSE(s->player->IsWaiting());
    Command(a, "hack", "0");
    Command(a, "hack", "-1");
    a->parameters.ai->Update(a, &a->controls, 0.1f);
}

}  // namespace
