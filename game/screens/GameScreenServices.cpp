/*
 * Gives the screens a single object through which they query and drive the rest of the game.
 * Screens reach it through GameScreens::Services(), and SetServices can put another object in its
 * place. The methods here are the default behaviour: most forward straight to a manager or engine
 * call, and some add a fallback for a missing profile, program, stage or screen. Loading involves
 * two threads, so the preload and the two sleeps differ in how they treat the engine lock.
 */
#include "screens/GameScreenServices.h"

#include <mutex>
#include <set>
#include <string>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "framework/CindervaleGame.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/FeatureManager.h"
#include "framework/MirefallowCore.h"
#include "framework/ModManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "framework/Timeline.h"
#include "missions/KvornGame.h"
#include "missions/MissionInfo.h"
#include "screens/TutorialManager.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/AccountManager.h"
#include "ui/ControlSettings.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

// The built-in object serves from the start and is what SetServices falls back to, so g_services
// is not null once initialised.
GameScreenServices g_default_services;
GameScreenServices* g_services = &g_default_services;

}  // namespace

namespace GameScreens {

GameScreenServices* Services() { return g_services; }

// Only the pointer is kept: the caller still owns the object and must keep it alive until another
// is set. Passing null brings back the default services.
void SetServices(GameScreenServices* services) { g_services = services ? services : &g_default_services; }

}  // namespace GameScreens

// ---- Questions ----

bool GameScreenServices::HasProductFeature(const char* name) { return FeatureManager::ProductFeatureExists(name); }

bool GameScreenServices::HasEngineFeature(const char* name) { return VQ_HasFeature(name); }

bool GameScreenServices::IsAccountManagementOn() { return AccountManager::Data().enabled; }

bool GameScreenServices::IsAccountInteractionAllowed() { return AccountManager::Data().interaction_allowed; }

const char* GameScreenServices::CallExtension(const char* name, const char* parameter) {
    // Both the API table and its entry are checked, as either may be null. The caller then gets
    // null and must be ready for it.
    return vq && vq->CallExtension ? vq->CallExtension(name, parameter) : nullptr;
}

bool GameScreenServices::IsTutorialSeen(const char* name) { return TutorialManager::Get().IsTutorialSeen(name); }

int64_t GameScreenServices::GetActiveProfileTimePlayed() {
    Profile* profile = ProfileManager::GetActiveProfile();
    // With no active profile the time played is 0, the same answer as for a profile that has not
    // been played.
    return profile ? profile->GetTimePlayed() : 0;
}

std::vector<std::string> GameScreenServices::GetInstalledMods() {
    std::vector<std::string> ids;
    // The ids are copied into strings, so the list stays usable whatever later happens to the
    // mods. It follows the manager's index order and is empty when there are no mods.
    for (int i = 0; i < ModManager::GetModCount(); ++i) ids.push_back(ModManager::GetMod(i)->id.Get());
    return ids;
}

const char* GameScreenServices::GetModEnabledValue(const char* mod) {
    // The answer is text, not a bool. Both strings are literals, so the pointer stays valid and
    // must not be freed.
    return ModManager::IsModEnabled(mod) ? "true" : "false";
}

const char* GameScreenServices::GetProgramVersion() {
    vq_program_t* program = VQI_GetCurrentProgram();
    // Without a current program the version is an empty string and not null, so callers can use it
    // as text directly.
    return program ? program->version : "";
}

// Either a request already made or one still pending counts as a shutdown.
bool GameScreenServices::IsShutdownRequested() { return VQ_IsShutdownRequested() || VQI_IsShutdownPending(); }

bool GameScreenServices::GetEngineSettingBool(const char* name) { return EngineSettings::GetBool(name); }

bool GameScreenServices::HasPlayer(int index) { return GetCindervaleGame().GetPlayer(index) != nullptr; }

// ---- Actions ----

void GameScreenServices::PairGamepad(int pad) { AccountManager::PairGamepad(pad); }

void GameScreenServices::ReleaseDatabaseByPath(const char* path) { DataManager::ReleaseDatabaseByPath(path); }

