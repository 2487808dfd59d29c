// The table of feature names: sorted, each described, and holding every name the code and the data
// ask for, so that a warning about an unknown name never hits a real one.
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/FeatureNames.h"

namespace {

TEST(FeatureNames, SortedUniqueAndDescribed) {
    int count = 0;
    const vq_feature_name_t* names = VQI_GetFeatureNames(&count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(names[i].what && *names[i].what) << names[i].name;
        EXPECT_TRUE(VQI_IsKnownFeatureName(names[i].name)) << names[i].name;
        if (i > 0) {
            EXPECT_LT(strcmp(names[i - 1].name, names[i].name), 0) << names[i].name;
        }
    }
    EXPECT_FALSE(VQI_IsKnownFeatureName("SHOW_FSP"));
    EXPECT_FALSE(VQI_IsKnownFeatureName("show_fps"));
    EXPECT_FALSE(VQI_IsKnownFeatureName(""));
    EXPECT_FALSE(VQI_IsKnownFeatureName(nullptr));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every name written as a literal in a feature question (VQ_HasFeature("X"), HasProductFeature("X"),
// CheckFeatureList("A,!B"), ...), in the store modules' table, in a layout's "required_features" and in
// prog.xml's feature lists.
TEST(FeatureNames, EveryNameTheCodeAndDataAskForIsKnown) {
    const std::filesystem::path root = VQ_SOURCE_DIR;
    const std::regex question(
        "(?:HasFeature|HasEngineFeature|HasProductFeature|ProductFeatureExists|CheckFeatureList|\\bFeature)\\(\\s*"
        "\"([A-Z0-9_!,]+)\"");
    const std::regex required("required_features\"\\s*,\\s*\"([A-Z0-9_!,]+)\"");
    const std::regex listed("features=\"([A-Z0-9_!,]+)\"");
    const std::regex modules("\\{\"([A-Z0-9_]+)\", \"[a-z]+\"\\}");
    std::set<std::string> asked;
    // Line by line, and only lines that can hold a question: the regular expressions are slow.
    auto collect = [&](const std::string& text, const std::regex& pattern) {
        std::stringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("eature") == std::string::npos && line.find("{\"") == std::string::npos) continue;
            for (std::sregex_iterator it(line.begin(), line.end(), pattern), end; it != end; ++it) {
                std::stringstream list((*it)[1].str());
                for (std::string name; std::getline(list, name, ',');) {
                    if (!name.empty() && name[0] == '!') name.erase(0, 1);
                    if (!name.empty()) asked.insert(name);
                }
            }
        }
    };
    for (const char* folder : {"engine", "host", "game", "tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string text = ReadText(entry.path());
            collect(text, question);
            if (entry.path().filename() == "ExtensionRegistry.cpp") collect(text, modules);
        }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "data")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".lua") collect(ReadText(entry.path()), required);
        if (ext == ".xml" && entry.path().filename() == "prog.xml") collect(ReadText(entry.path()), listed);
    }
    EXPECT_GT(asked.size(), 50u) << "the patterns no longer find the feature questions";
    EXPECT_TRUE(asked.count("SHOW_FPS") && asked.count("MODS") && asked.count("STEAM"));
    for (const std::string& name : asked) EXPECT_TRUE(VQI_IsKnownFeatureName(name.c_str())) << name;
}

}  // namespace
