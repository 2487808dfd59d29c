/*
 * Runs the system tab and the missions tab of the metagame hub. For missions, BuildMissionEntries
 * turns the mission file and the saved progress into entries, UpdateMissions fits the list buttons
 * and act slots to them, OnUpdate moves the reveal and highlight values, and the draw methods turn
 * those values into titles, medals, markers and lines. Drawing also changes state: DrawListButton
 * acknowledges new medals, paced by the reveal_timer that OnUpdate advances. Entries are addressed
 * by position, so the button "Mission_3" stands for entries[3] until the next rebuild.
 */
#include "screens/MetagameTab.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <set>

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "framework/Timeline.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/MissionCatalogue.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "script/VirtualCurrency.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompSlider.h"
#include "ui/components/UICompTouchField.h"

namespace {

// UpdateMissions shows or hides buttons 0 to 49; an entry from index 50 on gets no button from it.
const int kMaxListButtons = 50;
const int kMaxActs = 8;
// Radius around a marker that counts as touching it, multiplied by the marker's scale factor: at a
// factor of 1.5 it is 42. Hovering and clicking both use it.
const float kMarkerReach = 28.0f;

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

// Gives "" for a null component, so the click and cursor handlers can compare the result without a
// null check.
const char* NameOf(const UIComp* component) { return component ? component->name.Get() : ""; }

// The number after the first "_" up to the next "_" ("Mission_12" 12), -1 when there is none.
int IndexAfterPrefix(const char* name) {
    const char* underscore = name ? strchr(name, '_') : nullptr;
    if (!underscore || !underscore[1]) return -1;
    char digits[512];
    size_t n = 0;
    for (const char* c = underscore + 1; *c && *c != '_' && n + 1 < sizeof digits; ++c) digits[n++] = *c;
    digits[n] = 0;
    // At most nine digits are accepted, so atoi cannot overflow an int. "Mission_007" gives 7,
    // while "Mission_", "Mission__1" and "Mission_1a" give -1.
    if (n == 0 || n > 9) return -1;
    for (size_t i = 0; i < n; ++i)
        if (digits[i] < '0' || digits[i] > '9') return -1;
    return atoi(digits);
}

DMDatabase* MissionsFile() { return DataManager::GetDatabase(MetaText::DataPath("kvorn/missions.xml").c_str()); }
DMDatabase* ActsFile() { return DataManager::GetDatabase(MetaText::DataPath("kvorn/acts.xml").c_str()); }

// An act opens a screen, or the timeline event of that name.
bool IsActScreen(const char* name) { return Screen::FindScreen(name) || Timeline::GetEvent(name); }

UIComp* Comp(Screen* screen, const char* name) { return screen ? screen->GetComp(name) : nullptr; }

UICompTouchField* TouchField(Screen* screen, const char* name) {
    UIComp* c = Comp(screen, name);
    // The kind is checked before the cast, so a component of another kind under this name gives
    // null, as a missing one does.
    return c && c->kind == UICOMP_TOUCHFIELD ? static_cast<UICompTouchField*>(c) : nullptr;
}

// A medal requirement: 999 without one; "1e9" is a billion, a negative one 0 (reported once).
int32_t ReadRequirement(const char* text, const char* what) {
    // 2147483520 is the largest float below 2 to the 31st, so the cast to int32_t cannot overflow.
    return (int32_t)MetaText::ReadReal(text, 999.0f, 0.0f, 2147483520.0f, what);
}

// Kept outside the tab object, so the choice outlives any one tab. Callers assign through the
// returned reference.
std::string& RememberedMission() {
    static std::string id;
    return id;
}

}  // namespace

// ---- MetagameTab ----

MetagameTab::MetagameTab(const char* tab_name, Screen* owner, UIComp* tab_panel, UIComp* button)
    : name(tab_name ? tab_name : ""), screen(owner), panel(tab_panel), select_button(button) {}

// Climbs the parents, so the panel itself and anything nested in it at any depth count as owned. A
// null component is owned by no tab.
bool MetagameTab::Owns(const UIComp* component) const {
    for (const UIComp* c = component; c; c = c->parent)
        if (c == panel) return true;
    return false;
}

// ---- System tab ----

void MetagameTabSystem::HideAnnouncements() {
    char id[32];
    for (int i = 0; i < 10; ++i) {
        snprintf(id, sizeof id, "Announcement_%d", i);
        ScreenManager::SetCompVisible(Comp(screen, id), false);
    }
}

void MetagameTabSystem::ShowAnnouncements() {
    HideAnnouncements();
    // Old links are dropped before the feature check, so a button cannot open an address from an
    // earlier list. The index is shared by node, button and link: if node 1 has no button, node 2
    // still goes to Announcement_2 and links[2].
    for (std::string& link : links) link.clear();
    if (!ProgramCalls::HasProductFeature("ANNOUNCEMENTS_IN_METAGAME")) return;
    DMArray* list = DataManager::GetArray("announcements/announcements.xml", "ANNOUNCEMENTS_METAGAME");
    char id[32];
    for (int i = 0; list && i < list->GetNumberOfNodes() && i < 10; ++i) {
        DMNode* node = list->GetNodeByIndex(i);
        snprintf(id, sizeof id, "Announcement_%d", i);
        UIComp* button = Comp(screen, id);
        if (!node || !button) continue;
        const char* url = node->GetValue("url");
        links[i] = url ? url : "";
        ScreenManager::SetCompVisible(button, true);
    }
}

