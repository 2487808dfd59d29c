#pragma once
// What a weapon leaves behind or what guards a passage: grenades and explosive bolts with a
// countdown ring of their blast, lightning strands from the caster to its target, laser barriers
// that swing their turret and draw their beams. The AIs compute the shapes; these draw them.
#include "actors/ActorRendererModels.h"

class BitmapBatch;
struct LightningBoltStrand;

class ActorRendererGrenade : public ActorRendererModel {
public:
    explicit ActorRendererGrenade(const char* name) : ActorRendererModel(name) {}
    float GetVisualRadius(Actor* actor) override;
    // The model; in the glow pass, while at or above the floor, the countdown ring.
    void Draw(Actor* actor, int pass) override;

    // The ring's colour: orange for flame grenades, red for damaging ones, else white.
    static void RingColour(const Actor* actor, float out[4]);
    // How much of the fuse has burnt: 0 without a fuse state, 1 for a fuse of 0.
    static float FuseFraction(const Actor* actor);
};

class ActorRendererBolt : public ActorRendererModel {
public:
    explicit ActorRendererBolt(const char* name) : ActorRendererModel(name) {}
    float GetVisualRadius(Actor* actor) override;
    // The model; in the transparent pass, at any height, the countdown ring.
    void Draw(Actor* actor, int pass) override;
};

class ActorRendererLightningBolt : public ActorRenderer {
public:
    enum { kMaxPoints = 100 };
    explicit ActorRendererLightningBolt(const char* name) : ActorRenderer(name) {}
    void PreloadAssets() override;
    // The distance to the target point.
    float GetVisualRadius(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;

    // Queues a strand's quads into the batch; the number queued.
    static int QueueStrand(BitmapBatch* batch, vq_bitmap_t* bitmap, const float origin[3], const float target[3],
                           const LightningBoltStrand& strand, bool main);
};

class ActorRendererLaserBarrier : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererLaserBarrier(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    float GetVisualRadius(Actor* actor) override;
    // Turns the "turret" bone of a rotating barrier; updates the instance (no skeletal animation).
    void UpdateAnimation(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;

    // The turret's angle a (its bone turns by -a about z): phi for a full turn, otherwise
    // sin(phi) x span x pi / 360 - theta0.
    static float TurretAngle(float span, float phi, float theta0);
    // Beam i of a barrier at A: its start (70 above the floor, 20 lower per beam), its end R along
    // the hit vector and its hit point.
    static void BeamPoints(const float A[3], int i, float R, const float hit[3], float start[3], float end[3],
                           float hitPoint[3]);
};
