// The Missions tab on the hub's shipped layout and acts: which act buttons show, locked or playable,
// as their events are seen; the list scrolls to the remembered mission, the slider follows the list
// and moves it; a highlighted mission's dot is brought to the middle of the map.
#include <math.h>

#include <regex>
#include <sys/stat.h>

#include <string>

#include "../framework/FrameworkTestSupport.h"
#include "../missions/MissionsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "MetagameTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "screens/MetagameServices.h"
#include "screens/MetagameTab.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompTouchField.h"
#include "ui/fx/UIFXLibrary.h"

namespace {

const char* const kLayout = "ui/KvornMetagame.lua";

class MissionsTabLayoutTest : public MetagameTest {
protected:
    void SetUp() override {
        MetagameTest::SetUp();
        mtest::CopyShipped("kvorn/acts.xml");
        mtest::CopyShipped(kLayout);
        ScreenManager::Init(1280, 720);
        screen = new Screen();
        screen->SetName("KvornMetagameLayout");
        ScreenManager::GetUISetForScreen((folder_ + "/" + kLayout).c_str(), screen);
        ASSERT_NE(screen->GetComp("Tab_Missions"), nullptr);
        tab = new MetagameTabMissions("Missions", screen, screen->GetComp("Tab_Missions"), nullptr);
    }
    void TearDown() override {
        delete tab;
        ScreenManager::PopAllScreens();
        ScreenManager::Data().stack.Clear();
        delete screen;
        ScreenManager::FlushPendingDeletes();
        ScreenManager::Shutdown();
        MetagameTest::TearDown();
    }
    UICompTouchField* Field(const char* name) {
        UIComp* c = screen->GetComp(name);
        return c && c->kind == UICOMP_TOUCHFIELD ? static_cast<UICompTouchField*>(c) : nullptr;
    }
    // Runs the touch fields' animations to their end.
    void Settle() {
        for (const char* name : {"TF_MissionList", "TF_map"})
            if (UICompTouchField* field = Field(name))
                for (int i = 0; i < 60; ++i) field->Update(1.0f / 30.0f);
    }
    // n open missions with three of the map's dots (far apart) on the first three.
    void OpenMissions(int n) {
        const char* const dots[] = {"m01", "m02", "m05"};
        std::string nodes;
        for (int i = 0; i < n; ++i) {
            nodes += "<node id=\"stages/n" + std::to_string(i) + ".xml\" name=\"N" + std::to_string(i) +
                     "\" medal_requirement=\"0\" medals_0=\"SWIFT=60\"" +
                     (i < 3 ? std::string(" map_dot_id=\"") + dots[i] + "\"" : std::string()) + " />";
            if (i + 1 < n)
                Meta().SetMedalEarned(("stages/n" + std::to_string(i) + ".xml").c_str(), "SWIFT=60", 0, true);
        }
        WriteMissions(nodes);
    }

    Screen* screen = nullptr;
    MetagameTabMissions* tab = nullptr;
};

TEST_F(MissionsTabLayoutTest, TheLayoutHoldsTheListInItsFieldTheMapInItsFieldTheSliderAndEightActSlots) {
    struct Row {
        const char* name;
        int kind;
    } rows[] = {{"TF_MissionList", UICOMP_TOUCHFIELD}, {"TF_map", UICOMP_TOUCHFIELD}, {"SliderMissions", UICOMP_SLIDER},
                {"ActTitleEpilogue", UICOMP_TEXTBOX},  {"MissionMapFrame", 0},        {"Map_MAIN", 0}};
    for (const Row& row : rows) {
        UIComp* c = screen->GetComp(row.name);
        ASSERT_NE(c, nullptr) << row.name;
        if (row.kind) {
            EXPECT_EQ(c->kind, row.kind) << row.name;
        }
    }
    for (int i = 0; i < 8; ++i) {
        UIComp* slot = screen->GetComp(("ActSlot_" + std::to_string(i)).c_str());
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->kind, UICOMP_BUTTON);
        UIComp* button = screen->GetComp(("Mission_" + std::to_string(i)).c_str());
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->parent, Field("TF_MissionList")) << i;
    }
    EXPECT_EQ(screen->GetComp("Map_MAIN")->parent, Field("TF_map"));
    // Every map dot the shipped catalogue names for a mission the hub offers (not tagged HIDDEN) is on
    // the map.
    std::string catalogue;
#ifdef VQ_SOURCE_DIR
    catalogue = fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/data/base/kvorn/missions.xml");
#endif
    int dots = 0;
    const std::regex node("<node [^>]*/>"), dot_id("map_dot_id=\"([^\"]+)\""), hidden("tags=\"[^\"]*HIDDEN");
    for (std::sregex_iterator it(catalogue.begin(), catalogue.end(), node), end; it != end; ++it) {
        const std::string text = it->str();
        std::smatch id;
        if (std::regex_search(text, hidden) || !std::regex_search(text, id, dot_id)) continue;
        ++dots;
        const std::string dot = "MissionPos_" + id[1].str();
        UIComp* comp = screen->GetComp(dot.c_str());
        ASSERT_NE(comp, nullptr) << dot;
        EXPECT_EQ(comp->parent, screen->GetComp("Map_MAIN")) << dot;
    }
    EXPECT_GE(dots, 6);
}

