/*
 * Picks one announcement from the data file, shows its picture with an action button, and closes
 * again at once if there is nothing to show. OnEnter runs SelectAnnouncement, which tests the pick
 * against the marks in the active profile, sets and saves new marks, copies the texts and fills
 * the components. OnClick then handles the two buttons. SendEvent reports on the stored id, so it
 * says nothing until a pick has succeeded.
 */
#include "screens/ScreenAnnouncement.h"

#include <stdlib.h>
#include <string.h>

#include <random>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "missions/MetaText.h"
#include "screens/ExtraScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompImage.h"

const char* const ScreenAnnouncement::kFile = "announcements/announcements.xml";

namespace {

const char kArray[] = "ANNOUNCEMENTS_FULLSCREEN";
const char kCategory[] = "ANNOUNCEMENTS";
const char kDefaultButton[] = "Check it out!";
// Longer names name no picture of the data packages.
const size_t kMaxImageName = 1024;

// This program sells no products: nobody owns one, so no announcement is hidden for it.
bool UserOwnsProduct(const char*) { return false; }

// A mark is a non-empty value, whatever its text, so "0" would count as shown too. Without a
// profile the answer is false, and SelectAnnouncement checks for a profile itself.
bool Shown(Profile* profile, const char* node) {
    const char* value = profile ? profile->GetValue(kCategory, node, "shown") : nullptr;
    return value && *value;
}

std::string Text(const char* value) { return value ? value : ""; }

}  // namespace

ScreenAnnouncement::ScreenAnnouncement() { SetName("Announcement"); }

bool ScreenAnnouncement::OnLoad() {
    LoadUI(layout_file.c_str());
    enter_speed = leave_speed = 4.0f;
    return true;
}

void ScreenAnnouncement::OnDraw(float) {
    DrawComps();
    Metagame::ResetDrawState();
}

void ScreenAnnouncement::OnEnter() {
    if (!SelectAnnouncement()) ScreenManager::PopScreen(this, true);
}

bool ScreenAnnouncement::SelectAnnouncement() {
    // Cleared before the first possible return, so a failed pick leaves no id or link of an
    // earlier one and SendEvent stays silent.
    id.clear();
    image.clear();
    url.clear();
    has_url = false;
    UIComp* picture = GetComp("announcement");
    if (!picture || !VQ_HasFeature("ANNOUNCEMENTS")) return false;
    DMArray* list = DataManager::GetArray(MetaText::DataPath(kFile).c_str(), kArray);
    const int count = list ? list->GetNumberOfNodes() : 0;
    // An empty list must stop here, because the pick below takes a remainder by this count.
    if (count <= 0) return false;
    // A generator of its own, seeded from the gameplay generator (a seeded run picks the same).
    std::minstd_rand pick((uint32_t)rand() + 1u);
    // One draw per call: with 5 nodes a drawn 17 gives index 2. If that node is refused further
    // down, no other is tried.
    DMNode* node = list->GetNodeByIndex((int)(pick() % (uint32_t)count));
    if (!node || !node->id || !*node->id) {
        VQ_Log(1, "Announcement: a node of %s in '%s' has no id; nothing is shown.", kArray, kFile);
        return false;
    }
    const char* owned = node->GetValue("hide_if_user_owns_game");
    if (owned && *owned && UserOwnsProduct(owned)) return false;
    Profile* profile = ProfileManager::GetActiveProfile();
    if (!profile) return false;
    // Announcements of one test group share a mark besides their own. Once A of group G has been
    // shown, B of G is refused although B itself has no mark.
    if (const char* group = node->GetValue("test_group_id")) {
        if (Shown(profile, group)) return false;
        profile->SetValue(kCategory, group, "shown", "1");
    }
    if (Shown(profile, node->id)) return false;
    profile->SetValue(kCategory, node->id, "shown", "1");
    // Written out before the picture is looked up, so the announcement counts as shown even if its
    // picture turns out to be unusable.
    ProfileManager::SaveAllProfiles();
    id = node->id;
    image = Text(node->GetValue("image"));
    const char* link = node->GetValue("url");
    // Tells a missing link from an empty one, which the copied text cannot do because both become
    // "".
    has_url = link != nullptr;
    url = Text(link);
    const char* button = node->GetValue("button_text");
    // The component is not localised (a text set on a localised one is a developer warning).
    const char* label = LocalizationManager::Localize(button ? button : kDefaultButton);
    ScreenManager::SetCompText(GetComp("ActionButton"), "%s", label ? label : "");
    FrameworkScreens::RequestZeroTimeStep();
    // An overlong picture name costs only the picture: the announcement stays up with its button,
    // and the log prints at most 64 characters of its id.
    if (image.size() > kMaxImageName) {
        VQ_Log(1, "Announcement '%.64s': its picture's name is %zu characters long; shown without a picture.",
               id.c_str(), image.size());
        image.clear();
    }
    // The cast holds only for an image component, hence the check of its kind. An empty name sets
    // null, which removes a picture left from before.
    if (picture->kind == UICOMP_IMAGE)
        static_cast<UICompImage*>(picture)->SetBitmap(image.empty() ? nullptr : VQ_Graphics_GetBitmap(image.c_str()));
    ScreenManager::SetCompFading(picture, false, false);
    // Has to come after the id is set, since SendEvent drops events without one.
    SendEvent("shown");
    return true;
}

void ScreenAnnouncement::SendEvent(const char* event) {
    if (VQ_IsDeveloperModeEnabled() || id.empty()) return;
    const std::string text = std::string("ANNOUNCEMENT_FULLSCREEN:") + event + ":" + id;
    Metagame::SendAnalytics(text.c_str(), ExtraScreens::PlaySeconds());
    ExtraScreens::FlushAnalytics();
}

bool ScreenAnnouncement::OnClick(UIComp* component, int) {
    if (!component) return true;
    if (component->name == "Back") {
        // Reported before the pop, while the screen and its id are still in place.
        SendEvent("selected_back");
        ScreenManager::PopScreen(this, true);
    } else if (component->name == "ActionButton") {
        // The host's "OpenURL" opens web and mail links only and reports any other.
        if (has_url) Metagame::CallExtension("OpenURL", url.c_str());
        SendEvent("selected_action");
        ScreenManager::PopScreen(this, true);
    }
    return true;
}
