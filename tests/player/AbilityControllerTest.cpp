// The ability controller: the factory, the shared cooldown, charges, the instances' lifecycle,
// the catalogue's definitions and bad catalogues, and the hero's ability button driving it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "AbilityTestSupport.h"
#include "actors/CombatServices.h"
#include "player/AbilityDefinition.h"
#include "player/PulseAbilities.h"

namespace {

using abilitytest::AbilityWorld;

// An ability that counts what the controller does with it.
struct Counts {
    // These totals outlive the instances they count: a delete can only be observed after the
    // ability itself is gone, so nothing is kept in the ability.
    int stops = 0;
    int deletes = 0;
    int updates = 0;
};
Counts g_counts;

// Stands in for a real ability and has no effect on the stage. Only Activate marks it finished, so
// an instance made by ActivateAbility stays in the controller until ActivateInDirection reaches
// Activate, or until StopAll.
class CountingAbility : public SpecialAbility {
public:
    // The flag is what the controller looks at before it calls Update. Both variants share the id
    // COUNTING and differ in nothing else.
    explicit CountingAbility(bool update) : SpecialAbility("COUNTING") { wantsUpdate = update; }
    ~CountingAbility() override { ++g_counts.deletes; }
    void Stop() override { ++g_counts.stops; }
    void Update(float) override { ++g_counts.updates; }
    int CanActivate() override { return 1; }
    int Activate() override {
        finished = true;
        return 1;
    }
};

// Takes the factory's place through SetSpecialAbilityMaker. The null for other ids matters: it
// makes the controller treat them as unknown and give them no slot. AbilityWorld::TearDown puts
// the normal factory back.
SpecialAbility* MakeCounting(const char* id) {
    if (strcmp(id, "COUNTING") == 0) return new CountingAbility(true);
    if (strcmp(id, "COUNTING_QUIET") == 0) return new CountingAbility(false);
    return nullptr;
}

class AbilityControllerTest : public AbilityWorld {
protected:
    void SetUp() override {
        AbilityWorld::SetUp();
        // The counts are global and would otherwise carry over from the test before when several
        // run in one process.
        g_counts = Counts();
    }
};

TEST_F(AbilityControllerTest, TheFactoryKnowsTwentySevenIdsInOrderAndNothingElse) {
    const std::vector<std::string> expected = {"OFFENSIVE_GRENADES",
                                               "DEFENSIVE_GRENADES",
                                               "ANTIOCH_GRENADES",
                                               "CLUSTER_GRENADES",
                                               "STUN_GRENADES",
                                               "SUPERBULLETS",
                                               "CONVERT_ENEMY",
                                               "FLAME_GRENADES",
                                               "GAS_GRENADES",
                                               "MINES",
                                               "C4",
                                               "ROCKETS",
                                               "SHOCK_ORB",
                                               "NADE_LAUNCHER",
                                               "LASER_PULSE",
                                               "RAIL_PULSE",
                                               "STUN_PULSE",
                                               "SONIC_PULSE",
                                               "EMP_PULSE",
                                               "PLASMA_BURST",
                                               "MICRO_MISSILES",
                                               "PLASMA_GUN",
                                               "COMPANION_DRONE",
                                               "EXPLOSIVE_BOLT",
                                               "DASH",
                                               "MECHANICAL_SPIDER",
                                               "TURRET_MACHINE_GUN"};
    // Copied into strings so that the comparison goes by text. It also goes by position, so a new
    // ability has to be added to the expected list at the same place as in the factory.
    std::vector<std::string> ids(SpecialAbilityIds().begin(), SpecialAbilityIds().end());
    EXPECT_EQ(ids, expected);
    // Ids are compared with case; unknown and empty ones make nothing, and say nothing.
    LogCapture log;
    // The near misses are deliberate: "dash" differs from a real id by case alone and "DASH " by a
    // trailing space, so neither folding nor trimming may creep into the lookup.
    for (const char* id : {"", "dash", "DASH ", "NO_SUCH_ABILITY"}) {
        EXPECT_EQ(CreateSpecialAbility(id), nullptr) << id;
        EXPECT_EQ(Controller().ActivateAbility(id), 0) << id;
    }
    EXPECT_EQ(CreateSpecialAbility(nullptr), nullptr);
    EXPECT_EQ(Controller().ActivateAbility(nullptr), 0);
    // "abilit" matches both "ability" and "abilities" in whatever wording a message might use.
    EXPECT_EQ(log.Count("WARNING") + log.Count("ERROR") + log.Count("abilit") + log.Count("DASH"), 0) << log.All();
}

TEST_F(AbilityControllerTest, TwoAbilitiesReadAnotherAbilitysNode) {
    // The node column is the id the instance ends up with after Init, which for the first two rows
    // is not the id it was asked for by.
    const struct {
        const char* id;
        const char* node;
        float cooldown;
    } cases[] = {{"CLUSTER_GRENADES", "DEFENSIVE_GRENADES", 4.0f},
                 {"STUN_PULSE", "EMP_PULSE", 2.0f},
                 {"EMP_PULSE", "EMP_PULSE", 2.0f},
                 {"DASH", "DASH", 0.5f}};
    // CLUSTER_GRENADES and STUN_PULSE get nodes of their own as decoys. If Init read those, the
    // cooldowns would come out as 9 and 7 instead of 4 and 2.
    UseCatalogue(
        "<node id=\"DEFENSIVE_GRENADES\" cooldown=\"4\" max_level=\"1\"/>"
        "<node id=\"CLUSTER_GRENADES\" cooldown=\"9\" max_level=\"1\"/>"
        "<node id=\"EMP_PULSE\" cooldown=\"2\"/><node id=\"STUN_PULSE\" cooldown=\"7\"/>"
        "<node id=\"DASH\" cooldown=\"0.5\"/>");
    for (const auto& c : cases) {
        SpecialAbility* ability = CreateSpecialAbility(c.id);
        ASSERT_NE(ability, nullptr) << c.id;
        // The instance comes straight from the factory and is never handed to the controller's
        // list, so the test deletes it itself.
        ability->Init(hero, &Controller());
        EXPECT_STREQ(ability->id.Get(), c.node) << c.id;
        EXPECT_FLOAT_EQ(ability->cooldown, c.cooldown) << c.id;
        EXPECT_EQ(ability->level, 1) << c.id;
        delete ability;
    }
}

// Slot numbers are never reused for a refused press: the first instance takes 1, the one refused
// for lack of charges uses up 2, the unknown id takes none, and the next success gets 3.
TEST_F(AbilityControllerTest, SlotIdsGrowWithEveryCreatedInstanceRefusedOrNot) {
    SetSpecialAbilityMaker(MakeCounting);
    EXPECT_EQ(Controller().ActivateAbility("COUNTING"), 1);
    player.special_uses_left = 0;
    EXPECT_EQ(Controller().ActivateAbility("COUNTING"), 0);
    EXPECT_EQ(Controller().ActivateAbility("NO_SUCH_ABILITY"), 0);  // created nothing: no slot
    player.special_uses_left = 2;
    EXPECT_EQ(Controller().ActivateAbility("COUNTING"), 3);
    // Slots 1 and 3 remain; the refused instance in slot 2 is not kept.
    EXPECT_EQ(Controller().GetActiveCount(), 2);
}

// One timer and one cooldown serve all abilities. A press passes when the timer has reached the
// cooldown; a success restarts the timer from 0, while a refusal for lack of charges changes the
// cooldown only.
TEST_F(AbilityControllerTest, TheSharedCooldownHoldsTheNextPressAndARefusalReplacesIt) {
    UseCatalogue("<node id=\"DASH\" cooldown=\"2.5\"/><node id=\"EMP_PULSE\" cooldown=\"10\"/>");
    EXPECT_NE(Controller().ActivateAbility("DASH"), 0);  // the first press of a run: timer 0 >= cooldown 0
    Controller().Update(1.0f);
    LogCapture log;
    int refusals = AbilityController::GetNoEnergyRefusals();
    // The timer is at 1.0 of 2.5 here. A press held back by the cooldown must leave no trace,
    // unlike one refused for want of charges, which blinks and counts.
    EXPECT_EQ(Controller().ActivateAbility("DASH"), 0);
    EXPECT_EQ(log.Count("WARNING") + log.Count("abilit"), 0) << log.All();
    EXPECT_EQ(AbilityController::GetNoEnergyRefusals(), refusals);  // silent: no sound, no blink
    EXPECT_FLOAT_EQ(player.ability_blink_time, 0.0f);
    Controller().Update(1.5f);
    // 1.0 + 1.5 gives exactly 2.5, and reaching the cooldown is enough. Both steps are exact in
    // binary, so the equality is reliable.
    EXPECT_NE(Controller().ActivateAbility("DASH"), 0);

    // A refusal (no charge) still takes its cooldown; the timer goes on from where it was.
    Controller().Update(3.0f);
    player.special_uses_left = 0;
    // The timer stands at 3.0, past DASH's 2.5, so the press gets as far as the charge check and
    // brings in EMP_PULSE's cooldown of 10.
    EXPECT_EQ(Controller().ActivateAbility("EMP_PULSE"), 0);
    EXPECT_FLOAT_EQ(Controller().GetCooldown(), 10.0f);
    player.special_uses_left = 3;
    // Charges are back, but 3.0 is now measured against 10. The next steps bring the timer to 9.9,
    // still refused, and then to 10.1, which passes.
    EXPECT_EQ(Controller().ActivateAbility("DASH"), 0);
    Controller().Update(6.9f);
    EXPECT_EQ(Controller().ActivateAbility("DASH"), 0);
    Controller().Update(0.2f);
    EXPECT_NE(Controller().ActivateAbility("DASH"), 0);
}

// Cooldowns are held within 0..60 because the timer itself stops at 60; a longer one could never
// be reached and would block the controller for good.
TEST_F(AbilityControllerTest, CooldownsFromTheFileStayWithinWhatTheTimerReaches) {
    const struct {
        const char* value;
        float cooldown;
        const char* report;
    } cases[] = {
        {"90", 60.0f, "has a cooldown of 90 -> 60"},
        {"1e9", 60.0f, "has a cooldown of 1e+09 -> 60"},
        {"-1", 0.0f, "has a cooldown of -1 -> 0"},
        {"nan", 0.0f, "'nan' of 'cooldown' is not a finite number"},
        {"2.5", 2.5f, nullptr},
    };
    for (const auto& c : cases) {
        UseCatalogue(std::string("<node id=\"DASH\" cooldown=\"") + c.value + "\"/>");
        LogCapture log;
        // A new controller for each row starts with timer 0 and cooldown 0, so the first press
        // passes whatever the row before left behind.
        AbilityController controller(&player);
        EXPECT_NE(controller.ActivateAbility("DASH"), 0) << c.value;
        EXPECT_FLOAT_EQ(controller.GetCooldown(), c.cooldown) << c.value;
        if (c.report) {
            EXPECT_EQ(log.Count(c.report), 1) << c.value << "\n" << log.All();
        }
        // Sixty seconds free any cooldown the file can give.
        controller.Update(60.0f);
        // The second minute shows the timer's ceiling: 120 seconds have gone by, yet it reads 60.
        // With a cooldown of 90 left as written, the press below would still be refused.
        controller.Update(60.0f);
        EXPECT_FLOAT_EQ(controller.GetCooldownTimer(), 60.0f);
        EXPECT_NE(controller.ActivateAbility("DASH"), 0) << c.value;
        controller.StopAll(false);
    }
}

TEST_F(AbilityControllerTest, WithoutChargesThePressBlinksPlaysNoEnergyAndMakesNothing) {
    SetSpecialAbilityMaker(MakeCounting);
    player.special_uses_left = 0;
    // The refusal counter is static and shared by all controllers, so tests compare it with an
    // earlier reading and not with a fixed number.
    int refusals = AbilityController::GetNoEnergyRefusals();
    EXPECT_EQ(Controller().ActivateAbility("COUNTING"), 0);
    EXPECT_FLOAT_EQ(player.ability_blink_time, 0.25f);
    EXPECT_EQ(AbilityController::GetNoEnergyRefusals(), refusals + 1);
    EXPECT_EQ(Controller().GetActiveCount(), 0);
    // The refused instance was stopped and deleted at once.
    EXPECT_EQ(g_counts.stops, 1);
    EXPECT_EQ(g_counts.deletes, 1);
}

TEST_F(AbilityControllerTest, WithoutAPlayerRecordEvenC4IsRefused) {
    AbilityController alone;
    // C4 may be held without charges, but nobody owns or pays for it here (a started ability's trace
    // read the missing record).
    EXPECT_EQ(alone.ActivateAbility("C4"), 0);
    EXPECT_EQ(alone.GetActiveCount(), 0);
}

// ActivateAbility only creates and registers the instance; ActivateInDirection is what calls
// Activate. A finished instance is still counted until the next Update, which stops and removes
// it.
TEST_F(AbilityControllerTest, InstancesUpdateWhenAskedAndGoAtTheUpdateAfterTheyFinish) {
    SetSpecialAbilityMaker(MakeCounting);
    int32_t loud = Controller().ActivateAbility("COUNTING");
    int32_t quiet = Controller().ActivateAbility("COUNTING_QUIET");
    ASSERT_NE(loud, 0);
    ASSERT_NE(quiet, 0);
    Controller().Update(0.1f);
    EXPECT_EQ(g_counts.updates, 1);  // only the one that wants updates
    EXPECT_EQ(Controller().CanActivate(loud), 1);
    // Activate sets finished here, but the count below is still 2, since removal waits for the
    // controller's Update.
    EXPECT_EQ(Controller().ActivateInDirection(loud), 1);
    EXPECT_EQ(Controller().GetActiveCount(), 2);
    Controller().Update(0.1f);
    EXPECT_EQ(Controller().GetActiveCount(), 1);
    EXPECT_EQ(g_counts.stops, 1);
    EXPECT_EQ(Controller().CanActivate(loud), 0);  // gone
    // A slot number that was never handed out is answered with 0, just like one whose instance has
    // gone.
    EXPECT_EQ(Controller().ActivateInDirection(12345), 0);
}

// Deleting does not depend on the argument, only the call to Stop does: two stops and two deletes
// with true, no stops and two deletes with false.
TEST_F(AbilityControllerTest, StopAllStopsFirstOnlyWhenAsked) {
    SetSpecialAbilityMaker(MakeCounting);
    for (bool callStop : {true, false}) {
        g_counts = Counts();
        Controller().Update(10.0f);
        ASSERT_NE(Controller().ActivateAbility("COUNTING"), 0);
        ASSERT_NE(Controller().ActivateAbility("COUNTING_QUIET"), 0);
        Controller().StopAll(callStop);
        EXPECT_EQ(g_counts.stops, callStop ? 2 : 0);
        EXPECT_EQ(g_counts.deletes, 2);
        EXPECT_EQ(Controller().GetActiveCount(), 0);
    }
}

// The whole text has to match, apart from case: "direction_enemies" begins like "direction" and
// still gives 0, the same value as an explicit "nothing".
TEST_F(AbilityControllerTest, TargetTypesIgnoreCaseAndMostTextsMeanNothing) {
    const struct {
        const char* text;
        int32_t type;
    } cases[] = {
        {"nothing", 0},           {"anything", 1},           {"enemies", 0},  {"direction", 2}, {"Direction", 2},
        {"direction_enemies", 0}, {"DIRECTION_DISTANCE", 3}, {"sideways", 0}, {"", 0},          {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(ParseAbilityTargetType(c.text), c.type) << (c.text ? c.text : "null");
}

// Covers the reading rules side by side: color names need their capitals, so "red" falls back to
// white; "TRUE" and "1" are true but "yes" is not; a max_level of 1.5 reads as 1 and one of
// 1000000000 is cut to 100; number_of_uses is 1 when absent and -5 becomes 0.
TEST_F(AbilityControllerTest, DefinitionsReadTheirNodeAsTheFileWritesIt) {
    UseCatalogue(
        "<node id=\"DASH\" title=\"Dash\" color=\"RED\" target_type=\"Direction\" stop_time=\"TRUE\" max_level=\"1.5\" "
        "number_of_uses=\"4\" additional_uses_per_upgrade_level=\"2\" level_1_price=\"250.9\" "
        "level_1_description=\"Fast\" level_1_activation_cost=\"3\"/>"
        "<node id=\"EMP_PULSE\" color=\"red\" target_type=\"enemies\" stop_time=\"yes\" max_level=\"2\"/>"
        "<node id=\"SUPERBULLETS\" color=\"CYAN\" stop_time=\"1\" number_of_uses=\"-5\" max_level=\"1000000000\"/>");
    const struct {
        const char* id;
        float color[4];
        int32_t target;
        bool stop;
        int32_t levels;
        int32_t uses;
    } cases[] = {
        {"DASH", {1.0f, 0.1f, 0.1f, 1.0f}, 2, true, 1, 4},
        {"EMP_PULSE", {1.0f, 1.0f, 1.0f, 1.0f}, 0, false, 2, 1},
        {"SUPERBULLETS", {0.1f, 0.75f, 1.0f, 1.0f}, 0, true, 100, 0},
        {"NO_SUCH_ABILITY", {1.0f, 1.0f, 1.0f, 1.0f}, 0, false, 0, 1},
    };
    for (const auto& c : cases) {
        AbilityDefinition d = AbilityDefinition::Load(c.id);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.color[k], c.color[k]) << c.id << " " << k;
        EXPECT_EQ(d.target_type, c.target) << c.id;
        EXPECT_EQ(d.stop_time, c.stop) << c.id;
        EXPECT_EQ(d.max_level, c.levels) << c.id;
        EXPECT_EQ(d.number_of_uses, c.uses) << c.id;
        // The per-level lists are sized by the limited max_level, so the cap of 100 also bounds
        // them, and a missing node with level 0 leaves them empty.
        EXPECT_EQ((int32_t)d.prices.size(), c.levels) << c.id;
        EXPECT_EQ((int32_t)d.level_descriptions.size(), c.levels) << c.id;
    }
    AbilityDefinition dash = AbilityDefinition::Load("DASH");
    EXPECT_EQ(dash.title, "Dash");
    EXPECT_EQ(dash.additional_uses_per_upgrade_level, 2);
    EXPECT_FLOAT_EQ(dash.prices[0], 250.0f);  // integers stop at the first other character
    EXPECT_EQ(dash.level_descriptions[0], "Fast");
    EXPECT_FLOAT_EQ(dash.activation_costs[0], 3.0f);
    // An empty id is how a caller can tell a missing node from one that merely has default values.
    EXPECT_EQ(AbilityDefinition::Load("NO_SUCH_ABILITY").id, "");
}

// An unknown id is reported but stays in the list, in its place.
TEST_F(AbilityControllerTest, LoadAllKeepsFileOrderAndReportsAnUnknownIdOnce) {
    UseCatalogue("<node id=\"DASH\"/><node id=\"TELEPORT\"/><node id=\"EMP_PULSE\"/>");
    LogCapture log;
    std::vector<AbilityDefinition> all = LoadAllAbilityDefinitions();
    // Loaded a second time only for the log: the report must not be repeated.
    LoadAllAbilityDefinitions();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, "DASH");
    EXPECT_EQ(all[1].id, "TELEPORT");
    EXPECT_EQ(all[2].id, "EMP_PULSE");
    EXPECT_EQ(log.Count("the ability id 'TELEPORT' is not known"), 1) << log.All();
    EXPECT_EQ(log.Count("'DASH'"), 0);
    UseCatalogue("");
    AbilityDefinition::SetDataFolder("no-such-folder");
    EXPECT_TRUE(LoadAllAbilityDefinitions().empty());
}

// Runs on the default data folder, so these numbers pin the game's own catalogue and have to
// change along with it.
TEST_F(AbilityControllerTest, TheShippedCatalogueGivesWhatTheMissionsExpect) {
    std::vector<AbilityDefinition> all = LoadAllAbilityDefinitions();
    ASSERT_GE(all.size(), 8u);
    for (const AbilityDefinition& d : all) {
        EXPECT_TRUE(IsSpecialAbilityId(d.id.c_str())) << d.id;
        EXPECT_FALSE(d.icon.empty()) << d.id;
        EXPECT_GE(d.max_level, 1) << d.id;
    }
    AbilityDefinition offensive = AbilityDefinition::Load("OFFENSIVE_GRENADES");
    EXPECT_EQ(offensive.target_type, ABILITY_TARGET_DIRECTION_DISTANCE);
    EXPECT_EQ(offensive.number_of_uses, 3);
    EXPECT_FLOAT_EQ(offensive.color[1], 0.75f);  // ORANGE
    EXPECT_EQ(AbilityDefinition::Load("EMP_PULSE").number_of_uses, 2);
    EXPECT_EQ(AbilityDefinition::Load("DASH").number_of_uses, 5);
}

TEST_F(AbilityControllerTest, PreloadingLoadsTheGrenadeTypesAndSaysWhatWaits) {
    LogCapture log;
    // Get with 0 hands out the type without loading it, so this has to be checked before the
    // preload makes it ready.
    EXPECT_FALSE(ActorType::Get("actors/grenade-offensive.xml", 0)->IsReady());
    PreloadAbilityAssets();
    for (const char* type : {"actors/grenade-flame.xml", "actors/grenade-offensive.xml", "actors/grenade-defensive.xml",
                             "actors/grenade-launched.xml", "actors/grenade-antioch.xml"})
        EXPECT_TRUE(ActorType::Get(type, 0)->IsReady()) << type;
    PreloadAbilityAssets();
    EXPECT_LE(log.Count("PreloadAbilityAssets: the weapon abilities'"), 1);
}

// Within a frame at most one press can pass, because success restarts the timer at 0. Presses come
// before Update, so they pass in frame 0 and again around frame 30, when thirty steps of 1/60 add
// up to 0.5.
TEST_F(AbilityControllerTest, AThousandPressesAFrameMakeOneInstancePerCooldown) {
    UseCatalogue("<node id=\"DASH\" cooldown=\"0.5\" number_of_uses=\"5\"/>");
    int made = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 1000; ++i)
            if (Controller().ActivateAbility("DASH")) ++made;
        Controller().Update(1.0f / 60.0f);
    }
    // One second of frames: presses at 0, 0.5 (and the float sum's last frame at most).
    EXPECT_GE(made, 2);
    EXPECT_LE(made, 3);
}

