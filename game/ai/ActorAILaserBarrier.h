#pragma once
// The laser barrier ("LaserBarrier"): up to three beams one above the other. A fixed barrier shoots
// them level across a passage; a rotating one turns (full circles or a swing within a span) with
// its beams tilted to the floor, leaving scorch marks. Every hostile actor a beam touches burns
// while it stays there, with a looping burn sound; an actor friendly to the barrier in any beam
// switches the beams off. "hack" switches it off and on; a rotating one runs down first.
#include "actors/CindervaleActorAI.h"

class LaserBarrierState;
class ParticleEffect;
struct vq_bitmap_t;
struct vq_sound_t;

class ActorAILaserBarrier : public CindervaleActorAI {
public:
    ActorAILaserBarrier() : CindervaleActorAI("LaserBarrier") {}
    void PreloadAssets() override;
    void ReleaseAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;

    static const uint32_t kFlags = 0x16;
    static const int kDamageKind = 10;

private:
    enum BeamResult { BEAM_MISSED, BEAM_BURNT, BEAM_FRIENDLY };
    BeamResult RunBeam(Actor* actor, LaserBarrierState* s, float angle, float tilt, int beam, float z, float dt);
    void FloorEffect(Actor* actor, LaserBarrierState* s, const float end[3], int beam, float dt);
    vq_sound_t* burn_ = nullptr;
    vq_bitmap_t* scorch_ = nullptr;
    ParticleEffect* floorHit_ = nullptr;
};
