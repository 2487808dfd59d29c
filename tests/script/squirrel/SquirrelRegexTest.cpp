// The regular expression machine: a repeat of something that can match nothing ends when an
// iteration consumes no input, so such patterns cost a handful of steps on short text instead of
// running into the step budget; the budget bounds each start position and the whole search.
#include "sqregexp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(SquirrelRegex, RepeatsOfEmptyMatchesStopWhenAnIterationConsumesNothing) {
    struct Case {
        const char* pattern;
        int whole;       // matchAt over the whole of "aab"
        long end;        // end of the leftmost match
        long group1[2];  // last iteration of group 1
    };
    const Case cases[] = {
        {"(a*)*b", 1, 3, {2, 2}}, {"(a?)*b", 1, 3, {2, 2}}, {"(a*)+b", 1, 3, {2, 2}},
        {"(a*)*", 0, 2, {2, 2}},  {"(b*)*a", 0, 1, {0, 0}},
    };
    const char* text = "aab";
    for (const Case& c : cases) {
        SQRegex re;
        ASSERT_TRUE(re.compile(c.pattern, strlen(c.pattern))) << c.pattern << ": " << re.error;
        std::vector<long> caps;
        EXPECT_EQ(c.whole, re.matchAt(text, 3, 0, true, caps)) << c.pattern;
        EXPECT_LT(re.lastSteps, 200) << c.pattern;
        ASSERT_EQ(1, re.search(text, 3, 0, caps)) << c.pattern;
        EXPECT_LT(re.lastSteps, 200) << c.pattern;
        EXPECT_EQ(0, caps[0]) << c.pattern;
        EXPECT_EQ(c.end, caps[1]) << c.pattern;
        EXPECT_EQ(c.group1[0], caps[2]) << c.pattern;
        EXPECT_EQ(c.group1[1], caps[3]) << c.pattern;
    }
}

// Each start position has a budget of its own, and the whole search a larger one: a text where
// every position backtracks a little stops at that bound instead of running on for every position.
TEST(SquirrelRegex, SearchStepsAreBoundedPerPositionAndOverall) {
    SQRegex re;
    ASSERT_TRUE(re.compile("a+b", 3));
    std::vector<long> caps;
    std::string fewer(1000, 'a'), many(10000, 'a');
    EXPECT_EQ(0, re.search(fewer.data(), fewer.size(), 0, caps));
    EXPECT_EQ(-1, re.search(many.data(), many.size(), 0, caps));
    EXPECT_GT(re.lastSteps, 10000000);
    EXPECT_LT(re.lastSteps, 25000000);
    SQRegex exponential;
    ASSERT_TRUE(exponential.compile("(a|a)*b", 7));
    std::string text(40, 'a');
    EXPECT_EQ(-1, exponential.search(text.data(), text.size(), 0, caps));
    EXPECT_LT(exponential.lastSteps, 2100000);
}

TEST(SquirrelRegex, AGroupThatTookNoPartIsUnset) {
    SQRegex re;
    ASSERT_TRUE(re.compile("(z)?a", 5));
    std::vector<long> caps;
    ASSERT_EQ(1, re.search("a", 1, 0, caps));
    EXPECT_EQ(-1, caps[2]);
    EXPECT_EQ(-1, caps[3]);
}

}  // namespace
