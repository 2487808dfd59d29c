/*
 * Tests the humanoid AI and its riot shield variant by calling their methods directly with
 * hand-picked positions, forces and time steps, so results don't depend on a running game loop.
 * Actors come from the fixture, while the AI object takes the actor as an argument and keeps what
 * differs between actors in HumanoidState. Actions are members of the AI object, which is why
 * tests compare the top of an actor's stack by address. Many expected numbers follow from cells of
 * 60 units and from the actor's randomPhase, which is read back instead of assumed.
 */
#include <cmath>

#include "HumanoidTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/NavigationGrid.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "stage/KeyValueStore.h"

namespace {

HumanoidState* StateOf(Actor* actor) { return HumanoidState::Of(actor); }

// Follows the Cindervale state without a null check, so it may only be given actors that have one.
int StackSize(Actor* actor) { return actor->GetCindervaleState()->actionStack.Count(); }

// ---- Knock-back into pits ----

struct KnockCase {
    float x;      // the humanoid's position along +x (cells of 60)
    int pitCell;  // the one pit column
    // One unit of force is worth a reach of 75 units, so force 4 starts at 300.
    float force;
    // Marks the last damage as melee before the knock, which stretches the reach from 75 to 90 per
    // unit of force.
    bool melee;
    bool falls;
};

class HumanoidKnockBack : public HumanoidWorld, public ::testing::WithParamInterface<KnockCase> {};

// The expected results fit three tries, each half as long as the one before. From x 110, force 4
// tries 300, 150 and 75 and so finds pits in cells 6, 4 and 3, but 37.5 is not reached and cell 2
// stays false. Force 20 tries 1500, 750 and 375, the shortest ending at x 485 in cell 8, so pits
// in cells 6 and 3 are both missed.
TEST_P(HumanoidKnockBack, TriesHalvedReachesIntoThePit) {
    const KnockCase& c = GetParam();
    MakePitColumn(c.pitCell);
    Actor* grunt = SpawnHumanoid(c.x, 480.0f);
    ASSERT_NE(grunt, nullptr);
    // Has to come before the knock, because the reach depends on the damage type stored on the
    // actor. In the last case, melee makes the first reach 360 instead of 300, which ends at x 460
    // in cell 7 and skips the pit in cell 6.
    if (c.melee) CombatAttributes::SetLastDamageType(grunt, DAMAGE_MELEE);
    EXPECT_EQ(Humanoid()->TryKnockIntoPit(grunt, nullptr, c.force, 1.0f, 0.0f), c.falls);
    // Compares two booleans, so a refused knock must also leave the falling action off the top of
    // the stack.
    EXPECT_EQ(AIActionStack::Top(grunt) == &Humanoid()->falling_action, c.falls);
}

// From x 110 the reaches 37.5, 75, 150 and 300 land in cells 2, 3, 4 and 6; from x 100 the reach
// 75 lands in cell 2 and a melee hit's 90 in cell 3.
INSTANTIATE_TEST_SUITE_P(
    Reaches, HumanoidKnockBack,
    ::testing::Values(KnockCase{110.0f, 6, 4.0f, false, true}, KnockCase{110.0f, 4, 4.0f, false, true},
                      KnockCase{110.0f, 3, 4.0f, false, true}, KnockCase{110.0f, 2, 4.0f, false, false},
                      KnockCase{110.0f, 6, 20.0f, false, false}, KnockCase{110.0f, 3, 20.0f, false, false},
                      KnockCase{100.0f, 3, 1.0f, false, false}, KnockCase{100.0f, 3, 1.0f, true, true},
                      KnockCase{100.0f, 6, 4.0f, true, false}));

TEST_F(HumanoidWorld, AMeleeStabKnocksAHumanoidIntoAPitButNoOtherActor) {
    MakePitColumn(3);
    Actor* grunt = SpawnHumanoid(110.0f, 480.0f);
    // The stabber stands at x 60, left of the grunt at 110, so the push goes along +x towards the
    // pit in cell 3, which spans x 180 to 240.
    Actor* stabber = Spawn("actors/t-player.xml", 60.0f, 480.0f);
    ASSERT_NE(stabber, nullptr);
    AIHelpers::MeleeStab(grunt, stabber, 1.0f);
    EXPECT_EQ(AIActionStack::Top(grunt), &Humanoid()->falling_action);
    EXPECT_GT(grunt->velocity[0], 0.0f);
    // The same stab on a riot humanoid (another prototype) only pushes it.
    Actor* riot = SpawnHumanoid(110.0f, 720.0f, 0.0f, "actors/t-riot.xml");
    Actor* other = Spawn("actors/t-player.xml", 60.0f, 720.0f);
    AIHelpers::MeleeStab(riot, other, 1.0f);
    // The riot humanoid has its own AI object with its own falling_action. Comparing with the one
    // from Humanoid() would pass even if the riot humanoid did fall.
    EXPECT_NE(AIActionStack::Top(riot), &ActorAIHumanoid::Of(riot)->falling_action);
    EXPECT_GT(riot->velocity[0], 0.0f);
}

TEST_F(HumanoidWorld, HumanoidsAndTheirVariantsAreMarkedHumanoidAndOtherActorsNot) {
    // Gib profits read the mark.
    Actor* grunt = SpawnHumanoid(110.0f, 480.0f);
    Actor* riot = SpawnHumanoid(110.0f, 720.0f, 0.0f, "actors/t-riot.xml");
    Actor* other = Spawn("actors/t-player.xml", 60.0f, 720.0f);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->GetCindervaleState(), nullptr);
    EXPECT_EQ(grunt->GetCindervaleState()->humanoid, 1);
    EXPECT_EQ(riot->GetCindervaleState()->humanoid, 1);
    EXPECT_EQ(other->GetCindervaleState()->humanoid, 0);
}

