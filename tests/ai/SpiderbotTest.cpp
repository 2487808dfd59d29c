// The Spiderbot: boss phases and frenzies, the frenzy's pulses, the contact pulse, the death
// throes, the firing band and positions, aiming and firing, and retargeting.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SpiderTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "audio/vq_sound.h"
#include "stage/Stage.h"

namespace {

const float kStep = 1.0f / 60.0f;

struct InstallRecord {
    Actor* actor;
    void* enhancement;
    bool installed;
};
// The install watcher is a plain function with no object to write to, so its records go to this
// shared list, which SetUp empties for each test.
std::vector<InstallRecord> s_installs;
void RecordInstall(Actor* actor, void* enhancement, bool installed) {
    s_installs.push_back(InstallRecord{actor, enhancement, installed});
}

class Spiderbots : public SpiderWorld {
protected:
    void SetUp() override {
        SpiderWorld::SetUp();
        // A solid box of the ENVIRONMENT group, neither friend nor target, that tests put between
        // the Spiderbot and its target to block the view.
        WriteType("actors/t-screen.xml",
                  "ai=\"Null\" renderer=\"Model\" model=\"box\" additional_flags=\"SOLID\" "
                  "friend_group=\"ENVIRONMENT\" hit_points=\"1000\"",
                  "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\"");
        s_installs.clear();
        EnhancementManager::SetInstallWatcher(RecordInstall);
    }
    void TearDown() override {
        // The watcher is removed first, so nothing is recorded while the rest is taken down. The
        // catalogue is emptied because a test may have added enhancements that the next one must
        // not find.
        EnhancementManager::SetInstallWatcher(nullptr);
        EnhancementManager::ClearCatalogue();
        SpiderWorld::TearDown();
    }
    SpiderbotState* State(Actor* a) { return SpiderbotState::Of(a); }
    // One update of the Spiderbot's AI with fresh controls.
    void Step(Actor* a, float dt = kStep) {
        a->controls.move[0] = a->controls.move[1] = a->controls.move[2] = 0.0f;
        a->controls.actionBits = 0;
        // Runs the whole AI, with its phases, pulse and current action, whereas Drive runs a
        // single action and nothing around it.
        Spiderbot()->Update(a, &a->controls, dt);
    }
    const char* WeaponName(Actor* a) {
        // Without a weapon the result is an empty string and not null, so it can be handed
        // straight to strstr.
        return a->weapon && a->weapon->weaponType ? a->weapon->weaponType->fileName.Get() : "";
    }
    void BuildPathfinder() {
        // The stage keeps the pathfinder through a plain pointer, so the old one is deleted before
        // a new one takes its place; deleting null on the first call does nothing.
        delete stage->pathfinder;
        stage->pathfinder = new Pathfinding::Pathfinder();
        stage->pathfinder->Build(stage);
    }
};

TEST_F(Spiderbots, AllThreeWeaponsMarkTheBarAndArmTheFirst) {
    struct Case {
        const char* type;
        int markerCalls;
        const char* weapon;
    } cases[] = {{"actors/t-spiderbot.xml", 1, "weapons/rifle.xml"},
                 {"actors/t-spiderbot-one.xml", 0, "weapons/rifle.xml"}};
    for (const Case& c : cases) {
        // The counter adds up over all spawns, so it is reset for each type to count this spawn
        // alone.
        spiderGame.markerCalls = 0;
        Actor* a = SpawnSpiderbot(480, 480, c.type);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(spiderGame.markerCalls, c.markerCalls) << c.type;
        if (c.markerCalls) {
            ASSERT_EQ(spiderGame.markers.size(), 2u);
            // The two marks sit at two thirds and one third of the bar, the same shares of the hit
            // points at which the frenzies begin.
            EXPECT_NEAR(spiderGame.markers[0], 2.0f / 3.0f, 1e-6f);
            EXPECT_NEAR(spiderGame.markers[1], 1.0f / 3.0f, 1e-6f);
        }
        EXPECT_NE(strstr(WeaponName(a), "rifle"), nullptr) << c.type;
        EXPECT_EQ(AIActionStack::Top(a), &Spiderbot()->idle_action);
        EXPECT_TRUE(a->flags & ACTOR_FLAG_STAYS_ON_GROUND);
        EXPECT_FLOAT_EQ(CombatAttributes::ExplosionDamage(a), 0.0f) << "armed only by the shake";
        stage->DeleteStageObject(a);
    }
}

TEST_F(Spiderbots, PhasesFollowTheHitPointsThroughTwoFrenzies) {
    Actor* a = SpawnSpiderbot(480, 480);
    ASSERT_NE(a, nullptr);
    SpiderbotState* s = State(a);
    const float max = a->parameters.hit_points;
    // Just under two thirds: of 3000 hit points 1980 are left, below the 2000 at which phase 2
    // begins.
    a->hitPoints = 0.66f * max;
    Step(a);
    EXPECT_EQ(s->phase, 2);
    EXPECT_EQ(AIActionStack::Top(a), &Spiderbot()->aoe_action);
    EXPECT_NE(strstr(WeaponName(a), "t-bite"), nullptr);
    // A drop below a third within the frenzy: at its end phases 3 and 4 come in one step.
    a->hitPoints = 0.3f * max;
    int end = 0;
    // The loop ends on the step that leaves phase 2, and end then holds the frenzy's length in
    // steps, about 120 for two seconds. The limit of 200 stops it if the phase never changes.
    for (int i = 1; i <= 200 && s->phase == 2; ++i) {
        Step(a);
        end = i;
    }
    EXPECT_NEAR(end * kStep, 2.0f, 2.5f * kStep);
    EXPECT_EQ(s->phase, 4);
    EXPECT_EQ(AIActionStack::Top(a), &Spiderbot()->aoe_action);
    EXPECT_NE(strstr(WeaponName(a), "knife"), nullptr);
    for (int i = 1; i <= 200 && s->phase == 4; ++i) Step(a);
    EXPECT_EQ(s->phase, 5);
    EXPECT_EQ(AIActionStack::Top(a), &Spiderbot()->idle_action);
    // Phases never go back.
    a->hitPoints = max;
    Step(a);
    EXPECT_EQ(s->phase, 5);
}

TEST_F(Spiderbots, PhasesRunWithoutTheThreeWeaponsAndKeepTheTypesWeapon) {
    Actor* a = SpawnSpiderbot(480, 480, "actors/t-spiderbot-one.xml");
    ASSERT_NE(a, nullptr);
    SpiderbotState* s = State(a);
    // At 60 percent the hit points are under two thirds but over one third, so the frenzy ends in
    // phase 3 and stays there. Phase 4 comes only with the drop to 20 percent.
    a->hitPoints = 0.6f * a->parameters.hit_points;
    Step(a);
    EXPECT_EQ(s->phase, 2);
    EXPECT_NE(strstr(WeaponName(a), "t-bite"), nullptr) << "weapon_2 is given";
    for (int i = 1; i <= 200 && s->phase == 2; ++i) Step(a);
    EXPECT_EQ(s->phase, 3);
    a->hitPoints = 0.2f * a->parameters.hit_points;
    Step(a);
    EXPECT_EQ(s->phase, 4);
    EXPECT_NE(strstr(WeaponName(a), "t-bite"), nullptr) << "no weapon_3: the weapon stays";
}

TEST_F(Spiderbots, AFrenzyPulsesWiderFiresFromTheFourthAndSpins) {
    // The enhancement has to be in the catalogue before the frenzy is pushed, because pushing the
    // action is what installs it; popping the action takes the same one off again.
    Enhancement* rof = new Enhancement();
    rof->id = "ROF_SPIDER";
    EnhancementManager::AddEnhancement(rof);
    Actor* a = SpawnSpiderbot(480, 480);
    Actor* t = SpawnTarget(700, 480);
    ASSERT_TRUE(a && t);
    a->targetHandle.Set(t);
    SpiderbotState* s = State(a);
    // The action is pushed directly, without the phase logic that would end a frenzy after two
    // seconds, so it can run long enough to show six pulses.
    AIActionStack::Push(a, &Spiderbot()->aoe_action);
    ASSERT_EQ(s_installs.size(), 1u);
    EXPECT_TRUE(s_installs[0].installed);
    EXPECT_EQ(s_installs[0].enhancement, rof);

    std::vector<float> radii;
    std::vector<int> starts, fires;
    int firstFireBit = -1, pulseCountAtFirstFire = 0;
    for (int step = 1; step <= 800 && radii.size() < 6; ++step) {
        // Noted before the update, so that a change from not started to started marks exactly the
        // step on which a new pulse begins.
        const bool wasStarted = s->pulse.IsStarted();
        const float facing = a->transform.node.GetAngle();
        AIActionResult r = Drive(&Spiderbot()->aoe_action, a, kStep);
        EXPECT_FALSE(r.finished);
        // The frenzy spins at three times the type's turn rate. The wrapped difference keeps the
        // check valid when the angle passes a full turn, and fabsf accepts either direction.
        EXPECT_NEAR(fabsf(AIHelpers::WrappedAngleDifference(a->transform.node.GetAngle(), facing)),
                    3.0f * a->parameters.turn_speed * kStep, 1e-3f);
        if (!wasStarted && s->pulse.IsStarted()) {
            radii.push_back(s->pulse.maximumRadius);
            starts.push_back(step);
        }
        if ((a->controls.actionBits & ACTOR_ACTION_FIRE) && firstFireBit < 0) {
            firstFireBit = step;
            pulseCountAtFirstFire = s->pulseCount;
        }
        const bool charging = s->pulse.IsStarted();
        // Drive does not advance the pulse, so the test does it here. A pulse that was started and
        // is not any more has fired on this step.
        s->pulse.Update(a, kStep);
        if (charging && !s->pulse.IsStarted()) fires.push_back(step);
    }
    // Each pulse reaches 120 further than the last until the fifth, 5 * 120 = 600; the sixth stays
    // at that limit.
    const float expected[] = {120, 240, 360, 480, 600, 600};
    ASSERT_EQ(radii.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(radii[i], expected[i]) << "pulse " << i + 1;
    ASSERT_GE(fires.size(), 1u);
    EXPECT_EQ(fires[0], 32);
    // The first pulse fires on step 32 and the next one starts on the step right after it, without
    // a pause.
    EXPECT_EQ(starts[1], 33);
    EXPECT_EQ(pulseCountAtFirstFire, 4);
    AIActionStack::Pop(a);
    ASSERT_EQ(s_installs.size(), 2u);
    EXPECT_FALSE(s_installs[1].installed);
    EXPECT_EQ(s_installs[1].enhancement, rof);
}

TEST_F(Spiderbots, TheContactPulseHitsOnlyAPlayersActorFromPhaseThree) {
    struct Case {
        bool player;
        int phase;
        bool pulses;
    } cases[] = {{true, 3, true}, {false, 3, false}, {true, 2, false}, {true, 5, true}};
    for (const Case& c : cases) {
        Actor* a = SpawnSpiderbot(480, 480);
        // The target stands 200 away, inside the contact pulse's radius of 220, so distance is not
        // what keeps the second and third cases from pulsing.
        Actor* t = SpawnTarget(680, 480, c.player);
        ASSERT_TRUE(a && t);
        SpiderbotState* s = State(a);
        s->phase = c.phase;
        // A hundred seconds outlasts the 200 steps of the test. Otherwise the phase 2 case could
        // run out into phase 3, where the pulse is allowed.
        s->phaseTimer = 100.0f;
        const float hp = t->hitPoints;
        int fired = -1;
        bool started = false;
        for (int step = 1; step <= 200 && fired < 0; ++step) {
            Step(a);
            if (s->pulse.IsStarted() && !started) {
                started = true;
                EXPECT_FLOAT_EQ(s->pulse.maximumRadius, 220.0f);
                EXPECT_FLOAT_EQ(s->pulse.speed, 220.0f);
            }
            if (t->hitPoints < hp) fired = step;
        }
        if (c.pulses) {
            // 107 steps are about 1.8 seconds. The cases without a pulse run for all 200 steps, so
            // a late one would still be noticed.
            EXPECT_EQ(fired, 107) << "phase " << c.phase;
            EXPECT_FLOAT_EQ(hp - t->hitPoints, 40.0f);
        } else {
            EXPECT_EQ(fired, -1) << "player " << c.player << " phase " << c.phase;
            EXPECT_FALSE(started);
        }
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(t);
        // The list still points to the target just deleted, so it is emptied before the next case.
        spiderGame.players.clear();
    }
}

TEST_F(Spiderbots, AOneHitKillShakesInsteadOfDying) {
    Actor* a = SpawnSpiderbot(480, 480);
    Actor* t = SpawnTarget(700, 480);
    ASSERT_TRUE(a && t);
    // A blow far beyond the hit points reports no damage, yet leaves them at zero and puts the
    // shake on top of the stack in place of a death.
    EXPECT_FLOAT_EQ(Spiderbot()->TakeDamage(a, t, DAMAGE_PROJECTILE, 1e6f), 0.0f);
    EXPECT_FLOAT_EQ(a->hitPoints, 0.0f);
    EXPECT_EQ(AIActionStack::Top(a), &Spiderbot()->shake_action);
    // This hit goes through the stage and not directly to the AI, because the stage could itself
    // kill an actor that has no hit points left.
    stage->DealDamage(t, a, DAMAGE_PROJECTILE, 10.0f);
    EXPECT_NE(a->lifeState, 2) << "not killed by the stage";
    // While it shakes, no amount may change anything: a negative one could otherwise heal it, and
    // NaN or infinity could spoil the hit points for good.
    for (float amount : {10.0f, NAN, 1e30f, -1e30f, INFINITY})
        EXPECT_FLOAT_EQ(Spiderbot()->TakeDamage(a, t, DAMAGE_PROJECTILE, amount), 0.0f) << amount;
    EXPECT_FLOAT_EQ(a->hitPoints, 0.0f);
    EXPECT_FLOAT_EQ(CombatAttributes::ExplosionDamage(a), 200.0f);
    EXPECT_FLOAT_EQ(a->parameters.death_duration, 0.01f);
}

TEST_F(Spiderbots, TheShakeLastsTheBlowSoundAndGrowsTheExplosion) {
    struct Case {
        bool sound;
        // The shake takes its length from the sound, as in the 1.5 s case. Without a sound, or
        // with a length of zero, 0.005 or NaN, it lasts one second instead.
        float length, duration;
    } cases[] = {{false, 0.0f, 1.0f}, {true, 1.5f, 1.5f}, {true, 0.0f, 1.0f}, {true, 0.005f, 1.0f}, {true, NAN, 1.0f}};
    for (const Case& c : cases) {
        vq_sound_t blow;
        memset(&blow, 0, sizeof blow);
        blow.length = c.length;
        Actor* a = SpawnSpiderbot(480, 480);
        ASSERT_NE(a, nullptr);
        // The attributes point to a local variable of this loop, so the pointer is set back to
        // null before the actor is deleted and the variable goes.
        CindervaleActorAttributesData::Of(a)->sound_blow = c.sound ? &blow : nullptr;
        a->hitPoints = 1.0f;
        Spiderbot()->TakeDamage(a, nullptr, DAMAGE_PROJECTILE, 5.0f);
        SpiderbotState* s = State(a);
        EXPECT_FLOAT_EQ(s->shakeDuration, c.duration) << "length " << c.length;
        int steps = 0, killedAt = -1;
        bool halfChecked = false;
        for (; steps < 200 && killedAt < 0; ++steps) {
            Step(a);
            float p = a->actionTimer / s->shakeDuration;
            // The window is half a step to either side of the middle, so one step near halfway is
            // checked. There the range should be 0.75 * 250 = 187.5, and it reaches the full 250
            // at the end.
            if (!halfChecked && fabsf(p - 0.5f) < 0.5f * kStep / s->shakeDuration) {
                halfChecked = true;
                EXPECT_NEAR(CombatAttributes::ExplosionRange(a), 0.75f * 250.0f, 2.0f);
            }
            EXPECT_TRUE(std::isfinite(CombatAttributes::ExplosionRange(a)));
            // Steps starts at zero, so one is added to get the number of updates made: a one
            // second shake ends near 60.
            if (a->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) killedAt = steps + 1;
        }
        EXPECT_TRUE(halfChecked) << "length " << c.length;
        EXPECT_NEAR(killedAt * kStep, c.duration, 1.5f * kStep) << "length " << c.length;
        EXPECT_NEAR(CombatAttributes::ExplosionRange(a), 250.0f, 1.0f);
        CindervaleActorAttributesData::Of(a)->sound_blow = nullptr;
        stage->DeleteStageObject(a);
    }
}

TEST_F(Spiderbots, TheFiringBandFollowsTheRandomPhase) {
    struct Case {
        // The minimum is 150 + 50 * r and the maximum 250 + 100 * r; r = 0.5 gives 175 and 300.
        float r, min, max;
    } cases[] = {{0.0f, 150.0f, 250.0f}, {0.5f, 175.0f, 300.0f}, {0.999f, 199.95f, 349.9f}};
    for (const Case& c : cases) {
        Actor* a = SpawnSpiderbot(480, 480);
        ASSERT_NE(a, nullptr);
        a->randomPhase = c.r;
        // Spawning has already worked out a band from the actor's own random phase, so the hook is
        // called again to work it out from the value just set.
        Spiderbot()->OnStageLoaded(a);
        EXPECT_NEAR(State(a)->firingDistanceMin, c.min, 0.01f);
        EXPECT_NEAR(State(a)->firingDistanceMax, c.max, 0.01f);
        stage->DeleteStageObject(a);
    }
}

TEST_F(Spiderbots, FiringPositionsLieInTheBandAroundTheTarget) {
    Actor* a = SpawnSpiderbot(180, 480);
    Actor* t = SpawnTarget(480, 480);
    ASSERT_TRUE(a && t);
    a->targetHandle.Set(t);
    EXPECT_FALSE(Spiderbot()->PickFiringPosition(a)) << "no pathfinder: false after five tries";
    BuildPathfinder();
    srand(3);
    SpiderbotState* s = State(a);
    int found = 0;
    for (int i = 0; i < 50; ++i) {
        // A try may fail, as the random points do not always give a usable path. The test asks
        // only that more than 40 of the 50 succeed.
        if (!Spiderbot()->PickFiringPosition(a)) continue;
        ++found;
        // The path is stored with its goal at index 0, so this is the chosen firing position and
        // not the first step towards it.
        const PathPoint& goal = s->path[0];
        float d = hypotf(goal.x - 480.0f, goal.y - 480.0f);
        // Points move to the nearest node (cells of 60).
        EXPECT_GE(d, s->firingDistanceMin - 43.0f);
        EXPECT_LE(d, s->firingDistanceMax + 43.0f);
    }
    EXPECT_GT(found, 40);
}

TEST_F(Spiderbots, TheFirstShotComesAfterHalfASecondOfAiming) {
    struct Case {
        // The Spiderbot is spawned facing the target at 700 and away from the one at 260. The
        // second needs a half turn before aiming, so its first shot comes later and within a wider
        // span.
        float targetX;  // in front (x > 480) or behind
        float lowest;   // seconds before the first fire bit, at least
        float highest;
    } cases[] = {{700.0f, 0.5f, 0.55f}, {260.0f, 1.0f, 2.5f}};
    for (const Case& c : cases) {
        Actor* a = SpawnSpiderbot(480, 480);
        Actor* t = SpawnTarget(c.targetX, 480);
        ASSERT_TRUE(a && t);
        a->targetHandle.Set(t);
        AIActionStack::Push(a, &Spiderbot()->attack_action);
        EXPECT_TRUE(State(a)->sighted);
        int first = -1;
        for (int step = 1; step <= 300 && first < 0; ++step)
            if (Drive(&Spiderbot()->attack_action, a, kStep), a->controls.actionBits & ACTOR_ACTION_FIRE) first = step;
        // The small allowance covers float rounding, as 30 steps of 1/60 need not add up to
        // exactly 0.5.
        EXPECT_GE(first * kStep, c.lowest - 1e-4f) << "target at " << c.targetX;
        EXPECT_LE(first * kStep, c.highest) << "target at " << c.targetX;
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(t);
    }
}

TEST_F(Spiderbots, AnUnsightedTargetIsFiredAtBlindlyForSevenAndAHalfSeconds) {
    Actor* a = SpawnSpiderbot(480, 480);
    Actor* t = SpawnTarget(700, 480);
    ASSERT_TRUE(a && t);
    a->targetHandle.Set(t);
    AIActionStack::Push(a, &Spiderbot()->attack_action);
    // The screen is placed after the attack has begun, so the action starts with the target in
    // sight and loses it from the first update on.
    Actor* screen = Spawn("actors/t-screen.xml", 600, 480);
    ASSERT_NE(screen, nullptr);
    int lastFire = -1, fires = 0;
    // 720 steps are twelve seconds, well past the expected end of firing near step 450, so the
    // last shot found is truly the last.
    for (int step = 1; step <= 720; ++step) {
        Drive(&Spiderbot()->attack_action, a, kStep);
        if (a->controls.actionBits & ACTOR_ACTION_FIRE) {
            lastFire = step;
            ++fires;
        }
    }
    EXPECT_FALSE(State(a)->sighted);
    EXPECT_GT(fires, 100);
    EXPECT_NEAR(lastFire * kStep, 7.5f, 0.2f);
}

TEST_F(Spiderbots, TheFirstHitRetargetsLaterOnesOnlyWithoutATarget) {
    Actor* a = SpawnSpiderbot(480, 480);
    // The three targets stand equally far away, 220 each, so distance cannot explain a change of
    // target.
    Actor* first = SpawnTarget(700, 480);
    Actor* second = SpawnTarget(480, 700);
    Actor* third = SpawnTarget(260, 480);
    ASSERT_TRUE(a && first && second && third);
    a->targetHandle.Set(first);
    Spiderbot()->TakeDamage(a, second, DAMAGE_PROJECTILE, 1.0f);
    EXPECT_EQ(a->targetHandle.Get(), second) << "the first hit retargets";
    Spiderbot()->TakeDamage(a, third, DAMAGE_PROJECTILE, 1.0f);
    EXPECT_EQ(a->targetHandle.Get(), second) << "a later hit keeps the living target";
    // Deleting the actor makes the handle resolve to null, which counts as having no target, so
    // the next hit may choose one again.
    stage->DeleteStageObject(second);
    Spiderbot()->TakeDamage(a, third, DAMAGE_PROJECTILE, 1.0f);
    EXPECT_EQ(a->targetHandle.Get(), third) << "without a target a hit retargets";
}

TEST_F(Spiderbots, WithTwoPlayersALongUnsightedTargetIsReplaced) {
    for (int players : {1, 2}) {
        Actor* a = SpawnSpiderbot(480, 480);
        Actor* hidden = SpawnTarget(700, 480);
        Actor* screen = Spawn("actors/t-screen.xml", 600, 480);
        Actor* visible = SpawnTarget(480, 650);
        ASSERT_TRUE(a && hidden && screen && visible);
        // The list holds the same visible actor once or twice, so the two rounds differ in the
        // number of players and in nothing else.
        spiderGame.players.assign(players, visible);
        a->targetHandle.Set(hidden);
        AIActionStack::Push(a, &Spiderbot()->attack_action);
        // Five seconds with the target behind the screen: long enough for the replacement with two
        // players, while with one the hidden target must be kept.
        for (int step = 1; step <= 300; ++step) Drive(&Spiderbot()->attack_action, a, kStep);
        EXPECT_EQ(a->targetHandle.Get(), players == 2 ? visible : hidden) << players << " players";
        for (Actor* x : {a, hidden, screen, visible}) stage->DeleteStageObject(x);
        spiderGame.players.clear();
    }
}

TEST_F(Spiderbots, ASoundMakesItTakeAHostileCloserThan180) {
    struct Case {
        float d;
        bool taken;
    } cases[] = {{170.0f, true}, {190.0f, false}};
    for (const Case& c : cases) {
        Actor* a = SpawnSpiderbot(480, 480);
        Actor* t = SpawnTarget(480 + c.d, 480);
        ASSERT_TRUE(a && t);
        // The sound comes from the stage's corner, about 679 away, so the limit of 180 is measured
        // to the hostile actor and not to the sound.
        const float at[3] = {0, 0, 0}, direction[2] = {1, 0};
        Spiderbot()->OnSoundHeard(a, 2, at, direction, false, 1.0f);
        EXPECT_EQ(a->targetHandle.Get() == t, c.taken) << "d " << c.d;
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(t);
    }
}

TEST_F(Spiderbots, DetourSearchesAreLimitedToTheStage) {
    Actor* a = SpawnSpiderbot(480, 480);
    ASSERT_NE(a, nullptr);
    struct Case {
        float radius;
        // The first two rows fit radius / 60 + 8, so 300 gives 5 + 8 = 13. A hugely negative
        // radius ends at 0, and NaN, huge or infinite ones at 256, so the search stays bounded for
        // all of them.
        int limit;
    } cases[] = {{300.0f, 13}, {0.0f, 8}, {-1e9f, 0}, {NAN, 256}, {1e9f, 256}, {INFINITY, 256}};
    for (const Case& c : cases) EXPECT_EQ(ActorAISpiderbot::DetourSearchLimit(a, c.radius), c.limit) << c.radius;
}

}  // namespace
