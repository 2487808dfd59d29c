// Every screen the game ships, built headless as the game builds it (the game's own screen classes
// where it registers one, the layout alone for the screens scripts make), entered and settled at
// the window sizes players use, then checked by the layout check: no overlapping buttons, no text
// larger than its place, nothing off its panel or the screen, no raw keys, no uncovered cover.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "LayoutCheck.h"
#include "editor/ScreenStageEditor.h"
#include "screens/GameScreenServices.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

struct WindowSize {
    int width, height;
};
// The reference, a 4:3 monitor, a full-HD monitor and a tall phone held sideways.
const WindowSize kSizes[] = {{1280, 720}, {1024, 768}, {1920, 1080}, {2340, 1080}};

// The views of screens that show one part at a time, each reached by a message the screen answers.
struct ScreenView {
    const char* screen;
    const char* key;
    const char* value;
};
const ScreenView kViews[] = {
    {"KvornMetagame", "SelectTab", "Missions"},
    {"KvornMetagame", "SelectTab", "Cyberware"},
    {"KvornMetagame", "SelectTab", "Weapons"},
    {"KvornMetagame", "SelectTab", "System"},
    // The model viewer shows its details (names, counts, the lighting and drawing boxes) with a model.
    {"ModelViewer", "LoadModel", "models/hero/hero.model"},
};

// Faults a screen shows on purpose, each with its reason.
const LayoutAllowance kDeliberate[] = {
    {"Credits", "outside-screen", "Line_*", "",
     "the credits roll: their lines come up from below the screen and leave at the top"},
    {"Credits", "uncovered", "", "", "the credits draw their dark backdrop over the whole UI area themselves"},
    {"ModelViewer", "uncovered", "", "", "the model viewer clears the whole window to its background colour"},
    {"ParticleEffectEditor", "uncovered", "", "",
     "the effect editor clears the whole window before drawing the effect"},
    {"StageEditor", "outside-parent", "TogglePanel", "Editor",
     "the fold handle stands just left of the panel it slides; a clear backing beside it counts as panel"},
    {"KvornMetagame", "outside-parent", "ActSlot_*", "Tab_Missions",
     "the story's acts stand in a column left of the Missions panel; they belong to the tab and slide with it"},
};

// Faults still to mend: reported by the check and printed, but not failing it (none today; an entry names
// the screen, the fault's kind, the component, its parent and why it is left).
const std::vector<LayoutAllowance> kKnownFaults = {};

bool Allowed(const LayoutAllowance* table, size_t count, const std::string& screen, const LayoutFault& fault) {
    for (size_t i = 0; i < count; ++i)
        if (LayoutAllowanceMatches(table[i], screen, fault)) return true;
    return false;
}

