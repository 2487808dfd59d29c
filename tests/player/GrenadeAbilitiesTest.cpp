// Grenade abilities: the throw speed, what a thrown grenade carries (velocity, fuse, explosion
// values), the cluster's five grenades, the stun grenade's length and the launcher's two roads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../actors/FakeEnhancementService.h"
#include "AbilityTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "player/GrenadeAbilities.h"
#include "ui/ControlSettings.h"

namespace {

using abilitytest::AbilityWorld;

// Gives -1 when the actor's AI state is not a bullet state. No expected fuse is negative, so an
// actor with the wrong state fails the comparison instead of crashing on a null state.
int32_t FuseOf(Actor* grenade) {
    CVBulletState* s = ActorAIState::AsBulletState(grenade->aiState);
    return s ? s->fuseTime : -1;
}

// Up is negative z, hence the sign. For a hand-thrown grenade the rise equals the horizontal part,
// so this one component is also the number ThrowSpeed returned.
float Speed(Actor* grenade) { return -grenade->velocity[2]; }

// The cases begin with a living hero and three charges. Grenades already thrown stay countable on
// the stage, so cases that throw the same type repeatedly compare against a count taken
// beforehand.
class GrenadeAbilitiesTest : public AbilityWorld {
protected:
    // Press and release of the id through the controller, as the hero's button does.
    int32_t PressAndRelease(const char* id) {
        // The slot goes on unchecked and the press result is dropped, so the caller sees only the
        // release's answer. Cases about the press itself make these calls one by one.
        int32_t slot = Controller().ActivateAbility(id);
        Controller().CanActivate(slot);
        int32_t answer = Controller().ActivateInDirection(slot);
        Controller().Update(10.0f);  // past every cooldown
        return answer;
    }
    // The offset is measured from the hero in the ground plane, so a positive dx with dy at 0 aims
    // due east, which is heading 0.
    void AimAt(float dx, float dy) {
        State(hero)->aimOffset[0] = dx;
        State(hero)->aimOffset[1] = dy;
    }
};

// The offset is added after the distance has been turned into a speed: 560 gives 539.75, and with
// -230 it gives 539.75 - 230 = 309.75. From 913 outwards the speed stays at 658.581 instead of
// falling again, and a negative distance counts as 0, which leaves the base of 50.
TEST(GrenadeThrowSpeed, FarAimsNeverThrowBackwards) {
    const struct {
        float distance;
        float offset;
        float speed;
    } cases[] = {
        {0.0f, 0.0f, 50.0f},       {560.0f, 0.0f, 539.75f}, {560.0f, -230.0f, 309.75f}, {913.0f, 0.0f, 658.581f},
        {1605.0f, 0.0f, 658.581f}, {1e9f, 0.0f, 658.581f},  {-5.0f, 0.0f, 50.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GrenadeAbility::ThrowSpeed(c.distance, c.offset), c.speed, 0.01f) << c.distance;
    // Every distance gives at most the peak and never less than 0.
    for (float d = 0.0f; d < 5000.0f; d += 7.0f) {
        float v = GrenadeAbility::ThrowSpeed(d, 0.0f);
        // The bound sits just above the peak of 658.581, so the sweep catches a bump between the
        // distances listed in the table.
        EXPECT_LE(v, 659.0f) << d;
        EXPECT_GE(v, 0.0f) << d;
    }
    // NaN fails every ordered comparison, so it would slip through a clamp that merely tests for
    // too small or too large.
    EXPECT_NEAR(GrenadeAbility::ThrowSpeed(NAN, 0.0f), 50.0f, 0.01f);  // no distance: at the feet
}

TEST_F(GrenadeAbilitiesTest, AGrenadeFliesOnlyOnTheReleaseTowardsTheAimAtFortyFiveDegrees) {
    AimAt(560.0f, 0.0f);
    int32_t slot = Controller().ActivateAbility("OFFENSIVE_GRENADES");
    ASSERT_NE(slot, 0);
    EXPECT_EQ(Controller().CanActivate(slot), 1);
    Controller().Update(0.5f);  // held: nothing yet
    EXPECT_TRUE(ActorsOfType("actors/grenade-offensive.xml").empty());
    // Holding the button costs nothing. The charge goes at the release, where the count falls from
    // 3 to 2.
    EXPECT_EQ(player.GetSpecialUsesLeft(), 3);
    EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
    std::vector<Actor*> thrown = ActorsOfType("actors/grenade-offensive.xml");
    ASSERT_EQ(thrown.size(), 1u);
    Actor* g = thrown[0];
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
    // From the top of the hero (80 up) to the aim point on the ground.
    float d = sqrtf(560.0f * 560.0f + 80.0f * 80.0f);
    // The slant distance is sqrt(320000), about 565.7, rather than the flat 560 of the aim offset.
    EXPECT_NEAR(Speed(g), GrenadeAbility::ThrowSpeed(d, 0.0f), 0.01f);
    // Equal horizontal and upward parts make the 45 degrees. ThrowSpeed is therefore the size of
    // each part, and the whole velocity is longer by a factor of sqrt(2).
    EXPECT_NEAR(g->velocity[0], Speed(g), 0.01f);  // heading 0: east
    EXPECT_NEAR(g->velocity[1], 0.0f, 0.01f);
    EXPECT_EQ(FuseOf(g), 1400);
    EXPECT_EQ(g->ownerHandle.Get(), hero);
    // The shipped level 1 adds 10 to the type's 60; range and shrapnel are the type's.
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(g);
    EXPECT_FLOAT_EQ(a->explosion_damage, 70.0f);
    EXPECT_FLOAT_EQ(a->explosion_range, 120.0f);
    EXPECT_EQ(a->explosion_shrapnel, 4);
    Controller().Update(0.1f);
    EXPECT_EQ(Controller().GetActiveCount(), 0);  // finished on the release
}

// The multiplier scales the fuse, 1400 x 0.5 = 700, and the power scales the damage with the
// upgrade already in it: (60 + 10) x 3 = 210, where scaling the type's 60 alone would give 190.
TEST_F(GrenadeAbilitiesTest, TheFuseAndBlastFollowTheHerosStateAndTheAbilityPower) {
    const struct {
        float fuseMultiplier;
        float power;
        int32_t fuse;
        float damage;
    } cases[] = {{1.0f, 1.0f, 1400, 70.0f}, {0.5f, 2.0f, 700, 140.0f}, {2.0f, 3.0f, 2800, 210.0f}};
    for (const auto& c : cases) {
        State(hero)->grenadeFuseMultiplier = c.fuseMultiplier;
        State(hero)->attributeFactors.abilityPower = c.power;
        size_t before = ActorsOfType("actors/grenade-offensive.xml").size();
        EXPECT_EQ(PressAndRelease("OFFENSIVE_GRENADES"), 1);
        std::vector<Actor*> thrown = ActorsOfType("actors/grenade-offensive.xml");
        ASSERT_EQ(thrown.size(), before + 1);
        // Grenades of the earlier rows are still on the stage, so the newest one is taken from the
        // end of the list.
        Actor* g = thrown.back();
        EXPECT_EQ(FuseOf(g), c.fuse) << c.fuseMultiplier;
        EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(g)->explosion_damage, c.damage) << c.power;
        // Each row spends one charge, so it is refilled to keep the number of rows independent of
        // the starting three.
        player.special_uses_left = 3;
    }
}

TEST_F(GrenadeAbilitiesTest, TheEnhancementsScaleTheThrownGrenadesRangeAfterTheUpgrade) {
    // Constructing the fake is all this case does to put it in place, so it has to exist before
    // the release and outlive it.
    FakeEnhancementService enhancements;
    enhancements.grenadeRadiusFactor = 1.5f;
    EXPECT_EQ(PressAndRelease("OFFENSIVE_GRENADES"), 1);
    std::vector<Actor*> thrown = ActorsOfType("actors/grenade-offensive.xml");
    ASSERT_EQ(thrown.size(), 1u);
    // The exact list shows that the radius was asked for once and for the hero. The factor then
    // gives 120 x 1.5 = 180.
    EXPECT_EQ(enhancements.grenadeOwners, std::vector<Actor*>{hero});
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(thrown[0])->explosion_range, 180.0f);
}

