#include "ios/KeyboardTextEntry.h"

#include "core/Events.h"
#include "platform/HostPlatform.h"

static KeyboardTextEntryViewController* g_shared;
static bool g_shown;

int KeyboardTextEntryViewController::live_count;

KeyboardTextEntryViewController::KeyboardTextEntryViewController() { live_count++; }

KeyboardTextEntryViewController::~KeyboardTextEntryViewController() { live_count--; }

static void PostCharacter(int character) {
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_CHARACTER);
    event.small.b[0] = (uint8_t)character;
    VQI_PostInputEvent(&event);
}

static void PostKey(int type, int code) {
    vq_event_t event;
    VQ_InitEvent(&event, type);
    event.small.i = code;
    VQI_PostInputEvent(&event);
}

void KeyboardTextEntryViewController::becomeFirstResponder() { HP_StartTextInput(); }

void KeyboardTextEntryViewController::resignFirstResponder() {
    HP_StopTextInput();
    // As the phone's field does when it loses the keyboard.
    textFieldDidEndEditing();
}

void KeyboardTextEntryViewController::showKeyboard() {
    if (g_shown) return;
    g_shown = true;
    becomeFirstResponder();
}

void KeyboardTextEntryViewController::dismissKeyboard() {
    if (!g_shown || dismissing_) return;
    dismissing_ = true;
    resignFirstResponder();
    g_shown = false;
    dismissing_ = false;
    // Released only here, after the nested call from the end of editing has come and gone.
    if (g_shared == this) {
        g_shared = nullptr;
        delete this;
    }
}

bool KeyboardTextEntryViewController::textFieldShouldChangeCharacters(int range_length, const char* replacement) {
    if (range_length == 1) {
        PostCharacter(8);
        PostKey(VQ_EVENT_KEY_DOWN, 8);
        PostKey(VQ_EVENT_KEY_UP, 8);
        return false;
    }
    if (!replacement) return false;
    // Control characters and every byte of a multi-byte character are skipped.
    for (const unsigned char* c = (const unsigned char*)replacement; *c; ++c) {
        if (*c >= 32 && *c <= 127) PostCharacter(*c);
    }
    return false;
}

bool KeyboardTextEntryViewController::textFieldShouldReturn() {
    PostCharacter(10);
    PostKey(VQ_EVENT_KEY_DOWN, 13);
    PostKey(VQ_EVENT_KEY_UP, 13);
    dismissKeyboard();  // may release this controller
    return true;
}

void KeyboardTextEntryViewController::textFieldDidEndEditing() { dismissKeyboard(); }

void VQI_ShowKeyboard() {
    if (!g_shared) g_shared = new KeyboardTextEntryViewController();
    g_shared->showKeyboard();
}

void VQI_DismissKeyboard() {
    if (g_shared) g_shared->dismissKeyboard();
}

bool VQI_IsKeyboardShown() { return g_shown; }

KeyboardTextEntryViewController* VQI_GetKeyboardController() { return g_shared; }
