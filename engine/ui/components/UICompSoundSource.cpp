/*
 * Ties one audio channel to the active time of the component's screen: OnActivate starts it and
 * stores it in channel, OnDeactivate fades out what channel holds. Between the two, channel is the
 * only playback state, with 0 meaning that nothing is held. OnScreenEnterLeave loads a released
 * sound again on entry, for a later activation. CopyFrom and WriteScript carry the playback
 * settings to other components and into layout scripts.
 */
#include "ui/components/UICompSoundSource.h"

#include <stdio.h>
#include <string.h>

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "audio/vq_sound.h"
#include "core/vq_api.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// Writes the value rounded to two decimals: 0.756 becomes 0.76, and anything nearer to zero than
// half a hundredth loses its size altogether.
void TwoDecimals(BlockWriter* w, const char* property, float value) {
    char text[64];
    snprintf(text, sizeof(text), "%.2f", (double)value);
    w->Value(property, text);
}

}  // namespace

UICompSoundSource::UICompSoundSource() {
    interactive = false;
    has_bitmap = true;  // its screen's enter and leave steps reach it
    align = UI_ALIGN_HCENTER | UI_ALIGN_VCENTER;
    width = height = 32;
    AddProperty(new UIValueSound("soundsource.sound", &sound));
    AddProperty(new UIValueFloat("soundsource.fade_in_duration", &fade_in_duration, 1));
    AddProperty(new UIValueFloat("soundsource.fade_out_duration", &fade_out_duration, 1));
    AddProperty(new UIValueBoolean("soundsource.looping", &looping));
    AddProperty(new UIValueFloat("soundsource.volume", &volume, 1));
    AddProperty(new UIValueFloat("soundsource.pan", &pan, 0));
    AddProperty(new UIValueFloat("soundsource.frequency_multiplier", &frequency_multiplier, 1));
}

UIComp* UICompSoundSource::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompSoundSource::OnScreenEnterLeave(int kind) {
    // A sound released while its screen was away is loaded again (the component's reference).
    if (kind == UI_SCREEN_ENTER && sound && sound->reference_count <= 0 && sound->name) VQ_Audio_LoadSound(sound->name);
}

// The base class is activated first, even when there is no sound or audio service to play with.
void UICompSoundSource::OnActivate(Screen* s) {
    UIComp::OnActivate(s);
    const vq_audio_api_t* audio = vq ? vq->audio : nullptr;
    if (!sound || !audio) return;
    bool fade = fade_in_duration > 0;
    // With a fade the channel starts silent and slides up to volume over fade_in_duration; without
    // one it starts at full volume and needs no slide.
    channel = AudioManager::PlaySound(sound, fade ? 0.0f : volume, pan, frequency_multiplier);
    if (fade) audio->SlideChannelVolume(channel, volume, fade_in_duration);
    audio->SetChannelLooping(channel, true);
}

void UICompSoundSource::OnDeactivate(Screen* s) {
    UIComp::OnDeactivate(s);
    const vq_audio_api_t* audio = vq ? vq->audio : nullptr;
    // Clearing channel after the stop makes a second deactivation do nothing.
    if (!channel || !audio) return;
    audio->StopChannelWithFade(channel, fade_out_duration);
    channel = 0;
}

bool UICompSoundSource::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompSoundSource* source = static_cast<UICompSoundSource*>(source_comp);
    fade_out_duration = source->fade_out_duration;
    fade_in_duration = source->fade_in_duration;
    looping = source->looping;
    volume = source->volume;
    pan = source->pan;
    frequency_multiplier = source->frequency_multiplier;
    RefreshLayout();
    return true;
}

int UICompSoundSource::SetProperty(const char* property, lua_State* L) {
    return UIWidget_SetTableProperty(this, "UICompSoundSource", property, L);
}

int UICompSoundSource::GetProperty(const char* property, lua_State* L) {
    return UIWidget_GetTableProperty(this, "UICompSoundSource", property, L);
}

// A setting is written only where it differs from the comparison component, so a reader must start
// from the same defaults. Sounds are compared by pointer, and one without a name is left out
// because the script refers to sounds by name.
void UICompSoundSource::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompSoundSource* t = UIWidget_Comparison(this);
    WidgetBlock w;
    if (sound && sound != t->sound && sound->name) w.Quoted("soundsource.sound", Escaped(sound->name)());
    if (Differs(fade_in_duration, t->fade_in_duration))
        TwoDecimals(&w, "soundsource.fade_in_duration", fade_in_duration);
    if (Differs(fade_out_duration, t->fade_out_duration))
        TwoDecimals(&w, "soundsource.fade_out_duration", fade_out_duration);
    if (Differs(volume, t->volume)) TwoDecimals(&w, "soundsource.volume", volume);
    if (Differs(pan, t->pan)) TwoDecimals(&w, "soundsource.pan", pan);
    if (Differs(frequency_multiplier, t->frequency_multiplier))
        TwoDecimals(&w, "soundsource.frequency_multiplier", frequency_multiplier);
    if (looping != t->looping) w.Value("soundsource.looping", looping ? "true" : "false");
    w.Flush(file, name.Get());
}
