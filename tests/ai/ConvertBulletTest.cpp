/*
 * Drives the conversion dart by hand, calling its AI's collision and update handlers directly
 * rather than letting the stage run them. The fixture writes a dart type and spawns a shooter. The
 * tests then fire darts at it, at walls, friends, immune enemies and ordinary enemies, and read
 * the outcome from the dart's state, the enemy's state and the recorded texts. A stopped dart is
 * stepped until it raises its self-destruct flag; a converting one is stepped through its whole
 * conversion time. The shooter has to exist before any dart is fired, because each dart takes its
 * owner and side from it.
 */
#include <cstdlib>
#include <string>

#include "HumanoidTestSupport.h"
#include "actors/ActorCollision.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatAttributes.h"
#include "actors/FriendGroup.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIConvertBullet.h"
#include "ai/BehaviourAIs.h"
#include "stage/KeyValueStore.h"

namespace {

const float kStep = 1.0f / 30.0f;
const char* const kImmune = "|#ffee22|IMMUNE|#ffffff|";

class ConvertDart : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        WriteType("actors/t-dart.xml",
                  "ai=\"ConvertEnemyBullet\" renderer=\"Default\" friend_group=\"PLAYERS\" hit_points=\"1\" "
                  "move_speed=\"300\" mass=\"1\"",
                  "generation_method=\"MANUAL\" type=\"SPHERE\" sphere_radius=\"4\"");
        shooter = Spawn("actors/t-player.xml", 100.0f, 100.0f);
        ASSERT_NE(shooter, nullptr);
        game.players.push_back(shooter);
    }
    // Owner and side are assigned after the spawn, so a test may change the world between firing
    // and touching. A failed spawn is reported here and gives null.
    Actor* Fire(float x, float y, float angle = 0.0f) {
        Actor* dart = Spawn("actors/t-dart.xml", x, y, angle);
        EXPECT_NE(dart, nullptr);
        if (!dart) return nullptr;
        dart->ownerHandle.Set(shooter);
        dart->parameters.friend_group = shooter->parameters.friend_group;
        return dart;
    }
    static ConvertBulletState* State(Actor* dart) { return ActorAIConvertBullet::StateOf(dart); }
    // Only the two actors are filled in; the other contact fields stay zero, so the handler is
    // exercised without a real contact point or normal.
    static void Touch(Actor* dart, Actor* other) {
        ActorCollision contact{};
        contact.mover = dart;
        contact.other = other;
        dart->parameters.ai->OnCollision(dart, &contact);
    }
    static bool Step(Actor* dart) {
        // Cleared before the update so that a flag left by an earlier step can't be taken for this
        // one's answer.
        dart->controls.actionBits = 0;
        dart->parameters.ai->Update(dart, &dart->controls, kStep);
        return (dart->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0;
    }
    // Steps until the die flag is set; 0 when it was not within the limit.
    static int StepsUntilDie(Actor* dart, int limit) {
        // Counting starts at 1, which keeps 0 free to mean that the dart outlived the limit.
        for (int step = 1; step <= limit; ++step)
            if (Step(dart)) return step;
        return 0;
    }
    Actor* shooter = nullptr;
};

TEST_F(ConvertDart, IsAnUnhurtableSolidProjectileOfLongRange) {
    ActorAI* ai = CreateBehaviourAI("ConvertEnemyBullet");
    ASSERT_NE(dynamic_cast<ActorAIConvertBullet*>(ai), nullptr);
    EXPECT_STREQ(ai->name.Get(), "ConvertEnemyBullet");
    delete ai;
    Actor* dart = Fire(300.0f, 300.0f);
    const uint32_t flags = ACTOR_FLAG_PROJECTILE | ACTOR_FLAG_SOLID | ACTOR_FLAG_INDESTRUCTIBLE;
    EXPECT_EQ(dart->flags & flags, flags);
    EXPECT_EQ(dart->flightRange, 10000.0f);
    ASSERT_NE(State(dart), nullptr);
    const float hp = dart->hitPoints;
    // Damage is tried both straight through the AI, which reports 0 dealt, and through the stage,
    // where the health must stay as it was.
    EXPECT_EQ(dart->parameters.ai->TakeDamage(dart, shooter, DAMAGE_PROJECTILE, 500.0f), 0.0f);
    stage->DealDamage(shooter, dart, DAMAGE_EXPLOSION, 500.0f);
    EXPECT_EQ(dart->hitPoints, hp);
    EXPECT_TRUE(dart->parameters.ai->OnHitActor(dart, shooter));
    // Flying free it asks to move along its facing.
    EXPECT_FALSE(Step(dart));
    EXPECT_FLOAT_EQ(dart->controls.move[0], 1.0f);
    EXPECT_NEAR(dart->controls.move[1], 0.0f, 1e-6f);
}

