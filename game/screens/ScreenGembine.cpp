/*
 * Turns pointer swipes and key presses into moves on a gem board, and leads from a high score to
 * the secret stage. OnInput works out a direction and writes it to the board as move_direction,
 * move_progress and move_state; OnUpdate advances the board and OnDraw lays it out and draws it. A
 * swipe lives in swipe_start, swipe_point, swipe_tracking and swipe_direction from pointer down to
 * pointer up, and direction 0 means that none is chosen yet. The secret stage is reached in steps:
 * a HighScoreMade message, a short wait, a popup and its OK answer.
 */
#include "screens/ScreenGembine.h"

#include <math.h>
#include <string.h>

#include "core/MathUtil.h"
#include "core/Events.h"
#include "framework/FeatureManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"
#include "ui/components/UIComp.h"

namespace {

bool IsKeyIn(int key, std::initializer_list<int> keys) {
    for (int k : keys)
        if (k == key) return true;
    return false;
}

}  // namespace

ScreenGembine::ScreenGembine() {
    SetName("Gembine");
    board.screen = this;
}

// The drag length that counts as one full move: 60 at scale 1, 90 at scale 1.5. A zero, negative
// or non-finite scale falls back to 1, because callers divide by the result.
float ScreenGembine::SwipeUnit() {
    float scale = VQI_GetUIMetrics().reference_scale;
    return 60.0f * (isfinite(scale) && scale > 0 ? scale : 1.0f);
}

bool ScreenGembine::OnLoad() {
    LoadUI("ui/gembine.lua");
    LoadGembineGemKinds();
    const char* controls = FeatureManager::GetPrimaryControllerInterface();
    // The steps depend on the control type and must be loaded before the loop below goes through
    // them. An unknown interface counts as not touch.
    LoadGembineTutorialSteps(controls && strcmp(controls, "TOUCH") == 0);
    // Passed once through the translation so that their translations are known.
    for (const GembineTutorialStep& step : GembineTutorialSteps()) LocalizationManager::Localize(step.text.c_str());
    LocalizationManager::Localize("Game Over");
    LocalizationManager::Localize("Press any button to restart.");
    Gembine::LoadSounds();
    board.LoadBitmaps();
    return true;
}

void ScreenGembine::OnDraw(float) {
    ScreenManager::SetCompFading(GetComp("ScorePanel"), board.tutorial, false);
    ScreenManager::SetCompFading(GetComp("NextGemPanel"), board.tutorial, false);
    DrawComps();
    board.UpdateLayout();
    board.Draw();
}

void ScreenGembine::OnEnter() {
    high_score_made = false;
    high_score_wait = 0;
    ScreenManager::SetCompVisible(GetComp("DeveloperAligner"), false);
    GembineServices* services = Gembine::Services();
    // A stored score below kSecretScore is raised to it and saved at once, so the high score on
    // display starts no lower than that.
    if (services->GetStatistic("GEMBINE_HIGHSCORE") <= Gembine::kSecretScore - 1) {
        services->SetStatistic("GEMBINE_HIGHSCORE", Gembine::kSecretScore);
        services->SaveAllProfiles();
    }
    // The last argument turns the tutorial on, as for ResetTutorial in OnClick; the Reset buttons
    // and a restart pass false.
    board.Reset(4, 4, 1, true);
    swipe_tracking = false;
    swipe_direction = 0;
    services->SwitchMusic("music/metagame/Ambient_Space");
    for (const char* panel : {"ScorePanel", "NextGemPanel", "Tutorial"})
        ScreenManager::SetCompFading(GetComp(panel), true, true);
}

void ScreenGembine::OnLeave() { Gembine::Services()->SaveAllProfiles(); }

void ScreenGembine::OpenOptions() {
    GembineServices* services = Gembine::Services();
    // The stack check keeps repeated presses from opening the options twice.
    if (!services->IsScreenInStack("MiniGameOptions")) services->PushScreen("MiniGameOptions");
}

void ScreenGembine::OnBackAction(int) { OpenOptions(); }

