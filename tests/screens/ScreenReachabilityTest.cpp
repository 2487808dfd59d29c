// Every screen the game registers is either reachable by a player from the main menu or listed as a
// developer's screen with the way to open it. The walk starts at the main menu, clicks each visible
// button (and checkbox) of each screen it reaches, as a player would, and follows what the click
// pushes onto the stack and the timeline events it starts (an event shows its screens and goes on to
// the next event of data/base/timeline.xml).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "core/EngineFlags.h"
#include "editor/ScreenStageEditor.h"
#include "screens/GameScreenServices.h"
#include "script/LuaManager.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

// Screens no player button leads to, each with the way a developer opens it.
struct DeveloperScreen {
    const char* name;
    const char* how;
};
const DeveloperScreen kDeveloperScreens[] = {
    {"Developer", "kvorn --developer: the hub's System tab, \"Developer\" (among the cheats)"},
    {"KvornEnhancementList", "kvorn --developer: the Developer screen's enhancement list"},
    {"KvornEditMissionDetails", "the stage editor's mission details (Stage panel)"},
    {"KvornSidearm", "in no timeline event: the developer timeline browser plays the cut-scene by name"},
    {"KvornInterval3", "in no timeline event: the developer timeline browser plays the cut-scene by name"},
    {"StageEditor", "Mods > Modding tools > Stage editor (feature STAGE_EDITOR)"},
    {"StageEditorEditPath", "the stage editor, editing a path"},
    {"StageEditorNewStage", "the stage editor, New stage"},
    {"StageEditorResizeStage", "the stage editor, Resize stage"},
    {"StageEditorSelectStageObject", "the stage editor, choosing an object"},
    {"StageEditorSetPosition", "the stage editor, Set position"},
    {"StageEditorEditKeyValues", "the stage editor, an object's key values"},
    {"StageEditorEditKeyValuesSub", "the stage editor, a key value's list"},
    {"EngineSettings", "kvorn --developer: in a mission, the stage's developer button \"EngineSettings\""},
    {"EditorStageObjectSelectionFilters", "the stage editor, selection filters"},
    {"EditorValueSelector", "the stage editor, choosing a value"},
    {"FilePicker", "the stage editor, Open / Save as"},
    {"ColorPicker", "the stage editor and effect editor, a colour value"},
    {"ModelViewer", "the stage editor's Tools tab, Model viewer"},
    {"ParticleEffectEditor", "the stage editor's Tools tab, Effect editor"},
};

