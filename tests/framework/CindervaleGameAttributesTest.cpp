/*
 * Checks how UpdateActorAttributes turns the plain values of an actor's type into the numbers the
 * actor plays with, such as health, speed, melee damage and special charges. A test spawns a
 * runner, sets factors on its state, on the game's level multipliers or on a player record, runs
 * the update and compares the result with hand-worked numbers. The calculations for ability power,
 * rounding and stat breakdowns are also called directly. Mission and metagame values come in
 * through a global table of answers, which the last test installs and takes out again.
 */
#include <cmath>
#include <limits>

#include "EngineTestSupport.h"
#include "RulesCombatTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "framework/CombatRulesAnswers.h"

namespace {

class AttributesTest : public RulesWorld {
protected:
    void SetUp() override {
        RulesWorld::SetUp();
        // These values are the baseline of the expected numbers below: health 100, speed 200,
        // acceleration 900, damage 8, melee 12, spread 2, reaction 0.5. Changing one means
        // reworking the tables.
        WriteType("actors/r-runner.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"100\" move_speed=\"200\" move_acceleration=\"900\" "
                  "damage=\"8\"",
                  "", "melee_damage=\"12\" accuracy_spread_multiplier=\"2\" reaction_time=\"0.5\"");
    }
    // EXPECT_NE and not ASSERT_NE, since GoogleTest's fatal assertions need a function that
    // returns void.
    Actor* Runner() {
        Actor* actor = Spawn("actors/r-runner.xml", 300, 300);
        EXPECT_NE(actor, nullptr);
        return actor;
    }
};

// A larger maximum raises health by the same amount, a smaller one only cuts off what exceeds it.
// 80 of 100 becomes 130 of 150, with 20 still missing; on the way back 130 of 150 becomes 100 of
// 100 and not 80, while 30 of 150 stays 30.
TEST_F(AttributesTest, AChangedMaximumKeepsTheMissingHealthMissingOrCapsIt) {
    struct Row {
        float oldMaximum;
        float health;
        float healthFactor;
        float maximum;
        float healthAfter;
    } rows[] = {{100, 80, 1.5f, 150, 130},
                {150, 130, 1.0f, 100, 100},
                {100, 60, 1.0f, 100, 60},
                {100, 100, 2.0f, 200, 200},
                {150, 30, 1.0f, 100, 30}};
    for (const Row& row : rows) {
        Actor* actor = Runner();
        actor->parameters.hit_points = row.oldMaximum;
        actor->hitPoints = row.health;
        actor->GetCindervaleState()->attributeFactors.healthFactor = row.healthFactor;
        game->UpdateActorAttributes(actor, false);
        EXPECT_FLOAT_EQ(actor->parameters.hit_points, row.maximum) << row.oldMaximum << " at " << row.health;
        EXPECT_FLOAT_EQ(actor->hitPoints, row.healthAfter) << row.oldMaximum << " at " << row.health;
    }
}

// The steps share one actor, so their order matters: the fixed maximum pulls health down to 40,
// and the doubling starts from there.
TEST_F(AttributesTest, AFixedOrDoubledMaximumAndTheLevelMultipliers) {
    Actor* actor = Runner();
    ActorAttributeFactors& f = actor->GetCindervaleState()->attributeFactors;
    f.fixedMaximumHealth = 40.0f;
    game->UpdateActorAttributes(actor, false);
    EXPECT_FLOAT_EQ(actor->parameters.hit_points, 40.0f);
    EXPECT_FLOAT_EQ(actor->hitPoints, 40.0f);
    f.fixedMaximumHealth = 0.0f;
    f.doublesMaximumHealth = 1;
    game->UpdateActorAttributes(actor, false);
    EXPECT_FLOAT_EQ(actor->parameters.hit_points, 200.0f);
    // Unlike growth through healthFactor, doubling adds no health; the 160 points gained in
    // maximum would otherwise have lifted 40 to 200.
    EXPECT_FLOAT_EQ(actor->hitPoints, 40.0f) << "doubling keeps the health";
    f.doublesMaximumHealth = 0;
    game->level_stat_multipliers[0] = 3.0f;
    game->UpdateActorAttributes(actor, false);
    EXPECT_FLOAT_EQ(actor->parameters.hit_points, 300.0f) << "the level's enemy health";
}

// Slowing multiplies speed by 0.33 (200 to 66) and leaves acceleration alone, while the level's
// speed scales both: 0.8 gives 160 and 720. A boss ignores the level speed of 0.8 but takes the
// one of 1.5, which gives 300 and 1350.
TEST_F(AttributesTest, SlowedAndBossSpeeds) {
    struct Row {
        const char* name;
        bool slowed;
        bool boss;
        float levelSpeed;
        float speed;
        float acceleration;
    } rows[] = {{"plain", false, false, 1.0f, 200.0f, 900.0f},
                {"slowed", true, false, 1.0f, 66.0f, 900.0f},
                {"level speed 0.8", false, false, 0.8f, 160.0f, 720.0f},
                {"boss at level speed 0.8", false, true, 0.8f, 200.0f, 900.0f},
                {"boss at level speed 1.5", false, true, 1.5f, 300.0f, 1350.0f}};
    for (const Row& row : rows) {
        Actor* actor = Runner();
        if (row.boss) CombatAttributes::SetBoss(actor, "big");
        actor->GetCindervaleState()->attributeFactors.slowTime = row.slowed ? 2.0f : 0.0f;
        game->level_stat_multipliers[1] = row.levelSpeed;
        game->UpdateActorAttributes(actor, false);
        EXPECT_NEAR(actor->parameters.move_speed, row.speed, 1e-3f) << row.name;
        EXPECT_NEAR(actor->parameters.move_acceleration, row.acceleration, 1e-3f) << row.name;
        // A second update with nothing changed would expose compounding: at level speed 0.8, a
        // result built on the previous one would be 160 * 0.8 = 128.
        game->UpdateActorAttributes(actor, false);
        EXPECT_NEAR(actor->parameters.move_speed, row.speed, 1e-3f) << row.name << ": every step starts from the type";
    }
}

// A dash (10.2) or a chaser's rush scales top speed and acceleration alike; values that are not
// a positive number leave the actor at its plain speed.
TEST_F(AttributesTest, TheMoveSpeedMultiplierScalesSpeedAndAcceleration) {
    const struct {
        float multiplier;
        float speed;
        float acceleration;
    } rows[] = {{1.0f, 200.0f, 900.0f},
                {10.2f, 2040.0f, 9180.0f},
                {0.0f, 200.0f, 900.0f},
                {std::numeric_limits<float>::quiet_NaN(), 200.0f, 900.0f}};
    for (const auto& row : rows) {
        Actor* actor = Runner();
        actor->GetCindervaleState()->moveSpeedMultiplier = row.multiplier;
        game->UpdateActorAttributes(actor, false);
        EXPECT_NEAR(actor->parameters.move_speed, row.speed, 1e-2f) << row.multiplier;
        EXPECT_NEAR(actor->parameters.move_acceleration, row.acceleration, 1e-2f) << row.multiplier;
    }
}

// Melee is the type's 12 times the actor's 1.5 times entry 2 of the level multipliers. The
// accuracy factor halves the type's spread of 2, and the plain damage of 8 must not pick up either
// melee factor.
TEST_F(AttributesTest, MeleeAccuracyAndReactionFollowTheTypeAndFactors) {
    Actor* actor = Runner();
    ActorAttributeFactors& f = actor->GetCindervaleState()->attributeFactors;
    f.meleeFactor = 1.5f;
    f.accuracyFactor = 0.5f;
    game->level_stat_multipliers[2] = 2.0f;
    game->UpdateActorAttributes(actor, false);
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->melee_damage, 12.0f * 1.5f * 2.0f);
    EXPECT_FLOAT_EQ(a->accuracy_spread_multiplier, 1.0f);
    EXPECT_FLOAT_EQ(a->reaction_time, 0.5f);
    EXPECT_FLOAT_EQ(actor->parameters.damage, 8.0f);
}

