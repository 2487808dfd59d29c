/*
 * Carries a stage actor through its life: InitFromActorType fills it from a type,
 * OnTransformChanged keeps matrix, model instance and bounds in step, and Release followed by
 * Reset empties it for the next use. Behaviour goes to parameters.ai and drawing to
 * type->renderer, so both pointers must stay valid until the actor has been released. The actor
 * deletes its own props, AI state and custom data and destroys its weapon, but hands attached
 * decals back to the stage's pools. Placement flows one way, from node to world matrix to model
 * instance to ComputeBounds, and UpdateBoundingBox then merges in the renderer's visual size.
 */
#include "actors/Actor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/ActorRenderer.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

// Rows of four with the translation in m[3], m[7] and m[11]. The bottom row is ignored, so m has
// to be affine.
void TransformPoint(const float m[16], const float p[3], float out[3]) {
    const float x = p[0], y = p[1], z = p[2];
    StoreFloat3(out, m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                m[8] * x + m[9] * y + m[10] * z + m[11]);
}

// Grows the sphere (centre, radius) to contain the other sphere, on values the caller keeps in
// registers.
inline void Expand(float& cx, float& cy, float& cz, float& r, const float other[3], float otherRadius) {
    const float ox = other[0], oy = other[1], oz = other[2];
    const float dx = ox - cx, dy = oy - cy, dz = oz - cz;
    const float dist = sqrtf(dx * dx + dy * dy + dz * dz);
    const float radius = r;
    // Neither sphere holds the other, so the result spans their far ends. Radius 1 at x = 0 and
    // radius 1 at x = 4 give ends -1 and 5: centre 2, radius 3. The 1e-6 test keeps the division
    // below away from zero.
    if (dist > fabsf(otherRadius - radius) && dist > 1e-6f) {
        const float ux = dx / dist, uy = dy / dist, uz = dz / dist;
        cx = ((cx - ux * radius) + (ox + ux * otherRadius)) * 0.5f;
        cy = ((cy - uy * radius) + (oy + uy * otherRadius)) * 0.5f;
        cz = ((cz - uz * radius) + (oz + uz * otherRadius)) * 0.5f;
        r = (dist + radius + otherRadius) * 0.5f;
    } else if (dist <= fabsf(otherRadius - radius) && otherRadius > radius) {
        // The other sphere holds this one entirely, so it is taken over as it is. In the reverse
        // case nothing changes.
        cx = ox;
        cy = oy;
        cz = oz;
        r = otherRadius;
    }
}

// A positive angle turns x towards y: a quarter turn sends (1, 0, 0) to (0, 1, 0).
void ZRotation(float angle, float out[16]) {
    IdentityMatrix4x4(out);
    float c = cosf(angle), s = sinf(angle);
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
}

}  // namespace

Actor::Actor()
    : StageObject(STAGE_OBJECT_ACTOR), type(nullptr), aiState(nullptr), weapon(nullptr), customData(nullptr) {
    // Reset does not touch aiState, weapon or customData, which is why the initialiser list has to
    // null them.
    Reset();
}

Actor::~Actor() {
    ClearProps();
    Weapon::Destroy(weapon);
    weapon = nullptr;
    delete customData;
    customData = nullptr;
    // Deleted directly rather than through parameters.ai->DestroyState, so no AI prototype needs
    // to be alive at this point.
    if (aiState) {
        delete aiState;
        aiState = nullptr;
    }
}

