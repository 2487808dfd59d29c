/*
 * Forwards the calls that the program's callbacks and Manager make to the managers, the engine and
 * the layers above the framework. With a recording list installed, an action becomes a text line
 * in that list and the real call is left out, while questions are answered from the fakes if some
 * were given. Code above the framework is reached through two tables of function slots: the
 * layers, kept as a pointer, and the progression, kept as a copy. Most empty slots are reported
 * through Wiring_ReportMissing and then passed over, so the program goes on without them. The
 * tables have to be installed before the calls that use them, and the recording state is plain
 * global data without a lock.
 */
#include "framework/ProgramCalls.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "actors/CombatServices.h"
#include "stage/Wiring.h"
#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "framework/AchievementManager.h"
#include "framework/Analyst.h"
#include "framework/CindervaleGame.h"
#include "framework/CloudManager.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameTimeline.h"
#include "framework/GameManager.h"
#include "framework/LeaderboardsManager.h"
#include "framework/MirefallowCore.h"
#include "framework/ModManager.h"
#include "framework/NewsFetcher.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "render/Model.h"
#include "render/ShaderEffect.h"
#include "script/LuaManager.h"
#include "script/SquirrelManager.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/AccountManager.h"
#include "ui/ControlSettings.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/VirtualControls.h"
#include "ui/fx/UIFXLibrary.h"

