// The stage editor's hands: the input dispatcher with its shortcuts, selection by click and box,
// the transform modes (grab, rotate, scale, height), copy, delete, re-parent and ground painting.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "editor/EditorPalette.h"
#include "editor/palettes/EditorPalettes.h"
#include "stage/GroundTile.h"
#include "stage/WallTiles.h"
#include "editor/EditorScreens.h"
#include "editor/ScreenStageEditor.h"
#include "framework/FrameworkScreens.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

// Letters are their ASCII capitals. X, Y and Z must stay consecutive (88, 89, 90), because
// HandleTransformKeys subtracts kKeyX from the key to get the axis number.
enum {
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyAlt = 18,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyDelete = 46,
    kKeyA = 65,
    kKeyC = 67,
    kKeyD = 68,
    kKeyE = 69,
    kKeyF = 70,
    kKeyG = 71,
    kKeyP = 80,
    kKeyR = 82,
    kKeyS = 83,
    kKeyX = 88,
    kKeyY = 89,
    kKeyZ = 90,
    kButtonLeft = 510,
    kButtonRight = 511,
};

const float kPi = 3.14159265358979f;

bool Held(int key) { return (VQ_GetKeyState(key) & VQ_KEY_STATE_DOWN) != 0; }

bool IsPointer(const vq_event_t* event) {
    return event->type == VQ_EVENT_POINTER_MOVED || event->type == VQ_EVENT_POINTER_DOWN ||
           event->type == VQ_EVENT_POINTER_UP || event->type == VQ_EVENT_WHEEL;
}

// The event's screen point; a point far off any screen or not a number counts as none.
bool EventPoint(const vq_event_t* event, float out[2]) {
    out[0] = (float)VQ_EventGetInt32(event, 8);
    out[1] = (float)VQ_EventGetInt32(event, 12);
    return fabsf(out[0]) < 1e7f && fabsf(out[1]) < 1e7f;
}

// Relies on the order of the Mode enum: rotations, scale and height are 2 to 6 and the grabs 7 to
// 10. IDLE and BOX belong to neither group. UpdateObjectEditing works the modes of this group,
// while pointer events drive the grabs.
bool IsTransformMode(int mode) {
    return mode >= StageEditorEditState::ROTATE_X && mode <= StageEditorEditState::HEIGHT;
}
bool IsGrabMode(int mode) { return mode >= StageEditorEditState::GRAB && mode <= StageEditorEditState::GRAB_Z; }

