/*
 * Fires weapons through a WeaponFireController and checks what one shot does to critical hits,
 * spread, recoil, camera and projectiles. Each test writes a weapon file with just the attributes
 * it needs, creates the weapon for the fixture's shooter and calls Fire, Update or one of the
 * smaller calculations directly. The controller keeps recoil, movement and the critical bag
 * between calls, so the order of calls matters: Fire builds the bag that RollCritical draws from.
 * Tests that look at numbers alone set projectiles_per_shot to 0, which runs a shot without
 * spawning actors.
 */
#include <cmath>
#include <vector>

#include "WeaponsTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "stage/GameCamera.h"

namespace {

// One degree in radians, pi / 180. Weapon files give spreads in degrees, the controller answers in
// radians.
const float kDegrees = 0.017453292f;

class FireControllerTest : public WeaponWorld {
protected:
    void SetUp() override {
        WeaponWorld::SetUp();
        shooter = MakeShooter();
        ASSERT_NE(shooter, nullptr);
    }
    void TearDown() override {
        // The weapon goes before the world that holds its shooter. Destroy accepts null, so a test
        // that made no weapon needs no special case.
        Weapon::Destroy(weapon);
        WeaponWorld::TearDown();
    }
    Weapon* Make(const std::string& attributes) {
        // The counter gives each weapon a new file name, so within a test WeaponType::Get is not
        // asked for the same name with different contents.
        std::string name = "weapons/f" + std::to_string(files_++) + ".xml";
        Write(name, WeaponFile(attributes));
        // The previous weapon ends here, and pointers to it become invalid. The controller is not
        // reset and carries its recoil and counters over to the new weapon.
        Weapon::Destroy(weapon);
        weapon = Weapon::Create(WeaponType::Get(name.c_str()), shooter);
        return weapon;
    }
    // The projectiles of the stage other than the shooter, in creation order.
    std::vector<Actor*> Projectiles() {
        std::vector<Actor*> found;
        for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
            StageObject* object = stage->GetStageObjectByIndex(i);
            // An index can hold no object, so null is tested before the kind. The cast below is
            // valid only for objects of the actor kind.
            if (object && object->kind == STAGE_OBJECT_ACTOR && object != shooter)
                found.push_back(static_cast<Actor*>(object));
        }
        return found;
    }

    WeaponFireController controller;
    Actor* shooter = nullptr;
    Weapon* weapon = nullptr;

private:
    int files_ = 0;
};

TEST_F(FireControllerTest, TheCriticalBagMeetsTheChanceExactlyPerCycle) {
    struct Case {
        const char* chance;
        int size;
        int ones;
    };
    // The sizes fit a bag that grows by tens until size times chance reaches 1. For 0.05 a bag of
    // 10 would hold half a hit, so 100 entries hold 5. For 0.25, 10 entries give 2.5, cut to 2. A
    // zero chance stops at 10000 entries without a hit, and 1.5 counts as certain.
    const Case cases[] = {{"0.25", 10, 2}, {"0.05", 100, 5}, {"0.001", 1000, 1}, {"0", 10000, 0}, {"1.5", 10, 10}};
    for (const Case& c : cases) {
        Make(std::string("crit_chance=\"") + c.chance + "\" projectiles_per_shot=\"0\"");
        controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
        EXPECT_EQ(controller.criticalBag.size, c.size) << c.chance;
        EXPECT_EQ(controller.criticalBag.CountOnes(), c.ones) << c.chance;
        int hits = 0;
        // Drawing exactly as many times as the bag has entries uses each one once, so the number
        // of hits is exact and not merely likely.
        for (int i = 0; i < c.size; ++i) hits += controller.RollCritical() ? 1 : 0;
        EXPECT_EQ(hits, c.ones) << c.chance;
        // One controller serves all the cases, yet the counters match the current case alone: they
        // start afresh with the new weapon's bag.
        EXPECT_EQ(controller.criticalHits, c.ones);
        EXPECT_EQ(controller.criticalMisses, c.size - c.ones);
    }
}

TEST_F(FireControllerTest, NoCriticalBeforeAnyShotAndNoneFromAnEmptyBag) {
    // Without a bag the roll is a plain miss and is not counted on either side.
    EXPECT_FALSE(controller.RollCritical());
    EXPECT_EQ(controller.criticalHits + controller.criticalMisses, 0);
    ShuffleBag bag;
    bag.Fill(0, 0.5f);
    // An empty bag is marked by a cursor of -1, and drawing from it gives 0 instead of reading an
    // entry.
    EXPECT_EQ(bag.cursor, -1);
    EXPECT_EQ(bag.Draw(), 0);
    bag.Fill(100, 0.25f);
    EXPECT_EQ(bag.CountOnes(), 25);
    // Fill lays the ones at the front and does not shuffle: with 25 ones in 100 entries the first
    // is 1 and the last is 0.
    EXPECT_EQ(bag.entries[0], 1);
    EXPECT_EQ(bag.entries[99], 0);
}

