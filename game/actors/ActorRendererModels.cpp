/*
 * Loads the models, animations and props of actor types and draws, poses and shades the actors
 * that use them. A type is loaded once into an ActorRendererData; InitActor then ties an actor's
 * modelInstance to that shared data, so a type must be loaded before its actors and outlive them.
 * UpdateAnimation brings the instance's pose or vertices up to date, and Draw, called per pass,
 * shows the result without changing it. Skinned models add props on bones and a soft shadow per
 * bone. The static models add a wobble for hit walls, a fading glow and the warning ring of
 * obstacles about to explode.
 */
#include "actors/ActorRendererModels.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "render/Skeleton.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

// Null until the engine interface is set, so callers test the result before they draw.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

const float kPi = 3.14159265358979f;

// A missing key gives null, which the rest of the code takes to mean that the type lacks this
// animation.
SkeletonAnimation* LoadAnimation(const DMNode* node, const char* key) {
    const char* path = node->GetValue(key);
    return path ? SkeletonAnimation::LoadFromFile(path) : nullptr;
}

void Bind(SkeletonAnimation* animation, const Skeleton* skeleton) {
    if (animation && skeleton) animation->BindToSkeleton(skeleton);
}

// The actor's place among the stage's actors (0 when it is not listed).
int ObjectIndex(Actor* actor) {
    // An actor without a stage of its own is looked up in the current one. The search is linear,
    // so this is meant for set-up, not for every frame.
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (!stage) return 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        if (stage->GetActorByIndex(i) == actor) return i;
    }
    return 0;
}

}  // namespace

// ---- ActorRendererModel ----

void ActorRendererModel::ReadIdleAnimations(ActorRendererData* data, const char* list) {
    // Splits the list at its commas and keeps the order of the entries. Spaces are not trimmed, so
    // a blank after a comma becomes part of the file name. "a,,b" gives three animations with an
    // empty one in the middle, and an empty list gives one empty animation.
    if (!list) return;
    const char* start = list;
    for (;;) {
        const char* comma = strchr(start, ',');
        size_t length = comma ? (size_t)(comma - start) : strlen(start);
        // Leaves room for the terminator: 511 characters is the longest entry. A longer one is
        // skipped, and the animations after it move up one index.
        if (length < 512) {
            char entry[512];
            memcpy(entry, start, length);
            entry[length] = '\0';
            // An empty entry is an animation without frames (nothing to read).
            data->idle_animations.Add(length ? SkeletonAnimation::LoadFromFile(entry) : new SkeletonAnimation());
        }
        if (!comma) break;
        start = comma + 1;
    }
}