void MetagameTabSystem::OnSelect(bool) {
    ShowAnnouncements();
    ScreenManager::SetCompVisible(Comp(screen, "Cheats"), VQ_IsDeveloperModeEnabled());
}

// The amount goes to the spendable balance and to the lifetime total. CheatRemoveCredits spends
// only the first, so the lifetime total keeps it.
void MetagameTabSystem::AddCredits(int32_t amount) {
    VirtualCurrency::AddVirtualCurrency("CREDITS", amount);
    VirtualCurrency::AddVirtualCurrency("LIFETIME_CREDITS", amount);
}

void MetagameTabSystem::OnClick(UIComp* component) {
    const char* id = NameOf(component);
    if (StartsWith(id, "Announcement_")) {
        const int n = IndexAfterPrefix(id);
        if (n >= 0 && n < 10) Metagame::OpenLink(links[n].c_str());
        return;
    }
    if (strcmp(id, "MainMenu") == 0) {
        Timeline::StartEvent("StartMenu", false, 3, true);
        return;
    }
    if (strcmp(id, "Feedback") == 0) {
        FrameworkScreens::PushScreenByName("KvornRating", 0);
        return;
    }
    if (strcmp(id, "SendEmail") == 0) {
        const char* address = ProfileManager::GetSetting("support_email");
        // A missing or empty setting falls back to the built-in address. The finished link still
        // passes OpenLink's checks, so a setting containing a space is refused.
        std::string link = std::string("mailto:") + (address && *address ? address : "support@kvorn.invalid");
        Metagame::OpenLink(link.c_str());
        return;
    }
    if (strcmp(id, "Achievements") == 0) {
        FrameworkScreens::PushScreenByName("Achievements", 0);
        return;
    }
    // The options, the credits and (its button shows in developer mode only) the developer's screen.
    for (const char* options :
         {"Controls", "DisplayOptions", "GameplayOptions", "AudioOptions", "Credits", "Developer"}) {
        if (strcmp(id, options) == 0) {
            FrameworkScreens::PushScreenByName(options, 0);
            return;
        }
    }
    if (!StartsWith(id, "Cheat")) return;
    // The cheats change the profile: they exist only in developer mode (their panel is hidden
    // otherwise, and a click that reaches here anyway does nothing).
    if (!VQ_IsDeveloperModeEnabled()) return;
    KvornMetaState& meta = Meta();
    bool known = true;
    if (strcmp(id, "CheatAllMedals") == 0) {
        meta.EarnAllMedals();
        for (const char* f : {"DIFFICULTY_1", "DIFFICULTY_2", "DIFFICULTY_3"}) meta.SetFeatureEnabled(f, true);
    } else if (strcmp(id, "CheatAllResearch") == 0) {
        for (const char* f : {"Weapons", "Cyberware", "Abilities"}) meta.SetFeatureEnabled(f, true);
        meta.SetAbilityPurchased("ROCKETS", true);
        meta.SetEquippedAbility("ROCKETS");
    } else if (strcmp(id, "CheatRemoveAllResearch") == 0) {
        for (const char* f :
             {"Weapons", "Abilities", "DIFFICULTY_2", "DIFFICULTY_3", "DIFFICULTY_4", "CyberwareLab", "WeaponMods"})
            meta.SetFeatureEnabled(f, false);
    } else if (strcmp(id, "CheatRemoveAllMedals") == 0) {
        meta.ClearAllMedals();
    } else if (strcmp(id, "CheatResetStageIds") == 0) {
        // Without an active profile nothing is removed, but the cheat still counts as known and
        // its sound plays.
        if (Profile* profile = ProfileManager::GetActiveProfile())
            for (const char* c : {"KVORN_LOOT_IDS", "KVORN_SPAWN_IDS", "KVORN_DOOR_IDS", "KVORN_COLLECTIBLES"})
                profile->RemoveCategory(c);
    } else if (strcmp(id, "CheatAllEnhancements") == 0) {
        meta.UnlockAllItems();
    } else if (strcmp(id, "CheatCredits") == 0) {
        AddCredits(500000);
    } else if (strcmp(id, "CheatRemoveCredits") == 0) {
        VirtualCurrency::SpendVirtualCurrency("CREDITS", VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"));
    } else {
        // An id such as "Cheats", the panel's own name, passes the prefix test above without
        // naming a cheat, so it plays no sound.
        known = false;
    }
    if (known) KvornGame::PlayMetagameSound("sfx/enhancement_remove");
}

// ---- Missions tab ----

void MetagameTabMissions::OnLoad() {
    if (!screen || !screen->ui_set) return;
    UISet* set = screen->ui_set;
    for (int i = 0; i < set->GetNumberOfComps(); ++i) {
        UIComp* c = set->GetCompByIndex(i);
        // The map layers start faded out; SelectMap later fades in the one that is chosen.
        if (c && StartsWith(c->name.Get(), "Map_")) ScreenManager::SetCompFading(c, true, true);
    }
}

void MetagameTabMissions::OnScreenMessage(const char* key, const char*) {
    if (key && strcmp(key, "UpdateMissions") == 0) UpdateMissions();
}

// Selecting the tab restarts the reveal sequence. The map must be chosen before UpdateMissions,
// which builds the entries from map_id and moves the list to the remembered mission.
void MetagameTabMissions::OnSelect(bool on) {
    if (!on) {
        shown_time = 0.0f;
        return;
    }
    ScreenManager::SetCheckboxValue(Comp(screen, "ListHiddenMission"), list_hidden_missions);
    revealed_medals = 0;
    pending_medals = 0;
    // Starting below zero adds a pause before the first reveal: a medal needs the timer above
    // 0.35, so 0.5 seconds of counting, and a mission above 0.4, so 0.55. Counting begins only
    // once the tab has been shown for 0.23 seconds.
    reveal_timer = -0.15f;
    shown_time = 0.0f;
    SelectMap(Meta().GetSelectedMap().c_str());
    UpdateMissions();
}

void MetagameTabMissions::SelectMap(const char* map) {
    map_id = map ? map : "";
    Meta().SetSelectedMap(map_id.c_str());
    if (screen && screen->ui_set) {
        UISet* set = screen->ui_set;
        for (int i = 0; i < set->GetNumberOfComps(); ++i) {
            UIComp* c = set->GetCompByIndex(i);
            if (!c || !StartsWith(c->name.Get(), "Map_")) continue;
            // The 4 skips "Map_", so the component "Map_city" is shown for the map "city". A null
            // map fades out the lot.
            const bool shown = map && strcmp(c->name.Get() + 4, map) == 0;
            ScreenManager::SetCompFading(c, !shown, false);
        }
    }
    BuildMissionEntries();
}

// Rebuilds the entries from the chosen map's nodes in file order. Progress is read afresh, while
// highlights and running reveals start over. The markers and medals are plain pointers to objects
// the entries do not own.
void MetagameTabMissions::BuildMissionEntries() {
    KvornMetaState& meta = Meta();
    total_medals = meta.GetTotalMedals();
    DMArray* map = MissionsFile()->GetArray(map_id.c_str());
    // An unknown map keeps the entries of the map before; only total_medals has been refreshed by
    // then.
    if (!map) return;
    entries.clear();
    pending_medals = 0;
    // The first listed mission has no predecessor, so it is held back by its medal requirement
    // alone.
    bool previous_complete = true;
    MissionMedals& medals = ProgressionModule::GetMedals();
    for (int i = 0; i < map->GetNumberOfNodes(); ++i) {
        DMNode* node = map->GetNodeByIndex(i);
        if (!node || !node->id) continue;
        // A hidden mission is left out and does not break the chain of the listed ones.
        if (!list_hidden_missions && MetaText::ListHas(node->GetValue("tags"), "HIDDEN")) continue;
        MissionEntry entry;
        entry.id = node->id;
        entry.title = MetaText::Translated(node->GetValue("name"));
        entry.medal_requirement = ReadRequirement(node->GetValue("medal_requirement"), "medal_requirement");
        if (low_medal_limits && node->GetValue("low_medal_requirement"))
            entry.medal_requirement = ReadRequirement(node->GetValue("low_medal_requirement"), "low_medal_requirement");
        const char* dot = node->GetValue("map_dot_id");
        entry.map_dot_id = dot ? dot : "";
        if (!entry.map_dot_id.empty()) entry.marker = Comp(screen, ("MissionPos_" + entry.map_dot_id).c_str());
        // Both conditions must hold: with 10 medals and a requirement of 8, a mission stays locked
        // while the one before it is incomplete.
        entry.locked = previous_complete ? total_medals < entry.medal_requirement : true;
        // A mission already acknowledged starts fully revealed. A fresh one starts at 0 and is
        // brought in by OnUpdate.
        entry.reveal = (!entry.locked && meta.IsMissionAcknowledged(entry.id.c_str())) ? 1.0f : 0.0f;
        int highest_enabled = -1;
        static const char* const kMedalLists[4] = {"medals_0", "medals_1", "medals_2", "medals_3"};
        for (int d = 0; d < 4; ++d) {
            const char* list = node->GetValue(kMedalLists[d]);
            const int listed = MetaText::ListCount(list);
            const int keys = listed > 3 ? 3 : listed;
            std::string names[3];
            for (int k = 0; k < keys; ++k) {
                // A name that is too long still takes its place with a null medal, so position k
                // means the same medal in entry.medals and in the row's earned flags.
                names[k] = MetaText::ListEntry(list, k);
                entry.medals[d].push_back(names[k].size() > 511 ? nullptr : medals.GetMedal(names[k].c_str()));
            }
            if (meta.IsDifficultyEnabled(entry.id.c_str(), d)) highest_enabled = d;
            // A difficulty gets a row here only once at least one of its medals is earned. Earned
            // but unacknowledged medals are counted as pending, and DrawListButton later reveals
            // them.
            if (meta.GetMissionMedalCount(entry.id.c_str(), d) >= 1) {
                MedalRow row;
                for (int k = 0; k < keys; ++k) {
                    row.earned[k] = meta.HasMedal(entry.id.c_str(), names[k].c_str(), d);
                    row.acknowledged[k] =
                        row.earned[k] && meta.IsMedalAcknowledged(entry.id.c_str(), names[k].c_str(), d);
                    if (row.earned[k] && !row.acknowledged[k]) ++pending_medals;
                }
                entry.rows.push_back(row);
            }
        }
        // After the earned rows, one empty row invites the player to the next difficulty. With one
        // earned row, difficulty 1 must be enabled for the mission and as a feature. The n <= 3
        // check caps the rows at four, the number of medal lists an entry has.
        const int n = (int)entry.rows.size();
        if (n == 0) {
            if (meta.IsFeatureEnabled("DIFFICULTY_0")) entry.rows.push_back(MedalRow());
        } else if (n <= 3 && n <= highest_enabled) {
            if (meta.IsFeatureEnabled(MetaText::DifficultyName(n))) entry.rows.push_back(MedalRow());
        }
        // A mission counts as complete once the first medal of its first row is earned; the others
        // do not matter for unlocking the next one.
        previous_complete = !entry.rows.empty() && entry.rows[0].earned[0];
        entries.push_back(entry);
    }
    if (pending_medals > 0) GameScreens::Services()->AddSpeechWithProbability("MapMedalsAdded", 0.5f);
    // The total shown is three medals per row of the unlocked missions: two missions with one and
    // two rows give 9. It therefore grows as missions and difficulties open up.
    int rows = 0;
    for (const MissionEntry& e : entries)
        if (!e.locked) rows += (int)e.rows.size();
    ScreenManager::SetCompText(Comp(screen, "TotalMedals"), "%d / %s", total_medals,
                               KvornGame::FormatMedalCount(3 * rows).c_str());
}

bool MetagameTabMissions::IsActAvailable(int act) const {
    DMArray* acts = ActsFile()->GetArray("ACTS");
    DMNode* node = acts ? acts->GetNodeByIndex(act) : nullptr;
    if (!node) return false;
    const char* event = node->GetValue("screen_name");
    // Listing hidden missions also opens every act that has a node. Otherwise the act's event must
    // have been shown, and an act without a screen name stays closed.
    return list_hidden_missions || (event && Meta().WasEventShown(event));
}

void MetagameTabMissions::UpdateMissions() {
    // An act naming no screen is reported once; it never becomes available, as its event is never shown.
    if (!acts_checked_) {
        acts_checked_ = true;
        MissionCatalogue::CheckActs(IsActScreen);
    }
    // The entries must be rebuilt first, because the button visibility and the search for the
    // remembered mission below both read them.
    BuildMissionEntries();
    char id[64];
    for (int i = 0; i < kMaxListButtons; ++i) {
        snprintf(id, sizeof id, "%s_%d", list_prefix.c_str(), i);
        ScreenManager::SetCompVisible(Comp(screen, id), i < (int)entries.size());
    }
    DMArray* acts = ActsFile()->GetArray("ACTS");
    for (int i = 0; i < kMaxActs; ++i) {
        snprintf(id, sizeof id, "ActSlot_%d", i);
        UIComp* slot = Comp(screen, id);
        DMNode* node = acts ? acts->GetNodeByIndex(i) : nullptr;
        if (!slot) continue;
        if (!node) {
            ScreenManager::SetCompVisible(slot, false);
        } else if (IsActAvailable(i)) {
            ScreenManager::SetCompText(slot, "%s |img src='ui/gfx/icon-play.png'|",
                                       MetaText::Translated(node->GetValue("name")).c_str());
            ScreenManager::SetCompVisible(slot, true);
        } else {
            ScreenManager::SetCompText(slot, "%s", "|img src='ui/gfx/lock.png'|");
            // An act that is not available yet keeps its slot with a lock, unless its tags ask for
            // it to stay hidden until the event is seen.
            ScreenManager::SetCompVisible(
                slot, !MetaText::ListHas(node->GetValue("tags"), "SHOW_BUTTON_ONLY_AFTER_EVENT_IS_SEEN"));
        }
    }
    ScreenManager::SetCompVisible(Comp(screen, "ActTitleEpilogue"), list_hidden_missions ||
                                                                        Meta().WasEventShown("KvornOutro") ||
                                                                        Meta().WasEventShown("KvornOutroGood"));
    if (UICompTouchField* list = TouchField(screen, "TF_MissionList")) {
        // Falls back to the first entry when the remembered mission is not on this map or is
        // filtered out.
        int b = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].id == RememberedMission()) b = (int)i;
        snprintf(id, sizeof id, "%s_%d", list_prefix.c_str(), b);
        if (UIComp* button = Comp(screen, id)) {
            float at[2];
            button->GetAbsolutePosition(&at[0], &at[1]);
            list->AutoMoveTo(at, 0.5f);
            // Called as if a cursor were on the button, so a "Mission_" button is remembered and
            // highlighted too. When the remembered mission was not found, the first entry's id
            // replaces it.
            OnCursorOver(nullptr, button);
            ScreenManager::SetGamepadCursorsOverComponent(button);
        }
    }
}