// Frees neither weapon, aiState, customData nor props and leaves those pointers as they are, so a
// used actor has to go through Release first.
void Actor::Reset() {
    StageObject::Reset();
    type = nullptr;
    // The last life's type values (its AI among them) until a type is set again: an actor made
    // without a type would act on them, and on an AI its types' reload had deleted.
    parameters.Reset();
    flags = 0;
    for (int k = 0; k < 3; ++k) {
        boundsCenter[k] = boundsHalfExtents[k] = sphereCenter[k] = cylinderCenter[k] = velocity[k] = 0.0f;
    }
    sphereRadius = cylinderRadius = cylinderHalfHeight = 0.0f;
    randomPhase = 0.0f;
    animatedStamp = seenStamp = 0xFFFFFFFFu;
    wobbleTimer = 0.0f;
    wobbling = 0;
    hitFlash = 0.0f;
    lastHitDirection[0] = lastHitDirection[1] = 0.0f;
    debugText.Clear();
    ownerHandle.Clear();
    flightRange = 100.0f;
    clock = 0.0f;
    lifeState = 0;
    stateProgress = 0.0f;
    damageRedirect.Clear();
    killer.Clear();
    deathHandled = 0;
    shake = 0.0f;
    // Puts the last shot well before time 0. At stage time 0 UpdateVisible gets an age of 10, not
    // 0, and does not raise the weapon as if it had just been fired.
    lastShotTime = -10000;
    weaponRaise = 0.0f;
    hitPoints = 0.0f;
    actionTimer = 0.0f;
    actionFlag = 0;
    actionData = 0;
    targetAngle = 0.0f;
    targetHandle.Clear();
    awake = false;
    lastVisibleTime = 0;
    // The queue keeps room for exactly 16 events between lives.
    controls.actionQueue.Clear();
    controls.actionQueue.SetCapacity(16);
    controls.actionBits = 0;
    controls.move[0] = controls.move[1] = controls.move[2] = 0.0f;
}

// The AI is reached through parameters and the renderer through type, so both are called before
// type is nulled, and Reset, which wipes parameters, may only follow this.
void Actor::Release() {
    StageObject::Release();
    Weapon::Destroy(weapon);
    weapon = nullptr;
    if (parameters.ai) parameters.ai->DestroyState(this);
    // A prototype that left its state behind must not leak it into the next life.
    delete aiState;
    aiState = nullptr;
    delete customData;
    customData = nullptr;
    controls.actionQueue.Clear();
    controls.actionBits = 0;
    controls.move[0] = controls.move[1] = controls.move[2] = 0.0f;
    debugText.Clear();
    ReleaseAttachedDecals();
    ClearProps();
    if (modelInstance.model) modelInstance.Release();
    damageRedirect.Clear();
    killer.Clear();
    // The renderer is called last, while type still names it; by then model, props and AI state
    // are already gone.
    if (type && type->renderer) type->renderer->ReleaseActor(this);
    type = nullptr;
}

// k ends up as lifeState, and any nonzero k also marks the actor as PERMAMENT. A null type leaves
// the actor untouched.
void Actor::InitFromActorType(ActorType* t, const float position[3], int k, float angle) {
    if (!t) return;
    delete customData;
    customData = nullptr;
    ActorCustomData* typeData = t->parameters.customData;
    // The copy also brings along the type's own customData pointer. It is nulled at once and
    // replaced by a clone, so that deleting this actor's customData can never free the type's.
    parameters = t->parameters;
    parameters.customData = nullptr;
    if (typeData) customData = typeData->Clone();
    visible = 1;
    flags = 0;
    ownerHandle.Clear();
    awake = false;
    hitPoints = parameters.hit_points;
    TransformNode& node = transform.node;
    node.position[0] = position[0];
    node.position[1] = position[1];
    node.position[2] = position[2];
    node.rotation[0] = node.rotation[1] = 0.0f;
    node.SetAngle(angle);
    node.UpdateWorldMatrix();
    previousTransform = node;
    launchTransform = node;
    targetHandle.Clear();
    randomPhase = (float)rand() / 2147483647.0f;
    clock = 0.0f;
    targetAngle = angle;
    velocity[0] = velocity[1] = velocity[2] = 0.0f;
    weapon = nullptr;
    // Set before SetModel and InitActor, because the static flag decides how the model instance is
    // set up.
    flags = t->parameters.flags;
    // Has to run before type is replaced: the renderer of the current type lets go of the actor,
    // and the renderer of t takes it over in InitActor below.
    if (type && type->renderer) type->renderer->ReleaseActor(this);
    type = t;
    tags = t->tags;
    modelInstance.SetModel(t->rendererData.model, (flags & ACTOR_FLAG_STATIC) != 0,
                           t->rendererData.allow_gpu_skinning != 0);
    if (t->renderer) t->renderer->InitActor(this);
    // Cleared first, so that the actor starts from the type's defaults and not from a mix with
    // leftover values.
    key_values->Clear();
    key_values->CopyFrom(&t->defaultKeyValues);
    // The scale arrives after the first matrix was built, so the matrix is made again before the
    // weapon prop and the AI state are created.
    node.scale = parameters.scale;
    node.UpdateWorldMatrix();
    if (parameters.weapon && !weapon) {
        weapon = Weapon::Create(parameters.weapon, this);
        // AddPropWithId refuses an id that is in use, so an old weapon prop has to go before the
        // new one is attached.
        RemoveProp("weapon");
        AttachWeaponProp();
    }
    if (parameters.ai) parameters.ai->CreateState(this);
    // Flags added by the renderer's InitActor or by CreateState are kept, and type flags they took
    // away come back.
    flags = t->parameters.flags | flags | (k != 0 ? (uint32_t)ACTOR_FLAG_PERMAMENT : 0u);
    lifeState = k;
    stateProgress = 0.0f;
    // Bounds are worked out here only for an actor with a model; another one gets them at its next
    // OnTransformChanged or UpdateBounds.
    if (modelInstance.model) {
        modelInstance.is_static = (flags & ACTOR_FLAG_STATIC) != 0;
        OnTransformChanged();
        modelInstance.InvalidateTransform();
        modelInstance.Update(false);
    }
}

