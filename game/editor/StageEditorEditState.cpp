/*
 * Keeps the selection as an ordered list of handles that are resolved at each use, so an object
 * that no longer lives drops out of searches and of Live. SelectAllOfKind empties the list and
 * refills it through Add, which refuses a live object already present. Reset also drops the
 * backups, points and handles of a running transform.
 */
#include "editor/StageEditorEditState.h"

#include "stage/Stage.h"

void StageEditorEditState::Add(StageObject* object) {
    // Null skips this test, so repeated null calls append several empty handles, which Count still
    // counts.
    if (object && IsSelected(object)) return;
    StageObjectHandle handle;
    handle.Set(object);
    selection_.push_back(handle);
}

void StageEditorEditState::Remove(StageObject* object) {
    for (size_t i = 0; i < selection_.size(); ++i) {
        if (object && selection_[i].Get() == object) {
            selection_.erase(selection_.begin() + (long)i);
            return;
        }
    }
}

bool StageEditorEditState::IsSelected(const StageObject* object) const {
    if (!object) return false;
    for (const StageObjectHandle& handle : selection_)
        if (handle.Get() == object) return true;
    return false;
}

void StageEditorEditState::SelectAllOfKind(const Stage* stage, int32_t kind) {
    Clear();
    if (!stage) return;
    for (int k = STAGE_OBJECT_LIGHT; k <= STAGE_OBJECT_CAMERA; ++k) {
        if (kind != 0 && k != kind) continue;
        for (int i = 0; i < stage->GetNumberOfObjectsOfKind(k); ++i) Add(stage->GetObjectOfKind(k, i));
    }
}

std::vector<StageObject*> StageEditorEditState::Live() const {
    std::vector<StageObject*> out;
    for (const StageObjectHandle& handle : selection_)
        if (StageObject* object = handle.Get()) out.push_back(object);
    return out;
}

// The selection filter is left as it is.
void StageEditorEditState::Reset() {
    Clear();
    mode = IDLE;
    backups.clear();
    for (int i = 0; i < 3; ++i) start_point[i] = box_start[i] = box_end[i] = grab_offset[i] = 0;
    grab_cursor[0] = grab_cursor[1] = 0;
    pivot.Set(nullptr);
    hovered.Set(nullptr);
}