// With a valid direction, force 4 from x 110 does find the pit in cell 3, as the knock cases above
// show. A false result here therefore comes from the zero or NaN input and not from a missing pit.
TEST_F(HumanoidWorld, ZeroOrBrokenDirectionsThrowNobody) {
    MakePitColumn(3);
    Actor* grunt = SpawnHumanoid(110.0f, 480.0f);
    EXPECT_FALSE(Humanoid()->TryKnockIntoPit(grunt, nullptr, 4.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Humanoid()->TryKnockIntoPit(grunt, nullptr, 4.0f, NAN, 0.0f));
    EXPECT_FALSE(Humanoid()->TryKnockIntoPit(grunt, nullptr, NAN, 1.0f, 0.0f));
    // Starts at 9 so that the zeros checked below prove Unit writes its output even when the
    // vector is too short to normalise.
    float unit[2] = {9.0f, 9.0f};
    ActorAIHumanoid::Unit(1e-7f, 0.0f, unit);
    EXPECT_EQ(unit[0], 0.0f);
    EXPECT_EQ(unit[1], 0.0f);
    // The length of (3, 4) is 5, giving 3/5 = 0.6 and 4/5 = 0.8.
    ActorAIHumanoid::Unit(3.0f, 4.0f, unit);
    EXPECT_FLOAT_EQ(unit[0], 0.6f);
    EXPECT_FLOAT_EQ(unit[1], 0.8f);
}

TEST_F(HumanoidWorld, AFallerTakesNoDamageAndAHitNearAPitThrowsIn) {
    MakePitColumn(3);
    Actor* grunt = SpawnHumanoid(110.0f, 480.0f);
    Actor* shooter = Spawn("actors/t-player.xml", 20.0f, 480.0f);
    ASSERT_NE(shooter, nullptr);
    // The hit direction is set by hand because TakeDamage is called directly here; it points along
    // +x, at the pit.
    grunt->lastHitDirection[0] = 1.0f;
    grunt->lastHitDirection[1] = 0.0f;
    // A hit of MISC damage never knocks back.
    Humanoid()->TakeDamage(grunt, nullptr, DAMAGE_MISC, 1.0f);
    EXPECT_NE(AIActionStack::Top(grunt), &Humanoid()->falling_action);
    // The hit that starts the fall is itself swallowed: it returns 0 damage and pushes the falling
    // action.
    EXPECT_EQ(Humanoid()->TakeDamage(grunt, shooter, DAMAGE_PROJECTILE, 5.0f), 0.0f);
    ASSERT_EQ(AIActionStack::Top(grunt), &Humanoid()->falling_action);
    // Read after the earlier hits, so the comparison below covers only the hit taken while
    // falling.
    const float before = grunt->hitPoints;
    EXPECT_EQ(Humanoid()->TakeDamage(grunt, shooter, DAMAGE_PROJECTILE, 50.0f), 0.0f);
    EXPECT_EQ(grunt->hitPoints, before);
}

// ---- Hearing ----

TEST_F(HumanoidWorld, AQuieterNoiseIsIgnoredThoughNearer) {
    Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
    const float far[3] = {800.0f, 300.0f, 0.0f}, near[3] = {320.0f, 300.0f, 0.0f};
    const float dir[2] = {1.0f, 0.0f};
    Humanoid()->OnSoundHeard(grunt, 2, far, dir, false, 0.6f);
    // Loudness decides and distance doesn't: 0.3 from 20 units away must not replace 0.6 from 500
    // units away.
    Humanoid()->OnSoundHeard(grunt, 2, near, dir, false, 0.3f);
    EXPECT_FLOAT_EQ(StateOf(grunt)->noisePosition[0], 800.0f);
    EXPECT_FLOAT_EQ(StateOf(grunt)->noiseLoudness, 0.6f);
    // Broken noises change nothing.
    const float nan[3] = {NAN, 0.0f, 0.0f};
    Humanoid()->OnSoundHeard(grunt, 2, nan, dir, false, 0.9f);
    Humanoid()->OnSoundHeard(grunt, 2, near, dir, false, NAN);
    EXPECT_FLOAT_EQ(StateOf(grunt)->noisePosition[0], 800.0f);
    // A missing direction is accepted, and the huge but finite loudness is clamped to 1. That
    // still beats the stored 0.6, so the position moves to the near noise.
    Humanoid()->OnSoundHeard(grunt, 2, near, nullptr, false, 1e30f);
    EXPECT_FLOAT_EQ(StateOf(grunt)->noiseLoudness, 1.0f);
    EXPECT_FLOAT_EQ(StateOf(grunt)->noisePosition[0], 320.0f);
}

TEST_F(HumanoidWorld, ANoiseRaisesTheAlertAfterTheReactionTime) {
    Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
    HumanoidState* s = StateOf(grunt);
    s->awareness = 0.0f;
    const float at[3] = {700.0f, 300.0f, 0.0f}, dir[2] = {1.0f, 0.0f};
    Humanoid()->OnSoundHeard(grunt, 2, at, dir, false, 0.5f);
    const float r = grunt->randomPhase;
    // The delay depends on the actor's own random value. With r = 0.4 it is 0.2 + 0.5 * 0.4 = 0.4
    // seconds.
    const float wait = 0.2f + 0.5f * r;
    EXPECT_FALSE(Humanoid()->ReactToNoise(grunt, wait - 0.01f));
    EXPECT_EQ(s->awareness, 0.0f);
    // ReactToNoise adds up time across calls: 0.01 short of the delay plus 0.02 passes it by 0.01.
    // The loudness of 0.5 then gives an awareness of 50.
    Humanoid()->ReactToNoise(grunt, 0.02f);
    EXPECT_FLOAT_EQ(s->awareness, 50.0f);
}

TEST_F(HumanoidWorld, AFlameExplosionIsLookedAtOnlyEveryThirdNotice) {
    // The Wander pushed by a look keeps its investigate point only when a path leads there.
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->Build(stage);
    Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
    HumanoidState* s = StateOf(grunt);
    const float at[3] = {500.0f, 300.0f, 0.0f}, dir[2] = {0.0f, 1.0f};
    int looks = 0;
    for (int i = 1; i <= 6; ++i) {
        // Cleared before each notice, so that a point other than zero can only come from a look
        // made in this round.
        s->investigatePoint[0] = s->investigatePoint[1] = 0.0f;
        // The notice counter is shared through the AI class and not kept per actor, so matching it
        // to i needs a count that starts at a multiple of three.
        Humanoid()->OnSoundHeard(grunt, 5, at, dir, false, 0.5f);
        Humanoid()->ReactToNoise(grunt, 5.0f);
        // The noise is used up on every notice, including those that cause no look. Otherwise the
        // next round would still hold the old one.
        EXPECT_EQ(s->noiseLoudness, 0.0f);
        const bool looked = s->investigatePoint[0] != 0.0f || s->investigatePoint[1] != 0.0f;
        EXPECT_EQ(looked, i % 3 == 0) << "notice " << i;
        if (looked) {
            ++looks;
            EXPECT_NEAR(s->investigatePoint[0], 300.0f, 1e-3f);
            // The look goes one cell of 60 along the sound's direction (0, 1), from (300, 300) to
            // (300, 360), and not towards the explosion at x 500.
            EXPECT_NEAR(s->investigatePoint[1], 360.0f, 1e-3f);
        }
    }
    EXPECT_EQ(looks, 2);
    // The counter starts again with the next stage.
    ActorAIHumanoid::ResetStageCounters();
    EXPECT_EQ(ActorAIHumanoid::NextNoticeCount(), 1u);
}

// ---- Grenadier ----

TEST_F(HumanoidWorld, AGrenadierIsImmuneToExplosionsAndSaysSoAtMostEveryPointFourSeconds) {
    Actor* grenadier = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-grenadier.xml");
    ASSERT_TRUE(StateOf(grenadier)->grenadier);
    const float hp = grenadier->hitPoints;
    for (int i = 0; i < 10; ++i) {
        Humanoid()->TakeDamage(grenadier, nullptr, DAMAGE_EXPLOSION, 30.0f);
        // Update isn't called, so the text timer is advanced by hand, 0.1 seconds per hit.
        StateOf(grenadier)->immunityTextTimer += 0.1f;
    }
    EXPECT_EQ(grenadier->hitPoints, hp);
    // The first hit shows it (the timer starts at 4), then one per 0.4 s: at most 3 in the second.
    const int shown = CountText("|#ffee22||img src='ui/gfx/explo_immunity.png'|IMMUNE|#ffffff|");
    // If the timer restarts at zero with each text, hits 0, 4 and 8 show one. Rounding in the
    // repeated 0.1 can push the next text to hit 5, which leaves two, so both counts are accepted.
    EXPECT_GE(shown, 2);
    EXPECT_LE(shown, 3);
}

TEST_F(HumanoidWorld, AGrenadierCloseToItsTargetForTwoSecondsPrimesItself) {
    Actor* grenadier = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-grenadier.xml");
    Actor* player = Spawn("actors/t-player.xml", 420.0f, 300.0f);
    grenadier->targetHandle.Set(player);
    HumanoidState* s = StateOf(grenadier);
    // The target is 120 units away, which counts as close. Nineteen steps make 1.9 seconds, just
    // under the limit, and the 0.2 below brings it to 2.1.
    for (int i = 0; i < 19; ++i) Humanoid()->UpdateGrenadierSelfDestruct(grenadier, 0.1f);
    EXPECT_EQ(s->selfDestructTimeLeft, 0.0f);
    Humanoid()->UpdateGrenadierSelfDestruct(grenadier, 0.2f);
    // The fuse starts at its full 2 seconds; the step that primes the grenadier takes nothing off
    // it.
    EXPECT_FLOAT_EQ(s->selfDestructTimeLeft, 2.0f);
    EXPECT_TRUE(grenadier->key_values->GetBoolean("immune_to_conversion", false));
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(grenadier)->explosion_range, 100.0f);
    // Far away the approach clock starts over.
    Actor* other = SpawnHumanoid(300.0f, 700.0f, 0.0f, "actors/t-grenadier.xml");
    Actor* near = Spawn("actors/t-player.xml", 420.0f, 700.0f);
    Actor* far = Spawn("actors/t-player.xml", 900.0f, 700.0f);
    other->targetHandle.Set(near);
    Humanoid()->UpdateGrenadierSelfDestruct(other, 1.5f);
    EXPECT_FLOAT_EQ(StateOf(other)->selfDestructApproachTimer, 1.5f);
    other->targetHandle.Set(far);
    // Two steps of 1.5 would make 3 seconds and prime the grenadier if the clock merely paused.
    // With the target 600 units away it drops back to 0 instead.
    Humanoid()->UpdateGrenadierSelfDestruct(other, 1.5f);
    EXPECT_EQ(StateOf(other)->selfDestructApproachTimer, 0.0f);
}

