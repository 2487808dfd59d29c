/*
 * Checks when and how profile saves reach the disk: joined within a delay, written inline,
 * refused, failed, or flushed at shutdown. The fixture prepares an empty profile folder, starts
 * the managers and lets the saver settle; a test then changes the active profile, saves, and reads
 * the files back. With NO_MULTITHREADED_SAVING the files can be read as soon as the save returns;
 * otherwise the test must first wait for the saver or shut down. FolderWatch counts the files
 * renamed into place, and g_shutdown is the flag that the saver's shutdown query reads.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "../script/LuaTestSupport.h"
#include "../support/ThreadActivity.h"
#include "FrameworkTestSupport.h"
#include "audio/AudioManager.h"
#include "core/Threading.h"
#include "data/SaveScrambler.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "script/LuaManager.h"
#include "stage/GameInterfaces.h"

namespace {

using fwtest::HostFileExists;
using fwtest::ReadHostFile;
using fwtest::UserPath;
using luatest::LogContains;
using luatest::LogMark;

// Counts the files renamed into a folder (a replaced file arrives by rename), by name.
class FolderWatch {
public:
    // The folder must already exist, or the watch is not added and the counts stay at zero; SetUp
    // creates it for that reason.
    explicit FolderWatch(const std::string& folder) {
        // Without IN_NONBLOCK the last read in Drain would block once the queue is empty.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Only a rename into the folder counts as an arrival, so a file written in place under its
        // final name would not be seen.
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_DELETE);
    }
    ~FolderWatch() { close(fd_); }
    // Moves the queued events into the two maps and returns when read has nothing more to give.
    // Arrived and Reset both call it first, so they work on everything that has happened up to
    // then.
    void Drain() {
        // The bytes are read through inotify_event pointers, so the buffer needs that type's
        // alignment.
        alignas(struct inotify_event) char buffer[8192];
        for (;;) {
            ssize_t n = read(fd_, buffer, sizeof(buffer));
            if (n <= 0) return;
            for (char* p = buffer; p < buffer + n;) {
                struct inotify_event* e = (struct inotify_event*)p;
                // An event without a name concerns the watched folder itself and is skipped.
                if (e->len > 0) (e->mask & IN_MOVED_TO ? arrived_ : deleted_)[e->name]++;
                // Records vary in length: a header, then len bytes of zero-padded name. For
                // "0.xml" that is 16 + 16, so the next record starts 32 bytes on.
                p += sizeof(struct inotify_event) + e->len;
            }
        }
    }
    // Counts since construction or the last Reset; a name that never arrived gives 0.
    int Arrived(const std::string& name) {
        Drain();
        return arrived_[name];
    }
    // Draining before clearing keeps events that are already queued from being counted in the next
    // step.
    void Reset() {
        Drain();
        arrived_.clear();
        deleted_.clear();
    }

private:
    int fd_;
    std::map<std::string, int> arrived_, deleted_;
};

// Stands in for the running game; its defaults, mode 0 and no mod level, are the state in which
// saves go through.
class FakeGame : public CindervaleGameInterface {
public:
    int32_t GetGameMode() override { return mode; }
    bool IsPlayingModLevel() override { return mod_level; }
    int32_t mode = 0;
    bool mod_level = false;
};

// Atomic because the saver may ask from its own thread while the test sets it.
std::atomic<bool> g_shutdown{false};
bool TestShutdown() { return g_shutdown; }

class ProfileSavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        mkdir(UserPath("profiles").c_str(), 0700);
        // The flag is global and outlives each test, so a true left by the one before must be
        // cleared.
        g_shutdown = false;
    }
    void TearDown() override {
        // The game object is a local of the test body and is already gone here, so the pointer is
        // dropped before Finish runs.
        g_cindervale_game = nullptr;
        fwtest::Finish();
    }
    void Start(const char* features) {
        fwtest::StartManagers(features);
        // Anything the start itself queued is finished here, so a test's counts begin from rest.
        ProfileSaver::WaitUntilIdle();
    }
    Profile* Active() { return ProfileManager::GetActiveProfile(); }
    // Saves everything now and waits for the saver.
    void SaveAndWait() {
        ProfileManager::SaveAllProfiles();
        ProfileSaver::WaitUntilIdle();
    }
};

TEST_F(ProfileSavingTest, ThreeSavesWithinTheDelayReplaceTheFileOnceWithTheThirdsData) {
    Start("A");
    // Puts a first 0.xml on disk, so that the later replacement has a file to keep as the .bak.
    SaveAndWait();
    // Opened after the first save, so that save's renames are not in the counts.
    FolderWatch watch(UserPath("profiles"));
    for (const char* value : {"first", "second", "third"}) {
        Active()->SetValue("A", "b", "v", value);
        ProfileManager::SaveAllProfiles();
    }
    ProfileSaver::WaitUntilIdle();
    EXPECT_EQ(watch.Arrived("0.xml"), 1);
    std::string text = ReadHostFile(UserPath("profiles/0.xml"));
    EXPECT_NE(text.find("v=\"third\""), std::string::npos);
    // The replaced file is kept whole beside it.
    EXPECT_EQ(watch.Arrived("0.xml.bak"), 1);
    // The .bak must be the file of the first save, made before any of the three values was set.
    EXPECT_EQ(ReadHostFile(UserPath("profiles/0.xml.bak")).find("third"), std::string::npos);
}

TEST_F(ProfileSavingTest, SmallVolumeChangesDoNotRewriteTheIndex) {
    Start("NO_MULTITHREADED_SAVING");
    AudioManager::SetSoundVolume(0.75f);
    SaveAndWait();
    FolderWatch watch(UserPath("profiles"));
    struct Step {
        float sound;
        bool written;
    };
    // The index is rewritten when the volume has moved far enough from the value last written, not
    // from the value last set. Starting at 0.75, the step to 0.79 is 0.04 away and is skipped;
    // 0.81 is only 0.02 from 0.79 but 0.06 from the written 0.75, so it is written. The second 0.0
    // equals what is stored and writes nothing.
    const Step steps[] = {{0.79f, false}, {0.81f, true}, {0.3f, true}, {0.0f, true}, {0.0f, false}};
    for (const Step& step : steps) {
        // Clears the previous step's arrivals, so each step expects exactly one rename or none.
        watch.Reset();
        AudioManager::SetSoundVolume(step.sound);
        ProfileManager::SaveAllProfiles();
        EXPECT_EQ(watch.Arrived("index.xml"), step.written ? 1 : 0) << step.sound;
    }
}

// A refused save returns 0, logs its reason and creates no file. Each condition is tried alone,
// then both are lifted and the same call returns 1.
TEST_F(ProfileSavingTest, SavesAreRefusedDuringModLevelsAndTheAutoplayer) {
    Start("NO_MULTITHREADED_SAVING");
    FakeGame game;
    g_cindervale_game = &game;
    game.mod_level = true;
    LogMark();
    EXPECT_EQ(ProfileManager::SaveAllProfiles(), 0);
    EXPECT_TRUE(LogContains("Not saving profiles because playing a mod level."));
    // Start alone does not write the slot file, so its absence shows that the refusal held.
    EXPECT_FALSE(HostFileExists(UserPath("profiles/0.xml")));
    game.mod_level = false;
    game.mode = 2;
    EXPECT_EQ(ProfileManager::SaveAllProfiles(), 0);
    EXPECT_TRUE(LogContains("Not saving profiles because the autoplayer is playing."));
    EXPECT_FALSE(HostFileExists(UserPath("profiles/0.xml")));
    game.mode = 0;
    EXPECT_EQ(ProfileManager::SaveAllProfiles(), 1);
    EXPECT_TRUE(HostFileExists(UserPath("profiles/0.xml")));
}

TEST_F(ProfileSavingTest, NothingChangedMeansNothingWritten) {
    Start("A");
    SaveAndWait();
    // Read once the first save has settled; an unchanged profile must leave the count as it is.
    uint64_t writes = ProfileSaver::GetWriteCount();
    LogMark();
    SaveAndWait();
    EXPECT_TRUE(LogContains("No changes in profiles since last save."));
    EXPECT_EQ(ProfileSaver::GetWriteCount(), writes);
}

TEST_F(ProfileSavingTest, InlineSavesWritePlainAtOnce) {
    Start("NO_MULTITHREADED_SAVING");
    // Scrambling is switched on to show that the inline path ignores it: the file still begins
    // with "<?xml".
    FeatureManager::SetScrambledSaves(true);
    LogMark();
    ProfileManager::SaveAllProfiles();
    EXPECT_TRUE(LogContains("Profile DB user://profiles/0.xml saving took"));
    EXPECT_EQ(ReadHostFile(UserPath("profiles/0.xml")).compare(0, 5, "<?xml"), 0);
    // Read without a wait, since an inline save leaves nothing queued.
    EXPECT_EQ(ProfileSaver::GetPendingCount(), 0);
}

TEST_F(ProfileSavingTest, ThreadedSavesAreScrambledOutsideDeveloperMode) {
    Start("A");
    SaveAndWait();
    EXPECT_EQ(ReadHostFile(UserPath("profiles/0.xml")).compare(0, 5, "<?xml"), 0);
    // The first threaded save ran with scrambling off and gave plain text, so the setting and not
    // the thread decides the form. The value changes next because an unchanged profile would not
    // be written.
    FeatureManager::SetScrambledSaves(true);
    Active()->SetValue("A", "b", "v", "scrambled");
    SaveAndWait();
    std::string bytes = ReadHostFile(UserPath("profiles/0.xml"));
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_TRUE(SaveScrambler::HasTag(bytes.data(), bytes.size()));
    size_t length = 0;
    uint8_t* plain = SaveScrambler::Unscramble(bytes.data(), bytes.size(), &length);
    ASSERT_NE(plain, nullptr);
    // The scrambled image is exactly 22 bytes longer than its plain text, which is also why a
    // larger size is asserted above.
    EXPECT_EQ(length + 22, bytes.size());
    EXPECT_NE(std::string((char*)plain, length).find("scrambled"), std::string::npos);
    // Unscramble hands over a buffer that the caller must free.
    free(plain);
    // And they load again.
    ProfileManager::LoadAllProfiles();
    EXPECT_STREQ(Active()->GetValue("A", "b", "v"), "scrambled");
}

// Each round queues a save, a deletion and another save for one slot. If the deletion ran last the
// file would be missing, and if the older save ran last it would hold a round number instead of
// "last".
TEST_F(ProfileSavingTest, DeletingAndRecreatingASlotKeepsTheirOrder) {
    Start("A");
    SaveAndWait();
    for (int i = 0; i < 20; ++i) {
        // From the second round on the slot still holds the "last" profile, and the call must
        // return a profile all the same.
        Profile* made = ProfileManager::CreateProfileAtIndex(1);
        ASSERT_NE(made, nullptr);
        made->SetValue("R", "round", "n", std::to_string(i).c_str());
        ProfileManager::SaveAllProfiles();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ProfileManager::DeleteProfile(made);
        ProfileManager::CreateProfileAtIndex(1)->SetValue("R", "round", "n", "last");
        ProfileManager::SaveAllProfiles();
    }
    ProfileSaver::WaitUntilIdle();
    ASSERT_TRUE(HostFileExists(UserPath("profiles/1.xml")));
    EXPECT_NE(ReadHostFile(UserPath("profiles/1.xml")).find("\"last\""), std::string::npos);
}

TEST_F(ProfileSavingTest, ASaveJustBeforeShutdownIsOnDisk) {
    ProfileSaver::SetShutdownQuery(TestShutdown);
    Start("A");
    SaveAndWait();
    Active()->SetValue("A", "b", "v", "before shutdown");
    ProfileManager::SaveAllProfiles();
    // Far shorter than the saver's 400 ms delay, so the save is still waiting when the shutdown
    // begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_shutdown = true;
    ProfileManager::Shutdown();
    // There is no wait before this read: Shutdown itself must have written the queued save.
    EXPECT_NE(ReadHostFile(UserPath("profiles/0.xml")).find("before shutdown"), std::string::npos);
    EXPECT_EQ(ProfileSaver::GetPendingCount(), 0);
    // Later saves run here and now.
    Active()->SetValue("A", "b", "v", "after shutdown");
    ProfileManager::SaveAllProfiles();
    EXPECT_NE(ReadHostFile(UserPath("profiles/0.xml")).find("after shutdown"), std::string::npos);
}

// A write that fails names the system's reason, and says that the previous file is kept only
// when there was one.
TEST_F(ProfileSavingTest, AFailedWriteKeepsThePreviousFileAndIsReported) {
    struct Case {
        const char* name;
        bool saved_before;
        const char* kept;
    };
    const Case cases[] = {
        {"saved before", true, "the previous file is kept."},
        {"never saved", false, "there was no previous file to keep."},
    };
    for (const Case& c : cases) {
        // Empties the folder and resets the manager, so neither case sees files or profiles of the
        // other.
        if (system(("rm -rf '" + UserPath("profiles") + "'/*").c_str()) != 0) FAIL();
        ProfileManager::ResetForTests();
        Start("NO_MULTITHREADED_SAVING");
        std::string old;
        if (c.saved_before) {
            Active()->SetValue("A", "b", "v", "old");
            ProfileManager::SaveAllProfiles();
            old = ReadHostFile(UserPath("profiles/0.xml"));
            ASSERT_FALSE(old.empty()) << c.name;
        } else {
            // Removes whatever the start may have written, so that there really is no previous
            // file.
            unlink(UserPath("profiles/0.xml").c_str());
            unlink(UserPath("profiles/0.xml.bak").c_str());
        }
        // 64 KB of text cannot fit under the 16 KB limit set below, so the write has to fail
        // partway.
        Active()->SetValue("A", "b", "v", std::string(64 * 1024, 'n').c_str());
        struct rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        // Only the soft limit is lowered; the hard one stays, which lets the process raise it
        // again afterwards.
        small.rlim_cur = 16 * 1024;
        // By default this signal ends the process; ignored, the write returns EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        LogMark();
        ProfileManager::SaveAllProfiles();
        // Restored before the checks, so that their own output is not limited.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(LogContains(
            std::string("Profile save of 'user://profiles/0.xml' failed (EFBIG: File too large); ") + c.kept))
            << c.name;
        // For "never saved" old is empty, so this expects no partial file under the slot's name.
        EXPECT_EQ(ReadHostFile(UserPath("profiles/0.xml")), old) << c.name;
    }
}

// Quitting writes what changed since the last save (a statistic, the time played), threaded
// saving or not, through the writer that keeps the replaced file.
TEST_F(ProfileSavingTest, ShutdownSavesWhatChangedSinceTheLastSave) {
    ProfileSaver::SetShutdownQuery(TestShutdown);
    for (const char* features : {"A", "NO_MULTITHREADED_SAVING"}) {
        if (system(("rm -rf '" + UserPath("profiles") + "'/*").c_str()) != 0) FAIL();
        ProfileManager::ResetForTests();
        // The round before left this true, and the next one must start as a running engine.
        g_shutdown = false;
        Start(features);
        SaveAndWait();
        // Both changes come after the last explicit save, so only Shutdown can write them.
        Active()->ChangeStatistic("shots_fired", 7);
        Active()->SetTimePlayed(16000);
        g_shutdown = true;
        ProfileManager::Shutdown();
        std::string text = ReadHostFile(UserPath("profiles/0.xml"));
        EXPECT_NE(text.find("id=\"shots_fired\" int=\"7\""), std::string::npos) << features << ": " << text;
        EXPECT_NE(text.find("id=\"time_active\" value=\"16000\""), std::string::npos) << features << ": " << text;
        EXPECT_TRUE(HostFileExists(UserPath("profiles/0.xml.bak"))) << features;
        EXPECT_EQ(ProfileSaver::GetPendingCount(), 0) << features;
    }
}

// The time played counts without marking the profile changed; quitting still writes it.
TEST_F(ProfileSavingTest, ShutdownSavesTheTimePlayedAlone) {
    ProfileSaver::SetShutdownQuery(TestShutdown);
    g_shutdown = false;
    Start("A");
    SaveAndWait();
    // One frame of 16 seconds, counted as 16000 ms.
    ProfileManager::CheckReadyToLogIn(16.0f);
    EXPECT_FALSE(Active()->IsDirty());
    g_shutdown = true;
    ProfileManager::Shutdown();
    std::string text = ReadHostFile(UserPath("profiles/0.xml"));
    // Only the leading "16" is matched, so a total a millisecond above 16000 passes too.
    EXPECT_NE(text.find("id=\"time_active\" value=\"16"), std::string::npos) << text;
}

TEST_F(ProfileSavingTest, WritesCreateTheirFolder) {
    Start("A");
    SaveAndWait();
    // Removed after the managers have started, so the save itself must make the folder again.
    if (system(("rm -rf '" + UserPath("profiles") + "'").c_str()) != 0) FAIL();
    Active()->SetValue("A", "b", "v", "again");
    SaveAndWait();
    EXPECT_TRUE(HostFileExists(UserPath("profiles/0.xml")));
}

}  // namespace

// While a save waits out its delay the saver sleeps until it is due (it used to look every 20 ms
// whether the engine was shutting down); the engine's shutdown wakes it and the file is written
// at once instead of when due.
TEST_F(ProfileSavingTest, TheSaverSleepsThroughTheDelayAndTheShutdownWakesIt) {
    ProfileSaver::SetShutdownQuery(TestShutdown);
    Start("A");
    SaveAndWait();
    // The saver of that save says it is done just before it ends: the one watched below is the next.
    ASSERT_TRUE(thread_activity::WaitForNoThread("ProfileSave"));
    Active()->SetValue("A", "b", "v", "asleep");
    ProfileManager::SaveAllProfiles();
    pid_t saver = thread_activity::WaitForThread("ProfileSave");
    // Zero means that no such thread was seen in time.
    ASSERT_NE(saver, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the queueing's own wakes are over
    // 120 ms of the 400 ms delay: a loaded machine's sanitized run overran a window of 250 ms, and
    // the saver had written and ended before the second look. A saver looking every 20 ms would
    // still wake six times in it.
    thread_activity::Sample waiting =
        thread_activity::During(saver, [] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); });
    ASSERT_TRUE(waiting.ok) << "the saver ended within its delay";
    EXPECT_LE(waiting.sleeps, 3) << "the waiting saver woke " << waiting.sleeps << " times in 120 ms";
    // Lets the first save run out its delay undisturbed, so the second half begins with an idle
    // saver.
    ProfileSaver::WaitUntilIdle();

    Active()->SetValue("A", "b", "v", "woken");
    // The clock starts before the save is queued, so the measured time includes the whole delay.
    auto saved = std::chrono::steady_clock::now();
    ProfileManager::SaveAllProfiles();
    // The saver must be running before the wake is sent, so that there is a sleeper to wake.
    ASSERT_NE(thread_activity::WaitForThread("ProfileSave"), 0);
    g_shutdown = true;
    VQI_WakeForShutdown();  // what the engine's shutdown signal does, without ending this process's engine
    // The five second cap ends the loop if the wake is lost; the time check below then fails.
    while (ProfileSaver::GetPendingCount() > 0 && std::chrono::steady_clock::now() - saved < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // 350 ms lies under the 400 ms delay, so a save that merely came due would not pass.
    EXPECT_LT(std::chrono::steady_clock::now() - saved, std::chrono::milliseconds(350))
        << "written when due, not at once";
    EXPECT_NE(ReadHostFile(UserPath("profiles/0.xml")).find("woken"), std::string::npos);
    g_shutdown = false;
}
