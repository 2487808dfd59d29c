/*
 * Scales sound and music starts by the stored player volumes and forwards them to the audio slots
 * of the service table. The volumes, the focus level and the suppression state are plain statics
 * that are kept up to date even while the table has no audio. Update must run regularly: it moves
 * the focus level that becomes the master volume, and it alone counts the suppression down. Music
 * levels are multiplied by the suppression factor, so music started or changed during suppression
 * stays lowered.
 */
#include "audio/AudioManager.h"

#include "core/Log.h"
#include "core/vq_api.h"

float AudioManager::sound_volume_ = 0.75f;
float AudioManager::music_volume_ = 0.75f;
float AudioManager::focus_level_ = 1.0f;
bool AudioManager::suppression_active_ = false;
float AudioManager::suppression_time_left_ = 0.0f;
float AudioManager::suppression_factor_ = 1.0f;
bool (*AudioManager::in_focus_)() = nullptr;
void (*AudioManager::request_zero_step_)() = nullptr;

namespace {

float Clamp01(float value) {
    if (!(value > 0.0f)) return 0.0f;  // NaN too
    return value > 1.0f ? 1.0f : value;
}

const vq_audio_api_t* Audio() { return vq ? vq->audio : nullptr; }

// Until the screen manager exists the program counts as in focus and no zero step is asked for.
void ReportMissingScreenManager(bool* reported, const char* what) {
    // The flag belongs to the caller's message, so each message is logged once, although Update
    // comes here again on later frames while the hook is null.
    if (*reported) return;
    *reported = true;
    VQ_Log(1, "AudioManager: no screen manager yet; %s.", what);
}
bool g_focus_reported, g_zero_step_reported;

}  // namespace

bool AudioManager::Initialize() {
    VQ_Log(3, "AudioManager::Initialize.");
    ResetVolumes();
    return true;
}

void AudioManager::ResetVolumes() {
    bool low = vq && vq->HasFeature && vq->HasFeature("LOW_INITIAL_VOLUME");
    sound_volume_ = music_volume_ = low ? 0.375f : 0.75f;
}

int32_t AudioManager::PlaySound(vq_sound_t* sound, float volume, float pan, float frequency) {
    const vq_audio_api_t* audio = Audio();
    if (!audio) return 0;
    // With the stored volume at 0.75, a request of 0.5 plays at 0.375; a request above 1 counts as
    // 1, so a sound never exceeds the player's setting.
    return audio->PlaySound(sound, sound_volume_ * Clamp01(volume), pan, frequency);
}

vq_sound_t* AudioManager::GetChannelSound(int32_t channel) {
    const vq_audio_api_t* audio = Audio();
    // Channel 0 is what the play functions answer when nothing was started, so it is dropped here
    // instead of being passed on as a handle.
    return audio && audio->GetChannelSound && channel != 0 ? audio->GetChannelSound(channel) : nullptr;
}

void AudioManager::StopChannel(int32_t channel, float fade_out) {
    const vq_audio_api_t* audio = Audio();
    if (audio && audio->StopChannelWithFade && channel != 0) audio->StopChannelWithFade(channel, fade_out);
}

void AudioManager::SetChannelLooping(int32_t channel, bool looping) {
    const vq_audio_api_t* audio = Audio();
    if (audio && audio->SetChannelLooping && channel != 0) audio->SetChannelLooping(channel, looping);
}

int32_t AudioManager::PlaySoundWithMusicVolume(vq_sound_t* sound, float volume, float pan, float frequency) {
    const vq_audio_api_t* audio = Audio();
    if (!audio) return 0;
    // Both stored volumes apply: at 0.75 each, a full-volume request plays at 0.5625. The
    // suppression factor is left out, so these sounds are not lowered with the music.
    return audio->PlaySound(sound, sound_volume_ * Clamp01(volume) * music_volume_, pan, frequency);
}

