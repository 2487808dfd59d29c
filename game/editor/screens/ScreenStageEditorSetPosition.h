#pragma once
// ScreenStageEditorSetPosition ("StageEditorSetPosition", ui/editor/StageEditorSetPosition.lua):
// the user points at the ground in the editor's view; the point at height 0, written as a
// position key value writes it ("x,y,z"), goes to the screen below under the answer key
// ("SetKeyValuePosition" until a request names another). Control snaps to cells, Control+Shift to
// half cells. "Cancel", Escape and the back action answer nothing. Main thread only.
#include <string>

#include "ui/Screen.h"

class ScreenStageEditorSetPosition : public Screen {
public:
    ScreenStageEditorSetPosition();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float dt) override;
    void OnEnter() override { answered_ = false; }
    void OnLeave() override {}
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;

    // The answer for a ground point: snapped as the keys say, written as a position value.
    static std::string PositionText(float x, float y, bool control, bool shift, int cell_size);

private:
    std::string answer_key_{"SetKeyValuePosition"};
    bool answered_ = false;
};
