/*
 * Steps a weapon through time and checks when it fires, reloads, charges and spins. Most tests
 * write a small weapon file, then call Update with the trigger, a reload request and a step
 * length, and read the shots from the counter of the fixture's AI. The weapon keeps ammo,
 * cooldown, burst and trigger state between steps, so consecutive runs in a test continue each
 * other. The last two tests go through the stage: one feeds the actor's input bits to the weapon,
 * the other looks at the projectiles fired by the basic prototype.
 */
#include <cmath>
#include <string>
#include <vector>

#include "WeaponsTestSupport.h"

namespace {

const float kStep = 1.0f / 30.0f;

class WeaponTest : public WeaponWorld {
protected:
    void SetUp() override {
        WeaponWorld::SetUp();
        shooter = MakeShooter();
        ASSERT_NE(shooter, nullptr);
        // MakePlayer and the weapon's rate rules rely on this state, so a shooter without it fails
        // here at once.
        ASSERT_NE(shooter->GetCindervaleState(), nullptr);
    }
    void TearDown() override {
        Weapon::Destroy(weapon);
        WeaponWorld::TearDown();
    }
    Weapon* Make(const std::string& attributes) {
        // The counter gives each weapon a new file name, so within a test WeaponType::Get is not
        // asked for the same name with different contents.
        std::string name = "weapons/t" + std::to_string(files_++) + ".xml";
        Write(name, WeaponFile(attributes));
        Weapon::Destroy(weapon);
        weapon = Weapon::Create(WeaponType::Get(name.c_str()), shooter);
        return weapon;
    }
    // Steps with the trigger pattern; answers the step indexes that fired.
    std::vector<int> Run(int steps, bool (*trigger)(int step), bool reload = false) {
        // Indexes start at 0 in each run while the weapon carries on from where it was. The
        // trigger is a plain function pointer, so only lambdas without captures fit.
        std::vector<int> fired;
        for (int i = 0; i < steps; ++i) {
            // Comparing with the count before the step keeps shots of earlier runs out. A step
            // with several shots would still be listed once.
            int before = ai->shots;
            weapon->Update(shooter, trigger(i), reload, kStep);
            if (ai->shots != before) fired.push_back(i);
        }
        return fired;
    }
    // The address of an int stands in for a player. It serves only as a pointer that is not null
    // and must not be dereferenced.
    void MakePlayer() { shooter->GetCindervaleState()->player = reinterpret_cast<CindervalePlayer*>(&marker_); }

