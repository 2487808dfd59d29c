/*
 * Checks the choices made while the engine starts: graphics package, scaling, resolution,
 * orientation and locale. The package and scaling tests mostly pass plain numbers and compare the
 * results. The others build an EngineHarness, set fields of its state or program, call one VQI_
 * function and read the same fields or the console lines back. Feature texts, the host interface
 * and the program configuration are set through global calls, so the tests that change them also
 * put them back.
 */
#include "EngineHarness.h"

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/ProgramConfig.h"
#include "core/runtime/Autoscale.h"
#include "core/runtime/Startup.h"
#include "core/vq_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The reference height 720 competes as a package with an empty name. For a screen of 800 the
// distances are 80, 280 and 640, so it wins over both listed packages.
TEST(GfxPackageChoice, NearestHeightWinsLowerOnTie) {
    struct Case {
        const char* list;
        int32_t screen;
        const char* chosen;
        int32_t height;
    } cases[] = {
        {"kvorn-gfx1080,kvorn-gfx1440", 1200, "kvorn-gfx1080", 1080},  // distances 480, 120, 240
        {"kvorn-gfx1440,kvorn-gfx1080", 1260, "kvorn-gfx1080", 1080},  // tie of 180: the lower one
        {"kvorn-gfx1080,kvorn-gfx1440", 800, "", 720},                 // the base package
        {"kvorn-gfx1080,kvorn-gfx1440", 1440, "kvorn-gfx1440", 1440},
        {"hd-2160", 2000, "hd-2160", 2160},  // number after the last '-'
        {"", 1080, "", 720},
    };
    for (const Case& c : cases) {
        // The junk text shows that choosing the base package writes an empty name instead of
        // leaving the buffer alone.
        char chosen[64] = "junk";
        EXPECT_EQ(VQI_PickGfxPackage(c.list, 0, 720, c.screen, chosen, sizeof(chosen)), c.height)
            << c.list << " " << c.screen;
        EXPECT_STREQ(chosen, c.chosen) << c.list << " " << c.screen;
    }
}

TEST(GfxPackageChoice, BaseHeightSettingReplacesReferenceHeight) {
    char chosen[64];
    // The setting 1000 is 100 away from 900, and 1080 is 180 away. With 720 as the base the name
    // would be empty too (a tie of 180), so the returned height is what proves the setting was
    // used.
    EXPECT_EQ(VQI_PickGfxPackage("a-gfx1080", 1000, 720, 900, chosen, sizeof(chosen)), 1000);
    EXPECT_STREQ(chosen, "");
}

TEST(GfxPackageChoice, InvalidNamesReportedAndSkipped) {
    EngineHarness engine;
    char chosen[64];
    // A name without a dash, a height of 0 and a "-5" after "-gfx" are each refused, and the
    // search still goes on to the last name.
    EXPECT_EQ(VQI_PickGfxPackage("nodash,bad-gfx0,x-gfx-5,ok-gfx1080", 0, 720, 1080, chosen, sizeof(chosen)), 1080);
    EXPECT_STREQ(chosen, "ok-gfx1080");
    EXPECT_EQ(engine.CountLines("Gfx package name 'nodash' is invalid."), 1);
    EXPECT_EQ(engine.CountLines("Gfx package name 'bad-gfx0' is invalid."), 1);
    EXPECT_EQ(engine.CountLines("Gfx package name 'x-gfx-5' is invalid."), 1);
}

TEST(Autoscale, ScalesReferenceToDisplayWithOrWithoutAspectRatio) {
    vq_autoscale_state_t free_scale = {}, retained = {};
    // Each axis is scaled by itself: 2048 / 1280 = 1.6 and 1536 / 720 = 2.1333, which fills the
    // display and leaves no offset.
    VQI_ComputeAutoscale(2048, 1536, 1280, 720, false, &free_scale);
    EXPECT_FLOAT_EQ(free_scale.scale_x, 1.6f);
    EXPECT_NEAR(free_scale.scale_y, 2.1333f, 1e-4);
    EXPECT_FLOAT_EQ(free_scale.offset_x, 0.0f);
    EXPECT_FLOAT_EQ(free_scale.offset_y, 0.0f);

    // The smaller scale, 1.6, serves both axes. The picture is then 720 * 1.6 = 1152 high, and
    // half of the remaining 384 is the offset of 192.
    VQI_ComputeAutoscale(2048, 1536, 1280, 720, true, &retained);
    EXPECT_FLOAT_EQ(retained.scale_x, 1.6f);
    EXPECT_FLOAT_EQ(retained.scale_y, 1.6f);
    EXPECT_FLOAT_EQ(retained.offset_x, 0.0f);
    EXPECT_FLOAT_EQ(retained.offset_y, 192.0f);
    EXPECT_FLOAT_EQ(retained.inverse_scale_x, 0.625f);
}

