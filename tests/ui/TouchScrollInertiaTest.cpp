/*
 * Steps single scroll axes by hand and compares the results with motion formulas worked out in the
 * tests. Each test fills the public fields of a TouchScrollInertia, where the limit type and the
 * dragged and animating flags choose how it moves, then calls Update with a time in seconds and
 * reads the fields back. No widget or script takes part.
 */
#include <gtest/gtest.h>
#include <math.h>

#include "ui/TouchScrollInertia.h"

namespace {

TEST(TouchScrollInertia, AFlingDecaysFastThenSlowThenStops) {
    TouchScrollInertia axis;
    axis.limit_type = SCROLL_LIMIT_NONE;
    axis.velocity = 500;
    const float dt = 1.0f / 60.0f;
    float expected = 500;
    int steps = 0;
    while (axis.velocity != 0 && steps < 2000) {
        // Each expectation starts from the real previous velocity, so rounding does not build up
        // over the steps.
        float before = axis.velocity;
        axis.Update(dt);
        expected = before * (fabsf(before) >= 100 ? powf(40, -dt) : powf(1000, -dt));
        if (fabsf(expected) < 10) expected = 0;
        ASSERT_NEAR(axis.velocity, expected, 1e-3) << steps;
        ++steps;
    }
    EXPECT_EQ(axis.velocity, 0.0f);
    // 500 -> 100 takes ln 5 / ln 40 s; 100 -> 10 takes ln 10 / ln 1000 = 1/3 s.
    float seconds = steps * dt;
    // About 0.436 + 0.333 = 0.770 s, or 46 frames. Two frames are allowed because the speed limits
    // are crossed inside a frame.
    EXPECT_NEAR(seconds, logf(5) / logf(40) + 1.0f / 3, 2 * dt);
    EXPECT_EQ(axis.samples.Count(), 5);
}

TEST(TouchScrollInertia, ASpringHoldsFiftyBelowTheMinimumAndReturnsWithoutPassingIt) {
    TouchScrollInertia axis;
    axis.limit_type = SCROLL_LIMIT_SPRING;
    axis.min = 0;
    axis.max = 1000;
    axis.position = -120;
    axis.velocity = -300;
    axis.Update(1.0f / 60.0f);
    EXPECT_EQ(axis.position, -50.0f);
    EXPECT_EQ(axis.velocity, 0.0f);
    axis.position = -30;
    float previous = axis.position;
    for (int i = 0; i < 600; ++i) {
        axis.Update(1.0f / 60.0f);
        ASSERT_LE(axis.position, 0.0f);
        ASSERT_GE(axis.position, previous);
        previous = axis.position;
    }
    EXPECT_NEAR(axis.position, 0, 1e-3);
    // A fresh axis checks the size of one step: 0.01 * 15 of the 30 units is 4.5, leaving -25.5.
    TouchScrollInertia first;
    first.limit_type = SCROLL_LIMIT_SPRING;
    first.position = -30;
    first.Update(0.01f);
    EXPECT_NEAR(first.position, -30 + 30 * 0.01f * 15, 1e-4);
}

TEST(TouchScrollInertia, LimitTypesAndAnimation) {
    EXPECT_EQ(GetScrollLimitTypeFromString("SMOOTH_DRAG"), SCROLL_LIMIT_SMOOTH_DRAG);
    // Names are case-sensitive, and an unknown or null one means spring.
    EXPECT_EQ(GetScrollLimitTypeFromString("stop"), SCROLL_LIMIT_SPRING);
    EXPECT_EQ(GetScrollLimitTypeFromString(nullptr), SCROLL_LIMIT_SPRING);
    TouchScrollInertia stop;
    stop.limit_type = SCROLL_LIMIT_STOP;
    stop.max = 100;
    stop.velocity = 5000;
    stop.Update(0.1f);
    EXPECT_EQ(stop.position, 100.0f);
    TouchScrollInertia move;
    move.limit_type = SCROLL_LIMIT_NONE;
    move.animating = true;
    move.start = 0;
    move.target = 200;
    move.speed = 2;
    move.min = -1000, move.max = 1000;
    // 2 * 0.25 s is half the way, so 100. Another 0.5 s brings the total to 1.5, past the end, so
    // the move lands on the target and stops animating.
    move.Update(0.25f);
    EXPECT_NEAR(move.position, 100, 1e-3);
    move.Update(0.5f);
    EXPECT_EQ(move.position, 200.0f);
    EXPECT_FALSE(move.animating);
    TouchScrollInertia drag;
    drag.limit_type = SCROLL_LIMIT_SMOOTH_DRAG;
    drag.target = 10;
    drag.Update(0.05f);
    EXPECT_NEAR(drag.position, 5, 1e-4);
    drag.Update(1.0f);
    EXPECT_EQ(drag.position, 10.0f);
    TouchScrollInertia held;
    held.dragged = true;
    held.position = 3;
    held.target = 40;
    held.Update(0.01f);
    EXPECT_EQ(held.position, 40.0f);
    EXPECT_EQ(held.saved_position, 3.0f);
    EXPECT_TRUE(held.snapped);
}

TEST(TouchScrollInertia, TheDragSpeedIsClampedAndDecays) {
    TouchScrollInertia axis;
    axis.drag_speed = 50;
    // The speed is clamped to 10 before it decays: 10 * 0.3466 is about 3.47, where 50 would have
    // left 17.3.
    axis.Update(0.1f);
    EXPECT_NEAR(axis.drag_speed, 10 * exp2f(-1.5287712f), 1e-4);
}

}  // namespace