// What the game's code pushes without a button of the screen before it (a mission's end, a loaded
// stage, a mini-game found in a collectible, a feature only a phone shows): each is named with the file
// that pushes it, which the walk checks still names it.
struct CodePush {
    const char* from;
    const char* to;
    const char* file;  // under the source folder; holds "to" in quotes
    const char* when;
};
const CodePush kCodePushes[] = {
    {"LoadingStage", "Stage", "game/screens/ScreenLoadingStage.cpp", "the mission's stage has loaded"},
    {"Stage", "GamePopMenu", "game/framework/CindervaleListenerHooks.cpp", "Escape or the pause key in a mission"},
    {"Stage", "KvornMissionOver", "game/missions/MissionTargets.cpp", "the mission is won or lost"},
    {"GamePopMenu", "Kvornbox", "game/screens/ScreenGamePopMenu.cpp", "the pause menu's music player"},
    {"KvornMetagame", "KvornMissionDetails", "game/screens/MetagameTab.cpp", "a mission of the list or the map"},
    {"KvornMetagame", "KvornSelectSpecial", "game/screens/MetagameTabWeapons.cpp",
     "the Weapons tab's special (once abilities are researched)"},
    {"KvornMetagame", "KvornUpgradeFiremode", "game/screens/MetagameTabWeapons.cpp", "a fire mode's upgrade"},
    {"KvornMetagame", "KvornLoadouts", "game/screens/KvornMetagame.cpp", "the loadout buttons (phones)"},
    {"KvornMetagame", "KvornSelectEnhancementsGridWeaponMods", "game/missions/KvornGameHelpers.cpp",
     "the Weapons tab's weapon mods (once researched)"},
    {"KvornMetagame", "KvornSelectEnhancementsGridAbilityMods", "game/screens/KvornSelectEnhancementsGrid.cpp",
     "the special's ability mods (once researched)"},
    {"KvornSelectSpecial", "KvornUpgradeSpecial", "game/screens/KvornSelectSpecial.cpp", "the special's upgrade"},
    {"MainMenu", "Announcement", "game/screens/ScreenMainMenu.cpp", "a new announcement on entering"},
    {"MainMenu", "Mods", "game/screens/ScreenMainMenu.cpp", "the Mods button (feature MODS)"},
    {"MainMenu", "OstrelNews", "game/framework/NewsFetcher.cpp", "news arrive (where the product has news)"},
    {"MainMenu", "ExitConfirmation", "game/screens/ScreenMainMenu.cpp", "Escape or the window's close button"},
    {"KvornMissionOver", "KvornSecretLevels", "game/missions/MissionTargets.cpp", "a secret level found"},
    {"KvornMissionOver", "KvornOutroGood", "game/screens/KvornMissionOver.cpp", "the last story mission won well"},
    {"KvornMissionOver", "KvornRating", "game/screens/MetagameTab.cpp", "the rating request after missions"},
    {"KvornCollectibles", "KvornCollectibleInfo", "game/missions/CollectibleCatalogue.cpp", "a collectible's tile"},
    {"KvornCollectibleInfo", "Gembine", "game/screens/KvornCollectibleInfo.cpp", "the gem collectible's Play"},
    {"KvornCollectibleInfo", "KvornSinEraser", "game/screens/KvornCollectibleInfo.cpp", "the sin eraser's Use"},
    {"Gembine", "MiniGameOptions", "game/screens/ScreenGembine.cpp", "the mini-game's options"},
    {"DisplayOptions", "KeepDisplaySettings", "game/screens/ScreenDisplayOptions.cpp", "a new display mode"},
    {"Mods", "CreateMod", "game/screens/ModScreens.cpp", "Create a mod"},
    {"Mods", "PublishMod", "game/screens/ModScreens.cpp", "a mod's Publish"},
    {"PublishMod", "PublishingMod", "game/screens/ModScreens.cpp", "Upload"},
    {"Mods", "ApplyingMods", "game/screens/ModScreens.cpp", "a changed mod list"},
};

// Story events the mission-over screen starts by the mission's "next" event of kvorn/missions.xml.
const char* const kStoryEvents[] = {"KvornStoryAct2", "KvornStoryAct3", "KvornOutro"};

// A timeline event: the screens it shows and the event that follows it.
struct TimelineEvent {
    std::vector<std::string> screens;
    std::string next;
};

