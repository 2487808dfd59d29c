/*
 * Checks how frame time turns into simulation steps and what a step does to actors, the clock and
 * sounds. Tests drive the stage through Update, which splits a frame, or through Step, which runs
 * one step of a given length. The actors they make share one ScriptedAI, so its on_update hook
 * runs for each of them and can change the stage in the middle of a step. Sound tests read what
 * reached g_played_sounds.
 */
#include <cmath>

#include "StageStepTestSupport.h"

namespace {

using StageStepTest = StageWorld;

// The frame is scaled first and then cut into steps of at most 1/30 s: 0.2 at scale 4 is 0.8 s, so
// 24 steps. An empty frame still runs one step, of length 0.
TEST_F(StageStepTest, FramesBecomeWholeNumbersOfEqualSteps) {
    struct Case {
        float frame, scale;
        int steps;
        float post;
    } cases[] = {
        {0.1f, 1.0f, 3, 0.1f}, {1.0f / 30.0f, 1.0f, 1, 1.0f / 30.0f}, {0.2f, 4.0f, 24, 0.8f}, {0.0f, 1.0f, 1, 0.0f}};
    for (const Case& c : cases) {
        stage->SetTimeScale(c.scale);
        int before = stage->step_counter;
        stage->Update(c.frame);
        EXPECT_EQ(stage->step_counter - before, c.steps) << c.frame << " at " << c.scale;
        EXPECT_EQ(stage->GetLastUpdateSteps(), c.steps);
        EXPECT_NEAR(stage->GetLastPostUpdateTime(), c.post, 1e-5f);
    }
}

// A step is 16.67 ms. The rest of 0.67 helps the next step to 17 ms, after which what is left is
// dropped, so two steps make 33 ms and sixty make 30 * 33 = 990 instead of 1000.
TEST_F(StageStepTest, StageClockDropsTheSubMillisecondRest) {
    std::vector<uint32_t> times;
    uint32_t start = stage->GetTime();
    for (int i = 0; i < 60; ++i) {
        stage->Step(1.0f / 60.0f);
        times.push_back(stage->GetTime() - start);
    }
    EXPECT_EQ(times[0], 16u);
    EXPECT_EQ(times[1], 33u);
    EXPECT_EQ(times[2], 49u);
    EXPECT_EQ(times[3], 66u);
    EXPECT_EQ(times[59], 990u);
}

TEST_F(StageStepTest, PauseInsideAStepSkipsTheRest) {
    Actor* actor = Make(200, 200);
    ASSERT_NE(actor, nullptr);
    int updates = 0;
    ai->on_update = [&](Actor*, ActorControls*, float) {
        if (++updates == 2) stage->SetPaused(true);
    };
    stage->Update(0.1f);
    EXPECT_EQ(updates, 2);
    // The step in which the pause came is not counted, and the time after it covers the one
    // finished step of 0.1 / 3.
    EXPECT_EQ(stage->GetLastUpdateSteps(), 1);
    EXPECT_NEAR(stage->GetLastPostUpdateTime(), 0.1f / 3.0f, 1e-6f);
    // Pausing again sends nothing new.
    stage->SetPaused(true);
    EXPECT_EQ(std::count(ai->commands.begin(), ai->commands.end(), "game_paused"), 1);
}

TEST_F(StageStepTest, UnseenActorsSleepAfterThreeSeconds) {
    struct Case {
        uint32_t unseen;
        bool stay;
        bool updated;
    } cases[] = {{3000, false, true}, {3001, false, false}, {3001, true, true}};
    for (const Case& c : cases) {
        Actor* actor = Make(200, 200);
        ASSERT_NE(actor, nullptr);
        int updates = 0;
        ai->stay_awake = c.stay;
        ai->on_update = [&](Actor*, ActorControls*, float) { ++updates; };
        stage->time = 10000;
        stage->time_remainder = 0;
        // The step itself adds 1 ms first.
        actor->lastVisibleTime = (int32_t)(10001 - c.unseen);
        stage->Step(0.001f);
        EXPECT_EQ(updates, c.updated ? 1 : 0) << c.unseen << " " << c.stay;
        EXPECT_EQ(actor->awake, c.updated);
        // The hook is shared, so an actor left over from this case would add to the next case's
        // count.
        stage->DeleteStageObject(actor);
    }
}

TEST_F(StageStepTest, ActorDeletedByItsOwnUpdateIsLeftAlone) {
    Actor* actor = Make(200, 200);
    ASSERT_NE(actor, nullptr);
    actor->velocity[0] = 100.0f;
    ai->on_update = [&](Actor* a, ActorControls*, float) { stage->DeleteStageObject(a); };
    int moves = DebugStats::Get()->actor_moves;
    stage->Step(1.0f / 30.0f);
    // A serial number of 0 marks the deleted actor. Its velocity would have moved it, so the
    // unchanged move count shows that the step left it alone after its update.
    EXPECT_EQ(actor->serial_number, 0);
    EXPECT_FALSE(actor->IsInSpatialDatabase());
    EXPECT_EQ(DebugStats::Get()->actor_moves, moves);
}

TEST_F(StageStepTest, MovingActorsAreReinsertedAndMoved) {
    Actor* actor = Make(200, 200);
    ASSERT_NE(actor, nullptr);
    actor->velocity[0] = 60.0f;
    stage->Step(0.5f);
    EXPECT_TRUE(actor->IsInSpatialDatabase());
    EXPECT_GT(actor->transform.node.position[0], 200.0f);
}

// The AI and collision settings are read as a step starts: a change made during a step (here by an
// actor's own update) holds from the next one.
TEST_F(StageStepTest, AiAndCollisionSettingsHoldFromTheNextStep) {
    Actor* first = Make(200, 200);
    Actor* second = Make(400, 400);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->velocity[0] = second->velocity[0] = 60.0f;
    std::vector<Actor*> updated;
    ai->on_update = [&](Actor* a, ActorControls*, float) {
        updated.push_back(a);
        if (a == first) {
            EngineSettings::SetBool("enabled_ai", false);
            EngineSettings::SetBool("enabled_collisions", false);
        }
    };
    stage->Step(0.1f);
    EXPECT_EQ(updated, (std::vector<Actor*>{first, second}));
    EXPECT_GT(second->transform.node.position[0], 400.0f);
    float at = second->transform.node.position[0];
    updated.clear();
    stage->Step(0.1f);
    EXPECT_TRUE(updated.empty());
    EXPECT_FLOAT_EQ(second->transform.node.position[0], at);
    // During the next step first's hook switches both settings off again, but the step has read
    // them by then, so both actors still update and move.
    EngineSettings::SetBool("enabled_ai", true);
    EngineSettings::SetBool("enabled_collisions", true);
    stage->Step(0.1f);
    EXPECT_EQ(updated.size(), 2u);
    EXPECT_GT(second->transform.node.position[0], at);
}

TEST_F(StageStepTest, BirthAndDeathOfNoLengthFinishAtOnce) {
    Actor* born = Make(100, 100);
    ASSERT_NE(born, nullptr);
    // Progress measured against a length of 0 must not become infinite or NAN, hence the isfinite
    // check below.
    born->parameters.birth_duration = 0.0f;
    born->lifeState = 0;
    born->stateProgress = 0.0f;
    stage->Step(0.01f);
    EXPECT_EQ(born->lifeState, 1);
    EXPECT_TRUE(std::isfinite(born->stateProgress));
    Actor* dying = Make(300, 300);
    ASSERT_NE(dying, nullptr);
    dying->parameters.death_duration = -1.0f;
    stage->KillActor(dying);
    int32_t serial = dying->serial_number;
    stage->Step(0.01f);
    // The default renderer removes the dead.
    EXPECT_NE(dying->serial_number, serial);
}

TEST_F(StageStepTest, PositionalSoundFadesWithDistance) {
    vq_sound_t* sound = reinterpret_cast<vq_sound_t*>(&program);
    struct Case {
        float x;
        bool played;
        float volume;
    } cases[] = {{768.0f, true, 1.0f}, {1152.0f, true, 0.5f}, {1536.0f, false, 0.0f}};
    for (const Case& c : cases) {
        g_played_sounds.clear();
        float at[3] = {c.x, 0, 0};
        int32_t channel = stage->PlaySoundAtPosition(sound, at, 0, nullptr, 1.0f, 1.0f);
        EXPECT_EQ(channel != 0, c.played) << c.x;
        if (c.played) {
            ASSERT_EQ(g_played_sounds.size(), 1u);
            EXPECT_NEAR(g_played_sounds[0].volume, c.volume, 1e-5f);
            EXPECT_NEAR(g_played_sounds[0].pan, std::fmin(c.x / 1280.0f, 0.9f) * 0.5f, 1e-6f);
        }
    }
    float near[3] = {0, 0, 0};
    EXPECT_EQ(stage->PlaySoundAtPosition(nullptr, near, 0, nullptr, 1.0f, 1.0f), 0);
    stage->silenced = true;
    EXPECT_EQ(stage->PlaySoundAtPosition(sound, near, 0, nullptr, 1.0f, 1.0f), 0);
}

// With a width of 1, x = 0.5 lies within the reach of 1.2 and x = 2 lies beyond it. A width of 0
// used as it is would divide by zero.
TEST_F(StageStepTest, ReferenceWidthBelowOneCountsAsOne) {
    program.reference_width = 0;
    vq_sound_t* sound = reinterpret_cast<vq_sound_t*>(&program);
    float close[3] = {0.5f, 0, 0};
    float far[3] = {2.0f, 0, 0};
    EXPECT_NE(stage->PlaySoundAtPosition(sound, close, 0, nullptr, 1.0f, 1.0f), 0);
    EXPECT_EQ(stage->PlaySoundAtPosition(sound, far, 0, nullptr, 1.0f, 1.0f), 0);
}

}  // namespace