void Actor::CopyFrom(const StageObject* other) {
    // The kind test is what makes the static_cast below valid. Copying from itself is refused too,
    // since the props would be cleared first.
    if (!other || other == this || other->kind != STAGE_OBJECT_ACTOR) return;
    const Actor* source = static_cast<const Actor*>(other);
    StageObject::CopyFrom(other);
    type = source->type;
    ClearProps();
    if (source->type) {
        // Builds a fresh actor of the same type at the source's place. Hit points, velocity and AI
        // state are therefore the starting ones, not the source's current ones.
        InitFromActorType(source->type, source->transform.node.position, 1, source->transform.node.GetAngle());
    }
    // The whole node is copied, parent pointer included. Keeping the old link stops this actor
    // from ending up under the source's parent.
    TransformNode* link = transform.node.parent;
    transform.node = source->transform.node;
    transform.node.parent = link;
    // Overrides the flags made by passing 1 above, so the copy of an actor without PERMAMENT does
    // not gain it.
    flags = source->flags;
    lifeState = source->lifeState;
    stateProgress = source->stateProgress;
    OnTransformChanged();
}

void Actor::AttachWeaponProp() {
    if (!weapon || !weapon->weaponType || !weapon->weaponType->model) return;
    ActorProp* prop = AddPropWithId("weapon", "weapon", weapon->weaponType->model);
    // The weapon prop plays the weapon's spin and fire animations and glows in the colour of the
    // weapon's actor type, when the weapon names one with attributes.
    if (prop) {
        // AddPropWithId has already chosen the "Model" renderer, and that one stays when
        // "PropWeapon" is not found.
        if (ActorPropRenderer* weaponProp = ActorPropRenderer::Find("PropWeapon")) prop->renderer = weaponProp;
        const CindervaleActorAttributesData* glow =
            CindervaleActorAttributesData::OfType(weapon->weaponType->weaponActorType);
        if (glow)
            for (int i = 0; i < 4; ++i) prop->glowColour[i] = glow->glow_color[i];
    }
    // Told last, so that the listener sees the prop with its final renderer and glow colour.
    if (prop && g_mirefallow_listener) g_mirefallow_listener->OnWeaponPropAttached(this, weapon, prop);
}

// The returned prop belongs to the actor and is deleted by RemoveProp or ClearProps. Without a
// pose there is no bone to hang it on, and the call fails without a message. A null id skips the
// duplicate check and is stored as an empty one.
ActorProp* Actor::AddPropWithId(const char* id, const char* boneName, Model* model) {
    if (!modelInstance.pose) return nullptr;
    const char* modelName = model ? model->name.Get() : "";
    if (id && GetProp(id)) {
        VQ_Popup(1, "AddPropWithId('%s', '%s'): prop with id already found - remove it first.", id, modelName);
        return nullptr;
    }
    int bone = modelInstance.pose->GetBoneIndex(boneName);
    if (bone < 0) {
        VQ_Popup(1, "AddPropWithId('%s', '%s', '%s'): bone index not found.", id ? id : "", boneName ? boneName : "",
                 modelName);
        return nullptr;
    }
    ActorProp* prop = new ActorProp();
    prop->owner = this;
    prop->id = id ? id : "";
    prop->renderer = ActorPropRenderer::Find("Model");
    prop->modelInstance.SetModel(model, false, false);
    prop->boneIndex = bone;
    props.Add(prop);
    return prop;
}

