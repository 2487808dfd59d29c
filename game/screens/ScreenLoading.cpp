/*
 * Runs the start-up from the first loading frame to the main menu or straight into play.
 * ScreenLoading starts the loader once it is on top and fully shown; the loader builds the game
 * and preloads the screens, on its own thread or one per update. The base class's handshake waits
 * for AllScreensPreloaded, then moves its flags on from update to update, while clicks and input
 * events set some of them in between. Once the start is confirmed, ScreenLoading hands over a
 * single time per entry. The services object does the work outside the screens.
 */
#include "screens/ScreenLoading.h"

#include <stdio.h>
#include <string.h>

#include "core/Events.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "framework/FrameworkScreens.h"
#include "screens/GameScreenServices.h"
#include "ui/ScreenManager.h"

namespace {

// Set by the first ScreenLoading made and cleared only by that one's destructor; a further
// instance neither replaces nor clears it.
ScreenLoading* g_loading;

const int kBlendNormal = 1;  // VQ_BLEND_NORMAL
const int kUserSignedInOrOut = 43;

GameScreenServices* Services() { return GameScreens::Services(); }

int KeyCode(const char* name) { return VQI_KeyCodeFromName(name); }

// The START or A button of gamepad n (0..3) released: n, else -1.
int GamepadOfStartRelease(int code) {
    static int start[4], accept[4];
    // The eight key codes are looked up by name on the first call and kept; a start[0] other than
    // 0 marks the tables as filled.
    if (!start[0]) {
        for (int n = 0; n < 4; ++n) {
            char name[40];
            snprintf(name, sizeof name, "GAMEPAD_%d_BUTTON_START", n);
            start[n] = KeyCode(name);
            snprintf(name, sizeof name, "GAMEPAD_%d_BUTTON_A", n);
            accept[n] = KeyCode(name);
        }
    }
    for (int n = 0; n < 4; ++n)
        if (code == start[n] || code == accept[n]) return n;
    return -1;
}

// The user event's value field (1 a user signed in, 2 the primary user's pairing was lost).
int64_t UserEventValue(const vq_event_t* event) {
    // The value is copied byte by byte because the event's data is a byte array, which may not be
    // read directly as a 64-bit integer.
    uint64_t value;
    memcpy(&value, event->data.b, sizeof value);
    return (int64_t)value;
}

// The thread holds a plain pointer to the screen, so the screen must stay alive until
// RunLoaderThread has finished.
void LoaderThread(void* screen) { static_cast<ScreenLoading*>(screen)->RunLoaderThread(); }

}  // namespace

// ---- ScreenLoadingBase ----

ScreenLoadingBase::ScreenLoadingBase(const char* screen_name) { SetName(screen_name); }

bool ScreenLoadingBase::OnLoad() {
    stop_at_loading_screen = Services()->HasProductFeature("STOP_AT_LOADING_SCREEN");
    // A screen that holds for a press does not count as busy. holds_busy_count records the raise,
    // so OnUpdate lowers the counter only if it was raised here.
    if (!stop_at_loading_screen) {
        ++LoadingBusyCount;
        holds_busy_count = true;
    }
    return true;
}

void ScreenLoadingBase::OnUpdate(float dt) {
    if (!AllScreensPreloaded) return;
    GameScreenServices* services = Services();
    if (elapsed == 0 && services->HasProductFeature("TREVASK")) {
        const char* answer = services->CallExtension("Trevask_IsReady", "");
        // Only the exact answer "YES" goes on. Otherwise elapsed is still 0, so the question is
        // put again at the next update; once time has been added it is not asked any more.
        if (!answer || strcmp(answer, "YES") != 0) return;
    }
    elapsed += dt;
    const bool accounts = services->IsAccountManagementOn();
    if (!start_confirmed) {
        if (!accounts) {
            // Without account management or a start prompt there is nothing to wait for, and the
            // first update confirms the start.
            if (!wait_for_start_press) gamepad_paired = start_confirmed = true;
        } else if (!gamepad_paired && services->HasProductFeature("ACCOUNT_MANAGEMENT_NO_INTERACTION") &&
                   elapsed >= 1.0f) {
            // Pairs gamepad 0 unasked after a second: with updates of 0.25 s, in the fourth. This
            // does not confirm the start yet; that comes with the signed-in event in OnInput.
            services->PairGamepad(0);
            gamepad_paired = true;
        }
    }
    // Runs once after each OnEntered, which is where profiles_ready is reset.
    if (start_confirmed && !profiles_ready) {
        if (accounts || services->HasProductFeature("CLOUD")) {
            services->ReleaseDatabaseByPath("user://profiles/index.xml");
            services->LoadAllProfiles();
        }
        services->SetReadyToLogInProfiles();
        profiles_ready = true;
        // The game is loaded: from now on the screen manager shows popups (those raised during the
        // load come one at a time), fetches news and re-localises.
        ScreenManager::Data().ui_ready = true;
    }
    // Does not wait for start_confirmed: the first update that gets past the checks at the top
    // gives the count back.
    if (holds_busy_count) {
        --LoadingBusyCount;
        holds_busy_count = false;
    }
    // The prompt follows gamepad_paired in each update, so a pairing lost later changes it back.
    if (wait_for_start_press) ScreenManager::SetCompFading(GetComp("Start"), gamepad_paired, false);
}

