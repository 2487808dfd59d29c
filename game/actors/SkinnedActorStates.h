#pragma once
// The states of the particular skinned actors (spiders, police cars, turrets, lootables,
// generators, birds, cryocasks, kamikaze robots, drones, shooter mines) with the fields their
// renderers read and advance. The behaviours write them; initial values are the constructors'.
#include "actors/CindervaleAIState.h"

class Actor;
class ActorType;

class SpiderState : public CindervaleAIState {
public:
    SpiderState() { kind = KIND_SPIDER; }
    float legsAngle = 0.0f;      // radians: the heading the body (legs) faces
    float reverseOffset = 0.0f;  // 0 or pi: the Spiderbot walks backwards while it is pi
    uint8_t walking = 0;         // the action wants the legs to move
    float meleeTime = 0.0f;      // the attack animation's time
    float walkPhase = 0.0f;
    float walkWeight = 0.0f;
    float meleeWeight = 0.0f;
    float meleeSpeed = 1.5f;  // rate of the attack clock and of the attack animation
    DamagePulseAttack pulse;
    // The actions' second timer beside the actor's action timer; cleared by every Begin and Resume.
    float actionTimerB = 0.0f;
};

// The car's animation state: nothing of its own; the renderer poses the doors from the opening.
class PoliceCarAnimationState : public CindervaleAnimationState {};

class PoliceCarState : public CindervaleAIState {
public:
    PoliceCarState() {
        kind = KIND_POLICE_CAR;
        animationState = new PoliceCarAnimationState();
    }
    uint8_t doorsWantedOpen = 0;  // decided each step
    float doorOpening = 0.0f;     // 0 shut .. 1 open, moving towards the wanted state at 2 per second
    // Cleared the first time no player is near; a mission with open goals then keeps the doors shut.
    uint8_t waitingForFirstApproach = 1;
};

// The pop-up turret ("AutoTurret"). Its links live in the base's linked lists.
class AutoTurretState : public CindervaleAIState {
public:
    AutoTurretState() { kind = KIND_AUTO_TURRET; }
    uint8_t open = 0;                 // the shell is open
    float openTime = 0.0f;            // seconds, up to the walk-forward length
    uint8_t laserOn = 0;              // the sight is drawn (unless stunned)
    float laserStart[3] = {0, 0, 0};  // the muzzle when the sight was last laid
    float laserEnd[3] = {0, 0, 0};    // the far end: start + aggro radius along the facing
    float laserHit[3] = {0, 0, 0};    // where the drawn sight ends
    float restAngle = 0.0f;           // the sweep's current end, radians
    uint8_t linksTriggered = 0;
    uint8_t seesTarget = 0;
    float lastTargetAngle = 0.0f;
    float hackTime = 2.0f;  // seconds a hack takes at speed 1
    uint8_t hacking = 0;
    ActorHandle hacker;
    float hackProgress = 0.0f;  // 0..1, mirrored into the actor's action timer for the overlay
    // The sight and reaction clocks; action Begin and Resume leave the sight clock alone.
    float sightTimer = 0.0f;
    float reactionTimer = 0.0f;
    float targetMemory = 0.0f;
};

// A container, cash machine, autodoc, upgrade station or unlock box. Its linked actors live in the
// base's linked list; the state owns its LootableAnimationState.
class LootableState : public CindervaleAIState {
public:
    LootableState();
    // The container was used: opened, refused or emptied.
    uint8_t looted = 0;
    // The player working the container, and where it stood when it started.
    ActorHandle user;
    float userPosition[2] = {0.0f, 0.0f};
    // No use is in progress.
    uint8_t closing = 1;
    float progress = 0.0f;       // seconds of a cash machine's payout; the game's overlay draws it
    uint32_t soundChannel = 0;   // the container's current sound, 0 = none
    uint8_t unlimitedUse = 0;    // read by the loot manager, the interactions and the tips
    float waveTimer = 0.0f;      // seconds to an unlock box's next wave
    float glowFadeTimer = 0.0f;  // seconds since a used container started to fade
};

