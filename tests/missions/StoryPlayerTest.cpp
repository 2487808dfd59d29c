// The story devices' sequence player on sequences written for each test: node order, repeats,
// go-to's, automatic play, skipping, the texts' wrapping and fade, and where the texts go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "graphics/Bitmaps.h"
#include "missions/StoryPlayer.h"
#include "ui/components/UICompEmitter.h"

namespace {

using luatest::LogCount;
using luatest::LogMark;

// Channels and sounds of the fake audio service: every sound is 1.5 s long; channels play until
// the test stops them.
struct FakeAudio {
    std::vector<std::string> calls;
    std::vector<vq_sound_t*> sounds;
    int32_t next_channel = 100;
    std::vector<int32_t> alive;
    float music_slide = -1.0f;
};
FakeAudio* g_audio = nullptr;

vq_sound_t* FakeLoadSound(const char* name) {
    vq_sound_t* sound = new vq_sound_t();
    sound->name = strdup(name);
    sound->length = 1.5f;
    g_audio->sounds.push_back(sound);
    return sound;
}
void FakeReleaseSound(vq_sound_t* sound) { g_audio->calls.push_back(std::string("release ") + sound->name); }
int32_t FakePlaySound(vq_sound_t* sound, float, float, float) {
    g_audio->calls.push_back(std::string("play ") + (sound ? sound->name : "?"));
    g_audio->alive.push_back(g_audio->next_channel);
    return g_audio->next_channel++;
}
bool FakeAlive(int32_t channel) {
    for (int32_t c : g_audio->alive)
        if (c == channel) return true;
    return false;
}
void FakeStop(int32_t channel) {
    g_audio->calls.push_back("stop " + std::to_string(channel));
    for (size_t i = 0; i < g_audio->alive.size(); ++i)
        if (g_audio->alive[i] == channel) g_audio->alive.erase(g_audio->alive.begin() + (long)i);
}
void FakePaused(int32_t channel, bool paused) {
    g_audio->calls.push_back((paused ? "pause " : "resume ") + std::to_string(channel));
}
void FakeSlideMusic(float volume, float) { g_audio->music_slide = volume; }

std::vector<std::string> g_commands;
class RecordingAI : public ActorAI {
public:
    RecordingAI() : ActorAI("StoryTestRecorder") {}
    void OnCommand(Actor*, const char* name, const char*) override { g_commands.push_back(name); }
};

FloatingText g_floating[8];
int g_floatingCount = 0;
FloatingText* RecordFloating(const char*, const char*) {
    FloatingText* t = &g_floating[g_floatingCount++ % 8];
    *t = FloatingText{};
    return t;
}

// A node's attributes and a variant "text_1/sound_1/image_1" unless `variants` is false.
std::string Node(const std::string& id, const std::string& attributes, bool variants = true) {
    std::string v = variants ? " text_1=\"Line " + id + "\" sound_1=\"sfx/story/" + id + "\" image_1=\"\"" : "";
    return "    <node id=\"" + id + "\" " + attributes + v + " />\n";
}

class StoryPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = mtest::Start();
        saved_ = *vq->audio;
        g_audio = &audio_;
        vq->audio->LoadSound = FakeLoadSound;
        vq->audio->ReleaseSound = FakeReleaseSound;
        vq->audio->PlaySound = FakePlaySound;
        vq->audio->IsChannelAlive = FakeAlive;
        vq->audio->StopChannel = FakeStop;
        vq->audio->SetChannelPaused = FakePaused;
        vq->audio->SlideMusicVolume = FakeSlideMusic;
        AudioManager::ResetForTests();
        srand(7);
        g_commands.clear();
    }
    void TearDown() override {
        delete player_;
        player_ = nullptr;
        *vq->audio = saved_;
        for (vq_sound_t* s : audio_.sounds) {
            free(s->name);
            delete s;
        }
        g_audio = nullptr;
        ParticleSystem_SetTextParticleSpawner(nullptr);
        mtest::Finish();
    }
    // A player of the sequence "S" made of these nodes, speaking into the test's emitter.
    StoryPlayer& Load(const std::string& nodes) {
        WriteStory(nodes);
        player_ = new StoryPlayer();
        player_->SetSubtitleEmitter(&emitter_);
        EXPECT_TRUE(player_->LoadSequence("screen_contents.xml", "S"));
        return *player_;
    }
    // The data manager keeps a file it read: a new text is read afresh.
    void WriteStory(const std::string& nodes) {
        mtest::Write("screen_contents.xml", mtest::Xml("  <array id=\"S\">\n" + nodes + "  </array>\n"));
        DataManager::ReleaseDatabaseByPath((folder_ + "/screen_contents.xml").c_str());
    }
    std::string Played() const {
        std::string out;
        for (const std::string& c : audio_.calls)
            if (c.compare(0, 5, "play ") == 0) out += c.substr(5 + strlen("sfx/story/")) + " ";
        return out;
    }
    // The node's time runs out (its channel stops too).
    void RunOut(StoryPlayer& p, float seconds) {
        audio_.alive.clear();
        for (float t = 0; t < seconds; t += 0.05f) p.Update(0.05f);
    }

    std::string folder_;
    FakeAudio audio_;
    vq_audio_api_t saved_{};
    UICompEmitter emitter_;
    StoryPlayer* player_ = nullptr;
};