// Keeps at most one entry highlighted. An index outside the list clears the highlight, while a
// locked entry leaves the current one alone. Only the flag changes here; OnUpdate moves the
// visible highlight value toward it.
void MetagameTabMissions::HighlightMission(int index, bool move_list) {
    if (index < 0 || index >= (int)entries.size()) {
        for (MissionEntry& e : entries) e.highlighted = false;
        return;
    }
    MissionEntry& entry = entries[index];
    if (entry.locked) return;
    const bool was = entry.highlighted;
    for (MissionEntry& e : entries) e.highlighted = false;
    entry.highlighted = true;
    // An entry that was already highlighted starts no new movement, so hovering over it again does
    // not restart the map's pan.
    if (was) return;
    if (UICompTouchField* map = TouchField(screen, "TF_map")) {
        if (entry.marker) {
            float at[2];
            entry.marker->GetAbsolutePosition(&at[0], &at[1]);
            map->AutoMoveTo(at, 0.5f);
        }
    }
    // The list moves only for a choice made on the map. A highlight that comes from the list
    // itself must not slide the button away from under the cursor.
    if (!move_list) return;
    char id[32];
    snprintf(id, sizeof id, "Mission_%d", index);
    UICompTouchField* list = TouchField(screen, "TF_MissionList");
    UIComp* button = Comp(screen, id);
    if (list && button) {
        float at[2];
        button->GetAbsolutePosition(&at[0], &at[1]);
        list->AutoMoveTo(at, 0.5f);
    }
}

