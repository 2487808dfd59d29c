// The display options and the keep question: the resolution list (parsing bad texts, the window's
// limits by the desktop, the marks), the Apply button, the countdown and its revert, the mode kept
// (the one in force), and the detail settings stored and loaded.
#include <math.h>
#include <string.h>

#include <memory>
#include <string>

#include "OptionScreensTestSupport.h"
#include "screens/ScreenDisplayOptions.h"
#include "screens/SettingCheckboxes.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompListbox.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// The parser returns pairs with the larger width first, then the larger height, and drops repeats.
// Entries without two positive numbers vanish, as do numbers hundreds of digits long, but
// 99999x99999 passes because the desktop limit is applied elsewhere. A third number is ignored, so
// 1920x1080x60 reads as 1920x1080, and spaces around the x are accepted.
TEST(DisplayModesValues, ResolutionTextsParsedSortedAndDeduplicated) {
    struct Row {
        std::string text;
        Pairs pairs;
    } rows[] = {
        {"1280x720,1280x720,800x600", {{1280, 720}, {800, 600}}},
        {"x,1x,0x0,99999x99999,,", {{99999, 99999}}},
        {"800x600,1920x1080x60,1920x1200,-5x100", {{1920, 1200}, {1920, 1080}, {800, 600}}},
        {std::string(600, '1') + "x720," + "640x" + std::string(600, '4'), {}},
        {"", {}},
        {"abc,1024 x 768", {{1024, 768}}},
    };
    for (const Row& row : rows) {
        // The trace is cut to 40 characters because one row holds more than a thousand.
        SCOPED_TRACE(row.text.substr(0, 40));
        EXPECT_EQ(DisplayModes::ParseResolutionList(row.text.c_str()), row.pairs);
    }
    // The second argument is the length of the text. Too large a number stops at the highest
    // 32-bit value instead of wrapping round, and a text without digits gives 0.
    EXPECT_EQ(DisplayModes::ParseDecimal("99999999999", 11), 2147483647);
    EXPECT_EQ(DisplayModes::ParseDecimal("-5", 2), -5);
    EXPECT_EQ(DisplayModes::ParseDecimal("abc", 3), 0);
}

// On a 1920x1080 desktop a window may match the desktop exactly or must leave room around it:
// 1880x1010 leaves 40 by 70 pixels and is offered, 1881x1000 leaves 39 in width and is not, and
// 1680x1050 leaves just 30 in height. Full screen ignores the desktop size, so 1920x1200 is
// offered there. Below 640x480 both are refused.
TEST(DisplayModesValues, AWindowStaysInsideTheDesktop) {
    struct Row {
        int width, height;
        bool windowed, offered;
    } rows[] = {{1920, 1080, true, true}, {1920, 1200, true, false}, {1680, 1050, true, false},
                {1880, 1010, true, true}, {1881, 1000, true, false}, {1920, 1200, false, true},
                {639, 480, false, false}, {640, 479, true, false},   {640, 480, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " windowed " << row.windowed);
        EXPECT_EQ(DisplayModes::IsOffered(row.width, row.height, row.windowed, 1920, 1080), row.offered);
    }
}

TEST(DisplayModesValues, TheCountdownNumberTurnsAwayAndIn) {
    struct Row {
        float countdown, angle;
    } rows[] = {{12.9f, 0.7854f}, {12.1f, -0.7854f}, {0.3f, 0.0f}, {12.5f, 0.0f}, {-1.0f, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.countdown);
        EXPECT_NEAR(DisplayModes::CountdownAngle(row.countdown), row.angle, 1e-3);
    }
}

// A missing or empty text counts as on, so a setting that was never stored is enabled. Otherwise
// the spelling is strict: 1, true and TRUE are on, while yes and True are off.
TEST(DisplayModesValues, DetailTextsReadAsCheckboxesReadThem) {
    struct Row {
        const char* text;
        bool on;
    } rows[] = {{nullptr, true}, {"", true},     {"0", false},   {"false", false}, {"f", false},
                {"1", true},     {"true", true}, {"TRUE", true}, {"yes", false},   {"True", false}};
    for (const Row& row : rows)
        EXPECT_EQ(SettingCheckboxes::TextIsOn(row.text), row.on) << (row.text ? row.text : "none");
}

