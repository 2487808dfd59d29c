#include "audio/SoundSystem.h"

#include "core/Log.h"
#include "core/Threading.h"

#include <stdlib.h>

SoundSystem* VQI_GetSoundSystem() {
    static SoundSystem system;
    return &system;
}

void SoundSystem::SetImplementationFactory(SoundImplementation* (*factory)()) { factory_ = factory; }

void SoundSystem::Initialize() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (implementation_) return;
    SoundImplementation* implementation = factory_ ? factory_() : new SoundImplementationNull();
    if (!implementation) return;
    if (!implementation->Initialize()) {
        VQ_Log(1, "Sound implementation '%s' could not be initialized; sound is off.", implementation->GetName());
        delete implementation;
        return;
    }
    VQ_Log(3, "Using sound implementation '%s'.", implementation->GetName());
    implementation_ = implementation;
    stopped = false;
    if (implementation_->WantsMixerThread()) {
        mixer_running = true;
        mixer_ = std::thread(&SoundSystem::MixerLoop, this);
    }
}

void SoundSystem::MixerLoop() {
    while (mixer_running.load()) VQ_Threading_Sleep(5);
}

void SoundSystem::Update() { updates++; }

void SoundSystem::StopMixerAndChannels() {
    mixer_running = false;
    if (mixer_.joinable()) mixer_.join();
    for (vq_sound_channel_t& channel : channels) {
        if (!channel.sound) continue;
        if ((channel.flags & VQ_CHANNEL_STREAMING) && implementation_ &&
            !implementation_->StopStreamingChannel(&channel)) {
            continue;  // the back end keeps it; leave it as it is
        }
        channel.sound = nullptr;
        channel.stream = nullptr;
        channel.position = 0;
        channel.flags = 0;
        if (implementation_) implementation_->ReleaseChannel(&channel);
    }
}

void SoundSystem::Shutdown(bool releaseSounds) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    StopMixerAndChannels();
    if (releaseSounds) {
        VQ_Log(0, "Releasing sounds.");
        for (int i = 0; i < sound_count; i++) {
            vq_sound_t& sound = sounds[i];
            if (!sound.name) continue;
            if (sound.reference_count != 0) {
                VQ_Log(1, "Sound '%s' Reference count %hi at exit, releasing...", sound.name, sound.reference_count);
            }
            if (implementation_) implementation_->FreeSoundBuffer(&sound);
            free(sound.name);
            free(sound.data_begin);
            sound = vq_sound_t();
        }
        sound_count = 0;
    }
    VQ_Log(3, "Deinitializing sound implementation...");
    if (implementation_) {
        implementation_->Shutdown();
        delete implementation_;
        implementation_ = nullptr;
    }
    stopped = true;
}

void SoundSystem::LoadSoundData(vq_sound_t* sound) {
    // The null back end keeps no samples: nothing to load again.
    (void)sound;
}

void SoundSystem::Restart() {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        StopMixerAndChannels();
        LockEngineMutex(VQ_MUTEX_GET_SOUND);
        for (int i = 0; i < sound_count; i++) {
            vq_sound_t& sound = sounds[i];
            free(sound.data_begin);
            sound.data_begin = sound.data_end = nullptr;
            if (implementation_) implementation_->FreeSoundBuffer(&sound);
        }
        UnlockEngineMutex(VQ_MUTEX_GET_SOUND);
        if (implementation_) {
            implementation_->Shutdown();
            delete implementation_;
            implementation_ = nullptr;
        }
        stopped = true;
    }
    Initialize();
    LockEngineMutex(VQ_MUTEX_GET_SOUND);
    for (int i = 0; i < sound_count; i++) {
        vq_sound_t& sound = sounds[i];
        if (sound.reference_count > 0 && sound.name && sound.name[0] != '!') LoadSoundData(&sound);
    }
    UnlockEngineMutex(VQ_MUTEX_GET_SOUND);
}
