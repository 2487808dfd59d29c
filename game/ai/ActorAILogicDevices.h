#pragma once
// The logic devices a designer wires between stage objects: the area killer (timed strikes around
// the players), the relay (fires once enough different senders signalled), the watchdog (fires once
// every watched actor is dead), the timer and stopwatch, the logic explosive (a charge that explodes a
// second after its signal and passes the signal on) and the object remover (deletes its linked
// objects a tenth of a second after its signal). All keep a record derived from LogicState; the
// explosive's and the area killer's records are the renderer's (LogicDeviceStates.h).
#include "actors/LogicDeviceStates.h"

class ActorType;

// What the devices do to the world, told to a watcher (the stage tool's trace, tests): each blast
// (position, radius, damage), each particle effect, each sound (name, position, kind) and each object
// a remover deletes (before it goes). Null members and a null watcher are skipped.
struct LogicDeviceWatcher {
    void (*blast)(Actor* source, const float at[3], float radius, float damage);
    void (*effect)(Actor* source, const char* name, const float at[3]);
    void (*sound)(Actor* source, const char* name, const float at[3], int kind);
    void (*removed)(Actor* source, StageObject* object);
};
void SetLogicDeviceWatcher(const LogicDeviceWatcher* watcher);
// The watcher set, or null: other behaviours (containers, machines) tell it of their effects and
// sounds as well.
const LogicDeviceWatcher* GetLogicDeviceWatcher();

class RelayState : public LogicState {
public:
    nArray<int32_t> received;  // values of the "hack"s heard since the relay last fired
    int32_t required = 1;      // distinct values needed to fire
};

class WatchDogState : public LogicState {
public:
    nArray<ActorHandle> watched;
    uint8_t fired = 0;  // the signal went out for the current set
    uint8_t scanOnHack = 0;
    ActorType* scanType = nullptr;  // what a scan collects; null scans nothing
};

class TimerState : public LogicState {
public:
    TimerState() { active = 0; }
    uint8_t looping = 0;
    uint8_t canBeStopped = 0;
    float timeLeft = 0.0f;
    float preCountdown = 0.0f;
    float countdown = 5.0f;
};

class StopwatchState : public LogicState {
public:
    StopwatchState() { active = 0; }
    float elapsed = 0.0f;
    float targetTime = 10.0f;
    float startValue = 0.0f;  // the value of the first "hack" ever heard
    uint8_t startValueKnown = 0;
    uint8_t signalled = 0;
};

class LogicObjectRemoverState : public LogicState {
public:
    float delayLeft = 0.1f;
    float delay = 0.1f;
    uint8_t armed = 0;
    nArray<StageObjectHandle> objects;
};

class ActorAIAreaKiller : public ActorAILogicComponent {
public:
    ActorAIAreaKiller() : ActorAILogicComponent("AreaKiller") {}
    static AreaKillerState* StateOf(Actor* actor);
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    // Adds 1 to 3 strikes around random living players (fewer when the pending limit is near).
    void LaunchWave(Actor* actor);
};

class ActorAIRelay : public ActorAILogicComponent {
public:
    ActorAIRelay() : ActorAILogicComponent("Relay") {}
    static RelayState* StateOf(Actor* actor);
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
};

class ActorAIWatchdog : public ActorAILogicComponent {
public:
    ActorAIWatchdog() : ActorAILogicComponent("Watchdog") {}
    static WatchDogState* StateOf(Actor* actor);
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
};

class ActorAITimer : public ActorAILogicComponent {
public:
    ActorAITimer() : ActorAILogicComponent("Timer") {}
    static TimerState* StateOf(Actor* actor);
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
};

class ActorAIStopwatch : public ActorAILogicComponent {
public:
    ActorAIStopwatch() : ActorAILogicComponent("Stopwatch") {}
    static StopwatchState* StateOf(Actor* actor);
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
};

class ActorAILogicExplosive : public ActorAILogicComponent {
public:
    ActorAILogicExplosive() : ActorAILogicComponent("LogicExplosive") {}
    static LogicExplosiveState* StateOf(Actor* actor);
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
};

class ActorAILogicObjectRemover : public ActorAILogicComponent {
public:
    ActorAILogicObjectRemover() : ActorAILogicComponent("LogicObjectRemover") {}
    static LogicObjectRemoverState* StateOf(Actor* actor);
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
};