std::map<std::string, TimelineEvent> ReadTimeline() {
    std::ifstream in(std::string(VQ_TEST_DATA_BASE) + "/timeline.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::map<std::string, TimelineEvent> events;
    const std::regex node("<node ([^>]*)/>");
    const std::regex attribute("([a-z_]+)=\"([^\"]*)\"");
    std::string previous;  // the event before, when it goes on to this one
    for (std::sregex_iterator it(xml.begin(), xml.end(), node), end; it != end; ++it) {
        std::map<std::string, std::string> a;
        const std::string body = (*it)[1];
        for (std::sregex_iterator at(body.begin(), body.end(), attribute); at != end; ++at) a[(*at)[1]] = (*at)[2];
        const std::string id = a["id"];
        TimelineEvent& event = events[id];
        std::stringstream list(a["screens"]);
        for (std::string screen; std::getline(list, screen, ',');)
            if (!screen.empty()) event.screens.push_back(screen);
        if (!previous.empty()) events[previous].next = id;
        // A jump goes to its event; any other event that ends goes on to the next node.
        if (a["type"] == "JUMP") event.next = a["event"];
        previous = a["type"] == "JUMP" ? std::string() : id;
    }
    return events;
}

class ScreenReachability : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        // The whole data folder with its start-up script (the screens the scripts make).
        const std::string copy = "cp -r '" VQ_TEST_DATA_BASE "/.' '" + res_ + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        services_.product_features.insert("NEWS");
        // The features of the shipped Linux program (data/prog.xml's variant LINUX): the mods button,
        // the stage editor, achievements and leaderboards.
        std::ifstream in(std::string(VQ_TEST_DATA_BASE) + "/../prog.xml");
        std::stringstream text;
        text << in.rdbuf();
        std::smatch found;
        const std::string xml = text.str();
        ASSERT_TRUE(std::regex_search(xml, found, std::regex("<node id=\"LINUX\"[^>]*features=\"([^\"]*)\"")));
        features_ = found[1];
        VQI_SetFeatureText(VQ_FEATURES_VARIANT, features_.c_str());
        std::stringstream list(features_);
        for (std::string feature; std::getline(list, feature, ',');) services_.product_features.insert(feature);
        ScreenManager::Init(1280, 720);
    }
    void TearDown() override {
        VQI_SetFeatureText(VQ_FEATURES_VARIANT, nullptr);
        GameScreensTest::TearDown();
    }
    std::string features_;

    void ClearStack() {
        ScreenManagerData& m = ScreenManager::Data();
        for (int i = 0; i < 40 && m.stack.Count() > 0; ++i) {
            for (int j = m.stack.Count() - 1; j >= 0; --j) ScreenManager::PopScreen(m.stack[j], false);
            ScreenManager::Update(0.1f);
        }
    }

    void Enter(Screen* screen) {
        ClearStack();
        ScreenManager::PushScreen(screen, 0);
        RunUntilEntered(screen);
        for (int i = 0; i < 10; ++i) ScreenManager::Update(0.1f);
        // What it pushed on entering (a message of the day, a new item's popup) is closed, as a
        // player closes it: the screen's own buttons take clicks only on top.
        ScreenManagerData& m = ScreenManager::Data();
        for (int i = 0; i < 40 && ScreenManager::PeekScreen(0) != screen && m.stack.Count() > 0; ++i) {
            for (int j = m.stack.Count() - 1; j >= 0 && m.stack[j] != screen; --j)
                ScreenManager::PopScreen(m.stack[j], false);
            ScreenManager::Update(0.1f);
        }
        RunUntilEntered(screen);
    }
};