// ---- Commands, stack and input ----

TEST_F(HumanoidWorld, DisableFreezesAndZeroReenables) {
    Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
    HumanoidState* s = StateOf(grunt);
    s->awareness = 50.0f;
    Humanoid()->OnCommand(grunt, "disable", "1");
    // A whole second passes, yet awareness keeps its 50, because a disabled humanoid skips its
    // update. The same step after re-enabling takes off 1.
    Humanoid()->Update(grunt, &grunt->controls, 1.0f);
    EXPECT_EQ(s->awareness, 50.0f);
    // A value that is not a number must not wake the humanoid; it stays disabled until a real zero
    // arrives.
    Humanoid()->OnCommand(grunt, "disable", "nan");
    EXPECT_FALSE(s->active);
    Humanoid()->OnCommand(grunt, "disable", "0");
    Humanoid()->Update(grunt, &grunt->controls, 1.0f);
    EXPECT_FLOAT_EQ(s->awareness, 49.0f);
}

TEST_F(HumanoidWorld, ScriptedPushesStopAtThirtyTwoEntries) {
    Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
    // Far more pushes than the stack can hold, alternating between two actions. Those beyond the
    // limit are dropped, so a script that repeats commands can't grow the stack without bound.
    for (int i = 0; i < 1000; ++i) Humanoid()->OnCommand(grunt, i % 2 ? "start_chase" : "start_patrolling", "");
    EXPECT_EQ(StackSize(grunt), AIActionStack::kMaxEntries);
}

