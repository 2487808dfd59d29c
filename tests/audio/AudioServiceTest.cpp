// The sound cache: counting, cache modes, reserved names, file resolution, failed loads,
// sounds disabled, re-initialisation, the developer reload and listing, and the lock order.
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "AudioTestSupport.h"
#include "core/ProgramDescription.h"
#include "core/ResourceTables.h"
#include "filesystem/FileSystemService.h"

using namespace audiotest;

namespace {

class SoundCache : public AudioTest {};

// Starts the sound system with sounds switched off. The base set-up must not start it by itself,
// so start_system_ is cleared first; no_sound then has to be set before StartSystem, which chooses
// the implementation.
class SoundsDisabled : public AudioTest {
protected:
    void SetUp() override {
        start_system_ = false;
        AudioTest::SetUp();
        VQI_GetCurrentProgram()->no_sound = 1;
        StartSystem();
    }
};

}  // namespace

// Checks the two ways to take a sound. Repeated gets count once between them, while each load adds
// one. For the first tone: get 1, get again still 1, load 2, and the get after that load 3.
TEST_F(SoundCache, GetsCountOnceLoadsCountEachTime) {
    vq_sound_t* a = VQ_Audio_GetSound("sfx/test/tone-440");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(VQ_Audio_GetSound("sfx/test/tone-440"), a);
    EXPECT_EQ(a->reference_count, 1) << "get + get";
    vq_sound_t* b = VQ_Audio_LoadSound("sfx/test/tone-660");
    VQ_Audio_LoadSound("sfx/test/tone-660");
    EXPECT_EQ(b->reference_count, 2) << "load + load";
    VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_GetSound("sfx/test/tone-440");
    EXPECT_EQ(a->reference_count, 3) << "a get after a load counts again once";
    EXPECT_STREQ(a->file_name, "sfx/test/tone-440.wav");
    // The file's 44100 bytes are 22050 mono 16-bit samples, played at 44100 a second.
    EXPECT_NEAR(a->length, 0.5f, 1e-4);
    EXPECT_EQ(a->resource_kind, 2);
}

// Mode 16 finds an existing entry and makes none. Mode 0 makes a named entry with no reference and
// no samples, which a later mode 16 call then finds.
TEST_F(SoundCache, CacheModes) {
    EXPECT_EQ(VQ_Audio_GetSoundWithCacheMode("sfx/test/tone-440", 16), nullptr) << "look up only";
    int32_t count = 0;
    VQI_GetSoundTable(&count);
    EXPECT_EQ(count, 0) << "no entry made";
    vq_sound_t* nothing = VQ_Audio_GetSoundWithCacheMode("sfx/test/tone-440", 0);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->reference_count, 0);
    EXPECT_FALSE(VQ_Audio_IsSoundReady(nothing));
    EXPECT_EQ(VQ_Audio_GetSoundWithCacheMode("sfx/test/tone-440", 16), nothing);
    // A get that lifts the count from 0 loads the data.
    EXPECT_EQ(VQ_Audio_GetSound("sfx/test/tone-440"), nothing);
    EXPECT_EQ(nothing->reference_count, 1);
    EXPECT_TRUE(VQ_Audio_IsSoundReady(nothing));
}

// A count that falls to zero drops the samples but not the entry, so pointers held by callers stay
// good and a later load returns the same one.
TEST_F(SoundCache, ReleaseToZeroKeepsTheNameAndDropsTheSamples) {
    vq_sound_t* s = VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_ReleaseSound(s);
    EXPECT_STREQ(s->name, "sfx/test/tone-440");
    EXPECT_EQ(s->sample_data, nullptr);
    EXPECT_TRUE(fstest::LogContains("Hibernating sound 'sfx/test/tone-440'.."));
    // A hibernated sound is refused with handle 0; playing does not load it back.
    EXPECT_EQ(VQ_Audio_PlaySound(s, 1, 0, 1), 0);
    EXPECT_EQ(VQ_Audio_LoadSound("sfx/test/tone-440"), s);
    EXPECT_TRUE(VQ_Audio_IsSoundReady(s)) << "loading again reloads the file";
    VQ_Audio_ReleaseSound(s);
    // The load above left the count at 1, so the first release brings it to 0 and this one is
    // surplus. It logs a message and the count stays at 0 instead of going negative.
    VQ_Audio_ReleaseSound(s);
    EXPECT_EQ(s->reference_count, 0);
    EXPECT_TRUE(fstest::LogContains("Sound 'sfx/test/tone-440' reference count less than zero."));

    vq_sound_t* got = VQ_Audio_GetSound("sfx/test/tone-660");
    VQ_Audio_ReleaseSound(got);
    // The earlier get must not make this one pass for a repeat: the release took the count to 0,
    // so the sound has to be counted and its samples read again.
    EXPECT_EQ(VQ_Audio_GetSound("sfx/test/tone-660"), got);
    EXPECT_TRUE(VQ_Audio_IsSoundReady(got)) << "a hibernated sound got again plays again";
}