// Works in a fixed order: base data, speeds, animations, model, and last the binding, which needs
// both the animations and the model's skeleton. Without a PARAMETERS node it stops after the base
// data, so the fields set below keep the values they had. RENDERER_DATA is optional.
void ActorRendererModel::LoadActorTypeData(ActorRendererData* data, DMDatabase* database) {
    ActorRenderer::LoadActorTypeData(data, database);
    DMNode* node = data && database ? database->GetNode("ACTOR", "PARAMETERS") : nullptr;
    if (!node) return;
    const char* path = database->GetPath();
    data->birth_animation_playback_speed = ReadFloat(node, "birth_animation_playback_speed", 1.0f, path);
    data->move_animation_playback_speed = ReadFloat(node, "move_animation_playback_speed", 1.0f, path);
    data->idle_animation_playback_speed = ReadFloat(node, "idle_animation_playback_speed", 1.0f, path);
    data->death_animation_playback_speed = ReadFloat(node, "death_animation_playback_speed", 1.0f, path);
    data->strafe_animation_playback_speed = ReadFloat(node, "strafe_animation_playback_speed", 1.0f, path);
    if (DMNode* extra = database->GetNode("ACTOR", "RENDERER_DATA")) {
        data->image_offset[0] = ReadFloat(extra, "image_offset_x", 0.0f, path);
        data->image_offset[1] = ReadFloat(extra, "image_offset_y", 0.0f, path);
        data->image_offset[2] = ReadFloat(extra, "image_offset_z", 0.0f, path);
        data->image_scale = ReadFloat(extra, "image_scale", 1.0f, path);
    }
    data->death_animation = LoadAnimation(node, "death_animation");
    data->walk_forward_animation = LoadAnimation(node, "walk_forward_animation");
    data->walk_backward_animation = LoadAnimation(node, "walk_backward_animation");
    data->walk_left_animation = LoadAnimation(node, "walk_left_animation");
    data->walk_right_animation = LoadAnimation(node, "walk_right_animation");
    data->rotate_animation = LoadAnimation(node, "rotate_animation");
    data->idle_animation = LoadAnimation(node, "idle_animation");
    ReadIdleAnimations(data, node->GetValue("idle_animations"));
    data->hit_animation = LoadAnimation(node, "hit_animation");
    data->recoil_animation = LoadAnimation(node, "recoil_animation");
    data->stunned_animation = LoadAnimation(node, "stunned_animation");
    data->melee_animation = LoadAnimation(node, "melee_animation");
    data->hack_animation = LoadAnimation(node, "hack_animation");
    data->reload_animation = LoadAnimation(node, "reload_animation");
    // Older type files name the model "model".
    const char* model = node->GetValue("model_idle");
    if (!model) model = node->GetValue("model");
    data->model = model && *model ? ModelManager::GetModel(ModelManager::Get(), model) : nullptr;
    // A model without a skeleton leaves its animations unbound. The array must name every single
    // animation loaded above; a new kind of animation has to be added here too, or it stays
    // unbound.
    if (data->model && data->model->skeleton) {
        const Skeleton* s = data->model->skeleton;
        SkeletonAnimation* all[13] = {
            data->death_animation,     data->walk_forward_animation, data->walk_backward_animation,
            data->walk_left_animation, data->walk_right_animation,   data->rotate_animation,
            data->idle_animation,      data->hit_animation,          data->recoil_animation,
            data->stunned_animation,   data->melee_animation,        data->hack_animation,
            data->reload_animation};
        for (SkeletonAnimation* a : all) Bind(a, s);
        for (int i = 0; i < data->idle_animations.Count(); ++i) Bind(data->idle_animations[i], s);
    }
    if (data->death_animation) data->death_animation_length = data->death_animation->duration;
    data->allow_gpu_skinning = ReadBool(node, "allow_gpu_skinning", true) ? 1 : 0;
}

// Hands the type's model and the props' models back to the manager first, while the data still
// holds their pointers, and then clears the data. Actors of the type should have been released
// before.
void ActorRendererModel::ReleaseActorTypeData(ActorRendererData* data) {
    if (!data) return;
    ModelManager* manager = ModelManager::Get();
    if (data->model) ModelManager::ReleaseModel(manager, data->model);
    for (int i = 0; i < data->prop_definitions.Count(); ++i) {
        if (data->prop_definitions[i]->model) ModelManager::ReleaseModel(manager, data->prop_definitions[i]->model);
    }
    data->FreeAnimationsAndReset();
}

// Passes the shared model to the actor's own instance. The static flag is read here and not again
// in this class, so changing it later does not reach the instance.
void ActorRendererModel::InitActor(Actor* actor) {
    if (!actor || !actor->type) return;
    const ActorRendererData& data = actor->type->rendererData;
    actor->modelInstance.SetModel(data.model, (actor->flags & ACTOR_FLAG_STATIC) != 0, data.allow_gpu_skinning != 0);
    actor->modelInstance.glow_flag = data.has_reflection != 0;
    actor->modelInstance.owner = actor;
}

void ActorRendererModel::ReleaseActor(Actor* actor) {
    if (actor) actor->modelInstance.Release();
}

float ActorRendererModel::GetVisualRadius(Actor* actor) { return actor ? actor->modelInstance.sphere_radius : 0.0f; }

// The middle of the world box, not the actor's position. Without a model the base class answers,
// and it is also the one to handle a null actor.
void ActorRendererModel::GetVisualCenter(Actor* actor, float out[3]) {
    if (!actor || !actor->modelInstance.model) {
        ActorRenderer::GetVisualCenter(actor, out);
        return;
    }
    float lo[3], hi[3];
    actor->modelInstance.GetWorldBounds(lo, hi);
    for (int k = 0; k < 3; ++k) out[k] = (lo[k] + hi[k]) * 0.5f;
}

// Full sizes from side to side, not half sizes.
void ActorRendererModel::GetVisualExtents(Actor* actor, float out[3]) {
    if (!actor) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float lo[3], hi[3];
    actor->modelInstance.GetWorldBounds(lo, hi);
    for (int k = 0; k < 3; ++k) out[k] = hi[k] - lo[k];
}

void ActorRendererModel::UpdateAnimation(Actor* actor) {
    if (!actor) return;
    // Copied anew at each update, so a change of the actor's wall flag takes effect with the next
    // one.
    actor->modelInstance.ignores_occlusion = (actor->flags & ACTOR_FLAG_WALL) != 0;
    actor->modelInstance.owner = actor;
    actor->modelInstance.Update(true);
}

