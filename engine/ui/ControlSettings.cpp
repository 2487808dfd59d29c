/*
 * Holds the key codes bound to each action, per device kind and player list, and answers which
 * actions, movement and aim a player's devices give. Init builds the arrays and then loads the
 * profile's KEYS values, or the defaults when those are unusable; until then the bindings are
 * empty and Load and Save do nothing. AssignDevices or ResetDevices must give a player devices
 * before the input queries find anything. Those queries also write: they switch active_device to
 * the device that was just used, so the order in which they are called can matter.
 */
#include "ui/ControlSettings.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/InputState.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "ui/UIGameHooks.h"
#include "ui/VirtualControls.h"

namespace {

// Indexed by action number, so the order must match the CONTROL_ constants. The names are also the
// keys under KEYS in the profile: a renamed one no longer finds its stored bindings.
const char* const kActionNames[CONTROL_ACTION_COUNT] = {"fire",   "ability", "reload",   "use",   "melee",
                                                        "up",     "down",    "left",     "right", "back",
                                                        "accept", "options", "show_info"};
const char* const kDeviceNames[CONTROL_DEVICE_KINDS] = {"wasdmouse", "gamepad", "touch"};
const float kDefaultDeadzone = 0.33f;
const size_t kTokenLimit = 512;
const int PAD_BASE = 800, PAD_STRIDE = 64;

bool Feature(const char* name) { return VQI_UICheckFeatureList(name); }

bool Held(int code) { return VQ_GetKeyState(code) != 0; }

float Length(float x, float y) { return sqrtf(x * x + y * y); }

// Relies on up, down, left and right being consecutive action numbers.
bool IsMovement(int action) { return action >= CONTROL_UP && action <= CONTROL_RIGHT; }

// The caller chooses the answer for an option that was never stored. Stored text other than "1"
// reads as off.
bool ReadOption(const char* option, bool missing) {
    const char* text = VQI_UIGetProfileValue("!INFO", option, "value");
    if (!text) return missing;
    return strcmp(text, "1") == 0;
}

void WriteOption(const char* option, bool on) { VQI_UISetProfileValue("!INFO", option, "value", on ? "1" : "0"); }

// One decimal token of a KEYS text: 0 for empty, too long, not a number or out of range.
int ReadCodeToken(const char* start, size_t length) {
    // A length equal to the limit is refused as well, because the copy needs one more byte for its
    // terminator.
    if (length == 0 || length >= kTokenLimit) return 0;
    char token[kTokenLimit];
    memcpy(token, start, length);
    token[length] = '\0';
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good token.
    errno = 0;
    char* end = nullptr;
    long v = strtol(token, &end, 10);
    // Only a token that does not start with a number fails here: "82x" still reads as 82.
    if (end == token || errno) return 0;
    return v >= 1 && v <= 2047 ? (int)v : 0;
}

}  // namespace

bool IsGamepadKeyCode(int code) { return code >= 800 && code <= 1056; }

ControlSettings& ControlSettings::Get() {
    static ControlSettings settings;
    return settings;
}

ControlSettings::ControlSettings() {
    // The keyboard has to cover the actions from fire to right, the four directions included. The
    // pad list stops at melee, because the pad's movement comes from its stick. Both loops depend
    // on the order of the action constants.
    for (int a = CONTROL_FIRE; a <= CONTROL_RIGHT; ++a) keyboard_required_actions.Add(a);
    for (int a = CONTROL_FIRE; a <= CONTROL_MELEE; ++a) gamepad_required_actions.Add(a);
}

// Leaves the bindings empty, not at their defaults, so Init must run before they can be used
// again. The two lists of required actions are kept.
void ControlSettings::Reset() {
    active_device.Clear();
    gamepad_index.Clear();
    player_devices.Clear();
    bindings.Clear();
    last_mouse_position[0] = last_mouse_position[1] = 0;
    deadzone = kDefaultDeadzone;
    vita_controls = touch_in_use = false;
}

const char* ControlSettings::GetActionName(int action) {
    return action >= 0 && action < CONTROL_ACTION_COUNT ? kActionNames[action] : "";
}