TEST_F(HumanoidWorld, ConvertedIsPushedOnceAndWaitsUnderAStun) {
    Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
    Actor* player = Spawn("actors/t-player.xml", 420.0f, 300.0f);
    // The converted humanoid takes its owner from the game's player list, so the player must be in
    // it before the first Update.
    game.players.push_back(player);
    HumanoidState* s = StateOf(grunt);
    s->converted = 1;
    Humanoid()->Update(grunt, &grunt->controls, 1.0f / 30.0f);
    EXPECT_EQ(AIActionStack::Top(grunt), &Humanoid()->converted_action);
    EXPECT_EQ(grunt->ownerHandle.Get(), player);
    // Taken with the converted action already on the stack, so size + 1 below leaves room for the
    // stun alone.
    const int size = StackSize(grunt);
    s->stunDuration = 10.0f;
    Humanoid()->PushHumanoidAction(grunt, &Humanoid()->stun_action);
    // Five frames are about 0.17 seconds of a 10 second stun, so it is still running. The
    // converted flag is still set, and each of these updates must refrain from pushing the
    // converted action again on top.
    for (int i = 0; i < 5; ++i) Humanoid()->Update(grunt, &grunt->controls, 1.0f / 30.0f);
    EXPECT_EQ(AIActionStack::Top(grunt), &Humanoid()->stun_action);
    EXPECT_EQ(StackSize(grunt), size + 1);
}

