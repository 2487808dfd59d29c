#pragma once
// ScreenStage ("Stage"): the screen that hosts the running game. Each frame it decides whether
// GameStage advances (on top, behind the mission results or engine settings, or under a screen
// whose name holds "Transition"; never with the stage editor stacked), draws the game directly
// or as the "Stage" component of ui/Stage.lua, passes input and clicks on, and slows the game to
// a stop behind the mission results. One instance. Main thread only.
#include "ui/Screen.h"

class ScreenStage : public Screen {
public:
    // The one instance (made on first use, which links it into the screen list).
    static ScreenStage* Get();

    ScreenStage();
    bool OnLoad() override;
    void OnDraw(float seconds) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float seconds) override;
    void OnEnter() override;
    void OnResize(int width, int height) override;
    void OnBecameTop() override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;

    // Whether GameStage advances this frame (OnUpdate's rule; tests).
    bool ShouldRun() const;

    Screen* mission_over = nullptr;   // "KvornMissionOver", looked up on entering
    Screen* secret_levels = nullptr;  // "KvornSecretLevels", looked up on entering
};
