// The sound system: the engine's one sound front. It owns the back end, the channel table
// (channel 0 plays music), the sample data of the loaded sounds, one plain lock and the sound
// thread that keeps the playing channels fed: a pass every thread interval while a channel plays,
// and a blocking wait while none does.
//
// Locks: `lock` guards the channels, the pending music, the master volume and every sound's data
// pointer; the engine mutex GET_SOUND guards the sound cache. Whoever needs both takes GET_SOUND
// first; nothing takes GET_SOUND while holding `lock`.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundData.h"
#include "audio/SoundImplementation.h"
#include "audio/vq_sound.h"

struct vq_signal_t;

class SoundSystem {
public:
    SoundSystem() = default;
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Chooses and initialises the back end, makes the channels, starts the thread. No lock.
    void Initialize();
    bool InitializeImplementation();
    // Every frame, lock held by the caller; dt is the frame's clamped step in seconds.
    void Update(float dt);
    void UpdateChannel(SoundChannel* channel, float dt);
    // Lock held by the caller; values arrive clamped. Answers the channel handle, 0 = not started.
    int32_t StartSound(bool music, vq_sound_t* sound, bool looping, float volume, float pan, float frequency,
                       float delay);
    // Takes the lock itself.
    void PlayMusic(vq_sound_t* sound, float volume, float fade_in);
    // Lock held by the caller.
    void StopChannel(SoundChannel* channel, float fade);
    // GET_SOUND held by the caller; takes the lock around attaching the data when asked.
    bool LoadSoundData(vq_sound_t* sound, bool take_lock);
    // Caller holds GET_SOUND and the lock. True = reloaded.
    bool ReloadSound(vq_sound_t* sound);
    // Takes the lock itself; called under GET_SOUND.
    void UnloadSound(vq_sound_t* sound);
    // The sound's file: the name itself when it has an extension, else name + .ogg/.mp3/.wav.
    static std::string ResolveSoundFile(const vq_sound_t* sound);
    SoundData* OpenReader(const char* file_name);
    // Engine shutdown: joins the thread first, then stops and releases every channel.
    void Shutdown(bool release_sounds);
    // Quick re-initialisation: the back end is made again and the referenced sounds reload.
    void Reinitialize();

    // Clears a channel: its decoder closed, timer 0, not playing, no sound and no data.
    void ClearChannel(SoundChannel* channel);
    // Resolves a handle to its channel; null when it no longer resolves. Lock held.
    SoundChannel* ResolveHandle(int32_t handle);
    // One pass of the sound thread (also run directly by tests that keep the thread off); answers
    // the number of channels still playing after it. With none the thread waits for a start.
    int RunThreadPass();

    std::mutex& GetLock() { return lock_; }
    SoundImplementation* GetImplementation() { return implementation_; }
    std::vector<SoundChannel>& GetChannels() { return channels_; }
    bool AreSoundsDisabled() const { return sounds_disabled_ != 0; }
    float GetMasterVolume() const { return master_volume_; }
    void SetMasterVolumeValue(float volume) { master_volume_ = volume; }
    vq_sound_t* GetPendingMusic() const { return pending_music_; }
    void SetPendingMusic(vq_sound_t* sound) { pending_music_ = sound; }
    float GetPendingVolume() const { return pending_volume_; }
    void SetPendingVolume(float volume) { pending_volume_ = volume; }
    // The clock of the start guard: VQ_GetTime unless a test set one.
    uint32_t Now() const;
    // Number of channels holding data, and the table size (the developer overlay).
    void CountChannels(int* busy, int* total);

    // Test seams: a clock, a back end made instead of OpenAL, and no thread (passes run by hand).
    void SetClock(uint32_t (*clock)()) { clock_ = clock; }
    void SetImplementationFactory(SoundImplementation* (*factory)()) { factory_ = factory; }
    void SetThreadEnabled(bool enabled) { thread_enabled_ = enabled; }

    // Bytes of every loaded sound's data, under GET_SOUND and the lock.
    static uint64_t GetTotalSoundMemory(SoundSystem* system);

private:
    void ThreadMain();
    void StopThread();
    void StopAndReleaseChannels();
    void FreeSoundChannels(SoundData* data);
    void DetachSoundData(vq_sound_t* sound);
    void FadeTo(SoundChannel* channel, float volume, float time, bool stop_at_end);

    std::vector<SoundChannel> channels_;
    SoundImplementation* implementation_ = nullptr;
    std::mutex lock_;
    vq_sound_t* pending_music_ = nullptr;
    std::thread thread_;
    vq_signal_t* thread_wake_ = nullptr;  // raised when a channel starts playing and to stop the thread
    float master_volume_ = 1.0f;
    float pending_fade_in_ = 0.0f;
    float pending_volume_ = 0.0f;
    uint8_t sounds_disabled_ = 1;
    std::atomic<uint8_t> thread_running_{0};

    uint32_t (*clock_)() = nullptr;
    SoundImplementation* (*factory_)() = nullptr;
    bool thread_enabled_ = true;
};

// The one global sound system.
SoundSystem* VQI_GetSoundSystem();
