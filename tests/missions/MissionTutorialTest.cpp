// The tutorial's steps through the mission's own update: with the shipped steps and mission entry,
// each step waits for its action (not for time, not for another step's action), the exit opens
// only after the last, and the hero leaves through it; without input nothing is ever won.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "MissionStageTestSupport.h"
#include "MissionsTestSupport.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "missions/KvornGame.h"
#include "missions/MissionMedals.h"
#include "missions/MissionLogic.h"
#include "player/CindervalePlayer.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"

namespace {

using luatest::LogCount;
using luatest::LogMark;

const char* kTutorial = "stages/mission-tutorial.xml";

class MissionTutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        mstage::Start(kTutorial);
        mtest::CopyShipped("kvorn/missions.xml");
        mtest::CopyShipped("kvorn/mission-steps.xml");
        CindervaleGameServices::Reset();
        Mission().Load("MAIN", kTutorial, 0);
        Mission().ResetForStage();
    }
    void TearDown() override {
        if (hero_) hero_->weapon = nullptr;
        mstage::Finish();
    }
    MissionInfo& Mission() { return KvornGame::Get().mission; }
    MissionRunState& Run() { return Mission().run; }
    LevelStatistics& Stats() { return *CindervaleGameServices::GetLevelStatistics(); }

    // The hero at (x, y) with a weapon; an exit at the far corner; the mission's targets, steps
    // and exits taken from the stage as the level start does; the hero in control.
    void Begin(float x, float y) {
        Stage* stage = mstage::GetStage();
        exit_ = stage->CreateMarker(500.0f, 500.0f, 0.0f, 60.0f);
        exit_->id.Set("mission_exit");
        hero_ = mstage::Spawn("civilian", x, y);
        ASSERT_NE(hero_, nullptr);
        hero_->weapon = &weapon_;
        mstage::SetHeroes({hero_});
        MissionLogic::SetupMissionTargets(stage);
        Run().intro_done = true;
        Run().entry_chosen = true;
        Run().arrived = true;
    }
    void MoveHeroBy(float dx, float dy) {
        float p[3];
        hero_->GetWorldPosition(p);
        p[0] += dx;
        p[1] += dy;
        mstage::GetStage()->SetObjectTransform(hero_, p, hero_->transform.node.GetWorldAngle(), 1.0f);
    }
    // Does what the step of the action waits for, as the game's hero control and weapon do.
    void Perform(int action) {
        switch (action) {
            case MissionTutorial::MOVE:
                MoveHeroBy(0.0f, 200.0f);
                break;
            case MissionTutorial::AIM:
                hero_->targetAngle += 1.2f;
                break;
            case MissionTutorial::FIRE:
                ++Stats().shotsFired;
                break;
            case MissionTutorial::RELOAD:
                weapon_.reloading = true;
                break;
            case MissionTutorial::USE:
                ++Stats().lootablesOpened;
                break;
            case MissionTutorial::SPECIAL:
                ++Stats().specialsUsed;
                break;
            case MissionTutorial::MELEE:
                ++Stats().meleeAttacks;
                break;
        }
    }
    // Takes back what a decoy action left standing (the hero's place, a reload in progress).
    void Undo(int action) {
        if (action == MissionTutorial::MOVE) MoveHeroBy(0.0f, -200.0f);
        if (action == MissionTutorial::RELOAD) weapon_.reloading = false;
    }
    void Play(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.1f) Mission().Update(0.1f);
    }
    std::string CurrentId() {
        const MissionTutorial::Step* step = Run().tutorial.Current();
        return step ? step->id : "(none)";
    }

    Actor* hero_ = nullptr;
    StageMarker* exit_ = nullptr;
    Weapon weapon_;
};

TEST_F(MissionTutorialTest, EachStepWaitsForItsOwnActionAndTheExitOpensAfterTheLast) {
    Begin(100.0f, 100.0f);
    const std::vector<std::pair<std::string, int>> expected = {
        {"Move", MissionTutorial::MOVE},     {"Aim", MissionTutorial::AIM}, {"Fire", MissionTutorial::FIRE},
        {"Reload", MissionTutorial::RELOAD}, {"Use", MissionTutorial::USE}, {"Special", MissionTutorial::SPECIAL},
        {"Melee", MissionTutorial::MELEE}};
    ASSERT_TRUE(Run().tutorial.HasSteps());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        // A minute without input changes nothing.
        Play(60.0f);
        EXPECT_EQ(CurrentId(), expected[i].first);
        EXPECT_FALSE(Mission().IsMainObjectiveCompleted());
        // Every other step's action, each in an update of its own, leaves the step up. (Opening a
        // container is the exception by design: it counts whenever it happened.)
        for (const auto& other : expected) {
            if (other.second == expected[i].second || other.second == MissionTutorial::USE) continue;
            Perform(other.second);
            Mission().Update(0.1f);
            Undo(other.second);
            Mission().Update(0.1f);
            EXPECT_EQ(CurrentId(), expected[i].first) << "after " << other.first;
        }
        Perform(expected[i].second);
        Mission().Update(0.1f);
        Undo(expected[i].second);
        EXPECT_EQ(Run().tutorial.CurrentIndex(), (int)i + 1);
        EXPECT_EQ(Mission().IsMainObjectiveCompleted(), i + 1 == expected.size());
    }
    EXPECT_EQ(CurrentId(), "Exit");
    EXPECT_TRUE(Run().tutorial.IsComplete());
    // The open exit ends the mission only when the hero walks in.
    Play(5.0f);
    EXPECT_FALSE(Run().leaving);
    float at[3] = {500.0f, 500.0f, 0.0f};
    mstage::GetStage()->SetObjectTransform(hero_, at, 0.0f, 1.0f);
    Mission().Update(0.1f);
    EXPECT_TRUE(Run().leaving);
}

