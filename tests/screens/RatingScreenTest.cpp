// The rating screen on the metagame test set-up: "Rate" waits for a slider, the numbers the sliders
// show, the analytics sent per rating grouped by medals, the popup-like "buttons" message and the
// mail to the support address.
#include <string>
#include <vector>

#include "../missions/MissionsTestSupport.h"
#include "ShopTestSupport.h"
#include "framework/ProfileManager.h"
#include "screens/ExtraScreenServices.h"
#include "screens/KvornRating.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompSlider.h"

namespace {

using metatest::Count;
using metatest::Lines;
using metatest::With;

// Drives a KvornRating whose components are built in code, and reads the result from the shared
// line log. Analytics, the Flush sink and opened addresses all land in Lines(), so comparing one
// vector proves both content and order. The fixture installs the sinks before it preloads the
// screen and takes them out again afterwards. A test pushes the screen, passes a component to
// OnClick by name, and calls OnUpdate by hand when the number labels have to follow the sliders.
void Flush() { Lines().push_back("Flush"); }
const ExtraScreens::Sinks kSinks = {nullptr, nullptr, nullptr, Flush};

// Stands in for the layout: the components carry the names the screen and the tests look up, so a
// name missing here would give a null component in Click or Visible.
class TestRating : public KvornRating {
public:
    bool OnLoad() override {
        for (const char* text : {"RatingOverallNumber", "RatingDifficultyNumber", "RatingFunNumber", "Progress",
                                 "title", "text", "Thanks", "panel_rating"})
            shoptest::AddText(this, text);
        for (const char* button : {"Rate", "SendEmail", "OK"}) shoptest::AddButton(this, button);
        // The slider names come from kSliders of KvornRating itself. There is no layout to fill in
        // name and kind, so both are set before the component joins the set.
        for (const char* slider : kSliders) {
            UIComp* c = new UICompSlider();
            c->name.Set(slider);
            c->kind = UICOMP_SLIDER;
            ui_set->Add(c);
        }
        return true;
    }
};

class RatingScreenTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        // The sinks go in before Preload, so they are in place for anything the screen does from
        // loading onwards.
        ExtraScreens::SetSinks(&kSinks);
        Screen::Preload(&rating);
    }
    void TearDown() override {
        ExtraScreens::SetSinks(nullptr);
        // Removes the address that one test sets; left behind, it could make "SendEmail" visible
        // in the test that expects it hidden.
        ProfileManager::RemoveSetting("support_email");
        ShopTest::TearDown();
    }
    void Medals(int n) {
        // Every medal gets its own key on the same stage, M0 to M44 for n = 45, so each call
        // raises the total by one.
        for (int i = 0; i < n; ++i) Meta().SetMedalEarned("stages/a.xml", ("M" + std::to_string(i)).c_str(), 0, true);
    }
    void Click(const char* name) { rating.OnClick(rating.GetComp(name), 0); }
    bool Visible(const char* name) { return rating.GetComp(name)->visible; }
    TestRating rating;
};

TEST_F(RatingScreenTest, RateWaitsForASliderAndSendsEachRatingTwiceThenFlushes) {
    Medals(45);
    ASSERT_EQ(Meta().GetTotalMedals(), 45);
    Push(&rating);
    EXPECT_FALSE(rating.GetComp("Rate")->active);
    EXPECT_NE(shoptest::TextOf(rating.GetComp("Progress")).find("45|img src='kvorn/medal-gfx/medal.png'"),
              std::string::npos);
    // One touched slider is enough to make "Rate" active, though ratings for all three are sent
    // later.
    Click("RatingFun");
    EXPECT_TRUE(rating.GetComp("Rate")->active);
    rating.OnUpdate(0.0f);
    // This slider was not moved: 50 is its starting value of one half.
    EXPECT_EQ(shoptest::TextOf(rating.GetComp("RatingOverallNumber")), "50");
    // 0.125 is 12.5 percent, which rounds up to 13. The label changes in the OnUpdate that
    // follows.
    ScreenManager::SetSliderValue(rating.GetComp("RatingDifficulty"), 0.125f);
    rating.OnUpdate(0.0f);
    EXPECT_EQ(shoptest::TextOf(rating.GetComp("RatingDifficultyNumber")), "13");
    Clear();
    Click("Rate");
    // Two events go out per slider, a plain one and one for the medal group. The 50 in "Rating_50"
    // comes from the 45 medals, not from a slider standing at 50. Flush comes last, after all six.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Analytics GAME:Rating:Overall", "Analytics GAME:Rating_50:Overall",
                                        "Analytics GAME:Rating:Difficulty", "Analytics GAME:Rating_50:Difficulty",
                                        "Analytics GAME:Rating:Fun", "Analytics GAME:Rating_50:Fun", "Flush"}));
    EXPECT_TRUE(Visible("Thanks"));
    EXPECT_FALSE(Visible("panel_rating"));
    EXPECT_FALSE(Visible("Rate"));
    EXPECT_FALSE(Visible("SendEmail"));  // no support address
}

