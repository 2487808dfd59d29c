// The statistics counters: counts of every thread summed on reading, kept when their thread ends,
// cleared at once for all threads; shared by name; bad names and a full registry count into the
// sink with one report.
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/StatCounters.h"

namespace {

// Made before any test runs, so that the full-registry case cannot take their slots.
vq_stat_counter_t<int32_t> g_hits("stat_test_hits");
vq_stat_counter_t<int64_t> g_ticks("stat_test_ticks");
vq_stat_counter_t<int32_t> g_same("stat_test_hits");

class StatCountersTest : public ::testing::Test {
protected:
    // The counters live as long as the process, so each case clears them first. g_same needs no
    // clear, as it shares the slot of g_hits.
    void SetUp() override {
        path_ = StartEngineLog(::testing::UnitTest::GetInstance()->current_test_info()->name());
        g_hits = 0;
        g_ticks = 0;
    }
    void TearDown() override {
        VQI_GetConsole()->Stop();
        remove(path_.c_str());
    }
    // Counts matching lines, not matches: a line that holds the text twice adds one.
    int CountInLog(const std::string& text) {
        int n = 0;
        for (const std::string& line : ReadLines(path_)) n += line.find(text) != std::string::npos;
        return n;
    }
    std::string path_;
};

TEST_F(StatCountersTest, EveryThreadsCountsAreSummedAndOutliveTheirThread) {
    const int kThreads = 6, kEach = 100000;
    ++g_hits;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i) ++g_hits;
            // Once per thread, outside the loop, so six threads give 30.
            g_ticks += 5;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ((int)g_hits, 1 + kThreads * kEach) << "the ended threads' counts are kept";
    EXPECT_EQ((int64_t)g_ticks, 5 * kThreads);
    EXPECT_EQ((int)g_same, (int)g_hits) << "one name, one counter";
    g_hits = 0;
    EXPECT_EQ((int)g_hits, 0) << "a clear reaches the ended threads' counts";
    // Assigning a nonzero value replaces the whole sum, including the 30 added by threads that
    // have ended, so the next add gives 43 and not 73.
    g_ticks = 42;
    g_ticks += 1;
    EXPECT_EQ((int64_t)g_ticks, 43);
}

TEST_F(StatCountersTest, ClearsWhileAnotherThreadCountsLoseOnlyWhatCameBefore) {
    const int kEach = 200000;
    std::atomic<bool> cleared{false};
    std::atomic<int> after{0};
    std::thread loader([&] {
        for (int i = 0; i < kEach; ++i) {
            // Counted after the clear was seen: must be in the final sum.
            const bool seen = cleared.load();
            ++g_hits;
            // The flag was read before the increment. Read after it, a hit made just before the
            // clear could pass for a later one and make the lower bound too high.
            if (seen) after.fetch_add(1);
        }
    });
    for (int i = 0; i < kEach / 2; ++i) ++g_hits;
    g_hits = 0;
    cleared = true;
    for (int i = 0; i < kEach; ++i) ++g_hits;
    loader.join();
    const int sum = g_hits;
    // The 200000 hits this thread made after its own clear are certain, and so are those the
    // loader made after seeing the flag. The upper bound is 400000: had the 100000 hits from
    // before the clear survived, the sum could exceed it.
    EXPECT_GE(sum, kEach + after.load());
    EXPECT_LE(sum, 2 * kEach) << "nothing from before the clear comes back";
}

TEST_F(StatCountersTest, BadNamesAndAFullRegistryCountIntoTheSinkWithOneReport) {
    EXPECT_EQ(VQ_Stat_FindCounter(nullptr), VQ_STAT_SINK);
    EXPECT_EQ(VQ_Stat_FindCounter(""), VQ_STAT_SINK);
    EXPECT_EQ(CountInLog("Statistics: a counter needs a name"), 2);
    const std::string longName(1000, 'x');
    const int slot = VQ_Stat_FindCounter(longName.c_str());
    EXPECT_NE(slot, VQ_STAT_SINK);
    EXPECT_EQ(VQ_Stat_FindCounter(longName.c_str()), slot) << "a long name is found again";
    int last = slot;
    for (int i = 0; i < VQ_STAT_MAX_COUNTERS + 5; ++i)
        last = VQ_Stat_FindCounter(("stat_test_" + std::to_string(i)).c_str());
    EXPECT_EQ(last, VQ_STAT_SINK);
    // Unlike nameless counters, which log a line per call, a full registry logs one line although
    // at least five of these names found no slot.
    EXPECT_EQ(CountInLog("Statistics: no room for the counter"), 1);
    VQ_Stat_Add(VQ_STAT_SINK, 7);
    VQ_Stat_Add(-3, 7);
    VQ_Stat_Add(VQ_STAT_MAX_COUNTERS + 9, 7);
    EXPECT_EQ(VQ_Stat_Read(VQ_STAT_SINK), 0) << "the sink is never read";
    EXPECT_EQ(VQ_Stat_Read(-3), 0);
    ++g_hits;
    // The case began with this counter at 0, so a 1 also shows that none of the 7s added through
    // bad slots landed here.
    EXPECT_EQ((int)g_hits, 1) << "counters made earlier still count";
}

}  // namespace