// The fixture runs both screens from their shipped layouts against recorded engine options, where
// options_.video plays the mode in force. Tests change that mode, the desktop answer or the
// renderer's list, then read the recorded calls.
class DisplayOptionsTest : public OptionScreensTest {
protected:
    void SetUp() override {
        OptionScreensTest::SetUp();
        // The layouts and pictures must be in place before the screens are preloaded further down.
        CopyShipped({"ui/editor/DisplayOptions.lua", "ui/editor/DisplayOptions-events.lua",
                     "ui/editor/KeepDisplaySettings.lua", "ui/editor/KeepDisplaySettings-events.lua",
                     "ui/gfx/listbox-frame.png", "ui/gfx/listbox-selection.png", "ui/gfx/checkbox-idle.png",
                     "ui/gfx/checkbox-over.png", "ui/gfx/checkbox-marker.png"});
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        ScreenManager::Init(1280, 720);
        EngineSettings::Reset();
        options_.video.width = 1280;
        options_.video.height = 720;
        options_.video.windowed = 1;
        services_.engine_features.insert("FREE_RESOLUTION");
        display_.reset(new ScreenDisplayOptions());
        keep_.reset(new ScreenKeepDisplaySettings());
        // Preloading creates the components, so some tests can click or refresh a screen without
        // pushing it first.
        ASSERT_TRUE(Screen::Preload(display_.get()));
        ASSERT_TRUE(Screen::Preload(keep_.get()));
    }
    void TearDown() override {
        // The manager was given raw pointers to screens owned by this fixture, so it shuts down
        // before they are freed.
        ScreenManager::Shutdown();
        display_.reset();
        keep_.reset();
        EngineSettings::Reset();
        OptionScreensTest::TearDown();
    }
    void Enter() {
        ScreenManager::PushScreen(display_.get(), 0);
        RunUntilEntered(display_.get());
    }
    UICompListbox* List() { return static_cast<UICompListbox*>(display_->GetComp("Resolutions")); }
    // Joins the left and right text of each row with a bar, and a missing right text becomes
    // empty. A row without a mark therefore still ends in a bar, as in 800x600|.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (int i = 0; i < List()->LineCount(); ++i)
            lines.push_back(std::string(List()->GetLine(i)->text) + "|" +
                            (List()->GetLine(i)->text_right ? List()->GetLine(i)->text_right : ""));
        return lines;
    }
    // The bar is compared along with the size, so 640x480 cannot match a longer number that begins
    // the same way, and marks in the right column do not matter.
    bool Has(const std::string& line) {
        for (const std::string& l : Lines())
            if (l.compare(0, line.size() + 1, line + "|") == 0) return true;
        return false;
    }
    void Click(Screen* screen, const char* name) { screen->OnClick(screen->GetComp(name), 0); }
    std::unique_ptr<ScreenDisplayOptions> display_;
    std::unique_ptr<ScreenKeepDisplaySettings> keep_;
};

// The renderer reports three modes, yet 1600x900 and 640x480 are offered too: a window is not
// bound to the renderer's list. The desktop limit still removes 1920x1200 and 1680x1050.
TEST_F(DisplayOptionsTest, AWindowOnAFullHdDesktopIsOfferedNoLargerSizes) {
    options_.desktop = {"1920", "1080"};
    options_.resolutions = "1920x1200,1920x1080,1680x1050";
    Enter();
    EXPECT_TRUE(Has("1920x1080"));
    EXPECT_FALSE(Has("1920x1200"));
    EXPECT_FALSE(Has("1680x1050"));
    EXPECT_TRUE(Has("1600x900"));
    EXPECT_TRUE(Has("640x480"));
    const std::string marker = "|img src='ui/editor/gfx/checkbox-marker.png'| ";
    for (const std::string& line : Lines()) {
        // The marker goes to sizes shaped like the desktop, with some tolerance: 1920x1080 is
        // about 1.778, 1366x768 about 1.779 and 1768x992 about 1.782. The compared lengths include
        // the closing bar. The check runs both ways, so a marker on another shape fails as well.
        const bool wide = line.compare(0, 10, "1920x1080|") == 0 || line.compare(0, 9, "1600x900|") == 0 ||
                          line.compare(0, 9, "1280x720|") == 0 || line.compare(0, 9, "1366x768|") == 0 ||
                          line.compare(0, 9, "1360x768|") == 0 || line.compare(0, 9, "1768x992|") == 0;
        EXPECT_EQ(line.find(marker) != std::string::npos, wide) << line;
    }
}

