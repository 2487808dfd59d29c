// The speech queue on a speeches file written for each test, with a fake audio service (channels
// play until the test stops them) and an injected clock: queueing, dropping, the draw, playing back
// to back, the music's lowering, default sound names and the loader's hand-over at shutdown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "missions/MetaText.h"
#include "missions/SpeechQueue.h"

namespace {

using luatest::LogCount;
using luatest::LogMark;

// What the fake audio functions record and obey. Only hold is atomic: the lists have no lock, so
// with a threaded loader a test should read them only once loading has ended.
struct SpeechAudio {
    std::vector<std::string> loaded, played;
    std::vector<vq_sound_t*> sounds;
    std::vector<int32_t> alive;
    // Each playback gets a number of its own, 10, then 11, so a stopped channel is never mistaken
    // for a later one.
    int32_t next = 10;
    std::atomic<bool> hold{false};  // the loader waits while set
};
// The audio table takes plain functions without a context argument, so they reach the current
// test's record through this pointer.
SpeechAudio* g_audio = nullptr;
uint32_t g_now = 0;
uint32_t Clock() { return g_now; }

// Runs on the loader's thread unless the queue loads inline. While hold is set it looks again
// every 5 ms, which lets a test keep a load unfinished for as long as it needs.
vq_sound_t* LoadSound(const char* name) {
    while (g_audio->hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    vq_sound_t* sound = new vq_sound_t();
    sound->name = strdup(name);
    sound->length = 2.0f;
    g_audio->loaded.push_back(name);
    g_audio->sounds.push_back(sound);
    return sound;
}
// Frees nothing on purpose: the sounds list still has the pointer, and TearDown deletes each sound
// once.
void ReleaseSound(vq_sound_t*) {}
int32_t PlaySound(vq_sound_t* sound, float, float, float) {
    g_audio->played.push_back(sound ? sound->name : "?");
    g_audio->alive.push_back(g_audio->next);
    return g_audio->next++;
}
// A channel lives until StopAll empties the list; the sound's 2 s length never ends it.
bool Alive(int32_t channel) {
    for (int32_t c : g_audio->alive)
        if (c == channel) return true;
    return false;
}
void SlideMusic(float, float) {}

// One array for each case: two variants to draw from, a node without a sound name, an array
// without nodes, and a sound path that is refused.
const char* kSpeeches =
    "  <array id=\"MissionStart\">\n"
    "    <node id=\"1\" sound=\"sfx/speeches/start-a\" subtitles=\"Go.\" />\n"
    "    <node id=\"2\" sound=\"sfx/speeches/start-b\" subtitles=\"Move.\" />\n"
    "  </array>\n"
    "  <array id=\"Plain\">\n"
    "    <node id=\"7\" subtitles=\"Nothing named.\" />\n"
    "  </array>\n"
    "  <array id=\"Empty\">\n"
    "  </array>\n"
    "  <array id=\"Remote\">\n"
    "    <node id=\"1\" sound=\"http://example.invalid/line\" subtitles=\"x\" />\n"
    "  </array>\n";

class SpeechQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        mtest::Start();
        mtest::Write("kvorn/speeches.xml", mtest::Xml(kSpeeches));
        // The whole table is copied before five of its entries are replaced, so TearDown can
        // restore it in one assignment.
        saved_ = *vq->audio;
        g_audio = &audio_;
        vq->audio->LoadSound = LoadSound;
        vq->audio->ReleaseSound = ReleaseSound;
        vq->audio->PlaySound = PlaySound;
        vq->audio->IsChannelAlive = Alive;
        vq->audio->SlideMusicVolume = SlideMusic;
        AudioManager::ResetForTests();
        g_now = 1000;
        queue_.SetClock(Clock);
        // With the inline loader a sound is loaded within Update itself, so the tests can count
        // updates without waiting for a thread.
        queue_.SetInlineLoader(true);
        queue_.Load();
        srand(3);
    }
    // The queue shuts down first, while the fake functions and g_audio are still in place for it
    // to call. Only then are the sounds freed.
    void TearDown() override {
        queue_.Shutdown(0);
        *vq->audio = saved_;
        for (vq_sound_t* s : audio_.sounds) {
            // The name came from strdup and the sound from new, so each is released in its own
            // way.
            free(s->name);
            delete s;
        }
        g_audio = nullptr;
        mtest::Finish();
    }
    void StopAll() { audio_.alive.clear(); }

