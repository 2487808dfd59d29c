// The metagame hub: tab selection by name, shoulder keys, CONTROL+arrows and swipes; the entry
// rules (tab and tutorial, new-item pop-ups, the rating request, slogans by date); the tutorial
// steps; the System tab's links and developer cheats.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../framework/FrameworkTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "MetagameTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "data/DataManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "screens/KvornMetagame.h"
#include "screens/KvornNewFeature.h"
#include "screens/MetagameTab.h"
#include "screens/HudTables.h"
#include "screens/TutorialManager.h"
#include "stage/GameInterfaces.h"
#include "script/VirtualCurrency.h"
#include "ui/components/UIComp.h"

namespace {

using metatest::Count;

// The hub with its map at x < 400 (pixels).
class TestHub : public KvornMetagame {
public:
    // Splits the screen by x alone, so a swipe test chooses its start on or off the map with one
    // number.
    bool IsOnMap(float x, float) override { return x < 400.0f; }
};

// Holds a hub with four tabs built by hand instead of from a layout. Input goes in through the
// hub's own OnInput and OnClick; what it sends out (messages, pushed screens, sounds, extension
// calls) is read back from the recorded lines.
class MetagameHubTest : public MetagameTest {
protected:
    void SetUp() override {
        MetagameTest::SetUp();
        // The order counts: next and previous walk hub.tabs as filled here, so System is followed
        // by Missions, Cyberware and Weapons, and then by System again.
        for (const char* name : {"System", "Missions", "Cyberware", "Weapons"}) {
            UIComp* panel = MakeComp((std::string("Tab_") + name).c_str());
            UIComp* button = MakeComp((std::string("SelectTab_") + name).c_str());
            MetagameTab* tab = nullptr;
            // System and Missions get their own classes because tests use what these add; the
            // announcement test casts the System tab to MetagameTabSystem.
            if (strcmp(name, "System") == 0)
                tab = new MetagameTabSystem(name, &hub, panel, button);
            else if (strcmp(name, "Missions") == 0)
                tab = new MetagameTabMissions(name, &hub, panel, button);
            else
                tab = new MetagameTab(name, &hub, panel, button);
            hub.tabs.push_back(tab);
        }
        for (const char* feature : {"System", "Missions", "Cyberware", "Weapons"})
            Meta().SetFeatureEnabled(feature, true);
        // A tab button's visibility follows its feature at the next update, so one update of zero
        // seconds applies the features without moving any fade.
        hub.OnUpdate(0.0f);
    }
    void TearDown() override {
        // Key states outlive the fixture, and a CONTROL left down would turn a later test's arrow
        // keys into tab switches.
        VQ_SetKeyState(17, 0);
        MetagameTest::TearDown();
    }
    void Key(int code) {
        vq_event_t event;
        VQ_InitEvent(&event, VQ_EVENT_KEY_DOWN);
        event.small.i = code;
        hub.OnInput(&event);
    }
    // The position goes into the event as two 32-bit integers, x at offset 8 and y at offset 12.
    void Pointer(int type, int x, int y) {
        vq_event_t event;
        VQ_InitEvent(&event, type);
        VQ_EventSetInt32(&event, 8, x);
        VQ_EventSetInt32(&event, 12, y);
        hub.OnInput(&event);
    }
    // Medal i is key i % 3 of stage i / 3, three to a stage. The count is a total and not an
    // addition: 999 after 998 sets the first 998 again and adds only "C" of bank332.
    void EarnMedals(int count) {
        const char* keys[] = {"A", "B", "C"};
        for (int i = 0; i < count; ++i)
            Meta().SetMedalEarned(("stages/bank" + std::to_string(i / 3) + ".xml").c_str(), keys[i % 3], 0, true);
    }
    MetagameTab* Tab(const char* name) { return hub.FindTab(name); }

