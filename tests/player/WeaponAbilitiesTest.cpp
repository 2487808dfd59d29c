// Weapon and projectile abilities: the factory's classes, the laser and rail rings, single shots
// on the press or the release, held fire, the plasma gun, the convert dart's key values, and that
// the hero's own weapon is never touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "AbilityTestSupport.h"
#include "actors/HumanoidRenderer.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/BehaviourAIs.h"
#include "player/PlacedAbilities.h"
#include "player/WeaponAbilities.h"
#include "stage/KeyValueStore.h"
#include "ui/ControlSettings.h"

namespace {

using abilitytest::AbilityWorld;

const double kPi = 3.14159265358979323846;

// Direction of flight in radians, from -pi to pi, with 0 along positive x.
double VelocityAngle(const Actor* a) { return std::atan2((double)a->velocity[1], (double)a->velocity[0]); }

// a - b folded into [-pi, pi).
double AngleBetween(double a, double b) {
    // Shifts by half a turn so the fold lands on [-pi, pi) after the final subtraction; the extra
    // full turn keeps moderate negative differences positive. For a = 3.1 and b = -3.1 the sum
    // 15.625 leaves 3.058, which gives -0.083: the short way round, not 6.2.
    double d = std::fmod(a - b + 3.0 * kPi, 2.0 * kPi);
    // fmod keeps the sign of its first argument, so a difference below -3 pi would still be
    // negative here and needs one more turn.
    if (d < 0.0) d += 2.0 * kPi;
    return d - kPi;
}

// Arms the hero with a rifle of his own, so tests can set its ammunition and cooldown and see that
// abilities leave them alone.
class WeaponAbilitiesTest : public AbilityWorld {
protected:
    void SetUp() override {
        AbilityWorld::SetUp();
        RegisterBehaviourAIs();
        hero->SetWeapon(WeaponType::Get("weapons/rifle.xml"));
    }
    // Lists the actors made from one projectile file, those from earlier uses included. Tests that
    // fire repeatedly therefore take the count before a use and compare against it.
    std::vector<Actor*> Shots(const char* file) { return ActorsOfType(file); }
    // Sets the flag that makes the single-shot abilities refuse to fire; the laser ring ignores
    // it.
    void RaiseGun(bool raised) { State(hero)->Animation()->gunLifted = raised; }
};

TEST_F(WeaponAbilitiesTest, TheFactoryMakesEachShootingAndPlacingClass) {
    const struct {
        const char* id;
        const char* cls;
        bool updates;
        bool withoutCharges;
    } cases[] = {
        {"CONVERT_ENEMY", typeid(ConvertEnemyAbility).name(), false, false},
        {"MINES", typeid(MineAbility).name(), false, false},
        {"C4", typeid(C4Ability).name(), true, true},
        {"ROCKETS", typeid(RocketAbility).name(), false, false},
        {"SHOCK_ORB", typeid(ShockOrbAbility).name(), false, false},
        {"LASER_PULSE", typeid(LaserPulseAbility).name(), false, false},
        {"RAIL_PULSE", typeid(RailgunPulseAbility).name(), false, false},
        {"PLASMA_BURST", typeid(PlasmaBurstAbility).name(), true, false},
        {"MICRO_MISSILES", typeid(MicroMissileAbility).name(), true, false},
        {"PLASMA_GUN", typeid(PlasmaGunAbility).name(), true, false},
        {"COMPANION_DRONE", typeid(CompanionDroneAbility).name(), false, false},
        {"EXPLOSIVE_BOLT", typeid(ExplosiveBoltAbility).name(), false, false},
        {"MECHANICAL_SPIDER", typeid(SpawnActorAbility).name(), false, false},
        {"TURRET_MACHINE_GUN", typeid(SpawnActorAbility).name(), false, false},
    };
    // The factory returns an object the caller owns, so each pass deletes what it made. Init comes
    // before the checks because the id and the flags are read afterwards.
    for (const auto& c : cases) {
        SpecialAbility* ability = CreateSpecialAbility(c.id);
        ASSERT_NE(ability, nullptr) << c.id;
        ability->Init(hero, &Controller());
        // typeid on the dereferenced pointer gives the exact class of the object, so a base or
        // derived class in its place would fail.
        EXPECT_STREQ(typeid(*ability).name(), c.cls) << c.id;
        EXPECT_STREQ(ability->id.Get(), c.id) << c.id;  // each reads its own node
        EXPECT_EQ(ability->wantsUpdate, c.updates) << c.id;
        EXPECT_EQ(ability->allowWithoutCharges, c.withoutCharges) << c.id;
        delete ability;
    }
    // The spider and the turret: one class, their own id and actor type.
    SpawnActorAbility* spider = dynamic_cast<SpawnActorAbility*>(CreateSpecialAbility("MECHANICAL_SPIDER"));
    SpawnActorAbility* turret = dynamic_cast<SpawnActorAbility*>(CreateSpecialAbility("TURRET_MACHINE_GUN"));
    // dynamic_cast gives null for an unrelated class, so this must hold before the fields are
    // read.
    ASSERT_TRUE(spider && turret);
    EXPECT_STREQ(spider->abilityId.Get(), "MECHANICAL_SPIDER");
    EXPECT_STREQ(turret->abilityId.Get(), "TURRET_MACHINE_GUN");
    EXPECT_EQ(spider->actorType, ActorType::Get("actors/companion-spider.xml", 0));
    EXPECT_EQ(turret->actorType, ActorType::Get("actors/companion-turret.xml", 0));
    delete spider;
    delete turret;
}

TEST_F(WeaponAbilitiesTest, TheLaserRingFiresEighteenShotsAtAbsoluteAnglesAndRestoresTheFacing) {
    hero->weapon->ammo = 7.0f;
    hero->weapon->cooldown = 0.3f;
    int expectedUses = 3;
    // Three facings use up the three charges. The ring must come out the same for each one, since
    // its angles are absolute and not relative to the hero.
    for (float facing : {0.0f, 1.3f, -2.5f}) {
        hero->targetAngle = facing;
        // The node's angle is set 0.1 away from the target angle, so restoring one from the other
        // would be noticed.
        hero->transform.node.SetAngle(facing + 0.1f);
        State(hero)->lastDevice = CONTROL_DEVICE_TOUCH;  // rings do not look at the device
        RaiseGun(true);                                  // nor at the gun
        size_t before = Shots("actors/laser-pulse-bullet.xml").size();
        int32_t slot = Controller().ActivateAbility("LASER_PULSE");
        ASSERT_NE(slot, 0);
        // The press itself fires the ring: the shots are counted before ActivateInDirection is
        // called.
        EXPECT_EQ(Controller().CanActivate(slot), 1);
        std::vector<Actor*> shots = Shots("actors/laser-pulse-bullet.xml");
        // An assertion and not an expectation, because the loop below indexes 18 entries past the
        // earlier shots.
        ASSERT_EQ(shots.size(), before + 18) << facing;
        // Shot k flies at k x 20 degrees, so 18 shots close the circle: shot 0 at 0, shot 9 at
        // 180, shot 17 at 340. Comparing through AngleBetween matters, as atan2 reports 340
        // degrees as -20.
        for (int k = 0; k < 18; ++k)
            EXPECT_NEAR(AngleBetween(VelocityAngle(shots[before + k]), k * 20.0 * kPi / 180.0), 0.0, 1e-4)
                << facing << " shot " << k;
        EXPECT_FLOAT_EQ(hero->targetAngle, facing);
        EXPECT_FLOAT_EQ(hero->transform.node.GetAngle(), facing + 0.1f);
        EXPECT_EQ(player.GetSpecialUsesLeft(), --expectedUses);
        EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
        // Ten seconds outlast the cooldown, so the slot is gone and the next facing can start a
        // fresh use.
        Controller().Update(10.0f);
        EXPECT_EQ(Controller().GetActiveCount(), 0);
    }
    // The hero's own weapon kept its clip and cooldown.
    EXPECT_FLOAT_EQ(hero->weapon->ammo, 7.0f);
    EXPECT_FLOAT_EQ(hero->weapon->cooldown, 0.3f);
}

TEST_F(WeaponAbilitiesTest, RailShotsSitAtStepsWithTheirOwnOffsetAndTwoUsesDiffer) {
    // Seeded once, before both uses, so the run repeats while the second use continues the random
    // sequence. Seeding inside the loop would give both uses the same offsets.
    srand(7);
    std::vector<double> offsets[2];
    for (int use = 0; use < 2; ++use) {
        hero->targetAngle = 0.7f;
        size_t before = Shots("actors/railgun-pulse-bullet.xml").size();
        int32_t slot = Controller().ActivateAbility("RAIL_PULSE");
        ASSERT_EQ(Controller().CanActivate(slot), 1);
        std::vector<Actor*> shots = Shots("actors/railgun-pulse-bullet.xml");
        ASSERT_EQ(shots.size(), before + 16);
        for (int k = 0; k < 16; ++k) {
            // What remains after taking away the step of 22.5 degrees is the shot's own random
            // offset, in radians. It may reach 1 radian, about 57 degrees, so neighbouring shots
            // can swap places and must be matched by firing order, not by angle.
            double u = AngleBetween(VelocityAngle(shots[before + k]), k * 22.5 * kPi / 180.0);
            EXPECT_GE(u, -1.0 - 1e-4) << k;
            // The range is half open, but the angle is recovered from a float velocity, so both
            // ends get a small tolerance.
            EXPECT_LT(u, 1.0 + 1e-4) << k;
            offsets[use].push_back(u);
        }
        EXPECT_FLOAT_EQ(hero->targetAngle, 0.7f);
        Controller().ActivateInDirection(slot);
        Controller().Update(10.0f);
    }
    EXPECT_NE(offsets[0], offsets[1]);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 1);
    // The draw's ends, in double (r x 2 does not fit 32 bits).
    EXPECT_DOUBLE_EQ(RailgunPulseAbility::Offset(0), -1.0);
    // The largest draw must stay just under 1. The ends fit r x 2 / 2^31 - 1, which gives about
    // 0.999999999 here.
    EXPECT_LT(RailgunPulseAbility::Offset(2147483647L), 1.0);
    EXPECT_GT(RailgunPulseAbility::Offset(2147483647L), 0.999999);
    // 2^30 is half of 2^31, so it lands exactly on 0; dividing by 2^31 - 1 instead would miss it.
    EXPECT_DOUBLE_EQ(RailgunPulseAbility::Offset(1073741824L), 0.0);
}

