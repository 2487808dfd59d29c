#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/PlayerRulesDouble.h"
#include "PlayerControllerTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CollectibleState.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "player/ActorAIAutoPlayer.h"
#include "player/PlayerLoadout.h"
#include "player/PlayerRules.h"
#include "stage/KeyValueStore.h"

using playertest::HeroWorld;

namespace {

// A device or hostage that records who used it.
class UsedAI : public ActorAI {
public:
    UsedAI() : ActorAI("TestUsed") {}
    void CreateState(Actor* actor) override { actor->aiState = new CindervaleAIState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
    void OnUsedByActor(Actor* actor, Actor*) override { used.push_back(actor); }
    std::vector<Actor*> used;
};

// A pick-up with the collectible state its behaviour gives it.
class PickupAI : public ActorAI {
public:
    PickupAI() : ActorAI("TestPickup") {}
    void CreateState(Actor* actor) override { actor->aiState = new CollectibleState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
};

template <class T>
T* Prototype(const char* name) {
    ActorAI* ai = ActorAI::FindByName(name);
    if (!ai) {
        ai = new T();
        ActorAI::Register(ai);
    }
    return static_cast<T*>(ai);
}

ActorHandleList g_rescue, g_hack, g_collect;
ActorHandleList* Targets(int list) {
    typedef MissionLogic::AutoPlayerMissionView V;
    static ActorHandleList none;
    if (list == V::RESCUE) return &g_rescue;
    if (list == V::HACK) return &g_hack;
    return list == V::COLLECT ? &g_collect : &none;
}
bool NoMedal() { return false; }
int32_t Clock() { return 1000; }
nArray<StageObject*>* NoExits() {
    static nArray<StageObject*> none;
    return &none;
}
StageObject* NoEntry() { return nullptr; }
const char* NoAbility() { return ""; }
const char* NoStep() { return nullptr; }
// Rules that answer a loadout with charges of the ability.
class LoadoutRules : public PlayerRules {
public:
    const PlayerLoadout* GetPlayerLoadout() override { return &loadout; }
    float GetBaseMaxHealth() override { return 100.0f; }
    void SetCurrentAbility(const char*, vq_bitmap_t*) override {}
    int32_t GetWeaponUpgradeLevel(const char*) override { return 0; }
    int32_t GetWeaponMaxUpgradeLevel(const char*) override { return 0; }
    const char* GetProfileValue(const char*, const char*, const char*) override { return nullptr; }
    bool IsDeparting(float*) override { return false; }
    void ReloadExperienceCurve() override {}
    int32_t GetLevelForExperience(float) override { return 1; }
    float GetExperienceForLevel(int32_t) override { return 0.0f; }
    PlayerLoadout loadout;
};

const MissionLogic::AutoPlayerMissionView kView = {Targets, NoMedal, Clock, NoExits, NoEntry, NoAbility, NoStep};

class AutoPlayerTest : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        ActorAIAutoPlayer::RegisterPrototype();
        Prototype<UsedAI>("TestUsed")->used.clear();
        Prototype<PickupAI>("TestPickup");
        MissionLogic::SetAutoPlayerMissionView(&kView);
        g_rescue.Clear();
        WriteType("actors/test-auto.xml",
                  "name=\"Auto\" renderer=\"Default\" ai=\"AutoPlayer\" hit_points=\"100\" friend_group=\"PLAYERS\"",
                  "reaction_time=\"0.2\" wander_radius=\"600\"");
        hero = Spawn("actors/test-auto.xml", 300, 300);
        ASSERT_NE(hero, nullptr);
        player.actor.Set(hero);
        state = ActorAIAutoPlayer::StateOf(hero);
        ASSERT_NE(state, nullptr);
        state->player = &player;
    }
    void TearDown() override {
        MissionLogic::SetAutoPlayerMissionView(nullptr);
        g_rescue.Clear();
        g_hack.Clear();
        g_collect.Clear();
        HeroWorld::TearDown();
    }
    Actor* Thing(const std::string& name, const std::string& parameters, const std::string& custom, float x, float y) {
        WriteType("actors/" + name + ".xml", "name=\"" + name + "\" renderer=\"Default\" " + parameters, custom);
        return Spawn("actors/" + name + ".xml", x, y);
    }
    // Plans on a walking grid of the stage as it stands, with the limits of a test run.
    void PlanOnGrid() {
        delete stage->pathfinder;
        stage->pathfinder = new Pathfinding::Pathfinder();
        stage->pathfinder->Build(stage);
        state->searchPathLength = 150.0f;
        state->searchRadius = 50.0f;
        ActorAIAutoPlayer::Plan(hero);
    }
    Actor* hero = nullptr;
    AutoPlayerState* state = nullptr;
};

// The hacking flag holds the hero only while the device it hacks lives, is its target and the
// hacking runs at most 30 s (it cleared only on "hacking_finished" before: a device destroyed,
// cancelled or left kept the hero standing for good).
TEST_F(AutoPlayerTest, TheHackingFlagClearsWhenTheDeviceIsGoneDeadOrNotHackedByIt) {
    enum Change { NOTHING, KILLED, OTHER_TARGET, LONG_TIME, REMOVED };
    struct Case {
        const char* name;
        Change change;
        bool holds;
        bool givenUp;  // listed as done: only a hacking past its limit (a fight interrupted others)
    } cases[] = {{"hacking goes on", NOTHING, true, false},
                 {"device dead", KILLED, false, false},
                 {"another target", OTHER_TARGET, false, false},
                 {"past 30 s", LONG_TIME, false, true},
                 {"device removed", REMOVED, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        Actor* device = Thing("terminal" + std::to_string(n), "ai=\"TestUsed\" hit_points=\"10\"",
                              "interaction_type=\"terminal\"", 340.0f, 300.0f + 40.0f * (float)n);
        Actor* other = Thing("other" + std::to_string(n), "ai=\"TestUsed\" hit_points=\"10\"", "", 200.0f, 200.0f);
        ++n;
        ASSERT_NE(device, nullptr);
        hero->targetHandle.Set(device);
        state->hacking = true;
        state->hackingDevice.Set(device);
        state->hackingTime = 0.0f;
        float dt = 0.1f;
        if (c.change == KILLED) device->hitPoints = 0.0f;
        if (c.change == OTHER_TARGET) hero->targetHandle.Set(other);
        if (c.change == LONG_TIME) dt = 30.5f;
        if (c.change == REMOVED) {
            stage->DeleteStageObject(device);
        }
        EXPECT_EQ(ActorAIAutoPlayer::HackingGoesOn(hero, state, dt), c.holds) << c.name;
        EXPECT_EQ(state->hacking, c.holds) << c.name;
        EXPECT_EQ(state->hackedDevices.Count() > 0, c.givenUp) << c.name;
        state->hackedDevices.Clear();
        state->hacking = false;
    }
}

TEST_F(AutoPlayerTest, HackingFinishedListsTheDeviceAndClearsTheFlagAndTarget) {
    Actor* device = Thing("terminal", "ai=\"TestUsed\" hit_points=\"10\"", "interaction_type=\"terminal\"", 340, 300);
    hero->targetHandle.Set(device);
    state->hacking = true;
    hero->parameters.ai->OnCommand(hero, "hacking_finished", "57");
    EXPECT_FALSE(state->hacking);
    ASSERT_EQ(state->hackedDevices.Count(), 1);
    EXPECT_EQ(state->hackedDevices[0], 57);
    EXPECT_EQ(hero->targetHandle.Get(), nullptr);
}

TEST_F(AutoPlayerTest, AHostageWithin120UnitsIsRescuedOnce) {
    struct Case {
        float distance;
        bool rescued;
    } cases[] = {{119.0f, true}, {121.0f, false}};
    for (const Case& c : cases) {
        Prototype<UsedAI>("TestUsed")->used.clear();
        g_rescue.Clear();
        state->rescuedHostages.Clear();
        Actor* hostage = Thing("hostage", "ai=\"TestUsed\" hit_points=\"10\"", "", 300.0f + c.distance, 300.0f);
        g_rescue.Add(ActorHandle(hostage));
        ActorAIAutoPlayer::RescueNearestHostage(hero, state);
        ActorAIAutoPlayer::RescueNearestHostage(hero, state);
        EXPECT_EQ(Prototype<UsedAI>("TestUsed")->used.size(), c.rescued ? 1u : 0u) << c.distance;
        stage->DeleteStageObject(hostage);
    }
}

// The measuring run's hero (AUTO_TESTING_HUMAN_PARITY) rescues from a player's use reach, 1.75
// cells, where the regression run's rescues from 120 units.
TEST_F(AutoPlayerTest, AtHumanParityAHostageIsRescuedFromAPlayersReach) {
    const float reach = 1.75f * (float)stage->cell_size;
    ASSERT_LT(reach + 5.0f, 120.0f);
    struct Case {
        bool parity;
        float distance;
        bool rescued;
    } cases[] = {{false, reach + 5.0f, true}, {true, reach - 1.0f, true}, {true, reach + 5.0f, false}};
    AIPlayerManager::SetEnabled(true);
    for (const Case& c : cases) {
        VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, c.parity ? "AUTO_TESTING_HUMAN_PARITY" : nullptr);
        Prototype<UsedAI>("TestUsed")->used.clear();
        g_rescue.Clear();
        state->rescuedHostages.Clear();
        Actor* hostage = Thing("hostage", "ai=\"TestUsed\" hit_points=\"10\"", "", 300.0f + c.distance, 300.0f);
        g_rescue.Add(ActorHandle(hostage));
        ActorAIAutoPlayer::RescueNearestHostage(hero, state);
        EXPECT_EQ(Prototype<UsedAI>("TestUsed")->used.size(), c.rescued ? 1u : 0u)
            << (c.parity ? "parity " : "regression ") << c.distance;
        stage->DeleteStageObject(hostage);
    }
    AIPlayerManager::SetEnabled(false);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
}

// A medikit heals the measuring run's hero as a player's pick-up does, and stays while it is at full
// health.
TEST_F(AutoPlayerTest, AtHumanParityAMedikitHealsAndWaitsForNeed) {
    AIPlayerManager::SetEnabled(true);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "AUTO_TESTING_HUMAN_PARITY");
    Actor* kit = Thing("kit", "ai=\"TestPickup\" hit_points=\"1\" additional_flags=\"COLLECTIBLE\"",
                       "collectible_type=\"healing\" collectible_value=\"0.25\"", 310.0f, 300.0f);
    ASSERT_NE(kit, nullptr);
    ActorAIAutoPlayer::CollectPickups(hero, state);
    ActorHandle held(kit);
    EXPECT_TRUE(held.Get() && kit->lifeState != 2) << "full health: the kit stays";
    hero->hitPoints = 0.5f * hero->parameters.hit_points;
    ActorAIAutoPlayer::CollectPickups(hero, state);
    EXPECT_NEAR(hero->hitPoints, 0.75f * hero->parameters.hit_points, 1.0f);
    AIPlayerManager::SetEnabled(false);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
}

