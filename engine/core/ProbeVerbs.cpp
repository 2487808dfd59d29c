/*
 * Keeps a table of verb names with their handlers, a registrar that fills in more of them, and two
 * lists of hooks. A command runs by looking its name up and calling the handler found, which may
 * leave draw or shutdown hooks behind. Nothing here locks.
 */
#include "core/ProbeVerbs.h"

#include "core/Log.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

struct Verb {
    std::string name;
    probe_verb_fn run;
};

// Function-local so registrations from other files' static objects never see an unbuilt table.
std::vector<Verb>& Verbs() {
    // Allocated and not deleted, so static objects destroyed at exit can still use the table.
    static std::vector<Verb>* verbs = new std::vector<Verb>();
    return *verbs;
}

bool g_program_verbs_registered;
void (*g_program_verbs)(void) = nullptr;

std::vector<probe_hook_fn>& DrawHooks() {
    static std::vector<probe_hook_fn> hooks;
    return hooks;
}

std::vector<probe_hook_fn>& ShutdownHooks() {
    static std::vector<probe_hook_fn> hooks;
    return hooks;
}

}  // namespace

bool VQI_RegisterProbeVerb(const char* verb, probe_verb_fn run) {
    if (!verb || !verb[0] || !run) return false;
    // Overwriting in place keeps names unique, so the first match of a look-up is the only one.
    for (Verb& entry : Verbs()) {
        if (entry.name != verb) continue;
        VQ_Log(1, "Probe verb '%s' registered twice; the later handler answers.", verb);
        entry.run = run;
        return true;
    }
    Verbs().push_back({verb, run});
    return true;
}

probe_verb_fn VQI_FindProbeVerb(const char* verb) {
    if (!verb) return nullptr;
    for (const Verb& entry : Verbs())
        if (entry.name == verb) return entry.run;
    return nullptr;
}

void VQI_SetProgramProbeVerbs(void (*registrar)(void)) { g_program_verbs = registrar; }

void (*VQI_GetProgramProbeVerbs(void))(void) { return g_program_verbs; }

bool VQI_RegisterProgramProbeVerbs(void) {
    if (!g_program_verbs) return false;
    if (!g_program_verbs_registered) {
        // Set before the call so that a registrar which calls back here is not run again. A
        // registrar installed afterwards is not run either.
        g_program_verbs_registered = true;
        g_program_verbs();
    }
    return true;
}

void VQI_AddProbeDrawHook(probe_hook_fn draw) {
    if (draw) DrawHooks().push_back(draw);
}

void VQI_RunProbeDrawHooks(void) {
    // A draw hook must not add another one: push_back may reallocate the vector under this loop.
    for (probe_hook_fn draw : DrawHooks()) draw();
}

void VQI_AddProbeShutdownHook(probe_hook_fn shutdown) {
    if (shutdown) ShutdownHooks().push_back(shutdown);
}

void VQI_RunProbeShutdownHooks(void) {
    std::vector<probe_hook_fn>& hooks = ShutdownHooks();
    // Last started, first stopped; each runs once.
    while (!hooks.empty()) {
        probe_hook_fn shutdown = hooks.back();
        // Removed before the call, so a hook may add another, which then runs next.
        hooks.pop_back();
        shutdown();
    }
}