TEST_F(HumanoidWorld, AConvertedHumanoidKnockedIntoAPitFalls) {
    MakePitColumn(4);
    Actor* grunt = SpawnHumanoid(110.0f, 480.0f);
    StateOf(grunt)->converted = 1;
    Humanoid()->Update(grunt, &grunt->controls, 1.0f / 30.0f);
    ASSERT_EQ(AIActionStack::Top(grunt), &Humanoid()->converted_action);
    // Force 2 gives a first reach of 150, from x 110 to 260, which is in pit cell 4.
    ASSERT_TRUE(Humanoid()->TryKnockIntoPit(grunt, nullptr, 2.0f, 1.0f, 0.0f));
    // Includes the falling action, so an unchanged size shows that the converted flag pushes
    // nothing over the fall.
    const int size = StackSize(grunt);
    for (int i = 0; i < 5; ++i) Humanoid()->Update(grunt, &grunt->controls, 1.0f / 30.0f);
    EXPECT_EQ(AIActionStack::Top(grunt), &Humanoid()->falling_action);
    EXPECT_EQ(StackSize(grunt), size);
}

TEST_F(HumanoidWorld, BrokenReactionTimesReactAtOnce) {
    const float times[] = {-1.0f, NAN};
    for (float reaction : times) {
        Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
        CindervaleActorAttributesData::Of(grunt)->reaction_time = reaction;
        const float at[3] = {700.0f, 300.0f, 0.0f}, dir[2] = {1.0f, 0.0f};
        StateOf(grunt)->awareness = 0.0f;
        Humanoid()->OnSoundHeard(grunt, 2, at, dir, false, 0.5f);
        StateOf(grunt)->noiseTimer = 0.0f;
        // With the timer at zero and no time passing, the alert can only rise if a negative or NaN
        // reaction time means no wait at all.
        Humanoid()->ReactToNoise(grunt, 0.0f);
        EXPECT_FLOAT_EQ(StateOf(grunt)->awareness, 50.0f) << reaction;
    }
}

