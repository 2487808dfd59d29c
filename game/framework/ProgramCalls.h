#pragma once
// Every call the game's program and its start-up sequencer make into their neighbours, in one
// place: the screen system, localisation, profiles, features, scripts, sound, shader effects and
// the engine's services go to the real managers; the progression state and the game rules answer
// through the table the missions library installs when the program starts its progression
// (ProgramProgression, below; a call before it is a wiring fault, stage/Wiring.h). Tests record
// the calls instead (SetRecording): each call becomes a line and is not made, and the questions
// are answered from a ProgramFakes record. Main thread only.
#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class ProfileChangeListener;
class Stage;
struct vq_font_t;
struct vq_event_t;

// The answers of the recording neighbours (tests).
struct ProgramFakes {
    std::set<std::string> features;  // product features (FeatureManager and VQ_HasFeature alike)
    // The user-generated-content service: whether it is there, and after how many completion
    // questions the item query reports complete (-1: never).
    bool ugc_available = false;
    int ugc_complete_after = 0;
    int ugc_questions = 0;
    // The mods the refreshed list holds, in list order, and which of them the active list enables.
    std::vector<std::pair<std::string, bool>> mods;
    std::vector<std::string> stack;  // screen names, bottom first (the last is the top screen)
    bool lock_cursor = false;
    bool edit_mode = false, resize_mode = false;
    std::map<std::string, std::string> squirrel_constants;               // name -> value text
    std::map<std::string, std::vector<std::string>> squirrel_functions;  // name -> return, parameters, help
    bool tutorial_seen = false;
    bool controller_ok = true;
    bool interval_elapsed = false;
    bool hard_film_grain = false, draw_film_grain = false;
    bool core_initialised = false;
    bool loader_running = false;
    Stage* stage = nullptr;
    int screen_width = 1280, screen_height = 720;
    bool account_consumes = false;
    int screen_answer = 0;
};

// The progression calls of the program, served by the missions library above the framework (the
// framework must not include it). Every slot may be null; a missing table or slot is the stand-in
// that logs once and answers the absent case.
struct ProgramProgression {
    // Medal icons and translated button texts: once graphics and localisation are up.
    void (*InitGameAssets)(void);
    bool (*WasEventShown)(const char* name);       // the active profile records the event as shown
    bool (*IsCollectibleEnabled)(const char* id);  // the active profile's collectible is found and on
    int32_t (*GetTotalMedals)(void);               // the active profile's medals over all difficulties
    void (*InitNewProfile)(void);                  // the new-profile defaults into the active profile
    void (*RegisterProbeVerbs)(void);              // the progression's verbs for runs with --probe
    // The game rules (KvornGame): Init on the loading thread while the game is built, Update and
    // Draw every frame, Shutdown at the program's end.
    void (*GameInit)(void);
    void (*GameUpdate)(float seconds);
    void (*GameDraw)(void);
    void (*GameShutdown)(void);
    // The game rules' speech queue: asks for the speech when probability >= a fresh draw in [0, 1).
    void (*AddSpeechWithProbability)(const char* name, float probability);
    // Player 0's input devices by the cursor that clicked last, when fewer than two players play.
    void (*SetupSinglePlayerInput)(void);
};

// The layers above the framework the program starts: the missions library's module entry (makes
// and initialises the progression state and installs its table, ProgramCalls::SetProgression), the
// game's and the editor's screens, the automatic players and the developer statistics overlay. The
// game's wiring installs them (ProgramCalls::SetLayers); tests install their own.
struct ProgramLayers {
    void (*RegisterProgression)(void);
    void (*RegisterGameScreens)(void);
    void (*RegisterEditorScreens)(void);
    void (*RegisterAutomaticPlayers)(void);
    void (*InitAutomaticPlayers)(void);
    void (*DebugStatsEndFrame)(float seconds);
    void (*DebugStatsOnKey)(int key);
};

