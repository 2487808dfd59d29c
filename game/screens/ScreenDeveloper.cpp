/*
 * Buttons are told apart by component name, and two larger jobs hang on them. The mission
 * simulation is a loop spread over frames: a click starts it, the update waits for the
 * stage-loaded flag, and the next step clears that flag and queues a load whose end raises it
 * again. Its calls into the game go through a table of function pointers, so it can run without
 * the real game. The statistics job runs in one go: collect from the data files, sort, write the
 * table.
 */
#include "screens/ScreenDeveloper.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/CindervaleGame.h"
#include "framework/KvornGameServices.h"
#include "framework/MirefallowCore.h"
#include "framework/MirefallowTaskQueue.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "screens/GameScreenServices.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "actors/CombatServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

const char* const ScreenDeveloper::kUnlocksFile = "user://unlocks.csv";

namespace {

const ScreenDeveloper::Hooks* g_hooks = nullptr;
std::string g_data_folder;

// With the folder "tmp", "kvorn/missions.xml" becomes "tmp/kvorn/missions.xml"; without a folder
// the name is passed on unchanged.
std::string DataPath(const char* file) { return g_data_folder.empty() ? file : g_data_folder + "/" + file; }

void RealSetup(const char* array_id, const char* mission_id, const char* difficulty) {
    KvornGame::RandomizeProgress(false);
    KvornGame::GrantRandomItems();
    KvornGame::SetupMission(array_id, mission_id, difficulty, nullptr);
    GameScreens::Services()->SetupSinglePlayerInput();
    if (g_cindervale_game) g_cindervale_game->ResetLevelState();
    KvornGame::RestartMission();
}

void RealQueue(const char* stage) {
    MirefallowTaskQueue* queue = MirefallowCore::GetTaskQueue();
    if (!queue) {
        VQ_Log(1, "Developer: no loading task queue; '%s' is not loaded.", stage);
        // No task will ever raise the flag in this case, so it is raised here; otherwise the
        // simulation would wait forever for this stage.
        MirefallowTaskLoadNextStage::SetNextStageLoaded(true);
        return;
    }
    queue->AddTask(new MirefallowTaskLoadNextStage(stage));
}

// Without a stage the outputs stay untouched and the caller has to skip them.
bool RealStageInfo(std::string* name, int* actors, bool* has_entry_point) {
    Stage* stage = MirefallowCore::GetStage();
    if (!stage) return false;
    *name = stage->name.Get();
    *actors = stage->GetNumberOfActors();
    *has_entry_point = stage->GetMarkerById("entry_point") != nullptr;
    return true;
}

const ScreenDeveloper::Hooks kRealHooks = {RealSetup,
                                           RealQueue,
                                           RealStageInfo,
                                           MirefallowCore::RunAutomaticTests,
                                           MirefallowTaskLoadNextStage::IsNextStageLoaded,
                                           MirefallowTaskLoadNextStage::SetNextStageLoaded};

const ScreenDeveloper::Hooks& H() { return g_hooks ? *g_hooks : kRealHooks; }

// A whole decimal integer; anything else ("abc", "1e99", "12x") is reported and gives the fallback.
int32_t Decimal(const char* text, int32_t fallback) {
    if (!text || !*text) return fallback;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE) {
        VQ_Log(1, "Developer: '%.32s' is not a whole number; %d is used.", text, fallback);
        return fallback;
    }
    // Numbers that fit 64 but not 32 bits are clamped without a report: "3000000000" gives
    // 2147483647. Only a number too long even for 64 bits counts as unreadable and gives the
    // fallback.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

}  // namespace

ScreenDeveloper::ScreenDeveloper() { SetName("Developer"); }

ScreenDeveloper::~ScreenDeveloper() {
    if (missions_) DataManager::ReleaseDatabase(missions_);
}

// The table is kept by pointer, not copied, so it must live until the hooks are set back to null.
void ScreenDeveloper::SetHooksForTests(const Hooks* hooks) { g_hooks = hooks; }

void ScreenDeveloper::SetDataFolderForTests(const char* folder) { g_data_folder = folder ? folder : ""; }

bool ScreenDeveloper::OnLoad() {
    LoadUI("ui/developer.lua");
    simulating = false;
    simulated_count = 0;
    return true;
}

