// The HUD's numbers before drawing: goal line and subtitle, the ammunition text, pulse and digits,
// the enemy health bar's tint, the base-plate timers and the skull pulse.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "screens/HudValues.h"

namespace {

// Checks the numbers and texts that HudValues works out for the HUD, with plain arguments and no
// renderer or game running. Most tests call a function with ordinary values and then with its
// edges: empty or null text, zero maximums, NaN and the largest integer. Where something has to be
// remembered between calls, the test holds it in its own variables and passes their addresses. The
// last test also looks on disk for the pictures that the returned names point to.
TEST(HudValuesTest, GoalTextSplitsAtTheFirstTwoCarets) {
    const std::string longPart(600, 'x');
    struct Row {
        const char* text;
        std::string goal;
        std::string subtitle;
    } rows[] = {
        {"A^B", "A", "B"}, {"A^B^C", "A", "B"}, {"A", "A", ""},  {"", "", ""},
        {"^", "", ""},     {"^^", "", ""},      {"A^", "A", ""}, {nullptr, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        // Both start with old text to show that they are overwritten even when a part is empty or
        // the text is null.
        std::string goal = "old", subtitle = "old";
        HudValues::SplitGoalText(row.text, &goal, &subtitle);
        EXPECT_EQ(goal, row.goal);
        EXPECT_EQ(subtitle, row.subtitle);
    }
    std::string goal, subtitle;
    HudValues::SplitGoalText((longPart + "^B").c_str(), &goal, &subtitle);
    // A part of 600 characters comes back empty, not shortened, and does not disturb the other
    // part. The longest length tried that is kept is 511, below.
    EXPECT_EQ(goal, "");
    EXPECT_EQ(subtitle, "B");
    HudValues::SplitGoalText(("A^" + longPart).c_str(), &goal, &subtitle);
    EXPECT_EQ(goal, "A");
    EXPECT_EQ(subtitle, "");
    HudValues::SplitGoalText(longPart.c_str(), &goal, &subtitle);
    EXPECT_EQ(goal, "");
    HudValues::SplitGoalText(std::string(511, 'y').c_str(), &goal, &subtitle);
    EXPECT_EQ(goal.size(), 511u);
}

TEST(HudValuesTest, AmmunitionTextAndPulse) {
    EXPECT_EQ(HudValues::AmmoText(0.0f), "R");
    // NaN is treated like an empty clip, so it never reaches the number formatting.
    EXPECT_EQ(HudValues::AmmoText(NAN), "R");
    EXPECT_EQ(HudValues::AmmoText(9.0f), "9");
    // Rounded to the nearest whole number, not cut.
    EXPECT_EQ(HudValues::AmmoText(8.6f), "9");

    // 9 of 30 is not yet low, so the clock value 0.7 has no effect and the given alpha comes back
    // unchanged.
    HudValues::AmmoLook full = HudValues::GetAmmoLook(9.0f, 30.0f, 0.7f, 0.8f);
    EXPECT_FALSE(full.low);
    EXPECT_FLOAT_EQ(full.scaleMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(full.alpha, 0.8f);
    const float clock = 0.1f;
    // At 0.1 this is 0.125 * sin(2), about 0.114, so the low text is drawn at about 1.389 times
    // its size with an alpha of about 0.639.
    const float s = 0.125f * sinf(20.0f * clock);
    HudValues::AmmoLook low = HudValues::GetAmmoLook(8.0f, 30.0f, clock, 1.0f);
    EXPECT_TRUE(low.low);
    EXPECT_FLOAT_EQ(low.scaleMultiplier, 1.275f + s);
    EXPECT_FLOAT_EQ(low.alpha, s + 0.525f);
    // A clip size of 0 counts as low and must not upset the comparison.
    EXPECT_TRUE(HudValues::GetAmmoLook(5.0f, 0.0f, 0.0f, 1.0f).low);
}

TEST(HudValuesTest, AmmunitionDigitsKeepTheClipsDigitCount) {
    const float x = 100.0f;
    // The clip size of 100 sets three digits, so 7 is shown as 007 and the text keeps its width as
    // rounds are used up.
    std::vector<HudValues::AmmoDigit> digits = HudValues::AmmoDigits(7, 100, x);
    ASSERT_EQ(digits.size(), 3u);
    // Units digit rightmost, 19.6 apart, centred on x.
    EXPECT_EQ(digits[0].digit, 7);
    EXPECT_FLOAT_EQ(digits[0].x, x + 19.6f);
    EXPECT_EQ(digits[1].digit, 0);
    EXPECT_FLOAT_EQ(digits[1].x, x);
    EXPECT_EQ(digits[2].digit, 0);
    EXPECT_FLOAT_EQ(digits[2].x, x - 19.6f);

    digits = HudValues::AmmoDigits(5, 30, 0.0f);
    ASSERT_EQ(digits.size(), 2u);
    EXPECT_EQ(digits[0].digit, 5);
    EXPECT_EQ(digits[1].digit, 0);
    // A clip size of 0 has no digits to show, whatever the count.
    EXPECT_TRUE(HudValues::AmmoDigits(5, 0, 0.0f).empty());
    // The largest 32-bit integer has ten digits; counting them must not overflow.
    EXPECT_EQ(HudValues::AmmoDigits(2147483647, 2147483647, 0.0f).size(), 10u);
}

TEST(HudValuesTest, EnemyHealthBarTint) {
    uint32_t argb = 0;
    ASSERT_TRUE(HudValues::GetEnemyHealthBar(50.0f, 100.0f, 100.0f, false, &argb));
    // Half health gives 0.5 * 255 = 127.5, cut to 127, for alpha, red and green alike.
    EXPECT_EQ(argb >> 24, 127u);
    EXPECT_EQ((argb >> 16) & 0xff, 127u);
    EXPECT_EQ((argb >> 8) & 0xff, 127u);
    EXPECT_EQ(argb & 0xff, 0u);
    // Full health hides the bar unless the flag is true, as in the last case of this test.
    EXPECT_FALSE(HudValues::GetEnemyHealthBar(100.0f, 100.0f, 100.0f, false, &argb));
    EXPECT_FALSE(HudValues::GetEnemyHealthBar(50.0f, 99.0f, 100.0f, false, &argb));
    EXPECT_FALSE(HudValues::GetEnemyHealthBar(50.0f, 0.0f, 0.0f, false, &argb));
    EXPECT_FALSE(HudValues::GetEnemyHealthBar(50.0f, -5.0f, 0.0f, false, &argb));
    // NaN fails ordinary comparisons, so both health values are tried with it.
    EXPECT_FALSE(HudValues::GetEnemyHealthBar(NAN, 100.0f, 0.0f, false, &argb));
    EXPECT_FALSE(HudValues::GetEnemyHealthBar(50.0f, NAN, 0.0f, false, &argb));
    ASSERT_TRUE(HudValues::GetEnemyHealthBar(100.0f, 100.0f, 100.0f, true, &argb));
    // At full health red is 0 and green 255, so the tint goes from green towards red as health
    // falls.
    EXPECT_EQ(argb, 0xff00ff00u);
}

TEST(HudValuesTest, TimersAndSkullPulse) {
    EXPECT_EQ(HudValues::PlateTimerAlpha(0.0f, 2.0f), 76);
    // Halfway through, 76.5 * 0.5 * 1.5 = 57.375 is cut to 57.
    EXPECT_EQ(HudValues::PlateTimerAlpha(1.0f, 2.0f), static_cast<int>(76.5f * 0.5f * 1.5f));
    // Just before the end the value is below 1 and is cut to 0.
    EXPECT_EQ(HudValues::PlateTimerAlpha(1.99f, 2.0f), 0);
    EXPECT_EQ(HudValues::PlateTimerAlpha(0.0f, 0.0f), 0);
    EXPECT_EQ(HudValues::PlateTimerAlpha(NAN, 2.0f), 0);

    const float r = HudValues::ConversionPulse(1.5f);
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(HudValues::ConversionPulse(2.5f), -1.0f);
    // A quarter of a turn is about 1.571; its square, about 2.467, goes into the sine, and the
    // alpha comes to 226.
    const float turn = 2.0f * static_cast<float>(M_PI) * 0.25f;
    EXPECT_EQ(HudValues::SkullPulseAlpha(0.25f), static_cast<int>((0.7f + 0.3f * sinf(turn * turn)) * 255.0f) & 0xff);
    EXPECT_EQ(HudValues::SkullPulseAlpha(0.95f), 255);
    EXPECT_EQ(HudValues::SkullPulseAlpha(NAN), 0);
}

}  // namespace

namespace {

TEST(HudValuesTest, AllTargetsDestroyedIsAnnouncedOncePerLevel) {
    bool announced = false;
    // Nothing left is not enough: there must have been targets to begin with.
    EXPECT_FALSE(HudValues::ShouldAnnounceAllTargets(0, 0, &announced)) << "a level without targets";
    EXPECT_FALSE(HudValues::ShouldAnnounceAllTargets(3, 1, &announced));
    // The call that returns true also sets the flag, which silences later calls. The flag belongs
    // to the caller, so it must be false again before another announcement can come.
    EXPECT_TRUE(HudValues::ShouldAnnounceAllTargets(3, 0, &announced));
    EXPECT_TRUE(announced);
    EXPECT_FALSE(HudValues::ShouldAnnounceAllTargets(3, 0, &announced));
}

TEST(HudValuesTest, TheProgressBarStaysHalfASecondThenFades) {
    float timer = 1.0f, alpha = 0.0f;  // as SetProgressBar leaves it
    HudValues::StepProgressBar(0.25f, &timer, &alpha);
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    HudValues::StepProgressBar(0.25f, &timer, &alpha);  // timer 0: fading starts
    // The timer falls by 2 a second and reaches 0 in this step. The fade takes 5 * 0.25 = 1.25
    // from the alpha, which stops at 0.
    EXPECT_FLOAT_EQ(alpha, 1.0f - 5.0f * 0.25f < 0.0f ? 0.0f : 1.0f - 5.0f * 0.25f);
    timer = 1.0f;
    alpha = 1.0f;
    // Leaves 0.1 on the timer, so the bar is still at full alpha.
    HudValues::StepProgressBar(0.45f, &timer, &alpha);
    HudValues::StepProgressBar(0.1f, &timer, &alpha);
    // The step that ends the wait fades by its full length, 5 * 0.1 = 0.5, not just by the time
    // past zero.
    EXPECT_NEAR(alpha, 0.5f, 1e-5f);
    // A NaN step must leave the alpha alone, since NaN would stay in it from then on.
    HudValues::StepProgressBar(NAN, &timer, &alpha);
    EXPECT_NEAR(alpha, 0.5f, 1e-5f);
}

}  // namespace

// The tutorial's bubbles show the controls of each step as pictures: the keys and mouse of the
// default bindings, or the pad's; every one named is a picture the game ships.
TEST(HudValuesTest, TrainingStepsNameTheirControlsPicturesAndTheyExist) {
    struct Row {
        int action;
        bool pad;
        std::vector<std::string> names;
    } rows[] = {
        {0, false, {"key-w", "key-a", "key-s", "key-d"}},
        {0, true, {"stick-left"}},
        {1, false, {"mouse-move"}},
        {1, true, {"stick-right"}},
        {2, false, {"mouse-left"}},
        {2, true, {"trigger-rt"}},
        {3, false, {"key-r"}},
        {3, true, {"gamepad_button_b"}},
        {4, false, {"key-e"}},
        {4, true, {"gamepad_button_a"}},
        {5, false, {"mouse-right"}},
        {5, true, {"trigger-lt"}},
        {6, false, {"key-space"}},
        {6, true, {"shoulder-lb"}},
        {7, false, {}},
        {-1, true, {}},
        {99, false, {}},
    };
    for (const Row& row : rows) {
        const std::vector<std::string> names = HudValues::TrainingStepPictures(row.action, row.pad);
        // Has to stop the test on a mismatch, because the loop below indexes the expected names by
        // the returned count. Steps without pictures, such as 7, -1 and 99, give an empty list.
        ASSERT_EQ(names.size(), row.names.size()) << row.action << (row.pad ? " pad" : " keys");
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string expected =
                std::string("controller_art/") + (row.pad ? "gamepad/" : "wasdmouse/") + row.names[i] + ".png";
            EXPECT_EQ(names[i], expected);
            // Opening the file is the check that it exists. A missing one is reported and the loop
            // goes on, so one run lists them all.
            FILE* f = fopen((std::string(VQ_TEST_DATA_BASE "/") + names[i]).c_str(), "rb");
            EXPECT_NE(f, nullptr) << names[i] << " is not shipped";
            // fclose must not be given a null pointer, and the check above does not stop the test.
            if (f) fclose(f);
        }
    }
}