TEST_F(ScreenReachability, EveryPlayerScreenIsReachableFromTheMainMenu) {
    RegisterGameScreens();
    RegisterEditorScreens();
    std::set<std::string> registered;
    for (int i = 0; Screen* s = Screen::GetScreenByIndex(i); ++i) {
        Screen::Preload(s);
        registered.insert(s->GetName());
    }
    ASSERT_TRUE(registered.count("MainMenu"));
    const std::map<std::string, TimelineEvent> timeline = ReadTimeline();
    // The game starts on its loading screen, which goes on to the main menu.
    std::set<std::string> reached = {"MainMenu", "Loading"};
    std::map<std::string, std::string> via;  // how each screen was reached
    std::deque<std::string> queue = {"MainMenu"};
    auto reach = [&](const std::string& name, const std::string& how) {
        if (name.empty() || reached.count(name)) return;
        reached.insert(name);
        via[name] = how;
        queue.push_back(name);
    };
    // Every screen an event shows, and those of the events that follow it.
    auto reach_event = [&](std::string id, const std::string& how) {
        std::set<std::string> seen;
        while (!id.empty() && timeline.count(id) && seen.insert(id).second) {
            for (const std::string& screen : timeline.at(id).screens) reach(screen, how + ", event " + id);
            id = timeline.at(id).next;
        }
    };
    while (!queue.empty()) {
        const std::string name = queue.front();
        queue.pop_front();
        for (const CodePush& push : kCodePushes)
            if (name == push.from) reach(push.to, name + " > (code) " + push.when);
        if (name == "KvornMissionOver")
            for (const char* event : kStoryEvents) reach_event(event, name + " > (code) the story's next event");
        Screen* screen = Screen::FindScreen(name.c_str());
        if (!screen || !screen->ui_set) continue;
        Enter(screen);
        // The buttons of each view the screen shows (the hub's four tabs).
        std::vector<std::pair<std::string, std::string>> buttons;  // tab (or ""), button
        std::vector<std::string> views = {""};
        if (name == "KvornMetagame") views = {"System", "Missions", "Cyberware", "Weapons"};
        for (const std::string& view : views) {
            if (!view.empty()) {
                screen->OnScreenMessage(nullptr, "SelectTab", view.c_str());
                for (int i = 0; i < 20; ++i) ScreenManager::Update(0.1f);
            }
            for (int i = 0; i < screen->ui_set->components.Count(); ++i) {
                UIComp* c = screen->ui_set->components[i];
                if ((c->kind == UICOMP_BUTTON || c->kind == UICOMP_CHECKBOX) && c->IsVisibleInChain() &&
                    c->IsActiveInChain() && !(c->fading && c->fading_akey < 0.5f))
                    buttons.push_back({view, c->name.Get()});
            }
        }
        for (const auto& entry : buttons) {
            const std::string& button = entry.second;
            Enter(screen);
            if (!entry.first.empty()) {
                screen->OnScreenMessage(nullptr, "SelectTab", entry.first.c_str());
                for (int i = 0; i < 20; ++i) ScreenManager::Update(0.1f);
            }
            UIComp* c = screen->GetComp(button.c_str());
            if (!c || !c->IsVisibleInChain()) continue;
            const size_t before = services_.calls.size();
            // The click's handlers, as the screen manager runs them for a click on the top screen (a
            // popup the screen put over itself does not stop the walk).
            UISet* set = c->ui_set;
            if (set && set->Has(UISet::ON_CLICK))
                LuaManager::CallFunctionWithString(set->lua_state, "OnClick", c->name.Get());
            c->OnClick();
            screen->OnClick(c, 0);
            for (int i = 0; i < 10; ++i) ScreenManager::Update(0.1f);
            const std::string how = name + " > " + button;
            ScreenManagerData& m = ScreenManager::Data();
            for (int i = 0; i < m.stack.Count(); ++i) reach(m.stack[i]->GetName(), how);
            for (size_t i = before; i < services_.calls.size(); ++i) {
                const std::string& call = services_.calls[i];
                if (call.rfind("Push ", 0) == 0) reach(call.substr(5, call.find(' ', 5) - 5), how);
                if (call.rfind("StartEvent ", 0) == 0) reach_event(call.substr(11, call.find(' ', 11) - 11), how);
            }
        }
    }
    ClearStack();
    for (const CodePush& push : kCodePushes) {
        std::ifstream source(std::string(VQ_SOURCE_DIR) + "/" + push.file);
        std::stringstream code;
        code << source.rdbuf();
        EXPECT_NE(code.str().find(std::string("\"") + push.to + "\""), std::string::npos)
            << push.file << " no longer names " << push.to << " (" << push.from << ": " << push.when << ")";
    }
    {
        std::ifstream missions(std::string(VQ_TEST_DATA_BASE) + "/kvorn/missions.xml");
        std::stringstream text;
        text << missions.rdbuf();
        for (const char* event : kStoryEvents)
            EXPECT_NE(text.str().find(event), std::string::npos) << "kvorn/missions.xml no longer starts " << event;
    }
    std::set<std::string> developer;
    for (const DeveloperScreen& d : kDeveloperScreens)
        if (d.name[0]) developer.insert(d.name);
    std::vector<std::string> unreachable, listed_but_reachable;
    for (const std::string& name : registered) {
        if (reached.count(name) && developer.count(name)) listed_but_reachable.push_back(name + " (" + via[name] + ")");
        if (!reached.count(name) && !developer.count(name)) unreachable.push_back(name);
    }
    std::string paths;
    for (const auto& entry : via) paths += "  " + entry.first + ": " + entry.second + "\n";
    printf("Reached from the main menu:\n%s", paths.c_str());
    EXPECT_TRUE(unreachable.empty()) << "registered screens no player reaches from the main menu and not listed as "
                                        "developer screens: "
                                     << ::testing::PrintToString(unreachable);
    EXPECT_TRUE(listed_but_reachable.empty())
        << "listed as developer screens but a player reaches them: " << ::testing::PrintToString(listed_but_reachable);
    for (const std::string& name : developer) EXPECT_TRUE(registered.count(name)) << name << " is not registered";
    ScreenManager::Shutdown();
    for (int i = 0; Screen* s = Screen::GetScreenByIndex(i); ++i) {
        delete s->ui_set;
        s->ui_set = nullptr;
        s->preloaded = false;  // the next test preloads them again on its own Lua
    }
}

}  // namespace
