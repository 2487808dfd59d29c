// The stage screen's layout gives the HUD every component it drives, of the kinds it needs, without
// a property the components do not know.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "GameScreensTestSupport.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

// Adds nothing to the base fixture; it only gives the layout's test a suite name of its own.
class StageLayoutTest : public GameScreensTest {};

TEST_F(StageLayoutTest, TheHudsComponentsAreThere) {
    std::ifstream in(VQ_TEST_DATA_BASE "/ui/Stage.lua");
    std::stringstream text;
    text << in.rdbuf();
    // Copies the shipped layout into the test's data, so that the relative path given to
    // CreateTemplateScreen finds it there.
    WriteData("ui/Stage.lua", text.str());
    ScreenManager::Init(1280, 720);
    Screen* screen = ScreenManager::CreateTemplateScreen("StageLayout", "ui/Stage.lua");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Screen::Preload(screen));
    // Names that code looks up, so renaming a component in the layout fails here.
    struct Row {
        std::string name;
        int32_t kind;  // 0: any
    } rows[] = {{"goal_panel", 0},
                {"credits", UICOMP_TEXTBOX},
                {"fx_emitter", UICOMP_EMITTER},
                {"game_clock", UICOMP_TEXTBOX},
                {"keys", 0},
                {"Medals", 0},
                {"Enhancements", 0},
                {"ui_hud_custom_draw", 0},
                {"marker_midpanel", 0},
                {"ui_marker_right", 0},
                {"marker_targets", 0},
                {"marker_reinforcements", 0}};
    for (const Row& row : rows) {
        UIComp* comp = screen->GetComp(row.name.c_str());
        // Stops the test at a missing component, because the kind is read through this pointer
        // next.
        ASSERT_NE(comp, nullptr) << row.name;
        if (row.kind) {
            EXPECT_EQ(comp->kind, row.kind) << row.name;
        }
    }
    // Four numbered slots, 0 to 3. Slot 2, for example, needs ui_marker_2 and ability_2 of any
    // kind, weapon_icon_2 and ability_icon_2 as images, and ammo_2 and ability_left_2 as text
    // boxes.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_NE(screen->GetComp(("ui_marker_" + n).c_str()), nullptr);
        EXPECT_NE(screen->GetComp(("ability_" + n).c_str()), nullptr);
        for (const char* base : {"weapon_icon_", "ability_icon_"}) {
            UIComp* comp = screen->GetComp((base + n).c_str());
            ASSERT_NE(comp, nullptr) << base << i;
            EXPECT_EQ(comp->kind, UICOMP_IMAGE);
        }
        for (const char* base : {"ammo_", "ability_left_"}) {
            UIComp* comp = screen->GetComp((base + n).c_str());
            ASSERT_NE(comp, nullptr) << base << i;
            EXPECT_EQ(comp->kind, UICOMP_TEXTBOX);
        }
    }
    // Checked after the load, when the layout's properties have been read; the whole log is
    // printed on failure to show which one was unknown.
    EXPECT_EQ(CountLog("Unknown Property"), 0) << LogText();
    ScreenManager::Shutdown();
    // The test holds the created screen itself and never pushed it, so it deletes it here.
    delete screen;
}

}  // namespace