// Resets the handshake so that it runs anew on each entry. stop_at_loading_screen and
// holds_busy_count belong to OnLoad and stay as they are.
void ScreenLoadingBase::OnEntered() {
    GameScreenServices* services = Services();
    elapsed = 0;
    profiles_ready = start_confirmed = false;
    wait_for_start_press =
        wait_for_start_press || (services->IsAccountManagementOn() && services->IsAccountInteractionAllowed());
    gamepad_paired = false;
    ScreenManager::SetCompFading(GetComp("Start"), true, true);
    services->CallExtension("HideSplashScreen", "");
}

bool ScreenLoadingBase::OnClick(UIComp*, int) {
    if (!AllScreensPreloaded) return false;
    // One click does one thing: while the screen is held it only lifts the hold, and it takes
    // another click to stand in for gamepad 0.
    if (stop_at_loading_screen) {
        stop_at_loading_screen = false;
    } else if (!gamepad_paired) {
        if (Services()->IsAccountManagementOn()) Services()->PairGamepad(0);
        gamepad_paired = true;
    }
    return true;
}

bool ScreenLoadingBase::OnInput(const vq_event_t* event) {
    if (!event) return false;
    // Pressing a key lifts the hold and its release is a separate event, so one push of START on
    // gamepad 1 can lift the hold on the way down and pair gamepad 1 on the way up.
    if (AllScreensPreloaded && stop_at_loading_screen &&
        (event->type == VQ_EVENT_KEY_DOWN || event->type == VQ_EVENT_POINTER_DOWN)) {
        stop_at_loading_screen = false;
        return true;
    }
    if (AllScreensPreloaded && !gamepad_paired && event->type == VQ_EVENT_KEY_UP) {
        const int pad = GamepadOfStartRelease(event->small.i);
        if (pad >= 0) {
            if (Services()->IsAccountManagementOn()) Services()->PairGamepad(pad);
            gamepad_paired = true;
            return true;
        }
    }
    if (event->type == kUserSignedInOrOut) {
        const int64_t value = UserEventValue(event);
        if (value == 2) {
            gamepad_paired = false;
            // After a lost pairing the start must be confirmed again, except with this feature,
            // where it counts as confirmed. profiles_ready is untouched, so the profiles are not
            // loaded a second time.
            start_confirmed = Services()->HasProductFeature("ACCOUNT_MANAGEMENT_NO_INTERACTION");
        } else if (value == 1) {
            start_confirmed = true;
        }
    }
    return false;
}

// ---- ScreenLoading ----

ScreenLoading::ScreenLoading() : ScreenLoadingBase("Loading") {
    if (!g_loading) g_loading = this;
}

ScreenLoading::~ScreenLoading() {
    if (g_loading == this) g_loading = nullptr;
}

ScreenLoading* ScreenLoading::Get() { return g_loading; }

bool ScreenLoading::IsLoaderRunning() { return FrameworkScreens::IsLoaderThreadRunning(); }

bool ScreenLoading::OnLoad() {
    ScreenLoadingBase::OnLoad();
    LoadUI("ui/fw/loading.lua");
    splash_hidden = false;
    return true;
}

void ScreenLoading::OnDraw(float) {
    if (!splash_hidden) {
        Services()->CallExtension("HideSplashScreen", "");
        splash_hidden = true;
    }
    DrawComps();
    // Puts the drawing state back to opaque, white and normal blending after the components. Each
    // entry of the function table is checked, as it may be null.
    const vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g) return;
    const float one = 1.0f;
    if (g->SetAlpha) g->SetAlpha(&one);
    if (g->SetColor) g->SetColor(&one, &one, &one);
    if (g->SetBlend) g->SetBlend(kBlendNormal);
}

void ScreenLoading::OnUpdate(float dt) {
    // Pauses each frame during the preload, which leaves time to a loader thread.
    if (!AllScreensPreloaded) Services()->SleepInFrame(25);
    // Held at the loading screen, the handshake waits; the loader still runs, or nothing would
    // ever be preloaded for the press that releases the hold.
    if (!stop_at_loading_screen) {
        ScreenLoadingBase::OnUpdate(dt);
        if (start_confirmed && !start_menu_reached) HandOver();
    }
    // Loading starts only when this screen is on top and its transition has finished. The inline
    // preload depends on the same test, so it stands still while another screen is on top.
    const bool on_top_and_in = ScreenManager::PeekScreen(0) == this && trans >= 1.0f;
    if (!on_top_and_in) return;
    if (!loader_started) StartLoader();
    // Comes after StartLoader, so inline loading preloads its first screen in the same update that
    // built the game.
    if (inline_loading_ && !AllScreensPreloaded) Services()->PreloadNextScreen();
}

