// Channels, handles, start rules, fades and music of the sound system, on the recording back end
// with an injected clock and the sound thread's passes run by hand.
#include <math.h>

#include <chrono>

#include "../support/ThreadActivity.h"
#include "AudioTestSupport.h"
#include "core/Threading.h"

using namespace audiotest;

namespace {

class SoundSystemChannels : public AudioTest {
protected:
    vq_sound_t* Tone() { return VQ_Audio_LoadSound("sfx/test/tone-440"); }
    int32_t Start(vq_sound_t* sound) {
        // Steps past the 25 ms wait between two starts of one sound, so a start that fails in
        // these tests fails for some other reason.
        g_now += 25;
        return VQ_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f);
    }
};

}  // namespace

// A handle is the channel index plus 1, plus 65 for each earlier use of that channel. Channel 5
// therefore gives 6 first and 6 + 65 = 71 next, and 6 stops resolving although the channel is busy
// again.
TEST_F(SoundSystemChannels, HandlesCarryGenerationAndStaleOnesDie) {
    ASSERT_EQ(system_->GetChannels().size(), 65u);
    vq_sound_t* tone = Tone();
    ASSERT_TRUE(VQ_Audio_IsSoundReady(tone));
    // Channel 0 is left to music, so the first effect takes channel 1 and gets handle 2.
    for (int i = 1; i <= 4; i++) EXPECT_EQ(Start(tone), i + 1);
    int32_t five = Start(tone);
    EXPECT_EQ(five, 6) << "first use of channel 5";
    VQ_Audio_StopChannel(five);
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(five));
    int32_t again = Start(tone);
    EXPECT_EQ(again, 71) << "channel 5 again: id 5 + 65";
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(6)) << "the old handle no longer resolves";
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(71));
    VQ_Audio_SetChannelVolume(6, 0.2f);
    EXPECT_FLOAT_EQ(Channel(5).volume, 1.0f) << "a stale handle changes nothing";
    // 0 is what a failed start returns, so it must never resolve to a channel.
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(0));
}

TEST_F(SoundSystemChannels, SameSoundWaitsTwentyFiveMilliseconds) {
    vq_sound_t* tone = Tone();
    EXPECT_NE(Start(tone), 0);
    // The refused start at 24 ms must not restart the wait: one more millisecond makes 25 since
    // the last start that succeeded.
    g_now += 24;
    EXPECT_EQ(VQ_Audio_PlaySound(tone, 1, 0, 1), 0);
    g_now += 1;
    EXPECT_NE(VQ_Audio_PlaySound(tone, 1, 0, 1), 0);
}

TEST_F(SoundSystemChannels, TwentyChannelsPerSoundAndNoneWhenAllBusy) {
    vq_sound_t* tone = Tone();
    vq_sound_t* other = VQ_Audio_LoadSound("sfx/test/tone-660");
    for (int i = 0; i < 20; i++) ASSERT_NE(Start(tone), 0) << i;
    EXPECT_EQ(Start(tone), 0) << "21st start of one sound";
    EXPECT_NE(Start(other), 0) << "other sounds still start";
    // Fill the rest with sounds of their own (one per twenty channels).
    vq_sound_t* fill[3] = {other, VQ_Audio_LoadSound("sfx/test/short"), VQ_Audio_LoadSound("sfx/test/limit")};
    // Twenty channels hold tone and one holds other. Each sound in the loop runs until its own
    // limit of 20 stops it: other adds 19 to make 40, short adds 20 to make 60, and limit fills
    // the last 4.
    int busy = 21;
    for (vq_sound_t* sound : fill) {
        while (busy < 64 && Start(sound) != 0) busy++;
    }
    ASSERT_EQ(busy, 64);
    // A sound not used so far, so its refusal can only come from the lack of a free channel and
    // not from the limit per sound.
    vq_sound_t* last = VQ_Audio_LoadSound("sfx/test/over");
    EXPECT_EQ(Start(last), 0) << "all 64 effect channels busy";
}