// The hero's ability button: the press starts the equipped ability, the release lets it go, and
// the controller steps with the hero.
TEST_F(AbilityControllerTest, TheAbilityButtonDrivesTheEquippedAbility) {
    player.ability_id = "DASH";
    input.down[1] = true;
    Step(hero);
    PlayerState* s = State(hero);
    // The hero keeps the slot number while the button is held; the release below sets it back to 0
    // within the same step.
    ASSERT_NE(s->abilitySlot, 0);
    EXPECT_TRUE(s->dashing);
    Step(hero);  // held: the controller steps the dash with the hero
    EXPECT_FLOAT_EQ(s->moveSpeedMultiplier, 10.2f);
    EXPECT_TRUE(s->dashKill);
    input.down[1] = false;
    Step(hero);
    EXPECT_EQ(s->abilitySlot, 0);
    EXPECT_FALSE(s->dashing);
    EXPECT_FLOAT_EQ(s->moveSpeedMultiplier, 1.0f);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 3);  // a dash spends no charge
}

TEST_F(AbilityControllerTest, AChargePaidWithHealthGoesToAGrenadeThrownOnTheRelease) {
    // With no charges left, this perk is what gets the press through; other perks read as 0 so
    // that nothing else alters the cost.
    EnhancementManager::SetPerkLookup(
        [](Actor*, const char* name) { return std::strcmp(name, "ability_use_from_health") == 0 ? 1.0f : 0.0f; });
    player.ability_id = "OFFENSIVE_GRENADES";
    player.special_uses_left = 0;
    hero->hitPoints = 100.0f;
    input.down[1] = true;
    Step(hero);  // the press: the throw waits, the charge is taken back
    EXPECT_EQ(player.GetSpecialUsesLeft(), 0);
    EXPECT_FLOAT_EQ(hero->hitPoints, 100.0f);
    EXPECT_TRUE(ActorsOfType("actors/grenade-offensive.xml").empty());
    input.down[1] = false;
    Step(hero);  // the release throws with the charge health paid for
    EXPECT_EQ(ActorsOfType("actors/grenade-offensive.xml").size(), 1u);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 0);
    // The 24.5 of health is taken at the release and not at the press, where the hero still had
    // all 100.
    EXPECT_NEAR(hero->hitPoints, 75.5f, 1e-4f);
}

}  // namespace
