#pragma once
// ScreenStageEditorNewStage ("StageEditorNewStage", ui/editor/StageEditorNewStage.lua): "Create"
// makes a new stage of "StageWidth" x "StageHeight" cells of 60 units (1..1024 a side, else
// "Invalid dimensions %dx%d." and the screen stays) and restarts the stage editor on it. Main
// thread only.
#include "ui/Screen.h"

class ScreenStageEditorNewStage : public Screen {
public:
    ScreenStageEditorNewStage();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float) override {}
    void OnEnter() override;
    void OnLeave() override {}
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // The "Create" button: true when the stage was made.
    bool CreateStage();

    static constexpr int kCellSize = 60;
};