TEST(Autoscale, ZeroReferenceSizeScalesByOne) {
    vq_autoscale_state_t a = {};
    // A reference size of 0 cannot be divided by, so the scale and its inverse both become 1.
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
    // At 1.5 the picture is 1920x1080, 640 wider and 360 higher than the display; half of each is
    // moved off the left and the top.
    VQI_ComputeZoomOffsets(1280, 720, 1.5f, false, &x, &y);
    EXPECT_EQ(x, -320);
    EXPECT_EQ(y, -180);
    // The flag swaps the two offsets.
    VQI_ComputeZoomOffsets(1280, 720, 1.5f, true, &x, &y);
    EXPECT_EQ(x, -180);
    EXPECT_EQ(y, -320);
}

TEST(DisplayModes, ResolutionSupportFollowsDisplaySizeAndModes) {
    EngineHarness engine;
    // Width and height pairs; the count passed below is 2, the number of pairs and not of
    // integers.
    const int32_t modes[] = {1024, 768, 1280, 720};
    struct Case {
        int32_t w, h;
        bool windowed;
        bool ok;
    } cases[] = {
        {1280, 720, false, true},   // full screen at the display size
        {1024, 600, true, true},    // windowed, fits
        {1920, 1080, true, false},  // windowed, too large
        {1024, 768, false, true},   // listed mode
        {800, 600, false, false},  {0, 720, true, false},
    };
    // 800x600 would fit the display, but full screen it must be the display size or a listed mode.
    // A width of 0 is refused even for a window.
    for (const Case& c : cases) {
        EXPECT_EQ(VQI_IsResolutionSupported(0, modes, 2, c.w, c.h, c.windowed), c.ok) << c.w << "x" << c.h;
    }
    // A window may grow beyond its back buffer up to the desktop it is on.
    engine.state->desktop_width = 1600;
    engine.state->desktop_height = 900;
    // 768 is more than the back buffer's height of 720 but within the desktop's 900.
    EXPECT_TRUE(VQI_IsResolutionSupported(0, modes, 2, 1024, 768, true));
    EXPECT_TRUE(VQI_IsResolutionSupported(0, modes, 2, 1600, 900, true));
    EXPECT_FALSE(VQI_IsResolutionSupported(0, modes, 2, 1920, 1080, true));
    // 1024 is the width of a listed mode, but 968 is not its height: modes match as pairs.
    EXPECT_FALSE(VQI_IsResolutionSupported(0, modes, 2, 1024, 768 + 200, false));
}

TEST(DisplayModes, NullRendererOffersItsBackBuffer) {
    EngineHarness engine;
    char text[64];
    FormatSupportedResolutions(engine.state->renderer, 0, text, sizeof(text));
    EXPECT_STREQ(text, "1280x720");
    // The buffer still holds the first answer, so this also shows that an empty text is written
    // when there is no renderer.
    FormatSupportedResolutions(nullptr, 0, text, sizeof(text));
    EXPECT_STREQ(text, "");
}

}  // namespace

