// Sound sources: started by play start, by the listener coming within the radius or by the
// command "TriggerStart"; faded by distance, panned by the listener's side, stopped on leaving.
#include <cmath>
#include <cstring>

#include "audio/AudioManager.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "stage/Stage.h"

namespace {

// May be null before the platform table exists. Callers test the result and also the one function
// they need, since single entries can be missing too.
const vq_audio_api_t* Audio() { return vq ? vq->audio : nullptr; }

// Channel 0 means no channel. Without an audio table every channel counts as finished, so Update
// resets the source instead of waiting for it.
bool ChannelAlive(int32_t channel) {
    const vq_audio_api_t* audio = Audio();
    return channel != 0 && audio && audio->IsChannelAlive && audio->IsChannelAlive(channel);
}

// Only asks the audio side to fade out; the caller must set its own channel field to 0 afterwards.
void StopChannel(int32_t channel, float fade) {
    const vq_audio_api_t* audio = Audio();
    if (channel != 0 && audio && audio->StopChannelWithFade) audio->StopChannelWithFade(channel, fade);
}

}  // namespace

void StageSoundSource::SetSound(const char* file) {
    // Null and an empty name both mean no sound.
    sound.Set(file && *file ? file : nullptr);
    // The previous handle stays with the sound cache.
    resolved_sound_.Clear();
    // Clearing the resolved name together with the handle makes the next GetSound look the sound
    // up again, even when the same name is set.
    sound_handle_ = nullptr;
}

// Looks the sound up on first use and again only when the name differs from the one resolved last.
// A failed lookup is remembered as well: null comes back without a new search until the name
// changes or SetSound is called.
vq_sound_t* StageSoundSource::GetSound() {
    if (sound.IsEmpty()) return nullptr;
    if (!(resolved_sound_ == sound.Get())) {
        resolved_sound_.Set(sound.Get());
        sound_handle_ = World_GetSound(sound.Get());
    }
    return sound_handle_;
}

// The factor scales a positional sound only; an ambient one starts at its own volume. The
// triggered flag is set before the sound is looked up, so a start that finds no sound still counts
// as one.
void StageSoundSource::Start(float factor) {
    if (trigger_playing_once_per_level && triggered) return;
    triggered = true;
    vq_sound_t* handle = GetSound();
    const vq_audio_api_t* audio = Audio();
    if (play_type == kPositional || play_type == kAmbient) {
        // A channel number left from an earlier start blocks a second one, even if that sound has
        // ended, until Stop sets it to 0.
        if (channel != 0) return;
        float v = play_type == kPositional ? volume * factor : volume;
        channel = handle ? AudioManager::PlaySound(handle, v, 0.0f, frequency) : 0;
        if (looping && channel != 0 && audio && audio->SetChannelLooping) audio->SetChannelLooping(channel, true);
    } else if (play_type == kChangeMusicTrack) {
        // Music takes no channel here, so Stop never ends it: the music runs on after the source
        // itself is reset.
        if (handle)
            AudioManager::PlayMusic(handle, 1.0f);
        else
            AudioManager::StopMusic(1.0f);
    }
}

void StageSoundSource::Stop() {
    // With once per level the flag survives the stop, and Start then refuses every later trigger.
    if (!trigger_playing_once_per_level) triggered = false;
    StopChannel(channel, 0.3f);
    channel = 0;
}

void StageSoundSource::Update(const float listener[3], const float leftEdge[3]) {
    if (!GetSound()) return;
    // A source not governed by the radius is reset when its sound ends, so a later "TriggerStart"
    // can start it again.
    if (triggered && !trigger_on_enter_radius && !trigger_end_on_leave_radius && !ChannelAlive(channel)) {
        Stop();
        return;
    }
    float p[3];
    GetWorldPosition(p);
    float d[3] = {p[0] - listener[0], p[1] - listener[1], p[2] - listener[2]};
    float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The 15 units of margin keep a listener on the rim from switching the sound on and off. With
    // radius 100 it starts below 100, is left alone up to 115 and is stopped beyond that.
    if (distance > radius + 15.0f) {
        if (triggered && (trigger_end_on_leave_radius || !ChannelAlive(channel))) Stop();
        return;
    }
    // A source without a positive radius has no reach: it neither starts nor fades (the fade
    // would divide by zero).
    if (!(radius > 0.0f)) return;
    // Full volume up to half the radius, then a straight fall to zero at the radius: with radius
    // 200 a distance of 150 gives 1 - (150 - 100) / 100 = 0.5.
    float half = radius * 0.5f;
    float v = 1.0f - ClampFloat((distance - half) / half, 0.0f, 1.0f);
    if (distance < radius && trigger_on_enter_radius && !triggered) Start(v);
    const vq_audio_api_t* audio = Audio();
    if (play_type == kPositional && channel != 0 && audio) {
        // The span is half the view's width on the ground. With a span of 400, a source 200 to the
        // right gets pan 0.5; beyond 300 it stays at 0.75. If both points coincide the pan is
        // centred instead of dividing by zero.
        float span = listener[0] - leftEdge[0];
        float pan = span != 0.0f ? ClampFloat((p[0] - listener[0]) / span, -0.75f, 0.75f) : 0.0f;
        if (audio->SetChannelPan) audio->SetChannelPan(channel, pan);
        // Set anew in every update, so a change of the sound volume setting or of the distance is
        // heard while the sound plays.
        if (triggered && audio->SetChannelVolume)
            audio->SetChannelVolume(channel, ClampFloat(v * AudioManager::GetSoundVolume() * volume, 0.0f, 1.0f));
    }
}