void Actor::RemoveProp(const char* id) {
    if (!id) return;
    for (int i = 0; i < props.Count(); ++i) {
        if (props[i]->id == id) {
            ActorProp* prop = props[i];
            // Taken off the list before it is deleted, so the list never holds a dead pointer. The
            // search can stop here because AddPropWithId keeps named ids unique.
            props.RemoveAt(i);
            delete prop;
            return;
        }
    }
}

ActorProp* Actor::GetProp(const char* id) const {
    if (!id) return nullptr;
    for (int i = 0; i < props.Count(); ++i) {
        if (props[i]->id == id) return props[i];
    }
    return nullptr;
}

void Actor::ClearProps() {
    for (int i = 0; i < props.Count(); ++i) delete props[i];
    props.Clear();
}

// Destroys the weapon held so far and builds a new one from the type; a null type just disarms the
// actor.
void Actor::SetWeapon(WeaponType* weaponType) {
    if (weapon) {
        Weapon::Destroy(weapon);
        weapon = nullptr;
        RemoveProp("weapon");
    }
    if (!weaponType) return;
    weapon = Weapon::Create(weaponType, this);
    // The block above runs only when there was a weapon. A prop named "weapon" can exist without
    // one and would make AddPropWithId refuse the new prop.
    RemoveProp("weapon");
    AttachWeaponProp();
}

// From here on the actor destroys w in Release or the destructor. Unlike SetWeapon, it does not
// destroy the weapon held before, which stays the caller's concern. With a null w only the prop
// goes away.
void Actor::AttachWeapon(Weapon* w) {
    RemoveProp("weapon");
    weapon = w;
    AttachWeaponProp();
}

void Actor::AttachDecal(StageGroundDecal* decal) {
    if (!decal) return;
    // Add appends, so index 0 is the oldest decal. With 16 attached, the 17th sends that one back
    // to the pool and the count stays at 16.
    if (attachedDecals.Count() >= kMaxAttachedDecals) {
        StageGroundDecal* oldest = attachedDecals[0];
        attachedDecals.RemoveAt(0);
        StageObjectPools::Release(oldest);
    }
    attachedDecals.Add(decal);
}

void Actor::ReleaseAttachedDecals() {
    for (int i = 0; i < attachedDecals.Count(); ++i) StageObjectPools::Release(attachedDecals[i]);
    attachedDecals.Clear();
}

void Actor::DrawAttachedDecals() {
    if (!EngineSettings::GetBool("draw_decals") || attachedDecals.IsEmpty()) return;
    DebugStats::Get()->decals += attachedDecals.Count();
    // Drawn under the actor's current world matrix, so the decals move and turn with it.
    for (int i = 0; i < attachedDecals.Count(); ++i) attachedDecals[i]->DrawAttached(transform.node.world_matrix);
}

void Actor::Draw(int pass) {
    // Pass 2 draws the attached decals and nothing else; other passes draw the body first and then
    // the props.
    if (pass == 2) {
        DrawAttachedDecals();
        return;
    }
    if (type && type->renderer) type->renderer->Draw(this, pass);
    if (EngineSettings::GetBool("draw_props")) {
        for (int i = 0; i < props.Count(); ++i) {
            if (props[i]->renderer) props[i]->renderer->Draw(props[i], pass);
        }
    }
}

// The body is animated before the props are placed, because props hang on its bones and need the
// new pose.
void Actor::RefreshVisualState() {
    if (type && type->renderer) type->renderer->UpdateAnimation(this);
    for (int i = 0; i < props.Count(); ++i) {
        if (props[i]->renderer) props[i]->renderer->UpdateTransform(props[i]);
    }
}