class LootableAnimationState : public CindervaleAnimationState {
public:
    // The opening animation's time once looted.
    float lootedTime = 0.0f;
    float idleTime = 0.0f;
    float openTime = 0.0f;
    // 10000 from game start: a fresh container shows its closed pose.
    float closeTime = 0.0f;
    // Raised when the container opens (an upgrade station handing out its point).
    uint8_t reaction = 0;
    float reactionTime = 0.0f;
};

// The enemy generator's record. `gateTime` is the time into the running opening or closing
// animation (the renderer advances it).
class GeneratorState : public CindervaleAIState {
public:
    GeneratorState() { kind = KIND_GENERATOR; }
    uint8_t opening = 0;
    uint8_t closing = 0;
    float gateTime = 0.0f;
    uint8_t active = 1;
    float spawn_timer = 0.0f;
    float spawn_interval = 10.0f;
    int32_t max_living_spawns = 5;
    int32_t max_spawns_total = 20;
    int32_t living_spawns = 0;
    int32_t total_spawns = 0;
    ActorType* spawn_type = nullptr;
    float open_lead_time = 1.0f;
    uint8_t is_wall_hatch = 0;
    uint8_t invisible = 0;
    nArray<float> waypoints;  // x, y pairs
    uint8_t force_spawning_when_invisible = 0;
    uint8_t force_chase = 0;
    ActorHandle last_spawn;
};

// The bird's animation state: nothing of its own; the renderer reads the bird's state.
class BirdAnimationState : public CindervaleAnimationState {};

class BirdState : public CindervaleAIState {
public:
    BirdState() {
        kind = KIND_BIRD;
        animationState = new BirdAnimationState();
    }
    uint8_t flyAway = 0;
    float flyTime = 0.0f;  // below 0 while the take-off waits
    float idleTime = 0.0f;
    float flapTime = 0.0f;
    int32_t idleIndex = 0;
    float hopTimer = 0.0f;  // seconds to the next random turn on the ground
};

class CryocaskState : public CindervaleAIState {
public:
    CryocaskState() { kind = KIND_CRYOCASK; }
    ActorHandle occupant;   // the sleeper, cleared once released
    float wakeTime = 0.0f;  // seconds since the exit began; negative while it waits
    uint8_t exitStarted = 0;
    uint8_t autoWake = 0;  // noise wakes the sleeper
    float noise = 0.0f;    // loudness heard, fading by 0.25 a second
};

class KamikazeAnimationState : public CindervaleAnimationState {
public:
    float baseHeight = 0.0f;  // where the climb starts, z
    float height = 0.0f;      // the flying height, z: negative above the floor
    uint8_t rising = 0;       // hovering (waiting or climbing): the idle loop plays
    float rendererValue = 0.0f;
};

class DroneAnimationState : public CindervaleAnimationState {
public:
    float baseHeight = 0.0f;  // the flying height, z: negative above the floor
    uint8_t hover = 0;        // flying: the renderer floats the model about the flying height
    float hoverTime = 0.0f;
    float spinnerAngle = 0.0f;  // radians
};

class ShooterMineState : public CindervaleAIState {
public:
    ShooterMineState() { kind = KIND_SHOOTER_MINE; }
    ActorHandle turret;  // the turret living in this base
    // The lid is open, and its progress (the rise progress while rising; 10000 once the turret is
    // destroyed).
    uint8_t raised = 0;
    float animationTime = 1.0f;
};

// The animation states an AI state owns, or null when it owns none of that class.
LootableAnimationState* AsLootableAnimationState(ActorAIState* state);
KamikazeAnimationState* AsKamikazeAnimationState(ActorAIState* state);
DroneAnimationState* AsDroneAnimationState(ActorAIState* state);
