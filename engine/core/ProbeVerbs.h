// The probe program's verbs: one name and its handler each. The host reads the probe file
// (`kvorn --probe FILE`, one "FRAME VERB ARGS" a line) and runs each command through this table;
// the host's own verbs register from static objects (ProbeVerb), the game's through the call
// its wiring installs (VQI_SetProgramProbeVerbs), when its program initialises. So neither side includes
// the other. Registration and look-ups run on the main thread (or in static initialisation).
#pragma once

typedef void (*probe_verb_fn)(const char* args);

// Adds a verb. A second registration of a name replaces the handler and is logged (level 1).
// False, with nothing registered, for a null or empty name or a null handler.
bool VQI_RegisterProbeVerb(const char* verb, probe_verb_fn run);

// The handler of a verb, or null.
probe_verb_fn VQI_FindProbeVerb(const char* verb);

// Registration from a file of its own: a static ProbeVerb registers when the program starts.
struct ProbeVerb {
    ProbeVerb(const char* verb, probe_verb_fn run) { VQI_RegisterProbeVerb(verb, run); }
};

// Installs the call that registers the program's verbs (the game's RegisterProgramProbeVerbs,
// installed by its wiring; null removes it).
void VQI_SetProgramProbeVerbs(void (*registrar)(void));
// The installed registrar, or null.
void (*VQI_GetProgramProbeVerbs(void))(void);

// Calls the installed registrar; true when one is installed. Runs it at most once per run (the
// probe program's Init and the game's Init both ask).
bool VQI_RegisterProgramProbeVerbs(void);

// Work a verb leaves for every later Draw of the probe program (after its test card), in the order
// added; and for its Shutdown (closing what the verb started), newest first, each hook once. Null
// hooks are ignored.
typedef void (*probe_hook_fn)(void);
void VQI_AddProbeDrawHook(probe_hook_fn draw);
void VQI_RunProbeDrawHooks(void);
void VQI_AddProbeShutdownHook(probe_hook_fn shutdown);
void VQI_RunProbeShutdownHooks(void);
