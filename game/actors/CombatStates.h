#pragma once
// The states of the fire and gas actors and of doors, with the fields the shared combat AI, the
// fire trails and the pathfinding edge test read. The fire, gas and door behaviours fill them.
#include "actors/CindervaleAIState.h"

class ParticleEffect;

class FireState : public CindervaleAIState {
public:
    FireState() : lifetime(0.0f), delay(0.0f) { kind = KIND_FIRE; }
    float lifetime;  // seconds, from the type's "max_time_alive"
    float delay;     // set by fire trails: 0.25 x the fire's share of the trail's radius
    // The fire renderer's spawn countdown (seconds; only the renderer changes it), the effect it
    // spawns (gas or fire) and the window of the actor's age in which it spawns.
    float spawnCountdown = 0.0f;
    ParticleEffect* effect = nullptr;
    float startTime = 0.0f;
    float endTime = 0.0f;
};

class DoorState : public CindervaleAIState {
public:
    DoorState() : open(0), opening(0), locked(0) { kind = KIND_DOOR; }
    uint8_t open;
    uint8_t opening;
    uint8_t locked;
};