bool ScreenGembine::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    if (!strcmp(name, "Pause"))
        OpenOptions();
    else if (!strcmp(name, "ResetTutorial"))
        board.Reset(4, 4, 1, true);
    else if (!strcmp(name, "Reset1"))
        board.Reset(4, 4, 1, false);
    else if (!strcmp(name, "Reset2"))
        board.Reset(5, 5, 2, false);
    else if (!strcmp(name, "Reset3"))
        board.Reset(7, 7, 3, false);
    return true;
}

void ScreenGembine::OnUpdate(float dt) {
    // The negated test also catches NaN, so a bad time step freezes the board for one update
    // instead of spoiling its state.
    if (!(dt > 0) || !isfinite(dt)) dt = 0;
    if (high_score_made) {
        high_score_wait += dt;
        if (high_score_wait > 0.5f) {
            // Cleared before the popup opens, so one message shows it once and not on every update
            // after the half second.
            high_score_made = false;
            Gembine::Services()->ShowPopup(LocalizationManager::Localize("High Score"),
                                           LocalizationManager::Localize("Entering Secret Area"), "OK", false);
        }
    }
    board.Update(dt);
    board.UpdateTutorialPanel();
    ScreenManager::SetCompText(
        GetComp("Highscore"), "%s",
        LocalizationManager::LocalizeNumber(Gembine::Services()->GetStatistic("GEMBINE_HIGHSCORE")));
}

bool ScreenGembine::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (!strcmp(key, "HighScoreMade")) {
        // The message only sets the flag; OnUpdate shows the popup after the wait.
        high_score_made = true;
    } else if (!strcmp(key, "KvornPopupResponse") && value && !strcmp(value, "OK")) {
        Gembine::Services()->StartSecretStage(Gembine::kSecretStage);
    } else if (!strcmp(key, "Restart")) {
        board.Reset(4, 4, 1, false);
        swipe_tracking = false;
        swipe_direction = 0;
    }
    return true;
}

bool ScreenGembine::IsRestartInput(const vq_event_t* event) {
    if (event->type == VQ_EVENT_POINTER_DOWN) return true;
    if (event->type != VQ_EVENT_KEY_DOWN) return false;
    int key = event->small.i;
    if (key == 32) return true;
    // The codes of neighbouring pads lie 64 apart, so taking off 64 * pad lets one list serve all
    // four: 866 on pad 1 becomes 802 and matches.
    for (int pad = 0; pad < 4; pad++)
        if (IsKeyIn(key - 64 * pad, {801, 802, 824, 825, 826, 827, 828, 829})) return true;
    return false;
}

// The signed length of the drag in a direction, with y growing downwards. A drag from (100, 100)
// to (70, 110) gives 30 for left, 10 for down and -30 for right; callers clamp the negative values
// to 0.
float ScreenGembine::DragAlong(int direction) const {
    float dx = swipe_point[0] - swipe_start[0], dy = swipe_point[1] - swipe_start[1];
    switch (direction) {
        case GEMBINE_UP:
            return -dy;
        case GEMBINE_DOWN:
            return dy;
        case GEMBINE_LEFT:
            return -dx;
        case GEMBINE_RIGHT:
            return dx;
        default:
            return 0;
    }
}

// Starts a move from a key with progress 0, or from a released swipe with the progress already
// dragged, so the gems go on from where they are. A direction the board refuses plays the other
// sound and bumps.
void ScreenGembine::StartMove(int direction, float progress) {
    bool ok = board.CanMove(direction);
    board.move_direction = direction;
    board.move_progress = progress;
    Gembine::Services()->PlaySound(ok ? "sfx/gembine/move" : "sfx/gembine/move-invalid", 1.0f);
    board.move_state = ok ? GEMBINE_MOVING : GEMBINE_BUMPING;
}