const char* ControlSettings::GetDeviceName(int device) {
    return device >= 0 && device < CONTROL_DEVICE_KINDS ? kDeviceNames[device] : "";
}

// Maps a button of pads 1 to 3 to the same button of pad 0: 890 - 64, 954 - 128 and 1018 - 192 all
// give 826. Codes outside those ranges come back unchanged.
int ControlSettings::ToPadZeroCode(int code) {
    if (code >= 864 && code <= 927) return code - 64;
    if (code >= 928 && code <= 991) return code - 128;
    if (code >= 992 && code <= 1055) return code - 192;
    return code;
}

// Does no range check: callers must have tested the indices or loop over the constants, and Init
// must have built the arrays.
nArray<int>& ControlSettings::List(int action, int device, int player_list) {
    return bindings[action][device][player_list];
}

// The checked way to a list: a bad index gives a shared empty list instead of an error.
// IsActionDown and GetMoveVector rely on this, as they pass a device's own index as the list
// number. The reference is good only until the bindings are rebuilt.
const nArray<int>& ControlSettings::GetCodes(int action, int device, int player_list) {
    static const nArray<int> kEmpty;
    if (action < 0 || action >= bindings.Count() || device < 0 || device >= CONTROL_DEVICE_KINDS || player_list < 0 ||
        player_list >= CONTROL_PLAYER_LISTS)
        return kEmpty;
    return List(action, device, player_list);
}

void ControlSettings::Init(int player_count) {
    touch_in_use = Feature("VIRTUAL_CONTROLS");
    // On a repeated Init, touch stays in use only if some player was on touch (kind 2). This has
    // to be read before active_device is cleared below.
    if (!active_device.IsEmpty()) {
        touch_in_use = false;
        for (int i = 0; i < active_device.Count(); ++i) touch_in_use = touch_in_use || active_device[i] == 2;
    }
    if (player_count < 0) player_count = 0;
    active_device.Clear();
    gamepad_index.Clear();
    player_devices.Clear();
    for (int p = 0; p < player_count; ++p) {
        active_device.Add(CONTROL_DEVICE_NONE);
        gamepad_index.Add(-1);
        player_devices.Add(nArray<ControlDeviceRef>());
    }
    // Every action gets a list for each device kind and player list, even if it stays empty; List
    // indexes without checks because of this.
    bindings.Clear();
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) {
        nArray<nArray<nArray<int>>> devices;
        for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d) {
            nArray<nArray<int>> lists;
            for (int l = 0; l < CONTROL_PLAYER_LISTS; ++l) lists.Add(nArray<int>());
            devices.Add(lists);
        }
        bindings.Add(devices);
    }
    VirtualControls::SetFloatingSticks(true);
    // Must be set before Load, which may fall back to defaults that differ with this flag.
    vita_controls = Feature("PS_VITA_CONTROLS");
    Load();
}

void ControlSettings::Load() {
    if (bindings.IsEmpty()) return;
    deadzone = kDefaultDeadzone;
    if (const char* text = VQI_UIGetProfileValue("KEYS", "deadzone", "value")) {
        char* end = nullptr;
        float v = strtof(text, &end);
        // Rejects text without a leading number, infinities, NaN and values outside 0 to 1; the
        // default set above then stays.
        if (end != text && isfinite(v) && v >= 0 && v <= 1) {
            deadzone = v;
        } else {
            VQ_Log(1, "Control settings: dead zone '%s' is not a number from 0 to 1; 0.33 used.", text);
        }
    }
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) {
        for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d) {
            // One unusable binding throws away the stored set for the default bindings instead of
            // mixing the two. A profile without KEYS values takes this path at the first action's
            // keyboard list. The dead zone read above is kept.
            if (!LoadBinding(a, d)) {
                SetAllDefaultBindings();
                return;
            }
        }
    }
}

