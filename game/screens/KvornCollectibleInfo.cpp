/*
 * Runs the dialog that presents one collectible, with its picture, texts and an optional button
 * and checkbox. The id arrives through OnScreenMessage and has to be there before OnEnter, which
 * fills the components from the catalogue's node. The node is looked up again by id in each
 * handler, and whether a collectible is acknowledged or enabled lives in the shared meta state.
 * OnLeave marks it acknowledged and saves, which is what makes the first-time announcements in
 * OnEnter happen once.
 */
#include "screens/KvornCollectibleInfo.h"

#include <stdio.h>
#include <string.h>

#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/ExtraScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompImage.h"

namespace {

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }
const CollectibleCatalogue& Catalogue() { return KvornGame::Get().collectibles; }

// Nodes may lack a value, so a null key gives an empty text.
std::string Translated(const char* key) { return key ? MetaText::Translated(key) : std::string(); }

}  // namespace

KvornCollectibleInfo::KvornCollectibleInfo() { SetName("KvornCollectibleInfo"); }

bool KvornCollectibleInfo::OnLoad() {
    LoadUI("ui/KvornCollectibleInfo.lua");
    return true;
}

void KvornCollectibleInfo::OnDraw(float) { DrawComps(); }

// The toggles take effect at once while the dialog is open.
void KvornCollectibleInfo::OnUpdate(float) { Catalogue().ApplyEnabledEffects(); }

void KvornCollectibleInfo::OnEnter() {
    const CollectibleCatalogue& catalogue = Catalogue();
    DMNode* node = catalogue.FindCollectible(item_id.c_str());
    // An unknown id leaves the components as the layout set them; OnLeave and OnClick test for the
    // same case.
    if (!node) {
        VQ_Log(1, "KvornCollectibleInfo: '%.64s' names no collectible; nothing to show.", item_id.c_str());
        return;
    }
    const char* id = node->id;
    VQ_Log(0, "KvornCollectibleInfo: showing '%s'.", id);
    if (UIComp* icon = GetComp("Icon"))
        if (icon->kind == UICOMP_IMAGE && node->GetValue("bm"))
            static_cast<UICompImage*>(icon)->TakeBitmapByName(node->GetValue("bm"));
    ScreenManager::SetCompText(GetComp("Name"), "%s", Translated(node->GetValue("name")).c_str());
    ScreenManager::SetCompText(GetComp("Desc"), "%s", Translated(node->GetValue("desc")).c_str());
    KvornMetaState& meta = Meta();
    // Read once and used to the end of the method. The flag is not set until OnLeave, so the item
    // counts as new for as long as the dialog is open.
    const bool first = !meta.IsCollectibleAcknowledged(id);
    ScreenManager::SetCompVisible(GetComp("New"), first);
    if (first) {
        const int found = catalogue.CountFound();
        char values[48];
        snprintf(values, sizeof values, "CollectiblesFound=%d", found);
        ExtraScreens::SendStatistic("CollectibleFound", values);
        Metagame::SendAnalytics((std::string("COLLECTIBLE:found:") + id).c_str(), ExtraScreens::PlaySeconds());
        // Tested only when an item is first shown, so the achievement comes with the dialog of the
        // last collectible found.
        if (found == catalogue.GetCount()) KvornGame::UnlockAchievement("COLLECTIBLES");
    }
    const char* button = node->GetValue("button");
    // The button and checkbox are optional per collectible: without a value in the node they are
    // hidden, not left with the layout's text.
    ScreenManager::SetCompVisible(GetComp("Button"), button != nullptr);
    if (button) ScreenManager::SetCompText(GetComp("Button"), "%s", Translated(button).c_str());
    const char* checkbox = node->GetValue("checkbox");
    UIComp* box = GetComp("Checkbox");
    ScreenManager::SetCompVisible(box, checkbox != nullptr);
    if (checkbox) {
        ScreenManager::SetCompText(box, "%s", Translated(checkbox).c_str());
        ScreenManager::SetCheckboxValue(box, meta.IsCollectibleEnabled(id));
    }
    if (first) KvornGame::Get().speech.AddSpeech("CollectibleFound");
}

void KvornCollectibleInfo::OnLeave() {
    DMNode* node = Catalogue().FindCollectible(item_id.c_str());
    if (!node) return;
    KvornMetaState& meta = Meta();
    // Done on leaving, whichever way the dialog was closed. The save comes after the flag is set
    // and also follows any checkbox change, since OnClick does not save.
    meta.SetCollectibleAcknowledged(node->id, true);
    ProfileManager::SaveAllProfiles();
    if (meta.IsCollectibleEnabled(node->id))
        Metagame::SendAnalytics((std::string("COLLECTIBLE:enabled:") + node->id).c_str(), ExtraScreens::PlaySeconds());
}

void KvornCollectibleInfo::Close() { ScreenManager::PopScreen(this, true); }

void KvornCollectibleInfo::OnBackAction(int) { Close(); }

bool KvornCollectibleInfo::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    DMNode* node = Catalogue().FindCollectible(item_id.c_str());
    if (strcmp(name, "Checkbox") == 0) {
        // Flips the stored setting; OnUpdate then applies the effect while the dialog stays open.
        if (node) Meta().SetCollectibleEnabled(node->id, !Meta().IsCollectibleEnabled(node->id));
    } else if (strcmp(name, "Button") == 0) {
        if (!node) return true;
        // What the button does is fixed per collectible id. An id not listed here may show a
        // button, but pressing it does nothing.
        if (strcmp(node->id, "GEMBINE") == 0) {
            ExtraScreens::SwitchScreens("Gembine");
        } else if (strcmp(node->id, "SIN_ERASER") == 0) {
            FrameworkScreens::PushScreenByName("KvornSinEraser", 0);
        } else if (strcmp(node->id, "BOOK_OF_SECRETS") == 0) {
            // If the secret levels screen is already in the stack, closing this dialog is enough;
            // pushing would put a second one on top.
            if (ProgramCalls::IsScreenInStack("KvornSecretLevels"))
                Close();
            else
                FrameworkScreens::PushScreenByName("KvornSecretLevels", 0);
        }
    } else if (strcmp(name, "OK") == 0 || strcmp(name, "fader") == 0) {
        Close();
    }
    return true;
}

bool KvornCollectibleInfo::OnScreenMessage(Screen*, const char* key, const char* value) {
    // A null value empties the id, which OnEnter then treats like any id it has to look up. Other
    // keys are ignored, though the result is still true.
    if (key && strcmp(key, "ItemId") == 0) item_id = value ? value : "";
    return true;
}
