/*
 * Plays a string of bytes into the stage editor as input and reports what state the stage is left
 * in. RunEditorInputCase first clears the input state, the edit state and the undo stack and
 * reloads the stage, because all of these outlive a call and the same bytes must give the same
 * run. Reader then hands out the bytes: one picks an operation, the next ones are its arguments.
 * Pointer operations go through one helper that keeps the event and the key states in step, and
 * the stage's objects are checked once the input has run out.
 */
#include "EditorInputCase.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "core/Events.h"
#include "core/InputState.h"
#include "editor/ScreenStageEditor.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

namespace {

// Bounds the work of one case: an operation can take as little as one byte, so a long input could
// otherwise mean nearly as many events as bytes.
const int kMaximumEvents = 2000;

// The keys the editor answers, Escape and E left out: they leave the editor (a test play).
const int kKeys[] = {32, 37, 38, 39, 40, 46, 65, 67, 68, 70, 71, 80, 82, 83, 88, 89, 90};
const int kModifiers[] = {16, 17, 18};
const char* const kFields[] = {"StageObject_position_x", "StageObject_position_y", "StageObject_position_z",
                               "StageObject_angle_z",    "StageObject_scale",      "Light_radius",
                               "Marker_radius",          "SoundSource_volume"};

// Past the end Byte gives 0, so an operation cut short by the end of the input still runs, with
// zeros for its missing arguments, and no read leaves the buffer.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Float() {
        // A braced list is evaluated left to right, so the bytes keep their input order. Any bit
        // pattern may come out, NaN and infinities included.
        uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
        float value;
        memcpy(&value, bytes, sizeof value);
        return value;
    }
};

// As the host rounds pointer positions: not a number is 0, the rest saturates.
int32_t Pixel(float v) {
    // Only NaN differs from itself. It has to be caught first, since both comparisons below are
    // false for it and the cast would be undefined.
    if (!(v == v)) return 0;
    // 2e9 lies a little inside the int32 range, so whatever reaches the cast fits; 3e9 becomes
    // INT32_MAX.
    if (v >= 2e9f) return INT32_MAX;
    if (v <= -2e9f) return INT32_MIN;
    return (int32_t)v;
}

void Pointer(ScreenStageEditor* editor, int type, int button, float x, float y) {
    vq_event_t event;
    VQ_InitEvent(&event, type);
    VQ_EventSetInt32(&event, 8, Pixel(x));
    VQ_EventSetInt32(&event, 12, Pixel(y));
    int16_t code = (int16_t)button;
    memcpy((uint8_t*)&event + 32, &code, sizeof code);
    // The key states take the raw floats while the event has whole pixels. Both are set before
    // OnInput, so a handler that asks for the pointer or the button sees this event's values.
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, x);
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, y);
    if (type == VQ_EVENT_POINTER_DOWN) VQ_SetKeyState(button, VQ_KEY_STATE_DOWN);
    if (type == VQ_EVENT_POINTER_UP) VQ_SetKeyState(button, 0);
    editor->OnInput(&event);
}

bool Finite(StageObject* object) {
    const TransformNode& node = object->transform.node;
    for (int i = 0; i < 3; ++i)
        if (!isfinite(node.position[i]) || !isfinite(node.rotation[i])) return false;
    return isfinite(node.scale);
}

}  // namespace

EditorInputCaseResult RunEditorInputCase(ScreenStageEditor* editor, Stage* stage, const std::string& stage_text,
                                         const uint8_t* data, size_t size) {
    EditorInputCaseResult result;
    VQI_ResetInputState();
    editor->EditState().Reset();
    editor->UndoStack().Clear();
    stage->LoadFromXmlText(stage_text.data(), stage_text.size());
    // Taken after the load, so the first undo state is the untouched stage.
    editor->PushUndo();
    Reader in{data, size};
    while (in.More() && result.events < kMaximumEvents) {
        ++result.events;
        const int op = in.Byte() % 8;
        switch (op) {
            case 0:
                Pointer(editor, VQ_EVENT_POINTER_MOVED, 0, in.Float(), in.Float());
                break;
            case 1:
            case 2: {
                // Buttons 510 to 512. Nothing pairs presses with releases, so a release may come
                // first or a press twice.
                int button = 510 + in.Byte() % 3;
                float x = in.Float(), y = in.Float();
                Pointer(editor, op == 1 ? VQ_EVENT_POINTER_DOWN : VQ_EVENT_POINTER_UP, button, x, y);
                break;
            }
            case 3: {
                uint8_t key = in.Byte(), held = in.Byte();
                // Bit i of the held byte holds modifier i: 5 (binary 101) presses 16 and 18 and
                // lets go of 17.
                for (int i = 0; i < 3; ++i) VQ_SetKeyState(kModifiers[i], (held >> i) & 1 ? VQ_KEY_STATE_DOWN : 0);
                vq_event_t event;
                VQ_InitEvent(&event, VQ_EVENT_KEY_DOWN);
                event.small.i = kKeys[key % (sizeof kKeys / sizeof kKeys[0])];
                editor->OnInput(&event);
                break;
            }
            case 4: {
                vq_event_t event;
                VQ_InitEvent(&event, VQ_EVENT_WHEEL);
                float wheel = in.Float();
                memcpy((uint8_t*)&event + 28, &wheel, sizeof wheel);
                editor->OnInput(&event);
                break;
            }
            case 5: {
                const char* field = kFields[in.Byte() % (sizeof kFields / sizeof kFields[0])];
                size_t length = in.Byte() % 40;
                // Up to 39 characters, fewer when the input ends; without the check for more, the
                // text would be filled up with zero bytes.
                std::string text;
                while (text.size() < length && in.More()) text += (char)in.Byte();
                editor->SetInspected(editor->EditState().First());
                if (UIComp* component = editor->GetComp(field)) {
                    // Passed through "%s", so a percent sign in the text is not taken as a format.
                    // A zero byte in it ends the text early.
                    ScreenManager::SetCompText(component, "%s", text.c_str());
                    editor->OnClick(component, 0);
                }
                break;
            }
            case 6:
                editor->UpdateObjectEditing(1.0f / 60.0f);
                break;
            case 7: {
                // A script deletes an object, perhaps a selected one.
                int count = stage->GetNumberOfStageObjects();
                // The check for a positive count also keeps the remainder from dividing by zero.
                // With 3 objects a byte of 7 deletes the one at index 1.
                if (count > 0) stage->DeleteStageObject(stage->GetStageObjectByIndex(in.Byte() % count));
                break;
            }
        }
    }
    // Whatever mode is left ends as a person would end it.
    VQI_ResetInputState();
    editor->EditState().mode = StageEditorEditState::IDLE;
    for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i)
        if (!Finite(stage->GetStageObjectByIndex(i))) result.finite = false;
    result.undo_states = editor->UndoStack().Size();
    return result;
}
