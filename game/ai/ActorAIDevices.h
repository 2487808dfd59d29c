#pragma once
// Things that stand still and can be destroyed or hacked. "DamageableObstacle": barrels, tanks and
// generators that arm a self-destruct countdown with a warning sound below a health threshold (or
// when hacked) and then blow up; the bio tank can be disarmed. "HackingDevice": consoles,
// terminals, buttons and power cells a player hacks by using them; a finished hack sends "hack" to
// the linked actors, triggers the linked sound sources and tells the stage script and the mission.
#include <cstdint>

#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleAIState.h"

class CindervaleActorAttributesData;

class DamageableObstacleState : public CindervaleAIState {
public:
    DamageableObstacleState() { kind = KIND_DAMAGEABLE_OBSTACLE; }
    static DamageableObstacleState* Of(Actor* actor);
    // The actor's own attribute record (read every step), or null.
    CindervaleActorAttributesData* attributes = nullptr;
    float selfDestructTimer = 0.0f;  // seconds left once armed
    int32_t blowChannel = 0;         // the warning sound's channel, 0 = none
    float lastPosition[3] = {0.0f, 0.0f, 0.0f};
};

class HackingDeviceState : public DamageableObstacleState {
public:
    HackingDeviceState() { kind = KIND_HACKING_DEVICE; }
    static HackingDeviceState* Of(Actor* actor);
    float hackTime = 1.0f;  // seconds a full hack takes at speed 1
    uint8_t hacking = 0;
    ActorHandle hacker;
};

class ActorAIDamageableObstacle : public CindervaleActorAI {
public:
    ActorAIDamageableObstacle() : ActorAIDamageableObstacle("DamageableObstacle") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnBeforeDelete(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    void OnHackSignal(Actor* actor, Actor* sender, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;

    static constexpr uint32_t kFlags = 0x8012;
    static const int kHackDamageKind = 12;
    static constexpr const char* kBiotank = "actors/biotank.xml";

    // The health below which the obstacle is armed (threshold x maximum health).
    static float Threshold(Actor* actor);
    static void StopBlowSound(Actor* actor);
    // At game start: a maximum health or health that is not a positive number becomes 1, and a
    // threshold not above 1 (a hit's health of 1 would not arm it) is reported; each for the device.
    void CheckHealth(Actor* actor);

protected:
    explicit ActorAIDamageableObstacle(const char* name) : CindervaleActorAI(name) {}
};

class ActorAIHackingDevice : public ActorAIDamageableObstacle {
public:
    ActorAIHackingDevice() : ActorAIDamageableObstacle("HackingDevice") {}
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;

    enum InteractionType { kConsole = 2, kTerminal = 5, kButton = 6, kPowercell = 9, kNone = 19 };

    static void SendHackToLinkedObjects(Actor* actor);
    static void FinishHacking(Actor* actor);
    // The "hack_time" parameter as used: not finite gives the default, below 0.01 gives 0.01.
    static float HackTimeFor(Actor* actor);
};