TEST_F(StoryPlayerTest, AnUnknownSequenceIsReportedAndTheEmptyPlayerPlaysNothing) {
    WriteStory(Node("a", ""));
    StoryPlayer p;
    p.SetSubtitleEmitter(&emitter_);
    LogMark();
    EXPECT_FALSE(p.LoadSequence("screen_contents.xml", "NOPE"));
    EXPECT_EQ(LogCount("There's no story sequence with name NOPE"), 1);
    EXPECT_TRUE(p.nodes.empty());
    p.PlayNode(false);
    p.PlayNode(true);
    EXPECT_FALSE(p.IsWaiting());
    EXPECT_TRUE(audio_.calls.empty());
}

// The sample rescue mission's story device holds the shipped "SAMPLE_BRIEFING": its first use
// plays the dispatcher's node, with one of that node's voices.
TEST_F(StoryPlayerTest, TheShippedBriefingPlaysItsFirstNodeOnTheFirstUse) {
    mtest::CopyShipped("screen_contents.xml");
    DataManager::ReleaseDatabaseByPath((folder_ + "/screen_contents.xml").c_str());
    StoryPlayer p;
    p.SetSubtitleEmitter(&emitter_);
    ASSERT_TRUE(p.LoadSequence("screen_contents.xml", "SAMPLE_BRIEFING"));
    ASSERT_EQ(p.nodes.size(), 2u);
    p.PlayNode(false);
    ASSERT_NE(p.previous, nullptr);
    EXPECT_EQ(p.previous->id, "contact") << "the node played";
    EXPECT_TRUE(p.IsWaiting());
    std::string played;
    for (const std::string& c : audio_.calls)
        if (c.compare(0, 5, "play ") == 0) played += c.substr(5) + " ";
    EXPECT_TRUE(played == "sfx/speeches/MissionStart-1 " || played == "sfx/speeches/MissionStart-2 ") << played;
}

// A variant's picture is a reference of the player's own: every picture it gives back it took by a
// load (a get counts once per picture, so giving that back took the reference of a screen that
// holds the same picture: the briefing's voices share the loading screen's picture).
int g_picture_loads = 0, g_picture_gets = 0, g_picture_releases = 0;
vq_bitmap_t g_picture{};
vq_bitmap_t* CountLoad(const char*, int32_t) { return ++g_picture_loads, &g_picture; }
vq_bitmap_t* CountGet(const char*, int32_t) { return ++g_picture_gets, &g_picture; }
void CountRelease(vq_bitmap_t*) { ++g_picture_releases; }

