// The root controller's input: touches in ten fixed slots, the pointer's hover, hardware keys by
// their HID usage, and the window system's input routed to them and to the pads and mouse.
#include "ios/AppViewController.h"

#include "core/Events.h"
#include "ios/GameControllerManager.h"
#include "ios/KeyboardTextEntry.h"

#include <math.h>
#include <string.h>

namespace {

// What a key types with Shift held on the US layout the key table follows (the console reads
// characters made from keys: without this, PushScreen("X") typed as pushscreen9'x'0).
int Shifted(int character) {
    if (character >= 'a' && character <= 'z') return character - 'a' + 'A';
    static const char plain[] = "1234567890-=[]\\;',./`";
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    const char* at = character > 0 ? strchr(plain, character) : nullptr;
    return at ? shifted[at - plain] : character;
}

}  // namespace

AppViewController::~AppViewController() {
    if (VQI_GetGameControllerManager() == game_controller_manager) VQI_SetGameControllerManager(nullptr);
    delete game_controller_manager;
}

// ---- Touches -------------------------------------------------------------------------------------

int AppViewController::TouchSlot(int64_t touch_id, int64_t finger_id) const {
    for (int i = 0; i < 10; i++) {
        if (touches[i].used && touches[i].touch.touch_id == touch_id && touches[i].touch.finger_id == finger_id)
            return i;
    }
    return -1;
}

bool AppViewController::ShouldSendTouchBeginAndEndEvents(const HostTouch& touch) const {
    // An indirect pointer wrapped as the mouse sends its buttons as mouse buttons instead.
    return !(touch.type == 3 && game_controller_manager && game_controller_manager->IsMouseAvailable());
}

void AppViewController::touchesBegan(const HostTouch* set, int count) {
    for (int n = 0; n < count; n++) {
        int slot = -1;
        for (int i = 0; i < 10 && slot < 0; i++) {
            if (!touches[i].used) slot = i;
        }
        // No free slot: this touch and the rest of the call go untracked for their whole life.
        if (slot < 0) return;
        touches[slot].used = true;
        touches[slot].touch = set[n];
        if (ShouldSendTouchBeginAndEndEvents(set[n])) SendTouchEventWithType(VQ_EVENT_POINTER_DOWN, slot);
    }
}

void AppViewController::touchesMoved(const HostTouch* set, int count) {
    for (int n = 0; n < count; n++) {
        int slot = TouchSlot(set[n].touch_id, set[n].finger_id);
        if (slot < 0) continue;
        touches[slot].touch.x = set[n].x;
        touches[slot].touch.y = set[n].y;
        SendTouchEventWithType(VQ_EVENT_POINTER_MOVED, slot);
    }
}

void AppViewController::touchesEnded(const HostTouch* set, int count) {
    for (int n = 0; n < count; n++) {
        int slot = TouchSlot(set[n].touch_id, set[n].finger_id);
        if (slot < 0) continue;
        touches[slot].touch.x = set[n].x;
        touches[slot].touch.y = set[n].y;
        if (ShouldSendTouchBeginAndEndEvents(touches[slot].touch)) SendTouchEventWithType(VQ_EVENT_POINTER_UP, slot);
        touches[slot].used = false;
    }
}

void AppViewController::touchesCancelled(const HostTouch* set, int count) { touchesEnded(set, count); }

static void SetPointerFields(vq_event_t* event, int kind, int button, int index) {
    event->small.i = kind;
    const int16_t code = (int16_t)button;
    memcpy((uint8_t*)event + 32, &code, sizeof code);
    ((uint8_t*)event)[34] = (uint8_t)index;
}

void AppViewController::SendTouchEventWithType(int32_t type, int slot) {
    if (slot < 0 || slot > 9 || !touches[slot].used) return;
    const HostTouch& touch = touches[slot].touch;
    vq_event_t event;
    VQ_InitEvent(&event, type);
    SetPointerFields(&event, touch.type == 3 ? 2 : 3, 510, slot);
    VQI_SendPointerEvent(&event, touch.x, touch.y);
}

void AppViewController::PointerHovered(float x, float y) {
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_POINTER_MOVED);
    SetPointerFields(&event, 2, 0, 0);
    VQI_SendPointerEvent(&event, x, y);
}

