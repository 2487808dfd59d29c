#pragma once
// ScreenEditorPopup ("EditorPopup", ui/editor/EditorPopup.lua): the editor's message box. A title,
// a text and up to three buttons ("Button_0".."Button_2") from a comma-separated list; the clicked
// button's text (empty after a back action) goes to the answer screen under the message key when
// the popup leaves. Opened by MirefallowCore::ShowEditorPopup. Main thread only.
#include <string>

#include "ui/Screen.h"

class ScreenEditorPopup : public Screen {
public:
    ScreenEditorPopup();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float) override {}
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }
    void SetNamedObject(const char* name, void* object) override;

    // Parts of a button list: 0 when empty, else 1 + the commas (a comma at the end counts).
    static int CountButtons(const char* list);
    // Part i of the list ("" when absent or longer than 1022 characters).
    static std::string ButtonPart(const char* list, int index);

    const std::string& Buttons() const { return buttons_; }
    const std::string& Chosen() const { return chosen_; }

private:
    std::string buttons_{"OK"};
    Screen* answer_screen_ = nullptr;
    std::string message_key_;
    std::string chosen_;
};