TEST_F(StoryPlayerTest, TheVariantsPicturesAreReferencesOfTheirOwn) {
    mtest::CopyShipped("screen_contents.xml");
    DataManager::ReleaseDatabaseByPath((folder_ + "/screen_contents.xml").c_str());
    const vq_graphics_api_t saved = *vq->graphics;
    vq->graphics->LoadBitmap = CountLoad;
    vq->graphics->GetBitmapWithCacheMode = CountGet;
    vq->graphics->ReleaseBitmap = CountRelease;
    g_picture_loads = g_picture_gets = g_picture_releases = 0;
    {
        StoryPlayer p;
        ASSERT_TRUE(p.LoadSequence("screen_contents.xml", "SAMPLE_BRIEFING"));
        ASSERT_EQ(p.nodes[0]->variants.size(), 2u);
        EXPECT_EQ(p.nodes[0]->variants[1].image, &g_picture);
        ASSERT_TRUE(p.LoadSequence("screen_contents.xml", "SAMPLE_BRIEFING"));
    }
    *vq->graphics = saved;
    EXPECT_EQ(g_picture_gets, 0);
    EXPECT_GE(g_picture_loads, 4);
    EXPECT_EQ(g_picture_releases, g_picture_loads);
}

// Each row: the nodes, then the names the plays speak, one play per completed node time.
struct OrderCase {
    const char* name;
    std::string nodes;
    int plays;
    const char* expected;
    bool finished;
};

TEST_F(StoryPlayerTest, NodesPlayInOrderWithRepeatsGoTosAndTheEnd) {
    const OrderCase cases[] = {
        {"repeats 2 plays node 0 twice", Node("a", "repeats=\"2\"") + Node("b", ""), 3, "a a b ", true},
        {"one node finishes", Node("a", ""), 3, "a ", true},
        // The index goes on from the target's own go-to (none: -1, so the start comes next).
        {"a go-to jumps", Node("a", "") + Node("b", "go_to_nodes=\"2\"") + Node("c", "") + Node("d", ""), 4, "a c a c ",
         false},
        // The jump's target names a node outside the list: the sequence ends there instead of reading
        // past the list.
        {"a go-to whose target's own go-to lies outside finishes",
         Node("a", "go_to_nodes=\"1\"") + Node("b", "go_to_nodes=\"9\"") + Node("c", ""), 4, "b ", true},
        {"repeats -5 is played out already", Node("a", "repeats=\"-5\"") + Node("b", ""), 3, "b ", true},
    };
    for (const OrderCase& c : cases) {
        audio_.calls.clear();
        StoryPlayer& p = Load(c.nodes);
        for (int i = 0; i < c.plays; ++i) {
            p.PlayNode(false);
            RunOut(p, 5.0f);
        }
        EXPECT_EQ(Played(), c.expected) << c.name;
        EXPECT_EQ(p.finished, c.finished) << c.name;
        EXPECT_TRUE(p.current == nullptr || p.current->id.size() == 1) << c.name;
        delete player_;
        player_ = nullptr;
    }
}

TEST_F(StoryPlayerTest, AFinishedSequencePlaysOnlyWhenForcedAndANodeWithoutVariantsNever) {
    StoryPlayer& p = Load(Node("a", ""));
    p.PlayNode(false);
    RunOut(p, 5.0f);
    ASSERT_TRUE(p.finished);
    p.PlayNode(false);
    EXPECT_EQ(Played(), "a ");
    p.PlayNode(true);
    EXPECT_EQ(Played(), "a a ");
    delete player_;
    player_ = nullptr;

    audio_.calls.clear();
    StoryPlayer& bare = Load(Node("a", "", false) + Node("b", ""));
    EXPECT_EQ(bare.current, bare.nodes[0]);
    bare.PlayNode(false);
    EXPECT_FALSE(bare.IsWaiting());
    EXPECT_EQ(Played(), "");
}