TEST_F(MissionsTabLayoutTest, ActsShowPlayableLockedOrNotAtAllAsTheirEventsAreSeen) {
    OpenMissions(1);
    Meta().SetMedalEarned("stages/n0.xml", "SWIFT=60", 0, true);
    const std::string play = " |img src='ui/gfx/icon-play.png'|", lock = "|img src='ui/gfx/lock.png'|";
    struct Row {
        const char* seen;  // events shown, comma-separated
        bool hidden_listed;
        std::string text[5];  // empty: the slot is hidden
        bool epilogue_title;
    } rows[] = {
        {"", false, {lock, lock, lock, lock, ""}, false},
        {"TutorialMission", false, {"Prologue" + play, lock, lock, lock, ""}, false},
        {"TutorialMission,KvornStoryAfterFirstLevel",
         false,
         {"Prologue" + play, "Act 1: The Gate" + play, lock, lock, ""},
         false},
        {"TutorialMission,KvornStoryAfterFirstLevel,KvornStoryAct2,KvornStoryAct3",
         false,
         {"Prologue" + play, "Act 1: The Gate" + play, "Act 2: The Old Town" + play, "Act 3: The Foundry" + play, ""},
         false},
        {"KvornOutro", false, {lock, lock, lock, lock, "Epilogue" + play}, true},
        {"",
         true,
         {"Prologue" + play, "Act 1: The Gate" + play, "Act 2: The Old Town" + play, "Act 3: The Foundry" + play,
          "Epilogue" + play},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "seen '" << row.seen << "'" << (row.hidden_listed ? " listing hidden" : ""));
        for (const char* event :
             {"TutorialMission", "KvornStoryAfterFirstLevel", "KvornStoryAct2", "KvornStoryAct3", "KvornOutro"})
            Meta().SetEventShown(event, strstr(row.seen, event) != nullptr);
        tab->list_hidden_missions = row.hidden_listed;
        tab->SelectMap("MAIN");
        tab->UpdateMissions();
        for (int i = 0; i < 8; ++i) {
            UIComp* slot = screen->GetComp(("ActSlot_" + std::to_string(i)).c_str());
            const std::string want = i < 5 ? row.text[i] : "";
            EXPECT_EQ(slot->visible, !want.empty()) << "slot " << i;
            if (!want.empty()) {
                EXPECT_EQ(std::string(ScreenManager::GetCompText(slot).Get()), want) << "slot " << i;
            }
        }
        EXPECT_EQ(screen->GetComp("ActTitleEpilogue")->visible, row.epilogue_title);
    }
    // A playable act remembers its mission and plays its event; a locked one does nothing.
    Meta().SetEventShown("KvornStoryAfterFirstLevel", true);
    Meta().SetEventShown("KvornOutro", false);
    tab->list_hidden_missions = false;
    tab->UpdateMissions();
    Clear();
    tab->OnClick(screen->GetComp("ActSlot_4"));
    EXPECT_TRUE(metatest::Lines().empty());
    tab->OnClick(screen->GetComp("ActSlot_1"));
    EXPECT_EQ(metatest::Count("SwitchScreen KvornStoryAfterFirstLevel"), 1)
        << testing::PrintToString(metatest::Lines());
}

TEST_F(MissionsTabLayoutTest, TheListScrollsToTheRememberedMissionAndTheSliderFollowsAndMovesIt) {
    OpenMissions(8);
    UICompTouchField* list = Field("TF_MissionList");
    UIComp* slider = screen->GetComp("SliderMissions");
    const float range = list->content_height - list->view_height;
    ASSERT_GT(range, 0.0f) << "the layout's list holds more than it shows";
    struct Row {
        int remembered;
        float scroll;  // expected list scroll once settled
    } rows[] = {
        {0, 0.0f},
        {7, range},                  // the last button: the list's end
        {4, 77.0f * 4.5f - 154.0f},  // centred: its middle (38.5 + 77 x 4) in the view's middle
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.remembered);
        list->SetScrollY(0.0f);
        Metagame::RememberedMissionId() = "stages/n" + std::to_string(row.remembered) + ".xml";
        tab->SelectMap("MAIN");
        tab->UpdateMissions();
        Settle();
        EXPECT_NEAR(list->GetScrollY(), row.scroll, 1.0f);
        tab->OnUpdate(0.0f);
        EXPECT_NEAR(ScreenManager::GetSliderValue(slider), row.scroll / range, 0.01f);
    }
    // The slider moved by hand scrolls the list along.
    for (float value : {0.0f, 0.25f, 1.0f}) {
        ScreenManager::SetSliderValue(slider, value);
        tab->OnClick(slider);
        Settle();
        EXPECT_NEAR(list->GetScrollY(), value * range, 1.0f) << value;
    }
}

