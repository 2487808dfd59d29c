#include "framework/Program.h"
#include "framework/CloudManager.h"

#include <math.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "core/Events.h"
#include "core/Log.h"
#include "core/ProbeVerbs.h"
#include "core/ProgramConfig.h"
#include "core/vq_api.h"
#include "framework/GameTimeline.h"
#include "framework/AchievementManager.h"
#include "framework/AnalyticsBridge.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/FeatureManager.h"
#include "framework/ProbeSettingVerb.h"
#include "framework/ProfileScriptFunctions.h"
#include "framework/FilmGrainFilter.h"
#include "framework/GameManager.h"
#include "framework/MirefallowCore.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/NewsFetcher.h"
#include "framework/ProgramCalls.h"
#include "graphics/GraphicsTypes.h"
#include "render/ModelProbeVerbs.h"
#include "render/ShaderEffect.h"
#include "render/stage/StageProbe.h"
#include "script/LuaScriptInterface.h"
#include "stage/MusicPlaylist.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

namespace {

vq_program_t g_program;
CindervaleProfileChangeListener g_profile_listener;
vq_video_parameters_t g_video_parameters;

const int kEscape = 27;

// The seconds the screens and the game step by: none while the primary controller is missing.
float StepSeconds(float seconds) { return ProgramCalls::IsPrimaryControllerPresent() ? seconds : 0.0f; }

// The screen system asks at the video-parameters event and again in its own Init: the
// framework's pre-initialisation runs on the first call only.
bool g_pre_initialised;

void PreInitialiseHook() {
    if (g_pre_initialised) return;
    g_pre_initialised = true;
    Manager::PreInit();
}

// The music player's bans: the ids of the active profile's "KVORNBOX_BANS" nodes.
std::vector<std::string> KvornboxBans() {
    std::vector<std::string> bans;
    Profile* profile = ProfileManager::GetActiveProfile();
    const int count = profile ? profile->GetNodeCount("KVORNBOX_BANS") : 0;
    for (int i = 0; i < count; ++i) {
        const char* id = profile->GetNodeIdByIndex("KVORNBOX_BANS", i);
        if (id) bans.push_back(id);
    }
    return bans;
}

void InstallHooks() {
    MusicPlaylist::SetBansHook(KvornboxBans);
    vq_ui_game_hooks_t hooks = {};
    hooks.PreInitialise = PreInitialiseHook;
    hooks.CheckFeatureList = FeatureManager::CheckFeatureList;
    hooks.SupportsControlInterface = FeatureManager::IsControlInterfaceSupported;
    hooks.LoadingIndicatorListener = [](float) { return g_profile_listener.DrawLoadingProgress(); };
    hooks.OnUserSignedOut = [] { g_profile_listener.OnUserSignedOut(); };
    hooks.AnyGamepadConnected = FeatureManager::AnyGamepadConnected;
    // The unlock notifications run over the screens while the achievements are on.
    hooks.AchievementsUpdate = [](float seconds) {
        if (AchievementManager::IsInitialized()) AchievementManager::Update(seconds);
    };
    hooks.AchievementsDraw = [] {
        if (AchievementManager::IsInitialized()) AchievementManager::Draw();
    };
    // Cloud synchronisation runs with the screens (it stays disabled where there is no cloud account).
    hooks.CloudUpdate = CloudManager::Update;
    // The news client's clock and focus check, once the screens are ready.
    hooks.NewsUpdate = [](float seconds) { NewsFetcher::Get().Update(seconds); };
    ProfileScriptFunctions::FillUIHooks(&hooks);
    GameTimeline_FillUIHooks(&hooks);
    VQI_SetUIGameHooks(&hooks);
    // The loading screen draws with the UI shaders before the game is built.
    World_ConnectRenderSettings();
}

// Escape always lets the cursor go; a mouse press keeps it in the window only on the stage with
// the lock setting on and no developer editing mode.
void ClipCursorForEvent(const vq_event_t* event) {
    if (event->type == VQ_EVENT_KEY_DOWN && event->small.i == kEscape) {
        ProgramCalls::CallExtension("ClipCursor", "0");
    } else if (event->type == VQ_EVENT_POINTER_DOWN) {
        bool clip = AllScreensPreloaded && !ProgramCalls::IsUIEditModeOn() && !ProgramCalls::IsUIResizeModeOn() &&
                    strcmp(ProgramCalls::TopScreenName(), "Stage") == 0 && ProgramCalls::GetLockCursorToWindow();
        ProgramCalls::CallExtension("ClipCursor", clip ? "1" : "0");
    }
}

// The start request: before the preload the loading screen starts on its own; afterwards the
// game starts from the start menu (the metagame, or the tutorial mission the first time).
void HandleStartRequest() {
    if (!AllScreensPreloaded) {
        ProgramCalls::SendScreenMessage("Loading", "autoplay", "");
        return;
    }
    if (ProgramCalls::IsScreenInStack("KvornMetagame") || ProgramCalls::IsScreenInStack("Stage")) return;
    bool tutorial_seen = ProgramCalls::IsTutorialSeen("IntroLevel");
    ProgramCalls::TimelineSetActiveTimeline("timeline.xml");
    ProgramCalls::PrepareSinglePlayerGame();
    if (tutorial_seen) {
        ProgramCalls::TimelineStartEvent("KvornMetagame", 0, 0, 1);
        ProgramCalls::AddSpeechWithProbability("EnteringMetagame", 0.9f);
    } else {
        ProgramCalls::SetupSinglePlayerInput();
        ProgramCalls::SendScreenMessage("KvornMissionDetails", "MissionStart", "tutorial");
    }
}

void DrawFilmGrain() {
    if (ProgramCalls::IsUIEditModeOn()) return;
    Stage* stage = ProgramCalls::GetStage();
    if (stage && stage->editor_open) return;
    ScreenManagerData& m = ScreenManager::Data();
    FilmGrainFilter::Get().Draw(m.ui_offset[0], m.ui_offset[1], (float)m.ui_width, (float)m.ui_height, m.min_scale);
}

// The game's world for the probe's "stage" verb, in a run whose program is the probe's: the
// framework core built as the game's loading builds it (the game listener, the registrations, the
// engine assets), with the shader effects the program's Init starts.
bool StartProbeWorld() {
    if (!MirefallowCore::GetActiveListener()) MirefallowCore::AddListener(new CindervaleMirefallowListener());
    ShaderEffectManager::Init();
    MirefallowCore::InitGame();
    if (!MirefallowCore::IsInitialized()) return false;
    MirefallowCore::LoadEngineAssets();
    return true;
}

void StopProbeWorld() {
    MirefallowCore::ShutdownGame();
    ProgramCalls::ModelManagerShutdown();
    ShaderEffectManager::Shutdown();
}

}  // namespace

