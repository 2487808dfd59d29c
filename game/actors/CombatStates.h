#pragma once
// The states of the fire and gas actors and of doors, with the fields the shared combat AI, the
// fire trails and the pathfinding edge test read. The fire, gas and door behaviours fill them.
#include "actors/CindervaleAIState.h"

class ParticleEffect;
struct vq_sound_t;

class FireState : public CindervaleAIState {
public:
    FireState() : lifetime(0.0f), delay(0.0f) { kind = KIND_FIRE; }
    // Seconds, from the type's "max_time_alive"; the renderer stops spawning 0.2 s before it.
    float lifetime;
    // Seconds of age before the renderer spawns: fire trails set 0.25 x the fire's share of the
    // trail's radius, so that the flames run outwards.
    float delay;
    // The renderer's spawn countdown (seconds; only the renderer changes it) and the effect it
    // spawns (gas or fire, chosen at game start).
    float spawnCountdown = 0.0f;
    ParticleEffect* effect = nullptr;
    // Poisonous gas (the type's display name is "Gas") rather than fire.
    uint8_t gas = 0;
};

// A sliding door's record. `open` is the target of the movement; `opening` (the amount is above 0)
// and `locked` (a lock or a players-only rule still holds) are kept up to date for the pathfinder's
// edge test.
class DoorState : public CindervaleAIState {
public:
    DoorState() : open(0), opening(0), locked(0) { kind = KIND_DOOR; }
    uint8_t open;
    uint8_t opening;
    uint8_t locked;
    uint8_t pathfinding_dirty = 0;  // refresh the pathfinder when the movement reaches its end
    uint8_t open_for_good = 0;      // a key was used
    uint8_t unlocked = 0;           // players opened it: from then on everyone may
    uint8_t unlocked_seen = 0;      // last `unlocked` reported to the pathfinder
    uint8_t is_master = 1;          // false for the follower wing of a double door
    ActorHandle partner;
    nArray<ActorHandle> attached_walls;
    uint8_t has_attached_walls = 0;
    uint8_t player_required = 0;
    uint8_t one_way = 0;
    int32_t one_way_side = 0;  // +1 or -1 once a player approached; 0 while unset
    uint8_t stay_awake = 1;
    int32_t num_keys = 1;
    // The channel of the last door sound and that sound: the channel counts only while it still
    // plays it (channels are reused).
    int32_t channel = 0;
    vq_sound_t* channel_sound = nullptr;
    float amount = 0.0f;  // open amount 0..1
    // The placed (closed) position and heading.
    float home[3] = {0.0f, 0.0f, 0.0f};
    float home_angle = 0.0f;
};