void MetagameTabMissions::OpenMissionDetails(const char* mission) {
    // The mission and map ids are sent ahead of the push; the map id is needed because the details
    // belong to the map chosen here.
    FrameworkScreens::SendScreenMessage("KvornMissionDetails", "MissionId", mission ? mission : "");
    FrameworkScreens::SendScreenMessage("KvornMissionDetails", "MapId", map_id.c_str());
    FrameworkScreens::PushScreenByName("KvornMissionDetails", 0);
}

void MetagameTabMissions::OnUpdate(float dt) {
    // Written as a negated comparison so that NaN is caught along with negative steps. Steps over
    // 10 seconds also count as 0, so the animations do not jump after a long stall.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    if (UIComp* slider = Comp(screen, "SliderMissions")) {
        if (UICompTouchField* list = TouchField(screen, "TF_MissionList")) {
            const float range = list->content_height - list->view_height;
            // With a content height of 1200, a view of 400 and a scroll of 200 the slider stands
            // at 0.25. When the content fits the view the range is not positive, and the slider
            // stays at 0 instead of dividing by it.
            ScreenManager::SetSliderValue(slider, range > 0.0f ? Clamp(list->GetScrollY() / range, 0.0f, 1.0f) : 0.0f);
        }
    }
    const char* top = ScreenManager::PeekScreenName(0);
    // Below this point things run only while the hub is the top screen, so reveals and highlights
    // pause under a popup and continue afterwards.
    if (!top || strcmp(top, "KvornMetagame") != 0) return;
    if (selected) shown_time += dt;
    if (shown_time < 0.23f) return;
    reveal_timer += dt;
    // The map pans under the right thumb sticks of the gamepads that are present.
    float stick[2] = {0.0f, 0.0f};
    for (int pad = 0; pad < 4; ++pad) {
        // The key codes of the pads lie 64 apart: pad 1 is tested at 864 and read at 870 and 871.
        // Several pads add up.
        if (VQ_GetKeyStateFloat(800 + 64 * pad) <= 0.0f) continue;
        stick[0] += VQ_GetKeyStateFloat(806 + 64 * pad);
        stick[1] += VQ_GetKeyStateFloat(807 + 64 * pad);
    }
    UICompTouchField* map = TouchField(screen, "TF_map");
    // The length of the summed stick vector is compared, so the dead zone is a circle of 0.05 and
    // not a separate limit per axis.
    if (map && sqrtf(stick[0] * stick[0] + stick[1] * stick[1]) > 0.05f) {
        const float scale = ScreenManager::Data().reference_scale;
        map->SetScrollX(map->GetScrollX() + 2.0f * scale * stick[0]);
        map->SetScrollY(map->GetScrollY() + 2.0f * scale * stick[1]);
    }
    // The mouse (the pointer cursor, when a mouse is the device): its press is its button's going down.
    const ScreenManagerData& ui = ScreenManager::Data();
    const UICursor* mouse = ui.mouse_supported && ui.cursors[0].active ? &ui.cursors[0] : nullptr;
    const bool down = (VQI_PeekKeyState(VQ_KEY_POINTER_BUTTON_0) & VQ_KEY_STATE_DOWN) != 0;
    // True only in the update where the button goes down. Holding it does not choose markers again
    // as the mouse passes over them.
    const bool pressed = mouse && down && !mouse_was_down_;
    mouse_was_down_ = down;
    const bool dragging = map && map->dragging;
    bool marker_took_press = false;
    KvornMetaState& meta = Meta();
    for (MissionEntry& entry : entries) {
        if (entry.locked) continue;
        if (!meta.IsMissionAcknowledged(entry.id.c_str())) {
            // One mission is revealed per step of the timer.
            if (shown_time > 0.2f && reveal_timer > 0.4f) {
                // Resetting the timer makes the next unacknowledged mission wait another 0.4
                // seconds. The continue below means this one starts fading in on the next update.
                reveal_timer = 0.0f;
                meta.SetMissionAcknowledged(entry.id.c_str(), true);
                if (Comp(screen, "emitter_missions")) KvornGame::PlayMetagameSound("sfx/booster-pickup");
            }
            continue;
        }
        // A full reveal takes one second. It drives the title's typing, the medal row's fade and
        // the marker's alpha.
        entry.reveal = fminf(entry.reveal + dt, 1.0f);
        // A highlight rises from 0 to 1 in a third of a second and falls twice as fast. The fmaxf
        // keeps a value already above 1, from hovering, from being cut back to 1 at once.
        if (entry.highlighted)
            entry.highlight = fminf(entry.highlight + 3.0f * dt, fmaxf(entry.highlight, 1.0f));
        else
            entry.highlight = fmaxf(entry.highlight - 6.0f * dt, 0.0f);
        if (mouse && entry.marker) {
            float mx = 0.0f, my = 0.0f;
            entry.marker->GetAbsolutePosition(&mx, &my);
            const float reach = kMarkerReach * entry.marker->GetScaleFactor();
            const float dx = mouse->position[0] - mx, dy = mouse->position[1] - my;
            const bool inside = !map || map->IsPointInside(mouse->position[0], mouse->position[1]);
            if (inside && dx * dx + dy * dy <= reach * reach) {
                // The mouse over a marker lifts it a little, and a press chooses it.
                entry.highlight += dt;
                // Brings a hovered marker quickly to 0.2, a level at which DrawLines still draws
                // nothing. On a highlighted entry the small addition above lifts the value past 1
                // instead, and once the mouse leaves it returns to 1.
                if (entry.highlight < 0.2f) entry.highlight = fminf(entry.highlight + 9.0f * dt, 0.2f);
                if (pressed && !dragging) {
                    // The index comes from the element's address, so entries must not grow or
                    // shrink inside this loop.
                    HighlightMission((int)(&entry - entries.data()), true);
                    marker_took_press = true;
                }
            } else if (entry.highlight > 1.0f) {
                entry.highlight = fmaxf(entry.highlight - 3.0f * dt, 1.0f);
            }
        }
        // The 0.1 above 1 is the room for hovering over a highlighted marker; DrawMarkers turns it
        // into extra size.
        entry.highlight = Clamp(entry.highlight, 0.0f, 1.1f);
    }
    // A press that hit no marker clears the choice, but not while the map is being dragged, so
    // panning keeps the highlighted mission.
    if (pressed && !dragging && !marker_took_press)
        for (MissionEntry& entry : entries) entry.highlighted = false;
}