namespace {

TEST(Orientation, ReferenceShapeChoosesOrientationsAndZeroSizeIsOverridden) {
    struct Case {
        int32_t ref_w, ref_h, w, h;
        uint32_t allowed, current, device;
        int32_t out_w, out_h;
        bool override_logged;
    } cases[] = {
        {1280, 720, 1280, 720, 12, 8, 4, 1280, 720, false},
        {720, 1280, 720, 1280, 3, 1, 1, 720, 1280, false},
        {1280, 720, 0, 720, 12, 8, 4, 1024, 768, true},  // the default resolution stands in
    };
    // The reference shape decides the flags: the wide one allows 12 (8 + 4), the tall one 3 (2 +
    // 1). In the last row only the width is 0, yet both sides are replaced, giving 1024x768 and
    // not 1024x720.
    for (const Case& c : cases) {
        EngineHarness engine;
        engine.program.reference_width = c.ref_w;
        engine.program.reference_height = c.ref_h;
        engine.program.width = c.w;
        engine.program.height = c.h;
        engine.state->default_width = 1024;
        engine.state->default_height = 768;
        VQI_SetupOrientation();
        EXPECT_EQ(engine.state->orientation.allowed, c.allowed);
        EXPECT_EQ(engine.state->orientation.current, c.current);
        EXPECT_EQ(engine.state->orientation.target, c.current);
        EXPECT_EQ(engine.state->orientation.device_buffer, c.device);
        EXPECT_EQ(engine.program.width, c.out_w);
        EXPECT_EQ(engine.program.height, c.out_h);
        EXPECT_EQ(engine.state->display_width, c.out_w) << "the display follows the program's size";
        EXPECT_EQ(engine.CountLines("Important parameter is 0"), c.override_logged ? 1 : 0);
    }
}

const vq_event_t* g_first_event;
vq_event_t g_first_event_copy;
void* g_parameters_seen;
// Keeps a copy of the first event, which can be read after the callback returns, and asks for
// 1024x600 through the event's pointer. g_first_event doubles as the "already seen" mark, so a
// test must null it before it selects a resolution.
int RecordVideoEvent(const vq_event_t* event) {
    if (!g_first_event) {
        g_first_event_copy = *event;
        g_first_event = &g_first_event_copy;
        // The program may change its parameters here; the engine takes them.
        vq_video_parameters_t* parameters = (vq_video_parameters_t*)event->data.p[1];
        g_parameters_seen = parameters;
        parameters->width = 1024;
        parameters->height = 600;
    }
    return 0;
}

TEST(ResolutionSelection, ProgramAskedDirectlyThenDisplaySizeUnlessFreeResolution) {
    for (bool free_resolution : {false, true}) {
        EngineHarness engine;
        g_first_event = nullptr;
        engine.program.OnEvent = RecordVideoEvent;
        // 1024x600 is not the display size, but as a window it only has to fit.
        engine.program.windowed = 1;
        if (free_resolution) VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "FREE_RESOLUTION");
        VQI_SelectResolution();
        ASSERT_NE(g_first_event, nullptr);
        EXPECT_EQ(g_first_event->type, 16);
        EXPECT_EQ(g_first_event->data.p[0], (void*)vq);
        // The event carries the program's own parameters and not a copy, so what the callback
        // writes is what the selection reads next.
        EXPECT_EQ(g_parameters_seen, (void*)VQI_GetVideoParameters(&engine.program));
        int32_t w = free_resolution ? 1024 : 1280, h = free_resolution ? 600 : 720;
        EXPECT_EQ(engine.state->selected_width, w) << "free " << free_resolution;
        EXPECT_EQ(engine.state->selected_height, h);
        EXPECT_EQ(engine.program.width, w);
        EXPECT_EQ(engine.state->last_applied.width, w);
        // The feature text is not part of the harness; left set, it would turn the free resolution
        // on for later tests.
        VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
    }
}

TEST(ResolutionSelection, UnsupportedFreeResolutionFallsBack) {
    EngineHarness engine;
    g_first_event = nullptr;
    // With no callback nothing changes the 4000x3000 set below, which is larger than the display.
    engine.program.OnEvent = nullptr;
    engine.program.width = 4000;
    engine.program.height = 3000;
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "FREE_RESOLUTION");
    VQI_SelectResolution();
    EXPECT_EQ(engine.CountLines("Resolution is not supported, falling back to autoselected resolution for this run."),
              1);
    EXPECT_EQ(engine.program.width, 1280);
    EXPECT_EQ(engine.program.height, 720);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
}

const char* g_language_answer;
// The host interface takes a plain function, so the answer for each row comes through a global.
// Other names get null.
const char* AnswerLanguage(const char* name, const char*) {
    return std::string(name) == "GetLanguage" ? g_language_answer : nullptr;
}

TEST(Locale, AutoTakesTheLanguageInLowerCaseAndAddsItsPackage) {
    struct Case {
        const char* answer;
        const char* locale;
        const char* logged;
    } cases[] = {
        {"FI", "fi", "Locale resolved to 'fi'."},
        {"", "auto", "Locale resolved to 'auto'."},  // no language named: "auto" stays
        {nullptr, "auto", "Locale resolved to 'auto'."},
    };
    for (const Case& c : cases) {
        EngineHarness engine;
        g_language_answer = c.answer;
        vq_host_interface_t host = {};
        host.CallExtension = AnswerLanguage;
        VQI_SetHostInterface(&host);
        ProgramConfig* config = VQI_GetProgramConfig();
        VQI_SetConfigText(&config->locale, "auto");
        VQI_SetConfigText(&config->addon_packages, "extras");
        VQI_SetupLocale();
        EXPECT_STREQ(config->locale, c.locale);
        EXPECT_EQ(engine.CountLines(c.logged), 1);
        // The package is added after a comma even when no language was found, giving
        // "extras,data-auto".
        EXPECT_STREQ(config->addon_packages, (std::string("extras,data-") + c.locale).c_str());
        if (c.answer && c.answer[0]) {
            EXPECT_STREQ(engine.program.locale, "fi");
        }
        VQI_SetHostInterface(nullptr);
        VQI_ResetProgramConfig();
    }
}

TEST(Locale, EmptyLocaleIsNotSet) {
    EngineHarness engine;
    VQI_ResetProgramConfig();
    VQI_SetupLocale();
    EXPECT_EQ(engine.CountLines("Locale not set."), 1);
}

}  // namespace
