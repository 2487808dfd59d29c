#pragma once
// ScreenDeveloper ("Developer"): the developer's actions: loading every mission in turn (endlessly,
// or one pass for the automatic tests) with actor counts per stage, the table of unlockable items
// written to "user://unlocks.csv" (never into the game's data), the automatic player's switch, the
// enhancement list, jumps to timeline events and deleting the first profile. Only in developer
// mode: elsewhere it closes itself on entering. Main thread.
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/Screen.h"

class DMDatabase;

class ScreenDeveloper : public Screen {
public:
    struct UnlockEntry {
        std::string id;
        std::string category;
        int32_t medals = 0;
        int32_t cost = -1;
        int32_t upgrade_levels = 0;
        int32_t upgrade_cost = 0;
    };

    // What the simulation asks of the game; tests replace them (null: the game's).
    struct Hooks {
        // Prepares the mission as a player's start would (progress, items, input, level state).
        void (*setup_mission)(const char* array_id, const char* mission_id, const char* difficulty);
        // Queues the stage's loading; the stage-loaded flag is set when it is done.
        void (*queue_stage)(const char* stage);
        // The loaded stage's name, actor count and whether it has the "entry_point" marker.
        bool (*stage_info)(std::string* name, int* actors, bool* has_entry_point);
        void (*run_automatic_tests)();
        bool (*stage_loaded)();
        void (*set_stage_loaded)(bool loaded);
    };

    static const char* const kUnlocksFile;

    ScreenDeveloper();
    ~ScreenDeveloper() override;

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    bool OnClick(UIComp* comp, int) override;

    void GenerateStatistics();
    void CollectUnlockables(const char* file, const char* array_id);
    void SortByMedalRequirement();
    bool WriteUnlocksCsv() const;
    void SimulateNextMission();
    void CountActorsOfStage(const std::string& name, int actors);

    // The CSV field: quoted (with doubled quotes) when it holds ';', '"' or a line break.
    static std::string CsvField(const std::string& text);
    // A whole item of a tag list (blank, ',' or ';' separate items).
    static bool HasWord(const char* text, const char* word);

    // Tests: hooks and the folder the data files are read from ("" = the data packages).
    static void SetHooksForTests(const Hooks* hooks);
    static void SetDataFolderForTests(const char* folder);

    float step_timer = 0;
    bool simulating = false;
    int32_t mission_index = 0;
    int32_t passes_left = 0;
    std::string current_mission;
    int32_t simulated_count = 0;
    std::vector<UnlockEntry> unlocks;
    std::vector<std::pair<std::string, int32_t>> actor_counts;

private:
    DMDatabase* missions_ = nullptr;
};
