// Probe verb "close": the window system's close request, as if the window's close button was
// pressed (the program is asked first and may keep running).
#include "core/Log.h"
#include "ios/ProbeScript.h"
#include "platform/HostPlatform.h"

static void SimulateClose(const char*) {
    int queued = HP_SimulateWindowEvent(HP_SIMULATE_QUIT, 0, 0);
    VQ_Log(0, "Probe program: close -> %s.", queued ? "requested" : "not available");
}

static ProbeVerb g_close_verb("close", SimulateClose);
