#include "core/Events.h"

#include "core/CoreServices.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The static text of a dropped file's message (event 63), the one whose other texts are owned.
const char* const kFileDragged = "FILE_DRAGGED";

// A growable run of event records; capacity doubles when full and survives emptying.
struct EventList {
    vq_event_t* items = nullptr;
    int count = 0;
    int capacity = 0;

    bool Append(const vq_event_t* e) {
        if (count == capacity) {
            int newCapacity = capacity ? capacity * 2 : 32;
            void* grown = realloc(items, sizeof(vq_event_t) * (size_t)newCapacity);
            if (!grown) return false;
            items = (vq_event_t*)grown;
            capacity = newCapacity;
        }
        items[count++] = *e;
        return true;
    }
    void Release() {
        free(items);
        items = nullptr;
        count = capacity = 0;
    }
};

EventList g_generalQueue;  // filled from any thread under RESOURCE_QUEUE
EventList g_deliveryList;  // exchanged with the general queue for delivery
EventList g_inputQueue;    // main thread only, no lock
vq_console_event_hooks_t g_consoleHooks;
int g_consoleOpen = 0;

void LockQueue() { LockEngineMutex(VQ_MUTEX_RESOURCE_QUEUE); }

void UnlockQueue() { UnlockEngineMutex(VQ_MUTEX_RESOURCE_QUEUE); }

// Payloads come from the engine's allocator (VQ_AllocateMemory, the C heap).
void FreeWord(const vq_event_t* e, int offset) { VQ_FreeMemory(VQ_EventGetPointer(e, offset)); }

// Frees the two owned texts at the start of a payload record.
void FreeTwoTexts(const void* record) {
    void* words[2];
    memcpy(words, record, sizeof words);
    VQ_FreeMemory(words[0]);
    VQ_FreeMemory(words[1]);
}

// An event the queue could not take: its owned payload is freed, since nobody else will.
void DropEvent(const vq_event_t* e) {
    vq_event_t dropped = *e;
    VQI_FreeEventPayload(&dropped);
    VQ_Log(2, "Event queue is out of memory: event of type %d dropped.", e->type);
}

int ConsoleHandle(const vq_event_t* e) { return g_consoleHooks.HandleEvent ? g_consoleHooks.HandleEvent(e) : 0; }

void DeliverOne(vq_event_t* e) {
    if (e->type == VQ_EVENT_CONSOLE_COMMAND || !g_consoleOpen || !ConsoleHandle(e)) {
        vq_program_t* program = VQI_GetCurrentProgram();
        if (program && program->OnEvent && VQI_IsEngineRunning()) {
            vq_event_t copy = *e;
            program->OnEvent(&copy);
        }
    }
}

void DeliverEvents(EventList* list) {
    // Only the events present now are delivered; input posted while delivering (the list
    // may grow and move) waits for the next frame, like everything else posted meanwhile.
    const int n = list->count;
    for (int i = 0; i < n; ++i) {
        vq_event_t e = list->items[i];
        DeliverOne(&e);
        VQI_FreeEventPayload(&e);
    }
    const int rest = list->count - n;
    if (rest > 0) memmove(list->items, list->items + n, sizeof(vq_event_t) * (size_t)rest);
    list->count = rest;
}

}  // namespace

vq_event_t* VQ_InitEvent(vq_event_t* event, int type) {
    if (!event) return event;
    memset(event, 0, sizeof *event);
    event->type = type;
    return event;
}

void VQI_PushEventToQueue(const vq_event_t* event) {
    if (!event) return;
    LockQueue();
    const bool queued = g_generalQueue.Append(event);
    UnlockQueue();
    if (!queued) DropEvent(event);
}

void VQ_PostEvent(const vq_event_t* event) { VQI_PushEventToQueue(event); }