// The fuse is multiplied by this field, so a state starting at 0 would give 1400 x 0 = 0 and the
// grenade would go off as it leaves the hand.
TEST_F(GrenadeAbilitiesTest, AFreshHeroStateDoesNotBurstTheGrenadeInTheHand) {
    EXPECT_FLOAT_EQ(State(hero)->grenadeFuseMultiplier, 1.0f);
    EXPECT_EQ(PressAndRelease("DEFENSIVE_GRENADES"), 1);
    std::vector<Actor*> thrown = ActorsOfType("actors/grenade-defensive.xml");
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(FuseOf(thrown[0]), 1400);
}

TEST_F(GrenadeAbilitiesTest, TheClusterThrowsFiveGrenadesForOneCharge) {
    AimAt(400.0f, 0.0f);
    EXPECT_EQ(PressAndRelease("CLUSTER_GRENADES"), 1);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
    std::vector<Actor*> flames = ActorsOfType("actors/grenade-cluster-flame.xml");
    std::vector<Actor*> plain = ActorsOfType("actors/grenade-cluster.xml");
    ASSERT_EQ(flames.size(), 3u);
    ASSERT_EQ(plain.size(), 2u);
    // Flame and plain grenades alternate, starting and ending with flame. Rebuilding the throw
    // order this way relies on ActorsOfType keeping the order of spawning within a type.
    std::vector<Actor*> rows = {flames[0], plain[0], flames[1], plain[1], flames[2]};
    float base = GrenadeAbility::ThrowSpeed(sqrtf(400.0f * 400.0f + 80.0f * 80.0f), 0.0f);
    // Each fuse is 320 shorter than the one before. The slowest grenade, at -230, burns longest,
    // and the fastest, at +138, burns shortest.
    const int32_t fuses[] = {2300, 1980, 1660, 1340, 1020};
    for (int i = 0; i < 5; ++i) {
        const ClusterGrenadeAbility::Row& row = ClusterGrenadeAbility::kRows[i];
        EXPECT_EQ(FuseOf(rows[i]), fuses[i]) << i;
        EXPECT_NEAR(Speed(rows[i]), base + row.speed_offset, 0.05f) << i;
        // The aim is due east, so the heading without an offset is 0 and the measured angle is the
        // row's own offset.
        EXPECT_NEAR(atan2f(rows[i]->velocity[1], rows[i]->velocity[0]), row.angle_offset, 1e-4f) << i;
    }
    // The loop compares against the same table the ability reads, so a changed table would still
    // pass it. These literals pin the two ends.
    EXPECT_FLOAT_EQ(ClusterGrenadeAbility::kRows[0].speed_offset, -230.0f);
    EXPECT_FLOAT_EQ(ClusterGrenadeAbility::kRows[4].speed_offset, 138.0f);
}

