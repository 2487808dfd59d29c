#pragma once
// ScreenStageEditorResizeStage ("StageEditorResizeStage", ui/editor/StageEditorResizeStage.lua):
// eight buttons grow or shrink the stage by one cell at a side ("Left+" adds a column at x 0 and
// moves everything one cell right); "StageSize" shows the size. Stage::Resize keeps the bounds.
// Main thread only.
#include "ui/Screen.h"

class ScreenStageEditorResizeStage : public Screen {
public:
    ScreenStageEditorResizeStage();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float) override;
    void OnEnter() override {}
    void OnLeave() override {}
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // The resize of a button name; false for a name that is not one of the eight.
    static bool ResizeByButton(const char* name);
};
