#pragma once
// The stage editor's edit state: the selection (handles, so an object a script or an undo deleted
// resolves to none and is skipped), the transform mode with its backups and points, and the
// selection filter.
#include <vector>

#include "core/TransformNode.h"
#include "stage/StageObject.h"

class Stage;

// One flag per object kind (index = kind, 0 unused): which kinds are hovered, boxed and drawn.
struct StageObjectSelectionFilter {
    bool kinds[9] = {true, true, true, true, true, true, true, true, true};
    bool Allows(int32_t kind) const { return kind >= 0 && kind <= 8 && kinds[kind]; }
    // The kinds allowed, as the stage's picking mask (bit = kind).
    int32_t Mask() const {
        int32_t mask = 0;
        for (int k = 1; k <= 8; ++k)
            if (kinds[k]) mask |= 1 << k;
        return mask;
    }
};

class StageEditorEditState {
public:
    enum Mode {
        IDLE = 0,
        BOX = 1,
        ROTATE_X = 2,
        ROTATE_Y = 3,
        ROTATE_Z = 4,
        SCALE = 5,
        HEIGHT = 6,
        GRAB = 7,
        GRAB_X = 8,
        GRAB_Y = 9,
        GRAB_Z = 10,
    };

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

    // The whole record back to idle: mode, selection, backups, points, pivot, hovered object.
    void Reset();

    int32_t mode = IDLE;
    // The transform of every live selected object (selection order), copied when a mode begins.
    struct Backup {
        StageObjectHandle object;
        TransformNode node;
    };
    std::vector<Backup> backups;
    float start_point[3] = {0, 0, 0};
    float box_start[3] = {0, 0, 0};
    float box_end[3] = {0, 0, 0};
    float grab_offset[3] = {0, 0, 0};
    float grab_cursor[2] = {0, 0};  // the cursor when the offset was taken (y: mode 10's reference)
    StageObjectHandle pivot;
    StageObjectHandle hovered;
    StageObjectSelectionFilter filter;

private:
    std::vector<StageObjectHandle> selection_;
};