int32_t AudioManager::PlaySoundDelayed(vq_sound_t* sound, bool use_music_volume, float delay, float volume, float pan,
                                       float frequency) {
    const vq_audio_api_t* audio = Audio();
    if (!audio || !sound) return 0;
    // The flag swaps one stored volume for the other; the two are not multiplied as in
    // PlaySoundWithMusicVolume.
    float level = use_music_volume ? music_volume_ : sound_volume_;
    return audio->PlaySoundEx(sound, false, level * Clamp01(volume), pan, frequency, delay);
}

void AudioManager::PlayMusic(vq_sound_t* sound, float volume) {
    const vq_audio_api_t* audio = Audio();
    if (audio) audio->PlayMusic(sound, Clamp01(volume) * suppression_factor_ * music_volume_, 0.0f);
}

void AudioManager::SwitchMusic(vq_sound_t* sound, float fade_in, float fade_out) {
    // Asked for before the audio check, so the request goes out even when the table has no audio.
    if (request_zero_step_)
        request_zero_step_();
    else
        ReportMissingScreenManager(&g_zero_step_reported, "no zero-step update is requested");
    const vq_audio_api_t* audio = Audio();
    if (!audio) return;
    // Music that is already current keeps playing and only slides to the present level, so it does
    // not start over.
    if (audio->GetMusic() == sound) {
        music_volume_ = Clamp01(music_volume_);
        audio->SlideMusicVolume(suppression_factor_ * music_volume_, fade_in);
        return;
    }
    // The stop has to come first: it acts on whatever music is current or pending, so after
    // PlayMusic it would hit the new piece.
    audio->StopMusic(fade_out);
    audio->PlayMusic(sound, music_volume_ * suppression_factor_, fade_in);
}

void AudioManager::SetMusicVolume(float volume, float seconds) {
    // Stored before the table is checked, so the setting survives while there is no audio and
    // applies to the next music start.
    music_volume_ = Clamp01(volume);
    const vq_audio_api_t* audio = Audio();
    if (audio) audio->SlideMusicVolume(suppression_factor_ * music_volume_, seconds);
}

void AudioManager::SetSoundVolume(float volume) { sound_volume_ = Clamp01(volume); }

void AudioManager::StopMusic(float fade_out) {
    const vq_audio_api_t* audio = Audio();
    if (audio) audio->StopMusic(fade_out);
}

void AudioManager::Update(float seconds) {
    if (!in_focus_) ReportMissingScreenManager(&g_focus_reported, "the program counts as in focus");
    bool in_focus = in_focus_ ? in_focus_() : true;
    // The level moves by 1 per second, so a full fade takes one second: 0.25 seconds out of focus
    // take it from 1 to 0.75, and it climbs back at the same rate.
    focus_level_ = Clamp01(in_focus ? focus_level_ + seconds : focus_level_ - seconds);
    const vq_audio_api_t* audio = Audio();
    if (audio) audio->SetMasterVolume(focus_level_);
    if (!suppression_active_) return;
    suppression_time_left_ -= seconds;
    if (suppression_time_left_ > 0.0f) return;
    // The time is up, so the slide goes to the plain music volume without the factor, which is set
    // back to 1 just below.
    if (audio) audio->SlideMusicVolume(music_volume_, 2.0f);
    suppression_active_ = false;
    suppression_factor_ = 1.0f;
}

void AudioManager::SuppressMusicForDuration(float seconds, float factor) {
    // A second call replaces the running suppression; times and factors do not add up. With music
    // at 0.75 and a factor of 0.4 the music slides to 0.3 in half a second.
    suppression_active_ = true;
    suppression_time_left_ = seconds;
    suppression_factor_ = factor;
    const vq_audio_api_t* audio = Audio();
    if (audio) audio->SlideMusicVolume(music_volume_ * factor, 0.5f);
}

void AudioManager::SetScreenManagerHooks(bool (*in_focus)(), void (*request_zero_step)()) {
    in_focus_ = in_focus;
    request_zero_step_ = request_zero_step;
}

void AudioManager::ResetForTests() {
    sound_volume_ = music_volume_ = 0.75f;
    focus_level_ = 1.0f;
    suppression_active_ = false;
    suppression_time_left_ = 0.0f;
    suppression_factor_ = 1.0f;
    in_focus_ = nullptr;
    request_zero_step_ = nullptr;
}