TEST_F(GrenadeAbilitiesTest, TheStunGrenadeStunsForItsLevelsLengthTimesThePower) {
    const struct {
        const char* level;
        float power;
        float length;
    } cases[] = {{"", 1.0f, 1.0f}, {"", 2.5f, 2.5f}, {" level_1_stun_duration=\"2\"", 1.5f, 3.0f}};
    for (const auto& c : cases) {
        UseCatalogue(std::string("<node id=\"STUN_GRENADES\" max_level=\"1\"") + c.level + "/>");
        State(hero)->attributeFactors.abilityPower = c.power;
        size_t before = ActorsOfType("actors/grenade-stun.xml").size();
        EXPECT_EQ(PressAndRelease("STUN_GRENADES"), 1);
        std::vector<Actor*> thrown = ActorsOfType("actors/grenade-stun.xml");
        ASSERT_EQ(thrown.size(), before + 1);
        EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(thrown.back())->stun_length, c.length) << c.level;
    }
}

TEST_F(GrenadeAbilitiesTest, ANodeWithoutLevelsAddsNothingAndStillThrows) {
    // One node has no max_level and the other a negative one. Both must count as no upgrade,
    // leaving the damage at the type's 60 and the stun at 1.
    UseCatalogue("<node id=\"OFFENSIVE_GRENADES\"/><node id=\"STUN_GRENADES\" max_level=\"-3\"/>");
    EXPECT_EQ(PressAndRelease("OFFENSIVE_GRENADES"), 1);
    EXPECT_EQ(PressAndRelease("STUN_GRENADES"), 1);
    std::vector<Actor*> offensive = ActorsOfType("actors/grenade-offensive.xml");
    std::vector<Actor*> stun = ActorsOfType("actors/grenade-stun.xml");
    ASSERT_EQ(offensive.size(), 1u);
    ASSERT_EQ(stun.size(), 1u);
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(offensive[0])->explosion_damage, 60.0f);
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(stun[0])->stun_length, 1.0f);
}

