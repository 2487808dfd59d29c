// The game's one volume layer over the audio service: the player's sound and music volumes scale
// every sound and music start, the whole mix fades out while the program is out of focus, and
// the music is lowered for a while when speech must be heard (music suppression).
// Main thread only. Everything goes through the audio slots of the service table (vq->audio).
#pragma once

#include <stdint.h>

struct vq_sound_t;

class AudioManager {
public:
    // Logs "AudioManager::Initialize." and sets both volumes (0.75; 0.375 with LOW_INITIAL_VOLUME).
    static bool Initialize();
    // The same volumes again, without the log (profiles reset and loaded).
    static void ResetVolumes();

    static int32_t PlaySound(vq_sound_t* sound, float volume, float pan, float frequency);
    static int32_t PlaySoundWithMusicVolume(vq_sound_t* sound, float volume, float pan, float frequency);
    static int32_t PlaySoundDelayed(vq_sound_t* sound, bool use_music_volume, float delay, float volume, float pan,
                                    float frequency);
    // The sound a channel plays (null when it plays none or the table has no audio), and stopping
    // or looping a channel, through the same table the sounds were started with.
    static vq_sound_t* GetChannelSound(int32_t channel);
    static void StopChannel(int32_t channel, float fade_out);
    static void SetChannelLooping(int32_t channel, bool looping);
    static void PlayMusic(vq_sound_t* sound, float volume);
    static void SwitchMusic(vq_sound_t* sound, float fade_in, float fade_out);
    static void SetMusicVolume(float volume, float seconds);
    static void StopMusic(float fade_out);
    // Once per frame with the frame's time step in seconds.
    static void Update(float seconds);
    static void SuppressMusicForDuration(float seconds, float factor);

    static float GetSoundVolume() { return sound_volume_; }
    static float GetMusicVolume() { return music_volume_; }
    // Clamped to 0..1.
    static void SetSoundVolume(float volume);
    static float GetFocusLevel() { return focus_level_; }
    static bool IsSuppressionActive() { return suppression_active_; }
    static float GetSuppressionFactor() { return suppression_factor_; }

    // What the screen manager answers once it exists: whether the program is in focus (null:
    // always in focus) and the request to run its next update with a zero time step (null: none).
    static void SetScreenManagerHooks(bool (*in_focus)(), void (*request_zero_step)());

    // Back to the values at program load (tests).
    static void ResetForTests();

private:
    static float sound_volume_;
    static float music_volume_;
    static float focus_level_;
    static bool suppression_active_;
    static float suppression_time_left_;
    static float suppression_factor_;
    static bool (*in_focus_)();
    static void (*request_zero_step_)();
};
