/*
 * Treats the level statistics as a plain value: named counters come into being on first access and
 * keep that order, a copy holds its own entries after the source is reset, and assigning an empty
 * list empties the target.
 */
#include <gtest/gtest.h>

#include "actors/CombatServices.h"

namespace {

TEST(LevelStatisticsTest, CountersByTypeKeepTheOrderOfTheFirstKill) {
    LevelStatistics stats;
    EXPECT_EQ(stats.shotsFired, 0);
    EXPECT_EQ(stats.shotsHit, 0);
    ++stats.enemiesKilled.Get("guard");
    ++stats.enemiesKilled.Get("drone");
    // Get finds the existing "guard" entry here, so the list stays at two entries, with counts 2
    // and 1.
    ++stats.enemiesKilled.Get("guard");
    ASSERT_EQ(stats.enemiesKilled.Count(), 2);
    EXPECT_STREQ(stats.enemiesKilled.GetNameAt(0), "guard");
    EXPECT_EQ(stats.enemiesKilled.GetCountAt(0), 2);
    EXPECT_EQ(stats.enemiesKilled.GetCountAt(1), 1);
}

TEST(LevelStatisticsTest, CopiesOwnTheirEntriesAndResetEmpties) {
    LevelStatistics stats;
    stats.playTime = 12.5f;
    stats.creditsCollected = 40;
    ++stats.enemiesAtStart.Get("guard");
    LevelStatistics copy = stats;
    // The copy is taken first: entries shared with the source would vanish from it at this call.
    stats.Reset();
    EXPECT_EQ(stats.enemiesAtStart.Count(), 0);
    EXPECT_FLOAT_EQ(stats.playTime, 0.0f);
    ASSERT_EQ(copy.enemiesAtStart.Count(), 1);
    EXPECT_EQ(copy.creditsCollected, 40);
    EXPECT_FLOAT_EQ(copy.playTime, 12.5f);
    EXPECT_EQ(copy.enemiesAtStart.Count(), 1);
}

TEST(LevelStatisticsTest, AssignFromAnEmptyListLeavesNoCapacity) {
    NamedCounterList full;
    ++full.Get("a");
    NamedCounterList empty;
    NamedCounterList::Assign(&full, empty);
    EXPECT_EQ(full.Count(), 0);
    EXPECT_EQ(full.Capacity(), 0);
}

}  // namespace