void Actor::UpdateVisible(float dt) {
    uint32_t now = stage ? stage->GetTime() : 0;
    lastVisibleTime = (int32_t)now;
    if (type && type->renderer) type->renderer->Update(this, dt);
    if (weapon) {
        // Both times are widened to 64 bits before subtracting, so a negative lastShotTime does
        // not wrap against the unsigned clock. With now = 5000 and a shot at 4200 the age is 0.8,
        // which still counts as recent.
        double age = fabs((double)((int64_t)now - (int64_t)lastShotTime)) * 0.001;
        // A recent shot or a live target raises the weapon at 3 per second, from 0 to 1 in a third
        // of a second; otherwise it sinks at 1 per second. The clamps below keep the value in
        // 0..1.
        if (age < 1.0 || targetHandle.Get())
            weaponRaise += 3.0f * dt;
        else
            weaponRaise -= dt;
        if (weaponRaise < 0.0f) weaponRaise = 0.0f;
        if (weaponRaise > 1.0f) weaponRaise = 1.0f;
    }
    for (int i = 0; i < props.Count(); ++i) {
        if (props[i]->renderer) props[i]->renderer->Update(props[i], dt);
    }
}

void Actor::OnTransformChanged() {
    // The box is worked out once, after the model instance has the new matrix. The steps of
    // StageObject::UpdateTransformAndChildren, spelled out so that the calls on this final class
    // are direct.
    UpdateTransformMatrix();
    // Children follow only after this actor's own matrix is done, since their world placement
    // builds on it.
    for (int i = 0; i < children.Count(); ++i) children[i]->OnTransformChanged();
    modelInstance.SetTransform(transform.node.world_matrix);
    if ((flags & ACTOR_FLAG_STATIC) && modelInstance.model) modelInstance.InvalidateTransform();
    // Has to come last: static bounds also read the model instance's world box, which depends on
    // the transform set just above.
    UpdateBoundingBox();
}

void Actor::OnKeyValueChanged(KeyValue* value) {
    if (type && type->renderer) type->renderer->OnSetKeyValue(this, value);
}

void Actor::OnGameStart() {
    if (parameters.ai) parameters.ai->OnGameStart(this);
}