TEST_F(WeaponAbilitiesTest, SingleShotsFireOnThePressOrTheReleaseAndRefuseWithTheGunRaised) {
    const struct {
        const char* id;
        const char* projectile;
        int device;
        bool gunRaised;
        int charges;
        // Both counts are measured from before the press, so a shot fired on the press shows as 1
        // and 1, and one fired on the release as 0 and 1.
        size_t afterPress, afterRelease;
        int pressAnswer;
        int chargesLeft;
    } cases[] = {
        {"ROCKETS", "actors/ability-rocket.xml", CONTROL_DEVICE_KEYBOARD, false, 2, 1, 1, 1, 1},
        {"ROCKETS", "actors/ability-rocket.xml", CONTROL_DEVICE_GAMEPAD, false, 2, 1, 1, 1, 1},
        {"ROCKETS", "actors/ability-rocket.xml", CONTROL_DEVICE_TOUCH, false, 2, 0, 1, 1, 1},
        {"ROCKETS", "actors/ability-rocket.xml", CONTROL_DEVICE_GAMEPAD, true, 2, 0, 0, 0, 2},
        {"ROCKETS", "actors/ability-rocket.xml", CONTROL_DEVICE_TOUCH, true, 2, 0, 0, 1, 2},
        {"SHOCK_ORB", "actors/ability-shock-orb.xml", CONTROL_DEVICE_KEYBOARD, false, 1, 1, 1, 1, 0},
        {"SHOCK_ORB", "actors/ability-shock-orb.xml", CONTROL_DEVICE_TOUCH, false, 1, 0, 1, 1, 0},
        {"EXPLOSIVE_BOLT", "actors/ability-bolt-explosive.xml", CONTROL_DEVICE_KEYBOARD, false, 3, 1, 1, 1, 2},
        {"EXPLOSIVE_BOLT", "actors/ability-bolt-explosive.xml", CONTROL_DEVICE_KEYBOARD, true, 3, 0, 0, 0, 3},
        {"CONVERT_ENEMY", "actors/bullet-convert-enemy.xml", CONTROL_DEVICE_KEYBOARD, false, 1, 1, 1, 1, 0},
        {"CONVERT_ENEMY", "actors/bullet-convert-enemy.xml", CONTROL_DEVICE_TOUCH, false, 1, 0, 1, 1, 0},
        {"CONVERT_ENEMY", "actors/bullet-convert-enemy.xml", CONTROL_DEVICE_GAMEPAD, true, 1, 0, 0, 0, 1},
    };
    // Odd values on the hero's rifle, checked after the last case, would reveal a shot taken from
    // his own weapon.
    hero->weapon->ammo = 5.0f;
    hero->weapon->cooldown = 0.2f;
    for (const auto& c : cases) {
        std::string name = std::string(c.id) + " device " + std::to_string(c.device) + (c.gunRaised ? " raised" : "");
        State(hero)->lastDevice = c.device;
        RaiseGun(c.gunRaised);
        player.special_uses_left = c.charges;
        size_t before = Shots(c.projectile).size();
        int32_t slot = Controller().ActivateAbility(c.id);
        ASSERT_NE(slot, 0) << name;
        // Keyboard and gamepad presses fire at once, so a raised gun makes them answer 0. A touch
        // press answers 1 even with the gun raised, because the shot is decided at the release.
        EXPECT_EQ(Controller().CanActivate(slot), c.pressAnswer) << name;
        EXPECT_EQ(Shots(c.projectile).size(), before + c.afterPress) << name;
        // Sent even after a refused press: it must neither fire nor cost a charge then.
        Controller().ActivateInDirection(slot);
        EXPECT_EQ(Shots(c.projectile).size(), before + c.afterRelease) << name;
        EXPECT_EQ(player.GetSpecialUsesLeft(), c.chargesLeft) << name;
        Controller().Update(10.0f);
        EXPECT_EQ(Controller().GetActiveCount(), 0) << name;
        // With no shot in this case the list may be empty, and back() on an empty vector is
        // undefined.
        if (c.afterRelease) {
            EXPECT_EQ(Shots(c.projectile).back()->ownerHandle.Get(), hero) << name;
        }
    }
    EXPECT_FLOAT_EQ(hero->weapon->ammo, 5.0f);
    EXPECT_FLOAT_EQ(hero->weapon->cooldown, 0.2f);
}

