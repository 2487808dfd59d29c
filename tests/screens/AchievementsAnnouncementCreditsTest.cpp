// The achievements, announcement and credits screens on their shipped layouts, with a profile and
// data of their own (the metagame test set-up, the outside calls recorded): the items and the
// selection, the pick of an announcement once per profile and its link, and the credits' line
// effects, scrolling and way out.
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../missions/MissionsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "MetagameSideTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/KeyCodes.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/FileSystemService.h"
#include "framework/AchievementManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "ios/Alerts.h"
#include "missions/MetaText.h"
#include "screens/MetagameServices.h"
#include "screens/ScreenAchievements.h"
#include "screens/ScreenAnnouncement.h"
#include "screens/ScreenCredits.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompTextbox.h"
#include "ui/components/UICompTouchField.h"

namespace {

using metatest::Count;
using metatest::With;

using SideScreensTest = ShippedScreenTest;

// ---- Achievements ----

std::string AchievementsXml(int count) {
    // Node i gets the id "A" + i, the counterpart of the layout's "ITEM_" + i. The texts before
    // and after unlocking differ, "Do deed 3." and "Did deed 3.", so a test can tell which one is
    // shown.
    std::string nodes;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        nodes += "<node id=\"A" + n + "\" name=\"Deed " + n + "\" desc_pre=\"Do deed " + n +
                 ".\" desc_post=\"Did deed " + n + ".\" icon=\"ui/gfx/achievements/a" + n + ".png\" />";
    }
    return mtest::Xml("<array id=\"ACHIEVEMENTS\">" + nodes + "</array>");
}

// Gives every test ten achievements of its own in place of the shipped list, while the layout
// stays the shipped one.
class AchievementsScreenTest : public SideScreensTest {
protected:
    void SetUp() override {
        SideScreensTest::SetUp();
        // The manager reads its file through the search paths: the user's documents folder here.
        nString docs;
        ASSERT_TRUE(VQFileSystem::GetHostPath("docs://achievements", &docs));
        // The result is ignored because the folder may be left from an earlier test.
        mkdir(docs.Get(), 0700);
        VQ_FileSystem_AddSearchPath("docs://", 1);
        // The achievements are in place before the layout is loaded and before a test pushes the
        // screen.
        WriteAchievements(10);
        LoadShipped(&screen, &screen.layout_file, "ui/achievements.lua");
    }
    void TearDown() override {
        // Undoes the set-up so that the next test finds no achievements, cached database, file or
        // search path from this one.
        AchievementManager::ResetForTests();
        DataManager::ReleaseDatabaseByPath("achievements/achievements.xml");
        VQ_FileSystem_DeleteFile("docs://achievements/achievements.xml");
        VQ_FileSystem_RemoveSearchPath("docs://");
        SideScreensTest::TearDown();
    }
    // The manager is reset and the cached database released before the file is written, so that
    // Initialize reads the new text and not data loaded earlier.
    void WriteAchievements(int count) {
        AchievementManager::ResetForTests();
        DataManager::ReleaseDatabaseByPath("achievements/achievements.xml");
        luatest::WriteMemFile("docs://achievements/achievements.xml", AchievementsXml(count));
        ASSERT_TRUE(AchievementManager::Initialize());
    }
    // Gives null if the layout has no component of that name.
    UIComp* Item(int i) { return screen.GetComp(("ITEM_" + std::to_string(i)).c_str()); }
    ScreenAchievements screen;
};

TEST_F(AchievementsScreenTest, TenAchievementsShowTenItemsGreenWhenUnlockedGreyWhenNot) {
    AchievementManager::UnlockAchievement("A1");
    AchievementManager::UnlockAchievement("A3");
    Push(&screen);
    // The layout has 24 item slots; those beyond the ten achievements must exist but stay hidden.
    for (int i = 0; i < 24; ++i) {
        UIComp* item = Item(i);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->visible, i < 10) << i;
        if (i >= 10) continue;
        const bool unlocked = i == 1 || i == 3;
        // The cast relies on the layout's items being buttons; it is not checked at run time.
        const float* c = static_cast<UICompButton*>(item)->icon_color;
        const std::vector<float> expected =
            unlocked ? std::vector<float>{0, 1, 0, 1} : std::vector<float>{0.3f, 0.3f, 0.3f, 1};
        EXPECT_EQ(std::vector<float>(c, c + 4), expected) << i;
        EXPECT_TRUE(item->custom_draw);
    }
    // Pushing the screen selects the first achievement without any input.
    EXPECT_EQ(screen.selected, 0);
    EXPECT_EQ(shoptest::TextOf(screen.GetComp("ItemName")), "Deed 0");
}

