// The sound system: one global object owning the sound back end, the channel table and the
// sound cache. This build has only the null back end; the caches and the mixer are kept in the
// shape the engine core reads (channels, sounds, music, stopped flag).
#pragma once

#include <atomic>
#include <mutex>
#include <stdint.h>
#include <thread>

#include "audio/SoundImplementation.h"

struct vq_sound_t {
    char* name;  // heap text; names starting with '!' are reserved
    int16_t reference_count;
    uint8_t* data_begin;  // sample data as a byte range
    uint8_t* data_end;
    void* buffer;  // back-end buffer
};

struct vq_sound_channel_t {
    vq_sound_t* sound;
    void* stream;  // streaming object of a streamed sound
    uint32_t position;
    uint32_t flags;       // VQ_CHANNEL_*
    uint32_t play_count;  // shown by the sound-channel overlay
};

enum { VQ_CHANNEL_STREAMING = 1 };

class SoundSystem {
public:
    static const int kChannelCount = 32;  // channel 0 plays music
    static const int kSoundTableSize = 2048;

    // Chooses the back end (the null one here, or none with the feature NO_SOUND handled by the
    // caller), initialises it and starts the mixer thread when the back end wants one.
    void Initialize();
    // Per-frame work, called with the mutex held.
    void Update();
    // Stops the mixer, detaches every channel; with releaseSounds also releases the cache.
    void Shutdown(bool releaseSounds);
    // Shutdown and Initialize again, keeping and reloading the referenced sounds.
    void Restart();
    void LoadSoundData(vq_sound_t* sound);

    // Back end for the frame's pre- and post-frame calls; null while stopped.
    SoundImplementation* GetImplementation() { return implementation_; }
    // Replaces the back end Initialize makes (tests); the system takes ownership on Initialize.
    void SetImplementationFactory(SoundImplementation* (*factory)());

    std::recursive_mutex mutex;
    std::atomic<bool> mixer_running{false};
    vq_sound_channel_t channels[kChannelCount] = {};
    vq_sound_t sounds[kSoundTableSize] = {};
    int32_t sound_count = 0;
    char music_name[256] = {0};
    float music_volume = 1.0f;
    bool stopped = true;
    uint64_t updates = 0;

private:
    void StopMixerAndChannels();
    void MixerLoop();

    SoundImplementation* implementation_ = nullptr;
    SoundImplementation* (*factory_)() = nullptr;
    std::thread mixer_;
};

SoundSystem* VQI_GetSoundSystem();