TEST_F(WeaponAbilitiesTest, WithoutAChargeAShotBlinksAndFiresNothing) {
    for (const char* id : {"ROCKETS", "CONVERT_ENEMY", "MICRO_MISSILES", "PLASMA_GUN", "LASER_PULSE"}) {
        // Driven directly and not through a controller slot, so the test can call the methods in
        // any order and must delete the object itself.
        SpecialAbility* ability = CreateSpecialAbility(id);
        ability->Init(hero, &Controller());
        player.special_uses_left = 0;
        // Zeroed for each id, so the 0.25 found below was set by this ability and not left by the
        // one before.
        player.ability_blink_time = 0.0f;
        int before = stage->GetNumberOfActors();
        EXPECT_EQ(ability->CanActivate(), 0) << id;
        // Time and a release after the refusal must have no effect: no actor appears and the
        // charges do not drop below 0.
        ability->Update(0.5f);
        ability->Activate();
        EXPECT_EQ(stage->GetNumberOfActors(), before) << id;
        EXPECT_FLOAT_EQ(player.ability_blink_time, 0.25f) << id;
        EXPECT_EQ(player.GetSpecialUsesLeft(), 0) << id;
        delete ability;
    }
}

TEST_F(WeaponAbilitiesTest, HeldMicroMissilesFireOneAChargeThenBlinkUntilTheRelease) {
    const char* missile = "actors/enemy-heat-seeking-micromissile-ability.xml";
    State(hero)->lastDevice = CONTROL_DEVICE_GAMEPAD;
    int32_t slot = Controller().ActivateAbility("MICRO_MISSILES");
    // The first of the three charges goes at the press, which leaves two for the held time.
    ASSERT_EQ(Controller().CanActivate(slot), 1);
    EXPECT_EQ(Shots(missile).size(), 1u);
    int blinks = 0;
    for (int step = 0; step < 120; ++step) {  // 2 s held
        // Cleared before each step, so a positive value afterwards means this very step blinked.
        player.ability_blink_time = 0.0f;
        Controller().Update(1.0f / 60.0f);
        if (player.ability_blink_time > 0.0f) ++blinks;
    }
    EXPECT_EQ(Shots(missile).size(), 3u);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 0);
    // The third missile leaves after two shot intervals (each ends on a step); every later step blinks.
    EXPECT_GE(blinks, 120 - 2 * 16 - 2);
    EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
    MicroMissileAbility* held = dynamic_cast<MicroMissileAbility*>(Controller().Find(slot));
    ASSERT_NE(held, nullptr);
    // The release already gives up the held weapon, while the ability can still be found in its
    // slot; the next Update removes it.
    EXPECT_EQ(held->heldWeapon, nullptr);
    Controller().Update(0.1f);
    EXPECT_EQ(Controller().GetActiveCount(), 0);
}