TEST_F(SoundSystemChannels, ValueRulesClampAndSnap) {
    vq_sound_t* tone = Tone();
    int32_t h = Start(tone);
    // Volumes this close to either end snap to it: 0.995 becomes 1 and 0.005 becomes 0.
    VQ_Audio_SetChannelVolume(h, 0.995f);
    EXPECT_FLOAT_EQ(Channel(1).volume, 1.0f);
    VQ_Audio_SetChannelVolume(h, 0.005f);
    EXPECT_FLOAT_EQ(Channel(1).volume, 0.0f);
    VQ_Audio_SetChannelVolume(h, 0.5f);
    // Taken after the change to 0.5, so the next call, only 0.0005 away, must leave both the
    // stored value and this count as they are.
    int volumes = Rec().count("SetVolume");
    VQ_Audio_SetChannelVolume(h, 0.5005f);
    EXPECT_FLOAT_EQ(Channel(1).volume, 0.5f);
    EXPECT_EQ(Rec().count("SetVolume"), volumes) << "a change below 0.001 does nothing";
    VQ_Audio_SetChannelPan(h, -3.0f);
    EXPECT_FLOAT_EQ(Channel(1).pan, -1.0f);
    VQ_Audio_SetChannelFrequency(h, 2.0f);
    EXPECT_FLOAT_EQ(Channel(1).frequency, 1.5f);
    // This start calls PlaySoundEx directly, without the helper's time step, so the clock is moved
    // by hand. The delay of 20 s asked for is cut to 15.
    g_now += 25;
    int32_t delayed = VQ_Audio_PlaySoundEx(tone, false, 1.0f, 0.0f, 1.0f, 20.0f);
    ASSERT_NE(delayed, 0);
    EXPECT_FLOAT_EQ(Channel(2).timer, 15.0f);
    EXPECT_FALSE(Channel(2).playing);
}

TEST_F(SoundSystemChannels, DelayedStartWaitsWhilePaused) {
    vq_sound_t* tone = Tone();
    g_now += 25;
    int32_t h = VQ_Audio_PlaySoundEx(tone, false, 1.0f, 0.0f, 1.0f, 0.5f);
    VQ_Audio_SetChannelPaused(h, true);
    // The frame is longer than the 0.5 s delay, but a paused channel may not start. Its timer is
    // held at 0.1 s instead, which is why one frame of 0.1 s after unpausing starts it.
    Frame(0.6f);
    EXPECT_FALSE(Channel(1).playing);
    EXPECT_NEAR(Channel(1).timer, 0.1f, 1e-6);
    VQ_Audio_SetChannelPaused(h, false);
    Frame(0.1f);
    EXPECT_TRUE(Channel(1).playing);
}

TEST_F(SoundSystemChannels, ThreadPassFreesEndedChannels) {
    int32_t h = Start(Tone());
    Pass();
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(h));
    // A false answer from UpdateChannel means that the sound has ended. The pass before shows that
    // a true answer leaves the channel alone.
    Rec().update_ok = false;
    Pass();
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(h));
}

TEST_F(SoundSystemChannels, FailedPlayGivesNoHandle) {
    Rec().play_ok = false;
    EXPECT_EQ(Start(Tone()), 0);
    // Having no sample data marks a channel as free, so the failed start must not leave the
    // channel taken.
    EXPECT_EQ(Channel(1).sample_data, nullptr);
}

TEST_F(SoundSystemChannels, SlideStopsOrKeepsPlaying) {
    vq_sound_t* music = VQ_Audio_LoadSound("sfx/test/tone-440");
    VQ_Audio_PlayMusic(music, 1.0f, 0.0f);
    ASSERT_EQ(VQ_Audio_GetMusic(), music);

    // From 1 to 0 over 2 s: one second in, the volume is 0.5, and the second frame brings the
    // total to 2.1 s, past the end.
    VQ_Audio_SlideMusicVolume(0.0f, 2.0f);
    Frame(1.0f);
    EXPECT_NEAR(Channel(0).volume, 0.5f, 1e-5);
    Frame(1.1f);
    EXPECT_FLOAT_EQ(Channel(0).volume, 0.0f);
    EXPECT_EQ(VQ_Audio_GetMusic(), music) << "SlideMusicVolume to 0 plays on";

    // The slide above left the volume at 0, so it is raised again to give the next fade something
    // to do. Handle 1 is the music channel.
    VQ_Audio_SetChannelVolume(1, 1.0f);
    VQ_Audio_SlideChannelVolume(1, 0.0f, 2.0f);
    // The channel is still alive and audible during this fade, but GetMusic already treats it as
    // ending.
    EXPECT_EQ(VQ_Audio_GetMusic(), nullptr) << "fading out to stop answers no music";
    Frame(1.0f);
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(1));
    Frame(1.1f);
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(1)) << "SlideChannelVolume to 0 stops";
}

