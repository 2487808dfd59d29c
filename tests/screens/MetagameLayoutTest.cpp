// The hub's layout on the real front end: the first list button stays where players click it, the
// list's field shows four buttons, the map's field fills the right of the hub over a larger map,
// and no component carries a property it does not know; the mission details list their medal goals
// apart and tint the stage preview.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "screens/KvornMetagame.h"
#include "screens/MetagameTab.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompTouchField.h"

namespace {

class MetagameLayoutTest : public GameScreensTest {};

TEST_F(MetagameLayoutTest, TheListAndTheMapSitInTheirFieldsWherePlayersClick) {
    for (const char* file : {"ui/KvornMetagame.lua", "ui/KvornMetagame-events.lua"}) {
        std::ifstream in(std::string(VQ_TEST_DATA_BASE "/") + file);
        std::stringstream text;
        text << in.rdbuf();
        WriteData(file, text.str());
    }
    ScreenManager::Init(1280, 720);
    Screen* screen = ScreenManager::CreateTemplateScreen("MetagameLayout", "ui/KvornMetagame.lua");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Screen::Preload(screen));
    UIComp* list = screen->GetComp("TF_MissionList");
    UIComp* map = screen->GetComp("TF_map");
    ASSERT_TRUE(list && list->kind == UICOMP_TOUCHFIELD);
    ASSERT_TRUE(map && map->kind == UICOMP_TOUCHFIELD);
    UICompTouchField* list_field = static_cast<UICompTouchField*>(list);
    UICompTouchField* map_field = static_cast<UICompTouchField*>(map);
    // The test's window is not the game's 1280 x 720: a point of the game's window is placed by its
    // offset from the Missions panel's centre (640, 388.8 there), scaled with the panel (940 wide).
    UIComp* panel = screen->GetComp("Tab_Missions");
    float centre[2] = {0, 0};
    panel->GetAbsolutePosition(&centre[0], &centre[1]);
    const float k = panel->width / 940.0f;
    ASSERT_GT(k, 0.0f);
    auto gx = [&](float x) { return centre[0] + (x - 640.0f) * k; };
    auto gy = [&](float y) { return centre[1] + (y - 388.8f) * k; };
    // Mission_0 where the list began before it scrolled (the outside check clicks it at 315, 235).
    float x = 0, y = 0;
    screen->GetComp("Mission_0")->GetAbsolutePosition(&x, &y);
    EXPECT_NEAR(x, gx(330.0f), 2.0f);
    EXPECT_NEAR(y, gy(235.0f), 2.0f);
    EXPECT_TRUE(list_field->IsPointInside(gx(315), gy(235)));
    // Four buttons of eight show; the rest come by scrolling.
    EXPECT_GT(list_field->content_height, list_field->view_height);
    for (int i = 0; i < 8; ++i) {
        screen->GetComp(("Mission_" + std::to_string(i)).c_str())->GetAbsolutePosition(&x, &y);
        EXPECT_EQ(list_field->IsPointInside(x, y), i < 4) << i;
    }
    // The map's view fills the right of the hub (the outside check reads its colour at 900, 300) and
    // stays off the list; the map is larger than the view.
    EXPECT_TRUE(map_field->IsPointInside(gx(900), gy(300)));
    EXPECT_FALSE(map_field->IsPointInside(gx(400), gy(300)));
    EXPECT_FALSE(map_field->IsPointInside(gx(330), gy(235)));
    EXPECT_GT(map_field->content_width, map_field->view_width);
    EXPECT_GT(map_field->content_height, map_field->view_height);
    for (int i = 0; i < 8; ++i) {
        UIComp* slot = screen->GetComp(("ActSlot_" + std::to_string(i)).c_str());
        ASSERT_NE(slot, nullptr) << i;
        slot->GetAbsolutePosition(&x, &y);
        EXPECT_FALSE(map_field->IsPointInside(x, y)) << "act " << i;
        EXPECT_FALSE(list_field->IsPointInside(x, y)) << "act " << i;
    }
    // The acts stand apart: each slot's box overlaps no other's (eight full-width menu buttons once
    // made one bar).
    for (int i = 0; i < 8; ++i) {
        for (int j = i + 1; j < 8; ++j) {
            UIComp* a = screen->GetComp(("ActSlot_" + std::to_string(i)).c_str());
            UIComp* b = screen->GetComp(("ActSlot_" + std::to_string(j)).c_str());
            float ax = 0, ay = 0, bx = 0, by = 0;
            a->GetAbsolutePosition(&ax, &ay);
            b->GetAbsolutePosition(&bx, &by);
            ASSERT_GT(a->width, 40.0f) << i;
            ASSERT_GT(a->height, 20.0f) << i;
            EXPECT_TRUE(std::fabs(ax - bx) >= 0.5f * (a->width + b->width) ||
                        std::fabs(ay - by) >= 0.5f * (a->height + b->height))
                << "acts " << i << " and " << j;
        }
    }
    EXPECT_EQ(CountLog("Unknown Property"), 0) << LogText();
    ScreenManager::Shutdown();
    delete screen;
}

