#pragma once
// Blood and spark particles: the two makers and the cone burst an attack's hit throws at the actor
// it reaches. Everything goes into the stage's main particle system; nothing runs with "no_blood".
#include <cstdint>
#include <mutex>

#include "actors/CombatServices.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "particles/ParticleCurves.h"

class Actor;
class BitmapParticle;
class Model;
class ParticleEffect;
class SkeletonAnimation;
struct vq_bitmap_t;

enum GibMode { GIBS_NONE = 0, GIBS_PARTIAL, GIBS_FULL, GIBS_EXPLOSION, GIBS_WALL, GIBS_DESTRUCTION, GIB_MODE_COUNT };

// The parts of one node of "gib-list.xml"'s GIBS array.
struct GibList {
    nString name;
    nArray<Model*> models;
    nArray<vq_bitmap_t*> bitmaps;
    nArray<float> sizes;  // parallel to bitmaps
    nArray<float> opacities;
    nArray<int32_t> blends;
};

// One way a type comes apart (a node of one of its GIBS_* arrays).
struct GibVariant {
    int32_t mode = 0;
    nArray<int32_t> groupLists;  // gib list indices
    nArray<nString> groupBones;
    nArray<int32_t> groupCounts;  // 1..256
    nArray<vq_bitmap_t*> groupDecals;
    Model* replacementModel = nullptr;
    nArray<ParticleEffect*> effects;
    nArray<nString> effectBones;
    nArray<int32_t> deathAnimations;
    bool removeWeapon = false;
};

struct GibSettings {
    nString typeName;
    nArray<GibVariant*> variants[GIB_MODE_COUNT];
    nArray<SkeletonAnimation*> deathAnimations;
    nArray<float> deathAnimationAngles;
    ~GibSettings();
};

class ParticleMaker {
public:
    virtual ~ParticleMaker() {}
    virtual void LoadAssets() {}
    virtual BitmapParticle* Emit(const float position[3], const float velocity[3], float size) = 0;
    virtual BitmapParticle* EmitBurstParticle(const float position[3], const float velocity[3], float size) {
        return Emit(position, velocity, size);
    }
    virtual BitmapParticle* EmitFlash(const float position[3]) { return nullptr; }
};

// Drops that fall, die at their first collision and leave a splat.
class BloodParticleMaker : public ParticleMaker {
public:
    void LoadAssets() override;
    BitmapParticle* Emit(const float position[3], const float velocity[3], float size) override;
    uint32_t collideWithActors = 1;
    vq_bitmap_t* bitmap = nullptr;
};

// Short additive lines that bounce, and a flare at the burst's centre.
class SparkParticleMaker : public ParticleMaker {
public:
    void LoadAssets() override;
    BitmapParticle* Emit(const float position[3], const float velocity[3], float size) override;
    BitmapParticle* EmitFlash(const float position[3]) override;
    uint32_t collideWithActors = 1;
};

// The game's gib system: hit particles, and the gibs and death effects of the types' gib settings.
class ParticleGibSystem : public GibSystem {
public:
    ParticleGibSystem();
    // The loaded lists and settings are owned here: a run that never shuts the core down (a tool,
    // a test program) still frees them.
    ~ParticleGibSystem();
    // Reads the settings the game passes (PARTICLES_COLLIDE_TO_ACTORS, PARTICLES_NUM_MULTIPLIER),
    // loads the makers' bitmaps and installs this system for the combat code.
    void Init(bool collideWithActors, float countMultiplier);
    void Shutdown();
    void EmitHitParticles(Actor* attacker, Actor* victim) override;
    int SpawnDeathEffects(Actor* actor) override;
    int LoadActorTypeSettings(ActorType* type, DMDatabase* database) override;
    // The loaded list of that name, else read from "gib-list.xml"; -1 for none (or an empty name).
    int GetGibList(const char* name);
    // The gib mode a death takes by the last damage's kind (before falling back to a listed mode).
    static int ChooseMode(int damageKind, float health, float maximumHealth, bool extraGore);
    // The variants' mode for a wanted one: itself when listed, else the first listed of 0, 1, 2, 3,
    // 5, 4; -1 when none is.
    static int FallbackMode(const GibSettings& settings, int wanted);
    // Gibs of a group of that count: multiplied and clamped, reduced by the detail level (at least 1
    // there); 0 skips the group.
    int GroupGibCount(int count, int detailLevel) const;
    // Settings and lists (tests and the fuzz target); both under the gib lock.
    GibSettings* GetSettings(int index);
    GibList* GetList(int index);
    int GetSettingsCount();
    // Drops every list and setting (tests).
    void Clear();
    // count particles in a cone of half-angle spread about the direction angle.
    void EmitBurst(const float position[3], int count, ParticleMaker* maker, float direction, float spread);
    // The particles of a hit of the amount: the first burst (second = false) or the second.
    static int HitBurstCount(float amount, bool second, bool extraGore, int detailLevel);
    // The death animation (an index into the type's) a dying actor plays: with angles, one whose
    // fall line is clear of static walls, else one of the variant's; -1 for none.
    static int ChooseDeathAnimation(Actor* actor, const GibSettings& settings, const GibVariant& variant);

    BloodParticleMaker blood;
    SparkParticleMaker sparks;
    uint32_t collideWithActors = 1;
    float countMultiplier = 1.0f;
    // A breaking window's flash shrinks a little and fades out over its 0.1 s.
    FloatCurve shardSizeCurve;
    FloatCurve shardAlphaCurve;
    // On while the mission logic prepares a stage (actors it kills to restore an earlier state
    // throw bitmap gibs only).
    uint8_t noModelGibs = 0;
    // The enhancement manager's gib hook, called for every FULL death with the gib lock held (tests
    // count the calls).
    void (*gibbedHook)(Actor* actor) = EnhancementManager::OnActorGibbed;

private:
    int GetGibListLocked(const char* name);
    // The gibs of the variant's model groups; the result decides where they start and fly.
    void SpawnGibs(Actor* actor, const GibVariant& variant, int result);
    void SpawnGib(const GibList& list, vq_bitmap_t* groupDecal, const float at[3], const float velocity[3]);
    // The breaking window's model flashes and vanishes.
    void FlashWindow(Actor* actor);
    // The variant's replacement model: a wall's on a wreck made beside it, any other actor's on
    // itself. False when a hook deleted the actor meanwhile.
    bool ReplaceModel(Actor* actor, Model* model);
    // One lock for the lists and the settings: types load on several threads.
    std::recursive_mutex mutex_;
    nArray<GibList*> lists_;
    nArray<GibSettings*> settings_;
};

// The one game-wide instance.
ParticleGibSystem* ParticleGibSystem_Get();
