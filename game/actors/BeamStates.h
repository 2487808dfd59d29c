#pragma once
// The states of the lightning bolt and the laser barrier, with the fields their renderers read.
// The behaviours compute them (strand points, beam hits, the turret's swing); the renderers only
// turn them into pictures.
#include <cstdint>

#include "actors/CindervaleAIState.h"
#include "core/nArray.h"

// One point of a strand: where it lies along the bolt (a fraction of the distance to the target),
// how far it stands off to the side (world units) and how visible it is.
struct LightningBoltPoint {
    float along = 0.0f;
    float side = 0.0f;
    float alpha = 0.0f;
};

struct LightningBoltStrand {
    nArray<LightningBoltPoint> points;
    float alpha = 1.0f;
};

class LightningBoltState : public CindervaleAIState {
public:
    LightningBoltState() { kind = KIND_LIGHTNING_BOLT; }
    uint8_t active = 0;
    float target[3] = {0.0f, 0.0f, 0.0f};  // the target's position, z at the middle of its bounds
    // The main strand first, then its side strands.
    nArray<LightningBoltStrand> strands;
};

class LaserBarrierState : public CindervaleAIState {
public:
    LaserBarrierState() { kind = KIND_LASER_BARRIER; }
    struct Beam {
        float hit[3];  // from the barrier to where the beam hits
    };
    nArray<Beam> beams;
    float beamLength = 0.0f;    // the attribute "max_range"
    float reach = 0.0f;         // "range" of a rotating barrier, else the beam length
    uint8_t rotating = 0;       // "is_rotating"
    float rotationSpan = 0.0f;  // degrees ("rotation_span")
    float rotation = 0.0f;      // starts at the barrier's angle at placement; the AI advances it
};