namespace {

// Borrowed from SetRecording's caller. Being non-null is itself the recording switch that Recorded
// tests.
std::vector<std::string>* g_calls;
// Borrowed too, and non-null only while g_calls is, so code that finds fakes may rely on recording
// being on.
ProgramFakes* g_fakes;
ProgramProgression g_progression;
// The table itself is not copied, so it has to outlive every call that goes through Layer.
const ProgramLayers* g_layers;
// Set once and not cleared again: neither SetLayers, SetProgression nor SetRecording makes the
// registration run a second time.
bool g_progression_started;

// With recording on: the call becomes a line and the caller does not make it.
bool Recorded(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Recorded(const char* format, ...) {
    if (!g_calls) return false;
    // vsnprintf cuts a longer line at 511 characters plus the terminator, so an expected line in a
    // test must stay below that.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_calls->push_back(line);
    return true;
}

// Passing null to %s, to strcmp or into a std::string is undefined, so names go through here
// first. In the forwarding functions it guards only the recorded line; the real call still
// receives the pointer as given.
const char* Text(const char* text) { return text ? text : ""; }

// The installed layer's slot, or null after reporting the wiring fault.
template <typename Slot>
Slot Layer(Slot ProgramLayers::*slot, const char* name) {
    // No table and an empty slot end the same way: the name is reported and null returned. Callers
    // write "if (auto slot = Layer(...)) slot();", so a missing layer costs a report and not a
    // crash.
    if (g_layers && g_layers->*slot) return g_layers->*slot;
    Wiring_ReportMissing(name);
    return nullptr;
}

}  // namespace

namespace ProgramCalls {

// Fakes given without a list are dropped. A list without fakes is allowed: actions are then
// recorded while the questions still go to the real managers. Both objects must live until
// recording is turned off with a null list.
void SetRecording(std::vector<std::string>* calls, ProgramFakes* fakes) {
    g_calls = calls;
    g_fakes = calls ? fakes : nullptr;
}

// For callers that use a manager directly: Manager::Shutdown asks this so that a recorded run
// leaves the real news fetcher alone.
bool IsRecording() { return g_calls != nullptr; }

// ---- Questions ----

bool HasProductFeature(const char* name) {
    if (g_fakes) return g_fakes->features.count(Text(name)) > 0;
    return FeatureManager::ProductFeatureExists(name);
}

bool HasEngineFeature(const char* name) {
    // The same fake set as in HasProductFeature, so a name put there is true for both questions.
    if (g_fakes) return g_fakes->features.count(Text(name)) > 0;
    return VQ_HasFeature(name);
}

bool IsScreenInStack(const char* name) {
    if (g_fakes) {
        for (const std::string& screen : g_fakes->stack)
            if (screen == Text(name)) return true;
        return false;
    }
    return ScreenManager::IsScreenInStack(name);
}

const char* TopScreenName() {
    // The last entry of the fake stack is the top screen. The pointer belongs to that string and
    // is good only until the fake stack changes.
    if (g_fakes) return g_fakes->stack.empty() ? "" : g_fakes->stack.back().c_str();
    // An empty string replaces null because ClipCursorForEvent hands the result straight to
    // strcmp.
    const char* name = ScreenManager::PeekScreenName(0);
    return name ? name : "";
}

bool IsUIEditModeOn() { return g_fakes ? g_fakes->edit_mode : ScreenManager::Data().edit_mode; }

bool IsUIResizeModeOn() { return g_fakes ? g_fakes->resize_mode : ScreenManager::Data().window_resize_enabled; }

bool GetLockCursorToWindow() { return g_fakes ? g_fakes->lock_cursor : ControlSettings::Get().GetLockCursorToWindow(); }

bool IsPrimaryControllerPresent() { return g_fakes ? g_fakes->controller_ok : AccountManager::Data().controller_ok; }

// The fake answer ignores the interval asked for.
bool IsIntervalElapsed(float seconds) {
    return g_fakes ? g_fakes->interval_elapsed : ScreenManager::IsIntervalElapsed(seconds);
}

bool GetEngineSetting(const char* name) {
    if (g_fakes) {
        if (strcmp(Text(name), "hard_film_grain") == 0) return g_fakes->hard_film_grain;
        if (strcmp(Text(name), "draw_film_grain") == 0) return g_fakes->draw_film_grain;
        // The fakes know two settings; another name reads as off, even if the real settings have
        // it on.
        return false;
    }
    return EngineSettings::GetBool(name);
}

bool IsCoreInitialised() { return g_fakes ? g_fakes->core_initialised : MirefallowCore::IsInitialized(); }

bool IsLoaderRunning() { return g_fakes ? g_fakes->loader_running : FrameworkScreens::IsLoaderThreadRunning(); }

Stage* GetStage() { return g_fakes ? g_fakes->stage : MirefallowCore::GetStage(); }

// Both pointers are written without a test, so neither may be null. Manager::Init asks only after
// ScreenManagerInit, since the real answer is the screen manager's UI size.
void GetScreenSize(int* width, int* height) {
    if (g_fakes) {
        *width = g_fakes->screen_width;
        *height = g_fakes->screen_height;
        return;
    }
    *width = ScreenManager::Data().ui_width;
    *height = ScreenManager::Data().ui_height;
}

// Looks a console word up among the Squirrel constants first and the functions second, so a name
// present in both prints as a constant. True makes ProgramOnEvent consume the command; false lets
// the event travel on to the other handlers.
bool PrintSquirrelName(const char* name) {
    if (!name) return false;
    if (g_fakes) {
        auto constant = g_fakes->squirrel_constants.find(name);
        if (constant != g_fakes->squirrel_constants.end()) {
            VQ_Log(0, "%s, %s", constant->first.c_str(), constant->second.c_str());
            return true;
        }
        auto function = g_fakes->squirrel_functions.find(name);
        // A fake function needs three strings, in the order return type, parameters, help. With
        // fewer it counts as unknown, which keeps the indexing below in range.
        if (function == g_fakes->squirrel_functions.end() || function->second.size() < 3) return false;
        VQ_Log(0, "%s %s(%s)", function->second[0].c_str(), name, function->second[1].c_str());
        VQ_Log(0, "%s", function->second[2].c_str());
        return true;
    }
    if (const SquirrelConstantRecord* constant = SquirrelManager::FindConstant(name)) {
        // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes are
        // enough.
        char value[16];
        snprintf(value, sizeof value, "%d", (int)constant->value);
        VQ_Log(0, "%s, %s", Text(constant->name), value);
        return true;
    }
    if (const SquirrelFunctionRecord* function = SquirrelManager::FindFunction(name)) {
        VQ_Log(0, "%s %s(%s)", Text(function->return_type), Text(function->name), Text(function->parameters));
        VQ_Log(0, "%s", Text(function->help));
        return true;
    }
    return false;
}

// ---- Framework start-up (Manager) ----

void AddDeveloperSearchPath() {
    if (Recorded("VQ_FileSystem_AddSearchPath res://data-src 0")) return;
    VQ_FileSystem_AddSearchPath("res://data-src", 0);
}

void LuaManagerInit() {
    if (Recorded("LuaManager::Init")) return;
    LuaManager::Init();
}

// PreInit runs this before it asks for START_FULLSCREEN, because HasProductFeature is answered by
// the feature manager.
void FeatureManagerInit() {
    if (Recorded("FeatureManager::Init")) return;
    FeatureManager::Init();
}

void AudioManagerInitialize() {
    if (Recorded("AudioManager::Initialize")) return;
    AudioManager::Initialize();
}

void ProfileManagerInit() {
    if (Recorded("ProfileManager::Init")) return;
    ProfileManager::Init();
}

// One recorded line stands for two real calls; the Lua hooks go in after the manager is
// initialised.
void LocalizationManagerInit() {
    if (Recorded("LocalizationManager::Init")) return;
    LocalizationManager::Init();
    LocalizationManager::InstallLuaHooks();
}

// The second half of the profile start-up. ProfileManagerInit belongs to PreInit, while this runs
// from Manager::Init, after ProgramInit has installed the profile listener.
void ProfileManagerPostInit() {
    if (Recorded("ProfileManager::PostInit")) return;
    ProfileManager::PostInit();
}

void UIFXLibraryInit() {
    if (Recorded("UIFXLibrary::Init")) return;
    UIFXLibrary::Init();
}

void GameManagerRegisterLuaFunctions() {
    if (Recorded("GameManager::RegisterLuaFunctions")) return;
    GameManager::RegisterLuaFunctions();
}

void LocalizationManagerRegisterMappingTexts() {
    if (Recorded("LocalizationManager::RegisterMappingTexts")) return;
    LocalizationManager::RegisterMappingTexts();
}

void AIPlayerManagerInit() {
    if (Recorded("AIPlayerManager::Init")) return;
    if (auto slot = Layer(&ProgramLayers::InitAutomaticPlayers, "ProgramLayers::InitAutomaticPlayers")) slot();
}

void ShaderEffectManagerInit() {
    if (Recorded("ShaderEffectManager::Init")) return;
    ShaderEffectManager::Init();
}

void AchievementManagerInitialize() {
    if (Recorded("AchievementManager::Initialize")) return;
    AchievementManager::Initialize();
}

void LeaderboardsManagerInitialize() {
    if (Recorded("LeaderboardsManager::Initialize")) return;
    LeaderboardsManager::Initialize();
}

// Manager::Init calls this whether or not the ANALYST feature is on, and AnalystEnable only with
// it, so the script functions are registered in both cases.
void AnalystRegisterScriptFunctions() {
    if (Recorded("Analyst::RegisterScriptFunctions")) return;
    Analyst::RegisterScriptFunctions();
}

void AnalystEnable() {
    if (Recorded("Analyst::Enable")) return;
    Analyst::Enable();
}

void ScreenManagerInit(int width, int height) {
    if (Recorded("ScreenManager::Init %d %d", width, height)) return;
    ScreenManager::Init(width, height);
}

void VirtualControlsInit() {
    if (Recorded("VirtualControls::Init")) return;
    VirtualControls::Init();
}

// The size is the caller's share of the UI, truncated to whole numbers: a 1920 by 1080 UI gives
// 1843 (from 1843.2) by 864.
void NewsFetcherStart(int width, int height) {
    if (Recorded("NewsFetcher::Start %d %d", width, height)) return;
    NewsFetcher::Get().Start(width, height);
}

void TimelineRegisterLuaFunctions() {
    if (Recorded("Timeline::RegisterLuaFunctions")) return;
    Timeline::RegisterLuaFunctions();
}

// Called near the end of Manager::Init and again by HandleStartRequest, before it prepares the
// game.
void TimelineSetActiveTimeline(const char* name) {
    if (Recorded("Timeline::SetActiveTimeline %s", Text(name))) return;
    Timeline::SetActiveTimeline(name);
}

void LocalizationManagerShutdown() {
    if (Recorded("LocalizationManager::Shutdown")) return;
    LocalizationManager::Shutdown();
}

void ScreenManagerPopAllScreens() {
    if (Recorded("ScreenManager::PopAllScreens")) return;
    ScreenManager::PopAllScreens();
}

bool TimelineWaitForLoader() {
    // Answering true lets a recorded shutdown go on to ScreenManagerPopAllScreens. In a real run
    // false makes Manager::Shutdown leave the screens where they are.
    if (Recorded("GameTimeline_Shutdown")) return true;
    return GameTimeline_Shutdown();
}

void TimelineUnload() {
    if (Recorded("Timeline::Unload")) return;
    Timeline::Unload();
}

void LuaManagerShutdown() {
    if (Recorded("LuaManager::Shutdown")) return;
    LuaManager::Shutdown();
}

void AnalystDisable() {
    if (Recorded("Analyst::Disable")) return;
    Analyst::Disable();
}

void ProfileManagerShutdown() {
    if (Recorded("ProfileManager::Shutdown")) return;
    ProfileManager::Shutdown();
}

// ---- The progression ----

void SetLayers(const ProgramLayers* layers) { g_layers = layers; }
const ProgramLayers* GetLayers() { return g_layers; }

// Copies the table, so the caller's may go away afterwards; null puts back an empty one. SetLayers
// differs, as it keeps the pointer.
void SetProgression(const ProgramProgression* table) { g_progression = table ? *table : ProgramProgression(); }

// Runs the progression's registration at most once, though both ProgramInit and
// RegisterProgressionProbeVerbs ask for it.
void StartProgression() {
    if (Recorded("KvornMetaState::Init")) return;
    auto slot = Layer(&ProgramLayers::RegisterProgression, "ProgramLayers::RegisterProgression");
    // With the layer missing the flag stays clear, so a later call, after SetLayers, can still
    // register.
    if (!slot || g_progression_started) return;
    // Set before the slot runs, so a call coming back in from the registration finds the work
    // already taken.
    g_progression_started = true;
    slot();
}

void InitProgressionAssets() {
    // Recorded returns true while recording, so the && chain adds both lines and then leaves. With
    // recording off the first call returns false, the second is not evaluated and the real work
    // follows. The other chains in these functions work the same way.
    if (Recorded("MissionMedals::LoadIcons") && Recorded("TranslateShorthandButtonTexts")) return;
    if (g_progression.InitGameAssets)
        g_progression.InitGameAssets();
    else
        Wiring_ReportMissing("ProgramProgression::InitGameAssets");
}

// StartProgression goes first because the progression table is read right after it. An empty probe
// slot is passed over without a report, as these verbs are optional.
void RegisterProgressionProbeVerbs() {
    StartProgression();
    if (g_progression.RegisterProbeVerbs) g_progression.RegisterProbeVerbs();
}

// ---- The program's Init and Shutdown ----

void SetScrambledSaves() {
    // ProgramInit calls this only outside developer mode, and before Manager::Init reaches
    // ProfileManagerPostInit.
    if (Recorded("FeatureManager::SetScrambledSaves 1")) return;
    FeatureManager::SetScrambledSaves(true);
}

void InstallProfileListener(ProfileChangeListener* listener) {
    if (Recorded("ProfileManager::SetListener")) return;
    ProfileManager::SetListener(listener);
}

// ProgramInit registers the players here before Manager::Init calls AIPlayerManagerInit; the two
// steps use separate layer slots.
void AddAutomaticPlayer() {
    if (Recorded("AIPlayerManager::AddPlayer CindervaleAIPlayer")) return;
    if (auto slot = Layer(&ProgramLayers::RegisterAutomaticPlayers, "ProgramLayers::RegisterAutomaticPlayers")) slot();
}

void AccountManagerInit() {
    if (Recorded("AccountManager::Init")) return;
    AccountManager::Init();
}

vq_font_t* GetFont(const char* name) {
    // The font is null while recording, and in a real run when the engine table, its graphics part
    // or the slot is absent. ProgramInit passes the result on to ShowAccountPrompts untested.
    if (Recorded("VQ_Graphics_GetFont %s", Text(name))) return nullptr;
    return vq && vq->graphics && vq->graphics->GetFont ? vq->graphics->GetFont(name) : nullptr;
}

void ShowAccountPrompts(vq_font_t* font) {
    // The arrays are static, so the pointers handed to the account manager stay valid after this
    // function returns.
    static const float kColour[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    // The layout rectangles, handed over as they stand.
    static const float kSignIn[4] = {0.309f, 0.224f, 0.745f, 1.0f};
    // Differs from the sign-in rectangle in its last value only, 0.8 against 1.0.
    static const float kReconnect[4] = {0.309f, 0.224f, 0.745f, 0.8f};
    // The recorded numbers are the trailing arguments below, 1.0f and 4.0f for the first prompt
    // and 1.0f for the second. Font, colour and rectangles do not show up in a recording.
    if (Recorded("AccountManager::ShowSignInPrompt 1 4") && Recorded("AccountManager::ShowReconnectPrompt 1")) return;
    AccountManager::ShowSignInPrompt(font, kColour, kSignIn, 1.0f, 4.0f);
    AccountManager::ShowReconnectPrompt(font, kColour, kReconnect,
                                        "scale=0.7 src='controller_art/gamepad/gamepad_button_a.png'", 1.0f);
}

void InstallTimelineProcessor() {
    if (Recorded("Timeline::SetProcessor CindervaleTimelineProcessor")) return;
    GameTimeline_Install();
}

// Has to come before ProgramInit's PreloadScreen calls, which look screens up by name. The one
// recorded line covers three registrations.
void RegisterGameScreens() {
    if (Recorded("RegisterGameScreens")) return;
    // Above the framework: the game's screens, then the stage editor's.
    if (auto slot = Layer(&ProgramLayers::RegisterGameScreens, "ProgramLayers::RegisterGameScreens")) slot();
    // Tested on its own, so a missing game layer does not keep the editor's or the cloud screens
    // from being registered.
    if (auto slot = Layer(&ProgramLayers::RegisterEditorScreens, "ProgramLayers::RegisterEditorScreens")) slot();
    // The cloud synchronisation's two screens are the framework's own.
    RegisterCloudScreens();
}

void PreloadScreen(const char* name) {
    if (Recorded("ScreenManager::PreloadScreen %s", Text(name))) return;
    Screen* screen = Screen::GetScreen(name);
    // An unknown name is logged and skipped. The caller gets no answer, so ProgramInit goes on to
    // its PushScreen calls either way.
    if (!screen) {
        VQ_Log(2, "Screen '%s' to preload does not exist.", Text(name));
        return;
    }
    ScreenManager::PreloadScreen(screen);
}

void PushScreen(const char* name, int depth) {
    if (Recorded("ScreenManager::PushScreenByName %s %d", Text(name), depth)) return;
    ScreenManager::PushScreenByName(name, depth);
}

// ProgramShutdown runs this before it checks for a running loader, so it happens even when the
// rest of the teardown is skipped.
void AccountManagerShutdown() {
    if (Recorded("AccountManager::Shutdown")) return;
    AccountManager::Shutdown();
}

// Called only when the screens had been preloaded, and then ahead of Manager::Shutdown, while Lua
// and the profiles are still up.
void KvornGameShutdown() {
    if (Recorded("KvornGame::Shutdown")) return;
    if (g_progression.GameShutdown)
        g_progression.GameShutdown();
    else
        Wiring_ReportMissing("ProgramProgression::GameShutdown");
}

void KvornGameInit() {
    if (Recorded("KvornGame::Init")) return;
    if (g_progression.GameInit)
        g_progression.GameInit();
    else
        Wiring_ReportMissing("ProgramProgression::GameInit");
}

void MirefallowCoreShutdownGame() {
    if (Recorded("MirefallowCore::ShutdownGame")) return;
    MirefallowCore::ShutdownGame();
}

void ModelManagerShutdown() {
    if (Recorded("ModelManager::Shutdown")) return;
    // Without a model manager there is nothing to release. ProgramShutdown and StopProbeWorld both
    // call this after the core's game shutdown and before the shader effects go.
    if (ModelManager* models = ModelManager::Get()) models->Shutdown();
}

void ShaderEffectManagerShutdown() {
    if (Recorded("ShaderEffectManager::Shutdown")) return;
    ShaderEffectManager::Shutdown();
}

// ---- Mods at start-up ----

void ModsOpenActiveList() {
    // The recorded name describes the step; the real call behind it is the mod manager's Init.
    if (Recorded("ModManager::OpenActiveList")) return;
    ModManager::Init();
}

bool UgcIsAvailable() {
    if (g_fakes) return g_fakes->ugc_available;
    return VQ_Ugc_IsAvailable() != 0;
}

// An engine without the service is passed over silently, with no wiring report.
void UgcRequestItems() {
    if (Recorded("VQ_Ugc_RequestItems")) return;
    if (vq && vq->ugc && vq->ugc->RequestItems) vq->ugc->RequestItems();
}

bool UgcIsRequestComplete() {
    if (g_fakes) {
        // Counts the questions, so a test can choose how long the wait lasts. Counting from 0 with
        // ugc_complete_after at 3, the questions 0, 1 and 2 answer false and the fourth true, so
        // EnableModsOnStart sleeps three times. A negative value never completes and uses up all
        // 50 rounds.
        int question = g_fakes->ugc_questions++;
        return g_fakes->ugc_complete_after >= 0 && question >= g_fakes->ugc_complete_after;
    }
    // A missing service counts as complete; otherwise the start-up would wait its full 50 times
    // 100 ms, 5 seconds, for an answer that cannot come.
    return !vq || !vq->ugc || !vq->ugc->IsRequestComplete || vq->ugc->IsRequestComplete() != 0;
}

void SleepMilliseconds(int milliseconds) {
    if (Recorded("VQ_Threading_Sleep %d", milliseconds)) return;
    VQ_Threading_Sleep(milliseconds);
}

// Does nothing when the engine offers no extension call, so callers such as the cursor clipping
// need no check of their own.
void CallExtension(const char* name, const char* parameter) {
    if (Recorded("VQ_CallExtension %s %s", Text(name), Text(parameter))) return;
    if (vq && vq->CallExtension) vq->CallExtension(name, parameter);
}

// Returns titles for the log, not ids. EnableModsOnStart also uses whether the list is empty to
// decide if anything is mounted.
std::vector<std::string> ModsRefreshAndListEnabled() {
    std::vector<std::string> enabled;
    if (Recorded("ModManager::RefreshFromService")) {
        // Recording without fakes gives an empty list. The conditional yields a temporary vector,
        // which the range-for keeps alive until the loop ends.
        for (const auto& mod : g_fakes ? g_fakes->mods : std::vector<std::pair<std::string, bool>>())
            if (mod.second) enabled.push_back(mod.first);
        return enabled;
    }
    // The refresh comes before the loop so that the count, the enabled state and the usable check
    // refer to the current list.
    ModManager::RefreshModList();
    for (int i = 0; i < ModManager::GetModCount(); ++i) {
        const ModDescription* mod = ModManager::GetMod(i);
        // A mod that will be skipped is not announced: ApplyMods names it and says why.
        if (ModManager::IsModEnabled(mod->id.Get()) && ModManager::IsModUsable(*mod))
            enabled.push_back(mod->title.Get());
    }
    return enabled;
}

void ModsMountEnabledAndStoreActiveList() {
    // ApplyMods stands for both recorded steps. EnableModsOnStart leaves the call out when no
    // enabled, usable mod was found.
    if (Recorded("ModManager::MountEnabledMods") && Recorded("ModManager::StoreActiveList")) return;
    ModManager::ApplyMods();
}

void ModsRunAutoexecScripts() {
    if (Recorded("ModManager::RunAutoexecScripts")) return;
    ModManager::RunModScripts();
}

// ---- Every frame ----

void AccountManagerUpdate(float seconds) {
    // %g keeps six significant digits: a step of 1/60 is recorded as 0.0166667, and the zero step
    // used while the primary controller is missing as 0.
    if (Recorded("AccountManager::Update %g", seconds)) return;
    AccountManager::Update(seconds);
}

void KvornGameUpdate(float seconds) {
    if (Recorded("KvornGame::Update %g", seconds)) return;
    // Called every frame, even with the console open, so an empty slot is reported on each of
    // them.
    if (g_progression.GameUpdate)
        g_progression.GameUpdate(seconds);
    else
        Wiring_ReportMissing("ProgramProgression::GameUpdate");
}

void ScreenManagerUpdate(float seconds) {
    if (Recorded("ScreenManager::Update %g", seconds)) return;
    ScreenManager::Update(seconds);
}

// ProgramUpdate holds this back until the screens are preloaded, but unlike ScreenManagerUpdate it
// keeps running while the console is open.
void MirefallowCoreUpdate(float seconds) {
    if (Recorded("MirefallowCore::Update %g", seconds)) return;
    MirefallowCore::Update(seconds);
}

void RefreshUIImageEffects() {
    if (Recorded("ShaderEffectUI::SetImageDrawConstants 1")) return;
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    // ProgramDraw may run without an effect manager; there are then no constants to set.
    if (!effects) return;
    const float one = 1.0f;
    // Gives the three UI effects a null image and the factor 1 at the start of ProgramDraw, before
    // the screens draw with them.
    for (ShaderEffectUI* effect : {effects->uiIcon, effects->uiText, effects->uiGlitch})
        ShaderEffectUI::SetImageDrawConstants(effect, nullptr, &one);
}

void ScreenManagerDraw(float seconds) {
    if (Recorded("ScreenManager::Draw %g", seconds)) return;
    ScreenManager::Draw(seconds);
}

void MirefallowCoreDraw() {
    if (Recorded("MirefallowCore::Draw")) return;
    MirefallowCore::Draw();
}

void KvornGameDraw() {
    if (Recorded("KvornGame::Draw")) return;
    if (g_progression.GameDraw)
        g_progression.GameDraw();
    else
        Wiring_ReportMissing("ProgramProgression::GameDraw");
}

void DebugStatisticsDraw(float seconds) {
    // Three recorded lines stand for the single layer slot below. ProgramDraw adds the frame's
    // draw ticks before this call, so they are counted by the time the slot ends the frame.
    if (Recorded("FpsCounter::Update %g", seconds) && Recorded("DebugStats::Draw") &&
        Recorded("DebugStats::ResetCounters"))
        return;
    if (auto slot = Layer(&ProgramLayers::DebugStatsEndFrame, "ProgramLayers::DebugStatsEndFrame")) slot(seconds);
}

// The last call in ProgramDraw, so whatever it draws lies over the screens, the game and the film
// grain.
void AccountManagerDraw() {
    if (Recorded("AccountManager::Draw")) return;
    AccountManager::Draw();
}

// ---- Events ----

void DebugStatsOnKey(int code) {
    if (Recorded("DebugStats::OnKey %d", code)) return;
    if (auto slot = Layer(&ProgramLayers::DebugStatsOnKey, "ProgramLayers::DebugStatsOnKey")) slot(code);
}

void SendScreenMessage(const char* screen, const char* key, const char* value) {
    // A message is recorded as screen, key and value, for example
    // "ScreenManager::SendScreenMessage KvornMissionDetails MissionStart=tutorial".
    if (Recorded("ScreenManager::SendScreenMessage %s %s=%s", Text(screen), Text(key), Text(value))) return;
    FrameworkScreens::SendScreenMessage(screen, key, value);
}

bool IsTutorialSeen(const char* name) {
    if (g_fakes) return g_fakes->tutorial_seen;
    // The tutorial manager (above) keeps a seen step as a node of the profile's "TUTORIALS".
    Profile* profile = ProfileManager::GetActiveProfile();
    // Without an active profile nothing counts as seen, so HandleStartRequest takes the tutorial
    // branch.
    return profile && name && profile->NodeExists("TUTORIALS", name);
}

void PrepareSinglePlayerGame() {
    // The recorded arguments 0, 1, 0 and 0 mirror false, 1, 0 and 0 in the calls below. The lines
    // are in the order of those calls, so a change to one side needs the same change on the other.
    if (Recorded("CindervaleGame::SetPlayingModLevel 0") && Recorded("MirefallowCore::SetActiveListener Cindervale") &&
        Recorded("CindervaleGame::SetupPlayers 1") && Recorded("CindervaleGame::SetGameMode 0") &&
        Recorded("ControlSettings::ResetDevices 0"))
        return;
    CindervaleGame& rules = GetCindervaleGame();
    rules.SetPlayingModLevel(false);
    MirefallowCore::SetActiveListener("Cindervale");
    rules.SetupPlayers(1);
    rules.SetGameMode(0);
    ControlSettings::Get().ResetDevices(0);
}

void TimelineStartEvent(const char* name, int a, int b, int c) {
    if (Recorded("Timeline::StartEvent %s %d %d %d", Text(name), a, b, c)) return;
    Timeline::StartEvent(name, a, b, c);
}

void AddSpeechWithProbability(const char* name, float probability) {
    if (Recorded("SpeechQueue::AddSpeechWithProbability %s %g", Text(name), probability)) return;
    if (g_progression.AddSpeechWithProbability)
        g_progression.AddSpeechWithProbability(name, probability);
    else
        Wiring_ReportMissing("ProgramProgression::AddSpeechWithProbability");
}

void SetupSinglePlayerInput() {
    if (Recorded("SetupSinglePlayerInput")) return;
    if (g_progression.SetupSinglePlayerInput)
        g_progression.SetupSinglePlayerInput();
    else
        Wiring_ReportMissing("ProgramProgression::SetupSinglePlayerInput");
}

void MarkGroundTextureForRebuild(Stage* stage) {
    if (Recorded("Stage::MarkGroundTextureForRebuild")) return;
    // Only raises the flag on the stage; nothing is rebuilt inside the event handler.
    if (stage) stage->ground_rebuild_pending = true;
}

bool AccountManagerHandleEvent(const vq_event_t* event) {
    // True means the event is consumed: ProgramOnEvent returns at once, and the cloud, the
    // achievements and the screens do not see it. Recording without fakes answers false.
    if (Recorded("AccountManager::HandleEvent")) return g_fakes && g_fakes->account_consumes;
    return AccountManager::HandleEvent(event);
}

int ScreenManagerHandleEvent(const vq_event_t* event) {
    // This number becomes ProgramOnEvent's own return value.
    if (Recorded("ScreenManager::HandleEvent")) return g_fakes ? g_fakes->screen_answer : 0;
    return ScreenManager::HandleEvent(event);
}

// ---- The profile change listener's neighbours ----

bool WasMetaEventShown(const char* name) {
    // False lets OnProfileActivated continue. Together with the 0 medals recorded below, a
    // recorded activation always ends in the GameProgressStart event.
    if (Recorded("KvornMetaState::WasEventShown %s", Text(name))) return false;
    if (g_progression.WasEventShown) return g_progression.WasEventShown(name);
    Wiring_ReportMissing("ProgramProgression::WasEventShown");
    return false;
}

bool IsCollectibleEnabled(const char* id) {
    if (Recorded("KvornMetaState::IsCollectibleEnabled %s", Text(id))) return false;
    // An empty slot is reported and then answers false, as a recording does, so the collectible
    // counts as disabled.
    if (g_progression.IsCollectibleEnabled) return g_progression.IsCollectibleEnabled(id);
    Wiring_ReportMissing("ProgramProgression::IsCollectibleEnabled");
    return false;
}

int GetTotalMedals() {
    if (Recorded("KvornMetaState::GetTotalMedals")) return 0;
    // With the slot empty the total is 0, which OnProfileActivated cannot tell from a profile that
    // has no medals yet.
    if (g_progression.GetTotalMedals) return g_progression.GetTotalMedals();
    Wiring_ReportMissing("ProgramProgression::GetTotalMedals");
    return 0;
}

void SendStatisticEvent(const char* name) {
    if (Recorded("VQ_Statistic_SendEvent %s", Text(name))) return;
    VQ_Statistic_SendEvent(name, nullptr);
}

void SetLockCursorToWindow(bool on) {
    if (Recorded("ControlSettings::SetLockCursorToWindow %d", on ? 1 : 0)) return;
    ControlSettings::Get().SetLockCursorToWindow(on);
}

void InitNewMetaProfile() {
    if (Recorded("KvornMetaState::InitNewProfile")) return;
    if (g_progression.InitNewProfile) {
        g_progression.InitNewProfile();
        return;
    }
    Wiring_ReportMissing("ProgramProgression::InitNewProfile");
}

// OnProfileCreated calls this only where the engine has the MOBILE feature; elsewhere the setting
// is left as it was.
void SetReloadButtonVisible(bool on) {
    if (Recorded("ControlSettings::SetReloadButtonVisible %d", on ? 1 : 0)) return;
    ControlSettings::Get().SetReloadButtonVisible(on);
}

}  // namespace ProgramCalls
