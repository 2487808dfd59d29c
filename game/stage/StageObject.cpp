/*
 * Implements what stage objects share: the parent and child links, the transform update that runs
 * down them, a default box, copying and the pool life cycle. The parent link is held twice, as the
 * object pointer and inside the transform node, and SetParent and Detach change both together with
 * the parent's child list. On a transform change each object refreshes its matrix before its
 * children and its box last. Release breaks the links and ends the object's life; Reset then
 * prepares it for the next.
 */
#include "stage/StageObject.h"

#include <cstring>

#include "core/Log.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Indexed by kind, so the order must match StageObjectKind.
const char* const kKindNames[] = {"UNKNOWN",      "LIGHT",        "MARKER",           "ACTOR",
                                  "SOUND_SOURCE", "GROUND_DECAL", "PARTICLE_EMITTER", "SCRIPTABLE_SURFACE",
                                  "CAMERA"};

// Unlinks child from its parent without touching transforms (release and pool return).
void Detach(StageObject* child) {
    if (!child->parent) return;
    child->parent->children.Remove(child);
    child->parent = nullptr;
    child->transform.node.parent = nullptr;
}

}  // namespace

StageObject::StageObject(int32_t objectKind)
    : kind(objectKind),
      serial_number(0),
      bounds(),
      spatial_node(nullptr),
      spatial_slot(-1),
      stage(nullptr),
      parent(nullptr),
      visible(1),
      started(false),
      reference_number(0),
      puid(0),
      load_reference_number(0),
      key_values(new KeyValueStore()) {
    memset(transform.screen_position, 0, sizeof transform.screen_position);
}

StageObject::~StageObject() { delete key_values; }

// Leaves children and key values alone, relying on Release having emptied them. The parent pointer
// is simply dropped, which is correct only for an object no longer in a parent's child list.
void StageObject::Reset() {
    id.Clear();
    puid = 0;
    stage = nullptr;
    visible = 1;
    serial_number = 0;
    load_reference_number = 0;
    reference_number = 0;
    parent = nullptr;
    transform.node.parent = nullptr;
    started = false;
    spatial_node = nullptr;
    spatial_slot = -1;
    tags.Clear();
}

void StageObject::Release() {
    Detach(this);
    while (!children.IsEmpty()) Detach(children.Last());
    children.Clear();
    key_values->Clear();
    // Handles compare their stored serial with this one, so zeroing it makes those set on the
    // ended life resolve to null.
    serial_number = 0;
}

void StageObject::SetScale(float scale) {
    if (stage) stage->SetObjectScale(this, scale);
}

void StageObject::CopyFrom(const StageObject* other) {
    if (!other || other == this) return;
    TransformNode* link = transform.node.parent;
    transform.node = other->transform.node;
    // The node copy brought the source's parent link along. Restoring the own link keeps it in
    // step with the parent pointer, even if SetParent below refuses the change.
    transform.node.parent = link;
    id = other->id;
    key_values->Clear();
    key_values->CopyFrom(other->key_values);
    bounds = other->bounds;
    SetParent(other->parent);
}

void StageObject::OnTransformChanged() {
    UpdateTransformAndChildren();
    UpdateBoundingBox();
}

void StageObject::UpdateTransformAndChildren() {
    UpdateTransformMatrix();
    for (int i = 0; i < children.Count(); ++i) children[i]->OnTransformChanged();
}

void StageObject::UpdateBoundingBox() {
    const float extent = 16.0f;
    transform.node.GetWorldPosition(bounds.centre);
    bounds.extent = extent;
    for (int i = 0; i < 3; ++i) {
        bounds.min[i] = bounds.centre[i] - extent;
        bounds.max[i] = bounds.centre[i] + extent;
    }
}

const char* StageObject::KindToString(int32_t kind) {
    if (kind < 1 || kind > 8) return kKindNames[0];
    return kKindNames[kind];
}

int32_t StageObject::KindFromString(const char* text) {
    if (!text) return 0;
    // Starts at 1 because "UNKNOWN" gives 0 by matching nothing.
    for (int kind = 1; kind <= 8; ++kind) {
        if (strcmp(text, kKindNames[kind]) == 0) return kind;
    }
    return 0;
}

void StageObject::SetParent(StageObject* newParent) {
    if (newParent == parent) return;
    if (newParent == this) {
        VQ_Popup(1, "StageObject::SetParent Trying to parent object %d to itself. Not doing that.", reference_number);
        return;
    }
    for (StageObject* a = parent; a; a = a->parent) {
        if (a == newParent) {
            VQ_Popup(1, "StageObject::SetParent Trying to parent stage object %d to its ancestor. Not doing that.",
                     reference_number);
            return;
        }
    }
    // With B a child of A, A.SetParent(B) walks B, then A, and is refused here; the link would
    // make the transform recursion endless.
    for (StageObject* a = newParent; a; a = a->parent) {
        if (a == this) {
            VQ_Popup(1,
                     "StageObject::SetParent New parent is ancestor of this stage object (ref #%d). Not setting "
                     "reference as it would result in circular reference loop.",
                     reference_number);
            return;
        }
    }
    Detach(this);
    parent = newParent;
    transform.node.parent = newParent ? &newParent->transform.node : nullptr;
    if (newParent) newParent->children.Add(this);
    if (stage) stage->RefreshObjectTransform(this);
}
