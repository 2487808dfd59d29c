#pragma once
// The stage editor's undo history: a stack of whole-stage snapshots (the stage file text the stage
// writer makes), at most 30 deep. Going back or forward rebuilds the one stage from a snapshot and
// keeps the view camera where it was. Main thread only.
#include <cstdint>
#include <vector>

#include "core/nString.h"

class Stage;
class StageCamera;
struct TextBuffer;

struct StageEditorUndoEntry {
    nString file_name;
    TextBuffer* snapshot = nullptr;  // owned
    StageEditorUndoEntry() = default;
    ~StageEditorUndoEntry();
    StageEditorUndoEntry(const StageEditorUndoEntry&) = delete;
    StageEditorUndoEntry& operator=(const StageEditorUndoEntry&) = delete;
};

class StageEditorUndoStack {
public:
    static const int kMaximumSize = 30;
    // Pushes and pops slower than this many milliseconds are logged.
    static const uint32_t kSlowMilliseconds = 301;

    StageEditorUndoStack() = default;
    ~StageEditorUndoStack() { Clear(); }
    StageEditorUndoStack(const StageEditorUndoStack&) = delete;
    StageEditorUndoStack& operator=(const StageEditorUndoStack&) = delete;

    // Records the stage as a new state; false when it equals the current state (nothing changes).
    bool Push(Stage* stage);
    // Back one state; false when there is none or its snapshot could not be read.
    bool Pop(Stage* stage);
    // Forward one state.
    bool Redo(Stage* stage);
    // The stage rebuilt from the current state; the index stays.
    bool RestoreTop(Stage* stage);
    void Clear();

    int Size() const { return (int)entries_.size(); }
    int Index() const { return index_; }
    uint32_t PushCount() const { return pushes_; }
    const StageEditorUndoEntry* Entry(int i) const { return i >= 0 && i < Size() ? entries_[(size_t)i] : nullptr; }

    // Tests: an entry to change in place (null outside the stack).
    StageEditorUndoEntry* EntryForTests(int i) { return i >= 0 && i < Size() ? entries_[(size_t)i] : nullptr; }
    // Tests: the millisecond clock (null: VQ_GetTime).
    static void SetClockForTests(uint32_t (*clock)());

private:
    bool Restore(Stage* stage, int entry);
    // The entry's snapshot becomes the text the stage writes now (after it was rebuilt from text).
    static void TakeStageText(StageEditorUndoEntry* entry, Stage* stage);
    std::vector<StageEditorUndoEntry*> entries_;  // oldest first
    int index_ = 0;                               // entry index-1 is the stage's state
    uint32_t pushes_ = 0;
};

// The stage's view camera kept across a rebuild of the stage, so the editor's view does not jump.
struct StageEditorCameraKeep {
    explicit StageEditorCameraKeep(Stage* stage);
    ~StageEditorCameraKeep();
    StageEditorCameraKeep(const StageEditorCameraKeep&) = delete;
    StageEditorCameraKeep& operator=(const StageEditorCameraKeep&) = delete;

private:
    Stage* stage_;
    StageCamera* saved_;
};
