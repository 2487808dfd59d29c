// Enhancement and ability icons drawn through the animated UI icon effect: bound before the draw,
// its draw constants (phase of a two-second cycle, then 1) given to the icon and text effects, the
// icon's own colour, and the default shader back afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/UIIconEffectSpy.h"
#include "actors/EnhancementCatalogue.h"
#include "player/AbilityDefinition.h"
#include "ui/ScreenManager.h"

namespace {

TEST(IconEffectTest, AnEnhancementIconShimmersOnTheEngineClockInItsColour) {
    Enhancement enhancement;
    enhancement.color[0] = 0.5f;
    enhancement.color[1] = 0.25f;
    enhancement.color[2] = 1.0f;
    struct Row {
        bool effects;
        uint32_t engine_ms;
        std::vector<std::string> calls;
    } rows[] = {
        {true,
         2250,
         {"shader Icon", "keys Icon 0.125 1", "keys Text 0.125 1", "colour 0.5 0.25 1", "draw cell 3 4 0 0.35",
          "shader none"}},
        {true,
         0,
         {"shader Icon", "keys Icon 0 1", "keys Text 0 1", "colour 0.5 0.25 1", "draw cell 3 4 0 0.35", "shader none"}},
        {false, 2250, {"colour 0.5 0.25 1", "draw cell 3 4 0 0.35"}},
    };
    for (const Row& row : rows) {
        UIIconEffectSpy spy(row.effects);
        spy.engine_ms = row.engine_ms;
        // The UI clock is not the one the enhancement shimmer runs on.
        ScreenManager::Data().ui_clock_ms = 777;
        enhancement.icon = spy.Bitmap("cell");
        float x = 3.0f, y = 4.0f, angle = 0.0f, scale = 0.35f;
        enhancement.DrawIcon(x, y, angle, scale);
        EXPECT_EQ(spy.Take(), row.calls) << row.effects << " " << row.engine_ms;
        enhancement.icon = nullptr;
        enhancement.DrawIcon(x, y, angle, scale);
        EXPECT_TRUE(spy.Take().empty()) << "no icon, nothing bound or drawn";
    }
    ScreenManager::Data().ui_clock_ms = 0;
}

TEST(IconEffectTest, AnAbilityIconShimmersOnTheUIClockInItsColour) {
    AbilityDefinition ability;
    ability.icon = "ui/abilities/dash.png";
    ability.color[0] = 0.2f;
    ability.color[1] = 0.4f;
    ability.color[2] = 0.6f;
    struct Row {
        bool effects;
        std::vector<std::string> calls;
    } rows[] = {
        {true,
         {"colour 0.2 0.4 0.6", "shader Icon", "keys Icon 0.75 1", "keys Text 0.75 1",
          "draw ui/abilities/dash.png 5 6 0 1.5", "shader none", "colour 1 1 1"}},
        {false, {"colour 0.2 0.4 0.6", "draw ui/abilities/dash.png 5 6 0 1.5", "colour 1 1 1"}},
    };
    for (const Row& row : rows) {
        UIIconEffectSpy spy(row.effects);
        ScreenManager::Data().ui_clock_ms = 7500;
        ability.DrawIcon(5.0f, 6.0f, 1.5f);
        EXPECT_EQ(spy.Take(), row.calls) << row.effects;
    }
    ScreenManager::Data().ui_clock_ms = 0;
    UIIconEffectSpy spy;
    ability.icon.clear();
    ability.DrawIcon(5.0f, 6.0f, 1.5f);
    EXPECT_TRUE(spy.Take().empty()) << "no icon, nothing bound or drawn";
}

}  // namespace