// With counting off, the second load gives no protection: one release clears both the name and the
// samples. With counting on, the same calls would leave one reference and the sound still loaded.
TEST_F(SoundCache, WithoutReferenceCountingOneReleaseFreesTheEntry) {
    VQI_SetSoundReferenceCounting(false);
    vq_sound_t* s = VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_ReleaseSound(s);
    EXPECT_EQ(s->name, nullptr);
    EXPECT_EQ(s->sample_data, nullptr);
}

TEST_F(SoundCache, IncreaseReferenceCountLoadsFromZero) {
    vq_sound_t* s = VQ_Audio_GetSoundWithCacheMode("sfx/test/tone-440", 0);
    // Going from 0 to 2 in a single step must load the samples too, just as a get or load from 0
    // does.
    VQ_Audio_IncreaseSoundReferenceCount(s, 2);
    EXPECT_EQ(s->reference_count, 2);
    EXPECT_TRUE(VQ_Audio_IsSoundReady(s));
    // Nothing is expected here beyond returning without a crash.
    VQ_Audio_IncreaseSoundReferenceCount(nullptr, 1);
}

// For a reserved name the count reads 1 after the first get and stays there through a load and a
// release, so no call can bring it to zero. It has no samples, and playing it as a sound or as
// music does nothing.
TEST_F(SoundCache, ReservedNamesNeverCountLoadOrPlay) {
    vq_sound_t* none = VQ_Audio_GetSound("!NONE");
    ASSERT_NE(none, nullptr);
    VQ_Audio_LoadSound("!NONE");
    EXPECT_EQ(none->reference_count, 1);
    EXPECT_EQ(none->sample_data, nullptr);
    EXPECT_EQ(VQ_Audio_PlaySound(none, 1, 0, 1), 0);
    VQ_Audio_PlayMusic(none, 1, 0);
    EXPECT_EQ(VQ_Audio_GetMusic(), nullptr);
    VQ_Audio_ReleaseSound(none);
    EXPECT_EQ(none->reference_count, 1);
}

TEST_F(SoundCache, FileResolution) {
    // One byte is enough as content: resolving a name only looks for the file and does not decode
    // it.
    fstest::WriteHostFile(user_ / "user/sfx/a.ogg", "x");
    fstest::WriteHostFile(user_ / "user/sfx/a.wav", "x");
    // A bare record with just its name set will do, because the resolver is called on it directly
    // and it never enters the sound table.
    vq_sound_t probe = {};
    probe.name = (char*)"user://sfx/a";
    EXPECT_EQ(SoundSystem::ResolveSoundFile(&probe), "user://sfx/a.ogg") << ".ogg before .wav";
    probe.name = (char*)"user://sfx/b";
    EXPECT_EQ(SoundSystem::ResolveSoundFile(&probe), "");
    probe.name = (char*)"sfx.dir/b";
    EXPECT_EQ(SoundSystem::ResolveSoundFile(&probe), "") << "a '.' before the last '/' is no extension";
    EXPECT_TRUE(VQ_Audio_SoundFileExists("user://sfx/a"));
    EXPECT_FALSE(VQ_Audio_SoundFileExists("user://sfx/b"));

    vq_sound_t* named = VQ_Audio_LoadSound("sfx/test/tone-440.wav");
    EXPECT_TRUE(
        fstest::LogContains("Sound name 'sfx/test/tone-440.wav' has file extension. Remove it from the filename."));
    EXPECT_TRUE(VQ_Audio_IsSoundReady(named)) << "looked up as given: the file is the name";
}

