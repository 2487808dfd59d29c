// The engine's overlays drawn through the graphics service: the frames-per-second counter, the
// memory and frame-time graphs, the information panel, the sound channels and the console slide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "audio/SoundData.h"
#include "audio/SoundSystem.h"
#include "audio/vq_sound.h"
#include "core/Console.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/DeveloperOverlays.h"
#include "core/runtime/EngineState.h"

namespace {

const int32_t kMiB = 1 << 20;

class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(0);
        VQI_ResetEngineState();
        VQI_ResetInputState();
        VQI_FreeMemoryOverlayHistory();
        VQI_SetCurrentProgram(nullptr);
        VQI_SetDeveloperMode(false);
        VQI_SetConsoleEnabled(false);
        VQI_GetConsole()->Stop();
        recorder.Install();
        VQI_SetDefaultFont(FakeConsoleFont());
        state = VQI_GetEngineState();
        state->display_width = 1280;
        state->display_height = 720;
        state->autoscale.zoom = 1;
    }
    void TearDown() override {
        VQI_SetDefaultFont(nullptr);
        VQI_SetDeveloperMode(false);
        VQI_SetConsoleEnabled(true);  // the engine's default, which the next test may count on
        VQI_FreeMemoryOverlayHistory();
        VQI_ResetEngineState();
        VQI_ResetInputState();
    }
    void Frame(float step) {
        recorder.Clear();
        VQI_DrawDeveloperOverlays(step);
    }
    RecordingGraphics recorder;
    vq_engine_state_t* state = nullptr;
};

TEST_F(OverlaysTest, FpsCounterShowsSixtyAndChangesAtMostOnceASecond) {
    state->show_fps = true;
    std::string shown;
    int changes = 0, lastChange = -1000, shortest = 1000;
    for (int frame = 0; frame < 300; ++frame) {
        Frame(1.0f / 60);
        auto texts = recorder.TextsContaining(" fps");
        ASSERT_EQ(texts.size(), 1u) << frame;
        EXPECT_FLOAT_EQ(texts[0].x, 2);
        EXPECT_FLOAT_EQ(texts[0].y, 2);
        if (texts[0].text != shown) {
            if (!shown.empty()) {
                changes++;
                if (frame - lastChange < shortest) shortest = frame - lastChange;
            }
            lastChange = frame;
            shown = texts[0].text;
        }
        // The black box one unit larger than the text on every side, under it.
        const RecordedCall* box = recorder.FirstRect();
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->x, 1);
        EXPECT_FLOAT_EQ(box->w, texts[0].w + 2);
        EXPECT_FLOAT_EQ(box->a, 0.8f);
        EXPECT_FLOAT_EQ(box->r + box->g + box->b, 0);
    }
    EXPECT_EQ(shown, "60 fps");
    EXPECT_LE(changes, 1) << "0 fps, then 60 fps";
}

TEST_F(OverlaysTest, MemoryGraphWidensAboveItsRangeAndStopsWhileSteady) {
    VQI_SetDeveloperMode(true);
    VQ_SetKeyState(113, 1);  // F2 held
    VQ_SetKeyState(2000, 20 * kMiB);
    for (int i = 0; i < 30; ++i) Frame(1.0f / 60);
    EXPECT_EQ(VQI_GetMemoryGraphRange(), 32 * kMiB);
    EXPECT_EQ(VQI_GetMemoryHistorySampleCount(), 1);
    EXPECT_FALSE(recorder.TextsContaining("Total 20.0 MB (peak 20.0 MB)").empty());

    VQ_SetKeyState(2000, 40 * kMiB);
    for (int i = 0; i < 30; ++i) Frame(1.0f / 60);
    EXPECT_EQ(VQI_GetMemoryGraphRange(), 52 * kMiB);
    EXPECT_FALSE(recorder.TextsContaining("50 MB").empty());

    // Steady: four equal samples, then nothing moves.
    for (int i = 0; i < 30 * 10; ++i) Frame(1.0f / 60);
    EXPECT_EQ(VQI_GetMemoryHistorySampleCount(), 5) << "one 20 MiB sample and four of 40 MiB";
    VQ_SetKeyState(2000, 41 * kMiB);
    for (int i = 0; i < 30; ++i) Frame(1.0f / 60);
    EXPECT_EQ(VQI_GetMemoryHistorySampleCount(), 6);
}

