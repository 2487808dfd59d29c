#pragma once
// Actor types: one XML file per type (the name is the file's path), read through the data
// manager. Types are made on first request and cached for the whole run; their assets load with
// the first reference. The cache is used from the main thread and loader threads, so it takes a
// recursive lock and a type's load state is atomic (3, ready, is stored last).
#include <atomic>
#include <cstdint>

#include "actors/ActorCollider.h"
#include "actors/ActorRenderer.h"
#include "actors/FriendGroup.h"
#include "core/TagSet.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "stage/KeyValueStore.h"

class ActorAI;
class WeaponType;
class ParticleEffect;
class PhysicsMaterial;
class SkeletonAnimation;
class DMDatabase;
class DMNode;

enum ActorFlag : uint32_t {
    ACTOR_FLAG_PROJECTILE = 0x1,
    ACTOR_FLAG_STATIC = 0x2,
    ACTOR_FLAG_FRIEND_OR_FOE = 0x4,
    ACTOR_FLAG_PERMAMENT = 0x8,
    ACTOR_FLAG_SOLID = 0x10,
    ACTOR_FLAG_SEETHROUGH = 0x20,
    ACTOR_FLAG_AFFECTED_BY_GRAVITY = 0x40,
    ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES = 0x80,
    ACTOR_FLAG_BACKGROUND_ACTOR = 0x100,
    ACTOR_FLAG_INDESTRUCTIBLE = 0x200,
    ACTOR_FLAG_IMMOVABLE = 0x400,
    ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR = 0x800,
    ACTOR_FLAG_WALL = 0x1000,
    ACTOR_FLAG_WALL_CAP = 0x2000,
    ACTOR_FLAG_DOOR = 0x4000,
    ACTOR_FLAG_STAYS_ON_GROUND = 0x8000,
    ACTOR_FLAG_COLLECTIBLE = 0x20000,
    ACTOR_FLAG_LOOTABLE = 0x40000,
    ACTOR_FLAG_COMPANION = 0x80000,
};

// Comma-separated flag names, each taken exactly as written.
uint32_t ParseActorFlags(const char* text);

// The game's per-type data: cloned into each actor (slot 0) and destroyed (slot 1).
class ActorCustomData {
public:
    virtual ActorCustomData* Clone() const = 0;
    virtual ~ActorCustomData() {}
};

struct ActorParameters {
    ActorParameters() { Reset(); }
    // The values of a freshly constructed block.
    void Reset();

    float mass;
    float turn_speed;
    float move_acceleration;
    float move_speed;
    float dampening_factor;
    float restitution_coefficient;
    float friction;
    uint32_t flags;
    ActorAI* ai;
    FriendGroupRef friend_group;
    float aggro_radius;
    float friend_avoidance_radius;
    WeaponType* weapon;
    float hit_points;
    float damage;
    float bonusDamage;
    float minimum_damage_threshold;
    float scale;
    float color[4];
    float birth_duration;
    float death_duration;
    ParticleEffect* effect_on_death;
    ActorCustomData* customData;  // owned by the type (not copied by assignment's users)
};

class ActorType {
public:
    enum LoadState { NOT_LOADED = 0, QUEUED = 1, ASSETS_READ = 2, READY = 3 };

    explicit ActorType(const char* name);
    ~ActorType();

    // The cached type (never null); with the load flag the first reference loads the assets.
    static ActorType* Get(const char* name, int load);
    static void AddReference(ActorType* type);
    // Until the game's task queue exists the load task runs at once on the calling thread.
    static ActorType* LoadInBackground(const char* name);
    // The type's interaction animation of that file: found in its cache, or loaded, bound to the
    // type's skeleton and kept with the type. Null without a type or name.
    static SkeletonAnimation* GetInteractionAnimation(ActorType* type, const char* fileName);
    static void DeleteAll();
    // ACTOR_TYPE key values look their types up here from then on.
    static void InstallResourceHooks();
    static int GetNumberOfActorTypes();
    static ActorType* GetByIndex(int index);

    void LoadDefinition();
    void LoadDefinition(bool fileExists);
    void ReadDefinition(DMDatabase* database);
    void LoadAssets();
    int GetLoadState() const { return load_state.load(std::memory_order_acquire); }
    bool IsReady() const { return GetLoadState() == READY; }
    Model* GetModel() const { return rendererData.model; }

    ActorParameters parameters;
    ActorRendererData rendererData;
    ActorCollider collider;
    KeyValueStore defaultKeyValues;
    nString name;
    nString displayName;
    ActorRenderer* renderer;
    PhysicsMaterial* physicsMaterial;
    TagSet tags;
    int32_t referenceCount;
    nArray<SkeletonAnimation*> animations;
    std::atomic<int32_t> load_state;

private:
    ActorType(const ActorType&) = delete;
    ActorType& operator=(const ActorType&) = delete;
};

// The background task that loads one type (prepare on the main thread, process on the loading
// thread, finalize on the main thread).
class MirefallowTaskLoadActorType {
public:
    explicit MirefallowTaskLoadActorType(ActorType* t) : type(t) {}
    virtual ~MirefallowTaskLoadActorType() {}
    virtual void Prepare();
    virtual void Process();
    virtual void Finalize();
    ActorType* type;
};
