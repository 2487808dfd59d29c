// The stage's object operations: creation, deletion, duplication and transforms.
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/Log.h"
#include "render/CombinedModel.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"
#include "stage/StageObjectPools.h"

namespace {

// A record that went back to its pool (or over to another stage) while still listed here.
void ReportUnowned(const StageObject* object, const char* list) {
    // Only logs; the callers take the object off the list themselves. The record's kind can still
    // be read because pool records stay in place after they are released.
    VQ_Log(2, "Stage: a %s object still in %s belongs to no stage any more; it is taken off the list.",
           StageObject::KindToString(object->kind), list);
}

}  // namespace

// Slot 0 is filled with null first, so 0 is never given to an object. Freed numbers are reused
// smallest first, and the table grows only when none is free. With 1 to 5 in use and then 4 and 2
// freed, the next calls give 2, 4 and 6.
int32_t Stage::TakeReferenceNumber() {
    if (references.IsEmpty()) references.Add(nullptr);
    if (!free_references_.empty()) {
        // The greater comparison makes the smallest number the top of the heap, and pop_heap moves
        // it to the back, where it is read. ReleaseReferenceNumber must push with the same
        // comparison or the order breaks.
        std::pop_heap(free_references_.begin(), free_references_.end(), std::greater<int32_t>());
        int32_t reference = free_references_.back();
        free_references_.pop_back();
        return reference;
    }
    references.Add(nullptr);
    return references.Count() - 1;
}

// An empty slot means the number is already free. Without that test, releasing it twice would put
// it on the heap twice and later give it to two objects.
void Stage::ReleaseReferenceNumber(int32_t reference) {
    if (reference <= 0 || reference >= references.Count() || !references[reference]) return;
    references[reference] = nullptr;
    free_references_.push_back(reference);
    std::push_heap(free_references_.begin(), free_references_.end(), std::greater<int32_t>());
}

// Gives the object its list entry, numbers and place, but does not start it. Callers fill in the
// fields of their kind first and then call ApplyStartRule.
StageObject* Stage::CreateStageObject(int32_t kind, const float position[3]) {
    StageObject* object = StageObjectPools::Get(kind);
    if (!object) return nullptr;
    // The pool returns null for a kind outside 1 to 8, so the index is in range once an object was
    // obtained.
    kind_lists[kind].Add(object);
    object->stage = this;
    object->puid = puid_counter++;
    object->serial_number = serial_counter++;
    int32_t reference = TakeReferenceNumber();
    // The slot must be filled, because ReleaseReferenceNumber takes a slot still holding null for
    // a free one and would not give the number back.
    references[reference] = object;
    object->reference_number = reference;
    TransformNode& node = object->transform.node;
    node.position[0] = position[0];
    node.position[1] = position[1];
    node.position[2] = position[2];
    node.UpdateWorldMatrix();
    object->OnTransformChanged();
    return object;
}

// Sets or clears the flag on each call, so an actor raised again loses it. A z of exactly 100 does
// not count as background.
void Stage::UpdateBackgroundFlag(StageObject* object) {
    if (object->kind != STAGE_OBJECT_ACTOR) return;
    Actor* actor = static_cast<Actor*>(object);
    // z grows downwards: above 100 lies under the ground.
    if (object->transform.node.position[2] > 100.0f)
        actor->flags |= ACTOR_FLAG_BACKGROUND_ACTOR;
    else
        actor->flags &= ~(uint32_t)ACTOR_FLAG_BACKGROUND_ACTOR;
}

// May be called repeatedly: an object already indexed is updated and not inserted a second time.
void Stage::PlaceInSpatialDatabase(StageObject* object) {
    if (!spatial_database) return;
    if (object->IsInSpatialDatabase())
        spatial_database->Update(object);
    else
        spatial_database->Insert(object);
}

// Unlike PlaceInSpatialDatabase this never inserts, so an object that is not indexed stays out.
void Stage::RefreshObjectBounds(StageObject* object) {
    if (spatial_database && object && object->IsInSpatialDatabase()) spatial_database->Update(object);
}

