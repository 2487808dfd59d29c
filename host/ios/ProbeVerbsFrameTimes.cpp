// Probe verb "frametimes reset": forgets the frame times measured so far, so that the summary an
// uncapped run logs at exit leaves out its start (loading, the first uploads) and measures only the
// frames after the verb's.
#include <cstring>

#include "core/Log.h"
#include "core/runtime/FrameTimes.h"
#include "ios/ProbeScript.h"

static void FrameTimes(const char* args) {
    const char* p = args ? args : "";
    while (*p == ' ' || *p == '\t') p++;
    if (strncmp(p, "reset", 5) != 0 || (p[5] && p[5] != ' ' && p[5] != '\t')) {
        VQ_Log(2, "Probe program: frametimes needs 'reset'.");
        return;
    }
    VQI_ResetFrameTimes();
    VQ_Log(0, "Probe program: frame times reset.");
}

static ProbeVerb g_frame_times_verb("frametimes", FrameTimes);
