#pragma once
// The states of the placed charges, the area killer and the in-world screens, with the fields the
// logic-device and screen renderers read. The behaviours write them.
#include "actors/LogicComponent.h"

struct SQVM;
struct vq_bitmap_t;

class LogicExplosiveState : public LogicState {
public:
    LogicExplosiveState() { kind = KIND_LOGIC_EXPLOSIVE; }
    float countdown = 1.0f;    // seconds left of the burning fuse
    float armingDelay = 1.0f;  // the fuse given when armed
    uint8_t armed = 0;
    float damage = 100.0f;
    uint8_t ringVisible = 0;
    uint8_t selfDestruct = 0;
    // The stage step of its last update, and the step whose update it skips: armed during a step
    // before its own turn in it, the fuse burns from the next step on, as for a charge armed after
    // its turn (a charge stepping after the hero who triggers it would lose a step of its fuse).
    int32_t lastStep = -1;
    int32_t skipStep = -1;
};

// One pending strike: a countdown ring at its centre that explodes when the time left reaches 0.
struct AreaKillerStrike {
    float delay = 0.0f;     // the fuse, seconds
    float timeLeft = 0.0f;  // seconds
    float radius = 120.0f;
    float centre[3] = {0, 0, 0};
    float damage = 80.0f;
    float beepDelay = 0.0f;  // seconds into the fuse before the beep
    uint8_t beeped = 0;
};

class AreaKillerState : public LogicState {
public:
    AreaKillerState() { kind = KIND_AREA_KILLER; }
    nArray<AreaKillerStrike> strikes;  // pending, in creation order
    int32_t strikesPerPlayer = 6;      // pending strikes allowed per player
    float strikeInterval = 1.0f;       // seconds between waves
    float waveTimer = 0.0f;            // seconds since the last wave
    float attackTime = 5.0f;           // the last "attack" value: widens the scatter, counts down
    uint8_t continuousAttacks = 1;
    float strikeDamage = 80.0f;
};

class StorySequencePlayer;

// A screen is a logic component too (links and signal) but solid and destructible.
class ScreenState : public LogicState {
public:
    ScreenState() { kind = KIND_SCREEN; }
    ~ScreenState() override;
    vq_bitmap_t* bitmap = nullptr;
    vq_bitmap_t* secondBitmap = nullptr;
    float luminocity = 1.0f;
    // The screen's own script machine (key "script"), or null.
    SQVM* machine = nullptr;
    nString script;
    // The sequence shown (owned); it has no owner, so it sends the screen no commands.
    StorySequencePlayer* story = nullptr;
    uint8_t storyPaused = 0;  // paused by "game_paused"
};