TEST_F(WeaponAbilitiesTest, HeldFireFollowsTheWeaponsIntervalAndTouchMissilesWaitForTheRelease) {
    // Plasma burst: 0.15 s interval, one charge a shot.
    player.special_uses_left = 10;
    int32_t slot = Controller().ActivateAbility("PLASMA_BURST");
    ASSERT_EQ(Controller().CanActivate(slot), 1);
    // Steps of 0.05 s make an interval three steps long, or four if rounding leaves a little time
    // over. That gives at most 1 + 30 / 3 = 11 shots and at least 1 + 7 = 8, inside the bounds
    // below.
    for (int step = 0; step < 30; ++step) Controller().Update(0.05f);  // 1.5 s
    size_t burst = Shots("actors/plasma-ball-ability.xml").size();
    // One at the press and one each time the 0.15 s interval has run out on a step.
    EXPECT_GE(burst, 7u);
    EXPECT_LE(burst, 11u);
    // Ties charges to shots whatever the exact count. The cast keeps the subtraction signed, since
    // size() is unsigned.
    EXPECT_EQ(player.GetSpecialUsesLeft(), 10 - (int)burst);
    Controller().ActivateInDirection(slot);
    // Lets the burst run out completely before the same controller starts the touch case.
    Controller().Update(10.0f);

    // Touch micro-missiles: none while held, one at the release.
    player.special_uses_left = 3;
    State(hero)->lastDevice = CONTROL_DEVICE_TOUCH;
    const char* missile = "actors/enemy-heat-seeking-micromissile-ability.xml";
    slot = Controller().ActivateAbility("MICRO_MISSILES");
    EXPECT_EQ(Controller().CanActivate(slot), 1);
    // One second of holding, long enough for a gamepad hold to have fired again, so an empty list
    // shows that touch waits.
    for (int step = 0; step < 60; ++step) Controller().Update(1.0f / 60.0f);
    EXPECT_TRUE(Shots(missile).empty());
    EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
    EXPECT_EQ(Shots(missile).size(), 1u);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
}