    TestHub hub;
};

TEST_F(MetagameHubTest, ShoulderKeysSkipHiddenTabsAndWrapAndControlArrowsSwitchToo) {
    Meta().SetFeatureEnabled("Cyberware", false);  // its button hides
    // Without this update the Cyberware button would still be showing, and the keys would stop at
    // its tab.
    hub.OnUpdate(0.0f);
    hub.SelectTab("System");
    struct Row {
        int key;
        bool control;
        const char* tab;
    } rows[] = {
        {802, false, "Missions"}, {802, false, "Weapons"},   {802, false, "System"},   // next, past Cyberware, wrap
        {801, false, "Weapons"},  {1016, false, "Missions"},                           // previous (pad 3's shoulder)
        {39, true, "Weapons"},    {37, true, "Missions"},    {39, false, "Missions"},  // arrows only with CONTROL
    };
    // The rows form one walk: each starts on the tab where the row before ended, so their order
    // cannot be changed freely.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.key << (row.control ? " with CONTROL" : ""));
        // Set for each row, so the last one presses the right arrow with CONTROL up again and has
        // to stay on Missions.
        VQ_SetKeyState(17, row.control ? VQ_KEY_STATE_DOWN : 0);
        Key(row.key);
        EXPECT_EQ(hub.GetCurrentTabName(), row.tab);
    }
}

TEST_F(MetagameHubTest, ASwipeStartingOnTheMapNeverSwitchesOneOfTwoHundredUnitsDoes) {
    hub.SelectTab("Missions");
    struct Row {
        int start_x, end_x, end_y;
        const char* tab;
    } rows[] = {
        {100, 900, 300, "Missions"},   // starts on the map
        {600, 790, 300, "Missions"},   // 190 units
        {600, 801, 300, "System"},     // 201 to the right: the previous tab
        {900, 690, 300, "Cyberware"},  // 210 to the left: the next tab
        {600, 870, 450, "Missions"},   // steeper than 1:2 past 60 units: not followed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start_x << " -> " << row.end_x << "," << row.end_y);
        // The first move covers a third of the way across but the whole way down. The steep row is
        // then at 690,450, which is 90 across and 150 down, well past 1:2.
        Pointer(VQ_EVENT_POINTER_DOWN, row.start_x, 300);
        // The move passes a third of the way first (the steep one is judged there).
        Pointer(VQ_EVENT_POINTER_MOVED, row.start_x + (row.end_x - row.start_x) / 3, 300 + (row.end_y - 300));
        // The steep row ends 270 units across, more than the 200 that switch a tab, so its length
        // alone would have turned it.
        Pointer(VQ_EVENT_POINTER_MOVED, row.end_x, row.end_y);
        Pointer(VQ_EVENT_POINTER_UP, row.end_x, row.end_y);
        EXPECT_EQ(hub.GetCurrentTabName(), row.tab);
        // Each row starts from Missions, which has a tab on either side: System before it and
        // Cyberware after it.
        hub.SelectTab("Missions");
    }
}

// A name that fits no tab is still kept as the current name, while every tab is deselected and its
// panel fades. The message counts as handled even so, which is why it returns true.
TEST_F(MetagameHubTest, AnUnknownSelectTabLeavesNoTabSelected) {
    hub.SelectTab("Missions");
    EXPECT_TRUE(hub.OnScreenMessage(nullptr, "SelectTab", "Casino"));
    EXPECT_EQ(hub.GetCurrentTabName(), "Casino");
    for (MetagameTab* tab : hub.tabs) {
        EXPECT_FALSE(tab->selected) << tab->name.Get();
        EXPECT_TRUE(tab->panel->fading) << tab->name.Get();
    }
    // A null value is taken as the empty name.
    EXPECT_TRUE(hub.OnScreenMessage(nullptr, "SelectTab", nullptr));
    Key(802);  // no current tab: shoulder keys do nothing
    EXPECT_EQ(hub.GetCurrentTabName(), "");
    hub.SelectTab("System");
    EXPECT_TRUE(Tab("System")->selected);
    // The previous tab is the name that was current just before, here the empty one from the null
    // message and not "Casino".
    EXPECT_EQ(hub.previous_tab, "");
}

TEST_F(MetagameHubTest, EntryShowsCyberwareUntilWelcomeAndTheMissionsInsteadOfTheSystemTab) {
    // Written straight into the field, so that the entry rules start from System without a tab
    // selection running first.
    hub.current_tab = "System";
    hub.ChooseTabOnEnter();
    EXPECT_EQ(hub.current_tab, "Cyberware") << "the Welcome tutorial has not been acknowledged";
    EXPECT_TRUE(TutorialManager::Get().IsTutorialAcknowledged("Welcome")) << "it needs no click";
    EXPECT_TRUE(Meta().IsFeatureEnabled("Missions"));
    EXPECT_EQ(Count("Message KvornMetagame SelectTab=Missions"), 1);
    // The second entry finds Welcome acknowledged, so the rule for the System tab applies and
    // Missions takes its place.
    hub.current_tab = "System";
    hub.ChooseTabOnEnter();
    EXPECT_EQ(hub.current_tab, "Missions");
    hub.current_tab = "Cyberware";
    hub.ChooseTabOnEnter();
    EXPECT_EQ(hub.current_tab, "Cyberware") << "other tabs stay";
}

