// The sound back end as the sound system sees it. Every call except ThreadSleep is made with the
// sound system's lock held, from the main thread or the sound thread.
#pragma once

#include <stdint.h>

#include <mutex>

#include "audio/SoundData.h"

class SoundSystem;

class SoundImplementation {
public:
    SoundImplementation(int32_t channel_count, int64_t thread_interval_ms)
        : channel_count(channel_count), thread_interval(thread_interval_ms) {}
    virtual ~SoundImplementation() {}

    virtual void PreFrame() {}
    // Closes the device and everything Initialize made.
    virtual void Shutdown() = 0;
    // Frees the channel's back-end data.
    virtual void ReleaseChannel(SoundChannel* channel) = 0;
    virtual void PostFrame() {}
    // Frees the back-end part of the data; true = the caller deletes the data record.
    virtual bool ReleaseSoundData(vq_sound_t* sound, SoundData* data) = 0;
    // SOUND_FORMAT_INT16 or SOUND_FORMAT_FLOAT32: what the readers deliver.
    virtual int32_t GetSampleFormat() { return SOUND_FORMAT_INT16; }
    virtual const char* GetName() = 0;
    // Opens the device; false makes the sound system fall back to the null back end.
    virtual bool Initialize(float master_volume) = 0;
    virtual bool InitializeChannel(SoundChannel* channel) = 0;
    // Prepares the data for playing; false fails the load.
    virtual bool LoadSoundData(vq_sound_t* sound, SoundData* data, const char* file_name) = 0;
    // Starts the channel from the beginning with its stored frequency, pan, volume and looping.
    virtual bool Play(SoundChannel* channel) = 0;
    virtual void SetFrequency(SoundChannel* channel) = 0;
    virtual void SetLooping(SoundChannel* channel) = 0;
    virtual void SetPan(SoundChannel* channel) = 0;
    virtual void SetPaused(SoundChannel* channel) = 0;
    // Applies stored volume x master volume.
    virtual void SetVolume(SoundChannel* channel) = 0;
    // Stores the master volume and applies SetVolume to every playing channel of the system.
    virtual void SetMasterVolume(SoundSystem* system, float volume) = 0;
    // False = the channel could not be stopped and is left as it is.
    virtual bool Stop(SoundChannel* channel) = 0;
    // Keeps a stream fed; false = the channel has ended.
    virtual bool UpdateChannel(SoundChannel* channel) = 0;
    virtual void OnThreadStart() {}
    // Without the lock: sleeps the thread interval.
    virtual void ThreadSleep();
    virtual void OnThreadPass(std::mutex* lock, SoundSystem* system) {}
    virtual void OnThreadEnd() {}
    virtual void OnDisplayChanged() {}

    int32_t channel_count;
    int64_t thread_interval;
};

// Accepts everything and plays nothing: sounds disabled, or no device.
class SoundImplementationNull : public SoundImplementation {
public:
    SoundImplementationNull() : SoundImplementation(128, 5) {}
    void Shutdown() override {}
    void ReleaseChannel(SoundChannel*) override {}
    bool ReleaseSoundData(vq_sound_t*, SoundData*) override { return true; }
    const char* GetName() override { return "Null"; }
    bool Initialize(float) override { return true; }
    bool InitializeChannel(SoundChannel*) override { return true; }
    bool LoadSoundData(vq_sound_t*, SoundData*, const char*) override { return true; }
    bool Play(SoundChannel*) override { return true; }
    void SetFrequency(SoundChannel*) override {}
    void SetLooping(SoundChannel*) override {}
    void SetPan(SoundChannel*) override {}
    void SetPaused(SoundChannel*) override {}
    void SetVolume(SoundChannel*) override {}
    void SetMasterVolume(SoundSystem*, float) override {}
    bool Stop(SoundChannel*) override { return true; }
    bool UpdateChannel(SoundChannel*) override { return false; }
};
