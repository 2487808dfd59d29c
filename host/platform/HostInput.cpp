// Keys, text, fingers, the mouse and game pads from SDL, handed to the host's input delegate.
#include "platform/HostInputInternal.h"
#include "platform/HostPlatform.h"

#include <math.h>
#include <string.h>

namespace {

hp_input_delegate_t g_input;
bool g_has_input;
bool g_touch_from_mouse;
bool g_controllers_enabled = true;
bool g_controllers_started;
// Relative mouse motion since the last HP_ReadMouseDelta (the free look reads it once a frame).
int g_mouse_delta_x, g_mouse_delta_y;

int AddClamped(int sum, int step) {
    long long total = (long long)sum + step;
    return total > 1000000 ? 1000000 : total < -1000000 ? -1000000 : (int)total;
}

// Open pads by SDL instance id. A pad the delegate keeps stays here until it is removed.
constexpr int kMaxOpenPads = 16;
struct OpenPad {
    SDL_GameController* controller;
    int32_t id;
};
OpenPad g_pads[kMaxOpenPads];

OpenPad* FindPad(int32_t id) {
    for (OpenPad& pad : g_pads) {
        if (pad.controller && pad.id == id) return &pad;
    }
    return nullptr;
}

void ClosePad(OpenPad* pad) {
    SDL_GameControllerClose(pad->controller);
    pad->controller = nullptr;
    pad->id = -1;
}

// Opens the pad at a device index once; the delegate decides whether it stays open.
void AddPad(int device_index) {
    int32_t id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (id < 0 || FindPad(id)) return;  // SDL may announce a pad more than once
    OpenPad* slot = nullptr;
    for (OpenPad& pad : g_pads) {
        if (!pad.controller) {
            slot = &pad;
            break;
        }
    }
    if (!slot) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    slot->controller = controller;
    slot->id = id;
    bool keep = g_has_input && g_input.pad_added && g_input.pad_added(g_input.user, id);
    if (!keep) ClosePad(slot);
}

void RemovePad(int32_t id) {
    OpenPad* pad = FindPad(id);
    if (!pad) return;
    if (g_has_input && g_input.pad_removed) g_input.pad_removed(g_input.user, id);
    ClosePad(pad);
}

float StickValue(Sint16 raw) {
    float value = (float)raw / 32767.0f;
    return value < -1.0f ? -1.0f : value;
}

// Mouse events SDL makes from touches are the touches' business.
bool IgnoredMouse(Uint32 which) { return g_touch_from_mouse || which == SDL_TOUCH_MOUSEID; }

// Modifiers held by simulated keys, reported with each simulated key as SDL reports a real one's.
Uint16 g_simulated_modifiers;

Uint16 ModifierOf(int scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LCTRL:
            return KMOD_LCTRL;
        case SDL_SCANCODE_LSHIFT:
            return KMOD_LSHIFT;
        case SDL_SCANCODE_LALT:
            return KMOD_LALT;
        case SDL_SCANCODE_LGUI:
            return KMOD_LGUI;
        case SDL_SCANCODE_RCTRL:
            return KMOD_RCTRL;
        case SDL_SCANCODE_RSHIFT:
            return KMOD_RSHIFT;
        case SDL_SCANCODE_RALT:
            return KMOD_RALT;
        case SDL_SCANCODE_RGUI:
            return KMOD_RGUI;
        default:
            return 0;
    }
}

int LowerAscii(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Left Alt held with a key that still types only its own character (Alt+E: "e") is a command, not
// typing, yet SDL posts that character as text right after the key while text input runs. That
// text is taken out of the queue: the key reaches the delegate alone (AppViewController passes
// keys held with left Alt as keys). Right Alt (AltGr on many layouts) and compositions that type
// another character stay text.
void DropCommandKeyText(const SDL_KeyboardEvent& key) {
    const Uint16 mod = key.keysym.mod;
    if (!(mod & KMOD_LALT) || (mod & (KMOD_RALT | KMOD_MODE)) || !SDL_IsTextInputActive()) return;
    int32_t scancode;
    memcpy(&scancode, &key.keysym.scancode, sizeof scancode);
    const int plain = HP_KeyCharacter(scancode);
    if (plain < 32 || plain > 126) return;
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 || next.type != SDL_TEXTINPUT)
        return;
    const char* text = next.text.text;
    if (!text[0] || text[1] || LowerAscii((unsigned char)text[0]) != LowerAscii(plain)) return;
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
}

}  // namespace

