#include "EngineHarness.h"

#include "core/runtime/Autoscale.h"
#include "core/runtime/Startup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GfxPackageChoice, NearestHeightWinsLowerOnTie) {
    struct Case { const char* list; int32_t screen; const char* chosen; int32_t height; } cases[] = {
        {"kvorn-gfx1080,kvorn-gfx1440", 1200, "kvorn-gfx1080", 1080},  // distances 480, 120, 240
        {"kvorn-gfx1440,kvorn-gfx1080", 1260, "kvorn-gfx1080", 1080},  // tie of 180: the lower one
        {"kvorn-gfx1080,kvorn-gfx1440", 800, "", 720},                 // the base package
        {"kvorn-gfx1080,kvorn-gfx1440", 1440, "kvorn-gfx1440", 1440},
        {"hd-2160", 2000, "hd-2160", 2160},                            // number after the last '-'
        {"", 1080, "", 720},
    };
    for (const Case& c : cases) {
        char chosen[64] = "junk";
        EXPECT_EQ(VQI_PickGfxPackage(c.list, 0, 720, c.screen, chosen, sizeof(chosen)), c.height) << c.list << " " << c.screen;
        EXPECT_STREQ(chosen, c.chosen) << c.list << " " << c.screen;
    }
}

TEST(GfxPackageChoice, BaseHeightSettingReplacesReferenceHeight) {
    char chosen[64];
    EXPECT_EQ(VQI_PickGfxPackage("a-gfx1080", 1000, 720, 900, chosen, sizeof(chosen)), 1000);
    EXPECT_STREQ(chosen, "");
}

TEST(GfxPackageChoice, InvalidNamesReportedAndSkipped) {
    EngineHarness engine;
    char chosen[64];
    EXPECT_EQ(VQI_PickGfxPackage("nodash,bad-gfx0,x-gfx-5,ok-gfx1080", 0, 720, 1080, chosen, sizeof(chosen)), 1080);
    EXPECT_STREQ(chosen, "ok-gfx1080");
    EXPECT_EQ(engine.CountLines("Gfx package name 'nodash' is invalid."), 1);
    EXPECT_EQ(engine.CountLines("Gfx package name 'bad-gfx0' is invalid."), 1);
    EXPECT_EQ(engine.CountLines("Gfx package name 'x-gfx-5' is invalid."), 1);
}

TEST(Autoscale, ScalesReferenceToDisplayWithOrWithoutAspectRatio) {
    vq_autoscale_state_t free_scale = {}, retained = {};
    VQI_ComputeAutoscale(2048, 1536, 1280, 720, false, &free_scale);
    EXPECT_FLOAT_EQ(free_scale.scale_x, 1.6f);
    EXPECT_NEAR(free_scale.scale_y, 2.1333f, 1e-4);
    EXPECT_FLOAT_EQ(free_scale.offset_x, 0.0f);
    EXPECT_FLOAT_EQ(free_scale.offset_y, 0.0f);

    VQI_ComputeAutoscale(2048, 1536, 1280, 720, true, &retained);
    EXPECT_FLOAT_EQ(retained.scale_x, 1.6f);
    EXPECT_FLOAT_EQ(retained.scale_y, 1.6f);
    EXPECT_FLOAT_EQ(retained.offset_x, 0.0f);
    EXPECT_FLOAT_EQ(retained.offset_y, 192.0f);
    EXPECT_FLOAT_EQ(retained.inverse_scale_x, 0.625f);
}

TEST(Autoscale, ZeroReferenceSizeScalesByOne) {
    vq_autoscale_state_t a = {};
    VQI_ComputeAutoscale(800, 600, 0, 0, false, &a);
    EXPECT_FLOAT_EQ(a.scale_x, 1.0f);
    EXPECT_FLOAT_EQ(a.scale_y, 1.0f);
    EXPECT_FLOAT_EQ(a.inverse_scale_x, 1.0f);
}

TEST(Autoscale, ZoomOffsetsCentreTheZoomedPicture) {
    int32_t x = -1, y = -1;
    VQI_ComputeZoomOffsets(1280, 720, 1.0f, false, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    VQI_ComputeZoomOffsets(1280, 720, 1.5f, false, &x, &y);
    EXPECT_EQ(x, -320);
    EXPECT_EQ(y, -180);
    VQI_ComputeZoomOffsets(1280, 720, 1.5f, true, &x, &y);
    EXPECT_EQ(x, -180);
    EXPECT_EQ(y, -320);
}

TEST(DisplayModes, ResolutionSupportFollowsDisplaySizeAndModes) {
    EngineHarness engine;
    const int32_t modes[] = {1024, 768, 1280, 720};
    struct Case { int32_t w, h; bool windowed; bool ok; } cases[] = {
        {1280, 720, false, true},   // full screen at the display size
        {1024, 600, true, true},    // windowed, fits
        {1920, 1080, true, false},  // windowed, too large
        {1024, 768, false, true},   // listed mode
        {800, 600, false, false},
        {0, 720, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VQI_IsResolutionSupported(0, modes, 2, c.w, c.h, c.windowed), c.ok) << c.w << "x" << c.h;
    }
}

TEST(DisplayModes, NullRendererOffersItsBackBuffer) {
    EngineHarness engine;
    char text[64];
    FormatSupportedResolutions(engine.state->renderer, 0, text, sizeof(text));
    EXPECT_STREQ(text, "1280x720");
    FormatSupportedResolutions(nullptr, 0, text, sizeof(text));
    EXPECT_STREQ(text, "");
}

}  // namespace
