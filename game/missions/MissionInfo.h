#pragma once
// The mission being played: its stage, texts, difficulty with its multipliers, and one goal per
// medal (goal 0 is the main objective), filled from "kvorn/missions.xml" and "kvorn/difficulty.xml"
// (or the stage file's own KVORN/mission node) when a mission is set up. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "missions/MissionLogic.h"

class Actor;
class KvornMetaState;
class MissionMedals;
struct MissionMedal;

struct MissionDifficulty {
    int32_t index = 0;  // position in DIFFICULTIES, -1 when the node is missing
    std::string name;
    float enemy_hp_multiplier = 1.0f;
    float enemy_damage_multiplier = 1.0f;
    float enemy_move_speed_multiplier = 1.0f;
    float enemy_fire_rate_multiplier = 1.0f;
    float enemy_reaction_time_multiplier = 1.0f;
    float game_speed_multiplier = 1.0f;
    float credit_drop_multiplier = 1.0f;
};

struct MissionGoal {
    std::string text;
    std::string template_text;
    std::string description;
    MissionMedal* medal = nullptr;  // the medal catalogue's entry, not owned
    int32_t index = 0;
    bool achievable = true;
    bool completed = false;
    bool earned_before = false;
    float time_unreachable = 0.0f;
    float time_completed = 0.0f;
    // The number the live text was last built with ("{PARM0}"), so that it is rebuilt only on change.
    int32_t shown_parameter = INT32_MIN;
};

class MissionInfo {
public:
    // The progression state and the medal catalogue the goals are read against (not owned).
    MissionInfo(KvornMetaState* meta, MissionMedals* medals) : meta_(meta), medals_(medals) {}

    void Load(const char* map, const char* mission, int difficulty);
    // Back to the state of a new MissionInfo.
    void Reset();
    // Index 0: the main objective text when not empty, else goal 0's text.
    std::string GetMedalName(int index) const;
    bool IsMainObjectiveCompleted() const;
    bool IsSecretMission() const;
    void MarkSpawnIdKilled(const char* id);
    bool IsSpawnIdKilled(const char* id) const;
    void MarkLootIdLooted(const char* id);
    bool IsLootIdLooted(const char* id) const;
    void MarkDoorIdOpened(const char* colour);
    bool IsDoorIdOpened(const char* colour) const;
    // The actor is an elimination target (the run state keeps the list).
    bool IsTarget(const Actor* actor) const;

    // ---- Goals ----
    // Per-stage start: run state back to its start, statistics copied, goals achievable again.
    void ResetForStage();
    // The per-update goal pass (dt in seconds).
    void UpdateGoals(float dt);
    bool IsGoalAchievable(const MissionGoal& goal);
    bool IsGoalCompleted(const MissionGoal& goal);
    // Over every type name of the statistics' enemies at start, its count among the enemies killed.
    static int32_t CountKillsOfStartKinds(const LevelStatistics& statistics);

    // ---- Arrival, the mission clock, departure ----
    // The per-update pass (dt in seconds): ghost recording, departure, arrival, clocks, exits.
    void Update(float dt);
    // The two animations and the start of the departure (mission-flow).
    void UpdateArrival();
    void UpdateDeparture();
    void StartDeparture();
    // The attribute that overrides a medal's description in a mission: every "=", "/" and
    // backslash of the key becomes "_".
    static std::string OverrideAttribute(int difficulty, const char* key);

    std::string mission_id;
    std::string name;
    std::string description;
    std::string location;
    std::string timeline_event_after_completion;
    int32_t end_level_for_act = 0;
    std::string unlock_feature_after_completion;
    std::string main_objective_name;
    std::string main_objective_text;
    MissionDifficulty difficulty;
    std::vector<MissionGoal> goals;
    std::vector<const Actor*> targets;
    // The current run (targets, counters, clocks, opening, ghost).
    MissionRunState run;

private:
    // Goal 0's live text as the objective text (timers and kill counts).
    void UpdateObjectiveText();

    KvornMetaState* meta_;
    MissionMedals* medals_;
};

// The devices player 0 gets when fewer than two players take part: `cursor_kind` is the device
// kind of the current input cursor (-1 without one). Answers the assignment made: -1 for none,
// else the device code of ControlSettings::AssignDevices (0 keyboard and mouse, 1 gamepad, 2 touch)
// with the gamepad index in `pad`.
int SetupSinglePlayerInput(int players, int cursor_kind, int* pad);
// The same for the game as it stands: the game rules' player count and the device kind of the
// cursor that clicked last (-1 without one).
int SetupSinglePlayerInput();
