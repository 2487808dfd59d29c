// The game's Squirrel functions as a stage script calls them: the goal banner, the progress bar, the
// fog colour, settings and features; a bad argument changes nothing and raises no script error.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "HudTestSupport.h"
#include "framework/CindervaleGame.h"
#include "framework/GameScriptFunctions.h"
#include "screens/GameHUD.h"
#include "script/SquirrelManager.h"
#include "stage/WorldServices.h"

namespace {

class GameScriptFunctionsTest : public HudDataTest {
protected:
    void SetUp() override {
        HudDataTest::SetUp();
        SquirrelManager::Shutdown();
        SquirrelManager::Init();
        RegisterGameScriptFunctions();
        vm_ = SquirrelManager::CreateVM();
        for (int i = 0; i < 4; ++i) fog_[i] = FogColor[i];
    }
    void TearDown() override {
        SquirrelManager::Shutdown();
        for (int i = 0; i < 4; ++i) FogColor[i] = fog_[i];
        HudDataTest::TearDown();
    }
    // Runs the code and answers the text of `expression` ("null" for none).
    std::string Run(const std::string& code, const std::string& expression = "null") {
        std::string text = code + "\n__r <- \"\" + " + expression + ";";
        SquirrelManager::ExecText(vm_, text.c_str(), text.size(), "game.nut");
        SQInteger top = sq_gettop(vm_);
        sq_pushroottable(vm_);
        sq_pushstring(vm_, "__r", -1);
        std::string out = "(none)";
        const SQChar* s = nullptr;
        if (SQ_SUCCEEDED(sq_get(vm_, -2)) && SQ_SUCCEEDED(sq_getstring(vm_, -1, &s))) out = s;
        sq_settop(vm_, top);
        return out;
    }
    HSQUIRRELVM vm_ = nullptr;
    float fog_[4] = {0, 0, 0, 0};
};

// The notification a stage event gives: the goal banner's line for that many seconds.
TEST_F(GameScriptFunctionsTest, ShowNotificationSetsTheGoalBannerForItsTime) {
    struct Row {
        const char* call;
        const char* line;  // the goal line after the call
        float duration;    // the banner's duration after it
        bool shown;
    } rows[] = {
        {"Game_CV_ShowNotification(\"The gate is open.\", 4.0)", "The gate is open.", 4.0f, true},
        {"Game_CV_ShowNotification(\"Bulkhead A opens\", 3)", "Bulkhead A opens", 3.0f, true},
        {"Game_CV_ShowNotification(\"Gone at once\", 0.0)", "Gone at once", 0.0f, false},
        {"Game_CV_ShowNotification(\"Never negative\", -5.0)", "Never negative", 0.0f, false},
        // Bad arguments: nothing changes.
        {"Game_CV_ShowNotification(4.0, \"text\")", "Before", 9.0f, true},
        {"Game_CV_ShowNotification(\"Only text\")", "Before", 9.0f, true},
        {"Game_CV_ShowNotification(null, null)", "Before", 9.0f, true},
    };
    CindervaleGame& game = GetCindervaleGame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        GameHUD::SetGoalText("Before");
        game.ShowGoalBanner(9.0f);
        EXPECT_EQ(Run(std::string(row.call) + ";", "\"ok\""), "ok") << "no script error";
        EXPECT_STREQ(game.GetGoalLine(0), row.line);
        float fraction = 0.0f, duration = 0.0f;
        game.GetLevelTitleTime(&fraction, &duration);
        EXPECT_FLOAT_EQ(duration, row.duration);
        EXPECT_EQ(game.IsLevelTitleShown(), row.shown);
    }
}

TEST_F(GameScriptFunctionsTest, ProgressBarFogSettingsAndFeatures) {
    // The value, title and subtitle are the last three of five values: a call with only the four
    // registered parameters reaches the root table at the fifth and does nothing.
    Run("Game_CV_UpdateProgessBar(0.0, 200.0, 0.25, \"Upload\", \"core 1\");");
    HudProgressBar bar = GameHud_GetProgressBar();
    EXPECT_FLOAT_EQ(bar.value, 0.25f);
    EXPECT_STREQ(bar.title, "Upload");
    EXPECT_STREQ(bar.subtitle, "core 1");
    Run("Game_CV_UpdateProgessBar(200.0, 0.5, \"Other\", \"y\");");
    EXPECT_STREQ(GameHud_GetProgressBar().title, "Upload") << "four values change nothing";
    Run("Game_CV_UpdateProgessBar(0.0, 200.0, \"x\", \"Other\", \"y\");");
    EXPECT_STREQ(GameHud_GetProgressBar().title, "Upload") << "a bad value changes nothing";

    Run("Game_CV_SetFogColor(0.5, 0.25, 0.125);");
    EXPECT_FLOAT_EQ(FogColor[0], 0.5f);
    EXPECT_FLOAT_EQ(FogColor[1], 0.25f);
    EXPECT_FLOAT_EQ(FogColor[2], 0.125f);
    EXPECT_FLOAT_EQ(FogColor[3], 1.0f);
    Run("Game_CV_SetFogColor(\"red\", 0.0, 0.0);");
    EXPECT_FLOAT_EQ(FogColor[0], 0.5f);

    EXPECT_EQ(Run("", "Game_CV_GetGameSettingInt(\"NO_SUCH_SETTING_ANYWHERE\", 7)"), "7");
    EXPECT_EQ(Run("", "Game_CV_DoesFeatureExist(\"NO_SUCH_FEATURE_ANYWHERE\")"), "false");
    EXPECT_EQ(Run("", "Game_CV_IsAnyPlayerInRadius(0.0, 0.0, 100.0, \"reload\")"), "false") << "no stage";
    // Handles of nothing: no damage, no hack, no error.
    EXPECT_EQ(Run("Game_CV_Actor_DealDamage(99999, 10.0); Game_CV_Actor_SendHack(\"x\", 1.0);"
                  "Game_CV_InstallEnhancement(99999, \"NONE\"); Game_CV_UninstallEnhancement(99999, 3);",
                  "\"ok\""),
              "ok");
}

}  // namespace
