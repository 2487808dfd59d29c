// Explosions: trails, fall-off, reach through walls and doors, untouched kinds, camera shake,
// shrapnel and candidates that die or are replaced during the damage passes.
#include <cmath>
#include <string>

#include "CombatScenario.h"
#include "CombatTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CombatServices.h"
#include "actors/Explosions.h"
#include "../support/EngineTestSupport.h"
#include "stage/CamFX.h"
#include "stage/StageObjectPools.h"
#include "stage/GameCamera.h"
#include "stage/WorldServices.h"

namespace {

// Gives each test a CombatWorld, a door type, a camera without effects and an empty shrapnel
// holder. Blast feeds these to SpawnExplosion, and the tests then compare hit points: a t-block
// starts with 1000, so 1000 minus what is left is the damage it took.
class ExplosionsTest : public CombatWorld {
protected:
    void SetUp() override {
        CombatWorld::SetUp();
        // Ten hit points let a blast of 100 bring this door down. A test that needs a standing
        // door raises hitPoints on the spawned actor instead of writing another type.
        WriteType("actors/t-door.xml",
                  "ai=\"Null\" renderer=\"Model\" model=\"box\" additional_flags=\"STATIC,SOLID,DOOR\" "
                  "friend_group=\"ENVIRONMENT\" hit_points=\"10\"",
                  "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\"");
        camera = GameCamera::Get();
        // The camera is reached through a global getter, so effects from an earlier test could
        // still be in it. Tests count its effects and read them by index, which only works from an
        // empty list.
        camera->Shutdown();
    }
    void TearDown() override {
        camera->Shutdown();
        CombatWorld::TearDown();
    }
    // The blast at the centre with the given range and damage; no trails, no shrapnel.
    void Blast(float x, float y, float range, float damage) {
        float c[3] = {x, y, 0};
        // No explosive actor is passed, so there is no friend group that could spare anyone.
        SpawnExplosion(&holder, false, false, 0, camera, nullptr, nullptr, nullptr, c, range, damage, 0.0f);
    }
    // Starts null for each test and is passed by address. Tests that need shards fill it with
    // LoadShrapnelActorType before they call SpawnShrapnel.
    ShrapnelTypeHolder holder = nullptr;
    GameCamera* camera = nullptr;
};

TEST_F(ExplosionsTest, DamageFallsOffSteeplyTowardsTheEdge) {
    Actor* half = Spawn("actors/t-block.xml", 400, 300);
    Actor* most = Spawn("actors/t-block.xml", 300, 480);
    Actor* outside = Spawn("actors/t-block.xml", 300, 520);
    ASSERT_TRUE(half && most && outside);
    Blast(300, 300, 200, 100);
    // Damage is the full amount times 1 - (distance / range)^12. This block is 100 from the centre
    // of a blast with range 200, so the ratio is 0.5 and it loses about 99.98.
    EXPECT_NEAR(1000.0f - half->hitPoints, 100.0f * (1.0f - powf(0.5f, 12.0f)), 1e-2f);
    // Distance 180 of 200 gives 0.9^12 = 0.2824, which leaves 71.76 of the 100.
    EXPECT_NEAR(1000.0f - most->hitPoints, 71.76f, 0.02f);
    // At 220 units this block is beyond the range of 200 and loses nothing.
    EXPECT_FLOAT_EQ(outside->hitPoints, 1000.0f);
    // A blast smaller than a cell hits everything in reach with its full damage.
    Actor* near = Spawn("actors/t-block.xml", 740, 700);
    // The block is 40 from the centre of a range of 50. The fall-off formula would take only 93.13
    // there, so exactly 900 left shows that the formula is not used for so small a blast.
    Blast(700, 700, 50, 100);
    EXPECT_FLOAT_EQ(near->hitPoints, 900.0f);
}

TEST_F(ExplosionsTest, ZeroDamageLeavesOnlyTheTrail) {
    Actor* block = Spawn("actors/t-block.xml", 330, 300);
    ASSERT_NE(block, nullptr);
    // Counted after the block is placed, so any increase comes from the explosion alone.
    int before = stage->GetNumberOfActors();
    float c[3] = {300, 300, 0};
    SpawnExplosion(&holder, true, false, 5, camera, nullptr, nullptr, nullptr, c, 100, 0, 0);
    EXPECT_GT(stage->GetNumberOfActors(), before);  // fires
    // The block stands 30 units away in a range of 100, so it is the zero damage that keeps it
    // whole and not the distance.
    EXPECT_FLOAT_EQ(block->hitPoints, 1000.0f);
    EXPECT_EQ(camera->GetNumberOfEffects(), 0);
}

TEST_F(ExplosionsTest, CollectiblesProjectilesAndIndestructiblesAreUntouched) {
    WriteType("actors/t-coin.xml",
              "ai=\"Null\" renderer=\"Default\" additional_flags=\"COLLECTIBLE\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"50\"");
    WriteType("actors/t-rock.xml",
              "ai=\"Null\" renderer=\"Default\" additional_flags=\"INDESTRUCTIBLE,SOLID\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"50\"");
    Actor* coin = Spawn("actors/t-coin.xml", 320, 300);
    Actor* rock = Spawn("actors/t-rock.xml", 300, 320);
    Actor* bullet = Spawn("actors/t-bullet.xml", 280, 300);
    ASSERT_TRUE(coin && rock && bullet);
    // All three targets are 20 units from the centre, where the fall-off is next to nothing and
    // damage is practically 100. That is more than any of them has, so unchanged hit points mean
    // they were left out.
    Blast(300, 300, 200, 100);
    EXPECT_FLOAT_EQ(coin->hitPoints, 50.0f);
    EXPECT_FLOAT_EQ(rock->hitPoints, 50.0f);
    EXPECT_FLOAT_EQ(bullet->hitPoints, 1.0f);
}

TEST_F(ExplosionsTest, ActorsBehindADoorAreHitOnlyWhenTheDoorFalls) {
    Actor* door = Spawn("actors/t-door.xml", 330, 300);
    Actor* behind = Spawn("actors/t-block.xml", 420, 300);
    ASSERT_TRUE(door && behind);
    // The door is 90 units away and the block 180, both well inside 400. The door takes nearly 100
    // against its 10 hit points and falls, which opens the way to the block behind it.
    Blast(240, 300, 400, 100);
    EXPECT_EQ(door->lifeState, 2);
    EXPECT_LT(behind->hitPoints, 1000.0f);

    // This second scene is built only after the first blast. Its block at (420, 600) is about 350
    // units from (240, 300), inside the first blast's range of 400, and would otherwise be exposed
    // to both.
    Actor* strong = Spawn("actors/t-door.xml", 330, 600);
    // Far more than one blast can take, so the door is hurt but stands and must shelter the block.
    strong->hitPoints = 100000.0f;
    Actor* sheltered = Spawn("actors/t-block.xml", 420, 600);
    Blast(240, 600, 400, 100);
    EXPECT_LT(strong->hitPoints, 100000.0f);
    EXPECT_TRUE(strong->flags & ACTOR_FLAG_SOLID);  // a door that stands stays solid
    EXPECT_FLOAT_EQ(sheltered->hitPoints, 1000.0f);
}

TEST_F(ExplosionsTest, TheCameraShakesByDistance) {
    // The eye is 400 units straight above the blast centre, half of the 800 at which the shake has
    // faded out.
    float eye[3] = {300, 300, -400}, centre[3] = {300, 300, 0}, up[3] = {0, -1, 0};
    stage->view_camera.LookAt(eye, centre, up);
    Blast(300, 300, 100, 300);
    ASSERT_EQ(camera->GetNumberOfEffects(), 1);
    // The cast is unchecked. It relies on the camera having been emptied in SetUp and on the count
    // of one above, so the effect can only come from this blast.
    CamShake* shake = static_cast<CamShake*>(camera->effects[0]);
    EXPECT_NEAR(shake->base_amplitude[0], 75.0f, 1e-3f);
    EXPECT_NEAR(shake->duration, 0.24f, 1e-5f);
    EXPECT_FLOAT_EQ(shake->frequency[2], 100.0f);
    // From 800 units on there is no shake left.
    float far[3] = {300, 300, -900};
    stage->view_camera.LookAt(far, centre, up);
    Blast(300, 300, 100, 300);
    // From 900 units away the blast still adds an effect, found at index 1 behind the first one,
    // but with no amplitude.
    EXPECT_FLOAT_EQ(static_cast<CamShake*>(camera->effects[1])->base_amplitude[0], 0.0f);
}

TEST_F(ExplosionsTest, ShrapnelFliesAwayFromItsThrower) {
    LoadShrapnelActorType(&holder);
    ASSERT_NE(holder, nullptr);
    Actor* thrower = Spawn("actors/t-soldier.xml", 100, 300);
    Actor* grenade = Spawn("actors/t-bullet.xml", 400, 300);
    ASSERT_TRUE(thrower && grenade);
    // The owner gives the shards their direction. The thrower is 300 units west of the grenade, so
    // they must fly into the eastern half.
    grenade->ownerHandle.Set(thrower);
    int before = stage->GetNumberOfActors();
    float c[3] = {400, 300, 0};
    SpawnShrapnel(&holder, 12, grenade, c);
    ASSERT_EQ(stage->GetNumberOfActors(), before + 12);
    // The shards' type draws the long faint trail of shrapnel (whatever a weapon's shot wrote).
    EXPECT_FLOAT_EQ(holder->rendererData.trail_length, 520.0f);
    EXPECT_FLOAT_EQ(holder->rendererData.trail_thickness, 0.5f);
    EXPECT_FLOAT_EQ(holder->rendererData.trail_alpha, 0.7f);
    // New actors are appended to the stage's index, so the twelve shards are the entries from the
    // old count on. Nothing may be deleted in between.
    for (int i = before; i < before + 12; ++i) {
        Actor* shard = static_cast<Actor*>(stage->GetActorByIndex(i));
        // The small tolerance lets a shard fly straight along y, where rounding can leave x
        // slightly below zero.
        EXPECT_GE(shard->velocity[0], -1e-3f) << i;
        EXPECT_FLOAT_EQ(shard->flightRange, 600.0f);
        EXPECT_EQ(shard->lifeState, 1);
    }
    // Without a living owner the shards spread over the whole circle.
    grenade->ownerHandle.Clear();
    // Counted again because the first twelve shards are still on the stage and must not be mixed
    // with the new ones.
    before = stage->GetNumberOfActors();
    SpawnShrapnel(&holder, 24, grenade, c);
    int westward = 0;
    for (int i = before; i < stage->GetNumberOfActors(); ++i)
        westward += static_cast<Actor*>(stage->GetActorByIndex(i))->velocity[0] < 0.0f ? 1 : 0;
    // One westward shard is enough, as none was allowed while the owner lived.
    EXPECT_GT(westward, 0);
}

// Kills delete the dead at once and put a fresh actor in the freed slot.
class ReplacingListener : public MirefallowListener {
public:
    // Called in the middle of the blast's damage pass, so the list of candidates the explosion
    // works through changes under it.
    void OnActorKilled(Actor* actor) override {
        // Other actors killed by the same blast, such as the door, are left to the normal course
        // of death.
        if (!(actor->type->name == "actors/t-frail.xml")) return;
        Stage* stage = Stage::Get();
        float at[3];
        // Position and type are read first, because the actor must not be touched once
        // DeleteStageObject has run.
        actor->GetWorldPosition(at);
        ActorType* type = actor->type;
        stage->DeleteStageObject(actor);
        Actor* fresh = stage->CreateActor(type, at, 1, 0.0f);
        if (fresh) {
            // Marks the newcomer as alive, so that only the explosion's own check of its
            // candidates can keep it from being hit.
            fresh->lifeState = 1;
            // Kept as a handle and not as a pointer, since a replacement may itself be gone when
            // the test looks at it.
            replacements.Add(ActorHandle(fresh));
        }
    }
    nArray<ActorHandle> replacements;
};

TEST_F(ExplosionsTest, CandidatesDeletedOrReplacedDuringTheBlastAreSkipped) {
    WriteType("actors/t-frail.xml",
              "ai=\"Null\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"1\"");
    // The row runs from x 260 to 330, at most about 76 units from the blast at (330, 330). With
    // one hit point each, all eight die.
    for (int i = 0; i < 8; ++i) ASSERT_NE(Spawn("actors/t-frail.xml", 260.0f + 10.0f * i, 300), nullptr);
    // A door in the way makes a second pass run over the list after the first deaths.
    Spawn("actors/t-door.xml", 330, 420);
    Actor* behind = Spawn("actors/t-block.xml", 330, 480);
    ReplacingListener listener;
    MirefallowListener* old = g_mirefallow_listener;
    // The listener lives on this test's stack, so the old one is put back straight after the
    // blast, before any check can leave the test.
    g_mirefallow_listener = &listener;
    Blast(330, 330, 300, 100);
    g_mirefallow_listener = old;
    EXPECT_GE(listener.replacements.Count(), 8);
    for (int i = 0; i < listener.replacements.Count(); ++i) {
        Actor* fresh = listener.replacements[i].Get();
        if (fresh) {
            // A replacement still has its full hit points only if the blast did not mistake it for
            // the candidate it replaced.
            EXPECT_FLOAT_EQ(fresh->hitPoints, fresh->parameters.hit_points) << i;
        }
    }
    EXPECT_LT(behind->hitPoints, 1000.0f);
}

TEST_F(ExplosionsTest, ExplosiveActorsReadTheirNumbersAndSurviveBrokenOnes) {
    WriteType(
        "actors/t-keg.xml",
        "ai=\"DamageableObstacle\" renderer=\"Default\" additional_flags=\"STATIC,SOLID\" friend_group=\"ENVIRONMENT\" "
        "hit_points=\"5\"",
        "", "explosion_damage=\"80\" explosion_range=\"nan\" explosion_shrapnel=\"-3\"");
    Actor* keg = Spawn("actors/t-keg.xml", 300, 300);
    Actor* block = Spawn("actors/t-block.xml", 330, 300);
    ASSERT_TRUE(keg && block);
    // Unlike Blast, this takes damage, range and shrapnel count from the actor's own data, here
    // with a range that is not a number and a negative count.
    ExplodeActor(&holder, keg, camera, nullptr);
    EXPECT_TRUE(std::isfinite(block->hitPoints));
    // Damage is 80, so 920 is the least the block may have left. Taking no damage at all is also
    // accepted.
    EXPECT_GE(block->hitPoints, 920.0f - 1e-3f);
}

// Whom a blast spares: an explosive in the heroes' friends' group (a hero's mine or charge) spares
// the heroes and their friends unless friendly fire is on; every other blast hurts all in reach.
TEST_F(ExplosionsTest, AHerosExplosiveSparesTheHeroesUnlessFriendlyFireIsOn) {
    WriteType("actors/t-charge.xml",
              "ai=\"Null\" renderer=\"Default\" friend_group=\"PLAYER_FRIENDS\" hit_points=\"100\"");
    WriteType("actors/t-enemy-mine.xml",
              "ai=\"Null\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\"");
    WriteType("actors/t-barrel.xml",
              "ai=\"Null\" renderer=\"Default\" friend_group=\"ENVIRONMENT\" hit_points=\"100\"");
    // Only the first row spares anybody. The second differs from it just in the setting, and the
    // other two show that explosives of other groups hurt the hero with the setting off.
    struct Row {
        const char* explosive;
        bool friendlyFire;
        bool heroHurt, soldierHurt, blockHurt;
    } rows[] = {
        {"actors/t-charge.xml", false, false, true, true},
        {"actors/t-charge.xml", true, true, true, true},
        {"actors/t-enemy-mine.xml", false, true, true, true},
        {"actors/t-barrel.xml", false, true, true, true},
    };
    float y = 100.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.explosive) + (row.friendlyFire ? " with friendly fire" : ""));
        // A global setting, written before the blast that reads it and switched off again after
        // the loop so later tests do not inherit it.
        EngineSettings::SetBool("friendly_fire", row.friendlyFire);
        Actor* explosive = Spawn(row.explosive, 300, y);
        Actor* hero = Spawn("actors/t-player.xml", 340, y);
        Actor* soldier = Spawn("actors/t-soldier.xml", 260, y);
        Actor* block = Spawn("actors/t-block.xml", 300, y + 40);
        ASSERT_TRUE(explosive && hero && soldier && block);
        float c[3] = {300, y, 0};
        SpawnExplosion(&holder, false, false, 0, nullptr, explosive, explosive, nullptr, c, 100, 50, 0.0f);
        EXPECT_EQ(hero->hitPoints < 100.0f, row.heroHurt);
        EXPECT_EQ(soldier->hitPoints < 100.0f, row.soldierHurt);
        EXPECT_EQ(block->hitPoints < 1000.0f, row.blockHurt);
        // Rows are 250 apart and the range is 100, so no blast reaches the actors of another row.
        y += 250.0f;
    }
    EngineSettings::SetBool("friendly_fire", false);
}

