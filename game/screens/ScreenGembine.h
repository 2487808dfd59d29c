#pragma once
// ScreenGembine ("Gembine"): the gem-combining mini-game's screen. It owns the board, turns swipes
// of the first touch, arrow and WASD keys and gamepad directions into moves, shows the tutorial,
// the score, the next gem, the play time and the stored high score, opens "MiniGameOptions", and
// after a game above 54321 points offers the secret stage through a popup.
#include "screens/GembineBoard.h"
#include "ui/Screen.h"

class ScreenGembine : public Screen {
public:
    ScreenGembine();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int kind) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // A pointer press, or a key press of Space or a gamepad's trigger, shoulder or face button.
    static bool IsRestartInput(const vq_event_t* event);
    // The swipe's direction and the gems following it; false when the swipe ended with a bump.
    bool UpdateSwipe();
    // The swipe unit u in pixels: 60 x the UI scale.
    static float SwipeUnit();

    GembineBoard board;
    bool swipe_tracking = false;
    float swipe_start[2] = {0, 0};
    float swipe_point[2] = {0, 0};
    int swipe_direction = 0;
    float swipe_progress = 0;
    bool high_score_made = false;
    float high_score_wait = 0;

private:
    void OpenOptions();
    // Starts a move, or a bump when nothing can move that way, with its sound.
    void StartMove(int direction, float progress);
    float DragAlong(int direction) const;
};