void ScreenDeveloper::OnEnter() {
    if (!VQ_IsDeveloperModeEnabled()) {
        VQ_Log(1, "Screen 'Developer' requires developer mode.");
        simulating = false;
        ScreenManager::PopScreen(this, true);
        return;
    }
    // Every entry fetches the database anew, so the one from the last visit is released first; the
    // destructor releases the last one.
    if (missions_) DataManager::ReleaseDatabase(missions_);
    missions_ = DataManager::GetDatabase(DataPath("kvorn/missions.xml").c_str());
    current_mission.clear();
    // This must look at the old value of simulating, which is cleared just below. The step timer
    // only advances while the flag is set, so without raising it a first run would never begin. If
    // a run was going on, a load may still be pending and the flag is left to it.
    if (!simulating) H().set_stage_loaded(true);
    step_timer = 0;
    simulating = false;
    mission_index = 0;
    passes_left = 0;
}

bool ScreenDeveloper::OnClick(UIComp* comp, int) {
    if (!comp) return true;
    const char* name = comp->name.Get();
    // Any click on a component ends a running simulation, even one without an action; the two
    // branches that start a run set the flag again afterwards.
    simulating = false;
    if (strcmp(name, "Close") == 0) {
        ScreenManager::PopScreen(this, true);
    } else if (strcmp(name, "GenerateStatistics") == 0) {
        GenerateStatistics();
    } else if (strcmp(name, "BugHunter") == 0) {
        AIPlayerManager::Toggle();
    } else if (strcmp(name, "Enhancements") == 0) {
        // The game's screens register the list (RegisterGameScreens).
        GameScreens::Services()->PushScreenByName("KvornEnhancementList", 0);
    } else if (strcmp(name, "SimulateLevelLoads") == 0) {
        simulating = true;
        mission_index = 0;
        // Counting down from -1 moves away from 0, so the end test in SimulateNextMission does not
        // stop this run.
        passes_left = -1;
    } else if (strcmp(name, "RunAutomaticTests") == 0) {
        H().run_automatic_tests();
        simulating = true;
        mission_index = 0;
        // The first wrap of the mission index brings this to 0 and ends the run after one pass.
        passes_left = 1;
    } else if (strncmp(name, "JumpToTimeline_", 15) == 0) {
        GameScreens::Services()->SetActiveListener("Cindervale");
        // Not stored as the restart event: a developer's jump is no place to come back to.
        GameScreens::Services()->StartTimelineEvent(name + 15, false, 0, false);
    } else if (strcmp(name, "Reset") == 0) {
        const bool deleted = ProfileManager::DeleteProfile(ProfileManager::GetProfileAtIndex(0)) != 0;
        Screen* popup = Screen::FindScreen("PopupOk");
        // The popup gets its title and text before it is pushed, so it does not open with those of
        // its last use.
        ScreenManager::SendScreenMessage(this, popup, "Title", "Reset Game");
        ScreenManager::SendScreenMessage(this, popup, "Text",
                                         deleted ? "Profile deleted." : "Unable to delete the profile.");
        GameScreens::Services()->PushScreenByName("PopupOk", 0);
    }
    return true;
}

// While the stage is loaded, its actors are counted on every frame and the timer runs; the next
// mission is taken once more than half a second has built up. A loaded stage therefore gets some
// frames of life before it is replaced.
void ScreenDeveloper::OnUpdate(float dt) {
    UIComp* info = GetComp("info");
    if (!simulating) {
        ScreenManager::SetCompText(info, "-");
        return;
    }
    DMArray* array = missions_ ? missions_->GetArrayByIndex(0) : nullptr;
    const int count = array ? array->GetNumberOfNodes() : 0;
    if (current_mission.empty())
        ScreenManager::SetCompText(info, "Preparing simulating the first mission.");
    else
        ScreenManager::SetCompText(info, "#%d: Simulated '%s' (%d/%d)", simulated_count, current_mission.c_str(),
                                   mission_index + 1, count);
    if (H().stage_loaded()) {
        std::string name;
        int actors = 0;
        bool entry = true;
        // Before the first simulated mission the loaded stage is whatever was there already, so it
        // is not counted.
        if (simulated_count > 0 && H().stage_info(&name, &actors, &entry)) {
            CountActorsOfStage(name, actors);
            VQ_Print("Stats");
            for (size_t i = 0; i < actor_counts.size(); ++i)
                VQ_Print("%d. %s num actors %d", (int)i + 1, actor_counts[i].first.c_str(), actor_counts[i].second);
            if (simulated_count > 1 && !entry) VQ_Log(1, "Mission %s is missing entry_point.", name.c_str());
        }
        step_timer += dt;
        if (step_timer > 0.5f) {
            step_timer = 0;
            SimulateNextMission();
        }
    } else {
        // The short sleep keeps the frame loop from spinning at full speed while a stage loads.
        VQ_Threading_Sleep(20);
        if (step_timer > 0.5f) {
            step_timer = 0;
            SimulateNextMission();
        }
    }
}

