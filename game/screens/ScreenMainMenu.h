#pragma once
// ScreenMainMenu ("MainMenu"): the start menu the timeline brings up at "StartMenu". It starts
// play (the tutorial mission or the metagame), opens the intro, profiles, feedback, rating, mods
// and message-of-the-day screens, starts the stage editor, shows the version and the mod status
// and turns its button group in. On entry it may raise the announcement, the message of the day
// and the performance warning, and it tells the partner service once that the game is ready.
#include "ui/Screen.h"

class ScreenMainMenu : public Screen {
public:
    ScreenMainMenu();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    void OnBackAction(int) override;
    void OnBecameTop() override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;

    // The button group's entrance and the top-right fading, for the time since entry.
    void Animate();
    // The mod status line from the installed mods the profile enables.
    void RefreshModStatus();

    float elapsed = 0;  // seconds since the menu was last entered
    bool ready_sent = false;
    bool message_of_the_day_done = false;
    bool performance_warned = false;

private:
    void StartEditor(bool test_level);
};