// Fills the player lists of one action and device from a single profile text. For a pad the text
// holds button numbers without a pad, and each list adds its own offset: "26" becomes 826 in list
// 0, 890 in list 1 and 954 in list 2. The result is false when a list that needs a code got none.
bool ControlSettings::LoadBinding(int action, int device) {
    bool good = false;
    for (int list = 0; list < CONTROL_PLAYER_LISTS; ++list) {
        nArray<int>& codes = List(action, device, list);
        codes.Clear();
        const char* text = VQI_UIGetProfileValue("KEYS", kActionNames[action], kDeviceNames[device]);
        for (const char* p = text; p && *p;) {
            const char* comma = strchr(p, ',');
            size_t length = comma ? (size_t)(comma - p) : strlen(p);
            int code = ReadCodeToken(p, length);
            // A pad's button is one of its PAD_STRIDE codes: a larger number would land on the
            // next pad's buttons, or past the last code for the last pads only.
            if (device == CONTROL_DEVICE_GAMEPAD) code = code < PAD_STRIDE ? code + PAD_BASE + PAD_STRIDE * list : 0;
            if (code >= 1 && code <= 2047) codes.Add(code);
            if (!comma) break;
            p = comma + 1;
        }
        // Touch may be empty because its controls are read by name, and pad movement because it is
        // read from the stick.
        good = !codes.IsEmpty() || device == CONTROL_DEVICE_TOUCH ||
               (device == CONTROL_DEVICE_GAMEPAD && IsMovement(action));
        // Keyboard codes go into list 0 only; the other lists stay empty after a load. A bad list
        // ends the loop so that a later one cannot turn the result back to true.
        if (device == CONTROL_DEVICE_KEYBOARD || !good) break;
    }
    return good;
}

void ControlSettings::SetAllDefaultBindings() {
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) SetDefaultBindings(a);
}

// Replaces the action's keyboard codes in list 0 and, except for movement, its pad codes in every
// list.
void ControlSettings::SetDefaultBindings(int action) {
    if (action < 0 || action >= bindings.Count()) return;
    // One code per action, in action order; 510 and 511 are the left and right mouse buttons. Some
    // actions share a code, such as back and options with 27.
    static const int kKeyboard[CONTROL_ACTION_COUNT] = {510, 511, 82, 69, 32, 87, 83, 65, 68, 27, 32, 27, 82};
    nArray<int>& keys = List(action, CONTROL_DEVICE_KEYBOARD, 0);
    keys.Clear();
    keys.Add(kKeyboard[action]);
    if (IsMovement(action)) return;
    // Pad 0 codes, where 0 marks an unused slot that the loop below skips.
    int pad[3] = {0, 0, 0};
    switch (action) {
        case CONTROL_FIRE:
            pad[0] = 802, pad[1] = 825;
            break;
        case CONTROL_ABILITY:
            pad[0] = 801;
            break;
        case CONTROL_RELOAD:
            // With the Vita controls 828 belongs to melee, so reload must not claim it as well.
            pad[0] = 827, pad[1] = vita_controls ? 0 : 828;
            break;
        case CONTROL_USE:
            pad[0] = 826;
            break;
        case CONTROL_MELEE:
            if (vita_controls)
                pad[0] = 828;
            else
                pad[0] = 823, pad[1] = 824;
            break;
        case CONTROL_BACK:
            pad[0] = 827;
            break;
        case CONTROL_ACCEPT:
            pad[0] = 826;
            break;
        case CONTROL_OPTIONS:
            pad[0] = 820;
            break;
        case CONTROL_SHOW_INFO:
            pad[0] = 828;
            break;
        default:
            break;
    }
    for (int list = 0; list < CONTROL_PLAYER_LISTS; ++list) {
        nArray<int>& codes = List(action, CONTROL_DEVICE_GAMEPAD, list);
        codes.Clear();
        for (int code : pad) {
            // Moves the pad 0 code to the list's own pad: fire's 802 is 866 in list 1.
            if (code) codes.Add(code + PAD_STRIDE * list);
        }
    }
}

