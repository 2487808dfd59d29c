// The mission's difficulty reaches the rules' answers and through them an enemy's bullet.
#include <math.h>

#include "../support/CombatRulesAnswersDouble.h"
#include "EngineTestSupport.h"
#include "RulesCombatTestSupport.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "framework/CombatRulesAnswers.h"
#include "player/CindervalePlayer.h"

namespace {

// The answers are plain function pointers and cannot capture a fixture, so the tests pass their
// values through this variable. Difficulty() returns its current content at each call, which lets
// a test change a multiplier without installing the table again.
DifficultyMultipliers s_difficulty;
DifficultyMultipliers Difficulty() { return s_difficulty; }
float NoHealth() { return 0.0f; }
float NoUses() { return 0.0f; }
float PlainMelee() { return 20.0f; }
int NoLevel(const char*) { return 0; }
const CombatRulesAnswers kAnswers = {Difficulty, NoHealth, NoUses, PlainMelee, NoLevel, NoLevel};

class DifficultyTest : public RulesWorld {
protected:
    void SetUp() override {
        RulesWorld::SetUp();
        // The variable outlives a test, so multipliers left by the previous one are reset here.
        s_difficulty = DifficultyMultipliers();
        SetCombatRulesAnswers(&kAnswers);
    }
    void TearDown() override {
        // Puts the shared double's table back, so that later tests do not run with this fixture's
        // answers.
        SetCombatRulesAnswers(CombatRulesAnswersDouble::Table());
        RulesWorld::TearDown();
    }

    // A player's actor of the organic class (the hero's): the enemy damage scales a projectile's
    // class multipliers.
    Actor* SpawnHero(float x, float y) {
        WriteType("actors/t-hero.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"1000\"",
                  "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"",
                  "actor_class=\"organic\"");
        Actor* actor = Spawn("actors/t-hero.xml", x, y);
        if (!actor) return nullptr;
        // The index is the count before the player is added, so the first one gets 0. The links go
        // both ways: the player refers to its actor, and the actor's state points to the player,
        // which is what makes the rules treat it as one.
        CindervalePlayer* player = new CindervalePlayer(game->players.Count());
        player->actor.Set(actor);
        game->players.Add(player);
        actor->GetCindervaleState()->player = player;
        return actor;
    }

