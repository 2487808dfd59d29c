#pragma once
// The mission rules of the stage: the run state of the current mission (kept in the current
// MissionInfo as `run`), the preparation of the stage from the records of earlier runs, the
// targets, deaths and the end of a mission, the opening and the entry choice, and the notification
// feed they write. The framework and the combat code reach the operations below through the tables
// the mission rules install (framework/MissionHooks.h, actors/MissionRules.h). Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/ActorAI.h"
#include "actors/CombatServices.h"
#include "core/nArray.h"
#include "core/vq_types.h"
#include "framework/GameRulesCalls.h"
#include "missions/GhostTrail.h"
#include "missions/MissionTutorial.h"
#include "stage/StageObject.h"

class Actor;
class Stage;
class StageObject;
class UIComp;
struct vq_event_t;

// The state of one run of the mission. `MissionInfo::ResetForStage` puts every field back to its
// start value before each run.
struct MissionRunState {
    // Book of the mission (targets, deaths, end).
    bool finished = false;
    ActorHandleList rescue_targets;
    ActorHandleList elimination_targets;
    ActorHandleList hack_targets;
    ActorHandleList defuse_targets;
    ActorHandleList collect_targets;
    int32_t enemies_present = 0;
    int32_t enemies_killed = 0;
    int32_t civilians_to_rescue = 0;
    int32_t civilians_rescued = 0;
    int32_t rescuable_civilians_lost = 0;
    int32_t civilians_killed = 0;
    int32_t property_destroyed = 0;
    int32_t bombs_exploded = 0;
    int32_t devices_hacked = 0;
    int32_t hack_targets_total = 0;
    int32_t lootables_destroyed = 0;
    ActorHandleList entry_vehicles;          // actors named "entry_vehicle"
    nArray<StageObject*> mission_exits;      // markers named "mission_exit" (each has its radius)
    nArray<StageObjectHandle> entry_points;  // markers "entry_point" and "player_1"
    StageObjectHandle chosen_entry_point;
    bool entry_chosen = false;      // at most one entry point: nothing to choose
    int32_t start_camera_time = 0;  // ms, 0 without a start camera
    float intro_time_left = 3.0f;   // s, counts down to the touchdown
    int32_t elapsed_time = 0;       // ms, the mission clock
    // A mission ends once per run: FinishLevel's second call reports and returns.
    bool finish_called = false;

    // Arrival and departure.
    int32_t start_camera_clock = 0;  // ms, capped at start_camera_time
    bool intro_done = false;
    bool arrived = false;
    bool landing_sound_started = false;
    bool leaving = false;
    float leave_timer = 0.0f;           // s, at most 60
    float entry_choice_time = 0.0f;     // s
    int32_t landing_sound_channel = 0;  // 0: none

    // Opening and entry choice.
    bool coop_refused = false;

    // Goals.
    bool main_objective_completed = false;  // the mission was won
    LevelStatistics statistics;             // copy refreshed by every UpdateGoals

    // The training steps of the mission (none for most); their end opens the exits.
    MissionTutorial tutorial;

    // Ghost trail of this run and the ghost of the earlier one.
    GhostRecorder ghost_recorder;
    GhostPlayer ghost_player;

    // Back to the start values (target lists emptied, counters 0, clocks reset, intro 3.0 s).
    void Reset();
};

// The in-game notification feed the mission rules write (drawn by the HUD once it exists; until then
// the entries are kept here and the drawing reports once).
namespace MissionFeed {
enum Kind { GOOD = 0, BAD = 1, NEUTRAL = 2 };
struct Entry {
    int32_t kind;
    std::string text;
    int32_t count;     // repeats of a counted text raise the newest entry's count
    float delay;       // seconds before it shows
    float extra_time;  // seconds added to its display
};
void Add(int kind, const char* text, bool counted, float delay);
// Lengthens the newest entry's display.
void ExtendNewest(float seconds);
void Clear();
const std::vector<Entry>& Entries();
// The HUD's feed, which shows the entries: every add, extension and clear is passed on, and the
// stage screen's components are offered to its draw first. Null: none (the entries are only kept).
struct Sink {
    // Loads the feed's font, sounds and texts (the game's start-up, from the loading thread).
    void (*load)();
    void (*add)(int kind, const char* text, bool counted, float delay);
    void (*extend_newest)(float seconds);
    void (*clear)();
    bool (*draw)(UIComp* component);
};
void SetSink(const Sink* sink);
const Sink* InstalledSink();
bool DrawThroughSink(UIComp* component);
// The sink's load; false (nothing loaded) without a sink.
bool LoadSink();
}  // namespace MissionFeed