// Takes one mission and starts its load; the result is looked at by OnUpdate on later frames.
void ScreenDeveloper::SimulateNextMission() {
    DMArray* array = missions_ ? missions_->GetArrayByIndex(0) : nullptr;
    const int count = array ? array->GetNumberOfNodes() : 0;
    if (count <= 0) {
        // Without mission nodes there is nothing to load (no mission 0 to take).
        VQ_Log(1, "Developer: no missions to simulate.");
        simulating = false;
        return;
    }
    // The index is a public field and the database may have changed since it was set, so it is
    // brought into range before use. The count is above 0 here, which also keeps the modulo below
    // valid.
    if (mission_index < 0 || mission_index >= count) mission_index = 0;
    DMNode* node = array->GetNodeByIndex(mission_index);
    mission_index = (mission_index + 1) % count;
    if (mission_index == 0) {
        // With three missions and passes_left at 1, indices 0, 1 and 2 are taken; taking 2 wraps
        // the index to 0, passes_left drops to 0 and the run stops. With a single mission every
        // step wraps.
        passes_left -= 1;
        if (passes_left == 0) simulating = false;  // the mission just taken is still loaded
    }
    current_mission = node && node->id ? node->id : "";
    static const char* const kDifficulties[] = {"DIFFICULTY_0", "DIFFICULTY_1", "DIFFICULTY_2", "DIFFICULTY_3"};
    // The difficulty is drawn anew for each mission, so repeated passes can load the same mission
    // at different difficulties.
    const char* difficulty = kDifficulties[rand() % 4];
    H().setup_mission(array->id ? array->id : "", current_mission.c_str(), difficulty);
    simulated_count += 1;
    // The flag has to be cleared before queueing: without a task queue the queue call sets it at
    // once, and clearing afterwards would wipe that out and stall the run.
    H().set_stage_loaded(false);
    H().queue_stage(current_mission.c_str());
}

// Called on many frames for the same stage, so a known name has its count replaced; the list grows
// only by new names, in the order they were first seen.
void ScreenDeveloper::CountActorsOfStage(const std::string& name, int actors) {
    for (auto& record : actor_counts) {
        if (record.first == name) {
            record.second = actors;
            return;
        }
    }
    actor_counts.emplace_back(name, actors);
}

// Every hit of strstr is tested for a separator or the text's end on both sides. In
// "HIDDEN_X,HIDDEN" the first "HIDDEN" fails on the '_', the second matches. An empty word is
// refused up front, since strstr would find it at every position, the terminator included, and the
// loop would step past the end.
bool ScreenDeveloper::HasWord(const char* text, const char* word) {
    if (!text || !word || !*word) return false;
    const size_t n = strlen(word);
    for (const char* at = text; (at = strstr(at, word)) != nullptr; ++at) {
        const bool start = at == text || IsSeparator(at[-1]);
        // The match has n characters, so at[n] is at most the terminator and may be read.
        const bool end = at[n] == '\0' || IsSeparator(at[n]);
        if (start && end) return true;
    }
    return false;
}

