/*
 * Checks how host calls for display facts, resizing, orientation, window and cursor show up in the
 * engine's shared state. Each test drives the VQI_ setters, then reads the result through the
 * state pointer or a getter. Because that state outlives a single test, the fixture resets it
 * before and after each one.
 */
#include "core/runtime/EngineState.h"
#include "core/runtime/HostDisplay.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

struct HostDisplay : ::testing::Test {
    void SetUp() override { VQI_ResetEngineState(); }
    void TearDown() override { VQI_ResetEngineState(); }
    // Fetched while the fixture is constructed, before SetUp runs, so the tests need the reset to
    // keep the state at the same address.
    vq_engine_state_t* state = VQI_GetEngineState();
};

TEST_F(HostDisplay, DisplayFactsFillTheDesktopFromTheBackBufferWhenUnknown) {
    struct Case {
        // Each axis falls back on its own: desktop -1 x 1080 with an 800 x 600 back buffer gives
        // 800 x 1080.
        int32_t desktop_w, desktop_h, want_w, want_h;
    } cases[] = {{0, 0, 800, 600}, {-1, 1080, 800, 1080}, {1920, 1080, 1920, 1080}};
    for (const Case& c : cases) {
        VQI_SetDisplayFacts(800, 600, c.desktop_w, c.desktop_h, "0000", true);
        EXPECT_EQ(state->display_width, 800);
        EXPECT_EQ(state->display_height, 600);
        EXPECT_EQ(state->desktop_width, c.want_w);
        EXPECT_EQ(state->desktop_height, c.want_h);
        EXPECT_STREQ(state->unique_id, "0000");
        EXPECT_TRUE(state->orientation.rotated_output);
    }
    VQI_SetDisplayFacts(640, 480, 0, 0, nullptr, false);
    EXPECT_STREQ(state->unique_id, "0000") << "a null id leaves the one known";
    EXPECT_FALSE(state->orientation.rotated_output);
}

TEST_F(HostDisplay, ResizeIgnoresAnEmptyBackBuffer) {
    VQI_SetDisplaySize(1280, 720);
    // One bad dimension rejects the whole call, so the valid 500 must not be stored either.
    VQI_SetDisplaySize(0, 500);
    VQI_SetDisplaySize(500, -1);
    EXPECT_EQ(state->display_width, 1280);
    EXPECT_EQ(state->display_height, 720);
}

TEST_F(HostDisplay, OrientationChangeOnlyToAnAllowedNewTarget) {
    state->orientation.allowed = VQ_ORIENTATION_LANDSCAPE_LEFT | VQ_ORIENTATION_LANDSCAPE_RIGHT;
    VQI_SetStartOrientation(VQ_ORIENTATION_LANDSCAPE_RIGHT);
    EXPECT_EQ(VQI_GetCurrentOrientation(), (uint32_t)VQ_ORIENTATION_LANDSCAPE_RIGHT);
    EXPECT_FALSE(VQI_BeginOrientationChange(VQ_ORIENTATION_PORTRAIT, 0.3f));
    EXPECT_FALSE(VQI_BeginOrientationChange(VQ_ORIENTATION_LANDSCAPE_RIGHT, 0.3f));
    // Still zero after both refusals, one for a target not allowed, one for the current
    // orientation; check this before the accepted call sets it.
    EXPECT_EQ(state->orientation.rotation_duration, 0.0f);
    EXPECT_TRUE(VQI_BeginOrientationChange(VQ_ORIENTATION_LANDSCAPE_LEFT, 0.3f));
    EXPECT_EQ(state->orientation.target, (uint32_t)VQ_ORIENTATION_LANDSCAPE_LEFT);
    EXPECT_EQ(VQI_GetCurrentOrientation(), (uint32_t)VQ_ORIENTATION_LANDSCAPE_RIGHT) << "turning takes frames";
    EXPECT_FLOAT_EQ(state->orientation.rotation_duration, 0.3f);
}

TEST_F(HostDisplay, WindowCursorFlagAndVideoParametersReachTheState) {
    int window = 0;
    VQI_SetHostWindow(&window);
    EXPECT_EQ(state->host_window, &window);
    EXPECT_FALSE(VQI_IsCursorHidden());
    state->hide_cursor = true;
    EXPECT_TRUE(VQI_IsCursorHidden());
    EXPECT_EQ(VQI_GetVideoParameters(), &state->video_parameters);
}

}  // namespace
