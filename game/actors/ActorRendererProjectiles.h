#pragma once
// Bullets, bolts, plasma balls and missiles: additive heads, trails fading from where the shot
// started, a light pool on the floor and lens flares that stretch toward the screen's edges. Heads
// and trails of the bolts go into the stage's last particle bitmap batch, flushed after the
// particles of the frame.
#include "actors/ActorRendererBitmaps.h"

class CVBulletState;
struct BitmapBatchQuad;

class ActorRendererProjectile : public ActorRendererBitmap {
public:
    explicit ActorRendererProjectile(const char* name) : ActorRendererBitmap(name) {}
    // The base's keys, "bitmap_trail", "bitmap_move" and the trail's length (64), thickness (1)
    // and alpha (1).
    void LoadActorTypeData(ActorRendererData* data, DMDatabase* database) override;
    void DrawShadow(Actor* actor) override {}
    // Pass 1: a white 5 x 5 square at the actor.
    void Draw(Actor* actor, int pass) override;

    // The trail's quad from the tail (alpha 0) to the head (the type's trail alpha); false when the
    // actor has no bullet state. Writes the dying duration of a projectile that dies.
    static bool BuildTrail(Actor* actor, BitmapBatchQuad* quad);
    // The trail, queued as many times as the bullet state asks (at most kMaxTrailRepeat).
    static void DrawTrail(Actor* actor);
    // The trail, then the head's fade and size with the head's colour, alpha and additive blend
    // set; false when no head is drawn.
    static bool PrepareBoltDraw(Actor* actor, float* fade, float* size, vq_bitmap_t** head);
    // How long a projectile that starts dying takes: long enough for the tail to catch up at 1.5
    // times its speed, at least the type's "death_duration"; a projectile standing still dies over
    // its "death_duration".
    static float DyingDuration(float trailLength, float speed, float typeDeathDuration);
    enum { kMaxTrailRepeat = 32 };
};

class ActorRendererProjectilePlasmaBolt : public ActorRendererProjectile {
public:
    explicit ActorRendererProjectilePlasmaBolt(const char* name) : ActorRendererProjectile(name) {}
    void Draw(Actor* actor, int pass) override;
};

// Two copies of the head, each shaken by up to 3 units and spun at random every frame, drawn from
// the visual generator (what is drawn never moves the gameplay generator).
class ActorRendererProjectileIonBolt : public ActorRendererProjectile {
public:
    explicit ActorRendererProjectileIonBolt(const char* name) : ActorRendererProjectile(name) {}
    void Draw(Actor* actor, int pass) override;
};

class ActorRendererPlasma : public ActorRendererBitmap {
public:
    explicit ActorRendererPlasma(const char* name) : ActorRendererBitmap(name) {}
    // Pass 1: eight slices of a sphere of the ball's diameter, spinning with the AI timer, and
    // the flare.
    void Draw(Actor* actor, int pass) override;
    void UpdateAnimation(Actor* actor) override {}
    virtual void DrawFlare(Actor* actor, float alpha);
};

class ActorRendererMissile : public ActorRendererModel {
public:
    explicit ActorRendererMissile(const char* name) : ActorRendererModel(name) {}
    // The model's animation, then the roll about its length from the AI timer.
    void UpdateAnimation(Actor* actor) override;
    // The model; in the glow pass the exhaust flare and the light pool.
    void Draw(Actor* actor, int pass) override;
    void DrawExhaustFlare(Actor* actor, float glow);
};

// The flare's distance factor: how far the screen point lies from the screen's centre, over the
// centre's distance from the origin (0 when the centre is the origin).
float FlareDistanceFactor(const float screen[3], float centreX, float centreY);