void VQI_PostInputEvent(const vq_event_t* event) {
    if (!event) return;
    const int type = event->type;
    const int code = event->small.i;

    // The configuration is read only for key presses: moves and releases are most of the input.
    if (type == VQ_EVENT_KEY_DOWN && code == VQI_GetProgramConfig()->console_toggle_key) {
        int open = VQI_IsConsoleEnabled() ? !g_consoleOpen : 0;
        VQI_SetConsoleOpen(open);
        if (g_consoleHooks.OnToggle) g_consoleHooks.OnToggle(open);
        return;
    }

    if (g_consoleOpen && type != VQ_EVENT_CONSOLE_COMMAND && ConsoleHandle(event)) return;

    uint8_t changed = 0;
    const bool isKey =
        (type == VQ_EVENT_KEY_DOWN || type == VQ_EVENT_KEY_UP) && code >= 1 && code < VQ_INPUT_STATE_COUNT;
    if (isKey) {
        const bool down = type == VQ_EVENT_KEY_DOWN;
        const uint32_t previous = VQI_PeekKeyState(code);
        changed = down != ((previous & VQ_KEY_STATE_DOWN) != 0) ? 1 : 0;
        // A keyboard key pressed and released between two reads still reads as pressed once (its
        // pressed bit clears on read); other codes never clear it on read, so a release clears all.
        const uint32_t kept = code <= 255 ? (previous & VQ_KEY_STATE_PRESSED) : 0;
        const uint32_t pressed = changed ? VQ_KEY_STATE_PRESSED : kept;
        VQ_SetKeyState(code, down ? (VQ_KEY_STATE_DOWN | pressed) : kept);
    }

    // The record is copied last and once, and completed in the queue: the poster has only just
    // written it.
    if (!g_inputQueue.Append(event)) {
        DropEvent(event);
        return;
    }
    if (isKey) {
        g_inputQueue.items[g_inputQueue.count - 1].data.b[0] = changed;
        g_inputQueue.items[g_inputQueue.count - 1].data.b[1] = (VQI_PeekKeyState(17) & VQ_KEY_STATE_DOWN) ? 1 : 0;
        g_inputQueue.items[g_inputQueue.count - 1].data.b[2] = (VQI_PeekKeyState(16) & VQ_KEY_STATE_DOWN) ? 1 : 0;
    }
}

void VQI_SetButtonState(int code, int down) {
    if (code < 1 || code >= VQ_INPUT_STATE_COUNT) return;
    const uint32_t previous = VQI_PeekKeyState(code);
    const bool wasDown = (previous & VQ_KEY_STATE_DOWN) != 0;
    const uint32_t kept = code <= 255 ? (previous & VQ_KEY_STATE_PRESSED) : 0;
    VQ_SetKeyState(code, down ? (VQ_KEY_STATE_DOWN | VQ_KEY_STATE_PRESSED) : kept);
    if (wasDown == (down != 0)) return;
    vq_event_t e;
    VQ_InitEvent(&e, down ? VQ_EVENT_KEY_DOWN : VQ_EVENT_KEY_UP);
    e.small.i = code;
    if (!g_inputQueue.Append(&e)) DropEvent(&e);
}

static void (*g_pointerMappingSource)(vq_pointer_mapping_t*);

void VQI_SetPointerMappingSource(void (*source)(vq_pointer_mapping_t* mapping)) { g_pointerMappingSource = source; }

// Halves away from zero, saturating at the int32 range (NaN gives 0).
static int32_t RoundPixel(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    // lroundf without the library call: the fraction of a float in range is exact.
    int64_t whole = (int64_t)v;
    const float fraction = v - (float)whole;
    if (fraction >= 0.5f)
        whole++;
    else if (fraction <= -0.5f)
        whole--;
    return (int32_t)(whole > INT32_MAX ? INT32_MAX : whole);
}