    SpeechAudio audio_;
    vq_audio_api_t saved_{};
    SpeechQueue queue_;
};

TEST_F(SpeechQueueTest, ASpeechIsQueuedOnceAndNotAgainWhilePlaying) {
    LogMark();
    queue_.AddSpeech("MissionStart");
    queue_.AddSpeech("MissionStart");
    EXPECT_EQ(queue_.GetQueue().size(), 1u);
    // The count covers every request, including the second one, which added nothing to the queue.
    EXPECT_EQ(queue_.GetRequestCount("MissionStart"), 2);
    queue_.Update(0.016f);  // taken and loaded (inline)
    EXPECT_EQ(queue_.GetState(), SpeechQueue::LOADED);
    queue_.Update(0.016f);  // playing
    ASSERT_EQ(queue_.GetState(), SpeechQueue::PLAYING);
    queue_.AddSpeech("MissionStart");
    EXPECT_TRUE(queue_.GetQueue().empty());
    EXPECT_EQ(LogCount("Adding speech 'MissionStart' to queue..."), 1);
    EXPECT_EQ(LogCount("Playing speech 'MissionStart': '"), 1);
    EXPECT_EQ(audio_.played.size(), 1u);
}

// A missing array, an empty array, a refused path and a null id must not block the queue. Six
// updates are enough to get past them and play "Plain".
TEST_F(SpeechQueueTest, SpeechesWithoutAnArrayOrASoundAreDroppedAndTheNextPlays) {
    queue_.AddSpeech("Unknown");
    queue_.AddSpeech("Empty");
    queue_.AddSpeech("Remote");
    queue_.AddSpeech(nullptr);
    queue_.AddSpeech("Plain");
    LogMark();
    for (int i = 0; i < 6; ++i) queue_.Update(0.016f);
    EXPECT_EQ(LogCount("Script path 'http://example.invalid/line' refused."), 1);
    // The default name: the speech id and the node id.
    EXPECT_EQ(audio_.loaded, std::vector<std::string>{"sfx/speeches/Plain-7"});
    EXPECT_EQ(audio_.played, std::vector<std::string>{"sfx/speeches/Plain-7"});
}

TEST_F(SpeechQueueTest, TwoSpeechesPlayBackToBackAndTheMusicIsLoweredMeanwhile) {
    queue_.AddSpeech("Plain");
    queue_.AddSpeech("MissionStart");
    queue_.Update(0.016f);
    queue_.Update(0.016f);
    ASSERT_EQ(audio_.played.size(), 1u);
    EXPECT_EQ(queue_.GetStartTime(), 1000u);
    EXPECT_NEAR(AudioManager::GetSuppressionFactor(), 0.75f, 1e-6f);
    // 2 s of sound + 1 s.
    AudioManager::Update(2.95f);
    // After 2.95 s the 3 s are not quite over; 0.1 s more makes 3.05 s and ends the lowering. The
    // channel is still alive at that point, so the music follows the sound's length and not the
    // channel.
    EXPECT_TRUE(AudioManager::IsSuppressionActive());
    AudioManager::Update(0.1f);
    EXPECT_FALSE(AudioManager::IsSuppressionActive());
    for (int i = 0; i < 5; ++i) queue_.Update(0.016f);
    EXPECT_EQ(audio_.played.size(), 1u) << "the second waits for the first's channel";
    // The clock moves before the channel stops, so the end time is that of the update that notices
    // the silence.
    g_now = 3000;
    StopAll();
    queue_.Update(0.016f);  // the first ends
    EXPECT_EQ(queue_.GetEndTime(), 3000u);
    EXPECT_EQ(queue_.GetState(), SpeechQueue::IDLE);
    queue_.Update(0.016f);  // the next is taken and loaded
    queue_.Update(0.016f);  // and plays
    ASSERT_EQ(audio_.played.size(), 2u);
    // Compares just the 19 characters of "sfx/speeches/start-", because either variant may be
    // drawn.
    EXPECT_EQ(audio_.played[1].compare(0, 19, "sfx/speeches/start-"), 0);
}

