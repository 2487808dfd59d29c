// The host's input translation with window-system events from the input: keys (any scancode,
// repeats), text bytes, fingers, mouse buttons, motion and wheel (any float), virtual game pads
// and their axes, text entry starting and ending. Every event the program receives must carry a
// pointer index 0..9 and key codes 1..2047.
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ServiceTable.h"
#include "ios/AppViewController.h"
#include "ios/GameControllerManager.h"
#include "ios/KeyboardTextEntry.h"
#include "platform/HostPlatform.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// A cursor over the fuzz input. Reading past the end yields 0 and leaves the cursor where it is,
// so an event begun on the last byte is completed with zeros instead of failing.
struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (!size) return 0;
        size--;
        return *data++;
    }
    uint16_t Word() { return (uint16_t)(Byte() | (Byte() << 8)); }
    float Float() {
        uint32_t bits = (uint32_t)Word() | ((uint32_t)Word() << 16);
        float value;
        // Copying the bits gives each pattern a chance to become a float, including NaN and
        // infinities, without breaking the aliasing rules.
        memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Mostly ordinary positions, sometimes any bit pattern (NaN, infinities, huge values).
    float Position() { return (Byte() & 1) ? Float() : (float)Word() / 65535.0f; }
};

// Acts as the program's event callback and holds the checks of this fuzzer. A violation prints the
// values and aborts, which makes the fuzzer keep the input; event types without a rule pass.
int Check(const vq_event_t* e) {
    switch (e->type) {
        case VQ_EVENT_KEY_DOWN:
        case VQ_EVENT_KEY_UP:
            if (e->small.i < 1 || e->small.i > 2047) {
                fprintf(stderr, "key code %d\n", e->small.i);
                abort();
            }
            break;
        case VQ_EVENT_POINTER_MOVED:
        case VQ_EVENT_WHEEL:
        case VQ_EVENT_POINTER_UP:
        case VQ_EVENT_POINTER_DOWN: {
            int16_t button;
            // The button occupies bytes 32 and 33 of the event and the pointer index byte 34.
            // memcpy reads the button without assuming alignment. The index is an unsigned byte,
            // so only its upper bound needs a test.
            memcpy(&button, (const uint8_t*)e + 32, sizeof button);
            const int index = ((const uint8_t*)e)[34];
            const bool buttonOk = button == 0 || (button >= 510 && button <= 517);
            if (index > 9 || !buttonOk || (e->small.i != 2 && e->small.i != 3)) {
                fprintf(stderr, "pointer event: index %d button %d kind %d\n", index, button, e->small.i);
                abort();
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

vq_program_t g_program;
hp_frame_timer_t g_timer;
AppViewController* g_controller;
hp_input_delegate_t g_input;

// Brings up video, controller and program once per process. The dummy video driver has to be in
// the environment before HP_InitVideo, since SDL reads it when video starts, and it lets the
// fuzzer run without a display.
void Setup() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    VQI_InitMainThread();
    VQI_InitServiceTable(nullptr);
    VQI_ResetEngineState();
    VQI_CreateEngineMutexes();
    VQI_SetLoggingEnabled(false);
    VQI_SetConsoleEnabled(false);
    if (!HP_InitVideo()) {
        fprintf(stderr, "%s\n", HP_GetLastError());
        abort();
    }
    HP_FrameTimer_Init(&g_timer, nullptr, nullptr, nullptr);
    // The controller and the host are given addresses of the timer and the delegate, so both are
    // globals that outlive every input.
    g_controller = new AppViewController(nullptr, &g_timer);
    g_controller->game_controller_manager = GameControllerManager::Create();
    VQI_SetGameControllerManager(g_controller->game_controller_manager);
    g_input = g_controller->MakeInputDelegate();
    HP_SetInputDelegate(&g_input);
    // The callback is in place before the program becomes current, so no event can reach the
    // program unchecked.
    g_program.OnEvent = Check;
    VQI_SetCurrentProgram(&g_program);
    VQI_SetEngineRunning(true);
}

// Moves input through its stages in order: the host's pending events go to the delegate, the
// controller updates its input, and the queued events are dispatched to the program, where Check
// sees them.
void Deliver() {
    HP_PumpEvents(nullptr);
    g_controller->UpdateInput();
    VQI_DispatchEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    Reader in{data, size};
    // Ids of the pads attached by this input. The pad cases draw from this list, so they address
    // only pads that are currently attached.
    std::vector<int32_t> pads;
    int steps = 0;
    // Each step reads at least one byte, so the loop ends with the input, and after 256 steps at
    // the latest.
    while (in.size && steps++ < 256) {
        switch (in.Byte() % 12) {
            case 0:
                // The cast through int16_t lets negative scancodes through as well, from -32768 to
                // 32767.
                HP_SimulateKey((int)(int16_t)in.Word(), in.Byte() & 1, in.Byte() & 1);
                break;
            case 1: {
                char text[32];
                // A length of 0 to 31 leaves room for the terminator. A 0 byte among the
                // characters simply makes the text shorter.
                size_t n = in.Byte() % 32;
                for (size_t i = 0; i < n; i++) text[i] = (char)in.Byte();
                text[n] = 0;
                HP_SimulateText(text);
                break;
            }
            case 2: {
                // Phases are 1 to 3. Three touch devices with 16 fingers each give 48 possible
                // contacts, far more than the ten pointer indexes Check accepts, so running out of
                // indexes is exercised too.
                int phase = 1 + in.Byte() % 3;
                int64_t touch = in.Byte() % 3, finger = in.Byte() % 16;
                HP_SimulateFinger(phase, touch, finger, in.Position(), in.Position());
                break;
            }
            case 3:
                // Ordinary positions lie between 0 and 1 and scale to 0 to 4000; arbitrary bit
                // patterns stay arbitrary after the multiplication.
                HP_SimulateMouseButton(in.Byte() % 9, in.Byte() & 1, in.Position() * 4000.0f, in.Position() * 4000.0f);
                break;
            case 4:
                HP_SimulateMouseMotion(in.Position() * 4000.0f, in.Position() * 4000.0f);
                break;
            case 5:
                HP_SimulateMouseWheel(in.Float(), in.Float(), in.Position(), in.Position());
                break;
            case 6:
                if (pads.size() < 6) {
                    int32_t pad = HP_AttachVirtualPad();
                    // A negative id means that no pad was attached, and it is not stored.
                    if (pad >= 0) pads.push_back(pad);
                }
                break;
            case 7:
                // The test for an empty list also keeps the remainder below from dividing by zero.
                if (!pads.empty()) {
                    size_t i = in.Byte() % pads.size();
                    HP_DetachVirtualPad(pads[i]);
                    pads.erase(pads.begin() + (long)i);
                }
                break;
            case 8:
                if (!pads.empty()) HP_SetVirtualPadButton(pads[in.Byte() % pads.size()], in.Byte() % 15, in.Byte() & 1);
                break;
            case 9:
                if (!pads.empty()) HP_SetVirtualPadAxis(pads[in.Byte() % pads.size()], in.Byte() % 6, in.Float());
                break;
            case 10:
                if (in.Byte() & 1)
                    VQI_ShowKeyboard();
                else
                    VQI_DismissKeyboard();
                break;
            default: {
                // The engine's side with any index, position and button.
                vq_event_t e;
                // Event types 2 to 6 and kinds 2 and 3 are produced. The index written below runs
                // from 0 to 11, so 10 and 11 lie beyond what Check allows and the engine has to
                // deal with them.
                VQ_InitEvent(&e, 2 + in.Byte() % 5);
                e.small.i = 2 + (in.Byte() & 1);
                const int16_t button = (in.Byte() & 1) ? (int16_t)(510 + in.Byte() % 8) : 0;
                memcpy((uint8_t*)&e + 32, &button, sizeof button);
                ((uint8_t*)&e)[34] = in.Byte() % 12;
                if (e.type == 3) e.type = VQ_EVENT_WHEEL;
                // These two types carry a button code in each case: a 0 written above is replaced
                // by a value from 510 to 517.
                if (e.type == 5 || e.type == 6) {
                    const int16_t code = (int16_t)(510 + in.Byte() % 8);
                    memcpy((uint8_t*)&e + 32, &code, sizeof code);
                }
                VQI_SendPointerEvent(&e, in.Float(), in.Float());
                break;
            }
        }
        // Events are delivered after each eighth step, so up to eight steps pile up and are
        // handled together.
        if ((steps & 7) == 0) Deliver();
    }
    // Picks up the steps since the last multiple of eight.
    Deliver();
    // Leaves the process ready for the next input: pads are detached and the keyboard dismissed,
    // events caused by that still pass through Check, and only then are the queues and the input
    // state wiped.
    for (int32_t pad : pads) HP_DetachVirtualPad(pad);
    VQI_DismissKeyboard();
    Deliver();
    VQI_ClearEventQueues();
    VQI_ResetInputState();
    return 0;
}