// Works in two steps: a click on a marker highlights its mission, and a click once the highlight
// has reached 1 opens the details. Locked and not yet acknowledged missions do not react, since
// their markers are not visible.
void MetagameTabMissions::OnMapClick(float x, float y) {
    UICompTouchField* map = TouchField(screen, "TF_map");
    for (size_t i = 0; i < entries.size(); ++i) {
        MissionEntry& entry = entries[i];
        if (entry.locked || !entry.marker || !Meta().IsMissionAcknowledged(entry.id.c_str())) continue;
        if (map && (!map->IsPointInside(x, y) || map->dragging)) continue;
        float mx = 0.0f, my = 0.0f;
        entry.marker->GetAbsolutePosition(&mx, &my);
        const float reach = kMarkerReach * entry.marker->GetScaleFactor();
        if ((x - mx) * (x - mx) + (y - my) * (y - my) > reach * reach) continue;
        KvornGame::PlayMetagameSound("sfx/button-press");
        if (entry.highlight >= 1.0f)
            OpenMissionDetails(entry.id.c_str());
        else
            HighlightMission((int)i, true);
    }
}

void MetagameTabMissions::OnClick(UIComp* component) {
    const char* id = NameOf(component);
    if (strcmp(id, "ListHiddenMission") == 0) {
        list_hidden_missions = !list_hidden_missions;
        // Runs the whole selection again, which rebuilds the list with the new filter and restarts
        // the reveal pacing.
        OnSelect(true);
        return;
    }
    if (StartsWith(id, "ActSlot_")) {
        DMArray* acts = ActsFile()->GetArray("ACTS");
        const int n = IndexAfterPrefix(id);
        // Acts need at least one earned medal. IsActAvailable is false for an index without a
        // node, so the node read next exists.
        if (total_medals < 1 || !acts || n < 0 || !IsActAvailable(n)) return;
        DMNode* node = acts->GetNodeByIndex(n);
        const char* next = node->GetValue("next_mission_index");
        // Remembers the mission that follows the act, so the list can move to it on a later visit.
        // A missing index counts as mission 0.
        RememberedMission() = KvornGame::GetMissionName(next ? atoi(next) : 0);
        // The first act opens no screen of its own here; it asks the details screen to start the
        // tutorial mission instead.
        if (n == 0) {
            FrameworkScreens::SendScreenMessage("KvornMissionDetails", "MissionStart", "tutorial");
        } else if (const char* target = node->GetValue("screen_name")) {
            FrameworkScreens::SwitchScreen(target);
        }
        return;
    }
    if (StartsWith(id, "Mission_")) {
        const int n = IndexAfterPrefix(id);
        if (n < 0 || n >= (int)entries.size()) return;
        const MissionEntry& entry = entries[n];
        // The medal shortage is tested first. A mission that lacks medals and also follows an
        // incomplete one therefore shows the medal message, and the other appears only once the
        // medals suffice.
        if (total_medals < entry.medal_requirement) {
            Metagame::ShowPopupOk(MetaText::Translated("Locked").c_str(),
                                  MetaText::Translated("Earn more medals to access this mission.").c_str());
        } else if (entry.locked) {
            Metagame::ShowPopupOk(
                MetaText::Translated("Locked").c_str(),
                MetaText::Translated("Complete the previous mission to access this mission.").c_str());
        } else {
            // The entry's own id: the list skips hidden nodes, so its index is not the node's index.
            OpenMissionDetails(entry.id.c_str());
        }
        return;
    }
    if (strcmp(id, "SliderMissions") == 0) {
        if (UICompTouchField* list = TouchField(screen, "TF_MissionList")) {
            const float range = list->content_height - list->view_height;
            // The reverse of the slider update in OnUpdate: a value of 0.25 over a range of 800
            // scrolls to 200. A list that fits its view goes to 0.
            list->AutoMoveAxis(1, ScreenManager::GetSliderValue(component) * (range > 0.0f ? range : 0.0f), 0.0f, false,
                               false);
        }
        return;
    }
    if (strcmp(id, "Feedback") == 0) {
        FrameworkScreens::PushScreenByName("KvornRating", 0);
        return;
    }
    if (StartsWith(id, "SwitchMap_")) SelectMap(id + strlen("SwitchMap_"));
}

