// The platform audio session and the music player's delegate. Linux has no audio session and
// no interruptions: the objects keep the behaviour (the OpenAL context detached and suspended
// while an interruption lasts, the music paused and resumed) and interruptions come from a test
// seam (Interrupted, BeginInterruption, EndInterruption).
#pragma once

#include <AL/alc.h>

class MusicPlayer;

class AudioSession {
public:
    // Ambient category; the session is not activated here.
    AudioSession();
    // type 1 began, 0 ended; any other value, or a repeat, changes nothing.
    void Interrupted(unsigned long type);

    ALCcontext* alc_context = nullptr;  // saved while an interruption lasts
    bool paused = false;
    bool active = false;  // what the platform session would be told
    int activations = 0;  // times the session was made active again (tests)
};

class AudioDelegate {
public:
    void BeginInterruption(MusicPlayer* player);
    void EndInterruption(MusicPlayer* player);
    void DidFinishPlaying(MusicPlayer*) {}
};
