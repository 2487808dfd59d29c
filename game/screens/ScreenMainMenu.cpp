/*
 * Draws and animates the start menu and turns clicks into calls on the game screen services.
 * OnEnter restarts the elapsed time, frees the stage and may push several notices; OnUpdate adds
 * to that time, and Animate computes the entrance afresh from it. The idle sway follows the UI
 * clock instead, so it does not restart on entry. OnBecameTop recounts the enabled mods, which
 * keeps the status line current after another screen closes. OnClick picks its action by component
 * name, so those names must match the layout.
 */
#include "screens/ScreenMainMenu.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/Events.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "screens/GameScreenServices.h"
#include "screens/LocalizedFormat.h"
#include "screens/ScreenLoading.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

const float kPi = 3.14159265358979f;
const int64_t kAnnouncementPlayTimeMinutes = 15;

GameScreenServices* Services() { return GameScreens::Services(); }

// The match is exact: "True", "yes" and null all count as disabled.
bool IsEnabledText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

}  // namespace

ScreenMainMenu::ScreenMainMenu() { SetName("MainMenu"); }

bool ScreenMainMenu::OnLoad() {
    LoadUI("ui/fw/main-menu.lua");
    // A reload of the layout allows both notices again, but leaves ready_sent as it was.
    message_of_the_day_done = false;
    performance_warned = false;
    return true;
}

void ScreenMainMenu::OnDraw(float) { DrawComps(); }

void ScreenMainMenu::OnUpdate(float dt) {
    elapsed += dt;
    Animate();
}

void ScreenMainMenu::Animate() {
    if (UIComp* logo = GetComp("Logo_Ostrel")) logo->alpha = trans;
    if (UIComp* group = GetCompOfKind("ButtonGroup", UICOMP_NINEPATCH, "UICompNinePatch")) {
        group->scale = Services()->HasEngineFeature("MOBILE") ? 1.12f : 1.037f;
        // The entrance is 0 until 0.32 s and complete at 1.12 s. At 0.72 s it is 0.5, which gives
        // half alpha and a height of 190.
        const float a = Clamp01(1.25f * elapsed - 0.4f);
        group->alpha = a;
        // The width in its own units (the drawn width carries the display scale and would shrink a frame at a time).
        group->SetSize(group->unscaled_width, 140.0f + 100.0f * a);
        const float s = 1.0f - a;
        // Smoothstep of the remaining part, scaled to a quarter turn: 90 degrees at the start, 45
        // halfway and 0 at the end, easing at both ends.
        group->angle[1] = s * s * (3.0f - 2.0f * s) * kPi / 2.0f;
        const int64_t clock = ScreenManager::Data().ui_clock_ms;
        // Adding the period and taking the remainder again keeps the result non-negative even for
        // a negative clock: -1 becomes 12999. The factor is 1/13000, so t runs from 0 up to 1
        // every 13 s.
        const float t = (float)(((clock % 13000) + 13000) % 13000) * 7.692308e-5f;
        // Sideways the group makes one cycle per period and vertically two. Both are whole numbers
        // of cycles, so the position does not jump when t wraps to 0.
        group->position_offset[0] = cosf(2.0f * kPi * t) * 0.01f;
        group->position_offset[1] = sinf(4.0f * kPi * t + 2.0f) * 0.01f;
    }
    // Evaluated on each update, so both corner items follow whatever is pushed over the menu or
    // popped off it.
    const bool covered = ScreenManager::PeekScreen(0) != this;
    ScreenManager::SetCompFading(GetComp("aligner_top_right"), covered, false);
    ScreenManager::SetCompFading(GetComp("GooglePlayDashboard"), covered, false);
}

void ScreenMainMenu::OnEnter() {
    GameScreenServices* services = Services();
    // The time played is divided by 60000 to get minutes, so the announcement starts at a value of
    // 900000.
    if (services->HasEngineFeature("ANNOUNCEMENTS") &&
        services->GetActiveProfileTimePlayed() / 60000 >= kAnnouncementPlayTimeMinutes)
        services->PushScreenByName("Announcement", 0);
    elapsed = 0;
    services->SendScreenMessage(this, "KvornMetagame", "ResetCharacterSheet", "");
    ScreenManager::SetCompText(GetComp("Version"), "v%s", services->GetProgramVersion());
    services->SetPlayingModLevel(false);
    ScreenManager::SetCompFading(GetComp("aligner_top_right"), true, true);
    ScreenManager::SetCompFading(GetComp("GooglePlayDashboard"), true, true);
    services->FreeStage();
    if (!message_of_the_day_done) {
        // The flag is set before the feature is tested, so an entry with the feature off also uses
        // up the chance until the next OnLoad.
        message_of_the_day_done = true;
        if (services->HasProductFeature("SHOW_MOTD_ON_START")) services->PushScreenByName("MOTD", 0);
    }
    if (!performance_warned && services->GetEngineSettingBool("show_low_performance_warning")) {
        // Here the flag is set only when the warning is really raised, so turning the setting on
        // later still gives a warning on the next entry.
        performance_warned = true;
        // Title and text are sent before the push, so the popup has its content when it appears.
        services->SendScreenMessage(nullptr, "PopupOk", "Title", "PERFORMANCE WARNING");
        services->SendScreenMessage(nullptr, "PopupOk", "Text",
                                    "Your device might not be powerful enough to run KVORN. You may experience "
                                    "instability, low detail textures, and poor frame rate.");
        services->PushScreenByName("PopupOk", 0);
    }
    // Nothing in this class clears ready_sent, so entering the menu again does not repeat the
    // call.
    if (!ready_sent) {
        ready_sent = true;
        services->CallExtension("Trevask_Trigger", "AppReady");
    }
}

