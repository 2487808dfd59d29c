// Events: fixed-size records queued by whoever notices something and delivered on the main
// thread at the start of the next frame, to the console first, then to the program's OnEvent.
#pragma once

#include <stdint.h>
#include <string.h>

// Event types (payload positions are byte offsets into the 72-byte record).
enum {
    VQ_EVENT_CHARACTER = 1,  // byte 4: character code
    VQ_EVENT_POINTER_MOVED =
        2,               // int32 4: pointer kind; int32 8/12: x, y; 16/20: previous; int16 32: button; byte 34: pointer
    VQ_EVENT_WHEEL = 4,  // as 2; float 24/28: wheel x, y
    VQ_EVENT_POINTER_UP = 5,       // as 2; button 510..517
    VQ_EVENT_POINTER_DOWN = 6,     // as 2; button 510..517
    VQ_EVENT_CONSOLE_COMMAND = 7,  // pointer 8: owned command text
    VQ_EVENT_KEY_DOWN = 8,         // int32 4: key code; byte 8: 1 when the key changed state; byte 9: 1
                                   // when CONTROL (17) was held as the key came in
    VQ_EVENT_KEY_UP = 9,
    VQ_EVENT_FOCUS = 10,  // byte 4: 1 focus lost, 0 focus back
    VQ_EVENT_VIDEO_REINIT = 11,
    VQ_EVENT_QUIT_REQUESTED = 13,  // the window's close button; answer 2 keeps the program running
    VQ_EVENT_LOW_MEMORY = 14,
    // The renderer (re)made a render target's texture; delivered directly, never queued, once per
    // render target after the renderer starts. Pointer 8: the bitmap (not owned).
    VQ_EVENT_GRAPHICS_REFRESH = 15,
    VQ_EVENT_RENDER_TARGET_RESTORED = 15,
    VQ_EVENT_VIDEO_PARAMETERS = 16,    // pointer 8: service table; pointer 16: vq_video_parameters_t (direct only)
    VQ_EVENT_PLAYER_LOGIN = 17,        // byte 4: logged in; pointer 8: owned copy of the player id, or null
    VQ_EVENT_OWNED_TEXT_18 = 18,       // pointer 8: owned text
    VQ_EVENT_LEADERBOARD_SCORES = 19,  // owned texts 8, 16; owned score array 40
    VQ_EVENT_OWNED_TEXT_20 = 20,       // pointer 8: owned text
    VQ_EVENT_SOCIAL_POST = 36,         // owned texts 8, 16, 24
    VQ_EVENT_SOCIAL_LOGIN = 37,        // byte 4: success; pointer 16: owned user record (two owned texts first)
    VQ_EVENT_FRIEND_LIST = 38,  // pointer 8: owned array of 24-byte entries (two owned texts first); int32 16: count
    VQ_EVENT_CLOUD_CHANGED = 41,
    VQ_EVENT_USER = 43,           // int32 4: pad; pointer 8: kind (1 signed in, 0 signed out); byte 16: primary user
    VQ_EVENT_OWNED_TEXT_44 = 44,  // pointer 8: owned text
    // The start request: the game starts its flow at once (nothing on Linux posts it; tests do).
    VQ_EVENT_START_REQUEST = 44,
    VQ_EVENT_UNSAFE_AREA = 45,  // four int32 rectangles at 4, 20, 36, 52
    VQ_EVENT_APP_MESSAGE = 63,  // pointer 8: static text; "MAIL_APP": 16; "FILE_DRAGGED": owned 16 path, 24 "x,y"
};

// 72 bytes: type, a 4-byte small payload, 64 bytes of payload. Always travels by value.
typedef struct vq_event_t {
    int32_t type;
    union {
        int32_t i;
        uint8_t b[4];
    } small;
    union {
        void* p[8];
        uint64_t u64[8];
        int32_t i32[16];
        float f[16];
        uint8_t b[64];
    } data;
} vq_event_t;

static_assert(sizeof(vq_event_t) == 72, "vq_event_t must be 72 bytes");

