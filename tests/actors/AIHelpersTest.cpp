// AI helpers: targets and alerts, fire trails, size classes, stabs, conversion, the attacker
// record, the responsible actor, the pathfinding edge test and the weapon a fighter drops.
#include <cmath>
#include <cstring>

#include "CombatScenario.h"
#include "CombatTestSupport.h"
#include "../support/EngineTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CollectibleState.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/CombatStates.h"
#include "actors/Weapon.h"
#include "stage/ParticleSystem.h"
#include "stage/WorldServices.h"
#include "actors/WeaponType.h"
#include "ai/BehaviourAIs.h"

namespace {

// Every test here goes through this fixture. State hands back whatever GetCindervaleState returns,
// so a caller whose actor may have no such state checks it first, as the dropped weapon test does
// for its crate.
class AIHelpersTest : public CombatWorld {
protected:
    CindervaleAIState* State(Actor* a) { return a->GetCindervaleState(); }
    // Scans the whole stage by index and skips actors without a type. Tests take a count before
    // and after a call, because the absolute number includes whatever was already there.
    int CountActorsOfType(const char* name) {
        int count = 0;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (a->type && a->type->name == name) ++count;
        }
        return count;
    }
};

// Walks one pair of actors through each reason for refusal, changing one thing at a time. The
// successful take in the middle shows that the earlier refusals came from the threshold and not
// from the pairing or the distance.
TEST_F(AIHelpersTest, TargetsProtectedByTheirThresholdAreRefused) {
    Actor* enemy = Spawn("actors/t-soldier.xml", 300, 300);
    Actor* candidate = Spawn("actors/t-player.xml", 400, 300);
    ASSERT_TRUE(enemy && candidate);
    candidate->parameters.minimum_damage_threshold = 0.5f;
    EXPECT_FALSE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));  // no weapon: damage 0
    enemy->SetWeapon(WeaponType::Get("weapons/pistol.xml"));
    ASSERT_NE(enemy->weapon, nullptr);
    // The threshold is taken from the loaded weapon plus one, so it exceeds the weapon's damage
    // whatever number the pistol file holds.
    candidate->parameters.minimum_damage_threshold = enemy->weapon->parameters.damage + 1.0f;
    EXPECT_FALSE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));
    candidate->parameters.minimum_damage_threshold = 0.0f;
    EXPECT_TRUE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));
    EXPECT_EQ(enemy->targetHandle.Get(), candidate);
    // Friends and the untargetable are never taken.
    Actor* buddy = Spawn("actors/t-soldier.xml", 350, 350);
    EXPECT_FALSE(AIHelpers::TryTakeTarget(enemy, buddy, false, 1));
    // The candidate was accepted a moment ago and is still the enemy's target, so this flag alone
    // turns the answer to false.
    State(candidate)->untargetable = 1;
    EXPECT_FALSE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));
}

// Follows alertPending and alertTargetSerial through taking and clearing a target. The serial
// remembers whom the alert was raised for, which is what stops the same target from raising it
// twice.
TEST_F(AIHelpersTest, AlertsRiseOncePerTargetAndAPendingOneClearsSilently) {
    Actor* enemy = Spawn("actors/t-soldier.xml", 300, 300);
    Actor* candidate = Spawn("actors/t-player.xml", 400, 300);
    ASSERT_TRUE(enemy && candidate);
    ASSERT_TRUE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));
    EXPECT_TRUE(State(enemy)->alertPending);
    EXPECT_EQ(State(enemy)->alertTargetSerial, candidate->reference_number);
    // Lowering the flag by hand leaves the serial in place. The second take therefore finds the
    // same target already recorded and must not raise the flag again.
    State(enemy)->alertPending = 0;
    ASSERT_TRUE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));
    EXPECT_FALSE(State(enemy)->alertPending);

    // An alert still pending means nothing was announced yet, so clearing the target drops the
    // flag without showing the "..." text.
    State(enemy)->alertPending = 1;
    EXPECT_TRUE(AIHelpers::ClearTarget(enemy));
    EXPECT_FALSE(State(enemy)->alertPending);
    EXPECT_EQ(CountText("..."), 0);
    ASSERT_TRUE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));
    // With the flag down the alert counts as already announced, so this clear does show "...". It
    // also resets the serial to 0, which lets a later take of the same candidate raise a new
    // alert.
    State(enemy)->alertPending = 0;
    EXPECT_TRUE(AIHelpers::ClearTarget(enemy));
    EXPECT_EQ(CountText("..."), 1);
    EXPECT_EQ(State(enemy)->alertTargetSerial, 0);
    EXPECT_FALSE(AIHelpers::ClearTarget(enemy));  // no target any more

    // The alert is announced once by the update, with "!".
    ASSERT_TRUE(AIHelpers::TryTakeTarget(enemy, candidate, false, 1));
    // Clears the handle directly instead of calling ClearTarget, which would lower the pending
    // flag and leave the update nothing to announce. The second update proves that the first one
    // used the alert up.
    enemy->targetHandle.Clear();
    enemy->parameters.ai->Update(enemy, &enemy->controls, 0.05f);
    enemy->parameters.ai->Update(enemy, &enemy->controls, 0.05f);
    EXPECT_EQ(CountText("!"), 1);
}

