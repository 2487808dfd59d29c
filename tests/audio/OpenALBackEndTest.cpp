// The OpenAL back end on OpenAL Soft's null driver (ALSOFT_DRIVERS=null): it mixes in real time
// without a card, so channels end when their sound has played.
#include <stdlib.h>
#include <unistd.h>

#include <AL/al.h>

#include "AudioTestSupport.h"
#include "audio/AudioSession.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundImpOpenAL.h"
#include "core/CoreServices.h"
#include "core/Threading.h"

using namespace audiotest;

namespace {

class OpenALBackEnd : public AudioTest {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already named in the environment. This has to run
        // before the base SetUp, which starts the back end.
        setenv("ALSOFT_DRIVERS", "null", 0);
        use_openal_ = true;
        AudioTest::SetUp();
    }
};

}  // namespace

TEST_F(OpenALBackEnd, InitializesWithSixtyFourChannels) {
    EXPECT_STREQ(system_->GetImplementation()->GetName(), "OpenAL");
    // 64 effect channels plus channel 0, which is kept for music.
    EXPECT_EQ(system_->GetChannels().size(), 65u);
    EXPECT_NE(SoundImpOpenAL_GetAudioSession(), nullptr);
    EXPECT_NE(SoundImpOpenAL_GetAudioDelegate(), nullptr);
}

TEST_F(OpenALBackEnd, HalfSecondSoundFreesItsChannelByPointSeven) {
    vq_sound_t* tone = VQ_Audio_LoadSound("sfx/test/tone-440");
    int32_t h = VQ_Audio_PlaySound(tone, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(h));
    // Real time has to pass here, as this fixture has no injected clock. The wait leaves about 200
    // ms after the sound's end for the sound thread to notice and free the channel.
    VQ_Threading_Sleep(700);
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(h));
}

TEST_F(OpenALBackEnd, LoopingStreamStaysAlive) {
    vq_sound_t* stream = VQ_Audio_LoadSound("sfx/test/over");
    ASSERT_TRUE(VQ_Audio_IsSoundReady(stream));
    // Makes sure the test covers the streaming path: a fixture loaded as another kind would still
    // loop but prove nothing about streams.
    ASSERT_EQ(stream->sample_data->kind, SOUND_DATA_VORBIS);
    vq_sound_t* short_sound = VQ_Audio_LoadSound("sfx/test/short");
    int32_t looping = VQ_Audio_PlaySoundEx(stream, true, 1.0f, 0.0f, 1.0f, 0.0f);
    int32_t short_loop = VQ_Audio_PlaySoundEx(short_sound, true, 1.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(looping, 0);
    ASSERT_NE(short_loop, 0);
    VQ_Threading_Sleep(400);
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(looping));
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(short_loop));
    VQ_Audio_StopChannel(looping);
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(looping));
}

// Music plays on channel 0, whose first handle is 1, so the calls below address it with the
// literal 1. The sound is refused by PlaySound but accepted by PlayMusic.
TEST_F(OpenALBackEnd, MusicFromMp3PausesAndResumes) {
    vq_sound_t* music = VQ_Audio_LoadSound("music/test/two-seconds");
    ASSERT_TRUE(VQ_Audio_IsSoundReady(music));
    EXPECT_EQ(music->sample_data->kind, SOUND_DATA_FILE);
    EXPECT_NEAR(music->length, 2.0f, 0.1f);
    EXPECT_EQ(VQ_Audio_PlaySound(music, 1, 0, 1), 0) << "an .mp3 plays only as music";
    VQ_Audio_PlayMusic(music, 1.0f, 0.0f);
    ASSERT_EQ(VQ_Audio_GetMusic(), music);
    MusicPlayer* player = SoundImpOpenAL_GetMusicPlayer();
    ASSERT_NE(player, nullptr);
    // -1 stands for endless looping, which is how music starts; turning the channel's looping off
    // has to reach the player as 0.
    EXPECT_EQ(player->GetNumberOfLoops(), -1);
    VQ_Audio_SetChannelLooping(1, false);
    EXPECT_EQ(player->GetNumberOfLoops(), 0) << "looping off plays the track once";

    VQ_Audio_SetMusicPaused(true);
    // Gives the running sound thread time for several passes, in which a paused player must not be
    // taken for one that has finished.
    VQ_Threading_Sleep(50);
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(1)) << "paused music keeps its channel";
    VQ_Audio_SetMusicPaused(false);
    EXPECT_TRUE(player->IsPlaying());

    // The player's own interruption pauses and resumes it.
    SoundImpOpenAL_GetAudioDelegate()->BeginInterruption(player);
    EXPECT_TRUE(player->IsPaused());
    SoundImpOpenAL_GetAudioDelegate()->EndInterruption(player);
    EXPECT_TRUE(player->IsPlaying());
}