// Does nothing until the stage has started. The object's own started flag keeps OnGameStart from
// running again, which lets DuplicateStageObject call this after the creator already did. The
// object is in the database before OnGameStart runs.
void Stage::ApplyStartRule(StageObject* object) {
    if (!started || object->started) return;
    object->OnTransformChanged();
    UpdateBackgroundFlag(object);
    PlaceInSpatialDatabase(object);
    object->OnGameStart();
    object->started = true;
}

StageLight* Stage::CreateLight(int32_t lightType, const float colour[4], float x, float y, float z) {
    float position[3] = {x, y, z};
    StageLight* light = static_cast<StageLight*>(CreateStageObject(STAGE_OBJECT_LIGHT, position));
    if (!light) return nullptr;
    light->light_type = lightType;
    light->radius = 450.0f;
    // Without a colour the light gets 1 in all four components. The fields and the lights list are
    // complete before the start rule, so OnGameStart meets a finished light.
    for (int i = 0; i < 4; ++i) light->colour[i] = colour ? colour[i] : 1.0f;
    lights.Add(light);
    ApplyStartRule(light);
    return light;
}

StageMarker* Stage::CreateMarker(float x, float y, float z, float radius) {
    float position[3] = {x, y, z};
    StageMarker* marker = static_cast<StageMarker*>(CreateStageObject(STAGE_OBJECT_MARKER, position));
    if (!marker) return nullptr;
    // The node is reset after CreateStageObject has placed it, so the position is written once
    // more below.
    marker->transform.node.Reset();
    marker->transform.node.position[0] = x;
    marker->transform.node.position[1] = y;
    marker->transform.node.position[2] = z;
    marker->OnTransformChanged();
    marker->radius = radius;
    ApplyStartRule(marker);
    return marker;
}

StageSoundSource* Stage::CreateSoundSource(float x, float y, float z, float radius) {
    float position[3] = {x, y, z};
    StageSoundSource* source = static_cast<StageSoundSource*>(CreateStageObject(STAGE_OBJECT_SOUND_SOURCE, position));
    if (!source) return nullptr;
    source->radius = radius;
    ApplyStartRule(source);
    return source;
}

StageParticleEmitter* Stage::CreateParticleEmitter(const float position[3]) {
    StageObject* emitter = CreateStageObject(STAGE_OBJECT_PARTICLE_EMITTER, position);
    if (emitter) ApplyStartRule(emitter);
    return static_cast<StageParticleEmitter*>(emitter);
}

StageScriptableSurface* Stage::CreateScriptableSurface(const float position[3]) {
    StageObject* surface = CreateStageObject(STAGE_OBJECT_SCRIPTABLE_SURFACE, position);
    if (surface) ApplyStartRule(surface);
    return static_cast<StageScriptableSurface*>(surface);
}

StageCamera* Stage::CreateCamera(const float position[3]) {
    StageCamera* camera = static_cast<StageCamera*>(CreateStageObject(STAGE_OBJECT_CAMERA, position));
    if (camera) ApplyStartRule(camera);
    return camera;
}

Actor* Stage::CreateActor(ActorType* type, const float position[3], int creationKind, float angle) {
    // The type is checked before a pool object is taken, so a refused type uses up no object.
    if (!type || type->name.IsEmpty() || !type->parameters.ai || !type->renderer || !type->IsReady()) return nullptr;
    Actor* actor = static_cast<Actor*>(CreateStageObject(STAGE_OBJECT_ACTOR, position));
    if (!actor) return nullptr;
    actor->InitFromActorType(type, position, creationKind, angle);
    // An even creationKind wakes the actor. DuplicateStageObject passes 1, which leaves the awake
    // state as InitFromActorType set it.
    if ((creationKind & 1) == 0) actor->awake = true;
    if (g_mirefallow_listener) g_mirefallow_listener->OnActorSpawned(actor);
    ApplyStartRule(actor);
    type->renderer->UpdateAnimation(actor);
    // These steps also run when the stage has not started and ApplyStartRule did nothing, so an
    // actor is indexed from its creation on. They follow UpdateAnimation so that they see its
    // result.
    actor->OnTransformChanged();
    UpdateBackgroundFlag(actor);
    PlaceInSpatialDatabase(actor);
    if (type->parameters.flags & ACTOR_FLAG_FRIEND_OR_FOE) {
        StageObjectHandle handle;
        handle.Set(actor);
        stage_script.OnActorBirth(actor->reference_number);
        // The handler may have deleted it.
        if (!handle.Get()) return nullptr;
    }
    return actor;
}