// Reads and writes by byte position in the record, as the event tables give them.
static inline int32_t VQ_EventGetInt32(const vq_event_t* e, int offset) {
    int32_t v;
    memcpy(&v, (const uint8_t*)e + offset, sizeof v);
    return v;
}
static inline void VQ_EventSetInt32(vq_event_t* e, int offset, int32_t v) {
    memcpy((uint8_t*)e + offset, &v, sizeof v);
}
static inline void* VQ_EventGetPointer(const vq_event_t* e, int offset) {
    void* v;
    memcpy(&v, (const uint8_t*)e + offset, sizeof v);
    return v;
}
static inline void VQ_EventSetPointer(vq_event_t* e, int offset, const void* v) {
    memcpy((uint8_t*)e + offset, &v, sizeof v);
}
// Key events (8, 9) posted as input: CONTROL (SHIFT) held when the key came in. A slow frame may
// see the whole chord (CONTROL down, the key, CONTROL up) at once, after CONTROL's state is up again.
static inline int VQ_EventControlHeld(const vq_event_t* e) { return e->data.b[1] != 0; }
static inline int VQ_EventShiftHeld(const vq_event_t* e) { return e->data.b[2] != 0; }
// Pointer events (2, 4, 5, 6): the button code (int16 at 32) and the pointer index (byte 34).
static inline int VQ_EventGetButton(const vq_event_t* e) {
    int16_t v;
    memcpy(&v, (const uint8_t*)e + 32, sizeof v);
    return v;
}
static inline int VQ_EventGetPointerIndex(const vq_event_t* e) { return ((const uint8_t*)e)[34]; }

// Zeroes all 72 bytes and sets the type; returns event.
vq_event_t* VQ_InitEvent(vq_event_t* event, int type);

// Any thread: appends a copy to the general queue under RESOURCE_QUEUE.
void VQI_PushEventToQueue(const vq_event_t* event);
void VQ_PostEvent(const vq_event_t* event);

// Any thread: a file dropped on the window at (x, y) in window pixels, as event 63 "FILE_DRAGGED"
// with owned copies of the path (16) and of "x,y" (24).
void VQI_PostFileDropEvent(const char* path, int x, int y);

// Main thread (host input handlers): console key, console, key state, then the input queue.
void VQI_PostInputEvent(const vq_event_t* event);
// Main thread (game-controller polling): stores 3 or 0; queues a key-down/up on a change.
void VQI_SetButtonState(int code, int down);
// How pointer positions reach program pixels: autoscaling (x - offset) * factor, then the display
// zoom (x - zoom offset) / zoom when it differs from 1 by at least 1e-6.
typedef struct vq_pointer_mapping_t {
    int autoscale;
    float offset_x, offset_y;
    float factor_x, factor_y;  // device to program pixels
    float zoom;
    int32_t zoom_offset_x, zoom_offset_y;
} vq_pointer_mapping_t;
// The engine's start-up registers where the current mapping comes from; none means identity.
void VQI_SetPointerMappingSource(void (*source)(vq_pointer_mapping_t* mapping));
// Main thread (touches, hover, mouse): maps (x, y) from device pixels, fills the event's position
// and previous position, keeps pointer i's state (codes 503..517 + 20i) and queues the event after
// the console has had it. Pointer indexes above 9 are dropped; so are events the console takes.
void VQI_SendPointerEvent(const vq_event_t* event, float x, float y);
// Appends a console command (type 7) carrying a heap copy of text (empty text for null).
void VQI_PostTextEvent(const char* text);
// Main thread, once a frame after the first-frame Init: input queue, then the general queue.
void VQI_DispatchEvents(void);
// Hands one event to the console and the program at once, bypassing the queues (types 11, 16).
void VQI_DeliverEventDirect(const vq_event_t* event);
// Hands an event without payload to the running program and gives back its answer (0 when no
// program runs): the host asks before it closes the window (type 13; 2 keeps the program running).
int VQI_AskProgram(const vq_event_t* event);
// Frees the heap blocks an event owns (by its type) with VQ_FreeMemory; the queues call it
// after delivery. Owned payloads must come from VQ_AllocateMemory (or malloc).
void VQI_FreeEventPayload(vq_event_t* event);
// Drops every queued event (freeing owned payloads) and releases the queue storage.
void VQI_ClearEventQueues(void);

// The console side of delivery. The console registers itself here; without a console the
// console key only closes it and nothing is consumed.
typedef struct vq_console_event_hooks_t {
    int (*HandleEvent)(const vq_event_t* event);  // 1 when consumed
    void (*OnToggle)(int open);                   // clears the console's modifier state
} vq_console_event_hooks_t;
void VQI_SetConsoleEventHooks(const vq_console_event_hooks_t* hooks);

// Console overlay open flag (toggled by the console key, mirrored in the program's console_open).
int VQI_IsConsoleOpen(void);
void VQI_SetConsoleOpen(int open);