// Row-major matrices acting on column vectors (the engine's convention).
void TransformPoint(const float* m, const float p[3], float out[3]) {
    // The result is gathered here first, so out may be the same array as p. The fourth column of
    // the matrix holds the translation.
    float r[3];
    for (int i = 0; i < 3; ++i) r[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

// A world point into the parent's space (the object's own position when it has no parent).
void WorldToLocal(StageObject* object, const float world[3], float out[3]) {
    StageObject* parent = object->GetParent();
    if (!parent) {
        out[0] = world[0], out[1] = world[1], out[2] = world[2];
        return;
    }
    // The parent's stored inverse matrix has to be current. A caller that moves parent and child
    // in one pass must therefore refresh the parent before it converts the child's point.
    TransformPoint(parent->transform.node.inverse_world_matrix, world, out);
}

float WrapTwoPi(float angle) {
    // fmodf keeps the sign of its argument, so a negative remainder is lifted by one turn: -90
    // degrees becomes 270. An infinite or undefined angle ends as 0 and never reaches a transform.
    float wrapped = fmodf(angle, 2.0f * kPi);
    if (wrapped < 0) wrapped += 2.0f * kPi;
    return isfinite(wrapped) ? wrapped : 0.0f;
}

// With a step of 60, 95 becomes 120 and 85 becomes 60. A step of zero or less returns the value
// unrounded, which also avoids the division.
float RoundTo(float value, float step) { return step > 0 ? roundf(value / step) * step : value; }

bool EditBoxHasFocus() { return ScreenManager::GetTypingEditbox() != nullptr; }

}  // namespace

// ---- Points ----

void ScreenStageEditor::Cursor(float out[2]) {
    out[0] = VQ_GetKeyStateFloat(VQ_KEY_POINTER_X);
    out[1] = VQ_GetKeyStateFloat(VQ_KEY_POINTER_Y);
}

// out is written only on success, with a height of 0, so a caller may keep its previous point when
// this returns false.
bool ScreenStageEditor::CursorOnGround(float x, float y, float out[3]) const {
    Stage* stage = GetStage();
    float ground[2];
    if (!stage || !isfinite(x) || !isfinite(y) || !stage->ScreenToGround(x, y, ground)) return false;
    if (!isfinite(ground[0]) || !isfinite(ground[1])) return false;
    out[0] = ground[0], out[1] = ground[1], out[2] = 0;
    return true;
}

bool ScreenStageEditor::CursorAtHeight(float x, float y, float z, float out[3]) const {
    Stage* stage = GetStage();
    float screen[2] = {x, y}, world[3];
    if (!stage || !isfinite(x) || !isfinite(y) || !stage->ScreenToWorldAtHeight(screen, z, world)) return false;
    if (!isfinite(world[0]) || !isfinite(world[1]) || !isfinite(world[2])) return false;
    out[0] = world[0], out[1] = world[1], out[2] = world[2];
    return true;
}

// Averages the copies made by BeginTransform and not the live objects: the centre then stays put
// while the objects move around it, and each update can start again from the same place. Returns
// false when no backed-up object lives any more.
bool ScreenStageEditor::GetSelectionCentre(float out[3]) const {
    float sum[3] = {0, 0, 0};
    int count = 0;
    for (const StageEditorEditState::Backup& backup : edit_.backups) {
        StageObject* object = backup.object.Get();
        // In a selection of several, an entry whose parent is selected too does not count towards
        // the mean. Two free objects at x 0 and 120 give 60, and a selected child of either
        // changes nothing.
        if (!object) continue;
        // One object: its own place; several: the mean of those whose parent moves them anyway.
        if (edit_.backups.size() > 1 && object->GetParent() && edit_.IsSelected(object->GetParent())) continue;
        float p[3];
        backup.node.GetWorldPosition(p);
        for (int i = 0; i < 3; ++i) sum[i] += p[i];
        ++count;
    }
    if (count == 0) return false;
    for (int i = 0; i < 3; ++i) out[i] = sum[i] / (float)count;
    return true;
}

// ---- Modes ----

void ScreenStageEditor::TakeGrabOffset(float x, float y) {
    // Remembers how far the pivot lies from the point under the cursor, measured on the plane at
    // the pivot's height, so a grab does not make it jump to the pointer. With the pivot at x 100
    // and the cursor's point at 90 the offset is 10, and a later point at 150 puts the pivot at
    // 160.
    StageObject* pivot = edit_.pivot.Get();
    if (!pivot) return;
    float p[3], at[3];
    pivot->GetWorldPosition(p);
    // Stored before the ray is tested: the vertical grab needs only this screen position, so it
    // has its reference even when the ray misses the plane.
    edit_.grab_cursor[0] = x, edit_.grab_cursor[1] = y;
    if (!CursorAtHeight(x, y, p[2], at)) return;
    for (int i = 0; i < 3; ++i) edit_.grab_offset[i] = p[i] - at[i];
}

// Common start of the transform and grab modes. It copies the node of each live selected object
// and notes the ground point under the cursor, from which scale, rotation and height are measured.
// Without a living first entry it falls back to IDLE with no backups. For a grab the caller must
// still set the pivot and take the offset afterwards.
void ScreenStageEditor::BeginTransform(int mode) {
    StageObject* first = edit_.First();
    edit_.backups.clear();
    if (!first) {
        edit_.mode = StageEditorEditState::IDLE;
        return;
    }
    for (StageObject* object : edit_.Live()) {
        StageEditorEditState::Backup backup;
        backup.object.Set(object);
        backup.node = object->transform.node;
        edit_.backups.push_back(backup);
    }
    float cursor[2], ground[3];
    Cursor(cursor);
    if (CursorOnGround(cursor[0], cursor[1], ground)) memcpy(edit_.start_point, ground, sizeof ground);
    edit_.mode = mode;
}

// Changes no object and keeps both the selection and the backups. The backups are replaced by the
// next BeginTransform.
void ScreenStageEditor::EndTransform() {
    edit_.mode = StageEditorEditState::IDLE;
    edit_.pivot.Set(nullptr);
}

// Returns true when the event is used up; HandleInput then skips its shortcuts, painting and
// selection and only refreshes the properties. Starting a grab with G returns false, since pointer
// moves must go on to HandleSelectionPointer, which carries the objects.
bool ScreenStageEditor::HandleTransformKeys(const vq_event_t* event) {
    int mode = edit_.mode;
    if (event->type == VQ_EVENT_POINTER_DOWN && (IsTransformMode(mode) || IsGrabMode(mode))) {
        // The objects stay where the mode left them; the way back is undo.
        EndTransform();
        if (Stage* stage = GetStage()) stage->RebuildGroundTexture();
        return true;
    }
    // Pointer moves and releases are swallowed during a transform mode. The objects still follow,
    // because UpdateObjectEditing reads the cursor by itself.
    if (event->type != VQ_EVENT_KEY_DOWN) return IsTransformMode(edit_.mode);
    int key = VQ_EventGetInt32(event, 4);
    float cursor[2];
    Cursor(cursor);
    if (mode == StageEditorEditState::IDLE) {
        if (IsOverEditorPanels(cursor[0], cursor[1])) return false;
        if (key == kKeyG && edit_.First()) {
            BeginTransform(StageEditorEditState::GRAB);
            edit_.pivot.Set(edit_.First());
            TakeGrabOffset(cursor[0], cursor[1]);
        } else if (key == kKeyS) {
            BeginTransform(StageEditorEditState::SCALE);
        } else if (key == kKeyR) {
            BeginTransform(StageEditorEditState::ROTATE_Z);
        } else if (key == kKeyD) {
            BeginTransform(StageEditorEditState::HEIGHT);
        }
    } else if (IsTransformMode(mode)) {
        // The axis can change only in the rotation modes: Y gives 2 + 1 = 3, ROTATE_Y. The backups
        // stay the same, so the turn is still measured from where the mode began. Escape ends the
        // mode here and therefore does not leave the editor.
        if (mode <= StageEditorEditState::ROTATE_Z && (key == kKeyX || key == kKeyY || key == kKeyZ))
            edit_.mode = StageEditorEditState::ROTATE_X + (key - kKeyX);
        else if (key == kKeyS || key == kKeyR || key == kKeyEscape)
            EndTransform();
        // Every key is the mode's while it lasts.
        return true;
    } else if (IsGrabMode(mode) && (key == kKeyX || key == kKeyY || key == kKeyZ)) {
        // Z gives 8 + 2 = 10, GRAB_Z. A repeat of the current axis key is ignored.
        int next = StageEditorEditState::GRAB_X + (key - kKeyX);
        if (next != mode) {
            edit_.mode = next;
            // The pivot may have moved since the last offset was taken. Measuring again from its
            // present place lets the new axis take over without a jump.
            TakeGrabOffset(cursor[0], cursor[1]);
        }
    }
    return IsTransformMode(edit_.mode);
}

// Works out the running scale, rotation or height mode from the backups and the present cursor.
// Each call starts from the backups again and does not add to its last result, so rounding errors
// do not build up and a cursor back at its start undoes the change. The time step plays no part.
void ScreenStageEditor::UpdateObjectEditing(float) {
    Stage* stage = GetStage();
    int mode = edit_.mode;
    if (!stage || !IsTransformMode(mode)) return;
    if (!edit_.First()) {
        EndTransform();
        return;
    }
    float centre[3], cursor[2], point[3];
    if (!GetSelectionCentre(centre)) return;
    Cursor(cursor);
    // A cursor whose ray misses the ground leaves every object as it is.
    if (!CursorOnGround(cursor[0], cursor[1], point)) return;
    const bool control = Held(kKeyControl), space = Held(kKeySpace);
    bool relight = false;
    if (mode == StageEditorEditState::SCALE) {
        // The factor is the cursor's distance from the centre now, divided by that at the start:
        // 50 then and 100 now give 2. A start practically on the centre would divide by almost
        // nothing, so there the factor is ten times the present distance.
        float d0 = hypotf(edit_.start_point[0] - centre[0], edit_.start_point[1] - centre[1]);
        float d = hypotf(point[0] - centre[0], point[1] - centre[1]);
        float f = d0 < 0.001f ? d * 10.0f : d / d0;
        // Control cuts the factor down to one decimal: 1.57 becomes 157, then 15, then 1.5.
        if (control) f = truncf(truncf(f * 100.0f) / 10.0f) / 10.0f;
        // Written as a negation so that a factor that is not a number is caught as well. It also
        // catches the zero left by the step above, as when 0.07 is cut to 0, so an object never
        // shrinks to nothing.
        if (!(f >= 0.01f)) f = 0.1f;
        for (const StageEditorEditState::Backup& backup : edit_.backups) {
            StageObject* object = backup.object.Get();
            // An object whose parent is selected moves with that parent. Handling it here too
            // would apply the change twice.
            if (!object || (object->GetParent() && edit_.IsSelected(object->GetParent()))) continue;
            TransformNode& node = object->transform.node;
            // At factor 1 the object is at its backup position, and at factor 2 one that was 30
            // units from the centre is 60 from it. Height spreads in the same way as x and y.
            for (int i = 0; i < 3; ++i)
                node.position[i] = backup.node.position[i] + (backup.node.position[i] - centre[i]) * (f - 1.0f);
            if (object->kind == STAGE_OBJECT_LIGHT) {
                // Lights, sound sources and markers keep their node scale and take the cursor's
                // distance from the centre as their radius. This is the distance itself, not a
                // multiple of the old radius.
                static_cast<StageLight*>(object)->radius = d;
                relight = true;
            } else if (object->kind == STAGE_OBJECT_SOUND_SOURCE) {
                static_cast<StageSoundSource*>(object)->radius = d;
            } else if (object->kind == STAGE_OBJECT_MARKER) {
                static_cast<StageMarker*>(object)->radius = d;
            } else {
                // Space sets the scale to 1 whatever the cursor says, and the last line of this
                // method then ends the mode.
                node.scale = space ? 1.0f : backup.node.scale * f;
            }
            stage->RefreshObjectTransform(object);
        }
    } else if (mode <= StageEditorEditState::ROTATE_Z) {
        // Angles in 16-bit binary steps, as the rotation tool has always measured them.
        const double kSteps = 10430.378350470453;
        // Both angles are cut to whole steps, 65536 to a full turn, before they are subtracted, so
        // a quarter turn is 16384 steps.
        long a0 = (long)(atan2f(edit_.start_point[1] - centre[1], edit_.start_point[0] - centre[0]) * kSteps);
        long a1 = (long)(atan2f(point[1] - centre[1], point[0] - centre[0]) * kSteps);
        // The loops below bring the turn into the range from minus to plus half a turn. Going from
        // 170 to -170 degrees gives -340 at first, which becomes the short way round, 20 degrees.
        float difference = (float)((double)(a1 - a0) / kSteps);
        while (difference > kPi) difference -= 2.0f * kPi;
        while (difference < -kPi) difference += 2.0f * kPi;
        // Control snaps to eighths of a turn: 50 degrees gives 45, and 70 gives 90.
        if (control) difference = truncf(difference * 4.0f / kPi + 0.5f) * (kPi / 4.0f);
        float c = cosf(difference), s = sinf(difference);
        int axis = mode - StageEditorEditState::ROTATE_X;
        for (const StageEditorEditState::Backup& backup : edit_.backups) {
            StageObject* object = backup.object.Get();
            if (!object || (object->GetParent() && edit_.IsSelected(object->GetParent()))) continue;
            float p[3];
            backup.node.GetWorldPosition(p);
            float dx = p[0] - centre[0], dy = p[1] - centre[1];
            // The position turns about the vertical line through the centre and keeps its height.
            // A single object without offset from the centre stays in place and only changes its
            // angle.
            float world[3] = {centre[0] + dx * c - dy * s, centre[1] + dx * s + dy * c, p[2]}, local[3];
            WorldToLocal(object, world, local);
            TransformNode& node = object->transform.node;
            memcpy(node.position, local, sizeof local);
            if (space) {
                node.rotation[0] = node.rotation[1] = node.rotation[2] = 0;
            } else {
                // Rotations about x and y turn positions about the vertical as well; the angle is
                // the backup's heading plus the turn, kept on its own axis.
                node.rotation[axis] = WrapTwoPi(backup.node.rotation[2] + difference);
            }
            // An actor's targetAngle follows its new heading, so the two agree once the rotation
            // is done.
            if (object->kind == STAGE_OBJECT_ACTOR && axis == 2)
                static_cast<Actor*>(object)->targetAngle = node.rotation[2];
            if (object->kind == STAGE_OBJECT_LIGHT) {
                StageLight* light = static_cast<StageLight*>(object);
                // The light's direction is rebuilt from its heading as a level vector of length 1:
                // a heading of 0 points along x, and a quarter turn along y.
                light->direction[0] = cosf(node.rotation[2]);
                light->direction[1] = sinf(node.rotation[2]);
                light->direction[2] = 0;
                relight = true;
            }
            stage->RefreshObjectTransform(object);
        }
    } else if (mode == StageEditorEditState::HEIGHT) {
        StageObject* first = edit_.backups.empty() ? nullptr : edit_.backups[0].object.Get();
        if (!first) return;
        // Each unit the cursor's ground point travels in y since the start counts five units of
        // height. From a height of 20, a move from y 100 to 112 gives 20 + 60 = 80.
        float z = edit_.backups[0].node.position[2] + (point[1] - edit_.start_point[1]) * 5.0f;
        // With cells of 60, Control turns a height of 80 into 60; with Shift held as well the step
        // is 30 and the result is 90.
        if (control) z = RoundTo(z, Held(kKeyShift) ? stage->cell_size * 0.5f : (float)stage->cell_size);
        // One world height for all: parents first, so a child's height is taken in its parent's
        // final place.
        std::vector<std::pair<int, StageObject*>> ordered;
        // Unlike scale and rotation, this mode does not skip the children of selected parents,
        // because each object is set to the same world height on its own.
        for (const StageEditorEditState::Backup& backup : edit_.backups) {
            StageObject* object = backup.object.Get();
            if (!object) continue;
            int depth = 0;
            // Counts the ancestors. The limit of 1000 ends the walk even if the parents formed a
            // ring.
            for (StageObject* up = object->GetParent(); up && depth < 1000; up = up->GetParent()) ++depth;
            ordered.push_back({depth, object});
        }
        // The stable sort keeps the selection order among objects of equal depth.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const std::pair<int, StageObject*>& a, const std::pair<int, StageObject*>& b) {
                             return a.first < b.first;
                         });
        for (const auto& entry : ordered) {
            StageObject* object = entry.second;
            float world[3], local[3];
            object->GetWorldPosition(world);
            world[2] = z;
            WorldToLocal(object, world, local);
            if (!isfinite(local[2])) continue;
            object->transform.node.position[2] = local[2];
            // This refresh must come before the next entry is handled, whose conversion to local
            // space may use the matrix of the object just moved.
            stage->RefreshObjectTransform(object);
        }
    }
    // Done once after the loops, however many lights have changed.
    if (relight) stage->RefreshLighting();
    // Space is a reset and not a drag: after one pass the mode ends, or the next update would go
    // on from the cursor. The height mode does not use Space and goes on.
    if (space && mode <= StageEditorEditState::SCALE) EndTransform();
}

