// The main menu: the button group's entrance on a fake clock, the pushes of entry (announcement,
// message of the day, performance warning) and their once-only rules, version and mod status
// (with a translation that does not fit), the back action and the buttons.
#include <math.h>
#include <string.h>

#include <memory>

#include "GameScreensTestSupport.h"
#include "core/Events.h"
#include "core/KeyCodes.h"
#include "screens/LocalizedFormat.h"
#include "screens/ScreenMainMenu.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompPanels.h"

namespace {

// Runs the real main menu on the real screen manager while a fake `services_` records the calls
// the menu makes. A test sets features, mods and play time on `services_` first, because `Start`
// enters the menu and entry already reads them. It then calls the menu's handlers directly and
// compares the call log, the screen stack and the component values. `ReEnter` replays entry on the
// same menu object, which is how the once-only rules are told apart from those that repeat.
class ScreenMainMenuTest : public GameScreensTest {
protected:
    // The format warning is given once and remembered outside the fixture, so it is reset here;
    // otherwise a warning from an earlier test would upset the counts of `CountLog`.
    void SetUp() override {
        GameScreensTest::SetUp();
        LocalizedFormat::ResetWarningsForTests();
    }
    // The manager's stack holds raw pointers to the screens owned here, so it shuts down before
    // they are freed, and the base fixture goes last.
    void TearDown() override {
        ScreenManager::Shutdown();
        menu_.reset();
        motd_.reset();
        GameScreensTest::TearDown();
    }
    // Localisation (language "auto", or one whose file is written first), the manager, the
    // screens the menu pushes, and the menu entered.
    void Start(const char* language = "auto") {
        // A failed ASSERT returns from `Start` only, not from the test that called it.
        ASSERT_TRUE(LocalizationManager::Init(language));
        ScreenManager::Init(1280, 720);
        for (const char* name : {"Announcement", "PopupOk", "ExitConfirmation"}) MakeTemplateScreen(name);
        motd_.reset(ScreenManager::CreateTemplateScreen("MOTD", "ui/fw/motd.lua"));
        ASSERT_NE(motd_, nullptr);
        menu_.reset(new ScreenMainMenu());
        ASSERT_TRUE(Screen::Preload(menu_.get()));
        ScreenManager::PushScreen(menu_.get(), 0);
        RunUntilEntered(menu_.get());
    }
    void ReEnter() {
        ScreenManager::PopAllScreens();
        // Popped screens leave over several updates, so the clock runs until the stack is empty,
        // for at most 40 steps of 0.1 s.
        for (int i = 0; i < 40 && !ScreenManager::Data().stack.IsEmpty(); ++i) ScreenManager::Update(0.1f);
        // Cleared after the leaving and before the push, so the log holds the calls of the second
        // entry alone.
        services_.calls.clear();
        ScreenManager::PushScreen(menu_.get(), 0);
        RunUntilEntered(menu_.get());
    }
    UICompNinePatch* Group() {
        return static_cast<UICompNinePatch*>(menu_->GetCompOfKind("ButtonGroup", UICOMP_NINEPATCH, "UICompNinePatch"));
    }
    std::string Text(const char* name) { return ScreenManager::GetCompText(menu_->GetComp(name)).Get(); }
    std::unique_ptr<ScreenMainMenu> menu_;
    std::unique_ptr<Screen> motd_;
};

TEST_F(ScreenMainMenuTest, InfoShowsTheMessageOfTheDayAndBackClosesIt) {
    Start();
    // The menu picks its action by the component's name, so a bare component with a name is enough
    // for a click.
    UIComp info;
    info.name = "Info";
    EXPECT_TRUE(menu_->OnClick(&info, 0));
    EXPECT_EQ(StackTopDown().front(), "MOTD");
    RunUntilEntered(motd_.get());
    EXPECT_EQ(ScreenManager::GetCompText(motd_->GetComp("Title")).Get(), std::string("Message of the day"));
    const std::string message = ScreenManager::GetCompText(motd_->GetComp("Message")).Get();
    // `rfind` with position 0 tests for a prefix: the rest of the message may change freely.
    EXPECT_EQ(message.rfind("Cindervale needs you", 0), 0u) << message;
    ScreenManager::ClickComp(motd_->GetComp("Back"), motd_->ui_set);
    for (int i = 0; i < 40 && StackTopDown().front() != "MainMenu"; ++i) ScreenManager::Update(0.1f);
    EXPECT_EQ(StackTopDown().front(), "MainMenu");
}

TEST_F(ScreenMainMenuTest, TheButtonGroupTurnsInOverTheFirstSecond) {
    Start();
    UICompNinePatch* group = Group();
    ASSERT_NE(group, nullptr);
    // The rows fit a ramp from 0.32 s to 1.12 s. At 0.72 s it is (0.72 - 0.32) / 0.8 = 0.5 done:
    // alpha 0.5, height 140 + 0.5 * 100 = 190, and half of the quarter turn left, 0.785. Before
    // and after the ramp the values hold still. MOBILE changes the scale only.
    struct Row {
        float elapsed;
        bool mobile;
        float alpha, height, angle_y, scale;
    } rows[] = {
        {0.0f, false, 0.0f, 140, 1.5707964f, 1.037f}, {0.32f, false, 0.0f, 140, 1.5707964f, 1.037f},
        {0.72f, false, 0.5f, 190, 0.785398f, 1.037f}, {1.12f, false, 1.0f, 240, 0.0f, 1.037f},
        {5.0f, false, 1.0f, 240, 0.0f, 1.037f},       {0.72f, true, 0.5f, 190, 0.785398f, 1.12f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.elapsed << (row.mobile ? " MOBILE" : ""));
        // The feature set outlives a row, so it is emptied before each one.
        services_.engine_features.clear();
        if (row.mobile) services_.engine_features.insert("MOBILE");
        // Starting from zero makes the single update land on the row's time, independent of the
        // row before.
        menu_->elapsed = 0;
        menu_->OnUpdate(row.elapsed);
        EXPECT_NEAR(group->alpha, row.alpha, 1e-5);
        EXPECT_EQ(group->client_height, (int)row.height);
        EXPECT_NEAR(group->angle[1], row.angle_y, 1e-5);
        EXPECT_FLOAT_EQ(group->scale, row.scale);
        EXPECT_EQ(group->client_width, 400) << "the width is kept";
    }
    // The drift on the UI clock: a 13 s period.
    ScreenManager::Data().ui_clock_ms = 13000 + 3250;
    // 16250 ms is one whole period and a quarter, so the test also covers the wrap. The base angle
    // is then a quarter turn; the vertical drift matches twice that angle plus 2, about -0.0091.
    menu_->Animate();
    EXPECT_NEAR(group->position_offset[0], 0.0f, 1e-6);
    EXPECT_NEAR(group->position_offset[1], sinf(3.14159265f + 2.0f) * 0.01f, 1e-6);
}

TEST_F(ScreenMainMenuTest, TheLogoFollowsTheTransitionAndTheTopRightFadesWhenCovered) {
    Start();
    menu_->trans = 0.25f;
    menu_->Animate();
    EXPECT_FLOAT_EQ(menu_->GetComp("Logo_Ostrel")->alpha, 0.25f);
    UIComp* top_right = menu_->GetComp("aligner_top_right");
    EXPECT_FALSE(top_right->fading) << "shown while the menu is on top";
    // The push covers the menu, and the next `Animate` must notice that from the stack by itself.
    services_.PushScreenByName("MOTD", 0);
    menu_->Animate();
    EXPECT_TRUE(top_right->fading);
}

TEST_F(ScreenMainMenuTest, AnAnnouncementIsOfferedFromFifteenMinutesOfPlay) {
    services_.engine_features = {"ANNOUNCEMENTS"};
    // One millisecond short of 15 * 60 * 1000 = 900000; the second entry uses exactly 900000, so
    // the limit itself counts as reached.
    services_.time_played = 899999;
    Start();
    EXPECT_FALSE(services_.Has("Push Announcement 0"));
    services_.time_played = 900000;
    ReEnter();
    EXPECT_EQ(services_.Count("Push Announcement 0"), 1);
    EXPECT_EQ(StackTopDown(), (std::vector<std::string>{"Announcement", "MainMenu"}));
}

TEST_F(ScreenMainMenuTest, EntryPushesStackAnnouncementMessageOfTheDayAndWarningAndOnlyTheAnnouncementComesAgain) {
    services_.engine_features = {"ANNOUNCEMENTS"};
    services_.product_features = {"SHOW_MOTD_ON_START"};
    services_.low_performance_warning = true;
    services_.time_played = 20 * 60000;
    Start();
    // Listed from the top down, so the announcement was pushed first and the warning last.
    EXPECT_EQ(StackTopDown(), (std::vector<std::string>{"PopupOk", "MOTD", "Announcement", "MainMenu"}));
    EXPECT_EQ(services_.Count("Message PopupOk Title=PERFORMANCE WARNING from -"), 1);
    EXPECT_EQ(services_.Count("Extension Trevask_Trigger AppReady"), 1);
    EXPECT_EQ(services_.Count("Message KvornMetagame ResetCharacterSheet= from MainMenu"), 1);
    EXPECT_TRUE(services_.Has("FreeStage"));
    ReEnter();
    // Comparing the whole list of pushes also proves that neither the message of the day nor the
    // warning came back.
    EXPECT_EQ(services_.With("Push"), (std::vector<std::string>{"Push Announcement 0"}));
    EXPECT_FALSE(services_.Has("Extension Trevask_Trigger AppReady")) << "once per run";
    EXPECT_TRUE(services_.Has("Message KvornMetagame ResetCharacterSheet= from MainMenu"));
}

TEST_F(ScreenMainMenuTest, VersionAndModStatus) {
    // Only "1" and "TRUE" count as enabled, the latter whatever its case; "yes", "!none" and "0"
    // do not, which leaves 2.
    services_.mods = {{"alpha", "1"}, {"beta", "TRUE"}, {"gamma", "yes"}, {"delta", "!none"}, {"eps", "0"}};
    Start();
    EXPECT_EQ(Text("Version"), "v0.1.0");
    EXPECT_EQ(Text("mod_status"), "2 mods enabled");
    EXPECT_TRUE(menu_->GetComp("mod_status")->visible);
    EXPECT_TRUE(services_.Has("SetPlayingModLevel 0"));
    services_.mods.clear();
    // Becoming top again recomputes the status, with no new entry needed.
    menu_->OnBecameTop();
    EXPECT_EQ(Text("mod_status"), "");
    EXPECT_FALSE(menu_->GetComp("mod_status")->visible);
    services_.mods = {{"alpha", "true"}};
    menu_->OnBecameTop();
    EXPECT_EQ(Text("mod_status"), "1 mods enabled");
    EXPECT_EQ(CountLog("does not take the source's count"), 0);
}

TEST_F(ScreenMainMenuTest, ATranslationWithOtherConversionsShowsTheSourceWithOneWarning) {
    // Written before `Start`, which loads the language. The translation asks for a string where
    // the menu passes a number, so formatting with it would read the count as a pointer.
    WriteData("data-xx/language.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"STRINGS\">\n"
              " <node id=\"%d mods enabled\" to=\"%s mods\" />\n</array>\n</root>\n");
    services_.mods = {{"alpha", "1"}, {"beta", "1"}};
    Start("xx");
    // Without a loaded language the source text would appear for the wrong reason.
    ASSERT_TRUE(LocalizationManager::IsEnabled());
    EXPECT_EQ(Text("mod_status"), "2 mods enabled");
    menu_->OnBecameTop();
    menu_->OnBecameTop();
    // The status was built three times, once on entry and twice here, yet warned once.
    EXPECT_EQ(CountLog("does not take the source's count"), 1);
}

TEST_F(ScreenMainMenuTest, BackOpensTheExitConfirmation) {
    Start();
    menu_->OnBackAction(0);
    EXPECT_EQ(services_.Count("Push ExitConfirmation 0"), 1);
    EXPECT_EQ(StackTopDown().front(), "ExitConfirmation");
}

TEST_F(ScreenMainMenuTest, EachButtonsAction) {
    // Pushes are logged but not carried out, so the menu stays on top for each row and screens
    // that `Start` does not make can be named.
    services_.real_pushes = false;
    Start();
    struct Row {
        const char* button;
        std::vector<std::string> calls;
    } rows[] = {
        {"Intro", {"StartEvent Intro 0 3 1"}},
        {"Profiles", {}},  // no profile screen is registered
        {"SendFeedback", {"Push KvornRating 0"}},
        {"Rating", {"Push KvornRating 0"}},
        {"Mods", {"SetupPlayers 1", "Push Mods 0"}},
        {"Info", {"Push MOTD 0"}},
        {"KvornMetagame",
         {"SetActiveTimeline timeline.xml", "SetPlayingModLevel 0", "SetActiveListener Cindervale", "SetupPlayers 1",
          "SetGameMode 0", "ResetDevices 0", "StartEvent KvornMetagame 0 0 1"}},
        {"Play",
         {"IsTutorialSeen IntroLevel", "SetActiveTimeline timeline.xml", "SetPlayingModLevel 0",
          "SetActiveListener Cindervale", "SetupPlayers 1", "SetGameMode 0", "ResetDevices 0", "SetupSinglePlayerInput",
          "Message KvornMissionDetails MissionStart=tutorial from MainMenu"}},
        {"Editor",
         {"SetActiveListener Cindervale", "SetupPlayers 1", "SetGameMode 3", "InitStage 20 16 60",
          "Message StageEditor PushUndo= from -", "Message StageEditor CenterStage= from -", "EnterStageEditor 1"}},
        {"EditorTestLevel",
         {"SetActiveListener Cindervale", "SetupPlayers 1", "SetGameMode 3", "LoadStage stages/test.xml",
          "Message StageEditor PushUndo= from -", "Message StageEditor CenterStage= from -", "EnterStageEditor 1"}},
        {"Unknown", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        // Each row compares the complete log in order, so calls left from the previous button
        // would fail it.
        services_.calls.clear();
        UIComp button;
        button.name = row.button;
        // The click counts as handled even for a name the menu does not know.
        EXPECT_TRUE(menu_->OnClick(&button, 0));
        EXPECT_EQ(services_.calls, row.calls);
    }
}

TEST_F(ScreenMainMenuTest, PressesGoToTheBackgroundAndEveryEventIsConsumed) {
    Start();
    vq_event_t event;
    memset(&event, 0, sizeof event);
    event.type = VQ_EVENT_POINTER_DOWN;
    // Offsets 8 and 12 carry the x and y that come back as "Click=640,360".
    VQ_EventSetInt32(&event, 8, 640);
    VQ_EventSetInt32(&event, 12, 360);
    EXPECT_TRUE(menu_->OnInput(&event));
    // Four keys are sent but only two messages are expected from them: the other two are consumed
    // without reaching the background.
    for (const char* key : {"GAMEPAD_1_BUTTON_Y", "GAMEPAD_0_BUTTON_X", "GAMEPAD_2_BUTTON_Y", "A"}) {
        event.type = VQ_EVENT_KEY_DOWN;
        event.small.i = VQI_KeyCodeFromName(key);
        EXPECT_TRUE(menu_->OnInput(&event));
    }
    EXPECT_EQ(services_.With("Message Background"),
              (std::vector<std::string>{"Message Background Click=640,360 from MainMenu",
                                        "Message Background ClickFace= from MainMenu",
                                        "Message Background ClickArm= from MainMenu"}));
}

}  // namespace