// Creates an object of the same kind, copies the source's state over it and then puts it back at
// the requested place. Null comes back when the source is missing or the creation fails.
StageObject* Stage::DuplicateStageObject(StageObject* source, const float position[3]) {
    if (!source) return nullptr;
    StageObject* copy = nullptr;
    switch (source->kind) {
        case STAGE_OBJECT_LIGHT: {
            StageLight* light = static_cast<StageLight*>(source);
            copy = CreateLight(light->light_type, light->colour, position[0], position[1], position[2]);
            break;
        }
        case STAGE_OBJECT_MARKER:
            copy = CreateMarker(position[0], position[1], position[2], static_cast<StageMarker*>(source)->radius);
            break;
        case STAGE_OBJECT_SOUND_SOURCE:
            copy = CreateSoundSource(position[0], position[1], position[2],
                                     static_cast<StageSoundSource*>(source)->radius);
            break;
        case STAGE_OBJECT_PARTICLE_EMITTER:
        case STAGE_OBJECT_SCRIPTABLE_SURFACE:
        case STAGE_OBJECT_GROUND_DECAL:
            copy = CreateStageObject(source->kind, position);
            if (copy) ApplyStartRule(copy);
            break;
        case STAGE_OBJECT_CAMERA:
            copy = CreateStageObject(source->kind, position);
            if (copy) {
                copy->transform.node.position[0] = position[0];
                copy->transform.node.position[1] = position[1];
                copy->transform.node.position[2] = position[2];
                copy->OnTransformChanged();
                ApplyStartRule(copy);
            }
            break;
        case STAGE_OBJECT_ACTOR: {
            // An actor is made from its type, as the stage file makes it; the copy below takes the
            // source's state.
            Actor* actor = static_cast<Actor*>(source);
            if (!actor->type) {
                VQ_Log(1, "Stage: an actor without a type is not duplicated.");
                return nullptr;
            }
            copy = CreateActor(actor->type, position, 1, source->transform.node.GetAngle());
            break;
        }
        default:
            break;
    }
    if (!copy) return nullptr;
    copy->CopyFrom(source);
    // Emptied first, so that only the source's key values remain and none from the creation.
    copy->key_values->Clear();
    copy->key_values->CopyFrom(source->key_values);
    // CopyFrom took the source's place; the copy goes where it was asked.
    SetObjectTransform(copy, position, source->transform.node.GetAngle(), source->transform.node.scale);
    ApplyStartRule(copy);
    // Comes last, so each handler sees the copy in its final place with all key values present.
    for (int i = 0; i < copy->key_values->GetCount(); ++i) copy->OnKeyValueChanged(copy->key_values->GetAt(i));
    return copy;
}

