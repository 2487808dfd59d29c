// The pause menu: health texts and hearts (with NaN, infinite, negative and zero values), the
// panel's phone scaling, the music caption, the preview after a focus loss, the buttons and the
// held buttons, the gamepad START, co-op components and the reveal.
#include <math.h>
#include <string.h>

#include <limits>
#include <memory>

#include "OptionScreensTestSupport.h"
#include "core/Events.h"
#include "core/KeyCodes.h"
#include "missions/KvornGame.h"
#include "missions/MissionInfo.h"
#include "screens/ScreenGamePopMenu.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace {

// Tests the pause menu in two layers. The first group calls its pure value functions with ordinary
// and broken numbers. The second loads the shipped layout into a real screen, opens it through the
// screen manager and reads the results from its components, its flags and the lines recorded by
// two fake services. In that group a test opens the menu, usually runs updates until it has
// entered, then calls a handler directly. Messages about the player and a focus loss must arrive
// before the push, because entry depends on them.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Health is rounded up, so 0.4 still shows as 1, and the maximum is raised to at least 1. The
// period runs from 250 ms at ratio 0 to 2000 ms at ratio 1: 50 of 100 gives 250 + 0.5 * 1750 =
// 1125. A dead actor shows 0 but keeps the ratio of its health, so 30 of 100 still gives 775.
// Infinite health is clamped to the largest int in the text.
TEST(PauseMenuValues, HealthTextsAndHeartPeriods) {
    struct Row {
        bool has_actor;
        float health, maximum;
        bool alive;
        const char* text;
        int period;
    } rows[] = {
        {true, 0.4f, 100, true, "1/100", 257},
        {true, 100, 100, true, "100/100", 2000},
        {true, 50, 100, true, "50/100", 1125},
        {true, 0, 100, false, "0/100", 250},
        {true, 30, 100, false, "0/100", 775},
        {false, 80, 100, true, "0", 250},
        {true, -14.3f, 100, true, "0/100", 250},
        {true, kNaN, 100, true, "0/100", 250},
        {true, 50, 0, true, "50/1", 2000},
        {true, 50, kNaN, true, "50/1", 2000},
        {true, kInf, 100, true, "2147483647/100", 2000},
        {true, -kInf, 100, true, "0/100", 250},
        {true, 5, -kInf, true, "5/1", 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.health << " of " << row.maximum);
        // The start value lies outside the allowed range, so a path that forgets to write the
        // ratio fails the checks below.
        float ratio = -1;
        EXPECT_EQ(PauseMenu::HealthText(row.has_actor, row.health, row.maximum, row.alive, &ratio), row.text);
        EXPECT_GE(ratio, 0.0f);
        EXPECT_LE(ratio, 1.0f);
        EXPECT_EQ(PauseMenu::HeartPeriodMs(ratio), row.period);
    }
    EXPECT_EQ(PauseMenu::HeartPeriodMs(kNaN), 250);
}

// The scale swings between 0.95 and 1.55 and repeats with the period: 2500 equals 500 for a period
// of 2000. A negative clock wraps upwards, so -1500 also lands at 500.
TEST(PauseMenuValues, HeartBeatsAtTheStartOfEveryPeriod) {
    struct Row {
        int64_t clock;
        int period;
        float scale;
    } rows[] = {{500, 2000, 1.55f},
                {2500, 2000, 1.55f},
                {0, 2000, 0.95f},
                {1000, 2000, 0.95f},
                {83, 2000, 1.37287f},
                {-1500, 2000, 1.55f},
                {100, 250, 0.95f + 0.6f * 0.809017f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clock);
        EXPECT_NEAR(PauseMenu::HeartScale(row.clock, row.period), row.scale, 1e-3);
    }
}

