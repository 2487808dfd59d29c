#pragma once
// The enemy generator ("EnemyGenerator"): a hatch in a wall, a humanoid spawner or an invisible
// spawn point that keeps producing enemies of one type: one every interval while fewer than a limit
// are alive, up to a total over the level. Each spawn grows from 5% scale, is sent patrolling or
// chasing and reports "spawn_died" so it can be replaced. A visible generator opens with a sound
// before each spawn; an invisible one holds back while its spot is on screen. "hack" toggles it.
#include "actors/CindervaleActorAI.h"

class GeneratorState;

class ActorAIEnemyGenerator : public CindervaleActorAI {
public:
    ActorAIEnemyGenerator() : CindervaleActorAI("EnemyGenerator") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }
    void GetAimPoint(Actor* actor, float out[3]) override;

    static const uint32_t kFlags = 0x12;
    static constexpr const char* kDefaultSpawn = "actors/enemy-mini-spider.xml";
    static constexpr const char* kWallHatch = "actors/wall-hatch.xml";
    static const int kMaxWaypoints = 100;

private:
    void Spawn(Actor* actor, GeneratorState* s);
};
