#pragma once
// What the loading screens and the main menu ask of their neighbours, in one place. The default
// answers go to the real managers (features, the account manager, profiles, the data manager,
// the timeline, the framework core, the screen manager, the program's progression layer). Tests
// install their own services (a subclass) to fake answers and record calls. Main thread, except
// RunLoaderWork, which the "Loader" thread runs.
#include <string>
#include <vector>

class Screen;
class Stage;

class GameScreenServices {
public:
    virtual ~GameScreenServices() {}

    // ---- Questions ----
    virtual bool HasProductFeature(const char* name);  // FeatureManager::ProductFeatureExists
    virtual bool HasEngineFeature(const char* name);   // VQ_HasFeature
    virtual bool IsAccountManagementOn();
    virtual bool IsAccountInteractionAllowed();
    // The extension's answer, or null.
    virtual const char* CallExtension(const char* name, const char* parameter);
    virtual bool IsTutorialSeen(const char* name);
    // Milliseconds of play of the active profile (0 without one).
    virtual int64_t GetActiveProfileTimePlayed();
    // The listed mods' ids (ModManager).
    virtual std::vector<std::string> GetInstalledMods();
    // "true" when the mod manager's active list enables the mod, else "false".
    virtual const char* GetModEnabledValue(const char* mod);
    // The program description's version text.
    virtual const char* GetProgramVersion();
    virtual bool IsShutdownRequested();
    virtual bool GetEngineSettingBool(const char* name);
    // Whether the game has a player record at that index.
    virtual bool HasPlayer(int index);

    // ---- Actions ----
    virtual void PairGamepad(int pad);
    virtual void ReleaseDatabaseByPath(const char* path);
    virtual void ReleaseDatabasesContaining(const char* text);
    virtual void LoadAllProfiles();
    virtual void SetReadyToLogInProfiles();
    virtual void SendScreenMessage(Screen* sender, const char* screen, const char* key, const char* value);
    virtual void PushScreenByName(const char* name, int depth);
    virtual void StartTimelineEvent(const char* id, bool resume, int type, bool save);
    virtual void SetActiveTimeline(const char* path);
    virtual void FreeStage();
    virtual void SetPlayingModLevel(bool on);
    virtual void SetActiveListener(const char* name);
    virtual void SetupPlayers(int count);
    virtual void SetGameMode(int mode);
    virtual void ResetDevices(int player);
    virtual void AddSpeechWithProbability(const char* name, float probability);
    virtual void SetupSinglePlayerInput();
    // The editor's stage: a new empty one of width x height cells, or a stage file.
    virtual void InitStage(int width, int height, int cell_size);
    virtual void LoadStage(const char* path);
    virtual void EnterStageEditor(int mode);
    // The framework's share of the loader: a new CindervaleMirefallowListener kept in the global
    // listener pointer, MirefallowCore::AddListener, InitGame, LoadEngineAssets, KvornGame::Init.
    virtual void BuildGame();
    // One preload step (Screen::PreloadScreens(true)); true once every screen is preloaded.
    virtual bool PreloadNextScreen();
    // The loading screens' 25 ms wait: the frame gives the engine lock up meanwhile.
    virtual void SleepInFrame(int milliseconds);
    virtual void SleepOnLoader(int milliseconds);
};

namespace GameScreens {
// The services in use (never null); null installs the defaults again.
GameScreenServices* Services();
void SetServices(GameScreenServices* services);
}  // namespace GameScreens

// Makes and registers the game's screens ("Loading", "MainMenu") once; the program calls it
// before its first push.
extern "C" void RegisterGameScreens(void);