void VQI_SendPointerEvent(const vq_event_t* event, float x, float y) {
    if (!event) return;
    const int index = ((const uint8_t*)event)[34];
    if (index > 9) return;

    vq_pointer_mapping_t map = {0, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0, 0};
    if (g_pointerMappingSource) g_pointerMappingSource(&map);
    if (map.autoscale) {
        x = (x - map.offset_x) * map.factor_x;
        y = (y - map.offset_y) * map.factor_y;
    }
    if (fabsf(map.zoom - 1.0f) >= 0.000001f && map.zoom != 0.0f) {
        x = (x - (float)map.zoom_offset_x) / map.zoom;
        y = (y - (float)map.zoom_offset_y) / map.zoom;
    }

    const int base = VQ_KEY_POINTER_STRIDE * index;
    const int type = event->type;
    const int32_t rx = RoundPixel(x), ry = RoundPixel(y);
    const int32_t previousX = (int32_t)VQI_PeekKeyState(VQ_KEY_POINTER_X + base);
    const int32_t previousY = (int32_t)VQI_PeekKeyState(VQ_KEY_POINTER_Y + base);

    if (g_consoleOpen) {
        vq_event_t offered = *event;
        VQ_EventSetInt32(&offered, 8, rx);
        VQ_EventSetInt32(&offered, 12, ry);
        VQ_EventSetInt32(&offered, 16, previousX);
        VQ_EventSetInt32(&offered, 20, previousY);
        if (ConsoleHandle(&offered)) return;
    }

    VQ_SetKeyStateFloat(VQ_KEY_POINTER_X + base, x);
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y + base, y);
    VQ_SetKeyState(VQ_KEY_POINTER_X + base, (uint32_t)rx);
    VQ_SetKeyState(VQ_KEY_POINTER_Y + base, (uint32_t)ry);

    int16_t button;
    memcpy(&button, (const uint8_t*)event + 32, sizeof button);
    if (type == VQ_EVENT_POINTER_DOWN || type == VQ_EVENT_POINTER_UP) {
        // Callers pass 510..517 only; anything else would write another pointer's codes.
        if (button >= VQ_KEY_POINTER_BUTTON_0 && button <= VQ_KEY_POINTER_BUTTON_0 + 7) {
            VQ_SetKeyState(base + button,
                           type == VQ_EVENT_POINTER_DOWN ? (VQ_KEY_STATE_DOWN | VQ_KEY_STATE_PRESSED) : 0);
        }
    } else if (!(type == VQ_EVENT_POINTER_MOVED && button != 0)) {
        // A move or wheel reports the lowest button held, so a drag carries its button.
        const int held = VQI_FirstKeyDown(base + VQ_KEY_POINTER_BUTTON_0, base + VQ_KEY_POINTER_BUTTON_0 + 7);
        if (held) button = (int16_t)(held - base);
    }

    if (type == VQ_EVENT_WHEEL) {
        float wheel[2];
        memcpy(wheel, (const uint8_t*)event + 24, sizeof wheel);
        for (int axis = 0; axis < 2; ++axis) {
            const int code = VQ_KEY_POINTER_WHEEL_X + axis + base;
            if (!(wheel[axis] == wheel[axis])) continue;  // NaN moves nothing
            VQ_SetKeyStateFloat(code, VQ_GetKeyStateFloat(code) + wheel[axis]);
            const int64_t total = (int64_t)(int32_t)VQI_PeekKeyState(code) + RoundPixel(truncf(wheel[axis]));
            VQ_SetKeyState(code, (uint32_t)(int32_t)(total > INT32_MAX   ? INT32_MAX
                                                     : total < INT32_MIN ? INT32_MIN
                                                                         : total));
        }
    }

    // The poster's record goes in as it is and is completed in the queue (the poster has only
    // just written it: copying it late and once is the cheap way).
    if (!g_inputQueue.Append(event)) {
        DropEvent(event);
        return;
    }
    vq_event_t* queued = &g_inputQueue.items[g_inputQueue.count - 1];
    VQ_EventSetInt32(queued, 8, rx);
    VQ_EventSetInt32(queued, 12, ry);
    VQ_EventSetInt32(queued, 16, previousX);
    VQ_EventSetInt32(queued, 20, previousY);
    memcpy((uint8_t*)queued + 32, &button, sizeof button);
}

// A copy of the text with the engine's allocator (the dispatcher frees it), or null.
static char* OwnedText(const char* text) {
    if (!text) text = "";
    size_t n = strlen(text);
    if (n >= UINT32_MAX) return nullptr;
    char* copy = (char*)VQ_AllocateMemory((uint32_t)(n + 1));
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}

void VQI_PostTextEvent(const char* text) {
    char* copy = OwnedText(text);
    if (!copy) return;
    vq_event_t e;
    VQ_InitEvent(&e, VQ_EVENT_CONSOLE_COMMAND);
    VQ_EventSetPointer(&e, 8, copy);
    VQI_PushEventToQueue(&e);
}