TEST_F(AchievementsScreenTest, ACursorOverAnItemSelectsItAndAnUnlockedOneShowsItsAfterText) {
    AchievementManager::UnlockAchievement("A3");
    Push(&screen);
    // A cursor entering and a click take the same effect. A3 is unlocked and shows its after text,
    // A5 further down is locked and shows its before text.
    screen.OnCompCursorEnter(nullptr, Item(3));
    EXPECT_EQ(screen.selected, 3);
    EXPECT_EQ(shoptest::TextOf(screen.GetComp("ItemName")), "Deed 3");
    EXPECT_EQ(shoptest::TextOf(screen.GetComp("ItemDesc")), "Did deed 3.");
    screen.OnClick(Item(5), 0);
    EXPECT_EQ(screen.selected, 5);
    EXPECT_EQ(shoptest::TextOf(screen.GetComp("ItemDesc")), "Do deed 5.");
    // What is drawn: an item's own achievement, the selected one for "Icon", nothing for others.
    EXPECT_STREQ(screen.DrawnAchievement(Item(2)), "A2");
    EXPECT_STREQ(screen.DrawnAchievement(screen.GetComp("Icon")), "A5");
    EXPECT_EQ(screen.DrawnAchievement(screen.GetComp("ItemName")), nullptr);
    // Slot 12 is in the layout, but there are only achievements 0 to 9.
    EXPECT_EQ(screen.DrawnAchievement(Item(12)), nullptr);
}

// Only "ITEM_" and digits naming an achievement select: a loose read took "ITEM_x" for 0 and
// "ITEM_-1" for an entry before the list.
TEST_F(AchievementsScreenTest, OnlyDigitsNamingAnAchievementSelect) {
    Push(&screen);
    // Item 5 is selected first, so that a bad name wrongly read as 0 would change the selection
    // and be seen.
    screen.OnClick(Item(5), 0);
    // An index of -1 means the name selects nothing. "ITEM_10" is well formed but one past the
    // last of ten entries, and 4294967296 is 2 to the power 32, which would wrap to 0 in 32 bits.
    struct Row {
        const char* name;
        int index;
    } rows[] = {{"ITEM_7", 7},   {"ITEM_x", -1},  {"ITEM_-1", -1}, {"ITEM_+2", -1},
                {"ITEM_2a", -1}, {"ITEM_10", -1}, {"ITEM_", -1},   {"ITEM_4294967296", -1}};
    for (const Row& row : rows) {
        EXPECT_EQ(ScreenAchievements::ItemIndex(row.name), row.index) << row.name;
        if (row.index >= 0) continue;
        // A component with the bad name is made, so that the click, the cursor and the drawing are
        // all tried with it and not just the parser.
        UIComp* loose = MakeComp(row.name, nullptr, UICOMP_BUTTON);
        screen.OnClick(loose, 0);
        screen.OnCompCursorEnter(nullptr, loose);
        EXPECT_EQ(screen.selected, 5) << row.name;
        EXPECT_EQ(screen.DrawnAchievement(loose), nullptr) << row.name;
    }
}

TEST_F(AchievementsScreenTest, TheBackdropAndTheBackActionClose) {
    Push(&screen);
    screen.OnClick(screen.GetComp("fader"), 0);
    EXPECT_TRUE(screen.leaving);
    Leave(&screen);
    Push(&screen);
    screen.OnBackAction(0);
    EXPECT_TRUE(screen.leaving);
}

// ---- The announcement ----

std::vector<std::string>& Events() {
    // The sinks are plain functions without a user pointer, so they share this one list; SetUp
    // empties it for each test.
    static std::vector<std::string> events;
    return events;
}
// The answer returned when a call is recorded without being passed on; it stays null in these
// tests.
const char* g_extension_answer = nullptr;
// When true, a recorded call also goes on to the host's real handler. SetUp sets it back to false.
bool g_through_host = false;
const char* RecordExtension(const char* name, const char* parameter) {
    // Recorded before it is passed on, so a link the host refuses is still counted as asked for.
    Events().push_back(std::string("Extension ") + name + " " + parameter);
    return g_through_host ? VQI_ExtensionHost(name, parameter) : g_extension_answer;
}
void RecordAnalytics(const char* event, float value) {
    char text[64];
    // %g writes a whole number without decimals, which is why the expected lines end in "900" and
    // not "900.000000".
    snprintf(text, sizeof text, " %g", (double)value);
    Events().push_back(std::string("Analytics ") + event + text);
}
void RecordPopup(const char*, const char*) {}
// Kept for the whole run, as SetSinks is given its address. The entries stand in the order popup,
// extension, analytics.
const Metagame::Sinks kSinks = {RecordPopup, RecordExtension, RecordAnalytics};

