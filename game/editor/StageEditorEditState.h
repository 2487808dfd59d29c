#pragma once
// The stage editor's edit state: the selection (handles, so an object a script or an undo deleted
// resolves to none and is skipped) and the object shown in the property panel.
#include <vector>

#include "stage/StageObject.h"

class Stage;

class StageEditorEditState {
public:
    void Clear() { selection_.clear(); }
    // Appends unless already selected (null appends an empty handle).
    void Add(StageObject* object);
    void Remove(StageObject* object);
    void SelectOnly(StageObject* object) {
        Clear();
        Add(object);
    }
    bool IsSelected(const StageObject* object) const;
    // Every object of the stage in kind order, each once (kind 0: all kinds).
    void SelectAllOfKind(const Stage* stage, int32_t kind);
    // The live objects, in selection order.
    std::vector<StageObject*> Live() const;
    // The first entry's object, or null when the selection is empty or it no longer lives.
    StageObject* First() const { return selection_.empty() ? nullptr : selection_[0].Get(); }
    int Count() const { return (int)selection_.size(); }

private:
    std::vector<StageObjectHandle> selection_;
};
