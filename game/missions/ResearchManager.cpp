/*
 * Turns the entries of kvorn/research.xml into buttons, purchases and unlocked features. No
 * research state is kept here: queries look the node up in the database again and ask the
 * progression meta state which features are on. RefreshScreen paints the buttons from those
 * answers, and a click on one that can be bought fills the confirmation screen with its data and
 * pushes it. The answer comes back through OnMetagameMessage, which enables the feature and then
 * repaints, in that order because painting reads the features just set. Popups and tutorials leave
 * through hooks shared by all instances.
 */
#include "missions/ResearchManager.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Timeline.h"
#include "missions/ExperienceCurve.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

const char kPrefix[] = "Research_";
// Price of a research whose cost is absent or unreadable, so that a damaged entry does not come
// out free.
const int32_t kUnknownCost = 999;

// Borrowed pointer, not a copy: the installed Hooks must stay alive until another pointer or null
// replaces it.
const ResearchManager::Hooks* g_hooks = nullptr;

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

// Asked for anew on each call, so no database pointer is held here across a reload of the file.
DMDatabase* Database() { return DataManager::GetDatabase(MetaText::DataPath("kvorn/research.xml").c_str()); }

// One report per research id and attribute, so a broken file does not flood the log.
bool FirstReport(const std::string& what) {
    // Keys such as "armor/cost" stay for the life of the process; insert reports true only the
    // first time a key goes in.
    static std::set<std::string> said;
    return said.insert(what).second;
}

// A count of 1 to 9 decimal digits; anything else (signs, letters, exponents, NaN) is the fallback
// with one report.
int32_t ReadStrictCount(const char* text, int32_t fallback, const char* id, const char* attribute) {
    // An absent attribute takes the fallback silently; only text that is present but unreadable is
    // reported.
    if (!text) return fallback;
    // A negative result marks text that is no count. With fallback 999, "25" gives 25, while "-5"
    // or "2e3" gives 999 and one log line.
    const int32_t value = MetaText::ReadDigits(text);
    if (value >= 0) return value;
    if (FirstReport(std::string(id) + "/" + attribute))
        VQ_Log(1, "kvorn/research.xml: %.64s of '%.64s' is '%.64s', not a count of 1 to 9 digits; %d is used.",
               attribute, id, text, fallback);
    return fallback;
}

std::string PopupTitle() { return MetaText::Translated("Research"); }

void ShowPopup(const char* text) {
    const std::string title = PopupTitle();
    // Hooks with a null popup still lead to the framework's popup, so a caller may install the
    // tutorial alone.
    if (g_hooks && g_hooks->popup)
        g_hooks->popup(title.c_str(), text);
    else
        ScreenManager::ShowPopupOk(title.c_str(), text);
}

}  // namespace

void ResearchManager::SetHooks(const Hooks* hooks) { g_hooks = hooks; }

void ResearchManager::Load() {
    DMDatabase* database = Database();
    if (!database || database->GetNumberOfArrays() == 0)
        VQ_Log(1, "ResearchManager: kvorn/research.xml holds no research list; no research is offered.");
}

// The one lookup behind the other methods. It gives null for a null or empty id, a missing
// database, a file without a first array and an unlisted id, so callers test a single result for
// all of these.
DMNode* ResearchManager::Find(const char* id) const {
    if (!id || !*id) return nullptr;
    DMDatabase* database = Database();
    DMArray* list = database ? database->GetArrayByIndex(0) : nullptr;
    return list ? list->GetNode(id) : nullptr;
}

bool ResearchManager::IsFeatureEnabled(const char* name) { return Meta().IsFeatureEnabled(name); }

// Needs the node as well as the feature: a feature that is on but has no entry in the file is not
// a purchased research.
bool ResearchManager::IsResearchPurchased(const char* id) const { return Find(id) && IsFeatureEnabled(id); }

int32_t ResearchManager::GetResearchCost(const char* id) const {
    DMNode* node = Find(id);
    // A research without a cost attribute is priced at 999 with no log line; one with a malformed
    // cost gets the same price and a report.
    return node ? ReadStrictCount(node->GetValue("cost"), kUnknownCost, id, "cost") : kUnknownCost;
}

