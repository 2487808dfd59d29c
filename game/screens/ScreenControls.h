#pragma once
// ScreenControls ("Controls"): rebinding of the gameplay actions on the keyboard and mouse and on
// the gamepad, the stick dead zone, and the touch and aiming options. The bindings and options
// live in ControlSettings and the active profile; the screen keeps only the binding it awaits.
#include "core/nString.h"
#include "ui/Screen.h"

class ScreenControls : public Screen {
public:
    ScreenControls();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int kind) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    // The popup's OK after an unbound action was named: leave without saving.
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void RefreshBindingLabels();
    void RefreshOptionCheckboxes();
    // Binds code to the action named by word on device 0 (keyboard and mouse) or 1 (gamepad);
    // codes of the other device and unknown words bind nothing.
    static void AssignBinding(const char* word, int device, int code);
    // The action word of a component name: the part after the skip-th underscore up to the next
    // one; a part of 512 characters or more counts as empty.
    static nString ActionWordOf(const char* name, int skip);
    // What a player reads for a binding's code name ("MOUSE_LEFT" -> "Left mouse button", "BUTTON_A" ->
    // "A button"), in the player's language; an unbound action's red markup is kept.
    static nString PlayerKeyName(const char* code_name);

    nString pending_action;
    bool assigning = false;
    int pending_device = 4;
    float cooldown = 0;
    // The assignment started in this frame: the press that clicked its button may still reach
    // OnInput after the click and must not become the binding.
    bool starting = false;
    // The player was told that an action has no binding and chose to leave without saving.
    bool leave_unsaved = false;

private:
    // Leaving with a required action unbound saves nothing: the popup names the action, OK leaves,
    // Back returns to the screen to bind it. False when every required action is bound.
    bool AskBeforeLeavingUnsaved();
};