TEST_F(AIHelpersTest, FireTrailsArePlannedByRadiusAndBurnTheActorsAround) {
    Actor* victim = Spawn("actors/t-soldier.xml", 330, 300);
    ASSERT_NE(victim, nullptr);
    // Every effect resolves, so that the trail effects are counted.
    static char effect;
    // Hooks left out of the struct stay null. The lambda can become a plain function pointer only
    // because it captures nothing, which is why effect is static; its address merely serves as a
    // non-null result.
    WorldResourceHooks hooks = {};
    hooks.get_particle_effect = [](const char*) { return reinterpret_cast<ParticleEffect*>(&effect); };
    World_SetResourceHooks(&hooks);
    // Follows each World_SetResourceHooks call, here and at the end of the test. Keep the two
    // together and in this order.
    ActorType::InstallResourceHooks();
    float centre[3] = {300, 300, 0};
    // The spawn counter belongs to the library and not to this test, so only its change from this
    // baseline means anything.
    int spawns = ParticleEffectLibrary::GetSpawnCount();
    AIHelpers::SpawnFireTrailOfFire(centre, nullptr, nullptr, 100.0f);
    int fires = CountActorsOfType("actors/fire.xml");
    EXPECT_GE(fires, 1);
    EXPECT_LE(fires, 10);
    EXPECT_GT(ParticleEffectLibrary::GetSpawnCount(), spawns);
    // The victim stands 30 from the centre, well inside the radius of 100, so the trail sets it
    // burning directly as well as placing fire actors.
    EXPECT_FLOAT_EQ(State(victim)->burnDamagePerSecond, 20.0f);
    EXPECT_FLOAT_EQ(State(victim)->burnTime, 4.0f);

    // A small trail: no trail effects and the fires keep their own radius.
    spawns = ParticleEffectLibrary::GetSpawnCount();
    float other[3] = {700, 700, 0};
    int before = stage->GetNumberOfActors();
    AIHelpers::SpawnFireTrailOfGas(other, nullptr, nullptr, 30.0f);
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), spawns);
    ASSERT_GT(stage->GetNumberOfActors(), before);
    // Takes the actor with the highest index as the newest one, which relies on new actors being
    // added at the end of the stage's list.
    Actor* gas = static_cast<Actor*>(stage->GetActorByIndex(stage->GetNumberOfActors() - 1));
    EXPECT_FLOAT_EQ(gas->parameters.aggro_radius, 15.0f);
    EXPECT_EQ(gas->type->name, "actors/gas.xml");

    // Below the floor level nothing burns.
    before = stage->GetNumberOfActors();
    // Positive z points down, so 5 lies under the floor. The light in the darkness test uses -50
    // for the opposite reason.
    float pit[3] = {500, 500, 5};
    AIHelpers::SpawnFireTrailOfFire(pit, nullptr, nullptr, 100.0f);
    AIHelpers::SpawnFireTrailOfGas(pit, nullptr, nullptr, 100.0f);
    EXPECT_EQ(stage->GetNumberOfActors(), before);

    // A huge radius is bounded before the fires are planned (no overflow): at most 50 random
    // places are tried, besides one fire on each actor set burning (the victim).
    before = stage->GetNumberOfActors();
    AIHelpers::SpawnFireTrailOfFire(centre, nullptr, nullptr, 1e30f);
    EXPECT_LE(stage->GetNumberOfActors() - before, 51);
    // The hooks are global, so they are put back before other tests load resources through them.
    World_SetResourceHooks(nullptr);
    ActorType::InstallResourceHooks();
}

