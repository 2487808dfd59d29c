/*
 * Lets the player rebind actions and set control options, writing changes straight into
 * ControlSettings. A click on a "Key_" or "PAD_Key_" component makes OnClick note the action and
 * device and set assigning; the next usable press reaches OnInput, which passes it to
 * AssignBinding and ends the wait. OnUpdate has to run between the two, because it clears
 * starting, and it also times the pause after an assignment. Leaving goes through OnBackAction,
 * which may first raise a popup whose answer comes back in OnScreenMessage.
 */
#include "screens/ScreenControls.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "core/Events.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "screens/GameScreenServices.h"
#include "screens/OptionScreenServices.h"
#include "ui/ControlSettings.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

const int kEscape = 27;
const int kRightThumb = 823;    // GAMEPAD_0_BUTTON_RIGHT_THUMB
const int kLeftShoulder = 824;  // GAMEPAD_0_BUTTON_LEFT_SHOULDER

float Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

struct ActionWord {
    const char* word;
    int action;
    const char* shown;  // the action as the screen labels it
};
// Searched both ways: by word for a component name, by action for the text in the popup. A word
// must hold no underscore, since ActionWordOf cuts the component name at the next one.
const ActionWord kWords[] = {
    {"FIRE", CONTROL_FIRE, "Fire"},          {"RELOAD", CONTROL_RELOAD, "Reload"}, {"MELEE", CONTROL_MELEE, "Melee"},
    {"SPECIAL", CONTROL_ABILITY, "Special"}, {"USE", CONTROL_USE, "Use"},          {"UP", CONTROL_UP, "Up"},
    {"DOWN", CONTROL_DOWN, "Down"},          {"LEFT", CONTROL_LEFT, "Left"},       {"RIGHT", CONTROL_RIGHT, "Right"}};

const char* ShownActionName(int action) {
    for (const ActionWord& w : kWords)
        if (w.action == action) return w.shown;
    return ControlSettings::GetActionName(action);
}

int ActionOfWord(const char* word) {
    for (const ActionWord& w : kWords)
        if (strcmp(word, w.word) == 0) return w.action;
    return -1;
}

// The names a player reads for the codes' own names (mouse buttons, pad buttons, named keys); the
// English is the language files' key.
struct PlayerName {
    const char* code_name;
    const char* text;
};
const PlayerName kPlayerNames[] = {
    {"MOUSE_LEFT", "Left mouse button"},
    {"MOUSE_RIGHT", "Right mouse button"},
    {"MOUSE_MIDDLE", "Middle mouse button"},
    {"MOUSE_3", "Mouse button 4"},
    {"MOUSE_4", "Mouse button 5"},
    {"BUTTON_A", "A button"},
    {"BUTTON_B", "B button"},
    {"BUTTON_X", "X button"},
    {"BUTTON_Y", "Y button"},
    {"BUTTON_START", "Start button"},
    {"BUTTON_BACK", "Back button"},
    {"LEFT_TRIGGER", "Left trigger"},
    {"RIGHT_TRIGGER", "Right trigger"},
    {"LEFT_SHOULDER", "Left bumper"},
    {"RIGHT_SHOULDER", "Right bumper"},
    {"LEFT_THUMB", "Left stick button"},
    {"RIGHT_THUMB", "Right stick button"},
    {"DPAD_UP", "D-pad up"},
    {"DPAD_DOWN", "D-pad down"},
    {"DPAD_LEFT", "D-pad left"},
    {"DPAD_RIGHT", "D-pad right"},
    {"SPACE", "Space"},
    {"RETURN", "Enter"},
    {"ESCAPE", "Escape"},
    {"TAB", "Tab"},
    {"BACKSPACE", "Backspace"},
    {"SHIFT", "Shift"},
    {"LEFT_SHIFT", "Left Shift"},
    {"RIGHT_SHIFT", "Right Shift"},
    {"CONTROL", "Ctrl"},
    {"LEFT_CONTROL", "Left Ctrl"},
    {"RIGHT_CONTROL", "Right Ctrl"},
    {"ALT", "Alt"},
    {"LEFT_ALT", "Left Alt"},
    {"RIGHT_ALT", "Right Alt"},
    {"UP", "Up arrow"},
    {"DOWN", "Down arrow"},
    {"LEFT", "Left arrow"},
    {"RIGHT", "Right arrow"},
    {"UNKNOWN", "Not bound"},
};

void SetCheckbox(UIComp* component, bool on) {
    if (component && component->kind == UICOMP_CHECKBOX) ScreenManager::SetCheckboxValue(component, on);
}

}  // namespace

ScreenControls::ScreenControls() { SetName("Controls"); }

bool ScreenControls::OnLoad() {
    LoadUI("ui/controls.lua");
    return true;
}