TEST_F(MetagameHubTest, ANewDifficultyShowsItsTutorialOnceFirst) {
    // Welcome goes out of the way first, because while it is open the entry rules choose
    // Cyberware.
    TutorialManager::Get().AcknowledgeTutorial("Welcome");
    Meta().SetFeatureEnabled("DIFFICULTY_1", true);
    hub.current_tab = "System";
    hub.ChooseTabOnEnter();
    EXPECT_EQ(hub.current_tab, "System") << "rule 1 keeps the tab";
    EXPECT_EQ(metatest::With("Popup ").size(), 1u);
    // The tutorial has been shown by now, so this entry falls through to the ordinary rule: System
    // becomes Missions and the pop-up count stays at one.
    hub.ChooseTabOnEnter();
    EXPECT_EQ(hub.current_tab, "Missions");
    EXPECT_EQ(metatest::With("Popup ").size(), 1u);
}

TEST_F(MetagameHubTest, AWeaponWithoutRequirementIsOfferedAt999MedalsNotAt998) {
    // The one weapon names no requirement of its own, so only the medal total can unlock it.
    WriteFile("kvorn/weapons.xml",
              "<?xml version=\"1.0\"?><root><array id=\"WEAPONS\"><node id=\"weapons/w.xml\" /></array>"
              "<array id=\"ABILITIES\" /></root>");
    TutorialManager::Get().AcknowledgeTutorial("Welcome");
    EarnMedals(998);
    // Drops what earning the medals recorded, so the counts below start at zero. They then add up
    // over the later calls, from 0 to 1 to 2.
    Clear();
    hub.ShowNewFeaturePopups();
    EXPECT_EQ(Count("PushScreen KvornNewFeature 0"), 0);
    // Adds the single medal that is missing, which puts the two checks on either side of the
    // limit.
    EarnMedals(999);
    hub.ShowNewFeaturePopups();
    EXPECT_EQ(Count("Message KvornNewFeature WeaponId=weapons/w.xml"), 1);
    EXPECT_EQ(Count("PushScreen KvornNewFeature 0"), 1);
    // Until the pop-up has the message the unlock stays new; its message clears the mark.
    hub.ShowNewFeaturePopups();
    EXPECT_EQ(Count("PushScreen KvornNewFeature 0"), 2);
    // Messages are only recorded in this test, so a pop-up is made here and handed the message
    // directly. Until then the weapon still counts as new, which is why the call above offered it
    // again.
    KvornNewFeature popup;
    popup.OnScreenMessage(nullptr, "WeaponId", "weapons/w.xml");
    hub.ShowNewFeaturePopups();
    EXPECT_EQ(Count("PushScreen KvornNewFeature 0"), 2) << "each unlock is offered once";
}

TEST_F(MetagameHubTest, TheRatingRequestNeedsMoreThanTenMedalsAndOnePerEntry) {
    // With no weapons listed there is no unlock to offer, which leaves the rating request alone
    // under test.
    WriteFile("kvorn/weapons.xml", "<?xml version=\"1.0\"?><root><array id=\"WEAPONS\" /></root>");
    fakes_.features.insert("SHOW_RATING_DIALOGUE");
    struct Row {
        int medals;
        int requests;
    } rows[] = {{10, 0}, {11, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.medals);
        // Medals stay between rows, so each row starts from none.
        Meta().ClearAllMedals();
        EarnMedals(row.medals);
        Clear();
        // This flag limits the request to one per entry; clearing it stands for entering the hub
        // again.
        hub.rating_considered = false;
        hub.ShowNewFeaturePopups();
        // The second call belongs to the same entry, so with 11 medals the count must be 1 and not
        // 2.
        hub.ShowNewFeaturePopups();
        EXPECT_EQ(Count("Extension RequestRateApp "), row.requests);
    }
}