int32_t ResearchManager::GetMedalRequirement(const char* id, int32_t fallback) const {
    DMNode* node = Find(id);
    const char* text = node ? node->GetValue("medal_requirement") : nullptr;
    // A requirement that cannot be read locks the research rather than giving it away.
    return text ? ReadStrictCount(text, 999, id, "medal_requirement") : fallback;
}

// Three gates in turn: listed and not yet bought, enough medals, prerequisite switched on. With a
// requirement of 12, 11 medals refuse and 12 pass. Credits are not looked at, so a research the
// player cannot pay for still counts as available.
bool ResearchManager::IsResearchAvailable(const char* id) const {
    DMNode* node = Find(id);
    if (!node || IsFeatureEnabled(id)) return false;
    if (node->GetValue("medal_requirement") && GetMedalRequirement(id, 0) > Meta().GetTotalMedals()) return false;
    const char* prerequisite = node->GetValue("prerequisite");
    // The prerequisite is tested as a feature name without a lookup in the list, so it can name a
    // feature that is no research.
    if (prerequisite && *prerequisite && !IsFeatureEnabled(prerequisite)) return false;
    return true;
}

void ResearchManager::RefreshScreen(Screen* screen) {
    if (!screen || !screen->ui_set) return;
    const size_t prefix = strlen(kPrefix);
    for (int i = 0; i < screen->ui_set->GetNumberOfComps(); ++i) {
        UIComp* component = screen->ui_set->GetCompByIndex(i);
        if (!component || strncmp(component->name.Get(), kPrefix, prefix) != 0) continue;
        // "Research_armor" leaves "armor"; the pointer runs into the component's own name, so no
        // copy is made.
        const char* id = component->name.Get() + prefix;
        component->color[0] = component->color[1] = component->color[2] = component->color[3] = 0.85f;
        DMNode* node = Find(id);
        if (!node) {
            ScreenManager::SetCompText(component, "%s", "Unknown!");
            continue;
        }
        const bool bought = IsFeatureEnabled(id);
        // Order counts in these three calls, as the last one wins. An entry whose
        // show_comp_when_purchased names its own button keeps that button on screen after the
        // purchase, and the text set below is then what the player sees.
        ScreenManager::SetCompVisible(component, !bought);
        if (const char* hide = node->GetValue("hide_comp_when_purchased"))
            ScreenManager::SetCompVisible(screen->GetComp(hide), !bought);
        if (const char* show = node->GetValue("show_comp_when_purchased"))
            ScreenManager::SetCompVisible(screen->GetComp(show), bought);
        const std::string name = MetaText::Translated(node->GetValue("name"));
        if (bought) {
            ScreenManager::SetCompText(component, "%s", name.c_str());
        } else if (!IsResearchAvailable(id)) {
            // What it waits for: the medals, or (with the medals there, or none asked) the research before it;
            // a lock beside "0 medals" told the player nothing.
            const char* before = node->GetValue("prerequisite");
            // Without the attribute the medals count as met, which lets the missing prerequisite
            // be shown instead.
            const bool medals_met =
                !node->GetValue("medal_requirement") || GetMedalRequirement(id, 0) <= Meta().GetTotalMedals();
            if (medals_met && before && *before && !IsFeatureEnabled(before)) {
                DMNode* prerequisite = Find(before);
                // A prerequisite with no entry or no name is shown by its id put through
                // translation.
                const char* named = prerequisite ? prerequisite->GetValue("name") : nullptr;
                ScreenManager::SetCompText(component, "%s |img src='ui/gfx/lock.png' scale=0.6| %s", name.c_str(),
                                           MetaText::Translated(named ? named : before).c_str());
            } else {
                ScreenManager::SetCompText(component, "%s |img src='ui/gfx/lock.png' scale=0.6| %s", name.c_str(),
                                           KvornGame::FormatMedalCount(GetMedalRequirement(id, 0)).c_str());
            }
        } else {
            const char* cost = LocalizationManager::LocalizeNumber(GetResearchCost(id));
            ScreenManager::SetCompText(component, "%s |img src='ui/gfx/credits.png' scale=0.8|%s", name.c_str(),
                                       cost ? cost : "");
        }
    }
}

