// One fuzz case of the stage editor's hands: a byte string read as input events (pointer moves,
// presses and releases at any float position, keys with held modifiers, wheel steps, typed
// property fields, frames, objects deleted behind the editor's back) run through the editor's
// dispatcher and editing update on a stage rebuilt from the given text. Shared by the fuzz target
// fuzz_editor_input and the unit tests that replay chosen cases.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

class ScreenStageEditor;
class Stage;

struct EditorInputCaseResult {
    bool finite = true;  // every object's position, rotation and scale finite afterwards
    int undo_states = 0;
    int events = 0;
};

EditorInputCaseResult RunEditorInputCase(ScreenStageEditor* editor, Stage* stage, const std::string& stage_text,
                                         const uint8_t* data, size_t size);
