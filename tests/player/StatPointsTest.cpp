/*
 * Tests how stat points and player levels turn into weapon values, and how points are handed out
 * to dropped weapons. The fixture points the global game and the loot manager at fakes and writes
 * a small weapon file with round base values, so expected results can be worked out by hand.
 * Several tests set points or levels first, then call ApplyToActor, then read the weapon's
 * parameters, in that order; AddPoint writes to the weapon by itself. The last two tests look at
 * the sums of StatPoints and not at weapon values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlayerControllerTestSupport.h"
#include "actors/CindervaleAIState.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "player/LootManager.h"
#include "player/SpecialAbility.h"

using playertest::HeroWorld;

namespace {

// Stands in for the real loot rules, so a test can choose the count of opened weapon containers
// and change it between cases.
class CountingRules : public LootRules {
public:
    int32_t GetWeaponContainersOpened() override { return opened; }
    int32_t opened = 0;
};

class StatPointsTest : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        // Scaling values are set through static calls, as the explosives test does, so each test
        // begins with a reset.
        LevelScaling::ResetForTests();
        g_cindervale_game = &game;
        LootManager::Get().SetRules(&rules);
        // These are the base values the expectations start from: clip 30, reload 2.0 s, interval
        // 0.1 s, damage 10, and one unit of ammunition a shot.
        Write("weapons/test-gun.xml",
              "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" projectile_range=\"500\" "
              "clip_size=\"30\" reload_time=\"2.0\" shot_interval=\"0.1\" damage=\"10\" ammo_cost_per_shot=\"1\" "
              "/></array></root>");
    }
    void TearDown() override {
        // The loot manager is reached through a static Get() and was handed a pointer to a member
        // of this fixture, so the pointer is withdrawn before the fixture is destroyed.
        LootManager::Get().SetRules(nullptr);
        HeroWorld::TearDown();
    }
    // Ties the hero to the fixture's player record and arms him from the file written in SetUp,
    // which must have run first. Several tests assert the weapon is there before they dereference
    // it.
    Actor* ArmedHero() {
        Actor* hero = SpawnHero(300, 300, &player);
        hero->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
        return hero;
    }
    CountingRules rules;
};

TEST_F(StatPointsTest, CountersStopAtFiveAndRefuseBadKinds) {
    Actor* hero = ArmedHero();
    ASSERT_NE(hero->weapon, nullptr);
    StatPoints& points = hero->GetCindervaleState()->statPoints;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(points.AddPoint(hero, StatPoints::DAMAGE)) << i;
    const float damage = hero->weapon->parameters.damage;
    // A marker value no scaling of 10 would give here: if the refused sixth point still rewrote
    // the weapon, the marker would be lost.
    hero->weapon->parameters.damage = 1234.0f;
    EXPECT_FALSE(points.AddPoint(hero, StatPoints::DAMAGE));
    EXPECT_EQ(points.points[0], 5);
    EXPECT_FLOAT_EQ(hero->weapon->parameters.damage, 1234.0f);  // the refused point wrote nothing
    // Read after five accepted points, so it shows that AddPoint itself raises the weapon's damage
    // above the base 10, without a separate ApplyToActor call.
    EXPECT_GT(damage, 10.0f);
    // Kinds run from 0 to 4, so 5 is the first index past the end and -1 the first before the
    // start. Neither may change the sum.
    EXPECT_FALSE(points.AddPoint(hero, 5));
    EXPECT_FALSE(points.AddPoint(hero, -1));
    EXPECT_EQ(points.Sum(), 5);

    StatPoints copy;
    copy.Assign(points);
    EXPECT_EQ(copy.points[0], 5);
    // Clearing the copy must leave the source at 5, which the last check confirms: Assign copies
    // the counters and does not share them.
    copy.Clear();
    EXPECT_EQ(copy.Sum(), 0);
    EXPECT_EQ(points.Copy().points[0], 5);
}

// Two clip points would raise the clip from 30 to 42, so a clip still at 30 shows that
// ApplyToActor wrote nothing.
TEST_F(StatPointsTest, ApplyLeavesDeadPlacelessAndUnarmedActorsAlone) {
    struct Case {
        const char* name;
        int what;  // 0 dead, 1 off stage, 2 no weapon
    };
    const Case cases[] = {{"dead", 0}, {"off stage", 1}, {"no weapon", 2}};
    for (const Case& c : cases) {
        game.heroes.clear();
        Actor* hero = ArmedHero();
        ASSERT_NE(hero->weapon, nullptr);
        // Kept aside because the third case takes the weapon off the hero, and the check below
        // still has to read it.
        Weapon* weapon = hero->weapon;
        StatPoints points;
        points.points[StatPoints::CLIP_SIZE] = 2;
        Stage* was = hero->stage;
        if (c.what == 0) hero->hitPoints = 0.0f;
        if (c.what == 1) hero->stage = nullptr;
        if (c.what == 2) hero->weapon = nullptr;
        points.ApplyToActor(hero);
        // The stage is put back whatever the case, so the actor is left placed as it was spawned.
        hero->stage = was;
        if (c.what == 2) hero->weapon = weapon;
        EXPECT_FLOAT_EQ(weapon->parameters.clip_size, 30.0f) << c.name;
    }
    StatPoints points;
    points.ApplyToActor(nullptr);  // no actor: nothing
}

TEST_F(StatPointsTest, ApplyWritesTheScaledWeaponValues) {
    Actor* hero = ArmedHero();
    ASSERT_NE(hero->weapon, nullptr);
    CindervaleAIState* state = hero->GetCindervaleState();
    StatPoints& points = state->statPoints;
    points.points[StatPoints::CLIP_SIZE] = 2;
    points.points[StatPoints::RELOAD_TIME] = 2;
    points.points[StatPoints::RATE_OF_FIRE] = 2;
    // An empty clip holds no shot, which keeps the partial-clip multiplier out of this first pass.
    hero->weapon->ammo = 0.0f;
    points.ApplyToActor(hero);
    // A reference, so the later checks read what the following ApplyToActor calls write into the
    // same weapon.
    const WeaponParameters& p = hero->weapon->parameters;
    EXPECT_FLOAT_EQ(p.clip_size, LevelScaling::ClipSizeAt(30.0f, 2, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(p.reload_size, p.clip_size);
    EXPECT_FLOAT_EQ(p.reload_time, LevelScaling::ReloadTimeAt(2.0f, 2, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(p.shot_interval, LevelScaling::ShotIntervalAt(0.1f, 2, 1.0f, 1.0f));
    // Fixed numbers back up the formula calls above, which would pass even if the formulas
    // changed. Two points give 30 x 1.4 = 42, 2.0 x 0.8 = 1.6 and 0.1 x 0.9 = 0.09.
    EXPECT_NEAR(p.clip_size, 42.0f, 0.01f);
    EXPECT_NEAR(p.reload_time, 1.6f, 0.001f);
    EXPECT_NEAR(p.shot_interval, 0.09f, 0.0001f);

    // The partial-clip multiplier only while a shot's ammunition is left.
    state->partialReloadMultiplier = 0.5f;
    // Half a unit is less than the cost of 1 a shot, so the multiplier stays out. The result is
    // again 1.6 and not 1.28, so repeated calls start from the base value and do not stack.
    hero->weapon->ammo = 0.5f;
    points.ApplyToActor(hero);
    EXPECT_NEAR(p.reload_time, 1.6f, 0.001f);
    // Exactly one shot's cost counts as ammunition left, so the reload time becomes 1.6 x 0.5 =
    // 0.8.
    hero->weapon->ammo = 1.0f;
    points.ApplyToActor(hero);
    EXPECT_NEAR(p.reload_time, 0.8f, 0.001f);
}

// A hero's weapon carries his DAMAGE and CRITS levels and his role's multipliers; an actor no
// player controls carries the weapon's own values.
TEST_F(StatPointsTest, TheHerosStatLevelsAndRoleReachHisWeapon) {
    Write("weapons/test-crit-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" damage=\"10\" "
          "crit_chance=\"0.1\" /></array></root>");
    struct Case {
        const char* name;
        bool player;
        int damage_level, crits_level;
        float role_damage, role_crit;
        float damage, crit;  // what the weapon carries
    };
    // Damage level 20: 1 + 0.2 x (6 - 1) = 2; crits level 50: 1 + 50 x 0.016 = 1.8.
    const Case cases[] = {
        {"no player", false, 20, 50, 1.5f, 1.25f, 10.0f, 0.1f},
        {"no levels, no role factors", true, 0, 0, 1.0f, 1.0f, 10.0f, 0.1f},
        {"levels only", true, 20, 50, 1.0f, 1.0f, 20.0f, 0.18f},
        {"role only", true, 0, 0, 1.5f, 1.25f, 15.0f, 0.125f},
        {"levels and role", true, 20, 50, 1.5f, 1.25f, 30.0f, 0.225f},
        {"crit chance capped", true, 100, 100, 1.0f, 4.0f, 60.0f, 0.9f},
    };
    // Levels and role factors multiply: 10 x 2 x 1.5 = 30 and 0.1 x 1.8 x 1.25 = 0.225. In the
    // capped row damage is 10 x 6 = 60, while crit would be 0.1 x 2.6 x 4 = 1.04 and stops at 0.9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.heroes.clear();
        CindervalePlayer record(0);
        Actor* hero = SpawnHero(300, 300, &record);
        ASSERT_NE(hero, nullptr);
        hero->SetWeapon(WeaponType::Get("weapons/test-crit-gun.xml"));
        ASSERT_NE(hero->weapon, nullptr);
        LevelScaling::SetCategoryLevel(&record.stat_levels, "DAMAGE", c.damage_level);
        LevelScaling::SetCategoryLevel(&record.stat_levels, "CRITS", c.crits_level);
        record.role_factors.damage = c.role_damage;
        record.role_factors.critical_chance = c.role_crit;
        // The record keeps its levels and factors; just the link to it is cut, so the base values
        // in this case show that the link decides.
        if (!c.player) hero->GetCindervaleState()->player = nullptr;
        hero->GetCindervaleState()->statPoints.ApplyToActor(hero);
        EXPECT_NEAR(hero->weapon->parameters.damage, c.damage, 1e-3f);
        EXPECT_NEAR(hero->weapon->parameters.crit_chance, c.crit, 1e-5f);
        // The record is local to this pass and the actor may outlive it, so both directions of the
        // link are cut before it goes out of scope.
        hero->GetCindervaleState()->player = nullptr;
        record.actor.Clear();
    }
}

// The explosives multiplier of a hero's weapon: 1 + his explosives increase (damage level and
// role); 1 for a dead hero, an actor that is not FRIEND_OR_FOE and one without a player record.
TEST_F(StatPointsTest, TheExplosivesMultiplierFollowsTheHerosLevelAndRole) {
    LevelScaling::SetTuning(LevelScaling::EXPLOSIVES_PER_100, 3.0f);
    struct Case {
        const char* name;
        int what;  // 0 hero, 1 dead, 2 not FRIEND_OR_FOE, 3 no player
        float expected;
    };
    // Damage level 50 with 3 per 100 levels: 1 + 0.5 x (3 - 1) = 2, an increase of 1; role 1.5.
    const Case cases[] = {{"hero", 0, 2.5f}, {"dead", 1, 1.0f}, {"not friend or foe", 2, 1.0f}, {"no player", 3, 1.0f}};
    // The role factor scales the increase and not the whole multiplier: 1 + 1 x 1.5 = 2.5, where 2
    // x 1.5 would give 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.heroes.clear();
        CindervalePlayer record(0);
        Actor* hero = SpawnHero(300, 300, &record);
        ASSERT_NE(hero, nullptr);
        // Set for each case and then cleared in one, so every refusing case differs from the plain
        // hero in a single condition.
        hero->flags |= ACTOR_FLAG_FRIEND_OR_FOE;
        LevelScaling::SetCategoryLevel(&record.stat_levels, "DAMAGE", 50);
        record.role_factors.damage = 1.5f;
        if (c.what == 1) hero->hitPoints = 0.0f;
        if (c.what == 2) hero->flags &= ~ACTOR_FLAG_FRIEND_OR_FOE;
        if (c.what == 3) hero->GetCindervaleState()->player = nullptr;
        EXPECT_NEAR(SpecialAbility::ExplosivesDamageMultiplierOf(hero), c.expected, 1e-5f);
        hero->GetCindervaleState()->player = nullptr;
        record.actor.Clear();
    }
    EXPECT_FLOAT_EQ(SpecialAbility::ExplosivesDamageMultiplierOf(nullptr), 1.0f);
}

// Answers 3 for the enemy damage multiplier and 1 for other names, so a factor of 3 in a result
// can come from that one setting.
class DamageGame : public playertest::FakeGame {
public:
    float GetDifficultyValue(const char* name) override {
        return std::string(name) == "enemy_damage_multiplier" ? 3.0f : 1.0f;
    }
};

TEST_F(StatPointsTest, OnlyNonHeroesTakeTheEnemyDamageMultiplier) {
    // Hides the fixture's loot rules of the same name inside this test.
    DamageGame rules;
    Actor* hero = ArmedHero();
    rules.heroes = game.heroes;
    g_cindervale_game = &rules;
    hero->GetCindervaleState()->statPoints.ApplyToActor(hero);
    const float heroDamage = hero->weapon->parameters.damage;
    CindervalePlayer* record = hero->GetCindervaleState()->player;
    // The hero stays in the heroes list while his player record is taken away, so the tripled
    // damage shows that the record, not the list, exempts him.
    hero->GetCindervaleState()->player = nullptr;
    hero->GetCindervaleState()->statPoints.ApplyToActor(hero);
    EXPECT_FLOAT_EQ(hero->weapon->parameters.damage, heroDamage * 3.0f);
    hero->GetCindervaleState()->player = record;
    // The global must not keep pointing at the local game, which ends with this test, while
    // TearDown still has to run.
    g_cindervale_game = &game;
}

TEST_F(StatPointsTest, RandomizeHandsOutAtMostTwentyFivePoints) {
    struct Case {
        int count;
        int sum;
        bool allFive;
    };
    const Case cases[] = {{30, 25, true}, {25, 25, true}, {-3, 0, false}, {0, 0, false}, {7, 7, false}};
    // Five kinds with at most 5 points each hold 25, so a request for 30 gives 25 with each kind
    // full, and a negative one gives 0.
    for (const Case& c : cases) {
        srand(11);
        StatPoints points;
        // Leftover points must be dropped first: asking for 7 has to end at 7, not 10.
        points.points[0] = 3;
        points.Randomize(c.count);
        EXPECT_EQ(points.Sum(), c.sum) << c.count;
        for (int k = 0; k < 5; ++k) {
            EXPECT_LE(points.points[k], 5);
            if (c.allFive) {
                EXPECT_EQ(points.points[k], 5);
            }
        }
    }
}

TEST_F(StatPointsTest, DroppedWeaponsMatchTheHeroesProgress) {
    struct Case {
        int best, opened, penalty, bonus, expected;
    };
    const Case cases[] = {{0, 0, 0, 1, 1}, {4, 7, 1, 1, 7}, {4, 2, 1, 0, 4}, {0, 40, 0, 1, 25}, {0, 0, 0, 0, 0}};
    Actor* hero = ArmedHero();
    // Expected is the larger of the hero's points and opened minus penalty, plus the bonus, up to
    // 25. Row two: max(4, 7 - 1) + 1 = 7. Row four: 40 + 1 is cut to 25.
    for (const Case& c : cases) {
        StatPoints& heroPoints = hero->GetCindervaleState()->statPoints;
        heroPoints.Clear();
        heroPoints.points[1] = c.best;
        rules.opened = c.opened;
        StatPoints drop;
        // Old points on the drop must be replaced, not added to; the all-zero row would otherwise
        // end at 5.
        drop.points[2] = 5;
        // Bonus comes before penalty in this call, the reverse of their order in the case table.
        drop.MatchPlayersProgress(nullptr, hero, c.bonus, c.penalty);
        EXPECT_EQ(drop.Sum(), c.expected) << c.best << "/" << c.opened;
    }
}

}  // namespace