// ---- The description ----

extern "C" vq_program_t* GetProgramDescription(void) {
    memset(&g_program, 0, sizeof g_program);
    g_program.interface_version = VQ_INTERFACE_VERSION;
    g_program.windowed = 1;
    g_program.Init = ProgramInit;
    g_program.Shutdown = ProgramShutdown;
    g_program.Update = ProgramUpdate;
    g_program.Draw = ProgramDraw;
    g_program.OnEvent = ProgramOnEvent;
    InstallHooks();
    // "Stage" and its screen exist before the loader activates them.
    RegisterGameImplementations();
    return &g_program;
}

extern "C" void RegisterProgramProbeVerbs(void) {
    World_RegisterModelProbeVerbs();
    const RenderStageProbeWorld world = {StartProbeWorld, StopProbeWorld};
    RenderStage_RegisterProbeVerbs(&world);
    Framework_RegisterSettingProbeVerb();
    ProgramCalls::RegisterProgressionProbeVerbs();
}

int IsNewsAllowed() { return 1; }

CindervaleProfileChangeListener* GetProgramProfileListener() { return &g_profile_listener; }

void ResetProgramForTests() {
    memset(&g_program, 0, sizeof g_program);
    memset(&g_video_parameters, 0, sizeof g_video_parameters);
    FilmGrainFilter::Get() = FilmGrainFilter();
    g_pre_initialised = false;
    AllScreensPreloaded = false;
}

// ---- The callbacks ----

