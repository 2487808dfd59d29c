#pragma once
// The pop-up gun turret ("AutoTurret"): closed it sweeps a laser sight over a 120-degree arc and
// takes projectile damage only from behind; a hostile actor in the sight or the timed scan opens
// it, it tracks and shoots until the target is gone and closes again. A player hacks it by
// holding use; a finished hack turns it to the players' side. "hack" switches it off and on.
#include "actors/CindervaleActorAI.h"

class Actor;

class AutoTurretWaitAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Wait"; }
};

class AutoTurretOpenAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Open"; }
};

class AutoTurretAttackAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Attack"; }
};

class AutoTurretCloseAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Close"; }
};

class ActorAIAutoTurret : public CindervaleActorAI {
public:
    ActorAIAutoTurret();

    void PreloadAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;
    // A hero's "use" action event delivered to the turret starts a hack as its use does.
    void OnAction(Actor* actor, ActorActionEvent* event, float dt) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    // The hacker (a living player) turns the turret to the players' side.
    virtual void FinishHacking(Actor* actor);

    // The sight from the muzzle along the facing for the aggro radius; the actor it hit, if any.
    static Actor* LaySight(Actor* actor);
    // The sweep between body angle +- pi/3 at the given fraction of the turn rate (slowed near
    // the ends when slowed is set).
    static void Sweep(Actor* actor, bool slowed, float dt);
    // The turret's prototype, or null for an actor on another AI.
    static ActorAIAutoTurret* Of(Actor* actor);

    AutoTurretWaitAction wait_action;
    AutoTurretOpenAction open_action;
    AutoTurretAttackAction attack_action;
    AutoTurretCloseAction close_action;
};

// Shared by the turrets: the first shot's signal to the linked actors ("hack" with the sender's
// serial number) and sound sources ("TriggerStart"), each once; links to the actor itself are
// dropped when the links are read.
void TriggerTurretLinks(Actor* actor);
void DropSelfLinks(Actor* actor);
