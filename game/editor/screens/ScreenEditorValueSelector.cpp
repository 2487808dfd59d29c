/*
 * Offers a list of strings handed over through SetNamedObject and sends the picked one to the
 * screen that asked. The button, Enter and a double click all meet in Choose, which sends first
 * and closes afterwards. SendSelection reads the list box afresh, and answered_, reset by OnEnter,
 * limits an opening to one answer. The request has to arrive before a choice is made, as it
 * supplies both the values and the receiver.
 */
#include "editor/screens/ScreenEditorValueSelector.h"

#include <string.h>

#include "core/Events.h"
#include "framework/MirefallowCore.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompListbox.h"

namespace {
enum { kKeyEnter = 13, kKeyEscape = 27 };
}

ScreenEditorValueSelector::ScreenEditorValueSelector() { SetName("EditorValueSelector"); }

bool ScreenEditorValueSelector::OnLoad() {
    LoadUI("ui/editor/EditorValueSelector.lua");
    double_click_ = EditorSubScreen::DoubleClick();
    return true;
}

void ScreenEditorValueSelector::OnDraw(float) {
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

void ScreenEditorValueSelector::SendSelection() {
    UICompListbox* list = EditorSubScreen::Listbox(this, "Values");
    // A list emptied since the selection was made has no selected line.
    selected_ = list && list->GetSelectedLine() ? list->GetSelectedIndex() : -1;
    // The index comes from the list box but is used on values_, so it is checked at both ends:
    // with three values, 3 is refused. answered_ is set only when something is sent, so a try
    // without a selected line leaves a later one open.
    if (answered_ || !answer_screen_ || selected_ < 0 || selected_ >= (int)values_.size()) return;
    answered_ = true;
    ScreenManager::SendScreenMessage(this, answer_screen_, message_key_.c_str(), values_[selected_].c_str());
}

void ScreenEditorValueSelector::Choose() {
    SendSelection();
    EditorSubScreen::Close(this);
}

void ScreenEditorValueSelector::HandleDoubleClick(float x, float y) {
    if (double_click_.Press(this, EditorSubScreen::Listbox(this, "Values"), x, y)) Choose();
}

bool ScreenEditorValueSelector::OnClick(UIComp* component, int) {
    if (!component || leaving) return true;
    if (component->name == "Select") {
        Choose();
    } else if (component->name == "Cancel" || component->name == "fader") {
        selected_ = -1;
        EditorSubScreen::Close(this);
    }
    return true;
}

bool ScreenEditorValueSelector::OnInput(const vq_event_t* event) {
    if (!event || leaving) return true;
    if (event->type == VQ_EVENT_KEY_DOWN) {
        const int key = event->small.i;
        if (key == kKeyEnter) {
            Choose();
        } else if (key == kKeyEscape) {
            selected_ = -1;
            EditorSubScreen::Close(this);
        } else if (UICompListbox* list = EditorSubScreen::Listbox(this, "Values")) {
            list->OnKeyPress(key);
        }
    } else if (event->type == VQ_EVENT_POINTER_DOWN) {
        HandleDoubleClick((float)VQ_EventGetInt32(event, 8), (float)VQ_EventGetInt32(event, 12));
    }
    return true;
}

void ScreenEditorValueSelector::SetNamedObject(const char* name, void* object) {
    if (!name || strcmp(name, "EditorValueSelectorRequest") != 0 || !object) return;
    const EditorValueSelectorRequest* request = static_cast<const EditorValueSelectorRequest*>(object);
    // The texts are copied, so they may go away after the call, but answer_screen_ is a bare
    // pointer and must still be valid when the answer is sent. A null text becomes an empty one,
    // which keeps the later indices in step.
    values_.clear();
    for (int i = 0; request->values && i < request->count; ++i)
        values_.push_back(request->values[i] ? request->values[i] : "");
    answer_screen_ = request->answer_screen;
    message_key_ = request->message_key ? request->message_key : "";
    selected_ = -1;
}