TEST_F(FireControllerTest, SpreadStandingStillIsTheMinimumAndTheAimErrorIsCapped) {
    Make("min_accuracy_spread=\"1\" moving_accuracy_spread=\"10\" max_accuracy_spread=\"45\"");
    EXPECT_NEAR(controller.GetCurrentSpread(shooter, weapon), 0.017453f, 1e-6f);
    controller.movement = 1.0f;
    // Full movement brings the spread from 1 degree to the moving value of 10. Full recoil on top
    // of it reaches the maximum of 45 and goes no further.
    EXPECT_NEAR(controller.GetCurrentSpread(shooter, weapon), 10 * kDegrees, 1e-6f);
    controller.recoil = 1.0f;
    EXPECT_NEAR(controller.GetCurrentSpread(shooter, weapon), 45 * kDegrees, 1e-6f);
    float worst = 0.0f;
    for (int i = 0; i < 10000; ++i) {
        float e[3];
        controller.ComputeShotDirection(shooter, weapon, nullptr, e);
        // The aim error is measured across the shot, sideways in e[0] and upwards in e[2].
        worst = std::fmax(worst, std::sqrt(e[0] * e[0] + e[2] * e[2]));
    }
    // A spread of 45 degrees is about 0.785 radians, far above the cap of 0.16. The second check
    // makes sure that the errors really come close to the cap, since a controller that hardly
    // scattered would pass the first one too.
    EXPECT_LE(worst, 0.16f + 1e-6f);
    EXPECT_GT(worst, 0.15f);
}

TEST_F(FireControllerTest, TheAttributesScaleSpreadAndRecovery) {
    Make("min_accuracy_spread=\"2\" rebound_speed=\"1\"");
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(shooter);
    ASSERT_NE(attributes, nullptr);  // a type without CUSTOM_DATA still has its record
    attributes->accuracy_spread_multiplier = 0.5f;
    attributes->rebound_speed_multiplier = 2.0f;
    // 2 degrees times the multiplier 0.5 is 1 degree.
    EXPECT_NEAR(controller.GetCurrentSpread(shooter, weapon), kDegrees, 1e-6f);
    controller.recoil = 0.2f;
    controller.Update(shooter, weapon, 0.05f);
    // The recovery is rebound speed 1 times multiplier 2 times 0.05 s, which is 0.1, taken from
    // 0.2.
    EXPECT_NEAR(controller.recoil, 0.1f, 1e-6f);
}

TEST_F(FireControllerTest, RecoilGrowsWithTheRowAndStaysBounded) {
    Make("recoil=\"0.1\" projectiles_per_shot=\"0\"");
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);  // builds the bag, clears the recoil
    // The first shot has added its own kick, so the recoil goes back to zero to measure the next
    // one alone.
    controller.recoil = 0.0f;
    weapon->consecutiveShots = 8;
    float added = controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    // The power term grows with the row: 8 shots before this one make it the 9th, so 9 * 0.125 =
    // 1.125. Raised to 1.3 that is about 1.166, and times 0.1 / 6 about 0.0194.
    EXPECT_NEAR(added, 0.1f / 6.0f * std::pow(9 * 0.125f, 1.3f), 1e-6f);
    for (int i = 0; i < 50; ++i) {
        weapon->consecutiveShots = i;
        EXPECT_LE(controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f), 0.2f);
    }
    // Fifty shots without an Update in between leave no time for recovery, so the recoil ends
    // exactly on its bound.
    EXPECT_FLOAT_EQ(controller.recoil, 0.2f);
}

TEST_F(FireControllerTest, MovementFollowsTheShootersSpeed) {
    Make("");
    shooter->parameters.move_speed = 200.0f;
    controller.movement = 0.5f;
    // At exactly a tenth of the move speed of 200 the movement value neither rises nor falls. At
    // 21 it climbs by 3 per second, from 0.5 to 0.8 in 0.1 s, and it stays within 0 and 1 however
    // long the step.
    shooter->velocity[0] = 20.0f;  // exactly 10 %
    controller.Update(shooter, weapon, 0.1f);
    EXPECT_FLOAT_EQ(controller.movement, 0.5f);
    shooter->velocity[0] = 21.0f;
    controller.Update(shooter, weapon, 0.1f);
    EXPECT_FLOAT_EQ(controller.movement, 0.8f);
    controller.Update(shooter, weapon, 1.0f);
    EXPECT_FLOAT_EQ(controller.movement, 1.0f);
    shooter->velocity[0] = 0.0f;
    controller.Update(shooter, weapon, 1.0f);
    EXPECT_FLOAT_EQ(controller.movement, 0.0f);
}