// The planner walks to the last listed hostage it has not rescued: one it rescued runs to the exit
// by itself (walking to it, the hero stood in its doorway and both waited there for good).
TEST_F(AutoPlayerTest, ThePlannerPassesOverHostagesItRescued) {
    Actor* first = Thing("hostage-a", "ai=\"TestUsed\" hit_points=\"10\"", "", 600, 300);
    Actor* last = Thing("hostage-b", "ai=\"TestUsed\" hit_points=\"10\"", "", 300, 600);
    g_rescue.Add(ActorHandle(first));
    g_rescue.Add(ActorHandle(last));
    struct Case {
        bool lastRescued;
        float x, y;
    } cases[] = {{false, 300, 600}, {true, 600, 300}};
    for (const Case& c : cases) {
        state->rescuedHostages.Clear();
        if (c.lastRescued) state->rescuedHostages.Add(last->reference_number);
        PlanOnGrid();
        EXPECT_STREQ(state->objectiveLabel.Get(), "Hostages") << c.lastRescued;
        ASSERT_FALSE(state->path.IsEmpty()) << c.lastRescued;
        // The route is kept from its end: its first point is the goal.
        EXPECT_LT(std::hypot(state->path[0].x - c.x, state->path[0].y - c.y), 60.0f) << c.lastRescued;
    }
}

