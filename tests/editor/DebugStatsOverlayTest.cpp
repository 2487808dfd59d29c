// The developer statistics overlay: the frames-per-second counter on a fake clock, the developer
// keys against their conditions, the six lines and the end-of-frame clear, the counters under a
// loader thread, and the program's Draw and key calls reaching the overlay.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <thread>
#include <vector>

#include "wiring/GameWiring.h"
#include "GraphicsTestSupport.h"
#include "editor/devtools/DebugStatsOverlay.h"
#include "framework/ProgramCalls.h"
#include "stage/WorldServices.h"

namespace {

// The overlay's counter and shown flag, the statistics and the engine settings are shared by the
// whole process, so SetUp puts them back to a known state before each test. A count or a toggle
// left behind by one test would otherwise change the numbers the next one expects.
class DebugStatsOverlayTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        DebugStatsOverlay::Fps() = FpsCounter();
        DebugStatsOverlay::SetShown(false);
        DebugStats::Get()->Reset();
        EngineSettings::Reset();
        // Cleared last, so that nothing logged by the setup above is counted by a test's CountLog.
        ClearLog();
    }
    void TearDown() override {
        DebugStats::Get()->Reset();
        EngineSettings::Reset();
        GraphicsTest::TearDown();
    }
};

// 0.125 is exact in binary, so the second step lands on exactly 0.25 s, which must not refresh
// yet. The third reaches 0.375 s and gives 3 / 0.375 = 8, after which frames and time start again
// from zero.
TEST_F(DebugStatsOverlayTest, EighthSecondFramesRefreshTheRateOnTheThird) {
    FpsCounter fps;
    fps.fps = 42;
    fps.Update(0.125f);
    EXPECT_EQ(fps.fps, 42);
    fps.Update(0.125f);
    EXPECT_EQ(fps.fps, 42);
    fps.Update(0.125f);
    EXPECT_EQ(fps.fps, 8);
    EXPECT_EQ(fps.frames, 0);
    EXPECT_FLOAT_EQ(fps.elapsed, 0);
}

TEST_F(DebugStatsOverlayTest, HeldFramesKeepTheRateAndCountAtTheNextRefresh) {
    FpsCounter fps;
    fps.fps = 30;
    // Steps of zero add frames but no time, so they can't trigger a refresh by themselves. They
    // still count later: 5 + 2 = 7 frames over 0.4 s is 17.5, kept as 17.
    for (int i = 0; i < 5; ++i) fps.Update(0);
    EXPECT_EQ(fps.fps, 30) << "a held game keeps its rate";
    fps.Update(0.2f);
    fps.Update(0.2f);
    EXPECT_EQ(fps.fps, 17) << "7 frames over 0.4 s";
}

TEST_F(DebugStatsOverlayTest, BadStepsCountAsZeroWithOneReport) {
    const float bad[] = {NAN, -1.0f, -INFINITY, INFINITY};
    FpsCounter fps;
    // Each bad step is counted as a frame that took no time; adding NAN or an infinity to the
    // elapsed time would spoil every later sum.
    for (float step : bad) fps.Update(step);
    EXPECT_FLOAT_EQ(fps.elapsed, 0);
    EXPECT_EQ(fps.frames, 4);
    fps.Update(1e30f);
    EXPECT_EQ(fps.fps, 0) << "5 frames over 1e30 s";
    // One frame over 0.5 s gives 2 only if the refresh before it cleared the huge elapsed time as
    // well as the frames.
    fps.Update(0.5f);
    EXPECT_EQ(fps.fps, 2);
    EXPECT_EQ(CountLog("FpsCounter: a time step of"), 1);
}

TEST_F(DebugStatsOverlayTest, KeysActOnlyInDeveloperModeWithoutConsoleOrEditor) {
    using A = DebugStatsOverlay;
    DebugKeyContext on;
    on.developer = true;
    on.screens_preloaded = true;
    // Works on a copy of the accepted context, so each refused row in the table differs from it in
    // exactly one condition.
    auto with = [&](void (*change)(DebugKeyContext*)) {
        DebugKeyContext c = on;
        change(&c);
        return c;
    };
    const struct {
        int key;
        DebugKeyContext context;
        A::KeyAction action;
    } cases[] = {
        {112, on, A::KEY_TOGGLED_OVERLAY},
        {112, with([](DebugKeyContext* c) { c->developer = false; }), A::KEY_IGNORED},
        {112, with([](DebugKeyContext* c) { c->console_open = true; }), A::KEY_IGNORED},
        {112, with([](DebugKeyContext* c) { c->ui_editing = true; }), A::KEY_IGNORED},
        {73, on, A::KEY_TOGGLED_SLOW_TIME},
        {79, on, A::KEY_PUSH_ENGINE_SETTINGS},
        {79, with([](DebugKeyContext* c) { c->stage_editor_stacked = true; }), A::KEY_IGNORED},
        {79, with([](DebugKeyContext* c) { c->engine_settings_stacked = true; }), A::KEY_IGNORED},
        {79, with([](DebugKeyContext* c) { c->screens_preloaded = false; }), A::KEY_IGNORED},
        {80, on, A::KEY_IGNORED},
    };
    for (const auto& c : cases) {
        // The toggles carry over from row to row (the first row leaves the overlay shown), so each
        // row is compared with the state just before its key and not with a fixed value.
        bool shown = A::IsShown(), slow = EngineSettings::GetBool("slow_time");
        EXPECT_EQ(A::DecideKey(c.key, c.context), c.action) << c.key;
        EXPECT_EQ(A::IsShown(), c.action == A::KEY_TOGGLED_OVERLAY ? !shown : shown) << c.key;
        EXPECT_EQ(EngineSettings::GetBool("slow_time"), c.action == A::KEY_TOGGLED_SLOW_TIME ? !slow : slow);
    }
}

