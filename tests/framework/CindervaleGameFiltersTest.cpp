/*
 * Checks the rules' two answers about a pair of actors: ShouldCollide, whether they touch, and
 * ModifyDamage, what a hit is worth. The tests spawn actors, set the state that matters by hand
 * and ask the game directly, so no real flight or contact is needed. In these cases ModifyDamage
 * returns the amount unchanged or 0, and does the rest through side effects: hit flash, wall sway,
 * the count of shots hit and the record of the last attacker. Damage type 1 is a projectile, 6 an
 * explosion and 7 melee.
 */
#include <cmath>
#include <limits>

#include "../support/EngineTestSupport.h"
#include "RulesCombatTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CindervaleActorAttributesData.h"

namespace {

class FiltersTest : public RulesWorld {
protected:
    void SetUp() override {
        RulesWorld::SetUp();
        WriteType("actors/r-player-bullet.xml",
                  "ai=\"Bullet\" renderer=\"Default\" additional_flags=\"PROJECTILE\" friend_group=\"PLAYERS\" "
                  "hit_points=\"1\" damage=\"10\"");
        WriteType("actors/r-window.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"STATIC,SOLID,SEETHROUGH,INDESTRUCTIBLE\" "
                  "friend_group=\"CIVILIANS\" hit_points=\"1000\"");
        WriteType("actors/r-coin.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"COLLECTIBLE\" friend_group=\"CRITTERS\" "
                  "hit_points=\"1\"");
        WriteType("actors/r-grenade.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"GRENADES\" "
                  "hit_points=\"1\"");
        WriteType("actors/r-companion.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID,COMPANION\" "
                  "friend_group=\"PLAYER_FRIENDS\" hit_points=\"50\"");
        // A projectile with a combat state, so that it can remember what it pierced.
        WriteType("actors/r-piercer.xml",
                  "ai=\"DamageableObstacle\" renderer=\"Default\" additional_flags=\"PROJECTILE\" "
                  "friend_group=\"ENVIRONMENT\" "
                  "hit_points=\"1\" damage=\"10\"",
                  "", "pierce_actors=\"1\"");
        WriteType("actors/r-armoured.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"100\"",
                  "", "explosion_required_to_damage=\"1\"");
        WriteType("actors/r-crate.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"ENVIRONMENT\" "
                  "hit_points=\"50\"",
                  "", "order=\"0\"");
    }
    void TearDown() override {
        // The setting is global, and a failed ASSERT leaves a test in the middle of its table, so
        // it is reset here and not at the end of a test.
        EngineSettings::SetBool("friendly_fire", false);
        RulesWorld::TearDown();
    }
};

// Every pair of the shipped groups that the filters and the kill rules ask about.
TEST_F(FiltersTest, TheShippedFriendGroupsAnswerEveryPairTheRulesUse) {
    // A row asks only in the direction from a to b. ENEMIES and CONVERTED_ENEMIES are no friends,
    // so the group alone does not keep a converted enemy and its former side from fighting.
    struct Row {
        const char* a;
        const char* b;
        bool friends;
    } rows[] = {
        {"PLAYERS", "PLAYERS", true},           {"PLAYERS", "PLAYER_FRIENDS", true},
        {"PLAYERS", "CONVERTED_ENEMIES", true}, {"PLAYERS", "ENEMIES", false},
        {"PLAYERS", "GRENADES", false},         {"PLAYERS", "FIRE", false},
        {"PLAYERS", "CIVILIANS", false},        {"PLAYERS", "CRITTERS", false},
        {"ENEMIES", "ENEMIES", true},           {"ENEMIES", "GRENADES", false},
        {"ENEMIES", "CRITTERS", false},         {"ENEMIES", "CONVERTED_ENEMIES", false},
        {"GRENADES", "GRENADES", true},         {"FIRE", "FIRE", true},
        {"CIVILIANS", "ENEMIES", false},        {"ENVIRONMENT", "GRENADES", false},
    };
    for (const Row& row : rows) {
        FriendGroupRef a, b;
        a.Set(FriendGroup::Get(row.a));
        b.Set(FriendGroup::Get(row.b));
        ASSERT_NE(a.group, nullptr) << row.a;
        ASSERT_NE(b.group, nullptr) << row.b;
        EXPECT_EQ(a.IsFriendOf(b), row.friends) << row.a << " / " << row.b;
    }
    EXPECT_NE(game->players_group.group, nullptr);
    EXPECT_NE(game->grenades_group.group, nullptr);
}

// How long a corpse still counts depends on the other side: a projectile hits at a death progress
// of 0.5 but not at 0.55, a crate touches at 0.55 but not at 0.65, and a player touches at 0.2 but
// passes at 0.55. A companion and a player pass each other even with friendly fire on, in both
// orders.
TEST_F(FiltersTest, ContactsFollowTheTeamProjectileAndDeathRules) {
    struct Row {
        const char* name;
        const char* a;
        const char* b;
        float deathProgress;  // below 0: b alive
        float radius;         // a's bounding radius, below 0: as set up
        bool friendlyFire;
        bool collides;
    } rows[] = {
        {"player bullet vs player", "actors/r-player-bullet.xml", "actors/t-player.xml", -1, -1, false, false},
        {"player bullet vs player, friendly fire", "actors/r-player-bullet.xml", "actors/t-player.xml", -1, -1, true,
         true},
        {"bullet vs dying enemy at 0.5", "actors/t-bullet.xml", "actors/t-soldier.xml", 0.5f, -1, false, true},
        {"bullet vs dying enemy at 0.55", "actors/t-bullet.xml", "actors/t-soldier.xml", 0.55f, -1, false, false},
        {"runner vs corpse at 0.2", "actors/t-player.xml", "actors/t-soldier.xml", 0.2f, -1, false, true},
        {"runner vs corpse at 0.55", "actors/t-player.xml", "actors/t-soldier.xml", 0.55f, -1, false, false},
        {"crate vs corpse at 0.55", "actors/r-crate.xml", "actors/t-soldier.xml", 0.55f, -1, false, true},
        {"crate vs corpse at 0.65", "actors/r-crate.xml", "actors/t-soldier.xml", 0.65f, -1, false, false},
        {"collectible vs static wall", "actors/r-coin.xml", "actors/t-wall.xml", -1, -1, false, true},
        {"collectible vs moving actor", "actors/r-coin.xml", "actors/t-soldier.xml", -1, -1, false, false},
        {"moving actor vs collectible", "actors/t-soldier.xml", "actors/r-coin.xml", -1, -1, false, false},
        {"bullet of radius 4.9 vs window", "actors/t-bullet.xml", "actors/r-window.xml", -1, 4.9f, false, false},
        {"bullet of radius 5 vs window", "actors/t-bullet.xml", "actors/r-window.xml", -1, 5.0f, false, true},
        {"enemy vs grenade", "actors/t-soldier.xml", "actors/r-grenade.xml", -1, -1, false, false},
        {"crate vs grenade", "actors/r-crate.xml", "actors/r-grenade.xml", -1, -1, false, true},
        {"companion vs player, friendly fire", "actors/r-companion.xml", "actors/t-player.xml", -1, -1, true, false},
        {"player vs companion, friendly fire", "actors/t-player.xml", "actors/r-companion.xml", -1, -1, true, false},
        {"enemy vs companion", "actors/t-soldier.xml", "actors/r-companion.xml", -1, -1, false, true},
    };
    float x = 60.0f;
    // The soldier passes the grenade and the crate does not, although neither's group is a friend
    // of GRENADES, so friendship alone does not decide that pair.
    for (const Row& row : rows) {
        Actor* a = Spawn(row.a, x, 100.0f);
        Actor* b = Spawn(row.b, x, 400.0f);
        x += 40.0f;
        ASSERT_TRUE(a && b) << row.name;
        if (row.deathProgress >= 0.0f) {
            // The dying state is set by hand, and no step runs before the question, so the
            // progress stays exactly at the row's value.
            b->lifeState = 2;
            b->stateProgress = row.deathProgress;
        }
        if (row.radius >= 0.0f) a->sphereRadius = row.radius;
        // Written for each row, also when false, so that a row with friendly fire does not affect
        // the next one.
        EngineSettings::SetBool("friendly_fire", row.friendlyFire);
        EXPECT_EQ(game->ShouldCollide(a, b), row.collides) << row.name;
    }
}

TEST_F(FiltersTest, APiercingProjectileNeitherTouchesNorDamagesWhatItJustPierced) {
    Actor* bullet = Spawn("actors/r-piercer.xml", 100, 100);
    Actor* pierced = Spawn("actors/t-soldier.xml", 200, 100);
    Actor* next = Spawn("actors/t-soldier.xml", 300, 100);
    ASSERT_TRUE(bullet && bullet->GetCindervaleState() && pierced && next);
    // Set as if the projectile had just passed through this actor. The memory keeps it from
    // hitting the same body again on its way, while the next actor takes the full 10.
    bullet->GetCindervaleState()->lastPiercedActor.Set(pierced);
    EXPECT_FALSE(game->ShouldCollide(bullet, pierced));
    EXPECT_TRUE(game->ShouldCollide(bullet, next));
    // Contact and damage are filtered separately, so the pierced actor must be refused by both.
    EXPECT_EQ(game->ModifyDamage(pierced, bullet, 1, 10.0f), 0.0f);
    EXPECT_EQ(game->ModifyDamage(next, bullet, 1, 10.0f), 10.0f);
}

TEST_F(FiltersTest, HitsPassUnscaledOrAreCancelledWithTheirFeedback) {
    Actor* enemy = Spawn("actors/t-soldier.xml", 200, 200);
    Actor* wall = Spawn("actors/t-wall.xml", 330, 330);
    Actor* armoured = Spawn("actors/r-armoured.xml", 500, 200);
    Actor* bullet = Spawn("actors/t-bullet.xml", 100, 100);
    ASSERT_TRUE(enemy && wall && armoured && bullet);

    // 0.6 + 0.8 would be 1.4, so this start reaches the cap, while the amount of 0.5 itself passes
    // as it is.
    enemy->hitFlash = 0.6f;
    EXPECT_FLOAT_EQ(game->ModifyDamage(enemy, nullptr, 7, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(enemy->hitFlash, 1.0f) << "melee raises the flash by 0.8, capped at 1";
    enemy->hitFlash = 0.1f;
    EXPECT_FLOAT_EQ(game->ModifyDamage(enemy, bullet, 6, 30.0f), 30.0f);
    EXPECT_FLOAT_EQ(enemy->hitFlash, 0.1f) << "explosions do not flash";

    // A running timer together with wobbling at 0 makes an overwrite visible: a restart would set
    // them to 1.0 and 1, as the second hit does once the timer is 0.
    wall->wobbleTimer = 0.3f;
    wall->wobbling = 0;
    EXPECT_FLOAT_EQ(game->ModifyDamage(wall, nullptr, 7, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(wall->wobbleTimer, 0.3f) << "a wall already swaying is left alone";
    EXPECT_EQ(wall->wobbling, 0);
    wall->wobbleTimer = 0.0f;
    EXPECT_FLOAT_EQ(game->ModifyDamage(wall, bullet, 1, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(wall->wobbleTimer, 1.0f);
    EXPECT_EQ(wall->wobbling, 1);
    EXPECT_FLOAT_EQ(wall->hitFlash, 0.0f) << "walls sway instead of flashing";

    // With explosion_required_to_damage set, an explosion passes in full and the projectile and
    // melee hits become 0; there is no partial reduction.
    EXPECT_FLOAT_EQ(game->ModifyDamage(armoured, bullet, 6, 40.0f), 40.0f) << "explosions pass";
    EXPECT_EQ(game->ModifyDamage(armoured, bullet, 1, 40.0f), 0.0f) << "projectiles are cancelled";
    EXPECT_EQ(game->ModifyDamage(armoured, nullptr, 7, 40.0f), 0.0f) << "melee is cancelled";
}

// The stage takes a hit actor out of its combined model after the rules' answer: the rules neither
// touch the combined model nor say they wait for it.
TEST_F(FiltersTest, AHitOnACombinedActorLeavesTheSeparationToTheStage) {
    Actor* crate = Spawn("actors/r-crate.xml", 300, 300);
    ASSERT_NE(crate, nullptr);
    CombinedModel* marker = reinterpret_cast<CombinedModel*>(crate);  // never read: only compared
    crate->modelInstance.combined_model = marker;
    LogCapture log;
    EXPECT_FLOAT_EQ(game->ModifyDamage(crate, nullptr, 7, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(game->ModifyDamage(crate, nullptr, 1, 1.0f), 1.0f);
    EXPECT_EQ(crate->modelInstance.combined_model, marker);
    EXPECT_EQ(log.Count("waits for its subsystem"), 0) << log.All();
    // The marker is no real model, so it is taken away before the world is torn down and something
    // could follow it.
    crate->modelInstance.combined_model = nullptr;
}

TEST_F(FiltersTest, TheStageStepLowersTheHitFlashByThreePerSecond) {
    Actor* crate = Spawn("actors/r-crate.xml", 300, 300);
    ASSERT_NE(crate, nullptr);
    game->ModifyDamage(crate, nullptr, 7, 1.0f);
    ASSERT_FLOAT_EQ(crate->hitFlash, 0.8f);
    // 0.8 - 3 * 0.2 leaves 0.2 after this run; the second would reach -0.4 and has to stop at 0.
    Run(0.2f);
    EXPECT_NEAR(crate->hitFlash, 0.2f, 1e-3f);
    Run(0.2f);
    EXPECT_FLOAT_EQ(crate->hitFlash, 0.0f) << "never below 0";
}

// The target is a soldier made a civilian by the flag in its state, with its friend group
// unchanged. From one hit to the next a single condition changes, so the last one shows that the
// shooter's effect does not protect an ordinary enemy.
TEST_F(FiltersTest, ProjectilesSpareCiviliansOnlyWhenTheShootersEffectsSaySo) {
    Actor* shooter = SpawnPlayer(100, 100);
    Actor* civilian = Spawn("actors/t-soldier.xml", 300, 100);
    Actor* bullet = Spawn("actors/r-player-bullet.xml", 150, 100);
    ASSERT_TRUE(shooter && civilian && bullet);
    // The rules get from the bullet to the shooter's effects through this handle; the sparing flag
    // sits on the shooter and not on the projectile.
    bullet->ownerHandle.Set(shooter);
    civilian->GetCindervaleState()->isCivilian = 1;
    EXPECT_FLOAT_EQ(game->ModifyDamage(civilian, bullet, 1, 10.0f), 10.0f);
    shooter->GetCindervaleState()->enhancements.sparesCivilians = 1;
    EXPECT_EQ(game->ModifyDamage(civilian, bullet, 1, 10.0f), 0.0f);
    civilian->GetCindervaleState()->isCivilian = 0;
    EXPECT_FLOAT_EQ(game->ModifyDamage(civilian, bullet, 1, 10.0f), 10.0f) << "only civilians are spared";
}

// Two calls count, the first with an amount of 0. The three after them each break one condition:
// the target is a friend, the bullet was given no owner, or the shooter strikes by melee.
TEST_F(FiltersTest, EveryPlayerProjectileHitOnAnEnemyCountsWhateverTheAmount) {
    Actor* shooter = SpawnPlayer(100, 100);
    Actor* ally = SpawnPlayer(100, 300);
    Actor* enemy = Spawn("actors/t-soldier.xml", 300, 100);
    Actor* bullet = Spawn("actors/r-player-bullet.xml", 150, 100);
    Actor* stray = Spawn("actors/t-bullet.xml", 150, 200);
    ASSERT_TRUE(shooter && ally && enemy && bullet && stray);
    bullet->ownerHandle.Set(shooter);
    const int before = game->level_statistics.shotsHit;
    game->ModifyDamage(enemy, bullet, 1, 0.0f);
    game->ModifyDamage(enemy, bullet, 1, 12.0f);
    EXPECT_EQ(game->level_statistics.shotsHit, before + 2);
    game->ModifyDamage(ally, bullet, 1, 12.0f);
    game->ModifyDamage(enemy, stray, 1, 12.0f);
    game->ModifyDamage(enemy, shooter, 7, 12.0f);
    EXPECT_EQ(game->level_statistics.shotsHit, before + 2) << "friends, strays and melee do not count";
}

TEST_F(FiltersTest, AHitOnANonFighterIsRecordedForItsDeathEffects) {
    Actor* crate = Spawn("actors/r-crate.xml", 300, 300);
    Actor* bullet = Spawn("actors/t-bullet.xml", 200, 300);
    ASSERT_TRUE(crate && bullet);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(crate);
    ASSERT_NE(attributes, nullptr);
    // A speed of 400 along the first axis is recorded as 1, so the record keeps a direction of
    // unit length and not the velocity.
    bullet->velocity[0] = 400.0f;
    crate->clock = 5.0f;
    // The filter itself writes the record, so type, amount and direction are there right after the
    // call, without the stage dealing the damage.
    game->ModifyDamage(crate, bullet, 1, 7.0f);
    EXPECT_EQ(attributes->last_attacker.damageType, 1);
    EXPECT_FLOAT_EQ(attributes->last_attacker.damage, 7.0f);
    EXPECT_FLOAT_EQ(attributes->last_attacker.direction[0], 1.0f) << "the projectile's direction of flight";
}

// Bad amounts: the stage's damage operation cancels what the filter does not pass, and nobody is
// left with a health that is not a number.
TEST_F(FiltersTest, BadDamageAmountsLeaveNoActorWithoutANumberForHealth) {
    // NaN, both infinities and huge amounts of either sign meet each of the three damage types.
    // The 15 cases use fresh actors, since the health left by one could hide the result of the
    // next.
    const float amounts[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f,
                             -std::numeric_limits<float>::infinity(), 1e30f};
    float x = 100.0f;
    for (float amount : amounts) {
        for (int type : {1, 6, 7}) {
            Actor* enemy = Spawn("actors/t-soldier.xml", x, 200);
            Actor* bullet = Spawn("actors/t-bullet.xml", x, 100);
            x += 50.0f;
            ASSERT_TRUE(enemy && bullet);
            float r = game->ModifyDamage(enemy, bullet, type, amount);
            // NaN is not equal to itself, so an unchanged NaN has to be recognised with isnan,
            // while infinities compare equal.
            EXPECT_TRUE(std::isnan(amount) ? std::isnan(r) : r == amount) << amount << " passes unscaled";
            // Mind the order of the arguments: DealDamage takes the attacker first, ModifyDamage
            // the target. This call works on the health itself, so the checks below cover what a
            // bad amount leaves behind after the whole operation.
            stage->DealDamage(bullet, enemy, type, amount);
            EXPECT_FALSE(std::isnan(enemy->hitPoints)) << amount;
            EXPECT_FALSE(std::isnan(enemy->hitFlash)) << amount;
        }
    }
}

}  // namespace
