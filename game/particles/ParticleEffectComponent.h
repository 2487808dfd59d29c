#pragma once
// One stream of particles of one class within an effect: its 48 named parameters, one emission,
// the spawning of one particle from them, and the estimate of how many it keeps alive.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"
#include "data/DataManager.h"
#include "particles/ParticleEffectParameter.h"
#include "stage/ParticleSystem.h"

class Particle;

class ParticleEffectComponent {
public:
    // Every parameter with its default, in list order.
    ParticleEffectComponent();
    virtual ~ParticleEffectComponent();

    // The first parameter of that exact name, or null.
    ParticleEffectParameter* GetParameter(const char* name) const;
    // Every name in list order joined by ", ".
    nString GetParameterNames() const;

    // One emission: the sound, then up to a random count of particles (stops at the first refusal).
    void Emit(const ParticleEffectSpawnParameters& record);
    virtual Particle* SpawnParticle(const ParticleEffectSpawnParameters& record);
    // A velocity drawn as spawning draws it, unrotated, at scale 1.
    void GetRandomInitialVelocity(float out[3]);
    // Adds what this component keeps alive when spawned every interval; follow-up effects are
    // followed to the given depth.
    void EstimateParticleCounts(int32_t counts[4], const float* interval, int depth = 0) const;

    // Parameters from one node of an effect file; unknown keys and bad texts are reported.
    void LoadFromNode(const DMDatabase* database, const DMNode* node);
    void SaveToNode(DMNode* node) const;
    // "res://data/effects/help.txt" in developer mode: every parameter's name, format and
    // description in three columns.
    void WriteHelpFile() const;
    // The help file's text for these parameters.
    nString BuildHelpText() const;

    nArray<ParticleEffectParameter*> parameters;

    ParticleEffectParameterEnum* class_;
    ParticleEffectParameterBitmaps* bitmaps;
    ParticleEffectParameterFloatRange* line_length;
    ParticleEffectParameterModels* models;
    ParticleEffectParameterFonts* font;
    ParticleEffectParameterStrings* text;
    ParticleEffectParameterIntegerRange* number_of_particles;
    ParticleEffectParameterFloatRange* initial_age;
    ParticleEffectParameterFloatRange* age_to_die;
    ParticleEffectParameterBoolean* immortal;
    ParticleEffectParameterFloatRange* time;
    ParticleEffectParameterEnum* blend_mode;
    ParticleEffectParameterBoolean* is_lit;
    ParticleEffectParameterBoolean* collide_to_ground_plane;
    ParticleEffectParameterBoolean* collide_to_static_actors;
    ParticleEffectParameterBoolean* collide_to_dynamic_actors;
    ParticleEffectParameterBoolean* die_on_collision;
    ParticleEffectParameterBoolean* leaves_decal_on_death;
    ParticleEffectParameterBoolean* leaves_decal_on_collision;
    ParticleEffectParameterBitmaps* decal_bitmaps;
    ParticleEffectParameterBoolean* align_to_camera;
    ParticleEffectParameterVector3* position_offset;
    ParticleEffectParameterVector3* position_spread_box;
    ParticleEffectParameterFloatRange* initial_move;
    ParticleEffectParameterFloatRange* move_speed;
    ParticleEffectParameterVector3* move_direction;
    ParticleEffectParameterFloatRange* move_angle_spread;
    ParticleEffectParameterFloatRange* move_angle_z;
    ParticleEffectParameterFloatRange* move_angle_y;
    ParticleEffectParameterFloatRange* move_angle_x;
    ParticleEffectParameterFloatRange* dampening_factor;
    ParticleEffectParameterFloatRange* restitution_coefficient;
    ParticleEffectParameterFloatRange* gravity_multiplier;
    ParticleEffectParameterFloatCurve* alpha_curve;
    ParticleEffectParameterFloatCurve* scale_curve;
    ParticleEffectParameterVector3Curve* color_curve;
    ParticleEffectParameterFloatRange* alpha_multiplier;
    ParticleEffectParameterFloatRange* scale_multiplier;
    ParticleEffectParameterBoolean* velocity_based_rotation;
    ParticleEffectParameterVector3Range* rotation_angles;
    ParticleEffectParameterVector3Range* angular_velocity;
    ParticleEffectParameterBoolean* randomize_angular_velocity_sign;
    ParticleEffectParameterSounds* sounds;
    ParticleEffectParameterParticleEffect* effect_on_death;
    ParticleEffectParameterParticleEffect* effect_on_collision;
    ParticleEffectParameterParticleEffect* effect_emitted;
    ParticleEffectParameterFloatRange* effect_emit_distance_interval;
    ParticleEffectParameterFloatRange* effect_emit_time_interval;

protected:
    virtual void CreateCommonParameters();
    virtual void CreateClassParameters();

private:
    ParticleEffectComponent(const ParticleEffectComponent&) = delete;
    ParticleEffectComponent& operator=(const ParticleEffectComponent&) = delete;
    template <class T>
    T* Add(T* parameter) {
        parameters.Add(parameter);
        return parameter;
    }
    void DrawVelocity(float v[3]);
    // The cone spread (when set) and the three move angles.
    void TurnVelocity(float v[3]);
};

// A uniform draw between min and max from the visual generator (u from 0 to 1 inclusive).
float Particles_Uniform(float min, float max);