TEST_F(AIHelpersTest, SizeClassesFollowTheRadius) {
    struct Case {
        float radius;
        int sizeClass;
    } cases[] = {{0.0f, 1}, {20.5f, 1}, {20.51f, 2}, {27.5f, 2}, {40.0f, 3}, {40.01f, 4}, {500.0f, 4}};
    // The upper bounds are inclusive: 20.5 is still class 1 while 20.51 is class 2, and 40 is
    // class 3 while 40.01 is class 4. Class 4 has no upper end in these cases, as 500 shows.
    for (const Case& c : cases) EXPECT_EQ(GetPathfindingSizeClass(c.radius), c.sizeClass) << c.radius;
    Actor* soldier = Spawn("actors/t-soldier.xml", 300, 300);
    AIHelpers::SetPathfindingSizeClass(soldier, false);
    EXPECT_EQ(State(soldier)->pathfindingSizeClass, 1);
    // Passing true overrides the radius and stores 0, a value that none of the radius cases above
    // produces.
    AIHelpers::SetPathfindingSizeClass(soldier, true);
    EXPECT_EQ(State(soldier)->pathfindingSizeClass, 0);
}

TEST_F(AIHelpersTest, StabsFromBehindOnUnawareVictimsCountFourTimes) {
    // The type file has to be written before the first Spawn that names it. Its melee_damage of 10
    // is the base of both damage figures below.
    WriteType(
        "actors/t-stabber.xml",
        "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"PLAYERS\" "
        "hit_points=\"100\" mass=\"1\"",
        "", "melee_damage=\"10\"");
    // Angle 0 faces along +x, so a stabber at x 270 stands directly behind a victim at x 300.
    Actor* victim = Spawn("actors/t-soldier.xml", 300, 300, 0.0f);
    Actor* behind = Spawn("actors/t-stabber.xml", 270, 300, 0.0f);
    ASSERT_TRUE(victim && behind);
    // Position alone is not the whole condition: the factor of four also needs a victim that is
    // unaware.
    State(victim)->awareness = 0.0f;
    AIHelpers::MeleeStab(victim, behind, 1.0f);
    // 10 melee damage times the factor 1 passed in, times 4, gives 40. It is held as pending
    // damage and not yet taken from the hit points.
    EXPECT_FLOAT_EQ(State(victim)->pendingStabDamage, 40.0f);
    EXPECT_EQ(CountText("?!?"), 1);
    EXPECT_EQ(State(victim)->stabber.Get(), behind);
    EXPECT_EQ(victim->targetHandle.Get(), behind);  // the victim turns on the stabber
    // The delayed stab lands as one hit.
    for (int i = 0; i < 5; ++i) victim->parameters.ai->Update(victim, &victim->controls, 0.05f);
    // The five updates cover 0.25 seconds, enough for the delay to run out, and 100 - 40 leaves
    // 60. A stab applied more than once would go lower.
    EXPECT_FLOAT_EQ(victim->hitPoints, 60.0f);

    Actor* aware = Spawn("actors/t-soldier.xml", 500, 300, 0.0f);
    // At x 530 and turned by half a circle, this stabber faces the victim from the front, so the
    // plain 10 applies.
    Actor* front = Spawn("actors/t-stabber.xml", 530, 300, 3.14159f);
    AIHelpers::MeleeStab(aware, front, 1.0f);
    EXPECT_FLOAT_EQ(State(aware)->pendingStabDamage, 10.0f);
}

