// The HUD's screen parts with the shipped "Stage" layout on the recording renderer: boss bars
// (with the hit flash), the script progress bar and its fade, the target counter, the goal panel's
// cover fade, the status panel's credits and clock, and a player marker's ammunition and ability.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "HudTestSupport.h"
#include "core/vq_api.h"
#include "actors/Actor.h"
#include "actors/Weapon.h"
#include "framework/CindervaleGame.h"
#include "missions/KvornGame.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "player/CindervalePlayer.h"
#include "graphics/GraphicsService.h"
#include "screens/GameHUD.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

class GameHudMarkersTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        const std::string copy =
            "cd '" VQ_TEST_DATA_BASE "' && cp --parents -r ui/Stage.lua ui/gfx fonts '" + res_ + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        table_.reset(new HudServiceTable(caps_.rgba_byte_order));
        GameHUD::LoadResources();
        ScreenManager::Init(1280, 720);
        stage_ = ScreenManager::CreateTemplateScreen("Stage", "ui/Stage.lua");
        ASSERT_NE(stage_, nullptr);
        ASSERT_TRUE(Screen::Preload(stage_));
        ASSERT_EQ(Screen::GetScreen("Stage"), stage_);
        GameHUD::SetBigScreenLayout();
    }
    void TearDown() override {
        CindervaleGame& game = GetCindervaleGame();
        game.ResetLevelState();
        game.boss_bar_alpha = 0;
        game.GetTrackedActors().Clear();
        GameHud_SetCoverFade(0);
        table_.reset();
        ScreenManager::Shutdown();
        delete stage_;
        GameScreensTest::TearDown();
    }
    template <class F>
    int Quads(F&& draw) {
        CloseBatch();
        renderer_->ClearCalls();
        draw();
        return QuadsDrawn();
    }

    Screen* stage_ = nullptr;
    std::unique_ptr<HudServiceTable> table_;
};

TEST_F(GameHudMarkersTest, ABossBarDrawsItsBarMarkersAndNameAndFlashesAfterAHit) {
    CindervaleGame& game = GetCindervaleGame();
    game.AddBoss("boss");
    game.boss_bar_alpha = 1;
    game.SetBossHealth("boss", 0.5f);
    // The last hit was long ago (the entry starts at -10 s): rest and fill only.
    game.boss_entries[0]->last_drop_time = -10000;
    const int plain = Quads([] { GameHUD::UpdateTargetMarkers(0); });
    EXPECT_EQ(plain, 2);
    nArray<float> markers;
    markers.Add(0.25f);
    markers.Add(0.75f);
    game.SetBossHealthMarkers("boss", markers);
    EXPECT_EQ(Quads([] { GameHUD::UpdateTargetMarkers(0); }), plain + 2);
    game.SetBossName("boss", "Big");
    EXPECT_EQ(Quads([] { GameHUD::UpdateTargetMarkers(0); }), plain + 2 + 3) << "three letters of name";
    game.boss_entries[0]->last_drop_time = 0;  // just hit (the stage clock reads 0 without a stage)
    EXPECT_GT(Quads([] { GameHUD::UpdateTargetMarkers(0); }), plain + 5) << "the white flash";
    EXPECT_EQ(Quads([] { GameHUD::UpdateTargetMarkers(1); }), 0) << "no second boss";
    // The marker bitmap keeps its own size: the bar draws it at a local one.
    EXPECT_EQ(GameHud_Bitmap(kHudBossHealthMarker)->height, 12);
}

TEST_F(GameHudMarkersTest, TheProgressBarShowsHalfASecondAfterTheLastCallThenFades) {
    EXPECT_EQ(Quads([] { GameHUD::UpdateReinforcementMarker(); }), 0) << "hidden after the layout";
    GameHUD::SetProgressBar("Upload", "%s%n", 0.5f);
    GameHUD::UpdateGoalPanel(0.1f);
    EXPECT_FLOAT_EQ(GameHud_GetProgressBar().alpha, 1.0f);
    EXPECT_STREQ(GameHud_GetProgressBar().subtitle, "%s%n");
    EXPECT_GT(Quads([] { GameHUD::UpdateReinforcementMarker(); }), 2) << "the bar and its texts";
    GameHUD::UpdateGoalPanel(0.4f);  // 0.5 s since the call: the show timer has run out
    EXPECT_LT(GameHud_GetProgressBar().alpha, 1.0f);
    for (int i = 0; i < 5; ++i) GameHUD::UpdateGoalPanel(0.1f);
    EXPECT_FLOAT_EQ(GameHud_GetProgressBar().alpha, 0.0f);
    EXPECT_EQ(Quads([] { GameHUD::UpdateReinforcementMarker(); }), 0);
}

