#pragma once
// Particles: the shared record and its three kinds. A particle lives in its system's pool, on the
// free or the live list, and is animated along shared curves (ParticleCurves.h).
#include <cstdint>

#include "core/nString.h"
#include "particles/ParticleCurves.h"
#include "render/ModelInstance.h"
#include "stage/Stage.h"

class ParticleEffect;
class ParticleSystem;
struct vq_bitmap_t;
struct vq_font_t;

enum ParticleClass {
    PARTICLE_CLASS_UNKNOWN = 0,
    PARTICLE_CLASS_BITMAP = 1,
    PARTICLE_CLASS_MODEL = 2,
    PARTICLE_CLASS_TEXT = 3
};

enum ParticleFlags : uint32_t {
    PARTICLE_IS_LIT = 0x1,
    PARTICLE_COLLIDE_TO_GROUND_PLANE = 0x2,
    PARTICLE_COLLIDE_TO_STATIC_ACTORS = 0x4,
    PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS = 0x8,
    PARTICLE_LEAVES_DECAL_ON_DEATH = 0x10,
    PARTICLE_LEAVES_DECAL_ON_COLLISION = 0x20,
    PARTICLE_DIE_ON_COLLISION = 0x40,
    PARTICLE_ALIGN_TO_CAMERA = 0x80,
    PARTICLE_IMMORTAL = 0x100,
};

class Particle {
public:
    virtual ~Particle() {}
    // Every field to its spawn default; the flags empty.
    virtual void Init(ParticleSystem* owner, const float position[3], const float velocity[3], float life);
    virtual float GetRadius() const = 0;
    virtual bool IsDrawnInPass(int pass) const = 0;
    virtual void BeginDraw(int pass) = 0;
    virtual void Draw(int pass) = 0;
    virtual void UpdateHook(float seconds) { (void)seconds; }
    // The particle died.
    virtual void Release() {}
    virtual void LeaveGroundMark();
    virtual void LeaveImpactDecal(const Stage::RayCastResult& hit);

    // Normalised age clamped to 0..1 (drawing and radius).
    float ClampedT() const;
    float CurrentSize() const;

    Particle* next = nullptr;
    Particle* previous = nullptr;
    int32_t class_code = 0;
    uint32_t flags = 0;
    ParticleSystem* system = nullptr;
    float age = 0.0f;
    float lifetime = 0.0f;
    float position[3] = {};
    float rotation[3] = {};
    float velocity[3] = {};
    float angular_velocity[3] = {};
    float colour[4] = {};
    float bounce = 0.0f;
    float dampening = 0.0f;
    float gravity_factor = 0.0f;
    float size = 0.0f;
    float opacity = 0.0f;
    const FloatCurve* alpha_curve = nullptr;
    const Vector3Curve* colour_curve = nullptr;
    const FloatCurve* size_curve = nullptr;
    int32_t blend_mode = 1;
    ParticleEffect* death_effect = nullptr;
    ParticleEffect* impact_effect = nullptr;
    ParticleEffect* trail_effect = nullptr;
    float trail_distance = 0.0f;
    float trail_interval = 0.0f;
    float last_trail_position[3] = {};
    float last_trail_time = 0.0f;
    vq_bitmap_t* decal_bitmap = nullptr;
};

// One corner of a bitmap particle's quad.
struct ParticleQuadCorner {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
    float u, v;
};

class BitmapParticle : public Particle {
public:
    float GetRadius() const override;
    bool IsDrawnInPass(int pass) const override { return pass == 1; }
    void BeginDraw(int pass) override;
    void Draw(int pass) override;
    // The four corners and packed colour of this frame's quad (used by Draw; tests read them).
    void ComputeQuad();

    ParticleQuadCorner corners[4] = {};
    vq_bitmap_t* bitmap = nullptr;
    float stretch_length = 0.0f;
};

class ModelParticle : public Particle {
public:
    ~ModelParticle() override { instance.Release(); }
    float GetRadius() const override;
    bool IsDrawnInPass(int pass) const override { return pass == 0 || pass == 1; }
    void BeginDraw(int pass) override;
    void Draw(int pass) override;
    void Release() override { instance.Release(); }
    // The instance's lit switch from IS_LIT, then the model attached.
    void SetModel(Model* model);
    // translation(position) x scale x the rotation of the three angles.
    void ComputeTransform(float out[16]) const;

    ModelInstance instance;
};

class TextParticle : public Particle {
public:
    float GetRadius() const override;
    bool IsDrawnInPass(int pass) const override { return pass == 1; }
    void BeginDraw(int pass) override;
    void Draw(int pass) override;

    nString text;
    vq_font_t* font = nullptr;
};

// The stage batch a bitmap particle at height z goes to: below -110 batch 2, from -110 to below
// -10 batch 1, otherwise 0.
int ParticleBatchIndexForHeight(float z);
// (alpha << 24) | (red << 16) | (green << 8) | blue, each channel times 255 truncated.
uint32_t PackParticleColour(float r, float g, float b, float a);
