/*
 * Checks loot from the table files to the spawned pickups: Init reads the tables, a kill or an
 * opened box is rolled into a queue of pending drops, and Update spawns each drop once its delay
 * has run out. Weapon containers skip the queue and spawn at once. The manager is a single shared
 * instance, so the fixture resets it, installs its own rules and writes the files before Init,
 * then detaches the rules at the end. Several random cases seed rand, compute the first roll
 * themselves, and seed again so that the manager draws the same number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "PlayerControllerTestSupport.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/SkinnedActorStates.h"
#include "actors/Weapon.h"
#include "player/LootManager.h"
#include "stage/KeyValueStore.h"

using playertest::HeroWorld;

namespace {

// Stands in for the game's progress and settings. Cases change the fields between rolls, and the
// manager must see the new values on its next call, so it cannot keep copies from Init.
class FakeLootRules : public LootRules {
public:
    int32_t GetWeaponContainersOpened() override { return opened; }
    void CountWeaponContainerOpened() override { ++opened; }
    float GetCreditDropMultiplier() override { return creditMultiplier; }
    int32_t GetLuckLevel() override { return luck; }
    float GetSetting(const char* name, float fallback) override {
        if (std::string(name) == "LOOT_LUCK_LOOT_MULTIPLIER_DIVISOR") return divisor;
        // A limit of five lets a case reach it with a sixth roll.
        if (std::string(name) == "MAX_BOOSTERS_IN_LEVEL") return 5.0f;
        return fallback;
    }
    int32_t opened = 0;
    float creditMultiplier = 1.0f;
    int32_t luck = 0;
    // Luck counts as 1 + luck / divisor, so a luck of 50 gives a factor of 1.5.
    float divisor = 100.0f;
};

// A lootable box: a container state that can be marked looted.
class BoxAI : public ActorAI {
public:
    // The name has to match the ai attribute in the box types written by SetUp.
    BoxAI() : ActorAI("TestLootBox") {}
    // The cases cast a box's state straight to LootableState, which is valid only because this AI
    // creates that type. DestroyState owns the delete.
    void CreateState(Actor* actor) override { actor->aiState = new LootableState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
};

// The rare "x" items never drop, so the tables holding them yield credits alone. The grunt's table
// sets no basevalue, which leaves its worth to the victim's health, and ODD collects the values a
// loader has to survive: a zero rate, a NaN, a missing rarity, an unknown one and unusable paths.
const char* kSettings =
    "<?xml version=\"1.0\"?><root>"
    "<array id=\"actors/test/grunt.xml\" loot_items_second=\"2\">"
    "<node id=\"actors/medikit.xml\" rarity=\"uncommon\" /></array>"
    "<array id=\"HUNDRED\" basevalue=\"100\"><node id=\"x\" rarity=\"rare\" /></array>"
    "<array id=\"TWO-FIFTY\" basevalue=\"250\"><node id=\"x\" rarity=\"rare\" /></array>"
    "<array id=\"LUCKY\" basevalue=\"8\"><node id=\"x\" rarity=\"rare\" /></array>"
    "<array id=\"BOOSTERS\" basevalue=\"0\"><node id=\"booster\" rarity=\"common\" /></array>"
    "<array id=\"WEAPONS\" basevalue=\"0\"><node id=\"weapon\" rarity=\"common\" /></array>"
    "<array id=\"ODD\" loot_items_second=\"0\" basevalue=\"nan\">"
    "<node id=\"actors/medikit.xml\" /><node id=\"actors/booster_red.xml\" rarity=\"legendary\" />"
    "<node id=\"http://a/b.xml\" rarity=\"common\" /><node id=\".xml\" rarity=\"rare\" /></array>"
    "<array id=\"actors/box-closed.xml\" basevalue=\"30\"><node id=\"actors/credit-box.xml\" rarity=\"rare\" />"
    "</array>"
    "</root>";

class LootManagerTest : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        // AI registrations outlast a single test, so the box AI is added only when it is not there
        // yet.
        if (!ActorAI::FindByName("TestLootBox")) ActorAI::Register(new BoxAI());
        g_cindervale_game = &game;
        // Init does nothing once the tables are loaded, so without this reset the tables of an
        // earlier test would stay in use.
        loot().Reset();
        loot().SetRules(&rules);
        // These values are the unit sizes behind the expected counts below: a crate is 50, a box
        // 10 and a chip 1.
        const char* credits[3][2] = {{"credit-crate", "50"}, {"credit-box", "10"}, {"credit-chip", "1"}};
        for (auto& c : credits)
            Item(c[0], std::string("collectible_type=\"credits\" collectible_value=\"") + c[1] + "\"");
        for (const char* name : {"medikit", "booster_red", "booster_blue", "booster_green"})
            Item(name, "collectible_type=\"healing\" collectible_value=\"0.25\"");
        for (const char* name : {"pickup-a", "pickup-b", "pickup-c"}) Item(name, "collectible_type=\"weapon\"");
        WriteType("actors/test/grunt.xml",
                  "name=\"Grunt\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"60\" "
                  "additional_flags=\"FRIEND_OR_FOE\" friend_group=\"ENEMIES\"",
                  "");
        WriteType("actors/test/fire.xml",
                  "name=\"Fire\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"60\" friend_group=\"FIRE\"", "");
        WriteType(
            "actors/box-closed.xml",
            "name=\"Box\" renderer=\"Default\" ai=\"TestLootBox\" hit_points=\"10\" additional_flags=\"LOOTABLE\"", "");
        WriteType(
            "actors/uld-closed.xml",
            "name=\"Uld\" renderer=\"Default\" ai=\"TestLootBox\" hit_points=\"10\" additional_flags=\"LOOTABLE\"", "");
        Write("loot_settings.xml", kSettings);
        Write(
            "weapon_loot.xml",
            "<?xml version=\"1.0\"?><root><array id=\"WEAPON_LOOT\">"
            "<node id=\"actors/pickup-a.xml\" probability=\"5\" /><node id=\"actors/pickup-b.xml\" probability=\"5\" />"
            "</array></root>");
        // Comes last because it preloads the loot, so the item types and both table files must
        // already be written.
        loot().Init();
    }
    void TearDown() override {
        loot().Reset();
        // The rules object is a member of this fixture, so the shared manager must let go of it
        // before the fixture is destroyed.
        loot().SetRules(nullptr);
        HeroWorld::TearDown();
    }
    static LootManager& loot() { return LootManager::Get(); }
    void Item(const std::string& name, const std::string& custom) {
        WriteType("actors/" + name + ".xml",
                  "name=\"" + name +
                      "\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"1\" "
                      "additional_flags=\"COLLECTIBLE\"",
                  custom);
    }
    // A forced table replaces the lookup by the actor's type name. Without one, a grunt uses the
    // table whose id is its own type path.
    Actor* Source(const char* type, const char* forcedTable = nullptr) {
        Actor* actor = Spawn(type, 500.0f, 500.0f);
        if (actor && forcedTable) actor->key_values->SetString("force_loot_table", forcedTable);
        return actor;
    }
    // The queued item types by file name, in queue order.
    std::vector<std::string> Queued() const {
        std::vector<std::string> names;
        // Every queued drop must have a type, since it is read here without a check.
        for (const LootManager::PendingDrop& drop : LootManager::Get().pending) names.push_back(drop.type->name.Get());
        return names;
    }
    static int CountOf(const std::vector<std::string>& names, const std::string& name) {
        int n = 0;
        for (const std::string& s : names) n += s == name;
        return n;
    }
    FakeLootRules rules;
};

TEST_F(LootManagerTest, InitLoadsOnceAndReadsTheTables) {
    LogCapture log;
    // SetUp has already loaded the tables. The reset makes them load again while the log is being
    // captured, and the second Init must then add no further message.
    loot().Reset();
    loot().Init();
    loot().Init();
    EXPECT_EQ(log.Count("Initing CindervaleLootManager. Preloading loot"), 1);
    EXPECT_TRUE(log.Has("loot_items_second"));
    EXPECT_TRUE(log.Has("http://a/b.xml"));
    const LootManager::LootTable* odd = loot().FindTable("ODD");
    ASSERT_NE(odd, nullptr);
    // ODD asks for 0 items per second, which would mean an endless gap between drops, so the rate
    // becomes 1. The NaN base value becomes -1.
    EXPECT_FLOAT_EQ(odd->itemsPerSecond, 1.0f);
    EXPECT_FLOAT_EQ(odd->baseValue, -1.0f);
    // The badly addressed node is reported but still counts as an item, so the three are the
    // booster, that node and the rare one.
    ASSERT_EQ(odd->items.size(), 3u);  // the node without a rarity is no item
    EXPECT_EQ(odd->items[0].name, "actors/booster_red.xml");
    EXPECT_EQ(odd->items[0].rarity, 1);  // any other text is common
    EXPECT_EQ(odd->items[2].rarity, 3);
    EXPECT_EQ(loot().tables.size(), 8u);
    ASSERT_EQ(loot().weaponLoot.size(), 2u);
    EXPECT_FLOAT_EQ(loot().weaponLoot[1].weight, 5.0f);
}

TEST_F(LootManagerTest, CreditCountsSplitTheValue) {
    struct Case {
        float value, large, medium, small;
        int32_t crates, boxes, chips;
    };
    // The split is not greedy: 250 becomes 3 crates and 10 boxes (150 + 100) rather than 5 crates,
    // and 100 becomes 10 boxes with no crate. A value that is zero, negative or NaN gives nothing,
    // a unit of 0 or NaN is passed over, 9.5 goes up to 10 chips, and a huge value stops at 64 of
    // each.
    const Case cases[] = {
        {100, 50, 10, 1, 0, 10, 0},  {250, 50, 10, 1, 3, 10, 0}, {9, 50, 10, 1, 0, 0, 9},
        {9.5f, 50, 10, 1, 0, 0, 10}, {0, 50, 10, 1, 0, 0, 0},    {-4, 50, 10, 1, 0, 0, 0},
        {7, 50, 10, 0, 0, 0, 0},     {250, 0, 10, 1, 0, 25, 0},  {1e30f, 50, 10, 1, 64, 64, 64},
        {NAN, 50, 10, 1, 0, 0, 0},   {5, 50, NAN, 1, 0, 0, 5},
    };
    for (const Case& c : cases) {
        // The array is left unset on purpose of the check: CreditCounts has to write all three
        // entries, even for a NaN value.
        int32_t out[3];
        LootManager::CreditCounts(c.value, c.large, c.medium, c.small, out);
        EXPECT_EQ(out[0], c.crates) << c.value;
        EXPECT_EQ(out[1], c.boxes) << c.value;
        EXPECT_EQ(out[2], c.chips) << c.value;
    }
}

TEST_F(LootManagerTest, DropValuesFollowTheTableTheKillerAndTheLuck) {
    struct Case {
        const char* name;
        const char* type;
        const char* table;
        bool killer;
        int luck;
        float multiplier;
        int crates, boxes, chips;
    };
    // A table without a base value pays 0.15 of the victim's health, 60 x 0.15 = 9, and only with
    // a killer. A fixed base value pays without one. LUCKY gives 8 x 1.25 x 1.5 = 15, a box and
    // five chips, and an unknown forced table gives nothing instead of falling back to the grunt's
    // own.
    const Case cases[] = {
        {"health-derived", "actors/test/grunt.xml", nullptr, true, 0, 1.0f, 0, 0, 9},
        {"no killer", "actors/test/grunt.xml", nullptr, false, 0, 1.0f, 0, 0, 0},
        {"hundred", "actors/test/grunt.xml", "HUNDRED", false, 0, 1.0f, 0, 10, 0},
        {"two-fifty", "actors/test/grunt.xml", "TWO-FIFTY", false, 0, 1.0f, 3, 10, 0},
        {"luck x1.875", "actors/test/grunt.xml", "LUCKY", false, 50, 1.25f, 0, 1, 5},
        {"unknown table", "actors/test/grunt.xml", "NOPE", true, 0, 1.0f, 0, 0, 0},
    };
    Actor* hero = SpawnHero(100, 100, &player);
    ASSERT_NE(hero, nullptr);
    for (const Case& c : cases) {
        // Empties the queue, so that each row counts only its own drops.
        loot().ResetLevel();
        rules.luck = c.luck;
        rules.creditMultiplier = c.multiplier;
        Actor* source = Source(c.type, c.table);
        ASSERT_NE(source, nullptr);
        ActorHandle killer(hero);
        loot().RollLoot(source, nullptr, c.killer ? &killer : nullptr);
        const std::vector<std::string> q = Queued();
        EXPECT_EQ(CountOf(q, "actors/credit-crate.xml"), c.crates) << c.name;
        EXPECT_EQ(CountOf(q, "actors/credit-box.xml"), c.boxes) << c.name;
        EXPECT_EQ(CountOf(q, "actors/credit-chip.xml"), c.chips) << c.name;
        if (std::string(c.name) == "unknown table") {
            // The credit counts would miss other items, so this row checks the whole queue.
            EXPECT_TRUE(q.empty());
        }
        stage->KillActor(source);
    }
}

TEST_F(LootManagerTest, AnUnusableDivisorTakesItsDefaultWithOneReport) {
    SpawnHero(100, 100, &player);
    rules.luck = 50;
    rules.divisor = 0.0f;
    Actor* source = Source("actors/test/grunt.xml", "LUCKY");
    LogCapture log;
    loot().RollLoot(source, nullptr, nullptr);
    // Zero would divide by zero and NaN would spread into the value. Both fall back to 100, and
    // the second bad value must not be reported again.
    rules.divisor = NAN;
    loot().RollLoot(source, nullptr, nullptr);
    EXPECT_EQ(log.Count("LOOT_LUCK_LOOT_MULTIPLIER_DIVISOR"), 1);
    const std::vector<std::string> q = Queued();  // 8 x 1.5 = 12 twice: a box and two chips each
    EXPECT_EQ(CountOf(q, "actors/credit-box.xml"), 2);
    EXPECT_EQ(CountOf(q, "actors/credit-chip.xml"), 4);
}

TEST_F(LootManagerTest, RareItemsNeverDropAndBoostersRunOutIntoCreditBoxes) {
    Actor* source = Source("actors/test/grunt.xml", "HUNDRED");
    loot().RollLoot(source, nullptr, nullptr);
    // The value of 100 makes ten boxes, so an eleventh entry would be the rare item.
    EXPECT_EQ(Queued().size(), 10u);  // credits only
    loot().ResetLevel();
    loot().ResetLevelCounters();
    Actor* boosterSource = Source("actors/test/grunt.xml", "BOOSTERS");
    // The first five rolls use up the level's boosters, and the sixth is paid out as a credit box.
    for (int i = 0; i < 6; ++i) loot().RollLoot(boosterSource, nullptr, nullptr);
    const std::vector<std::string> q = Queued();
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[5], "actors/credit-box.xml");
    for (int i = 0; i < 5; ++i) EXPECT_NE(q[i].find("booster_"), std::string::npos) << q[i];
    loot().ResetLevelCounters();
    EXPECT_EQ(loot().boostersThisLevel, 0);
}

TEST_F(LootManagerTest, BoosterColoursFollowTheRoll) {
    int seen[3] = {0, 0, 0};
    for (unsigned seed = 1; seed < 40; ++seed) {
        // There are 39 seeds and a limit of five boosters, so the counter has to start over for
        // each roll.
        loot().ResetLevelCounters();
        srand(seed);
        const double r = (double)rand() / 2147483647.0;
        // Seeding again with the same number makes RollBooster draw the value just computed as r.
        // Red lies below 0.4, blue from 0.4 up to 0.7 and green above that.
        srand(seed);
        ActorType* type = loot().RollBooster();
        ASSERT_NE(type, nullptr);
        const int expected = r < 0.4 ? 0 : (r < 0.7 ? 1 : 2);
        const char* names[3] = {"actors/booster_red.xml", "actors/booster_blue.xml", "actors/booster_green.xml"};
        EXPECT_STREQ(type->name.Get(), names[expected]) << r;
        ++seen[expected];
    }
    // Makes sure that the seeds reached all three colours, since otherwise one of the branches
    // could go unchecked.
    for (int n : seen) EXPECT_GT(n, 0);
}

TEST_F(LootManagerTest, TheWeaponRollSkipsTheLastAndTheHeldWeapon) {
    struct Case {
        const char* name;
        std::vector<float> weights;
        int last;
        int held;  // the hero's weapon's pick-up index, -1 none
        std::vector<int> allowed;
    };
    // With 5/5/5, last 2 and held 0, only index 1 remains. An entry of weight 0 is never picked
    // while others have weight, but when all weights are 0 the final candidate is taken. A lone
    // entry that was also the last weapon leaves nothing to pick.
    const Case cases[] = {
        {"not the last", {5, 5}, 0, -1, {1}},         {"one entry that was last", {5}, 0, -1, {}},
        {"weights 0/5/5", {0, 5, 5}, -1, -1, {1, 2}}, {"all zero: the last", {0, 0, 0}, -1, -1, {2}},
        {"not the held one", {5, 5, 5}, 2, 0, {1}},
    };
    const char* names[3] = {"actors/pickup-a.xml", "actors/pickup-b.xml", "actors/pickup-c.xml"};
    // The related_actor links the held weapon to its pickup, which is how the roll can tell that
    // pickup-a is already in the hero's hands.
    Write("weapons/held.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "related_actor=\"actors/pickup-a.xml\" /></array></root>");
    Actor* hero = SpawnHero(100, 100, &player);
    for (const Case& c : cases) {
        // Passing null also takes away the weapon left from an earlier row.
        hero->SetWeapon(c.held >= 0 ? WeaponType::Get("weapons/held.xml") : nullptr);
        for (int seed = 1; seed < 60; ++seed) {
            loot().weaponLoot.clear();
            for (size_t i = 0; i < c.weights.size(); ++i) loot().weaponLoot.push_back({names[i], c.weights[i]});
            // A successful roll stores its own index here, so without setting it again the next
            // seed would exclude a different entry.
            loot().lastWeapon = c.last;
            srand(seed);
            ActorType* type = loot().RollWeapon();
            if (c.allowed.empty()) {
                EXPECT_EQ(type, nullptr) << c.name;
                // A roll that finds nothing must leave the remembered index alone.
                EXPECT_EQ(loot().lastWeapon, c.last);
                continue;
            }
            ASSERT_NE(type, nullptr) << c.name;
            bool ok = false;
            for (int a : c.allowed) ok |= std::string(type->name.Get()) == names[a];
            EXPECT_TRUE(ok) << c.name << ": " << type->name.Get();
            EXPECT_STREQ(names[loot().lastWeapon], type->name.Get());
        }
    }
}

TEST_F(LootManagerTest, QueuedItemsSpawnOneAfterAnotherAndResetEmptiesTheQueue) {
    Actor* hero = SpawnHero(100, 100, &player);
    Actor* source = Source("actors/test/grunt.xml");
    ActorHandle killer(hero);
    // 20 x 0.15 = 3, and the grunt's table drops two items a second, so the delays are 0.5 apart.
    source->parameters.hit_points = 20.0f;  // value 3: three chips at two a second
    loot().RollLoot(source, nullptr, &killer);
    ASSERT_EQ(loot().pending.size(), 3u);
    const float delays[3] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(loot().pending[i].delay, delays[i]);
        EXPECT_EQ(loot().pending[i].index, i);
    }
    const int before = stage->GetNumberOfActors();
    loot().Update(0.01f);
    EXPECT_EQ(stage->GetNumberOfActors(), before + 1);
    // The clock now stands at 0.51, past the second delay of 0.5 but short of the third at 1.0.
    loot().Update(0.5f);
    EXPECT_EQ(stage->GetNumberOfActors(), before + 2);
    EXPECT_EQ(loot().pending.size(), 1u);
    loot().ResetLevel();
    EXPECT_TRUE(loot().pending.empty());
    // Two seconds would have been enough for the third chip, so an unchanged count shows that the
    // reset discarded it.
    loot().Update(2.0f);
    EXPECT_EQ(stage->GetNumberOfActors(), before + 2);

    // Deleted targets and sources only change the direction.
    loot().RollLoot(source, nullptr, &killer);
    // The queue refers to both actors by handle, so its drops must still spawn and leave the queue
    // after the two are gone.
    stage->KillActor(hero);
    stage->KillActor(source);
    for (int i = 0; i < 100; ++i) loot().Update(0.1f);
    EXPECT_TRUE(loot().pending.empty());
}

TEST_F(LootManagerTest, DropsDueInTheSameFrameSpawnInReverseQueueOrder) {
    Actor* source = Source("actors/test/grunt.xml");
    const char* names[3] = {"actors/credit-crate.xml", "actors/credit-box.xml", "actors/credit-chip.xml"};
    for (int i = 0; i < 3; ++i) {
        // The drops are queued by hand with no delay, which makes all three due in the same
        // update.
        LootManager::PendingDrop drop = {
            0.0f, ActorType::Get(names[i], 1), ActorHandle(), ActorHandle(source), {0, 0, 0}, 10.0f, i};
        loot().pending.push_back(drop);
    }
    const int before = stage->GetNumberOfActors();
    loot().Update(0.1f);
    ASSERT_EQ(stage->GetNumberOfActors(), before + 3);
    for (int i = 0; i < 3; ++i) {
        // New actors are added at the end of the stage's list, so the index follows the order of
        // spawning, and the last drop queued comes first.
        Actor* made = static_cast<Actor*>(stage->GetActorByIndex(before + i));
        EXPECT_STREQ(made->type->name.Get(), names[2 - i]);
    }
}

TEST_F(LootManagerTest, AWeaponThrownAtANonHeroTakesARandomHerosProgressOrNone) {
    Actor* grunt = Source("actors/test/grunt.xml");
    ActorType* pickup = ActorType::Get("actors/pickup-a.xml", 1);
    // Queues a pickup with no delay, so a single update spawns it and it sits at the old end of
    // the actor list.
    auto throwAt = [&](Actor* target) {
        LootManager::PendingDrop drop = {0.0f, pickup, ActorHandle(target), ActorHandle(grunt), {0, 0, 0}, 10.0f, 0};
        loot().pending.push_back(drop);
        const int before = stage->GetNumberOfActors();
        loot().Update(0.1f);
        EXPECT_EQ(stage->GetNumberOfActors(), before + 1);
        return static_cast<Actor*>(stage->GetActorByIndex(before));
    };
    Actor* none = throwAt(grunt);  // no heroes: no points, no crash
    ASSERT_NE(none->GetCindervaleState(), nullptr);
    EXPECT_EQ(none->GetCindervaleState()->statPoints.Sum(), 0);
    Actor* hero = SpawnHero(100, 100, &player);
    hero->GetCindervaleState()->statPoints.points[0] = 3;
    // The target is still the grunt, so the 3 points can come only from the hero. With one hero on
    // the stage, the random choice has a single outcome.
    Actor* matched = throwAt(grunt);
    EXPECT_EQ(matched->GetCindervaleState()->statPoints.Sum(), 3);
}

TEST_F(LootManagerTest, FireAndHeroesDropNothingWhenKilled) {
    Actor* hero = SpawnHero(100, 100, &player);
    ActorHandle killer(hero);
    // A forced table that pays credits does not override the exclusion of the FIRE group.
    loot().OnActorKilled(Source("actors/test/fire.xml", "HUNDRED"), &killer);
    EXPECT_TRUE(loot().pending.empty());
    loot().OnActorKilled(hero, &killer);
    EXPECT_TRUE(loot().pending.empty());
    // The same table on a grunt pays ten boxes, which shows that the empty queues above came from
    // the exclusions and not from the table.
    loot().OnActorKilled(Source("actors/test/grunt.xml", "HUNDRED"), &killer);
    EXPECT_EQ(loot().pending.size(), 10u);
}

TEST_F(LootManagerTest, AHeroInTroubleGetsOneLastChanceMedikit) {
    Actor* hero = SpawnHero(100, 100, &player);
    // Puts the hero at 4% of full health, low enough for the box to consider the medikit.
    hero->hitPoints = hero->parameters.hit_points * 0.04f;
    int medikits = 0;
    for (unsigned seed = 1; seed < 30; ++seed) {
        // Empties the queue but does not grant a new medikit, as the single one counted over all
        // 29 seeds shows.
        loot().ResetLevel();
        Actor* box = Source("actors/box-closed.xml");
        srand(seed);  // the credits and the rare item take no roll; the medikit's roll is the first
        const double r = (double)rand() / 2147483647.0;
        srand(seed);
        loot().OnLootableOpened(box, hero);
        const std::vector<std::string> q = Queued();
        // The medikit takes the place of the box's ordinary drop, so it has to be the only entry
        // in the queue.
        if (q.size() == 1 && q[0] == "actors/medikit.xml") {
            ++medikits;
            EXPECT_LT(r, 0.2) << seed;
        }
        // The box is marked as looted whether the medikit or the ordinary drop came out.
        EXPECT_TRUE(static_cast<LootableState*>(box->aiState)->looted);
        stage->KillActor(box);
    }
    EXPECT_EQ(medikits, 1);  // once
}

TEST_F(LootManagerTest, AWeaponContainerThrowsItsWeaponAtOnce) {
    Actor* hero = SpawnHero(100, 100, &player);
    Actor* uld = Source("actors/uld-closed.xml");
    const int before = stage->GetNumberOfActors();
    loot().OnLootableOpened(uld, hero);
    EXPECT_EQ(rules.opened, 1);
    EXPECT_EQ(stage->GetNumberOfActors(), before + 1);
    // The weapon was spawned inside the call, so the queue stays empty and no Update is needed.
    EXPECT_TRUE(loot().pending.empty());
    EXPECT_TRUE(static_cast<LootableState*>(uld->aiState)->looted);
    // From a weapon container: bonus 1 over the heroes' 0 points and the one container opened.
    Actor* weapon = static_cast<Actor*>(stage->GetActorByIndex(before));
    ASSERT_NE(weapon->GetCindervaleState(), nullptr);
    EXPECT_EQ(weapon->GetCindervaleState()->statPoints.Sum(), 1);

    Actor* forced = Source("actors/uld-closed.xml");
    // An unusable path in this key has to be reported by name instead of being used to load a
    // type.
    forced->key_values->SetString("force_weapon", "http://a/b.xml");
    LogCapture log;
    loot().OnLootableOpened(forced, hero);
    EXPECT_TRUE(log.Has("force_weapon"));
}

TEST_F(LootManagerTest, ItemsThrownTowardsTheHeroStayWithinTheCone) {
    Actor* source = Source("actors/test/grunt.xml");
    ActorType* chip = ActorType::Get("actors/credit-chip.xml", 1);
    const int before = stage->GetNumberOfActors();
    loot().DropItemTowardsPlayer(source, chip, 0);
    EXPECT_EQ(stage->GetNumberOfActors(), before);  // no hero: nothing
    // With the hero due east, the heading towards it is 0, so the angle measured below is directly
    // the deviation from that line.
    SpawnHero(900, 500, &player);                   // due east
    for (unsigned seed = 1; seed < 30; ++seed) {
        srand(seed);
        const int count = stage->GetNumberOfActors();
        loot().DropItemTowardsPlayer(source, chip, 0);
        ASSERT_EQ(stage->GetNumberOfActors(), count + 1);
    }
    int checked = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (!a || a->type != chip) continue;
        const float speed = hypotf(a->velocity[0], a->velocity[1]);
        EXPECT_GE(speed, 19.99f);
        EXPECT_LE(speed, 60.01f);
        // The limit is pi / 3, which is 60 degrees to either side, with a little room for
        // rounding.
        EXPECT_LE(fabsf(atan2f(a->velocity[1], a->velocity[0])), 1.0471976f + 1e-4f);
        ++checked;
    }
    // One item per seed from 1 to 29. The count keeps the loop from passing because no chip
    // matched.
    EXPECT_EQ(checked, 29);
}

}  // namespace

TEST_F(LootManagerTest, AMissingPickupFileDropsNothingInItsPlace) {
    // The data lacks the credit box and the medikit: boosters past the level's limit run out into
    // nothing (no empty type of the box's name), and a hero in trouble keeps the ordinary drop, its
    // items one after another with no gap.
    for (const char* gone : {"actors/credit-box.xml", "actors/medikit.xml"})
        std::filesystem::remove(std::filesystem::path(root) / gone);
    // Starts at the limit, so the very next booster roll turns to the credit box whose file has
    // just been removed.
    loot().boostersThisLevel = 5;
    loot().RollLoot(Source("actors/test/grunt.xml", "BOOSTERS"), nullptr, nullptr);
    EXPECT_TRUE(Queued().empty());

    Actor* hero = SpawnHero(100, 100, &player);
    hero->hitPoints = hero->parameters.hit_points * 0.04f;
    unsigned seed = 1;
    // Looks for a seed whose first draw is below 0.2, the medikit's chance, so that the missing
    // file is what stops it and not the roll.
    for (; seed < 100; ++seed) {  // one whose medikit roll succeeds
        srand(seed);
        if ((double)rand() / 2147483647.0 < 0.2) break;
    }
    loot().ResetLevel();
    // The search has consumed a draw, so rand is set back for the manager to meet the same
    // successful value.
    srand(seed);
    loot().OnLootableOpened(Source("actors/box-closed.xml"), hero);
    const std::vector<std::string> q = Queued();
    ASSERT_EQ(q.size(), 30u);  // value 30 in chips of 1: no crate (50), no box
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(q[i], "actors/credit-chip.xml");
        // Indexes without a hole show that the item that failed to load took no place in the
        // sequence. The box's table sets no rate, so the chips come one per second and the delay
        // equals the index.
        EXPECT_EQ(loot().pending[i].index, i);
        EXPECT_FLOAT_EQ(loot().pending[i].delay, (float)i);
    }
}