TEST_F(StoryPlayerTest, AutoPlayPlaysTheWholeSequenceEachNodeAfterItsTime) {
    StoryPlayer& p = Load(Node("a", "auto_play=\"1\" extra_time=\"0.5\"") + Node("b", "auto_play=\"true\"") +
                          Node("c", "auto_play=\"1\""));
    p.PlayNode(false);
    EXPECT_EQ(Played(), "a ");
    // a: 1.5 s of sound + 0.2 + 0.5 extra.
    EXPECT_NEAR(p.timer, 2.2f, 1e-4f);
    float t = 0;
    while (Played() == "a " && t < 10) {
        p.Update(0.01f);
        t += 0.01f;
    }
    EXPECT_NEAR(t, 2.2f, 0.02f);
    EXPECT_EQ(Played(), "a b ");
    t = 0;
    while (Played() == "a b " && t < 10) {
        p.Update(0.01f);
        t += 0.01f;
    }
    EXPECT_NEAR(t, 1.7f, 0.02f);
    EXPECT_EQ(Played(), "a b c ");
}

TEST_F(StoryPlayerTest, ASkipWhileWaitingStopsTheVoiceAndRestartsAtNodeZero) {
    StoryPlayer& p = Load(Node("a", "") + Node("b", "") + Node("c", ""));
    p.PlayNode(false);
    RunOut(p, 5.0f);
    p.PlayNode(false);
    ASSERT_TRUE(p.IsWaiting());
    ASSERT_EQ(p.current_index, 2);
    p.SkipNode();
    EXPECT_FALSE(p.IsWaiting());
    EXPECT_EQ(p.current, p.nodes[0]);
    EXPECT_EQ(p.current_index, 0);
    EXPECT_NE(std::find(audio_.calls.begin(), audio_.calls.end(), "stop 101"), audio_.calls.end());
    EXPECT_NEAR(AudioManager::GetSuppressionFactor(), 0.14f, 1e-6f);
    p.PlayNode(false);
    EXPECT_EQ(Played(), "a b a ");
}

TEST_F(StoryPlayerTest, PlayingLowersTheMusicForTheNodesTimeLessHalfASecond) {
    StoryPlayer& p = Load(Node("a", ""));
    p.PlayNode(false);
    EXPECT_TRUE(AudioManager::IsSuppressionActive());
    EXPECT_NEAR(AudioManager::GetSuppressionFactor(), 0.07f, 1e-6f);
    EXPECT_NEAR(audio_.music_slide, AudioManager::GetMusicVolume() * 0.07f, 1e-6f);
    // 1.7 s of node time: the music comes back after 1.2 s.
    AudioManager::Update(1.15f);
    EXPECT_TRUE(AudioManager::IsSuppressionActive());
    AudioManager::Update(0.1f);
    EXPECT_FALSE(AudioManager::IsSuppressionActive());
}

TEST_F(StoryPlayerTest, TextsWrapPastFiftyFiveCharacters) {
    const std::string s55(55, 'x');
    const std::string words60 = "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff ggg";
    const struct {
        std::string in, out;
    } cases[] = {
        {s55, s55},
        {"short  with  doubled  spaces", "short  with  doubled  spaces"},
        {words60, "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff\nggg"},
        {"  " + std::string(80, 'w') + "  end ", std::string(80, 'w') + "\nend"},
    };
    for (const auto& c : cases) EXPECT_EQ(StoryPlayer::WrapText(c.in), c.out) << c.in;
}