// ---- Selection and grabbing ----

void ScreenStageEditor::SelectInBox() {
    // Adds the objects whose origin lies in the box, edges included, seen from above: height does
    // not matter, and neither does an object's size. The two corners may come in any order.
    // Nothing is removed here, so the caller clears the selection first when the box is to replace
    // it.
    Stage* stage = GetStage();
    if (!stage) return;
    float x0 = fminf(edit_.box_start[0], edit_.box_end[0]), x1 = fmaxf(edit_.box_start[0], edit_.box_end[0]);
    float y0 = fminf(edit_.box_start[1], edit_.box_end[1]), y1 = fmaxf(edit_.box_start[1], edit_.box_end[1]);
    for (int kind = STAGE_OBJECT_LIGHT; kind <= STAGE_OBJECT_CAMERA; ++kind) {
        if (!edit_.filter.Allows(kind)) continue;
        for (int i = 0; i < stage->GetNumberOfObjectsOfKind(kind); ++i) {
            StageObject* object = stage->GetObjectOfKind(kind, i);
            if (!object) continue;
            float p[3];
            object->GetWorldPosition(p);
            if (p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1) edit_.Add(object);
        }
    }
}

// Moves the selection so that the pivot follows the pointer. The new place is worked out for the
// pivot alone, and the others get the same shift, which keeps the distances between them.
void ScreenStageEditor::MoveGrabbedObjects(float x, float y) {
    Stage* stage = GetStage();
    StageObject* pivot = edit_.pivot.Get();
    if (!stage || !pivot) return;
    float p[3], at[3];
    pivot->GetWorldPosition(p);
    if (!CursorAtHeight(x, y, p[2], at)) return;
    float target[3] = {at[0] + edit_.grab_offset[0], at[1] + edit_.grab_offset[1], p[2]};
    int mode = edit_.mode;
    // A locked axis takes the pivot's present coordinate, so its part of the shift is zero.
    if (mode == StageEditorEditState::GRAB_Y) target[0] = p[0];
    if (mode == StageEditorEditState::GRAB_X) target[1] = p[1];
    if (mode == StageEditorEditState::GRAB_Z) {
        target[0] = p[0], target[1] = p[1];
        // The vertical grab reads the screen's y instead of a world point: a pointer y 5 larger
        // than the last one raises the pivot by 10. The reference moves along below, since the
        // height already includes the earlier steps.
        target[2] = p[2] + 2.0f * (y - edit_.grab_cursor[1]);
        edit_.grab_cursor[1] = y;
    }
    if ((snap_to_grid_ || Held(kKeyControl)) && mode != StageEditorEditState::GRAB_Z) {
        // Only the pivot snaps to the grid. With cells of 60 a target x of 95 becomes 120; an
        // object 7 units beside the pivot is still 7 units beside it afterwards.
        float step = Held(kKeyShift) ? stage->cell_size * 0.5f : (float)stage->cell_size;
        if (mode == StageEditorEditState::GRAB || mode == StageEditorEditState::GRAB_X)
            target[0] = RoundTo(target[0], step);
        if (mode == StageEditorEditState::GRAB || mode == StageEditorEditState::GRAB_Y)
            target[1] = RoundTo(target[1], step);
    }
    float d[3] = {target[0] - p[0], target[1] - p[1], target[2] - p[2]};
    bool stack = Held(kKeyA);
    for (StageObject* object : edit_.Live()) {
        // The parent carries this object along, so shifting it as well would move it twice as far.
        if (object->GetParent() && edit_.IsSelected(object->GetParent())) continue;
        float w[3], local[3];
        object->GetWorldPosition(w);
        for (int i = 0; i < 3; ++i) w[i] += d[i];
        WorldToLocal(object, w, local);
        memcpy(object->transform.node.position, local, sizeof local);
        if (stack)
            stage->StackObjectOnTop(object, w[0], w[1]);
        else
            stage->RefreshObjectTransform(object);
    }
    // Stacking can change the pivot's height, and the old offset was measured on the plane of the
    // old height. Taking it anew keeps the next move from jumping.
    if (stack) TakeGrabOffset(x, y);
}