TEST_F(SpeechQueueTest, TheProbabilityDecidesOverSeededDraws) {
    // For 0.6 the allowed 0.015 either way is about three standard deviations of 10000 draws
    // (0.0049 each). A probability of 1 must succeed every time, while 0 may let through at most
    // 10 requests.
    const struct {
        float probability;
        double low, high;
    } cases[] = {{0.6f, 0.585, 0.615}, {1.0f, 1.0, 1.0}, {0.0f, 0.0, 0.001}};
    int n = 0;
    for (const auto& c : cases) {
        // A new id for each case, S0 to S2, keeps the counts apart.
        std::string id = "S" + std::to_string(n++);
        // The seed has to be set before Load, which takes the queue's own seed from it.
        srand(1);
        queue_.Load();  // seeds the queue's draws
        for (int i = 0; i < 10000; ++i) queue_.AddSpeechWithProbability(id.c_str(), c.probability);
        double share = queue_.GetRequestCount(id.c_str()) / 10000.0;
        EXPECT_GE(share, c.low) << c.probability;
        EXPECT_LE(share, c.high) << c.probability;
    }
}

// A seeded run asks for the same speeches and plays the same variants however many draws the rest
// of the game makes in between (their count follows the frames a run takes).
TEST_F(SpeechQueueTest, OtherDrawsBetweenRequestsChangeNeitherTheRequestsNorTheVariants) {
    struct Outcome {
        std::vector<int> asked;
        std::vector<std::string> played;
    };
    // Plays 40 rounds from the same seed, with a chosen amount of foreign rand() calls mixed in.
    // Both runs share one queue and one record, so the tag keeps their request counts apart.
    auto run = [this](const char* tag, int other_draws) {
        Outcome out;
        srand(11);
        queue_.Load();
        size_t played_before = audio_.played.size();
        for (int i = 0; i < 40; ++i) {
            // The amount changes from round to round: with other_draws at 3 it is 0, 3, 6, 9, 12
            // and then 0 again.
            for (int k = 0; k < other_draws * (i % 5); ++k) (void)rand();
            std::string id = tag + std::to_string(i);
            queue_.AddSpeechWithProbability(id.c_str(), 0.5f);
            out.asked.push_back(queue_.GetRequestCount(id.c_str()));
            for (int k = 0; k < other_draws; ++k) (void)rand();
            queue_.AddSpeech("MissionStart");
            size_t before = audio_.played.size();
            // The tagged speech may be queued ahead of "MissionStart" and has no array, so it
            // takes updates to drop it first. The limit of 8 keeps a stuck queue from looping
            // forever.
            for (int u = 0; u < 8 && audio_.played.size() == before; ++u) queue_.Update(0.016f);
            StopAll();
            queue_.Update(0.016f);  // ended
        }
        // The record still holds the earlier run's sounds, so only those added since the start of
        // this run are taken.
        out.played.assign(audio_.played.begin() + (long)played_before, audio_.played.end());
        return out;
    };
    Outcome quiet = run("Quiet", 0);
    Outcome busy = run("Busy", 3);
    ASSERT_EQ(quiet.played.size(), 40u);
    EXPECT_EQ(quiet.asked, busy.asked);
    EXPECT_EQ(quiet.played, busy.played);
    // Both variants come up: the draws are not stuck.
    EXPECT_NE(std::count(quiet.played.begin(), quiet.played.end(), "sfx/speeches/start-a"), 0);
    EXPECT_NE(std::count(quiet.played.begin(), quiet.played.end(), "sfx/speeches/start-b"), 0);
}