// ---- Hardware keys -------------------------------------------------------------------------------

int32_t AppViewController::GetKeyCode(int64_t usage) {
    if (usage >= 4 && usage <= 29) return (int32_t)(65 + usage - 4);        // A..Z
    if (usage >= 30 && usage <= 38) return (int32_t)(49 + usage - 30);      // 1..9
    if (usage >= 58 && usage <= 69) return (int32_t)(112 + usage - 58);     // F1..F12
    if (usage >= 89 && usage <= 97) return (int32_t)(97 + usage - 89);      // keypad 1..9
    if (usage >= 104 && usage <= 111) return (int32_t)(124 + usage - 104);  // F13..F20
    // Single keys: HID usage, engine code.
    static const struct {
        int16_t usage, code;
    } singles[] = {
        {39, 48},  {40, 13},   {41, 27},   {42, 8},    {43, 9},    {44, 32},   {57, 20},   {74, 36},
        {75, 33},  {76, 46},   {77, 35},   {78, 34},   {79, 39},   {80, 37},   {81, 40},   {82, 38},
        {83, 144}, {84, 111},  {85, 106},  {86, 109},  {87, 107},  {88, 13},   {98, 96},   {99, 110},
        {117, 47}, {224, 162}, {225, 160}, {226, 164}, {228, 163}, {229, 161}, {230, 165},
    };
    for (const auto& key : singles) {
        if (key.usage == usage) return key.code;
    }
    return -1;
}

int32_t AppViewController::GetAlternativeKeyCode(int32_t code) {
    switch (code) {
        case 160:
        case 161:
            return 16;
        case 162:
        case 163:
            return 17;
        case 164:
        case 165:
            return 18;
        default:
            return -1;
    }
}

void AppViewController::SendKeyEventWithType(int32_t type, int32_t code) {
    vq_event_t event;
    VQ_InitEvent(&event, type);
    event.small.i = code;
    VQI_PostInputEvent(&event);
    const int32_t generic = GetAlternativeKeyCode(code);
    if (generic != -1) {
        VQ_InitEvent(&event, type);
        event.small.i = generic;
        VQI_PostInputEvent(&event);
    }
}

void AppViewController::pressesBegan(int usage) {
    const int32_t code = GetKeyCode(usage);
    if (code != -1) SendKeyEventWithType(VQ_EVENT_KEY_DOWN, code);
    // An unmapped key (a punctuation key) still types its character; Shift (225, 229) shifts it.
    int character = HP_KeyCharacter(usage);
    if (key_down_[225] || key_down_[229]) character = Shifted(character);
    if (character >= 1 && character <= 126) {
        vq_event_t event;
        VQ_InitEvent(&event, VQ_EVENT_CHARACTER);
        event.small.b[0] = (uint8_t)character;
        VQI_PostInputEvent(&event);
    }
}

void AppViewController::pressesEnded(int usage) {
    const int32_t code = GetKeyCode(usage);
    if (code != -1) SendKeyEventWithType(VQ_EVENT_KEY_UP, code);
}

bool AppViewController::ReachesTextEntryAsKey(int usage) const {
    // Keys that type text arrive as text; the rest (arrows, Home, End, Delete, Escape, the
    // modifiers) and every key held with Control (Ctrl+A, C, V) are the edit box's editing keys.
    // Left Alt makes commands as well (Alt+E opens the stage editor; the platform layer drops the
    // text SDL still makes of it); right Alt is AltGr on many layouts, which types characters.
    const int character = HP_KeyCharacter(usage);
    const bool types_text = character >= 32 && character <= 126;
    const bool command = key_down_[224] || key_down_[228] || key_down_[226];
    return GetKeyCode(usage) != -1 && (!types_text || command);
}

void AppViewController::HandleKey(int usage, bool down) {
    if (usage < 0 || usage >= 512) return;
    if (held_keys_.Hold(usage, down)) return;
    HandleKeyNow(usage, down);
}

void AppViewController::UpdateInput() {
    held_keys_.NextFrame([this](int usage, bool down, float, float) { HandleKeyNow(usage, down); });
    if (game_controller_manager) game_controller_manager->Update();
}

