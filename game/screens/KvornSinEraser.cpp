/*
 * Runs a dialog with two ways to lower the count of dead civilians in the active profile. The half
 * erase is sold by another screen: OnClick sends it the item's details as messages and then pushes
 * it, and the count changes only when OnScreenMessage hears of the purchase. The full erase takes
 * two clicks, and OnClick, OnUpdate and OnEnter share erase_all_clicks and confirmation_time to
 * hold back the second one. EraseAll writes its backup before it removes anything. Profiles are
 * saved when the dialog is left.
 */
#include "screens/KvornSinEraser.h"

#include <string.h>

#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/ExtraScreenServices.h"
#include "ui/ScreenManager.h"

namespace {

const char kStatistic[] = "civilians_died";
const char kHalfPrice[] = "66666";

// Replaces one occurrence per call, so Describe can fill two equal placeholders in turn. Text
// without the placeholder stays as it is.
void ReplaceFirst(std::string* text, const char* from, const std::string& to) {
    const size_t at = text->find(from);
    if (at != std::string::npos) text->replace(at, strlen(from), to);
}

}  // namespace

const float KvornSinEraser::kConfirmDelay = 0.5f;

KvornSinEraser::KvornSinEraser() { SetName("KvornSinEraser"); }

bool KvornSinEraser::OnLoad() {
    LoadUI("ui/KvornSinEraser.lua");
    title_ = MetaText::Translated("Erase Half your Sins?");
    format_ = MetaText::Translated("Citizen died %d -> %d.");
    return true;
}

void KvornSinEraser::OnDraw(float) { DrawComps(); }

void KvornSinEraser::OnUpdate(float dt) {
    const bool asked = erase_all_clicks > 0;
    ScreenManager::SetCompFading(GetComp("Confirmation"), !asked, false);
    // Time runs only once the erase was asked for, and a zero or negative step adds nothing.
    if (asked && dt > 0.0f) confirmation_time += dt;
}

void KvornSinEraser::OnEnter() {
    erase_all_clicks = 0;
    confirmation_time = 0.0f;
    ScreenManager::SetCompFading(GetComp("Confirmation"), true, true);
}

void KvornSinEraser::OnLeave() { ProfileManager::SaveAllProfiles(); }

void KvornSinEraser::Close() { ScreenManager::PopScreen(this, true); }

void KvornSinEraser::OnBackAction(int) { Close(); }

std::string KvornSinEraser::Describe(int before, int after) const {
    // A translation that lost its two counts shows the English text.
    std::string text = format_;
    // The second search starts two characters on, behind the first "%d", so one placeholder is not
    // counted twice.
    const size_t first = text.find("%d");
    if (first == std::string::npos || text.find("%d", first + 2) == std::string::npos) text = "Citizen died %d -> %d.";
    // The first placeholder takes the count before and the second the count after, so a
    // translation must keep that order. Describe(7, 3) gives "Citizen died 7 -> 3." from the
    // English text.
    ReplaceFirst(&text, "%d", std::to_string(before));
    ReplaceFirst(&text, "%d", std::to_string(after));
    return text;
}

bool KvornSinEraser::EraseAll() {
    Profile* profile = ProfileManager::GetActiveProfile();
    DMDatabase* database = profile ? profile->GetDatabase() : nullptr;
    if (!database) {
        VQ_Log(2, "KvornSinEraser: there is no active profile; nothing erased.");
        return false;
    }
    // The erase cannot be undone in the game: the whole profile is kept beside it first.
    const std::string backup = profile->GetPath() + ".before-erase";
    // The built text belongs to this method and is deleted below whether or not the write
    // succeeded; a null result counts as a failed backup.
    TextBuffer* text = database->BuildXML();
    const bool saved =
        text && ProfileSaver::RunInline(ProfileSaver::kWrite, backup.c_str(), text->data, (size_t)text->length, false);
    delete text;
    if (!saved) {
        VQ_Log(2, "KvornSinEraser: the profile could not be written to '%s'; nothing erased.", backup.c_str());
        return false;
    }
    // From here on the profile changes, so every early return has to stay above this loop.
    for (const char* category : {"KVORN_MISSIONS", "KVORN_LOOT_IDS", "KVORN_SPAWN_IDS"})
        profile->RemoveCategory(category);
    profile->SetStatistic(kStatistic, 0);
    ProgressionModule::GetMetaState().ClearAllMedals();
    KvornGame::PlayMetagameSound("sfx/enhancement_remove");
    ExtraScreens::SwitchScreens("KvornMetagame");
    return true;
}

bool KvornSinEraser::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    Profile* profile = ProfileManager::GetActiveProfile();
    if (strcmp(name, "YesAll") == 0) {
        // Later clicks (a double click) leave the shown confirmation alone.
        if (erase_all_clicks++ == 0) confirmation_time = 0.0f;
    } else if (strcmp(name, "YesAllConfirm") == 0) {
        // Both conditions are needed: a confirm click without an earlier "YesAll", or one 0.3 s
        // after it, does nothing.
        if (erase_all_clicks > 0 && confirmation_time >= kConfirmDelay) EraseAll();
    } else if (strcmp(name, "YesHalf") == 0) {
        // Without a profile the count reads 0, which leads to the "No need." popup instead of a
        // sale.
        const int died = profile ? profile->GetStatistic(kStatistic) : 0;
        if (died > 0) {
            FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "Seller", GetName());
            FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "FeatureType", "Special");
            FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemId", "EraseHalf");
            FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemText", title_.c_str());
            FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemDesc",
                                                Describe(died, died / 2).c_str());
            FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemCost", kHalfPrice);
            FrameworkScreens::SendScreenMessage("KvornPurchaseConfirmation", "ItemIconString",
                                                "|img scale=0.8 src='kvorn/collectibles-gfx/sin-eraser.png'|");
            FrameworkScreens::PushScreenByName("KvornPurchaseConfirmation", 0);
        } else {
            KvornGame::ShowPopup(MetaText::Translated("Sin Eraser").c_str(), MetaText::Translated("No need.").c_str(),
                                 "OK", true);
        }
    } else if (strcmp(name, "No") == 0) {
        Close();
    }
    return true;
}

bool KvornSinEraser::OnScreenMessage(Screen*, const char* key, const char* value) {
    // Other keys and other purchased items are answered with true and change nothing.
    if (!key || strcmp(key, "Purchased") != 0 || !value || strcmp(value, "EraseHalf") != 0) return true;
    if (Profile* profile = ProfileManager::GetActiveProfile()) {
        // The count is read afresh rather than taken from the offer. Integer division rounds down,
        // so 7 becomes 3 and 1 becomes 0.
        const int died = profile->GetStatistic(kStatistic);
        profile->SetStatistic(kStatistic, died > 0 ? died / 2 : 0);
    }
    return true;
}