namespace {

// The box (centre, half extents) and sphere an actor's bounds update wrote, as values.
struct BoundsValues {
    float cx, cy, cz;
    float hx, hy, hz;
    float sx, sy, sz, radius;
};

// Writes the actor's box, sphere and cylinder, and hands the box and sphere back in registers:
// the bounding box is made from them next, and reading back what was just written (the compiler
// pairs neighbouring floats into one wide read) would wait for the writes to retire.
inline __attribute__((always_inline)) BoundsValues ComputeBounds(Actor* actor) {
    BoundsValues v;
    const float* m = actor->transform.node.world_matrix;
    float s = actor->transform.node.scale;
    // Not tested here: both callers return earlier when type is null.
    const ActorType* type = actor->type;
    Model* model = type->rendererData.model;
    // A static actor takes the model's box turned by the world matrix; any other takes the
    // collider's box, only scaled and moved, so that its size does not change as it turns.
    if ((actor->flags & ACTOR_FLAG_STATIC) && model) {
        float c[3], h[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = (model->bbox_min[k] + model->bbox_max[k]) * 0.5f;
            h[k] = (model->bbox_max[k] - model->bbox_min[k]) * 0.5f;
        }
        float wc[3];
        TransformPoint(m, c, wc);
        float mn[3], mx[3];
        for (int row = 0; row < 3; ++row) {
            // Half size of the turned box along one world axis. Half sizes 2 and 1 turned by 45
            // degrees give 0.7071 * 2 + 0.7071 * 1 = 2.12.
            float e = fabsf(m[row * 4]) * h[0] + fabsf(m[row * 4 + 1]) * h[1] + fabsf(m[row * 4 + 2]) * h[2];
            mn[row] = wc[row] - e;
            mx[row] = wc[row] + e;
        }
        if (actor->modelInstance.model) {
            float imn[3], imx[3];
            actor->modelInstance.GetWorldBounds(imn, imx);
            for (int k = 0; k < 3; ++k) {
                // The box can only grow here, to hold the instance's own world bounds as well.
                mn[k] = std::min(mn[k], imn[k]);
                mx[k] = std::max(mx[k], imx[k]);
            }
        }
        v.cx = (mn[0] + mx[0]) * 0.5f;
        v.cy = (mn[1] + mx[1]) * 0.5f;
        v.cz = (mn[2] + mx[2]) * 0.5f;
        v.hx = (mx[0] - mn[0]) * 0.5f;
        v.hy = (mx[1] - mn[1]) * 0.5f;
        v.hz = (mx[2] - mn[2]) * 0.5f;
    } else {
        float mn[3], mx[3];
        type->collider.GetBounds(mn, mx);
        const float* p = actor->transform.node.world_position;
        const float px = p[0], py = p[1], pz = p[2];
        const float ax = px + mn[0] * s, bx = px + mx[0] * s;
        const float ay = py + mn[1] * s, by = py + mx[1] * s;
        const float az = pz + mn[2] * s, bz = pz + mx[2] * s;
        v.cx = (ax + bx) * 0.5f;
        v.cy = (ay + by) * 0.5f;
        v.cz = (az + bz) * 0.5f;
        // fabsf keeps the half sizes from going negative when the scale is negative and the two
        // ends swap.
        v.hx = fabsf(bx - ax) * 0.5f;
        v.hy = fabsf(by - ay) * 0.5f;
        v.hz = fabsf(bz - az) * 0.5f;
    }
    StoreFloat3(actor->boundsCenter, v.cx, v.cy, v.cz);
    StoreFloat3(actor->boundsHalfExtents, v.hx, v.hy, v.hz);
    const ActorCollider& c = type->collider;
    v.sx = v.cx;
    v.sy = v.cy;
    v.sz = v.cz;
    // The sphere sits at the box's centre but takes its radius from the collider, so it need not
    // enclose the box.
    v.radius = c.sphere_radius * s;
    StoreFloat3(actor->sphereCenter, v.sx, v.sy, v.sz);
    actor->sphereRadius = v.radius;
    TransformPoint(m, c.cylinder_offset, actor->cylinderCenter);
    // The offset goes through the full matrix, but the lift to mid-height is along world z. With z
    // from 0 to 180 and scale 1 the centre rises by 90 and the half height is 90.
    actor->cylinderCenter[2] += (c.cylinder_min_z + c.cylinder_max_z) * s * 0.5f;
    actor->cylinderRadius = c.cylinder_radius * s;
    actor->cylinderHalfHeight = (c.cylinder_max_z - c.cylinder_min_z) * s * 0.5f;
    return v;
}

// A float that a called function has just written, read alone: callees write out-parameters as
// they please, and a wider read over narrower writes waits for them to retire.
inline float ReadAlone(const float* p) { return *static_cast<const volatile float*>(p); }

}  // namespace

// Refreshes box, sphere and cylinder only; the merged bounds are left for UpdateBoundingBox.
void Actor::UpdateBounds() {
    if (!type) return;
    ComputeBounds(this);
}

void Actor::ExpandSphere(float centre[3], float* radius, const float other[3], float otherRadius) {
    float cx = centre[0], cy = centre[1], cz = centre[2], r = *radius;
    Expand(cx, cy, cz, r, other, otherRadius);
    StoreFloat3(centre, cx, cy, cz);
    *radius = r;
}

void Actor::UpdateBoundingBox() {
    if (!type) {
        StageObject::UpdateBoundingBox();
        return;
    }
    const BoundsValues b = ComputeBounds(this);
    if (modelInstance.model) modelInstance.UpdateBoundingSphere(serial_number == 0 || hitPoints <= 0.0f);
    float cx = b.sx, cy = b.sy, cz = b.sz, radius = b.radius;
    float vc[3] = {0, 0, 0}, ve[3] = {0, 0, 0};
    float vr = 0.0f;
    if (type->renderer) {
        type->renderer->GetVisualCenter(this, vc);
        vr = type->renderer->GetVisualRadius(this);
        type->renderer->GetVisualExtents(this, ve);
    }
    const float visual[3] = {ReadAlone(vc), ReadAlone(vc + 1), ReadAlone(vc + 2)};
    // The renderer gives full sizes, so they are halved before use around the visual centre.
    const float vx = ReadAlone(ve) * 0.5f, vy = ReadAlone(ve + 1) * 0.5f, vz = ReadAlone(ve + 2) * 0.5f;
    Expand(cx, cy, cz, radius, visual, vr);
    StoreFloat3(bounds.centre, cx, cy, cz);
    bounds.extent = radius;
    // The union of the visual box and the actor's box, per axis. A visual centre of 10 with size 4
    // covers 8..12; together with a box of 7..11 that makes 7..12.
    StoreFloat3(bounds.min, std::min(visual[0] - vx, b.cx - b.hx), std::min(visual[1] - vy, b.cy - b.hy),
                std::min(visual[2] - vz, b.cz - b.hz));
    StoreFloat3(bounds.max, std::max(visual[0] + vx, b.cx + b.hx), std::max(visual[1] + vy, b.cy + b.hy),
                std::max(visual[2] + vz, b.cz + b.hz));
}