void AppViewController::HandleKeyNow(int usage, bool down) {
    if (VQI_IsKeyboardShown()) {
        KeyboardTextEntryViewController* entry = VQI_GetKeyboardController();
        if (down && entry && (usage == 42 || usage == 40 || usage == 88)) {
            key_for_text_[usage] = 1;
            if (usage == 42)
                entry->textFieldShouldChangeCharacters(1, "");
            else
                entry->textFieldShouldReturn();  // ends the entry
            return;
        }
        if (down && ReachesTextEntryAsKey(usage)) {
            // The key alone: its character, if any, would type twice (text input brings it).
            key_down_[usage] = 1;
            SendKeyEventWithType(VQ_EVENT_KEY_DOWN, GetKeyCode(usage));
            // Escape leaves text entry as well: the screen it goes back from may take the edit box
            // away, and typed keys would otherwise go on reaching nothing but text.
            if (usage == 41) VQI_DismissKeyboard();
            return;
        }
        // Typed keys arrive as text; only the releases of keys posted as keys pass.
        if (down || !key_down_[usage]) {
            key_for_text_[usage] = down ? 1 : 0;
            return;
        }
    }
    if (!down && key_for_text_[usage]) {
        key_for_text_[usage] = 0;
        return;
    }
    if (down) {
        key_down_[usage] = 1;
        pressesBegan(usage);
    } else {
        key_down_[usage] = 0;
        pressesEnded(usage);
    }
}

// ---- The window system's input --------------------------------------------------------------------

void AppViewController::ReleaseMouseButtons() {
    if (game_controller_manager) game_controller_manager->mouse()->ReleaseAll();
}

hp_input_delegate_t AppViewController::MakeInputDelegate() {
    hp_input_delegate_t input = {};
    input.user = this;
    input.key = [](void* user, int scancode, int down) {
        static_cast<AppViewController*>(user)->HandleKey(scancode, down != 0);
    };
    input.text = [](void*, const char* utf8) {
        KeyboardTextEntryViewController* entry = VQI_GetKeyboardController();
        if (entry && VQI_IsKeyboardShown()) entry->textFieldShouldChangeCharacters(0, utf8);
    };
    input.finger = [](void* user, int phase, int64_t touch_id, int64_t finger_id, float x, float y) {
        AppViewController* self = static_cast<AppViewController*>(user);
        // Moves and lifts of touches that hold no slot go nowhere.
        if (phase != HP_FINGER_DOWN && self->TouchSlot(touch_id, finger_id) < 0) return;
        int width = 0, height = 0;
        HP_GetDrawableSize(self->window, &width, &height);
        HostTouch touch = {touch_id, finger_id, x * (float)width, y * (float)height, 0};
        if (phase == HP_FINGER_DOWN)
            self->touchesBegan(&touch, 1);
        else if (phase == HP_FINGER_MOVED)
            self->touchesMoved(&touch, 1);
        else
            self->touchesEnded(&touch, 1);
    };
    input.mouse_button = [](void* user, int button, int down, float x, float y) {
        AppViewController* self = static_cast<AppViewController*>(user);
        if (self->game_controller_manager) self->game_controller_manager->mouse()->OnButton(button, down != 0, x, y);
    };
    input.mouse_moved = [](void* user, float x, float y) {
        AppViewController* self = static_cast<AppViewController*>(user);
        if (self->game_controller_manager) self->game_controller_manager->mouse()->OnMoved(x, y);
        self->PointerHovered(x, y);
    };
    input.mouse_wheel = [](void* user, float dx, float dy, float x, float y) {
        AppViewController* self = static_cast<AppViewController*>(user);
        if (self->game_controller_manager) self->game_controller_manager->mouse()->OnWheel(dx, dy, x, y);
    };
    input.pad_added = [](void* user, int32_t pad) {
        AppViewController* self = static_cast<AppViewController*>(user);
        return self->game_controller_manager ? self->game_controller_manager->ControllerDidConnect(pad) : 0;
    };
    input.pad_removed = [](void* user, int32_t pad) {
        AppViewController* self = static_cast<AppViewController*>(user);
        if (self->game_controller_manager) self->game_controller_manager->ControllerDidDisconnect(pad);
    };
    input.file_dropped = [](void*, const char* path, float x, float y) {
        VQI_PostFileDropEvent(path, (int)lroundf(x), (int)lroundf(y));
    };
    return input;
}