// Runs the announcement screen with the feature on and the outside calls recorded in Events(), so
// a test can compare whole lines of text.
class AnnouncementTest : public SideScreensTest {
protected:
    void SetUp() override {
        SideScreensTest::SetUp();
        Events().clear();
        g_through_host = false;
        Metagame::SetSinks(&kSinks);
        VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "ANNOUNCEMENTS");
        // The analytics lines carry a thousandth of this, 900.
        ProfileManager::GetActiveProfile()->SetTimePlayed(900000);
        LoadShipped(&screen, &screen.layout_file, "ui/announcement.lua");
        // A fixed seed makes rand() give the same sequence in every run.
        srand(7);
    }
    void TearDown() override {
        // The feature text and the sinks are global, so both are put back for the tests that
        // follow.
        VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "");
        Metagame::SetSinks(nullptr);
        SideScreensTest::TearDown();
    }
    std::string Path() { return MetaText::DataPath(ScreenAnnouncement::kFile); }
    // The cached database is released first; otherwise the next selection could still see the
    // nodes of an earlier Write.
    void Write(const std::string& nodes) {
        DataManager::ReleaseDatabaseByPath(Path().c_str());
        WriteFile(ScreenAnnouncement::kFile,
                  mtest::Xml("<array id=\"ANNOUNCEMENTS_FULLSCREEN\">" + nodes + "</array>"));
    }
    // Gives "1" once the node, or its test group, has been shown to this profile, and null before
    // that.
    const char* Shown(const char* node) {
        return ProfileManager::GetActiveProfile()->GetValue("ANNOUNCEMENTS", node, "shown");
    }
    // Compares whole lines, so the value at the end has to match as well.
    int CountEvents(const std::string& line) {
        int n = 0;
        for (const std::string& e : Events()) n += e == line;
        return n;
    }
    ScreenAnnouncement screen;
};

TEST_F(AnnouncementTest, TheShippedWelcomeIsShownOncePerProfileAndTheNextEntryClosesAtOnce) {
    mtest::CopyShipped(ScreenAnnouncement::kFile);
    Push(&screen);
    EXPECT_FALSE(screen.leaving);
    EXPECT_EQ(screen.id, "welcome");
    EXPECT_FALSE(screen.has_url);
    EXPECT_STREQ(Shown("welcome"), "1");
    EXPECT_EQ(shoptest::TextOf(screen.GetComp("ActionButton")), "Check it out!");
    // Comparing the whole list also proves that showing the announcement sent nothing else.
    EXPECT_EQ(Events(), std::vector<std::string>{"Analytics ANNOUNCEMENT_FULLSCREEN:shown:welcome 900"});
    EXPECT_FLOAT_EQ(screen.enter_speed, 4.0f);
    // Without a link the button only closes the screen and says so.
    screen.OnClick(screen.GetComp("ActionButton"), 0);
    EXPECT_TRUE(screen.leaving);
    EXPECT_EQ(CountEvents("Analytics ANNOUNCEMENT_FULLSCREEN:selected_action:welcome 900"), 1);
    EXPECT_TRUE(With("Extension").empty());
    for (const std::string& e : Events()) EXPECT_EQ(e.find("Extension"), std::string::npos) << e;
    Leave(&screen);
    Events().clear();
    // The profile now has "welcome" marked as shown, so the second visit finds nothing to show: it
    // starts leaving at once and sends no event.
    Push(&screen);
    EXPECT_TRUE(screen.leaving);
    EXPECT_TRUE(Events().empty());
}

TEST_F(AnnouncementTest, OneAnnouncementOfATestGroupIsEverShown) {
    Write(
        "<node id=\"blue\" test_group_id=\"colours\" /><node id=\"red\" test_group_id=\"colours\" />"
        "<node id=\"other\" />");
    // Thirty tries give two announcements: one colour and "other". The first colour picked marks
    // the whole group as shown, which rules out the second.
    int shown = 0;
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i)
        if (screen.SelectAnnouncement()) ids.push_back(screen.id), ++shown;
    EXPECT_EQ(shown, 2);
    EXPECT_STREQ(Shown("colours"), "1");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "other"), 1);
    // The != between two bools is true when exactly one of them is.
    EXPECT_TRUE((Shown("blue") != nullptr) != (Shown("red") != nullptr)) << "one of the group, never both";
}