TEST_F(GameHudMarkersTest, TheGoalPanelFadesOutWithTheCover) {
    UIComp* panel = stage_->GetComp("goal_panel");
    ASSERT_NE(panel, nullptr);
    GameHud_SetCoverFade(0.25f);
    GameHUD::UpdateGoalPanel(0.0f);
    EXPECT_FLOAT_EQ(panel->alpha, 0.75f);
    GameHud_SetCoverFade(2.0f);
    GameHUD::UpdateGoalPanel(0.0f);
    EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
    GameHud_SetCoverFade(NAN);
    GameHUD::UpdateGoalPanel(0.0f);
    EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
}

TEST_F(GameHudMarkersTest, TheTargetCounterCountsOnlyWithTargets) {
    EXPECT_EQ(Quads([] { GameHUD::UpdateTargetCounter(); }), 0) << "no targets, no counter";
    GetCindervaleGame().GetTrackedActors().Add(ActorHandle());  // a target already gone
    const int text = Quads([] { GameHUD::UpdateTargetCounter(); });
    EXPECT_EQ(text, (int)strlen("Destroy targets 1/1") - 2) << "the text's letters";
}

// The mission rules draw the objective line, the notification feed and the opening's overlay into
// components of these names; a layout without them shows none of the three.
TEST_F(GameHudMarkersTest, TheStageLayoutHoldsTheMissionsGoalLineFeedAndOverlay) {
    for (const char* name : {"Goal", "Notifications", "Overlay"}) {
        UIComp* comp = stage_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        EXPECT_TRUE(comp->custom_draw) << name;
        EXPECT_GT(comp->width, 0.0f) << name;
    }
}

// A campaign mission has no tracked actors: the counter follows its targets still to do, out of
// as many as the level had, and stops at the next level's start.
TEST_F(GameHudMarkersTest, WithoutTrackedActorsTheCounterFollowsTheMissionsTargets) {
    ActorType type("actors/terminal.xml");
    Actor first, second;
    first.type = second.type = &type;
    first.serial_number = 31;
    second.serial_number = 32;
    MissionRunState& run = KvornGame::Get().mission.run;
    run.rescue_targets.Add(ActorHandle(&first));  // a later list: the hack list comes first
    run.hack_targets.Add(ActorHandle(&first));
    run.hack_targets.Add(ActorHandle(&second));
    EXPECT_EQ(Quads([] { GameHUD::UpdateTargetCounter(); }), (int)strlen("Hack devices 0/2") - 2);
    run.hack_targets.RemoveAt(0);
    run.hack_targets.RemoveAt(0);  // both hacked: the count stays, 2/2
    EXPECT_EQ(Quads([] { GameHUD::UpdateTargetCounter(); }), (int)strlen("Hack devices 2/2") - 2);
    run.rescue_targets.Clear();
    GameHUD::SetBigScreenLayout();  // the next level: nothing to count
    EXPECT_EQ(Quads([] { GameHUD::UpdateTargetCounter(); }), 0);
}

TEST_F(GameHudMarkersTest, TheStatusPanelWritesCreditsAndClockAndHidesThemWhenSwitchedOff) {
    UIComp* credits = stage_->GetComp("credits");
    UIComp* clock = stage_->GetComp("game_clock");
    ASSERT_NE(credits, nullptr);
    ASSERT_NE(clock, nullptr);
    GetCindervaleGame().level_run_timer = 65.0f;
    GameHUD::DrawCustomComponent(stage_->GetComp("ui_hud_custom_draw"));
    EXPECT_TRUE(credits->visible);
    const std::string creditsText = ScreenManager::GetCompText(credits).Get();
    EXPECT_EQ(creditsText.find("|img src='ui/gfx/credits.png'||#ffff00|"), 0u) << creditsText;
    const std::string clockText = ScreenManager::GetCompText(clock).Get();
    EXPECT_NE(clockText.find("01:05"), std::string::npos) << clockText;
    EngineSettings::SetBool("draw_game_ui_credits", false);
    EngineSettings::SetBool("draw_game_ui_clock", false);
    GameHUD::DrawCustomComponent(stage_->GetComp("ui_hud_custom_draw"));
    EXPECT_FALSE(credits->visible);
    EXPECT_FALSE(clock->visible);
    EngineSettings::Reset();
    GetCindervaleGame().level_run_timer = 0.0f;
    GameHUD::DrawCustomComponent(nullptr);
}