TEST_F(WeaponAbilitiesTest, ThePlasmaGunCostsOneChargeHoweverLongItIsHeld) {
    player.special_uses_left = 2;
    int32_t slot = Controller().ActivateAbility("PLASMA_GUN");
    // The single charge is taken here, at the press; the checks after the hold and the steps below
    // must find the count unchanged.
    ASSERT_EQ(Controller().CanActivate(slot), 1);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 1);
    // Three seconds of held fire. More than five balls at one remaining charge shows that later
    // shots are not paid for one by one.
    for (int step = 0; step < 180; ++step) Controller().Update(1.0f / 60.0f);
    EXPECT_GT(Shots("actors/plasma-ball-ability.xml").size(), 5u);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 1);
    EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
    Controller().Update(0.1f);
    EXPECT_EQ(Controller().GetActiveCount(), 0);
}

TEST_F(WeaponAbilitiesTest, StoppingOrLosingTheHeroMidHoldFreesTheWeapon) {
    // Sanitized runs prove the weapons are freed; here: no crash, nothing fires afterwards.
    for (const char* id : {"MICRO_MISSILES", "PLASMA_BURST", "PLASMA_GUN"}) {
        player.special_uses_left = 3;
        int32_t slot = Controller().ActivateAbility(id);
        ASSERT_EQ(Controller().CanActivate(slot), 1) << id;
        // A short step after the press puts the stop in the middle of the hold, while the ability
        // still has its weapon.
        Controller().Update(0.05f);
        Controller().StopAll(false);
        EXPECT_EQ(Controller().GetActiveCount(), 0) << id;
        // Also a chance for a stopped ability to fire late, and it readies the controller for the
        // next id.
        Controller().Update(10.0f);  // past the cooldown
    }
    player.special_uses_left = 3;
    int32_t slot = Controller().ActivateAbility("PLASMA_GUN");
    ASSERT_EQ(Controller().CanActivate(slot), 1);
    // The hero goes away while the plasma gun is held, so the steps and the release that follow
    // must cope without an owner. From here on the test works through the controller and the stage
    // alone.
    stage->DeleteStageObject(hero);
    // Counted after the deletion, so a later rise could come just from shots fired without a hero.
    int before = stage->GetNumberOfActors();
    for (int step = 0; step < 30; ++step) Controller().Update(0.05f);
    // The release is still accepted for the slot, and the next Update then clears it.
    EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
    EXPECT_EQ(stage->GetNumberOfActors(), before);
    Controller().Update(0.1f);
    EXPECT_EQ(Controller().GetActiveCount(), 0);
}