int ProgramInit() {
    if (g_program.api) vq = g_program.api;
    if (!g_program.developer_mode) ProgramCalls::SetScrambledSaves();
    // The progression state first: the listener answers from it from the moment it is installed.
    ProgramCalls::StartProgression();
    ProgramCalls::InstallProfileListener(&g_profile_listener);
    ProgramCalls::AddAutomaticPlayer();
    // The mods are mounted before any file a mod may override is read (texts, the timeline,
    // shaders, the progression's data); their scripts run once the game's functions exist.
    const bool mods = ProgramCalls::HasEngineFeature("MODS");
    if (mods) EnableModsOnStart();
    Manager::Init();
    ProgramCalls::InitProgressionAssets();
    if (mods) ProgramCalls::ModsRunAutoexecScripts();
    ProgramCalls::AccountManagerInit();
    ProgramCalls::ShowAccountPrompts(ProgramCalls::GetFont("fonts/medium.mft"));
    ProgramCalls::InstallTimelineProcessor();
    ProgramCalls::RegisterGameScreens();
    ProgramCalls::PreloadScreen("Background");
    ProgramCalls::PreloadScreen("Loading");
    ProgramCalls::PushScreen("Background", 0);
    ProgramCalls::PushScreen("Loading", 0);
    FilmGrainFilter::Get().Init();
    AnalyticsBridge::Init();
    // The game's probe verbs, for runs with --probe.
    VQI_RegisterProgramProbeVerbs();
    return 1;
}

void ProgramUpdate(float seconds) {
    if (g_program.shutdown_requested) return;
    const float t = StepSeconds(seconds);
    ProgramCalls::AccountManagerUpdate(t);
    AnalyticsBridge::Update(t);
    const clock_t start = clock();
    ProgramCalls::KvornGameUpdate(t);
    if (!g_program.console_open) {
        if (ProgramCalls::IsIntervalElapsed(0.1f))
            FilmGrainFilter::Get().Reseed(ProgramCalls::GetEngineSetting("hard_film_grain"));
        ProgramCalls::ScreenManagerUpdate(t);
    }
    if (AllScreensPreloaded) ProgramCalls::MirefallowCoreUpdate(t);
    DebugStats::Get()->update_ticks += (int64_t)(clock() - start);
}

void ProgramDraw(float seconds) {
    if (g_program.shutdown_requested) return;
    ProgramCalls::RefreshUIImageEffects();
    const clock_t start = clock();
    const float t = StepSeconds(seconds);
    ProgramCalls::ScreenManagerDraw(t);
    CloudManager::DrawBusyIcon();
    ProgramCalls::MirefallowCoreDraw();
    ProgramCalls::KvornGameDraw();
    DebugStats::Get()->program_draw_ticks += (int64_t)(clock() - start);
    ProgramCalls::DebugStatisticsDraw(t);
    if (!ProgramCalls::IsCoreInitialised() || ProgramCalls::GetEngineSetting("draw_film_grain")) DrawFilmGrain();
    ProgramCalls::AccountManagerDraw();
}

int ProgramOnEvent(const vq_event_t* event) {
    if (!event) return 0;
    ClipCursorForEvent(event);
    if (g_program.developer_mode && AllScreensPreloaded) {
        if (event->type == VQ_EVENT_CONSOLE_COMMAND) {
            const char* text = (const char*)VQ_EventGetPointer(event, 8);
            if (text && ProgramCalls::PrintSquirrelName(text)) return 1;
        } else if (event->type == VQ_EVENT_KEY_DOWN) {
            ProgramCalls::DebugStatsOnKey(event->small.i);
        }
    }
    if (event->type == VQ_EVENT_START_REQUEST) HandleStartRequest();
    if (event->type == VQ_EVENT_RENDER_TARGET_RESTORED && AllScreensPreloaded) {
        if (Stage* stage = ProgramCalls::GetStage()) ProgramCalls::MarkGroundTextureForRebuild(stage);
    }
    if (ProgramCalls::AccountManagerHandleEvent(event)) return 1;
    CloudManager::OnEvent(event);
    // The platform's sign-in and confirmations reach the achievements; the screens see them too.
    if ((event->type >= VQ_EVENT_PLAYER_LOGIN && event->type <= VQ_EVENT_OWNED_TEXT_20) ||
        event->type == VQ_EVENT_APP_MESSAGE)
        AchievementManager::OnEvent(event);
    return ProgramCalls::ScreenManagerHandleEvent(event);
}

