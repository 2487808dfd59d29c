// Test set-up of the game's screens: the front end on the recording renderer, a res:// folder of
// the test's own holding copies of the shipped layouts, templates, pictures, font and texts, the
// Lua manager, localisation, and neighbour services that record every call as a line and answer
// from fakes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "screens/GameScreenServices.h"

class FakeScreenServices : public GameScreenServices {
public:
    // ---- Fakes ----
    std::set<std::string> product_features, engine_features;
    bool account_management = false, interaction_allowed = false;
    // Answers of "Trevask_IsReady", one per question (the last repeats); empty: null.
    std::vector<std::string> trevask_answers;
    int trevask_questions = 0;
    bool tutorial_seen = false;
    int64_t time_played = 0;
    std::vector<std::pair<std::string, std::string>> mods;  // name, MODS/<name>/enabled (or "!none")
    std::string version = "0.1.0";
    bool shutdown = false;
    bool low_performance_warning = false;
    // The preload: how many steps until every screen is preloaded (then AllScreensPreloaded is set).
    int screens_to_preload = 3;
    bool real_pushes = true;  // pushes go to the real screen manager (and are recorded)
    // Answers of "GetNativeOSPath" by virtual path; others answer null.
    std::map<std::string, std::string> native_paths;

    // ---- Records ----
    std::vector<std::string> calls;
    int Count(const std::string& line) const;
    bool Has(const std::string& line) const { return Count(line) > 0; }
    // The calls starting with prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const;

    bool HasProductFeature(const char* name) override { return product_features.count(name) > 0; }
    bool HasEngineFeature(const char* name) override { return engine_features.count(name) > 0; }
    bool IsAccountManagementOn() override { return account_management; }
    bool IsAccountInteractionAllowed() override { return interaction_allowed; }
    const char* CallExtension(const char* name, const char* parameter) override;
    bool IsTutorialSeen(const char* name) override;
    int64_t GetActiveProfileTimePlayed() override { return time_played; }
    std::vector<std::string> GetInstalledMods() override;
    const char* GetModEnabledValue(const char* mod) override;
    const char* GetProgramVersion() override { return version.c_str(); }
    bool IsShutdownRequested() override { return shutdown; }
    bool GetEngineSettingBool(const char* name) override;
    bool HasPlayer(int) override { return false; }

    void PairGamepad(int pad) override;
    void ReleaseDatabaseByPath(const char* path) override;
    void ReleaseDatabasesContaining(const char* text) override;
    void LoadAllProfiles() override;
    void SetReadyToLogInProfiles() override;
    void SendScreenMessage(Screen* sender, const char* screen, const char* key, const char* value) override;
    void PushScreenByName(const char* name, int depth) override;
    void StartTimelineEvent(const char* id, bool resume, int type, bool save) override;
    void SetActiveTimeline(const char* path) override;
    void FreeStage() override;
    void SetPlayingModLevel(bool on) override;
    void SetActiveListener(const char* name) override;
    void SetupPlayers(int count) override;
    void SetGameMode(int mode) override;
    void ResetDevices(int player) override;
    void AddSpeechWithProbability(const char* name, float probability) override;
    void SetupSinglePlayerInput() override;
    void InitStage(int width, int height, int cell_size) override;
    void LoadStage(const char* path) override;
    void EnterStageEditor(int mode) override;
    void BuildGame() override;
    bool PreloadNextScreen() override;
    void SleepInFrame(int milliseconds) override;
    void SleepOnLoader(int milliseconds) override;

private:
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

class GameScreensTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteData(const std::string& path, const std::string& text);
    // A template screen of the manager (as ui/autoexec.lua makes them), deleted at TearDown.
    Screen* MakeTemplateScreen(const char* name);
    // Screen names of the stack, top first.
    std::vector<std::string> StackTopDown();
    // Updates the manager until the screen has fully entered (at most 40 steps of dt).
    void RunUntilEntered(Screen* screen, float dt = 0.1f);
    // The lines logged since the last ClearLog, joined.
    std::string LogText();

    std::string res_;
    FakeScreenServices services_;
};
