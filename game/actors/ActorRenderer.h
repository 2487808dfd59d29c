#pragma once
// Stateless renderers per actor type and per prop, found by name. The world rendering fills in
// their drawing; until then "Default" and "Model" read the type's model and playback settings and
// draw nothing. The registries are filled at game start and read afterwards.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"

class Actor;
class ActorProp;
class Model;
class KeyValue;
class SkeletonAnimation;
class DMDatabase;

struct ActorRendererData {
    ActorRendererData() { Reset(); }
    // Empties the block (the model reference is the caller's to release first).
    void Reset();

    Model* model;
    SkeletonAnimation* death_animation;
    float death_animation_length;  // seconds; 0 without a death animation
    float birth_animation_playback_speed;
    float death_animation_playback_speed;
    uint8_t allow_gpu_skinning;
    float trail_length;
    float trail_thickness;
    float trail_alpha;
};

class ActorRenderer {
public:
    explicit ActorRenderer(const char* name);
    virtual ~ActorRenderer() {}

    // Reads "model", the playback speeds and "allow_gpu_skinning" of the type's file.
    virtual void LoadActorTypeData(ActorRendererData* data, DMDatabase* database);
    virtual void ReleaseActorTypeData(ActorRendererData* data);
    virtual void InitActor(Actor* actor) {}
    virtual void ReleaseActor(Actor* actor) {}
    virtual void Update(Actor* actor, float dt) {}
    virtual void UpdateAnimation(Actor* actor) {}
    virtual void Draw(Actor* actor, int pass) {}
    virtual void DrawShadow(Actor* actor) {}
    virtual void OnSetKeyValue(Actor* actor, KeyValue* value) {}
    virtual float GetVisualRadius(Actor* actor) { return 16.0f; }
    virtual void GetVisualCenter(Actor* actor, float out[3]);
    virtual void GetVisualExtents(Actor* actor, float out[3]);
    virtual bool IsRemovedAfterDeath(Actor* actor) { return true; }
    virtual void OnActorRemoved(Actor* actor) {}

    // The registered renderer of that name, or null with "Unknown Actor Renderer '%s'.".
    static ActorRenderer* Find(const char* name);
    static void Register(ActorRenderer* renderer);
    // Registers "Default" and "Model" once.
    static void RegisterBuiltIns();
    static void DeleteAll();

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
