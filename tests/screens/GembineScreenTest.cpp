// The mini-game's screen on the shipped layout and gem pictures, the recording renderer and the
// test's own UI clock: the board's place and size, how gems are drawn while they slide, merge and
// bump, swipes and keys turned into moves, the restart after a game over, the high-score road to
// the secret stage, the options screen and what entering and leaving do.
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "GembineTestSupport.h"
#include "core/Events.h"
#include "screens/GameScreenServices.h"
#include "screens/ScreenGembine.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"
#include "ui/components/UIComp.h"

namespace {

// Drives ScreenGembine with made-up pointer and key events passed to OnInput, and with time steps
// passed to OnUpdate on the screen or Update on its board, so a test decides how far a move or a
// wait has run. The fixture loads the layout, puts a recording object in place of the game
// services and enters the screen. Most tests then set a known position with OneGem or EndGame,
// act, and read the board's public state or the recorded lines. Those lines pile up, so a test
// that counts them clears them first.
vq_event_t Pointer(int type, float x, float y, int index = 0) {
    vq_event_t e;
    VQ_InitEvent(&e, type);
    VQ_EventSetInt32(&e, 8, (int32_t)x);
    VQ_EventSetInt32(&e, 12, (int32_t)y);
    ((uint8_t*)&e)[34] = (uint8_t)index;
    return e;
}

vq_event_t Key(int key) {
    vq_event_t e;
    VQ_InitEvent(&e, VQ_EVENT_KEY_DOWN);
    e.small.i = key;
    return e;
}

class GembineScreenTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        // The paths are relative to the data folder and --parents keeps them, so the files land
        // under ui/ and gems/ in res_. The gem pattern stays outside the quotes so that the shell
        // expands it. A failed cd also gives a non-zero result. The copy has to come before
        // Preload.
        const std::string copy = "cd '" VQ_TEST_DATA_BASE "' && cp --parents ui/gembine.lua ui/gembine-events.lua " +
                                 std::string("gems/*.png '") + res_ + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        ScreenManager::Init(1280, 720);
        SetScale(1.0f);
        // Has to come before OnEnter, which already raises the stored high score and switches the
        // music through these services.
        Gembine::SetServices(&services_);
        // Fixes the sequence of rand(), so anything drawn from it repeats from run to run.
        srand(7);
        screen_ = new ScreenGembine();
        ASSERT_TRUE(Screen::Preload(screen_));
        screen_->OnEnter();
        // Drops the lines recorded by OnEnter, such as the music, so counts start at zero. The
        // statistics stay: the high score is already 54321 here.
        services_.calls.clear();
    }
    // services_ is a member of the fixture, so the pointer to it must be taken back before the
    // fixture goes. The screen is deleted first, while the recording services are still in place.
    void TearDown() override {
        delete screen_;
        Gembine::SetServices(nullptr);
        GameScreensTest::TearDown();
    }
    // Changes only the scale and writes the other metrics back as they were read.
    void SetScale(float scale) {
        UIMetrics metrics = VQI_GetUIMetrics();
        metrics.reference_scale = scale;
        VQI_SetUIMetrics(metrics);
    }
    GembineBoard& Board() { return screen_->board; }
    // A 4 x 4 game without the tutorial: one gem at (column, row), the rest empty.
    void OneGem(int column, int row) {
        Board().Reset(4, 4, 1, false);
        // Removes whatever Reset placed, so the gem set next is the only one. A null kind is what
        // makes a cell empty.
        for (GembineCell& cell : Board().cells) cell.kind = nullptr, cell.level = 0;
        Board().CellAt(column, row)->kind = &GembineGemKinds()[0];
    }
    // A full board of distinct levels: the game is over.
    void EndGame() {
        Board().Reset(4, 4, 1, false);
        // The levels run from 0 to 15 without a repeat, for example 3 at the end of the first row
        // and 4 at the start of the second. No two gems can merge and no cell is free.
        for (GembineCell& cell : Board().cells)
            cell.kind = &GembineGemKinds()[0], cell.level = cell.column + 4 * cell.row;
        // Filling the cells by hand does not end the game; the flag is set while a move is
        // applied.
        Board().ApplyMove(GEMBINE_LEFT);
        ASSERT_TRUE(Board().game_over);
    }
    bool Input(const vq_event_t& e) { return screen_->OnInput(&e); }

    RecordingGembineServices services_;
    // Owned by the fixture: created in SetUp and deleted in TearDown.
    ScreenGembine* screen_ = nullptr;
};

