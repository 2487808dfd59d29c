// The Missions tab: which missions are listed and locked (medals, the chain, hidden ones, missing
// and broken requirements), what a click on a list button answers, and maps with no, many or only
// hidden missions.
#include <string>

#include "MetagameTestSupport.h"
#include "screens/MetagameTab.h"
#include "ui/components/UIComp.h"

namespace {

using metatest::Count;

// Each test writes its own catalogue, sets medals and then reads the tab's entries or the lines
// that its clicks record. The entries are built by SelectMap, so a medal or feature changed
// afterwards shows only once the map is selected again. The tab gets no screen here, only a bare
// panel, so nothing depends on a layout.
class MissionsTabTest : public MetagameTest {
protected:
    // The entries of the map MAIN with this many medals earned on an unlisted mission.
    const std::vector<MissionEntry>& Build(int medals) {
        // The store is emptied first, so anything a test completes before calling Build is lost.
        // Medals go three to a mission: four of them are A, B and C on bank0 and A on bank1.
        Meta().ClearAllMedals();
        const char* keys[] = {"A", "B", "C"};
        for (int i = 0; i < medals; ++i)
            Meta().SetMedalEarned(("stages/bank" + std::to_string(i / 3) + ".xml").c_str(), keys[i % 3], 0, true);
        tab.SelectMap("MAIN");
        return tab.entries;
    }
    void Complete(const char* mission) { Meta().SetMedalEarned(mission, "SWIFT=60", 0, true); }
    // The number counts the listed entries, not the nodes of the file: with a hidden tutorial
    // first in the file, button 0 still opens m1.
    UIComp* Button(int n) { return MakeComp(("Mission_" + std::to_string(n)).c_str(), panel); }

    // Declared before the tab, as members are initialised in the order of declaration and the
    // tab's constructor takes the panel.
    UIComp* panel = MakeComp("Tab_Missions");
    MetagameTabMissions tab{"Missions", nullptr, panel, nullptr};
};

// The hidden mission stands between m1 and m2, with HIDDEN as the second of its tags. m3 has no
// medal_requirement, which the tab reads as 999.
const char* const kChain =
    "<node id=\"stages/m1.xml\" name=\"One\" medal_requirement=\"2\" medals_0=\"SWIFT=60\" />"
    "<node id=\"stages/h.xml\" name=\"Hidden\" tags=\"X, HIDDEN\" medal_requirement=\"0\" medals_0=\"SWIFT=60\" />"
    "<node id=\"stages/m2.xml\" name=\"Two\" medal_requirement=\"0\" medals_0=\"SWIFT=60\" />"
    "<node id=\"stages/m3.xml\" name=\"Three\" medals_0=\"SWIFT=60\" />";

TEST_F(MissionsTabTest, TheFirstIsLockedByMedalsTheRestByTheChainThroughHiddenOnes) {
    WriteMissions(kChain);
    // m2 is always completed (one medal); the bank holds medals of unlisted missions.
    struct Row {
        // The total is this number plus one for m2 and one for m1 when it is done: 997 + 1 + 1
        // gives the 999 that m3 needs, 996 falls one short.
        int bank;
        bool m1_done;
        bool locked[3];  // m1, m2, m3 (the hidden one is not listed)
    } rows[] = {
        {0, false, {true, true, true}},      // 1 medal: short of m1's two
        {1, false, {false, true, true}},     // m1 open; m2 waits for m1 whatever its requirement
        {0, true, {false, false, true}},     // the hidden mission does not break the chain
        {996, true, {false, false, true}},   // 998 medals: m3 without requirement needs 999
        {997, true, {false, false, false}},  // 999
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bank << (row.m1_done ? " m1 done" : ""));
        // Medals are only ever added below, so without this a row would start with the bank of the
        // row before it.
        Meta().ClearAllMedals();
        // This counts twice: as a medal towards the totals and as the completed mission that opens
        // m2. In the third row m1 and m2 alone make the two medals that m1 asks for.
        if (row.m1_done) Complete("stages/m1.xml");
        const char* keys[] = {"A", "B", "C"};
        for (int i = 0; i < row.bank; ++i)
            Meta().SetMedalEarned(("stages/bank" + std::to_string(i / 3) + ".xml").c_str(), keys[i % 3], 0, true);
        Complete("stages/m2.xml");
        tab.SelectMap("MAIN");
        ASSERT_EQ(tab.entries.size(), 3u);
        EXPECT_EQ(tab.entries[0].id, "stages/m1.xml");
        EXPECT_EQ(tab.entries[1].id, "stages/m2.xml");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tab.entries[i].locked, row.locked[i]) << "entry " << i;
        EXPECT_EQ(tab.entries[2].medal_requirement, 999);
    }
}

