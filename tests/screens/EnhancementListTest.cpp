// The developer enhancement list on the metagame test set-up, its files in a user:// copy: the
// entries and their percentage and colours, the medal requirements per group, the HTML page against
// a golden file, unused icons moved to the trash (never deleted), ids that cannot name files, and
// that outside developer mode only "Close" and the back action act.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "../missions/MissionsTestSupport.h"
#include "ShopTestSupport.h"
#include "actors/EnhancementCatalogue.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "graphics/Bitmaps.h"
#include "missions/MetaText.h"
#include "screens/KvornEnhancementList.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

// The list under test, with its texts and buttons made in code and without the base class's
// loading. It has four entry buttons, so the tests that look at buttons use at most four entries,
// while a longer catalogue still loads.
class TestList : public KvornEnhancementList {
public:
    bool OnLoad() override {
        for (const char* text : {"ImplementedPercentage", "EnhancementId", "EnhancementName", "EnhancementDesc"})
            shoptest::AddText(this, text);
        for (const char* button :
             {"Close", "CalculateMedalRequirements", "GenerateMissingIcons", "GenerateHTML", "GenerateTemplate",
              "DeleteUnreferencedIcons", "Enhancement_0", "Enhancement_1", "Enhancement_2", "Enhancement_3"})
            shoptest::AddButton(this, button);
        return true;
    }
};

// Builds one catalogue node. The values are pasted in unescaped, so they must not contain quotes
// or angle brackets. An empty category or tag list is still written, as an empty attribute.
std::string Node(const char* id, const char* category, const char* tags, const char* title = "T",
                 const char* description = "D") {
    return std::string("<node id=\"") + id + "\" category=\"" + category + "\" tags=\"" + tags + "\" title=\"" + title +
           "\" description=\"" + description + "\" />";
}

class EnhancementListTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        // mkdir makes one level at a time, so the parents come first. The results are ignored,
        // since a folder left from an earlier test is no problem.
        mkdir(fwtest::UserPath("documents").c_str(), 0700);
        mkdir(fwtest::UserPath("documents/devdata").c_str(), 0700);
        mkdir(fwtest::UserPath("documents/devdata/enhancements").c_str(), 0700);
        mkdir(fwtest::UserPath("documents/devdata/enhancements/icons").c_str(), 0700);
        mkdir(fwtest::UserPath("documents/devout").c_str(), 0700);
        KvornEnhancementList::SetFolders("docs://devdata", "docs://devout", "user://trash/enhancement-icons");
        Screen::Preload(&list);
        // The tool buttons act only in developer mode, so it is on for every test, and those about
        // normal play switch it off themselves.
        VQI_SetDeveloperMode(true);
    }
    // Folders and developer mode are global state that would leak into the next test, so both are
    // reset before the base class cleans up.
    void TearDown() override {
        KvornEnhancementList::SetFolders(nullptr, nullptr, nullptr);
        VQI_SetDeveloperMode(false);
        ShopTest::TearDown();
    }
    // Replaces the whole catalogue file. It has to be called before the list is pushed, since the
    // entries are expected right after the push.
    void Catalogue(const std::string& nodes) {
        WriteFile("enhancements/enhancements.xml", mtest::Xml("<array id=\"ENHANCEMENTS\">" + nodes + "</array>"));
    }
    // An enhancement of the catalogue with an icon bitmap of that name and width.
    Enhancement* WithIcon(const char* id, const char* tags, const char* icon, int width) {
        mtest::AddEnhancement(id, "BODY", 0);
        Enhancement* e = EnhancementManager::FindEnhancement(id);
        e->tags.Set(tags);
        // The enhancement will point at this element, so the vector must not reallocate
        // afterwards. Tests reserve room for 8 before their first call; without that, a later
        // push_back could leave earlier icons pointing at freed memory.
        bitmaps_.push_back(vq_bitmap_t());
        vq_bitmap_t& b = bitmaps_.back();
        // Only the pointer is stored, so the name has to outlive the bitmap. The callers pass
        // string literals.
        b.name = const_cast<char*>(icon);
        b.width = width;
        e->icon = &b;
        return e;
    }
    void Click(const char* name) { list.OnClick(list.GetComp(name), 0); }
    // Asks the host's file system directly and not the engine's file layer, so the result shows
    // what is really on disk.
    static bool HostFileExists(const std::string& relative) {
        struct stat st;
        return stat(fwtest::UserPath(relative).c_str(), &st) == 0;
    }
    // Returns void because ASSERT_NE needs it. Binary mode writes the bytes unchanged, so they can
    // be compared exactly later.
    static void HostWrite(const std::string& relative, const std::string& text) {
        FILE* f = fopen(fwtest::UserPath(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    TestList list;
    std::vector<vq_bitmap_t> bitmaps_;
    // The enhancements belong to the manager and outlive this fixture, while the bitmaps die with
    // it. A test that used WithIcon calls this last, so no enhancement keeps a pointer to a
    // destroyed bitmap.
    void TearDownBitmaps() {
        for (int i = 0; i < EnhancementManager::GetNumberOfEnhancements(); ++i)
            EnhancementManager::GetEnhancementByIndex(i)->icon = nullptr;
    }
};

TEST_F(EnhancementListTest, MedalRequirementsGrowByTheGroupRule) {
    // Without rounding a start of 3 grows by 1, 1, 2 and 2 to 3, 4, 5, 7, 9. ODD lifts an even
    // value by one (4 becomes 5) and EVEN lowers an odd one by one (3 becomes 2, 9 becomes 8). The
    // word is case-sensitive: "even" counts as no rounding.
    struct Row {
        const char* rounding;
        std::vector<int> values;
    } rows[] = {
        {"ODD", {3, 5, 5, 7, 9}}, {"EVEN", {2, 4, 4, 6, 8}}, {nullptr, {3, 4, 5, 7, 9}}, {"even", {3, 4, 5, 7, 9}}};
    for (const Row& row : rows)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(KvornEnhancementList::MedalRequirement(3, row.rounding, k), row.values[(size_t)k])
                << (row.rounding ? row.rounding : "none") << " " << k;
}

TEST_F(EnhancementListTest, CalculateWritesTheGroupsValuesIntoTheCatalogueFile) {
    // The second group's start is not a number and reads as 0, so its entries begin at 0 instead
    // of being skipped.
    WriteFile("kvorn/enhancement-groups.xml",
              mtest::Xml("<array id=\"Body\" categories=\"BODY\" medal_requirement_start=\"3\" rounding=\"ODD\">"
                         "<node id=\"slot_0\" /></array>"
                         "<array id=\"Junk\" categories=\"GUN\" medal_requirement_start=\"abc\">"
                         "<node id=\"slot_0\" /></array>"));
    std::string nodes;
    // Five entries fall into the first group, two into the second, and "NONE" belongs to no group.
    for (int i = 0; i < 5; ++i) nodes += Node(("B" + std::to_string(i)).c_str(), "BODY", "");
    nodes += Node("G0", "GUN", "") + Node("G1", "GUN", "") + Node("N", "NONE", "");
    Catalogue(nodes);
    Push(&list);
    Click("CalculateMedalRequirements");
    const std::string file = fwtest::ReadHostFile(fwtest::UserPath("documents/devdata/enhancements/enhancements.xml"));
    DMArray* array = list.catalogue;
    ASSERT_NE(array, nullptr);
    // The first five follow the ODD rule from 3. The count starts again for each group, so G0 and
    // G1 get 0 and 0 + 1 = 1.
    const char* expected[] = {"3", "5", "5", "7", "9", "0", "1"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(array->GetNodeByIndex(i)->GetValue("medal_requirement"), expected[i]) << i;
    // An entry outside every group gets no attribute at all, rather than a zero.
    EXPECT_EQ(array->GetNodeByIndex(7)->GetValue("medal_requirement"), nullptr);
    // The values above were read from the list's own array; this one shows that they also reached
    // the file on disk.
    EXPECT_NE(file.find("medal_requirement=\"9\""), std::string::npos);
}

TEST_F(EnhancementListTest, TheHtmlPageOfTwoEntriesMatchesItsGoldenFile) {
    // Four nodes for a page of two entries. The id "../x" would lead out of the folder if used as
    // a file name, so it is refused with a log line, while the SPECIAL entry causes no such line.
    Catalogue(Node("ARMOR_PLATING", "BODY", "", "Armour plating", "Plates under the coat.") +
              Node("GOD_MODE", "", "SPECIAL") + Node("../x", "BODY", "") +
              Node("EXTENDED_MAG", "GUN", "REQUIRES_TESTING", "Extended magazine", "More rounds."));
    Push(&list);
    // Marks the log, so only lines written by the click are counted.
    luatest::LogMark();
    Click("GenerateHTML");
    EXPECT_EQ(luatest::LogCount("cannot name a file"), 1);
    const std::string written = fwtest::ReadHostFile(fwtest::UserPath("documents/devout/enhancements.html"));
    const std::string golden =
        fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/screens/enhancement-list-two-entries.html");
    // Guards the comparison: two empty texts would be equal, and the test would pass without
    // having checked anything.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);
}

TEST_F(EnhancementListTest, WithoutIconsNothingCountsAsImplemented) {
    Catalogue(Node("A", "BODY", "") + Node("UNKNOWN", "BODY", ""));
    mtest::AddEnhancement("A", "BODY", 0);
    Push(&list);
    // Neither entry has an icon, so neither is counted, and the share of zero out of zero is shown
    // as 0% instead of being divided.
    EXPECT_EQ(shoptest::TextOf(list.GetComp("ImplementedPercentage")), "0% implemented (0 / 0)");
    ASSERT_EQ(list.entries.size(), 2u);
    // The catalogue names an id that the manager does not know. The entry stays in the list,
    // marked as an error, and its button shows a question mark.
    EXPECT_EQ(list.entries[1].title, "ERROR");
    EXPECT_EQ(shoptest::TextOf(list.GetComp("Enhancement_1")), "?");
    // A button past the end of the list is emptied and dimmed to a quarter of its alpha.
    EXPECT_EQ(shoptest::TextOf(list.GetComp("Enhancement_2")), "");
    EXPECT_FLOAT_EQ(list.GetComp("Enhancement_2")->color[3], 0.25f);
}

TEST_F(EnhancementListTest, TheEntriesAreColouredByTheirStateAndCounted) {
    bitmaps_.reserve(8);
    WithIcon("A", "", "enhancements/icons/A.png", 64);
    WithIcon("B", "NOT_IMPLEMENTED", "enhancements/icons/B.png", 64);
    WithIcon("C", "NOT_IMPLEMENTED,REQUIRES_TESTING", "enhancements/icons/C.png", 64);
    WithIcon("D", "REQUIRES_TESTING", "enhancements/icons/D.png", 0);  // no usable icon
    Catalogue(Node("A", "BODY", "") + Node("B", "BODY", "") + Node("C", "BODY", "") + Node("D", "BODY", ""));
    Push(&list);
    // D has a bitmap of width 0 and is not counted, which leaves A, B and C. Only A is free of
    // NOT_IMPLEMENTED: 1 of 3 is 33%.
    EXPECT_EQ(shoptest::TextOf(list.GetComp("ImplementedPercentage")), "33% implemented (1 / 3)");
    EXPECT_EQ(shoptest::TextOf(list.GetComp("Enhancement_0")), "|img src='enhancements/icons/A.png' scale=0.5|");
    struct Row {
        const char* button;
        // Expected colours: white for a finished entry, red for NOT_IMPLEMENTED, yellow for
        // REQUIRES_TESTING. C has both tags and is yellow, so testing takes precedence.
        float r, g, b;
    } rows[] = {
        {"Enhancement_0", 1, 1, 1}, {"Enhancement_1", 1, 0, 0}, {"Enhancement_2", 1, 1, 0}, {"Enhancement_3", 1, 1, 0}};
    for (const Row& row : rows) {
        UIComp* c = list.GetComp(row.button);
        // The colour is set while the component is drawn, so each button is drawn before its
        // colour is read.
        list.OnDrawComp(c);
        EXPECT_FLOAT_EQ(c->color[0], row.r) << row.button;
        EXPECT_FLOAT_EQ(c->color[1], row.g) << row.button;
        EXPECT_FLOAT_EQ(c->color[2], row.b) << row.button;
    }
    // Outside developer mode every entry is white.
    VQI_SetDeveloperMode(false);
    UIComp* red = list.GetComp("Enhancement_1");
    list.OnDrawComp(red);
    // Red and white differ in the green channel, which was 0 for this button a moment ago.
    EXPECT_FLOAT_EQ(red->color[1], 1.0f);
    list.OnDefaultCompChanged(nullptr, nullptr, list.GetComp("Enhancement_2"));
    EXPECT_EQ(shoptest::TextOf(list.GetComp("EnhancementId")), "#2: C");
    // An index past the four entries is accepted and shown as "(none)".
    list.Select(9);
    EXPECT_EQ(shoptest::TextOf(list.GetComp("EnhancementName")), "(none)");
    TearDownBitmaps();
}

TEST_F(EnhancementListTest, UnusedIconsMoveToTheTrashAndATailNameIsNotAUse) {
    bitmaps_.reserve(8);
    WithIcon("ARMOR_PLATING", "", "enhancements/icons/ARMOR_PLATING.png", 64);
    WithIcon("GOD_MODE", "SPECIAL", "enhancements/icons/GOD_MODE.png", 64);
    Catalogue(Node("ARMOR_PLATING", "BODY", "") + Node("GOD_MODE", "", "SPECIAL"));
    // Each file contains its own name, so the text found in the trash later proves that the right
    // file arrived whole. PLATING.png is the tail of ARMOR_PLATING.png, which a comparison of
    // endings would take for a use.
    for (const char* name : {"ARMOR_PLATING.png", "PLATING.png", "GOD_MODE.png", "OLD.png"})
        HostWrite(std::string("documents/devdata/enhancements/icons/") + name, name);
    Push(&list);
    Click("DeleteUnreferencedIcons");
    EXPECT_TRUE(HostFileExists("documents/devdata/enhancements/icons/ARMOR_PLATING.png"));
    // GOD_MODE.png goes too, although an enhancement has it as its icon: a SPECIAL entry does not
    // keep its icon in the folder.
    for (const char* name : {"PLATING.png", "GOD_MODE.png", "OLD.png"}) {
        EXPECT_FALSE(HostFileExists(std::string("documents/devdata/enhancements/icons/") + name)) << name;
        EXPECT_EQ(fwtest::ReadHostFile(fwtest::UserPath(std::string("trash/enhancement-icons/") + name)), name);
    }
    TearDownBitmaps();
}

TEST_F(EnhancementListTest, OutsideDeveloperModeOnlyCloseAndBackAct) {
    Catalogue(Node("A", "BODY", ""));
    HostWrite("documents/devdata/enhancements/icons/OLD.png", "x");
    VQI_SetDeveloperMode(false);
    Push(&list);
    for (const char* tool : {"CalculateMedalRequirements", "GenerateMissingIcons", "GenerateHTML", "GenerateTemplate",
                             "DeleteUnreferencedIcons"})
        Click(tool);
    // Each check stands for a tool: no page was generated, no catalogue was written, and the
    // unused icon was not moved.
    EXPECT_FALSE(HostFileExists("documents/devout/enhancements.html"));
    EXPECT_FALSE(HostFileExists("documents/devdata/enhancements/enhancements.xml"));
    EXPECT_TRUE(HostFileExists("documents/devdata/enhancements/icons/OLD.png"));
    EXPECT_FALSE(list.leaving);
    list.OnBackAction(0);
    EXPECT_TRUE(list.leaving);
    Pop(&list);
    pushed_.clear();
    Push(&list);
    Click("Close");
    EXPECT_TRUE(list.leaving);
    // The same click in developer mode writes the page.
    VQI_SetDeveloperMode(true);
    // The mode is read at the click and not when the list opens: this list was opened outside
    // developer mode, and its tool works as soon as the mode is on.
    Click("GenerateHTML");
    EXPECT_TRUE(HostFileExists("documents/devout/enhancements.html"));
}

}  // namespace