void VQI_PostFileDropEvent(const char* path, int x, int y) {
    char point[32];
    snprintf(point, sizeof point, "%d,%d", x, y);
    char* owned_path = OwnedText(path);
    char* owned_point = OwnedText(point);
    if (!owned_path || !owned_point) {
        VQ_FreeMemory(owned_path);
        VQ_FreeMemory(owned_point);
        return;
    }
    vq_event_t e;
    VQ_InitEvent(&e, VQ_EVENT_APP_MESSAGE);
    VQ_EventSetPointer(&e, 8, kFileDragged);
    VQ_EventSetPointer(&e, 16, owned_path);
    VQ_EventSetPointer(&e, 24, owned_point);
    VQI_PushEventToQueue(&e);
}

void VQI_DispatchEvents(void) {
    DeliverEvents(&g_inputQueue);

    LockQueue();
    EventList collected = g_generalQueue;
    g_generalQueue = g_deliveryList;
    g_deliveryList = collected;
    UnlockQueue();

    DeliverEvents(&g_deliveryList);
}

void VQI_DeliverEventDirect(const vq_event_t* event) {
    if (!event) return;
    vq_event_t e = *event;
    if (g_consoleOpen && ConsoleHandle(&e)) return;
    vq_program_t* program = VQI_GetCurrentProgram();
    if (program && program->OnEvent) program->OnEvent(&e);
}

int VQI_AskProgram(const vq_event_t* event) {
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!event || !program || !program->OnEvent || !VQI_IsEngineRunning()) return 0;
    vq_event_t e = *event;
    return program->OnEvent(&e);
}

void VQI_FreeEventPayload(vq_event_t* e) {
    switch (e->type) {
        case VQ_EVENT_CONSOLE_COMMAND:
        case VQ_EVENT_PLAYER_LOGIN:
        case VQ_EVENT_OWNED_TEXT_18:
        case VQ_EVENT_OWNED_TEXT_20:
        case VQ_EVENT_OWNED_TEXT_44:
            FreeWord(e, 8);
            break;
        case VQ_EVENT_LEADERBOARD_SCORES:
            FreeWord(e, 40);
            FreeWord(e, 16);
            FreeWord(e, 8);
            break;
        case VQ_EVENT_APP_MESSAGE: {
            // Only a dropped file's message owns texts; the others carry static ones.
            const char* text = (const char*)VQ_EventGetPointer(e, 8);
            if (text && strcmp(text, kFileDragged) == 0) {
                FreeWord(e, 24);
                FreeWord(e, 16);
            }
            break;
        }
        case VQ_EVENT_SOCIAL_POST:
            FreeWord(e, 24);
            FreeWord(e, 16);
            FreeWord(e, 8);
            break;
        case VQ_EVENT_SOCIAL_LOGIN: {
            void* user = VQ_EventGetPointer(e, 16);
            if (user) {
                FreeTwoTexts(user);
                VQ_FreeMemory(user);
            }
            FreeWord(e, 8);
            break;
        }
        case VQ_EVENT_FRIEND_LIST: {
            unsigned char* entries = (unsigned char*)VQ_EventGetPointer(e, 8);
            int count = VQ_EventGetInt32(e, 16);
            if (entries) {
                for (int i = 0; i < count; ++i) FreeTwoTexts(entries + 24 * (size_t)i);
            }
            VQ_FreeMemory(entries);
            break;
        }
        default:
            return;
    }
    // The record no longer owns anything.
    memset(&e->data, 0, sizeof e->data);
}

void VQI_ClearEventQueues(void) {
    LockQueue();
    EventList* lists[] = {&g_generalQueue, &g_deliveryList, &g_inputQueue};
    for (EventList* list : lists) {
        for (int i = 0; i < list->count; ++i) VQI_FreeEventPayload(&list->items[i]);
        list->Release();
    }
    UnlockQueue();
}

void VQI_SetConsoleEventHooks(const vq_console_event_hooks_t* hooks) {
    if (hooks)
        g_consoleHooks = *hooks;
    else
        memset(&g_consoleHooks, 0, sizeof g_consoleHooks);
}

int VQI_IsConsoleOpen(void) { return g_consoleOpen; }

void VQI_SetConsoleOpen(int open) {
    g_consoleOpen = open ? 1 : 0;
    vq_program_t* program = VQI_GetCurrentProgram();
    if (program) program->console_open = (uint8_t)g_consoleOpen;
    if (VQConsole* console = VQI_GetConsole()) console->overlay_open = (uint8_t)g_consoleOpen;
}