void HP_SetInputDelegate(const hp_input_delegate_t* delegate) {
    g_has_input = delegate != nullptr;
    if (delegate)
        g_input = *delegate;
    else
        memset(&g_input, 0, sizeof g_input);
}

void HP_SetTouchFromMouse(int enabled) {
    g_touch_from_mouse = enabled != 0;
    // Real touches never pretend to be the mouse; the mouse pretends to be a finger on request.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, g_touch_from_mouse ? "1" : "0");
}

void HP_SetControllersEnabled(int enabled) { g_controllers_enabled = enabled != 0; }

void HPI_StartInput(void) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, g_touch_from_mouse ? "1" : "0");
    // SDL starts with text input running; the game asks for it when an edit box wants it.
    SDL_StopTextInput();
    g_simulated_modifiers = 0;
    for (OpenPad& pad : g_pads) pad = OpenPad{nullptr, -1};
    if (g_controllers_enabled && !g_controllers_started) {
        // Pads present now are announced by SDL's first device-added events.
        g_controllers_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
}

void HPI_StopInput(void) {
    for (OpenPad& pad : g_pads) {
        if (pad.controller) ClosePad(&pad);
    }
    if (g_controllers_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_controllers_started = false;
}

bool HPI_HandleInputEvent(const SDL_Event* event) {
    void* user = g_input.user;
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event->type == SDL_KEYDOWN) DropCommandKeyText(event->key);
            if (event->key.repeat) return true;
            if (g_input.key) {
                // Read as a plain number: a queued event may carry any value, not only SDL's.
                int32_t scancode;
                memcpy(&scancode, &event->key.keysym.scancode, sizeof scancode);
                g_input.key(user, scancode, event->type == SDL_KEYDOWN);
            }
            return true;
        case SDL_TEXTINPUT:
            if (g_input.text) g_input.text(user, event->text.text);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int phase = event->type == SDL_FINGERDOWN     ? HP_FINGER_DOWN
                        : event->type == SDL_FINGERMOTION ? HP_FINGER_MOVED
                                                          : HP_FINGER_UP;
            if (g_input.finger) {
                g_input.finger(user, phase, (int64_t)event->tfinger.touchId, (int64_t)event->tfinger.fingerId,
                               event->tfinger.x, event->tfinger.y);
            }
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (IgnoredMouse(event->button.which)) return true;
            if (g_input.mouse_button) {
                g_input.mouse_button(user, event->button.button, event->type == SDL_MOUSEBUTTONDOWN,
                                     (float)event->button.x, (float)event->button.y);
            }
            return true;
        case SDL_MOUSEMOTION:
            if (IgnoredMouse(event->motion.which)) return true;
            g_mouse_delta_x = AddClamped(g_mouse_delta_x, event->motion.xrel);
            g_mouse_delta_y = AddClamped(g_mouse_delta_y, event->motion.yrel);
            if (g_input.mouse_moved) g_input.mouse_moved(user, (float)event->motion.x, (float)event->motion.y);
            return true;
        case SDL_MOUSEWHEEL: {
            if (IgnoredMouse(event->wheel.which)) return true;
            float dx = event->wheel.preciseX, dy = event->wheel.preciseY;
            if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            if (g_input.mouse_wheel)
                g_input.mouse_wheel(user, dx, dy, (float)event->wheel.mouseX, (float)event->wheel.mouseY);
            return true;
        }
        case SDL_DROPFILE: {
            // SDL hands over the path, ours to free; the drop itself carries no position.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            if (g_input.file_dropped && event->drop.file)
                g_input.file_dropped(user, event->drop.file, (float)x, (float)y);
            SDL_free(event->drop.file);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (g_controllers_started) AddPad(event->cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            RemovePad(event->cdevice.which);
            return true;
        default:
            return false;
    }
}

void HP_ReadMouseDelta(int* dx, int* dy) {
    if (dx) *dx = g_mouse_delta_x;
    if (dy) *dy = g_mouse_delta_y;
    g_mouse_delta_x = g_mouse_delta_y = 0;
}

int HP_KeyCharacter(int scancode) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
    // Keypad keys have no character code of their own in SDL: what they type, by hand.
    static const char keypad[] = "/*-+\r1234567890.";
    if (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD)
        return keypad[scancode - SDL_SCANCODE_KP_DIVIDE];
    SDL_Keycode key = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
    return key >= 1 && key <= 126 ? (int)key : 0;
}

