// The gameplay options (the medal-limit warning, "Close" by the player's device, the camera shake,
// settings stored on leaving and loaded back), the engine settings screen (the developer-mode
// refusal, one checkbox per setting in its own set whatever is on top, the filter, Escape and the
// pad's B) and the mini-game's options ("Restart" reaches the game beneath), and the audio options
// template screen.
#include <string.h>

#include <memory>
#include <string>

#include "OptionScreensTestSupport.h"
#include "audio/AudioManager.h"
#include "core/Events.h"
#include "screens/ScreenOptionScreens.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

// Start copies these pictures for every test here, so a fixture lists just the layout and event
// files of its own screens.
const std::vector<std::string> kCheckboxFiles = {"ui/gfx/checkbox-idle.png",   "ui/gfx/checkbox-over.png",
                                                 "ui/gfx/checkbox-marker.png", "ui/gfx/slider-panel.png",
                                                 "ui/gfx/slider-full.png",     "ui/gfx/slider-marker.png"};

// Shared base of the option-screen fixtures. A derived SetUp calls this SetUp, then Start with its
// files, then Make, since preloading a screen reads the copied files; Enter comes last and needs
// the manager that Start initialised.
class OptionScreensBase : public OptionScreensTest {
protected:
    void Start(const std::vector<std::string>& files) {
        std::vector<std::string> all = kCheckboxFiles;
        all.insert(all.end(), files.begin(), files.end());
        CopyShipped(all);
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        ScreenManager::Init(1280, 720);
        EngineSettings::Reset();
    }
    // The manager goes down first because its stack may still point at the screens that clear()
    // deletes. The engine settings are global, so they are reset to keep one test's changes out of
    // the next.
    void TearDown() override {
        ScreenManager::Shutdown();
        screens_.clear();
        EngineSettings::Reset();
        OptionScreensTest::TearDown();
    }
    template <typename T>
    T* Make() {
        T* screen = new T();
        // The fixture owns the screen before the preload runs, so a failed preload still frees it.
        // The returned pointer stays valid until TearDown.
        screens_.emplace_back(screen);
        EXPECT_TRUE(Screen::Preload(screen));
        return screen;
    }
    void Enter(Screen* screen) {
        ScreenManager::PushScreen(screen, 0);
        RunUntilEntered(screen);
    }
    int Popups() {
        int n = 0;
        // The prefix is 14 characters long with its trailing space, so a warning counts whatever
        // text follows it.
        for (const std::string& call : options_.calls) n += call.compare(0, 14, "Popup Warning ") == 0;
        return n;
    }
    static int BooleanSettings() {
        int n = 0;
        KeyValueStore* store = EngineSettings::Get();
        // Counting the live store rather than a fixed number keeps the test right when a boolean
        // setting is added or removed.
        for (int i = 0; i < store->GetCount(); ++i) n += store->GetAt(i)->GetType() == KEY_VALUE_BOOLEAN;
        return n;
    }
    static int Generated(Screen* screen) {
        int n = 0;
        // A screen without a UI set counts as having no generated boxes.
        if (!screen->ui_set) return 0;
        for (int i = 0; i < screen->ui_set->components.Count(); ++i)
            n += strncmp(screen->ui_set->components[i]->name.Get(), "BOOLEAN_", 8) == 0;
        return n;
    }
    std::vector<std::unique_ptr<Screen>> screens_;
};

class GameplayOptionsTest : public OptionScreensBase {
protected:
    void SetUp() override {
        OptionScreensBase::SetUp();
        Start({"ui/gameplay_options.lua", "ui/gameplay_options-events.lua"});
        screen_ = Make<ScreenGameplayOptions>();
    }
    // Calls the handler directly, without a pointer event. The box or slider is not changed by
    // this, so a test sets its value first and then clicks.
    void Click(const char* name) { screen_->OnClick(screen_->GetComp(name), 0); }
    ScreenGameplayOptions* screen_ = nullptr;
};

