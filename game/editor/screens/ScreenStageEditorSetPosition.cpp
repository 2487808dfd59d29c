/*
 * Turns one left press on the ground into a position text for the screen below, then closes.
 * OnInput filters events in order: the camera first, then Escape, then presses on the screen's own
 * components; what remains is projected to height 0 and written by PositionText. answered_ limits
 * this to one answer per opening, and leaving without a press on the ground sends nothing.
 */
#include "editor/screens/ScreenStageEditorSetPosition.h"

#include <math.h>
#include <string.h>

#include "core/Events.h"
#include "core/InputState.h"
#include "editor/ScreenStageEditor.h"
#include "editor/screens/EditorSubScreen.h"
#include "stage/KeyValue.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

namespace {

enum { kKeyShift = 16, kKeyControl = 17, kKeyEscape = 27, kButtonLeft = 510 };

bool Held(int key) { return (VQ_GetKeyState(key) & VQ_KEY_STATE_DOWN) != 0; }

}  // namespace

ScreenStageEditorSetPosition::ScreenStageEditorSetPosition() { SetName("StageEditorSetPosition"); }

bool ScreenStageEditorSetPosition::OnLoad() {
    answer_key_ = "SetKeyValuePosition";
    LoadUI("ui/editor/StageEditorSetPosition.lua");
    return true;
}

void ScreenStageEditorSetPosition::OnDraw(float) {
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

void ScreenStageEditorSetPosition::OnUpdate(float dt) {
    if (ScreenStageEditor* editor = ScreenStageEditor::Get()) editor->UpdateCamera(dt);
}

// With Control each coordinate goes to the nearest multiple of the grid. For cells of 60, the
// point 100, 40 becomes 120, 60; with Shift as well the grid is 30 and it becomes 90, 30. Shift
// alone changes nothing, and a cell size of 0 or less skips the snap and its division.
std::string ScreenStageEditorSetPosition::PositionText(float x, float y, bool control, bool shift, int cell_size) {
    if (control && cell_size > 0) {
        const float grid = shift ? cell_size * 0.5f : (float)cell_size;
        x = roundf(x / grid) * grid;
        y = roundf(y / grid) * grid;
    }
    // A KeyValuePosition does the writing, so the text has the form that the key value itself
    // uses.
    KeyValuePosition position("position");
    position.x = x, position.y = y, position.z = 0;
    return position.ToString().Get();
}

void ScreenStageEditorSetPosition::OnBackAction(int) {
    if (!leaving) EditorSubScreen::Close(this);
}

bool ScreenStageEditorSetPosition::OnClick(UIComp* component, int) {
    if (component && !leaving && component->name == "Cancel") EditorSubScreen::Close(this);
    return true;
}

bool ScreenStageEditorSetPosition::OnInput(const vq_event_t* event) {
    if (!event || leaving) return true;
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (editor && editor->HandleCameraInput(event, false)) return true;
    if (event->type == VQ_EVENT_KEY_DOWN && event->small.i == kKeyEscape) {
        EditorSubScreen::Close(this);
        return true;
    }
    if (event->type != VQ_EVENT_POINTER_DOWN || VQ_EventGetButton(event) != kButtonLeft) return false;
    if (EditorSubScreen::CursorOverOwnComponent(this)) return true;
    Stage* stage = Stage::Get();
    const float screen[2] = {(float)VQ_EventGetInt32(event, 8), (float)VQ_EventGetInt32(event, 12)};
    float ground[3];
    // A press that meets no ground is used up, and the screen stays open for another. The height
    // is not tested, since PositionText writes 0 for it.
    if (!stage || !stage->ScreenToWorldAtHeight(screen, 0, ground) || !isfinite(ground[0]) || !isfinite(ground[1]))
        return true;
    if (answered_) return true;
    answered_ = true;
    const std::string text = PositionText(ground[0], ground[1], Held(kKeyControl), Held(kKeyShift), stage->cell_size);
    EditorSubScreen::AnswerBelow(this, answer_key_.c_str(), text.c_str());
    EditorSubScreen::Close(this);
    return true;
}

bool ScreenStageEditorSetPosition::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "ReturnMessageKey") == 0)
        answer_key_ = value ? value : "";
    else if (strcmp(key, "Message") == 0)
        ScreenManager::SetCompText(GetComp("Message"), "%s", value ? value : "");
    return true;
}