// The mission details' layout: the medal goals stand one under another, each name clear of the
// others (side by side their centred names ran into each other), and the stage preview is a box of
// its own size that draws nothing itself, with a visible colour (the plan is drawn in it).
// After the mods are applied every screen's UI set is read again: the hub's tabs then hold the new
// set's panels and buttons, never the old set's (the next update scaled freed panels).
TEST_F(MetagameLayoutTest, AReloadedHubHoldsTheNewSetsPanels) {
    for (const char* file : {"ui/KvornMetagame.lua", "ui/KvornMetagame-events.lua"}) {
        std::ifstream in(std::string(VQ_TEST_DATA_BASE "/") + file);
        std::stringstream text;
        text << in.rdbuf();
        WriteData(file, text.str());
    }
    ScreenManager::Init(1280, 720);
    KvornMetagame hub;
    ASSERT_TRUE(Screen::Preload(&hub));
    ASSERT_EQ(hub.tabs.size(), 4u);
    hub.SelectTab("Missions");
    for (int round = 0; round < 2; ++round) {
        ScreenManager::ReloadScreenUI(&hub);
        ASSERT_NE(hub.ui_set, nullptr);
        ASSERT_EQ(hub.tabs.size(), 4u);
        for (MetagameTab* tab : hub.tabs) {
            const std::string name = tab->name.Get();
            EXPECT_EQ(tab->panel, hub.GetComp(("Tab_" + name).c_str())) << name;
            EXPECT_EQ(tab->select_button, hub.GetComp(("SelectTab_" + name).c_str())) << name;
            EXPECT_EQ(tab->screen, &hub) << name;
        }
        EXPECT_EQ(hub.current_tab, "Missions");
        hub.OnUpdate(1.0f / 60.0f);
    }
}

TEST_F(MetagameLayoutTest, TheMissionDetailsListTheMedalGoalsApartAndTintThePreview) {
    for (const char* file : {"ui/KvornMissionDetails.lua", "ui/KvornMissionDetails-events.lua"}) {
        std::ifstream in(std::string(VQ_TEST_DATA_BASE "/") + file);
        std::stringstream text;
        text << in.rdbuf();
        WriteData(file, text.str());
    }
    ScreenManager::Init(1280, 720);
    Screen* screen = ScreenManager::CreateTemplateScreen("DetailsLayout", "ui/KvornMissionDetails.lua");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Screen::Preload(screen));
    float previous_y = -1e9f;
    for (int i = 0; i < 3; ++i) {
        UIComp* icon = screen->GetComp(("Medal_" + std::to_string(i)).c_str());
        UIComp* name = screen->GetComp(("MedalDesc_" + std::to_string(i)).c_str());
        ASSERT_TRUE(icon && name) << i;
        ScreenManager::SetCompText(name, "%s", "Finish without losing health");
        float ix = 0, iy = 0, nx = 0, ny = 0;
        icon->GetAbsolutePosition(&ix, &iy);
        name->GetAbsolutePosition(&nx, &ny);
        EXPECT_GT(nx, ix) << "goal " << i << ": the name follows its icon";
        EXPECT_NEAR(ny, iy, 2.0f) << i;
        ASSERT_GT(name->height, 5.0f) << i;
        EXPECT_GE(iy - previous_y, name->height) << "goal " << i << " stands under the one before";
        previous_y = iy;
    }
    UIComp* preview = screen->GetComp("StagePreview");
    ASSERT_NE(preview, nullptr);
    // A button for each of the four difficulties, each clear of the others, of the preview and of
    // the Close button, with the longest text the screen writes.
    UIComp* panel = screen->GetComp("panel");
    ASSERT_NE(panel, nullptr);
    std::vector<UIComp*> boxes = {preview, screen->GetComp("Close")};
    for (int d = 0; d < 4; ++d) {
        UIComp* play = screen->GetComp(("Play_DIFFICULTY_" + std::to_string(d)).c_str());
        ASSERT_NE(play, nullptr) << "difficulty " << d;
        ScreenManager::SetCompText(play, "%s", "Nightmare |img src='x'||img src='x'||img src='x'|");
        boxes.push_back(play);
    }
    float px = 0, py = 0;
    panel->GetAbsolutePosition(&px, &py);
    for (size_t i = 0; i < boxes.size(); ++i) {
        ASSERT_NE(boxes[i], nullptr) << i;
        float ax = 0, ay = 0;
        boxes[i]->GetAbsolutePosition(&ax, &ay);
        // The buttons stand inside the panel (Close is the screen layout's own).
        if (i >= 2) {
            EXPECT_LE(std::fabs(ax - px) + 0.5f * boxes[i]->width, 0.5f * panel->width + 1.0f) << boxes[i]->name.Get();
            EXPECT_LE(std::fabs(ay - py) + 0.5f * boxes[i]->height, 0.5f * panel->height + 1.0f)
                << boxes[i]->name.Get();
        }
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            float bx = 0, by = 0;
            boxes[j]->GetAbsolutePosition(&bx, &by);
            EXPECT_TRUE(std::fabs(ax - bx) >= 0.5f * (boxes[i]->width + boxes[j]->width) ||
                        std::fabs(ay - by) >= 0.5f * (boxes[i]->height + boxes[j]->height))
                << boxes[i]->name.Get() << " (" << ax << ", " << ay << ", " << boxes[i]->width << " x "
                << boxes[i]->height << ") and " << boxes[j]->name.Get() << " (" << bx << ", " << by << ", "
                << boxes[j]->width << " x " << boxes[j]->height << ")";
        }
    }
    EXPECT_EQ(preview->kind, UICOMP_IMAGE) << "a rectangle fills itself with the colour over the plan";
    EXPECT_GE(preview->unscaled_width, 200.0f);
    EXPECT_GE(preview->unscaled_height, 200.0f);
    EXPECT_GE(preview->color[3], 0.5f) << "the plan is drawn in the preview's colour";
    EXPECT_EQ(CountLog("Unknown Property"), 0) << LogText();
    ScreenManager::Shutdown();
    delete screen;
}

}  // namespace