void MetagameTabMissions::OnInput(const vq_event_t* event) {
    if (!event || event->type != VQ_EVENT_POINTER_DOWN) return;
    if (VQ_EventGetButton(event) != 510) return;
    OnMapClick((float)VQ_EventGetInt32(event, 8), (float)VQ_EventGetInt32(event, 12));
}

void MetagameTabMissions::OnCursorOver(UICursor*, UIComp* component) {
    const char* id = NameOf(component);
    if (!StartsWith(id, "Mission_")) return;
    const int n = IndexAfterPrefix(id);
    if (n < 0 || n >= (int)entries.size()) return;
    // Pointing at a mission is enough to remember it, even a locked one. The cursor argument is
    // not used, which lets UpdateMissions pass null.
    RememberedMission() = entries[n].id;
    HighlightMission(n, false);
}

void MetagameTabMissions::OnCursorOut(UICursor*, UIComp* component) {
    const char* id = NameOf(component);
    if (!StartsWith(id, "Mission_")) return;
    const int n = IndexAfterPrefix(id);
    // Clears only the flag; the visible highlight then fades in OnUpdate.
    if (n >= 0 && n < (int)entries.size()) entries[n].highlighted = false;
}

// ---- Missions tab drawing ----

void MetagameTabMissions::OnDrawComp(UIComp* component) {
    const char* id = NameOf(component);
    if (StartsWith(id, "Mission_") && component->kind == UICOMP_BUTTON) {
        const int n = IndexAfterPrefix(id);
        if (n >= 0 && n < (int)entries.size()) DrawListButton(component, n);
    } else if (strcmp(id, "MapMarkers") == 0) {
        DrawMarkers(component);
    } else if (strcmp(id, "LinesForMissions") == 0) {
        DrawLines(component);
    }
}