TEST_F(StoryPlayerTest, TheTextsFadeInHoldAndFadeOut) {
    const float cases[][2] = {{0.0f, 0.0f},       {0.02f, 0.5f}, {0.5f, 1.0f},
                              {0.7792308f, 0.5f}, {0.9f, 0.0f},  {1.0f, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(StoryPlayer::FadeAlpha(c[0]), c[1], 1e-4f) << c[0];
}

TEST_F(StoryPlayerTest, TheTextGoesToTheSubtitleEmitterOrFloatsOverTheOwner) {
    // With an emitter: a text particle of the emitter for 1.3 x the node time.
    emitter_.pool.Allocate(16);
    StoryPlayer& p = Load(Node("a", "") + Node("b", ""));
    EXPECT_EQ(emitter_.pool.live_count, 0);
    p.PlayNode(false);
    EXPECT_EQ(emitter_.pool.live_count, 1);
    delete player_;
    player_ = nullptr;

    // Without one: a floating text over the owner, raised by the offset, in the story colour.
    ParticleSystem_SetTextParticleSpawner(RecordFloating);
    g_floatingCount = 0;
    ActorType type("actors/story-device.xml");
    RecordingAI ai;
    Actor actor;
    actor.serial_number = 5;
    actor.type = &type;
    actor.parameters.ai = &ai;
    WriteStory(Node("a", "send_hack_on_start=\"1\" send_hack_on_end=\"1\""));
    StoryPlayer owned;
    owned.SetOwner(&actor);
    owned.offset[2] = 30.0f;
    ASSERT_TRUE(owned.LoadSequence("screen_contents.xml", "S"));
    owned.PlayNode(false);
    ASSERT_EQ(g_floatingCount, 1);
    EXPECT_EQ(g_floating[0].text, "Line a");
    EXPECT_NEAR(g_floating[0].life, 1.3f * 1.7f, 1e-4f);
    EXPECT_NEAR(g_floating[0].colour[1], 0.36f, 1e-6f);
    EXPECT_EQ(g_floating[0].alpha_key_count, 5);
    EXPECT_EQ(g_commands, std::vector<std::string>{"should_send_hack"});
    for (int i = 0; i < 40; ++i) owned.Update(0.05f);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"should_send_hack", "should_send_hack"}));
    actor.parameters.ai = nullptr;
    actor.type = nullptr;
}

TEST_F(StoryPlayerTest, PauseAndResumeFollowTheVoice) {
    StoryPlayer& p = Load(Node("a", ""));
    p.PlayNode(false);
    p.Pause();
    const float left = p.timer;
    p.Update(0.5f);
    EXPECT_EQ(p.timer, left) << "the node's time waits while paused";
    p.Resume();
    p.Update(0.5f);
    EXPECT_NEAR(p.timer, left - 0.5f, 1e-5f);
    EXPECT_EQ(audio_.calls[1], "pause 100");
    EXPECT_EQ(audio_.calls[2], "resume 100");
}

// Bad files: the player answers the defaults and reports, never crashes.
TEST_F(StoryPlayerTest, BadNodeValuesTakeTheDefaults) {
    std::string long_text(20000, 'q');
    StoryPlayer& p = Load(Node("a", "repeats=\"1e9\" extra_time=\"nan\" go_to_nodes=\"-7\"") +
                          "    <node id=\"b\" text_1=\"" + long_text + "\" sound_1=\"\" image_1=\"\" />\n");
    ASSERT_EQ(p.nodes.size(), 2u);
    EXPECT_EQ(p.nodes[0]->extra_time, 0.0f);
    EXPECT_GE(p.nodes[0]->repeats, 0);
    EXPECT_LE(p.nodes[0]->repeats, 1000);
    p.PlayNode(false);
    EXPECT_TRUE(p.IsWaiting());
    RunOut(p, 5.0f);
    p.PlayNode(false);
    EXPECT_NEAR(p.timer, 3.2f, 1e-4f) << "no sound: 3 s";
    delete player_;
    player_ = nullptr;

    // A text past what the data reader takes: the file is refused, the player stays empty.
    std::string huge(1 << 20, 'q');
    WriteStory("    <node id=\"a\" text_1=\"" + huge + "\" sound_1=\"\" image_1=\"\" />\n");
    StoryPlayer empty;
    empty.SetSubtitleEmitter(&emitter_);
    LogMark();
    EXPECT_FALSE(empty.LoadSequence("screen_contents.xml", "S"));
    EXPECT_EQ(LogCount("There's no story sequence with name S"), 1);
    empty.PlayNode(true);
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_FALSE(empty.IsWaiting());
}

}  // namespace
