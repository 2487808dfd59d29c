#pragma once
// Small scenery and test props: the training dummy ("Dummy", damage per second over a series of
// hits while "show_fps" is on), the display case ("DisplayCase", two editor parameters), the table
// ("Table", random bottles and cans at game start), the airship ("AirShip", destroys itself at the
// end of its range) and the hologram ("Hologram", turns while "is_spinning").
#include <cstdint>

#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "ai/ActorAIObstacle.h"
#include "core/nString.h"

class DummyState : public CindervaleAIState {
public:
    float total = 0.0f;
    float seriesTime = 0.0f;
    float reportTimer = 0.0f;  // below -0.5: no series running
    int32_t hits = 0;
    static DummyState* Of(Actor* actor);
};

class DisplayCaseState : public CindervaleAIState {
public:
    nString text;
    int32_t values[2] = {0, 0};
    static DisplayCaseState* Of(Actor* actor);
};

class TableState : public CindervaleAIState {
public:
    uint8_t hasBottles = 0;
    int32_t maxBottles = 5;
    uint8_t bottlesPlaced = 0;
    static TableState* Of(Actor* actor);
};

class AirshipState : public CindervaleAIState {
public:
    static AirshipState* Of(Actor* actor);
};

class ActorAIDummy : public CindervaleActorAI {
public:
    ActorAIDummy() : CindervaleActorAI("Dummy") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) override;

    static const uint32_t kFlags = 0x8094;
    static constexpr float kReportWait = 4.5f;
};

class ActorAIDisplayCase : public ActorAI {
public:
    ActorAIDisplayCase() : ActorAI("DisplayCase") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor*) override {}
    void OnUsedByActor(Actor*, Actor*) override {}

    static const uint32_t kFlags = 0x12;
};

// A table refreshes its surroundings when it goes, as an obstacle does.
class ActorAITable : public ActorAIObstacle {
public:
    ActorAITable() : ActorAIObstacle("Table") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;

    // Places up to the table's maximum of bottles and cans on its model's top; the number placed.
    static int PlaceBottles(Actor* table, int attempts);
    // The same within given world bounds (minimum x, y, z; maximum x, y, z).
    static int PlaceBottlesWithin(Actor* table, const float lo[3], const float hi[3], int attempts);

    static const uint32_t kFlags = 0x8012;
    static const int kMaxBottles = 64;
    static constexpr float kSpacing = 15.0f;
};

class ActorAIAirship : public ActorAI {
public:
    ActorAIAirship() : ActorAI("AirShip") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor*) override {}
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnAction(Actor* actor, ActorActionEvent* event, float dt) override;
    bool ShouldStayAwake(Actor*, float) override { return true; }
};

class ActorAIHologram : public ActorAI {
public:
    ActorAIHologram() : ActorAI("Hologram") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor*) override {}
    void Update(Actor* actor, ActorControls* controls, float dt) override;

    static constexpr float kTurnRate = 0.3f;  // radians per second
};
