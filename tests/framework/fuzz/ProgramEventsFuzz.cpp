// Bytes as a run of event records into the program's OnEvent, with the neighbours recording (the
// fakes answer from the input too): before and after a simulated preload, in and out of developer
// mode, on and off the stage. Texts travel as the engine's owned payloads and are freed by the
// engine's own call after delivery, so a text freed twice or kept is ASan's to find. Nothing may
// crash.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../FrameworkTestSupport.h"
#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/vq_api.h"
#include "framework/Program.h"
#include "framework/ProgramCalls.h"
#include "ui/Screen.h"

namespace {

bool g_started;
vq_program_t* g_program;
std::vector<std::string> g_calls;
ProgramFakes g_fakes;

const int kTypes[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 18, 19, 20, 36, 37, 38, 43, 44, 45, 63, 99, -1};
const char* const kScreens[] = {"Stage", "KvornMetagame", "Loading", ""};

// A heap copy of length bytes of the input, 0-terminated, from the engine's allocator.
char* OwnedText(const uint8_t* data, size_t length) {
    char* text = (char*)VQ_AllocateMemory((uint32_t)length + 1);
    memcpy(text, data, length);
    text[length] = 0;
    return text;
}

// Record header: type, flags (preloaded, developer, lock, stage on top, tutorial, console, ugc),
// key code (2 bytes), text length (2 bytes); then the text.
size_t RunRecord(const uint8_t* r, size_t left) {
    if (left < 6) return left;
    vq_event_t event;
    VQ_InitEvent(&event, kTypes[r[0] % (sizeof kTypes / sizeof kTypes[0])]);
    const uint8_t flags = r[1];
    int16_t code;
    memcpy(&code, r + 2, sizeof code);
    uint16_t length;
    memcpy(&length, r + 4, sizeof length);
    size_t text_length = length < left - 6 ? length : left - 6;
    AllScreensPreloaded = flags & 1;
    g_program->developer_mode = (flags >> 1) & 1;
    g_fakes.lock_cursor = (flags >> 2) & 1;
    g_fakes.stack = {"Background", kScreens[(flags >> 3) & 3]};
    g_fakes.tutorial_seen = (flags >> 5) & 1;
    g_fakes.account_consumes = (flags >> 6) & 1;
    g_fakes.ugc_available = (flags >> 7) & 1;
    event.small.i = code;
    // Owned texts where the engine's tables say a type owns one; a borrowed one (or none) elsewhere.
    const int type = event.type;
    const bool owns = type == 7 || type == 18 || type == 20 || type == 44;
    if (owns) VQ_EventSetPointer(&event, 8, OwnedText(r + 6, text_length));
    ProgramOnEvent(&event);
    VQI_FreeEventPayload(&event);
    g_calls.clear();
    return 6 + text_length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_started) {
        g_started = true;
        fwtest::StartFresh();
        g_program = GetProgramDescription();
        g_program->api = vq;
        ProgramCalls::SetRecording(&g_calls, &g_fakes);
        g_fakes.squirrel_constants["ACTOR_FLAG_WALL"] = "4096";
        g_fakes.squirrel_functions["Stage_GetName"] = {"string", "", "The stage's name."};
    }
    int stand_in = 0;
    g_fakes.stage = size & 1 ? reinterpret_cast<Stage*>(&stand_in) : nullptr;  // recorded, never touched
    for (size_t at = 0, records = 0; at < size && records < 512; ++records) at += RunRecord(data + at, size - at);
    AllScreensPreloaded = false;
    return 0;
}