// Power runs linearly from 1 at level 0 to the scale at the maximum level: 1 + level / maximum *
// (scale - 1). Level 3 of 6 with scale 5 gives 1 + 0.5 * 4 = 3. A maximum of 0 gives 1, since
// there is nothing to divide by.
TEST_F(AttributesTest, AbilityPowerAndSpecialUsesRound) {
    struct Power {
        int level, maximum;
        float scale, power;
    } powers[] = {{2, 4, 3.0f, 2.0f}, {0, 4, 3.0f, 1.0f}, {4, 4, 3.0f, 3.0f}, {1, 0, 3.0f, 1.0f}, {3, 6, 5.0f, 3.0f}};
    for (const Power& p : powers)
        EXPECT_FLOAT_EQ(CalculateAbilityPower(p.level, p.maximum, p.scale), p.power) << p.level << "/" << p.maximum;
    // Halves round up and NaN gives 0. 1e30 is held at 2147483520, the largest float below 2^31,
    // because converting a float beyond the range of int32_t is undefined in C++.
    struct Uses {
        float total;
        int32_t rounded;
    } uses[] = {{2.5f, 3}, {2.49f, 2}, {0.0f, 0}, {1e30f, 2147483520}, {std::nanf(""), 0}};
    for (const Uses& u : uses) EXPECT_EQ(RoundSpecialUses(u.total), u.rounded) << u.total;

    Actor* actor = Runner();
    actor->GetCindervaleState()->enhancements.specialUsesBonus = 2.5f;
    game->UpdateActorAttributes(actor, false);
    EXPECT_EQ(CindervaleActorAttributesData::Of(actor)->max_special_charges, 3);
}