// A pick-up between ro + 2.5 rs and ro + 5 rs is drawn to the hero but not taken; closer, it is.
TEST_F(AutoPlayerTest, APickupIsTargetedFromFiveRadiiAndTakenWithinTwoAndAHalf) {
    const float rs = ActorRadius2D(hero);
    struct Case {
        float radii;
        bool targeted, taken;
    } cases[] = {{4.0f, true, false}, {2.0f, true, true}, {6.0f, false, false}};
    for (const Case& c : cases) {
        game.credits.clear();
        Actor* coin = Thing("coin", "ai=\"TestPickup\" hit_points=\"1\" additional_flags=\"COLLECTIBLE\"",
                            "collectible_type=\"credits\" collectible_value=\"5\"", 300.0f, 300.0f);
        ASSERT_NE(coin, nullptr);
        const float ro = ActorRadius2D(coin);
        float at[3] = {300.0f + ro + c.radii * rs, 300.0f, 0.0f};
        stage->SetObjectTransform(coin, at, 0.0f, coin->transform.node.scale);
        ActorAIAutoPlayer::CollectPickups(hero, state);
        EXPECT_EQ(coin->targetHandle.Get() == hero, c.targeted) << c.radii;
        EXPECT_EQ(!game.credits.empty(), c.taken) << c.radii;
        stage->DeleteStageObject(coin);
    }
}