void HP_StartTextInput(void) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void HP_StopTextInput(void) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

int HP_IsTextInputActive(void) { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive(); }

int HP_ReadPad(int32_t id, hp_pad_state_t* state) {
    memset(state, 0, sizeof *state);
    OpenPad* pad = FindPad(id);
    if (!pad) return 0;
    SDL_GameController* c = pad->controller;
    auto button = [c](SDL_GameControllerButton b) { return (uint8_t)(SDL_GameControllerGetButton(c, b) ? 1 : 0); };
    auto axis = [c](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(c, a); };
    // SDL's stick y grows downwards; pads report up as positive.
    state->left_x = StickValue(axis(SDL_CONTROLLER_AXIS_LEFTX));
    state->left_y = -StickValue(axis(SDL_CONTROLLER_AXIS_LEFTY));
    state->right_x = StickValue(axis(SDL_CONTROLLER_AXIS_RIGHTX));
    state->right_y = -StickValue(axis(SDL_CONTROLLER_AXIS_RIGHTY));
    state->left_trigger = StickValue(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state->right_trigger = StickValue(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state->dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    state->dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    state->dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    state->dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    state->start = button(SDL_CONTROLLER_BUTTON_START);
    state->back = button(SDL_CONTROLLER_BUTTON_BACK);
    state->left_stick = button(SDL_CONTROLLER_BUTTON_LEFTSTICK);
    state->right_stick = button(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    state->left_shoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    state->right_shoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    state->a = button(SDL_CONTROLLER_BUTTON_A);
    state->b = button(SDL_CONTROLLER_BUTTON_B);
    state->x = button(SDL_CONTROLLER_BUTTON_X);
    state->y = button(SDL_CONTROLLER_BUTTON_Y);
    return 1;
}

void HP_SetPadPlayerIndex(int32_t id, int index) {
    if (OpenPad* pad = FindPad(id)) SDL_GameControllerSetPlayerIndex(pad->controller, index);
}

int HP_RumblePad(int32_t id, int milliseconds) {
    OpenPad* pad = FindPad(id);
    if (!pad || milliseconds <= 0) return 0;
    return SDL_GameControllerRumble(pad->controller, 0xFFFF, 0xFFFF, (Uint32)milliseconds) == 0;
}

// ---- Simulated input ----------------------------------------------------------------------------

// Window positions and wheel steps are whole numbers in SDL's events: NaN gives 0, and values
// beyond the int32 range saturate.
static Sint32 Whole(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return (Sint32)lroundf(v);
}

static int Push(SDL_Event* event) { return SDL_WasInit(SDL_INIT_EVENTS) && SDL_PushEvent(event) == 1; }

int HP_SimulateKey(int scancode, int down, int repeat) {
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = (Uint8)(repeat ? 1 : 0);
    const int32_t code = scancode;  // any number, as a broken device might send
    static_assert(sizeof(event.key.keysym.scancode) == sizeof code, "scancode is 32 bits");
    memcpy(&event.key.keysym.scancode, &code, sizeof code);
    if (down)
        g_simulated_modifiers |= ModifierOf(scancode);
    else
        g_simulated_modifiers &= (Uint16)~ModifierOf(scancode);
    event.key.keysym.mod = g_simulated_modifiers;
    return Push(&event);
}

int HP_SimulateText(const char* utf8) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8 ? utf8 : "", sizeof event.text.text);
    return Push(&event);
}

int HP_SimulateFinger(int phase, int64_t touch_id, int64_t finger_id, float x, float y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = phase == HP_FINGER_DOWN ? SDL_FINGERDOWN : phase == HP_FINGER_MOVED ? SDL_FINGERMOTION : SDL_FINGERUP;
    event.tfinger.touchId = (SDL_TouchID)touch_id;
    event.tfinger.fingerId = (SDL_FingerID)finger_id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return Push(&event);
}

int HP_SimulateMouseButton(int button, int down, float x, float y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = (Uint8)button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = Whole(x);
    event.button.y = Whole(y);
    return Push(&event);
}

int HP_SimulateMouseMotion(float x, float y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = Whole(x);
    event.motion.y = Whole(y);
    return Push(&event);
}

int HP_SimulateMouseMotionBy(float x, float y, int dx, int dy) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = Whole(x);
    event.motion.y = Whole(y);
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return Push(&event);
}