// Selects, boxes and drags with the pointer. A press on an object begins a grab at once, moves
// carry the selection, and the release ends it; a press beside objects opens a box. Returns false
// for what it leaves to the caller, such as a press over the panels or a move while idle.
bool ScreenStageEditor::HandleSelectionPointer(const vq_event_t* event) {
    Stage* stage = GetStage();
    float at[2];
    if (!stage || !IsPointer(event) || !EventPoint(event, at)) return false;
    int button = VQ_EventGetButton(event);
    int mode = edit_.mode;
    if (event->type == VQ_EVENT_POINTER_DOWN && button == kButtonRight) {
        if (mode == StageEditorEditState::BOX || IsGrabMode(mode)) EndTransform();
        edit_.Clear();
        return true;
    }
    if (event->type == VQ_EVENT_POINTER_DOWN && button == kButtonLeft) {
        if (IsOverEditorPanels(at[0], at[1])) return false;
        StageObject* object = PickObjectAt(at[0], at[1]);
        bool alt = Held(kKeyAlt), shift = Held(kKeyShift);
        // Alt makes a press on an object count as a press beside it, so a box can start on a spot
        // that objects cover.
        if (object && !alt) {
            // A plain press on an object that is already selected keeps the whole selection, so
            // several objects can be dragged by any one of them.
            if (!shift && !edit_.IsSelected(object)) edit_.Clear();
            // Asks for live objects and not for the count, because the list may still hold handles
            // of deleted ones. SelectOnly then throws those away.
            if (edit_.Live().empty()) {
                edit_.SelectOnly(object);
                ShowInspectorForFirstSelected();
            } else if (edit_.IsSelected(object)) {
                if (shift) {
                    edit_.Remove(object);
                    return true;
                }
            } else {
                edit_.Add(object);
            }
            BeginTransform(StageEditorEditState::GRAB);
            StageObject* pivot = object;
            // A child of a selected parent is not moved itself, so it cannot lead the drag. The
            // first selected object becomes the pivot in its place.
            if (object->GetParent() && edit_.IsSelected(object->GetParent())) pivot = edit_.First();
            edit_.pivot.Set(pivot);
            TakeGrabOffset(at[0], at[1]);
            return true;
        }
        if (mode != StageEditorEditState::IDLE) return true;
        float start[3];
        // With Alt over an object the first corner is taken at that object's height, otherwise on
        // the ground.
        bool found = object && alt ? CursorAtHeight(at[0], at[1], object->transform.node.world_position[2], start)
                                   : CursorOnGround(at[0], at[1], start);
        // A press whose ray misses the plane starts no box.
        if (!found) return true;
        memcpy(edit_.box_start, start, sizeof start);
        memcpy(edit_.box_end, start, sizeof start);
        if (!shift) edit_.Clear();
        edit_.mode = StageEditorEditState::BOX;
        return true;
    }
    if (event->type == VQ_EVENT_POINTER_MOVED) {
        if (mode == StageEditorEditState::BOX) {
            float end[3];
            if (!CursorOnGround(at[0], at[1], end)) return true;
            memcpy(edit_.box_end, end, sizeof end);
            // The selection is built again on each move, so objects drop out when the box shrinks
            // past them. With Shift the earlier selection stays and the box only adds.
            if (!Held(kKeyShift)) edit_.Clear();
            SelectInBox();
            return true;
        }
        if (IsGrabMode(mode)) {
            MoveGrabbedObjects(at[0], at[1]);
            return true;
        }
        return false;
    }
    if (event->type == VQ_EVENT_POINTER_UP) {
        if (mode == StageEditorEditState::BOX) {
            float end[3];
            if (CursorOnGround(at[0], at[1], end)) memcpy(edit_.box_end, end, sizeof end);
            edit_.mode = StageEditorEditState::IDLE;
            // The hovered object is added even if its origin lies outside the box, as happens when
            // a press and release on the spot leave the box without any extent.
            if (StageObject* hovered = edit_.hovered.Get()) edit_.Add(hovered);
            ShowInspectorForFirstSelected();
            return true;
        }
        if (IsGrabMode(mode)) {
            EndTransform();
            stage->RebuildGroundTexture();
            return true;
        }
    }
    return false;
}