TEST_F(GameplayOptionsTest, CheckingTheLowerMedalLimitsWarnsOnce) {
    Enter(screen_);
    UIComp* box = screen_->GetComp("BOOLEAN_low_mission_medal_limits");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(ScreenManager::GetCheckboxValue(box));
    // The handler takes the box's present value: checked here, it stores true and warns; unchecked
    // below, the count of popups stays at 1.
    ScreenManager::SetCheckboxValue(box, true);
    Click("BOOLEAN_low_mission_medal_limits");
    EXPECT_EQ(Popups(), 1);
    EXPECT_TRUE(EngineSettings::GetBool("low_mission_medal_limits"));
    ScreenManager::SetCheckboxValue(box, false);
    Click("BOOLEAN_low_mission_medal_limits");
    EXPECT_EQ(Popups(), 1) << "unchecking warns of nothing";
    Click("BOOLEAN_tilted_camera_angle");
    EXPECT_EQ(Popups(), 1);
}

TEST_F(GameplayOptionsTest, CloseFollowsThePlayersLastDevice) {
    struct Row {
        bool handed;
        int device;
        // Without a player the device does not matter and "Close" shows. With one, only device 1
        // hides it.
        bool shown;
    } rows[] = {{false, 1, true}, {true, 0, true}, {true, 1, false}, {true, 2, true}};
    // Only the address matters: it serves as the player object handed to the screen.
    int record = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.handed << " " << row.device);
        options_.player_device = row.device;
        // The rows share one screen, so the player of an earlier row has to be cleared before the
        // next.
        screen_->player = nullptr;
        if (row.handed) ScreenManager::SendScreenObject(screen_, "cindervale_player", &record);
        // Visibility is decided on entering, so calling OnEnter again is enough; the screen is
        // never pushed in this test.
        screen_->OnEnter();
        EXPECT_EQ(screen_->GetComp("Close")->visible, row.shown);
    }
}

TEST_F(GameplayOptionsTest, ShakeAndSwitchesAreKeptAndLoadedBack) {
    // Set before Enter, because the slider takes its value from the service when the screen is
    // entered.
    options_.shake = 0.25f;
    Enter(screen_);
    UIComp* shake = screen_->GetComp("ScreenShake");
    EXPECT_FLOAT_EQ(ScreenManager::GetSliderValue(shake), 0.25f);
    ScreenManager::SetSliderValue(shake, 0.75f);
    Click("ScreenShake");
    EXPECT_TRUE(options_.Has("SetShake 0.75"));
    ScreenManager::SetCheckboxValue(screen_->GetComp("BOOLEAN_tilted_camera_angle"), false);
    screen_->OnLeave();
    EXPECT_TRUE(options_.Has("SaveShake"));
    // Settings are stored as text under the component's full name, prefix included, while
    // EngineSettings uses the name without "BOOLEAN_".
    EXPECT_EQ(options_.settings["BOOLEAN_tilted_camera_angle"], "false");
    EXPECT_EQ(options_.settings["BOOLEAN_low_mission_medal_limits"], "false");
    EXPECT_TRUE(options_.Has("SaveGlobalValues"));
    EXPECT_FALSE(options_.Has("PresentInterval 1")) << "the gameplay options leave the present interval";

    // Both settings now differ from what is stored: the camera angle is on against a stored
    // "false", the medal limits off against a stored "1". Only a real load can make the checks
    // below pass, and it has to read "1" as true.
    EngineSettings::SetBool("tilted_camera_angle", true);
    options_.settings["BOOLEAN_low_mission_medal_limits"] = "1";
    ScreenManager::SendScreenMessage(nullptr, screen_, "LoadSettingsFromProfile", "");
    EXPECT_FALSE(EngineSettings::GetBool("tilted_camera_angle"));
    EXPECT_TRUE(EngineSettings::GetBool("low_mission_medal_limits"));
    EXPECT_TRUE(ScreenManager::GetCheckboxValue(screen_->GetComp("BOOLEAN_low_mission_medal_limits")));
}

