#pragma once
// Automatic players drive the screen stack through the screen framework's input path, as a
// person would: pointer moves, presses and key downs. The manager (stage/GameInterfaces.h) runs the
// current one once per screen step while the automatic-testing mode is on. Main thread.
#include <cstdint>

#include "data/DataManager.h"
#include "stage/GameInterfaces.h"

class Screen;
class UIComp;

class AIPlayer {
public:
    virtual ~AIPlayer() {}
    virtual const char* GetName() { return "Generic"; }
    virtual void Unused() {}
    virtual void OnDisabled() {}
    virtual bool IsPlaying() { return false; }
    virtual bool HandlesCurrentScreen() { return false; }
    virtual float GetSpeedFactor() { return 1.0f; }
    virtual const char* GetButtonToClick(Screen* screen) { return "Ok"; }
    virtual void GetClickPoint(bool* valid, float* x, float* y) {
        *x = 0.0f;
        *y = 0.0f;
    }
    virtual bool ShouldRestartClickTimer(float dt) { return false; }
    virtual void BeginUpdate() {}
    virtual void UpdateScreen(Screen* screen, float dt) {}

    // One step of the player (the manager calls it for the current player).
    void Update(float dt);
    // Clicks the component and moves the pointer to its centre.
    void ClickComponent(Screen* screen, UIComp* comp);
    // A key-down event for the code, the key pressed; it is released at the next step.
    void PressKey(int code);
    // Releases the keys pressed at an earlier step (Update runs it first).
    void ReleasePressedKeys();

    float click_timer = 0.0f;
    float click_threshold = 0.55f;
    float click_interval = 3.0f;
    // Keys pressed by PressKey that are still down (at most a few).
    int32_t pressed_keys[8] = {};
    int32_t pressed_count = 0;
};

// The game's own player: its rules for the game's screens, the data file for the rest.
class CindervaleAIPlayer : public AIPlayer {
public:
    const char* GetName() override { return "CindervaleAI"; }
    bool IsPlaying() override;
    bool HandlesCurrentScreen() override;
    const char* GetButtonToClick(Screen* screen) override { return nullptr; }
    bool ShouldRestartClickTimer(float dt) override { return true; }
    void UpdateScreen(Screen* screen, float dt) override;
    void BeginUpdate() override;

    float mission_over_timer = 10.0f;
    float restart_timer = 3.0f;
    float menu_timer = 0.5f;
};

namespace AutoPlayers {
// The data file's arrays ("navigation", "forward"), null when absent.
DMArray* Navigation();
DMArray* Forward();
// Reads the arrays of the file (tests give their own); a missing file or array leaves null.
void LoadData(const char* path);
// The component of the screen the data file says to click, null for none: the first "navigation"
// node of the screen's name with a "forward" value whose "probability" (percent, 100 when absent)
// passes rand() % 101 < p; else the first "forward" node naming a component of the screen that
// passes its probability.
const char* FindForwardComponent(Screen* screen);
const char* ChooseForward(DMArray* navigation, DMArray* forward, const char* screenName,
                          bool (*hasComponent)(void* context, const char* name), void* context);
// Whether the component may be clicked: active and visible in its chain, one of its three sample
// points strictly inside the layout area.
bool IsClickable(UIComp* comp);
// Whether the screen's transition has finished.
bool TransitionFinished(Screen* screen);
// The registered players, in order (the manager does not own them).
int PlayerCount();
AIPlayer* PlayerAt(int index);
void ClearPlayers();
}  // namespace AutoPlayers