void GameScreenServices::ReleaseDatabasesContaining(const char* text) { DataManager::ReleaseDatabasesContaining(text); }

void GameScreenServices::LoadAllProfiles() { ProfileManager::LoadAllProfiles(); }

void GameScreenServices::SetReadyToLogInProfiles() { ProfileManager::SetReadyToLogInProfiles(); }

void GameScreenServices::SendScreenMessage(Screen* sender, const char* screen, const char* key, const char* value) {
    // A message to a screen that does not exist does nothing.
    Screen* target = Screen::FindScreen(screen);
    if (target) ScreenManager::SendScreenMessage(sender, target, key, value);
}

void GameScreenServices::PushScreenByName(const char* name, int depth) { ScreenManager::PushScreenByName(name, depth); }

void GameScreenServices::StartTimelineEvent(const char* id, bool resume, int type, bool save) {
    Timeline::StartEvent(id, resume, type, save);
}

void GameScreenServices::SetActiveTimeline(const char* path) { Timeline::SetActiveTimeline(path); }

void GameScreenServices::FreeStage() {
    // Without a stage this does nothing; InitStage and LoadStage follow the same rule, so a caller
    // gets no sign that the step was skipped.
    if (Stage* stage = MirefallowCore::GetStage()) stage->Free();
}

void GameScreenServices::SetPlayingModLevel(bool on) { GetCindervaleGame().SetPlayingModLevel(on); }

void GameScreenServices::SetActiveListener(const char* name) { MirefallowCore::SetActiveListener(name); }

void GameScreenServices::SetupPlayers(int count) { GetCindervaleGame().SetupPlayers(count); }

void GameScreenServices::SetGameMode(int mode) { GetCindervaleGame().SetGameMode(mode); }

void GameScreenServices::ResetDevices(int player) { ControlSettings::Get().ResetDevices(player); }

void GameScreenServices::AddSpeechWithProbability(const char* name, float probability) {
    KvornGame::Get().speech.AddSpeechWithProbability(name, probability);
}

// The leading :: picks the free function. Without it the name would resolve to this method, which
// would call itself without end.
void GameScreenServices::SetupSinglePlayerInput() { ::SetupSinglePlayerInput(); }

void GameScreenServices::InitStage(int width, int height, int cell_size) {
    if (Stage* stage = MirefallowCore::GetStage()) stage->Init(width, height, cell_size);
}

void GameScreenServices::LoadStage(const char* path) {
    if (Stage* stage = MirefallowCore::GetStage()) stage->Load(path);
}

void GameScreenServices::EnterStageEditor(int mode) { MirefallowCore::EnterStageEditor(mode); }

// The order matters: the listener is registered first so that it is in place when InitGame runs,
// then the engine assets are loaded, and the game's own initialisation comes last.
void GameScreenServices::BuildGame() {
    // The core keeps the listener (the game's global listener pointer) and deletes it at the end.
    MirefallowCore::AddListener(new CindervaleMirefallowListener());
    MirefallowCore::InitGame();
    MirefallowCore::LoadEngineAssets();
    ProgramCalls::KvornGameInit();
}

bool GameScreenServices::PreloadNextScreen() {
    // Lua states and UI sets are main-thread data: the loader preloads while it holds the
    // engine lock, which the frame gives up during the loading screen's waits.
    VQ_Threading_AcquireEngineLock();
    // The result is kept in a local so that the lock can be released before returning. An early
    // return between the two calls would leave the lock held and block the frame.
    const bool all = Screen::PreloadScreens(true);
    VQ_Threading_ReleaseEngineLock();
    return all;
}

// For the thread that runs the frame: it gives up the engine lock while it sleeps, which is when
// PreloadNextScreen can get it. A plain sleep here would keep the loader waiting.
void GameScreenServices::SleepInFrame(int milliseconds) { VQI_SleepReleasingEngineLock(milliseconds); }

// For the loader thread, which holds no engine lock between preloads because PreloadNextScreen
// releases it before returning. A plain sleep is therefore enough.
void GameScreenServices::SleepOnLoader(int milliseconds) { VQ_Threading_Sleep(milliseconds); }