void ScreenControls::OnDraw(float) {
    DrawComps();
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

void ScreenControls::OnUpdate(float dt) {
    ScreenManager::SetCompFading(GetComp("AssignInfo"), !assigning, false);
    ScreenManager::SetCompFading(GetComp("Back"), assigning, false);
    // The slider's 0 to 1 covers dead zones from 0 to 0.75, so the middle, 0.5, sets 0.375. This
    // runs on every update and would overwrite the setting from a stale slider, so OnEnter has to
    // position the slider first.
    if (UIComp* slider = GetComp("Deadzone"))
        ControlSettings::Get().SetDeadzone(Clamp(ScreenManager::GetSliderValue(slider), 0, 1) * 0.75f);
    // From here on OnInput accepts presses for a wait begun by an earlier click.
    starting = false;
    // Held at 0.2 s during a wait, then counted down; OnClick starts no new wait until it reaches
    // 0. Without it, a mouse press just bound while over a binding button could also click that
    // button and begin another wait. At 0.016 s a frame the pause lasts 13 updates.
    cooldown = assigning ? 0.2f : cooldown - dt;
    cooldown = Clamp(cooldown, 0, 1);
}

void ScreenControls::OnEnter() {
    ControlSettings& controls = ControlSettings::Get();
    controls.Load();
    leave_unsaved = false;
    pending_device = CONTROL_DEVICE_NONE;
    assigning = false;
    cooldown = 0;
    ScreenManager::SetCompFading(GetComp("AssignInfo"), true, true);
    RefreshBindingLabels();
    // The inverse of the scaling in OnUpdate: 1.3333334 is 1 / 0.75, so a dead zone of 0.375 puts
    // the slider at 0.5.
    if (UIComp* slider = GetComp("Deadzone"))
        ScreenManager::SetSliderValue(slider, Clamp(controls.GetDeadzone(), 0, 1) * 1.3333334f);
    RefreshOptionCheckboxes();
}

void ScreenControls::OnLeave() {
    ControlSettings::Get().Save();
    OptionScreens::Services()->SaveAllProfiles();
}

void ScreenControls::OnBackAction(int kind) {
    // Kinds 2 and 3 leave in any game mode, kinds 4 to 6 only in mode 0; other kinds are ignored.
    if (!(kind == 2 || kind == 3 || (kind >= 4 && kind <= 6 && OptionScreens::Services()->GetGameMode() == 0))) return;
    if (!leave_unsaved && AskBeforeLeavingUnsaved()) return;
    ScreenManager::PopScreen(this, true);
}

// True means that the popup is up and the caller must stay; the answer arrives later in
// OnScreenMessage. Only the one action reported by FindUnboundRequiredAction is named, so after
// binding it the player may be asked about another.
bool ScreenControls::AskBeforeLeavingUnsaved() {
    int action = 0, device = 0;
    if (!ControlSettings::Get().FindUnboundRequiredAction(&action, &device)) return false;
    const std::string shown = LocalizationManager::Localize(ShownActionName(action));
    char text[512];
    snprintf(text, sizeof text,
             "%s has no %s. Controls with an action left unbound are not saved: OK leaves without the changes "
             "made here, Back returns to bind it.",
             shown.c_str(), device == CONTROL_DEVICE_GAMEPAD ? "gamepad button" : "key");
    VQ_Log(0, "Controls: '%s' is unbound on the %s; asking before leaving unsaved.",
           ControlSettings::GetActionName(action), ControlSettings::GetDeviceName(device));
    const std::string title = LocalizationManager::Localize("Controls not saved");
    KvornGame::ShowPopup(title.c_str(), text, "OK", true);
    return true;
}

bool ScreenControls::OnScreenMessage(Screen*, const char* key, const char* value) {
    // Any other answer changes nothing and leaves the player here to bind the action.
    if (!key || strcmp(key, "KvornPopupResponse") != 0 || !value || strcmp(value, "OK") != 0) return true;
    leave_unsaved = true;
    ScreenManager::PopScreen(this, true);
    return true;
}

// Takes off the red prefix so the bare name can be looked up, and puts it back at the end:
// "|#ff0000|UNKNOWN" becomes "|#ff0000|" plus the translation of "Not bound". Null gives an empty
// string.
nString ScreenControls::PlayerKeyName(const char* code_name) {
    if (!code_name) return nString();
    // An unbound action's name comes in red markup: the colour stays, the words are the player's.
    const char* kRed = "|#ff0000|";
    const bool red = strncmp(code_name, kRed, strlen(kRed)) == 0;
    const char* name = red ? code_name + strlen(kRed) : code_name;
    nString shown;
    for (const PlayerName& p : kPlayerNames) {
        if (strcmp(name, p.code_name) != 0) continue;
        const char* translated = LocalizationManager::Localize(p.text);
        shown.Set(translated ? translated : p.text);
        break;
    }
    if (shown.IsEmpty()) {
        // Other names read as words: "NUMPAD5" as "Numpad5", "PAGEUP" as "Pageup"; letters and F-keys stay.
        std::string word(name);
        // Works from left to right, so an underscore has already become a blank when the letter
        // after it is tested, and that letter keeps its capital: "PAGE_UP" gives "Page Up".
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '_')
                word[i] = ' ';
            else if (i > 0 && word[i] >= 'A' && word[i] <= 'Z' && word[i - 1] != ' ')
                word[i] = (char)(word[i] - 'A' + 'a');
        }
        shown.Set(word.c_str());
    }
    return red ? nString::CreateFormatted("%s%s", kRed, shown.Get()) : shown;
}

