// ControlSettings: the key bindings of the game's 13 player actions on the three device kinds
// (keyboard and mouse, gamepad, touch) for up to four local players, the devices each player uses
// and the analogue thresholds. Every answer is computed on demand from the engine's key states and
// the touch controls; bindings and the dead zone live in the active profile's "KEYS" section, five
// on/off options in "!INFO". Main thread only.
#pragma once

#include "core/nArray.h"

enum ControlAction {
    CONTROL_FIRE,
    CONTROL_ABILITY,
    CONTROL_RELOAD,
    CONTROL_USE,
    CONTROL_MELEE,
    CONTROL_UP,
    CONTROL_DOWN,
    CONTROL_LEFT,
    CONTROL_RIGHT,
    CONTROL_BACK,
    CONTROL_ACCEPT,
    CONTROL_OPTIONS,
    CONTROL_SHOW_INFO,
    CONTROL_ACTION_COUNT
};

enum ControlDevice {
    CONTROL_DEVICE_KEYBOARD = 0,
    CONTROL_DEVICE_GAMEPAD = 1,
    CONTROL_DEVICE_TOUCH = 2,
    CONTROL_DEVICE_NONE = 4
};
enum { CONTROL_DEVICE_KINDS = 3, CONTROL_PLAYER_LISTS = 4 };

struct ControlDeviceRef {
    int kind = CONTROL_DEVICE_NONE;
    int index = 0;
};

// Whether a code is a gamepad code (800..1056).
bool IsGamepadKeyCode(int code);

class ControlSettings {
public:
    static ControlSettings& Get();

    void Init(int player_count);
    void Load();
    // Writes the bindings and dead zone to the profile, unless a required action has no binding: then
    // nothing is written (an incomplete set would leave the game unplayable).
    void Save();
    // The first required action without a binding and its device (keyboard actions first): true when
    // there is one, so that Save would write nothing.
    bool FindUnboundRequiredAction(int* action, int* device);
    void SetAllDefaultBindings();
    void SetDefaultBindings(int action);
    bool Bind(int device, int action, int code);
    int GetBinding(int device, int action, int player_list);
    bool IsCodeBound(int code, int action);
    // The code's name for the options screen; "UNKNOWN" comes back in red markup.
    static const char* GetBindingDisplayName(int code, char* buffer, int size);
    float GetDeadzone() const { return deadzone; }
    void SetDeadzone(float value) { deadzone = value; }

    bool GetLockCursorToWindow();
    void SetLockCursorToWindow(bool on);
    bool GetVirtualControlsVisible();
    void SetVirtualControlsVisible(bool on);
    bool GetAutoAiming();
    void SetAutoAiming(bool on);
    bool GetReloadButtonVisible();
    void SetReloadButtonVisible(bool on);
    bool GetAbilityButtonVisible();
    void SetAbilityButtonVisible(bool on);

    void AssignDevices(int player, int kind1, int index1, int kind2, int index2);
    void ResetDevices(int player);
    void RemoveDevice(int player, int kind, int index);
    ControlDeviceRef GetPrimaryDevice(int player);
    int GetActiveDevice(int player);
    bool IsAnyPlayerOnTouch();

    bool IsActionDown(int player, int action);
    void GetMoveVector(int player, float* x, float* y);
    // The pointer position arrives from the caller (the screen manager's view of the mouse).
    void GetAimState(int player, const float* pointer, bool* out, float* x, float* y);
    void GetAimVector(int player, bool* out, float* x, float* y);

    static int ToPadZeroCode(int code);
    static const char* GetActionName(int action);
    static const char* GetDeviceName(int device);

    // The list of codes of an action on a device for a player list (tests and the options screen).
    const nArray<int>& GetCodes(int action, int device, int player_list);
    // Back to the state before Init (tests).
    void Reset();

    nArray<int> active_device;
    nArray<int> gamepad_index;
    nArray<nArray<ControlDeviceRef>> player_devices;
    nArray<nArray<nArray<nArray<int>>>> bindings;  // [action][device][player list]
    nArray<int> keyboard_required_actions;
    nArray<int> gamepad_required_actions;
    float last_mouse_position[2] = {0, 0};
    float deadzone = 0.33f;
    float touch_stick_threshold = 0.1f;
    float touch_fire_threshold = 0.75f;
    bool vita_controls = false;
    bool touch_in_use = false;

private:
    ControlSettings();
    bool LoadBinding(int action, int device);
    void SaveBinding(int action);
    nArray<int>& List(int action, int device, int player_list);
    bool IsRequired(int device, int action) const;
    bool AnyHeld(const nArray<int>& codes);
};
