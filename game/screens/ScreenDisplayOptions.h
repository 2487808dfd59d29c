#pragma once
// ScreenDisplayOptions ("DisplayOptions"): the display mode (the resolutions that suit the desktop
// and the window mode) and the graphics details (boolean engine settings). A mode is applied
// through the engine and then confirmed on ScreenKeepDisplaySettings ("KeepDisplaySettings"),
// which reverts it unless the player keeps it within 13 seconds.
#include <utility>
#include <vector>

#include "core/ProgramDescription.h"
#include "ui/Screen.h"

namespace DisplayModes {
// A decimal number at the start of text (sign allowed, clamped to int); 0 without digits.
int ParseDecimal(const char* text, size_t length);
// "WxH" items split at commas: pairs with both sides above 0, the first of equal pairs kept,
// sorted by width, then height, largest first.
std::vector<std::pair<int, int>> ParseResolutionList(const char* text);
// The modes offered: at least 640x480; in a window also no larger than the desktop allows (the
// desktop's own size always passes).
bool IsOffered(int width, int height, bool windowed, int desktop_width, int desktop_height);
// The sizes a window may take beside the renderer's modes.
extern const char kWindowSizes[];
// The keep screen's number: its turn about the vertical axis for the countdown.
float CountdownAngle(float countdown);
}  // namespace DisplayModes

class ScreenDisplayOptions : public Screen {
public:
    ScreenDisplayOptions();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void RefreshResolutionList();
    bool SelectResolution(int width, int height);
    void UpdateApplyButton();
    void SyncWithCurrentMode();
    void StoreDetailSettings();
    void LoadDetailsFromProfile();

    vq_video_parameters_t mode = {};  // the mode in force when last looked at

private:
    bool WindowedChecked(bool missing);
    void SetPresentInterval();
};

class ScreenKeepDisplaySettings : public Screen {
public:
    ScreenKeepDisplaySettings();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override { countdown = 13.0f; }
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    vq_video_parameters_t previous = {};
    vq_video_parameters_t requested = {};
    float countdown = 13.0f;
};