TEST_F(RatingScreenTest, TheMedalGroupsOfTheSecondEvent) {
    // The upper bounds are exclusive: 9 medals belong to group 10, while 10 already belong to
    // group 20. From 200 on there is a single open group, and a negative count falls into the
    // lowest one.
    struct Row {
        int medals;
        const char* format;
    } rows[] = {{0, "GAME:Rating_10:"},    {9, "GAME:Rating_10:"},          {10, "GAME:Rating_20:"},
                {45, "GAME:Rating_50:"},   {79, "GAME:Rating_80:"},         {99, "GAME:Rating_100:"},
                {199, "GAME:Rating_200:"}, {200, "GAME:Rating_200_above:"}, {-5, "GAME:Rating_10:"}};
    for (const Row& row : rows) EXPECT_STREQ(KvornRating::GroupFormat(row.medals), row.format) << row.medals;
    EXPECT_EQ(KvornRating::Percent(0.125f), 13);
    EXPECT_EQ(KvornRating::Percent(0.5f), 50);
    // NaN gives 0 and a value above 1 is held at 100, so a label or event gets a number from 0 to
    // 100 for these as well.
    EXPECT_EQ(KvornRating::Percent(NAN), 0);
    EXPECT_EQ(KvornRating::Percent(7.0f), 100);
}

TEST_F(RatingScreenTest, ButtonsShowExactlyTheNamedOnes) {
    Push(&rating);
    // An empty value hides all three buttons. The last row puts 600 letters before the comma: the
    // long unknown name matches no button, and "Rate" after it must still be found.
    struct Row {
        std::string value;
        bool ok, email, rate;
    } rows[] = {{"OK,SendEmail", true, true, false},
                {"", false, false, false},
                {std::string(600, 'O') + ",Rate", false, false, true}};
    for (const Row& row : rows) {
        // Keeps the 600-letter value out of failure messages.
        SCOPED_TRACE(row.value.substr(0, 20));
        ScreenManager::SendScreenMessage(nullptr, &rating, "buttons", row.value.c_str());
        EXPECT_EQ(Visible("OK"), row.ok);
        EXPECT_EQ(Visible("SendEmail"), row.email);
        EXPECT_EQ(Visible("Rate"), row.rate);
    }
    ScreenManager::SendScreenMessage(nullptr, &rating, "title", "Hello");
    ScreenManager::SendScreenMessage(nullptr, &rating, "action", "later");
    EXPECT_EQ(shoptest::TextOf(rating.GetComp("title")), "Hello");
    EXPECT_EQ(rating.action, "later");
}

TEST_F(RatingScreenTest, SendEmailOpensAMailToTheSupportAddress) {
    // Set before the push, so the address is there at whichever point the screen reads it.
    ProfileManager::SetSetting("support_email", "help@kvorn.invalid");
    Push(&rating);
    // A slider is touched first, since "Rate" stays inactive until then.
    Click("RatingOverall");
    Click("Rate");
    EXPECT_TRUE(Visible("SendEmail"));
    Clear();
    Click("SendEmail");
    EXPECT_EQ(Lines(), std::vector<std::string>{"Extension OpenURL mailto:help@kvorn.invalid"});
    Click("OK");
    EXPECT_TRUE(rating.leaving);
}

}  // namespace
