/*
 * Checks the volumes and calls the audio manager hands to the engine, using a fake engine that
 * records each call as a line of text. A test drives the manager, steps its time with Update and
 * compares the last recorded line or a getter. The manager's state is static, so the fixture
 * resets it before and after each test. Only the first test calls Initialize; the others count on
 * the reset leaving both volumes at 0.75, the factor in most expected numbers.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "audio/AudioManager.h"

using namespace luatest;

namespace {

// Globals because the hooks below capture nothing; SetUp puts both back for each test.
bool g_in_focus = true;
int g_zero_steps = 0;

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &InstallFakeEngine();
        AudioManager::ResetForTests();
        g_in_focus = true;
        g_zero_steps = 0;
        AudioManager::SetScreenManagerHooks([] { return g_in_focus; }, [] { ++g_zero_steps; });
        LogMark();
    }
    void TearDown() override { AudioManager::ResetForTests(); }
    FakeEngine* fake = nullptr;
};

TEST_F(AudioManagerTest, InitialVolumes) {
    EXPECT_TRUE(AudioManager::Initialize());
    EXPECT_TRUE(LogContains("AudioManager::Initialize."));
    EXPECT_FLOAT_EQ(AudioManager::GetSoundVolume(), 0.75f);
    EXPECT_FLOAT_EQ(AudioManager::GetMusicVolume(), 0.75f);
    fake->low_initial_volume = true;
    AudioManager::ResetVolumes();
    EXPECT_FLOAT_EQ(AudioManager::GetSoundVolume(), 0.375f);
    EXPECT_FLOAT_EQ(AudioManager::GetMusicVolume(), 0.375f);
}

TEST_F(AudioManagerTest, PlaySoundClampsTheVolumeBeforeScaling) {
    vq_sound_t* sound = FakeSound("hit");
    EXPECT_EQ(AudioManager::PlaySound(sound, 2.0f, 0.5f, 1.0f), 5);
    // 2.0 is clamped to 1 and then scaled by 0.75. Scaling first would give 1.5, which a later
    // clamp would turn into 1.
    EXPECT_EQ(fake->Last("PlaySound"), "PlaySound hit 0.75 0.5 1");
    EXPECT_EQ(AudioManager::PlaySoundDelayed(nullptr, false, 1, 1, 0, 1), 0);
    AudioManager::PlaySoundDelayed(sound, true, 0.5f, 0.5f, 0, 1);
    EXPECT_EQ(fake->Last("PlaySoundEx"), "PlaySoundEx hit 0 0.375 0 1 0.5");
}

TEST_F(AudioManagerTest, SuppressionLowersTheMusicForItsDuration) {
    AudioManager::SuppressMusicForDuration(3.0f, 0.25f);
    // 0.75 * 0.25 = 0.1875, reached in half a second. Music started during the suppression begins
    // at that same level.
    EXPECT_EQ(fake->Last("SlideMusicVolume"), "SlideMusicVolume 0.1875 0.5");
    AudioManager::PlayMusic(FakeSound("song"), 1.0f);
    EXPECT_EQ(fake->Last("PlayMusic"), "PlayMusic song 0.1875 0");
    // Cleared so that the check after the loop does not find the slide made above.
    fake->calls.clear();
    // 29 steps reach 2.9 s, short of the 3 s; the 0.11 step then passes the end with room for
    // rounding.
    for (int i = 0; i < 29; ++i) AudioManager::Update(0.1f);
    EXPECT_TRUE(AudioManager::IsSuppressionActive());
    EXPECT_FALSE(fake->Called("SlideMusicVolume"));
    AudioManager::Update(0.11f);
    EXPECT_FALSE(AudioManager::IsSuppressionActive());
    EXPECT_EQ(fake->Last("SlideMusicVolume"), "SlideMusicVolume 0.75 2");
    EXPECT_FLOAT_EQ(AudioManager::GetSuppressionFactor(), 1.0f);
}

TEST_F(AudioManagerTest, SetMusicVolumeDuringSuppressionSlidesToTheLoweredLevel) {
    AudioManager::SuppressMusicForDuration(3.0f, 0.5f);
    AudioManager::SetMusicVolume(0.5f, 1.0f);
    EXPECT_EQ(fake->Last("SlideMusicVolume"), "SlideMusicVolume 0.25 1");
}

TEST_F(AudioManagerTest, FocusFadesTheMasterVolume) {
    g_in_focus = false;
    for (int i = 0; i < 5; ++i) AudioManager::Update(0.1f);
    EXPECT_NEAR(AudioManager::GetFocusLevel(), 0.5f, 1e-5f);
    EXPECT_EQ(fake->Last("SetMasterVolume"), "SetMasterVolume 0.5");
    g_in_focus = true;
    // Six steps from 0.5 would make 1.1, so this also shows that the level stops at 1.
    for (int i = 0; i < 6; ++i) AudioManager::Update(0.1f);
    EXPECT_FLOAT_EQ(AudioManager::GetFocusLevel(), 1.0f);
}

TEST_F(AudioManagerTest, SwitchingToThePlayingTrackOnlySlides) {
    vq_sound_t* song = FakeSound("song");
    // Makes the engine report this song as the one playing, which is what turns the switch into a
    // slide.
    fake->music = song;
    AudioManager::SwitchMusic(song, 1.5f, 2.0f);
    EXPECT_EQ(g_zero_steps, 1);
    EXPECT_FALSE(fake->Called("StopMusic"));
    EXPECT_FALSE(fake->Called("PlayMusic"));
    EXPECT_EQ(fake->Last("SlideMusicVolume"), "SlideMusicVolume 0.75 1.5");
    AudioManager::SwitchMusic(FakeSound("other"), 0.0f, 1.0f);
    EXPECT_EQ(fake->Last("StopMusic"), "StopMusic 1");
    EXPECT_EQ(fake->Last("PlayMusic"), "PlayMusic other 0.75 0");
}

}  // namespace