namespace MissionLogic {
// Links the mission rules into the program (KvornGame::Install calls it).
void Install();

// ---- Stage preparation and persistency ----
void PrepareStage(Stage* stage);
// Deletes the object when the current difficulty is outside its required_difficulty ..
// highest_allowed_difficulty range; answers whether it was kept.
bool FilterByDifficulty(Stage* stage, StageObject* object);
// Appends the dying permanent actor's persistent number to STAGE_PERSISTENCY (absent numbers only).
void RecordPermanentDeath(Actor* actor);
// Records the door colour as opened for good at this mission and difficulty and opens the door.
void MarkDoorPermaOpened(Actor* door, int colour, Actor* user);
// Records the lootable's object name as looted.
void OnLootableOpened(Actor* lootable);
// Key colour number of an actor type's custom `color` ("red" 1 .. "collectible" 7, else 0) and the
// record's name of a colour number ("RED" .. "COLLECTIBLE", else "NONE").
int ColourNumber(const char* colour);
const char* ColourName(int colour);
// Parses a killed-object list ("12,40"): entries that are not numbers read as 0; at most
// kMaxPersistentEntries entries are read.
enum { kMaxPersistentEntries = 65536 };
std::vector<int32_t> ParsePersistentList(const char* text);

// What the preparation asks of the door and lootable behaviours: open a door for good (its opened
// and stay-open state), show a lootable as already emptied. The stand-ins set the door state's open
// flag; the lootable behaviour marks the container looted (`ActorAILootable::SetAlreadyLooted`).
// Tests install fakes of their own.
struct ActorHooks {
    void (*open_door_for_good)(Actor* door);
    void (*show_lootable_emptied)(Actor* lootable);
};
const ActorHooks& GetActorHooks();
// Null puts the stand-ins back.
void SetActorHooks(const ActorHooks* hooks);

// The clock and calendar PrepareStage reads: Unix seconds, and the local date of those seconds
// (weekday 1 is Monday). Null puts the engine's back (tests fix them).
typedef int64_t (*ClockSource)();
typedef vq_datetime_t (*CalendarSource)(int64_t seconds);
void SetClock(ClockSource clock, CalendarSource calendar);
int64_t Now();
vq_datetime_t LocalDate(int64_t seconds);

// ---- Ghost trail ----
// The end of a run (FinishLevel's second step): a recorded trail longer than 1.5 s becomes the
// mission's ghost (a copy, KvornGame::SetMissionGhost) and the ghost player stops. Answers whether
// it was kept.
bool KeepRunGhost();
// The earlier run's ghost over the stage (the framework's world overlay).
void DrawGhost(Stage* stage);
// Every goal of the current mission completed, none failed (the stage screen's "Cheat").
void CompleteAllGoals();

// ---- Targets, deaths and the end of a mission (mission-flow) ----
// (The framework reaches these through MissionHooks (framework/MissionHooks.h), the combat code
// through MissionRules (actors/MissionRules.h); the mission rules install both.)
void SetupMissionTargets(Stage* stage);
void Update(float seconds);
void EndLevelLost();
bool IsPropsTintFlagSet();
bool IsCountedEnemy(Actor* actor);
void RecordActorDeath(Actor* actor);
void OnActorDied(Actor* actor);
void FinishLevel(bool success);
void Draw();
void OnSpecialUsed(Actor* hero);
MissionLogic::VehicleMissionView GetVehicleMissionView();
vq_sound_t* GetCitizenLine(int list, uint32_t counter);
vq_sound_t* GetCarDoorSound(bool open);
bool HasMissionStarted();
void AddNotification(int kind, const char* text, bool stacking);
void OnActorBorn(Actor* actor);
void OnTargetCompleted(Actor* target);
void OnCollectTargetUsed(Actor* actor);
// Whether a level exit (a "jump_to_mission" marker) may lead into the stage: a secret mission of the
// catalogue, its map SECRETS. Stage data names anything; nothing else opens.
bool IsSecretLevel(const char* stage);
bool IsMainObjectiveCompleted();
void OnCivilianRescued(Actor* civilian);
void OnAbilityUsed(Actor* hero);
void MarkSecretFound(const char* path);
void CountMissionResult(bool won);
void OnAllPlayersDied();
// Damage kind 6 to every actor within the radius not behind walls or doors; sound, shake, effect.
void ExplodeAt(const float position[3], float radius, float damage);

// ---- Opening, entry choice and goal panel (mission-flow) ----
bool OnUIComponentDraw(UIComp* component);
bool OnInputEvent(const vq_event_t* event);
void DrawOpening();
void CycleEntryPoint(int step);
}  // namespace MissionLogic

// ---- The game rules' parts of these ----
namespace KvornGame {
// Whether the Unix time lies within 1.5 days of a full moon.
bool IsFullMoon(int64_t unix_time);
// Opening and entry (mission-flow).
bool CanCoopPlayerJoin();
}  // namespace KvornGame

// The game layer's per-update goal tracking: Advance runs the current mission's UpdateGoals.
namespace MissionObjectiveTracking {
void Advance(float seconds);
}  // namespace MissionObjectiveTracking

// The metagame state's answers the game rules need beyond the program's progression table.
namespace MetaStateCalls {
// The number of medals the missions offer over all difficulties.
int GetMedalsAvailable();
bool IsCollectibleFound(const char* id);
void SetCollectibleFound(const char* id);
}  // namespace MetaStateCalls
