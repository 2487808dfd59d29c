#pragma once
// The states of the lightning bolt and the laser barrier, with the fields their renderers read.
// The behaviours compute them (strand points, beam hits, the turret's swing); the renderers only
// turn them into pictures.
#include <cstdint>

#include "actors/CindervaleAIState.h"
#include "core/nArray.h"

struct vq_sound_t;

// One point of a strand: where it lies along the bolt (a fraction of the distance to the target),
// how far it stands off to the side (world units) and how bright it is (below 0 while fading out),
// with the values it wanders towards and the speed of its sideways wander.
struct LightningBoltPoint {
    float along = 0.0f;
    float side = 0.0f;
    float alpha = 0.0f;
    float targetAlong = 0.0f;
    float targetSide = 0.0f;
    float sideSpeed = 0.0f;
};

// A polyline of the arc. alpha is its life (1 at creation, lost with time by the short-lived ones);
// a short-lived line is replaced when its remaining time runs out.
struct LightningBoltStrand {
    nArray<LightningBoltPoint> points;
    float alpha = 1.0f;
    float remaining = 0.0f;  // seconds
    uint8_t permanent = 0;
};

class LightningBoltState : public CindervaleAIState {
public:
    LightningBoltState() { kind = KIND_LIGHTNING_BOLT; }
    // The strands are being animated (cleared once every strand has faded out); drawn while set.
    uint8_t active = 0;
    // Where the arc ends: the target's x, y and the middle height of its bounds.
    float target[3] = {0.0f, 0.0f, 0.0f};
    // The permanent strand first, then the short-lived ones.
    nArray<LightningBoltStrand> strands;
    uint8_t connected = 0;     // a living target was there at the last update
    uint8_t selfDestruct = 0;  // "self_destruct" was received
    ActorHandle lastTarget;    // whose height was last measured
    float targetHeight = 0.0f;
    uint8_t firstUpdate = 1;
    // The start actor is the bolt's responsible actor; when cleared, startActor is.
    uint8_t followShooter = 1;
    uint8_t soundOn = 1;
    ActorHandle startActor;
    float soundTimer = 0.0f;  // seconds since the loop sound last started
};

class LaserBarrierState : public CindervaleAIState {
public:
    LaserBarrierState() { kind = KIND_LASER_BARRIER; }
    struct Beam {
        float hit[3];  // from the barrier to where the beam hits
    };
    nArray<Beam> beams;
    float beamLength = 0.0f;           // the attribute "max_range"
    float reach = 0.0f;                // "range" of a rotating barrier, else the beam length
    uint8_t rotating = 0;              // "is_rotating"
    float rotationSpan = 0.0f;         // degrees ("rotation_span")
    float rotation = 0.0f;             // starts at the barrier's angle at placement; the AI advances it
    float rotationSpeed = 1.0f;        // rad/s now
    float targetRotationSpeed = 1.0f;  // rad/s when switched on
    float rotationDirection = 1.0f;    // +1 or -1
    float homeAngle = 0.0f;
    // The looping burn sound's channel and that sound: the channel counts only while it still plays it.
    int32_t burnChannel = 0;
    vq_sound_t* burnSound = nullptr;
    float scorchTimer = 0.0f;
    int8_t scorchCounts[3][100] = {};
    float totalDamage = 450.0f;  // per second, shared by the beams
    int32_t numBeams = 3;
};
