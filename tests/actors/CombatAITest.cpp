// The shared combat AI: the damage pipeline, floating damage numbers, commands, grenade throws,
// perception and path following.
#include <cmath>

#include "CombatScenario.h"
#include "CombatTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/CombatStates.h"
#include "actors/HumanoidRenderer.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "stage/WorldServices.h"

namespace {

// Damage kinds as DealDamage expects them. The kind matters to the result: fall-off with distance
// applies to projectiles and not to explosions, and tests that want the plain amount use melee.
const int kProjectile = 1;
const int kExplosion = 6;
const int kMelee = 7;

// Fixture for tests that spawn actors from the types the base class writes, then call the AI
// directly or deal damage through the stage. Spawned actors don't move on their own, because time
// passes only when a test asks for it.
class CombatAITest : public CombatWorld {
protected:
    Actor* Soldier(float x, float y, float angle = 0.0f) { return Spawn("actors/t-soldier.xml", x, y, angle); }
    CindervaleAIState* State(Actor* a) { return a->GetCindervaleState(); }
    // Returns the health really lost, not the amount dealt, so damage taken by a shield or held
    // back by a threshold reads as 0. The victim must still exist after the hit.
    float Hit(Actor* victim, Actor* attacker, int kind, float amount) {
        float before = victim->hitPoints;
        stage->DealDamage(attacker, victim, kind, amount);
        return before - victim->hitPoints;
    }
    // One step of the actor's AI.
    void Step(Actor* actor, float dt) { actor->parameters.ai->Update(actor, &actor->controls, dt); }
};

// A shared action that never ends: an actor with it on its stack is busy.
class BusyAction : public AIAction {
public:
    // Leaves the result untouched, so the action never reports that it is done and stays on the
    // stack.
    void Update(Actor*, ActorControls*, AIActionResult*, float) override {}
};
BusyAction s_busy;

// A hit that costs no health must still count as an attack: awareness jumps to 100 and both
// timers, which a test sets to 5 seconds first, go back to 0. Once the invulnerability is cleared
// the same hit costs its full 30.
TEST_F(CombatAITest, InvulnerableVictimTakesNothingButBecomesAwareAndResetsItsTimers) {
    Actor* v = Soldier(300, 300);
    ASSERT_NE(v, nullptr);
    CindervaleAIState* s = State(v);
    s->invulnerableTime = 1.0f;
    s->timeSinceHealthDamage = 5.0f;
    s->enhancements.timeSinceShieldDamage = 5.0f;
    EXPECT_FLOAT_EQ(Hit(v, nullptr, kMelee, 30.0f), 0.0f);
    EXPECT_FLOAT_EQ(s->awareness, 100.0f);
    EXPECT_FLOAT_EQ(s->timeSinceHealthDamage, 0.0f);
    EXPECT_FLOAT_EQ(s->enhancements.timeSinceShieldDamage, 0.0f);
    s->invulnerableTime = 0.0f;
    EXPECT_FLOAT_EQ(Hit(v, nullptr, kMelee, 30.0f), 30.0f);
}

// Half of the 20 damage comes back, so the plain attacker drops from 100 to 90. The second
// attacker has a reflection of its own and keeps its 100, whatever the size of that reflection.
TEST_F(CombatAITest, ReflectionSkipsAttackersThatReflectThemselves) {
    Actor* v = Soldier(300, 300);
    Actor* plain = Spawn("actors/t-player.xml", 400, 300);
    Actor* mirror = Spawn("actors/t-player.xml", 200, 300);
    ASSERT_TRUE(v && plain && mirror);
    State(v)->enhancements.damageReflection = 0.5f;
    State(mirror)->enhancements.damageReflection = 0.25f;
    Hit(v, plain, kMelee, 20.0f);
    EXPECT_FLOAT_EQ(plain->hitPoints, 90.0f);
    Hit(v, mirror, kMelee, 20.0f);
    EXPECT_FLOAT_EQ(mirror->hitPoints, 100.0f);
}

// The victim faces angle 0 and the bullet starts at x = 290, behind it. Flying at angle 0 too, it
// strikes the back; turned by half a circle it counts as a frontal hit. With 360 degrees of vision
// no direction is behind, so the bonus can't apply.
TEST_F(CombatAITest, SneakAttacksDoubleProjectileDamageExceptAgainstAllSeeingVictims) {
    WriteType(
        "actors/t-watcher.xml",
        "ai=\"TestCombat\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
        "hit_points=\"100\"",
        "", "field_of_vision=\"360\"");
    struct Case {
        const char* type;
        float bulletAngle;
        float awareness;
        float expected;
        int confused;
    } cases[] = {
        {"actors/t-soldier.xml", 0.0f, 0.0f, 20.0f, 1},     // from behind, unaware
        {"actors/t-soldier.xml", 3.1415f, 0.0f, 10.0f, 0},  // from the front
        {"actors/t-soldier.xml", 0.0f, 60.0f, 10.0f, 0},    // aware
        {"actors/t-watcher.xml", 0.0f, 0.0f, 10.0f, 0},     // 360 degrees of vision
    };
    for (const Case& c : cases) {
        // The recorded texts are shared by all cases, so the marker of an earlier sneak attack
        // would be counted again without this.
        RecordedTexts().clear();
        Actor* v = Spawn(c.type, 300, 300, 0.0f);
        Actor* bullet = Spawn("actors/t-bullet.xml", 290, 300, c.bulletAngle);
        ASSERT_TRUE(v && bullet);
        // The bullet hits where it was spawned, so no part of its range is used up and the
        // expected values hold only the sneak bonus.
        bullet->flightRange = 1000.0f;
        State(v)->awareness = c.awareness;
        EXPECT_NEAR(Hit(v, bullet, kProjectile, 10.0f), c.expected, 1e-4f) << c.type << " " << c.bulletAngle;
        EXPECT_EQ(CountText("?!?"), c.confused);
        // Both actors go before the next case, which spawns its own pair at the same spots.
        stage->DeleteStageObject(v);
        stage->DeleteStageObject(bullet);
    }
}

TEST_F(CombatAITest, BulletsLoseHalfTheirDamageAtFullRangeButExplosionsAndRangelessShotsDoNot) {
    Actor* v = Soldier(500, 300);
    Actor* bullet = Spawn("actors/t-bullet.xml", 100, 300);
    ASSERT_TRUE(v && bullet);
    // Full awareness rules out the sneak bonus, which this bullet, coming from behind, would
    // otherwise earn.
    State(v)->awareness = 100.0f;
    bullet->flightRange = 400.0f;
    float far[3] = {500, 300, 0};
    // The bullet is moved 400 from its start, its full range, so it keeps 1 - 0.5 * 400/400 = half
    // of its damage, and 10 becomes 5.
    stage->SetObjectPosition(bullet, far);
    EXPECT_NEAR(Hit(v, bullet, kProjectile, 10.0f), 5.0f, 1e-4f);
    EXPECT_NEAR(Hit(v, bullet, kExplosion, 10.0f), 10.0f, 1e-4f);
    // No range: no fall-off (the ratio would be 0/0).
    bullet->flightRange = 0.0f;
    EXPECT_NEAR(Hit(v, bullet, kProjectile, 10.0f), 10.0f, 1e-4f);
    // A bullet state that exempts the projectile; the flag is read only from a bullet state.
    bullet->flightRange = 400.0f;
    // The replacement state lives on the stack of this test, so the bullet's own state is kept and
    // put back before the test ends and the actors are torn down.
    ActorAIState* old = bullet->aiState;
    CVBulletState exempt;
    exempt.noFallOff = 1;
    bullet->aiState = &exempt;
    EXPECT_NEAR(Hit(v, bullet, kProjectile, 10.0f), 10.0f, 1e-4f);
    bullet->aiState = old;
}

// A shield of 25 takes a hit of 10 whole and keeps 15. A hit of 30 empties it and the remaining 5
// goes to health.
TEST_F(CombatAITest, ShieldsAbsorbFirstAndTheThresholdKeepsSmallHitsFromHealth) {
    Actor* v = Soldier(300, 300);
    ASSERT_NE(v, nullptr);
    CindervaleAIState* s = State(v);
    s->enhancements.shield = 25.0f;
    EXPECT_FLOAT_EQ(Hit(v, nullptr, kMelee, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(s->enhancements.shield, 15.0f);
    s->enhancements.shield = 25.0f;
    EXPECT_FLOAT_EQ(Hit(v, nullptr, kMelee, 30.0f), 5.0f);
    EXPECT_FLOAT_EQ(s->enhancements.shield, 0.0f);

    // The shield takes 8 of the 10 and the rest is below the threshold of 20, so health stays as
    // it was. The victim still notices the attack and its timer restarts, but no damage number is
    // gathered, since no health was lost.
    v->parameters.minimum_damage_threshold = 20.0f;
    s->enhancements.shield = 8.0f;
    s->awareness = 0.0f;
    s->timeSinceHealthDamage = 3.0f;
    s->pendingDamageNumber = 0.0f;
    EXPECT_FLOAT_EQ(Hit(v, nullptr, kMelee, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(s->enhancements.shield, 0.0f);
    EXPECT_FLOAT_EQ(s->awareness, 100.0f);
    EXPECT_FLOAT_EQ(s->timeSinceHealthDamage, 0.0f);
    EXPECT_FLOAT_EQ(s->pendingDamageNumber, 0.0f);
}

// A hit of 50 on 5 hit points would kill at once, yet the barrel keeps its 5 and is only marked to
// blow up. It has to stay awake meanwhile, or its fuse would not run down.
TEST_F(CombatAITest, ExplosiveActorsSurviveTheLethalHitAndBlowUpAfterTheirFuse) {
    WriteType(
        "actors/t-barrel.xml",
        "ai=\"DamageableObstacle\" renderer=\"Default\" additional_flags=\"STATIC,SOLID\" friend_group=\"ENVIRONMENT\" "
        "hit_points=\"5\"",
        "", "explosion_damage=\"50\" explosion_range=\"100\"");
    Actor* barrel = Spawn("actors/t-barrel.xml", 300, 300);
    ASSERT_NE(barrel, nullptr);
    // The stage may free the barrel when it blows up, so from here on the handle tells whether the
    // pointer may still be used.
    ActorHandle handle(barrel);
    Hit(barrel, nullptr, kProjectile, 50.0f);
    EXPECT_FLOAT_EQ(barrel->hitPoints, 5.0f);
    EXPECT_TRUE(State(barrel)->selfDestructPending);
    EXPECT_TRUE(barrel->parameters.ai->ShouldStayAwake(barrel, 0.0f));
    // Run moves in steps of 1/30 second: three steps here, then two more below. The barrel must
    // outlast the first three and be dead or gone after the fifth.
    Run(0.1f);
    ASSERT_NE(handle.Get(), nullptr);
    EXPECT_NE(barrel->lifeState, 2);
    Run(0.05f);
    Actor* after = handle.Get();
    EXPECT_TRUE(!after || after->lifeState == 2);
}

// Two hits of 0.4 add up to 0.8, which is below one point and shows nothing even after a second.
// Another 0.2 completes the point and gives "-1".
TEST_F(CombatAITest, DamageNumbersAccumulateUntilTheyAreWorthShowing) {
    EngineSettings::SetBool("draw_game_ui_damage_floaters", true);  // off by default
    Actor* v = Soldier(300, 300);
    ASSERT_NE(v, nullptr);
    Hit(v, nullptr, kMelee, 0.4f);
    Hit(v, nullptr, kMelee, 0.4f);
    for (int i = 0; i < 10; ++i) Step(v, 0.1f);
    EXPECT_TRUE(RecordedTexts().empty());
    Hit(v, nullptr, kMelee, 0.2f);
    for (int i = 0; i < 4; ++i) Step(v, 0.1f);
    EXPECT_EQ(CountText("-1"), 1);

    RecordedTexts().clear();
    // The number appears a little after the hit and not on the first step, which leaves time for
    // further hits to join it. It is rounded up, 12.2 to 13, and shown once although a step
    // follows.
    Hit(v, nullptr, kMelee, 12.2f);
    Step(v, 0.1f);
    EXPECT_TRUE(RecordedTexts().empty());
    Step(v, 0.1f);
    Step(v, 0.1f);
    ASSERT_EQ(RecordedTexts().size(), 1u);
    EXPECT_EQ(RecordedTexts()[0], "-13");
}

// An idle actor ignores the command. With an action on its stack the stun goes on top of it, and
// when the stun ends that action must be on top again.
TEST_F(CombatAITest, StunNeedsABusyActorAndRestartsWhenRepeated) {
    Actor* v = Soldier(300, 300);
    ASSERT_NE(v, nullptr);
    CindervaleAIState* s = State(v);
    v->parameters.ai->OnCommand(v, "stun", "2");
    EXPECT_FALSE(s->stunned);
    AIActionStack::Push(v, &s_busy);
    s->awareness = 0.0f;
    v->parameters.ai->OnCommand(v, "stun", "2");
    EXPECT_TRUE(s->stunned);
    // The stun runs for 1.5 of its 2 seconds before the second command sets its clock to 0. Then
    // 1.9 seconds pass with the actor still stunned and 2.2 with it free; had the clock not
    // restarted, it would have been free 0.5 seconds after the second command.
    for (int i = 0; i < 15; ++i) AIActionStack::Update(v, &v->controls, 0.1f);
    v->parameters.ai->OnCommand(v, "stun", "2");  // restarts at 1.5 s
    EXPECT_FLOAT_EQ(s->stunElapsed, 0.0f);
    for (int i = 0; i < 19; ++i) AIActionStack::Update(v, &v->controls, 0.1f);
    EXPECT_TRUE(s->stunned);
    for (int i = 0; i < 3; ++i) AIActionStack::Update(v, &v->controls, 0.1f);
    EXPECT_FALSE(s->stunned);
    EXPECT_FLOAT_EQ(s->awareness, 100.0f);
    EXPECT_EQ(AIActionStack::Top(v), &s_busy);
    // The trigger is set although the value is "0": the command itself counts, not its argument.
    v->parameters.ai->OnCommand(v, "trigger", "0");
    EXPECT_TRUE(s->triggered);
}

TEST_F(CombatAITest, GrenadeThrowsScaleTheirSpeedWithTheTargetDistance) {
    WriteType(
        "actors/t-grenadier.xml",
        "ai=\"TestCombat\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
        "hit_points=\"100\"",
        "", "varying_grenade_distance=\"1\"");
    Actor* thrower = Spawn("actors/t-grenadier.xml", 200, 300);
    Actor* target = Spawn("actors/t-player.xml", 530, 300);
    ASSERT_TRUE(thrower && target);
    thrower->SetWeapon(WeaponType::Get("weapons/grenade-launcher.xml"));
    ASSERT_NE(thrower->weapon, nullptr);
    // Fires once and returns the newest actor in the stage, relying on new actors being added at
    // the end of the list. The count is compared first, so a shot that spawned nothing gives null
    // and not some older actor.
    auto throwOnce = [&]() -> Actor* {
        int before = stage->GetNumberOfActors();
        EXPECT_TRUE(thrower->parameters.ai->FireWeapon(thrower, thrower->weapon));
        return stage->GetNumberOfActors() > before
                   ? static_cast<Actor*>(stage->GetActorByIndex(stage->GetNumberOfActors() - 1))
                   : nullptr;
    };
    thrower->targetHandle.Set(target);
    Actor* grenade = throwOnce();
    ASSERT_NE(grenade, nullptr);
    // Upwards is negative z, hence the sign. The target is 330 away, and 390 fits the formula
    // further down with c = 300: 270 + 30 - 30 * 0.6^3 = 293.52, raised to the power 1.05.
    EXPECT_NEAR(-grenade->velocity[2], 390.0f, 0.1f);
    EXPECT_EQ(grenade->ownerHandle.Get(), thrower);
    ASSERT_FALSE(RecordedFuses().empty());
    EXPECT_FLOAT_EQ(RecordedFuses().back(), thrower->weapon->parameters.fuse_time);

    thrower->targetHandle.Clear();
    // Without this the AI would refuse to fire after its target was cleared, as the end of the
    // test shows.
    State(thrower)->requiresValidTarget = 0;
    grenade = throwOnce();
    ASSERT_NE(grenade, nullptr);
    // Without a target the throw uses a set distance instead: with c = 230 the sum is 207 + 30 -
    // 2.92 = 234.08 and the speed about 307.5.
    const float c = 230.0f, q = 0.002f * c;
    EXPECT_NEAR(-grenade->velocity[2], powf(0.9f * c + 30.0f - 30.0f * q * q * q, 1.05f), 0.01f);

    thrower->SetWeapon(WeaponType::Get("weapons/heavy-grenade-launcher.xml"));
    throwOnce();
    EXPECT_FLOAT_EQ(RecordedFuses().back(), 0.8f);

    // A thrower that needs a target refuses without one.
    State(thrower)->requiresValidTarget = 1;
    EXPECT_FALSE(thrower->parameters.ai->FireWeapon(thrower, thrower->weapon));
}

TEST_F(CombatAITest, PlayersAreUnseenInTheFirstSecondAndOffCamera) {
    Actor* enemy = Soldier(300, 300, 0.0f);
    Actor* player = Spawn("actors/t-player.xml", 450, 300);
    ASSERT_TRUE(enemy && player);
    MarkAsPlayer(player);
    float eye[3] = {300, 300, -1400}, centre[3] = {300, 300, 0}, up[3] = {0, -1, 0};
    stage->view_camera.LookAt(eye, centre, up);
    CindervaleActorAI* ai = static_cast<CindervaleActorAI*>(enemy->parameters.ai);
    // The override is in milliseconds, so 999 is the last value inside the first second and 1000
    // the first one outside it. The camera looks straight down on the enemy here, so only the time
    // decides.
    CindervaleGameServices::SetLevelTimeOverride(999);
    EXPECT_FALSE(ai->CanSeeTarget(enemy, player));
    CindervaleGameServices::SetLevelTimeOverride(1000);
    EXPECT_TRUE(ai->CanSeeTarget(enemy, player));
    float away[3] = {300, 30000, -1400}, awayCentre[3] = {300, 30000, 0};
    stage->view_camera.LookAt(away, awayCentre, up);
    EXPECT_FALSE(ai->CanSeeTarget(enemy, player));
    // Not players: the camera does not matter, the field of vision does.
    Actor* other = Spawn("actors/t-player.xml", 450, 320);
    EXPECT_TRUE(ai->CanSeeTarget(enemy, other));
    // Half a turn puts the target behind an enemy with 90 degrees of vision. No stage step runs
    // here, so the world matrix is refreshed by hand.
    enemy->transform.node.SetAngle(3.14159f);
    enemy->transform.node.UpdateWorldMatrix();
    EXPECT_FALSE(ai->CanSeeTarget(enemy, other));
}

// Both candidates are 100 away, so distance can't choose between them. The test runs the stage
// query itself, with the radius of 600 that the soldier type has, to learn which one is listed
// first, and doesn't depend on the order of spawning.
TEST_F(CombatAITest, FindTargetTakesTheFirstListedOfEqualDistancesAndSkipsTheUntargetable) {
    Actor* enemy = Soldier(300, 300);
    Actor* a = Spawn("actors/t-player.xml", 400, 300);
    Actor* b = Spawn("actors/t-player.xml", 200, 300);
    ASSERT_TRUE(enemy && a && b);
    Actor* listed[Stage::kQueryCapacity];
    int count = stage->QueryActorsInRadiusNotInFriendGroup(listed, &enemy->parameters.friend_group, 300, 300, 600);
    Actor* first = nullptr;
    for (int i = 0; i < count && !first; ++i) first = listed[i] == a || listed[i] == b ? listed[i] : nullptr;
    EXPECT_EQ(CindervaleActorAI::FindTarget(enemy, false, true, true, -1.0f), first);
    State(first)->targetable = 0;
    EXPECT_EQ(CindervaleActorAI::FindTarget(enemy, false, true, true, -1.0f), first == a ? b : a);
    // A wall in between hides the candidates from a search that needs sight.
    State(first)->targetable = 1;
    // The walls are 60 wide and centred 50 to each side, so each covers the line from the enemy at
    // x = 300 to one of the candidates.
    Spawn("actors/t-wall.xml", 350, 300);
    Spawn("actors/t-wall.xml", 250, 300);
    EXPECT_EQ(CindervaleActorAI::FindTarget(enemy, true, true, true, -1.0f), nullptr);
}

// A path is stored backwards, with the destination first and the next waypoint last, so dropping
// reached points means cutting the end of the array.
TEST_F(CombatAITest, FollowPathDropsEveryWaypointUpToTheFarthestReachedOne) {
    Actor* walker = Soldier(100, 100);
    ASSERT_NE(walker, nullptr);
    nArray<PathPoint> path;
    path.Add(PathPoint{900, 100});  // destination
    path.Add(PathPoint{400, 100});
    path.Add(PathPoint{120, 110});  // third-last: within 30
    path.Add(PathPoint{300, 300});  // far away
    path.Add(PathPoint{100, 400});  // next waypoint, far away
    float out[2];
    // The walker is at (100,100) and (120,110) is about 22 away, within reach. That point goes
    // together with the two in front of it, though both are far off, and (400,100) becomes the
    // next waypoint. The direction returned is no longer than 1 and points along x.
    EXPECT_TRUE(CindervaleActorAI::FollowPath(walker, &path, out, false, 0.0f, 0.0f, 0.5f));
    ASSERT_EQ(path.Count(), 2);
    EXPECT_FLOAT_EQ(path.Last().x, 400.0f);
    EXPECT_LE(sqrtf(out[0] * out[0] + out[1] * out[1]), 1.0f + 1e-5f);
    EXPECT_GT(out[0], 0.0f);
    // Without a direct weight only the last point is looked at.
    path.Add(PathPoint{110, 100});
    path.Add(PathPoint{500, 500});
    EXPECT_TRUE(CindervaleActorAI::FollowPath(walker, &path, out, false, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(path.Count(), 4);
    nArray<PathPoint> empty;
    EXPECT_FALSE(CindervaleActorAI::FollowPath(walker, &empty, out, false, 0.0f, 0.0f, 0.0f));
}

TEST_F(CombatAITest, SpawnParametersSurviveBadKeyValues) {
    Actor* v = Soldier(300, 300);
    ASSERT_NE(v, nullptr);
    // The value is stored as a string, and only a real boolean may kill the actor, so it must
    // still be alive after the game start.
    v->key_values->SetString("killed_at_start", "true");  // text, not a boolean
    v->key_values->SetString("drop_on_death", "actors/no-such-item.xml");
    // An item of 600 characters sits between two ordinary ones, so the list has to be split
    // without overrunning a fixed buffer.
    std::string longItem(600, 'x');
    v->key_values->SetString("enhancements", ("shield," + longItem + ",speed").c_str());
    v->key_values->SetString("name_hex_color", "");
    v->key_values->SetString("spawn_id", "s1");
    v->parameters.ai->OnGameStart(v);
    EXPECT_NE(v->lifeState, 2);
    EXPECT_FLOAT_EQ(State(v)->nameTagColor[0], 1.0f);
    // The item to drop names a type that doesn't exist, and the death must go through all the
    // same.
    stage->KillActor(v);
    EXPECT_EQ(v->lifeState, 2);
    // Killed at start with a real boolean: dies silently and its death progress is complete.
    Actor* w = Soldier(400, 300);
    w->key_values->SetBoolean("killed_at_start", true);
    w->parameters.ai->OnGameStart(w);
    EXPECT_EQ(w->lifeState, 2);
    EXPECT_FLOAT_EQ(w->stateProgress, 1.0f);
    // Orange name tags for spawned actors without a colour of their own.
    Actor* spawned = Soldier(500, 300);
    // Orange shows in the green part, 0.5, where a white tag would have 1.
    spawned->key_values->SetString("spawn_id", "wave1");
    static_cast<CindervaleActorAI*>(spawned->parameters.ai)->ApplySpawnParameters(spawned);
    EXPECT_FLOAT_EQ(State(spawned)->nameTagColor[1], 0.5f);
}

TEST_F(CombatAITest, CriticalsNeedAPlayersProjectile) {
    Actor* v = Soldier(300, 300);
    Actor* shooter = Spawn("actors/t-player.xml", 100, 300);
    Actor* bullet = Spawn("actors/t-bullet.xml", 290, 300, 0.0f);
    ASSERT_TRUE(v && shooter && bullet);
    bullet->ownerHandle.Set(shooter);
    // The attacker is the bullet, and its owner handle decides whether a player fired it. The
    // owner is set already but not yet marked as a player, so this call must fail although the hit
    // comes from behind.
    EXPECT_FALSE(CheckCriticalHit(v, bullet, 10.0f));  // the owner is no player
    MarkAsPlayer(shooter);
    State(v)->awareness = 0.0f;
    EXPECT_TRUE(CheckCriticalHit(v, bullet, 10.0f));  // unaware, hit in the back
    // The check also writes its result into the bullet: 10 damage gives a bonus of 30. A failed
    // check sets the bonus back to 0, so an earlier success can't carry over to the next hit.
    EXPECT_FLOAT_EQ(bullet->parameters.bonusDamage, 30.0f);
    State(v)->awareness = 30.0f;
    EXPECT_FALSE(CheckCriticalHit(v, bullet, 10.0f));
    EXPECT_FLOAT_EQ(bullet->parameters.bonusDamage, 0.0f);
}

// Actors hold their AI state through a base pointer, and each cast must return null for a state of
// another kind. Reading bullet values from a plain combat state would touch memory that isn't
// there.
TEST_F(CombatAITest, StateValuesAreReadOnlyThroughTheirOwnKindOfState) {
    Actor* v = Soldier(500, 300);
    Actor* bullet = Spawn("actors/t-bullet.xml", 100, 300);
    ASSERT_TRUE(v && bullet);
    State(v)->awareness = 100.0f;
    bullet->flightRange = 400.0f;
    float far[3] = {500, 300, 0};
    stage->SetObjectPosition(bullet, far);
    // A projectile whose AI keeps a plain combat state: no bullet values are read or written.
    ActorAIState* old = bullet->aiState;
    CindervaleAIState plain;
    bullet->aiState = &plain;
    EXPECT_FALSE(CombatAttributes::IsBullet(bullet));
    EXPECT_FLOAT_EQ(CombatAttributes::BulletDamageMultiplier(bullet), 1.0f);
    // The fall-off depends on the projectile and not on its state, so at full range 10 still
    // becomes 5.
    EXPECT_NEAR(Hit(v, bullet, kProjectile, 10.0f), 5.0f, 1e-4f);
    CombatAttributes::ClearShrapnelFlags(bullet);
    EXPECT_EQ(ActorAIState::AsFireState(&plain), nullptr);
    EXPECT_EQ(ActorAIState::AsDoorState(&plain), nullptr);
    bullet->aiState = old;
    FireState fire;
    EXPECT_EQ(ActorAIState::AsBulletState(&fire), nullptr);
    EXPECT_EQ(ActorAIState::AsDoorState(&fire), nullptr);
    // A fire state is also a combat state, so this cast succeeds while the ones to bullet and door
    // fail.
    EXPECT_EQ(ActorAIState::AsCindervaleState(&fire), &fire);
}

// Until the humanoid AIs exist the test combat AI drives a humanoid's animations: the state is made
// with the AI state and bound at game start, and shots, reloads and hits start their animations.
TEST_F(CombatAITest, TheTestCombatAIDrivesAHumanoidsAnimations) {
    Actor* plain = Soldier(100, 100);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(State(plain)->animationState, nullptr) << "no humanoid renderer, no animation state";
    Actor* soldier = Spawn("actors/t-humanoid-soldier.xml", 300, 300, 0.5f);
    ASSERT_NE(soldier, nullptr);
    HumanoidAnimationState* h = ActorRendererModelSkinnedHumanoid::StateOf(soldier);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->data, nullptr) << "bound only when the game starts";
    soldier->parameters.ai->OnGameStart(soldier);
    ASSERT_NE(h->data, nullptr);
    EXPECT_EQ(h->data->deathAnimations.Count(), 2);
    EXPECT_NEAR(h->facing, 0.5f, 1e-5f);
    ASSERT_NE(soldier->weapon, nullptr);
    // The AI notices a shot by a change in this counter since its last step, so raising it by hand
    // is enough to start the recoil without firing.
    State(soldier)->shotCounter = 3;
    Step(soldier, 0.02f);
    EXPECT_TRUE(h->recoilPlaying) << "a shot since the last step";
    soldier->weapon->reloading = true;
    Step(soldier, 0.02f);
    EXPECT_TRUE(h->reloadPlaying);
    EXPECT_GT(Hit(soldier, plain, kProjectile, 5.0f), 0.0f);
    EXPECT_TRUE(h->IsHitAnimationPlaying());
}

}  // namespace
