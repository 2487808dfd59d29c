#pragma once
// The game's program: the description the engine takes at start-up and its five callbacks, the
// start-up sequencer Manager around them, the start-up mod activation and the game's profile
// change listener (profile events and the loading indicator). Main thread only.
#include "core/ProgramDescription.h"
#include "framework/ProfileManager.h"

struct vq_event_t;

// The engine's entry: the one static record (interface version, windowed, the callbacks; every
// other byte 0). Also installs the game's hooks into the screen system (the video-parameters
// step runs Manager::PreInit through them).
extern "C" vq_program_t* GetProgramDescription(void);
// The game's probe verbs (`kvorn --probe FILE`), registered through the engine's registry.
extern "C" void RegisterProgramProbeVerbs(void);

int ProgramInit();
void ProgramShutdown();
void ProgramUpdate(float seconds);
void ProgramDraw(float seconds);
int ProgramOnEvent(const vq_event_t* event);
// Mounts the enabled mods at start-up (their scripts run later, ProgramInit).
void EnableModsOnStart();
// Whether a fetched news item may be shown now: always.
int IsNewsAllowed();

class Manager {
public:
    static int PreInit();
    static int Init();
    static void Shutdown();
    // The copy of the video parameters taken in Init (the screen system's script functions change it).
    static vq_video_parameters_t* GetVideoParameters();
};

class CindervaleProfileChangeListener : public ProfileChangeListener {
public:
    void OnProfileActivated(Profile* profile) override;
    void OnProfileCreated(Profile* profile) override;
    bool DrawLoadingProgress() override;
    void OnUserSignedOut() override;
};

// The program's one listener (tests draw its loading indicator).
CindervaleProfileChangeListener* GetProgramProfileListener();
// Back to the zero state of program start (tests): the record, the preload note, the filter.
void ResetProgramForTests();