// Reports the first required action without a code, keyboard before pad. Either output may be
// null, and both are left untouched when nothing is found. Looking at list 0 is enough, since
// loading, the defaults and Bind give each pad list the same buttons.
bool ControlSettings::FindUnboundRequiredAction(int* action, int* device) {
    if (bindings.IsEmpty()) return false;
    const struct {
        const nArray<int>* required;
        int device;
    } lists[] = {{&keyboard_required_actions, CONTROL_DEVICE_KEYBOARD},
                 {&gamepad_required_actions, CONTROL_DEVICE_GAMEPAD}};
    for (const auto& list : lists) {
        for (int i = 0; i < list.required->Count(); ++i) {
            if (!List((*list.required)[i], list.device, 0).IsEmpty()) continue;
            if (action) *action = (*list.required)[i];
            if (device) *device = list.device;
            return true;
        }
    }
    return false;
}

void ControlSettings::Save() {
    // With a required action unbound nothing is written, so the profile keeps its last complete
    // set. Stored, the gap would make the next Load drop all bindings for the defaults.
    if (bindings.IsEmpty() || FindUnboundRequiredAction(nullptr, nullptr)) return;
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) SaveBinding(a);
    char text[32];
    snprintf(text, sizeof text, "%.5f", deadzone);
    VQI_UISetProfileValue("KEYS", "deadzone", "value", text);
}

void ControlSettings::SaveBinding(int action) {
    // Removed first because empty lists are skipped below: otherwise a device that lost its codes
    // would keep its old text in the profile.
    VQI_UIRemoveProfileNode("KEYS", kActionNames[action]);
    for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d) {
        // List 0 stands for the others, which LoadBinding derives from it by adding the pad
        // offset.
        const nArray<int>& codes = List(action, d, 0);
        if (codes.IsEmpty()) continue;
        // Every code is written: a list cut short would load back as other bindings.
        std::string text;
        for (int i = 0; i < codes.Count(); ++i) {
            // Pad codes are stored relative to pad 0, so 826 is written as "26", the form
            // LoadBinding expects.
            int code = d == CONTROL_DEVICE_GAMEPAD ? codes[i] - PAD_BASE : codes[i];
            if (i) text += ',';
            text += std::to_string(code);
        }
        VQI_UISetProfileValue("KEYS", kActionNames[action], kDeviceNames[d], text.c_str());
    }
}

// Here touch counts each action as required, which makes Bind search all of them for the code.
bool ControlSettings::IsRequired(int device, int action) const {
    if (device == CONTROL_DEVICE_TOUCH) return true;
    const nArray<int>& required =
        device == CONTROL_DEVICE_KEYBOARD ? keyboard_required_actions : gamepad_required_actions;
    for (int i = 0; i < required.Count(); ++i) {
        if (required[i] == action) return true;
    }
    return false;
}

// Gives the action this one code and takes it away from the device's required actions. Binding 890
// to fire is treated as pad 0's 826: use loses that button, accept keeps it because it is not
// required, and fire gets 826, 890, 954 and so on, one per list. An action that loses its last
// code stays unbound; FindUnboundRequiredAction then reports it and Save writes nothing until it
// has a code again.
bool ControlSettings::Bind(int device, int action, int code) {
    if (action < 0 || action >= bindings.Count() || device < 0 || device >= CONTROL_DEVICE_KINDS) return true;
    int b = ToPadZeroCode(code);
    bool pad = IsGamepadKeyCode(b);
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) {
        if (!IsRequired(device, i)) continue;
        for (int list = 0; list < CONTROL_PLAYER_LISTS; ++list) {
            // Each list holds its own pad's version of the button, so the code to remove moves
            // along with the list.
            int remove = pad ? b + PAD_STRIDE * list : b;
            nArray<int>& codes = List(i, device, list);
            // Repeats until Remove returns false, so a code listed twice goes as well.
            while (codes.Remove(remove)) {}
        }
    }
    for (int list = 0; list < CONTROL_PLAYER_LISTS; ++list) {
        nArray<int>& codes = List(action, device, list);
        codes.Clear();
        codes.Add(pad ? b + PAD_STRIDE * list : code);
    }
    return true;
}

// Only the first of several codes is returned; 0 means unbound or a bad index, as no list holds a
// code 0.
int ControlSettings::GetBinding(int device, int action, int player_list) {
    const nArray<int>& codes = GetCodes(action, device, player_list);
    return codes.IsEmpty() ? 0 : codes[0];
}

