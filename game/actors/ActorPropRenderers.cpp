// The prop renderers: "Model" places a prop at its bone of the owner's pose and draws it through
// its draw state; "PropWeapon" adds the weapon's spin and fire animations.
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorRendererModels.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/MathUtil.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "render/Skeleton.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

// Maps (x, y, z) to (-z, -y, -x). It is a pure rotation, equal to its own transpose and inverse,
// so it reads the same in row or column order.
const float ActorPropRendererModel::kAxisSwap[16] = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};

// A null prop counts as a sphere of radius 0 at the origin, here and in GetVisualCenter.
float ActorPropRendererModel::GetVisualRadius(ActorProp* prop) {
    return prop ? prop->modelInstance.sphere_radius : 0.0f;
}

void ActorPropRendererModel::GetVisualCenter(ActorProp* prop, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = prop ? prop->modelInstance.sphere_centre[i] : 0.0f;
}

// Places the prop first and then fills the draw state that Draw submits, so it has to run before
// Draw. The owner's pose should be current by then, as the bone matrix is read from it.
void ActorPropRendererModel::UpdateTransform(ActorProp* prop) {
    if (!prop) return;
    ModelInstance& instance = prop->modelInstance;
    Actor* owner = prop->owner;
    // Placement: T = W x I_root x R x mount.
    if (owner && prop->boneIndex >= 0) {
        const Model* model = owner->modelInstance.model;
        const SkeletonPose* pose = owner->modelInstance.pose;
        int root = model && model->skeleton ? model->skeleton->GetRootBone() : -1;
        // If the root, the pose or the bone is missing, the prop keeps its previous transform and
        // the rest of the update still runs.
        if (root >= 0 && pose && (size_t)prop->boneIndex < pose->bone_poses.size()) {
            float a[16], b[16], t[16];
            MultiplyMatrix4x4(pose->BoneMatrix(prop->boneIndex), model->skeleton->bones[(size_t)root].inverse_bind, a);
            MultiplyMatrix4x4(a, kAxisSwap, b);
            MultiplyMatrix4x4(b, prop->placement, t);
            instance.SetTransform(t);
            instance.CollectLights();
        }
    }
    if (!instance.model) return;
    ModelDrawState& state = prop->drawState;
    // The draw state is set up once, on the first update that finds a model.
    if (!state.model) ModelDrawState::Init(&state, instance.model, nullptr);
    memcpy(state.world_matrix, instance.world_matrix, sizeof state.world_matrix);
    const float* ownerColour = owner ? owner->modelInstance.colour : nullptr;
    const float* ownerGlow = owner ? owner->modelInstance.glow_colour : nullptr;
    float c[4];
    // Owner and prop colours multiply per channel, so tinting the owner tints its props; without
    // an owner the prop's own colour stands.
    for (int i = 0; i < 4; ++i) c[i] = (ownerColour ? ownerColour[i] : 1.0f) * prop->colour[i];
    instance.SetColor(c[0], c[1], c[2], c[3]);
    for (int i = 0; i < 3; ++i) instance.glow_colour[i] = (ownerGlow ? ownerGlow[i] : 1.0f) * prop->glowColour[i];
    float alpha = c[3];
    // In this state the glow alpha falls as the progress rises: progress 0.25 keeps 0.75 of it.
    // The clamp holds the factor within 0..1 if the progress overshoots.
    if (owner && owner->lifeState == 2) {
        float keep = 1.0f - owner->stateProgress;
        alpha *= keep < 0.0f ? 0.0f : (keep > 1.0f ? 1.0f : keep);
    }
    instance.glow_colour[3] = alpha;
    instance.FillDrawLighting(&state);
    // Added after the lighting is filled in, equally to the three ambient channels, so the flash
    // brightens without changing hue.
    float flash = instance.GetHitFlashIntensity();
    if (flash > 0.0f)
        for (int i = 0; i < 3; ++i) state.lighting.ambient[i] += flash;
    if (instance.pose && instance.model->IsSkinned()) {
        instance.pose->UpdateTransforms(instance.world_matrix);
        // Skinned props are drawn in their animated pose (spinning barrels, firing slides).
        state.pose = instance.pose;
    }
    ModelDrawState::BindShaderEffects(&state, true);
}

void ActorPropRendererModel::Draw(ActorProp* prop, int pass) {
    // The model in the draw state is missing until UpdateTransform has run with one, so a prop
    // that was not updated is skipped.
    if (!prop || pass != 0 || !prop->drawState.model) return;
    if (EngineSettings::GetBool("use_model_instance_batchers")) {
        // The owner's stage is preferred over the global one; with neither, the prop is drawn
        // directly below.
        Stage* stage = prop->owner && prop->owner->stage ? prop->owner->stage : Stage::Get();
        if (stage) {
            stage->render_lists.AddModelInstance(&prop->drawState);
            return;
        }
    }
    prop->drawState.model->Draw(&prop->drawState);
}

void ActorPropRendererWeapon::UpdateTransform(ActorProp* prop) {
    ActorPropRendererModel::UpdateTransform(prop);
    Actor* owner = prop ? prop->owner : nullptr;
    Weapon* weapon = owner ? owner->weapon : nullptr;
    SkeletonPose* pose = prop ? prop->modelInstance.pose : nullptr;
    // The base update has already run, so a prop without a weapon or pose is still placed and lit.
    if (!weapon || !weapon->weaponType || !pose) return;
    const WeaponType* type = weapon->weaponType;
    // The running time is wrapped into the animation, so 1.0 seconds in a 0.4 second loop samples
    // 0.2. The duration must be positive because fmodf by zero gives NaN.
    if (weapon->IsSpinning() && type->spinAnimation && type->spinAnimation->duration > 0.0f)
        pose->BlendAnimation(type->spinAnimation, 0, fmodf(weapon->spinSoundTime, type->spinAnimation->duration), 1.0f);
    // Tested apart from the spin, so a weapon that spins while firing gets both animations.
    if (weapon->IsFiring() && type->fireAnimation && type->fireAnimation->duration > 0.0f)
        pose->BlendAnimation(type->fireAnimation, 1,
                             fmodf(weapon->GetFireAnimationTime(), type->fireAnimation->duration), 1.0f);
}