// Uses no fixture, since only the register of screens matters. The first check holds only while
// nothing in the process has called RegisterGameScreens.
TEST(GembineRegistration, TheGameRegistersTheScreenUnderItsName) {
    EXPECT_EQ(Screen::FindScreen("Gembine"), nullptr);
    RegisterGameScreens();
    EXPECT_NE(dynamic_cast<ScreenGembine*>(Screen::FindScreen("Gembine")), nullptr);
}

TEST_F(GembineScreenTest, TheShippedGemsHaveOneFramePerLevel) {
    Board().LoadBitmaps();
    EXPECT_EQ(Board().FrameCount(), 16);
    EXPECT_NE(Board().cell_bitmap, nullptr);
    EXPECT_NE(Board().grill_bitmap, nullptr);
}

TEST_F(GembineScreenTest, TheBoardIsCentredOnItsComponentAnd240UnitsWide) {
    SetScale(1.5f);
    Board().UpdateLayout();
    float cx, cy;
    ASSERT_TRUE(ScreenManager::GetCompAbsolutePosition(screen_->GetComp("Board"), &cx, &cy));
    const float* m = Board().board_transform;
    // A cell is 60 board units wide, so four make 240, and the scale of 1.5 turns them into 360
    // pixels. Elements 0 and 5 of the transform scale, 3 and 7 shift.
    EXPECT_FLOAT_EQ(m[0] * 60 * Board().width, 360);
    // 120 is half of the 240 units, so this maps the middle of the board to the screen.
    EXPECT_FLOAT_EQ(m[3] + m[0] * 120, cx);
    EXPECT_FLOAT_EQ(m[7] + m[5] * 120, cy);
    Board().Reset(7, 7, 3, false);
    Board().UpdateLayout();
    // Seven cells are 420 units but still fill 360 pixels: more cells make each one smaller, not
    // the board larger.
    EXPECT_FLOAT_EQ(Board().board_transform[0] * 60 * 7, 360);
    EXPECT_FLOAT_EQ(ScreenGembine::SwipeUnit(), 90);
}

TEST_F(GembineScreenTest, GemsSlideMergeAndBumpAsTheMoveRuns) {
    GembineBoard& b = Board();
    OneGem(3, 0);
    // Set by hand so that the levels count as drawable whether or not the pictures are loaded.
    b.frame_count = 16;
    b.move_direction = GEMBINE_LEFT;
    b.move_progress = 0.5f;
    GembineGemDraw slide = b.GemDraw(*b.CellAt(3, 0), 0);
    // The centre of column 3 is 3 * 60 + 30 = 210, and half of a 60-unit cell is 30, which gives
    // 180.
    EXPECT_FLOAT_EQ(slide.x, 210 - 30);  // half a cell
    EXPECT_FLOAT_EQ(slide.scale, 1);
    // Two equal gems: the sliding one merges into the one at the edge, which stays.
    OneGem(1, 0);
    b.CellAt(0, 0)->kind = &GembineGemKinds()[0];
    // OneGem has rebuilt the board, so the move is described again.
    b.move_direction = GEMBINE_LEFT;
    b.move_progress = 0.5f;
    GembineGemDraw merging = b.GemDraw(*b.CellAt(1, 0), 0);
    EXPECT_FLOAT_EQ(merging.scale, 0.85f);
    EXPECT_TRUE(b.GemDraw(*b.CellAt(1, 0), 1).visible);
    EXPECT_FALSE(b.GemDraw(*b.CellAt(0, 0), 1).visible);
    b.move_state = GEMBINE_BUMPING;
    GembineGemDraw bump = b.GemDraw(*b.CellAt(0, 0), 0);
    // The centre of column 0 is 30, and the bump pushes the gem 3 units towards the edge, to 27.
    EXPECT_NEAR(bump.x, 30 - 3, 1e-4);
    EXPECT_FALSE(b.GemDraw(*b.CellAt(1, 0), 1).visible);
    // The grill flickers between 25 and 102.
    int lowest = 255, highest = 0;
    // Samples arguments from 0 to 199.99. The two looser checks below show that most of the range
    // is used, without needing a sample to hit either end.
    for (int i = 0; i < 20000; i++) {
        int a = GembineBoard::GrillAlpha((float)i * 0.01f);
        lowest = a < lowest ? a : lowest;
        highest = a > highest ? a : highest;
    }
    EXPECT_GE(lowest, 25);
    EXPECT_LE(highest, 102);
    EXPECT_LT(lowest, 30);
    EXPECT_GT(highest, 85);
}