// Compares the exact code over all devices and lists, so a pad button matches only in the list of
// its own pad.
bool ControlSettings::IsCodeBound(int code, int action) {
    if (action < 0 || action >= bindings.Count()) return false;
    for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d) {
        for (int list = 0; list < CONTROL_PLAYER_LISTS; ++list) {
            const nArray<int>& codes = List(action, d, list);
            for (int i = 0; i < codes.Count(); ++i) {
                if (codes[i] == code) return true;
            }
        }
    }
    return false;
}

// Writes a short label into the caller's buffer, cut to its size, and returns the buffer. Without
// a usable buffer the result is an empty string.
const char* ControlSettings::GetBindingDisplayName(int code, char* buffer, int size) {
    static const char* const kMouse[8] = {"MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE", "MOUSE_3",
                                          "MOUSE_4",    "MOUSE_5",     "MOUSE_6",      "MOUSE_7"};
    if (!buffer || size <= 0) return "";
    const char* name = code >= 510 && code <= 517 ? kMouse[code - 510] : KeyCodeToName(code);
    if (!name) name = "UNKNOWN";
    if (strncmp(name, "GAMEPAD", 7) == 0) {
        // Drops "GAMEPAD" and the three characters after it; a name with nothing beyond them
        // becomes empty.
        name = strlen(name) > 10 ? name + 10 : "";
        size_t n = strlen(name);
        bool thumb = n >= 5 && strcmp(name + n - 5, "THUMB") == 0;
        bool shoulder = n >= 8 && strcmp(name + n - 8, "SHOULDER") == 0;
        // Thumb and shoulder names lose the prefix, the rest keep it: "BUTTON_LEFT_SHOULDER" is
        // shown as "LEFT_SHOULDER", but "BUTTON_A" stays whole.
        if (strncmp(name, "BUTTON_", 7) == 0 && (thumb || shoulder)) name += 7;
    }
    if (strcmp(name, "UNKNOWN") == 0)
        snprintf(buffer, (size_t)size, "|#ff0000|%s", name);
    else
        snprintf(buffer, (size_t)size, "%s", name);
    return buffer;
}

// The second argument is the value for a profile without the option: the cursor lock starts off,
// while the options read below start on.
bool ControlSettings::GetLockCursorToWindow() { return ReadOption("lock_cursor_to_window", false); }
void ControlSettings::SetLockCursorToWindow(bool on) { WriteOption("lock_cursor_to_window", on); }
bool ControlSettings::GetVirtualControlsVisible() { return ReadOption("virtual_controls_visible", true); }
void ControlSettings::SetVirtualControlsVisible(bool on) { WriteOption("virtual_controls_visible", on); }
bool ControlSettings::GetAutoAiming() { return ReadOption("auto_aiming", true); }
void ControlSettings::SetAutoAiming(bool on) { WriteOption("auto_aiming", on); }
bool ControlSettings::GetReloadButtonVisible() { return ReadOption("reload_button_visible", true); }

void ControlSettings::SetReloadButtonVisible(bool on) {
    WriteOption("reload_button_visible", on);
    // Applied to the on-screen control at once; the stored value alone would not change what is
    // visible.
    VirtualControls::SetControlVisible("RELOAD", on);
}

bool ControlSettings::GetAbilityButtonVisible() { return ReadOption("ability_button_visible", true); }

void ControlSettings::SetAbilityButtonVisible(bool on) {
    WriteOption("ability_button_visible", on);
    const char* ability = VQI_UIGetSpecialAbilityName(0);
    // Without a special ability the button stays hidden even when the option is on, and the stored
    // option still says on.
    VirtualControls::SetControlVisible("ABILITY", on && ability && ability[0]);
}