// A file that cannot be decoded still gets an entry with its reference counted, so callers receive
// a valid pointer that is not ready and will not play. The reader logs the cause and the cache
// then logs which sound failed.
TEST_F(SoundCache, BadFilesLeaveTheSoundSilent) {
    WavSpec eight;
    eight.bits = 8;
    std::vector<uint8_t> bytes = MakeWav(eight);
    fstest::WriteHostFile(user_ / "user/bad8.wav", std::string(bytes.begin(), bytes.end()));
    fstest::WriteHostFile(user_ / "user/bad.ogg", std::string(500, 'z'));
    vq_sound_t* wav = VQ_Audio_LoadSound("user://bad8");
    EXPECT_TRUE(fstest::LogContains("AudioReaderWAV: sample bit count is not 16 in file 'user://bad8.wav'."));
    EXPECT_TRUE(fstest::LogContains("Failed to load sound 'user://bad8'."));
    EXPECT_FALSE(VQ_Audio_IsSoundReady(wav));
    EXPECT_EQ(VQ_Audio_PlaySound(wav, 1, 0, 1), 0);
    vq_sound_t* ogg = VQ_Audio_LoadSound("user://bad");
    EXPECT_TRUE(fstest::LogContains("AudioReaderVorbis: failed to open file 'user://bad.ogg'."));
    EXPECT_TRUE(fstest::LogContains("Failed to load sound 'user://bad'."));
    EXPECT_EQ(ogg->reference_count, 1);
    EXPECT_FALSE(VQ_Audio_IsSoundReady(ogg));
    EXPECT_EQ(VQ_Audio_LoadSound(nullptr), nullptr);
    EXPECT_TRUE(fstest::LogContains("VQ_Audio_LoadSound called with null parameter."));
}

// One sound keeps its reference and the other is released to zero beforehand. Re-initialising
// kills playing channels, reads the referenced sound again and leaves the hibernated one without
// samples.
TEST_F(SoundCache, ReinitializeReloadsReferencedSounds) {
    vq_sound_t* kept = VQ_Audio_LoadSound("sfx/test/tone-440");
    vq_sound_t* dropped = VQ_Audio_LoadSound("sfx/test/tone-660");
    VQ_Audio_ReleaseSound(dropped);
    g_now += 25;
    int32_t h = VQ_Audio_PlaySound(kept, 1, 0, 1);
    ASSERT_NE(h, 0);
    // Kept only to compare addresses; the data it points to must not be read after Reinitialize.
    SoundData* before = kept->sample_data;
    system_->Reinitialize();
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(h));
    EXPECT_NE(kept->sample_data, nullptr);
    EXPECT_NE(kept->sample_data, before) << "loaded again";
    EXPECT_EQ(dropped->sample_data, nullptr);
    EXPECT_EQ(Rec().count("Shutdown"), 1);
}

TEST_F(SoundCache, ReloadRestartsMusicAndListingCountsBytes) {
    vq_sound_t* music = VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_LoadSound("sfx/test/tone-660");
    // The volume of 0.7 is unusual on purpose: finding it on channel 0 after the reload shows that
    // the music was restarted with its own settings and not with defaults.
    VQ_Audio_PlayMusic(music, 0.7f, 0.0f);
    EXPECT_EQ(VQI_ReloadChangedSounds(system_), 2u) << "outside developer mode every referenced sound reloads";
    EXPECT_TRUE(fstest::LogContains("Reloading sound 'sfx/test/tone-440'..."));
    EXPECT_TRUE(fstest::LogContains("Reloaded 2 changed sounds in"));
    EXPECT_EQ(VQ_Audio_GetMusic(), music) << "the music plays again";
    EXPECT_FLOAT_EQ(Channel(0).volume, 0.7f);

    // Two tones of 44100 bytes each. The listing shows one of them in units of 1024 bytes: 44100 /
    // 1024 = 43.07, printed as 43.1KB.
    EXPECT_EQ(VQI_ListSounds(system_, nullptr, nullptr), 88200u);
    EXPECT_TRUE(fstest::LogContains("Sound #000 'sfx/test/tone-440' refc=1 sysmem=43.1KB"));
    EXPECT_EQ(SoundSystem::GetTotalSoundMemory(system_), 88200u);
}

// A loader keeps loading and releasing while the main thread re-initialises and runs frames; the
// locks must be taken in one order everywhere.
TEST_F(SoundCache, LoaderDuringReinitializeAndFramesDoesNotDeadlock) {
    // Written by the test and read by the loader thread, hence atomic.
    std::atomic<bool> stop{false};
    // The load brings the count to 1 and the release back to 0, so the samples are dropped and the
    // file is read again on nearly every round. That keeps the loading path and its locks busy the
    // whole time.
    std::thread loader([&] {
        while (!stop) {
            vq_sound_t* s = VQ_Audio_LoadSound("sfx/test/short");
            VQ_Audio_PlaySound(s, 1, 0, 1);
            VQ_Audio_ReleaseSound(s);
        }
    });
    system_->SetThreadEnabled(true);  // the sound thread takes the lock per channel meanwhile
    // The frames and re-initialisations run on a thread of their own so that the test's thread
    // stays free to notice when they hang.
    auto work = std::async(std::launch::async, [&] {
        for (int i = 0; i < 30; i++) {
            system_->Reinitialize();
            for (int f = 0; f < 5; f++) {
                g_now += 30;
                Frame(0.016f);
            }
        }
    });
    bool finished = work.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Set before the result is examined, so the loader can leave its loop and the join below can
    // return.
    stop = true;
    if (!finished) {
        ADD_FAILURE() << "deadlock: re-initialisation and frames did not finish within 60 s";
        // A normal return is impossible after a deadlock: the future from std::async waits for its
        // task in its destructor, and the loader may never be joinable. Leaving the process at
        // once turns the hang into a failed run.
        std::_Exit(1);
    }
    loader.join();
    // The sound thread is turned off only after the loader has been joined, so it takes part in
    // the contention to the end.
    system_->SetThreadEnabled(false);
}

