// Probe verbs of the audio service:
//   FRAME play NAME VOLUME PAN          loads the sound and plays it once
//   FRAME music NAME VOLUME LOOPING     loads the sound and plays it as music (LOOPING 0 or 1)
// Both log the answer as "Probe program: ..." lines.
#include <stdio.h>

#include "core/Log.h"
#include "core/vq_api.h"
#include "ios/ProbeScript.h"

namespace {

void Play(const char* args) {
    char name[256];
    float volume = 1.0f, pan = 0.0f;
    if (sscanf(args, "%255s %f %f", name, &volume, &pan) < 1) {
        VQ_Log(2, "Probe program: play needs NAME VOLUME PAN.");
        return;
    }
    vq_sound_t* sound = vq->audio->LoadSound(name);
    int32_t handle = vq->audio->PlaySound(sound, volume, pan, 1.0f);
    VQ_Log(0, "Probe program: play '%s' -> handle %d.", name, handle);
}

void Music(const char* args) {
    char name[256];
    float volume = 1.0f;
    int looping = 1;
    if (sscanf(args, "%255s %f %d", name, &volume, &looping) < 1) {
        VQ_Log(2, "Probe program: music needs NAME VOLUME LOOPING.");
        return;
    }
    vq_sound_t* sound = vq->audio->LoadSound(name);
    vq->audio->PlayMusic(sound, volume, 0.0f);
    vq->audio->SetChannelLooping(1, looping != 0);
    VQ_Log(0, "Probe program: music '%s' -> %s.", name, vq->audio->GetMusic() == sound && sound ? "playing" : "silent");
}

ProbeVerb g_play("play", Play);
ProbeVerb g_music("music", Music);

}  // namespace