// The game's own services name the running mission's difficulty as the catalogue does ("Hardcore"),
// never by the game's id for it ("DIFFICULTY_1").
TEST(PauseMenuValues, TheDifficultyIsNamedByTheCatalogueNotItsId) {
    MissionInfo& mission = KvornGame::Get().mission;
    // The mission and the difficulty id belong to one shared game object, so both are saved here
    // and written back at the end for the tests that follow.
    const std::string saved_name = mission.difficulty.name, saved_id = KvornGame::Get().difficulty_name;
    KvornGame::Get().difficulty_name = "DIFFICULTY_1";
    mission.difficulty.name = "Hardcore";
    OptionScreenServices services;
    EXPECT_EQ(services.GetDifficultyName(), "Hardcore");
    mission.difficulty.name = saved_name;
    KvornGame::Get().difficulty_name = saved_id;
}

// On a phone the panel grows with the second argument, from 1.0 at 4:3 to 1.15 at 2.0. Off a phone
// the same 2.0 leaves it unscaled.
TEST(PauseMenuValues, PanelScaleOnPhones) {
    EXPECT_FLOAT_EQ(PauseMenu::PanelScale(true, 2.0f), 1.15f);
    EXPECT_FLOAT_EQ(PauseMenu::PanelScale(true, 1.6f), 1.05f);
    EXPECT_FLOAT_EQ(PauseMenu::PanelScale(true, 4.0f / 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(PauseMenu::PanelScale(false, 2.0f), 1.0f);
}

TEST(PauseMenuValues, MusicCaptionBetweenTwoPulsingIcons) {
    // The scale is printed with three decimals and must match as text. A phase of 0 gives 0.900
    // and a phase of 0.25 gives 0.700.
    const std::string icon = "|img scale=0.900 src='ui/gfx/icon-music.png'|";
    EXPECT_EQ(PauseMenu::MusicText("Night Drive", 0), icon + " Night Drive " + icon);
    const std::string low = "|img scale=0.700 src='ui/gfx/icon-music.png'|";
    EXPECT_EQ(PauseMenu::MusicText("Night Drive", 0.25f), low + " Night Drive " + low);
    // Without a track name the icons are left out too, so no empty caption is shown.
    EXPECT_EQ(PauseMenu::MusicText("", 0), "");
    EXPECT_STREQ(PauseMenu::PreviewPlaceholder("en"), "Building schematics...");
    // A null language falls back to the English text; German gets just the dots.
    EXPECT_STREQ(PauseMenu::PreviewPlaceholder(nullptr), "Building schematics...");
    EXPECT_STREQ(PauseMenu::PreviewPlaceholder("de"), "...");
}

class GamePopMenuTest : public OptionScreensTest {
protected:
    // The layout files and texts must be in place before the menu is preloaded. The two template
    // screens exist so that messages and pushes addressed to them by name find a target.
    void SetUp() override {
        OptionScreensTest::SetUp();
        CopyShipped({"ui/fw/game-pop-menu.lua", "ui/fw/game-pop-menu-events.lua", "ui/gfx/health-icon.png"});
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        ScreenManager::Init(1280, 720);
        MakeTemplateScreen("KvornMissionDetails");
        MakeTemplateScreen("Kvornbox");
        menu_.reset(new ScreenGamePopMenu());
        ASSERT_TRUE(Screen::Preload(menu_.get()));
    }
    void TearDown() override {
        // The manager is given the menu as a raw pointer, so it is shut down before the menu is
        // destroyed.
        ScreenManager::Shutdown();
        menu_.reset();
        OptionScreensTest::TearDown();
    }
    // Opens the menu for player 1, optionally as if the window had lost focus. Both messages go
    // out before the push so that entry already sees them.
    void Open(bool lost_focus = false) {
        ScreenManager::SendScreenMessage(nullptr, menu_.get(), "PlayerIndex", "1");
        if (lost_focus) ScreenManager::SendScreenMessage(nullptr, menu_.get(), "lost_focus", "");
        ScreenManager::PushScreen(menu_.get(), 0);
    }
    std::string Text(const char* name) { return ScreenManager::GetCompText(menu_->GetComp(name)).Get(); }
    // A component that does not exist counts as not visible.
    bool Visible(const char* name) {
        UIComp* c = menu_->GetComp(name);
        return c && c->visible;
    }
    // Counts by the eight-character prefix, so a preview of any size is included.
    int Previews() {
        int n = 0;
        for (const std::string& call : options_.calls) n += call.compare(0, 8, "Preview ") == 0;
        return n;
    }
    std::unique_ptr<ScreenGamePopMenu> menu_;
};

TEST_F(GamePopMenuTest, EntryPausesSpeaksAndBuildsThePreviewAtOnce) {
    Open();
    // A single running frame must be enough for the pause, the speech, the sound and the preview.
    ScreenManager::Update(0.05f);
    EXPECT_TRUE(options_.Has("SetPaused 1"));
    EXPECT_TRUE(services_.Has("AddSpeech MissionPaused 0.4"));
    EXPECT_EQ(Previews(), 1);
    EXPECT_EQ(options_.Count("Sound sfx/minimap-appears 0.40"), 1);
    EXPECT_EQ(menu_->player_index, 1);
    EXPECT_EQ(Text("Difficulty"), "Hard Difficulty");
    EXPECT_EQ(Text("MedalsTitle"), "Medals");
    EXPECT_FALSE(Text("Time").empty());
    RunUntilEntered(menu_.get());
    ScreenManager::PopScreen(menu_.get(), true);
    // Two seconds of frames let the leaving transition finish, since the stage is resumed on
    // leaving and not at the pop itself.
    for (int i = 0; i < 20; ++i) ScreenManager::Update(0.1f);
    EXPECT_TRUE(options_.Has("SetPaused 0")) << "leaving resumes the stage";
    EXPECT_EQ(Previews(), 1);
}

TEST_F(GamePopMenuTest, AfterAFocusLossThePreviewWaitsForTheFirstRunningFrame) {
    Open(true);
    // Updates of zero length stand for frames in which time does not run; the preview and its
    // sound must wait through them.
    for (int i = 0; i < 3; ++i) ScreenManager::Update(0);
    EXPECT_FALSE(services_.Has("AddSpeech MissionPaused 0.4"));
    EXPECT_EQ(Previews(), 0);
    EXPECT_EQ(options_.Count("Sound sfx/minimap-appears 0.40"), 0);
    ScreenManager::Update(0.05f);
    EXPECT_EQ(Previews(), 1);
    EXPECT_EQ(options_.Count("Sound sfx/minimap-appears 0.40"), 1);
    for (int i = 0; i < 5; ++i) ScreenManager::Update(0.05f);
    EXPECT_EQ(Previews(), 1) << "built once";
}

TEST_F(GamePopMenuTest, HealthHeartsMusicAndCoopComponentsFollowTheGame) {
    options_.players[0].health = 0.4f;
    options_.caption = "Night Drive";
    Open();
    RunUntilEntered(menu_.get());
    // 500 ms into the eighth period of 2000 ms is the peak of a full-health heartbeat, which the
    // check for 1.55 further down relies on. The time fraction of 0 likewise fixes the size of the
    // music icons.
    ScreenManager::Data().ui_clock_ms = 2000 * 7 + 500;
    ScreenManager::Data().time_fraction = 0;
    menu_->OnUpdate(0.01f);
    EXPECT_EQ(Text("Health0"), "1/100");
    EXPECT_FALSE(Visible("HealthInfo1"));
    EXPECT_FALSE(Visible("DropCoopPlayer"));
    EXPECT_EQ(Text("MusicTrack"), PauseMenu::MusicText("Night Drive", 0));

    options_.players[0].health = 100;
    options_.players.push_back(FakeOptionServices::Player());
    // The second player has joined but has no actor, which must show a plain "0" without a
    // maximum.
    options_.players[1].has_actor = false;
    // Entering again lets the menu pick up the added player; the two co-op components were hidden
    // until then.
    menu_->OnEnter();
    menu_->OnUpdate(0.01f);
    EXPECT_NEAR(menu_->GetComp("Heart0")->scale, 1.55f, 1e-4);
    EXPECT_EQ(Text("Health1"), "0");
    EXPECT_TRUE(Visible("HealthInfo1"));
    EXPECT_TRUE(Visible("DropCoopPlayer"));
}

TEST_F(GamePopMenuTest, ButtonsQuitRestartAndDropTheCoopPlayer) {
    // The rows run in order on one open menu. Quitting leads to the metagame when the intro has
    // been seen and to the start menu otherwise. Dropping the second player also restarts the
    // mission. Listed lines must be recorded exactly once, while further lines are not checked.
    struct Row {
        const char* button;
        bool intro_seen;
        std::vector<std::string> game, options;
    } rows[] = {
        {"MainMenu_Quit",
         true,
         {"IsTutorialSeen IntroLevel", "Message KvornMissionDetails MissionEvent=LevelQuitted from GamePopMenu",
          "StartEvent KvornMetagame 0 0 1"},
         {"SetPaused 1", "CollectLevelRewards", "SaveAllProfiles"}},
        {"MainMenu_Quit", false, {"StartEvent StartMenu 0 0 1"}, {"CollectLevelRewards", "SaveAllProfiles"}},
        {"Restart", false, {"Message KvornMissionDetails MissionRestart=pause from GamePopMenu"}, {}},
        {"DropCoopPlayer",
         false,
         {"Message KvornMissionDetails MissionRestart=pause from GamePopMenu"},
         {"RemovePlayer 1"}},
        {"RandomTrack", false, {}, {"PlayRandomTrack"}},
    };
    Open();
    RunUntilEntered(menu_.get());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        // Both recordings are emptied per row, otherwise the second quit would count the first
        // one's lines as well.
        services_.calls.clear();
        options_.calls.clear();
        services_.tutorial_seen = row.intro_seen;
        EXPECT_FALSE(menu_->OnClick(menu_->GetComp(row.button), 0));
        for (const std::string& line : row.game) EXPECT_EQ(services_.Count(line), 1) << line;
        for (const std::string& line : row.options) EXPECT_EQ(options_.Count(line), 1) << line;
        // The flag stays set after the first quit row, so it is demanded for the quit button and
        // left open for the others.
        EXPECT_EQ(menu_->leaving_to_menu, strcmp(row.button, "MainMenu_Quit") == 0 || menu_->leaving_to_menu);
    }
    // Quitting to the menu leaves the stage paused and resets the rich presence instead.
    options_.calls.clear();
    // The flag set by the quit rows is what makes this leave differ from an ordinary one, which
    // would resume the stage.
    menu_->OnLeave();
    EXPECT_TRUE(options_.Has("ResetRichPresence"));
    EXPECT_FALSE(options_.Has("SetPaused 0"));
}

TEST_F(GamePopMenuTest, HeldButtonsOpenTheMusicPlayerOrGiveTheMissionUp) {
    Open();
    RunUntilEntered(menu_.get());
    // Pushes are now recorded without being carried out, so the music player does not cover the
    // menu while the other buttons are tried.
    services_.real_pushes = false;
    EXPECT_TRUE(menu_->OnCompHeld(menu_->GetComp("RandomTrack")));
    EXPECT_EQ(services_.Count("Push Kvornbox 0"), 1);
    EXPECT_FALSE(menu_->leaving);
    // Holding the quit button is not handled and returns false. Restart comes last because it
    // gives the mission up and sets the leaving flag.
    EXPECT_FALSE(menu_->OnCompHeld(menu_->GetComp("MainMenu_Quit")));
    EXPECT_TRUE(menu_->OnCompHeld(menu_->GetComp("Restart")));
    EXPECT_EQ(options_.Count("FinishLevel 0"), 1);
    EXPECT_TRUE(menu_->leaving);
}

TEST_F(GamePopMenuTest, StartOfAnyPadClosesAndEveryKeyIsConsumed) {
    Open();
    RunUntilEntered(menu_.get());
    vq_event_t event;
    memset(&event, 0, sizeof event);
    event.type = VQ_EVENT_KEY_DOWN;
    // A letter, Escape (27) and a pad's A button are swallowed without closing the menu.
    for (int code : {(int)'a', 27, VQI_KeyCodeFromName("GAMEPAD_0_BUTTON_A")}) {
        event.small.i = code;
        EXPECT_TRUE(menu_->OnInput(&event));
        EXPECT_FALSE(menu_->leaving) << code;
    }
    event.type = VQ_EVENT_POINTER_DOWN;
    // Pointer events are passed on, since the handler consumes keys and not touches.
    EXPECT_FALSE(menu_->OnInput(&event));
    event.type = VQ_EVENT_KEY_DOWN;
    event.small.i = 884;
    // Confirms that 884 is the START of the second pad before relying on it.
    ASSERT_EQ(VQI_KeyCodeFromName("GAMEPAD_1_BUTTON_START"), 884);
    EXPECT_TRUE(menu_->OnInput(&event));
    EXPECT_TRUE(menu_->leaving);
}

TEST_F(GamePopMenuTest, TheRevealTakesAThirdOfASecondOnceEntered) {
    Open();
    RunUntilEntered(menu_.get());
    menu_->reveal = 0;
    // Ten frames of 1/30 s add up to a third of a second, in which the reveal goes from 0 to 1.
    for (int i = 0; i < 10; ++i) menu_->OnUpdate(1.0f / 30.0f);
    EXPECT_NEAR(menu_->reveal, 1.0f, 1e-4);
    // The same menu is put back into its entering state. A running reveal would reach about 0.3 in
    // the next 0.1 s, so a value of exactly 0 shows that it is held.
    menu_->fully_entered = false;
    menu_->leaving = false;
    menu_->reveal = 0;
    menu_->OnUpdate(0.1f);
    EXPECT_EQ(menu_->reveal, 0.0f) << "no reveal while the menu is still coming in";
}

// The preview is made at the size of the component's own frame, in which it is drawn: on the large
// layouts (the component scaled 1.5 times) the scaled size drew it 1.5 times too large.
TEST_F(GamePopMenuTest, ThePreviewIsMadeAtTheComponentsUnscaledSize) {
    Open();
    UIComp* preview = menu_->GetComp("StagePreview");
    ASSERT_NE(preview, nullptr);
    ASSERT_GT(preview->unscaled_width, 0.0f);
    // The component is enlarged before the first running frame, because the preview is built in
    // that frame and just once.
    preview->width = 1.5f * preview->unscaled_width;
    preview->height = 1.5f * preview->unscaled_height;
    ScreenManager::Update(0.05f);
    ASSERT_EQ(Previews(), 1);
    EXPECT_EQ(options_.Count("Preview " + std::to_string((int)preview->unscaled_width) + "x" +
                             std::to_string((int)preview->unscaled_height)),
              1);
}

TEST_F(GamePopMenuTest, WithoutAMapThePreviewSaysItIsBeingBuilt) {
    Open();
    RunUntilEntered(menu_.get());
    UIComp* preview = menu_->GetComp("StagePreview");
    ASSERT_NE(preview, nullptr);
    // The test needs the case without a finished bitmap, as otherwise the preview itself would be
    // drawn.
    ASSERT_EQ(menu_->preview.bitmap, nullptr);
    // Closes the batch so that quads already waiting are in the starting count, and the increase
    // comes from the component alone.
    CloseBatch();
    const int before = QuadsDrawn();
    const size_t additive = Calls("SetBlendMode(2)").size();
    menu_->OnDrawComp(preview);
    CloseBatch();
    EXPECT_GT(QuadsDrawn(), before) << "the placeholder text";
    EXPECT_GT(Calls("SetBlendMode(2)").size(), additive);
}

}  // namespace