    // The health one rifle bullet of an enemy 120 units away takes from a player.
    float EnemyBulletDamage() {
        Actor* hero = SpawnHero(300.0f, 480.0f);
        Actor* enemy = Spawn("actors/t-soldier.xml", 180.0f, 480.0f, 0.0f);
        // A failed setup returns -1, which the caller's check for more than 0 reports.
        if (!hero || !enemy) return -1.0f;
        enemy->SetWeapon(WeaponType::Get("weapons/rifle.xml"));
        if (!enemy->weapon) return -1.0f;
        WeaponParameters& p = enemy->weapon->parameters;
        // Critical hits, spread and random range are switched off, so that two shots differ only
        // by the difficulty.
        p.crit_chance = 0.0f;
        p.min_accuracy_spread = p.moving_accuracy_spread = p.max_accuracy_spread = 0.0f;
        p.projectile_range_random = 0.0f;
        const float before = hero->hitPoints;
        const float none[3] = {0.0f, 0.0f, 0.0f};
        Actor* bullet = enemy->GetCindervaleState()->fireController.SpawnProjectile(enemy, enemy->weapon, none, none, 0,
                                                                                    0.0f, 0.0f);
        if (!bullet) return -1.0f;
        // Half a second has to be enough for the bullet to cross the 120 units.
        Run(0.5f);
        const float taken = before - hero->hitPoints;
        // Both are killed before the next call spawns its pair at the same places, where a
        // leftover hero could take the bullet instead.
        stage->KillActor(hero);
        stage->KillActor(enemy);
        Run(0.1f);
        return taken;
    }
};

TEST_F(DifficultyTest, AnEnemyBulletDealsTheDamageOfTheMissionsDifficulty) {
    // The reference shot, fired with the default multipliers. If it took 0, a bullet that keeps
    // missing would satisfy the comparisons below for any multiplier, so a miss has to stop the
    // test.
    const float plain = EnemyBulletDamage();
    ASSERT_GT(plain, 0.0f) << "the bullet hits";
    // The shipped difficulties' enemy damage multipliers.
    for (float multiplier : {1.0f, 1.25f, 1.5f, 2.0f, 0.5f}) {
        s_difficulty.enemy_damage = multiplier;
        EXPECT_FLOAT_EQ(game->GetDifficultyValue("enemy_damage_multiplier"), multiplier);
        EXPECT_NEAR(EnemyBulletDamage(), plain * multiplier, 1e-3f * plain) << "enemy damage x" << multiplier;
    }
}

TEST_F(DifficultyTest, EveryMultiplierOfTheFileIsAnsweredByItsNameAndNothingElseIsOne) {
    // Seven different values make a lookup of the wrong field visible. The hp and health names
    // lead to the same field; an unknown name and null give 1.
    s_difficulty.enemy_max_health = 2.0f;
    s_difficulty.enemy_damage = 3.0f;
    s_difficulty.enemy_speed = 4.0f;
    s_difficulty.enemy_fire_rate = 5.0f;
    s_difficulty.enemy_reaction_time = 6.0f;
    s_difficulty.game_speed = 7.0f;
    s_difficulty.credit_drop = 8.0f;
    const struct {
        const char* name;
        float value;
    } rows[] = {{"enemy_hp_multiplier", 2.0f},        {"enemy_health_multiplier", 2.0f},
                {"enemy_damage_multiplier", 3.0f},    {"enemy_move_speed_multiplier", 4.0f},
                {"enemy_fire_rate_multiplier", 5.0f}, {"enemy_reaction_time_multiplier", 6.0f},
                {"game_speed_multiplier", 7.0f},      {"credit_drop_multiplier", 8.0f},
                {"no_such_multiplier", 1.0f},         {nullptr, 1.0f}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(game->GetDifficultyValue(row.name), row.value) << (row.name ? row.name : "(null)");
    EXPECT_EQ(CountLogLines("No difficulty value 'no_such_multiplier'; 1 is used."), 1);
    // A value that is no positive number never reaches a weapon.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        s_difficulty.enemy_fire_rate = bad;
        EXPECT_FLOAT_EQ(game->GetDifficultyValue("enemy_fire_rate_multiplier"), 1.0f) << bad;
    }
}

TEST_F(DifficultyTest, TheEnemyFireRateRunsAnEnemysCooldownAndReloadFaster) {
    // What is left of a second's cooldown and how far a reload got after a quarter of a second.
    Actor* enemy = Spawn("actors/t-soldier.xml", 180.0f, 180.0f, 0.0f);
    ASSERT_NE(enemy, nullptr);
    enemy->SetWeapon(WeaponType::Get("weapons/rifle.xml"));
    Weapon* weapon = enemy->weapon;
    ASSERT_NE(weapon, nullptr);
    // The rate scales the time that passes for the weapon. At 2 a step of 0.25 counts as 0.5,
    // leaving 0.5 of the cooldown and bringing the reload to 0.5; at 0.5 it counts as 0.125,
    // leaving 0.875.
    for (float rate : {1.0f, 2.0f, 0.5f}) {
        s_difficulty.enemy_fire_rate = rate;
        // Cooldown and reload are checked in separate steps from set starting values, so nothing
        // carries over from the previous rate.
        weapon->reloading = false;
        weapon->cooldown = 1.0f;
        weapon->Update(enemy, false, false, 0.25f);
        EXPECT_NEAR(weapon->cooldown, 1.0f - 0.25f * rate, 1e-4f) << "fire rate x" << rate;
        weapon->reloading = true;
        weapon->reloadTimer = 0.0f;
        weapon->Update(enemy, false, false, 0.25f);
        EXPECT_NEAR(weapon->reloadTimer, 0.25f * rate, 1e-4f) << "fire rate x" << rate;
    }
}

}  // namespace
