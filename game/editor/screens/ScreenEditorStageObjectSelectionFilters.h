#pragma once
// ScreenEditorStageObjectSelectionFilters ("EditorStageObjectSelectionFilters",
// ui/editor/EditorStageObjectSelectionFilters.lua): one check box "SO_<KIND>" per stage-object
// kind, each mirroring the stage editor's selection filter flag of that kind (what can be hovered
// and picked, which icons are drawn). F, Escape and "Back" close it. Main thread only.
#include "ui/Screen.h"

class ScreenEditorStageObjectSelectionFilters : public Screen {
public:
    ScreenEditorStageObjectSelectionFilters();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float) override {}
    void OnEnter() override {}
    void OnLeave() override {}
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // Every kind's check box and flag to one value (a kind without a box keeps its flag).
    void SetAllFilters(bool value);
};