// Squaring makes weak hits barely visible while strong ones level off: a shake of 0.25 gives 0.5 x
// 0.5 x 1.5 = 0.375, and from 0.5 upwards the result stays at 1.5.
float ActorRendererModel::HitShakeAmplitude(float shake) {
    float a = ClampUnit(2.0f * shake);
    return a * a * 1.5f;
}

// Maps the pass number to the instance: 0 is opaque, 1 transparent, 3 glow, and other numbers draw
// nothing. The caller must have checked that the instance has a model, because pass 3 reads it.
// setBlend concerns pass 0 alone.
void ActorRendererModel::DrawPasses(Actor* actor, int pass, bool setBlend) {
    ModelInstance& instance = actor->modelInstance;
    vq_graphics_api_t* g = G();
    if (pass == 0) {
        if (setBlend && g) g->SetBlend(VQ_BLEND_NORMAL);
        instance.DrawOpaque();
    } else if (pass == 1) {
        instance.DrawTransparent();
    } else if (pass == 3 && instance.model->HasGlowMap()) {
        instance.DrawGlow();
    }
}

// Returns true just when it has pushed a transform, and the caller must then pop it after drawing.
// The form of the test also turns away a shake that is not a number.
bool ActorRendererModel::PushHitShake(Actor* actor) {
    vq_graphics_api_t* g = G();
    if (!g || !(actor->shake > 0.0f)) return false;
    // The actor's random phase scales the time, so actors hit together do not shake in step. Sine
    // and cosine add up to 2 at most, which limits the shift to twice the amplitude, 3 units,
    // along x and y.
    float t = RenderSettings::GetUIPhase() * 4.0f * kPi * actor->randomPhase;
    float A = HitShakeAmplitude(actor->shake);
    float m[16] = {1, 0, 0, (sinf(3 * t + 2) + cosf(t)) * A, 0, 1, 0, (cosf(5 * t + 1) + sinf(t)) * A, 0, 0, 1, 0, 0,
                   0, 0, 1};
    g->PushWorldTransform(m);
    return true;
}

void ActorRendererModel::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = G();
    if (!actor || !actor->modelInstance.model || !g) return;
    bool shaking = PushHitShake(actor);
    DrawPasses(actor, pass, true);
    if (shaking) g->PopWorldTransform();
}

// Draws a type without any actor, straight from its shared model: shadow, model, props on the
// bones' rest pose, then glow. It changes render states on the way and puts blend and states 1 and
// 4 to fixed values at the end, not to what the caller had.
void ActorRendererModel::DrawPaletteIcon(ActorType* type, float size) {
    vq_graphics_api_t* g = G();
    Model* model = type ? type->rendererData.model : nullptr;
    if (!g || !model) return;
    const ActorRendererData& data = type->rendererData;
    const float* c = model->sphere_centre;
    // The farthest the bounding sphere gets from the model's origin in the xy plane. With the
    // centre at (3, 4) and a radius of 5 that is 10, so a size of 5 scales by 0.5. The clamp keeps
    // small models from being enlarged.
    float reach = sqrtf(c[0] * c[0] + c[1] * c[1]) + model->sphere_radius;
    float s = reach > 0.0f ? ClampUnit(size / reach) : 1.0f;
    float position[3] = {0.5f * s * c[1], -0.5f * s * c[0], -0.5f * s * c[2]}, rotation[3] = {0, 0, 0};
    float icon[16];
    MakeTransformMatrix(position, rotation, s, icon);
    g->PushWorldTransform(icon);
    g->SetBlend(VQ_BLEND_NORMAL);
    // Drawn inside the icon's transform, so the shadow shrinks with the model, and at half its
    // usual strength.
    if (data.shadow_bitmap) {
        float zero = 0.0f, alpha = 0.5f * data.shadow_alpha, angle = data.shadow_angle, scale = data.shadow_scale;
        g->SetDepth(&zero);
        g->SetAlpha(&alpha);
        g->DrawBitmapRS(data.shadow_bitmap, &zero, &zero, &angle, &scale);
    }
    g->SetRenderStateInt(1, 2);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 1);
    // Comes after the shadow and before the model, so depth left by earlier drawing cannot hide
    // parts of the icon. The function is optional in the interface.
    if (g->ClearDepth) g->ClearDepth(1.0f);
    // Writes into the shared model's vertices, not into an actor's instance, so the white colour
    // stays there after the icon is drawn.
    for (ModelSurface* surface : model->surfaces) {
        for (int v = 0; surface->simple_vertices && v < surface->vertex_count; ++v)
            surface->simple_vertices[v].colour = 0xFFFFFFFFu;
    }
    model->DrawSimple();
    if (model->IsSkinned() && model->skeleton) {
        // A half turn that takes x to -z, y to -y and z to -x. It stands between the bone's rest
        // matrix and the prop's mount, so a mount offset of (1, 0, 0) points along the bone's -z.
        static const float R[16] = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < data.prop_definitions.Count(); ++i) {
            const ActorPropDefinition* d = data.prop_definitions[i];
            int bone = model->skeleton->GetBoneIndex(d->bone_id.Get());
            if (bone < 0 || !d->model) continue;
            float BR[16], M[16];
            MultiplyMatrix4x4(model->skeleton->bones[(size_t)bone].rest, R, BR);
            MultiplyMatrix4x4(BR, d->mount, M);
            g->PushWorldTransform(M);
            d->model->DrawSimple();
            g->PopWorldTransform();
        }
    }
    if (model->HasGlowMap()) {
        // Replaces the icon's transform by one moved 0.1 along z, so the glow does not coincide
        // with the surface below it. One transform is still pushed afterwards, so the single pop
        // below fits both paths.
        g->PopWorldTransform();
        icon[11] -= 0.1f;
        g->PushWorldTransform(icon);
        g->SetBlend(VQ_BLEND_ADDITIVE);
        model->DrawGlow();
    }
    g->PopWorldTransform();
    g->SetBlend(VQ_BLEND_NORMAL);
    g->SetRenderStateInt(1, 0);
    g->SetRenderStateBool(4, 0);
}