// ---- Copy, delete, parents ----

namespace {

// Copies the children of source (at their own local places) under copy, depth first.
void DuplicateChildren(Stage* stage, StageObject* source, StageObject* copy) {
    // Each twin is attached to its copy before the refresh, so its world place is computed under
    // the new parent. If a child cannot be copied, everything below it is left out too.
    for (int i = 0; i < source->GetNumberOfChildren(); ++i) {
        StageObject* child = source->GetChild(i);
        if (!child) continue;
        StageObject* twin = stage->DuplicateStageObject(child, child->transform.node.position);
        if (!twin) continue;
        twin->SetParent(copy);
        stage->RefreshObjectTransform(twin);
        DuplicateChildren(stage, child, twin);
    }
}

}  // namespace

// Copies the selection so that the first object's copy lands on the ground point under the cursor
// and the rest keep their places relative to it. With the first at x 10, another at 40 and the
// cursor at 100, the shift is 90 and the copies stand at 100 and 130. Heights do not change. A
// cursor that misses the ground copies nothing.
void ScreenStageEditor::DuplicateSelectionAtCursor() {
    Stage* stage = GetStage();
    StageObject* reference = edit_.First();
    if (!stage || !reference) return;
    float cursor[2], ground[3];
    Cursor(cursor);
    if (!CursorOnGround(cursor[0], cursor[1], ground)) return;
    const float* ref = reference->transform.node.position;
    std::vector<StageObject*> copies;
    for (StageObject* object : edit_.Live()) {
        // DuplicateChildren brings this object along with its parent; copying it here as well
        // would make two of it.
        if (object->GetParent() && edit_.IsSelected(object->GetParent())) continue;
        float shift[3] = {ground[0] - ref[0], ground[1] - ref[1], 0};
        float world[3] = {object->transform.node.position[0] + shift[0], object->transform.node.position[1] + shift[1],
                          object->transform.node.position[2]};
        float at[3];
        if (object->GetParent()) {
            WorldToLocal(object, world, at);
            at[2] = object->transform.node.position[2];
        } else {
            memcpy(at, world, sizeof at);
        }
        StageObject* copy = stage->DuplicateStageObject(object, at);
        if (!copy) continue;
        if (object->GetParent()) copy->SetParent(object->GetParent());
        stage->RefreshObjectTransform(copy);
        DuplicateChildren(stage, object, copy);
        // A lootable actor's id names one thing to pick up: the copy is another.
        if (copy->kind == STAGE_OBJECT_ACTOR) {
            Actor* actor = static_cast<Actor*>(copy);
            if (actor->flags & ACTOR_FLAG_LOOTABLE) actor->id.Set("");
        }
        copies.push_back(copy);
    }
    // The selection changes only after the loop, since the parent tests above need the originals
    // to be selected. Afterwards the copies are selected, ready to be moved.
    edit_.Clear();
    for (StageObject* copy : copies) edit_.Add(copy);
}

