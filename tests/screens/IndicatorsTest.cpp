// The player's indicators: the sliding displayed value, the health ring's rings, dashes and flash,
// the ability segments, and what bad values do.
#include <math.h>

#include "HudTestSupport.h"
#include "framework/CindervaleMirefallowListener.h"
#include "screens/Indicators.h"

namespace {

const float kTwoPi = 6.2831853f;

class IndicatorsTest : public HudTest {};

// Colours are packed with alpha in the top byte and red, green, blue below it, so 0x4c00ff00
// splits into alpha 0x4c and green 0x00ff00.
uint32_t AlphaOf(uint32_t colour) { return colour >> 24; }
uint32_t RgbOf(uint32_t colour) { return colour & 0x00ffffffu; }

// Updates in steps of 0.05 s for `seconds`.
void Feed(AnimatedIndicator* indicator, float seconds, float value, float maximum) {
    // The step count is rounded because a float quotient such as 0.3 / 0.05 can land just under 6,
    // and truncation would then lose a whole step.
    for (int i = 0; i < (int)lroundf(seconds / 0.05f); ++i) indicator->Update(0.05f, value, maximum);
}

TEST_F(IndicatorsTest, AHealthDropSlidesFlashesRedAndDrawsTwoDashes) {
    CircularIndicator health;
    // The shown value starts at 0 and climbs by the maximum per second, so 1.2 s (24 steps)
    // reaches 100 with time to spare and leaves no flash running.
    Feed(&health, 1.2f, 100, 100);
    ASSERT_FLOAT_EQ(health.displayed, 100);
    IndicatorRing rings[4];
    EXPECT_EQ(health.PlanRings(nullptr, 1, 1, rings), 2) << "a steady ring has no flash";

    // A step of zero seconds registers the new value without moving the slide or using up flash
    // time, so the plan shows the flash at its very start, at full alpha.
    health.Update(0, 40, 100);
    ASSERT_EQ(health.PlanRings(nullptr, 1, 1, rings), 4);
    EXPECT_EQ(AlphaOf(rings[2].colour), 255u);
    EXPECT_EQ(RgbOf(rings[2].colour), 0xff0000u) << "a fall flashes red";
    EXPECT_EQ(rings[2].blend, VQ_BLEND_NORMAL);
    EXPECT_EQ(rings[3].blend, VQ_BLEND_ADDITIVE);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rings[i].dashes, 2) << "100 / 50";

    // Six steps at 100 a second take 30 off the shown value, 100 to 70, and also outlast the
    // flash.
    Feed(&health, 0.3f, 40, 100);
    EXPECT_NEAR(health.displayed, 70, 1e-3);
    EXPECT_EQ(health.PlanRings(nullptr, 1, 1, rings), 2) << "the flash is over after 0.25 s";
    Feed(&health, 0.3f, 40, 100);
    EXPECT_NEAR(health.displayed, 40, 1e-3);
    // The rings were last planned when the shown value was 70, before the second feed took it to
    // 40, so the expected sweep is 0.7 of a turn and not 0.4.
    EXPECT_NEAR(rings[1].sweep, 0.7f * kTwoPi, 1e-3) << "the value ring follows the displayed value";
    EXPECT_FLOAT_EQ(rings[0].sweep, kTwoPi);

    health.Update(0, 60, 100);
    ASSERT_EQ(health.PlanRings(nullptr, 1, 1, rings), 4);
    EXPECT_EQ(RgbOf(rings[2].colour), 0x00ff00u) << "a rise flashes green";
}

TEST_F(IndicatorsTest, TheFirstValueSlidesUpWithoutAFlash) {
    CircularIndicator health;
    IndicatorRing rings[4];
    EXPECT_EQ(health.PlanRings(nullptr, 1, 1, rings), 0) << "nothing before the first update";
    // One step of 0.25 s at 100 a second gives 25; the timer checked below stays at 0 because a
    // first value is no change from an earlier one.
    health.Update(0.25f, 100, 100);
    EXPECT_FLOAT_EQ(health.displayed, 25);
    EXPECT_EQ(health.PlanRings(nullptr, 1, 1, rings), 2);
    EXPECT_FLOAT_EQ(health.change_timer, 0);
}