void ProgramShutdown() {
    AnalyticsBridge::Flush();
    const bool preloaded = AllScreensPreloaded;
    ProgramCalls::AccountManagerShutdown();
    // The engine's wait for its threads is over: a loader still building the game or preloading
    // runs Lua and screen code, so none of that is torn down under it; the process ends with it.
    if (ProgramCalls::IsLoaderRunning()) {
        VQ_Log(2, "Loader still running at shutdown; game teardown skipped.");
        return;
    }
    if (preloaded) {
        ProgramCalls::KvornGameShutdown();
        Manager::Shutdown();
        ProgramCalls::MirefallowCoreShutdownGame();
    } else {
        Manager::Shutdown();
    }
    ProgramCalls::ModelManagerShutdown();
    // What Manager::Init's ShaderEffectManager::Init made (effects and render-target records).
    ProgramCalls::ShaderEffectManagerShutdown();
}

// ---- Mods at start-up ----

void EnableModsOnStart() {
    if (g_program.arguments && strstr(g_program.arguments, "--no-mods-on-start")) return;
    VQ_Log(0, "Enabling mods..");
    ProgramCalls::ModsOpenActiveList();
    if (ProgramCalls::UgcIsAvailable()) {
        ProgramCalls::UgcRequestItems();
        for (int round = 0; round < 50; ++round) {
            if (ProgramCalls::UgcIsRequestComplete()) break;
            ProgramCalls::SleepMilliseconds(100);
            ProgramCalls::CallExtension("Steam", "RunCallbacks");
        }
    }
    std::vector<std::string> enabled = ProgramCalls::ModsRefreshAndListEnabled();
    for (const std::string& name : enabled) VQ_Log(0, "Enabling mod '%s'..", name.c_str());
    if (!enabled.empty()) ProgramCalls::ModsMountEnabledAndStoreActiveList();
}

// ---- Manager ----

int Manager::PreInit() {
    if (g_program.developer_mode) ProgramCalls::AddDeveloperSearchPath();
    ProgramCalls::LuaManagerInit();
    ProgramCalls::FeatureManagerInit();
    g_program.windowed = ProgramCalls::HasProductFeature("START_FULLSCREEN") ? 0 : 1;
    ProgramCalls::AudioManagerInitialize();
    ProgramCalls::ProfileManagerInit();
    return 1;
}

int Manager::Init() {
    ProgramCalls::LocalizationManagerInit();
    ProgramCalls::ProfileManagerPostInit();
    ProgramCalls::UIFXLibraryInit();
    ProgramCalls::GameManagerRegisterLuaFunctions();
    memcpy(&g_video_parameters, VQI_GetVideoParameters(&g_program), sizeof g_video_parameters);
    VQS_GetLuaGameHooks()->video_parameters = Manager::GetVideoParameters;
    ProgramCalls::LocalizationManagerRegisterMappingTexts();
    ProgramCalls::AIPlayerManagerInit();
    ProgramCalls::ShaderEffectManagerInit();
    if (ProgramCalls::HasProductFeature("ACHIEVEMENTS")) ProgramCalls::AchievementManagerInitialize();
    if (ProgramCalls::HasProductFeature("LEADERBOARDS")) ProgramCalls::LeaderboardsManagerInitialize();
    ProgramCalls::AnalystRegisterScriptFunctions();
    if (ProgramCalls::HasProductFeature("ANALYST")) ProgramCalls::AnalystEnable();
    // The screens lay out against the size their layouts are made for (the application's reference):
    // a larger variant's reference makes the program draw finer, not its screens smaller.
    const ProgramConfig* config = VQI_GetProgramConfig();
    const bool layout_known = config->layout_reference_width > 0 && config->layout_reference_height > 0;
    ProgramCalls::ScreenManagerInit(layout_known ? config->layout_reference_width : g_program.reference_width,
                                    layout_known ? config->layout_reference_height : g_program.reference_height);
    ProgramCalls::VirtualControlsInit();
    if (ProgramCalls::HasProductFeature("NEWS") && !ProgramCalls::HasProductFeature("NO_EXTERNAL_LINKS")) {
        int width = 0, height = 0;
        ProgramCalls::GetScreenSize(&width, &height);
        ProgramCalls::NewsFetcherStart((int)((float)width * 0.96f), (int)((float)height * 0.8f));
    }
    ProgramCalls::TimelineRegisterLuaFunctions();
    ProgramCalls::TimelineSetActiveTimeline("timeline.xml");
    return 1;
}

