// The small operations of the game rules that the metagame, the mission rules and the HUD share.
#include <stdio.h>
#include <string.h>

#include "actors/Actor.h"
#include "actors/EnhancementCatalogue.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "script/VirtualCurrency.h"
#include "stage/KeyValueStore.h"
#include "ui/Localization.h"

namespace {

// Looked up again on every call; the functions below test the result for null before using it.
DMDatabase* Missions() { return DataManager::GetDatabase(MetaText::DataPath("kvorn/missions.xml").c_str()); }

}  // namespace

namespace KvornGame {

// The tag takes 66 characters and the longest 32-bit number 11, so both fit in 128 bytes; snprintf
// would cut off a longer tag.
std::string FormatMedalCount(int32_t count) {
    char text[128];
    snprintf(text, sizeof text, "%d|img src='kvorn/medal-gfx/medal.png' shader='shaders/ui-icon.xml'|", count);
    return text;
}

std::string FormatCredits(int32_t amount) {
    // Appending a null pointer to a std::string is undefined, so a null number leaves just the
    // icon.
    const char* number = LocalizationManager::LocalizeNumber(amount);
    return std::string("|img src='ui/gfx/credits.png' shader='shaders/ui-icon.xml'|") + (number ? number : "");
}

std::string FormatCreditsLarge(int32_t amount) {
    const char* number = LocalizationManager::LocalizeNumber(amount);
    return std::string("|img src='ui/gfx/credits-large.png' shader='shaders/ui-icon.xml'|") + (number ? number : "");
}

// Index 0 needs no data. Otherwise the name sits at the node with the same index in DIFFICULTIES,
// so the order of that array matters. A name "X" at index 2 gives "|#ff0000|X|#ffffff| Medals";
// the colour is set back so that the suffix is not red.
nString GetDifficultyMedalsTitle(int difficulty) {
    if (difficulty == 0) return nString("Medals");
    DMDatabase* database = DataManager::GetDatabase(MetaText::DataPath("kvorn/difficulty.xml").c_str());
    DMArray* array = database ? database->GetArray("DIFFICULTIES") : nullptr;
    const char* name = array && difficulty > 0 ? array->GetValueByNodeIndex(difficulty, "name") : nullptr;
    std::string n = name ? name : "";
    std::string title;
    if (difficulty == 2)
        title = "|#ff0000|" + n + "|#ffffff| Medals";
    else if (difficulty == 3)
        title = "|#ff0000||shader='shaders/ui-text.xml'|" + n + "|shader='NULL'||#ffffff| Medals";
    else
        title = n + " Medals";
    return nString(title.c_str());
}

nString GetCurrentDifficultyMedalsTitle() { return GetDifficultyMedalsTitle(Get().mission.difficulty.index); }

// Points into the game state's own string: copy it if it must outlive a change of mission.
const char* GetCurrentMissionName() { return Get().mission.name.c_str(); }

const char* GetEquippedAbilityId() { return Get().loadout.ability_id.c_str(); }

// Stages are nodes whose id is the stage path, and maps are the arrays that hold them. The first
// map in file order wins; an empty string means none.
std::string FindMapForStage(const char* stage_path) {
    DMDatabase* missions = Missions();
    if (!stage_path || !*stage_path || !missions) return std::string();
    for (int i = 0; i < missions->GetNumberOfArrays(); ++i) {
        DMArray* map = missions->GetArrayByIndex(i);
        if (map && map->id && map->GetNode(stage_path)) return map->id;
    }
    return std::string();
}

// The index counts within the map that holds the stage, so stages of different maps can share one;
// FindMapForStage tells which map it is.
int FindMissionIndex(const char* stage_path) {
    DMDatabase* missions = Missions();
    if (!stage_path || !*stage_path || !missions) return -1;
    for (int i = 0; i < missions->GetNumberOfArrays(); ++i) {
        DMArray* map = missions->GetArrayByIndex(i);
        int index = map ? map->GetNodeIndexById(stage_path) : -1;
        if (index >= 0) return index;
    }
    return -1;
}

// Counts within the first map only and gives the node's id, which is the stage path, not a text
// for display.
std::string GetMissionName(int index) {
    DMDatabase* missions = Missions();
    DMArray* first = missions && missions->GetNumberOfArrays() > 0 ? missions->GetArrayByIndex(0) : nullptr;
    DMNode* node = first && index >= 0 ? first->GetNodeByIndex(index) : nullptr;
    return node && node->id ? node->id : "";
}

GhostTrail* GetMissionGhost(const char* mission_id) {
    if (!mission_id) return nullptr;
    for (auto& entry : Get().ghosts)
        if (entry.first == mission_id) return entry.second;
    return nullptr;
}

// Takes ownership of the trail in every case: it is stored, or deleted when there is no mission id
// to store it under. A null trail for a known mission frees the old one and leaves an entry that
// reads as no ghost.
void SetMissionGhost(const char* mission_id, GhostTrail* trail) {
    if (!mission_id) {
        delete trail;
        return;
    }
    for (auto& entry : Get().ghosts)
        if (entry.first == mission_id) {
            // Storing the same trail again must not delete it, or the entry would dangle.
            if (entry.second != trail) delete entry.second;
            entry.second = trail;
            return;
        }
    Get().ghosts.emplace_back(mission_id, trail);
}

// Each difficulty is judged alone, at three medals per shown main mission: with 10 shown, 30
// medals on that difficulty are needed. The mission count comes from KvornMetaState::Init, so
// before Init no difficulty can pass.
void CheckDifficultyAchievements() {
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    int32_t target = meta.GetShownMainMissions() * 3;
    static const char* const kDifficulty[4] = {"DIFFICULTY_NORMAL", "DIFFICULTY_HARDCORE", "DIFFICULTY_GRIM",
                                               "DIFFICULTY_NIGHTMARE"};
    // Without shown missions there is nothing to have earned: no difficulty is complete.
    for (int d = 0; d < 4 && target > 0; ++d)
        if (meta.GetMedalCount(d) >= target) UnlockAchievement(kDifficulty[d]);
    // The group id doubles as the achievement id. A group without enhancements does not count as
    // complete.
    for (const char* group : {"CYBERWARE", "WEAPON_MODS"}) {
        int all = meta.CountEnhancementsInGroup(group);
        if (all > 0 && meta.CountPurchasedEnhancementsInGroup(group) >= all) UnlockAchievement(group);
    }
    Profile* profile = ProfileManager::GetActiveProfile();
    if (profile && profile->GetStatistic("civilians_rescued") >= 50) UnlockAchievement("SAVIOR");
}

// The contents are sent before the screen is pushed, and all four go out on each call, with
// defaults for null, so a popup does not depend on what an earlier one was given.
void ShowPopup(const char* title, const char* text, const char* buttons, bool allow_back) {
    FrameworkScreens::SendScreenMessage("KvornPopup", "title", title ? title : "");
    FrameworkScreens::SendScreenMessage("KvornPopup", "text", text ? text : "");
    FrameworkScreens::SendScreenMessage("KvornPopup", "buttons", buttons && *buttons ? buttons : "OK");
    FrameworkScreens::SendScreenMessage("KvornPopup", "allow_back_action", allow_back ? "1" : "0");
    FrameworkScreens::PushScreenByName("KvornPopup", 0);
}

void CollectLevelRewards() {
    KvornGameState& s = Get();
    if (s.rewards_collected) {
        VQ_Log(0, "The rewards of mission '%s' were already collected in this run.", s.mission_id.c_str());
        return;
    }
    // Set before the statistics are fetched, so a call that finds none still uses up this run's
    // collection.
    s.rewards_collected = true;
    LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics();
    if (!statistics) return;
    s.mission_statistics = *statistics;
    int32_t credits = statistics->creditsCollected;
    if (credits > 0) {
        VirtualCurrency::AddVirtualCurrency("CREDITS", credits);
        VirtualCurrency::AddVirtualCurrency("LIFETIME_CREDITS", credits);
        ProfileManager::RequestSave();  // the results show them: kept at once
    }
}

// Makes a later CollectLevelRewards return early, without paying credits or copying the
// statistics.
void MarkRewardsCollected() { Get().rewards_collected = true; }

// A non-empty name_id wins over name. If it has no translation, the id itself is shown.
nString DisplayNameOf(Actor* actor) {
    if (!actor || !actor->key_values) return nString("");
    const char* id = actor->key_values->GetString("name_id", nullptr);
    if (id && *id) {
        const char* text = LocalizationManager::LocalizeMapped(id, true);
        return nString(text ? text : id);
    }
    const char* name = actor->key_values->GetString("name", nullptr);
    return nString(name ? name : "");
}

void OnLoadoutKey(const vq_event_t* event) {
    if (!event || event->type != VQ_EVENT_KEY_DOWN) return;
    int32_t code = event->small.i;
    // Codes 49 to 51 select loadouts 0 to 2; 50, for example, gives SelectLoadout(1).
    if (code >= 49 && code <= 51) {
        ProgressionModule::GetMetaState().SelectLoadout(code - 49);
        // Must follow the selection, so that screens which read the loadout on this message find
        // the new one.
        NotifyLoadoutChanged();
        PlayMetagameSound("sfx/weapon_loot_level_upgrade");
        return;
    }
    if (code == 32 || code == 828 || code == 892 || code == 956 || code == 1020) {
        if (!ProgramCalls::IsScreenInStack("KvornLoadouts")) FrameworkScreens::PushScreenByName("KvornLoadouts", 0);
    }
}

void NotifyLoadoutChanged() {
    for (const char* screen : {"KvornMetagame", "KvornSelectEnhancementsGridCyberware",
                               "KvornSelectEnhancementsGridWeaponMods", "KvornSelectSpecial", "KvornSelectFiremode"})
        FrameworkScreens::SendScreenMessage(screen, "LoadoutChanged", "");
}

void DrawEquippedEnhancements(int flags, bool shimmer, float alpha, float width, float height) {
    const std::vector<std::string> ids = ProgressionModule::GetMetaState().GetEquippedEnhancements();
    if (ids.empty()) return;
    const float a = alpha * 0.5f;
    // Neighbouring icons are 46 apart and x is the centre of the last one. With three ids and a
    // width of 400, centring gives 246, 200 and 154; right alignment gives 377, 331 and 285.
    const float count = (float)ids.size();
    // Right-aligned from the edge, or centred when the flags ask for it without the right edge.
    float x = (!(flags & 1) && (flags & (4 | 8))) ? width * 0.5f + (count - 1.0f) * 23.0f : width - 23.0f;
    // Runs from the last id leftwards, so the row reads left to right in list order. An id that
    // names no enhancement is skipped without moving x.
    for (size_t i = ids.size(); i-- > 0;) {
        Enhancement* e = EnhancementManager::FindEnhancement(ids[i].c_str());
        if (!e) continue;
        float ix = x, iy = height * 0.5f, angle = 0.0f, scale = 0.35f;
        VQ_Graphics_SetAlpha(&a);
        if (shimmer) {
            e->DrawIcon(ix, iy, angle, scale);
        } else if (e->icon) {
            const float white = 1.0f;
            VQ_Graphics_SetColor(&white, &white, &white);
            VQ_Graphics_DrawBitmapRS(e->icon, &ix, &iy, &angle, &scale);
        }
        x -= 46.0f;
    }
}

}  // namespace KvornGame