TEST_F(HumanoidWorld, GrenadePathsFromDataAreChecked) {
    struct Case {
        const char* key;
        bool refused;
    } cases[] = {{"http://x/a.xml", true},           {"../secret.xml", true}, {"/etc/passwd.xml", true},
                 {"weapons/rifle.txt", true},        {"c:/a.xml", true},      {"weapons/no-such-file.xml", false},
                 {"weapons/toss_grenade.xml", false}};
    // The keys cover a web address, a parent folder, an absolute path, a wrong extension, a drive
    // letter, a missing file and a valid one. All of them end at the toss grenade.
    for (const Case& c : cases) {
        Actor* grunt = Spawn("actors/t-grunt.xml", 300.0f, 300.0f);
        // Must be set before OnGameStart, which reads the key to create the secondary weapon.
        grunt->key_values->SetString("grenade", c.key);
        Humanoid()->OnGameStart(grunt);
        Weapon* grenade = StateOf(grunt)->secondaryWeapon;
        // A refused or missing file falls back to the toss grenade (when the data has it).
        ASSERT_NE(grenade, nullptr) << c.key;
        ASSERT_NE(grenade->weaponType, nullptr) << c.key;
        EXPECT_STREQ(grenade->weaponType->fileName.Get(), "weapons/toss_grenade.xml") << c.key;
    }
}

