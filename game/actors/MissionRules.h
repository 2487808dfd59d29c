#pragma once
// What the combat code (actors, behaviours, the player) asks of the running mission: the mission
// rules (game_missions) install their table at start; tools and tests install their own
// (vqstage's HeadlessMissionRules, test doubles). A call with nothing installed is a wiring fault
// (stage/Wiring.h): reported once and nothing happens. Main thread.
#include <cstdint>

#include "actors/CombatServices.h"

class Actor;
struct vq_sound_t;

struct MissionRulesTable {
    bool (*IsCountedEnemy)(Actor* actor);
    void (*RecordActorDeath)(Actor* actor);
    void (*OnActorDied)(Actor* actor);
    // A container was opened: the mission remembers it as looted for a later visit.
    void (*OnLootableOpened)(Actor* lootable);
    // Ends the level, won or lost (developer keys and the stage screen's "Cheat").
    void (*FinishLevel)(bool success);
    // The mission's own drawing over the stage screen.
    void (*Draw)();
    // Marks every goal of the current mission completed (the stage screen's "Cheat").
    void (*CompleteAllGoals)();
    // A civilian reached its exit: counted as rescued when its "can_be_rescued" is true.
    void (*OnCivilianRescued)(Actor* civilian);
    // A hero used a charge of his special ability: the mission's special-use effects.
    void (*OnSpecialUsed)(Actor* hero);
    // What the parked vehicles read of the running mission (MissionLogic::VehicleMissionView).
    MissionLogic::VehicleMissionView (*GetVehicleMissionView)();
    // The players have arrived and the mission runs (the start sequence is over).
    bool (*HasMissionStarted)();
    // A message for the in-game notification feed (kind 0 good, 1 bad, 2 neutral; a stacking one
    // raises the count of the same newest message).
    void (*AddNotification)(int kind, const char* text, bool stacking);
    // The citizens' voice lines: list 0 "sfx/kvorn/citizen-rescue-1..3", list 1
    // "sfx/kvorn/citizen-stop-1..2"; the line is counter modulo the list's size. Null when not loaded.
    vq_sound_t* (*GetCitizenLine)(int list, uint32_t counter);
    // The car's doors: "sfx/car-door-open" or "sfx/car-door-close".
    vq_sound_t* (*GetCarDoorSound)(bool open);
};

namespace MissionRules {
// The table must outlive its installation; null removes it.
void Install(const MissionRulesTable* table);
const MissionRulesTable* Installed();

// Each call goes to the installed table's slot.
bool IsCountedEnemy(Actor* actor);
void RecordActorDeath(Actor* actor);
void OnActorDied(Actor* actor);
void OnLootableOpened(Actor* lootable);
void FinishLevel(bool success);
void Draw();
void CompleteAllGoals();
void OnCivilianRescued(Actor* civilian);
void OnSpecialUsed(Actor* hero);
MissionLogic::VehicleMissionView GetVehicleMissionView();
bool HasMissionStarted();
void AddNotification(int kind, const char* text, bool stacking);
vq_sound_t* GetCitizenLine(int list, uint32_t counter);
vq_sound_t* GetCarDoorSound(bool open);
}  // namespace MissionRules