TEST_F(ConvertDart, AWallStopsItAndItIsGoneATenthOfASecondLater) {
    Actor* wall = Spawn("actors/t-wall.xml", 400.0f, 300.0f);
    Actor* dart = Fire(360.0f, 300.0f);
    // A moving dart is needed here: the zero velocity checked below would otherwise prove nothing.
    dart->velocity[0] = 300.0f;
    Touch(dart, wall);
    EXPECT_TRUE(State(dart)->stopped);
    EXPECT_EQ(CountText(kImmune), 0);
    const int step = StepsUntilDie(dart, 30);
    // A tenth of a second is three steps of 1/30 s; a fourth is allowed because the added floats
    // may fall just short of 0.1.
    EXPECT_GE(step, 3);
    EXPECT_LE(step, 4);
    EXPECT_EQ(dart->velocity[0], 0.0f);
    // The type gives a mass of 1, so this value can only come from the stop, which makes the stuck
    // dart hard to push.
    EXPECT_EQ(dart->parameters.mass, 100000.0f);
}

TEST_F(ConvertDart, ImmuneTargetsShowItOnceAndStopIt) {
    Actor* player = Spawn("actors/t-player.xml", 500.0f, 500.0f);
    Actor* ally = Spawn("actors/t-player.xml", 560.0f, 500.0f);
    ally->parameters.friend_group.Set(FriendGroup::Get("PLAYER_FRIENDS"));
    Actor* immune = SpawnHumanoid(620.0f, 500.0f);
    immune->key_values->SetBoolean("immune_to_conversion", true);
    // Three reasons to refuse: a player, an actor on the players' friends' side, and an enemy
    // whose own key forbids conversion.
    for (Actor* target : {player, ally, immune}) {
        RecordedTexts().clear();
        Actor* dart = Fire(400.0f, 500.0f);
        Touch(dart, target);
        // The second touch checks that a stopped dart doesn't show the text again.
        Touch(dart, target);
        // The text is expected just for targets that have a Cindervale state; for others the dart
        // stops silently.
        EXPECT_EQ(CountText(kImmune), target->GetCindervaleState() ? 1 : 0) << target->type->name.Get();
        EXPECT_TRUE(State(dart)->stopped);
        EXPECT_FALSE(State(dart)->converted.Get());
        EXPECT_GT(StepsUntilDie(dart, 10), 0);
    }
    // The immune enemy kept its side.
    EXPECT_FALSE(immune->GetCindervaleState()->converted);
}

TEST_F(ConvertDart, ItsOwnShooterIsPassedThrough) {
    Actor* dart = Fire(100.0f, 100.0f);
    Touch(dart, shooter);
    EXPECT_FALSE(State(dart)->stopped);
    EXPECT_EQ(CountText(kImmune), 0);
}

TEST_F(ConvertDart, AConvertedEnemyCarriesTheDartAndDiesWithItAfterSixtySeconds) {
    Actor* enemy = SpawnHumanoid(400.0f, 300.0f);
    // With the enemy turned, attaching the dart has to convert its world position and angle into
    // the enemy's frame. An unturned enemy would hide a mistake there.
    enemy->transform.node.SetAngle(1.0f);
    enemy->OnTransformChanged();
    Actor* dart = Fire(370.0f, 310.0f, 0.5f);
    ActorHandle enemyHandle(enemy), dartHandle(dart);
    Touch(dart, enemy);
    ASSERT_EQ(State(dart)->converted.Get(), enemy);
    // It stays where it struck, and then rides along.
    float at[3];
    dart->GetWorldPosition(at);
    EXPECT_NEAR(at[0], 370.0f, 1e-3f);
    EXPECT_NEAR(at[1], 310.0f, 1e-3f);
    EXPECT_NEAR(dart->transform.node.GetWorldAngle(), 0.5f, 1e-5f);
    // Moving the parent by 50 must carry the dart from x 370 to 420.
    enemy->transform.node.position[0] += 50.0f;
    enemy->OnTransformChanged();
    dart->GetWorldPosition(at);
    EXPECT_NEAR(at[0], 420.0f, 1e-3f);
    EXPECT_TRUE(enemy->GetCindervaleState()->converted);
    EXPECT_EQ(enemy->parameters.friend_group.group, FriendGroup::Get("CONVERTED_ENEMIES"));
    EXPECT_EQ(dart->parent, enemy);
    EXPECT_EQ(dart->flags & ACTOR_FLAG_SOLID, 0u);
    EXPECT_EQ(CountText(kImmune), 0);
    // A second enemy touched later changes nothing.
    Actor* other = SpawnHumanoid(420.0f, 340.0f);
    Touch(dart, other);
    EXPECT_FALSE(other->GetCindervaleState()->converted);
    // Its range no longer ends it; 60 s of conversion do (1800 steps, the next exceeds them).
    dart->flightRange = 1.0f;
    int step = 1;
    for (; step <= 2000; ++step) {
        // The end may show as the flag, as a deleted dart or as a dead one, so all three leave the
        // loop.
        if (Step(dart) || !dartHandle.Get() || dart->lifeState == 2) break;
        // The enemy must not go before the dart does.
        ASSERT_TRUE(enemyHandle.Get()) << step;
    }
    // 60 s at 30 steps a second is 1800; one more is allowed for rounding.
    EXPECT_GE(step, 1800);
    EXPECT_LE(step, 1801);
    EXPECT_TRUE(!enemyHandle.Get() || enemy->lifeState == 2 || enemy->hitPoints <= 0.0f);
    EXPECT_FALSE(State(dart) && State(dart)->converted.Get());
}

