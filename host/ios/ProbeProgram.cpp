// A small program for the host until the game framework exists: it logs each callback the engine
// makes, so a run shows the program's life in the log.
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "ios/ProbeScript.h"

#include <string.h>

static vq_program_t g_probe;
static unsigned g_updates, g_draws;

static int ProbeInit(void) {
    VQ_Log(3, "Probe program: Init.");
    return 1;
}

static void ProbeShutdown(void) {
    VQ_Log(3, "Probe program: Shutdown after %u updates and %u draws.", g_updates, g_draws);
}

static void ProbeUpdate(float seconds) {
    if (g_updates++ == 0) VQ_Log(0, "Probe program: first Update (%.4f s).", seconds);
    Probe_RunFrame(g_updates);
}

static void ProbeDraw(float seconds) {
    if (g_draws++ == 0) VQ_Log(0, "Probe program: first Draw (%.4f s).", seconds);
}

static int ProbeOnEvent(const vq_event_t* event) {
    VQ_Log(0, "Probe program: event %d.", event->type);
    return 0;
}

extern "C" vq_program_t* GetProgramDescription(void) {
    memset(&g_probe, 0, sizeof(g_probe));
    g_probe.interface_version = VQ_INTERFACE_VERSION;
    g_probe.windowed = 1;
    g_probe.Init = ProbeInit;
    g_probe.Shutdown = ProbeShutdown;
    g_probe.Update = ProbeUpdate;
    g_probe.Draw = ProbeDraw;
    g_probe.OnEvent = ProbeOnEvent;
    return &g_probe;
}