TEST_F(AnnouncementTest, TheButtonTextTheLinkAndTheEventsFollowTheNode) {
    struct Row {
        const char* node;
        bool developer;
        const char* button;
        const char* opened;  // "" for nothing
        // Two events are the showing and the click. In developer mode none are sent, though the
        // link still opens.
        int events;
    } rows[] = {
        {"<node id=\"a\" url=\"https://example.org/a\" button_text=\"Read more\" />", false, "Read more",
         "Extension OpenURL https://example.org/a", 2},
        {"<node id=\"b\" />", false, "Check it out!", "", 2},
        {"<node id=\"c\" url=\"https://example.org/c\" />", true, "Check it out!",
         "Extension OpenURL https://example.org/c", 0},
    };
    for (const Row& row : rows) {
        // Each row has an id of its own, so the marks left by earlier rows do not hide it.
        Write(row.node);
        VQI_SetDeveloperMode(row.developer);
        Events().clear();
        ASSERT_TRUE(screen.SelectAnnouncement()) << row.node;
        EXPECT_EQ(shoptest::TextOf(screen.GetComp("ActionButton")), row.button);
        screen.OnClick(screen.GetComp("ActionButton"), 0);
        int analytics = 0, opened = 0;
        for (const std::string& e : Events()) {
            // rfind with position 0 tests whether the line starts with the given text.
            analytics += e.rfind("Analytics ANNOUNCEMENT_FULLSCREEN:", 0) == 0;
            opened += e.rfind("Extension", 0) == 0;
            if (e.rfind("Extension", 0) == 0) {
                EXPECT_EQ(e, row.opened);
            }
        }
        EXPECT_EQ(analytics, row.events) << row.node;
        EXPECT_EQ(opened, *row.opened ? 1 : 0) << row.node;
    }
    // Developer mode is switched off again, as it would suppress the event checked below.
    VQI_SetDeveloperMode(false);
    Write("<node id=\"d\" />");
    Events().clear();
    ASSERT_TRUE(screen.SelectAnnouncement());
    screen.OnClick(screen.GetComp("Back"), 0);
    EXPECT_EQ(CountEvents("Analytics ANNOUNCEMENT_FULLSCREEN:selected_back:d 900"), 1);
}

// The link goes to the host's "OpenURL", which opens web and mail links only.
TEST_F(AnnouncementTest, AFileLinkIsRefusedByTheHost) {
    Write("<node id=\"trap\" url=\"file:///etc/passwd\" />");
    // The recorded call now reaches the host's own handler, whose refusal is looked for in the
    // log.
    g_through_host = true;
    luatest::LogMark();
    // The file link does not keep the announcement from being shown; it is refused only when the
    // button asks for it to be opened.
    Push(&screen);
    screen.OnClick(screen.GetComp("ActionButton"), 0);
    EXPECT_EQ(CountEvents("Extension OpenURL file:///etc/passwd"), 1);
    EXPECT_EQ(luatest::LogCount("Unable to open URL 'file:///etc/passwd'"), 1);
}

// The screen keeps copies: the data released and rewritten while it shows leave its texts intact.
TEST_F(AnnouncementTest, TheTextsSurviveTheDataBeingReleased) {
    Write("<node id=\"keep\" image=\"ui/gfx/announcements/welcome.png\" url=\"https://example.org/keep\" />");
    Push(&screen);
    // The new texts differ in content and length from the first ones, so a pointer kept into the
    // old data would not read the same by chance.
    Write("<node id=\"other_id_of_a_longer_length\" image=\"x.png\" url=\"https://example.org/zzzzzzzzzzzzzzz\" />");
    // Has the data manager load the rewritten file now, while the screen is still showing the old
    // announcement.
    DataManager::GetArray(Path().c_str(), "ANNOUNCEMENTS_FULLSCREEN");
    EXPECT_EQ(screen.id, "keep");
    EXPECT_EQ(screen.image, "ui/gfx/announcements/welcome.png");
    EXPECT_EQ(screen.url, "https://example.org/keep");
    screen.OnClick(screen.GetComp("ActionButton"), 0);
    EXPECT_EQ(CountEvents("Extension OpenURL https://example.org/keep"), 1);
    EXPECT_EQ(CountEvents("Analytics ANNOUNCEMENT_FULLSCREEN:selected_action:keep 900"), 1);
}