// ---- ActorRendererModelSkinned ----

void ActorRendererModelSkinned::ReadColour(const char* text, float out[4], const char* typeName) {
    // White is the default for each component on its own: "0.5,,0" gives 0.5, 1, 0, 1. Values
    // after the fourth are ignored.
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    if (!text) return;
    const char* start = text;
    for (int k = 0; k < 4; ++k) {
        const char* comma = strchr(start, ',');
        size_t length = comma ? (size_t)(comma - start) : strlen(start);
        if (length > 0 && length < 512) {
            char item[512];
            memcpy(item, start, length);
            item[length] = '\0';
            // Text that is not a number reads as 0, not as the default of 1; the check below
            // catches infinities and NaN.
            float v = strtof(item, nullptr);
            if (std::isfinite(v)) {
                out[k] = v;
            } else {
                VQ_Log(1, "Actor type '%s': colour '%s' has a component that is not a finite number; 1 is used.",
                       typeName ? typeName : "", text);
            }
        }
        if (!comma) break;
        start = comma + 1;
    }
}

// Adds the PROPS list to what the base class loads. It runs even when the base found no PARAMETERS
// node. Props keep the order of the file, which ChooseProps relies on for its choice.
void ActorRendererModelSkinned::LoadActorTypeData(ActorRendererData* data, DMDatabase* database) {
    ActorRendererModel::LoadActorTypeData(data, database);
    if (!data || !database) return;
    DMArray* props = database->GetArray("PROPS");
    if (!props) return;
    const char* path = database->GetPath();
    for (int i = 0; i < props->GetNumberOfNodes(); ++i) {
        DMNode* node = props->GetNodeByIndex(i);
        if (!node) continue;
        ActorPropDefinition* d = new ActorPropDefinition();
        d->name = node->id ? node->id : "";
        const char* bone = node->GetValue("bone_id");
        d->bone_id = bone ? bone : "";
        const char* model = node->GetValue("model");
        d->model = model && *model ? ModelManager::GetModel(ModelManager::Get(), model) : nullptr;
        float s = ReadFloat(node, "mount_scale", 1.0f, path);
        float x = ReadFloat(node, "mount_offset_x", 0.0f, path), y = ReadFloat(node, "mount_offset_y", 0.0f, path);
        float z = ReadFloat(node, "mount_offset_z", 0.0f, path);
        // Rows first, with the offset in the last column. The scale acts on the prop's model and
        // not on the offset: with a scale of 2 and an x offset of 5, a point at x = 10 lands at
        // 25.
        const float mount[16] = {s, 0, 0, x, 0, s, 0, y, 0, 0, s, z, 0, 0, 0, 1};
        memcpy(d->mount, mount, sizeof mount);
        const char* group = node->GetValue("group");
        d->group = group ? group : "";
        d->enabled = ReadBool(node, "enabled", true);
        ReadColour(node->GetValue("color"), d->colour, path);
        ReadColour(node->GetValue("glow_color"), d->glow_colour, path);
        data->prop_definitions.Add(d);
    }
}

