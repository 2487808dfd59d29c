/*
 * Implements the audio slots of the service table: named sounds cached in a fixed table with
 * reference counts, and channels controlled by handle. GetOrLoad finds or adds the entry for a
 * name and loads its data; the entry's address is the pointer that the play functions take.
 * Channel functions resolve a handle in the sound system, change the channel record and pass the
 * change to the implementation if the channel is playing. VQ_MUTEX_GET_SOUND guards changes to the
 * table, the sound system's lock guards the channels, and code here that holds both takes them in
 * that order.
 */
#include "audio/AudioService.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "audio/SoundSystem.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ResourceTables.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"

namespace {

const int32_t kSoundTableSize = 2048;
// Far below the 32767 an int16_t can hold, so a single increment past the cap cannot overflow
// before it is cut back.
const int16_t kMaxReferenceCount = 4096;

// Pointers into this array are handed out as sound handles, so entries must never move; a growing
// container would break them.
vq_sound_t g_sounds[kSoundTableSize];
// Slots used so far, not sounds alive: a slot below this mark may have a null name and wait for
// reuse, so loops over the table test the name.
int32_t g_sound_count = 0;
bool g_reference_counting = true;

bool PrintCounts() { return VQ_HasFeature("PRINT_REFERENCE_COUNT_CHANGES"); }

// Names that start with '!' stay out of the reference counting, and the play functions refuse
// them.
bool IsReserved(const char* name) { return name && name[0] == '!'; }

int32_t HashName(const char* name) {
    uint32_t h = 0;
    // "ab" gives 97 and then 98 + 37 * 97 = 3687. Unsigned arithmetic lets long names wrap without
    // undefined behaviour, and unsigned bytes give the same hash whether or not char is signed.
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) h = *p + 37u * h;
    return (int32_t)h;
}

// A '.' after the last '/', the first character not examined.
bool HasExtension(const char* name) {
    size_t length = strlen(name);
    // "music/theme.ogg" has an extension; "v1.2/theme" has none because the scan stops at the
    // slash, and neither has ".ogg", whose dot is the first character.
    for (size_t i = length ? length - 1 : 0; i > 0 && name[i] != '/'; i--) {
        if (name[i] == '.') return true;
    }
    return false;
}