TEST_F(DisplayOptionsTest, FullScreenOffersTheRenderersModesOnceWithTheActiveOneMarked) {
    options_.video.windowed = 0;
    // This desktop is 1.6 wide to 1 high, so 1280x720 gets no shape marker, and 1280x800 is not
    // added because the renderer does not list it.
    options_.desktop = {"1280", "800"};
    options_.resolutions = "1280x720,1280x720,800x600";
    Enter();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1280x720|(active) ", "800x600|"}));
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
}

TEST_F(DisplayOptionsTest, BadDesktopAnswersAndListsOfferNoCrash) {
    for (const char* answer : {"", "-5", "abc"}) {
        SCOPED_TRACE(answer);
        options_.desktop = {answer, answer};
        options_.resolutions = "x,1x,0x0,99999x99999,,";
        display_->RefreshResolutionList();
        // Two clicks switch to full screen and back, so the bad answers are tried in both settings
        // and the next round starts as a window again.
        display_->OnClick(display_->GetComp("Windowed"), 0);
        display_->OnClick(display_->GetComp("Windowed"), 0);
    }
    // A megabyte of text without a single number; reaching the end of the test is the result that
    // counts.
    options_.resolutions = std::string(1 << 20, 'x');
    display_->RefreshResolutionList();
    SUCCEED();
}

TEST_F(DisplayOptionsTest, ApplyTurnsActiveForAnotherModeAndAsksToKeepIt) {
    options_.desktop = {"1920", "1080"};
    options_.resolutions = "";
    MakeTemplateScreen("Placeholder");
    Enter();
    // Apply is switched in OnUpdate, not at the moment of selection, so an update must run before
    // each look at the button.
    display_->OnUpdate(0.01f);
    UIComp* apply = display_->GetComp("Apply");
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->active) << "the mode in force is selected";
    ASSERT_TRUE(display_->SelectResolution(1024, 768));
    display_->OnUpdate(0.01f);
    EXPECT_TRUE(apply->active);
    ASSERT_TRUE(display_->SelectResolution(1280, 720));
    display_->OnUpdate(0.01f);
    EXPECT_FALSE(apply->active);
    display_->OnClick(display_->GetComp("Windowed"), 0);
    display_->OnUpdate(0.01f);
    EXPECT_TRUE(apply->active) << "the window switch differs";
    // The second click undoes the window switch, so the mode applied below differs in size and
    // stays windowed.
    display_->OnClick(display_->GetComp("Windowed"), 0);

    ASSERT_TRUE(display_->SelectResolution(1024, 768));
    services_.real_pushes = false;
    Click(display_.get(), "Apply");
    EXPECT_TRUE(options_.Has("Reinit 1024x768 windowed=1"));
    EXPECT_TRUE(services_.Has("Push KeepDisplaySettings 0"));
    // Apply must note the old mode before the engine restarts its display, since afterwards
    // options_.video may hold another one. The question needs both: previous is what a revert goes
    // back to, requested is what was asked for.
    EXPECT_EQ(keep_->previous.width, 1280);
    EXPECT_EQ(keep_->requested.width, 1024);
}

TEST_F(DisplayOptionsTest, TheKeepQuestionRevertsOnceAfterThirteenSeconds) {
    keep_->previous = options_.video;
    ScreenManager::PushScreen(keep_.get(), 0);
    RunUntilEntered(keep_.get());
    // Set after the screen has entered, so time spent on entering does not shorten the count.
    keep_->countdown = 13.0f;
    keep_->OnUpdate(0.1f);
    // 13.0 less 0.1 leaves 12.9; the text drops the fraction and shows 12, and the number is
    // tilted as it has just changed.
    EXPECT_EQ(ScreenManager::GetCompText(keep_->GetComp("Countdown")), nString("12"));
    EXPECT_NEAR(keep_->GetComp("Countdown")->angle[1], 0.7854f, 1e-3);
    // With the update above this makes 129 steps of 0.1, or 12.9 seconds, so about 0.1 is left and
    // no revert may have happened.
    for (int i = 0; i < 128; ++i) keep_->OnUpdate(0.1f);
    EXPECT_EQ(options_.Count("Reinit 1280x720 windowed=1"), 0);
    // The first of these steps lands on zero give or take float rounding, the second goes clearly
    // below it. Whichever one triggers the revert, it must happen a single time.
    keep_->OnUpdate(0.1f);
    keep_->OnUpdate(0.1f);
    EXPECT_EQ(options_.Count("Reinit 1280x720 windowed=1"), 1);
    EXPECT_TRUE(keep_->leaving);
}

