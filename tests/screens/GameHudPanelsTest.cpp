// The goal panel on the recording renderer: the goal line and subtitle kept in the game, and the
// banner drawing them (more quads with a subtitle, nothing once its time is up).
#include <gtest/gtest.h>

#include <string>

#include "HudTestSupport.h"
#include "framework/CindervaleGame.h"
#include "screens/GameHUD.h"

namespace {

class GameHudPanelsTest : public HudDataTest {
protected:
    int BannerQuads(const char* goalText, float seconds) {
        GameHUD::SetGoalText(goalText);
        GetCindervaleGame().ShowGoalBanner(seconds);
        renderer_->ClearCalls();
        GameHUD::DrawLevelTitle();
        return QuadsDrawn();
    }
};

TEST_F(GameHudPanelsTest, SetGoalTextWritesTheGoalLines) {
    const std::string longPart(600, 'x');
    struct Row {
        std::string text;
        const char* goal;
        const char* subtitle;
    } rows[] = {
        {"A^B", "A", "B"},          {"A^B^C", "A", "B"},        {"A", "A", ""},
        {longPart + "^B", "", "B"}, {"A^" + longPart, "A", ""}, {"^", "", ""},
    };
    CindervaleGame& game = GetCindervaleGame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 20));
        GameHUD::SetGoalText(row.text.c_str());
        EXPECT_STREQ(game.GetGoalLine(0), row.goal);
        EXPECT_STREQ(game.GetGoalLine(1), row.subtitle);
    }
    GameHUD::SetGoalText(nullptr);
    EXPECT_STREQ(game.GetGoalLine(0), "");
}

TEST_F(GameHudPanelsTest, TheBannerDrawsTheGoalAndItsSubtitleWhileItHasTime) {
    const int goalOnly = BannerQuads("GOAL", 4.0f);
    EXPECT_GT(goalOnly, 0);
    EXPECT_GT(BannerQuads("GOAL^SUB", 4.0f), goalOnly);
    EXPECT_EQ(BannerQuads("GOAL^SUB", 0.0f), 0);
    // A text made of markup characters is drawn as text, never formatted.
    EXPECT_GT(BannerQuads("%s%n%d^%s", 4.0f), 0);
}

}  // namespace