float Heading(const Actor* a) { return std::atan2(a->velocity[1], a->velocity[0]); }

TEST_F(FireControllerTest, AnEvenFanSharesOneAimError) {
    Make(
        "projectile_actor=\"actors/projectile-bullet.xml\" projectiles_per_shot=\"3\" "
        "projectiles_spread_evenly=\"1\" projectile_angle_spread=\"20\" min_accuracy_spread=\"0\"");
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    std::vector<Actor*> straight = Projectiles();
    ASSERT_EQ(straight.size(), 3u);
    // Three projectiles over 20 degrees stand 10 apart, from -10 to 10. The accuracy spread is 0,
    // so the headings can be checked directly.
    EXPECT_NEAR(Heading(straight[0]), -10 * kDegrees, 1e-5f);
    EXPECT_NEAR(Heading(straight[1]), 0.0f, 1e-5f);
    EXPECT_NEAR(Heading(straight[2]), 10 * kDegrees, 1e-5f);
    EXPECT_EQ(controller.lastProjectile.Get(), straight[2]);
    EXPECT_EQ(controller.projectilesSpawned, 3);
    for (Actor* a : straight) {
        EXPECT_EQ(a->ownerHandle.Get(), shooter);
        EXPECT_EQ(a->lifeState, 1);
        // The remainder brings the difference into half a turn either way, so angles that differ
        // by a full turn still count as equal.
        EXPECT_NEAR(std::remainder(a->transform.node.GetAngle() - Heading(a), 6.2831853), 0.0, 1e-4)
            << "facing follows the velocity";
    }
    // Projectiles lists whatever is on the stage, so the first fan has to go before the second is
    // fired.
    for (Actor* a : straight) stage->DeleteStageObject(a);

    Make(
        "projectile_actor=\"actors/projectile-bullet.xml\" projectiles_per_shot=\"3\" "
        "projectiles_spread_evenly=\"1\" projectile_angle_spread=\"20\" min_accuracy_spread=\"5\"");
    controller.Fire(shooter, weapon, nullptr, 0.5f, 0.0f);
    std::vector<Actor*> aimed = Projectiles();
    ASSERT_EQ(aimed.size(), 3u);
    // With an aim error the headings themselves are random, but the gaps stay at 10 degrees
    // because the error is drawn once for the whole fan. An error for each projectile would change
    // the gaps. The vertical speed is shared for the same reason.
    EXPECT_NEAR(Heading(aimed[1]) - Heading(aimed[0]), 10 * kDegrees, 1e-4f);
    EXPECT_NEAR(Heading(aimed[2]) - Heading(aimed[1]), 10 * kDegrees, 1e-4f);
    EXPECT_NEAR(aimed[0]->velocity[2], aimed[2]->velocity[2], 1e-3f);
}

TEST_F(FireControllerTest, ProjectilesTakeTheWeaponsValues) {
    Make(
        "projectile_actor=\"actors/projectile-bullet.xml\" projectile_speed=\"600\" projectile_speed_random=\"0\" "
        "projectile_range=\"300\" projectile_range_random=\"0\" damage=\"12\" damage_type=\"PROJECTILE_LASER\" "
        "damage_multiplier_robotic=\"2\" trail_length=\"77\" min_accuracy_spread=\"0\" projectile_angle_spread=\"0\"");
    game.damage = 1.5f;
    CindervaleAIState* state = shooter->GetCindervaleState();
    // Both bonuses apply to this laser shot and are added before multiplying: 1 + 0.5 + 0.25 =
    // 1.75, so 12 becomes 21. Multiplying them one after the other would give 1.875.
    state->damageBonusByType[5] = 0.5f;
    state->damageBonusByType[13] = 0.25f;
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    std::vector<Actor*> shot = Projectiles();
    ASSERT_EQ(shot.size(), 1u);
    Actor* p = shot[0];
    EXPECT_NEAR(p->velocity[0], 600.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p->flightRange, 300.0f);
    EXPECT_FLOAT_EQ(p->parameters.move_speed, 600.0f);
    EXPECT_FLOAT_EQ(p->parameters.damage, 12.0f * 1.75f);
    // The trail length is found on the projectile's type, which actors of that type share, and not
    // on the single actor.
    EXPECT_FLOAT_EQ(p->type->rendererData.trail_length, 77.0f);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(p);
    ASSERT_NE(attributes, nullptr);
    // The enemy damage setting goes into this multiplier, 2 * 1.5 = 3, and not into the plain
    // damage checked above.
    EXPECT_FLOAT_EQ(attributes->damage_multiplier_robotic, 3.0f);  // x enemy damage 1.5
    CVBulletState* bullet = ActorAIState::AsBulletState(p->aiState);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->laser, 1);
    EXPECT_EQ(bullet->bouncesLeft, 1);  // a laser bounces once off static actors
    EXPECT_EQ(bullet->damageType, DAMAGE_PROJECTILE_LASER);
    EXPECT_FLOAT_EQ(bullet->glowSize, 1.0f);
}

