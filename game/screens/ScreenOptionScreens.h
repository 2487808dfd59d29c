#pragma once
// Three small option screens. ScreenGameplayOptions ("GameplayOptions"): gameplay switches kept as
// boolean engine settings and the camera shake amount. ScreenEngineSettings ("EngineSettings"): a
// developer screen with every boolean engine setting as a checkbox, a name filter, quality presets
// and reload buttons. ScreenMiniGameOptions ("MiniGameOptions"): the gem-combining mini-game's
// pause menu.
#include "ui/Screen.h"

class ScreenGameplayOptions : public Screen {
public:
    ScreenGameplayOptions();

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnEnter() override;
    void OnLeave() override;
    void OnUpdateLocalizations() override;
    void OnBackAction(int kind) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;
    void SetNamedObject(const char* name, void* object) override;

    const char* popup_title = "";
    const char* popup_text = "";
    void* player = nullptr;  // the player record a stage object handed over (not owned)
};

class ScreenEngineSettings : public Screen {
public:
    ScreenEngineSettings();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float) override { ApplyFilter(); }
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;

    // One checkbox per boolean engine setting, in this screen's own set (made once, then kept).
    void CreateSettingCheckboxes();
    // The generated checkboxes whose names hold the filter's text are shown.
    void ApplyFilter();
};

class ScreenMiniGameOptions : public Screen {
public:
    ScreenMiniGameOptions();

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
};