// Follows the drag and returns false once the swipe has ended in a bump. Until then it returns
// true, even when no direction has been chosen.
bool ScreenGembine::UpdateSwipe() {
    float dx = swipe_point[0] - swipe_start[0], dy = swipe_point[1] - swipe_start[1];
    float u = SwipeUnit();
    if (swipe_direction == 0) {
        // Drags under a fifth of a unit, 12 at scale 1, are too short to show a direction. Past
        // that, the longer axis decides, a tie goes to the vertical, and the choice holds until
        // the swipe ends.
        if (fmaxf(fabsf(dx), fabsf(dy)) / u < 0.2f) return true;
        if (fabsf(dx) > fabsf(dy))
            swipe_direction = dx >= 0 ? GEMBINE_RIGHT : GEMBINE_LEFT;
        else
            swipe_direction = dy >= 0 ? GEMBINE_DOWN : GEMBINE_UP;
    }
    int c = swipe_direction;
    if (board.CanMove(c)) {
        board.move_direction = c;
        // The state stays idle while the pointer sets the progress directly: 30 of 60 puts the
        // gems halfway.
        board.move_state = GEMBINE_IDLE;
        board.move_progress = ClampUnit(DragAlong(c) / u);
        return true;
    }
    board.move_direction = c;
    board.move_progress = 0;
    Gembine::Services()->PlaySound("sfx/gembine/move-invalid", 1.0f);
    board.move_state = GEMBINE_BUMPING;
    // Ending the swipe here makes OnInput ignore the rest of this drag, so the bump plays once and
    // not on every pointer move.
    swipe_tracking = false;
    swipe_direction = 0;
    return false;
}

bool ScreenGembine::OnInput(const vq_event_t* event) {
    if (!event) return true;
    // The half second keeps a press made as the game ends from restarting it unseen. The event is
    // not used up: a pointer press that restarts also begins a new swipe below, which is why
    // tracking must be cleared first.
    if (!board.IsAnyMovePossible() && board.game_over && board.time_since_game_over > 0.5f && IsRestartInput(event)) {
        board.Reset(4, 4, 1, false);
        swipe_tracking = false;
        swipe_direction = 0;
    }
    const int type = event->type;
    if (type == VQ_EVENT_POINTER_DOWN || type == VQ_EVENT_POINTER_MOVED || type == VQ_EVENT_POINTER_UP) {
        // Only the first pointer can swipe; a second finger would otherwise make the drag jump.
        if (VQ_EventGetPointerIndex(event) != 0) return false;
        float x = (float)VQ_EventGetInt32(event, 8), y = (float)VQ_EventGetInt32(event, 12);
        if (type == VQ_EVENT_POINTER_DOWN) {
            if (swipe_tracking) return true;
            swipe_start[0] = swipe_point[0] = x;
            swipe_start[1] = swipe_point[1] = y;
            swipe_tracking = true;
            swipe_direction = 0;
            return true;
        }
        if (!swipe_tracking) return true;
        swipe_point[0] = x, swipe_point[1] = y;
        // On release the last point is processed first, since it may choose the direction or cause
        // a bump. After a bump nothing is left to finish.
        if (!UpdateSwipe() || type == VQ_EVENT_POINTER_MOVED) return true;
        int c = swipe_direction;
        if (c == 0) {
            board.move_state = GEMBINE_SPRINGING_BACK;
        } else {
            swipe_progress = ClampUnit(DragAlong(c) / SwipeUnit());
            // More than half a unit commits the move, less lets the gems spring back: at scale 1 a
            // drag of 31 moves and one of 30 does not.
            if (swipe_progress > 0.5f) {
                StartMove(c, swipe_progress);
            } else {
                board.move_progress = swipe_progress;
                board.move_state = GEMBINE_SPRINGING_BACK;
            }
        }
        swipe_tracking = false;
        swipe_direction = 0;
        return true;
    }
    if (type != VQ_EVENT_KEY_DOWN) return true;
    int key = event->small.i;
    GembineServices* services = Gembine::Services();
    if (IsKeyIn(key, {27, 820, 884, 948, 1012})) {
        OpenOptions();
        return true;
    }
    if (key == 72 && services->IsDeveloperMode()) services->SendScreenMessage("Gembine", "HighScoreMade", "1");
    // Keys pressed while a move has a direction are dropped, not queued.
    if (board.move_direction != 0) return true;
    int d = 0;
    // The four tests run in turn and a later match replaces an earlier one, so up and right
    // together move right.
    if (key == 38 || key == 87 || services->IsDirectionPressed(38)) d = GEMBINE_UP;
    if (key == 40 || key == 83 || services->IsDirectionPressed(40)) d = GEMBINE_DOWN;
    if (key == 37 || key == 65 || services->IsDirectionPressed(37)) d = GEMBINE_LEFT;
    if (key == 39 || key == 68 || services->IsDirectionPressed(39)) d = GEMBINE_RIGHT;
    if (d) StartMove(d, 0);
    return true;
}