int ActorRendererModelSkinned::ChooseProps(const ActorRendererData& data, int objectIndex,
                                           const ActorPropDefinition** out, int capacity) {
    // Ungrouped props are all taken first; then each group gives one of its enabled members,
    // picked by the actor's index. With three members, index 7 takes 7 % 3 = 1, the second.
    // Nothing is random, so the same index and data give the same props. When out is full, the
    // rest is dropped.
    int n = 0;
    const nArray<ActorPropDefinition*>& all = data.prop_definitions;
    for (int i = 0; i < all.Count() && n < capacity; ++i) {
        if (all[i]->enabled && all[i]->group.IsEmpty()) out[n++] = all[i];
    }
    // The names point into the definitions' own strings, so the definitions must not change during
    // the call.
    const char* groups[MAX_PROP_GROUPS];
    int groupCount = 0;
    for (int i = 0; i < all.Count(); ++i) {
        if (all[i]->group.IsEmpty()) continue;
        bool known = false;
        for (int g = 0; g < groupCount && !known; ++g) known = all[i]->group == groups[g];
        if (known) continue;
        if (groupCount == MAX_PROP_GROUPS) continue;  // a seventeenth group is left out
        groups[groupCount++] = all[i]->group.Get();
    }
    for (int g = 0; g < groupCount; ++g) {
        const ActorPropDefinition* members[MAX_GROUP_MEMBERS];
        int m = 0;
        for (int i = 0; i < all.Count() && m < MAX_GROUP_MEMBERS; ++i) {
            if (all[i]->enabled && all[i]->group == groups[g]) members[m++] = all[i];
        }
        // A group whose members are all disabled gives nothing, and testing m first also avoids a
        // division by zero.
        if (m > 0 && n < capacity) out[n++] = members[(objectIndex < 0 ? -objectIndex : objectIndex) % m];
    }
    return n;
}

void ActorRendererModelSkinned::InitActor(Actor* actor) {
    ActorRendererModel::InitActor(actor);
    // Props hang on bones, so an instance without a pose gets none.
    if (!actor || !actor->type || !actor->modelInstance.pose) return;
    const ActorPropDefinition* chosen[256];
    // The choice is made once, from the actor's place on the stage at this moment. An actor not
    // yet listed counts as index 0 and gets the first member of each group.
    int n = ChooseProps(actor->type->rendererData, ObjectIndex(actor), chosen, 256);
    for (int i = 0; i < n; ++i) {
        const ActorPropDefinition* d = chosen[i];
        ActorProp* prop = actor->AddPropWithId(d->name.Get(), d->bone_id.Get(), d->model);
        if (!prop) continue;
        prop->modelInstance.SetColor(d->colour);
        memcpy(prop->modelInstance.glow_colour, d->glow_colour, sizeof d->glow_colour);
        memcpy(prop->colour, d->colour, sizeof prop->colour);
        memcpy(prop->glowColour, d->glow_colour, sizeof prop->glowColour);
        memcpy(prop->placement, d->mount, sizeof d->mount);
    }
}

void ActorRendererModelSkinned::ReleaseActor(Actor* actor) {
    if (!actor) return;
    // The props go first, before the instance whose bones carry them is released.
    actor->ClearProps();
    actor->modelInstance.Release();
}

float ActorRendererModelSkinned::GetVisualRadius(Actor* actor) {
    return actor ? 1.2f * actor->modelInstance.sphere_radius : 0.0f;
}

void ActorRendererModelSkinned::GetVisualExtents(Actor* actor, float out[3]) {
    ActorRendererModel::GetVisualExtents(actor, out);
    for (int k = 0; k < 3; ++k) out[k] *= 1.3f;
}

// Fades from 0.9 at the floor to 0 at 50 units above it; up is negative z, so a raised bone has a
// negative difference. A bone 25 above the floor gives 1 - 0.5 = 0.5. The upper clamp of -5 treats
// a bone at or below the floor like one 5 above it.
float ActorRendererModelSkinned::BoneShadowHeight(float boneZ, float fallDepth) {
    float d = ClampFloat(boneZ - fallDepth, -1000.0f, -5.0f);
    return ClampUnit(1.0f + 0.02f * d);
}

