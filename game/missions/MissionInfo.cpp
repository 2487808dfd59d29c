/*
 * Fills the current mission's texts, difficulty multipliers and medal goals from the data files,
 * and answers questions about its progress. Load comes first: it resets everything, finds the
 * mission's node, then builds the goals by joining the medal catalogue with the node's own
 * overrides. The kill, loot and door methods afterwards pass the loaded mission id and difficulty
 * index to the progression state as the record's key. The free functions at the end are separate
 * from missions and choose the input devices of player 0.
 */
#include "missions/MissionInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/CindervaleGame.h"
#include "framework/FeatureManager.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/MissionMedals.h"
#include "missions/AnalyticsEvents.h"
#include "ui/ControlSettings.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace {

// Pairs an XML attribute with the MissionDifficulty member it fills, so Load can read them all in
// one loop. A new multiplier needs its member and a row in the table below.
struct Multiplier {
    const char* attribute;
    float MissionDifficulty::*field;
};

const Multiplier kMultipliers[] = {
    {"enemy_hp_multiplier", &MissionDifficulty::enemy_hp_multiplier},
    {"enemy_damage_multiplier", &MissionDifficulty::enemy_damage_multiplier},
    {"enemy_move_speed_multiplier", &MissionDifficulty::enemy_move_speed_multiplier},
    {"enemy_fire_rate_multiplier", &MissionDifficulty::enemy_fire_rate_multiplier},
    {"enemy_reaction_time_multiplier", &MissionDifficulty::enemy_reaction_time_multiplier},
    {"game_speed_multiplier", &MissionDifficulty::game_speed_multiplier},
    {"credit_drop_multiplier", &MissionDifficulty::credit_drop_multiplier},
};

// A multiplier past this is a typing error (a tenfold change already makes a mission another game),
// and past it health and damage sums overflow downstream.
const float kLargestMultiplier = 100.0f;

// A difficulty multiplier: missing is 1.0; zero, negative, not a number or past the largest is a
// broken file (a zero fire rate or damage would make enemies harmless, a huge one the hero
// dead in one hit), reported once per attribute, and reads as 1.0.
float ReadMultiplier(const char* text, const char* attribute) {
    if (!text) return 1.0f;
    char* end = nullptr;
    double value = strtod(text, &end);
    // strtod also accepts "nan" and "inf", hence the finite test. Only a leading number is
    // required: "1.5x" reads as 1.5, while "0" and "250" fall through to the report and 1.0.
    if (end != text && std::isfinite(value) && value > 0.0 && value <= kLargestMultiplier) return (float)value;
    if (MetaText::FirstReport(attribute))
        VQ_Log(1, "kvorn/difficulty.xml: %s '%.64s' is not a number above 0 and at most %g; 1 is used.", attribute,
               text, (double)kLargestMultiplier);
    return 1.0f;
}

// Without a medal both placeholders are replaced by nothing, so a raw "{PARM0}" does not reach the
// player.
void FillParameters(std::string* text, const MissionMedal* medal) {
    MetaText::ReplaceAll(text, "{PARM0}", medal ? medal->first_parameter : std::string());
    MetaText::ReplaceAll(text, "{PARM1}", medal ? medal->second_parameter : std::string());
}

// The mission's node: the catalogue's, else the stage file's own KVORN/mission node.
DMNode* FindMissionNode(const char* map, const char* mission) {
    // The mission string serves two purposes: first as a node id inside the map's array, then,
    // when that finds nothing, as the path of a stage file.
    DMNode* node = DataManager::GetNode(MetaText::DataPath("kvorn/missions.xml").c_str(), map, mission);
    if (node) return node;
    // A stage file is data of ours or a mod's; never a download.
    if (strstr(mission, "://")) return nullptr;
    return DataManager::GetNode(MetaText::DataPath(mission).c_str(), "KVORN", "mission");
}

}  // namespace

void MissionInfo::Reset() {
    mission_id.clear();
    name.clear();
    description.clear();
    location.clear();
    timeline_event_after_completion.clear();
    end_level_for_act = 0;
    unlock_feature_after_completion.clear();
    main_objective_name.clear();
    main_objective_text.clear();
    difficulty = MissionDifficulty();
    goals.clear();
    targets.clear();
    // Also detaches the ghost trail being played, so loading a mission stops an earlier ghost. The
    // meta_ and medals_ pointers are left as they were.
    run.Reset();
}