// The status panel draws the running mission's goals into "Medals": the medal panel and the icon
// for each goal (a goal of kind NONE takes none), nothing without goals.
TEST_F(GameHudMarkersTest, TheStatusPanelDrawsTheRunningMissionsMedals) {
    const std::string copy =
        "cd '" VQ_TEST_DATA_BASE "' && cp --parents -r kvorn/medals.xml kvorn/medal-gfx '" + res_ + "/'";
    ASSERT_EQ(system(copy.c_str()), 0);
    ASSERT_NE(stage_->GetComp("Medals"), nullptr);
    MissionMedals& medals = ProgressionModule::GetMedals();
    medals.LoadIcons();
    MissionInfo& mission = KvornGame::Get().mission;
    mission.goals.clear();
    UIComp* custom = stage_->GetComp("ui_hud_custom_draw");
    const int none = Quads([&] { GameHUD::DrawCustomComponent(custom); });
    for (const char* key : {"SURVIVE_X_SECONDS=30", "UNTOUCHED", "SWIFT=60"}) {
        MissionGoal goal;
        goal.medal = medals.GetMedal(key);
        ASSERT_NE(goal.medal->icon, nullptr) << key;
        mission.goals.push_back(goal);
    }
    EXPECT_EQ(Quads([&] { GameHUD::DrawCustomComponent(custom); }), none + 3 * 2);
    mission.goals[1].achievable = false;
    mission.goals[1].time_unreachable = 1.0f;
    EXPECT_EQ(Quads([&] { GameHUD::DrawCustomComponent(custom); }), none + 3 * 2 + 1) << "the not-achievable mark";
    mission.goals.clear();
}

// The co-op invitation ends 10 left of the component's right edge, centred on its height, and
// pulses by 2.5 % a second; without a text nothing is drawn.
TEST_F(GameHudMarkersTest, TheCoopInvitationSitsOnTheRightAndPulses) {
    UIComp* comp = stage_->GetComp("Enhancements");
    ASSERT_NE(comp, nullptr);
    std::string& invitation = KvornGame::Get().texts[2];
    const std::string saved = invitation;
    // The glyph quads' horizontal extent and their vertical centre.
    auto extent = [&](uint32_t clock, float* left, float* right, float* middle) {
        CloseBatch();
        renderer_->ClearCalls();
        GameHUD::DrawCoopJoinInvitation(comp, 1.0f, clock);
        CloseBatch();
        int vertices = 0;
        float top = 1e9f, bottom = -1e9f;
        *left = 1e9f;
        *right = -1e9f;
        for (const std::string& call : renderer_->Calls()) {
            unsigned buffer = 0, indices = 0, count = 0, instances = 0;
            if (sscanf(call.c_str(), "DrawIndexed(%u,%u,%u,%u)", &buffer, &indices, &count, &instances) != 4) continue;
            std::vector<uint8_t> bytes = renderer_->BufferContents(buffer);
            const size_t n = std::min(bytes.size() / sizeof(vq_vertex_t), (size_t)(count / 6 * 4));
            for (size_t i = 0; i < n; ++i) {
                vq_vertex_t v;
                memcpy(&v, bytes.data() + i * sizeof(vq_vertex_t), sizeof v);
                *left = std::min(*left, v.x);
                *right = std::max(*right, v.x);
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
                ++vertices;
            }
        }
        *middle = 0.5f * (top + bottom);
        return vertices;
    };
    invitation = "JOIN";
    float left = 0, right = 0, middle = 0;
    ASSERT_GT(extent(0, &left, &right, &middle), 0);
    EXPECT_NEAR(right, comp->width - 10.0f, 3.0f);
    EXPECT_NEAR(middle, comp->height * 0.5f, 0.25f * comp->height);
    const float wide = right - left;
    extent(500, &left, &right, &middle);
    EXPECT_NEAR((right - left) / wide, 0.975f / 1.025f, 0.01f);
    invitation.clear();
    EXPECT_EQ(extent(0, &left, &right, &middle), 0);
    invitation = saved;
}

TEST_F(GameHudMarkersTest, APlayersMarkerShowsItsAmmunitionAndAbility) {
    CindervaleGame& game = GetCindervaleGame();
    game.SetupPlayers(1);
    ActorType type("actors/hero.xml");
    Actor hero;
    hero.type = &type;
    hero.serial_number = 21;
    hero.hitPoints = 100;
    hero.weapon = new Weapon();
    CindervalePlayer* player = game.GetPlayer(0);
    player->actor.Set(&hero);
    UIComp* ammo = stage_->GetComp("ammo_0");
    UIComp* ability = stage_->GetComp("ability_0");
    ASSERT_NE(ammo, nullptr);
    ASSERT_NE(ability, nullptr);
    GameHUD::UpdatePlayerMarkers(0);
    EXPECT_STREQ(ScreenManager::GetCompText(ammo).Get(), "R") << "no ammunition";
    EXPECT_FALSE(ability->visible) << "no special ability";
    hero.weapon->ammo = 9.4f;
    player->ability_id = "cloak";
    GameHUD::UpdatePlayerMarkers(0);
    EXPECT_STREQ(ScreenManager::GetCompText(ammo).Get(), "9");
    EXPECT_TRUE(ability->visible);
    Weapon::Destroy(hero.weapon);
    hero.weapon = nullptr;
    hero.type = nullptr;
    game.SetupPlayers(0);
}

}  // namespace