// Queues one blot for each bone near the floor instead of drawing at once. The floor is looked up
// a single time, at the actor's position, so on uneven ground all bones share that height.
void ActorRendererModelSkinned::DrawShadow(Actor* actor) {
    if (!actor || !actor->type) return;
    const SkeletonPose* pose = actor->modelInstance.pose;
    const ActorRendererData& data = actor->type->rendererData;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    vq_graphics_api_t* g = G();
    if (!pose || !data.shadow_bitmap || !stage || !g) return;
    float s = 0.9f * actor->transform.node.GetWorldScale();
    float p[3];
    actor->GetWorldPosition(p);
    float f = stage->GetFallDepthAt(p);
    float angle = actor->transform.node.GetWorldAngle() + data.shadow_angle;
    for (const SkeletonBonePose& bone : pose->bone_poses) {
        float h = BoneShadowHeight(bone.W[11], f);
        // Both size and strength grow as the bone nears the floor. At h = 0.9 the size factor is
        // 0.81 + 0.8 = 1.61 and the strength about a fifth of shadow_alpha; at h = 0 the strength
        // is 0 and the bone is skipped.
        float size = s * data.shadow_scale * (h * h + 0.8f);
        float a = ClampFloat(data.shadow_alpha * 0.25f * h * h, 0.0f, 0.5f);
        if (a < 0.01f) continue;
        float alpha = a * ClampUnit(size);
        g->SetAlpha(&alpha);
        stage->shadow_queue.AddShadow(data.shadow_bitmap, bone.W[3], bone.W[7], angle, size, alpha);
    }
}

// Unlike the base class, applies no hit shake and leaves the blend mode as the caller set it.
void ActorRendererModelSkinned::Draw(Actor* actor, int pass) {
    if (!actor || !actor->type || !actor->type->rendererData.model || !actor->modelInstance.model) return;
    DrawPasses(actor, pass, false);
}

// Builds the pose in layers: the aim bone, the walk, then death on top. The matrix and the
// instance's update come last because they use the finished pose. Without a pose nothing is
// updated, not even the transform.
void ActorRendererModelSkinned::UpdateAnimation(Actor* actor) {
    if (!actor || !actor->type) return;
    ModelInstance& instance = actor->modelInstance;
    SkeletonPose* pose = instance.pose;
    if (!pose || !pose->skeleton) return;
    const ActorRendererData& data = actor->type->rendererData;
    int aim = pose->GetBoneIndex("spine.001");
    if (aim < 0) aim = pose->GetBoneIndex("turret");
    if (aim >= 0) {
        // Half the angle between aim and body, as a quaternion needs, with w stored first and the
        // turn about the bone's y axis. The body's angle is taken off because the bone already
        // turns with the actor. A target a quarter turn ahead gives a = -pi / 4 and the rotation
        // (0.707, 0, -0.707, 0).
        float a = -0.5f * (actor->targetAngle - actor->transform.node.GetWorldAngle());
        SkeletonBonePose& b = pose->bone_poses[(size_t)aim];
        b.rotation[0] = cosf(a);
        b.rotation[1] = 0.0f;
        b.rotation[2] = sinf(a);
        b.rotation[3] = 0.0f;
        pose->changed = true;
    }
    // In life state 1 the progress moves through the walk animation; otherwise its first frame is
    // held. In state 2 the two weights cross over during the first half: at progress 0.25 walk and
    // death both weigh 0.5, and from 0.5 on death alone counts.
    float phase = 0.0f, fade = 0.0f;
    if (actor->lifeState == 1) {
        phase = actor->stateProgress;
    } else if (actor->lifeState == 2) {
        fade = 2.0f * actor->stateProgress;
    }
    if (data.walk_forward_animation) {
        pose->UnlockAllBones();
        // Keeps the walk from overwriting the aim set above. The lock is lifted again before the
        // death animation, which may move that bone too.
        if (aim >= 0) pose->SetBoneLocked(aim, true);
        pose->BlendAnimation(data.walk_forward_animation, 0, data.walk_forward_animation->duration * phase,
                             ClampUnit(1.0f - fade));
        pose->UnlockAllBones();
    }
    if (actor->lifeState == 2 && data.death_animation) {
        pose->BlendAnimation(data.death_animation, 1, data.death_animation->duration * actor->stateProgress,
                             ClampUnit(2.0f * actor->stateProgress));
    }
    instance.pose_dirty = true;
    instance.SetTransform(actor->transform.node.world_matrix);
    instance.Update(true);
}