// Leaves undo, lighting and the rebuilding of the ground to its caller, as the Delete key in
// HandleInput does them.
void ScreenStageEditor::DeleteSelection() {
    Stage* stage = GetStage();
    if (!stage) return;
    std::vector<StageObject*> live = edit_.Live();
    // Children go with their parents: a handle checked again skips what went already.
    std::vector<StageObjectHandle> handles(live.size());
    for (size_t i = 0; i < live.size(); ++i) handles[i].Set(live[i]);
    for (StageObjectHandle& handle : handles)
        if (StageObject* object = handle.Get()) stage->DeleteStageObject(object);
    ClearSelection();
}

// Changes the parent while each object keeps its world position, heading and scale. It goes by way
// of world values: read them under the old parent, detach, then convert them for the new one. A
// null parent just detaches. Only the rotation about the vertical is converted.
void ScreenStageEditor::SetParentOfSelection(StageObject* parent) {
    Stage* stage = GetStage();
    if (!stage) return;
    for (StageObject* object : edit_.Live()) {
        TransformNode& node = object->transform.node;
        float world[3];
        object->GetWorldPosition(world);
        float angle = node.rotation[2], scale = node.scale;
        // Must be read before the object is detached below. A heading of 10 degrees under a parent
        // at 30 is 40 in the world, and scale 2 under a parent of scale 1.5 is 3.
        if (StageObject* old = object->GetParent()) {
            angle += old->transform.node.GetWorldAngle();
            scale *= old->transform.node.GetWorldScale();
        }
        object->SetParent(nullptr);
        memcpy(node.position, world, sizeof world);
        node.rotation[2] = angle;
        node.scale = scale;
        if (parent) {
            object->SetParent(parent);
            // The stage refuses a loop: the object then stays where it is, without a parent.
            if (object->GetParent() == parent) {
                float local[3];
                TransformPoint(parent->transform.node.inverse_world_matrix, world, local);
                memcpy(node.position, local, sizeof local);
                // The reverse of the sum above: a world heading of 40 under a new parent at 25
                // becomes 15.
                node.rotation[2] = angle - parent->transform.node.GetWorldAngle();
                float parent_scale = parent->transform.node.GetWorldScale();
                // World scale 3 under a parent of scale 0.5 becomes 6. A parent scale of zero
                // cannot be divided by, so the world scale is then kept.
                node.scale = parent_scale > 0 ? scale / parent_scale : scale;
            }
        }
        stage->RefreshObjectTransform(object);
    }
    RefreshStageInfo();
}

// ---- Painting ----

namespace {

// Leaves the cell without a tile and with neutral settings: no turn, scale 1 and all colour parts
// at 1.
void EraseGroundTile(StageCell* cell) {
    cell->tile.tile = nullptr;
    cell->tile.angle = 0;
    cell->tile.scale = 1;
    for (float& c : cell->tile.colour) c = 1;
}

}  // namespace

void ScreenStageEditor::ClearAllGroundTiles() {
    Stage* stage = GetStage();
    if (!stage || !stage->cells) return;
    for (int i = 0; i < stage->width * stage->height; ++i) EraseGroundTile(&stage->cells[i]);
    // Pointer and name are cleared together so that they agree.
    stage->background_base_tile = nullptr;
    stage->background_base_tile_name = "";
    stage->RebuildGroundTexture();
}

// Without a tile name the cell is erased directly, which needs no brush script. With one, the
// script gets the cell's column and row and the name, and does the painting itself. A point off
// the ground or outside the stage's cells changes nothing.
void ScreenStageEditor::PaintGroundTile(const char* tile_bitmap, float x, float y) {
    Stage* stage = GetStage();
    float ground[3];
    if (!stage || !CursorOnGround(x, y, ground)) return;
    StageCell* cell = stage->GetCellAtPosition(ground[0], ground[1]);
    if (!cell) return;
    if (tile_bitmap && tile_bitmap[0]) {
        if (!brush_vm_ || !SquirrelManager::HasFunction(brush_vm_, "SetGroundTile")) {
            // Once per brush: every pointer move would say it again.
            if (brush_without_function_ != brush_path_.Get()) {
                brush_without_function_ = brush_path_.Get();
                VQ_Log(2, "Brush script '%s' has no function SetGroundTile; nothing is painted.", brush_path_.Get());
            }
            return;
        }
        SquirrelManager::CallFunctionWithIntegersAndString(brush_vm_, "SetGroundTile", cell->x, cell->y, tile_bitmap);
    } else {
        EraseGroundTile(cell);
    }
    stage->RebuildGroundTexture();
}

// ---- The dispatcher ----

