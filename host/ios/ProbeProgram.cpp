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

// Input events with their payloads, so runs driven from outside can be checked in the log.
static int ProbeOnEvent(const vq_event_t* event) {
    switch (event->type) {
        case VQ_EVENT_CHARACTER:
            VQ_Log(0, "Probe program: event 1 char %d", event->small.b[0]);
            break;
        case VQ_EVENT_KEY_DOWN:
        case VQ_EVENT_KEY_UP:
            VQ_Log(0, "Probe program: event %d key %d", event->type, event->small.i);
            break;
        case VQ_EVENT_POINTER_MOVED:
        case VQ_EVENT_WHEEL:
        case VQ_EVENT_POINTER_UP:
        case VQ_EVENT_POINTER_DOWN: {
            int16_t button;
            float wheel[2];
            memcpy(&button, (const uint8_t*)event + 32, sizeof button);
            memcpy(wheel, (const uint8_t*)event + 24, sizeof wheel);
            const int index = ((const uint8_t*)event)[34];
            if (event->type == VQ_EVENT_WHEEL) {
                VQ_Log(0, "Probe program: event 4 kind %d at %d,%d button %d index %d wheel %g,%g", event->small.i,
                       VQ_EventGetInt32(event, 8), VQ_EventGetInt32(event, 12), button, index, wheel[0], wheel[1]);
            } else {
                VQ_Log(0, "Probe program: event %d kind %d at %d,%d button %d index %d", event->type, event->small.i,
                       VQ_EventGetInt32(event, 8), VQ_EventGetInt32(event, 12), button, index);
            }
            break;
        }
        default:
            VQ_Log(0, "Probe program: event %d.", event->type);
            break;
    }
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