// Widened to the aura when that reaches farther, so the actor's visible area takes in the aura as
// well as the body.
float CindervaleActorRendererModelSkinned::GetVisualRadius(Actor* actor) {
    float r = ActorRendererModelSkinned::GetVisualRadius(actor);
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    return state && state->enhancements.auraRange > r ? state->enhancements.auraRange : r;
}

// ---- the game's static models ----

void ActorRendererCindervaleModel::InitActor(Actor* actor) {
    ActorRendererModel::InitActor(actor);
    if (!actor || !actor->type) return;
    // The instance gets its own copy, which Update fades; the attributes keep the original colour.
    if (CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor))
        memcpy(actor->modelInstance.glow_colour, attributes->glow_color, sizeof attributes->glow_color);
    actor->modelInstance.glow_flag = actor->type->rendererData.has_reflection != 0;
    actor->modelInstance.alpha_discard = false;
}

namespace {
bool IsHitWall(const Actor* actor) {
    return (actor->flags & ACTOR_FLAG_WALL) && !(actor->flags & ACTOR_FLAG_INDESTRUCTIBLE) && actor->wobbling;
}
}  // namespace

// Bends a hit wall by rewriting its world vertices on the CPU; all other actors take the ordinary
// path. In the frame in which the timer runs out the code still goes on: the sway is then 0, so
// the vertices are written back upright before the ordinary path takes over.
void ActorRendererCindervaleModel::UpdateAnimation(Actor* actor) {
    if (!actor) return;
    if (!IsHitWall(actor)) {
        ActorRendererModel::UpdateAnimation(actor);
        return;
    }
    if (!(actor->wobbleTimer > 0.0f)) {
        actor->wobbleTimer = 0.0f;
        actor->wobbling = 0;
    }
    ModelInstance& instance = actor->modelInstance;
    const float* M = instance.world_matrix;
    float sway = sinf(-2.0f * kPi * actor->wobbleTimer);
    for (ModelInstanceSurface& is : instance.surfaces) {
        const ModelSurface* s = is.surface;
        if (!s->positions || !is.vertices) continue;
        for (int v = 0; v < s->vertex_count; ++v) {
            const float* p = s->positions + v * 3;
            float world[3];
            for (int row = 0; row < 3; ++row)
                world[row] = M[row * 4] * p[0] + M[row * 4 + 1] * p[1] + M[row * 4 + 2] * p[2] + M[row * 4 + 3];
            // Bends by height, with the foot fixed: model points at z = 0 or greater stay put, z =
            // -5 moves half way and z = -10 or less moves fully, along the direction of the last
            // hit.
            float reach = ClampUnit(-0.1f * p[2]) * sway;
            is.vertices[v].x = world[0] + actor->lastHitDirection[0] * reach;
            is.vertices[v].y = world[1] + actor->lastHitDirection[1] * reach;
            is.vertices[v].z = world[2];
            if (s->normals) {
                const float* n = s->normals + v * 3;
                for (int row = 0; row < 3; ++row)
                    is.normals[v * 3 + row] = M[row * 4] * n[0] + M[row * 4 + 1] * n[1] + M[row * 4 + 2] * n[2];
            }
        }
    }
    // Needs the new positions and normals, so it follows the loop. The upload is limited to the
    // main thread; on another thread the result stays in the instance's memory.
    instance.ComputeVertexLighting();
    if (VQ_Threading_IsMainThread()) instance.UploadVertexData();
}

void ActorRendererCindervaleModel::Update(Actor* actor, float dt) {
    // One unit of the timer is one full swing, so a wall sways 7 times per unit of dt.
    if (actor && IsHitWall(actor)) actor->wobbleTimer -= 7.0f * dt;
    CindervaleActorAttributesData* attributes = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    if (!attributes || !attributes->should_fade_out) return;
    float* glow = actor->modelInstance.glow_colour;
    if (!(glow[0] > 0.0f)) return;
    // Red drives the fade, and green and blue take its value, so a coloured glow turns grey at the
    // first step. From 1 it takes 10 units of dt to reach 0, where the test above ends the work.
    float v = ClampUnit(glow[0] - 0.1f * dt);
    glow[0] = glow[1] = glow[2] = v;
    glow[3] = ClampUnit(glow[3]);
}

bool ActorRendererCindervaleModel::IsRemovedAfterDeath(Actor* actor) {
    CindervaleActorAttributesData* attributes = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    // An actor without these attributes is removed.
    return attributes ? attributes->removed_after_death != 0 : true;
}