void MetagameTabMissions::SpawnMedalBurst(UIComp* button, float x, float y) {
    float left = 0.0f, top = 0.0f;
    button->GetAbsolutePosition(&left, &top);
    UICompEmitter::SpawnNamedFX(Comp(screen, "emitter_missions"), "fxs/mission-map-medal-gained.lua", left + x,
                                top + y);
}

// Draws either the lock or the title, then the medal rows on top. New medals are acknowledged,
// sounded and given their burst here, so this must run with entries that match the buttons. It has
// no early return, so the transform pushed below is popped on every path.
void MetagameTabMissions::DrawListButton(UIComp* button, int index) {
    MissionEntry& entry = entries[index];
    vq_font_t* font = Metagame::UIFont();
    float transform[16];
    button->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    // Placed in the button's own frame (its transform holds the layout's scale; by the scaled size the
    // lock and the title stood low in the button on the large layouts).
    const float zero = 0.0f;
    VQ_Graphics_SetDepth(&zero);
    const float alpha = button->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    const int32_t vcentre = VQ_ALIGN_VCENTER;
    VQ_Graphics_SetTextAlign(&vcentre);
    KvornMetaState& meta = Meta();
    const bool acknowledged = meta.IsMissionAcknowledged(entry.id.c_str());
    if (entry.locked || !acknowledged) {
        float x = 0.11f * button->unscaled_width, y = button->unscaled_height * 0.5f;
        if (font) {
            // The number appears only when medals are what is lacking. A mission waiting for its
            // predecessor, or for its reveal, shows the bare lock.
            if (total_medals < entry.medal_requirement)
                // The medals it waits for, with the medal of medal counts (not a coin-like disc).
                VQ_Graphics_DrawText(font, &x, &y, "|img src='ui/gfx/lock.png' scale=0.8| %s",
                                     KvornGame::FormatMedalCount(entry.medal_requirement).c_str());
            else
                VQ_Graphics_DrawText(font, &x, &y, "%s", "|img src='ui/gfx/lock.png' scale=0.8|");
        }
    } else if (font) {
        std::string title = entry.title;
        if (entry.reveal < 1.0f) {
            // The title types itself in behind a cursor mark; the rest is drawn invisible.
            const size_t cut = (size_t)(Clamp(entry.reveal, 0.0f, 1.0f) * (float)title.size());
            // At a reveal of 0.5, "Harbour" is cut after 3 characters and becomes
            // "Har_|#ffffff00|bour". Keeping the hidden rest in the text lets the layout stay the
            // same while it types.
            title.insert(cut, "_|#ffffff00|");
        }
        float x = 20.0f, y = button->unscaled_height * 0.5f;
        const float box = 0.8f * button->unscaled_width;
        VQ_Graphics_SetTextboxWidth(&box);
        VQ_Graphics_DrawText(font, &x, &y, "%.2d: %s", index + 1, title.c_str());
        // A width of 0 is set back afterwards, so the box does not carry over to texts drawn
        // later.
        const float none = 0.0f;
        VQ_Graphics_SetTextboxWidth(&none);
    }
    // Medal rows: newly earned medals are acknowledged one by one as they are drawn.
    MissionMedals& medals = ProgressionModule::GetMedals();
    const int rows = (int)entry.rows.size();
    // The medals stay invisible until the reveal passes 0.25 and are full at 0.75, so they follow
    // the start of the title. The next line smooths both ends of that ramp; halfway, at 0.5, it
    // gives 0.5.
    const float s = Clamp(2.0f * entry.reveal - 0.5f, 0.0f, 1.0f);
    const float g = s * s * (3.0f - 2.0f * s);
    for (int r = 0; r < rows; ++r) {
        MedalRow& row = entry.rows[r];
        // Centres the rows on the button, 24 apart: three rows stand at -24, 0 and 24 from the
        // middle, a single one exactly on it.
        const float y = button->unscaled_height * 0.5f - 12.0f * (float)(rows - 1) + 24.0f * (float)r;
        for (int k = 0; k < 3; ++k) {
            MissionMedal* medal = k < (int)entry.medals[r].size() ? entry.medals[r][k] : nullptr;
            if (row.earned[k] && !row.acknowledged[k] && medal && reveal_timer > 0.35f) {
                // The first five medals reset the timer, so each is followed by a wait of 0.35
                // seconds. From the sixth on it is set to 0.5, already past that limit, so the
                // rest follow without waiting.
                reveal_timer = revealed_medals <= 4 ? 0.0f : 0.5f;
                row.acknowledged[k] = true;
                KvornGame::PlayMetagameSound("sfx/pickup_health");
                // Saved as well as set in the row: the row stops the medal from bursting again in
                // the next frame, and the saved mark does so after a rebuild.
                meta.SetMedalAcknowledged(entry.id.c_str(), medal->key.c_str(), r, true);
                SpawnMedalBurst(button, button->width - 90.0f + 30.0f * k, y);
                ++revealed_medals;
            }
            const float a = g * alpha;
            VQ_Graphics_SetAlpha(&a);
            // Our medal icons are the large ones: the row is spread to their size.
            if (medal)
                medals.DrawMedalIcon(medal, row.acknowledged[k], button->unscaled_width - 90.0f + 30.0f * k, y,
                                     0.3f * entry.reveal);
        }
    }
    const float one = 1.0f;
    VQ_Graphics_SetAlpha(&one);
    const int32_t left = VQ_ALIGN_LEFT;
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

void MetagameTabMissions::DrawMarkers(UIComp* layer) {
    static vq_bitmap_t* marker = nullptr;
    // The game rules load the marker at start without its pixels; asking for them again here read the
    // file a second time over the texture already made.
    if (!marker) marker = VQ_Graphics_GetBitmap("kvorn/maps/mission-marker.png");
    (void)layer;
    for (const MissionEntry& entry : entries) {
        if (entry.locked || !entry.marker || !marker) continue;
        float x = 0.0f, y = 0.0f;
        entry.marker->GetAbsolutePosition(&x, &y);
        const float c = entry.highlight;
        // Adds the extra swelling above a highlight of 1. The scale is 0.7 at 0 and 0.95 at 1, and
        // about 1.05 at the limit of 1.1.
        const float e = c > 1.0f ? 4.5f * c - 4.5f : 0.0f;
        const float scale = 0.7f + 0.25f * (c * c * (3.0f - 2.0f * c) + e);
        const float alpha = Clamp(entry.reveal, 0.0f, 1.0f), angle = 0.0f;
        VQ_Graphics_SetAlpha(&alpha);
        VQ_Graphics_DrawBitmapRS(marker, &x, &y, &angle, &scale);
    }
    const float one = 1.0f;
    VQ_Graphics_SetAlpha(&one);
}

void MetagameTabMissions::DrawLines(UIComp*) {
    char id[32];
    for (size_t i = 0; i < entries.size(); ++i) {
        const MissionEntry& entry = entries[i];
        if (entry.highlight <= 0.0f || !entry.marker) continue;
        snprintf(id, sizeof id, "Mission_%d", (int)i);
        UIComp* button = Comp(screen, id);
        if (!button) continue;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        button->GetAbsolutePosition(&x0, &y0);
        // The line starts 0.475 of the button's width to the right of its position and ends at the
        // marker.
        x0 += 0.475f * button->width;
        entry.marker->GetAbsolutePosition(&x1, &y1);
        // Nothing is drawn up to a highlight of 0.2, the level a merely hovered marker holds. At
        // 0.6 this gives 0.5, and the line reaches halfway to the marker at half the button's
        // alpha.
        const float b = Clamp(entry.highlight * 1.25f - 0.25f, 0.0f, 1.0f);
        const float g = b * b * (3.0f - 2.0f * b);
        const float xe = x0 + g * (x1 - x0), ye = y0 + g * (y1 - y0);
        const float alpha = g * button->GetAbsoluteAlpha();
        VQ_Graphics_SetAlpha(&alpha);
        VQ_Graphics_DrawLine(&x0, &y0, &xe, &ye);
    }
    const float one = 1.0f;
    VQ_Graphics_SetAlpha(&one);
}

namespace Metagame {
// Gives other screens the same string the tab uses, so an id assigned through it decides where the
// list moves at the next UpdateMissions.
std::string& RememberedMissionId() { return RememberedMission(); }
}  // namespace Metagame
