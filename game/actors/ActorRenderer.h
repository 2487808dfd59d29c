#pragma once
// Stateless renderers per actor type and per prop, found by name. One object per name for the whole
// run; what a type needs is read once into its ActorRendererData, what an actor needs lives in the
// actor (its model instance, props and fields). The registries are filled at game start and read
// afterwards. "Default", the base class, draws an actor as its serial number.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"

class Actor;
class ActorProp;
class ActorType;
class Model;
class KeyValue;
class SkeletonAnimation;
class DMDatabase;
class DMNode;
struct vq_bitmap_t;
class ActorCustomData;

// One entry of a type's PROPS array: a model mounted on a bone of the owner's skeleton.
struct ActorPropDefinition {
    nString name;
    nString bone_id;
    Model* model;
    float mount[16];  // row-major, translation in the last column
    nString group;
    bool enabled;
    float colour[4];
    float glow_colour[4];
};

struct ActorRendererData {
    ActorRendererData() { Reset(); }
    ~ActorRendererData();
    // Empties the block: prop definitions freed (their model references are not given back), every
    // pointer dropped, defaults restored. The idle animation list is left as it is.
    void Reset();
    // Destroys the thirteen single animations, every idle animation and the renderer's custom
    // block, then resets.
    void FreeAnimationsAndReset();

    vq_bitmap_t* shadow_bitmap;
    float shadow_angle;  // radians
    float shadow_scale;
    float shadow_alpha;
    uint8_t has_reflection;
    uint8_t blocks_reflection;
    vq_bitmap_t* move_bitmap;
    vq_bitmap_t* move_upper_bitmap;
    vq_bitmap_t* attack_bitmap;
    vq_bitmap_t* death_bitmap;
    Model* model;
    SkeletonAnimation* death_animation;
    SkeletonAnimation* walk_forward_animation;
    SkeletonAnimation* walk_backward_animation;
    SkeletonAnimation* walk_left_animation;
    SkeletonAnimation* walk_right_animation;
    SkeletonAnimation* rotate_animation;
    SkeletonAnimation* idle_animation;
    nArray<SkeletonAnimation*> idle_animations;
    SkeletonAnimation* hit_animation;
    SkeletonAnimation* recoil_animation;
    SkeletonAnimation* stunned_animation;
    SkeletonAnimation* melee_animation;
    SkeletonAnimation* hack_animation;
    SkeletonAnimation* reload_animation;
    float death_animation_length;  // seconds; 0 without a death animation
    float birth_animation_playback_speed;
    float move_animation_playback_speed;
    float idle_animation_playback_speed;
    float death_animation_playback_speed;
    float strafe_animation_playback_speed;
    vq_bitmap_t* trail_bitmap;
    float trail_length;
    float trail_thickness;
    float trail_alpha;
    uint8_t allow_gpu_skinning;
    float image_offset[3];
    float image_scale;
    nArray<ActorPropDefinition*> prop_definitions;
    ActorCustomData* custom_data;

private:
    ActorRendererData(const ActorRendererData&) = delete;
    ActorRendererData& operator=(const ActorRendererData&) = delete;
};

class ActorRenderer {
public:
    explicit ActorRenderer(const char* name);
    virtual ~ActorRenderer() {}

    virtual void PreloadAssets() {}
    virtual void UnloadAssets() {}
    // Resets the block, then reads the shadow and reflection keys.
    virtual void LoadActorTypeData(ActorRendererData* data, DMDatabase* database);
    virtual void ReleaseActorTypeData(ActorRendererData* data) {}
    virtual float GetVisualRadius(Actor* actor) { return 16.0f; }
    virtual void GetVisualCenter(Actor* actor, float out[3]);
    // Sizes on x, y and z: the visual radius on all three by default.
    virtual void GetVisualExtents(Actor* actor, float out[3]);
    virtual void Update(Actor* actor, float dt) {}
    // Queues the type's shadow bitmap in the stage's shadow queue.
    virtual void DrawShadow(Actor* actor);
    // Pass 0: the actor's serial number as "#<serial>" with a 3 x 3 mark at its place.
    virtual void Draw(Actor* actor, int pass);
    virtual void DrawDebugText(Actor* actor);
    virtual void DrawHud(Actor* actor) {}
    virtual void UpdateAnimation(Actor* actor) {}
    virtual void InitActor(Actor* actor) {}
    virtual void ReleaseActor(Actor* actor) {}
    virtual void OnSetKeyValue(Actor* actor, KeyValue* value) {}
    virtual bool CanCombineModel(Actor* actor) { return false; }
    virtual void DrawPaletteIcon(ActorType* type, float size);
    // Leaves the type's death bitmap on the ground.
    virtual void OnActorRemoved(Actor* actor);
    virtual bool IsRemovedAfterDeath(Actor* actor) { return true; }

    // The first registered renderer of that name, or null with "Unknown Actor Renderer '%s'.".
    static ActorRenderer* Find(const char* name);
    // Appends; a name registered twice keeps both entries (Find answers the first).
    static void Register(ActorRenderer* renderer);
    static int GetCount();
    static ActorRenderer* GetAt(int index);
    // The core's five in order: "Default", "Bitmap", "Model", "SkinnedModel", "ModelWater" (once).
    static void RegisterBuiltIns();
    // The game's 36 renderers in the order of the game's table, "Projectile" to "PoliceCar" (once).
    static void RegisterGameRenderers();
    static void DeleteAll();

    // The boolean rule of type files: a first character '0' or 'f' is false, "1", "true" and "TRUE"
    // true, any other text false; a missing key keeps the fallback.
    static bool ReadBool(const DMNode* node, const char* key, bool fallback);
    // A finite number, or the fallback with one report (missing keys keep it silently).
    static float ReadFloat(const DMNode* node, const char* key, float fallback, const char* typeName);

    nString name;
};

class ActorPropRenderer {
public:
    explicit ActorPropRenderer(const char* name);
    virtual ~ActorPropRenderer() {}
    virtual void Update(ActorProp* prop, float dt) {}
    virtual void Draw(ActorProp* prop, int pass) {}
    virtual void UpdateTransform(ActorProp* prop) {}

    static ActorPropRenderer* Find(const char* name);
    static void Register(ActorPropRenderer* renderer);
    // Registers "Model" and "PropWeapon" once.
    static void RegisterBuiltIns();
    static void DeleteAll();

    nString name;
};