TEST_F(OverlaysTest, FrameTimeGraphOnATenPixelWindow) {
    VQI_SetDeveloperMode(true);
    VQ_SetKeyState(114, 1);  // F3 held
    state->display_width = 10;
    state->display_height = 10;
    for (int i = 0; i < 5; ++i) Frame(0.016f);
    EXPECT_FALSE(recorder.TextsContaining("High: 100ms").empty());
    state->display_width = 640;
    Frame(0.016f);
    int lines = 0;
    for (const RecordedCall& c : recorder.calls) lines += c.op == "line";
    EXPECT_EQ(lines, 1 + 619) << "the 33 ms line and 620 samples";
}

TEST_F(OverlaysTest, ZoomLinesOnlyWhileTheZoomIsNotOne) {
    VQI_SetDeveloperMode(true);
    VQ_SetKeyState(117, 1);  // F6 held
    Frame(0.016f);
    EXPECT_FALSE(recorder.TextsContaining("Device Info:").empty());
    EXPECT_FALSE(recorder.TextsContaining("Bitmaps: 0 / 5120").empty());
    EXPECT_TRUE(recorder.TextsContaining("Overlay Zoom").empty());
    state->autoscale.zoom = 2;
    Frame(0.016f);
    EXPECT_FALSE(recorder.TextsContaining("Overlay Zoom").empty());
    EXPECT_FALSE(recorder.TextsContaining("Zoom 2.000").empty());
}

TEST_F(OverlaysTest, SoundChannelsWrapIntoASecondColumnAfterTwentyFiveLines) {
    SoundSystem* sound = VQI_GetSoundSystem();
    std::vector<SoundChannel> saved;
    {
        std::lock_guard<std::mutex> lock(sound->GetLock());
        saved.swap(sound->GetChannels());
        sound->GetChannels().resize(65);
    }
    SoundData data{};
    char name[] = "sfx/step";
    vq_sound_t record{};
    record.name = name;
    {
        std::lock_guard<std::mutex> lock(sound->GetLock());
        for (int i = 1; i <= 30; ++i) {
            sound->GetChannels()[i].sample_data = &data;
            sound->GetChannels()[i].sound = &record;
        }
    }
    recorder.Clear();
    VQI_DrawSoundChannels();
    {
        std::lock_guard<std::mutex> lock(sound->GetLock());
        sound->GetChannels().clear();
        saved.swap(sound->GetChannels());
    }
    auto counts = recorder.TextsContaining("30 / 65");
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_FLOAT_EQ(counts[0].x, 50);
    EXPECT_FLOAT_EQ(counts[0].y, 10);
    EXPECT_FLOAT_EQ(counts[0].scale, 0.75f);
    auto lines = recorder.TextsContaining("'sfx/step'");
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0].text, "#1 'sfx/step' (0)");
    EXPECT_FLOAT_EQ(lines[24].x, 50);
    EXPECT_FLOAT_EQ(lines[24].y, 50 + 22.5f * 24);
    EXPECT_FLOAT_EQ(lines[25].x, 250);
    EXPECT_FLOAT_EQ(lines[25].y, 50);
}

TEST_F(OverlaysTest, ConsoleSlidesInWithinAQuarterSecond) {
    VQI_SetDeveloperMode(true);
    VQI_SetConsoleEnabled(true);
    VQConsole* console = VQI_GetConsole();
    console->Start(nullptr);
    console->open_amount = 0;
    console->overlay_open = 1;
    Frame(0.125f);
    EXPECT_FLOAT_EQ(console->open_amount, 0.5f);
    Frame(0.2f);
    EXPECT_FLOAT_EQ(console->open_amount, 1.0f);
    EXPECT_NE(recorder.FirstRect(), nullptr);
    console->overlay_open = 0;
    Frame(1.0f);
    EXPECT_FLOAT_EQ(console->open_amount, 0.0f);
    console->Stop();
}

}  // namespace
