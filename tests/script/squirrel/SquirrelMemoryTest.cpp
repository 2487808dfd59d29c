// Long-running scripts do not leak: garbage, including reference cycles, is reclaimed while the
// script runs, so a memory bound is never reached by a script whose live data stays small.
#include "SquirrelTestHost.h"
#include "sqstate.h"

#include <gtest/gtest.h>

namespace {

TEST(SquirrelMemory, CyclicGarbageIsReclaimedWhileRunning) {
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"table rings", "local a = {}, b = {}; a.b <- b; b.a <- a; a.pad <- array(50)"},
        {"self-capturing closures", "local f = null; f = function() { return f }; local big = array(50)"},
        {"instance cycles", "local n = Node(); n.next = n; n.data = array(50)"},
        {"strings", "local s = \"frame\" + i + \"-\" + (i * 3)"},
    };
    for (const Case& c : cases) {
        SquirrelTestHost h;
        sq_setexecutionlimits(h.vm, 0, 8 << 20);
        std::string script = std::string(
                                 "class Node { next = null; data = null }\n"
                                 "function OnFrame(i) { ") +
                             c.body +
                             " }\n"
                             "for (local i = 0; i < 60000; i++) OnFrame(i)\nprint(\"ok\")";
        EXPECT_TRUE(h.Run(script)) << c.name << ": " << h.out;
        EXPECT_EQ("ok\n", h.out) << c.name;
    }
}

// Building a text by one-character appends discards a string per step; the machine's own
// accounting shows the discarded ones freed as the text grows, so the most memory held stays in
// proportion to the text, not to the sum of every intermediate string.
TEST(SquirrelMemory, AppendingOneCharacterAtATimeHoldsMemoryInProportionToTheText) {
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"+=", "s += \"x\""},
        {"+ then =", "s = s + \"y\""},
        {"number appended", "s += i % 10"},
    };
    const SQInteger n = 20000;
    for (const Case& c : cases) {
        SquirrelTestHost h;
        ASSERT_TRUE(h.Run("collectgarbage()"));
        SQSharedState* ss = h.vm->ss;
        size_t before = ss->bytes;
        ss->peakBytes = before;
        std::string script = std::string("local s = \"\"\nfor (local i = 0; i < ") + std::to_string(n) + "; i++) " +
                             c.body + "\nprint(s.len())";
        ASSERT_TRUE(h.Run(script)) << c.name << ": " << h.out;
        EXPECT_EQ(std::to_string(n) + "\n", h.out) << c.name;
        // every intermediate string kept would be n * n / 2 = 200 MB; a fixed allowance of a few
        // megabytes of garbage would also fail this
        EXPECT_LT(ss->peakBytes - before, (size_t)(24 * n))
            << c.name << ": peak " << ss->peakBytes << " from " << before;
    }
}

TEST(SquirrelMemory, LiveDataPastTheBoundIsAnError) {
    SquirrelTestHost h;
    sq_setexecutionlimits(h.vm, 0, 8 << 20);
    EXPECT_FALSE(h.Run("keep <- []; for (local i = 0; i < 1000000; i++) keep.append({ i = i })"));
    EXPECT_EQ("ERROR: out of memory\n", h.out);
    // the machine stays usable after the error and after dropping the data
    EXPECT_TRUE(h.Run("keep = null; collectgarbage(); print(\"recovered\")"));
}

TEST(SquirrelMemory, ClosingAMachineWithLiveCyclesFreesEverything) {
    // run under the leak checker: everything the machine owns is released by sq_close
    SquirrelTestHost h;
    ASSERT_TRUE(
        h.Run("a <- {}; a.self <- a; class K { me = null }; k <- K(); k.me = k;"
              "g <- (function() { yield 1 })(); w <- a.weakref()"));
}

}  // namespace