TEST_F(AIHelpersTest, ConversionIsRefusedForBossesNamedObjectsAndTheImmune) {
    Actor* converter = Spawn("actors/t-player.xml", 100, 100);
    ASSERT_NE(converter, nullptr);
    Actor* boss = Spawn("actors/t-soldier.xml", 300, 300);
    CombatAttributes::SetBoss(boss, "b1");
    Actor* named = Spawn("actors/t-soldier.xml", 400, 300);
    named->id.Set("gate_guard");
    Actor* immune = Spawn("actors/t-soldier.xml", 500, 300);
    immune->key_values->SetBoolean("immune_to_conversion", true);
    // Each of the three carries a different mark that forbids conversion. The group is saved first
    // because a refusal must leave the actor entirely unchanged, not only return false.
    for (Actor* a : {boss, named, immune}) {
        int32_t group = a->parameters.friend_group.value;
        EXPECT_FALSE(AIHelpers::TryConvertEnemy(a, converter));
        EXPECT_EQ(a->parameters.friend_group.value, group);
        EXPECT_FALSE(State(a)->converted);
    }
    // Same actor type but without any of the marks, which shows that the refusals came from the
    // marks and not from the type.
    Actor* plain = Spawn("actors/t-soldier.xml", 600, 300);
    EXPECT_TRUE(AIHelpers::TryConvertEnemy(plain, converter));
    EXPECT_EQ(plain->parameters.friend_group.group, FriendGroup::Get("CONVERTED_ENEMIES"));
    // Conversion raises the hit points to 200, twice the 100 that the stab test starts from.
    EXPECT_FLOAT_EQ(plain->hitPoints, 200.0f);
    EXPECT_FLOAT_EQ(CombatAttributes::ExplosionDamage(plain), 100.0f);
    EXPECT_FLOAT_EQ(State(plain)->conversionLifetime, 60.0f);
}

TEST_F(AIHelpersTest, TheAttackerRecordKeepsTheBiggerHitWithinATenthOfASecond) {
    Actor* victim = Spawn("actors/t-soldier.xml", 300, 300);
    Actor* a = Spawn("actors/t-player.xml", 200, 300);
    Actor* b = Spawn("actors/t-player.xml", 400, 300);
    ASSERT_TRUE(victim && a && b);
    // The clock is set by hand so that the time between hits is exact and does not depend on
    // updates.
    victim->clock = 1.0f;
    AIHelpers::RegisterAttacker(victim, a, 7, 20.0f);
    victim->clock = 1.05f;
    // Only 0.05 after the first hit and weaker, 10 against 20, so the record must stay with the
    // first attacker.
    AIHelpers::RegisterAttacker(victim, b, 7, 10.0f);
    // The pointer is fetched once and read again after the third hit, so RegisterAttacker has to
    // update the record in place.
    LastAttackerRecord* record = CombatAttributes::LastAttacker(victim);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->attacker.Get(), a);
    EXPECT_FLOAT_EQ(record->direction[0], 1.0f);  // from a (west) towards the victim
    // 1.25 is past the tenth of a second whether it is counted from the kept hit at 1.0 or the
    // refused one at 1.05. The weaker hit now replaces the stronger.
    victim->clock = 1.25f;
    AIHelpers::RegisterAttacker(victim, b, 7, 10.0f);
    EXPECT_EQ(record->attacker.Get(), b);
    EXPECT_EQ(record->attackerReference, b->reference_number);
}

TEST_F(AIHelpersTest, TheResponsibleActorIsTheFirstFriendOrFoeUpTheOwnerChain) {
    Actor* player = Spawn("actors/t-player.xml", 100, 100);
    Actor* turret = Spawn("actors/t-soldier.xml", 200, 100);
    Actor* bullet = Spawn("actors/t-bullet.xml", 210, 100);
    Actor* block = Spawn("actors/t-block.xml", 300, 100);
    ASSERT_TRUE(player && turret && bullet && block);
    // Builds the chain bullet, turret, player. Both turret and player would qualify, so the first
    // answer also proves that the search stops at the nearest one.
    turret->ownerHandle.Set(player);
    bullet->ownerHandle.Set(turret);
    EXPECT_EQ(AIHelpers::GetResponsibleActor(bullet), turret);
    EXPECT_EQ(AIHelpers::GetResponsibleActor(turret), player);
    // The search starts at the owner and not at the actor itself, so a player without an owner has
    // nobody responsible for it.
    EXPECT_EQ(AIHelpers::GetResponsibleActor(player), nullptr);
    bullet->ownerHandle.Set(block);  // an owner chain that ends before a friend-or-foe actor
    EXPECT_EQ(AIHelpers::GetResponsibleActor(bullet), nullptr);
    // An owner loop ends.
    block->ownerHandle.Set(bullet);
    EXPECT_EQ(AIHelpers::GetResponsibleActor(bullet), nullptr);
}