TEST_F(GembineScreenTest, AGemAboveTheDrawableLevelsIsNotDrawn) {
    OneGem(0, 0);
    Board().LoadBitmaps();
    ASSERT_EQ(Board().FrameCount(), 16);
    // The recording is emptied before each Draw, so the count covers one drawing of the board.
    renderer_->ClearCalls();
    Board().Draw();
    int with_gem = QuadsDrawn();
    // With 16 frames the drawable levels are 0 to 15, so 16 is the first one without a picture.
    Board().CellAt(0, 0)->level = 16;
    EXPECT_FALSE(Board().GemDraw(*Board().CellAt(0, 0), 0).visible);
    renderer_->ClearCalls();
    Board().Draw();
    // Compares with the first count, so the test does not depend on how many quads the empty board
    // takes. Exactly the gem's own quad must be gone.
    EXPECT_EQ(QuadsDrawn(), with_gem - 1);
    // The lower end: a negative level must not pick a frame either.
    Board().CellAt(0, 0)->level = -1;
    renderer_->ClearCalls();
    Board().Draw();
    EXPECT_EQ(QuadsDrawn(), with_gem - 1);
}

struct SwipeCase {
    const char* name;
    // Added to the 100 where the touch starts, so 36 means a release at x = 136.
    float release_dx;
    int move_state_after;  // right after the release
    const char* sound;     // "" none
    bool moved;            // the gem reached the next cell after the animation
};

// At scale 1 a swipe unit is 60 pixels, so the limit is 30: releases at 11 and 20 spring back, 36
// moves the gem.
TEST_F(GembineScreenTest, SwipesFollowTheFingerAndMoveOnlyPastHalfAUnit) {
    const SwipeCase cases[] = {
        {"11 pixels", 11, GEMBINE_SPRINGING_BACK, "", false},
        {"20 pixels", 20, GEMBINE_SPRINGING_BACK, "", false},
        {"36 pixels", 36, GEMBINE_MOVING, "Sound sfx/gembine/move 1.00", true},
    };
    for (const SwipeCase& c : cases) {
        OneGem(1, 1);
        services_.calls.clear();
        EXPECT_TRUE(Input(Pointer(VQ_EVENT_POINTER_DOWN, 100, 100)));
        // 11 pixels are too few to choose a direction, while the 13 below are enough.
        Input(Pointer(VQ_EVENT_POINTER_MOVED, 111, 100));
        EXPECT_EQ(screen_->swipe_direction, 0) << c.name;
        EXPECT_EQ(Board().move_direction, 0) << c.name;
        // The 11-pixel case skips this part and is released with no direction chosen, yet it must
        // still end up springing back.
        if (c.release_dx > 13) {
            Input(Pointer(VQ_EVENT_POINTER_MOVED, 113, 100));
            EXPECT_EQ(Board().move_direction, GEMBINE_RIGHT) << c.name;
            // While the finger is down, progress is the distance over the unit, 13 of 60, and the
            // state stays idle: the finger drives the gem, not the clock.
            EXPECT_FLOAT_EQ(Board().move_progress, 13.0f / 60.0f) << c.name;
            EXPECT_EQ(Board().move_state, GEMBINE_IDLE) << c.name;
        }
        Input(Pointer(VQ_EVENT_POINTER_UP, 100 + c.release_dx, 100));
        EXPECT_EQ(Board().move_state, c.move_state_after) << c.name;
        EXPECT_EQ(services_.CountPrefix("Sound"), *c.sound ? 1 : 0) << c.name;
        if (*c.sound) {
            EXPECT_EQ(services_.Count(c.sound), 1) << c.name;
        }
        // Eight steps of 1/16 make half a second, enough for either animation to finish and return
        // to idle.
        for (int i = 0; i < 8; i++) Board().Update(1.0f / 16.0f);
        EXPECT_EQ(Board().CellAt(2, 1)->kind != nullptr, c.moved) << c.name;
        EXPECT_EQ(Board().move_state, GEMBINE_IDLE) << c.name;
        EXPECT_FALSE(screen_->swipe_tracking) << c.name;
    }
}

