#include "editor/StageEditorUndo.h"

#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "stage/Stage.h"
#include "stage/StageCamera.h"

namespace {

uint32_t (*s_clock)() = nullptr;

uint32_t Now() { return s_clock ? s_clock() : VQ_GetTime(); }

const char* Text(const char* text) { return text ? text : ""; }

bool SameSnapshot(const TextBuffer* a, const TextBuffer* b) {
    int32_t la = a ? a->length : 0, lb = b ? b->length : 0;
    if (la != lb) return false;
    return la == 0 || memcmp(a->data, b->data, (size_t)la) == 0;
}

}  // namespace

StageEditorUndoEntry::~StageEditorUndoEntry() { delete snapshot; }

void StageEditorUndoStack::SetClockForTests(uint32_t (*clock)()) { s_clock = clock; }

void StageEditorUndoStack::Clear() {
    for (StageEditorUndoEntry* entry : entries_) delete entry;
    entries_.clear();
    index_ = 0;
}

bool StageEditorUndoStack::Push(Stage* stage) {
    if (!stage) return false;
    // The state on top is the likeliest size of the next.
    const StageEditorUndoEntry* last = index_ >= 1 && index_ <= Size() ? entries_[(size_t)index_ - 1] : nullptr;
    TextBuffer* snapshot = stage->WriteXmlToMemory(last && last->snapshot ? last->snapshot->length : 0);
    if (!snapshot) return false;
    if (Size() >= 1 && index_ >= 1) {
        const StageEditorUndoEntry* top = entries_[(size_t)index_ - 1];
        if (strcmp(Text(top->file_name.Get()), Text(stage->file_name.Get())) == 0 &&
            SameSnapshot(top->snapshot, snapshot)) {
            delete snapshot;
            return false;
        }
    }
    ++pushes_;
    uint32_t start = Now();
    while (Size() > index_) {
        delete entries_.back();
        entries_.pop_back();
    }
    StageEditorUndoEntry* entry = new StageEditorUndoEntry();
    entry->file_name.Set(Text(stage->file_name.Get()));
    entry->snapshot = snapshot;
    entries_.push_back(entry);
    if (Size() > kMaximumSize) {
        delete entries_.front();
        entries_.erase(entries_.begin());
    } else {
        ++index_;
    }
    uint32_t took = Now() - start;
    if (took >= kSlowMilliseconds)
        VQ_Log(0, "Undo push #%d took %d msecs (state size %dKiB, stack size %d index %d)", (int)pushes_, (int)took,
               (int)(snapshot->length / 1024), Size(), index_);
    return true;
}

bool StageEditorUndoStack::Pop(Stage* stage) {
    if (Size() == 0 || index_ < 2) return false;
    uint32_t start = Now();
    if (!Restore(stage, index_ - 2)) return false;
    --index_;
    uint32_t took = Now() - start;
    if (took >= kSlowMilliseconds) VQ_Log(0, "Undo pop took %d msecs (size %d index %d)", (int)took, Size(), index_);
    return true;
}

bool StageEditorUndoStack::Redo(Stage* stage) {
    if (Size() == 0 || index_ >= Size()) return false;
    uint32_t start = Now();
    bool restored = Restore(stage, index_);
    if (restored) ++index_;
    VQ_Log(0, "Undo redo took %d msecs", (int)(Now() - start));
    return restored;
}

bool StageEditorUndoStack::RestoreTop(Stage* stage) {
    if (Size() == 0 || index_ < 1) return false;
    uint32_t start = Now();
    bool restored = Restore(stage, index_ - 1);
    VQ_Log(0, "Undo SetStageFromTopState took %d msecs", (int)(Now() - start));
    return restored;
}

bool StageEditorUndoStack::Restore(Stage* stage, int i) {
    if (!stage || i < 0 || i >= Size()) return false;
    StageEditorUndoEntry* entry = entries_[(size_t)i];
    StageEditorCameraKeep camera(stage);
    // The stage as it stands, so a snapshot the reader refuses does not leave an emptied stage.
    TextBuffer* current = stage->WriteXmlToMemory();
    nString current_name(Text(stage->file_name.Get()));
    const TextBuffer* text = entry->snapshot;
    if (text && stage->LoadFromXmlText(text->data ? text->data : "", (size_t)text->length)) {
        stage->file_name.Set(Text(entry->file_name.Get()));
        TakeStageText(entry, stage);
        delete current;
        // The game does not run under the editor: the actors are posed here to be drawn.
        stage->PoseActors();
        return true;
    }
    VQ_Log(2, "Undo: state %d could not be read; the stage is kept.", i + 1);
    if (current) {
        stage->LoadFromXmlText(current->data ? current->data : "", (size_t)current->length);
        // The stage was in the current state (no change since its push): that state takes the text
        // of the reloaded stage.
        if (index_ >= 1 && SameSnapshot(entries_[(size_t)index_ - 1]->snapshot, current))
            TakeStageText(entries_[(size_t)index_ - 1], stage);
    }
    stage->file_name.Set(current_name.Get());
    delete current;
    stage->PoseActors();
    return false;
}

void StageEditorUndoStack::TakeStageText(StageEditorUndoEntry* entry, Stage* stage) {
    // The reader numbers the objects afresh in the file's order, so a stage whose objects were made
    // in another order (a light, then a marker) writes other reference numbers once it is read
    // back. The state keeps the text the rebuilt stage writes, so a push with no change after an
    // undo is equal to it and keeps the redo states.
    TextBuffer* text = stage->WriteXmlToMemory();
    if (!text) return;
    delete entry->snapshot;
    entry->snapshot = text;
}

StageEditorCameraKeep::StageEditorCameraKeep(Stage* stage) : stage_(stage), saved_(nullptr) {
    if (!stage_) return;
    saved_ = new StageCamera();
    saved_->CopyFrom(&stage_->view_camera);
    memcpy(saved_->up, stage_->view_camera.up, sizeof saved_->up);
    memcpy(saved_->target, stage_->view_camera.target, sizeof saved_->target);
}

StageEditorCameraKeep::~StageEditorCameraKeep() {
    if (!saved_) return;
    StageCamera& camera = stage_->view_camera;
    camera.CopyFrom(saved_);
    memcpy(camera.up, saved_->up, sizeof camera.up);
    memcpy(camera.target, saved_->target, sizeof camera.target);
    delete saved_;
}