TEST_F(HumanoidWorld, MeleeUsersKeepCloseRangesOthersByTheirRandomValue) {
    Actor* grunt = SpawnHumanoid(300.0f, 300.0f);
    HumanoidState* s = StateOf(grunt);
    const float r = grunt->randomPhase;
    EXPECT_FALSE(s->meleeWeapon);
    // Both ranges use the same random value, so the near one stays below the far one: r = 0.5
    // gives 175 and 300. The grenadier below has a fixed 240.
    EXPECT_FLOAT_EQ(s->nearRange, 150.0f + 50.0f * r);
    EXPECT_FLOAT_EQ(s->farRange, 250.0f + 100.0f * r);
    EXPECT_TRUE(s->mayFlee);
    Actor* grenadier = SpawnHumanoid(300.0f, 600.0f, 0.0f, "actors/t-grenadier.xml");
    EXPECT_FLOAT_EQ(StateOf(grenadier)->nearRange, 240.0f);
}

TEST_F(HumanoidWorld, ActionsAreNamed) {
    ActorAIHumanoid* h = Humanoid();
    EXPECT_STREQ(h->idle_action.GetName(), "Idle");
    EXPECT_STREQ(h->attack_action.GetName(), "Attack");
    EXPECT_STREQ(h->patrol_action.GetName(), "Patrol");
    EXPECT_STREQ(h->converted_action.GetName(), "Converted");
    EXPECT_STREQ(h->falling_action.GetName(), "Falling");
    EXPECT_STREQ(h->stun_action.GetName(), "");
}

// ---- Riot shield ----

class RiotShield : public HumanoidWorld {
protected:
    // A bullet flying at the angle (radians) that hits the riot humanoid facing +x.
    float Hit(Actor* riot, float angle, float amount, const std::string& bulletType = "actors/t-bullet.xml") {
        // The bullet is placed at x 200, behind a riot humanoid that stands at 300 facing +x. Its
        // flight angle alone decides whether the hit counts as frontal: pi means flying along -x,
        // head-on into the shield.
        Actor* bullet = Spawn(bulletType, 200.0f, 300.0f, angle);
        EXPECT_NE(bullet, nullptr);
        // Returns the damage that got through, which is 0 when the shield absorbs the hit.
        return Riot()->TakeDamage(riot, bullet, DAMAGE_PROJECTILE, amount);
    }
    ActorAIRiotShieldHumanoid* Riot() {
        return dynamic_cast<ActorAIRiotShieldHumanoid*>(ActorAI::FindByName("RiotShieldHumanoid"));
    }
};

TEST_F(RiotShield, TwoFrontalHitsOfTenRemoveItAndTheSecondIsStillAbsorbed) {
    Actor* riot = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-riot.xml");
    ASSERT_TRUE(StateOf(riot)->carriesShield);
    EXPECT_FLOAT_EQ(StateOf(riot)->shieldHitPoints, 20.0f);
    const float hp = riot->hitPoints;
    EXPECT_EQ(Hit(riot, 3.14159265f, 10.0f), 0.0f);
    EXPECT_TRUE(StateOf(riot)->carriesShield);
    // The shield goes from 20 to 10 to 0 points. The hit that breaks it is still absorbed whole,
    // and only the third one reaches the body.
    EXPECT_EQ(Hit(riot, 3.14159265f, 10.0f), 0.0f);
    EXPECT_FALSE(StateOf(riot)->carriesShield);
    // Criticals remain off right after the shield breaks and come back with the next hit, so this
    // must be checked before the third one.
    EXPECT_FALSE(CindervaleActorAttributesData::Of(riot)->allow_criticals);
    EXPECT_EQ(riot->hitPoints, hp);
    Hit(riot, 3.14159265f, 10.0f);
    EXPECT_LT(riot->hitPoints, hp);
    EXPECT_TRUE(CindervaleActorAttributesData::Of(riot)->allow_criticals);
}