// Replaces the player's devices with up to two. Their order matters: the first is the primary
// device, and the queries try them in this order.
void ControlSettings::AssignDevices(int player, int kind1, int index1, int kind2, int index2) {
    if (player < 0 || player >= player_devices.Count()) return;
    nArray<ControlDeviceRef>& devices = player_devices[player];
    devices.Clear();
    if (kind1 != CONTROL_DEVICE_NONE) devices.Add(ControlDeviceRef{kind1, index1});
    if (kind2 != CONTROL_DEVICE_NONE) devices.Add(ControlDeviceRef{kind2, index2});
    // A starting guess from the platform's features, not from the devices passed in; the movement
    // and aim queries correct it as soon as a device is used.
    if (Feature("VIRTUAL_CONTROLS") && touch_in_use)
        active_device[player] = CONTROL_DEVICE_TOUCH;
    else if (Feature("CONSOLE_CONTROLS") || vita_controls)
        active_device[player] = CONTROL_DEVICE_GAMEPAD;
    else
        active_device[player] = CONTROL_DEVICE_NONE;
    if (kind1 == CONTROL_DEVICE_GAMEPAD) gamepad_index[player] = index1;
}

// Clears the devices of every player, not just the given one, then gives that player touch or the
// keyboard plus all four pads. It suits a moment when any device may start the game and the others
// have no player yet.
void ControlSettings::ResetDevices(int player) {
    if (player < 0 || player >= player_devices.Count()) return;
    for (int p = 0; p < player_devices.Count(); ++p) {
        player_devices[p].Clear();
        active_device[p] = CONTROL_DEVICE_NONE;
        gamepad_index[p] = 0;
    }
    bool touch = Feature("VIRTUAL_CONTROLS");
    nArray<ControlDeviceRef>& devices = player_devices[player];
    devices.Add(ControlDeviceRef{touch ? CONTROL_DEVICE_TOUCH : CONTROL_DEVICE_KEYBOARD, 0});
    for (int pad = 0; pad < 4; ++pad) devices.Add(ControlDeviceRef{CONTROL_DEVICE_GAMEPAD, pad});
    // Where neither branch applies the active device stays none, which lets GetAimState accept the
    // mouse pointer without waiting for it to move.
    if (touch)
        active_device[player] = touch_in_use ? CONTROL_DEVICE_TOUCH : CONTROL_DEVICE_GAMEPAD;
    else if (Feature("CONSOLE_CONTROLS") || vita_controls)
        active_device[player] = CONTROL_DEVICE_GAMEPAD;
}

void ControlSettings::RemoveDevice(int player, int kind, int index) {
    if (player < 0 || player >= player_devices.Count()) return;
    nArray<ControlDeviceRef>& devices = player_devices[player];
    for (int i = 0; i < devices.Count(); ++i) {
        // A negative index matches any device of the kind. Only the first match is removed.
        if (devices[i].kind != kind || (index >= 0 && devices[i].index != index)) continue;
        devices.RemoveAt(i);
        if (kind == CONTROL_DEVICE_GAMEPAD) gamepad_index[player] = -1;
        return;
    }
}

// The first device in the list, or a default-constructed reference for a bad player or one without
// devices.
ControlDeviceRef ControlSettings::GetPrimaryDevice(int player) {
    if (player < 0 || player >= player_devices.Count() || player_devices[player].IsEmpty()) return ControlDeviceRef();
    return player_devices[player][0];
}

int ControlSettings::GetActiveDevice(int player) {
    return player >= 0 && player < active_device.Count() ? active_device[player] : CONTROL_DEVICE_NONE;
}

bool ControlSettings::IsAnyPlayerOnTouch() {
    for (int i = 0; i < active_device.Count(); ++i) {
        if (active_device[i] == CONTROL_DEVICE_TOUCH) return true;
    }
    return false;
}

bool ControlSettings::AnyHeld(const nArray<int>& codes) {
    for (int i = 0; i < codes.Count(); ++i) {
        if (Held(codes[i])) return true;
    }
    return false;
}