TEST_F(GameplayOptionsTest, OkAndTheBackButtonsLeave) {
    Enter(screen_);
    options_.game_mode = 1;
    // The ignored action is tried first, since leaving stays set once the other action has closed
    // the screen.
    screen_->OnBackAction(5);
    EXPECT_FALSE(screen_->leaving);
    screen_->OnBackAction(2);
    EXPECT_TRUE(screen_->leaving);
}

class EngineSettingsTest : public OptionScreensBase {
protected:
    void SetUp() override {
        OptionScreensBase::SetUp();
        Start({"ui/editor/EngineSettings.lua", "ui/editor/EngineSettings-events.lua"});
        screen_ = Make<ScreenEngineSettings>();
    }
    ScreenEngineSettings* screen_ = nullptr;
};

TEST_F(EngineSettingsTest, OutsideDeveloperModeTheScreenRefusesToOpen) {
    // Must precede Enter, because the refusal happens while the screen is being entered.
    options_.developer = false;
    Enter(screen_);
    EXPECT_EQ(CountLog("Screen 'EngineSettings' requires developer mode."), 1);
    EXPECT_TRUE(screen_->leaving);
    EXPECT_EQ(Generated(screen_), 0);
}

TEST_F(EngineSettingsTest, OneCheckboxPerSettingInItsOwnSetWhateverIsOnTop) {
    // Entered under a transition or a popup (pushed at depth 1): the boxes go into its own set.
    Screen* popup = MakeTemplateScreen("PopupOk");
    ASSERT_TRUE(Screen::Preload(popup));
    ScreenManager::PushScreen(popup, 0);
    RunUntilEntered(popup);
    // Depth 1 puts the screen beneath the popup, so code that filled the topmost screen's set
    // would add the boxes to the popup.
    ScreenManager::PushScreen(screen_, 1);
    RunUntilEntered(screen_);
    EXPECT_EQ(ScreenManager::PeekScreen(0), popup);
    EXPECT_EQ(Generated(screen_), BooleanSettings());
    EXPECT_EQ(Generated(popup), 0);
    screen_->OnEnter();
    EXPECT_EQ(Generated(screen_), BooleanSettings()) << "entering again makes no second set";
    UIComp* shadows = screen_->GetComp("BOOLEAN_draw_shadows");
    ASSERT_NE(shadows, nullptr);
    EXPECT_TRUE(shadows->dynamic);
    EXPECT_EQ(shadows->parent, screen_->GetComp("setting_aligner"));
    EXPECT_TRUE(ScreenManager::GetCheckboxValue(shadows));
}

TEST_F(EngineSettingsTest, TheFilterShowsTheSettingsWhoseNamesHoldIt) {
    Enter(screen_);
    UIComp* filter = screen_->GetComp("Filter");
    ASSERT_NE(filter, nullptr);
    for (const char* text : {"shadow", "", "no such setting"}) {
        SCOPED_TRACE(text);
        ScreenManager::SetCompText(filter, "%s", text);
        // The filter is applied in OnUpdate, so a new text needs one update before visibility is
        // checked.
        screen_->OnUpdate(0.01f);
        for (int i = 0; i < screen_->ui_set->components.Count(); ++i) {
            UIComp* c = screen_->ui_set->components[i];
            // The filter acts on generated boxes only; fixed components such as the filter field
            // itself are passed over.
            if (!c->dynamic) continue;
            // An empty text is found in every name, so all boxes show; "no such setting" is found
            // in none, so all hide.
            EXPECT_EQ(c->visible, strstr(c->name.Get(), text) != nullptr) << c->name.Get();
        }
    }
    // The loop ended with every box hidden, so this also proves that a matching box comes back.
    ScreenManager::SetCompText(filter, "%s", "shadow");
    screen_->OnUpdate(0.01f);
    EXPECT_TRUE(screen_->GetComp("BOOLEAN_draw_shadows")->visible);
    EXPECT_FALSE(screen_->GetComp("BOOLEAN_draw_bloom_filter")->visible);
}