void Manager::Shutdown() {
    VQ_Log(3, "Manager::Shutdown.");
    // A news transfer is cancelled and waited for, so it stores nothing while the game ends.
    if (!ProgramCalls::IsRecording()) NewsFetcher::Get().Shutdown();
    ProgramCalls::LocalizationManagerShutdown();
    // The transition's loader may still be loading the screens the pop would leave.
    if (ProgramCalls::TimelineWaitForLoader()) ProgramCalls::ScreenManagerPopAllScreens();
    ProgramCalls::TimelineUnload();
    ProgramCalls::LuaManagerShutdown();
    ProgramCalls::AnalystDisable();
    AchievementManager::Shutdown();
    ProgramCalls::ProfileManagerShutdown();
}

vq_video_parameters_t* Manager::GetVideoParameters() { return &g_video_parameters; }

// ---- The profile change listener ----

void CindervaleProfileChangeListener::OnProfileActivated(Profile*) {
    if (ProgramCalls::WasMetaEventShown("KvornOutro")) return;
    ProgramCalls::SendStatisticEvent(ProgramCalls::GetTotalMedals() == 0 ? "GameProgressStart" : "GameProgressResume");
}

void CindervaleProfileChangeListener::OnProfileCreated(Profile*) {
    ProgramCalls::SetLockCursorToWindow(true);
    ProgramCalls::InitNewMetaProfile();
    if (ProgramCalls::HasEngineFeature("MOBILE")) ProgramCalls::SetReloadButtonVisible(true);
}

bool CindervaleProfileChangeListener::DrawLoadingProgress() {
    const vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g) return true;
    vq_bitmap_t* base = g->GetBitmap("loader/loader-base.png");
    vq_bitmap_t* stick = g->GetBitmap("loader/loader-stick.png");
    vq_bitmap_t* holder = g->GetBitmap("loader/loader-holder.png");
    const float one = 1.0f, zero = 0.0f;
    if (ShaderEffectManager* effects = ShaderEffectManager::Get()) {
        if (effects->uiIcon) {
            effects->uiIcon->Bind();
            ShaderEffectUI::SetDrawConstants(effects->uiIcon, base, nullptr, &one);
        }
        if (effects->uiText) ShaderEffectUI::SetDrawConstants(effects->uiText, nullptr, nullptr, &one);
    }
    g->SetColor(&one, &one, &one);
    g->SetBlend(1);
    if (base) g->DrawBitmapRS(base, &zero, &zero, &zero, &one);
    const int64_t m = ScreenManager::Data().ui_clock_ms;
    const float theta = 0.35f * cosf(6.2831855f * (float)(((m % 3000) + 3000) % 3000) / 3000.0f);
    const float stick_y = -16.0f;
    if (stick) g->DrawBitmapRS(stick, &zero, &stick_y, &theta, &one);
    if (holder) {
        const float c = -16.0f + (float)(holder->height / 2 + 5);
        const float dx = 20.0f * cosf(theta), dy = 20.0f * sinf(theta);
        const float x1 = dx, y1 = c + dy, x2 = -dx, y2 = c - dy;
        g->DrawBitmapRS(holder, &x1, &y1, &zero, &one);
        g->DrawBitmapRS(holder, &x2, &y2, &zero, &one);
    }
    g->SetShader(nullptr);
    return true;
}

void CindervaleProfileChangeListener::OnUserSignedOut() { ProgramCalls::TimelineStartEvent("Loading", 0, 3, 1); }