TEST_F(MissionsTabLayoutTest, AHighlightedMissionsDotComesToTheMiddleOfTheMapAsFarAsTheMapGoes) {
    OpenMissions(3);
    tab->SelectMap("MAIN");
    UICompTouchField* map = Field("TF_map");
    float left = 0, top = 0;
    map->GetTopLeft(&left, &top);
    const float middle[2] = {left + map->view_width / 2, top + map->view_height / 2};
    // The dots at (0.14, 0.78), (0.45, 0.5) and (0.88, 0.22) of the 760 x 560 map in a 580 x 440 view.
    struct Row {
        int index;
        float scroll[2];
        bool centred;
    } rows[] = {
        {1, {0.45f * 760 - 290, 0.5f * 560 - 220}, true},
        {2, {180, 0}, false},  // clamped at the map's right and top
        {0, {0, 120}, false},  // clamped at its left and bottom
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        tab->HighlightMission(-1, false);
        tab->HighlightMission(row.index, true);
        Settle();
        EXPECT_NEAR(map->GetScrollX(), row.scroll[0], 1.0f);
        EXPECT_NEAR(map->GetScrollY(), row.scroll[1], 1.0f);
        if (row.centred) {
            float x = 0, y = 0;
            tab->entries[row.index].marker->GetAbsolutePosition(&x, &y);
            EXPECT_NEAR(x, middle[0], 1.0f);
            EXPECT_NEAR(y, middle[1], 1.0f);
        }
    }
}

// A broken catalogue or acts file (tests/fixtures/catalogue) still gives a hub: the tab lists what it
// can, the act that names no screen is reported once however often the tab is shown, and it stays
// locked, as its event is never shown.
TEST_F(MissionsTabLayoutTest, ABrokenCatalogueOrActStillGivesTheMissionsTab) {
    const std::string fixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/catalogue/";
    Screen known;
    known.SetName("KnownEvent");  // the act that opens it is sound
    struct Case {
        const char* fixture;
        const char* file;
        size_t listed;  // missions in the list
    } cases[] = {
        {"missions-missing-stage.xml", "kvorn/missions.xml", 2}, {"missions-duplicate-id.xml", "kvorn/missions.xml", 1},
        {"missions-unknown-medal.xml", "kvorn/missions.xml", 1}, {"missions-huge-medal.xml", "kvorn/missions.xml", 1},
        {"acts-missing-screen.xml", "kvorn/acts.xml", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        WriteFile("kvorn/missions.xml", fwtest::ReadHostFile(fixtures + "missions-clean.xml"));
        WriteFile("kvorn/acts.xml", fwtest::ReadHostFile(fixtures + "acts-missing-screen.xml"));
        WriteFile(c.file, fwtest::ReadHostFile(fixtures + c.fixture));
        delete tab;
        tab = new MetagameTabMissions("Missions", screen, screen->GetComp("Tab_Missions"), nullptr);
        luatest::LogMark();
        for (int shown = 0; shown < 3; ++shown) {
            tab->SelectMap("MAIN");
            tab->UpdateMissions();
        }
        EXPECT_EQ(tab->entries.size(), c.listed);
        EXPECT_EQ(luatest::LogCount("Act 'ACT_1' of kvorn/acts.xml names the screen 'NoSuchScreen'"), 1);
        EXPECT_EQ(luatest::LogCount("Act 'PROLOGUE'"), 0);
        EXPECT_FALSE(screen->GetComp("ActSlot_1")->visible &&
                     std::string(ScreenManager::GetCompText(screen->GetComp("ActSlot_1")).Get()).find("icon-play") !=
                         std::string::npos)
            << "the act naming no screen is offered";
    }
}

// A medal earned since the list was last seen is acknowledged as its row is drawn, with a burst
// in the tab's emitter at the medal.
TEST_F(MissionsTabLayoutTest, AMedalAcknowledgedInTheListBurstsInTheTabsEmitter) {
    UIFXLibrary::Init();
    // The effect is named without a folder, as the game names it: found through the search paths.
    nString docs;
    ASSERT_TRUE(VQFileSystem::GetHostPath("docs://fxs", &docs));
    mkdir(docs.Get(), 0700);
    fwtest::WriteHostFile(
        std::string(docs.Get()) + "/mission-map-medal-gained.lua",
        fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/data/base/fxs/mission-map-medal-gained.lua"));
    VQ_FileSystem_AddSearchPath("docs://", 1);
    OpenMissions(2);
    Meta().SetMissionAcknowledged("stages/n0.xml", true);
    tab->SelectMap("MAIN");
    tab->UpdateMissions();
    ASSERT_FALSE(tab->entries.empty());
    UIComp* emitter = screen->GetComp("emitter_missions");
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->kind, UICOMP_EMITTER);
    UIParticlePool& pool = static_cast<UICompEmitter*>(emitter)->pool;
    EXPECT_EQ(pool.live_count, 0);
    tab->reveal_timer = 1.0f;
    tab->OnDrawComp(screen->GetComp("Mission_0"));
    EXPECT_TRUE(Meta().IsMedalAcknowledged("stages/n0.xml", "SWIFT=60", 0));
    EXPECT_GT(pool.live_count, 0) << "the burst is spawned in emitter_missions";
    VQ_FileSystem_RemoveSearchPath("docs://");
    UIFXLibrary::Shutdown();
}

}  // namespace