// The result tells the caller whether the click was consumed. Names with the prefix are consumed
// even when the id is unknown or the research is locked; a null component and other names are left
// to the caller.
bool ResearchManager::OnComponentClicked(UIComp* component) {
    const char* full = component ? component->name.Get() : nullptr;
    if (!full || strncmp(full, kPrefix, strlen(kPrefix)) != 0) return false;
    const char* id = full + strlen(kPrefix);
    DMNode* node = Find(id);
    if (!node) return true;
    // A bought research opens at most one thing: the first of cutscene, tab and popup that its
    // entry has.
    if (IsFeatureEnabled(id)) {
        if (const char* cutscene = node->GetValue("show_cutscene")) {
            Timeline::StartEvent(cutscene, false, 3, true);
        } else if (const char* tab = node->GetValue("open_tab")) {
            FrameworkScreens::SendScreenMessage("KvornMetagame", "SelectTab", tab);
        } else if (const char* popup = node->GetValue("popup")) {
            ShowPopup(MetaText::Translated(popup).c_str());
        }
        return true;
    }
    if (IsResearchAvailable(id)) {
        // Sixteen bytes hold any cost, as counts stop at nine digits. The confirmation gets plain
        // digits, without the localised formatting used on the button.
        char cost[16];
        snprintf(cost, sizeof cost, "%d", GetResearchCost(id));
        const std::string desc = ExpandTextMarkup(MetaText::Translated(node->GetValue("desc")).c_str(), false);
        // The confirmation is filled field by field before it is pushed. Nothing is spent or
        // enabled here: Message names the key that OnMetagameMessage waits for, and ItemId is the
        // id it has to look up.
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "Seller", "KvornMetagame");
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "FeatureType", "ResearchId");
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemId", id);
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemText",
                                            MetaText::Translated(node->GetValue("name")).c_str());
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemDesc", desc.c_str());
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemCost", cost);
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "Message", "PurchasedResearch");
        FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemIconString",
                                            "|img src='kvorn/research-icons/icon-research.png'|");
        FrameworkScreens::PushScreenByName("KvornPurchaseConfirmation", 0);
        return true;
    }
    std::string text = MetaText::Translated("Meet the medal requirement. %s required.");
    // The placeholder is replaced as text, not by printf, so a translation that lacks it still
    // shows.
    MetaText::ReplaceAll(&text, "%s", KvornGame::FormatMedalCount(GetMedalRequirement(id, 999)));
    ShowPopup(text.c_str());
    return true;
}

// Takes the message as a completed purchase, so credits are not touched here. An unknown id is
// logged and changes nothing.
void ResearchManager::OnMetagameMessage(const char* key, const char* value) {
    if (!key || strcmp(key, "PurchasedResearch") != 0) return;
    DMNode* node = Find(value);
    if (!node) {
        VQ_Log(1, "ResearchManager: no research '%.64s' to carry out.", value ? value : "");
        return;
    }
    KvornGame::PlayMetagameSound("sfx/research-funded");
    const char* feature = node->GetValue("unlock_feature");
    // An empty unlock_feature counts as absent; the acknowledgement is recorded under the research
    // id in both cases.
    Meta().SetFeatureEnabled(feature && *feature ? feature : value, true);
    Meta().SetResearchAcknowledged(value, true);
    // RefreshScreen ignores a null screen, so the purchase also completes when no such screen is
    // found.
    RefreshScreen(Screen::FindScreen("KvornMetagame"));
    // The tutorial step runs only for entries without a cutscene.
    if (const char* cutscene = node->GetValue("show_cutscene"))
        Timeline::StartEvent(cutscene, false, 3, true);
    else if (g_hooks && g_hooks->tutorial)
        g_hooks->tutorial(value);
}