// The option screens are told to read the profile before play or the menu starts. autoplay is used
// up here, so a later entry leads to the menu again.
void ScreenLoading::HandOver() {
    GameScreenServices* services = Services();
    services->SendScreenMessage(nullptr, "DisplayOptions", "LoadDetailsFromProfile", "");
    services->SendScreenMessage(nullptr, "GameplayOptions", "LoadSettingsFromProfile", "");
    if (autoplay) {
        autoplay = false;
        StartPlay(this);
    } else {
        services->StartTimelineEvent("StartMenu", false, 3, true);
    }
    start_menu_reached = true;
    services->ReleaseDatabasesContaining("/animations/");
}

void ScreenLoading::StartLoader() {
    loader_started = true;
    GameScreenServices* services = Services();
    if (services->HasProductFeature("NO_MULTITHREADED_LOADING")) {
        // The game is built in this frame; the screens follow one a frame.
        inline_loading_ = true;
        services->BuildGame();
        return;
    }
    // Raised before the thread exists, so IsLoaderRunning is true from the start and the thread's
    // own lowering cannot come first. If the thread cannot be created, the raise is taken back.
    FrameworkScreens::ChangeLoaderThreadCount(1);
    if (!VQ_Threading_CreateThread("Loader", LoaderThread, this, 0)) {
        FrameworkScreens::ChangeLoaderThreadCount(-1);
        VQ_Log(2, "The loading thread could not be started.");
    }
}

void ScreenLoading::RunLoaderThread() {
    GameScreenServices* services = Services();
    VQ_Print("Spawned loading thread.\n");
    services->SleepOnLoader(100);
    services->BuildGame();
    // A shutdown is noticed between two screens only: a running BuildGame or preload is finished
    // first.
    while (!services->IsShutdownRequested()) {
        if (services->PreloadNextScreen()) break;
        services->SleepOnLoader(1);
    }
    // Must stay the last step: shutdown relies on the count, and after it this thread no longer
    // touches the screen or the services.
    FrameworkScreens::ChangeLoaderThreadCount(-1);
}

void ScreenLoading::OnEnter() {
    // The check keeps a second "Background" off the stack when the loading screen is entered
    // again.
    if (!ScreenManager::IsScreenInStack("Background")) Services()->PushScreenByName("Background", 2);
    start_menu_reached = false;
    Services()->FreeStage();
}

// Drops the base's answer, which is false before the preload is done, so clicks always count as
// handled here.
bool ScreenLoading::OnClick(UIComp* component, int index) {
    ScreenLoadingBase::OnClick(component, index);
    return true;
}

bool ScreenLoading::OnInput(const vq_event_t* event) {
    ScreenLoadingBase::OnInput(event);
    if (!event) return true;
    static const int face = KeyCode("GAMEPAD_0_BUTTON_Y"), arm = KeyCode("GAMEPAD_0_BUTTON_X");
    if (event->type == VQ_EVENT_POINTER_DOWN) {
        char at[32];
        // The two numbers travel as text: 640 and 360 arrive as "640,360". Two integers of at most
        // 11 characters, the comma and the final zero fit the 32 bytes.
        snprintf(at, sizeof at, "%d,%d", VQ_EventGetInt32(event, 8), VQ_EventGetInt32(event, 12));
        Services()->SendScreenMessage(this, "Background", "Click", at);
    } else if (event->type == VQ_EVENT_KEY_DOWN && event->small.i == face) {
        Services()->SendScreenMessage(this, "Background", "ClickFace", "");
    } else if (event->type == VQ_EVENT_KEY_DOWN && event->small.i == arm) {
        Services()->SendScreenMessage(this, "Background", "ClickArm", "");
    }
    return true;
}

bool ScreenLoading::OnScreenMessage(Screen*, const char* key, const char*) {
    // Only notes the wish; HandOver acts on it once the start is confirmed.
    if (key && strcmp(key, "autoplay") == 0) autoplay = true;
    return false;
}

void ScreenLoading::PrepareSinglePlayerGame() {
    GameScreenServices* services = Services();
    services->SetActiveTimeline("timeline.xml");
    services->SetPlayingModLevel(false);
    services->SetActiveListener("Cindervale");
    services->SetupPlayers(1);
    services->SetGameMode(0);
    services->ResetDevices(0);
}

void ScreenLoading::StartPlay(Screen* sender) {
    GameScreenServices* services = Services();
    const bool seen = services->IsTutorialSeen("IntroLevel");
    PrepareSinglePlayerGame();
    if (seen) {
        services->StartTimelineEvent("KvornMetagame", false, 0, true);
        // The speech is requested with a chance of 0.9, so about one start in ten goes without it.
        services->AddSpeechWithProbability("EnteringMetagame", 0.9f);
    } else {
        services->SetupSinglePlayerInput();
        services->SendScreenMessage(sender, "KvornMissionDetails", "MissionStart", "tutorial");
    }
}