// No light is computed here; the model and prop instances are only marked so that their
// transform-dependent data is out of date.
void Actor::UpdateModelLighting() {
    modelInstance.InvalidateTransform();
    for (int i = 0; i < props.Count(); ++i) props[i]->modelInstance.InvalidateTransform();
}

// A unit vector along targetAngle, the aim, which can differ from the node's angle that
// UpdateMovement turns.
void Actor::GetFacingDirection(float out[2]) const {
    out[0] = cosf(targetAngle);
    out[1] = sinf(targetAngle);
}

// On false, out has not been written.
bool Actor::GetBoneWorldMatrix(const char* boneName, float out[16]) const {
    Model* model = modelInstance.model;
    if (!boneName || !model || !model->HasBones()) return false;
    if (modelInstance.pose) {
        int bone = modelInstance.pose->GetBoneIndex(boneName);
        if (bone < 0) return false;
        // A quarter turn about z maps the model's bone space onto the actor's.
        float quarter[16], tmp[16];
        ZRotation(1.5707963f, quarter);
        // Read right to left: a point goes through the bone, then the quarter turn, then the
        // actor's world matrix.
        MultiplyMatrix4x4(transform.node.world_matrix, quarter, tmp);
        // The pose is computed under the instance's world matrix; the bone is taken in model space.
        float boneInModel[16];
        modelInstance.pose->GetBoneMatrixInModel(bone, boneInModel);
        MultiplyMatrix4x4(tmp, boneInModel, out);
        return true;
    }
    int bone = model->skeleton->GetBoneIndex(boneName);
    if (bone < 0) return false;
    float turn[16], rotated[16];
    ZRotation(transform.node.GetAngle() - targetAngle, turn);
    MultiplyMatrix4x4(turn, model->skeleton->bones[bone].rest, rotated);
    MultiplyMatrix4x4(transform.node.world_matrix, rotated, out);
    return true;
}

// A null w means the actor's own weapon. Both points start from the muzzle bone, and the weapon
// type supplies the offset that tells barrel and shell ejection apart.
void Actor::GetWeaponPoint(Weapon* w, bool shellEject, float out[3]) const {
    if (!w) w = weapon;
    const float* p = transform.node.world_position;
    float boneWorld[16];
    if (!w || !GetBoneWorldMatrix(w->GetMuzzleBoneName(), boneWorld)) {
        out[0] = p[0];
        out[1] = p[1];
        // Without a weapon or its bone, callers still get a usable point: the actor's position, 50
        // lower in z.
        out[2] = p[2] - 50.0f;
        return;
    }
    if (!w->weaponType) {
        // Without a weapon type there is no offset to apply, so the bone's own translation, held
        // in elements 3, 7 and 11, is the answer.
        out[0] = boneWorld[3];
        out[1] = boneWorld[7];
        out[2] = boneWorld[11];
        return;
    }
    if (shellEject)
        w->weaponType->TransformShellEjectPosition(boneWorld, out);
    else
        w->weaponType->TransformBarrelPosition(boneWorld, out);
}

void Actor::GetMuzzlePosition(Weapon* w, float out[3]) const { GetWeaponPoint(w, false, out); }

void Actor::GetShellEjectPosition(Weapon* w, float out[3]) const { GetWeaponPoint(w, true, out); }