void StageSoundSource::OnCommand(const char* name, const char* value) {
    (void)value;
    if (!name) return;
    if (strcmp(name, "TriggerStart") == 0) {
        // A repeated start is ignored while the source is triggered; "TriggerEnd" stops it in any
        // state.
        if (!triggered) Start(1.0f);
    } else if (strcmp(name, "TriggerEnd") == 0) {
        Stop();
    }
}

void StageSoundSource::OnGameStart() {
    if (trigger_on_game_start) Start(1.0f);
}

void StageSoundSource::OnPauseChanged(bool paused) {
    const vq_audio_api_t* audio = Audio();
    if (channel != 0 && audio && audio->SetChannelPaused) audio->SetChannelPaused(channel, paused);
}

void StageSoundSource::Release() {
    StageObject::Release();
    // The longer fade is requested first and the channel cleared, so the Stop below only resets
    // the flag and sends no second fade.
    StopChannel(channel, 0.5f);
    channel = 0;
    if (triggered) Stop();
}

void StageSoundSource::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other->kind != STAGE_OBJECT_SOUND_SOURCE) return;
    const StageSoundSource* source = static_cast<const StageSoundSource*>(other);
    play_type = source->play_type;
    trigger_playing_once_per_level = source->trigger_playing_once_per_level;
    trigger_on_game_start = source->trigger_on_game_start;
    trigger_on_enter_radius = source->trigger_on_enter_radius;
    trigger_end_on_leave_radius = source->trigger_end_on_leave_radius;
    radius = source->radius;
    // Goes through SetSound so that a handle resolved for the previous name is dropped.
    SetSound(source->sound.Get());
    looping = source->looping;
    volume = source->volume;
    frequency = source->frequency;
    // The playing state is not copied: the copy begins silent and untriggered, even if the other
    // source is playing or has used up its one start.
    channel = 0;
    triggered = false;
}

void StageSoundSource::UpdateBoundingBox() {
    transform.node.GetWorldPosition(bounds.centre);
    // A negative radius gives a box of no size at the position, not one with min above max.
    float extent = radius > 0.0f ? radius : 0.0f;
    bounds.extent = extent;
    for (int i = 0; i < 3; ++i) {
        bounds.min[i] = bounds.centre[i] - extent;
        bounds.max[i] = bounds.centre[i] + extent;
    }
}

void Stage::UpdateSoundSources() {
    const nArray<StageObject*>& sources = kind_lists[STAGE_OBJECT_SOUND_SOURCE];
    if (sources.IsEmpty()) return;
    // The listener is the ground point under the middle of the view; the point under the middle
    // of its left edge gives the pan's scale.
    vq_program_t* program = VQI_GetCurrentProgram();
    // Without a program both screen points are the same, which leaves the pan centred.
    float w = program ? (float)program->width : 0.0f, h = program ? (float)program->height : 0.0f;
    float centre[2] = {w * 0.5f, h * 0.5f}, left[2] = {0.0f, h * 0.5f};
    float listener[3], leftEdge[3];
    ScreenToWorldAtHeight(centre, 0.0f, listener);
    ScreenToWorldAtHeight(left, 0.0f, leftEdge);
    for (int i = 0; i < sources.Count(); ++i) static_cast<StageSoundSource*>(sources[i])->Update(listener, leftEdge);
}

void Stage::StopAllSoundSources() {
    // The flag also makes PlaySoundAtPosition refuse further sounds.
    silenced = true;
    const nArray<StageObject*>& sources = kind_lists[STAGE_OBJECT_SOUND_SOURCE];
    for (int i = 0; i < sources.Count(); ++i) static_cast<StageSoundSource*>(sources[i])->Stop();
}