TEST_F(AutoPlayerTest, ARiotShieldIsNeverTakenAsATarget) {
    Actor* shield = Thing("riot",
                          "ai=\"TestUsed\" hit_points=\"50\" friend_group=\"ENEMIES\" "
                          "additional_flags=\"FRIEND_OR_FOE,SOLID\"",
                          "has_riot_shield=\"1\"", 360, 300);
    ASSERT_NE(shield, nullptr);
    hero->parameters.aggro_radius = 500.0f;
    state->targetSearchTimer = 10.0f;
    EXPECT_FALSE(ActorAIAutoPlayer::AcquireTarget(hero, 0.1f));
    hero->parameters.ai->OnBumpedBy(hero, shield, nullptr);
    EXPECT_EQ(hero->targetHandle.Get(), nullptr);
}

TEST_F(AutoPlayerTest, DoorsRaiseTheKeysNeededOfTheirColour) {
    struct Case {
        const char* colour;
        int keys;
        int expect[3];  // red, yellow, blue
    } cases[] = {{"blue", 3, {1, 1, 3}}, {"green", 4, {1, 1, 1}}, {"red", 2, {2, 1, 1}}};
    int n = 0;
    for (const Case& c : cases) {
        Actor* door = Thing("door" + std::to_string(n++), "ai=\"TestUsed\" hit_points=\"10\" additional_flags=\"DOOR\"",
                            std::string("color=\"") + c.colour + "\"", 500, 500);
        ASSERT_NE(door, nullptr);
        ASSERT_NE(door->key_values, nullptr);
        door->key_values->SetInteger("num_keys", c.keys);
        hero->parameters.ai->OnGameStart(hero);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(state->keysNeeded[k], c.expect[k]) << c.colour << " " << k;
        stage->DeleteStageObject(door);
    }
}