// The daily slogan is the day number since 1970 modulo the five slogans: day 7 gives 7 mod 5 = 2,
// and 86399 seconds is still day 0. The special one is matched by date first, in 2026 and in 2031
// alike.
TEST_F(MetagameHubTest, TheSpecialSloganShowsFromThe22ndToThe26thOfDecemberAndDailyOnesTurnAtMidnight) {
    struct Row {
        int year, month, day;
        int64_t now;
        const char* slogan;
    } rows[] = {
        {2026, 12, 21, 0, "slogan_0"},         {2026, 12, 22, 0, "slogan_winter"},
        {2026, 12, 26, 0, "slogan_winter"},    {2026, 12, 27, 86400 * 7, "slogan_2"},
        {2031, 12, 24, 0, "slogan_winter"},    {2026, 11, 24, 86399, "slogan_0"},
        {2026, 11, 24, 86400 * 4, "slogan_4"}, {2026, 11, 24, 86400 * 5, "slogan_0"},
        {2026, 11, 24, -1, "slogan_4"},  // the day before 1970
    };
    // For now = -1 the day has to be rounded down to -1, and its remainder brought up to 4. Plain
    // C++ division would give day 0, and so slogan_0.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day << " " << row.now);
        DMNode* node = hub.FindSlogan(row.year, row.month, row.day, row.now);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->id, row.slogan);
    }
}

TEST_F(MetagameHubTest, SloganDatesThatCannotBeOnlyNeverMatchAndNothingBreaks) {
    // The daily list is empty, so a date that matches no special slogan shows as null instead of
    // falling back on a daily one, and the day number has no list length to be divided by. The
    // entries hold impossible days and months, zeros, a day too large for an int and a negative
    // radius.
    WriteFile("kvorn/tips.xml",
              "<?xml version=\"1.0\"?><root><array id=\"TIPS\" /><array id=\"SLOGANS\" />"
              "<array id=\"SLOGANS_SPECIAL\">"
              "<node id=\"feb30\" month=\"2\" day=\"30\" /><node id=\"m13\" month=\"13\" day=\"1\" />"
              "<node id=\"y0\" year=\"0\" month=\"0\" day=\"0\" /><node id=\"huge\" day=\"99999999999\" "
              "duration_radius_days=\"-5\" /><node id=\"year\" year=\"2030\" month=\"1\" /></array></root>");
    struct Row {
        int year, month, day;
        const char* slogan;  // null: none
    } rows[] = {{2026, 2, 28, nullptr}, {2026, 1, 13, nullptr}, {2030, 1, 9, "year"}, {2031, 1, 9, nullptr}};
    // The "year" entry gives no day, so the 9th matches it in January 2030, while its year keeps
    // it out of 2031. The 28th of February must not pass for the 30th.
    for (const Row& row : rows) {
        DMNode* node = hub.FindSlogan(row.year, row.month, row.day, 0);
        if (!row.slogan) {
            EXPECT_EQ(node, nullptr) << row.month << "/" << row.day;
        } else {
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->id, row.slogan);
        }
    }
    EXPECT_EQ(TutorialManager::Get().GetRandomTip(), "") << "no tips";
}

// A global, because the calendar below is passed as a plain function and can take nothing from the
// test.
int g_day = 23;
int64_t FixedNow() { return 86400 * 3; }
// Ignores the time it is given, so the calendar date can move while the day number of FixedNow
// stays at 3.
vq_datetime_t FixedDate(int64_t) {
    vq_datetime_t date = {};
    date.year = 2026;
    date.month = 12;
    date.day = (uint8_t)g_day;
    return date;
}

TEST_F(MetagameHubTest, TheSloganOfTheDayFollowsTheInjectedClockAndCalendar) {
    WriteFile("kvorn/tips.xml",
              "<?xml version=\"1.0\"?><root><array id=\"TIPS\" /><array id=\"SLOGANS\">"
              "<node id=\"a\" event=\"A\" /><node id=\"b\" event=\"B\" /></array><array id=\"SLOGANS_SPECIAL\">"
              "<node id=\"x\" month=\"12\" day=\"24\" duration_radius_days=\"2\" event=\"XMAS\" /></array></root>");
    // ShowSlogan takes no date, so its clock and calendar have to be replaced before the first
    // call.
    MissionLogic::SetClock(FixedNow, FixedDate);
    struct Row {
        int day;
        const char* event;
    } rows[] = {{21, "B"}, {22, "XMAS"}, {26, "XMAS"}, {27, "B"}};  // day 3 of 1970: 3 mod 2 = 1
    // The special slogan covers 24 - 2 to 24 + 2. The rows take the first and last day inside that
    // range and the nearest day outside on each side.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.day);
        g_day = row.day;
        hub.ShowSlogan();
        EXPECT_EQ(KvornGame::Get().slogan_event, row.event);
    }
}

