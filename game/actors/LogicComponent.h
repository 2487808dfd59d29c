#pragma once
// Logic components: invisible actors a designer places to wire game events together (timers,
// relays, observers, area killers ...). Each links to other stage objects through its stage-object
// reference key values and "signals" them: linked actors get the command "hack", linked sound
// sources "TriggerStart", linked markers their "allow_entry" set. The devices derive from
// ActorAILogicComponent and call these shared operations from their own hooks.
#include "actors/CindervaleAIState.h"

class LogicState : public CindervaleAIState {
public:
    LogicState();
    // The linked actors are the inherited `linkedActors`; sound sources and markers go here.
    nArray<StageObjectHandle> linkedObjects;
    int32_t signalsSent;
    nArray<float> pendingSignals;  // seconds left before each delayed signal
    nString statusText;
    uint8_t drawInGame;
    uint8_t oneTimer;
    uint8_t active;
    uint8_t started;
    // What the device's renderer reads: the area killer draws its strikes instead of the device,
    // the logic explosive its countdown ring; the radius widens the view test and sizes the ring.
    uint8_t strikeMarkers = 0;
    uint8_t countdownRing = 0;
    float radius = 0.0f;
    // The devices whose signals led to this one's within the last step (their serials and the step
    // each was heard): a signal going back to one of them has come round a cycle.
    struct HeardOrigin {
        int32_t serial;
        int32_t step;
    };
    nArray<HeardOrigin> heardOrigins;
    // The senders whose signals coming round to this device were reported (one report per cycle).
    nArray<int32_t> cyclesReported;
};

class ActorAILogicComponent : public ActorAI {
public:
    explicit ActorAILogicComponent(const char* name) : ActorAI(name) {}

    // The actor's logic state, or null when it has none.
    static LogicState* GetState(Actor* actor);

    // From CreateState: static, indestructible, on the ground and awake; declares the BOOLEAN
    // parameters "draw_in_game" and "is_one_timer" (false) unless the actor has them.
    void DeclareCommonParameters(Actor* actor);
    // From OnGameStart: the two parameters and the links (live referenced actors, sound sources
    // and markers; other kinds are not linked).
    void ReadCommonParameters(Actor* actor);
    // From Update: counts the delayed signals down, sending those that expire (last added first).
    void UpdateSignals(Actor* actor, float dt);
    // Signals every live link; a one-timer signals once. A value of 0 sends the sender's serial. A
    // signal that would come back within one step to a device whose own signal led to it (a cycle of
    // devices linked to each other) is dropped, reported once per cycle.
    void SendSignal(Actor* actor, float value);
    // Appends a delayed signal.
    void AddDelayedSignal(Actor* actor, float seconds);
    // Told of every command a signal sends (the stage tool's trace): the sender, the receiving object
    // and the command's name and value. Null: none.
    typedef void (*SignalWatcher)(Actor* sender, StageObject* target, const char* name, const char* value);
    static void SetSignalWatcher(SignalWatcher watcher);
    // Tells the watcher (when set) of a command another sender gives (a container hacking its links,
    // a cash machine answering its user), so that the trace shows every command of the stage.
    static void TellSignalWatcher(Actor* sender, StageObject* target, const char* name, const char* value);

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override { ReadCommonParameters(actor); }
    void Update(Actor* actor, ActorControls* controls, float dt) override { UpdateSignals(actor, dt); }
    // Logic components keep running while nobody sees them.
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }
};
