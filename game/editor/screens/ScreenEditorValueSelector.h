#pragma once
// ScreenEditorValueSelector ("EditorValueSelector", ui/editor/EditorValueSelector.lua): one value
// out of a list. "Select", Enter or a double click on a line of "Values" sends the chosen value to
// the answer screen under the message key; "Cancel", "fader" and Escape close without an answer.
// Opened by MirefallowCore::ShowEditorValueSelector. Main thread only.
#include <string>
#include <vector>

#include "editor/screens/EditorSubScreen.h"
#include "ui/Screen.h"

class ScreenEditorValueSelector : public Screen {
public:
    ScreenEditorValueSelector();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float dt) override { double_click_.Advance(dt); }
    void OnEnter() override {
        // The first press of every opening starts a double click, never ends one.
        answered_ = false;
        double_click_ = EditorSubScreen::DoubleClick();
    }
    void OnLeave() override {}
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }
    void SetNamedObject(const char* name, void* object) override;

    // The selected line's value to the answer screen (once per opening), without closing.
    void SendSelection();
    // The double-click test at a press; a double click chooses and closes.
    void HandleDoubleClick(float x, float y);

    int SelectedIndex() const { return selected_; }
    const std::vector<std::string>& Values() const { return values_; }

private:
    void Choose();
    std::vector<std::string> values_;
    int selected_ = -1;
    Screen* answer_screen_ = nullptr;
    std::string message_key_;
    EditorSubScreen::DoubleClick double_click_;
    bool answered_ = false;
};