// No update runs between the clicks, so each selection has to be complete within its click. The
// last index, 999, is odd and lands on System.
TEST_F(MetagameHubTest, AThousandTabClicksInOneFrameEndOnTheLastTab) {
    for (int i = 0; i < 1000; ++i) hub.OnClick(Tab(i % 2 ? "System" : "Missions")->select_button, 0);
    EXPECT_EQ(hub.GetCurrentTabName(), "System");
    EXPECT_TRUE(Tab("System")->selected);
    EXPECT_FALSE(Tab("Missions")->selected);
}

// ---- Tutorials ----

class TutorialStepsTest : public MetagameTest {
protected:
    void SetUp() override {
        MetagameTest::SetUp();
        // "Click" carries its tag second in a list, after a semicolon and a space, so tags are
        // split and trimmed before they are compared. "Other" points at a component that is never
        // made.
        WriteFile("kvorn/tutorials.xml",
                  "<?xml version=\"1.0\"?><root><array id=\"T\">"
                  "<node id=\"Unlock\" unlock_feature=\"Research\" />"
                  "<node id=\"Click\" point_at_component=\"Target\" text=\"Here\" "
                  "tags=\"X; REQUIRE_CLICKING_POINTED_COMPONENT\" />"
                  "<node id=\"Other\" point_at_component=\"Nowhere\" text=\"There\" "
                  "tags=\"REQUIRE_CLICKING_POINTED_COMPONENT\" />"
                  "<node id=\"Almost\" point_at_component=\"Target\" tags=\"REQUIRE_CLICKING_POINTED_COMPONENTS\" "
                  "show_comp=\"Missing\" hide_comp=\"\" />"
                  "</array></root>");
    }
    TutorialManager& T() { return TutorialManager::Get(); }
};

TEST_F(TutorialStepsTest, AnUnlockOnlyStepIsAcknowledgedAtOnceAndLeavesNoStep) {
    T().SetTutorial("Unlock", nullptr);
    EXPECT_TRUE(Meta().IsFeatureEnabled("Research"));
    EXPECT_TRUE(T().IsTutorialSeen("Unlock"));
    EXPECT_TRUE(T().IsTutorialAcknowledged("Unlock"));
    EXPECT_FALSE(T().HasStep());
    // This step also shows a component that does not exist and hides one with an empty name, and
    // neither may break it.
    T().SetTutorial("Almost", nullptr);  // the tag is a longer word: no clicking required
    EXPECT_FALSE(T().HasStep());
    // An id missing from the file starts nothing and is not marked as seen either.
    T().SetTutorial("Unknown", nullptr);
    EXPECT_FALSE(T().IsTutorialSeen("Unknown"));
}

// While the step waits, OnComponentClicked returns false for another component or for null, and
// the step stays as it was. The right click acknowledges it at once, although its bubble has yet
// to fade out.
TEST_F(TutorialStepsTest, AClickingStepRefusesOtherClicksAndHidesOnItsOwn) {
    UIComp* target = MakeComp("Target");
    UIComp* other = MakeComp("Other");
    T().SetTutorial("Click", nullptr);
    ASSERT_TRUE(T().BlocksInput());
    EXPECT_FALSE(T().OnComponentClicked(other));
    EXPECT_FALSE(T().OnComponentClicked(nullptr));
    EXPECT_FALSE(T().IsTutorialAcknowledged("Click"));
    EXPECT_TRUE(T().OnComponentClicked(target));
    EXPECT_TRUE(T().IsHiding());
    EXPECT_TRUE(T().IsTutorialAcknowledged("Click"));
    T().Draw(nullptr);  // no screen: nothing drawn, nothing broken
}