int HP_SimulateMouseWheel(float dx, float dy, float x, float y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseX = dx;
    event.wheel.preciseY = dy;
    event.wheel.x = Whole(truncf(dx));
    event.wheel.y = Whole(truncf(dy));
    event.wheel.mouseX = Whole(x);
    event.wheel.mouseY = Whole(y);
    return Push(&event);
}

int HP_SimulateFileDrop(const char* path) {
    if (!path) return 0;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path);
    if (!event.drop.file) return 0;
    if (Push(&event)) return 1;
    SDL_free(event.drop.file);
    return 0;
}

// ---- Virtual pads -------------------------------------------------------------------------------

static SDL_Joystick* PadJoystick(int32_t id) {
    OpenPad* pad = FindPad(id);
    return pad ? SDL_GameControllerGetJoystick(pad->controller) : SDL_JoystickFromInstanceID(id);
}

int32_t HP_AttachVirtualPad(void) {
    if (!g_controllers_started) return -1;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

int HP_DetachVirtualPad(int32_t id) {
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return SDL_JoystickDetachVirtual(i) == 0;
    }
    return 0;
}

int HP_SetVirtualPadButton(int32_t id, int button, int pressed) {
    SDL_Joystick* joystick = PadJoystick(id);
    if (!joystick) return 0;
    // The virtual pad's buttons follow SDL's controller button order, as HP_PAD_* does.
    int ok = SDL_JoystickSetVirtualButton(joystick, button, (Uint8)(pressed ? 1 : 0)) == 0;
    SDL_GameControllerUpdate();
    return ok;
}

int HP_SetVirtualPadAxis(int32_t id, int axis, float value) {
    SDL_Joystick* joystick = PadJoystick(id);
    if (!joystick) return 0;
    if (!(value == value)) value = 0.0f;
    value = value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
    float raw;
    if (axis == HP_PAD_LEFT_TRIGGER || axis == HP_PAD_RIGHT_TRIGGER) {
        // Triggers map the joystick's whole range onto 0..32767, truncating: the least raw value
        // that reads back as the wanted one.
        raw = (float)(ceil(round(value * 32767.0) * 65535.0 / 32767.0) - 32768.0);
    } else {
        raw = roundf(value * 32767.0f);
        if (axis == HP_PAD_LEFT_Y || axis == HP_PAD_RIGHT_Y) raw = -raw;
    }
    raw = raw < -32768.0f ? -32768.0f : raw > 32767.0f ? 32767.0f : raw;
    int ok = SDL_JoystickSetVirtualAxis(joystick, axis, (Sint16)raw) == 0;
    SDL_GameControllerUpdate();
    return ok;
}