// The layout files of the shipped screens: every ui/**/*.lua that has its events script (pieces and
// the start-up scripts have none), relative to the data folder.
std::vector<std::string> ShippedLayoutFiles() {
    namespace fs = std::filesystem;
    const fs::path base(VQ_TEST_DATA_BASE);
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base / "ui")) {
        const fs::path file = entry.path();
        const std::string name = file.filename().string();
        if (!entry.is_regular_file() || file.extension() != ".lua") continue;
        if (name.size() > 11 && name.compare(name.size() - 11, 11, "-events.lua") == 0) continue;
        fs::path events = file;
        events.replace_filename(file.stem().string() + "-events.lua");
        if (!fs::exists(events)) continue;
        files.push_back(fs::relative(file, base).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ShippedLayoutCheck : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        // The whole data folder: the screens' layouts, pictures, fonts, texts and the game data they read.
        const std::string copy = "cp -r '" VQ_TEST_DATA_BASE "/.' '" + res_ + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        WriteData("ui/autoexec.lua", "");
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        ScreenManager::Init(1280, 720);
    }

    // Enters the screen at the size, lets it settle, checks it and takes it off again.
    std::vector<LayoutFault> EnterAndCheck(Screen* screen, const WindowSize& size) {
        // A window of exactly that size: the UI fills the display (the recording display is smaller).
        ScreenManager::SetResolution(size.width, size.height);
        UIMetrics metrics = VQI_GetUIMetrics();
        metrics.screen_x = metrics.screen_y = 0;
        metrics.display_width = (float)size.width;
        metrics.display_height = (float)size.height;
        metrics.cover_x = metrics.cover_y = 0;
        metrics.cover_width = (float)size.width;
        metrics.cover_height = (float)size.height;
        VQI_SetUIMetrics(metrics);
        ScreenManager::Data().ui_offset[0] = ScreenManager::Data().ui_offset[1] = 0;
        ScreenManager::PushScreen(screen, 0);
        RunUntilEntered(screen);
        if (screen->ui_set) screen->ui_set->RefreshLayouts();
        for (int i = 0; i < 40; ++i) ScreenManager::Update(0.1f);
        ScreenManager::Draw(0.016f);
        CloseBatch();
        std::vector<LayoutFault> faults = CheckScreenLayout(screen, size.width, size.height);
        // Screens of several views are checked in each (a message the screen answers shows one).
        for (const ScreenView& view : kViews) {
            if (strcmp(view.screen, screen->GetName()) != 0) continue;
            screen->OnScreenMessage(nullptr, view.key, view.value);
            for (int i = 0; i < 40; ++i) ScreenManager::Update(0.1f);
            for (LayoutFault& fault : CheckScreenLayout(screen, size.width, size.height)) {
                fault.text += std::string(" (view ") + view.key + "=" + view.value + ")";
                faults.push_back(fault);
            }
        }
        // VQ_LAYOUT_DUMP=<screen> prints that screen's components as checked (to see why a fault is reported).
        const char* dump = getenv("VQ_LAYOUT_DUMP");
        if (dump && strcmp(dump, screen->GetName()) == 0 && screen->ui_set) {
            for (int i = 0; i < screen->ui_set->components.Count(); ++i) {
                UIComp* c = screen->ui_set->components[i];
                float l = 0, t = 0, r = 0, b = 0;
                LayoutCompRect(c, &l, &t, &r, &b);
                printf("%s kind %d vis %d alpha %.2f fade %d %.2f feat %d rect %.0f %.0f %.0f %.0f parent %s\n",
                       c->name.Get(), c->kind, c->visible, c->alpha, c->fading, c->fading_akey, c->features_enabled, l,
                       t, r - l, b - t, c->parent ? c->parent->name.Get() : "-");
            }
        }
        // Off again, with whatever it pushed (a popup, a tutorial): the next screen enters alone.
        ScreenManagerData& m = ScreenManager::Data();
        for (int i = 0; i < 40 && m.stack.Count() > 0; ++i) {
            for (int j = m.stack.Count() - 1; j >= 0; --j) ScreenManager::PopScreen(m.stack[j], false);
            ScreenManager::Update(0.1f);
        }
        return faults;
    }
};

TEST_F(ShippedLayoutCheck, EveryShippedScreenIsLaidOutCleanlyAtEverySize) {
    // The news screen loads its layout only where the product has news.
    services_.product_features.insert("NEWS");
    RegisterGameScreens();
    RegisterEditorScreens();
    // The registered screens with the layouts they load; then a screen of its own for each layout no
    // registered screen loads (the screens the scripts make: the exit question, the gallery ...).
    std::vector<Screen*> screens;
    std::vector<std::unique_ptr<Screen>> made;
    std::set<std::string> claimed;
    for (int i = 0; Screen* s = Screen::GetScreenByIndex(i); ++i) {
        Screen::Preload(s);
        screens.push_back(s);
        if (s->ui_set) claimed.insert(s->ui_set->file_name.Get());
    }
    std::vector<std::string> files = ShippedLayoutFiles();
    for (const std::string& file : files) {
        if (claimed.count(file)) continue;
        std::string name = file.substr(3, file.size() - 7);  // ui/<name>.lua
        Screen* s = ScreenManager::CreateTemplateScreen(name.c_str(), file.c_str());
        ASSERT_NE(s, nullptr) << file;
        made.emplace_back(s);
        Screen::Preload(s);
        screens.push_back(s);
    }
    ASSERT_GT(screens.size(), 60u);
    // The mod reload reloads every screen's layout and then goes on to the next screen: it is checked
    // last, when no other screen is entered after it.
    std::stable_partition(screens.begin(), screens.end(),
                          [](Screen* s) { return strcmp(s->GetName(), "ApplyingMods") != 0; });
    std::vector<std::string> failures, known;
    for (Screen* s : screens) {
        for (const WindowSize& size : kSizes) {
            for (const LayoutFault& fault : EnterAndCheck(s, size)) {
                if (Allowed(kDeliberate, sizeof kDeliberate / sizeof *kDeliberate, s->GetName(), fault)) continue;
                if (Allowed(kKnownFaults.data(), kKnownFaults.size(), s->GetName(), fault))
                    known.push_back(fault.text);
                else
                    failures.push_back(fault.text);
            }
        }
    }
    if (!known.empty()) {
        printf("Known faults still to mend (%zu):\n", known.size());
        for (const std::string& line : known) printf("  %s\n", line.c_str());
    }
    std::string report;
    for (const std::string& line : failures) report += "  " + line + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " layout faults:\n" << report;
    ScreenManager::Shutdown();
    made.clear();
    // The program's own screens outlive the test (one is a global): their layouts go with the test's Lua.
    for (int i = 0; Screen* s = Screen::GetScreenByIndex(i); ++i) {
        delete s->ui_set;
        s->ui_set = nullptr;
        s->preloaded = false;  // the next test preloads them again on its own Lua
    }
}

}  // namespace