TEST_F(ConvertDart, TheDartsOwnValuesSetTheBlastAndTheConversionTime) {
    // A conversion time that is not a number falls back to 60 s while the blast values beside it
    // still count. The last row sets no keys and gets the defaults: damage 100, range 100, 60 s.
    const struct {
        const char* time;
        float damage;
        float lifetime;
    } cases[] = {{"20", 80.0f, 20.0f}, {"nan", 80.0f, 60.0f}, {nullptr, 100.0f, 60.0f}};
    float y = 300.0f;
    for (const auto& c : cases) {
        Actor* enemy = SpawnHumanoid(400.0f, y);
        Actor* dart = Fire(370.0f, y);
        y += 80.0f;
        if (c.time) {
            dart->key_values->SetFloat("explosion_damage", c.damage);
            dart->key_values->SetFloat("explosion_range", 90.0f);
            dart->key_values->SetFloat("time", (float)atof(c.time));
        }
        Touch(dart, enemy);
        ASSERT_EQ(State(dart)->converted.Get(), enemy);
        EXPECT_FLOAT_EQ(CombatAttributes::ExplosionDamage(enemy), c.damage);
        EXPECT_FLOAT_EQ(CombatAttributes::ExplosionRange(enemy), c.time ? 90.0f : 100.0f);
        EXPECT_FLOAT_EQ(enemy->GetCindervaleState()->conversionLifetime, c.lifetime);
    }
}

TEST_F(ConvertDart, AConvertedEnemyThatDiesEarlyLeavesAStuckDartThatEnds) {
    Actor* enemy = SpawnHumanoid(400.0f, 300.0f);
    Actor* dart = Fire(370.0f, 300.0f);
    Touch(dart, enemy);
    ASSERT_EQ(State(dart)->converted.Get(), enemy);
    EXPECT_FALSE(Step(dart));
    EXPECT_TRUE(State(dart)->stopped);
    // Detached first, so that deleting the enemy concerns the enemy alone and the dart is left to
    // be stepped.
    dart->SetParent(nullptr);
    stage->DeleteStageObject(enemy);
    const int step = StepsUntilDie(dart, 10);
    // The stuck dart has the same tenth of a second left as one stopped by a wall.
    EXPECT_GE(step, 3);
    EXPECT_LE(step, 4);
}

TEST_F(ConvertDart, WithoutItsShooterItOnlySticks) {
    Actor* enemy = SpawnHumanoid(400.0f, 300.0f);
    Actor* dart = Fire(370.0f, 300.0f);
    stage->DeleteStageObject(shooter);
    // The list holds plain pointers, so the deleted shooter must not stay in it.
    game.players.clear();
    Touch(dart, enemy);
    EXPECT_FALSE(State(dart)->converted.Get());
    EXPECT_FALSE(enemy->GetCindervaleState()->converted);
    EXPECT_TRUE(State(dart)->stopped);
}

// A dart that meets nothing ends at its weapon's range instead of flying on for ever.
TEST_F(ConvertDart, AFreeDartEndsPastItsRange) {
    // The middle row fixes the boundary: a flight of exactly the range already ends the dart.
    struct Case {
        float flown;
        bool ends;
    } cases[] = {{299.0f, false}, {300.0f, true}, {5000.0f, true}};
    for (const Case& c : cases) {
        Actor* dart = Fire(100.0f, 700.0f);
        dart->flightRange = 300.0f;
        // The distance is measured from where the dart was fired, so shifting it from x 100 to 400
        // counts as 300 flown.
        dart->transform.node.position[0] += c.flown;
        dart->OnTransformChanged();
        EXPECT_EQ(Step(dart), c.ends) << c.flown;
        // The end is asked for through the action bits alone; nothing may be queued as well.
        EXPECT_EQ(dart->controls.actionQueue.Count(), 0) << c.flown;
        stage->DeleteStageObject(dart);
    }
}

}  // namespace