// True when any of the player's devices holds the action. Keys and buttons go through the
// bindings, with the device's index choosing the list; touch ignores the bindings and asks the
// named on-screen controls. Movement by touch is therefore false here and has to be read with
// GetMoveVector.
bool ControlSettings::IsActionDown(int player, int action) {
    if (player < 0 || player >= player_devices.Count() || action < 0 || action >= bindings.Count()) return false;
    const nArray<ControlDeviceRef>& devices = player_devices[player];
    for (int i = 0; i < devices.Count(); ++i) {
        const ControlDeviceRef& device = devices[i];
        if (device.kind == CONTROL_DEVICE_KEYBOARD || device.kind == CONTROL_DEVICE_GAMEPAD) {
            if (device.kind == CONTROL_DEVICE_KEYBOARD && vita_controls) continue;
            if (AnyHeld(GetCodes(action, device.kind, device.index))) return true;
            continue;
        }
        if (device.kind != CONTROL_DEVICE_TOUCH) continue;
        float point[2], x, y;
        switch (action) {
            case CONTROL_FIRE:
                VirtualControls::GetStick("AIM", &x, &y);
                // Touch has no fire button: pushing the aim stick past the threshold fires.
                if (Length(x, y) > touch_fire_threshold) return true;
                break;
            case CONTROL_ABILITY:
                if (VirtualControls::IsDown("ABILITY") ||
                    (!VirtualControls::IsDown("AIM") && VirtualControls::FindFreeTouch(point))) {
                    // A free touch or the ability button counts only once touch is the active
                    // device. The first call just makes it active, and the next one returns true
                    // if the touch is still held.
                    if (active_device[player] == CONTROL_DEVICE_TOUCH) return true;
                    active_device[player] = CONTROL_DEVICE_TOUCH;
                }
                break;
            case CONTROL_RELOAD:
                if (VirtualControls::IsDown("RELOAD")) return true;
                break;
            case CONTROL_USE:
                if (VirtualControls::IsDown("USE")) return true;
                break;
            case CONTROL_MELEE:
                if (VirtualControls::IsDown("MELEE")) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

// Adds up the movement of all the player's devices, so the result can be longer than 1: a key and
// a full stick both to the right give (2, 0). The last device in the list that moved becomes the
// active one.
void ControlSettings::GetMoveVector(int player, float* out_x, float* out_y) {
    *out_x = *out_y = 0;
    if (player < 0 || player >= player_devices.Count()) return;
    const nArray<ControlDeviceRef>& devices = player_devices[player];
    for (int i = 0; i < devices.Count(); ++i) {
        const ControlDeviceRef& device = devices[i];
        float x = 0, y = 0;
        if (device.kind == CONTROL_DEVICE_TOUCH) {
            VirtualControls::GetStick("MOVE", &x, &y);
            if (Length(x, y) <= touch_stick_threshold) continue;
            active_device[player] = CONTROL_DEVICE_TOUCH;
        } else if (device.kind == CONTROL_DEVICE_GAMEPAD) {
            int p = device.index;
            x = VQ_GetKeyStateFloat(804 + PAD_STRIDE * p);
            y = VQ_GetKeyStateFloat(805 + PAD_STRIDE * p);
            // Written as a negated test so that a NaN reading is skipped too. With a dead zone of
            // 0.33, (0.2, 0.2) has length 0.28 and is ignored, while (0.3, 0.3) has 0.42 and
            // passes unscaled.
            if (!(Length(x, y) > deadzone)) continue;
            active_device[player] = CONTROL_DEVICE_GAMEPAD;
            gamepad_index[player] = p;
        } else if (device.kind == CONTROL_DEVICE_KEYBOARD && !vita_controls) {
            const int keys[4] = {CONTROL_UP, CONTROL_DOWN, CONTROL_LEFT, CONTROL_RIGHT};
            float sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const nArray<int>& codes = GetCodes(keys[k], CONTROL_DEVICE_KEYBOARD, device.index);
                for (int c = 0; c < codes.Count(); ++c) sum[k] += Held(codes[c]) ? 1.0f : 0.0f;
            }
            // Up is negative y, and opposite keys cancel out. Up and right together give (1, -1),
            // which is scaled to about (0.71, -0.71) so that diagonals are no faster.
            y = sum[1] - sum[0];
            x = sum[3] - sum[2];
            if (fabsf(x) >= 0.000001f || fabsf(y) >= 0.000001f) active_device[player] = CONTROL_DEVICE_KEYBOARD;
            float length = Length(x, y);
            if (length > 0) {
                x /= length;
                y /= length;
            }
        } else {
            continue;
        }
        *out_x += x;
        *out_y += y;
    }
}

// Gives the aim as a point, from a free touch or the mouse pointer, while GetAimVector gives a
// direction from a stick. pointer and out may be null; x and y may not, and they are 0 when there
// is no point.
void ControlSettings::GetAimState(int player, const float* pointer, bool* out, float* x, float* y) {
    bool answered = false;
    *x = *y = 0;
    if (out) *out = false;
    if (player < 0 || player >= player_devices.Count()) return;
    const nArray<ControlDeviceRef>& devices = player_devices[player];
    for (int i = 0; i < devices.Count() && !answered; ++i) {
        const ControlDeviceRef& device = devices[i];
        float point[2];
        if (device.kind == CONTROL_DEVICE_TOUCH) {
            if (!VirtualControls::IsDown("AIM") && VirtualControls::FindFreeTouch(point)) {
                active_device[player] = CONTROL_DEVICE_TOUCH;
                if (out) *out = true;
                *x = point[0];
                *y = point[1];
                return;
            }
        } else if (device.kind == CONTROL_DEVICE_KEYBOARD && !vita_controls && pointer) {
            float dx = pointer[0] - last_mouse_position[0], dy = pointer[1] - last_mouse_position[1];
            // The mouse takes over only after moving more than 5 units, so jitter does not pull
            // control from a pad: (3, 4) is exactly 25 and does not count. The stored position
            // changes only on a takeover, so slow movement adds up until it passes the limit.
            if (dx * dx + dy * dy > 25 || active_device[player] == CONTROL_DEVICE_NONE) {
                last_mouse_position[0] = pointer[0];
                last_mouse_position[1] = pointer[1];
                active_device[player] = CONTROL_DEVICE_KEYBOARD;
            }
        }
    }
    // Once the keyboard is active a resting mouse still aims, as this test does not ask for
    // movement in the current call.
    if (active_device[player] == CONTROL_DEVICE_KEYBOARD && pointer) {
        if (out) *out = true;
        *x = pointer[0];
        *y = pointer[1];
    }
}

// The first device in the list that aims decides, unlike GetMoveVector, which adds them up. The
// keyboard is skipped, since the mouse aims by position through GetAimState. The stick's value is
// passed on as read, not scaled to length 1.
void ControlSettings::GetAimVector(int player, bool* out, float* out_x, float* out_y) {
    *out_x = *out_y = 0;
    if (out) *out = false;
    if (player < 0 || player >= player_devices.Count()) return;
    const nArray<ControlDeviceRef>& devices = player_devices[player];
    for (int i = 0; i < devices.Count(); ++i) {
        const ControlDeviceRef& device = devices[i];
        float x = 0, y = 0, point[2];
        if (device.kind == CONTROL_DEVICE_TOUCH) {
            if (!VirtualControls::IsDown("AIM") && VirtualControls::FindFreeTouch(point)) {
                active_device[player] = CONTROL_DEVICE_TOUCH;
                // A free touch aims at a point, so no direction is given: out stays false and
                // GetAimState supplies the position.
                return;
            }
            VirtualControls::GetStick("AIM", &x, &y);
            if (!(Length(x, y) > touch_stick_threshold)) continue;
            active_device[player] = CONTROL_DEVICE_TOUCH;
        } else if (device.kind == CONTROL_DEVICE_GAMEPAD) {
            int p = device.index;
            x = VQ_GetKeyStateFloat(806 + PAD_STRIDE * p);
            y = VQ_GetKeyStateFloat(807 + PAD_STRIDE * p);
            if (!(Length(x, y) > deadzone)) continue;
            active_device[player] = CONTROL_DEVICE_GAMEPAD;
            gamepad_index[player] = p;
        } else {
            continue;
        }
        if (out) *out = true;
        *out_x = x;
        *out_y = y;
        return;
    }
}
