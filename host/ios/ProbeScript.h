// Commands for the probe program, read from the file given by `--probe FILE`: one a line,
// "FRAME VERB ARGS". The command runs in the program's Update of that frame (frames count from 1);
// blank lines and lines starting with '#' are skipped. The verbs come from the engine's registry
// (core/ProbeVerbs.h): the host's areas add theirs in files of their own (ProbeVerbs<Area>.cpp)
// with a static ProbeVerb, the game its own when its program initialises.
#pragma once

#include "core/ProbeVerbs.h"

struct vq_program_t;

// The probe program's record; the host installs it as the program when --probe is given.
vq_program_t* ProbeProgramDescription(void);

// Reads the command file. False (with the reason in *error) when it cannot be read or a line is
// malformed; nothing runs then.
bool Probe_LoadScript(const char* path, const char** error);

// Runs the commands of one frame in file order; an unknown verb is logged and skipped.
void Probe_RunFrame(unsigned frame);

// Number of commands still waiting (tests).
int Probe_PendingCommands();

// The program's answer to an event, set by a verb that takes over input (0 while none is set).
struct vq_event_t;
typedef int (*probe_event_fn)(const vq_event_t* event);
void Probe_SetEventHandler(probe_event_fn handler);
int Probe_HandleEvent(const vq_event_t* event);

// Starts the Lua manager once for the verbs that run scripts (the audio manager and the game
// group's display parameters with it).
void Probe_StartLuaManager();