// The damage intake reads the one damage multiplier: an explosive shot raises it to the setting's
// 1.5, and a shooter's split count is clamped to the bullets' limit.
TEST_F(FireControllerTest, ExplosiveShotsRaiseTheDamageMultiplierAndSplitCountsAreClamped) {
    Make(
        "projectile_actor=\"actors/projectile-bullet.xml\" damage=\"10\" min_accuracy_spread=\"0\" "
        "projectile_angle_spread=\"0\"");
    LoadExplosiveBulletDamageMultiplier();
    controller.AddExplosiveBullets(1);
    // A count far above the limit, so that only a clamp can produce the value expected below.
    shooter->GetCindervaleState()->splitCount = 1000000;
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    std::vector<Actor*> shot = Projectiles();
    ASSERT_EQ(shot.size(), 1u);
    CVBulletState* bullet = ActorAIState::AsBulletState(shot[0]->aiState);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->explosive, 1);
    EXPECT_FLOAT_EQ(bullet->damageMultiplier, 1.5f);
    EXPECT_EQ(bullet->bouncesLeft, 0);
    EXPECT_EQ(bullet->bulletSplitCount, CVBulletState::kMaxSplitCount);
}

TEST_F(FireControllerTest, AGrenadeGetsItsFuseAndTheCustomVerticalSpeed) {
    Make(
        "projectile_actor=\"actors/grenade.xml\" fuse_time=\"2\" min_accuracy_spread=\"0\" "
        "projectile_angle_spread=\"0\"");
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    std::vector<Actor*> shot = Projectiles();
    ASSERT_EQ(shot.size(), 1u);
    // The fuse reaches the grenade as a text command, which the fixture's grenade AI records.
    EXPECT_NE(grenades->commands.find("set_fuse=2;"), std::string::npos) << grenades->commands;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(shot[0]);
    ASSERT_NE(attributes, nullptr);
    // The vertical speed comes from the grenade's own attributes and replaces the one from the
    // aim, which would be 0 here because the weapon has no spread.
    EXPECT_FLOAT_EQ(shot[0]->velocity[2], attributes->custom_z_velocity);
    EXPECT_FLOAT_EQ(shot[0]->velocity[2], -220.0f);
}

TEST_F(FireControllerTest, WithoutAProjectileTypeAShotStillCountsForRecoil) {
    Make("recoil=\"0.6\"");
    float recoil = controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    EXPECT_GT(recoil, 0.0f);
    EXPECT_TRUE(Projectiles().empty());
    // The counter goes up although no actor was made, so it must not be used as a count of
    // projectiles on the stage.
    EXPECT_EQ(controller.projectilesSpawned, 1);

    // A projectile type whose file is missing can make no actor: nothing spawns.
    Make("projectile_actor=\"actors/missing-projectile.xml\" projectiles_per_shot=\"2\"");
    // The type object exists even when its file does not, so a null test on it cannot tell whether
    // a projectile will appear. Creating the actor is what fails.
    ASSERT_NE(weapon->weaponType->projectileActorType, nullptr);
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    EXPECT_TRUE(Projectiles().empty());
}

TEST_F(FireControllerTest, HeavyLeadShotsShakeTheCamera) {
    Make("damage=\"25\" damage_type=\"PROJECTILE_LEAD\" projectiles_per_shot=\"0\"");
    int before = GameCamera::Get()->GetNumberOfEffects();
    // The same heavy shot adds no camera effect at a shake setting of 0.3 and exactly one at 1.0.
    game.shake = 0.3f;
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    EXPECT_EQ(GameCamera::Get()->GetNumberOfEffects(), before);
    game.shake = 1.0f;
    controller.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    EXPECT_EQ(GameCamera::Get()->GetNumberOfEffects(), before + 1);
}

TEST_F(FireControllerTest, ASeededGameplayGeneratorRepeatsTheAim) {
    Make("min_accuracy_spread=\"20\"");
    float first[3], second[3];
    srand(7);
    // Each run gets a fresh controller, so movement or recoil left from the first cannot alter the
    // second. The same draws from the seeded generator in the same order then give equal floats,
    // which is why the comparison has no tolerance.
    WeaponFireController a;
    a.ComputeShotDirection(shooter, weapon, nullptr, first);
    srand(7);
    WeaponFireController b;
    b.ComputeShotDirection(shooter, weapon, nullptr, second);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(first[k], second[k]);
}

}  // namespace