TEST_F(AnnouncementTest, NothingShowsWithoutTheFeatureTheFileTheNodesOrTheirIds) {
    // One row shows its node; the others each lack one thing: the feature, the file, the nodes or
    // the id. Only the missing id is reported, since the rest are ordinary states.
    struct Row {
        const char* features;
        const char* file;  // null: no file
        bool shown;
        int reports;
    } rows[] = {
        {"ANNOUNCEMENTS", "<node id=\"x\" />", true, 0},
        {"", "<node id=\"x\" />", false, 0},
        {"ANNOUNCEMENTS", nullptr, false, 0},
        {"ANNOUNCEMENTS", "", false, 0},
        {"ANNOUNCEMENTS", "<node name=\"no id\" />", false, 1},
    };
    for (const Row& row : rows) {
        // Forgets what was shown. The first two rows share the id "x", so without this the second
        // would be refused for the wrong reason.
        ProfileManager::GetActiveProfile()->RemoveCategory("ANNOUNCEMENTS");
        VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, row.features);
        DataManager::ReleaseDatabaseByPath(Path().c_str());
        if (row.file)
            Write(row.file);
        else
            WriteFile(ScreenAnnouncement::kFile, "");
        luatest::LogMark();
        EXPECT_EQ(screen.SelectAnnouncement(), row.shown) << row.features << " " << (row.file ? row.file : "none");
        EXPECT_EQ(luatest::LogCount("has no id"), row.reports);
    }
}

// 10,000 nodes and megabyte texts: one pick, the picture's name refused with one report.
TEST_F(AnnouncementTest, LargeDataIsPickedWithoutHarm) {
    std::string nodes;
    for (int i = 0; i < 10000; ++i) nodes += "<node id=\"n" + std::to_string(i) + "\" />";
    Write(nodes);
    ASSERT_TRUE(screen.SelectAnnouncement());
    // Which node is picked does not matter here, only that it is one of those written.
    EXPECT_EQ(screen.id.rfind("n", 0), 0u);
    // Megabyte texts: shown with the picture refused, or the file refused by the data manager;
    // one report either way. A long picture name the parser takes is refused by the screen.
    const std::string big(1 << 20, 'x'), long_name(4000, 'p');
    struct Row {
        std::string node;
        bool shown;
    } rows[] = {
        {"<node id=\"big\" image=\"" + big + "\" url=\"https://" + big + "\" button_text=\"" + big + "\" />", false},
        {"<node id=\"" + big + "\" />", false},
        {"<node id=\"long\" image=\"" + long_name + "\" button_text=\"" + long_name + "\" />", true},
    };
    for (const Row& row : rows) {
        ProfileManager::GetActiveProfile()->RemoveCategory("ANNOUNCEMENTS");
        Write(row.node);
        luatest::LogMark();
        // The message is cut to 40 characters, as a node can be megabytes long.
        EXPECT_EQ(screen.SelectAnnouncement(), row.shown) << row.node.substr(0, 40);
        if (row.shown) {
            // The long picture name is dropped while the announcement itself is still shown.
            EXPECT_TRUE(screen.image.empty());
            EXPECT_EQ(luatest::LogCount("shown without a picture"), 1);
            // Only the first 100 characters are compared, so the test does not depend on whether
            // the text box cuts a long text.
            EXPECT_EQ(shoptest::TextOf(screen.GetComp("ActionButton")).substr(0, 100), long_name.substr(0, 100));
            screen.OnClick(screen.GetComp("ActionButton"), 0);
        } else {
            EXPECT_EQ(luatest::LogCount("error parsing file"), 1) << row.node.substr(0, 40);
        }
    }
}

// ---- The credits ----