TEST_F(GembineScreenTest, ABlockedSwipeBumpsAtOnceAndIgnoresTheRestOfTheTouch) {
    // The gem already stands in the last column, so it cannot go right.
    OneGem(3, 1);
    Input(Pointer(VQ_EVENT_POINTER_DOWN, 100, 100));
    // 20 pixels are enough to choose a direction, and as it is blocked the bump starts without
    // waiting for the release.
    Input(Pointer(VQ_EVENT_POINTER_MOVED, 120, 100));
    EXPECT_EQ(Board().move_state, GEMBINE_BUMPING);
    EXPECT_EQ(services_.Count("Sound sfx/gembine/move-invalid 1.00"), 1);
    EXPECT_FALSE(screen_->swipe_tracking);
    // This is 60 pixels left of the start and would count as a full swipe if the touch were still
    // followed. The direction stays right and no second sound is played.
    Input(Pointer(VQ_EVENT_POINTER_MOVED, 40, 100));
    Input(Pointer(VQ_EVENT_POINTER_UP, 40, 100));
    EXPECT_EQ(Board().move_direction, GEMBINE_RIGHT);
    EXPECT_EQ(services_.CountPrefix("Sound"), 1);
    // Touches other than the first are not handled.
    EXPECT_FALSE(Input(Pointer(VQ_EVENT_POINTER_DOWN, 10, 10, 1)));
    EXPECT_FALSE(Input(Pointer(VQ_EVENT_POINTER_MOVED, 10, 10, 1)));
    EXPECT_FALSE(Input(Pointer(VQ_EVENT_POINTER_UP, 10, 10, 1)));
}

TEST_F(GembineScreenTest, KeysMoveOnlyWhenNoMoveRuns) {
    OneGem(1, 1);
    Input(Key(37));
    EXPECT_EQ(Board().move_direction, GEMBINE_LEFT);
    EXPECT_EQ(Board().move_state, GEMBINE_MOVING);
    Input(Key(39));  // during the move: nothing
    EXPECT_EQ(Board().move_direction, GEMBINE_LEFT);
    EXPECT_EQ(services_.CountPrefix("Sound"), 1);
    // A quarter of a second ends the move; the next key would be ignored otherwise.
    for (int i = 0; i < 4; i++) Board().Update(1.0f / 16.0f);
    ASSERT_EQ(Board().move_direction, 0);
    // Right while up is held: the later test wins.
    services_.held_directions.insert(38);
    Input(Key(39));
    EXPECT_EQ(Board().move_direction, GEMBINE_RIGHT);
    // WASD and a blocked direction.
    for (int i = 0; i < 4; i++) Board().Update(1.0f / 16.0f);
    // Up would otherwise still count as held when the next key arrives.
    services_.held_directions.clear();
    OneGem(0, 0);
    services_.calls.clear();
    Input(Key(65));
    EXPECT_EQ(Board().move_state, GEMBINE_BUMPING);
    EXPECT_EQ(services_.Count("Sound sfx/gembine/move-invalid 1.00"), 1);
}

TEST_F(GembineScreenTest, AfterAGameOverATapRestartsOnlyAfterHalfASecond) {
    EndGame();
    // 0.4 seconds is short of the half second, so the tap below must leave the finished game on
    // show.
    screen_->OnUpdate(0.4f);
    Input(Pointer(VQ_EVENT_POINTER_DOWN, 100, 100));
    EXPECT_TRUE(Board().game_over);
    // Ends the early touch, so that the next press is a new one.
    Input(Pointer(VQ_EVENT_POINTER_UP, 100, 100));
    UIComp* hint = screen_->GetComp("Tutorial");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->visible);
    // Brings the wait to 0.6 seconds; the hint appears and a tap now restarts.
    screen_->OnUpdate(0.2f);
    EXPECT_TRUE(hint->visible);
    EXPECT_STREQ(ScreenManager::GetCompText(hint).Get(), ("Press any button to restart."));
    Input(Pointer(VQ_EVENT_POINTER_DOWN, 100, 100));
    EXPECT_FALSE(Board().game_over);
    EXPECT_FALSE(Board().tutorial);
    EXPECT_EQ(Board().width, 4);
    EXPECT_TRUE(screen_->swipe_tracking);  // the tap also starts a swipe
}

TEST_F(GembineScreenTest, AHighScoreOffersTheSecretStageHalfASecondLater) {
    screen_->OnScreenMessage(nullptr, "HighScoreMade", "1");
    // Two steps of 0.25 add up to exactly 0.5 in binary floating point. The popup needs more than
    // that, so it comes only with the extra 0.01.
    screen_->OnUpdate(0.25f);
    screen_->OnUpdate(0.25f);
    EXPECT_EQ(services_.CountPrefix("Popup"), 0);
    screen_->OnUpdate(0.01f);
    EXPECT_EQ(services_.Count("Popup High Score|Entering Secret Area|OK|noback"), 1);
    // The wait is not reset within a visit: a second one shows at the next update.
    screen_->OnScreenMessage(nullptr, "HighScoreMade", "1");
    screen_->OnUpdate(0.01f);
    EXPECT_EQ(services_.CountPrefix("Popup"), 2);
    screen_->OnScreenMessage(nullptr, "KvornPopupResponse", "CANCEL");
    EXPECT_EQ(services_.CountPrefix("Secret"), 0);
    screen_->OnScreenMessage(nullptr, "KvornPopupResponse", "OK");
    EXPECT_EQ(services_.Count("Secret stages/misc/confiscated-manor.xml"), 1);
}