// The hero fires on purpose only at a target in its field of vision (90 degrees); a field of 0 rad
// held every target outside it and the hero stood in enemy fire without aiming.
TEST_F(AutoPlayerTest, TheHeroHasAClearShotAtTargetsInsideItsFieldOfVision) {
    Actor* target = Thing("foe",
                          "ai=\"TestUsed\" hit_points=\"50\" friend_group=\"ENEMIES\" "
                          "additional_flags=\"FRIEND_OR_FOE,SOLID\"",
                          "", 500, 300);
    ASSERT_NE(target, nullptr);
    struct Case {
        const char* name;
        float facing;
        bool clear;
    } cases[] = {{"straight ahead", 0.0f, true}, {"30 degrees aside", 0.52f, true}, {"behind", 3.14f, false}};
    for (const Case& c : cases) {
        hero->transform.node.SetAngle(c.facing);
        hero->transform.node.UpdateWorldMatrix();
        EXPECT_EQ(ActorAIAutoPlayer::HasClearShot(hero, target), c.clear) << c.name;
    }
}

// The player record joins the hero after the game start: the hero's first step takes the
// record's ability and the loadout's charges (a training mission's lent ability had no charge, so
// its step never ended).
TEST_F(AutoPlayerTest, TheFirstStepTakesTheRecordsAbilityAndTheLoadoutsCharges) {
    LoadoutRules rules;
    rules.loadout.special_uses = 2;
    PlayerRulesAccess::Install(&rules);
    player.ability_id = "EMP_PULSE";
    player.special_uses_max = player.special_uses_left = 0;
    state->equippedAbility.Set("ROCKETS");
    ActorControls controls = {};
    hero->parameters.ai->Update(hero, &controls, 1.0f / 60.0f);
    PlayerRulesAccess::Install(PlayerRulesDouble::Get());
    EXPECT_STREQ(state->equippedAbility.Get(), "EMP_PULSE");
    EXPECT_EQ(player.special_uses_max, 2);
    EXPECT_EQ(player.special_uses_left, 2);
}

// The hero gives up after 120 s without an objective to reach; a fight starts that count again (a
// mission of holding out against waves has nothing to reach and was given up mid-fight).
TEST_F(AutoPlayerTest, AFightStartsTheTimeWithoutAnObjectiveAgain) {
    Actor* target = Thing("foe",
                          "ai=\"TestUsed\" hit_points=\"50\" friend_group=\"ENEMIES\" "
                          "additional_flags=\"FRIEND_OR_FOE,SOLID\"",
                          "", 500, 300);
    ASSERT_NE(target, nullptr);
    ActorAIAutoPlayer* ai = dynamic_cast<ActorAIAutoPlayer*>(hero->parameters.ai);
    ASSERT_NE(ai, nullptr);
    state->timeWithoutObjective = 119.0f;
    hero->targetHandle.Set(target);
    ai->attack_action.Begin(hero);
    EXPECT_EQ(state->timeWithoutObjective, 0.0f);
}

// With nothing else to reach the planner walks to the nearest enemy the hero may fight (a mission
// of killing a number of enemies names none as a target: the hero wandered and gave up).
TEST_F(AutoPlayerTest, WithNothingElseToReachTheHeroWalksToTheNearestEnemy) {
    struct Case {
        const char* name;
        const char* custom;
        bool hunted;
    } cases[] = {{"an enemy", "", true}, {"a riot shield", "has_riot_shield=\"1\"", false}};
    int n = 0;
    for (const Case& c : cases) {
        Actor* foe = Thing("far-foe" + std::to_string(n++),
                           "ai=\"TestUsed\" hit_points=\"50\" friend_group=\"ENEMIES\" "
                           "additional_flags=\"FRIEND_OR_FOE,SOLID\"",
                           c.custom, 700, 500);
        ASSERT_NE(foe, nullptr);
        PlanOnGrid();
        EXPECT_EQ(state->hasObjective, c.hunted) << c.name;
        EXPECT_STREQ(state->objectiveLabel.Get(), c.hunted ? "Enemy" : "") << c.name;
        ASSERT_EQ(state->path.IsEmpty(), false) << c.name;
        if (c.hunted) {
            // The route is kept from its end: its first point is the goal.
            EXPECT_LT(std::hypot(state->path[0].x - 700.0f, state->path[0].y - 500.0f), 60.0f) << c.name;
        }
        stage->DeleteStageObject(foe);
    }
}