TEST(CreditsEffects, LinesFadeAndSlideInThroughTheLowestThirtyPercent) {
    // Here e is a line's height on the screen, 0 at the top and 1 at the bottom. Up to 0.7 a line
    // is fully visible; from there alpha falls to 0 at 1.0, so 0.85 gives 0.5. The sideways offset
    // is 0.1 * (1 - cos(p * pi / 2)) with p = (e - 0.7) / 0.3, negative for even indices. At 1.3,
    // p is 2 and the offset reaches 0.2 while alpha stays at 0.
    struct Row {
        float e;
        int index;
        float alpha, offset;
    } rows[] = {{0.7f, 0, 1, 0},    {0.5f, 1, 1, 0},     {1.0f, 0, 0, -0.1f},
                {1.0f, 1, 0, 0.1f}, {1.3f, 2, 0, -0.2f}, {0.85f, 3, 0.5f, 0.1f * (1 - cosf(0.25f * 3.14159265f))}};
    for (const Row& row : rows) {
        // Neither output can be -1 in these rows, so a value that was never written fails the
        // check.
        float alpha = -1, offset = -1;
        ScreenCredits::LineEffect(row.e, row.index, &alpha, &offset);
        EXPECT_NEAR(alpha, row.alpha, 1e-5f) << row.e << " " << row.index;
        EXPECT_NEAR(offset, row.offset, 1e-5f) << row.e << " " << row.index;
    }
    // With p = (scroll - 300) / 150, alpha is p held between 0 and 1, times the transition, and
    // the offset is 0.05 - 0.01 * p. At 600, p is 2: alpha stops at 1 but the offset goes on to
    // 0.03. Below 300 both keep their starting values.
    struct City {
        float scroll, transition, alpha, offset;
    } cities[] = {
        {450, 1, 1, 0.04f}, {450, 0.5f, 0.5f, 0.04f}, {300, 1, 0, 0.05f}, {0, 1, 0, 0.05f}, {600, 1, 1, 0.03f}};
    for (const City& c : cities) {
        float alpha = -1, offset = -1;
        ScreenCredits::CityEffect(c.scroll, c.transition, &alpha, &offset);
        EXPECT_NEAR(alpha, c.alpha, 1e-5f) << c.scroll;
        EXPECT_NEAR(offset, c.offset, 1e-5f) << c.scroll;
    }
}

// Loads the shipped credits and sets the screen manager's geometry by hand, since no renderer runs
// here to do it.
class CreditsTest : public SideScreensTest {
protected:
    void SetUp() override {
        SideScreensTest::SetUp();
        LoadShipped(&credits, &credits.layout_file, "ui/credits.lua");
        field = static_cast<UICompTouchField*>(credits.GetComp("TF"));
        ASSERT_NE(field, nullptr);
        // The cast above is unchecked, so the kind is verified before a test scrolls the field.
        ASSERT_EQ(field->kind, UICOMP_TOUCHFIELD);
        ScreenManagerData& m = ScreenManager::Data();
        m.keyboard_supported = true;
        // As the renderer leaves them: the projection's origin in the screen's middle, the UI area
        // from the top-left (the lines' places are measured from there).
        m.ui_origin[0] = 640;
        // Together with 640 this is the middle of a 1280x720 screen, the height the tests divide
        // by.
        m.ui_origin[1] = 360;
        m.ui_offset[0] = m.ui_offset[1] = 0;
    }
    void TearDown() override {
        // A test that stops early may leave a key held or the editor on, which would alter the
        // tests after it.
        VQ_SetKeyState(38, 0);
        VQ_SetKeyState(40, 0);
        ScreenManager::Data().edit_mode = false;
        SideScreensTest::TearDown();
    }
    // Only components whose parent is an aligner are credit lines; the same rule decides which
    // ones OnUpdate is expected to move and fade.
    std::vector<UIComp*> Lines() {
        std::vector<UIComp*> lines;
        for (int i = 0; i < credits.ui_set->components.Count(); ++i) {
            UIComp* c = credits.ui_set->components[i];
            if (c->parent && c->parent->kind == UICOMP_ALIGNER) lines.push_back(c);
        }
        return lines;
    }
    bool Press(int type, int code) {
        vq_event_t event;
        VQ_InitEvent(&event, type);
        event.small.i = code;
        // The return value tells whether the screen took the event, which is separate from whether
        // it closes.
        return credits.OnInput(&event);
    }
    ScreenCredits credits;
    // Outlives the tear-down, which empties the stack.
    RecordingScreen below{"Below"};
    UICompTouchField* field = nullptr;
};

