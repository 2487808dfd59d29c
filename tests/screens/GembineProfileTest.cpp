// The mini-game on the game's own services: a new active profile and the mission catalogue (the
// metagame tests' set-up). The high score to beat read from any stored text, the end of a game
// counted in the profile, and the popup's "OK" setting up the secret stage as the current mission.
#include <string>

#include "../missions/MissionsTestSupport.h"
#include "MetagameTestSupport.h"
#include "framework/KvornGameServices.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "screens/ScreenGembine.h"

namespace {

class GembineProfileTest : public MetagameTest {
protected:
    void SetUp() override {
        MetagameTest::SetUp();
        Gembine::SetServices(nullptr);  // the real services
        profile_ = ProfileManager::GetActiveProfile();
        ASSERT_NE(profile_, nullptr);
    }
    Profile* profile_ = nullptr;
};

TEST_F(GembineProfileTest, EnteringRaisesAnyStoredHighScoreBelowTheMarkTo54321) {
    const struct {
        const char* stored;
        int32_t after;
    } cases[] = {{"abc", 54321}, {"-5", 54321}, {"1e12", 54321}, {"54320", 54321}, {"54321", 54321}, {"60000", 60000}};
    for (const auto& c : cases) {
        profile_->SetValue("STATS", "GEMBINE_HIGHSCORE", "int", c.stored);
        ScreenGembine screen;
        screen.OnEnter();
        EXPECT_EQ(profile_->GetStatistic("GEMBINE_HIGHSCORE"), c.after) << c.stored;
        EXPECT_TRUE(screen.board.tutorial);
    }
}

TEST_F(GembineProfileTest, AFinishedGameIsCountedInTheProfile) {
    ScreenGembine screen;
    screen.OnEnter();
    GembineBoard& b = screen.board;
    b.Reset(4, 4, 1, false);
    for (GembineCell& cell : b.cells) cell.kind = &GembineGemKinds()[0], cell.level = cell.column + 4 * cell.row;
    b.score = 300;
    b.play_time = 4000;
    b.ApplyMove(GEMBINE_LEFT);
    ASSERT_TRUE(b.game_over);
    EXPECT_EQ(profile_->GetStatistic("GEMBINE_GAMES_PLAYED"), 1);
    EXPECT_EQ(profile_->GetStatistic("GEMBINE_TOTAL_SCORE"), 300);
    EXPECT_EQ(profile_->GetStatistic("GEMBINE_DURATION"), 4000);
    EXPECT_EQ(profile_->GetStatistic("GEMBINE_HIGHSCORE"), 54321);
}

TEST_F(GembineProfileTest, OkSetsUpTheSecretStageAsTheCurrentMission) {
    WriteFile(
        "kvorn/missions.xml",
        mtest::Xml("<array id=\"MAIN\"><node id=\"stages/a.xml\" name=\"Alpha\" medal_requirement=\"0\" /></array>"
                   "<array id=\"SECRETS\"><node id=\"stages/misc/confiscated-manor.xml\" name=\"Manor\" "
                   "tags=\"HIDDEN\" /></array>"));
    // The game's start-up sets up the first mission of the catalogue.
    KvornGame::SetupMission("MAIN", "stages/a.xml", "DIFFICULTY_0", nullptr);
    ASSERT_STREQ(KvornGame::GetCurrentMissionId(), "stages/a.xml");
    ScreenGembine screen;
    screen.OnScreenMessage(nullptr, "KvornPopupResponse", "OK");
    EXPECT_STREQ(profile_->GetValue("SECRETS", "stages/misc/confiscated-manor.xml", "found"), "1");
    EXPECT_EQ(KvornGame::Get().map_id, "SECRETS");
    EXPECT_EQ(KvornGame::Get().mission_id, "stages/misc/confiscated-manor.xml");
    EXPECT_EQ(KvornGame::Get().difficulty_name, "DIFFICULTY_0");
    ASSERT_NE(KvornGame::GetCurrentMissionId(), nullptr);
    EXPECT_STREQ(KvornGame::GetCurrentMissionId(), "stages/misc/confiscated-manor.xml");
}

}  // namespace