TEST_F(SoundSystemChannels, SameMusicFadesNewMusicWaitsForTheFadeOut) {
    vq_sound_t* first = VQ_Audio_LoadSound("sfx/test/tone-440");
    vq_sound_t* second = VQ_Audio_LoadSound("sfx/test/tone-660");
    VQ_Audio_PlayMusic(first, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(Channel(0).volume, 0.5f);

    VQ_Audio_PlayMusic(first, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(Channel(0).fade_total, 1.0f) << "the same music fades over 1 s, whatever the fade-in";
    EXPECT_EQ(Channel(0).sound, first);
    Frame(1.0f);
    EXPECT_FLOAT_EQ(Channel(0).volume, 1.0f);

    // Other music is not swapped in at once: the new sound, its volume and its fade-in are kept
    // until the old one has faded out over 1 s.
    VQ_Audio_PlayMusic(second, 0.8f, 0.5f);
    EXPECT_EQ(VQ_Audio_GetMusic(), second) << "pending music answers";
    EXPECT_TRUE(Channel(0).stop_at_fade_end);
    Frame(0.6f);
    EXPECT_EQ(Channel(0).sound, first) << "still fading out";
    // 0.6 + 0.5 = 1.1 s, just past the fade-out. This Update only empties the channel; the pending
    // music needs one more.
    Frame(0.5f);
    EXPECT_EQ(Channel(0).sample_data, nullptr) << "the old music ended after 1 s";
    Frame(0.016f);
    EXPECT_EQ(Channel(0).sound, second) << "started in the first Update after the fade-out";
    // The volume and fade-in given to PlayMusic earlier must have survived the wait, so the new
    // music rises to 0.8 over 0.5 s.
    EXPECT_FLOAT_EQ(Channel(0).fade_to, 0.8f);
    EXPECT_FLOAT_EQ(Channel(0).fade_total, 0.5f);
}

TEST_F(SoundSystemChannels, NewMusicBelowAudibleStartsWithoutFade) {
    vq_sound_t* music = VQ_Audio_LoadSound("sfx/test/tone-440");
    // A target of 0.0005 is too quiet to be worth fading to, so the 2 s fade-in is dropped and the
    // timer stays at 0.
    VQ_Audio_PlayMusic(music, 0.0005f, 2.0f);
    EXPECT_EQ(Channel(0).sound, music);
    EXPECT_FLOAT_EQ(Channel(0).timer, 0.0f);
}

TEST_F(SoundSystemChannels, StopMusicClearsPendingMusic) {
    vq_sound_t* first = VQ_Audio_LoadSound("sfx/test/tone-440");
    vq_sound_t* second = VQ_Audio_LoadSound("sfx/test/tone-660");
    VQ_Audio_PlayMusic(first, 1.0f, 0.0f);
    VQ_Audio_PlayMusic(second, 1.0f, 0.0f);
    VQ_Audio_StopMusic(0.0f);
    EXPECT_EQ(VQ_Audio_GetMusic(), nullptr);
    // Pending music is started by an Update that finds the channel free, so only a frame after the
    // stop can show that it was really forgotten.
    Frame(2.0f);
    EXPECT_EQ(Channel(0).sample_data, nullptr);
}

TEST_F(SoundSystemChannels, MasterVolumeReachesTheBackEnd) {
    VQ_Audio_SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(system_->GetMasterVolume(), 0.5f);
    // The exact count also means that starting the system makes no such call of its own. The
    // second value is only 0.0004 away, too little to be passed on.
    EXPECT_EQ(Rec().count("SetMasterVolume"), 1);
    VQ_Audio_SetMasterVolume(0.5004f);
    EXPECT_EQ(Rec().count("SetMasterVolume"), 1);
}

TEST_F(SoundSystemChannels, ChannelThatCannotStopKeepsItsSound) {
    vq_sound_t* tone = Tone();
    int32_t h = Start(tone);
    // The back end now refuses to stop, so the system must keep the channel and its sound instead
    // of freeing something that may still be playing.
    Rec().stop_ok = false;
    VQ_Audio_StopChannel(h);
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(h));
    EXPECT_EQ(VQ_Audio_GetChannelSound(h), tone);
    Rec().stop_ok = true;
    VQ_Audio_StopChannelWithFade(h, 0.5f);
    // Half of the 0.5 s fade gives half the volume; the next frame brings the total to 0.55 s, and
    // the channel stops at the fade's end.
    Frame(0.25f);
    EXPECT_NEAR(Channel(1).volume, 0.5f, 1e-5);
    Frame(0.3f);
    EXPECT_FALSE(VQ_Audio_IsChannelAlive(h));
    EXPECT_EQ(VQ_Audio_GetChannelSound(h), nullptr);
}

namespace {

// The support code's own factory has internal linkage and cannot be named from here.
SoundImplementation* MakeThreadedRecording() { return new RecordingSoundImplementation(); }

// The recording back end with the sound thread running, as in the game.
class SoundThread : public AudioTest {
protected:
    void SetUp() override {
        // The base StartSystem would switch the thread off for the recording back end, so this
        // fixture does the start itself with the thread on.
        start_system_ = false;
        AudioTest::SetUp();
        system_->SetImplementationFactory(MakeThreadedRecording);
        system_->SetThreadEnabled(true);
        system_->Initialize();
        thread_ = thread_activity::WaitForThread("VQ sound");
        ASSERT_NE(thread_, 0);
    }
    // Polls about once a millisecond and returns early when the channel dies. The limit counts
    // tries, so a busy machine may take longer; the result is the state at the end, true if it is
    // still alive.
    bool AliveWithin(int32_t handle, int milliseconds) {
        for (int i = 0; i < milliseconds && VQ_Audio_IsChannelAlive(handle); ++i) VQ_Threading_Sleep(1);
        return VQ_Audio_IsChannelAlive(handle);
    }
    pid_t thread_ = 0;
};

}  // namespace

// With nothing playing the sound thread blocks instead of passing over the channels every 5 ms; a
// sound's start wakes it, it keeps the channel fed while it plays and retires it when it ends, and
// it stops at once when asked.
TEST_F(SoundThread, SleepsWhileNothingPlaysAndWakesForASound) {
    VQ_Threading_Sleep(20);  // the start's passes are over
    thread_activity::Sample idle = thread_activity::During(thread_, [] { VQ_Threading_Sleep(300); });
    ASSERT_TRUE(idle.ok);
    // Passes every 5 ms would make about 60 sleeps in this time, so a limit of 2 clearly tells
    // blocking from polling.
    EXPECT_LE(idle.sleeps, 2) << "an idle sound thread looked " << idle.sleeps << " times in 300 ms";

    int32_t h = VQ_Audio_PlaySound(VQ_Audio_LoadSound("sfx/test/tone-440"), 1.0f, 0.0f, 1.0f);
    ASSERT_NE(h, 0);
    thread_activity::Sample playing = thread_activity::During(thread_, [] { VQ_Threading_Sleep(100); });
    // About 20 passes fit into 100 ms; asking for only 5 leaves room for a loaded machine.
    EXPECT_GE(playing.sleeps, 5) << "a playing channel is looked after every thread interval";
    EXPECT_TRUE(VQ_Audio_IsChannelAlive(h));
    Rec().update_ok = false;  // the back end says the sound has ended
    EXPECT_FALSE(AliveWithin(h, 2000)) << "the thread retires the ended channel";

    // Lets the thread go back to blocking, so that the shutdown below has to wake an idle thread
    // and not one that is about to look anyway.
    VQ_Threading_Sleep(20);
    auto start = std::chrono::steady_clock::now();
    // TearDown shuts the system down once more, so Shutdown has to bear a second call.
    system_->Shutdown(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "the idle thread stops at once";
}
