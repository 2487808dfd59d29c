// Runs every script of the corpus folder and compares what it prints (and the errors it reports)
// with the .expected file beside it.
#include "SquirrelTestHost.h"
#include "sqstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path CorpusDir() { return fs::path(VQ_SOURCE_DIR) / "tests/script/squirrel/corpus"; }

std::vector<std::string> CorpusScripts() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(CorpusDir()))
        if (e.path().extension() == ".nut") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class SquirrelCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(SquirrelCorpus, PrintsExpectedOutput) {
    fs::path script = CorpusDir() / (GetParam() + ".nut");
    fs::path expected = CorpusDir() / (GetParam() + ".expected");
    ASSERT_TRUE(fs::exists(expected)) << expected;
    SquirrelTestHost host;
    host.Run(ReadFile(script), (GetParam() + ".nut").c_str());
    EXPECT_EQ(ReadFile(expected), host.out);
}

// The same scripts with a collection at every safe point: anything in use but unreachable
// would be freed and show up as a wrong result or a sanitizer report.
TEST_P(SquirrelCorpus, PrintsExpectedOutputWhenCollectingAtEverySafePoint) {
    fs::path script = CorpusDir() / (GetParam() + ".nut");
    fs::path expected = CorpusDir() / (GetParam() + ".expected");
    SquirrelTestHost host;
    sqSetGcStress(host.vm, true);
    host.Run(ReadFile(script), (GetParam() + ".nut").c_str());
    EXPECT_EQ(ReadFile(expected), host.out);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SquirrelCorpus, ::testing::ValuesIn(CorpusScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