TEST_F(CreditsTest, TheShippedCreditsScrollAtFiftyAndWindAtSixHundredPixelsASecond) {
    ASSERT_EQ(Lines().size(), 30u);
    ASSERT_NE(credits.GetComp("image_city"), nullptr);
    // Key 0 stands for no key held: the plain scroll. Holding 38 winds back and 40 winds forward,
    // each in place of the plain speed and not added to it.
    struct Row {
        int key;
        float per_second;
    } rows[] = {{0, 50}, {38, -600}, {40, 600}};
    for (const Row& row : rows) {
        if (row.key) VQ_SetKeyState(row.key, VQ_KEY_STATE_DOWN);
        // Starting at 1000 leaves room both ways: half a second gives 1025, 700 or 1300.
        field->SetScrollY(1000);
        credits.OnUpdate(0.5f);
        EXPECT_NEAR(field->GetScrollY(), 1000 + 0.5f * row.per_second, 1e-3f) << row.key;
        if (row.key) {
            VQ_SetKeyState(row.key, 0);
        }
    }
    // The shipped lines start below the screen: faded out and to the side, alternately.
    Push(&credits);
    field->SetScrollY(0);
    // A step of zero seconds applies the effects without moving the scroll.
    credits.OnUpdate(0.0f);
    int hidden = 0;
    for (UIComp* line : Lines()) {
        // The index counts all components of the set, not just the lines, because the effect takes
        // its side from that number.
        int index = 0;
        while (credits.ui_set->components[index] != line) ++index;
        float x = 0, y = 0, alpha = -1, offset = -1;
        line->GetTopLeft(&x, &y);
        ScreenCredits::LineEffect(y / 720.0f, index, &alpha, &offset);
        EXPECT_FLOAT_EQ(line->color[3], alpha) << line->name.Get();
        EXPECT_FLOAT_EQ(line->position_offset[0], offset) << line->name.Get();
        hidden += alpha == 0.0f;
    }
    // With the scroll at 0 all 30 lines lie at or below the bottom edge, so none can be seen yet.
    EXPECT_EQ(hidden, 30);
    // A drag holds the scroll where the finger has it.
    field->SetScrollY(1000);
    field->dragging = true;
    credits.OnUpdate(0.5f);
    // Without the drag the same update would have added 25.
    EXPECT_NEAR(field->GetScrollY(), 1000, 1e-3f);
    field->dragging = false;
}