    Actor* shooter = nullptr;
    Weapon* weapon = nullptr;

private:
    int files_ = 0;
    int marker_ = 0;
};

bool Always(int) { return true; }
bool Never(int) { return false; }

TEST_F(WeaponTest, CreationCopiesTheTypeAndFillsTheClip) {
    Make("clip_size=\"12\" burst_size=\"3\"");
    EXPECT_FLOAT_EQ(weapon->ammo, 12.0f);
    EXPECT_EQ(weapon->burstShotsLeft, 3);
    // A new weapon assumes that the trigger is already down, so a button held while changing
    // weapons does not count as a fresh press. Tests that want a shot in their first step clear
    // this by hand.
    EXPECT_TRUE(weapon->triggerHeld);
    EXPECT_STREQ(weapon->GetMuzzleBoneName(), "weapon");
    EXPECT_EQ(Weapon::Create(nullptr, shooter), nullptr);
    Weapon::Destroy(nullptr);
}

TEST_F(WeaponTest, SemiAutomaticHeldFromCreationWaitsForARelease) {
    Make("semiauto=\"1\" shot_interval=\"0.1\"");
    EXPECT_TRUE(Run(20, Always).empty());
    // Step 0 is the release that the weapon waited for, and the press in step 1 then fires.
    std::vector<int> fired = Run(20, [](int step) { return step >= 1; });
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(WeaponTest, ABurstFinishesAfterTheRelease) {
    Make("burst_size=\"3\" burst_delay=\"0.05\" shot_interval=\"0.5\"");
    weapon->triggerHeld = false;
    std::vector<int> fired = Run(14, [](int step) { return step == 0; });
    // 0.05 s apart on average at 1/30 s steps: at 0, 0.067 and 0.1 s.
    EXPECT_EQ(fired, (std::vector<int>{0, 2, 3}));
    // The finished burst has refilled its counter for the next pull of the trigger.
    EXPECT_EQ(weapon->burstShotsLeft, 3);
    // Holding on: the next burst waits out the 0.5 s interval from the third shot (step 3).
    std::vector<int> next = Run(10, Always);
    ASSERT_FALSE(next.empty());
    // The first run took 14 steps and the third shot came at step 3, so both are needed to turn
    // the new index into a waiting time. A next shot at index 4 would give 4 + 14 - 3 = 15 steps,
    // or 0.5 s.
    float waited = (next[0] + 14 - 3) * kStep;
    EXPECT_GE(waited, 0.5f - 1e-4f);
    EXPECT_LT(waited, 0.5f + 2 * kStep);
}

TEST_F(WeaponTest, ReloadRequests) {
    Make("clip_size=\"10\" reload_time=\"1\"");
    weapon->Update(shooter, false, true, kStep);
    EXPECT_FALSE(weapon->reloading);  // a full clip

    Make("clip_size=\"10\" unlimited_ammo=\"0\" number_of_clips=\"0\"");
    weapon->ammo = 0.0f;
    // The trigger is pressed anew in every other step and a reload is requested in each, yet with
    // no clip left the weapon neither reloads nor fires.
    for (int i = 0; i < 5; ++i) weapon->Update(shooter, i % 2 == 0, true, kStep);
    EXPECT_FALSE(weapon->reloading);
    EXPECT_TRUE(weapon->IsEmpty());
    EXPECT_EQ(ai->shots, 0);
}

TEST_F(WeaponTest, AnEmptyClipReloadsItselfWithoutASound) {
    Make("clip_size=\"30\" reload_size=\"7.2\" reload_time=\"0.5\" unlimited_ammo=\"0\" number_of_clips=\"2\"");
    weapon->ammo = 0.0f;
    // No reload is requested here: the empty clip alone starts it. While a spare clip remains the
    // weapon does not count as empty.
    weapon->Update(shooter, false, false, kStep);
    EXPECT_TRUE(weapon->reloading);
    EXPECT_FALSE(weapon->IsEmpty());
    weapon->Update(shooter, false, false, kStep);
    EXPECT_FLOAT_EQ(weapon->reloadSoundTimer, 0.1f);  // no reload sound: the floor, not 0
    // The step limit keeps a reload that fails to end from hanging the test.
    for (int i = 0; i < 20 && weapon->reloading; ++i) weapon->Update(shooter, false, false, kStep);
    EXPECT_FALSE(weapon->reloading);
    EXPECT_FLOAT_EQ(weapon->ammo, 8.0f);  // ceil(7.2)
    // One clip is used up for the reload although it brought only 8 of the 30 rounds.
    EXPECT_EQ(weapon->parameters.number_of_clips, 1);

    Make("clip_size=\"5\" reload_size=\"50\"");
    weapon->ammo = 1.0f;
    weapon->CompleteReload();
    // A reload of 50 on top of 1 round stops at the clip size of 5.
    EXPECT_FLOAT_EQ(weapon->ammo, 5.0f);
    EXPECT_EQ(weapon->cooldown, 0.0f);
}

// A game listener that leaves the reload slot alone gives the same rounds as no listener.
TEST_F(WeaponTest, AListenerKeepingTheNeutralReloadAnswerFillsTheReloadSize) {
    class NeutralListener : public MirefallowListener {};
    NeutralListener neutral;
    // The listener is global and the neutral one is a local, so it has to be put back before the
    // test ends. The checks in between are EXPECTs because a failing ASSERT would return early and
    // leave the pointer dangling.
    MirefallowListener* saved = g_mirefallow_listener;
    for (MirefallowListener* listener : {saved, static_cast<MirefallowListener*>(&neutral)}) {
        g_mirefallow_listener = listener;
        Make("clip_size=\"30\" reload_size=\"7.2\" reload_time=\"0.5\"");
        weapon->ammo = 0.0f;
        // The reload only begins in the first Update, so the condition lets step 0 through before
        // it looks at the reloading flag.
        for (int i = 0; i < 30 && (i == 0 || weapon->reloading); ++i) weapon->Update(shooter, false, false, kStep);
        EXPECT_FALSE(weapon->reloading);
        EXPECT_FLOAT_EQ(weapon->ammo, 8.0f) << (listener ? "neutral listener" : "no listener");
        // The base answer is the reload size rounded up, 7.2 to 8, whatever the clip holds at the
        // moment. Without a weapon it is 0.
        EXPECT_EQ(neutral.OnWeaponReloaded(weapon, shooter), 8);
    }
    g_mirefallow_listener = saved;
    EXPECT_EQ(neutral.OnWeaponReloaded(nullptr, shooter), 0);
}

int StepsUntil(Weapon* weapon, Actor* shooter, bool reloading) {
    int steps = 0;
    // The trigger stays up, so shots do not interfere with the count. A state that never comes
    // gives 1000 instead of an endless loop.
    while (weapon->reloading != reloading && steps < 1000) {
        weapon->Update(shooter, false, false, kStep);
        ++steps;
    }
    return steps;
}

TEST_F(WeaponTest, EnemyFireRateStretchesReloadAndCooldown) {
    Make("clip_size=\"5\" reload_time=\"1\" shot_interval=\"0.5\"");
    weapon->ammo = 0.0f;
    // This step starts the reload, and the count after it covers the steps until the reload ends.
    // Both measurements begin the same way, so they can be compared.
    weapon->Update(shooter, false, false, kStep);
    int normalReload = StepsUntil(weapon, shooter, false);
    game.fireRate = 0.5f;
    weapon->ammo = 0.0f;
    weapon->Update(shooter, false, false, kStep);
    int slowReload = StepsUntil(weapon, shooter, false);
    // At half the rate the reload lasts twice as long. One step of tolerance covers the rounding
    // to whole steps.
    EXPECT_NEAR(slowReload, 2 * normalReload, 1);

    weapon->triggerHeld = false;
    std::vector<int> fired = Run(70, Always);
    ASSERT_GE(fired.size(), 2u);
    EXPECT_NEAR(fired[1] - fired[0], 30, 1);  // 0.5 s at half rate

    MakePlayer();  // players always run at rate 1
    fired = Run(70, Always);
    ASSERT_GE(fired.size(), 2u);
    // For a player the enemy setting of 0.5 no longer applies, and 0.5 s is again 15 steps, not
    // 30.
    EXPECT_NEAR(fired[1] - fired[0], 15, 1);
}

TEST_F(WeaponTest, SpinUpFiresWhenTheBarrelsReachFullSpeed) {
    Make(
        "spin_up_time=\"1\" shot_interval=\"0.1\" move_speed_modifier=\"0.8\" "
        "move_speed_modifier_while_firing=\"0.4\"");
    float previous = 0.0f;
    int firstShot = -1;
    for (int i = 0; i < 60 && firstShot < 0; ++i) {
        weapon->Update(shooter, true, false, kStep);
        if (ai->shots > 0) {
            firstShot = i;
            EXPECT_FLOAT_EQ(weapon->spinLevel, 1.0f);
            // The level was still below 1 one step earlier, so the shot falls in the very step
            // that reaches full speed.
            EXPECT_LT(previous, 1.0f);
        }
        previous = weapon->spinLevel;
    }
    // One second is 30 steps. The lower limit of 28 leaves room for rounding in the summed steps.
    EXPECT_GE(firstShot, 28);
    EXPECT_TRUE(weapon->IsSpinning());
    // While firing, the lower modifier of 0.4 applies and not the general 0.8.
    EXPECT_NEAR(weapon->GetMoveSpeedModifier(), 0.4f, 1e-5f);
    // Released: the barrels spin down and stop firing.
    int shots = ai->shots;
    Run(10, Never);
    // The trigger is up, so no further shot comes even though the barrels are still turning.
    EXPECT_EQ(ai->shots, shots);
    EXPECT_LT(weapon->spinLevel, 1.0f);
}

TEST_F(WeaponTest, AChargeFiresOnRelease) {
    Make("requires_charging=\"1\" max_charge_time=\"1.5\"");
    weapon->triggerHeld = false;
    EXPECT_TRUE(Run(10, Always).empty());
    // Ten steps give 0.333 s of charge, well below the maximum of 1.5, so the limit plays no part
    // here.
    EXPECT_NEAR(weapon->charge, 10 * kStep, 1e-5f);
    std::vector<int> fired = Run(3, Never);
    EXPECT_EQ(fired, std::vector<int>{0});
    // The AI has to receive the charge before the weapon clears it. Clearing first would make each
    // charged shot a shot of 0.
    EXPECT_NEAR(ai->lastCharge, 10 * kStep, 1e-5f);
    EXPECT_EQ(weapon->charge, 0.0f);
    EXPECT_EQ(weapon->consecutiveShots, 1);
}

TEST_F(WeaponTest, HeldAutomaticCountsShotsUntilAPauseAfterRelease) {
    Make("shot_interval=\"0.49\" clip_size=\"100\"");
    weapon->triggerHeld = false;
    std::vector<int> fired = Run(31, Always);
    // The cooldown of 0.49 s is still running after 14 steps (0.467 s) and over after 15 (0.5 s).
    EXPECT_EQ(fired, (std::vector<int>{0, 15, 30}));
    EXPECT_EQ(weapon->consecutiveShots, 3);  // held through the cooldowns
    Run(5, Never);
    // Five steps after the release the last cooldown is still running, so the row is kept. Ten
    // steps later it has run out with the trigger up, and the row goes back to 0.
    EXPECT_EQ(weapon->consecutiveShots, 3);
    Run(10, Never);
    EXPECT_EQ(weapon->consecutiveShots, 0);
}

// Held fire keeps the weapon's interval on average whatever the step length: the part of a step
// after the cooldown ran out counts towards the next shot. Shots still land on whole steps.
TEST_F(WeaponTest, HeldFireKeepsTheMeanIntervalAtAnyStepLength) {
    struct Row {
        float interval, step;
    } rows[] = {{0.08f, 0.029f}, {0.08f, 1.0f / 60.0f}, {0.1f, 1.0f / 30.0f}, {0.49f, 0.0123f}, {0.03f, 0.05f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.interval) + " s at " + std::to_string(row.step) + " s steps");
        // The large clip keeps reloads out of the measurement, since a single one would lengthen
        // the mean.
        Make("shot_interval=\"" + std::to_string(row.interval) + "\" clip_size=\"100000\"");
        weapon->triggerHeld = false;
        std::vector<int> fired;
        for (int i = 0; i < 4000; ++i) {
            int before = ai->shots;
            weapon->Update(shooter, true, false, row.step);
            if (ai->shots != before) fired.push_back(i);
        }
        ASSERT_GE(fired.size(), 10u);
        // The mean is taken between the first and the last shot, so idle steps at either end do
        // not count.
        float mean = (float)(fired.back() - fired.front()) * row.step / (float)(fired.size() - 1);
        // An interval shorter than a step gives one shot a step.
        float expected = row.interval > row.step ? row.interval : row.step;
        // The tolerance of 0.2 percent is far below the error of a cooldown that drops the rest of
        // a step. At 0.08 s and steps of 0.029 s that would fire on each third step, 0.087 s
        // apart, almost 9 percent too slow.
        EXPECT_NEAR(mean, expected, 0.002f * expected);
        // The carried rest is less than one step, so a gap may be short by at most that. For 0.08
        // s at 0.029 s the limit is 0.051 s, which means two steps at least.
        for (size_t k = 1; k < fired.size(); ++k)
            ASSERT_GE((float)(fired[k] - fired[k - 1]) * row.step, row.interval - row.step);
    }
    // A weapon that waited, ready, gets no credit for it: the first two held shots lie a whole
    // interval apart (rounded up to steps).
    Make("shot_interval=\"0.1\" clip_size=\"100\"");
    weapon->triggerHeld = false;
    // The idle time is 0.87 s, more than eight intervals. If it were saved up, the held shots
    // would follow each other too closely.
    for (int i = 0; i < 30; ++i) weapon->Update(shooter, false, false, 0.029f);
    std::vector<int> fired;
    for (int i = 0; i < 10; ++i) {
        int before = ai->shots;
        weapon->Update(shooter, true, false, 0.029f);
        if (ai->shots != before) fired.push_back(i);
    }
    ASSERT_GE(fired.size(), 2u);
    EXPECT_EQ(fired[0], 0);
    EXPECT_EQ(fired[1], 4);  // 0.116 s: the first step past 0.1 s
}

TEST_F(WeaponTest, AnAIThatRefusesChangesNothing) {
    Make("clip_size=\"10\"");
    ai->succeed = false;
    // Fire asks the AI first and takes the round and sets the cooldown only when it agrees. After
    // a refusal the weapon can therefore try again at once.
    EXPECT_FALSE(weapon->Fire(shooter));
    EXPECT_FLOAT_EQ(weapon->ammo, 10.0f);
    EXPECT_EQ(weapon->cooldown, 0.0f);
    ai->succeed = true;
    stage->time = 1234;
    EXPECT_TRUE(weapon->Fire(shooter));
    EXPECT_FLOAT_EQ(weapon->ammo, 9.0f);
    // The shooter is stamped with the stage's time when the shot succeeds.
    EXPECT_EQ(shooter->lastShotTime, 1234);
    EXPECT_FALSE(weapon->Fire(shooter));  // cooling down
}

TEST_F(WeaponTest, TheLastRoundsSoundHigher) {
    EXPECT_FLOAT_EQ(Weapon::ShotFrequency(9.0f, 30.0f), 1.0f);
    // The pitch rises once less than 0.3 of the clip is left, in a straight line up to 1.4 at
    // zero. With 3 of 30 rounds the share is 0.1, two thirds of the way down from 0.3, which gives
    // 1 + 0.4 * 2 / 3 = 1.2667.
    EXPECT_NEAR(Weapon::ShotFrequency(3.0f, 30.0f), 1.2667f, 1e-4f);
    EXPECT_FLOAT_EQ(Weapon::ShotFrequency(20.0f, 30.0f), 1.0f);
    EXPECT_NEAR(Weapon::ShotFrequency(0.0f, 30.0f), 1.4f, 1e-6f);
}

}  // namespace