// Of several devices to hack the planner walks to the nearest (the hero passed one on its way to a
// farther one and never came back).
TEST_F(AutoPlayerTest, ThePlannerWalksToTheNearestDeviceToHack) {
    Actor* far = Thing("far-terminal", "ai=\"TestUsed\" hit_points=\"10\" additional_flags=\"SOLID\"",
                       "interaction_type=\"terminal\"", 180, 180);
    Actor* near = Thing("near-terminal", "ai=\"TestUsed\" hit_points=\"10\" additional_flags=\"SOLID\"",
                        "interaction_type=\"terminal\"", 360, 360);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    PlanOnGrid();
    EXPECT_STREQ(state->objectiveLabel.Get(), "Hacking device");
    ASSERT_FALSE(state->path.IsEmpty());
    // The route is kept from its end: its first point is the goal, beside the device.
    EXPECT_LT(std::hypot(state->path[0].x - 360.0f, state->path[0].y - 360.0f), 80.0f);
}

// The hero holds its fire and its strikes while a mission's target lies ahead within the range (its
// shots and strikes destroyed the servers it was to hack, and the mission could not be won).
TEST_F(AutoPlayerTest, TheHeroSparesMissionTargetsInItsLineOfFire) {
    struct Case {
        const char* name;
        float x, y;
        float range, width;
        bool hack;  // else a hostage
        bool spared;
    } cases[] = {{"a server ahead", 500, 300, 800, 25, true, true},
                 {"a hostage ahead", 500, 300, 800, 25, false, true},
                 {"a server beyond the range", 500, 300, 150, 25, true, false},
                 {"a server aside", 500, 420, 800, 25, true, false},
                 {"a server behind", 100, 300, 800, 25, true, false},
                 {"a server beside, out of a shot's way", 340, 380, 100, 25, true, false},
                 {"a server beside, in a strike's reach", 340, 380, 100, 100, true, true}};
    hero->transform.node.SetAngle(0.0f);
    hero->transform.node.UpdateWorldMatrix();
    int n = 0;
    for (const Case& c : cases) {
        Actor* target = Thing("aim" + std::to_string(n++), "ai=\"TestUsed\" hit_points=\"10\"", "", c.x, c.y);
        ASSERT_NE(target, nullptr);
        (c.hack ? g_hack : g_rescue).Add(ActorHandle(target));
        EXPECT_EQ(ActorAIAutoPlayer::MissionTargetInLineOfFire(hero, c.range, c.width), c.spared) << c.name;
        target->hitPoints = 0.0f;
        EXPECT_FALSE(ActorAIAutoPlayer::MissionTargetInLineOfFire(hero, c.range, c.width)) << c.name << ", dead";
        g_hack.Clear();
        g_rescue.Clear();
        stage->DeleteStageObject(target);
    }
}