// Lines placed at known heights (an aligner's children in pixels): each takes the effect of its
// place and its index in the set; a component outside the aligner keeps its look.
TEST_F(CreditsTest, EachLineTakesTheEffectOfItsPlaceAndTheCityFollowsTheScroll) {
    credits.trans = 0.5f;
    // This is 449, and the update below adds 50 * 0.02 = 1. The expected city values belong to
    // 449, not 450: p is 149 / 150, that is 1 - 0.00666667, so the city is placed from the scroll
    // as it was before the step.
    field->SetScrollY(450 - 50 * 0.02f);
    UIComp* aligner = credits.GetComp("lines");
    const float height = (float)ScreenManager::Data().ui_height;
    // The heights 0.85 and 1.0 appear twice so that two neighbours, with consecutive indices,
    // stand at the same place and can be compared.
    struct Row {
        float e;
    } rows[] = {{0.5f}, {0.7f}, {0.85f}, {0.85f}, {1.0f}, {1.0f}};
    std::vector<UIComp*> placed;
    aligner->position_type = UI_POSITION_ABSOLUTE;
    aligner->position[0] = aligner->position[1] = 0;
    // Without a parent the aligner no longer moves with the touch field, so the heights set below
    // stay as they are during the update.
    aligner->parent = nullptr;
    for (const Row& row : rows) {
        UIComp* line = shoptest::AddText(&credits, ("Placed_" + std::to_string(placed.size())).c_str(), aligner);
        line->position_type = UI_POSITION_ABSOLUTE;
        // The UI area's offset is added because a line's place is measured from that area; SetUp
        // has made it 0.
        line->position[1] = row.e * height + ScreenManager::Data().ui_offset[1];
        placed.push_back(line);
    }
    UIComp* outside = shoptest::AddText(&credits, "Outside");
    // An unusual alpha, so that any write by the update would show.
    outside->color[3] = 0.25f;
    credits.OnUpdate(0.02f);
    UIComp* city = credits.GetComp("image_city");
    // The transition of 0.5 halves the city's alpha to about 0.4967; the tolerance is tight enough
    // to tell that from 0.5.
    EXPECT_NEAR(city->color[3], 0.5f * (1 - 0.00666667f), 1e-4f);
    EXPECT_NEAR(city->position_offset[1], 0.05f - 0.01f * (1 - 0.00666667f), 1e-5f);
    for (size_t k = 0; k < placed.size(); ++k) {
        UIComp* line = placed[k];
        int index = 0;
        while (credits.ui_set->components[index] != line) ++index;
        float alpha = 0, offset = 0;
        // The expected values come from the height asked for, so this checks that OnUpdate finds
        // the right place and index; the formula itself has its own test.
        ScreenCredits::LineEffect(rows[k].e, index, &alpha, &offset);
        EXPECT_NEAR(line->color[3], alpha, 1e-4f) << rows[k].e;
        EXPECT_NEAR(line->position_offset[0], offset, 1e-4f) << rows[k].e;
        EXPECT_TRUE(static_cast<UICompTextbox*>(line)->convert_from_latin1);
    }
    // Neighbours at the bottom edge go to opposite sides.
    EXPECT_NEAR(placed[4]->position_offset[0], -placed[5]->position_offset[0], 1e-5f);
    // Being opposite would also hold for two zeros, so the size of the offset is checked too.
    EXPECT_NEAR(fabsf(placed[4]->position_offset[0]), 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(outside->color[3], 0.25f);
    // The conversion is switched on by the update for the aligner's lines only.
    EXPECT_FALSE(static_cast<UICompTextbox*>(outside)->convert_from_latin1);
}

TEST_F(CreditsTest, AConfirmPopsTheCreditsOverAnotherScreenOrStartsTheMetagameAlone) {
    // The key codes are looked up by name, so the test covers a keyboard and a gamepad way out
    // without fixing their numbers.
    const int escape = VQI_KeyCodeFromName("ESCAPE"), pad_b = VQI_KeyCodeFromName("GAMEPAD_2_BUTTON_B");
    // Alone on the stack: the metagame's event; a leaving screen does nothing more.
    Push(&credits);
    EXPECT_TRUE(Press(VQ_EVENT_KEY_DOWN, escape));
    EXPECT_EQ(Count("TimelineEvent KvornMetagame"), 1);
    // With no screen below, the credits do not start leaving by themselves; they only send the
    // event.
    EXPECT_FALSE(credits.leaving);
    // Set by hand to stand for a screen already on its way out: the press is still taken, but no
    // second event follows.
    credits.leaving = true;
    EXPECT_TRUE(Press(VQ_EVENT_KEY_DOWN, escape));
    EXPECT_EQ(Count("TimelineEvent KvornMetagame"), 1);
    Leave(&credits);
    // Over another screen: a pop, and nothing on a second press.
    Push(&below);
    Push(&credits);
    EXPECT_TRUE(Press(VQ_EVENT_KEY_DOWN, pad_b));
    EXPECT_TRUE(credits.leaving);
    EXPECT_TRUE(Press(VQ_EVENT_KEY_DOWN, pad_b));
    // Still the one event from the first part: over another screen the credits are popped and the
    // metagame is not started.
    EXPECT_EQ(Count("TimelineEvent KvornMetagame"), 1);
    // The screens are taken off here, the top one first, and the list of pushed screens is emptied
    // to match.
    Pop(&credits);
    Pop(&below);
    pushed_.clear();
}

TEST_F(CreditsTest, OtherKeysTheEditorAndDeveloperModeKeepTheCredits) {
    // A screen below makes a closing press set the leaving flag; alone, the credits would send the
    // event and leave the flag false.
    Push(&below);
    Push(&credits);
    // Only the last row closes the credits. It has to be last, because once leaving is set it
    // would still be true in the rows after it.
    struct Row {
        int type, code;
        bool developer, editor;
        bool taken, closes;
    } rows[] = {
        {VQ_EVENT_KEY_DOWN, 65, false, false, true, false},
        {VQ_EVENT_KEY_DOWN, VQI_KeyCodeFromName("ESCAPE"), false, true, true, false},
        {VQ_EVENT_POINTER_DOWN, 510, true, false, true, false},
        {VQ_EVENT_KEY_UP, 27, false, false, false, false},
        {VQ_EVENT_POINTER_DOWN, 510, false, false, true, true},
    };
    for (const Row& row : rows) {
        // Both modes are set in every row, and the last row turns them off, so neither remains on
        // after the loop.
        VQI_SetDeveloperMode(row.developer);
        ScreenManager::Data().edit_mode = row.editor;
        EXPECT_EQ(Press(row.type, row.code), row.taken) << row.type << " " << row.code;
        EXPECT_EQ(credits.leaving, row.closes) << row.type << " " << row.code;
    }
}

}  // namespace