TEST_F(TutorialStepsTest, TheBubbleFadesInAtTwoPerSecondAndOutAtThreeThenTheStepEnds) {
    T().SetTutorial("Click", nullptr);
    struct Row {
        float seconds;
        bool click;
        float alpha;
        bool step;
    } rows[] = {{0.25f, false, 0.5f, true},
                {1.0f, false, 1.0f, true},
                {0.1f, true, 0.7f, true},
                {0.2f, false, 0.1f, true},
                {0.05f, false, 0.0f, false}};
    for (const Row& row : rows) {
        // The target is made only now, after SetTutorial, so the step cannot depend on a component
        // pointer taken when it was set.
        if (row.click) T().OnComponentClicked(MakeComp("Target"));
        T().Update(nullptr, row.seconds);  // no screen on the stack: the step's screen is the top one
        EXPECT_NEAR(T().BubbleAlpha(), row.alpha, 1e-5);
        EXPECT_EQ(T().HasStep(), row.step);
    }
}

// Seen and acknowledged are separate marks. Replacing a step writes its "tag" into the profile,
// which makes it seen, but only completing it acknowledges it.
TEST_F(TutorialStepsTest, AReplacedStepIsTaggedSeenAndNotAcknowledged) {
    T().SetTutorial("Click", nullptr);
    T().SetTutorial("Other", nullptr);
    Profile* profile = ProfileManager::GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->GetValue("TUTORIALS", "Click", "tag"), "1");
    EXPECT_TRUE(T().IsTutorialSeen("Click"));
    EXPECT_FALSE(T().IsTutorialAcknowledged("Click"));
    EXPECT_EQ(T().CurrentStep(), "Other");
    // The step now running has no tag in the profile yet.
    EXPECT_EQ(profile->GetValue("TUTORIALS", "Other", "tag"), nullptr);
}

TEST_F(MetagameHubTest, AStepThatDemandsItsComponentConsumesEveryOtherClick) {
    WriteFile(
        "kvorn/tutorials.xml",
        "<?xml version=\"1.0\"?><root><array id=\"T\"><node id=\"Click\" point_at_component=\"SelectTab_Weapons\" "
        "tags=\"REQUIRE_CLICKING_POINTED_COMPONENT\" /></array></root>");
    hub.SelectTab("Missions");
    TutorialManager::Get().SetTutorial("Click", &hub);
    // True means that the click was consumed, not that it did anything: the tab stays as it is.
    EXPECT_TRUE(hub.OnClick(Tab("System")->select_button, 0));
    EXPECT_EQ(hub.GetCurrentTabName(), "Missions") << "refused";
    Key(802);
    EXPECT_EQ(hub.GetCurrentTabName(), "Missions") << "shoulder keys wait too";
    // The demanded click does both jobs: it satisfies the step and still reaches the button, so
    // the tab changes.
    EXPECT_TRUE(hub.OnClick(Tab("Weapons")->select_button, 0));
    EXPECT_EQ(hub.GetCurrentTabName(), "Weapons");
}

// ---- The System tab ----

TEST_F(MetagameHubTest, CheatsChangeTheProfileOnlyInDeveloperMode) {
    MetagameTab* system = Tab("System");
    UIComp* credits = MakeComp("CheatCredits", system->panel);
    UIComp* remove = MakeComp("CheatRemoveCredits", system->panel);
    VirtualCurrency::AddVirtualCurrency("CREDITS", 700);
    hub.OnClick(credits, 0);
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 700) << "no cheats outside developer mode";
    VQI_SetDeveloperMode(true);
    hub.OnClick(credits, 0);
    // The cheat adds 500000 to the 700 held. The lifetime total shows 500000 alone, so the 700
    // added directly above did not count towards it.
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 500700);
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("LIFETIME_CREDITS"), 500000);
    hub.OnClick(remove, 0);
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 0);
    // A second removal finds nothing left, and the balance must stay at 0 and not go negative.
    hub.OnClick(remove, 0);
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 0);
    // The three sounds match the three clicks made in developer mode; the refused click before
    // them adds none.
    EXPECT_EQ(Count("Sound sfx/enhancement_remove"), 3) << "removing 0 credits still sounds";
}