bool ScreenStageEditor::HandleInput(const vq_event_t* event) {
    Stage* stage = GetStage();
    if (!event || !stage) return true;
    float cursor[2];
    Cursor(cursor);
    // The event's own point replaces the polled cursor, which may already have moved on when the
    // event is handled.
    if (IsPointer(event)) EventPoint(event, cursor);
    const bool over_panels = IsOverEditorPanels(cursor[0], cursor[1]);
    // While the panel slides its tabs move under the pointer between press and release, and the
    // button's click (press and release on it) is lost: a tab is taken on its press then.
    if (event->type == VQ_EVENT_POINTER_DOWN && VQ_EventGetButton(event) == kButtonLeft && panel_slide_ > 0.0f &&
        panel_slide_ < 1.0f && ui_set) {
        for (int i = 0; i < ui_set->GetNumberOfComps(); ++i) {
            UIComp* component = ui_set->GetCompByIndex(i);
            if (!component || !component->visible || strncmp(component->name.Get(), "Tab_", 4) != 0) continue;
            // The tab's box where it stands now (the drawn hit area lags a moving panel by a frame).
            component->UpdateCachedTransform();
            float left = 0, top = 0;
            component->GetTopLeft(&left, &top);
            const float w = component->width * component->dynamic_scale,
                        h = component->height * component->dynamic_scale;
            // The right and bottom edges do not belong to the tab, so a point on the border of two
            // adjoining tabs hits only one.
            if (cursor[0] >= left && cursor[0] < left + w && cursor[1] >= top && cursor[1] < top + h) {
                OnClick(component, 0);
                return true;
            }
        }
    }
    if (event->type == VQ_EVENT_POINTER_MOVED) {
        // An object still being placed shows only while the pointer is over the view.
        for (EditorPalette* palette : palettes_)
            if (StageObject* dragged = palette->GetLastCreatedObject()) dragged->SetVisible(!over_panels);
    }
    // Comes before camera and selection, because a placement under way owns the pointer until its
    // release.
    if (PlaceFromPalette(event, over_panels)) return true;
    if (HandleCameraInput(event, over_panels)) return true;
    if (!HandleTransformKeys(event)) {
        if (event->type == VQ_EVENT_KEY_DOWN) {
            int key = VQ_EventGetInt32(event, 4);
            // Escape leaves even while an edit box has the focus; the other keys are the box's.
            if (key == kKeyEscape) {
                LeaveEditor();
                return true;
            }
            // Without this, typing a c into a box would also copy the selection.
            if (EditBoxHasFocus()) return true;
            // A modifier counts if either the polled key state or the event itself reports it.
            const bool control = Held(kKeyControl) || VQ_EventControlHeld(event);
            const bool shift = Held(kKeyShift) || VQ_EventShiftHeld(event);
            if (key == kKeyE && shift) {
                LeaveEditor();
            } else if (key == kKeyP) {
                if (EditorScreens::Available("StageEditorSelectStageObject")) {
                    // Both messages are sent before the push, so the return key and the prompt are
                    // set when the screen comes up.
                    FrameworkScreens::SendScreenMessage("StageEditorSelectStageObject", "ReturnMessageKey",
                                                        "SelectStageObjectParent");
                    FrameworkScreens::SendScreenMessage("StageEditorSelectStageObject", "Message",
                                                        "Select parent for selected stage object(s).");
                    EditorScreens::Push("StageEditorSelectStageObject");
                }
            } else if (key == kKeyZ && control) {
                if (shift)
                    Redo();
                else
                    Undo();
                RefreshStageInfo();
            } else if (key == kKeyF) {
                EditorScreens::Push("EditorStageObjectSelectionFilters");
            } else if (key == kKeyA && control) {
                edit_.SelectAllOfKind(stage, 0);
                RefreshStageInfo();
            } else if (key == kKeyD && control) {
                ClearSelection();
                RefreshStageInfo();
            } else if (key == kKeyY && control) {
                Redo();
                RefreshStageInfo();
            } else if (key == kKeyC && !control) {
                // One snapshot on each side of the copying: the first records the stage without
                // the copies, the second with them. Delete does the same.
                PushCommandUndo();
                DuplicateSelectionAtCursor();
                PushCommandUndo();
                RefreshObjectList();
                ShowInspectorForFirstSelected();
                stage->RebuildGroundTexture();
            } else if (key == kKeyDelete) {
                PushCommandUndo();
                DeleteSelection();
                // A deleted object may have been a light or part of the ground picture, so both
                // are brought up to date before the second snapshot.
                stage->RefreshLighting();
                ++relights_;
                stage->RebuildGroundTexture();
                PushCommandUndo();
                RefreshObjectList();
                ShowInspectorForFirstSelected();
            }
            return true;
        }
        if (event->type == VQ_EVENT_POINTER_UP) {
            EndWallStroke();
            // The moves of a drag have already written the new positions, so the snapshot holds
            // the finished drag although the grab mode ends only further down.
            PushCommandUndo();
        }
        const bool left_press = event->type == VQ_EVENT_POINTER_DOWN && VQ_EventGetButton(event) == kButtonLeft;
        const bool left_drag = event->type == VQ_EVENT_POINTER_MOVED && Held(kButtonLeft);
        const bool ground = strcmp(tab_.Get(), "Ground") == 0, walls = strcmp(tab_.Get(), "Walls") == 0;
        if ((left_press || left_drag) && !over_panels && (ground || walls)) {
            // Recorded at the press and not on the moves, so a whole stroke is one step of undo.
            if (left_press) PushCommandUndo();
            if (walls) {
                PaintWallTile(cursor[0], cursor[1], left_press);
                return true;
            }
            EditorGroundTilePalette* tiles = static_cast<EditorGroundTilePalette*>(FindPalette("GroundTilePalette"));
            EditorGroundTilePalette::Item* item = tiles ? tiles->GetSelectedItem() : nullptr;
            // No selected item paints nothing, while a selected item without a tile type erases,
            // since PaintGroundTile then gets null.
            if (item) {
                GroundTileType* type = item->value;
                PaintGroundTile(type ? type->name.Get() : nullptr, cursor[0], cursor[1]);
            }
            return true;
        }
        if (!HandleSelectionPointer(event)) {
            if (event->type == VQ_EVENT_POINTER_DOWN) {
                if (edit_.mode != StageEditorEditState::IDLE) PushCommandUndo();
                ShowInspectorForFirstSelected();
            }
            return true;
        }
        ShowInspectorForFirstSelected();
    }
    RefreshProperties();
    return true;
}

// ---- Placing and wall painting with the palettes ----