// Difficulty 2 with key "a=b/c" gives "medal_name_override_2_a_b_c". Keys that differ only in the
// replaced characters share one attribute, and a null key counts as empty.
std::string MissionInfo::OverrideAttribute(int difficulty, const char* key) {
    std::string name = std::string("medal_name_override_") + std::to_string(difficulty) + "_" + (key ? key : "");
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '=' || c == '/' || c == '\\'; }, '_');
    return name;
}

void MissionInfo::Load(const char* map, const char* mission, int difficultyIndex) {
    // Runs before the arguments are checked, so a failed load leaves an empty mission, not the
    // previous one. The arguments must therefore not point into this object's own strings, which
    // are cleared here.
    Reset();
    if (!map || !mission) return;
    DMNode* node = FindMissionNode(map, mission);
    if (!node) return;
    mission_id = mission;
    name = MetaText::Translated(node->GetValue("name"));
    description = MetaText::Translated(node->GetValue("desc"));
    location = MetaText::Translated(node->GetValue("location"));

    char nodeId[32];
    snprintf(nodeId, sizeof(nodeId), "DIFFICULTY_%d", difficultyIndex);
    DMArray* difficulties = DataManager::GetArray(MetaText::DataPath("kvorn/difficulty.xml").c_str(), "DIFFICULTIES");
    DMNode* level = difficulties ? difficulties->GetNode(nodeId) : nullptr;
    // Without a matching level the multipliers keep the 1.0 that Reset gave them.
    if (level) {
        difficulty.index = difficulties->GetNodeIndexById(nodeId);
        const char* levelName = level->GetValue("name");
        difficulty.name = levelName ? levelName : "";
        for (const Multiplier& m : kMultipliers)
            difficulty.*m.field = ReadMultiplier(level->GetValue(m.attribute), m.attribute);
    }

    const char* event = node->GetValue("show_timeline_event_after_completion");
    timeline_event_after_completion = event ? event : "";
    const char* act = node->GetValue("end_level_for_act");
    // strtoll yields 0 for text that does not start with a number, the same value as a missing
    // attribute.
    end_level_for_act = act ? MetaText::Saturate(strtoll(act, nullptr, 10)) : 0;
    const char* feature = node->GetValue("unlock_feature_after_completion");
    unlock_feature_after_completion = feature ? feature : "";
    main_objective_name = MetaText::Translated(node->GetValue("main_objective_name"));

    char listName[32];
    snprintf(listName, sizeof(listName), "medals_%d", difficultyIndex);
    const char* list = node->GetValue(listName);
    int count = MetaText::ListCount(list);
    // Everything below may use goals[0], because from here on the loop adds at least one goal.
    if (count == 0) return;
    int wanted = std::min(count, 3);
    for (int i = 0; i < wanted; ++i) {
        std::string key = MetaText::ListEntry(list, i);
        // An overlong entry loses its key but keeps its slot, so the goals after it keep their
        // index.
        if (key.size() > 511) key.clear();
        MissionGoal goal;
        goal.medal = medals_ ? medals_->GetMedal(key.c_str()) : nullptr;
        goal.text = goal.medal ? goal.medal->description : std::string();
        // A text in the mission's node wins over the medal's own description, for this difficulty
        // and medal only.
        const char* override = node->GetValue(OverrideAttribute(difficultyIndex, key.c_str()).c_str());
        if (override) {
            goal.text = MetaText::Translated(override);
            goal.template_text = goal.text;
        } else {
            goal.template_text = goal.medal ? goal.medal->description_template : std::string();
        }
        // Must follow the copy into template_text, which keeps its placeholders for later
        // rebuilding. With the override "Kill {PARM0}" and a first parameter of "5", text becomes
        // "Kill 5" while the template stays "Kill {PARM0}".
        FillParameters(&goal.text, goal.medal);
        goal.description = goal.text;
        goal.index = i;
        goal.earned_before = meta_ && meta_->HasMedal(mission, key.c_str(), difficultyIndex);
        goals.push_back(goal);
    }
    // The mission's own objective name may use the placeholders too, filled from the main goal's
    // medal. Without a name, goal 0's finished text stands in.
    if (!main_objective_name.empty())
        FillParameters(&main_objective_name, goals[0].medal);
    else
        main_objective_name = goals[0].text;
    main_objective_text = main_objective_name;
    // A short list is reported but still playable with the one or two goals it has.
    if (count < 3)
        VQ_Log(1, "Mission %s in map %s has %d missions insted of required %d!", mission, map, (int)goals.size(), 3);
}

