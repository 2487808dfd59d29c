#pragma once
// Shared helpers of the audio tests: the recording back end, an injected clock, fixtures with the
// sound system set up (recording back end with the thread off, or OpenAL on its null driver), WAV
// files built by hand, and a reader of the WAV files the OpenAL wave driver writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../filesystem/FsTestSupport.h"
#include "audio/AudioService.h"
#include "audio/SoundImplementation.h"
#include "audio/SoundSystem.h"

namespace audiotest {

extern const std::string kFixtures;  // tests/fixtures/audio (res:// of the audio tests)

// What the recording back end did and how it answers.
struct Recording {
    std::vector<std::string> calls;
    int channel_count = 64;
    bool play_ok = true;
    bool stop_ok = true;
    bool update_ok = true;
    int count(const std::string& call) const;
};
Recording& Rec();

class RecordingSoundImplementation : public SoundImplementation {
public:
    RecordingSoundImplementation() : SoundImplementation(Rec().channel_count, 5) {}
    void Shutdown() override { Rec().calls.push_back("Shutdown"); }
    void ReleaseChannel(SoundChannel*) override {}
    bool ReleaseSoundData(vq_sound_t*, SoundData*) override { return true; }
    const char* GetName() override { return "Recording"; }
    bool Initialize(float) override { return true; }
    bool InitializeChannel(SoundChannel*) override { return true; }
    bool LoadSoundData(vq_sound_t*, SoundData*, const char*) override { return true; }
    bool Play(SoundChannel*) override;
    void SetFrequency(SoundChannel*) override { Rec().calls.push_back("SetFrequency"); }
    void SetLooping(SoundChannel*) override { Rec().calls.push_back("SetLooping"); }
    void SetPan(SoundChannel*) override { Rec().calls.push_back("SetPan"); }
    void SetPaused(SoundChannel*) override { Rec().calls.push_back("SetPaused"); }
    void SetVolume(SoundChannel*) override { Rec().calls.push_back("SetVolume"); }
    void SetMasterVolume(SoundSystem*, float) override { Rec().calls.push_back("SetMasterVolume"); }
    bool Stop(SoundChannel*) override;
    bool UpdateChannel(SoundChannel*) override { return Rec().update_ok; }
};

// The clock the sound system reads in the recording fixture (ms).
extern uint32_t g_now;

// res:// is the fixture folder (plus a temporary user folder); the recording back end, the
// injected clock, no sound thread.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void StartSystem();  // Initialize (SetUp calls it unless start_system_ is false)
    // One engine frame's sound step.
    void Frame(float dt);
    void Pass() { system_->RunThreadPass(); }
    SoundChannel& Channel(size_t index) { return system_->GetChannels()[index]; }

    SoundSystem* system_ = nullptr;
    bool use_openal_ = false;
    bool start_system_ = true;
    fstest::TempDir user_;
};

// A canonical 44-byte-header WAV; fields can be spoilt for the bad-input tables.
struct WavSpec {
    uint16_t channels = 1;
    uint32_t byte_rate = 44100 * 2;
    uint16_t bits = 16;
    uint32_t fmt_size = 16;
    std::string data_tag = "data";
    uint32_t data_size_field = 0xFFFFFFFFu;  // default: the payload size
    uint32_t payload = 100;                  // sample bytes actually present
};
std::vector<uint8_t> MakeWav(const WavSpec& spec);
std::vector<uint8_t> ReadHostBytes(const std::string& path);

// Samples of a 16-bit PCM WAV file (plain or WAVE_FORMAT_EXTENSIBLE), interleaved.
struct Capture {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels ? samples.size() / channels : 0; }
    // RMS of one channel over frames [from, to), full scale 1.0.
    double Rms(int channel, size_t from, size_t to) const;
    // Frequency from zero crossings of one channel over [from, to).
    double Frequency(int channel, size_t from, size_t to) const;
};
bool ReadCapture(const std::string& path, Capture* capture);

}  // namespace audiotest