namespace ProgramCalls {

// Tests: record into calls and answer from fakes (both null: real neighbours again).
void SetRecording(std::vector<std::string>* calls, ProgramFakes* fakes);
bool IsRecording();

// ---- Questions ----
bool HasProductFeature(const char* name);  // FeatureManager::ProductFeatureExists
bool HasEngineFeature(const char* name);   // VQ_HasFeature
bool IsScreenInStack(const char* name);
const char* TopScreenName();  // "" for an empty stack
bool IsUIEditModeOn();        // Ctrl+E
bool IsUIResizeModeOn();      // Ctrl+R
bool GetLockCursorToWindow();
bool IsPrimaryControllerPresent();
bool IsIntervalElapsed(float seconds);
bool GetEngineSetting(const char* name);
bool IsCoreInitialised();
// A "Loader" thread is still building the game or preloading screens.
bool IsLoaderRunning();
Stage* GetStage();
void GetScreenSize(int* width, int* height);
// Squirrel's registry: "%s, %s" of a constant or "%s %s(%s)" then "%s" of a function; false when
// the name is neither.
bool PrintSquirrelName(const char* name);

// ---- Framework start-up (Manager) ----
void AddDeveloperSearchPath();
void LuaManagerInit();
void FeatureManagerInit();
void AudioManagerInitialize();
void ProfileManagerInit();
void LocalizationManagerInit();
void ProfileManagerPostInit();
void UIFXLibraryInit();
void GameManagerRegisterLuaFunctions();
void LocalizationManagerRegisterMappingTexts();
void AIPlayerManagerInit();
void ShaderEffectManagerInit();
void AchievementManagerInitialize();
void LeaderboardsManagerInitialize();
void AnalystRegisterScriptFunctions();
void AnalystEnable();
void ScreenManagerInit(int width, int height);
void VirtualControlsInit();
void NewsFetcherStart(int width, int height);
void TimelineRegisterLuaFunctions();
void TimelineSetActiveTimeline(const char* name);
void LocalizationManagerShutdown();
void ScreenManagerPopAllScreens();
// Waits for the timeline transition's loader thread; false when it still runs.
bool TimelineWaitForLoader();
void TimelineUnload();
void LuaManagerShutdown();
void AnalystDisable();
void ProfileManagerShutdown();

// ---- The progression ----
// The table the progression calls go to (copied; null: the stand-ins again).
void SetProgression(const ProgramProgression* table);
// The layers above the framework (the table must outlive its installation; null removes it).
void SetLayers(const ProgramLayers* layers);
const ProgramLayers* GetLayers();
// The missions library's module entry, run once (program start-up and probe runs alike).
void StartProgression();
// The progression's assets, after the framework's start-up (localisation, graphics).
void InitProgressionAssets();
void RegisterProgressionProbeVerbs();

// ---- The program's Init and Shutdown ----
void SetScrambledSaves();
void InstallProfileListener(ProfileChangeListener* listener);
void AddAutomaticPlayer();
void AccountManagerInit();
vq_font_t* GetFont(const char* name);
void ShowAccountPrompts(vq_font_t* font);
void InstallTimelineProcessor();
// The game's screens and the editor's (through the installed ProgramLayers).
void RegisterGameScreens();
void PreloadScreen(const char* name);
void PushScreen(const char* name, int depth);
void AccountManagerShutdown();
void KvornGameShutdown();
// KvornGame::Init, from the loader while the game is built.
void KvornGameInit();
void MirefallowCoreShutdownGame();
void ModelManagerShutdown();
void ShaderEffectManagerShutdown();

// ---- Mods at start-up ----
void ModsOpenActiveList();
bool UgcIsAvailable();
void UgcRequestItems();
bool UgcIsRequestComplete();
void SleepMilliseconds(int milliseconds);
void CallExtension(const char* name, const char* parameter);
// Refreshes the mod list from the service; the names of the mods enabled in the active list, in
// list order.
std::vector<std::string> ModsRefreshAndListEnabled();
void ModsMountEnabledAndStoreActiveList();
void ModsRunAutoexecScripts();

// ---- Every frame ----
void AccountManagerUpdate(float seconds);
void KvornGameUpdate(float seconds);
void ScreenManagerUpdate(float seconds);
void MirefallowCoreUpdate(float seconds);
void RefreshUIImageEffects();
void ScreenManagerDraw(float seconds);
void MirefallowCoreDraw();
void KvornGameDraw();
void DebugStatisticsDraw(float seconds);
void AccountManagerDraw();

// ---- Events ----
void DebugStatsOnKey(int code);
void SendScreenMessage(const char* screen, const char* key, const char* value);
bool IsTutorialSeen(const char* name);
void PrepareSinglePlayerGame();
void TimelineStartEvent(const char* name, int a, int b, int c);
void AddSpeechWithProbability(const char* name, float probability);
void SetupSinglePlayerInput();
void MarkGroundTextureForRebuild(Stage* stage);
bool AccountManagerHandleEvent(const vq_event_t* event);
int ScreenManagerHandleEvent(const vq_event_t* event);

// ---- The profile change listener's neighbours ----
bool WasMetaEventShown(const char* name);
bool IsCollectibleEnabled(const char* id);  // KvornMetaState::IsCollectibleEnabled
int GetTotalMedals();
void SendStatisticEvent(const char* name);
void SetLockCursorToWindow(bool on);
void InitNewMetaProfile();
void SetReloadButtonVisible(bool on);

}  // namespace ProgramCalls