namespace {

class WeaponStageTest : public WeaponWorld {};

TEST_F(WeaponStageTest, TheStageStepsTheWeaponWithTheActorsInputs) {
    Actor* shooter = MakeShooter();
    ASSERT_NE(shooter, nullptr);
    shooter->SetWeapon(WeaponType::Get("weapons/rifle.xml"));
    ASSERT_NE(shooter->weapon, nullptr);
    // Without this the held fire bit could be taken for one kept from before the weapon was given.
    shooter->weapon->triggerHeld = false;
    shooter->awake = true;
    shooter->controls.actionBits = ACTOR_ACTION_FIRE;
    stage->Step(1.0f / 60.0f);
    EXPECT_EQ(ai->shots, 1);
    EXPECT_FLOAT_EQ(shooter->weapon->ammo, 29.0f);
    // The assignment replaces the fire bit, so the trigger is released in the same step that asks
    // for the reload. The clip is at 29 rounds after the shot, so the request is not turned down
    // as it would be for a full one.
    shooter->controls.actionBits = ACTOR_ACTION_RELOAD;
    stage->Step(1.0f / 60.0f);
    EXPECT_TRUE(shooter->weapon->reloading);
}

TEST_F(WeaponStageTest, TheBasePrototypeSpawnsTheWeaponsProjectiles) {
    float at[3] = {300, 300, 0};
    Actor* dummy = stage->CreateActor(ActorType::Get("actors/dummy.xml", 1), at, 1, 0.0f);
    ASSERT_NE(dummy, nullptr);
    dummy->SetWeapon(WeaponType::Get("weapons/shotgun.xml"));
    // The shots go around this angle and not around the angle of 0 at which the actor was created.
    dummy->targetAngle = 0.5f;
    int before = stage->GetNumberOfActors();
    ASSERT_TRUE(dummy->weapon->Fire(dummy));
    ASSERT_EQ(stage->GetNumberOfActors(), before + 3);
    for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
        StageObject* object = stage->GetStageObjectByIndex(i);
        // The loop looks at whatever the stage holds, so empty slots, other kinds of object and
        // the shooter itself are skipped before the cast.
        if (!object || object->kind != STAGE_OBJECT_ACTOR || object == dummy) continue;
        Actor* p = static_cast<Actor*>(object);
        EXPECT_EQ(p->ownerHandle.Get(), dummy);
        EXPECT_EQ(p->lifeState, 1);
        // Only the horizontal part has to match the move speed. The vertical part comes on top and
        // is checked on its own, within 60 either way.
        float speed = std::hypot(p->velocity[0], p->velocity[1]);
        EXPECT_NEAR(speed, p->parameters.move_speed, 1e-2f);
        // The remainder wraps the difference from the target angle into half a turn either way, so
        // the scatter limit of 0.18 radians also holds across the jump in atan2.
        EXPECT_NEAR(std::remainder(std::atan2(p->velocity[1], p->velocity[0]) - 0.5f, 6.2831853), 0.0, 0.18);
        EXPECT_GE(p->velocity[2], -60.0f);
        EXPECT_LE(p->velocity[2], 60.0f);
    }
}

}  // namespace