TEST_F(WeaponAbilitiesTest, TheConvertDartCarriesTheLevelValuesScaledByThePower) {
    const struct {
        const char* levels;
        bool hasValues;
        float damage, range, time;
    } cases[] = {
        {"max_level=\"1\" level_1_explosion_damage=\"40\" level_1_explosion_range=\"80\" "
         "level_1_conversion_max_time=\"10\"",
         true, 80.0f, 80.0f, 20.0f},
        {"", false, 0.0f, 0.0f, 0.0f},
        {"max_level=\"1\" level_1_explosion_damage=\"nan\" level_1_explosion_range=\"-1\" "
         "level_1_conversion_max_time=\"inf\"",
         true, 0.0f, -1.0f, 0.0f},
    };
    // Power 2 doubles the damage, 40 to 80, and the time, 10 to 20, but leaves the range at 80.
    State(hero)->attributeFactors.abilityPower = 2.0f;
    for (const auto& c : cases) {
        // Replaces the catalogue for each case, so it has to come before the ability is created
        // from it.
        UseCatalogue(std::string("<node id=\"CONVERT_ENEMY\" ") + c.levels + "/>");
        player.special_uses_left = 1;
        int32_t slot = Controller().ActivateAbility("CONVERT_ENEMY");
        ASSERT_EQ(Controller().CanActivate(slot), 1) << c.levels;
        Controller().Update(10.0f);
        // The dart is fetched before the release, so it was fired by the press.
        Actor* dart = Shots("actors/bullet-convert-enemy.xml").back();
        EXPECT_EQ(dart->ownerHandle.Get(), hero);
        KeyValueStore* values = dart->key_values;
        // The dart has a store even when the level sets no values; what differs then is that the
        // keys are absent, which is why presence is tested separately from value.
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->FindFloat("explosion_damage") != nullptr, c.hasValues) << c.levels;
        EXPECT_EQ(values->FindFloat("time") != nullptr, c.hasValues) << c.levels;
        if (!c.hasValues) continue;
        // The fallback of -5 matches no expected result, so a missing key cannot pass as a value.
        // In the last row nan and inf become 0, while the range of -1 is carried unchanged.
        EXPECT_FLOAT_EQ(values->GetFloat("explosion_damage", -5.0f), c.damage) << c.levels;
        EXPECT_FLOAT_EQ(values->GetFloat("explosion_range", -5.0f), c.range) << c.levels;
        EXPECT_FLOAT_EQ(values->GetFloat("time", -5.0f), c.time) << c.levels;
        Controller().ActivateInDirection(slot);
    }
}

TEST_F(WeaponAbilitiesTest, AMissingWeaponFileRefusesWithOneReportAndKeepsTheCharge) {
    UseCatalogue("<node id=\"ROCKETS\" max_level=\"1\"/>");
    // Not well-formed XML, so the file exists but yields no usable weapon.
    Write("weapons/ability-rocket-launcher.xml", "<root><broken");
    // Opened before the first press, so it also catches the earliest report.
    LogCapture log;
    // Three tries must each be refused, yet leave one report between them and all 3 charges in
    // place.
    for (int i = 0; i < 3; ++i) {
        int32_t slot = Controller().ActivateAbility("ROCKETS");
        EXPECT_EQ(Controller().CanActivate(slot), 0);
        Controller().ActivateInDirection(slot);
        Controller().Update(10.0f);
    }
    EXPECT_EQ(player.GetSpecialUsesLeft(), 3);
    EXPECT_EQ(log.Count("ability-rocket-launcher.xml' is missing or fires nothing"), 1) << log.All();
}

}  // namespace