TEST_F(DebugStatsOverlayTest, SixLinesInOrderAndNeverThePreviousFramesCounts) {
    DebugStats* s = DebugStats::Get();
    // Counts paired on a line differ, so that swapped fields would show: 1 broad against 4 narrow,
    // 2 GPU against 1 CPU, 5 alive against 3 awake. The 3 skinned is no field of its own but the
    // sum 2 + 1.
    ++s->broad_phase_candidates;
    s->narrow_phase_tests += 4;
    ++s->bounding_box_rejections;
    ++s->line_of_sight_tests;
    s->gpu_skinned += 2;
    ++s->cpu_skinned;
    s->actor_visits += 5;
    s->actor_updates += 3;
    ++s->stage_inits;
    std::vector<std::string> lines = DebugStatsOverlay::Lines(*s, nullptr);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Particle bitmaps 0 - 0 - 0");
    EXPECT_EQ(lines[1], "Collision (Broad -> Narrow): 1 -> 4 (aabb 1)");
    EXPECT_EQ(lines[2], "Visiblity Culling (Stage -> Broad -> Narrow): 0 -> 0 -> 0");
    EXPECT_EQ(lines[3], "Line of Sight tests: 1");
    EXPECT_EQ(lines[4], "Actors: Moved=0 Skinned=(3 = 2 GPU + 1 CPU). Decals 0, vbs rec 0, parts 0");
    EXPECT_EQ(lines[5], "Actors alive -> awake: 5 -> 3");
    DebugStatsOverlay::SetShown(true);
    DebugStatsOverlay::EndFrame(0.016f);
    lines = DebugStatsOverlay::Lines(*s, nullptr);
    EXPECT_EQ(lines[1], "Collision (Broad -> Narrow): 0 -> 0 (aabb 0)");
    EXPECT_EQ(lines[5], "Actors alive -> awake: 0 -> 0");
    EXPECT_EQ((int)s->stage_inits, 1) << "not a per-frame count";
}

// Two threads add 200000 each to one counter. Without atomic increments some would overwrite each
// other and the total would fall short of 400000.
TEST_F(DebugStatsOverlayTest, ALoaderThreadsCountsAreNeverLost) {
    DebugStats* s = DebugStats::Get();
    const int kEach = 200000;
    std::thread loader([&] {
        for (int i = 0; i < kEach; ++i) ++s->line_of_sight_tests;
    });
    int read = 0;
    for (int i = 0; i < kEach; ++i) {
        ++s->line_of_sight_tests;
        // Read while the loader may still be counting, so the value can only be said to be
        // positive.
        read = s->line_of_sight_tests;
    }
    // The exact total is known only once the loader has ended; the thread also uses this
    // function's locals by reference.
    loader.join();
    EXPECT_GT(read, 0);
    EXPECT_EQ((int)s->line_of_sight_tests, 2 * kEach);
}

TEST_F(DebugStatsOverlayTest, TheProgramsDrawAndKeysReachTheOverlay) {
    // The program reaches the overlay through the layers the game's wiring installs.
    GameWiring::Install(EngineInstallCalls{nullptr, nullptr});
    ++DebugStats::Get()->actor_moves;
    ProgramCalls::DebugStatisticsDraw(0.125f);
    // SetUp left a fresh counter and 0.125 s is too short for a refresh, so exactly one frame
    // stands here if the call came through once.
    EXPECT_EQ(DebugStatsOverlay::Fps().frames, 1);
    EXPECT_EQ((int)DebugStats::Get()->actor_moves, 0);
    ProgramCalls::DebugStatsOnKey(112);
    EXPECT_EQ(CountLog("waits for its subsystem"), 0);
    EXPECT_EQ(CountLog("DebugStats::OnKey"), 0);
}

}  // namespace