// A broken .mp3 fails its load with the decoder's reason, as broken WAV and Ogg files do, and
// playing it as music starts nothing.
TEST_F(OpenALBackEnd, CorruptMp3MusicIsReportedWhenLoaded) {
    // The size check below guards the no-frames case: an unreadable fixture would give an empty
    // string, and the case would no longer test damaged audio.
    std::vector<uint8_t> real = ReadHostBytes(kFixtures + "/music/test/two-seconds.mp3");
    ASSERT_GT(real.size(), 1000u);
    std::string frames_broken(real.begin(), real.end());
    // Every frame sync word spoilt: bytes that look like MPEG audio nowhere.
    for (size_t i = 0; i + 1 < frames_broken.size(); i++)
        if ((uint8_t)frames_broken[i] == 0xFF) frames_broken[i] = 0x00;
    // The tags-only header holds zero bytes, so its length of 10 is given outright; otherwise the
    // string would end at the first zero. Its last size byte, 0x10, matches the 16 bytes that
    // follow.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"junk", std::string(5000, 'z')},
        {"tags-only", std::string("ID3\x03\x00\x00\x00\x00\x00\x10", 10) + std::string(16, '\0')},
        {"no-frames", frames_broken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fstest::WriteHostFile(user_ / (std::string("user/") + c.name + ".mp3"), c.bytes);
        // Marked again for each case, so that the count of exactly one message below covers this
        // load alone.
        fstest::LogMark();
        const std::string name = std::string("user://") + c.name;
        vq_sound_t* music = VQ_Audio_LoadSound(name.c_str());
        EXPECT_EQ(fstest::LogCount("AudioReaderMP3: no audio frame found in file '" + name + ".mp3' ("), 1);
        EXPECT_TRUE(fstest::LogContains("Failed to load sound '" + name + "'."));
        EXPECT_FALSE(VQ_Audio_IsSoundReady(music));
        VQ_Audio_PlayMusic(music, 1.0f, 0.0f);
        EXPECT_FALSE(VQ_Audio_IsChannelAlive(1));
        // No player may exist after a refused start. This also shows that the case before left
        // none behind.
        EXPECT_EQ(SoundImpOpenAL_GetMusicPlayer(), nullptr);
    }
}

// Here the music channel takes a sound that is not an .mp3, so PlayMusic must not depend on the
// file player used for that format.
TEST_F(OpenALBackEnd, OggAndWavPlayAsMusicToo) {
    vq_sound_t* stream = VQ_Audio_LoadSound("sfx/test/over");
    VQ_Audio_PlayMusic(stream, 1.0f, 0.0f);
    EXPECT_EQ(VQ_Audio_GetMusic(), stream);
    VQ_Threading_Sleep(30);
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(1));
}

TEST_F(OpenALBackEnd, SessionInterruptionDetachesAndRestoresTheContext) {
    AudioSession* session = SoundImpOpenAL_GetAudioSession();
    ASSERT_NE(session, nullptr);
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);

    session->Interrupted(0);
    EXPECT_EQ(session->activations, 0) << "an end without a beginning changes nothing";

    // A beginning saves the current context in the session and then detaches it, which is why the
    // current context is null from here on.
    session->Interrupted(1);
    EXPECT_TRUE(session->paused);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // By now the current context is null, so saving it again would overwrite the only pointer to
    // the real one and the end could not restore it.
    session->Interrupted(1);
    EXPECT_EQ(session->alc_context, context) << "a second beginning keeps the saved context";

    uint32_t start = VQ_GetTime();
    session->Interrupted(0);
    // The end of an interruption is expected to take at least 100 ms before it returns. The
    // unsigned difference stays right even if the millisecond counter wraps in between.
    EXPECT_GE(VQ_GetTime() - start, 100u);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_FALSE(session->paused);
    EXPECT_TRUE(session->active);
    // Three earlier calls and one matching end give a count of 1: only an end that follows a
    // beginning counts as an activation.
    EXPECT_EQ(session->activations, 1);
}