// Shrapnel counts come from data: a huge one is limited (one report), and once the actor pool is
// full the first refusal ends the loop instead of asking again for every piece.
TEST_F(ExplosionsTest, ShrapnelIsBoundedAndAFullPoolEndsTheLoop) {
    LoadShrapnelActorType(&holder);
    ASSERT_NE(holder, nullptr);
    // Must exist before the first oversized request, since the report is made only once.
    LogCapture log;
    float c[3] = {300, 300, 0};
    int before = stage->GetNumberOfActors();
    SpawnShrapnel(&holder, 100000000, nullptr, c);
    EXPECT_EQ(stage->GetNumberOfActors() - before, 256);
    // 300 is over the limit as well, but must not add a second report.
    SpawnShrapnel(&holder, 300, nullptr, c);
    EXPECT_EQ(log.Count("shrapnel are limited to 256"), 1) << log.All();

    ActorType* block = ActorType::Get("actors/t-block.xml", 1);
    // Uses up the pool. If creation fails while slots are reported free, the assertion ends the
    // test instead of looping forever.
    while (StageObjectPools::GetFreeCount(STAGE_OBJECT_ACTOR) > 0) {
        float at[3] = {100.0f, 100.0f, 0.0f};
        ASSERT_NE(stage->CreateActor(block, at, 1, 0.0f), nullptr);
    }
    const int refused = StageObjectPools::GetRefusedCount(STAGE_OBJECT_ACTOR);
    // 200 is below the limit of 256, so only the refusal can stop the loop. Asking for each piece
    // would add 200 refusals instead of one.
    SpawnShrapnel(&holder, 200, nullptr, c);
    EXPECT_EQ(StageObjectPools::GetRefusedCount(STAGE_OBJECT_ACTOR) - refused, 1);
}

}  // namespace