TEST_F(GrenadeAbilitiesTest, TheFusesOfTheSingleGrenades) {
    const struct {
        const char* id;
        const char* type;
        int32_t fuse;
    } cases[] = {{"OFFENSIVE_GRENADES", "actors/grenade-offensive.xml", 1400},
                 {"ANTIOCH_GRENADES", "actors/grenade-antioch.xml", 5000},
                 {"FLAME_GRENADES", "actors/grenade-flame.xml", 1500},
                 {"GAS_GRENADES", "actors/grenade-gas.xml", 1400}};
    // These nodes have a level but no upgrade values, so the fuses seen are those of the abilities
    // themselves.
    UseCatalogue(
        "<node id=\"OFFENSIVE_GRENADES\" max_level=\"1\"/><node id=\"ANTIOCH_GRENADES\" max_level=\"1\"/>"
        "<node id=\"FLAME_GRENADES\" max_level=\"1\"/><node id=\"GAS_GRENADES\" max_level=\"1\"/>");
    for (const auto& c : cases) {
        // With a single charge, the zero checked below shows that the throw spent exactly one.
        player.special_uses_left = 1;
        EXPECT_EQ(PressAndRelease(c.id), 1) << c.id;
        std::vector<Actor*> thrown = ActorsOfType(c.type);
        ASSERT_EQ(thrown.size(), 1u) << c.id;
        EXPECT_EQ(FuseOf(thrown[0]), c.fuse) << c.id;
        EXPECT_EQ(player.GetSpecialUsesLeft(), 0) << c.id;
    }
}

TEST_F(GrenadeAbilitiesTest, WithoutAChargeAtTheReleaseNothingIsThrown) {
    int32_t slot = Controller().ActivateAbility("OFFENSIVE_GRENADES");
    ASSERT_NE(slot, 0);
    // The press was accepted while charges remained, so the release has to check again instead of
    // relying on that answer.
    player.special_uses_left = 0;  // spent meanwhile
    EXPECT_EQ(Controller().ActivateInDirection(slot), 0);
    EXPECT_TRUE(ActorsOfType("actors/grenade-offensive.xml").empty());
    EXPECT_FLOAT_EQ(player.ability_blink_time, 0.25f);
    Controller().Update(0.1f);
    // A refused release still ends the ability. Otherwise it would stay active with no button
    // held.
    EXPECT_EQ(Controller().GetActiveCount(), 0);
}

TEST_F(GrenadeAbilitiesTest, TheLauncherFiresOnThePressWithKeysAndOnTheReleaseWithTouch) {
    UseCatalogue("<node id=\"NADE_LAUNCHER\" max_level=\"1\"/>");
    const struct {
        int device;
        bool onPress;
    } cases[] = {{CONTROL_DEVICE_KEYBOARD, true}, {CONTROL_DEVICE_GAMEPAD, true}, {CONTROL_DEVICE_TOUCH, false}};
    for (const auto& c : cases) {
        State(hero)->lastDevice = c.device;
        player.special_uses_left = 1;
        size_t before = ActorsOfType("actors/grenade-launched-ability.xml").size();
        int32_t slot = Controller().ActivateAbility("NADE_LAUNCHER");
        ASSERT_NE(slot, 0);
        // With keys or a gamepad this call already fires the shot, while with touch it only
        // accepts the press.
        EXPECT_EQ(Controller().CanActivate(slot), 1) << c.device;
        EXPECT_EQ(ActorsOfType("actors/grenade-launched-ability.xml").size(), before + (c.onPress ? 1 : 0));
        EXPECT_EQ(Controller().ActivateInDirection(slot), 1) << c.device;
        std::vector<Actor*> fired = ActorsOfType("actors/grenade-launched-ability.xml");
        // One grenade in total on both roads: after a shot on the press, the release still answers
        // 1 but must not fire again.
        ASSERT_EQ(fired.size(), before + 1) << c.device;
        EXPECT_EQ(player.GetSpecialUsesLeft(), 0) << c.device;
        Actor* g = fired.back();
        EXPECT_NEAR(g->velocity[0], 1000.0f, 0.01f);
        EXPECT_NEAR(g->velocity[1], 0.0f, 0.01f);
        EXPECT_FLOAT_EQ(g->velocity[2], -120.0f);  // the type's custom_z_velocity
        EXPECT_EQ(FuseOf(g), 600);
        Controller().Update(10.0f);
    }
}

TEST_F(GrenadeAbilitiesTest, AGrenadeAbilityWithoutAHeroThrowsNothingAndSpendsNothing) {
    // The hero is both dead and detached from the player, so neither the handle nor the hit points
    // lead to a usable thrower.
    hero->hitPoints = 0.0f;
    player.actor.Clear();
    EXPECT_EQ(PressAndRelease("OFFENSIVE_GRENADES"), 0);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 3);
    EXPECT_TRUE(ActorsOfType("actors/grenade-offensive.xml").empty());
}

}  // namespace
