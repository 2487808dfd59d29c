// The host's command line and the device facts it derives from the display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProgramConfig.h"
#include "core/runtime/HostDisplay.h"
#include "ios/DeviceInfo.h"
#include "ios/HostOptions.h"

namespace {

// The list is taken by value, so putting the program name in front leaves the caller's copy as it
// was. Without that first entry the parser would take the first real option for the program name.
// The array has no closing null pointer, unlike main's argv, so the count passed along is what
// marks its end.
bool Parse(std::vector<const char*> arguments, HostOptions* options) {
    arguments.insert(arguments.begin(), "kvorn");
    return ParseHostOptions((int)arguments.size(), arguments.data(), options);
}

TEST(HostCommandLine, HelpAndUncappedAreHostOptions) {
    HostOptions options;
    ASSERT_TRUE(Parse({"--help"}, &options));
    EXPECT_TRUE(options.help);
    // A fresh HostOptions for every parse, so a flag set by an earlier command line cannot make a
    // later check pass.
    HostOptions uncapped;
    ASSERT_TRUE(Parse({"--uncapped", "--frames", "10"}, &uncapped)) << uncapped.error;
    EXPECT_TRUE(uncapped.uncapped);
    EXPECT_EQ(uncapped.frames, 10);
    // The arguments string holds what goes on to the engine. Options the host handles itself, and
    // their values such as the 10 here, must not show up in it.
    EXPECT_TRUE(uncapped.arguments.empty());
    EXPECT_FALSE(uncapped.fixed_step);
    HostOptions fixed;
    ASSERT_TRUE(Parse({"--seed", "4", "--fixed-step"}, &fixed)) << fixed.error;
    EXPECT_TRUE(fixed.fixed_step);
    EXPECT_TRUE(fixed.arguments.empty());
    EXPECT_FALSE(fixed.play);
    HostOptions play;
    ASSERT_TRUE(Parse({"--play", "--frames", "5"}, &play)) << play.error;
    EXPECT_TRUE(play.play);
    EXPECT_TRUE(play.arguments.empty());
    std::string usage = HostUsage();
    // Looks for substrings, so the usage text may be reworded around them, but the spelling of the
    // option and its placeholder must stay.
    for (const char* option :
         {"--help", "--frames N", "--uncapped", "--fixed-step", "--probe FILE", "--features", "--launch-uri", "--play"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// The period is optional: a number right after the option is taken (the renderer judges it),
// anything else is the next option.
TEST(HostCommandLine, FrameReportTakesAnOptionalPeriod) {
    // The given flag tells a typed period of 0 from one left out: the first and fourth rows both
    // end with period 0 and differ only in that flag. A leading minus does not make "-1" an
    // option, whereas "--frames" in the last row is left in place and still sets frames to 9.
    const struct {
        std::vector<const char*> arguments;
        bool given;
        double period;
        long frames;
    } rows[] = {{{"--frame-report"}, false, 0, 0},
                {{"--frame-report", "2.5"}, true, 2.5, 0},
                {{"--frame-report", "-1"}, true, -1, 0},
                {{"--frame-report", "0", "--frames", "9"}, true, 0, 9},
                {{"--frame-report", "--frames", "9"}, false, 0, 9}};
    for (const auto& row : rows) {
        HostOptions options;
        ASSERT_TRUE(Parse(row.arguments, &options)) << options.error;
        EXPECT_TRUE(options.frame_report);
        EXPECT_EQ(options.frame_report_period_given, row.given) << row.arguments.size();
        // Exact comparison works here because 0, 2.5 and -1 have exact double values.
        EXPECT_EQ(options.frame_report_period, row.period) << row.arguments.size();
        EXPECT_EQ(options.frames, row.frames) << row.arguments.size();
    }
    HostOptions none;
    ASSERT_TRUE(Parse({"--frames", "3"}, &none));
    EXPECT_FALSE(none.frame_report);
    EXPECT_NE(std::string(HostUsage()).find("--frame-report [SECONDS]"), std::string::npos);
}

TEST(HostCommandLine, UnknownOptionsAndBadValuesAreRefused) {
    // An unknown option, a bare word, a count below one, two options whose value is missing at the
    // end of the line, and a single-dash option.
    const std::vector<std::vector<const char*>> cases = {{"--bogus"},    {"stray"},        {"--frames", "0"},
                                                         {"--features"}, {"--launch-uri"}, {"-x"}};
    for (const auto& arguments : cases) {
        HostOptions options;
        EXPECT_FALSE(Parse(arguments, &options)) << arguments[0];
        EXPECT_FALSE(options.error.empty()) << arguments[0];
    }
}

TEST(HostCommandLine, SeedTakesAWholeNumberAndNothingElse) {
    HostOptions none;
    ASSERT_TRUE(Parse({"--frames", "3"}, &none));
    EXPECT_FALSE(none.seeded) << "without --seed nothing is seeded";
    // The edges are those of 32 bits: 4294967295 is the largest seed and 4294967296 is refused.
    // The twenty nines do not fit in 64 bits either, so overflow in the conversion itself has to
    // be caught. The strtoul family would accept "+7", " 7" and even "-1", so the first character
    // needs a check of its own.
    const struct {
        const char* value;
        bool ok;
        unsigned seed;
    } rows[] = {{"7", true, 7},
                {"0", true, 0},
                {"4294967295", true, 4294967295u},
                {"x", false, 0},
                {"-1", false, 0},
                {"+7", false, 0},
                {"7x", false, 0},
                {"", false, 0},
                {" 7", false, 0},
                {"4294967296", false, 0},
                {"99999999999999999999", false, 0}};
    for (const auto& row : rows) {
        HostOptions options;
        EXPECT_EQ(Parse({"--seed", row.value}, &options), row.ok) << "'" << row.value << "'";
        // A refused value must leave seeded false as well, not just make the parse fail.
        EXPECT_EQ(options.seeded, row.ok) << row.value;
        // The seed column of a refused row is filler, so it is compared on success alone.
        if (row.ok) {
            EXPECT_EQ(options.seed, row.seed) << row.value;
        } else {
            EXPECT_NE(options.error.find("--seed"), std::string::npos) << options.error;
        }
    }
    HostOptions missing;
    EXPECT_FALSE(Parse({"--seed"}, &missing));
    EXPECT_NE(missing.error.find("--seed"), std::string::npos);
    EXPECT_NE(std::string(HostUsage()).find("--seed S"), std::string::npos);
}

TEST(HostCommandLine, EngineOptionsPassWithTheirValues) {
    HostOptions options;
    ASSERT_TRUE(Parse({"--no-mods-on-start", "--features", "A,B", "--launch-uri", "kvorn://x"}, &options))
        << options.error;
    // Options and values are joined with single spaces in the order they were typed, and "A,B"
    // stays one value.
    EXPECT_EQ(options.arguments, "--no-mods-on-start --features A,B --launch-uri kvorn://x");
    HostOptions run;
    ASSERT_TRUE(Parse({"--autotest-missions", "all", "--autotest-level-wall", "90"}, &run)) << run.error;
    EXPECT_EQ(run.arguments, "--autotest-missions all --autotest-level-wall 90");
    EXPECT_NE(std::string(HostUsage()).find("--autotest-level-wall SECONDS"), std::string::npos);
}

// Developer mode comes from the command line (the shipped settings leave it off): the switch goes to
// the engine, and the usage names it.
TEST(HostCommandLine, DeveloperIsAnEngineSwitchTheUsageNames) {
    HostOptions options;
    // The host keeps "--frames 3" for itself. --developer takes no value, so the option after it
    // must not be swallowed as one.
    ASSERT_TRUE(Parse({"--frames", "3", "--developer", "--features", "A"}, &options)) << options.error;
    EXPECT_EQ(options.arguments, "--developer --features A");
    EXPECT_NE(std::string(HostUsage()).find("--developer"), std::string::npos);
}

TEST(HostDeviceFacts, SizeClassFollowsTheWindowsDrawable) {
    // The rows fit a rule on the longer and shorter side: large needs at least 1920 by 1080 in
    // either orientation. 1919x1080 and 1920x1079 each miss by one pixel, and 1280x1024 is too
    // short on its longer side. An empty drawable counts as small.
    const struct {
        int width, height, size_class;
    } cases[] = {{1920, 1080, VQ_SIZE_CLASS_LARGE}, {1080, 1920, VQ_SIZE_CLASS_LARGE},
                 {2560, 1440, VQ_SIZE_CLASS_LARGE}, {1280, 1024, VQ_SIZE_CLASS_SMALL},
                 {1280, 720, VQ_SIZE_CLASS_SMALL},  {1919, 1080, VQ_SIZE_CLASS_SMALL},
                 {1920, 1079, VQ_SIZE_CLASS_SMALL}, {0, 0, VQ_SIZE_CLASS_SMALL}};
    for (const auto& c : cases)
        EXPECT_EQ(VQI_SizeClassForDrawable(c.width, c.height), c.size_class) << c.width << "x" << c.height;
}

}  // namespace