// Each part is the increase over the sum before it: 100 plus 20 from the upgrades makes 120, the
// role's 1.5 adds 60 for 180, and the effects' 1.1 adds 18 for 198. The role therefore scales the
// upgrades too, and the effects scale both.
TEST_F(AttributesTest, TheHealthBreakdownAddsUpgradesRoleAndEffects) {
    Actor* actor = Runner();
    StatLevels upgrades;
    upgrades.health_increase = 20.0f;
    RoleFactors role;
    role.health = 1.5f;
    EnhancementEffects& effects = actor->GetCindervaleState()->enhancements;
    effects.healthIncreaseFactor = 1.1f;
    StatBreakdown b = CalculateHealthBreakdown(actor, &upgrades, &role, &effects, 0);
    EXPECT_FLOAT_EQ(b.base, 100.0f);
    EXPECT_FLOAT_EQ(b.upgrade_part, 20.0f);
    EXPECT_FLOAT_EQ(b.role_part, 60.0f);
    EXPECT_FLOAT_EQ(b.enhancement_part, 18.0f);
    EXPECT_FLOAT_EQ(b.total, 198.0f);
    EXPECT_FLOAT_EQ(b.explosives_increase, 1.0f);
    StatBreakdown plain = CalculateHealthBreakdown(actor, nullptr, nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(plain.total, 100.0f);
    StatBreakdown uses = CalculateSpecialUsesBreakdown(actor, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(uses.total, 0.0f) << "without effects only the base is set";
}

TEST_F(AttributesTest, NoActorKeepsAHealthThatIsNotANumber) {
    LogCapture log;
    for (float health : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Actor* actor = Runner();
        actor->hitPoints = health;
        game->UpdateActorAttributes(actor, false);
        EXPECT_FLOAT_EQ(actor->hitPoints, 100.0f);
        EXPECT_FLOAT_EQ(actor->parameters.hit_points, 100.0f);
    }
    Actor* actor = Runner();
    actor->GetCindervaleState()->attributeFactors.healthFactor = std::numeric_limits<float>::quiet_NaN();
    game->UpdateActorAttributes(actor, false);
    EXPECT_FALSE(std::isnan(actor->hitPoints));
    EXPECT_FALSE(std::isnan(actor->parameters.hit_points));
    // The capture has run since before the loop, so this is the count for the whole test, broken
    // healths included.
    EXPECT_EQ(log.Count("UpdateActorAttributes"), 1);
    // No expectation follows: the call passes if it returns. It stands after the count, so its own
    // output cannot change it.
    game->UpdateActorAttributes(nullptr, true);
}

// A player's melee starts from 20 here and not from the type's 12. With a role and stat levels,
// health is (100 + 20) * 1.5 = 180 and melee 20 * 2 * 3 = 120. Without a role pointer the record's
// factors are ignored, and NaN, negative or infinite ones count as 1.
TEST_F(AttributesTest, APlayerTakesTheFactorsOfItsCurrentRoleLevelAndItsStatLevels) {
    // A role whose level 2 differs from level 1: the record holds the factors of its current level.
    RoleDefinition role;
    role.max_level = 2;
    role.health = {1.0f, 1.5f};
    role.speed = {1.0f, 2.0f};
    role.damage = {1.0f, 3.0f};
    struct Row {
        const char* name;
        bool hasRole;
        float health, speed, damage;  // the record's role factors
        float healthIncrease;         // the stat levels' flat bonus
        float damageMultiplier;       // the stat levels' damage multiplier: the melee upgrade
        float maximum, moveSpeed, melee;
    } rows[] = {
        {"no role, no upgrades", false, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 100.0f, 200.0f, 20.0f},
        {"role level 2", true, 1.5f, 2.0f, 3.0f, 0.0f, 1.0f, 150.0f, 400.0f, 60.0f},
        {"role level 2 with a health and damage level", true, 1.5f, 2.0f, 3.0f, 20.0f, 2.0f, 180.0f, 400.0f, 120.0f},
        {"factors without a role count for nothing", false, 1.5f, 2.0f, 3.0f, 0.0f, 1.0f, 100.0f, 200.0f, 20.0f},
        {"broken factors count as 1", true, std::nanf(""), -2.0f, INFINITY, 0.0f, std::nanf(""), 100.0f, 200.0f, 20.0f},
    };
    for (const Row& row : rows) {
        Actor* actor = Runner();
        // The record lives on the stack for one row, so the actor's pointer to it is cleared below
        // before the record goes away.
        CindervalePlayer record(0);
        record.role = row.hasRole ? &role : nullptr;
        record.role_level = 2;
        record.role_factors.health = row.health;
        record.role_factors.speed = row.speed;
        record.role_factors.damage = row.damage;
        record.stat_levels.health_increase = row.healthIncrease;
        record.stat_levels.damage_multiplier = row.damageMultiplier;
        actor->GetCindervaleState()->player = &record;
        game->UpdateActorAttributes(actor, false);
        EXPECT_FLOAT_EQ(actor->parameters.hit_points, row.maximum) << row.name;
        EXPECT_FLOAT_EQ(actor->parameters.move_speed, row.moveSpeed) << row.name;
        EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(actor)->melee_damage, row.melee) << row.name;
        actor->GetCindervaleState()->player = nullptr;
        stage->DeleteStageObject(actor);
    }
}

// The mission's difficulty and the metagame's values reach the computation through the installed
// answers; without them the neutral values hold.
DifficultyMultipliers HardMission() {
    DifficultyMultipliers m;
    m.enemy_max_health = 2.0f;
    m.enemy_damage = 1.5f;
    m.enemy_melee_damage = 3.0f;
    m.enemy_speed = 0.5f;
    m.enemy_reaction_time = 0.25f;
    return m;
}
float PlayersHealth() { return 250.0f; }
float SpecialUses() { return 4.0f; }
float Melee() { return 35.0f; }
int AbilityLevel(const char*) { return 2; }
int AbilityMaximum(const char*) { return 4; }

TEST_F(AttributesTest, TheMissionAndMetagameAnswersReachEnemiesAndPlayers) {
    // Entries are matched by position only. Three share the signature float() and two int(const
    // char*), so the compiler would accept a swapped pair.
    const CombatRulesAnswers answers = {HardMission, PlayersHealth, SpecialUses, Melee, AbilityLevel, AbilityMaximum};
    SetCombatRulesAnswers(&answers);
    Actor* enemy = Runner();
    game->UpdateActorAttributes(enemy, false);
    EXPECT_FLOAT_EQ(enemy->parameters.hit_points, 200.0f);
    EXPECT_FLOAT_EQ(enemy->parameters.damage, 12.0f);
    EXPECT_FLOAT_EQ(enemy->parameters.move_speed, 100.0f);
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(enemy)->melee_damage, 36.0f);
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(enemy)->reaction_time, 0.125f);

    // The same type with a player record takes health and melee from the metagame's answers, and
    // the mission's enemy multipliers pass it by: speed stays 200, not 100.
    Actor* hero = Runner();
    CindervalePlayer record(0);
    hero->GetCindervaleState()->player = &record;
    game->UpdateActorAttributes(hero, false);
    EXPECT_FLOAT_EQ(hero->parameters.hit_points, 250.0f) << "the players' base health, no difficulty";
    EXPECT_FLOAT_EQ(hero->parameters.move_speed, 200.0f);
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(hero)->melee_damage, 35.0f);
    EXPECT_EQ(CindervaleActorAttributesData::Of(hero)->max_special_charges, 4);
    hero->GetCindervaleState()->player = nullptr;

    // The table is a local variable, so it is taken out before the test ends; a fresh enemy then
    // shows its type's values.
    SetCombatRulesAnswers(nullptr);
    Actor* plain = Runner();
    game->UpdateActorAttributes(plain, false);
    EXPECT_FLOAT_EQ(plain->parameters.hit_points, 100.0f);
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(plain)->melee_damage, 12.0f);
}

}  // namespace