TEST_F(GembineScreenTest, EscapeAndStartOpenTheOptionsOnce) {
    for (int key : {27, 884}) {
        services_.calls.clear();
        // The first key left the options screen on the fake stack, which would block the push for
        // the second key.
        services_.stack.clear();
        Input(Key(key));
        // The first press put the screen on the fake stack, so the second finds it there and
        // pushes nothing.
        Input(Key(key));
        EXPECT_EQ(services_.Count("Push MiniGameOptions"), 1) << key;
    }
    // The calls are kept this time: one push from the last key and one from the back action make
    // 2.
    services_.stack.clear();
    screen_->OnBackAction(0);
    EXPECT_EQ(services_.Count("Push MiniGameOptions"), 2);
}

TEST_F(GembineScreenTest, DeveloperHReportsAHighScore) {
    Input(Key(72));
    EXPECT_EQ(services_.CountPrefix("Message"), 0);
    services_.developer = true;
    Input(Key(72));
    EXPECT_EQ(services_.Count("Message Gembine HighScoreMade=1"), 1);
}

TEST_F(GembineScreenTest, RestartStartsAPlainGameInTheMiddleOfAMove) {
    // Starts an upward move, so the message arrives while direction and state are set and has to
    // clear both.
    Input(Key(38));
    screen_->OnScreenMessage(nullptr, "Restart", "");
    EXPECT_EQ(Board().width, 4);
    EXPECT_EQ(Board().kinds_in_use, 1);
    EXPECT_FALSE(Board().tutorial);
    EXPECT_EQ(Board().move_state, GEMBINE_IDLE);
    EXPECT_EQ(Board().move_direction, 0);
}

struct EntryCase {
    int32_t stored, after;
};

TEST_F(GembineScreenTest, EnteringStartsTheTutorialMusicAndTheScoreToBeat) {
    const EntryCase cases[] = {{54320, 54321}, {54321, 54321}, {60000, 60000}, {-5, 54321}, {0, 54321}};
    for (const EntryCase& c : cases) {
        // Stored before entering, because OnEnter reads it: anything below 54321 is raised to
        // that, and a higher score such as 60000 is kept.
        services_.stats["GEMBINE_HIGHSCORE"] = c.stored;
        services_.calls.clear();
        screen_->OnEnter();
        EXPECT_EQ(services_.stats["GEMBINE_HIGHSCORE"], c.after) << c.stored;
        EXPECT_EQ(services_.Count("Music music/metagame/Ambient_Space"), 1);
    }
    EXPECT_TRUE(Board().tutorial);
    EXPECT_EQ(Board().width, 4);
    for (const char* panel : {"ScorePanel", "NextGemPanel", "Tutorial"}) {
        UIComp* comp = screen_->GetComp(panel);
        ASSERT_NE(comp, nullptr) << panel;
        EXPECT_TRUE(comp->fading) << panel;
        EXPECT_EQ(comp->fading_akey, 0) << panel;
    }
    EXPECT_FALSE(screen_->GetComp("DeveloperAligner")->visible);
    services_.calls.clear();
    screen_->OnLeave();
    EXPECT_EQ(services_.Count("Save"), 1);
}

TEST_F(GembineScreenTest, TheTutorialPanelShowsTheCurrentStep) {
    screen_->OnUpdate(0.01f);
    EXPECT_STREQ(ScreenManager::GetCompText(screen_->GetComp("Tutorial")).Get(), ("Press UP to move gems up."));
    // Doing what the step asks moves the tutorial on, and the next update writes the new text.
    Board().ApplyMove(GEMBINE_UP);
    screen_->OnUpdate(0.01f);
    EXPECT_STREQ(ScreenManager::GetCompText(screen_->GetComp("Tutorial")).Get(), ("Press RIGHT to move gems right."));
    // Changed after entering, to show that an update reads the statistic afresh.
    services_.stats["GEMBINE_HIGHSCORE"] = 54321;
    screen_->OnUpdate(0.01f);
    EXPECT_STREQ(ScreenManager::GetCompText(screen_->GetComp("Highscore")).Get(), ("54,321"));
}

}  // namespace