namespace {

// Broken layouts: the check reports what it finds and never crashes or hangs on them.
TEST_F(ShippedLayoutCheck, BrokenLayoutsAreReportedNotFollowed) {
    std::string layout =
        "CreateComp (\"Button\", \"Negative\");\n"
        "SetProperty (\"button.ninepatch_width\", -50);\n"
        "SetProperty (\"button.ninepatch_height\", -20);\n"
        "CreateComp (\"Button\", \"NotANumber\");\n"
        "SetProperty (\"position\", 0/0, 0/0);\n"
        "CreateComp (\"Image\", \"NoPicture\");\n"
        "SetProperty (\"image.bitmap\", \"ui/gfx/there-is-no-such-picture.png\");\n"
        "CreateComp (\"Textbox\", \"NoFont\");\n"
        "SetProperty (\"textbox.font\", \"fonts/there-is-no-such-font.mft\");\n"
        "SetProperty (\"textbox.text\", \"No font\");\n"
        "CreateComp (\"Textbox\", \"Long\");\n"
        "SetProperty (\"textbox.textbox_width\", 300);\n"
        "SetProperty (\"textbox.text\", \"" +
        std::string(10240, 'W') +
        "\");\n"
        "CreateComp (\"Button\", \"Left\");\n"
        "SetProperty (\"position\", 0.4, 0.2);\n"
        "CreateComp (\"Button\", \"Right\");\n"
        "SetProperty (\"position\", 0.45, 0.2);\n"
        "CreateComp (\"Editbox\", \"Unsized\");\n"
        "SetProperty (\"position\", 0.5, 0.9);\n"
        "SetProperty (\"editbox.ninepatch_margin\", 0);\n"
        "SetProperty (\"editbox.ninepatch_width\", 0);\n"
        "SetProperty (\"editbox.ninepatch_height\", 0);\n"
        "CreateComp (\"Textbox\", \"Caption\");\n"
        "SetProperty (\"position\", 0.1, 0.6);\n"
        "SetProperty (\"textbox.text\", \"Name\");\n"
        "CreateComp (\"Editbox\", \"Field\");\n"
        "SetProperty (\"position\", 0.2, 0.6);\n"
        "SetProperty (\"editbox.ninepatch_width\", 300);\n"
        "SetProperty (\"editbox.ninepatch_height\", 44);\n"
        "CreateComp (\"Rectangle\", \"Level_0\");\n"
        "for i = 1, 1000 do\n"
        "    CreateComp (\"Rectangle\", \"Level_\" .. i);\n"
        "    SetProperty (\"parent\", \"Level_\" .. (i - 1));\n"
        "end\n"
        "for i = 1, 10000 do\n"
        "    CreateComp (\"Button\", \"Many_\" .. i);\n"
        "    SetProperty (\"position\", 0.5, 0.5);\n"
        "end\n";
    WriteData("ui/broken.lua", layout);
    WriteData("ui/broken-events.lua", "function OnLoad()\nend\n");
    std::unique_ptr<Screen> screen(ScreenManager::CreateTemplateScreen("Broken", "ui/broken.lua"));
    ASSERT_NE(screen, nullptr);
    Screen::Preload(screen.get());
    ASSERT_NE(screen->ui_set, nullptr);
    EXPECT_GT(screen->ui_set->components.Count(), 11000);
    std::vector<LayoutFault> faults = EnterAndCheck(screen.get(), kSizes[0]);
    std::map<std::string, int> rules;
    for (const LayoutFault& fault : faults) ++rules[fault.rule];
    std::string all;
    for (const LayoutFault& fault : faults) all += fault.text + "\n";
    EXPECT_GT(rules["bad-geometry"], 0) << all;  // the chain 1,000 deep and the position that is no number
    EXPECT_GT(rules["no-size"], 0) << all;       // the edit box without a size
    EXPECT_GT(rules["overlap"], 0) << all;
    EXPECT_GT(rules["text-size"], 0) << all;         // the 10 KB word
    EXPECT_GT(rules["caption-off-line"], 0) << all;  // the caption at the top of its 44-pixel box
    EXPECT_LE(faults.size(), 61u) << "a broken layout's report stays readable";
    // A screen of no layout is one report.
    std::unique_ptr<Screen> bare(ScreenManager::CreateTemplateScreen("Bare", "ui/there-is-no-such-layout.lua"));
    if (bare) {
        std::vector<LayoutFault> none = CheckScreenLayout(bare.get(), 1280, 720);
        if (!bare->ui_set) {
            ASSERT_EQ(none.size(), 1u);
            EXPECT_EQ(none[0].rule, "no-layout");
        }
    }
    ScreenManager::Shutdown();
}

}  // namespace