TEST_F(SpeechQueueTest, ManyRequestsAFrameQueueEachSpeechOnce) {
    for (int i = 0; i < 1000; ++i) queue_.AddSpeech(i % 2 ? "MissionStart" : "Plain");
    EXPECT_EQ(queue_.GetQueue().size(), 2u);
}

// The loader thread writes the sound and then the state: shutdown waits for it, and a loader that
// does not finish is reported and the queue left to it.
TEST_F(SpeechQueueTest, ShutdownWaitsForTheLoaderOrLeavesTheQueueToIt) {
    // Made with new because a queue whose loader outlasts the shutdown must stay in memory for
    // that thread to write to.
    SpeechQueue* threaded = new SpeechQueue();
    threaded->SetClock(Clock);
    threaded->Load();
    threaded->AddSpeech("Plain");
    // Set before the update that starts the loader, so the LOADING state below cannot be missed by
    // a fast load.
    audio_.hold = true;
    threaded->Update(0.016f);
    EXPECT_EQ(threaded->GetState(), SpeechQueue::LOADING);
    LogMark();
    // The wait runs out because hold is still set.
    threaded->Shutdown(2);
    EXPECT_EQ(LogCount("KvornSpeech still running at shutdown; speech queue left."), 1);
    audio_.hold = false;
    // Waits up to 200 times 5 ms, one second. The loader writes the state last, so once it reads
    // LOADED the queue can be deleted.
    for (int i = 0; i < 200 && threaded->GetState() == SpeechQueue::LOADING; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(threaded->GetState(), SpeechQueue::LOADED);
    delete threaded;

    SpeechQueue waited;
    waited.SetClock(Clock);
    waited.Load();
    waited.AddSpeech("Plain");
    audio_.hold = true;
    waited.Update(0.016f);
    // Lets the loader go after 150 ms, from a second thread, because this one is blocked in
    // Shutdown by then.
    std::thread release([this]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        audio_.hold = false;
    });
    LogMark();
    waited.Shutdown(20);
    // The thread must be joined before it goes out of scope: destroying a joinable std::thread
    // ends the program.
    release.join();
    EXPECT_EQ(LogCount("KvornSpeech still running"), 0);
    // The sound was loaded but never played: a completed shutdown leaves the queue idle.
    EXPECT_EQ(waited.GetState(), SpeechQueue::IDLE);
}

}  // namespace

namespace {

// The shipped speeches: each of the game's requests has two variants whose sounds are in the data.
TEST(ShippedSpeeches, EverySpeechTheGameAsksForHasTwoVariantsWithSounds) {
    mtest::Start();
    mtest::CopyShipped("kvorn/speeches.xml");
    DMDatabase* db = DataManager::GetDatabase(MetaText::DataPath("kvorn/speeches.xml").c_str());
    ASSERT_NE(db, nullptr);
    for (const char* id :
         {"MissionStart", "MissionOverSuccess", "MissionOverFailed", "EnteringMetagame", "CollectibleFound",
          "InstallCyberware", "WeaponUpgraded", "MapMedalsAdded", "NewEnhancement", "NewWeapon", "NewAbility"}) {
        DMArray* array = db->GetArray(id);
        ASSERT_NE(array, nullptr) << id;
        EXPECT_EQ(array->GetNumberOfNodes(), 2) << id;
        for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
            // The file name follows the default sound name, speech id and node id: node 1 of
            // "MissionStart" needs MissionStart-1.wav. Only its being readable is checked, not its
            // content.
            std::string file = std::string(VQ_SOURCE_DIR) + "/data/base/sfx/speeches/" + id + "-" +
                               array->GetNodeByIndex(i)->id + ".wav";
            EXPECT_EQ(access(file.c_str(), R_OK), 0) << file;
        }
    }
    mtest::Finish();
}

}  // namespace