void ActorRendererCindervaleModelAlphaDiscard::InitActor(Actor* actor) {
    ActorRendererCindervaleModel::InitActor(actor);
    // Must follow the base call, which switches alpha discard off.
    if (actor) actor->modelInstance.alpha_discard = true;
}

void ActorRendererCindervaleModelAlphaDiscard::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = G();
    if (!actor || !actor->modelInstance.model || !g) return;
    bool shaking = PushHitShake(actor);
    if (pass == 0) {
        g->SetBlend(VQ_BLEND_NORMAL);
        actor->modelInstance.DrawAlphaDiscard();
    }
    if (shaking) g->PopWorldTransform();
}

// True while the actor is alive but below its threshold share of full health: with 200 hit points
// and a threshold of 0.25, from just under 50 down to just above 0. It needs an explosion range
// and a serial number other than 0, and tolerates a null actor.
bool ActorRendererDamageableObstacle::InSelfDestructPhase(Actor* actor, bool forRing) {
    CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    if (!a || !(a->explosion_range > 0.0f) || actor->serial_number == 0) return false;
    float h = actor->hitPoints, H = actor->parameters.hit_points;
    if (forRing && !(a->self_destruct_health_threshold > 0.0f)) return false;
    return h > 0.0f && h < a->self_destruct_health_threshold * H;
}

float ActorRendererDamageableObstacle::GetVisualRadius(Actor* actor) {
    float r = ActorRendererModel::GetVisualRadius(actor);
    // The phase test has already made sure that the attributes exist, so they are used here
    // unchecked.
    if (InSelfDestructPhase(actor, false)) r += CindervaleActorAttributesData::Of(actor)->explosion_range;
    return r;
}

void ActorRendererDamageableObstacle::Update(Actor* actor, float dt) {
    ActorRendererCindervaleModel::Update(actor, dt);
    CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    if (!a || !state || !a->damaged_effect || actor->serial_number == 0) return;
    float h = actor->hitPoints, H = actor->parameters.hit_points;
    // Exactly at the threshold the effect already plays, whereas the self-destruct phase begins
    // strictly below its own.
    if (!(h > 0.0f) || h > a->damaged_effect_health_threshold * H) return;
    state->damagedEffectTimer += dt;
    if (state->damagedEffectTimer > a->damaged_effect_interval) {
        // Starts again from 0 and drops the excess, so at most one effect appears per call. With
        // an interval of 0.5 and steps of 0.2 it comes at every third call, at 0.6.
        state->damagedEffectTimer = 0.0f;
        float p[3];
        actor->GetWorldPosition(p);
        ParticleEffectLibrary::SpawnEffect(a->damaged_effect, p, 0.0f);
    }
}

void ActorRendererDamageableObstacle::Draw(Actor* actor, int pass) {
    // The base call has undone its shake transform by the time it returns, so the ring stays still
    // while the model shakes.
    ActorRendererModel::Draw(actor, pass);
    vq_graphics_api_t* g = G();
    if (pass != 1 || !g || !InSelfDestructPhase(actor, true)) return;
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    // Saved here and put back after the ring. Where the interface has no getter, 0 is restored.
    int depthWrites = g->GetRenderStateBool ? g->GetRenderStateBool(4) : 0;
    g->SetRenderStateBool(4, 0);
    if (a->flame_explosion_range > 0.0f || a->explosion_damage > 0.0f) {
        const float orange[4] = {1, 0.5f, 0, 1}, red[4] = {1, 0, 0, 1};
        float p[3];
        actor->GetWorldPosition(p);
        GameHUD::DrawRingAt(a->flame_explosion_range > 0.0f ? orange : red, 0, p[0], p[1], p[2], a->explosion_range);
    }
    g->SetRenderStateBool(4, depthWrites);
}

void ActorRendererHackingDevice::InitActor(Actor* actor) {
    ActorRendererDamageableObstacle::InitActor(actor);
    // Fetched with the first actor and kept for the later ones. GetVisualRadius uses it to tell
    // power cells from the other actors drawn here.
    if (!power_cell_type_) power_cell_type_ = ActorType::Get("actors/power-cell.xml", 1);
}

// Goes past the obstacle's version to the plain model radius: the explosion range counts at any
// health, not just in the self-destruct phase, and a power cell leaves it out.
float ActorRendererHackingDevice::GetVisualRadius(Actor* actor) {
    float r = ActorRendererModel::GetVisualRadius(actor);
    if (!actor || (power_cell_type_ && actor->type == power_cell_type_)) return r;
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    return a ? r + a->explosion_range : r;
}
