#pragma once
// ScreenStageEditorSelectStageObject ("StageEditorSelectStageObject",
// ui/editor/StageEditorSelectStageObject.lua): the user points at a stage object in the editor's
// view; its reference number ("0" for none) goes to the screen below under the answer key
// ("SelectedStageObject" until a request names another). The camera moves as in the editor, and
// the editor's selection filters decide what can be pointed at. Main thread only.
#include <string>

#include "stage/StageObject.h"
#include "ui/Screen.h"

class ScreenStageEditorSelectStageObject : public Screen {
public:
    ScreenStageEditorSelectStageObject();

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

    // (answer key, reference number of the selected object or "0") to the screen below, once per
    // opening.
    void SendAnswer();
    const std::string& AnswerKey() const { return answer_key_; }

private:
    StageObjectHandle selected_;
    std::string answer_key_{"SelectedStageObject"};
    bool answered_ = false;
};
