/*
 * Drives the civilian behaviour through noises, uses, exits, starting stacks and patrols. A test
 * either calls the shared "Civilian" prototype directly with an actor or lets time pass with Run.
 * Outcomes are read from the actor's action stack, its CivilianState, the recorded sounds and the
 * list of rescued civilians. The exit is chosen when a civilian starts, and SpawnCivilian starts
 * it at once, so markers and key values have to be in place before that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CivilianTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/NavigationGrid.h"
#include "ai/ActorAICivilian.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "EngineTestSupport.h"

namespace {

// Finishes at its first update.
class FinishingAction : public AIAction {
public:
    void Update(Actor*, ActorControls*, AIActionResult* result, float) override { result->finished = 1; }
};

class Civilians : public CivilianWorld {
protected:
    // A member rather than a local of the test, because the action stack is given its address.
    FinishingAction finishing;
    // One prototype serves the civilians of a test; what belongs to a single actor is kept in its
    // CivilianState.
    ActorAICivilian* Civilian() const { return dynamic_cast<ActorAICivilian*>(ActorAI::FindByName("Civilian")); }
    // Calls the handler directly, so the behaviour's own checks alone decide on a flight. The
    // noise is put at height 0.
    void Hear(Actor* actor, int kind, float x, float y, float loudness) {
        const float at[3] = {x, y, 0.0f};
        Civilian()->OnSoundHeard(actor, kind, at, nullptr, false, loudness);
    }
    static bool IsFinite(Actor* actor) {
        float p[3];
        actor->GetWorldPosition(p);
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }
};

// The distance limit is exclusive. A noise of kind 2 at x 879 is 399 away and starts a flight; at
// x 880 it is 400 away and does not. Kinds 1, 3 and 5 start none even at 100.
TEST_F(Civilians, FleeOnlyFromNearGunfire) {
    struct Row {
        int kind;
        float distance;
        bool flees;
    } rows[] = {{2, 399.0f, true},  {4, 399.0f, true},  {2, 400.0f, false}, {4, 400.0f, false},
                {1, 100.0f, false}, {3, 100.0f, false}, {5, 100.0f, false}};
    for (const Row& row : rows) {
        Actor* c = SpawnCivilian(480, 480);
        ASSERT_NE(c, nullptr);
        Hear(c, row.kind, 480 + row.distance, 480, 0.8f);
        const std::vector<std::string> stack = Stack(c);
        EXPECT_EQ(stack.back() == "Flee", row.flees) << "kind " << row.kind << " at " << row.distance;
        // The next row begins with a fresh civilian, without the loudness or stack this one has
        // kept.
        stage->DeleteStageObject(c);
    }
}

TEST_F(Civilians, QuieterNoisesThanTheLoudestFledFromAreIgnored) {
    Actor* c = SpawnCivilian(480, 480);
    CivilianState* s = CivilianState::Of(c);
    Hear(c, 2, 580, 480, 0.8f);
    ASSERT_EQ(Stack(c).back(), "Flee");
    EXPECT_FLOAT_EQ(s->fleeLoudness, 0.8f);
    const size_t depth = Stack(c).size();
    // 0.5 is below the stored 0.8. The flight already took the first point and zeroed it, so a
    // point that is still zero shows that this noise set none.
    Hear(c, 2, 580, 480, 0.5f);
    EXPECT_EQ(s->fleePoint[0], 0.0f);
    EXPECT_EQ(s->fleePoint[1], 0.0f);
    EXPECT_FLOAT_EQ(s->fleeLoudness, 0.8f);
    // While fleeing a second noise sets a new point and does not push Flee again.
    Hear(c, 4, 480, 580, 0.8f);
    // An equal loudness is not quieter, so 0.8 after 0.8 is accepted and gives a new point, while
    // the stack keeps its depth.
    EXPECT_EQ(Stack(c).size(), depth);
    const float dx = s->fleePoint[0] - 480.0f, dy = s->fleePoint[1] - 480.0f;
    const float d = sqrtf(dx * dx + dy * dy);
    // The noise is 100 away along +y, so the new point keeps x at 480 and its y lies above 80 and
    // at most at 280.
    EXPECT_GE(d, 200.0f);
    EXPECT_LT(d, 400.0f);
    // Opposite the noise (which came from +y).
    EXPECT_NEAR(dx, 0.0f, 1e-3f);
    EXPECT_LT(dy, 0.0f);
}

TEST_F(Civilians, RescuablesNeverFlee) {
    // The marker has to exist before the spawn: without an exit the start clears the rescuable
    // mark, and the civilian would not be the kind tested here.
    Marker("civ_exit", 900, 900);
    Actor* c = SpawnCivilian(480, 480, {"can_be_rescued"});
    ASSERT_TRUE(CindervaleActorAttributesData::Of(c)->rescuable);
    // Only 20 away and at full loudness, a noise that would make a bystander flee.
    Hear(c, 2, 500, 480, 1.0f);
    EXPECT_NE(Stack(c).back(), "Flee");
}

TEST_F(Civilians, FleePathRunsAwayAndEndsWithoutPathOrAfterTenSeconds) {
    Actor* c = SpawnCivilian(480, 480);
    CivilianState* s = CivilianState::Of(c);
    Hear(c, 2, 580, 480, 0.8f);
    ASSERT_EQ(Stack(c).back(), "Flee");
    // No update has run yet, so the route was planned while the noise was being handled. Its goal
    // is stored at index 0.
    ASSERT_GE(s->path.Count(), 3);
    EXPECT_LE(s->path.Count(), 30);
    EXPECT_LT(s->path[0].x, 480.0f - 100.0f);  // the goal lies away from the noise
    EXPECT_EQ(s->fleePoint[0], 0.0f);          // taken by the flight

    // Without a path of 3 to 30 points the flight ends at once.
    Pathfinding::Pathfinder* pathfinder = stage->pathfinder;
    // The pathfinder is taken away only while this one noise is handled, then put back. The flight
    // is still pushed but has no points, and its first update ends it.
    stage->pathfinder = nullptr;
    Actor* lost = SpawnCivilian(480, 800);
    Hear(lost, 2, 580, 800, 0.8f);
    stage->pathfinder = pathfinder;
    EXPECT_EQ(CivilianState::Of(lost)->path.Count(), 0);
    Run(1.0f / 30.0f);
    EXPECT_NE(Stack(lost).back(), "Flee");

    // Without moving (its own updates only) the flight gives up after 10 s.
    Actor* still = SpawnCivilian(560, 200);
    Hear(still, 2, 660, 200, 0.8f);
    ASSERT_GE(CivilianState::Of(still)->path.Count(), 3);
    // A power of two, so the added times are exact: 313 updates make 9.78125 s and 8 more make
    // 10.03125 s, one step on either side of the limit.
    const float dt = 1.0f / 32.0f;
    for (int i = 0; i < 313; ++i) Civilian()->Update(still, &still->controls, dt);  // 9.78 s
    EXPECT_EQ(Stack(still).back(), "Flee");
    for (int i = 0; i < 8; ++i) Civilian()->Update(still, &still->controls, dt);
    EXPECT_NE(Stack(still).back(), "Flee");
}

TEST_F(Civilians, NoiseAtItsOwnPlaceOrBrokenGivesNoFlight) {
    Actor* c = SpawnCivilian(480, 480);
    // A noise at the civilian's own place gives no direction to run in. The next two calls pass a
    // NaN position and a NaN loudness, and neither may start a flight.
    Hear(c, 2, 480, 480, 0.8f);
    Hear(c, 2, NAN, 480, 0.8f);
    Hear(c, 2, 500, 480, NAN);
    EXPECT_NE(Stack(c).back(), "Flee");
    // Huge but finite, so it counts as an ordinary loud noise. The position must still be finite
    // after half a second of flight.
    Hear(c, 2, 500, 480, 1e30f);
    EXPECT_EQ(Stack(c).back(), "Flee");
    Run(0.5f);
    EXPECT_TRUE(IsFinite(c));
}

TEST_F(Civilians, RescueAndStopAlternateWithTheirVoiceLines) {
    Marker("civ_exit", 900, 900);
    Actor* c = SpawnCivilian(300, 300, {"can_be_rescued"});
    Actor* hero = SpawnRecorder(340, 300);
    CivilianState* s = CivilianState::Of(c);
    EXPECT_TRUE(s->untargetable);
    // Rescue and stop lines advance on separate counters, three of one and two of the other. The
    // sixth use therefore wraps back to stop-1 and the seventh to rescue-1.
    const char* expected[] = {"sfx/kvorn/citizen-rescue-1", "sfx/kvorn/citizen-stop-1",   "sfx/kvorn/citizen-rescue-2",
                              "sfx/kvorn/citizen-stop-2",   "sfx/kvorn/citizen-rescue-3", "sfx/kvorn/citizen-stop-1",
                              "sfx/kvorn/citizen-rescue-1"};
    for (int i = 0; i < 7; ++i) {
        Civilian()->OnUsedByActor(c, hero);
        // Uses 0, 2, 4 and 6 send the civilian running and make it targetable; the odd ones stop
        // it and make it untargetable again.
        const bool rescued = i % 2 == 0;
        EXPECT_EQ(Stack(c).back(), rescued ? "RunToExit" : "Idle") << i;
        EXPECT_EQ(s->untargetable, rescued ? 0 : 1) << i;
        EXPECT_EQ(s->headingToExit, rescued ? 1 : 0) << i;
        ASSERT_EQ(Played().size(), (size_t)i + 1);
        EXPECT_EQ(Played().back(), expected[i]);
    }
}

// Each of the two lacks one condition: the first has "can_be_rescued" but the interaction type
// "hack", the second has the type "rescue" but not the key.
TEST_F(Civilians, UseDoesNothingForOtherInteractionsOrBystanders) {
    Marker("civ_exit", 900, 900);
    WriteType("actors/t-hacker-civilian.xml",
              "ai=\"Civilian\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"CIVILIANS\" hit_points=\"50\" move_speed=\"100\"",
              "", "interaction_type=\"hack\"");
    Actor* other = SpawnCivilian(300, 300, {"can_be_rescued"}, "actors/t-hacker-civilian.xml");
    Actor* bystander = SpawnCivilian(400, 300);
    Actor* hero = SpawnRecorder(340, 300);
    const std::vector<std::string> before = Stack(other), beforeBystander = Stack(bystander);
    Civilian()->OnUsedByActor(other, hero);
    Civilian()->OnUsedByActor(bystander, hero);
    EXPECT_EQ(Stack(other), before);
    EXPECT_EQ(Stack(bystander), beforeBystander);
    EXPECT_TRUE(Played().empty());
}

TEST_F(Civilians, LeavesAtTheExitWithinFifty) {
    struct Row {
        float distance;
        bool leaves;
    } rows[] = {{50.0f, true}, {50.1f, false}};
    for (const Row& row : rows) {
        // Set-up clears this list once per test, not per row.
        RescuedCivilians().clear();
        // At 50 the civilian stands 40 along x, at 50.1 about 40.12. Measured flat, both would be
        // within 50, so the second row proves that height counts.
        StageObject* exit = Marker("civ_exit", 300, 300, 30.0f);
        // Three-dimensional: 30 up and 40 along at 50, the rest along x.
        Actor* c = SpawnCivilian(300 + sqrtf(row.distance * row.distance - 900.0f), 300, {"can_be_rescued"});
        // A leaving civilian is deleted inside Update, after which the plain pointer must not be
        // read. The handle resolves to null instead.
        ActorHandle handle(c);
        CivilianState::Of(c)->exit.Set(exit);
        // With a zero step nothing can move, so the distance set up above is the one judged.
        Civilian()->Update(c, &c->controls, 0.0f);
        EXPECT_EQ(handle.Get() == nullptr, row.leaves) << row.distance;
        EXPECT_EQ(RescuedCivilians().size(), row.leaves ? 1u : 0u) << row.distance;
        if (handle.Get()) stage->DeleteStageObject(c);
        stage->DeleteStageObject(exit);
    }
}

TEST_F(Civilians, BystandersLeaveAtTheirExitToo) {
    Marker("civ_exit", 300, 300);
    Actor* c = SpawnCivilian(320, 300);
    ActorHandle handle(c);
    EXPECT_FALSE(CindervaleActorAttributesData::Of(c)->rescuable);
    // The bystander stands 20 from the marker, so the first step takes it out. The behaviour
    // reports it as well; telling bystanders from hostages is left to the receiver of the report.
    Run(1.0f / 30.0f);
    EXPECT_EQ(handle.Get(), nullptr);
    // The mission rules count only those with "can_be_rescued".
    ASSERT_EQ(RescuedCivilians().size(), 1u);
}

// Order of choice: a marker referenced by "rescue_exit", then "civ_exit", then "mission_exit".
// Earlier markers stay on the stage, so each later spawn shows the new one winning over them.
TEST_F(Civilians, ExitChoiceOrder) {
    StageObject* mission = Marker("mission_exit", 100, 100);
    Actor* c = SpawnCivilian(500, 500, {"can_be_rescued"});
    EXPECT_EQ(CivilianState::Of(c)->exit.Get(), mission);
    StageObject* civ = Marker("civ_exit", 200, 200);
    c = SpawnCivilian(500, 500, {"can_be_rescued"});
    EXPECT_EQ(CivilianState::Of(c)->exit.Get(), civ);
    StageObject* named = Marker("east_gate", 800, 300);
    // Spawned without starting, because the reference must be set before OnGameStart reads it.
    c = Spawn("actors/t-civilian.xml", 500, 500);
    c->key_values->SetStageObjectReference("rescue_exit", named);
    Start(c);
    EXPECT_EQ(CivilianState::Of(c)->exit.Get(), named);
    // A reference to something that is not a marker falls back to the named markers.
    Actor* notMarker = SpawnRecorder(700, 700);
    c = Spawn("actors/t-civilian.xml", 500, 500);
    c->key_values->SetStageObjectReference("rescue_exit", notMarker);
    Start(c);
    EXPECT_EQ(CivilianState::Of(c)->exit.Get(), civ);
}

TEST_F(Civilians, NoExitReportsAndRescueDoesNothing) {
    // Created before the spawn, since the message is logged while the civilian starts.
    LogCapture log;
    Actor* c = SpawnCivilian(500, 500, {"can_be_rescued"});
    EXPECT_EQ(log.Count("Civilian Actor has can_be_rescued boolean but the stage hasn't got mission_exit!"), 1);
    // The key is set, yet the start takes the mark back when no exit is found, which is why the
    // use below changes nothing.
    EXPECT_FALSE(CindervaleActorAttributesData::Of(c)->rescuable);
    const std::vector<std::string> before = Stack(c);
    Civilian()->OnUsedByActor(c, SpawnRecorder(520, 500));
    EXPECT_EQ(Stack(c), before);
    EXPECT_TRUE(Played().empty());
}

// A missing "patrol" key differs from one set to false: false gives Idle alone, no key puts Cower
// beneath Idle. Stacks are listed bottom first, so the last name is the action on top.
TEST_F(Civilians, StartingStacks) {
    struct Row {
        std::vector<std::string> keys;
        std::vector<std::string> stack;
    } rows[] = {
        {{"patrol=false"}, {"Idle"}},
        {{"patrol=true"}, {"Idle", "Patrol"}},
        {{}, {"Cower", "Idle"}},
    };
    for (const Row& row : rows) {
        Actor* c = SpawnCivilian(500, 500, row.keys);
        EXPECT_EQ(Stack(c), row.stack) << (row.keys.empty() ? "no keys" : row.keys[0]);
        // The stage marks placed actors permanent on top of the behaviour's flags.
        EXPECT_EQ(c->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x8094u);
        EXPECT_TRUE(CivilianState::Of(c)->isCivilian);
        stage->DeleteStageObject(c);
    }
    Actor* looping = Spawn("actors/t-civilian.xml", 500, 500);
    looping->key_values->SetString("animation", "salute");
    Start(looping);
    // The "animation" key adds its loop on top of the stack of a civilian without keys.
    EXPECT_EQ(Stack(looping), (std::vector<std::string>{"Cower", "Idle", "AnimationLoop"}));
}

TEST_F(Civilians, RunToExitResumedCowersAndCommandsAreIgnored) {
    Marker("civ_exit", 900, 900);
    Actor* c = SpawnCivilian(300, 300, {"can_be_rescued"});
    Civilian()->OnUsedByActor(c, SpawnRecorder(340, 300));
    ASSERT_EQ(Stack(c).back(), "RunToExit");
    Hear(c, 2, 320, 300, 1.0f);  // rescuable: no flight
    Civilian()->OnCommand(c, "stun", "3");
    EXPECT_EQ(Stack(c).back(), "RunToExit");
    // Something pushed over the run finishes: RunToExit resumes and puts Cower over itself.
    AIActionStack::Push(c, &finishing);
    Run(1.0f / 30.0f);
    // The finished action has been popped. The lower Cower was already beneath the run; the upper
    // one was pushed when RunToExit resumed.
    EXPECT_EQ(Stack(c), (std::vector<std::string>{"Cower", "RunToExit", "Cower"}));
}

TEST_F(Civilians, RescuedHostageRunsToItsExitAndLeaves) {
    Marker("civ_exit", 840, 480);
    Actor* c = SpawnCivilian(240, 480, {"can_be_rescued"});
    ActorHandle handle(c);
    Civilian()->OnUsedByActor(c, SpawnRecorder(200, 480));
    // Stops once the civilian is gone or after 600 steps, which are 20 s. The check after the loop
    // tells the two apart.
    for (int i = 0; i < 30 * 20 && handle.Get(); ++i) Run(1.0f / 30.0f);
    EXPECT_EQ(handle.Get(), nullptr);
    ASSERT_EQ(RescuedCivilians().size(), 1u);
}

// A hostage whose way out the path search cannot give (no route planned, or the route run out short
// of the exit) still heads for its exit and leaves: a rescue never leaves it standing.
TEST_F(Civilians, ARescuedHostageWithoutARouteStillRunsToItsExit) {
    Marker("civ_exit", 840, 480);
    Actor* c = SpawnCivilian(240, 480, {"can_be_rescued"});
    ActorHandle handle(c);
    Civilian()->OnUsedByActor(c, SpawnRecorder(200, 480));
    // Cleared after the use, which is what starts the run, so the run goes on with no points left
    // to follow.
    CivilianState::Of(c)->path.Clear();
    for (int i = 0; i < 30 * 20 && handle.Get(); ++i) Run(1.0f / 30.0f);
    EXPECT_EQ(handle.Get(), nullptr);
    ASSERT_EQ(RescuedCivilians().size(), 1u);
}

TEST_F(Civilians, PatrolWalksTheRouteAndLoopsAtAnimatedPoints) {
    Actor* c = Spawn("actors/t-civilian.xml", 240, 240);
    c->key_values->SetBoolean("patrol", true);
    // The store returns the general key value type; the cast holds because the entry is added as a
    // path.
    KeyValuePath* route = static_cast<KeyValuePath*>(c->key_values->Add("patrol_route", KEY_VALUE_PATH, ""));
    const float points[3][2] = {{240, 240}, {600, 240}, {600, 600}};
    for (int i = 0; i < 3; ++i) {
        KeyValuePathPoint p;
        p.x = points[i][0];
        p.y = points[i][1];
        // Only the middle point carries an animation, so a loop can begin only once the civilian
        // has come from x 240 to about x 600.
        if (i == 1) {
            p.keyValues = new KeyValueStore();
            p.keyValues->SetString("animation", "salute");
            p.keyValues->SetFloat("animation_duration", 0.5f);
        }
        route->points.Add(p);
    }
    Start(c);
    ASSERT_EQ(Stack(c), (std::vector<std::string>{"Idle", "Patrol"}));
    EXPECT_EQ(CivilianState::Of(c)->patrolList.Count(), 3);
    // It walks (no noise reaction or target search on the way) and loops where the point says so.
    bool looped = false, moved = false;
    for (int i = 0; i < 30 * 12 && !looped; ++i) {
        Run(1.0f / 30.0f);
        float p[3];
        c->GetWorldPosition(p);
        // The route starts at (240, 240), so passing 300 on either axis means at least 60 units
        // walked.
        moved = moved || p[0] > 300.0f || p[1] > 300.0f;
        looped = Stack(c).back() == "AnimationLoop";
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(looped);
    // A civilian's loop runs without a humanoid prototype; it ends after its duration.
    Run(0.3f);
    EXPECT_EQ(Stack(c).back(), "AnimationLoop");
    // The loop lasts 0.5 s: it still runs after 0.3 s and has ended by 0.8 s, which uncovers
    // Patrol again.
    Run(0.5f);
    EXPECT_EQ(Stack(c).back(), "Patrol");
}

}  // namespace