TEST_F(MissionsTabTest, ALockedClickSaysWhyAndAnOpenOneOpensItsOwnMissionPastHiddenNodes) {
    WriteMissions(
        "<node id=\"stages/tutorial.xml\" name=\"Tutorial\" tags=\"HIDDEN\" medals_0=\"SWIFT=60\" />"
        "<node id=\"stages/m1.xml\" name=\"One\" medal_requirement=\"0\" medals_0=\"SWIFT=60\" />"
        "<node id=\"stages/m2.xml\" name=\"Two\" medal_requirement=\"5\" medals_0=\"SWIFT=60\" />");
    // The same button gives two different reasons. With 0 medals the requirement of 5 is not met;
    // with 6 it is, but they were all earned on bank missions, so m1 is still not completed and
    // the chain holds m2 back.
    struct Row {
        int medals;
        int button;
        const char* line;
    } rows[] = {
        {0, 0, "Message KvornMissionDetails MissionId=stages/m1.xml"},
        {0, 1, "Popup Locked | Earn more medals to access this mission."},
        {6, 1, "Popup Locked | Complete the previous mission to access this mission."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Build(row.medals);
        Clear();
        tab.OnClick(Button(row.button));
        EXPECT_EQ(Count(row.line), 1);
    }
    Build(0);
    Clear();
    // Compares the whole record, so the order counts too: the details screen is told the mission
    // and the map before it is pushed.
    tab.OnClick(Button(0));
    EXPECT_EQ(metatest::Lines(),
              (std::vector<std::string>{"Message KvornMissionDetails MissionId=stages/m1.xml",
                                        "Message KvornMissionDetails MapId=MAIN", "PushScreen KvornMissionDetails 0"}));
}

TEST_F(MissionsTabTest, BrokenMapsListWhatTheyCanWithoutCrashing) {
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "<node id=\"stages/n" + std::to_string(i) + ".xml\" medal_requirement=\"0\" medals_0=\"SWIFT\" />";
    struct Row {
        std::string nodes;
        size_t entries;
        // Compared only when the row lists an entry. Negative and unreadable requirements come out
        // as 0, while 1e9 is read as a full number.
        int first_requirement;
    } rows[] = {
        {"", 0, 0},
        {many, 500, 0},
        {"<node id=\"stages/a.xml\" tags=\"HIDDEN\" /><node id=\"stages/b.xml\" tags=\"HIDDEN;\" />", 0, 0},
        {"<node id=\"stages/a.xml\" medal_requirement=\"-1\" />", 1, 0},
        {"<node id=\"stages/a.xml\" medal_requirement=\"1e9\" />", 1, 1000000000},
        {"<node id=\"stages/a.xml\" medal_requirement=\"lots\" medals_0=\",,,,,,\" />", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nodes.substr(0, 80));
        WriteMissions(row.nodes);
        Build(0);
        ASSERT_EQ(tab.entries.size(), row.entries);
        if (row.entries) {
            EXPECT_EQ(tab.entries[0].medal_requirement, row.first_requirement);
        }
        // Indices on both sides of the list's ends: with 500 entries, 499 is the last and 500 the
        // first beyond. Nothing is expected of these clicks except that they return.
        for (int n : {-1, 0, 499, 500, 100000}) tab.OnClick(Button(n));
    }
    // A map the file lacks keeps the entries it had.
    tab.SelectMap("NOWHERE");
    // The last row left one entry, so a list that had been emptied by the unknown map would show 0
    // here.
    EXPECT_EQ(tab.entries.size(), 1u);
}

TEST_F(MissionsTabTest, AThousandClicksInOneFrameOpenTheDetailsAThousandTimesAndNothingElse) {
    WriteMissions("<node id=\"stages/m1.xml\" medal_requirement=\"0\" medals_0=\"SWIFT\" />");
    Build(0);
    Clear();
    UIComp* button = Button(0);
    for (int i = 0; i < 1000; ++i) tab.OnClick(button);
    EXPECT_EQ(Count("PushScreen KvornMissionDetails 0"), 1000);
    // Three lines a click: the mission id, the map id and the push.
    EXPECT_EQ(metatest::Lines().size(), 3000u);
}

TEST_F(MissionsTabTest, MedalRowsShowEarnedDifficultiesAndTheNextEnabledOne) {
    WriteMissions(
        "<node id=\"stages/m1.xml\" medal_requirement=\"0\" medals_0=\"SWIFT=60,UNTOUCHED\" "
        "medals_1=\"SWIFT=60,UNTOUCHED\" />");
    Meta().SetFeatureEnabled("DIFFICULTY_0", true);
    Build(0);
    ASSERT_EQ(tab.entries[0].rows.size(), 1u) << "an empty row for difficulty 0";
    Complete("stages/m1.xml");
    // The rows belong to the entries, so the medal just earned shows only after the map is
    // selected again.
    tab.SelectMap("MAIN");
    // Difficulty 0 now has a medal, but difficulty 1 is not enabled yet, so no second row appears.
    EXPECT_EQ(tab.entries[0].rows.size(), 1u);
    EXPECT_TRUE(tab.entries[0].rows[0].earned[0]);
    // Of the two medals of difficulty 0 only SWIFT=60 was earned, so one is pending.
    EXPECT_EQ(tab.pending_medals, 1);
    Meta().SetFeatureEnabled("DIFFICULTY_1", true);
    tab.SelectMap("MAIN");
    EXPECT_EQ(tab.entries[0].rows.size(), 2u) << "the next difficulty shows, still without medals";
}

}  // namespace