void ScreenControls::RefreshBindingLabels() {
    if (!ui_set) return;
    ControlSettings& controls = ControlSettings::Get();
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        UIComp* c = ui_set->components[i];
        if (!c) continue;
        const char* name = c->name.Get();
        int device;
        nString word;
        if (strncmp(name, "Key_", 4) == 0) {
            device = CONTROL_DEVICE_KEYBOARD;
            word = ActionWordOf(name, 1);
        } else if (strncmp(name, "PAD_Key_", 8) == 0) {
            device = CONTROL_DEVICE_GAMEPAD;
            word = ActionWordOf(name, 2);
        } else {
            continue;
        }
        const int action = ActionOfWord(word.Get());
        if (action < 0) continue;
        // An action may have several codes; the label shows the first. With none, code 0 is asked
        // for its name instead.
        const nArray<int>& codes = controls.GetCodes(action, device, 0);
        char buffer[128];
        const char* label = codes.Count() > 0 ? ControlSettings::GetBindingDisplayName(codes[0], buffer, sizeof buffer)
                                              : ControlSettings::GetBindingDisplayName(0, buffer, sizeof buffer);
        ScreenManager::SetCompText(c, "%s", PlayerKeyName(label).Get());
    }
    // Blanks the label of the awaited binding. It has to follow the loop, which has just written
    // the current binding there. An action word is at most 511 characters, so the name fits its
    // buffer.
    if (assigning && pending_action.Get()[0]) {
        char name[600];
        snprintf(name, sizeof name, pending_device == CONTROL_DEVICE_GAMEPAD ? "PAD_Key_%s" : "Key_%s",
                 pending_action.Get());
        ScreenManager::SetCompText(GetComp(name), "%s", " ");
    }
}

void ScreenControls::RefreshOptionCheckboxes() {
    ControlSettings& controls = ControlSettings::Get();
    SetCheckbox(GetComp("ShowVirtualControls"), controls.GetVirtualControlsVisible());
    SetCheckbox(GetComp("ShowAbilityButton"), controls.GetAbilityButtonVisible());
    SetCheckbox(GetComp("ShowReloadButton"), controls.GetReloadButtonVisible());
    SetCheckbox(GetComp("ClipCursorToWindow"), controls.GetLockCursorToWindow());
    // Ticked whenever melee's first gamepad code is anything but 823, so the left shoulder, 824,
    // counts as ticked and so does another button.
    SetCheckbox(GetComp("DisableRightStickMelee"),
                controls.GetBinding(CONTROL_DEVICE_GAMEPAD, CONTROL_MELEE, 0) != kRightThumb);
    // The layout may hold one "AutoAiming" per control scheme: the first one shown is set.
    if (!ui_set) return;
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        UIComp* c = ui_set->components[i];
        if (c && c->IsVisibleInChain() && c->kind == UICOMP_CHECKBOX && strcmp(c->name.Get(), "AutoAiming") == 0) {
            SetCheckbox(c, controls.GetAutoAiming());
            break;
        }
    }
}

nString ScreenControls::ActionWordOf(const char* name, int skip) {
    const char* p = name;
    // For "PAD_Key_FIRE_2" and a skip of 2, p moves to "Key_FIRE_2" and then to "FIRE_2", and the
    // cut at the next underscore leaves "FIRE". A name with too few underscores ends with a null p
    // and gives an empty word, which ActionOfWord does not know.
    for (int i = 0; i < skip && p; ++i) {
        p = strchr(p, '_');
        if (p) ++p;
    }
    if (!p) return nString("");
    const char* end = strchr(p, '_');
    const size_t length = end ? (size_t)(end - p) : strlen(p);
    if (length >= 512) return nString("");
    char word[512];
    memcpy(word, p, length);
    word[length] = 0;
    return nString(word);
}

