// The metagame's entry rules: which tab and tutorial a visit starts with, the pop-ups for items the
// medals have just unlocked, the rating request and the slogan of the day.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "actors/EnhancementCatalogue.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/MissionLogic.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornMetagame.h"
#include "screens/MetagameServices.h"
#include "screens/MetagameTab.h"
#include "screens/TutorialManager.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"

namespace {

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

DMDatabase* WeaponsFile() { return DataManager::GetDatabase(MetaText::DataPath("kvorn/weapons.xml").c_str()); }

// The ids of an array's nodes whose medal requirement (999 without one) the medals reach and whose
// feature is still new; hidden ones are skipped when asked.
std::vector<std::string> NewUnlocks(const char* array, bool skip_hidden) {
    std::vector<std::string> ids;
    DMArray* list = WeaponsFile()->GetArray(array);
    const int32_t medals = Meta().GetTotalMedals();
    // A missing array ends the loop at once, so the result is an empty list.
    for (int i = 0; list && i < list->GetNumberOfNodes(); ++i) {
        DMNode* node = list->GetNodeByIndex(i);
        if (!node || !node->id) continue;
        if (MetaText::ReadCount(node->GetValue("medal_requirement"), 999, "medal_requirement") > medals) continue;
        if (skip_hidden && MetaText::ListHas(node->GetValue("tags"), "HIDDEN")) continue;
        if (Meta().IsFeatureNew(node->id)) ids.push_back(node->id);
    }
    return ids;
}

// A missing attribute, or text that is not a number, reads as 0, which the slogan window takes as
// "not given". Values are held within -100000..100000, so "250000" gives 100000 and the day
// difference taken later cannot overflow.
int ReadInt(DMNode* node, const char* attribute) {
    const char* text = node ? node->GetValue(attribute) : nullptr;
    if (!text) return 0;
    const long value = strtol(text, nullptr, 10);
    return value < -100000 ? -100000 : (value > 100000 ? 100000 : (int)value);
}

// The pop-up clears the item's "new" mark when the message reaches it, so each unlock is offered once.
void PushNewFeature(const char* key, const char* id) {
    FrameworkScreens::SendScreenMessage("KvornNewFeature", key, id);
    FrameworkScreens::PushScreenByName("KvornNewFeature", 0);
}

}  // namespace

// Works down a list of priorities and stops at the first that applies: a tutorial already running,
// a newly enabled difficulty, the welcome, the ability hint, weapon mods, then a tab that asks to
// be shown. Moving a block changes which tutorial wins when several are due.
void KvornMetagame::ChooseTabOnEnter() {
    TutorialManager& tutorials = TutorialManager::Get();
    if (tutorials.HasStep()) return;
    KvornMetaState& meta = Meta();
    char name[32];
    for (int n = 1; n <= 3; ++n) {
        snprintf(name, sizeof name, "DIFFICULTY_%d", n);
        if (meta.IsFeatureEnabled(name) && !tutorials.IsTutorialSeen(name)) {
            // The difficulty tutorial is acknowledged as soon as it is set, and current_tab keeps
            // its value because the function returns here.
            tutorials.SetTutorial(name, this);
            tutorials.AcknowledgeTutorial(name);
            return;
        }
    }
    if (!tutorials.IsTutorialAcknowledged("Welcome")) {
        current_tab = "Cyberware";
        tutorials.SetTutorial("Welcome", this);
        return;
    }
    // The hint is due only while abilities are still disabled and the player has at least 1000
    // credits and 8 medals. With 999 credits the checks below run instead.
    if (!tutorials.IsTutorialAcknowledged("SpecialUnlock") && !meta.IsFeatureEnabled("Abilities") &&
        VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS") >= 1000 && meta.GetTotalMedals() >= 8) {
        current_tab = "Weapons";
        tutorials.SetTutorial("SpecialUnlock", this);
        return;
    }
    if (!tutorials.IsTutorialAcknowledged("WeaponMods") && meta.IsFeatureEnabled("WeaponMods")) {
        tutorials.SetTutorial("WeaponMods", this);
    } else {
        // The first tab in order that wants selection wins. This is asked only when the weapon
        // mods tutorial was not set above.
        for (MetagameTab* tab : tabs) {
            if (tab->WantsSelectOnEnter()) {
                current_tab = tab->name.Get();
                return;
            }
        }
    }
    // Coming back to the hub shows the missions rather than the system tab.
    if (current_tab == "System" || current_tab == "Missions") current_tab = "Missions";
}

std::vector<std::string> KvornMetagame::GetNewWeapons() const { return NewUnlocks("WEAPONS", false); }

// No ability is offered until the feature itself is enabled. Unlike weapons, abilities tagged
// HIDDEN are left out.
std::vector<std::string> KvornMetagame::GetNewAbilities() const {
    if (!Meta().IsFeatureEnabled("Abilities")) return {};
    return NewUnlocks("ABILITIES", true);
}

