// Every screen layout the game ships has its events script, and the script defines OnLoad: a
// screen's load runs "<layout>-events.lua" and calls OnLoad, and a missing one is a popup in
// every start that loads the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(ShippedLayouts, EveryScreenLayoutHasAnEventsScriptThatDefinesOnLoad) {
    namespace fs = std::filesystem;
    const fs::path ui = fs::path(VQ_TEST_DATA_BASE) / "ui";
    // Scripts that are not a screen's layout: the start-up script, the templates, and the UI
    // gallery's screen list and pieces (run by the gallery, not loaded as screens).
    auto not_a_layout = [&](const fs::path& file) {
        const std::string relative = fs::relative(file, ui).generic_string();
        return relative == "autoexec.lua" || relative == "templates.lua" || relative.rfind("gallery/", 0) == 0;
    };
    std::vector<std::string> missing;
    int layouts = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(ui)) {
        const fs::path file = entry.path();
        const std::string name = file.filename().string();
        if (!entry.is_regular_file() || file.extension() != ".lua") continue;
        if (name.size() > 11 && name.compare(name.size() - 11, 11, "-events.lua") == 0) continue;
        if (not_a_layout(file)) continue;
        ++layouts;
        fs::path events = file;
        events.replace_filename(file.stem().string() + "-events.lua");
        std::ifstream in(events);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("function OnLoad") == std::string::npos) missing.push_back(fs::relative(file, ui).string());
    }
    EXPECT_GT(layouts, 50);
    EXPECT_TRUE(missing.empty()) << "layouts without an events script defining OnLoad: "
                                 << ::testing::PrintToString(missing);
}

}  // namespace