void ScreenMainMenu::OnBackAction(int) { Services()->PushScreenByName("ExitConfirmation", 0); }

// Runs the count again because mods may have been switched on or off while another screen was on
// top.
void ScreenMainMenu::OnBecameTop() {
    Services()->SetPlayingModLevel(false);
    RefreshModStatus();
}

void ScreenMainMenu::RefreshModStatus() {
    GameScreenServices* services = Services();
    int enabled = 0;
    for (const std::string& mod : services->GetInstalledMods())
        if (IsEnabledText(services->GetModEnabledValue(mod.c_str()))) ++enabled;
    UIComp* status = GetComp("mod_status");
    if (enabled > 0) {
        const std::string source = LocalizationManager::LocalizeMapped("MOD_STATUS", false);
        const std::string translated = LocalizationManager::LocalizeMapped("MOD_STATUS", true);
        // The formatter gets both the source and the translated text along with the count. Both
        // are held as std::string, so the second lookup cannot disturb the first result.
        const std::string text =
            LocalizedFormat::FormatCount("MOD_STATUS", translated.c_str(), source.c_str(), enabled);
        ScreenManager::SetCompText(status, "%s", text.c_str());
        ScreenManager::SetCompVisible(status, true);
    } else {
        // With no mod enabled the old text is cleared as well as hidden, so no stale count remains
        // in the component.
        ScreenManager::SetCompText(status, "%s", "");
        ScreenManager::SetCompVisible(status, false);
    }
}

bool ScreenMainMenu::OnClick(UIComp* component, int) {
    if (!component) return true;
    GameScreenServices* services = Services();
    const char* name = component->name.Get();
    if (strcmp(name, "Play") == 0) {
        ScreenLoading::StartPlay(this);
    } else if (strcmp(name, "KvornMetagame") == 0) {
        ScreenLoading::PrepareSinglePlayerGame();
        services->StartTimelineEvent("KvornMetagame", false, 0, true);
    } else if (strcmp(name, "Intro") == 0) {
        services->StartTimelineEvent("Intro", false, 3, true);
    } else if (strcmp(name, "Profiles") == 0) {
        // The game keeps one profile a player and registers no profile screen: a layout that still
        // offers the button gets one report, not a "screen not found" question every click.
        static bool reported = false;
        if (Screen::FindScreen("Profiles"))
            services->PushScreenByName("Profiles", 0);
        else if (!reported)
            VQ_Log(1, "The main menu's 'Profiles': this game has no profile screen.");
        // The flag is a function static, so the report is limited to one per process, not one per
        // visit to the menu.
        reported = true;
    } else if (strcmp(name, "SendFeedback") == 0) {
        // The game's feedback screen is the rating screen, as the metagame's "Feedback" buttons have it.
        services->PushScreenByName("KvornRating", 0);
    } else if (strcmp(name, "Rating") == 0) {
        services->PushScreenByName("KvornRating", 0);
    } else if (strcmp(name, "Editor") == 0) {
        StartEditor(false);
    } else if (strcmp(name, "EditorTestLevel") == 0) {
        StartEditor(true);
    } else if (strcmp(name, "Mods") == 0) {
        services->SetupPlayers(1);
        services->PushScreenByName("Mods", 0);
    } else if (strcmp(name, "Info") == 0) {
        services->PushScreenByName("MOTD", 0);
    }
    return true;
}

// Sets up player, mode and stage in that order, then sends the editor its messages, and enters it
// last. The messages come after the stage is loaded or initialised, so the editor receives them
// with the new stage in place.
void ScreenMainMenu::StartEditor(bool test_level) {
    GameScreenServices* services = Services();
    services->SetActiveListener("Cindervale");
    services->SetupPlayers(1);
    if (services->HasPlayer(0)) services->ResetDevices(0);
    services->SetGameMode(3);
    if (test_level)
        services->LoadStage("stages/test.xml");
    else
        services->InitStage(20, 16, 60);
    services->SendScreenMessage(nullptr, "StageEditor", "PushUndo", "");
    services->SendScreenMessage(nullptr, "StageEditor", "CenterStage", "");
    services->EnterStageEditor(1);
}

bool ScreenMainMenu::OnInput(const vq_event_t* event) {
    if (!event) return true;
    // The names are looked up once, on the first non-null event, and the codes are then reused.
    // Index 0 is the first gamepad and index 1 the second.
    static const int face[2] = {VQI_KeyCodeFromName("GAMEPAD_0_BUTTON_Y"), VQI_KeyCodeFromName("GAMEPAD_1_BUTTON_Y")};
    static const int arm[2] = {VQI_KeyCodeFromName("GAMEPAD_0_BUTTON_X"), VQI_KeyCodeFromName("GAMEPAD_1_BUTTON_X")};
    if (event->type == VQ_EVENT_POINTER_DOWN) {
        // Two 32-bit integers need at most 11 characters each, so with the comma and the
        // terminator 24 of the 32 bytes are used.
        char at[32];
        snprintf(at, sizeof at, "%d,%d", VQ_EventGetInt32(event, 8), VQ_EventGetInt32(event, 12));
        Services()->SendScreenMessage(this, "Background", "Click", at);
    } else if (event->type == VQ_EVENT_KEY_DOWN) {
        const int code = event->small.i;
        if (code == face[0] || code == face[1]) Services()->SendScreenMessage(this, "Background", "ClickFace", "");
        if (code == arm[0] || code == arm[1]) Services()->SendScreenMessage(this, "Background", "ClickArm", "");
    }
    return true;
}