TEST_F(IndicatorsTest, ColoursPulseAndTheDashCap) {
    struct Row {
        const char* what;
        float value, maximum, per_dash;
        int dashes;
        uint32_t value_ring;  // the value ring's colour at full alpha
    } rows[] = {
        {"full: green, steady", 100, 100, 50, 2, 0x4c00ff00u},
        {"shield 1000 at 12.5 a dash", 1000, 1000, 12.5f, 40, 0x4c00ff00u},
        {"half: red and green halves", 50, 100, 50, 2, 0x4c7f7f00u},
    };
    // The dash count is maximum / value per dash: 1000 / 12.5 would be 80 and is capped at 40.
    // Colour channels are rounded down, so at half health red and green are each floor(0.5 * 255)
    // = 127 = 0x7f, and the alpha of 76 is 0x4c.
    for (const Row& r : rows) {
        CircularIndicator ring;
        ring.value_per_dash = r.per_dash;
        // 1.5 s lets the slide finish even for a maximum of 1000, so the colour belongs to the
        // target value and not to a point on the way.
        Feed(&ring, 1.5f, r.value, r.maximum);
        IndicatorRing rings[4];
        ASSERT_EQ(ring.PlanRings(nullptr, 1, 1, rings), 2) << r.what;
        EXPECT_EQ(rings[1].dashes, r.dashes) << r.what;
        EXPECT_EQ(rings[1].colour, r.value_ring) << r.what;  // floor(0.6 * 127) = 76
    }
    // Below 20 % the ring throbs: its alpha changes with time; at 20 % it does not.
    for (float value : {10.0f, 30.0f}) {
        CircularIndicator ring;
        Feed(&ring, 1.0f, value, 100);
        IndicatorRing a[4], b[4];
        ring.PlanRings(nullptr, 1, 1, a);
        // The shown value has already settled, so only the passing of time can make the second
        // plan differ from the first.
        ring.Update(0.15f, value, 100);
        ring.PlanRings(nullptr, 1, 1, b);
        EXPECT_EQ(AlphaOf(a[1].colour) != AlphaOf(b[1].colour), value < 20) << value;
    }
    CircularIndicator tinted;
    Feed(&tinted, 1.0f, 100, 100);
    const uint32_t cyan = 0xff00ffffu;
    IndicatorRing rings[4];
    // The pointer replaces the health colour. At brightness 0.5 each 255 becomes 127, so cyan
    // turns into 0x007f7f; alpha is left out of the comparison.
    tinted.PlanRings(&cyan, 0.5f, 1, rings);
    EXPECT_EQ(RgbOf(rings[1].colour), 0x007f7fu) << "the given colour at half brightness";
}

TEST_F(IndicatorsTest, BadValuesDrawNothingOrAnAnswerAndNeverCrash) {
    struct Row {
        const char* what;
        float value, maximum, per_dash;
        bool drawn;
    } rows[] = {
        {"maximum 0", 10, 0, 50, true},
        {"negative maximum", 10, -5, 50, true},
        {"NaN maximum", 10, NAN, 50, true},
        {"NaN value", NAN, 100, 50, true},
        {"infinite value", INFINITY, 100, 50, true},
        {"no value per dash", 10, 100, 0, false},
        {"negative health", -30, 100, 50, true},
    };
    for (const Row& r : rows) {
        CircularIndicator ring;
        Feed(&ring, 0.5f, r.value, r.maximum);
        // Whatever maximum is fed in, the stored one must stay positive and finite, since later
        // shares of the ring are taken against it.
        EXPECT_TRUE(ring.maximum > 0 && isfinite(ring.maximum)) << r.what;
        EXPECT_TRUE(isfinite(ring.displayed)) << r.what;
        // The dash size is set after feeding, so the bad value meets PlanRings alone; with 0 per
        // dash there is no dash count and no ring is planned.
        ring.value_per_dash = r.per_dash;
        IndicatorRing rings[4];
        EXPECT_EQ(ring.PlanRings(nullptr, 1, 1, rings) > 0, r.drawn) << r.what;
    }
}

