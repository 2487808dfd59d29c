/*
 * Exercises CindervalePlayer from placement on the stage through health, weapons, popups, HUD and
 * respawn, with the game and the rules replaced by small fakes whose public fields a test sets
 * directly. The fixture builds on ActorWorld: SetUp writes a hero actor type and installs the
 * fakes and a text recorder through global hooks, and TearDown takes them out again. A typical
 * test puts down an entry point marker, places or spawns the player, changes the actor or the
 * fakes and then checks the actor, the saved state, the captured log or the recorded texts.
 * Because the player replaces its actor on a respawn, tests fetch it again with GetActor()
 * afterwards and delete the old actor themselves where they spawn a second time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../support/PlayerRulesDouble.h"
#include "../actors/ActorsTestSupport.h"
#include "actors/ActorPresentation.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/vq_api.h"
#include "player/CindervalePlayer.h"
#include "player/EnhancementSystem.h"
#include "player/PlayerLoadout.h"
#include "player/PlayerRules.h"
#include "player/RoleList.h"
#include "stage/GameInterfaces.h"

namespace {

// A prototype whose actors carry a combat state (the hero's own AI comes later).
class HeroAI : public ActorAI {
public:
    HeroAI() : ActorAI("TestHero") {}
    // GetCindervaleState() and the player's back pointer need this state on the actor, so the hero
    // type written in SetUp names this AI.
    void CreateState(Actor* actor) override { actor->aiState = new CindervaleAIState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        // Cleared so that the actor does not keep a pointer to the deleted state.
        actor->aiState = nullptr;
    }
};

// Stands in for the game behind g_cindervale_game. With the default fields it reports one player
// in mode 0 and leaves actors' attributes alone.
class FakeGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return players; }
    int32_t GetGameMode() override { return mode; }
    // As the game's attributes do: the maximum from the base, upgrades and role (here a given
    // value), a full actor staying full.
    void UpdateActorAttributes(Actor* actor, bool) override {
        // A maximum of 0 switches the pass off, so tests that do not care about attributes keep
        // the hit points they set.
        if (attributes_max <= 0.0f || !actor) return;
        // The missing points are carried over, not the ratio: 243 of 270 misses 27, so a second
        // pass with a maximum of 270 gives 243 again. The difference has to be taken before the
        // maximum is overwritten.
        const float missing = actor->parameters.hit_points - actor->hitPoints;
        actor->parameters.hit_points = attributes_max;
        // An actor above its old maximum counts as missing nothing and ends exactly at the new
        // one.
        actor->hitPoints = attributes_max - (missing > 0.0f ? missing : 0.0f);
    }
    int players = 1;
    int32_t mode = 0;
    float attributes_max = 0.0f;
};

// Answers the player's questions to the rules from plain fields. It also records curve reloads and
// the last level asked for, so a test can check the question as well as the result.
class FakeRules : public PlayerRules {
public:
    const PlayerLoadout* GetPlayerLoadout() override { return &loadout; }
    float GetBaseMaxHealth() override { return base_health; }
    void SetCurrentAbility(const char*, vq_bitmap_t*) override {}
    int32_t GetWeaponUpgradeLevel(const char*) override { return level; }
    int32_t GetWeaponMaxUpgradeLevel(const char*) override { return max_level; }
    const char* GetProfileValue(const char*, const char*, const char*) override { return nullptr; }
    bool IsDeparting(float* leave_timer) override {
        *leave_timer = leave;
        return departing;
    }
    void ReloadExperienceCurve() override { ++curve_loads; }
    int32_t GetLevelForExperience(float experience) override {
        // A linear curve of 100 points a level, starting at level 1: 250 points give 1 + 2 = level
        // 3, which GetExperienceForLevel says begins at 200.
        return top_level ? INT32_MAX : 1 + (int32_t)(experience / 100.0f);
    }
    float GetExperienceForLevel(int32_t level) override {
        asked_level = level;
        return (level - 1) * 100.0f;
    }
    bool top_level = false;  // the curve answers the highest level (broken settings)
    int32_t asked_level = 0;
    PlayerLoadout loadout;
    int curve_loads = 0;
    // A negative value means that the rules give no base maximum, and the actor keeps the one from
    // its type or its saved state.
    float base_health = -1.0f;
    int32_t level = 0, max_level = 0;
    bool departing = false;
    float leave = 0.0f;
};

// Shared by the tests through RecordText, which is a plain function and cannot reach the fixture.
// SetUp empties it so that no text carries over from an earlier test.
std::vector<std::string> g_texts;
FloatingText g_text_record;

// Hands back a real record, the same one each time, so the caller has something to write to; only
// the text is kept for checking.
FloatingText* RecordText(const char*, const char* text) {
    g_texts.push_back(text);
    return &g_text_record;
}

class CindervalePlayerTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        // Registered only when the name is not yet known, since SetUp runs for every test and the
        // placement test calls it again for each case.
        if (!ActorAI::FindByName("TestHero")) ActorAI::Register(new HeroAI());
        // The default hero: 100 hit points, so health in the tests reads as percent, and a
        // cylinder of radius 20, which the trigger test relies on for its distances.
        Write("actors/player.xml", ActorFile("name=\"Hero\" renderer=\"Default\" ai=\"TestHero\" hit_points=\"100\" "
                                             "additional_flags=\"FRIEND_OR_FOE\"",
                                             "generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"20\" "
                                             "cylinder_min_z=\"-80\" cylinder_max_z=\"0\""));
        // Both globals point at members of this fixture, so TearDown has to replace them before
        // the fixture is destroyed.
        g_cindervale_game = &game;
        PlayerRulesAccess::Install(&rules);
        g_texts.clear();
        ParticleSystem_SetTextParticleSpawner(RecordText);
    }
    void TearDown() override {
        ParticleSystem_SetTextParticleSpawner(nullptr);
        // The shared double goes back in rather than a null pointer, so code that asks the rules
        // later still finds an object.
        PlayerRulesAccess::Install(PlayerRulesDouble::Get());
        g_cindervale_game = nullptr;
        ActorWorld::TearDown();
        // Weapon types go after the base fixture's own teardown, because a weapon holds a pointer
        // to its type.
        WeaponType::DeleteAll();
    }
    // The player looks markers up by id. The default radius of 60 leaves room for an actor that
    // stands a little off the centre.
    StageObject* Marker(const char* id, float x, float y, float radius = 60.0f) {
        StageMarker* marker = stage->CreateMarker(x, y, 0.0f, radius);
        marker->id.Set(id);
        return marker;
    }
    static void At(const Actor* actor, float* x, float* y) {
        float p[3];
        actor->GetWorldPosition(p);
        *x = p[0];
        *y = p[1];
    }
    FakeGame game;
    FakeRules rules;
};

// One row of the placement table. The test reads expected[i] for each player, so the list needs at
// least as many positions as there are players.
struct PlacementCase {
    const char* name;
    int players;
    std::vector<std::pair<const char*, std::pair<float, float>>> markers;
    bool vehicle;  // an "entry_vehicle" actor at (300, 400)
    std::vector<std::pair<float, float>> expected;
};

// Player i stands at -30 + 60 * i along the line, so four players at x = 500 get 470, 530, 590 and
// 650; the row is not centred on the marker. The vehicle lies in the x direction from the entry
// point, which turns the line to run along y: 430 and 370. When every player has a marker of its
// own no offset is used; with too few, all line up from player_1.
TEST_F(CindervalePlayerTest, PlayersStandOnALineAcrossTheWayToTheEntryVehicle) {
    const PlacementCase cases[] = {
        {"two at the entry point", 2, {{"entry_point", {500, 400}}}, false, {{470, 400}, {530, 400}}},
        {"two across the line to the vehicle", 2, {{"entry_point", {500, 400}}}, true, {{500, 430}, {500, 370}}},
        {"one player needs no offset", 1, {{"entry_point", {500, 400}}}, false, {{500, 400}}},
        {"three with only two player markers",
         3,
         {{"player_1", {100, 100}}, {"player_2", {200, 100}}},
         false,
         {{70, 100}, {130, 100}, {190, 100}}},
        {"the entry point wins over player_1",
         3,
         {{"player_1", {100, 100}}, {"player_2", {200, 100}}, {"entry_point", {400, 300}}},
         false,
         {{370, 300}, {430, 300}, {490, 300}}},
        {"every player has a marker",
         2,
         {{"player_1", {100, 100}}, {"player_2", {200, 150}}},
         false,
         {{100, 100}, {200, 150}}},
        {"four players and one marker",
         4,
         {{"entry_point", {500, 400}}},
         false,
         {{470, 400}, {530, 400}, {590, 400}, {650, 400}}},
        {"no marker at all", 2, {}, false, {{70, 100}, {130, 100}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a stage without the markers and vehicle of the one before. The calls
        // stay balanced: SetUp ran before the test body, and the framework's TearDown follows it.
        TearDown();
        SetUp();
        game.players = c.players;
        for (const auto& m : c.markers) Marker(m.first, m.second.first, m.second.second);
        if (c.vehicle) {
            float at[3] = {300, 400, 0};
            // Any actor serves as the vehicle here, so the hero type is reused; the id set below
            // is what the placement looks for.
            Actor* vehicle = stage->CreateActor(ActorType::Get("actors/player.xml", 1), at, 0, 0.0f);
            ASSERT_NE(vehicle, nullptr);
            vehicle->id.Set("entry_vehicle");
        }
        for (int i = 0; i < c.players; ++i) {
            CindervalePlayer player(i);
            player.PlaceAtEntryPoint(stage, false);
            Actor* actor = player.GetActor();
            ASSERT_NE(actor, nullptr) << "player " << i;
            float x, y;
            At(actor, &x, &y);
            EXPECT_NEAR(x, c.expected[i].first, 0.01f) << "player " << i;
            EXPECT_NEAR(y, c.expected[i].second, 0.01f) << "player " << i;
            EXPECT_EQ(actor->GetCindervaleState()->player, &player);
            // The actor's state points at this player, which goes out of scope at the end of the
            // pass, so the actor must go first.
            stage->DeleteStageObject(actor);
        }
    }
}

// The override is read from the stage's key values at each placement, so setting it between two
// placements is enough. The 50 hit points tell the other type from the default hero with its 100.
TEST_F(CindervalePlayerTest, PlacingLogsThePositionAndTheStageMayOverrideTheActorType) {
    LogCapture log;
    Marker("entry_point", 480, 300);
    Write("actors/other-hero.xml", ActorFile("name=\"Other\" renderer=\"Default\" ai=\"TestHero\" hit_points=\"50\""));
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    EXPECT_TRUE(log.Has("Player 0 placed at 'entry_point': (480.0, 300.0) angle 0.00, actor 'actors/player.xml'."))
        << log.All();
    // Placing again makes a new actor, so the first one is removed here while the player still
    // points at it.
    stage->DeleteStageObject(player.GetActor());
    stage->key_values.SetString("player_actor_type_override", "actors/other-hero.xml");
    player.PlaceAtEntryPoint(stage, false);
    ASSERT_NE(player.GetActor(), nullptr);
    EXPECT_EQ(player.GetActor()->parameters.hit_points, 50.0f);
}

// A type that cannot be loaded must leave GetActor() null, not a half-made actor or the default
// hero, and the log has to name the file.
TEST_F(CindervalePlayerTest, AMissingActorTypeIsReportedAndLeavesNoActor) {
    LogCapture log;
    stage->key_values.SetString("player_actor_type_override", "actors/no-such-hero.xml");
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    EXPECT_EQ(player.GetActor(), nullptr);
    EXPECT_TRUE(log.Has("player 0's actor 'actors/no-such-hero.xml' could not be made")) << log.All();
}

const char* g_answer = nullptr;
// Answers only the question for the pad's colour and gives null for any other name, so other
// queries through the same table see no answer.
const char* AnswerColour(const char* name, const char*) {
    return name && std::string(name) == "GamepadColor" ? g_answer : nullptr;
}

// The packed value is alpha, red, green, blue from the top byte down: 0xFF32DC32 is green with red
// and blue at 0x32. A known name wins over the index, as BLUE does for player 2, while an unknown
// one such as PURPLE gives white and not the index's colour. Indexes past the four player colours
// give white too.
TEST_F(CindervalePlayerTest, ColoursComeFromThePadsAnswerOrTheIndex) {
    struct Case {
        int index;
        const char* answer;
        uint32_t packed;
    } cases[] = {
        {0, "GREEN", 0xFF32DC32u}, {0, "PURPLE", 0xFFFFFFFFu}, {3, nullptr, 0xFFDC64C8u}, {0, nullptr, 0xFF32C8FFu},
        {1, "", 0xFFDC3232u},      {4, nullptr, 0xFFFFFFFFu},  {2, "BLUE", 0xFF32C8FFu},
    };
    vq_api_t table{};
    table.CallExtension = AnswerColour;
    vq_api_t* saved = vq;
    // The global now points at a local table, so it has to be put back before the function
    // returns. The checks in between are EXPECTs, which do not leave the function on failure.
    vq = &table;
    for (const Case& c : cases) {
        g_answer = c.answer;
        CindervalePlayer player(c.index);
        EXPECT_EQ(player.GetPackedColor(), c.packed) << c.index << " " << (c.answer ? c.answer : "(none)");
        EXPECT_FLOAT_EQ(player.GetColor()[3], 1.0f);
    }
    vq = saved;
    g_answer = nullptr;
    // Without an answer player 2 is green: 0x32 / 255 = 0.196 and 0xDC / 255 = 0.863. The light
    // colour is lifted towards white, 0.25 + 0.75 * 0.863 = 0.897, so no channel falls below a
    // quarter.
    CindervalePlayer green(2);
    EXPECT_NEAR(green.GetColor()[0], 0.19607845f, 1e-6f);
    EXPECT_NEAR(green.GetColor()[1], 0.86274517f, 1e-6f);
    EXPECT_NEAR(green.light_colour[1], 0.25f + 0.75f * 0.86274517f, 1e-6f);
}

// 250 points are level 3 on the fake curve, which runs from 200 to 300. The count of exactly one
// load also shows that neither the constructor nor the two questions reload the curve.
TEST_F(CindervalePlayerTest, ExperienceReadsTheRulesCurveAndAResetReloadsIt) {
    CindervalePlayer player(0);
    player.experience = 250.0f;
    EXPECT_FLOAT_EQ(player.GetExperienceForLevel(), 200.0f);
    EXPECT_FLOAT_EQ(player.GetExperienceForNextLevel(), 300.0f);
    player.Reset();
    EXPECT_EQ(rules.curve_loads, 1);
}

// Player 1 is used because its own colour is red, which cannot be mistaken for cyan. The number of
// players is asked at each call, so changing it takes effect on the same player object.
TEST_F(CindervalePlayerTest, TheLightColourIsCyanWithOnePlayer) {
    CindervalePlayer player(1);
    float light[4];
    game.players = 1;
    player.GetLightColor(light);
    EXPECT_EQ(std::vector<float>(light, light + 4), (std::vector<float>{0.0f, 1.0f, 1.0f, 1.0f}));
    game.players = 2;
    player.GetLightColor(light);
    EXPECT_NEAR(light[0], 0.25f + 0.75f * 0.86274517f, 1e-6f);
    EXPECT_FLOAT_EQ(light[3], 1.0f);
}

// The saved health is the maximum times 1 - 0.1 * deaths, never under half: the fifth death gives
// 50 and the sixth and seventh stay there. The saved maximum itself does not shrink, so the losses
// do not multiply.
TEST_F(CindervalePlayerTest, EachDeathLeavesTheNextActorTenPercentLessDownToHalf) {
    Marker("entry_point", 300, 300);
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    ASSERT_NE(player.GetActor(), nullptr);
    const float expected[] = {90, 80, 70, 60, 50, 50, 50};
    for (float health : expected) {
        player.OnDeath();
        EXPECT_TRUE(player.saved_state_valid);
        EXPECT_FLOAT_EQ(player.saved_max_health, 100.0f);
        EXPECT_FLOAT_EQ(player.saved_health, health) << "after death " << player.deaths;
    }
    EXPECT_EQ(player.deaths, 7);
}

// The actor after a death starts with 90 %, 80 % ... 50 % of the maximum it gets: the saved
// maximum is the dead actor's (which holds the role and upgrades already), and the base maximum of
// the level start does not fill the actor up again.
TEST_F(CindervalePlayerTest, TheActorAfterADeathStartsWithItsShareOfTheMaximum) {
    Marker("entry_point", 300, 300);
    struct Case {
        const char* name;
        float base;            // the rules' base maximum (-1: none)
        float attributes_max;  // what the attributes make of it (0: left alone)
        float expected_max;
    };
    // In the first case the dead actor's 250 is kept, so the first share gives 225. In the second
    // the base of 180 is raised to 270 by the attribute pass, and the share is taken from that:
    // 243.
    const Case cases[] = {{"no base maximum", -1.0f, 0.0f, 250.0f}, {"a base maximum", 180.0f, 270.0f, 270.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CindervalePlayer player(0);
        ASSERT_NE(player.SpawnForLevel(stage, true, false), nullptr);
        // Factors other than neutral, so that applying the role or the upgrades a second time to
        // the saved maximum would show as something other than 250.
        player.role_factors.health = 1.5f;
        player.stat_levels.health_increase = 40.0f;
        const float shares[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f};
        for (float share : shares) {
            Actor* actor = player.GetActor();
            ASSERT_NE(actor, nullptr);
            // Set anew in each pass, so every share is measured against the same maximum and not
            // against the result of the previous death.
            actor->parameters.hit_points = 250.0f;  // base 100, role and upgrades as the attributes gave them
            // A low value that must not find its way into the saved state: the next actor's health
            // comes from the share alone.
            actor->hitPoints = 10.0f;
            player.OnDeath();
            EXPECT_FLOAT_EQ(player.saved_max_health, 250.0f);
            stage->DeleteStageObject(actor);
            rules.base_health = c.base;
            game.attributes_max = c.attributes_max;
            Actor* next = player.SpawnForLevel(stage, false, false);
            ASSERT_NE(next, nullptr);
            EXPECT_FLOAT_EQ(next->parameters.hit_points, c.expected_max) << "death " << player.deaths;
            EXPECT_FLOAT_EQ(next->hitPoints, c.expected_max * share) << "death " << player.deaths;
            // The level start's own attribute pass leaves the share as it is.
            g_cindervale_game->UpdateActorAttributes(next, true);
            EXPECT_FLOAT_EQ(next->hitPoints, c.expected_max * share) << "death " << player.deaths;
        }
        stage->DeleteStageObject(player.GetActor());
        // The next case begins with a fresh spawn, which should again see no base maximum and no
        // attribute pass.
        rules.base_health = -1.0f;
        game.attributes_max = 0.0f;
    }
}

// The loadout's enhancements (both lists) go onto the hero the loadout makes, and an actor after a
// death keeps the permanent ones.
TEST_F(CindervalePlayerTest, TheLoadoutsEnhancementsAreInstalledOnTheHero) {
    Marker("entry_point", 300, 300);
    EnhancementSystem system;
    // Points at a local object, so it is cleared at the end of the test before that object goes
    // away.
    g_enhancement_service = &system;
    const char* const ids[] = {"ARMOR_1", "RIOT", "HACKING_TOOL"};
    for (const char* id : ids) {
        Enhancement* e = new Enhancement();
        e->id = id;
        // The special flag is what makes an enhancement permanent; only HACKING_TOOL carries it
        // and so only it survives the death below.
        e->isSpecial = strcmp(id, "HACKING_TOOL") == 0;
        EnhancementManager::AddEnhancement(e);
    }
    // Lists the ids in the order of installation. A missing actor or state gives an empty list, so
    // the comparison fails instead of crashing.
    auto installed = [](Actor* actor) {
        std::vector<std::string> names;
        CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
        for (int i = 0; state && i < state->enhancements.installed.Count(); ++i)
            names.push_back(state->enhancements.installed[i]->GetId());
        return names;
    };
    rules.loadout.enhancements = {"ARMOR_1", "HACKING_TOOL"};
    // An id that the catalogue does not know is skipped without disturbing the others.
    rules.loadout.second_enhancements = {"RIOT", "NO_SUCH_ENHANCEMENT"};
    CindervalePlayer player(0);
    ASSERT_NE(player.SpawnForLevel(stage, true, false), nullptr);
    player.ApplyLoadout(&rules.loadout);
    // Fetched only now, because applying the loadout respawns the player and the actor from
    // SpawnForLevel is gone.
    Actor* hero = player.GetActor();
    ASSERT_NE(hero, nullptr);
    // The order is the first list and then the second; the order of the catalogue would put RIOT
    // before HACKING_TOOL.
    EXPECT_EQ(installed(hero), (std::vector<std::string>{"ARMOR_1", "HACKING_TOOL", "RIOT"}));

    player.OnDeath();
    stage->DeleteStageObject(hero);
    Actor* next = player.SpawnForLevel(stage, false, false);
    EXPECT_EQ(installed(next), (std::vector<std::string>{"HACKING_TOOL"}));
    g_enhancement_service = nullptr;
    EnhancementManager::ClearCatalogue();
}

// At the highest level the curve can answer there is no next level to ask for: the level is not
// wrapped round to the lowest.
TEST_F(CindervalePlayerTest, TheNextLevelAfterTheHighestIsTheHighest) {
    CindervalePlayer player(0);
    player.experience = 250.0f;
    EXPECT_FLOAT_EQ(player.GetExperienceForNextLevel(), 300.0f);  // level 3, the next one 4
    EXPECT_EQ(rules.asked_level, 4);
    // The fake now answers INT32_MAX, where adding one would overflow, so the level asked for must
    // be the same one again.
    rules.top_level = true;
    player.GetExperienceForNextLevel();
    EXPECT_EQ(rules.asked_level, INT32_MAX);
    rules.top_level = false;
}

// The factor runs in a straight line from 1 without upgrades to the weapon's full factor at the
// top level: 1 + (3 - 1) * 2 / 3 = 2.333 for level 2 of 3. The second half checks that the player
// takes both levels from the rules and arrives at the same number.
TEST_F(CindervalePlayerTest, TheWeaponsPowerFollowsItsUpgradeLevel) {
    EXPECT_NEAR(CindervalePlayer::WeaponPowerFactor(3.0f, 2, 3), 2.3333333f, 1e-5f);
    EXPECT_FLOAT_EQ(CindervalePlayer::WeaponPowerFactor(3.0f, 0, 3), 1.0f);
    EXPECT_FLOAT_EQ(CindervalePlayer::WeaponPowerFactor(3.0f, 3, 3), 3.0f);
    EXPECT_FLOAT_EQ(CindervalePlayer::WeaponPowerFactor(3.0f, 2, 0), 1.0f);  // no levels: no division
    EXPECT_FLOAT_EQ(CindervalePlayer::WeaponPowerFactor(3.0f, 9, 3), 3.0f);  // past the top: the top

    Marker("entry_point", 300, 300);
    rules.level = 2;
    rules.max_level = 3;
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    ASSERT_NE(player.GetActor(), nullptr);
    player.weapon_type = WeaponType::Get("weapons/assault_rifle-ion.xml");
    ASSERT_NE(player.weapon_type, nullptr);
    // The -1 is not taken as an ammunition count: the weapon ends up with 30 rounds.
    player.ApplyWeapon(-1);
    Weapon* weapon = player.GetActor()->weapon;
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->weaponType, player.weapon_type);
    EXPECT_NEAR(player.GetWeaponPower(), 2.3333333f, 1e-5f);
    EXPECT_FLOAT_EQ(weapon->ammo, 30.0f);
}

// Each gain restarts the wait. At the check marked 0.2 s the first gain is already 0.4 s old and
// still nothing shows, so the time counts from the last gain; by 0.35 s of quiet the three tens
// appear as one 30. The final update shows that the sum is cleared once it has been displayed.
TEST_F(CindervalePlayerTest, CreditGainsInQuickSuccessionShowOneSum) {
    Marker("entry_point", 300, 300);
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    ASSERT_NE(player.GetActor(), nullptr);
    for (int i = 0; i < 3; ++i) {
        player.ShowGainPopup(CindervalePlayer::GAIN_CREDITS, false, 10.0f);
        player.UpdateGainPopups(0.1f);
    }
    EXPECT_TRUE(g_texts.empty());
    player.UpdateGainPopups(0.1f);  // 0.2 s after the last gain
    EXPECT_TRUE(g_texts.empty());
    player.UpdateGainPopups(0.15f);  // 0.35 s after it
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], "|img src='ui/gfx/credits-large.png' scale=0.9|30");
    player.UpdateGainPopups(1.0f);
    EXPECT_EQ(g_texts.size(), 1u);
}

// From 70, healing by 50 stops at 100, and the popup names the 30 that were really gained.
// HealToFraction raises health to a share of the maximum and does not add it: 40 becomes 50, not
// 90.
TEST_F(CindervalePlayerTest, HealingShowsWhatWasHealedAndStopsAtTheMaximum) {
    Marker("entry_point", 300, 300);
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    Actor* actor = player.GetActor();
    ASSERT_NE(actor, nullptr);
    actor->hitPoints = 70.0f;
    player.Heal(true, true, 50.0f);
    EXPECT_FLOAT_EQ(actor->hitPoints, 100.0f);
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], "+30");
    EXPECT_TRUE(player.IsAtFullHealth());
    // A comparison with a value that is not a number is false, so a limit check alone could let it
    // through into the hit points.
    player.Heal(false, false, std::nanf(""));  // not a number: nothing
    EXPECT_FLOAT_EQ(actor->hitPoints, 100.0f);
    actor->hitPoints = 40.0f;
    player.HealToFraction(false, false, 0.5f);
    EXPECT_FLOAT_EQ(actor->hitPoints, 50.0f);
}

// The limit is 5 of 100 hit points, inclusive. A true answer also marks the request as made, so
// the question changes the player's state; healing from a pickup makes the next request possible.
TEST_F(CindervalePlayerTest, TheLastChanceMedikitIsAskedForOnce) {
    Marker("entry_point", 300, 300);
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    Actor* actor = player.GetActor();
    ASSERT_NE(actor, nullptr);
    actor->hitPoints = 6.0f;
    EXPECT_FALSE(player.NeedsLastChanceMedikit());
    actor->hitPoints = 5.0f;
    EXPECT_TRUE(player.NeedsLastChanceMedikit());
    EXPECT_FALSE(player.NeedsLastChanceMedikit());
    player.HealFromPickup(10.0f);
    // The pickup lifted the health above the limit, so it is lowered again to show that the
    // request itself is possible once more.
    actor->hitPoints = 1.0f;
    EXPECT_TRUE(player.NeedsLastChanceMedikit());
}

// The alpha moves by the time step and is held between 0 and 1: 0.4 + 0.8 stops at 1. While
// leaving it follows the leave timer instead of the step, here 0.25 gives 0.5. Automatic testing
// then fades it out from that value, 0.5 - 0.1 = 0.4, although a role is set.
TEST_F(CindervalePlayerTest, TheHudFadesInWithARoleAndOutWhileLeaving) {
    CindervalePlayer player(0);
    EXPECT_FLOAT_EQ(player.UpdateHudAlpha(0.5f), 0.0f);  // no role: no HUD
    RoleDefinition role;
    player.role = &role;
    EXPECT_FLOAT_EQ(player.UpdateHudAlpha(0.4f), 0.4f);
    EXPECT_FLOAT_EQ(player.UpdateHudAlpha(0.8f), 1.0f);
    rules.departing = true;
    rules.leave = 0.25f;
    EXPECT_FLOAT_EQ(player.UpdateHudAlpha(0.1f), 0.5f);
    rules.departing = false;
    game.mode = 2;  // automatic testing
    EXPECT_NEAR(player.UpdateHudAlpha(0.1f), 0.4f, 1e-6f);
}

// The exit's centre is 10 away from the actor, inside its radius of 40, and the second exit has
// the same type but is far off. The entry point also lies under the actor, so the search has to go
// by type or id and not take the first marker it meets.
TEST_F(CindervalePlayerTest, AnExitMarkerUnderTheActorIsFoundByItsType) {
    Marker("entry_point", 300, 300);
    StageObject* exit = Marker("way_out", 310, 300, 40.0f);
    exit->key_values->SetString("marker_type", "exit");
    Marker("far_exit", 800, 800, 40.0f)->key_values->SetString("marker_type", "exit");
    CindervalePlayer player(0);
    player.PlaceAtEntryPoint(stage, false);
    ASSERT_NE(player.GetActor(), nullptr);
    EXPECT_EQ(player.FindMarkerOfTypeAtActor(stage, "exit"), exit);
    EXPECT_EQ(player.FindMarkerAtActor(stage, "way_out"), exit);
    EXPECT_EQ(player.FindMarkerOfTypeAtActor(stage, nullptr), nullptr);
    EXPECT_TRUE(player.IsOnLevelExit());
    // Outside both exits: the far one is about 283 away with a radius of 40.
    const float away[3] = {600.0f, 600.0f, 0.0f};
    stage->SetObjectPosition(player.GetActor(), away);
    EXPECT_FALSE(player.IsOnLevelExit());
}

TEST_F(CindervalePlayerTest, SpawningTakesTheLoadoutsWeaponAndTheBaseHealth) {
    Marker("entry_point", 300, 300);
    rules.loadout.weapon_type = WeaponType::Get("weapons/assault_rifle-ion.xml");
    rules.base_health = 180.0f;
    rules.loadout.special_uses = 3;
    CindervalePlayer player(0);
    ASSERT_NE(player.SpawnForLevel(stage, true, false), nullptr);
    // Opened after the first spawn, so the messages checked below can only come from the loadout's
    // respawn.
    LogCapture log;
    player.ApplyLoadout(&rules.loadout);  // as the level start does after spawning
    EXPECT_TRUE(log.Has("Player 0 respawned at (300.0, 300.0) angle 0.00, actor 'actors/player.xml'.")) << log.All();
    EXPECT_TRUE(log.Has("Player 0 carries 'weapons/assault_rifle-ion.xml'.")) << log.All();
    Actor* actor = player.GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_FLOAT_EQ(actor->parameters.hit_points, 180.0f);
    EXPECT_FLOAT_EQ(actor->hitPoints, 180.0f);
    ASSERT_NE(actor->weapon, nullptr);
    EXPECT_EQ(actor->weapon->weaponType, rules.loadout.weapon_type);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 3);
    EXPECT_EQ(stage->GetNumberOfActors(), 1);  // the loadout's respawn replaced the first actor

    // The next level restores what the last one left.
    actor->hitPoints = 120.0f;
    player.OnLevelEnd();
    EXPECT_TRUE(player.saved_state_valid);
    stage->DeleteStageObject(actor);
    // Without a base maximum the 180 can only come from the saved state, since the actor type
    // itself has 100.
    rules.base_health = -1.0f;
    Actor* next = player.SpawnForLevel(stage, false, false);
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(next->hitPoints, 120.0f);
    EXPECT_FLOAT_EQ(next->parameters.hit_points, 180.0f);
    // Restoring uses the saved state up, so a later spawn cannot bring back the same health a
    // second time.
    EXPECT_FALSE(player.saved_state_valid);
    ASSERT_NE(next->weapon, nullptr);  // the record's weapon goes with the restored state
    EXPECT_EQ(next->weapon->weaponType, rules.loadout.weapon_type);
}

// With no weapon in the loadout, neither the spawn nor ApplyWeapon nor picking up a null type may
// touch the actor's weapon. The hero type brings none, so it stays null throughout.
TEST_F(CindervalePlayerTest, ARoleThatDictatesTheWeaponLeavesTheActorsOwn) {
    Marker("entry_point", 300, 300);
    rules.loadout.weapon_type = nullptr;  // the mission's role decides
    CindervalePlayer player(0);
    Actor* actor = player.SpawnForLevel(stage, true, false);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->weapon, nullptr);
    player.ApplyWeapon(-1);
    player.PickUpWeapon(nullptr, nullptr, 0);
    EXPECT_EQ(actor->weapon, nullptr);
    EXPECT_EQ(player.GetWeaponType(), nullptr);
}

// The fraction is of the maximum and not of the missing health: a quarter of 100 takes 40 to 65.
// Zero, negative and non-finite fractions do nothing, and an actor at 0 is not revived.
TEST_F(CindervalePlayerTest, HealingByAFractionOfTheMaximumHealsOnlyTheLiving) {
    Marker("entry_point", 300, 300);
    CindervalePlayer player(0);
    player.HealByFraction(1.0f, true);  // no actor: nothing
    player.PlaceAtEntryPoint(stage, false);
    Actor* actor = player.GetActor();
    ASSERT_NE(actor, nullptr);
    struct Case {
        const char* name;
        float health;
        float fraction;
        float after;
    } cases[] = {{"a quarter", 40.0f, 0.25f, 65.0f},
                 {"to full at most", 40.0f, 1.0f, 100.0f},
                 {"nothing for 0", 40.0f, 0.0f, 40.0f},
                 {"a negative fraction deals no damage", 40.0f, -0.5f, 40.0f},
                 {"not a number", 40.0f, std::nanf(""), 40.0f},
                 {"infinity", 40.0f, INFINITY, 40.0f},
                 {"the dead stay dead", 0.0f, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        actor->hitPoints = c.health;
        player.HealByFraction(c.fraction, false);
        EXPECT_FLOAT_EQ(actor->hitPoints, c.after) << c.name;
    }
    g_texts.clear();
    // Two of the cases really healed, by 25 and by 60; left in the sum, they would keep the popup
    // from reading just +10.
    player.health_gain_pending = 0.0f;  // what the quiet heals above gathered
    actor->hitPoints = 90.0f;
    player.HealByFraction(1.0f, true);
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], "+10") << "the gain is shown";
}

// The hero spans 280 to 320 in x. The exit at 310 with radius 40 covers that, while the story
// trigger at 390 begins at 350 and stays clear of it.
TEST_F(CindervalePlayerTest, TheTriggerUnderTheActorIsFoundByItsId) {
    Write("actors/trigger.xml", ActorFile("name=\"Trigger\" renderer=\"Default\" ai=\"TestHero\" hit_points=\"1\" "
                                          "additional_flags=\"STATIC\"",
                                          "generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"40\" "
                                          "sphere_radius=\"57\" cylinder_min_z=\"-10\" cylinder_max_z=\"0\""));
    ASSERT_TRUE(stage->Init(16, 16, 60));  // the actor queries need the stage's cells
    Marker("entry_point", 300, 300);
    CindervalePlayer player(0);
    EXPECT_EQ(player.FindTriggerUnder("exit"), nullptr) << "no actor";
    player.PlaceAtEntryPoint(stage, false);
    ASSERT_NE(player.GetActor(), nullptr);
    const float under[3] = {310.0f, 300.0f, 0.0f};
    const float beside[3] = {390.0f, 300.0f, 0.0f};
    Actor* exit = stage->CreateActor(ActorType::Get("actors/trigger.xml", 1), under, 1, 0.0f);
    Actor* story = stage->CreateActor(ActorType::Get("actors/trigger.xml", 1), beside, 1, 0.0f);
    ASSERT_TRUE(exit && story);
    exit->id.Set("exit");
    story->id.Set("story");
    EXPECT_EQ(player.FindTriggerUnder("exit"), exit);
    EXPECT_EQ(player.FindTriggerUnder("story"), nullptr) << "its box does not hold the player";
    EXPECT_EQ(player.FindTriggerUnder("push_ui"), nullptr);
    EXPECT_EQ(player.FindTriggerUnder(nullptr), nullptr);
    // The player's actor now has the very id searched for, and the real trigger is moved away
    // below, so a search that did not leave out the player itself would find it.
    player.GetActor()->id.Set("exit");
    const float away[3] = {700.0f, 700.0f, 0.0f};
    stage->SetObjectPosition(exit, away);
    EXPECT_EQ(player.FindTriggerUnder("exit"), nullptr) << "the player's own actor is no trigger";
}

// The device number equals the player's index and -1 stands for no second device. Only player 0
// begins with device kind 0, the keyboard; the others begin with kind 1.
TEST_F(CindervalePlayerTest, EachPlayerStartsOnItsOwnDeviceAndOnlyTheFirstOnTheKeyboard) {
    for (int index = 0; index < 4; ++index) {
        CindervalePlayer player(index);
        EXPECT_EQ(player.device, index);
        EXPECT_EQ(player.second_device, -1);
        EXPECT_EQ(player.last_device_kind, index == 0 ? 0 : 1);
        EXPECT_TRUE(player.pushed_screen.empty());
    }
    CindervalePlayer player(0);
    player.pushed_screen = "KvornShop";
    player.Reset();
    EXPECT_TRUE(player.pushed_screen.empty()) << "a new run remembers no screen";
}

Actor* g_hooked = nullptr;
// Makes the actor away from the entry point, so its position tells who placed it. It does not link
// the actor to the player; the spawn has to do that after the hook returns.
Actor* MakeAtTheOrigin(CindervalePlayer*, Stage* stage) {
    const float at[3] = {20.0f, 20.0f, 0.0f};
    g_hooked = stage->CreateActor(ActorType::Get("actors/player.xml", 1), at, 1, 0.0f);
    return g_hooked;
}

TEST_F(CindervalePlayerTest, ASpawnHookMakesTheActorAndTheSpawnGoesOn) {
    Marker("entry_point", 300, 300);
    rules.base_health = 140.0f;
    CindervalePlayer::SetSpawnHook(MakeAtTheOrigin);
    CindervalePlayer player(0);
    Actor* actor = player.SpawnForLevel(stage, true, false);
    // The hook belongs to the class and not to one player, so it is removed before the first
    // ASSERT that could leave the test early.
    CindervalePlayer::SetSpawnHook(nullptr);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor, g_hooked);
    EXPECT_EQ(actor->GetCindervaleState()->player, &player);
    EXPECT_FLOAT_EQ(actor->hitPoints, 140.0f) << "the spawn's own steps follow the hook";
    float x, y;
    At(actor, &x, &y);
    EXPECT_FLOAT_EQ(x, 20.0f);
    stage->DeleteStageObject(actor);
    ASSERT_NE(player.SpawnForLevel(stage, true, false), nullptr);
    At(player.GetActor(), &x, &y);
    EXPECT_FLOAT_EQ(x, 300.0f) << "without the hook the entry point places";
}

// Factors that multiply fall back to 1 and values that are added fall back to 0, so an empty list
// changes nothing. The role has a single level, hence one entry in the damage list.
TEST_F(CindervalePlayerTest, ARoleWithSomeListsEmptyKeepsTheNeutralFactors) {
    RoleDefinition role;
    role.max_level = 1;
    role.damage = {2.0f};  // the other lists are empty
    CindervalePlayer player(0);
    player.SetRole(&role, 1, true);
    EXPECT_FLOAT_EQ(player.GetRoleLevel()->damage, 2.0f);
    EXPECT_FLOAT_EQ(player.GetRoleLevel()->health, 1.0f);
    EXPECT_FLOAT_EQ(player.GetRoleLevel()->speed, 1.0f);
    EXPECT_FLOAT_EQ(player.GetRoleLevel()->hacking_speed, 0.0f);
    EXPECT_EQ(player.GetRoleLevel()->extra_enhancement_slots, 0);
}

// The second player's own actor file is not written here. The respawn must then fall back to the
// default hero and report it once; the log is opened after the spawn, so it counts the respawn's
// message alone.
TEST_F(CindervalePlayerTest, TheSecondPlayerKeepsTheRolesActorWithoutItsOwnLook) {
    Marker("entry_point", 300, 300);
    game.players = 2;
    CindervalePlayer second(1);
    ASSERT_NE(second.SpawnForLevel(stage, true, false), nullptr);
    LogCapture log;
    second.Respawn();
    ASSERT_NE(second.GetActor(), nullptr) << "co-op goes on without 'actors/player-kvorn-cokvorn.xml'";
    EXPECT_EQ(second.GetActor()->type->name, "actors/player.xml");
    EXPECT_EQ(log.Count("player 1 keeps the role's actor"), 1) << log.All();
}

// The counterpart with the file present: the same respawn now changes the actor type, which the
// type's name shows.
TEST_F(CindervalePlayerTest, TheSecondPlayerRespawnsInItsOwnLookWhenTheDataHasIt) {
    Write("actors/player-kvorn-cokvorn.xml",
          ActorFile("name=\"Second\" renderer=\"Default\" ai=\"TestHero\" hit_points=\"70\" "
                    "additional_flags=\"FRIEND_OR_FOE\""));
    Marker("entry_point", 300, 300);
    game.players = 2;
    CindervalePlayer second(1);
    ASSERT_NE(second.SpawnForLevel(stage, true, false), nullptr);
    second.Respawn();
    ASSERT_NE(second.GetActor(), nullptr);
    EXPECT_EQ(second.GetActor()->type->name, "actors/player-kvorn-cokvorn.xml");
}

}  // namespace