TEST_F(DisplayOptionsTest, KeepStoresTheModeInForce) {
    // The engine fell back from the requested 1024x768 to a window of the display's size.
    keep_->requested = options_.video;
    // What was asked for and what is in force are made to differ in width and window setting, so
    // the stored values show which of the two was used.
    keep_->requested.width = 1024;
    keep_->requested.height = 768;
    keep_->requested.windowed = 0;
    options_.video.width = 1366;
    options_.video.height = 768;
    options_.video.windowed = 1;
    Click(keep_.get(), "Keep");
    EXPECT_EQ(options_.settings["DISPLAY_WIDTH"], "1366");
    EXPECT_EQ(options_.settings["DISPLAY_HEIGHT"], "768");
    EXPECT_EQ(options_.settings["WINDOWED"], "1");
    EXPECT_TRUE(options_.Has("SaveGlobalValues"));
    // The options screen is told to refresh, as its list and active mark depend on the mode in
    // force.
    EXPECT_TRUE(services_.Has("Message DisplayOptions Refresh= from KeepDisplaySettings"));
}

TEST_F(DisplayOptionsTest, DetailsAreStoredOnLeavingAndLoadedBack) {
    Enter();
    UIComp* shadows = display_->GetComp("BOOLEAN_draw_shadows");
    ASSERT_NE(shadows, nullptr);
    EXPECT_TRUE(ScreenManager::GetCheckboxValue(shadows));
    // The box is changed directly, without a click of its own, so the engine setting checked below
    // can only follow through the click on the other box.
    ScreenManager::SetCheckboxValue(shadows, false);
    ScreenManager::SetCheckboxValue(display_->GetComp("BOOLEAN_mobile_30fps_mode"), true);
    // OnClick does not flip the box itself: the value set to true above is still true when it is
    // stored.
    Click(display_.get(), "BOOLEAN_mobile_30fps_mode");  // every click copies every box
    EXPECT_FALSE(EngineSettings::GetBool("draw_shadows"));
    // Leaving the screen is what writes the boxes to the stored settings, as the words true and
    // false.
    display_->OnLeave();
    EXPECT_EQ(options_.settings["BOOLEAN_draw_shadows"], "false");
    EXPECT_EQ(options_.settings["BOOLEAN_mobile_30fps_mode"], "true");
    // The 30 fps box sets the present interval: 2 when on, 1 when off, as the loading part below
    // checks.
    EXPECT_TRUE(options_.Has("PresentInterval 2"));

    struct Row {
        const char* stored;
        bool on;
    } rows[] = {{nullptr, true}, {"0", false}, {"yes", false}, {"TRUE", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "none");
        // The setting starts each row as on, so the rows expecting off prove that loading really
        // changed it.
        EngineSettings::SetBool("draw_shadows", true);
        if (row.stored)
            options_.settings["BOOLEAN_draw_shadows"] = row.stored;
        else
            options_.settings.erase("BOOLEAN_draw_shadows");
        options_.settings["BOOLEAN_mobile_30fps_mode"] = "false";
        // Clearing the calls ties the present interval found below to this load and not to an
        // earlier one.
        options_.calls.clear();
        // Loading must reach both places, the engine setting and the box on screen; a box left
        // behind would be copied back over the setting at the next click.
        ScreenManager::SendScreenMessage(nullptr, display_.get(), "LoadDetailsFromProfile", "");
        EXPECT_EQ(EngineSettings::GetBool("draw_shadows"), row.on);
        EXPECT_EQ(ScreenManager::GetCheckboxValue(shadows), row.on);
        EXPECT_TRUE(options_.Has("PresentInterval 1"));
    }
}

TEST_F(DisplayOptionsTest, AQualityPresetSetsTheCheckboxes) {
    Enter();
    UIComp* shadows = display_->GetComp("BOOLEAN_draw_shadows");
    Click(display_.get(), "Detail_LOW");
    EXPECT_TRUE(options_.Has("Quality LOW"));
    EXPECT_FALSE(ScreenManager::GetCheckboxValue(shadows));
    // LOW has just switched the shadows off, so finding them on again shows that HIGH sets the box
    // and does not merely leave it alone.
    Click(display_.get(), "Detail_HIGH");
    EXPECT_TRUE(ScreenManager::GetCheckboxValue(shadows));
}

}  // namespace
