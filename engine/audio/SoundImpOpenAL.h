// The OpenAL back end: one source per effect channel, one static buffer per short sound, two
// queued buffers per channel for streamed Ogg Vorbis; the music channel plays through the music
// player (its own source, .mp3, Ogg or WAV streamed). The device comes from OpenAL Soft's
// configuration (ALSOFT_DRIVERS chooses the driver).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/SoundImplementation.h"

class AudioDelegate;
class AudioSession;
class MusicPlayer;

class SoundImpOpenAL : public SoundImplementation {
public:
    SoundImpOpenAL() : SoundImplementation(64, 5) {}
    ~SoundImpOpenAL() override;

    void Shutdown() override;
    void ReleaseChannel(SoundChannel* channel) override;
    bool ReleaseSoundData(vq_sound_t* sound, SoundData* data) override;
    const char* GetName() override { return "OpenAL"; }
    bool Initialize(float master_volume) override;
    bool InitializeChannel(SoundChannel* channel) override;
    bool LoadSoundData(vq_sound_t* sound, SoundData* data, const char* file_name) override;
    bool Play(SoundChannel* channel) override;
    void SetFrequency(SoundChannel* channel) override;
    void SetLooping(SoundChannel* channel) override;
    void SetPan(SoundChannel* channel) override;
    void SetPaused(SoundChannel* channel) override;
    void SetVolume(SoundChannel* channel) override;
    void SetMasterVolume(SoundSystem* system, float volume) override;
    bool Stop(SoundChannel* channel) override;
    bool UpdateChannel(SoundChannel* channel) override;

    // The OpenAL source of an effect channel (0 for the music channel or none).
    static ALuint GetChannelSource(const SoundChannel* channel);

private:
    bool PlayMusic(SoundChannel* channel);
    void Refill(SoundChannel* channel);

    ALCcontext* context_ = nullptr;
    ALCdevice* device_ = nullptr;
    float master_volume_ = 1.0f;
};

// The process-wide objects of the OpenAL back end (null while none runs): the current music
// player, its delegate and the audio session. Tests deliver interruptions through them.
MusicPlayer* SoundImpOpenAL_GetMusicPlayer();
AudioDelegate* SoundImpOpenAL_GetAudioDelegate();
AudioSession* SoundImpOpenAL_GetAudioSession();