TEST_F(MetagameHubTest, TheRKeyGrantsABoughtAbilityAndEntersAgainOnlyInDeveloperMode) {
    hub.current_tab = "System";
    hub.ChooseTabOnEnter();  // the Welcome step is acknowledged: entering again leaves System for Missions
    Meta().SetAbilityPurchased("SHOCK_ORB", true);  // one the shipped shop offers
    struct Row {
        bool developer;
        bool granted;
    } rows[] = {{false, false}, {true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.developer);
        VQI_SetDeveloperMode(row.developer);
        // A name that is no purchased ability, so any grant shows as a change.
        Meta().SetEquippedAbility("NOTHING_YET");
        hub.current_tab = "System";
        // A fixed seed makes a choice drawn from rand() the same on each run.
        srand(72);
        Key(82);
        const std::string equipped = Meta().GetEquippedAbility();
        if (row.granted) {
            EXPECT_NE(equipped, "NOTHING_YET");
            // Asks only that the granted ability is a purchased one, not which one it is.
            EXPECT_TRUE(Meta().IsAbilityPurchased(equipped.c_str())) << equipped;
            EXPECT_EQ(hub.current_tab, "Missions") << "the hub was entered again";
        } else {
            EXPECT_EQ(equipped, "NOTHING_YET");
            EXPECT_EQ(hub.current_tab, "System");
        }
    }
}

TEST_F(MetagameHubTest, AnnouncementLinksOpenOnlyWebAndMailLinks) {
    // The cast holds because SetUp builds the tab named "System" as a MetagameTabSystem.
    MetagameTabSystem* system = static_cast<MetagameTabSystem*>(Tab("System"));
    UIComp* button = MakeComp("Announcement_0", system->panel);
    // The scheme is compared without regard to case. A link with a space in it, or with nothing
    // after the scheme, is refused like a foreign scheme.
    struct Row {
        const char* url;
        bool opened;
    } rows[] = {
        {"https://example.invalid/news", true},
        {"HTTP://example.invalid", true},
        {"mailto:a@b.invalid", true},
        {"file:///etc/passwd", false},
        {"javascript://alert(1)", false},
        {"https://a b", false},
        {"http://", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        Clear();
        // The number at the end of the button's name is the index of its link, so Announcement_0
        // opens links[0].
        system->links[0] = row.url;
        hub.OnClick(button, 0);
        EXPECT_EQ(Count(std::string("Extension OpenURL ") + row.url), row.opened ? 1 : 0);
        // Counts calls with any address, so a refused link that was opened in an altered form
        // would show here although the exact line above is absent.
        EXPECT_EQ(metatest::With("Extension OpenURL").size(), row.opened ? 1u : 0u);
    }
}

}  // namespace

// tools/gen-sounds.sh --metagame makes the committed sounds and music of the hub and the results.
TEST(MetagameSounds, TheToolRemakesTheCommittedSoundsByteForByte) {
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vqmetagamesounds-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string command = std::string(VQ_SOURCE_DIR) + "/tools/gen-sounds.sh --metagame '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    for (const char* file :
         {"sfx/pickup_health.wav", "sfx/booster-pickup.wav", "sfx/button-press.wav", "sfx/enhancement_remove.wav",
          "sfx/minimap-appears.wav", "music/mission-won/Victory_In_God.wav", "music/mission-failed/Closed_Doors.wav",
          "music/mission-failed/Countdown_To_Doom.wav"}) {
        const std::string made = fwtest::ReadHostFile(std::string(folder) + "/" + file);
        // Checked before the comparison, because two empty strings would otherwise pass as equal
        // files.
        EXPECT_FALSE(made.empty()) << file;
        EXPECT_EQ(made, fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/data/base/" + file)) << file;
    }
    // The loop above uses EXPECT, so the folder is removed even when a file differs.
    ASSERT_EQ(system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}

namespace {

// The game's own wiring: the HUD's tables hand the tutorials to the game's start-up, which loads
// them with the rest of the game (the loading screens' tips come from them from then on).
TEST_F(MetagameHubTest, TheGamesStartUpLoadsTheTutorialsThroughTheHudTables) {
    ProgramCalls::StartProgression();  // the program's start-up did this
    Meta().Init();
    // Takes away any earlier source, so the tip asked for at the end can only come from this
    // start-up.
    TutorialTips::SetSource(nullptr);
    // Has to come before KvornGame::Init, which calls the tutorials loader; with none installed,
    // that call is logged as having no implementation.
    HudTables::Install();
    // Marks the log here, so that the count below covers only what Init writes.
    luatest::LogMark();
    KvornGame::Init();
    EXPECT_EQ(luatest::LogCount("KvornGame::TutorialsLoader is called with no implementation installed"), 0);
    EXPECT_NE(TutorialTips::GetRandomTip(), nullptr) << "the loading screens' tips come from the loaded manager";
    // The loader would outlast this test, so it is taken out again for those that follow.
    KvornGame::SetTutorialsLoader(nullptr);
}

}  // namespace
