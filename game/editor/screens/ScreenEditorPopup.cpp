/*
 * Shows a short question with buttons and reports which one was pressed. SetNamedObject stores the
 * request, OnEnter dresses the buttons from it, a click or a back action sets chosen_ and closes,
 * and OnLeave sends the answer. The request therefore has to arrive before the popup is entered.
 */
#include "editor/screens/ScreenEditorPopup.h"

#include <string.h>

#include "editor/screens/EditorSubScreen.h"
#include "framework/MirefallowCore.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"

namespace {
const size_t kLongestButtonText = 1022;
}

ScreenEditorPopup::ScreenEditorPopup() { SetName("EditorPopup"); }

bool ScreenEditorPopup::OnLoad() {
    LoadUI("ui/editor/EditorPopup.lua");
    return true;
}

void ScreenEditorPopup::OnDraw(float) {
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

int ScreenEditorPopup::CountButtons(const char* list) {
    if (!list || !list[0]) return 0;
    int n = 1;
    for (const char* p = list; *p; ++p)
        if (*p == ',') ++n;
    return n;
}

// Steps over index commas, then takes the text up to the next one: part 1 of "Yes,No" is "No".
// Spaces around a comma stay in the part.
std::string ScreenEditorPopup::ButtonPart(const char* list, int index) {
    if (!list || index < 0) return "";
    const char* start = list;
    for (int i = 0; i < index; ++i) {
        start = strchr(start, ',');
        if (!start) return "";
        ++start;
    }
    const char* end = strchr(start, ',');
    size_t length = end ? (size_t)(end - start) : strlen(start);
    if (length > kLongestButtonText) return "";
    return std::string(start, length);
}

void ScreenEditorPopup::OnEnter() {
    chosen_.clear();
    const int n = CountButtons(buttons_.c_str());
    char name[16];
    for (int i = 0; i < 3; ++i) {
        snprintf(name, sizeof name, "Button_%d", i);
        UIComp* button = GetComp(name);
        if (!button) continue;
        // Set both ways on each entry, since the same popup is reused and a button hidden for a
        // one-button request must return for the next. Parts beyond the third have no button.
        ScreenManager::SetCompVisible(button, i < n);
        if (i < n && button->kind == UICOMP_BUTTON)
            static_cast<UICompButton*>(button)->SetText("%s", ButtonPart(buttons_.c_str(), i).c_str());
    }
}

void ScreenEditorPopup::OnLeave() {
    // An empty chosen_ is sent too, which is how the requester learns of a back action.
    // answer_screen_ is not owned and must stay valid until the popup leaves.
    if (!message_key_.empty() && answer_screen_)
        ScreenManager::SendScreenMessage(this, answer_screen_, message_key_.c_str(), chosen_.c_str());
}

void ScreenEditorPopup::OnBackAction(int) {
    // While the popup fades out, further input must not change the answer or close it a second
    // time.
    if (leaving) return;
    chosen_.clear();
    EditorSubScreen::Close(this);
}

bool ScreenEditorPopup::OnClick(UIComp* component, int) {
    if (!component || leaving || component->kind != UICOMP_BUTTON) return true;
    // The answer is the label itself, so the requester has to compare it with the same text it put
    // in the list.
    chosen_ = static_cast<UICompButton*>(component)->text.Get();
    EditorSubScreen::Close(this);
    return true;
}

// The name is the only check on what object points to, so nothing but an EditorPopupRequest may be
// passed under it. The texts are copied into strings, so the request need not outlive the call.
void ScreenEditorPopup::SetNamedObject(const char* name, void* object) {
    if (!name || strcmp(name, "EditorPopupRequest") != 0 || !object) return;
    const EditorPopupRequest* request = static_cast<const EditorPopupRequest*>(object);
    buttons_ = request->buttons && request->buttons[0] ? request->buttons : "OK";
    answer_screen_ = request->answer_screen;
    message_key_ = request->message_key ? request->message_key : "";
}