TEST_F(RiotShield, OnlyHitsWithinSixtyDegreesOfHeadOnAreAbsorbed) {
    const float deg = 3.14159265f / 180.0f;
    struct Case {
        float offDegrees;
        bool absorbed;
    } cases[] = {{0.0f, true}, {59.0f, true}, {-59.0f, true}, {61.0f, false}, {-61.0f, false}, {180.0f, false}};
    for (const Case& c : cases) {
        // A new humanoid for each angle keeps shield wear from adding up; a single hit of 5 can't
        // break 20 points.
        Actor* riot = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-riot.xml");
        const float hp = riot->hitPoints;
        Hit(riot, 3.14159265f + c.offDegrees * deg, 5.0f);
        EXPECT_EQ(riot->hitPoints == hp, c.absorbed) << c.offDegrees;
    }
}

TEST_F(RiotShield, ExplosivePiercingAndPostExplosionHitsBypassIt) {
    // The two types differ from each other only in the last argument, so explosion damage or
    // piercing alone has to be enough to get past the shield.
    WriteType("actors/t-explosive-bullet.xml",
              "ai=\"Bullet\" renderer=\"Default\" additional_flags=\"PROJECTILE\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"1\" damage=\"10\"",
              "", "explosion_damage=\"5\"");
    WriteType("actors/t-piercing-bullet.xml",
              "ai=\"Bullet\" renderer=\"Default\" additional_flags=\"PROJECTILE\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"1\" damage=\"10\"",
              "", "pierce_actors=\"1\"");
    for (const char* type : {"actors/t-explosive-bullet.xml", "actors/t-piercing-bullet.xml"}) {
        Actor* riot = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-riot.xml");
        const float hp = riot->hitPoints;
        Hit(riot, 3.14159265f, 5.0f, type);
        EXPECT_LT(riot->hitPoints, hp) << type;
    }
    Actor* riot = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-riot.xml");
    // The bullet is an ordinary one here. What lets it through is the explosion stored as the last
    // damage type, which must be set before the hit.
    CombatAttributes::SetLastDamageType(riot, DAMAGE_EXPLOSION);
    const float hp = riot->hitPoints;
    Hit(riot, 3.14159265f, 5.0f);
    EXPECT_LT(riot->hitPoints, hp);
}

TEST_F(RiotShield, UnremovableShieldsAbsorbForEver) {
    game.settings["REMOVABLE_RIOT_SHIELDS"] = 0.0f;
    Actor* riot = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-riot.xml");
    // Twenty hits of 10 make 200 damage, ten times what a removable shield takes.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Hit(riot, 3.14159265f, 10.0f), 0.0f);
    EXPECT_TRUE(StateOf(riot)->carriesShield);
}

TEST_F(RiotShield, TurnsSlowlyWhileReloadingAndAfterABump) {
    Actor* riot = SpawnHumanoid(300.0f, 300.0f, 0.0f, "actors/t-riot.xml");
    HumanoidState* s = StateOf(riot);
    Riot()->OnBumpedBy(riot, nullptr, nullptr);
    EXPECT_FLOAT_EQ(s->turnSpeedFactor, 0.1f);
    Riot()->Update(riot, &riot->controls, 1.0f);
    // The factor recovers by 0.5 per second, from 0.1 to 0.6. Another second would give 1.1, which
    // is capped at 1.
    EXPECT_FLOAT_EQ(s->turnSpeedFactor, 0.6f);
    Riot()->Update(riot, &riot->controls, 1.0f);
    EXPECT_FLOAT_EQ(s->turnSpeedFactor, 1.0f);
    // The reload check needs a weapon and is skipped when the type gives none. Reloading sets the
    // factor to 0 at once, even from full speed.
    if (riot->weapon) {
        riot->weapon->reloading = true;
        Riot()->Update(riot, &riot->controls, 0.1f);
        EXPECT_EQ(s->turnSpeedFactor, 0.0f);
    }
}

}  // namespace