TEST_F(AIHelpersTest, EdgesThroughLockedDoorsAndOverPitsAreNotTraversable) {
    // The door stands at y 330 on the straight line from y 270 to y 390, so the edge below must
    // pass through it.
    Actor* door = Spawn("actors/door-sliding.xml", 300, 330);
    ASSERT_NE(door, nullptr);
    // One validator serves the whole test while door and floor change under it, so both have to be
    // read at each query and not remembered from construction.
    CindervaleEdgeValidator validator(stage, 1);
    float from[2] = {300, 270}, to[2] = {300, 390};
    // A closed door that is not locked does not block, since an actor can open it on the way.
    EXPECT_TRUE(validator.IsEdgeTraversable(from, to, 15.0f, -12.0f));
    door->key_values->SetBoolean("locked", true);
    EXPECT_FALSE(validator.IsEdgeTraversable(from, to, 15.0f, -12.0f));
    // Too big for the class, or over a pit.
    float side[2] = {600, 600}, side2[2] = {660, 600};
    EXPECT_TRUE(validator.IsEdgeTraversable(side, side2, 15.0f, -12.0f));
    // The validator was built for class 1, which ends at a radius of 20.5. 15 fits, while 30 is
    // refused on the same open floor.
    EXPECT_FALSE(validator.IsEdgeTraversable(side, side2, 30.0f, -12.0f));
    // Column 10 of row 10 in a grid 16 cells wide. With cells of 60 it covers 600 to 660 on both
    // axes, which is where the edge runs.
    stage->cells[10 + 10 * 16].tile.tile = nullptr;
    EXPECT_FALSE(validator.IsEdgeTraversable(side, side2, 15.0f, -12.0f));
    // A door state answers for the door: open doors never block.
    DoorState state;
    // The key value still says locked and so does this state, yet the open flag outweighs both.
    state.locked = 1;
    state.open = 1;
    ActorAIState* old = door->aiState;
    door->aiState = &state;
    EXPECT_TRUE(validator.IsEdgeTraversable(from, to, 15.0f, -12.0f));
    // The state is a local variable, so the door must get its own pointer back before the test
    // ends and the door is destroyed.
    door->aiState = old;
}

TEST_F(AIHelpersTest, DarknessIsLightBelowTheThresholdOnEveryChannel) {
    Actor* soldier = Spawn("actors/t-soldier.xml", 300, 300);
    ASSERT_NE(soldier, nullptr);
    // The darkness test reads the lighting grid, which the ambient change relights.
    stage->SetAmbientLight(0.1f, 0.1f, 0.2f);
    EXPECT_TRUE(AIHelpers::IsActorInDarkness(soldier));
    // Only green rises, from 0.1 to 0.3, and that is enough. Blue at 0.2 counted as dark before.
    stage->SetAmbientLight(0.1f, 0.3f, 0.2f);
    EXPECT_FALSE(AIHelpers::IsActorInDarkness(soldier));
    // A red light 50 above the soldier lights the floor under it: one bright channel ends the darkness.
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 300, 300, -50);
    light->SetColor(1.0f, 0.0f, 0.0f);
    // Set after the light has its place and colour, because this call is what relights the grid
    // the test reads.
    stage->SetAmbientLight(0.1f, 0.1f, 0.2f);
    EXPECT_FALSE(AIHelpers::IsActorInDarkness(soldier));
    EXPECT_FALSE(AIHelpers::IsActorInDarkness(nullptr));
}

TEST_F(AIHelpersTest, RandomHelpersStayInTheirRanges) {
    for (int i = 0; i < 2000; ++i) {
        float s = AIHelpers::RandomSpread();
        EXPECT_GE(s, -1.0f);
        EXPECT_LT(s, 1.0f);
        float p[2];
        AIHelpers::RandomPointInDisc(50.0f, p);
        // The tolerance only allows for rounding in the square root; the point itself belongs
        // inside the disc or on its edge.
        EXPECT_LE(sqrtf(p[0] * p[0] + p[1] * p[1]), 50.0f + 1e-3f);
    }
    // 3 - (-3) is 6, more than half a turn, so a full turn is taken off and about -0.283 remains.
    // The order of the arguments decides the sign.
    EXPECT_NEAR(AIHelpers::WrappedAngleDifference(3.0f, -3.0f), 6.0f - 6.2831855f, 1e-3f);
}