// Deletes the children too, and takes the object out of the lists and tables that lead to it
// before the pool gets it back. The pointer must not be used after the call.
void Stage::DeleteStageObject(StageObject* object) {
    if (!object) return;
    if (object->stage != this) {
        // Left listed, it would be tried again for ever: by Free's loop over the kind lists and by
        // a parent's loop over its children.
        if (object->kind >= 1 && object->kind <= 8 && kind_lists[object->kind].Remove(object))
            ReportUnowned(object, "the stage's lists");
        return;
    }
    if (object->kind == STAGE_OBJECT_ACTOR) {
        Actor* actor = static_cast<Actor*>(object);
        StageObjectHandle self;
        self.Set(object);
        if (actor->parameters.ai) actor->parameters.ai->OnBeforeDelete(actor);
        // The hook may have deleted it already.
        if (!self.Get() || object->stage != this) return;
    }
    // Done while the light is still listed and in place; the steps below take it out of the lists.
    if (object->kind == STAGE_OBJECT_LIGHT) RelightLight(static_cast<StageLight*>(object));
    if (object->kind == STAGE_OBJECT_ACTOR && combined_models)
        combined_models->RemoveActor(static_cast<Actor*>(object));
    if (object->parent) object->SetParent(nullptr);
    // Takes the last child each time, since deleting a child normally removes it from this list:
    // children A, B, C go as C, B, A. A child still last after its deletion is removed by hand, or
    // the loop would not end.
    while (!object->children.IsEmpty()) {
        StageObject* child = object->children.Last();
        DeleteStageObject(child);
        if (!object->children.IsEmpty() && object->children.Last() == child) {
            ReportUnowned(child, "its parent's children");
            object->children.RemoveLast();
        }
    }
    object->children.Clear();
    if (object->kind >= 1 && object->kind <= 8) kind_lists[object->kind].Remove(object);
    ReleaseReferenceNumber(object->reference_number);
    if (object->kind == STAGE_OBJECT_LIGHT) lights.Remove(static_cast<StageLight*>(object));
    // Every kind may be indexed once play has started; none may stay behind in the database.
    if (spatial_database && object->IsInSpatialDatabase()) spatial_database->Remove(object);
    object->spatial_node = nullptr;
    // Has to be last: pools hand out last-in, first-out, so the next creation of this kind may get
    // this very record.
    StageObjectPools::Release(object);
}

// Only sets a mark on the combined model; nothing is rebuilt here.
void Stage::MarkCombinedModelStale(Actor* actor) {
    if (actor && actor->modelInstance.combined_model) actor->modelInstance.combined_model->needs_compile = true;
}

// The other transform setters end up here. Lighting is renewed twice, before the move for the old
// place and after it for the new one.
void Stage::SetObjectTransform(StageObject* object, const float position[3], float angle, float scale) {
    if (!object) return;
    RelightObjectTree(object);
    // The position may point into the very node about to be set, as it does when SetObjectAngle
    // calls, so it is copied first.
    float p[3] = {position[0], position[1], position[2]};
    // A scale of 0 or below becomes 0.00001, so the node never gets a zero or negative scale from
    // here.
    object->transform.node.Set(p, angle, std::max(scale, 0.00001f));
    object->OnTransformChanged();
    // A moved member's merged copy is stale.
    if (object->kind == STAGE_OBJECT_ACTOR) MarkCombinedModelStale(static_cast<Actor*>(object));
    UpdateBackgroundFlag(object);
    PlaceInSpatialDatabase(object);
    // Each child comes back through this function with its own values, so grandchildren follow as
    // well.
    for (int i = 0; i < object->children.Count(); ++i) RefreshObjectTransform(object->children[i]);
    RelightObjectTree(object);
}

void Stage::SetObjectPosition(StageObject* object, const float position[3]) {
    if (!object) return;
    SetObjectTransform(object, position, object->transform.node.GetAngle(), object->transform.node.scale);
}

void Stage::SetObjectAngle(StageObject* object, float angle) {
    if (!object) return;
    SetObjectTransform(object, object->transform.node.position, angle, object->transform.node.scale);
}

void Stage::SetObjectScale(StageObject* object, float scale) {
    if (!object) return;
    SetObjectTransform(object, object->transform.node.position, object->transform.node.GetAngle(), scale);
}

// Asks for no new values; it is called for the updates SetObjectTransform makes around them, such
// as after a parent has moved.
void Stage::RefreshObjectTransform(StageObject* object) {
    if (!object) return;
    SetObjectTransform(object, object->transform.node.position, object->transform.node.GetAngle(),
                       object->transform.node.scale);
}
