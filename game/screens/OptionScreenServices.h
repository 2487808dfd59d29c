#pragma once
// What the pause menu and the option screens ask of the running game beyond GameScreenServices:
// the players' health, the stage's pause and its preview map, the mission's medals and time, the
// music playlist, the level's end, profiles and the display mode. The defaults go to the real
// game; the music playlist is a stand-in that logs once until it exists. Tests install their own
// (a subclass) to fake answers and record calls. Main thread.
#include <stdint.h>

#include <string>

#include "core/ProgramDescription.h"

class StageMinimap;
class UIComp;

class OptionScreenServices {
public:
    virtual ~OptionScreenServices() {}

    // ---- The running mission ----
    virtual int GetNumPlayers();
    // False when player n has no actor; else its health, maximum and whether it is alive.
    virtual bool GetPlayerHealth(int player, float* health, float* maximum, bool* alive);
    virtual int GetGameMode();
    virtual void SetStagePaused(bool paused);
    // Builds the preview of the one stage at that size (StageMinimap::CreateFromStage).
    virtual void CreateStagePreview(StageMinimap* preview, int width, int height);
    virtual void PlaySoundDelayed(const char* name, float delay);
    virtual int GetMedalGoalCount();
    // The translated medals title of the current difficulty, the difficulty's name, the level time.
    virtual std::string GetMedalsTitle();
    virtual std::string GetDifficultyName();
    virtual uint32_t GetLevelTimeMs();
    // The "Medals" and "Enhancements" drawings (inside the component's transform).
    virtual void DrawMedalGoals(UIComp* component);
    virtual void DrawEnhancements(float alpha, float width, float height);
    virtual float GetCoverFade();
    virtual void CollectLevelRewards();
    virtual void SaveAllProfiles();
    virtual void FinishLevel(bool success);
    virtual void RemovePlayer(int index);
    virtual void ResetRichPresence();

    // ---- Music ----
    // The playlist's now-playing caption ("" when nothing plays).
    virtual std::string GetMusicCaption();
    virtual void PlayRandomTrack();

    // ---- Settings and profiles ----
    virtual void SetSetting(const char* name, const char* value);
    virtual const char* GetSetting(const char* name);
    virtual void SaveGlobalValues();
    virtual void SetPresentInterval(int interval);
    virtual void SetQualityLevel(const char* level);
    virtual void ShowPopupOk(const char* title, const char* text);
    virtual float GetCameraShakeAmount();
    virtual void SetCameraShakeAmount(float amount);
    virtual void LoadCameraShakeAmount();
    virtual void SaveCameraShakeAmount();
    virtual void ReloadShaders();
    virtual void ReloadWeapons();
    virtual void ReloadEffects();
    virtual bool IsDeveloperMode();
    // The device a player record used last (0 keyboard and mouse, 1 gamepad, 2 touch).
    virtual int GetPlayerDevice(void* player);

    // ---- Display ----
    // The program description's display block (zeros without a program).
    virtual vq_video_parameters_t GetVideoParameters();
    virtual bool RequestVideoParameters(const vq_video_parameters_t* parameters);
    // The desktop's width or height as text (null when the platform does not say).
    virtual const char* GetDesktopSide(bool width);
    // The renderer's modes, "WxH" joined by commas.
    virtual const char* GetSupportedResolutions();
};

namespace OptionScreens {
// The services in use (never null); null installs the defaults again.
OptionScreenServices* Services();
void SetServices(OptionScreenServices* services);
}  // namespace OptionScreens