TEST_F(SoundsDisabled, NullBackEndAndInertOperations) {
    EXPECT_TRUE(fstest::LogContains("Sounds are disabled, null sound implementation is used."));
    EXPECT_TRUE(fstest::LogContains("Initialization of sound implementation 'Null' succeeded."));
    EXPECT_EQ(system_->GetChannels().size(), 129u);
    vq_sound_t* s = VQ_Audio_LoadSound("sfx/test/tone-440");
    EXPECT_STREQ(s->file_name, "sfx/test/tone-440.wav") << "the file name is recorded";
    EXPECT_EQ(s->sample_data, nullptr) << "the file is not read";
    // Ready does not mean loaded here: with sounds disabled a sound counts as ready without
    // samples, whereas in the normal cache it would not. Playing it still gives handle 0.
    EXPECT_TRUE(VQ_Audio_IsSoundReady(s));
    EXPECT_EQ(VQ_Audio_PlaySound(s, 1, 0, 1), 0);
    VQ_Audio_PlayMusic(s, 1, 0);
    EXPECT_EQ(VQ_Audio_GetMusic(), nullptr);
}

// Covers the table of functions through which tools reach the sounds. Both pointers are checked
// before they are called, since an unset one would crash the test.
TEST_F(SoundCache, ResourceToolsReadTheSoundTable) {
    VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_GetSoundWithCacheMode("sfx/test/tone-660", 0);  // named, no data: not listed
    const vq_sound_tables_t* tables = VQI_GetSoundTables();
    ASSERT_NE(tables->ForEachSound, nullptr);
    std::vector<std::string> seen;
    // The callback is a plain function pointer, so the lambda cannot capture anything; the vector
    // travels through the user argument and is cast back inside.
    tables->ForEachSound(
        [](const vq_sound_view_t* views, int32_t count, void* user) {
            for (int32_t i = 0; i < count; i++) {
                ((std::vector<std::string>*)user)
                    ->push_back(std::string(views[i].name) + " " + std::to_string(views[i].data_bytes));
            }
        },
        &seen);
    EXPECT_EQ(seen, std::vector<std::string>{"sfx/test/tone-440 44100"});
    ASSERT_NE(tables->ReloadChangedSounds, nullptr);
    tables->ReloadChangedSounds();
    // The entry made with mode 0 has no reference, so just one of the two sounds is reloaded.
    EXPECT_TRUE(fstest::LogContains("Reloaded 1 changed sounds in"));
}

// Shutting down with release forces leftover references to zero and names each such sound in the
// log with its count, here 2. The entry without references is passed over silently and keeps its
// name. Both pointers can still be read afterwards, and the system reports sounds as disabled.
TEST_F(SoundCache, ShutdownWithReleaseReportsAndReleasesReferencedSounds) {
    vq_sound_t* s = VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_LoadSound("sfx/test/tone-440");
    vq_sound_t* idle = VQ_Audio_GetSoundWithCacheMode("sfx/test/tone-660", 0);
    system_->Shutdown(true);
    EXPECT_TRUE(fstest::LogContains("Releasing sounds."));
    EXPECT_TRUE(fstest::LogContains("Sound 'sfx/test/tone-440' Reference count 2 at exit, releasing..."));
    EXPECT_FALSE(fstest::LogContains("Sound 'sfx/test/tone-660' Reference count"));
    EXPECT_EQ(s->reference_count, 0);
    EXPECT_EQ(s->sample_data, nullptr);
    EXPECT_STREQ(idle->name, "sfx/test/tone-660");
    EXPECT_TRUE(fstest::LogContains("Deinitializing sound implementation..."));
    EXPECT_TRUE(system_->AreSoundsDisabled());
}
