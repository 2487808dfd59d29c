// The probe program (`kvorn --probe FILE`): a small program that logs each callback the engine
// makes and runs the probe file's commands, so a run from outside shows in the log what it did.
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "ios/ProbeScript.h"

#include <string.h>

static vq_program_t g_probe;
static unsigned g_updates, g_draws;

static int ProbeInit(void) {
    VQ_Log(3, "Probe program: Init.");
    // The game's verbs, through the same registration call the game's own Init makes.
    VQI_RegisterProgramProbeVerbs();
    return 1;
}

static void ProbeShutdown(void) {
    VQ_Log(3, "Probe program: Shutdown after %u updates and %u draws.", g_updates, g_draws);
    VQI_RunProbeShutdownHooks();
}

static void ProbeUpdate(float seconds) {
    if (g_updates++ == 0) VQ_Log(0, "Probe program: first Update (%.4f s).", seconds);
    Probe_RunFrame(g_updates);
}

// A test card in the program's pixels: red, green and blue rectangles and a white bar, below the
// developer frame-time graph (10..110). The depth range is set every frame, as the screen
// framework will.
static void DrawTestCard(void) {
    const vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g) return;
    g->SetDepthRange(10.1f, 144.0f, 384.0f);
    float depth = 144.0f, zero = 0.0f, one = 1.0f;
    g->SetDepth(&depth);
    const struct {
        float x, y, w, h;
        const float *r, *g, *b;
    } bars[] = {{20, 200, 100, 60, &one, &zero, &zero},
                {140, 200, 100, 60, &zero, &one, &zero},
                {260, 200, 100, 60, &zero, &zero, &one},
                {20, 280, 340, 20, &one, &one, &one}};
    for (const auto& bar : bars) {
        float x = bar.x, y = bar.y, w = bar.w, h = bar.h;
        g->SetColor(bar.r, bar.g, bar.b);
        g->DrawRect(&x, &y, &w, &h);
    }
    g->SetColor(&one, &one, &one);
}

static void ProbeDraw(float seconds) {
    if (g_draws++ == 0) VQ_Log(0, "Probe program: first Draw (%.4f s).", seconds);
    // The frame starts from what its image held before: without a clear, what an earlier frame
    // drew (a model since released) would stay on the screen and in captures.
    if (vq && vq->graphics) vq->graphics->ClearColorAndDepth(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    DrawTestCard();
    VQI_RunProbeDrawHooks();
    if (g_draws == 2 && vq && vq->graphics) {
        // Where the red rectangle's centre and a point just left of it land in the window: the
        // frame's screen transform (autoscaling) is the world transform during Draw.
        const float* m = vq->graphics->GetWorldTransform();
        float cx = m[0] * 70 + m[1] * 230 + m[3], cy = m[4] * 70 + m[5] * 230 + m[7];
        float lx = m[0] * 20 + m[1] * 230 + m[3] - 2;
        VQ_Log(0, "Probe program: test card drawn; red centre at window (%d, %d), outside at (%d, %d).", (int)cx,
               (int)cy, (int)lx, (int)cy);
    }
}

// Input events with their payloads, so runs driven from outside can be checked in the log.
static int ProbeOnEvent(const vq_event_t* event) {
    switch (event->type) {
        case VQ_EVENT_CHARACTER:
            VQ_Log(0, "Probe program: event 1 char %d", event->small.b[0]);
            break;
        case VQ_EVENT_CONSOLE_COMMAND: {
            const char* text = (const char*)VQ_EventGetPointer(event, 8);
            VQ_Log(0, "Probe program: event 7 '%s'", text ? text : "");
            break;
        }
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
    return Probe_HandleEvent(event);
}

vq_program_t* ProbeProgramDescription(void) {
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