// A fighter drops the weapon in its hands as the weapon's pick-up, at its place, holding the clip's
// ammunition and the fighter's stat points; anything else drops nothing.
TEST_F(AIHelpersTest, ADroppedWeaponIsItsPickUpHoldingTheAmmunitionAndTheStatPoints) {
    // Registers the prototype only when the name is still free, so one already in the registry is
    // kept.
    if (!ActorAI::FindByName("Collectible")) ActorAI::Register(CreateBehaviourAI("Collectible"));
    WriteType("actors/t-crate.xml",
              "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"ENVIRONMENT\" "
              "hit_points=\"10\"");
    // The placeholder takes the weapon's attributes. The three files differ only there: a pick-up
    // that exists, none at all, and one whose file does not exist.
    const char* weapon =
        "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" %s /></array></root>";
    char text[256];
    snprintf(text, sizeof text, weapon, "related_actor=\"actors/pickup-pistol.xml\"");
    Write("weapons/t-droppable.xml", text);
    snprintf(text, sizeof text, weapon, "");
    Write("weapons/t-kept.xml", text);
    snprintf(text, sizeof text, weapon, "related_actor=\"actors/t-missing-pickup.xml\"");
    Write("weapons/t-lost.xml", text);
    // The last field is compared only where a drop is expected. Ammunition that is not a number
    // reaches the pick-up as -1 instead of being copied.
    const struct {
        const char* name;
        const char* type;
        const char* weapon;  // null: unarmed
        float ammunition;
        bool drops;
        float heldAmmunition;
    } cases[] = {
        {"an armed fighter", "actors/t-soldier.xml", "weapons/t-droppable.xml", 7.0f, true, 7.0f},
        {"ammunition no number", "actors/t-soldier.xml", "weapons/t-droppable.xml", NAN, true, -1.0f},
        {"unarmed", "actors/t-soldier.xml", nullptr, 0.0f, false, 0.0f},
        {"no pick-up named", "actors/t-soldier.xml", "weapons/t-kept.xml", 7.0f, false, 0.0f},
        {"the pick-up's file missing", "actors/t-soldier.xml", "weapons/t-lost.xml", 7.0f, false, 0.0f},
        {"no fighter", "actors/t-crate.xml", "weapons/t-droppable.xml", 7.0f, false, 0.0f},
    };
    // Opened before the loop so that it also catches the message about the missing pick-up, which
    // is counted at the end.
    LogCapture log;
    for (const auto& c : cases) {
        Actor* holder = Spawn(c.type, 300.0f, 240.0f, 1.0f);
        ASSERT_NE(holder, nullptr) << c.name;
        holder->SetWeapon(c.weapon ? WeaponType::Get(c.weapon) : nullptr);
        if (holder->weapon) holder->weapon->ammo = c.ammunition;
        // The 3 is only a marker to find again in the pick-up.
        if (State(holder)) State(holder)->statPoints.points[2] = 3;
        const int before = CountActorsOfType("actors/pickup-pistol.xml");
        Actor* item = AIHelpers::SpawnDeathActor(holder);
        EXPECT_EQ(item != nullptr, c.drops) << c.name;
        EXPECT_EQ(CountActorsOfType("actors/pickup-pistol.xml"), before + (c.drops ? 1 : 0)) << c.name;
        if (item) {
            float p[3], q[3];
            item->GetWorldPosition(p);
            holder->GetWorldPosition(q);
            EXPECT_FLOAT_EQ(p[0], q[0]) << c.name;
            EXPECT_FLOAT_EQ(p[1], q[1]) << c.name;
            CollectibleState* s = CollectibleState::Of(item);
            ASSERT_NE(s, nullptr) << c.name;
            EXPECT_FLOAT_EQ(s->ammunition, c.heldAmmunition) << c.name;
            EXPECT_EQ(s->statPoints.points[2], 3) << c.name;
            // The pick-up and its holder are removed before the next case, which spawns at the
            // same place.
            stage->DeleteStageObject(item);
        }
        stage->DeleteStageObject(holder);
    }
    EXPECT_EQ(AIHelpers::SpawnDeathActor(nullptr), nullptr);
    // Just one case names the missing file, and it must be reported once and not repeated.
    EXPECT_EQ(log.Count("t-missing-pickup.xml"), 1);
}

}  // namespace