float ClampVolume(float volume) {
    // The negated test also sends NaN to 0. Values close to the ends snap to them: 0.005 becomes 0
    // and 0.995 becomes 1.
    if (!(volume >= 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    if (volume < 0.01f) return 0.0f;
    if (volume > 0.99f) return 1.0f;
    return volume;
}

float Clamp(float value, float low, float high) {
    if (!(value >= low)) return low;  // NaN takes the low end
    return value > high ? high : value;
}

// Changes under a thousandth count as none, which spares calls into the implementation: 0.5 and
// 0.5004 are the same volume.
bool Differs(float a, float b) { return fabsf(a - b) >= 0.001f; }

SoundSystem* System() { return VQI_GetSoundSystem(); }

// Brings the data in line with a cache mode: the load bit loads, 0 unloads, and other modes leave
// the sound as it is.
void LoadWithMode(vq_sound_t* sound, int mode) {
    if (mode == sound->loaded_mode) return;
    if (mode & VQ_SOUND_CACHE_LOAD) {
        // Repeats for as long as the popup is answered with Try Again; any other answer goes on
        // without data, and such a sound does not play.
        while (!System()->LoadSoundData(sound, true)) {
            char text[600];
            snprintf(text, sizeof(text), "Failed to load sound '%s'.", sound->name);
            if (VQI_ShowPopup(2, VQ_POPUP_CANCEL_TRY_CONTINUE, text, 0) != VQ_POPUP_RESULT_TRY_AGAIN) break;
        }
        // Recorded even when loading was given up, so another request with the same mode returns
        // early and does not ask again. Whether data is really there shows in sample_data, not
        // here.
        sound->loaded_mode = (uint8_t)mode;
    } else if (mode == 0) {
        System()->UnloadSound(sound);
        sound->loaded_mode = 0;
    }
}

// Shared path of the get and load calls. A known name has its count adjusted and is returned; an
// unknown one takes a slot and is loaded, unless the mode is only a look-up.
vq_sound_t* GetOrLoad(const char* name, int mode, bool get) {
    if (!name) {
        VQ_Log(1, "%s called with null parameter.", get ? "VQ_Audio_GetSoundWithCacheMode" : "VQ_Audio_LoadSound");
        name = "";
    } else if (HasExtension(name)) {
        VQ_Log(1, "Sound name '%s' has file extension. Remove it from the filename.", name);
    }
    int32_t hash = HashName(name);
    // Held from the search to the end of the insertion, so two threads asking for the same new
    // name cannot both add it.
    EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
    for (int32_t i = 0; i < g_sound_count && name[0]; i++) {
        vq_sound_t* sound = &g_sounds[i];
        // The hash rules out nearly every other entry cheaply; the string comparison then settles
        // collisions.
        if (!sound->name || sound->hash != hash || strcmp(sound->name, name) != 0) continue;
        // These gets only want the entry, so they neither count nor load: a hibernated sound is
        // returned without its data.
        if (get && (mode == VQ_SOUND_CACHE_NOTHING || mode == VQ_SOUND_CACHE_LOOK_UP)) return sound;
        int16_t before = sound->reference_count;
        // Repeated gets count once, each load counts. Get, get, load, get runs 1, 1, 2, 3: the
        // load clears the mark, so the last get counts again.
        if (!IsReserved(name) && !(get && sound->counted_by_get)) {
            sound->reference_count++;
            sound->counted_by_get = get ? 1 : 0;
            if (PrintCounts()) VQ_Print("'%s' ref count++: now %i", name, sound->reference_count);
        }
        if (sound->reference_count > kMaxReferenceCount) {
            sound->reference_count = kMaxReferenceCount;
            VQ_Popup(1, "Sound '%s' reference count suspiciously high: capping at %i.", name, kMaxReferenceCount);
        }
        // A count lifted from 0 loads the data, for gets too: otherwise a hibernated sound got
        // again would stay silent.
        if (before <= 0 && sound->reference_count == 1 && !IsReserved(name)) {
            // Cleared so that LoadWithMode cannot take its early return for an unchanged mode.
            sound->loaded_mode = 0;
            LoadWithMode(sound, mode);
        }
        return sound;
    }
    // An empty name skipped the search above and ends here, so a null or empty name answers null
    // and never occupies a slot.
    if (mode == VQ_SOUND_CACHE_LOOK_UP || !name[0]) return nullptr;
    // Freed slots are reused before the table grows, so the used range only extends when it has no
    // gaps.
    int32_t slot = 0;
    while (slot < g_sound_count && g_sounds[slot].name) slot++;
    if (slot == g_sound_count) {
        if (g_sound_count == kSoundTableSize) {
            VQ_Popup(2, " ! Velqo out of free sounds.");
            return nullptr;
        }
        g_sound_count++;
    }
    VQ_Print("..caching sound '%s'", name);
    vq_sound_t* sound = &g_sounds[slot];
    // Wipes what a previous owner of the slot left behind. The name is then copied, so the
    // caller's string may go away.
    memset(sound, 0, sizeof(*sound));
    sound->name = strdup(name);
    sound->hash = hash;
    sound->resource_kind = 2;
    sound->index = slot;
    sound->reference_count = 1;
    if (mode == VQ_SOUND_CACHE_NOTHING) {
        // Registered but not loaded: the count of 0 makes the next counted get or load lift it to
        // 1 and load the data.
        sound->reference_count = 0;
        if (PrintCounts()) VQ_Print("'%s' ref count = 0 (CACHE_NOTHING)", name);
        return sound;
    }
    sound->counted_by_get = get ? 1 : 0;
    if (PrintCounts()) VQ_Print("'%s' ref count = 1", name);
    // This name gets its mode recorded without a load attempt, so no failure popup can appear for
    // it.
    if (strcmp(name, "!NONE") == 0)
        sound->loaded_mode = (uint8_t)mode;
    else
        LoadWithMode(sound, mode);
    return sound;
}

// Handle 1 with music pending answers the pending music; a music channel fading out to stop
// answers null.
vq_sound_t* ChannelSound(SoundSystem* system, int32_t handle) {
    // Takes no lock itself; the caller must already hold the sound system's lock.
    SoundChannel* channel = system->ResolveHandle(handle);
    if (!channel) return nullptr;
    if (channel->music) {
        if (system->GetPendingMusic()) return system->GetPendingMusic();
        return channel->stop_at_fade_end ? nullptr : channel->sound;
    }
    return channel->sound;
}

// A null name marks a slot that was released with counting off, so a stale pointer to it is
// refused too.
bool Playable(vq_sound_t* sound) { return sound && sound->name && sound->name[0] && !IsReserved(sound->name); }

// Fades a channel to a volume, or sets it at once when the time is 0. With may_stop, a target of
// practically 0 ends the channel; the music slide passes false, so music turned down to 0 keeps
// running silently and can be turned up again.
void Slide(int32_t handle, float volume, float time, bool may_stop) {
    SoundSystem* system = System();
    std::lock_guard<std::mutex> guard(system->GetLock());
    if (system->AreSoundsDisabled()) return;
    SoundChannel* channel = system->ResolveHandle(handle);
    if (!channel) return;
    if (may_stop && volume < 0.001f) {
        // Pending music is dropped along with the stop, as it would otherwise remain queued behind
        // the channel that is ending.
        if (channel->music) system->SetPendingMusic(nullptr);
        system->StopChannel(channel, time);
        return;
    }
    volume = ClampVolume(volume);
    // While another piece is waiting, the new volume is meant for that one: it is stored for its
    // start, and the current channel and the slide time are left alone.
    if (channel->music && system->GetPendingMusic()) {
        system->SetPendingVolume(volume);
        return;
    }
    if (!Differs(volume, channel->volume)) return;
    if (time > 0.0f) {
        if (!channel->playing) {
            // A channel that is not playing has nothing to fade, so it takes the target volume
            // directly.
            channel->volume = volume;
        } else if (!channel->stop_at_fade_end) {
            // Not reached while the channel fades out to stop, so a volume change cannot revive
            // it. Otherwise the fade starts from the present volume, and the timer and the total
            // both begin at the full time.
            channel->timer = channel->fade_total = time;
            channel->fade_from = channel->volume;
            channel->fade_to = volume;
        }
        return;
    }
    channel->volume = volume;
    if (channel->playing) system->GetImplementation()->SetVolume(channel);
}

// Runs op on the resolved channel under the lock; nothing when sounds are off or it does not resolve.
template <typename Op>
void WithChannel(int32_t handle, Op op) {
    // The lock is a std::mutex and is held while op runs, so op must not call the public functions
    // here that lock it again.
    SoundSystem* system = System();
    std::lock_guard<std::mutex> guard(system->GetLock());
    if (system->AreSoundsDisabled()) return;
    SoundChannel* channel = system->ResolveHandle(handle);
    if (channel) op(system, channel);
}

}  // namespace

vq_sound_t* VQI_GetSoundTable(int32_t* count) {
    // The count is the used range, so the caller has to skip entries without a name.
    if (count) *count = g_sound_count;
    return g_sounds;
}

void VQI_SetSoundReferenceCounting(bool on) { g_reference_counting = on; }
bool VQI_IsSoundReferenceCountingOn() { return g_reference_counting; }

void VQI_ResetSoundCache() {
    EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
    for (int32_t i = 0; i < g_sound_count; i++) {
        vq_sound_t* sound = &g_sounds[i];
        // Data is unloaded while the entry is still intact; the memset would lose the pointer to
        // it. Sound pointers handed out earlier refer to blank entries afterwards.
        if (sound->sample_data) System()->UnloadSound(sound);
        free(sound->name);
        free(sound->file_name);
        memset(sound, 0, sizeof(*sound));
    }
    g_sound_count = 0;
}

vq_sound_t* VQ_Audio_GetChannelSound(int32_t handle) {
    SoundSystem* system = System();
    std::lock_guard<std::mutex> guard(system->GetLock());
    if (system->AreSoundsDisabled()) return nullptr;
    return ChannelSound(system, handle);
}

// Handle 1 stands for the music channel throughout this code.
vq_sound_t* VQ_Audio_GetMusic() { return VQ_Audio_GetChannelSound(1); }

vq_sound_t* VQ_Audio_GetSound(const char* name) { return GetOrLoad(name, VQ_SOUND_CACHE_LOAD, true); }

vq_sound_t* VQ_Audio_GetSoundWithCacheMode(const char* name, int mode) { return GetOrLoad(name, mode, true); }

vq_sound_t* VQ_Audio_LoadSound(const char* name) { return GetOrLoad(name, VQ_SOUND_CACHE_LOAD, false); }

void VQ_Audio_IncreaseSoundReferenceCount(vq_sound_t* sound, const int& amount) {
    if (!sound || amount == 0) return;
    EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
    // The sum is formed as int and limited before it is narrowed: 4000 plus 200 becomes 4096, and
    // a large amount cannot wrap the 16-bit count.
    int before = sound->reference_count;
    int after = before + amount;
    sound->reference_count = (int16_t)(after > kMaxReferenceCount ? kMaxReferenceCount
                                       : after < -32768           ? -32768
                                                                  : after);
    // A count of 0 is the state of a hibernated or merely registered sound, which has to be loaded
    // before it can play.
    if (before == 0 && sound->name && !IsReserved(sound->name)) LoadWithMode(sound, VQ_SOUND_CACHE_LOAD);
}

bool VQ_Audio_IsSoundReady(vq_sound_t* sound) {
    if (!sound) return false;
    SoundSystem* system = System();
    std::lock_guard<std::mutex> guard(system->GetLock());
    // With sounds disabled the answer is true, so code that waits for a sound to become ready does
    // not wait forever.
    return system->AreSoundsDisabled() || sound->sample_data != nullptr;
}

bool VQ_Audio_IsChannelAlive(int32_t handle) {
    bool alive = false;
    WithChannel(handle, [&](SoundSystem*, SoundChannel* channel) { alive = channel->sample_data != nullptr; });
    return alive;
}

void VQ_Audio_PlayMusic(vq_sound_t* sound, float volume, float fade_in) {
    if (!sound) return;
    // The developer popups in the music functions only warn; the value is used unchanged.
    if (VQ_IsDeveloperModeEnabled() && fade_in > 10.0f)
        VQ_Popup(1, "VQ_Audio_PlayMusic: fade_in_time is suspiciously high (%f).", fade_in);
    if (!Playable(sound)) return;
    // Called without the lock held, because PlayMusic takes it itself.
    System()->PlayMusic(sound, volume, fade_in);
}

int32_t VQ_Audio_PlaySound(vq_sound_t* sound, float volume, float pan, float frequency) {
    return VQ_Audio_PlaySoundEx(sound, false, volume, pan, frequency, 0.0f);
}

int32_t VQ_Audio_PlaySoundEx(vq_sound_t* sound, bool looping, float volume, float pan, float frequency, float delay) {
    if (!Playable(sound)) return 0;
    SoundSystem* system = System();
    std::lock_guard<std::mutex> guard(system->GetLock());
    // A sound without data cannot start, and the answer is 0, the handle that stands for no
    // channel.
    if (system->AreSoundsDisabled() || !sound->sample_data) return 0;
    // Out-of-range values are pulled to the nearest limit instead of being refused: a frequency of
    // 2 plays at 1.5, and a delay of 20 seconds becomes 15.
    return system->StartSound(false, sound, looping, ClampVolume(volume), Clamp(pan, -1.0f, 1.0f),
                              Clamp(frequency, 0.25f, 1.5f), Clamp(delay, 0.0f, 15.0f));
}

void VQ_Audio_ReleaseSound(vq_sound_t* sound) {
    if (!sound) return;
    EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
    const char* name = sound->name;
    if (!name || IsReserved(name)) return;
    // With counting off the first release is final: the data goes, and the null name frees the
    // slot for another sound.
    if (!g_reference_counting) {
        System()->UnloadSound(sound);
        sound->loaded_mode = 0;
        free(sound->name);
        sound->name = nullptr;
        return;
    }
    sound->reference_count--;
    if (PrintCounts()) VQ_Print("ReleaseSound: '%s' ref count--: now %hi", name, sound->reference_count);
    // The mark still being set means the last count came from a get, which adds only one however
    // often it is called; a release per get would therefore be too many.
    if (sound->counted_by_get && sound->reference_count == 0) {
        VQ_Popup(1,
                 "Releasing sound '%s' too many times: ref counting will get messed up. NOTE: sound has been accessed "
                 "using GetSound() which increses ref count by 1 once.",
                 name);
    }
    // Surplus releases are reported and the count returns to 0, so a later get still lifts it from
    // 0 to 1 and loads.
    if (sound->reference_count < 0) {
        sound->reference_count = 0;
        VQ_Popup(1, "Sound '%s' reference count less than zero.", name);
    }
    // Hibernating drops the data but keeps the name, hash and slot, so existing pointers stay
    // valid and a later get finds the entry and reloads it.
    if (sound->reference_count == 0) {
        VQ_Print("Hibernating sound '%s'..", name);
        sound->counted_by_get = 0;
        // Already zero when a surplus release comes through here, which avoids a second unload.
        if (sound->loaded_mode != 0) {
            System()->UnloadSound(sound);
            sound->loaded_mode = 0;
        }
    }
}

void VQ_Audio_SetChannelFrequency(int32_t handle, float frequency) {
    WithChannel(handle, [&](SoundSystem* system, SoundChannel* channel) {
        // The value is stored in any case; the implementation is told only about a playing
        // channel. The pan, looping, pause and volume setters follow the same rule.
        channel->frequency = Clamp(frequency, 0.25f, 1.5f);
        if (channel->playing) system->GetImplementation()->SetFrequency(channel);
    });
}

void VQ_Audio_SetChannelLooping(int32_t handle, bool looping) {
    WithChannel(handle, [&](SoundSystem* system, SoundChannel* channel) {
        // The field is a number and the argument a bool, so the field is reduced to true or false
        // before the comparison.
        if ((channel->looping != 0) == looping) return;
        channel->looping = looping ? 1 : 0;
        if (channel->playing) system->GetImplementation()->SetLooping(channel);
    });
}

void VQ_Audio_SetChannelPan(int32_t handle, float pan) {
    WithChannel(handle, [&](SoundSystem* system, SoundChannel* channel) {
        channel->pan = Clamp(pan, -1.0f, 1.0f);
        if (channel->playing) system->GetImplementation()->SetPan(channel);
    });
}

void VQ_Audio_SetChannelPaused(int32_t handle, bool paused) {
    WithChannel(handle, [&](SoundSystem* system, SoundChannel* channel) {
        if ((channel->paused != 0) == paused) return;
        channel->paused = paused ? 1 : 0;
        if (channel->playing) system->GetImplementation()->SetPaused(channel);
    });
}

void VQ_Audio_SetChannelVolume(int32_t handle, float volume) {
    WithChannel(handle, [&](SoundSystem* system, SoundChannel* channel) {
        float value = ClampVolume(volume);
        if (!Differs(value, channel->volume)) return;
        channel->volume = value;
        if (channel->playing) system->GetImplementation()->SetVolume(channel);
    });
}

void VQ_Audio_SetMasterVolume(float volume) {
    SoundSystem* system = System();
    std::lock_guard<std::mutex> guard(system->GetLock());
    if (system->AreSoundsDisabled()) return;
    float value = ClampVolume(volume);
    // AudioManager::Update sends the focus level on every call, so without this test an unchanged
    // volume would reach the implementation each time.
    if (!Differs(value, system->GetMasterVolume())) return;
    system->SetMasterVolumeValue(value);
    system->GetImplementation()->SetMasterVolume(system, value);
}

void VQ_Audio_SetMusicPaused(bool paused) { VQ_Audio_SetChannelPaused(1, paused); }

// Sliding to 0 here stops the channel once the fade is over, whereas VQ_Audio_SlideMusicVolume
// keeps the music going.
void VQ_Audio_SlideChannelVolume(int32_t handle, float volume, float time) { Slide(handle, volume, time, true); }

void VQ_Audio_SlideMusicVolume(float volume, float time) {
    if (VQ_IsDeveloperModeEnabled() && time > 10.0f)
        VQ_Popup(1, "VQ_Audio_SlideMusicVolume: slide_time is suspiciously high (%f).", time);
    Slide(1, volume, time, false);
}

bool VQ_Audio_SoundFileExists(const char* name) {
    if (!name) return false;
    // A name with an extension is tested exactly as given; the list below is only for names
    // without one.
    if (HasExtension(name)) return VQ_FileSystem_FileExists(name) != 0;
    static const char* const kExtensions[] = {"ogg", "mp3", "wav"};
    for (const char* extension : kExtensions) {
        char file[513];
        snprintf(file, sizeof(file), "%s.%s", name, extension);
        if (VQ_FileSystem_FileExists(file)) return true;
    }
    return false;
}

void VQ_Audio_StopChannel(int32_t handle) {
    WithChannel(handle, [&](SoundSystem* system, SoundChannel* channel) {
        // Cleared before the early returns, so a stop also cancels waiting music when the channel
        // itself has no data.
        if (channel->music) system->SetPendingMusic(nullptr);
        if (!channel->sample_data) return;
        // The record is cleared only after the implementation reports the stop as done; until then
        // it may still be using the channel.
        if (channel->playing && !system->GetImplementation()->Stop(channel)) return;
        system->ClearChannel(channel);
    });
}

void VQ_Audio_StopChannelWithFade(int32_t handle, float fade_out) {
    WithChannel(handle, [&](SoundSystem* system, SoundChannel* channel) {
        if (channel->music) system->SetPendingMusic(nullptr);
        system->StopChannel(channel, fade_out);
    });
}

void VQ_Audio_StopMusic(float fade_out) {
    if (VQ_IsDeveloperModeEnabled() && fade_out > 7.0f)
        VQ_Popup(1, "VQ_Audio_StopMusic: fade_out_time is suspiciously high (%f).", fade_out);
    VQ_Audio_StopChannelWithFade(1, fade_out);
}

// The initializer is positional: the functions must stand in the order of the fields of
// vq_audio_api_t, and two entries with the same signature could be swapped without a compile
// error.
void VQI_FillAudioTable(vq_audio_api_t* audio) {
    *audio = vq_audio_api_t{VQ_Audio_GetChannelSound,
                            VQ_Audio_GetMusic,
                            VQ_Audio_GetSound,
                            VQ_Audio_GetSoundWithCacheMode,
                            VQ_Audio_IncreaseSoundReferenceCount,
                            VQ_Audio_IsSoundReady,
                            VQ_Audio_IsChannelAlive,
                            VQ_Audio_LoadSound,
                            VQ_Audio_PlayMusic,
                            VQ_Audio_PlaySound,
                            VQ_Audio_PlaySoundEx,
                            VQ_Audio_ReleaseSound,
                            VQ_Audio_SetChannelFrequency,
                            VQ_Audio_SetChannelLooping,
                            VQ_Audio_SetChannelPan,
                            VQ_Audio_SetChannelPaused,
                            VQ_Audio_SetChannelVolume,
                            VQ_Audio_SetMasterVolume,
                            VQ_Audio_SetMusicPaused,
                            VQ_Audio_SlideChannelVolume,
                            VQ_Audio_SlideMusicVolume,
                            VQ_Audio_SoundFileExists,
                            VQ_Audio_StopChannel,
                            VQ_Audio_StopChannelWithFade,
                            VQ_Audio_StopMusic};
}

// Reloads changed sounds in place, so sound pointers stay valid, then starts the music again at
// its former volume. The answer is the number of sounds reloaded.
uint32_t VQI_ReloadChangedSounds(SoundSystem* system) {
    uint32_t start = VQ_GetTime();
    uint32_t reloaded = 0;
    vq_sound_t* music = nullptr;
    float volume = 0.0f;
    {
        // Same order as in the other functions that take both: the table mutex first, then the
        // sound system's lock. Reversing it in one place could deadlock two threads.
        EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
        std::unique_lock<std::mutex> guard(system->GetLock());
        // Channel 0 is the music channel. Its sound and volume are copied while the lock is held,
        // because the restart happens after the release.
        if (!system->GetChannels().empty() && system->GetChannels()[0].sample_data) {
            music = system->GetChannels()[0].sound;
            volume = system->GetChannels()[0].volume;
        }
        for (int32_t i = 0; i < g_sound_count; i++) {
            if (g_sounds[i].name && system->ReloadSound(&g_sounds[i])) reloaded++;
        }
        if (reloaded) VQ_Print("Reloaded %u changed sounds in %i ms.", reloaded, (int)(VQ_GetTime() - start));
        // PlayMusic takes the sound system's lock itself: released first.
    }
    if (music) system->PlayMusic(music, volume, 0.0f);
    return reloaded;
}

void VQI_EnumerateSounds(SoundSystem* system, vq_sound_entry_fn visit, void* context) {
    EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
    std::lock_guard<std::mutex> guard(system->GetLock());
    for (int32_t i = 0; i < g_sound_count; i++) {
        const vq_sound_t* sound = &g_sounds[i];
        if (!sound->name) continue;
        // A sound without data is still visited, with a size of 0. The visitor runs under both
        // locks, so it must be brief and must not call the audio functions that lock.
        visit(context, i, sound, sound->sample_data ? sound->sample_data->bytes.size() : 0);
    }
}

uint64_t VQI_ListSounds(SoundSystem* system, vq_sound_usage_fn add, void* list) {
    // Carries the callback, its list and the sum through the context pointer, because a lambda
    // that captures cannot be passed as a plain function pointer.
    struct Listing {
        vq_sound_usage_fn add;
        void* list;
        uint64_t total;
    } listing = {add, list, 0};
    VQI_EnumerateSounds(
        system,
        [](void* context, int32_t slot, const vq_sound_t* sound, uint64_t bytes) {
            if (!sound->sample_data) return;
            Listing* l = (Listing*)context;
            VQ_Print("Sound #%.3i '%s' refc=%hi sysmem=%.1fKB", slot, sound->name, sound->reference_count,
                     bytes / 1024.0);
            // The callback is optional: with null, the sounds are still printed and added to the
            // total.
            if (l->add) l->add(l->list, sound->name, "SND", (uint32_t)bytes);
            l->total += bytes;
        },
        &listing);
    return listing.total;
}

namespace {

// The resource tools' view of the table: sounds with a name and loaded data, in runs of 64, all
// handed over under GET_SOUND and the sound system's lock.
void ForEachSoundView(vq_sound_visit_fn visit, void* user) {
    // A fixed buffer on the stack avoids allocating under the locks: 150 loaded sounds arrive as
    // runs of 64, 64 and 22.
    vq_sound_view_t views[64];
    int32_t count = 0;
    EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
    std::lock_guard<std::mutex> guard(VQI_GetSoundSystem()->GetLock());
    for (int32_t i = 0; i < g_sound_count; i++) {
        const vq_sound_t* sound = &g_sounds[i];
        if (!sound->name || !sound->sample_data) continue;
        size_t bytes = sound->sample_data->bytes.size();
        // The view has a 32-bit size, so a larger sound reports the maximum instead of a wrapped,
        // small number.
        views[count++] =
            vq_sound_view_t{i, sound->name, sound->reference_count, bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)bytes};
        if (count == 64) {
            visit(views, count, user);
            count = 0;
        }
    }
    // Hands over the incomplete last run; with no loaded sounds the visitor is not called at all.
    if (count) visit(views, count, user);
}

void ReloadChangedSoundsHook() { VQI_ReloadChangedSounds(VQI_GetSoundSystem()); }

}  // namespace

// Makes the table available to the resource tools through two callbacks. Both look up the sound
// system when they are called, not at registration.
void VQI_RegisterSoundTables() {
    vq_sound_tables_t tables = {ForEachSoundView, ReloadChangedSoundsHook};
    VQI_SetSoundTables(&tables);
}