// Enhancements come from EnhancementManager rather than the weapons file, but follow the same
// rule: enough medals and still marked new. One without a category is skipped, since
// ShowNewFeaturePopups needs the category to find its group.
std::vector<std::string> KvornMetagame::GetNewEnhancements() const {
    std::vector<std::string> ids;
    const int32_t medals = Meta().GetTotalMedals();
    for (int i = 0; i < EnhancementManager::GetNumberOfEnhancements(); ++i) {
        Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (!e || e->category.IsEmpty() || e->medal_requirement > medals) continue;
        if (Meta().IsFeatureNew(e->GetId())) ids.push_back(e->GetId());
    }
    return ids;
}

// Pushes at most one pop-up per call, weapons before abilities before enhancements; further
// unlocks wait for a later call. The rating request at the end is reached only when there was
// nothing to offer.
void KvornMetagame::ShowNewFeaturePopups() {
    if (TutorialManager::Get().HasStep()) return;
    if (ProgramCalls::IsScreenInStack("PopupOk") || ProgramCalls::IsScreenInStack("KvornPopup")) return;
    const std::vector<std::string> weapons = GetNewWeapons();
    if (!weapons.empty()) {
        PushNewFeature("WeaponId", weapons[0].c_str());
        return;
    }
    const std::vector<std::string> abilities = GetNewAbilities();
    if (!abilities.empty()) {
        PushNewFeature("AbilityId", abilities[0].c_str());
        return;
    }
    KvornMetaState& meta = Meta();
    for (const std::string& id : GetNewEnhancements()) {
        // GetNewEnhancements returns ids only, so the entry is looked up again to read its
        // category. The !e in the loop condition stops at the first match.
        Enhancement* e = nullptr;
        for (int i = 0; !e && i < EnhancementManager::GetNumberOfEnhancements(); ++i)
            if (id == EnhancementManager::GetEnhancementByIndex(i)->GetId())
                e = EnhancementManager::GetEnhancementByIndex(i);
        // An enhancement whose lab is not enabled yet is passed over without blocking the ones
        // after it. No pop-up is pushed for it, so it can still be offered once the lab is open.
        const std::string group = e ? meta.FindEnhancementGroupForCategory(e->category.Get()) : std::string();
        if ((group == "CYBERWARE" && meta.IsFeatureEnabled("CyberwareLab")) ||
            (group == "WEAPON_MODS" && meta.IsFeatureEnabled("WeaponMods"))) {
            PushNewFeature("EnhancementId", id.c_str());
            return;
        }
    }
    if (rating_considered) return;
    // Set before the conditions are tested, so they are judged once while the flag stays set,
    // whether or not the request goes out.
    rating_considered = true;
    if (ProgramCalls::HasProductFeature("SHOW_RATING_DIALOGUE") && meta.GetTotalMedals() > 10)
        Metagame::CallExtension("RequestRateApp", "");
}

// A year or month of 0 matches any, and a day of 0 matches the whole month, but three zeros match
// nothing. With month 12, day 25 and a radius of 2, the slogan shows from the 23rd to the 27th of
// December in any year when no year is given.
bool KvornMetagame::IsSloganInDateWindow(DMNode* node, int year, int month, int day) {
    if (!node) return false;
    const int y = ReadInt(node, "year"), m = ReadInt(node, "month"), d = ReadInt(node, "day");
    if (y == 0 && m == 0 && d == 0) return false;
    if (y != 0 && y != year) return false;
    if (m != 0 && m != month) return false;
    if (d == 0) return true;
    return abs(d - day) <= ReadInt(node, "duration_radius_days");
}

// The first special slogan whose window holds the date beats the daily one. Returns null when no
// special one matches and the daily list is missing or empty.
DMNode* KvornMetagame::FindSlogan(int year, int month, int day, int64_t now) {
    DMDatabase* tips = TutorialManager::Get().Tips();
    DMArray* special = tips->GetArray("SLOGANS_SPECIAL");
    for (int i = 0; special && i < special->GetNumberOfNodes(); ++i)
        if (IsSloganInDateWindow(special->GetNodeByIndex(i), year, month, day)) return special->GetNodeByIndex(i);
    DMArray* daily = tips->GetArray("SLOGANS");
    const int count = daily ? daily->GetNumberOfNodes() : 0;
    if (count <= 0) return nullptr;
    // A new slogan every day at midnight UTC (floor division, also before 1970).
    int64_t days = now / 86400;
    // Division truncates toward zero, so -1 / 86400 gives 0 and the step down makes it day -1.
    // With 7 slogans the index below is then (-1 + 7) % 7 = 6, never negative.
    if (now < 0 && now % 86400 != 0) --days;
    return daily->GetNodeByIndex((int)(((days % count) + count) % count));
}

void KvornMetagame::ShowSlogan() {
    const int64_t now = MissionLogic::Now();
    const vq_datetime_t date = MissionLogic::LocalDate(now);
    // Special windows are matched against the local date, while the daily slogan is picked from
    // the time itself.
    DMNode* node = FindSlogan(date.year, date.month, date.day, now);
    if (!node) return;
    // The translated text is passed as an argument of "%s", so a percent sign in it is not read as
    // a conversion.
    ScreenManager::SetCompText(GetComp("text_slogan"), "%s", MetaText::Translated(node->GetValue("text")).c_str());
    const char* event = node->GetValue("event");
    // A slogan without an event clears the one set before; with no slogan at all the old value
    // stays.
    KvornGame::Get().slogan_event = event ? event : "";
}