// Every shot of a burst is looked along as it leaves, not only the trigger's pull: the hero turns
// between the shots, and a burst's third shot killed the hostage the hero was closing on (the
// mission was lost and the hero burst at full health).
TEST_F(AutoPlayerTest, EveryShotOfABurstSparesAHostageInItsWay) {
    Write("weapons/test-burst.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" projectile_range=\"400\" "
          "burst_size=\"3\" burst_delay=\"0.05\" shot_interval=\"0.5\" clip_size=\"30\" "
          "min_accuracy_spread=\"0\" moving_accuracy_spread=\"0\" max_accuracy_spread=\"0\" /></array></root>");
    struct Case {
        const char* name;
        float x, y;
        int shots;  // of the burst's three
    } cases[] = {{"a hostage where the hero turned to", 500, 300, 1},
                 {"a hostage beyond the shots' reach", 800, 300, 3},
                 {"a hostage aside", 500, 450, 3}};
    int n = 0;
    for (const Case& c : cases) {
        hero->SetWeapon(WeaponType::Get("weapons/test-burst.xml"));
        Weapon* weapon = hero->weapon;
        ASSERT_NE(weapon, nullptr);
        const float full = weapon->ammo;
        Actor* hostage = Thing("hostage" + std::to_string(n++), "ai=\"TestUsed\" hit_points=\"40\"", "", c.x, c.y);
        ASSERT_NE(hostage, nullptr);
        g_rescue.Add(ActorHandle(hostage));
        // The trigger is pulled facing north, away from the hostage: the burst's first shot leaves.
        hero->transform.node.SetAngle(-1.5707964f);
        hero->transform.node.UpdateWorldMatrix();
        weapon->Update(hero, true, false, 1.0f / 30.0f);
        EXPECT_EQ(weapon->ammo, full - 1.0f) << c.name;
        // The hero turns east before the burst's later shots.
        hero->transform.node.SetAngle(0.0f);
        hero->transform.node.UpdateWorldMatrix();
        for (int i = 0; i < 6; ++i) weapon->Update(hero, false, false, 1.0f / 30.0f);
        EXPECT_EQ(weapon->ammo, full - (float)c.shots) << c.name;
        g_rescue.Clear();
        stage->DeleteStageObject(hostage);
    }
}

// A mission's collect target in reach is used once, whatever its kind (the sample vault's story
// device was walked to and never used); anything else of no interaction is passed by.
TEST_F(AutoPlayerTest, ACollectTargetInReachIsUsedOnce) {
    struct Case {
        const char* name;
        float distance;
        bool listed;
        bool used;
    } cases[] = {{"a collect target near", 60.0f, true, true},
                 {"a collect target 90 units away", 90.0f, true, false},
                 {"a prop near", 60.0f, false, false}};
    ActorAIAutoPlayer* ai = dynamic_cast<ActorAIAutoPlayer*>(hero->parameters.ai);
    ASSERT_NE(ai, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        Actor* device = Thing("device" + std::to_string(n++), "ai=\"TestUsed\" hit_points=\"10\"",
                              "interaction_type=\"story_device\"", 300.0f + c.distance, 300.0f);
        ASSERT_NE(device, nullptr);
        if (c.listed) g_collect.Add(ActorHandle(device));
        for (int step = 0; step < 2; ++step) {
            ActorControls controls = {};
            AIActionResult result = {};
            hero->targetHandle.Clear();
            ai->wander_action.Update(hero, &controls, &result, 1.0f / 60.0f);
            const bool used = (controls.actionBits & ACTOR_ACTION_USE) && hero->targetHandle.Get() == device;
            EXPECT_EQ(used, c.used && step == 0) << c.name << " step " << step;
        }
        g_collect.Clear();
        state->hackedDevices.Clear();
        stage->DeleteStageObject(device);
    }
}

// A skip run leaves each level at the hero's age 0.5 + 5 r, r the actor's own random value in
// [0, 1); the combat state's random value (negative after the game start) left every level at the
// first step.
TEST_F(AutoPlayerTest, ASkipRunLeavesTheLevelAtTheAgeOfHalfASecondAndFiveTimesTheRandomValue) {
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "AUTO_TESTING_SKIP_LEVELS");
    hero->parameters.ai->OnGameStart(hero);
    struct Case {
        float r;
        float age;
        int exits;
    } cases[] = {{0.0f, 0.45f, 0}, {0.0f, 0.55f, 1}, {0.5f, 2.9f, 0},
                 {0.5f, 3.1f, 1},  {0.99f, 5.3f, 0}, {0.99f, 5.5f, 1}};
    for (const Case& c : cases) {
        game.exits = 0;
        hero->randomPhase = c.r;
        hero->clock = c.age;
        ActorControls controls = {};
        hero->parameters.ai->Update(hero, &controls, 1.0f / 60.0f);
        EXPECT_EQ(game.exits, c.exits) << "r " << c.r << " age " << c.age;
    }
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
}

}  // namespace
