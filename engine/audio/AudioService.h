// The audio service: the 25 operations of the engine's audio sub-table over the sound cache
// (2048 named, reference-counted vq_sound_t entries) and the channels of the sound system.
// Handles: 0 none, 1 the music channel, any other value id + 1 of an effect channel.
#pragma once

#include <stdint.h>

#include "audio/vq_sound.h"

struct vq_audio_api_t;
class SoundSystem;

vq_sound_t* VQ_Audio_GetChannelSound(int32_t handle);
vq_sound_t* VQ_Audio_GetMusic();
vq_sound_t* VQ_Audio_GetSound(const char* name);
vq_sound_t* VQ_Audio_GetSoundWithCacheMode(const char* name, int mode);
void VQ_Audio_IncreaseSoundReferenceCount(vq_sound_t* sound, const int& amount);
bool VQ_Audio_IsSoundReady(vq_sound_t* sound);
bool VQ_Audio_IsChannelAlive(int32_t handle);
vq_sound_t* VQ_Audio_LoadSound(const char* name);
void VQ_Audio_PlayMusic(vq_sound_t* sound, float volume, float fade_in);
int32_t VQ_Audio_PlaySound(vq_sound_t* sound, float volume, float pan, float frequency);
int32_t VQ_Audio_PlaySoundEx(vq_sound_t* sound, bool looping, float volume, float pan, float frequency, float delay);
void VQ_Audio_ReleaseSound(vq_sound_t* sound);
void VQ_Audio_SetChannelFrequency(int32_t handle, float frequency);
void VQ_Audio_SetChannelLooping(int32_t handle, bool looping);
void VQ_Audio_SetChannelPan(int32_t handle, float pan);
void VQ_Audio_SetChannelPaused(int32_t handle, bool paused);
void VQ_Audio_SetChannelVolume(int32_t handle, float volume);
void VQ_Audio_SetMasterVolume(float volume);
void VQ_Audio_SetMusicPaused(bool paused);
void VQ_Audio_SlideChannelVolume(int32_t handle, float volume, float time);
void VQ_Audio_SlideMusicVolume(float volume, float time);
bool VQ_Audio_SoundFileExists(const char* name);
void VQ_Audio_StopChannel(int32_t handle);
void VQ_Audio_StopChannelWithFade(int32_t handle, float fade_out);
void VQ_Audio_StopMusic(float fade_out);

// Fills the audio sub-table with the operations above, in slot order.
void VQI_FillAudioTable(vq_audio_api_t* audio);

// The cache table and its high-water count (the sound system walks it at shutdown and re-init).
vq_sound_t* VQI_GetSoundTable(int32_t* count);
// Reference counting is on unless the feature DISABLE_REFERENCE_COUNTING is set (read when the
// sound system initialises).
void VQI_SetSoundReferenceCounting(bool on);
bool VQI_IsSoundReferenceCountingOn();
// Empties the cache (tests; the engine never does, sounds stay for the whole run).
void VQI_ResetSoundCache();

// Developer tools. Reloads every cached sound whose file changed and restarts the music that was
// playing; answers the number reloaded.
uint32_t VQI_ReloadChangedSounds(SoundSystem* system);
// Logs "Sound #%.3i '%s' refc=%hi sysmem=%.1fKB" per loaded sound and hands each to add (may be
// null) as (name, "SND", bytes); answers the total bytes.
typedef void (*vq_sound_usage_fn)(void* list, const char* name, const char* kind, uint32_t bytes);
uint64_t VQI_ListSounds(SoundSystem* system, vq_sound_usage_fn add, void* list);
// Calls visit for every named sound, under GET_SOUND and the sound system's lock; bytes is the size
// of its loaded data (0 when none). Visitors must not call the audio service.
typedef void (*vq_sound_entry_fn)(void* context, int32_t slot, const vq_sound_t* sound, uint64_t bytes);
void VQI_EnumerateSounds(SoundSystem* system, vq_sound_entry_fn visit, void* context);
// Registers the sound table's enumerator and the reload with the engine's resource tools
// (core/ResourceTables.h); the sound system does it when it initialises.
void VQI_RegisterSoundTables();