TEST_F(EngineSettingsTest, ButtonsAndTheKeysThatLeave) {
    Enter(screen_);
    for (const char* name : {"ReloadShaders", "ReloadWeapons", "ReloadEffects", "Detail_LOW"})
        screen_->OnClick(screen_->GetComp(name), 0);
    // Comparing the whole list also proves that entering the screen recorded no call of its own.
    EXPECT_EQ(options_.calls,
              (std::vector<std::string>{"ReloadShaders", "ReloadWeapons", "ReloadEffects", "Quality LOW"}));
    // Choosing the low detail also has to update the box, which was checked when the screen
    // opened.
    EXPECT_FALSE(ScreenManager::GetCheckboxValue(screen_->GetComp("BOOLEAN_draw_shadows")));
    for (int code : {27, 827}) {
        screen_->leaving = false;
        vq_event_t event;
        memset(&event, 0, sizeof event);
        event.type = VQ_EVENT_KEY_DOWN;
        // An ordinary key is consumed as well, but does not close the screen.
        event.small.i = 'a';
        EXPECT_TRUE(screen_->OnInput(&event));
        EXPECT_FALSE(screen_->leaving);
        event.small.i = code;
        EXPECT_TRUE(screen_->OnInput(&event));
        EXPECT_TRUE(screen_->leaving) << code;
    }
}

// The mini-game beneath the options: it records what it is told.
class MiniGameStandIn : public Screen {
public:
    MiniGameStandIn() { SetName("MiniGameStandIn"); }
    bool OnLoad() override { return LoadUI("ui/fw/stand-in-screen.lua"); }
    // Writes "-" for a null sender, so a message sent without one can still be recorded.
    bool OnScreenMessage(Screen* sender, const char* key, const char*) override {
        messages.push_back(std::string(key) + " from " + (sender ? sender->GetName() : "-"));
        return true;
    }
    std::vector<std::string> messages;
};

class MiniGameOptionsTest : public OptionScreensBase {
protected:
    void SetUp() override {
        OptionScreensBase::SetUp();
        Start({"ui/MiniGameOptions.lua", "ui/MiniGameOptions-events.lua", "ui/audio_options.lua",
               "ui/audio_options-events.lua"});
        game_ = Make<MiniGameStandIn>();
        screen_ = Make<ScreenMiniGameOptions>();
        // The game is entered first so that the options lie directly on top of it, where "Restart"
        // looks for its receiver.
        Enter(game_);
        Enter(screen_);
    }
    MiniGameStandIn* game_ = nullptr;
    ScreenMiniGameOptions* screen_ = nullptr;
};

TEST_F(MiniGameOptionsTest, RestartReachesTheGameBeneathAndCloses) {
    screen_->OnClick(screen_->GetComp("Restart"), 0);
    EXPECT_EQ(game_->messages, std::vector<std::string>{"Restart from MiniGameOptions"});
    EXPECT_TRUE(screen_->leaving);
}

TEST_F(MiniGameOptionsTest, AudioOptionsSetTheVolumes) {
    // The push is only recorded, so the test builds and enters the audio screen itself.
    services_.real_pushes = false;
    screen_->OnClick(screen_->GetComp("AudioOptions"), 0);
    EXPECT_TRUE(services_.Has("Push AudioOptions 0"));
    EXPECT_FALSE(screen_->leaving);
    Screen* audio = ScreenManager::CreateTemplateScreen("AudioOptions", "ui/audio_options.lua");
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(Screen::Preload(audio));
    Enter(audio);
    for (const char* name : {"MusicVolume", "SoundVolume"}) {
        ScreenManager::SetSliderValue(audio->GetComp(name), 0.3f);
        ScreenManager::ClickComp(audio->GetComp(name), audio->ui_set);
    }
    EXPECT_NEAR(AudioManager::GetMusicVolume(), 0.3f, 1e-5);
    EXPECT_NEAR(AudioManager::GetSoundVolume(), 0.3f, 1e-5);
    // The volumes are global and would otherwise carry over into later tests.
    AudioManager::ResetForTests();
    // This screen is not in screens_, so the test deletes it, after the manager has let go of its
    // stack. TearDown then calls Shutdown a second time.
    ScreenManager::Shutdown();
    delete audio;
}

}  // namespace