// A hero who spent every use of the ability before the special's step came up gets one back when
// it does (and not before): the step could never be done otherwise.
TEST_F(MissionTutorialTest, TheSpecialStepLendsAUseToAHeroWhoSpentThemAll) {
    Begin(100.0f, 100.0f);
    // The hero's record as the game's heroes carry it (the test's civilian has none of its own).
    ActorAIState* own = hero_->aiState;
    CindervaleAIState hero_state;
    hero_->aiState = &hero_state;
    CindervaleAIState* state = hero_->GetCindervaleState();
    ASSERT_NE(state, nullptr);
    CindervalePlayer player(0);
    player.actor.Set(hero_);
    state->player = &player;
    ASSERT_EQ(player.GetSpecialUsesLeft(), 0);
    for (int action : {MissionTutorial::MOVE, MissionTutorial::AIM, MissionTutorial::FIRE, MissionTutorial::RELOAD,
                       MissionTutorial::USE}) {
        Mission().Update(0.1f);
        EXPECT_EQ(player.GetSpecialUsesLeft(), 0) << "lent before the step, at " << CurrentId();
        Perform(action);
        Mission().Update(0.1f);
        Undo(action);
    }
    Mission().Update(0.1f);
    ASSERT_EQ(CurrentId(), "Special");
    EXPECT_EQ(player.GetSpecialUsesLeft(), 1);
    Perform(MissionTutorial::SPECIAL);
    player.ConsumeSpecialUse();
    Mission().Update(0.1f);
    EXPECT_EQ(CurrentId(), "Melee");
    Mission().Update(0.1f);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 0) << "lent only while the step is up";
    state->player = nullptr;
    hero_->aiState = own;
}

TEST_F(MissionTutorialTest, WithoutInputTheHeroStandingInTheExitIsNeverLetOut) {
    Begin(500.0f, 500.0f);
    Play(600.0f);
    EXPECT_EQ(CurrentId(), "Move");
    EXPECT_FALSE(Mission().IsMainObjectiveCompleted());
    EXPECT_FALSE(Run().leaving);
    EXPECT_FALSE(Run().finished);
}

TEST_F(MissionTutorialTest, AReloadRunningWhenItsStepComesUpDoesNotCount) {
    Begin(100.0f, 100.0f);
    for (int action : {MissionTutorial::MOVE, MissionTutorial::AIM, MissionTutorial::FIRE}) {
        Mission().Update(0.1f);
        Perform(action);
    }
    weapon_.reloading = true;  // an empty clip reloads by itself while the fire step is up
    Mission().Update(0.1f);
    ASSERT_EQ(CurrentId(), "Reload");
    Play(2.0f);
    EXPECT_EQ(CurrentId(), "Reload");
    weapon_.reloading = false;
    Mission().Update(0.1f);
    weapon_.reloading = true;
    Mission().Update(0.1f);
    EXPECT_EQ(CurrentId(), "Use");
}

TEST_F(MissionTutorialTest, BadStepsAreReportedAndLeftOut) {
    mtest::Write("kvorn/mission-steps.xml", mtest::Xml("<array id=\"stages/mission-tutorial.xml\">"
                                                       "<node id=\"A\" action=\"JUMP\" text=\"X\" />"
                                                       "<node id=\"B\" action=\"FIRE\" />"
                                                       "<node id=\"C\" action=\"MELEE\" text=\"TUTORIAL_MELEE\" />"
                                                       "</array>"));
    LogMark();
    Begin(100.0f, 100.0f);
    EXPECT_EQ(LogCount("step 'A' has no known action or no text"), 1);
    EXPECT_EQ(LogCount("step 'B' has no known action or no text"), 1);
    Mission().Update(0.1f);
    EXPECT_EQ(CurrentId(), "C");
    Perform(MissionTutorial::MELEE);
    Mission().Update(0.1f);
    // Past the last step without an exit step: the exit opens all the same.
    EXPECT_TRUE(Mission().IsMainObjectiveCompleted());
}

TEST_F(MissionTutorialTest, AMissionWithoutStepsKeepsItsOwnRules) {
    mstage::Finish();
    mstage::Start("stages/sample/m1-drill.xml");
    mtest::CopyShipped("kvorn/missions.xml");
    mtest::CopyShipped("kvorn/mission-steps.xml");
    Mission().Load("MAIN", "stages/sample/m1-drill.xml", 0);
    Mission().ResetForStage();
    Begin(100.0f, 100.0f);
    EXPECT_FALSE(Run().tutorial.HasSteps());
    for (int action = MissionTutorial::MOVE; action < MissionTutorial::EXIT; ++action) {
        Perform(action);
        Mission().Update(0.1f);
    }
    // Its exits stay to its own goals: the steps' end opens nothing.
    EXPECT_EQ(Run().tutorial.Current(), nullptr);
    EXPECT_FALSE(Run().tutorial.IsComplete());
    EXPECT_FALSE(Run().main_objective_completed);
}

}  // namespace
