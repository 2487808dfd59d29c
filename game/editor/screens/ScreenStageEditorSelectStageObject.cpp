/*
 * Picks a stage object by pointing and sends its reference number to the screen below. OnUpdate
 * keeps the editor's hovered object current, OnInput takes that object on a left press, and
 * SendAnswer turns the selection into text. The selection must be set before SendAnswer, and the
 * answer goes out before the screen closes.
 */
#include "editor/screens/ScreenStageEditorSelectStageObject.h"

#include <stdio.h>
#include <string.h>

#include "core/Events.h"
#include "editor/ScreenStageEditor.h"
#include "editor/screens/EditorSubScreen.h"
#include "ui/ScreenManager.h"

namespace {
enum { kButtonLeft = 510 };
}

ScreenStageEditorSelectStageObject::ScreenStageEditorSelectStageObject() { SetName("StageEditorSelectStageObject"); }

bool ScreenStageEditorSelectStageObject::OnLoad() {
    selected_.Set(nullptr);
    answer_key_ = "SelectedStageObject";
    LoadUI("ui/editor/StageEditorSelectStageObject.lua");
    return true;
}

void ScreenStageEditorSelectStageObject::OnDraw(float) {
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

void ScreenStageEditorSelectStageObject::OnUpdate(float dt) {
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (!editor) return;
    editor->UpdateCamera(dt);
    // Picked after the camera has moved, so that the hovered object fits the view of this update.
    editor->PickHoveredObject();
}

void ScreenStageEditorSelectStageObject::SendAnswer() {
    if (answered_) return;
    answered_ = true;
    StageObject* object = selected_.Get();
    // Large enough for any 32-bit number: "-2147483648" takes 11 characters and the end mark. A
    // handle with no object gives "0".
    char value[16];
    snprintf(value, sizeof value, "%d", object ? object->reference_number : 0);
    EditorSubScreen::AnswerBelow(this, answer_key_.c_str(), value);
}

void ScreenStageEditorSelectStageObject::OnBackAction(int) {
    if (!leaving) EditorSubScreen::Close(this);
}

bool ScreenStageEditorSelectStageObject::OnClick(UIComp* component, int) {
    if (!component || leaving) return true;
    if (component->name == "Cancel") {
        EditorSubScreen::Close(this);
    } else if (component->name == "SelectNone") {
        // Choosing none is a real answer, "0"; "Cancel" and the back action close without sending
        // any.
        selected_.Set(nullptr);
        SendAnswer();
        EditorSubScreen::Close(this);
    }
    return true;
}

bool ScreenStageEditorSelectStageObject::OnInput(const vq_event_t* event) {
    if (!event || leaving) return true;
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (editor && editor->HandleCameraInput(event, false)) return true;
    if (event->type != VQ_EVENT_POINTER_DOWN || VQ_EventGetButton(event) != kButtonLeft) return false;
    if (EditorSubScreen::CursorOverOwnComponent(this)) return true;
    StageObject* hovered = editor ? editor->EditState().hovered.Get() : nullptr;
    // A press with no object under the pointer is passed on, and the screen stays open.
    if (!hovered) return false;
    selected_.Set(hovered);
    SendAnswer();
    EditorSubScreen::Close(this);
    return true;
}

bool ScreenStageEditorSelectStageObject::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "ReturnMessageKey") == 0) {
        answer_key_ = value ? value : "";
    } else if (strcmp(key, "Message") == 0) {
        ScreenManager::SetCompText(GetComp("Message"), "%s", value ? value : "");
    }
    return true;
}
