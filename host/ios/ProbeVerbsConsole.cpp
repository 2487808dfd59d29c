// Probe verb "console TEXT": the line the console's Enter posts (a console command, event 7), for
// text the host's keys cannot type (they type characters without modifiers).
#include "core/Events.h"
#include "core/Log.h"
#include "ios/ProbeScript.h"

static void PostConsoleLine(const char* text) {
    VQI_PostTextEvent(text ? text : "");
    VQ_Log(0, "Probe program: console line posted.");
}

static ProbeVerb g_console_verb("console", PostConsoleLine);
