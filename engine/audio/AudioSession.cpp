/*
 * Detaches and suspends the OpenAL context while an interruption lasts, then restores it; the
 * paused flag makes a repeated begin or end do nothing. The delegate turns the same events into
 * Pause and Play on a music player.
 */
#include "audio/AudioSession.h"

#include "audio/MusicPlayer.h"
#include "core/Threading.h"

AudioSession::AudioSession() {}

void AudioSession::Interrupted(unsigned long type) {
    if (type == 1 && !paused) {
        paused = true;
        alc_context = alcGetCurrentContext();
        alcMakeContextCurrent(nullptr);
        if (alc_context) alcSuspendContext(alc_context);
        active = false;
    } else if (type == 0 && paused) {
        paused = false;
        // Null if no context was current when the interruption began.
        if (alc_context) {
            VQ_Threading_Sleep(100);  // let the platform finish handing the audio back
            alcMakeContextCurrent(alc_context);
            alcProcessContext(alc_context);
            alc_context = nullptr;
        }
        active = true;
        activations++;
    }
}

void AudioDelegate::BeginInterruption(MusicPlayer* player) {
    if (player) player->Pause();
}

void AudioDelegate::EndInterruption(MusicPlayer* player) {
    if (player) player->Play();
}