void ScreenControls::AssignBinding(const char* word, int device, int code) {
    if (device == CONTROL_DEVICE_GAMEPAD) {
        if (!IsGamepadKeyCode(code)) return;
        // Bound in its pad-zero form, the form in which kRightThumb is compared with the melee
        // binding.
        code = ControlSettings::ToPadZeroCode(code);
    } else if (IsGamepadKeyCode(code)) {
        return;
    }
    if (!word || !*word) return;
    const int action = ActionOfWord(word);
    if (action >= 0) ControlSettings::Get().Bind(device, action, code);
}

// The option branches do not return: they fall through to the tests below, where their names match
// nothing. Because they stand before the cooldown test, options and the reset also answer during a
// wait.
bool ScreenControls::OnClick(UIComp* component, int) {
    if (!component) return true;
    ControlSettings& controls = ControlSettings::Get();
    const char* name = component->name.Get();
    if (strcmp(name, "ShowVirtualControls") == 0) {
        controls.SetVirtualControlsVisible(!controls.GetVirtualControlsVisible());
        RefreshOptionCheckboxes();
    }
    if (strcmp(name, "AutoAiming") == 0) {
        controls.SetAutoAiming(!controls.GetAutoAiming());
        RefreshOptionCheckboxes();
    }
    if (strcmp(name, "ShowAbilityButton") == 0) {
        controls.SetAbilityButtonVisible(!controls.GetAbilityButtonVisible());
        RefreshOptionCheckboxes();
    }
    if (strcmp(name, "ShowReloadButton") == 0) {
        controls.SetReloadButtonVisible(!controls.GetReloadButtonVisible());
        RefreshOptionCheckboxes();
    }
    if (strcmp(name, "ClipCursorToWindow") == 0) {
        const bool was = controls.GetLockCursorToWindow();
        controls.SetLockCursorToWindow(!was);
        GameScreens::Services()->CallExtension("ClipCursor", was ? "0" : "1");
        RefreshOptionCheckboxes();
    }
    // Melee on the right stick button moves to the left shoulder; from anything else it goes back
    // to its defaults.
    if (strcmp(name, "DisableRightStickMelee") == 0) {
        if (controls.GetBinding(CONTROL_DEVICE_GAMEPAD, CONTROL_MELEE, 0) == kRightThumb)
            controls.Bind(CONTROL_DEVICE_GAMEPAD, CONTROL_MELEE, kLeftShoulder);
        else
            controls.SetDefaultBindings(CONTROL_MELEE);
        RefreshOptionCheckboxes();
    }
    if (strcmp(name, "ResetDefaults") == 0) {
        // Ended first, or RefreshBindingLabels would still blank the awaited label.
        assigning = false;
        controls.SetAllDefaultBindings();
        RefreshBindingLabels();
    }
    if (cooldown > 0) return true;
    if (strncmp(name, "Key_", 4) == 0) {
        // The cooldown is still 0 between a click and the next OnUpdate, so this test alone stops
        // a second click from replacing the awaited action.
        if (assigning) return true;
        pending_action = ActionWordOf(name, 1);
        pending_device = CONTROL_DEVICE_KEYBOARD;
        assigning = true;
        starting = true;
        RefreshBindingLabels();
    } else if (!assigning && strncmp(name, "PAD_Key_", 8) == 0) {
        pending_action = ActionWordOf(name, 2);
        pending_device = CONTROL_DEVICE_GAMEPAD;
        assigning = true;
        starting = true;
        RefreshBindingLabels();
    }
    return true;
}

bool ScreenControls::OnInput(const vq_event_t* event) {
    if (!assigning || starting || !event) return true;
    int code;
    if (event->type == VQ_EVENT_POINTER_DOWN)
        code = VQ_EventGetButton(event);
    else if (event->type == VQ_EVENT_KEY_DOWN)
        code = event->small.i;
    else
        return true;
    if (code == 0) return true;
    if (code == kEscape) {
        // The framework then hands the same press to OnBackAction, which leaves the screen.
        assigning = false;
        RefreshBindingLabels();
        return true;
    }
    const char* key_name = KeyCodeToName(code);
    // Stick movement is passed over, as a lean of the stick would otherwise become the binding.
    // The wait goes on.
    if (!key_name || !*key_name || strstr(key_name, "THUMB_X") || strstr(key_name, "THUMB_Y")) return true;
    AssignBinding(pending_action.Get(), pending_device, code);
    // The wait ends even when AssignBinding turned the code down, for example a key pressed while
    // a gamepad button was awaited; the refresh then brings the old label back. The flag must be
    // cleared before the refresh, which blanks the label during a wait.
    assigning = false;
    RefreshBindingLabels();
    return true;
}
