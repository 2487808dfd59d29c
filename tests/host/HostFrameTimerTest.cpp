#include "platform/HostPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clock that advances only when the timer sleeps or the test does work.
struct FakeClock {
    int64_t now = 1000000000;
    std::vector<int64_t> sleeps;  // deadlines asked for
    static int64_t Now(void* user) { return static_cast<FakeClock*>(user)->now; }
    static void SleepUntil(int64_t deadline, void* user) {
        FakeClock* clock = static_cast<FakeClock*>(user);
        clock->sleeps.push_back(deadline);
        if (deadline > clock->now) clock->now = deadline;
    }
};

constexpr int64_t kPeriod60 = 1000000000LL / 60;

TEST(HostFrameTimer, TicksOnFixedDeadlinesWhateverTheWorkTakes) {
    FakeClock clock;
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, FakeClock::Now, FakeClock::SleepUntil, &clock);
    int64_t first = HP_FrameTimer_WaitForTick(&timer);
    EXPECT_EQ(first, 1000000000);
    EXPECT_TRUE(clock.sleeps.empty()) << "the first tick fires at once";

    // Frames of 3, 10 and 16 ms of work all end on the next period boundary.
    const int64_t work[] = {3000000, 10000000, 16000000};
    for (int i = 0; i < 3; i++) {
        clock.now += work[i];
        int64_t tick = HP_FrameTimer_WaitForTick(&timer);
        EXPECT_EQ(tick, first + (i + 1) * kPeriod60);
    }
    EXPECT_EQ(timer.ticks, 4u);
    EXPECT_EQ(timer.late_ticks, 0u);
}

TEST(HostFrameTimer, SlightlyLateTickKeepsSeriesButLongStallStartsNewOne) {
    FakeClock clock;
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, FakeClock::Now, FakeClock::SleepUntil, &clock);
    int64_t first = HP_FrameTimer_WaitForTick(&timer);

    // 20 ms of work: 3.3 ms past the deadline, fires without sleeping, next deadline stays on the grid.
    clock.now += 20000000;
    EXPECT_EQ(HP_FrameTimer_WaitForTick(&timer), first + 20000000);
    EXPECT_EQ(timer.next_tick_ns, first + 2 * kPeriod60);

    // A 500 ms stall: no burst of missed ticks, the series restarts from now.
    clock.now += 500000000;
    int64_t stalled = HP_FrameTimer_WaitForTick(&timer);
    EXPECT_EQ(stalled, clock.now);
    EXPECT_EQ(timer.late_ticks, 1u);
    EXPECT_EQ(HP_FrameTimer_WaitForTick(&timer), stalled + kPeriod60);
}

TEST(HostFrameTimer, PreferredRateSetsPeriod) {
    FakeClock clock;
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, FakeClock::Now, FakeClock::SleepUntil, &clock);
    struct Case {
        int rate;
        int64_t period;
    } cases[] = {{60, kPeriod60}, {30, 1000000000LL / 30}, {8, 125000000}, {0, kPeriod60} /* display's rate */};
    for (const Case& c : cases) {
        HP_FrameTimer_SetPreferredRate(&timer, c.rate);
        EXPECT_EQ(timer.period_ns, c.period) << "rate " << c.rate;
    }
    timer.fallback_rate = 75;
    HP_FrameTimer_SetPreferredRate(&timer, 0);
    EXPECT_EQ(timer.period_ns, 1000000000LL / 75);
}

TEST(HostFrameTimer, PresentIntervalGivesSixtyDividedByInterval) {
    const int intervals[] = {0, 1, 2, 3, 4, 7, -1};
    const int rates[] = {0, 60, 30, 20, 15, 8, 0};
    for (int i = 0; i < 7; i++) EXPECT_EQ(HP_PresentIntervalToRate(intervals[i]), rates[i]) << intervals[i];
}

TEST(HostFrameTimer, RealClockPacesAboutSixtyTicksASecond) {
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, nullptr, nullptr, nullptr);
    int64_t start = HP_FrameTimer_WaitForTick(&timer);
    int64_t last = start;
    for (int i = 0; i < 12; i++) last = HP_FrameTimer_WaitForTick(&timer);
    // 12 periods are 200 ms; a loaded machine may run late, never early.
    EXPECT_GE(last - start, 12 * kPeriod60 - 1000000);
}

}  // namespace