TEST_F(IndicatorsTest, DrawingGoesThroughTheArcRendererOnlyWithARingPictureAndAFinitePlace) {
    CircularIndicator ring;
    g_grey_bitmap = MakeBitmap(8, 8);
    // Recorded calls are cleared before each Draw so that the quad count belongs to that one call.
    renderer_->ClearCalls();
    ring.Draw(nullptr, 100, 100, 1, 1);
    EXPECT_EQ(QuadsDrawn(), 0) << "nothing before the first update";
    Feed(&ring, 1.0f, 100, 100);
    renderer_->ClearCalls();
    ring.Draw(nullptr, NAN, 100, 1, 1);
    EXPECT_EQ(QuadsDrawn(), 0) << "nothing at NaN";
    renderer_->ClearCalls();
    ring.Draw(nullptr, 100, 100, 1, 1);
    EXPECT_GT(QuadsDrawn(), 0);
    g_grey_bitmap = nullptr;
    CircularIndicator bare;
    // This ring has been updated and gets a finite place, which leaves the missing picture as the
    // only reason for drawing nothing.
    Feed(&bare, 1.0f, 100, 100);
    renderer_->ClearCalls();
    bare.Draw(nullptr, 100, 100, 1, 1);
    EXPECT_EQ(QuadsDrawn(), 0) << "without the ring picture the renderer draws nothing";
}

TEST_F(IndicatorsTest, AbilitySegmentsFillAndEmptyInAQuarterSecond) {
    AbilityIndicator ability;
    Feed(&ability, 1.0f, 25, 30);
    ASSERT_FLOAT_EQ(ability.displayed, 25);
    EXPECT_EQ(ability.GetFill(0), 0) << "no animation before a segment size";
    ability.SetSegmentSize(10);
    // A segment's fill moves by time / 0.25, so 0.1 s gives 0.4 and the 0.15 s below completes it.
    Feed(&ability, 0.1f, 25, 30);
    EXPECT_NEAR(ability.GetFill(0), 0.4f, 1e-4);
    Feed(&ability, 0.15f, 25, 30);
    EXPECT_FLOAT_EQ(ability.GetFill(0), 1);
    EXPECT_FLOAT_EQ(ability.GetFill(1), 1);
    // Only whole segments fill: 25 / 10 covers segments 0 and 1, and the 5 left over do not start
    // segment 2.
    EXPECT_FLOAT_EQ(ability.GetFill(2), 0);
    Feed(&ability, 1.0f, 5, 30);
    EXPECT_FLOAT_EQ(ability.GetFill(1), 0) << "spent segments empty";
    ability.Flash();
    EXPECT_FLOAT_EQ(ability.change_timer, 0.25f);
}

TEST_F(IndicatorsTest, FifteenSegmentsGrowTheFillsAndSixteenSwitchTheAnimationOff) {
    AbilityIndicator ability;
    ability.SetSegmentSize(1);
    // Fifteen segments of size 1 need an entry at index 14, so the list must grow from its three
    // initial fills before that write.
    Feed(&ability, 1.5f, 15, 15);
    ASSERT_EQ(ability.fills.Count(), 15) << "the three first fills grow before segment 14 is written";
    EXPECT_FLOAT_EQ(ability.GetFill(14), 1);
    AbilityIndicator many;
    many.SetSegmentSize(1);
    // 16 / 1 is one segment too many: the list keeps its three entries and they stay at 0.
    Feed(&many, 1.0f, 16, 16);
    EXPECT_EQ(many.fills.Count(), 3);
    EXPECT_FLOAT_EQ(many.GetFill(0), 0);
    // None of these sizes gives a usable segment count, so the list must not grow from a division
    // by zero, a negative count or NaN.
    for (float size : {0.0f, -1.0f, NAN}) {
        AbilityIndicator odd;
        odd.SetSegmentSize(size);
        Feed(&odd, 0.5f, 30, 30);
        EXPECT_EQ(odd.fills.Count(), 3) << size;
    }
}

TEST_F(IndicatorsTest, ExperienceFollowsItsValue) {
    ExperienceIndicator xp;
    Feed(&xp, 0.5f, 300, 1000);
    EXPECT_NEAR(xp.displayed, 300, 1e-3);
}

}  // namespace