std::string MissionInfo::GetMedalName(int index) const {
    if (index == 0 && !main_objective_text.empty()) return main_objective_text;
    return index >= 0 && index < (int)goals.size() ? goals[index].text : std::string();
}

bool MissionInfo::IsMainObjectiveCompleted() const {
    return run.main_objective_completed || (!goals.empty() && goals[0].completed);
}

// Searches the catalogue map by map; the first map that holds the mission id decides, and a
// mission found in none is not secret.
bool MissionInfo::IsSecretMission() const {
    DMDatabase* missions = DataManager::GetDatabase(MetaText::DataPath("kvorn/missions.xml").c_str());
    for (int m = 0; m < missions->GetNumberOfArrays(); ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        if (map && map->GetNode(mission_id.c_str())) return map->id && strcmp(map->id, "SECRETS") == 0;
    }
    return false;
}

// Without a progression state the marking methods record nothing and the matching queries answer
// false.
void MissionInfo::MarkSpawnIdKilled(const char* id) {
    if (meta_) meta_->MarkSpawnIdKilled(mission_id.c_str(), difficulty.index, id);
}
bool MissionInfo::IsSpawnIdKilled(const char* id) const {
    return meta_ && meta_->IsSpawnIdKilled(mission_id.c_str(), difficulty.index, id);
}
void MissionInfo::MarkLootIdLooted(const char* id) {
    if (meta_) meta_->MarkLootIdLooted(mission_id.c_str(), difficulty.index, id);
}
bool MissionInfo::IsLootIdLooted(const char* id) const {
    return meta_ && meta_->IsLootIdLooted(mission_id.c_str(), difficulty.index, id);
}

void MissionInfo::MarkDoorIdOpened(const char* colour) {
    if (meta_) meta_->MarkDoorIdOpened(mission_id.c_str(), difficulty.index, colour);
}
bool MissionInfo::IsDoorIdOpened(const char* colour) const {
    return meta_ && meta_->IsDoorIdOpened(mission_id.c_str(), difficulty.index, colour);
}

bool MissionInfo::IsTarget(const Actor* actor) const {
    // A null actor would otherwise match any handle whose Get answers null.
    if (!actor) return false;
    if (std::find(targets.begin(), targets.end(), actor) != targets.end()) return true;
    for (int i = 0; i < run.elimination_targets.Count(); ++i) {
        if (run.elimination_targets.handles[i].Get() == actor) return true;
    }
    return false;
}

int SetupSinglePlayerInput(int players, int cursor_kind, int* pad) {
    // Set before the early returns, so the caller's index is defined whatever the answer.
    if (pad) *pad = 0;
    // With two or more players the present assignment is left untouched, unlike the next case,
    // which resets player 0's devices.
    if (players >= 2) return -1;
    ControlSettings& controls = ControlSettings::Get();
    if (!FeatureManager::ProductFeatureExists("CONSOLE_CONTROLS") || cursor_kind < 0) {
        controls.ResetDevices(0);
        return -1;
    }
    const int kKeyboardMouse = 0, kGamepad = 1, kTouch = 2, kNone = 4;
    // Kinds 1 and 2 become touch where the platform supports it; elsewhere keyboard and mouse,
    // with the gamepad passed as the second device.
    if (cursor_kind == 1 || cursor_kind == 2) {
        if (FeatureManager::IsControlInterfaceSupported("TOUCH")) {
            controls.AssignDevices(0, kTouch, 0, kNone, 0);
            return kTouch;
        }
        controls.AssignDevices(0, kKeyboardMouse, 0, kGamepad, 0);
        return kKeyboardMouse;
    }
    // Kinds 3 to 6 are gamepads 0 to 3, so kind 5 gives index 2. Kind 0 and kinds above 6 fall
    // back to gamepad 0.
    int index = cursor_kind >= 3 && cursor_kind <= 6 ? cursor_kind - 3 : 0;
    controls.AssignDevices(0, kGamepad, index, kNone, 0);
    if (pad) *pad = index;
    return kGamepad;
}

int SetupSinglePlayerInput() {
    // Before any click there is no cursor, and the -1 passed on leads to a device reset in a game
    // with fewer than two players.
    const UICursor* cursor = ScreenManager::Data().last_click_cursor;
    return SetupSinglePlayerInput(GetCindervaleGame().GetNumberOfPlayers(), cursor ? cursor->input_source : -1,
                                  nullptr);
}