// Appends to the table without clearing it, so several arrays can be gathered in turn. The array's
// id also selects the filter: enhancements need a category, research a UI button tag, and "MAIN"
// leaves out hidden nodes; other arrays are taken whole.
void ScreenDeveloper::CollectUnlockables(const char* file, const char* array_id) {
    DMDatabase* database = DataManager::GetDatabase(DataPath(file).c_str());
    DMArray* array = database ? database->GetArray(array_id) : nullptr;
    if (array) {
        const bool enhancements = strcmp(array_id, "ENHANCEMENTS") == 0;
        const bool research = strcmp(array_id, "RESEARCH") == 0;
        const bool main = strcmp(array_id, "MAIN") == 0;
        for (int n = 0; n < array->GetNumberOfNodes(); ++n) {
            DMNode* node = array->GetNodeByIndex(n);
            if (!node) continue;
            const char* tags = node->GetValue("tags");
            if (enhancements && !(node->GetValue("category") && *node->GetValue("category"))) continue;
            if (research && !HasWord(tags, "HAS_UI_BUTTON")) continue;
            if (main && HasWord(tags, "HIDDEN")) continue;
            UnlockEntry entry;
            entry.id = node->id ? node->id : "";
            entry.category = array_id;
            entry.medals = Decimal(node->GetValue("medal_requirement"), 0);
            // "purchase_cost" wins over "cost"; an item with neither, or with an unreadable one,
            // gets -1 and so stays distinct from a free item at 0.
            const char* cost = node->GetValue("purchase_cost");
            if (!cost || !*cost) cost = node->GetValue("cost");
            entry.cost = Decimal(cost, -1);
            // n is the node's place in the whole array, skipped nodes included; a count of
            // accepted entries would ask for the wrong enhancement's cost.
            if (enhancements) entry.cost = KvornMetaState::GetDefaultEnhancementCost(n);
            entry.upgrade_levels = Decimal(node->GetValue("upgrade_levels"), 0);
            entry.upgrade_cost = Decimal(node->GetValue("upgrade_cost"), 0);
            unlocks.push_back(entry);
        }
    }
    // Released only after the loop, because the values are read from the nodes; the entries hold
    // their own string copies and outlive the database.
    if (database) DataManager::ReleaseDatabase(database);
}

// Each pass swaps the smallest remaining requirement to position j. Equal items may change order:
// A with 5, B with 5 and C with 1 become C, B, A. The work grows with the square of the table's
// size.
void ScreenDeveloper::SortByMedalRequirement() {
    for (size_t j = 0; j < unlocks.size(); ++j)
        for (size_t k = j + 1; k < unlocks.size(); ++k)
            if (unlocks[k].medals < unlocks[j].medals) std::swap(unlocks[j], unlocks[k]);
}

// Text without special characters comes back unchanged; a;"b" becomes "a;""b""", the outer quotes
// included.
std::string ScreenDeveloper::CsvField(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool ScreenDeveloper::WriteUnlocksCsv() const {
    std::string text = "medals;category;id;unlock_cost;num_upgrade_levels;upgrade_cost\n";
    for (const UnlockEntry& e : unlocks) {
        // Room enough for the longest use: three 32-bit numbers of up to 11 characters each, three
        // semicolons, the line break and the terminator.
        char numbers[64];
        snprintf(numbers, sizeof numbers, "%d;", e.medals);
        text += numbers + CsvField(e.category) + ";" + CsvField(e.id);
        snprintf(numbers, sizeof numbers, ";%d;%d;%d\n", e.cost, e.upgrade_levels, e.upgrade_cost);
        text += numbers;
    }
    // The player's folder and the replacing open: the data folder is never written, and an old
    // table stays whole until the new one is saved.
    vq_file_t* file = VQ_FileSystem_OpenFile(kUnlocksFile, "w");
    if (!file) return false;
    if (VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file) != text.size()) {
        VQFileSystem::DiscardFile(file);
        return false;
    }
    // Success is claimed only when the close reports it too, so a failure at that last step also
    // gives false.
    return VQFileSystem::CloseFileChecked(file) != 0;
}

void ScreenDeveloper::GenerateStatistics() {
    // Collecting only appends, so without this a second click would list every item twice.
    unlocks.clear();
    CollectUnlockables("kvorn/weapons.xml", "WEAPONS");
    CollectUnlockables("kvorn/weapons.xml", "ABILITIES");
    CollectUnlockables("enhancements/enhancements.xml", "ENHANCEMENTS");
    CollectUnlockables("kvorn/research.xml", "RESEARCH");
    CollectUnlockables("kvorn/missions.xml", "MAIN");
    SortByMedalRequirement();
    if (!WriteUnlocksCsv()) VQ_Log(1, "Developer: unable to write %s.", kUnlocksFile);
}
