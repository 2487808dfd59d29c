// Placed charges and companions: the mine, the C4 tap and hold, the detonation's rolling
// countdowns, the drone and the two spawned companions, and what each costs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "AbilityTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/LogicDeviceStates.h"
#include "ai/BehaviourAIs.h"
#include "player/PlacedAbilities.h"
#include "stage/WorldServices.h"

namespace {

using abilitytest::AbilityWorld;

// A charge that keeps a logic-explosive state and the commands it gets (name, sender).
class RecordingChargeAI : public ActorAI {
public:
    RecordingChargeAI() : ActorAI("TestCharge") {}
    // The state is allocated here and freed in DestroyState, which also nulls the pointer so that
    // nothing reads a deleted state afterwards.
    void CreateState(Actor* actor) override { actor->aiState = new LogicExplosiveState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
    void OnCommand(Actor* actor, const char* name, const char* value) override {
        commands.push_back({actor, std::string(name ? name : "")});
    }
    struct Command {
        Actor* charge;
        std::string name;
    };
    // Static, so tests can read it without holding the registered instance. It also outlives each
    // test, which is why SetUp has to clear it.
    static std::vector<Command> commands;
};
std::vector<RecordingChargeAI::Command> RecordingChargeAI::commands;

// Records the stage's sounds; actor types still read their attributes as without a listener.
struct SoundRecorder : MirefallowListener {
    // The leading :: picks the global function. Without it the method would call itself without
    // end.
    void ReadActorCustomData(ActorType* type, DMDatabase* database) override { ::ReadActorCustomData(type, database); }
    void FreeActorCustomData(ActorType* type) override { ::FreeActorCustomData(type); }
    std::vector<vq_sound_t*> played;
    void OnStageSoundPlayed(Stage*, vq_sound_t* sound, const float*, Actor*, float) override {
        played.push_back(sound);
    }
    // Matches by pointer, not by name, so it depends on AbilityData::Sound giving the same pointer
    // for the same name. A name that resolves to null matches no real sound, hence the mine test's
    // check that sfx/set-mine exists.
    int Count(const char* name) const {
        int n = 0;
        for (vq_sound_t* s : played) n += s == AbilityData::Sound(name);
        return n;
    }
};

class PlacedAbilitiesTest : public AbilityWorld {
protected:
    void SetUp() override {
        AbilityWorld::SetUp();
        RegisterBehaviourAIs();
        // A registered AI stays registered from one test to the next, so only the first test to
        // get here creates it.
        if (!ActorAI::FindByName("TestCharge")) ActorAI::Register(new RecordingChargeAI());
        RecordingChargeAI::commands.clear();
        // Gives the charge the recording AI, so a detonation shows up as a stored command and the
        // charge stays on the stage to be inspected. The ENVIRONMENT group is there to be
        // replaced: a placed charge is expected in PLAYER_FRIENDS.
        WriteType(C4Ability::kChargeFile,
                  "name=\"C4\" renderer=\"Default\" ai=\"TestCharge\" friend_group=\"ENVIRONMENT\" hit_points=\"50\"",
                  "explosion_damage=\"150\" explosion_range=\"120\"");
        // Puts the listening point where the hero stands, so distance is no reason for a sound to
        // go missing from the record.
        hero->GetWorldPosition(stage->sound_listener);
        saved_ = g_mirefallow_listener;
        // Installed last, so whatever the base set-up plays is not recorded.
        g_mirefallow_listener = &sounds;
    }
    void TearDown() override {
        // Must come before the base teardown and the end of the fixture: the global points at a
        // member of this object and would dangle once it is destroyed.
        g_mirefallow_listener = saved_;
        AbilityWorld::TearDown();
    }
    // A C4 press, `held` seconds of 1/60 s steps, the release, then a second to pass the cooldown.
    void C4Gesture(float held) {
        int32_t slot = Controller().ActivateAbility("C4");
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_NE(slot, 0);
        Controller().CanActivate(slot);
        // The 1e-4 keeps rounding in t from adding a step: 0.1 s gives 6 steps, 0.2 s gives 12 and
        // 0.5 s gives 30.
        for (float t = 0.0f; t + 1e-4f < held; t += 1.0f / 60.0f) Controller().Update(1.0f / 60.0f);
        Controller().ActivateInDirection(slot);
        Controller().Update(1.0f);
    }
    void Place(int n) {
        for (int i = 0; i < n; ++i) {
            // Each tap pays one charge, so one is granted per round. After Place(n) with n above 0
            // none is left, and a test that needs some must set the number again.
            player.special_uses_left = 1;
            C4Gesture(0.1f);
        }
    }
    LogicExplosiveState* ChargeState(Actor* charge) { return ActorAIState::AsLogicExplosiveState(charge->aiState); }
    SoundRecorder sounds;
    MirefallowListener* saved_ = nullptr;
};

TEST_F(PlacedAbilitiesTest, AMineSparesTheHeroesBelongsToTheHeroAndCarriesItsExplosiveModifiers) {
    ASSERT_NE(AbilityData::Sound("sfx/set-mine"), nullptr);
    State(hero)->attributeFactors.abilityPower = 1.5f;
    // An angle other than zero, so the check below shows that the mine takes the hero's facing and
    // not a default.
    hero->transform.node.SetAngle(0.8f);
    int32_t slot = Controller().ActivateAbility("MINES");
    EXPECT_EQ(Controller().CanActivate(slot), 1);
    // Looked up before the release: the press alone puts the mine on the stage and takes the
    // charge.
    std::vector<Actor*> mines = ActorsOfType("actors/ability-mine.xml");
    ASSERT_EQ(mines.size(), 1u);
    Actor* mine = mines[0];
    EXPECT_EQ(mine->parameters.friend_group.group, FriendGroup::Get("PLAYER_FRIENDS"));
    EXPECT_EQ(mine->ownerHandle.Get(), hero);
    EXPECT_FLOAT_EQ(mine->transform.node.GetAngle(), 0.8f);
    EXPECT_EQ(sounds.Count("sfx/set-mine"), 1);
    // 1.5 x 100 x (1 + the hero's explosives increase, none at level 0).
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(mine)->explosion_damage, 150.0f);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
    // The release is still accepted although the mine already lies there, unlike a C4 release
    // after its detonation, which answers 0.
    EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
}

TEST_F(PlacedAbilitiesTest, AFailedCreationCostsTheMinesChargeButNotTheCompanions) {
    namespace fs = std::filesystem;
    // The mine pays whether or not its actor appears, so the press answers 1 and 3 charges become
    // 2. A companion pays only for an actor that was made, so the press answers 0 and all 3
    // remain.
    const struct {
        const char* id;
        const char* file;
        int pressAnswer;
        int chargesLeft;
    } cases[] = {{"MINES", "actors/ability-mine.xml", 1, 2},
                 {"COMPANION_DRONE", "actors/companion-drone.xml", 0, 3},
                 {"MECHANICAL_SPIDER", "actors/companion-spider.xml", 0, 3},
                 {"TURRET_MACHINE_GUN", "actors/companion-turret.xml", 0, 3}};
    for (const auto& c : cases) {
        // With its file gone the type cannot be loaded, which is what makes the creation fail.
        fs::remove(root + "/" + c.file);
        player.special_uses_left = 3;
        int before = stage->GetNumberOfActors();
        int32_t slot = Controller().ActivateAbility(c.id);
        ASSERT_NE(slot, 0) << c.id;
        EXPECT_EQ(Controller().CanActivate(slot), c.pressAnswer) << c.id;
        Controller().ActivateInDirection(slot);
        // Ten seconds let anything still running finish, so a late actor or a late charge would
        // show in the checks below.
        Controller().Update(10.0f);
        EXPECT_EQ(stage->GetNumberOfActors(), before) << c.id;
        EXPECT_EQ(player.GetSpecialUsesLeft(), c.chargesLeft) << c.id;
    }
}

TEST_F(PlacedAbilitiesTest, CompanionsKeepTheirTypesGroupAndBelongToTheHero) {
    const struct {
        const char* id;
        const char* file;
        float angle;  // the drone takes the body's facing, the others the aim
    } cases[] = {{"COMPANION_DRONE", "actors/companion-drone.xml", 0.4f},
                 {"MECHANICAL_SPIDER", "actors/companion-spider.xml", 1.2f},
                 {"TURRET_MACHINE_GUN", "actors/companion-turret.xml", 1.2f}};
    hero->transform.node.SetAngle(0.4f);
    // Body and aim point different ways, so the angle of each companion tells which of the two it
    // was given.
    hero->targetAngle = 1.2f;
    for (const auto& c : cases) {
        // CIVILIANS is neither the hero's group nor the one a mine is moved to, so finding it
        // again proves that the ability left the type's group alone.
        WriteType(c.file, "name=\"Companion\" renderer=\"Default\" ai=\"TestProp\" friend_group=\"CIVILIANS\"", "");
        player.special_uses_left = 1;
        int32_t slot = Controller().ActivateAbility(c.id);
        EXPECT_EQ(Controller().CanActivate(slot), 1) << c.id;
        std::vector<Actor*> made = ActorsOfType(c.file);
        ASSERT_EQ(made.size(), 1u) << c.id;
        EXPECT_EQ(made[0]->parameters.friend_group.group, FriendGroup::Get("CIVILIANS")) << c.id;
        EXPECT_EQ(made[0]->ownerHandle.Get(), hero) << c.id;
        EXPECT_NEAR(made[0]->transform.node.GetAngle(), c.angle, 1e-5f) << c.id;
        EXPECT_EQ(player.GetSpecialUsesLeft(), 0) << c.id;
        Controller().ActivateInDirection(slot);
        Controller().Update(10.0f);
    }
    // Built directly instead of through the controller, to read the sound that Init resolves.
    SpawnActorAbility spider("MECHANICAL_SPIDER", "actors/companion-spider.xml");
    spider.Init(hero, &Controller());
    EXPECT_EQ(spider.spawnSound, AbilityData::Sound("sfx/companion_spawned"));
    // Needed beside the comparison above, which would also hold if both pointers were null.
    EXPECT_NE(spider.spawnSound, nullptr);
}

TEST_F(PlacedAbilitiesTest, AC4TapPlacesOneChargeAndAHoldDetonatesWhileHeldForNothing) {
    C4Gesture(0.2f);
    std::vector<Actor*> charges = ActorsOfType(C4Ability::kChargeFile);
    ASSERT_EQ(charges.size(), 1u);
    Actor* charge = charges[0];
    EXPECT_STREQ(ChargeState(charge)->statusText.Get(), "");
    EXPECT_EQ(charge->parameters.friend_group.group, FriendGroup::Get("PLAYER_FRIENDS"));
    EXPECT_EQ(charge->ownerHandle.Get(), hero);
    ASSERT_EQ(Controller().placedCharges.Count(), 1);
    EXPECT_EQ(Controller().placedCharges[0].Get(), charge);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
    EXPECT_EQ(sounds.Count("sfx/set-mine"), 1);
    EXPECT_EQ(Controller().GetActiveCount(), 0);

    // A 0.36 s hold: the detonation comes in the step that passes 0.35 s, before the release.
    int32_t slot = Controller().ActivateAbility("C4");
    Controller().CanActivate(slot);
    C4Ability* c4 = dynamic_cast<C4Ability*>(Controller().Find(slot));
    ASSERT_NE(c4, nullptr);
    int steps = 0;
    // Ends at the first recorded command, so steps includes the step in which it arrived. The cap
    // of 100 stops the loop if no command comes.
    while (RecordingChargeAI::commands.empty() && steps < 100) {
        Controller().Update(0.01f);
        ++steps;
    }
    EXPECT_EQ(steps, 36);
    ASSERT_EQ(RecordingChargeAI::commands.size(), 1u);
    EXPECT_EQ(RecordingChargeAI::commands[0].name, "hack");
    EXPECT_EQ(sounds.Count("sfx/triggerc4"), 1);
    // The detonation finished the instance: the release finds nothing to do.
    EXPECT_EQ(Controller().GetActiveCount(), 0);
    EXPECT_EQ(Controller().ActivateInDirection(slot), 0);
    Controller().Update(0.01f);
    // The old charge is still on the stage because its AI only records the hack; a second one
    // would have come from the release.
    EXPECT_EQ(ActorsOfType(C4Ability::kChargeFile).size(), 1u);  // the release placed nothing
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
    EXPECT_EQ(Controller().placedCharges.Count(), 0);
    EXPECT_EQ(Controller().GetActiveCount(), 0);
}

TEST_F(PlacedAbilitiesTest, DetonationGivesRollingCountdownsAndEmptiesTheList) {
    // The rows are: all charges alive, the middle one gone, none placed, and the only one gone. In
    // the last two the hold still plays its trigger sound but no charge gets a command.
    const struct {
        int placed;
        int destroyedBefore;  // index of a charge destroyed before the hold, or -1
        int hacks;
    } cases[] = {{3, -1, 3}, {3, 1, 2}, {0, -1, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        RecordingChargeAI::commands.clear();
        sounds.played.clear();
        Place(c.placed);
        ASSERT_EQ(Controller().placedCharges.Count(), c.placed);
        std::vector<Actor*> charges;
        // Copied before the hold, because the detonation empties the controller's list.
        for (int i = 0; i < c.placed; ++i) charges.push_back(Controller().placedCharges[i].Get());
        // The actor goes but its entry keeps its place in the list, so the indices of the others
        // do not shift.
        if (c.destroyedBefore >= 0) stage->DeleteStageObject(charges[c.destroyedBefore]);
        player.special_uses_left = 1;
        C4Gesture(0.5f);
        EXPECT_EQ(sounds.Count("sfx/triggerc4"), 1) << c.placed;
        // An ASSERT, since the loop below indexes commands and would run past the end if there
        // were too few.
        ASSERT_EQ((int)RecordingChargeAI::commands.size(), c.hacks) << c.placed;
        for (const auto& command : RecordingChargeAI::commands) EXPECT_EQ(command.name, "hack");
        // The last placed is set off first.
        for (int x = c.placed - 1, k = 0; x >= 0; --x) {
            if (x == c.destroyedBefore) continue;
            EXPECT_EQ(RecordingChargeAI::commands[k++].charge, charges[x]);
            LogicExplosiveState* s = ChargeState(charges[x]);
            // The delay follows the index in the list, not the number of survivors: with three
            // placed and the middle one gone, index 2 gets 0.2 s and index 0 gets 0.1 s, and the
            // 0.15 s between them stays unused.
            EXPECT_FLOAT_EQ(s->countdown, 0.1f + 0.05f * x) << x;
            EXPECT_FLOAT_EQ(s->armingDelay, 0.15f) << x;
            EXPECT_EQ(s->ringVisible, 1) << x;
            EXPECT_EQ(s->selfDestruct, 1) << x;
        }
        EXPECT_EQ(Controller().placedCharges.Count(), 0) << c.placed;
        EXPECT_EQ(player.GetSpecialUsesLeft(), 1) << c.placed;  // detonating costs nothing
        // The recording AI leaves the charges alive, so they are removed here to keep them out of
        // the next case.
        for (Actor* a : ActorsOfType(C4Ability::kChargeFile)) stage->DeleteStageObject(a);
    }
}

TEST_F(PlacedAbilitiesTest, WithoutChargesAHoldStillDetonatesButATapPlacesNothing) {
    Place(2);
    player.special_uses_left = 0;
    // A tap: the indicator blinks, nothing placed.
    player.ability_blink_time = 0.0f;
    C4Gesture(0.1f);
    EXPECT_EQ(Controller().placedCharges.Count(), 2);
    EXPECT_FLOAT_EQ(player.ability_blink_time, 0.25f);
    // A second press while the first is held is refused.
    int32_t first = Controller().ActivateAbility("C4");
    ASSERT_NE(first, 0);
    Controller().CanActivate(first);
    Controller().Update(0.25f);  // past the cooldown, short of the detonation
    EXPECT_TRUE(RecordingChargeAI::commands.empty());
    // The counter is static and may already hold refusals from before, so only the difference is
    // checked.
    int refusals = AbilityController::GetNoEnergyRefusals();
    EXPECT_EQ(Controller().ActivateAbility("C4"), 0);
    EXPECT_EQ(AbilityController::GetNoEnergyRefusals(), refusals + 1);
    // Another 0.5 s on top of the 0.25 s already held takes the first press well past the 0.35 s
    // mark.
    for (int i = 0; i < 30; ++i) Controller().Update(1.0f / 60.0f);
    EXPECT_EQ(RecordingChargeAI::commands.size(), 2u);
    EXPECT_EQ(Controller().placedCharges.Count(), 0);
    Controller().ActivateInDirection(first);
}

TEST_F(PlacedAbilitiesTest, ThePlacedChargesOutliveStopAllAndTheHeroAndGoOffSilentlyWithoutIt) {
    Place(2);
    // Stopping the abilities must not clear the charges: the list belongs to the controller, not
    // to a running C4 instance.
    Controller().StopAll(true);
    EXPECT_EQ(Controller().placedCharges.Count(), 2);
    // The hero dies mid-hold: the hold still sets the charges off, with no trigger sound.
    player.special_uses_left = 1;
    int32_t slot = Controller().ActivateAbility("C4");
    Controller().CanActivate(slot);
    Controller().Update(0.1f);
    // From here on hero points to a deleted actor and must not be used. The hold is 0.1 s old, so
    // the detonation is still to come.
    stage->DeleteStageObject(hero);
    sounds.played.clear();
    for (int i = 0; i < 30; ++i) Controller().Update(1.0f / 60.0f);
    EXPECT_EQ(RecordingChargeAI::commands.size(), 2u);
    EXPECT_EQ(sounds.Count("sfx/triggerc4"), 0);
    EXPECT_EQ(Controller().placedCharges.Count(), 0);
    // The release arrives with no hero left and must still end with no active ability.
    Controller().ActivateInDirection(slot);
    Controller().Update(0.1f);
    EXPECT_EQ(Controller().GetActiveCount(), 0);
}

TEST_F(PlacedAbilitiesTest, AChargeWithoutALogicExplosiveStateIsPlacedUnlabelledWithOneReport) {
    WriteType("actors/ability-c4.xml",
              "name=\"C4\" renderer=\"Default\" ai=\"TestEnemy\" friend_group=\"ENVIRONMENT\" hit_points=\"50\"", "");
    // Opened before the first placement, so the single report expected below covers both charges
    // and the hold.
    LogCapture log;
    Place(2);
    ASSERT_EQ(Controller().placedCharges.Count(), 2);
    player.special_uses_left = 1;
    C4Gesture(0.5f);
    EXPECT_EQ(Controller().placedCharges.Count(), 0);
    int hacks = 0;
    // Adds 1 for each match; this AI records a command as name=value. Both charges are still sent
    // the hack, though they lack the state that holds a countdown.
    for (const std::string& command : abilitytest::RecordingEnemyAI::commands) hacks += command == "hack=0";
    EXPECT_EQ(hacks, 2);
    EXPECT_EQ(log.Count("is not a logic explosive"), 1) << log.All();
}

// With the game's own "LogicExplosive": the hold arms every placed charge, and each dies (its death
// explosion) 0.15 s after the trigger, all in the same step, whatever its rolling countdown said. The
// charges step after the hero, as charges placed after him do: the trigger's own step burns no fuse.
TEST_F(PlacedAbilitiesTest, PlacedChargesOfTheRealLogicExplosiveDie015SecondsAfterTheTrigger) {
    ASSERT_NE(ActorAI::FindByName("LogicExplosive"), nullptr);
    WriteType(C4Ability::kChargeFile,
              "name=\"C4\" renderer=\"Default\" ai=\"LogicExplosive\" friend_group=\"PLAYER_FRIENDS\" "
              "hit_points=\"50\"",
              "explosion_damage=\"150\" explosion_range=\"120\"");
    Place(3);
    std::vector<Actor*> charges = ActorsOfType(C4Ability::kChargeFile);
    ASSERT_EQ(charges.size(), 3u);
    // Handles and not pointers, because a charge may be removed once it dies; a handle that no
    // longer finds its actor then counts as dead.
    std::vector<ActorHandle> handles(charges.begin(), charges.end());
    const float dt = 0.01f;
    // The stage's own steps: the hero (his abilities) first, then the charges placed after him.
    hero->awake = true;
    auto step = [&](bool) { stage->Step(dt); };
    auto dead = [&] {
        int n = 0;
        for (ActorHandle& h : handles) n += !h.Get() || h.Get()->lifeState == 2;
        return n;
    };
    // Placed and idle, they wait.
    for (int i = 0; i < 100; ++i) step(false);
    EXPECT_EQ(dead(), 0);

    int32_t slot = Controller().ActivateAbility("C4");
    Controller().CanActivate(slot);
    int held = 0;
    // The list empties in the step that triggers, so this loop ends right there and the count in
    // after starts with the following step.
    while (Controller().placedCharges.Count() > 0 && held < 100) {
        step(true);
        ++held;
    }
    ASSERT_EQ(Controller().placedCharges.Count(), 0);
    int after = 0;
    // Stops at the first death. If the rolling countdowns of 0.1, 0.15 and 0.2 s decided, only one
    // charge would be dead at this point, not three.
    while (dead() == 0 && after < 100) {
        step(false);
        ++after;
    }
    EXPECT_EQ(dead(), 3);  // all in one step
    EXPECT_EQ(after, 15);  // 0.15 s of 0.01 s steps after the trigger's step
    for (ActorHandle& h : handles) {
        LogicExplosiveState* s = h.Get() ? ChargeState(h.Get()) : nullptr;
        if (s) {
            EXPECT_EQ(s->armed, 0);
        }
    }
    // Lets go of the button, which has been held since the press, so the gesture is finished
    // before the teardown.
    Controller().ActivateInDirection(slot);
    Controller().Update(1.0f);
}

TEST_F(PlacedAbilitiesTest, FiveHundredChargesGoOffInOneHoldAndAThousandPressesAFrameLeaveNothing) {
    ActorType* type = ActorType::Get(C4Ability::kChargeFile, 1);
    for (int i = 0; i < 500; ++i) {
        // A grid of 25 columns and 20 rows, 30 units apart: charge 0 lies at (100, 100) and charge
        // 499 at (820, 670).
        float at[3] = {100.0f + (float)(i % 25) * 30.0f, 100.0f + (float)(i / 25) * 30.0f, 0.0f};
        Actor* charge = stage->CreateActor(type, at, 1, 0.0f);
        ASSERT_NE(charge, nullptr);
        // Owner and list entry are set by hand, as a tap would leave them, which avoids 500 taps
        // with their cooldowns.
        charge->ownerHandle.Set(hero);
        Controller().placedCharges.Add(ActorHandle(charge));
    }
    player.special_uses_left = 0;
    C4Gesture(0.5f);
    EXPECT_EQ(RecordingChargeAI::commands.size(), 500u);
    EXPECT_EQ(Controller().placedCharges.Count(), 0);
    // A thousand presses and releases in one frame of every placing and held id.
    for (const char* id : {"C4", "MINES", "PLASMA_GUN", "MICRO_MISSILES", "PLASMA_BURST", "LASER_PULSE"}) {
        // A cooldown of 0 keeps the cooldown from turning presses away, so the three charges are
        // what limits them.
        UseCatalogue(std::string("<node id=\"") + id + "\" cooldown=\"0\" max_level=\"1\"/>");
        player.special_uses_left = 3;
        for (int i = 0; i < 1000; ++i) {
            // Once the charges are spent a press may give slot 0, and the next two calls run with
            // it all the same, so they have to cope with a slot that holds no ability.
            int32_t slot = Controller().ActivateAbility(id);
            Controller().CanActivate(slot);
            Controller().ActivateInDirection(slot);
        }
        Controller().Update(1.0f / 60.0f);
        EXPECT_EQ(player.GetSpecialUsesLeft(), 0) << id;
        // At most three, one for each charge paid; ids that place no C4 add nothing to this list.
        EXPECT_LE(Controller().placedCharges.Count(), 3) << id;
        Controller().StopAll(true);
        // Cleared separately because StopAll leaves placed charges in the list, and they would
        // count towards the next id.
        Controller().placedCharges.Clear();
    }
}

}  // namespace
