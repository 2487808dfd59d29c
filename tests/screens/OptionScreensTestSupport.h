// The pause menu's and the option screens' neighbours faked: players with health, the stage's
// pause and preview, medals, music, settings and the display mode; every call is recorded as a line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "screens/OptionScreenServices.h"

// Actions leave a line in calls, while the getters answer from the public fields or a fixed value
// and leave none. A test can therefore change a field at any time and the screen sees it at its
// next question.
class FakeOptionServices : public OptionScreenServices {
public:
    // The index in players is the player number. With has_actor false, GetPlayerHealth fails just
    // as it does for a number out of range.
    struct Player {
        bool has_actor = true;
        float health = 100, maximum = 100;
        bool alive = true;
    };
    std::vector<Player> players = {Player()};
    int game_mode = 0;
    int medal_goals = 3;
    std::string caption;
    // SetSetting writes here and GetSetting reads here, so a test can preset a value or check a
    // saved one. A name that isn't present reads as null.
    std::map<std::string, std::string> settings;
    float shake = 0.5f;
    bool developer = true;
    // All zero until a test fills it or an accepted RequestVideoParameters replaces it.
    vq_video_parameters_t video = {};
    // Set to false to play a display that refuses the new mode.
    bool accept_video = true;
    int player_device = 0;
    // Width first, then height, both as text.
    std::pair<std::string, std::string> desktop = {"1920", "1080"};
    std::string resolutions = "1920x1080,1280x720";

    std::vector<std::string> calls;
    // Compares whole lines, so numbers must be written as the fake formats them: a delay of 0.5 is
    // noted as "0.50".
    int Count(const std::string& line) const;
    bool Has(const std::string& line) const { return Count(line) > 0; }

    int GetNumPlayers() override { return (int)players.size(); }
    bool GetPlayerHealth(int player, float* health, float* maximum, bool* alive) override;
    int GetGameMode() override { return game_mode; }
    // to_string takes the bool as an int, so the lines read "SetPaused 1" and "SetPaused 0".
    void SetStagePaused(bool paused) override { Note("SetPaused " + std::to_string(paused)); }
    void CreateStagePreview(StageMinimap*, int width, int height) override;
    void PlaySoundDelayed(const char* name, float delay) override;
    int GetMedalGoalCount() override { return medal_goals; }
    std::string GetMedalsTitle() override { return "Medals"; }
    std::string GetDifficultyName() override { return "Hard"; }
    // 65000 ms is 1 minute 5 seconds, so both parts of a shown time are non-zero.
    uint32_t GetLevelTimeMs() override { return 65000; }
    void DrawMedalGoals(UIComp*) override { Note("DrawMedalGoals"); }
    void DrawEnhancements(float, float, float) override { Note("DrawEnhancements"); }
    float GetCoverFade() override { return 0; }
    void CollectLevelRewards() override { Note("CollectLevelRewards"); }
    void SaveAllProfiles() override { Note("SaveAllProfiles"); }
    void FinishLevel(bool success) override { Note("FinishLevel " + std::to_string(success)); }
    void RemovePlayer(int index) override { Note("RemovePlayer " + std::to_string(index)); }
    void ResetRichPresence() override { Note("ResetRichPresence"); }
    std::string GetMusicCaption() override { return caption; }
    void PlayRandomTrack() override { Note("PlayRandomTrack"); }
    void SetSetting(const char* name, const char* value) override;
    const char* GetSetting(const char* name) override;
    void SaveGlobalValues() override { Note("SaveGlobalValues"); }
    void SetPresentInterval(int interval) override { Note("PresentInterval " + std::to_string(interval)); }
    // The presets' stand-in: shadows on at "HIGH" only.
    void SetQualityLevel(const char* level) override;
    void ShowPopupOk(const char* title, const char* text) override;
    float GetCameraShakeAmount() override { return shake; }
    void SetCameraShakeAmount(float amount) override;
    void LoadCameraShakeAmount() override { Note("LoadShake"); }
    void SaveCameraShakeAmount() override { Note("SaveShake"); }
    void ReloadShaders() override { Note("ReloadShaders"); }
    void ReloadWeapons() override { Note("ReloadWeapons"); }
    void ReloadEffects() override { Note("ReloadEffects"); }
    bool IsDeveloperMode() override { return developer; }
    int GetPlayerDevice(void*) override { return player_device; }
    vq_video_parameters_t GetVideoParameters() override { return video; }
    bool RequestVideoParameters(const vq_video_parameters_t* parameters) override;
    // The pointer leads into the desktop strings and holds only until a test changes them.
    const char* GetDesktopSide(bool width) override { return width ? desktop.first.c_str() : desktop.second.c_str(); }
    const char* GetSupportedResolutions() override { return resolutions.c_str(); }

    void Note(const std::string& line) { calls.push_back(line); }
};

class OptionScreensTest : public GameScreensTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The shipped files (relative to data/base) copied into the test's res://.
    void CopyShipped(const std::vector<std::string>& paths);
    // GoogleTest builds a new fixture for each test, so fields and recorded calls start fresh.
    // SetUp passes this object's address to OptionScreens, which is why TearDown must withdraw it
    // before the fixture is destroyed.
    FakeOptionServices options_;
};