bool ScreenStageEditor::PlaceFromPalette(const vq_event_t* event, bool over_panels) {
    Stage* stage = GetStage();
    float at[2];
    if (!stage || !IsPointer(event) || !EventPoint(event, at)) return false;
    if (!placing_) {
        EditorPalette* palette = CurrentPalette();
        if (!palette || event->type != VQ_EVENT_POINTER_DOWN || VQ_EventGetButton(event) != kButtonLeft) return false;
        const int index = palette->GetButtonUnderPointer(at[0], at[1]);
        if (index < 0) return false;
        palette->SetSelectedIndex(index);
        PushCommandUndo();
        StageObject* object = palette->CreateObject();
        // On failure the press goes on to the other handlers; placing_ is still null, so no
        // placement has begun.
        if (!object) return false;
        // Hidden over the panels; it follows the pointer until it is dropped.
        object->SetVisible(!over_panels);
        edit_.SelectOnly(object);
        placing_ = palette;
        ShowInspectorForFirstSelected();
        return true;
    }
    StageObject* object = placing_->GetLastCreatedObject();
    if (event->type == VQ_EVENT_POINTER_MOVED) {
        float ground[3];
        // Only x and y follow the pointer; the height the object was created with stays. A pointer
        // off the ground leaves it at its last place.
        if (object && CursorOnGround(at[0], at[1], ground)) {
            object->transform.node.position[0] = ground[0];
            object->transform.node.position[1] = ground[1];
            stage->RefreshObjectTransform(object);
        }
        if (object) object->SetVisible(!over_panels);
        return true;
    }
    if (event->type != VQ_EVENT_POINTER_UP) return true;
    if (object && over_panels) {
        // The kind must be read before the deletion, after which the object may not be touched.
        const bool light = object->kind == STAGE_OBJECT_LIGHT;
        stage->DeleteStageObject(object);
        ClearSelection();
        if (light) stage->RefreshLighting();
    }
    // Otherwise HandleInput would go on hiding and showing the placed object whenever the pointer
    // crosses the panels.
    for (EditorPalette* palette : palettes_) palette->SetLastCreatedObject(nullptr);
    placing_ = nullptr;
    if (!over_panels) {
        // The filter box typed into before the drag would take the next Control+Z. A box that loses
        // the keys applies the panel, so the panel first shows where the object was dropped.
        RefreshProperties();
        GiveKeysToView();
    }
    PushCommandUndo();
    RefreshObjectList();
    return true;
}

// Only edit boxes of this screen lose the focus; other components and other screens' boxes keep
// theirs.
void ScreenStageEditor::GiveKeysToView() {
    for (UICursor& cursor : ScreenManager::Data().cursors) {
        UIComp* focus = cursor.focus;
        if (focus && focus->kind == UICOMP_EDITBOX && focus->screen == this)
            ScreenManager::SetUIFocusForCursor(&cursor, nullptr);
    }
}

void ScreenStageEditor::PaintWallTile(float x, float y, bool stroke_start) {
    Stage* stage = GetStage();
    EditorWallTilePalette* walls = static_cast<EditorWallTilePalette*>(FindPalette("WallTilePalette"));
    EditorWallTilePalette::Item* item = walls ? walls->GetSelectedItem() : nullptr;
    float point[3];
    if (!stage || !item || !CursorOnGround(x, y, point)) return;
    if (stroke_start) {
        wall_stroke_start_[0] = point[0];
        wall_stroke_start_[1] = point[1];
    } else if (Held(kKeyShift)) {
        // Shift draws straight lines: past 0.4 cells the stroke keeps to its dominant axis.
        const float dx = point[0] - wall_stroke_start_[0], dy = point[1] - wall_stroke_start_[1];
        // With cells of 60 the limit is 24 units. A pointer 30 along x and 10 along y from the
        // press is about 31.6 away, so y goes back to the start and the line runs along x. Equal
        // distances also choose x.
        if (sqrtf(dx * dx + dy * dy) > 0.4f * (float)stage->cell_size) {
            if (fabsf(dx) >= fabsf(dy))
                point[1] = wall_stroke_start_[1];
            else
                point[0] = wall_stroke_start_[0];
        }
    }
    const EditorWallTile& tile = item->value;
    // Wall pieces stand on the grid's corners: the piece goes to the corner nearest the pointer, the
    // one the tab's cursor frames and the brush scripts are given (a point half a cell on).
    const float half = 0.5f * (stage->cell_size > 0 ? (float)stage->cell_size : 60.0f);
    // A tileset has priority over a brush script, and an entry with neither erases. With cells of
    // 60, a point at 50 is passed on as 80, which lies in the cell that begins at corner 60, the
    // nearest one.
    if (!tile.tileset_id.empty()) {
        WallTilesets::SetWallTileFromTileset(tile.tileset_id.c_str(), point[0] + half, point[1] + half);
    } else if (tile.brush_script.empty()) {
        WallTilesets::EraseWallTile(point[0] + half, point[1] + half);
    } else {
        // One machine per stroke, from the press to the release.
        if (stroke_start || !wall_brush_vm_) {
            // Destroys a machine left from an earlier stroke before its pointer is overwritten.
            // The brush file runs once here, so what the script keeps in its globals lasts for the
            // whole stroke.
            EndWallStroke();
            wall_brush_vm_ = SquirrelManager::CreateVM();
            if (wall_brush_vm_) SquirrelManager::ExecFile(wall_brush_vm_, tile.brush_script.c_str());
        }
        if (!wall_brush_vm_) return;
        if (!SquirrelManager::HasFunction(wall_brush_vm_, "SetWallTile")) {
            if (wall_brush_without_function_ != tile.brush_script) {
                wall_brush_without_function_ = tile.brush_script;
                VQ_Log(2, "Brush script '%s' has no function SetWallTile; nothing is painted.",
                       tile.brush_script.c_str());
            }
            return;
        }
        const float cell = stage->cell_size > 0 ? (float)stage->cell_size : 60.0f;
        // The same corner as above, as an index: 50 / 60 + 0.5 is 1.33 and gives column 1, while a
        // point at 20 gives 0. floorf also rounds correctly left of the origin, where a plain cast
        // would go towards zero.
        const int column = (int)floorf(point[0] / cell + 0.5f), row = (int)floorf(point[1] / cell + 0.5f);
        SquirrelManager::CallFunctionWithIntegers(wall_brush_vm_, "SetWallTile", column, row);
    }
    stage->RebuildGroundTexture();
}

// Does nothing when no machine is open, so HandleInput can call it on releases that ended no wall
// stroke.
void ScreenStageEditor::EndWallStroke() {
    if (wall_brush_vm_) SquirrelManager::DestroyVM(wall_brush_vm_);
    wall_brush_vm_ = nullptr;
}
