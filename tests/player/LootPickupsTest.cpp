// Loot in play: the shipped pick-ups under their own "Collectible" behaviour, thrown out by the loot
// manager and stepped through the stage together with the hero's controller. Credits fly to the
// hero and are collected, a weapon pick-up used gives its weapon and leaves the old one behind, and
// a booster used is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlayerControllerTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CollectibleState.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/BehaviourAIs.h"
#include "ai/DeviceServices.h"
#include "player/EnhancementSystem.h"
#include "player/LootManager.h"
#include "stage/KeyValueStore.h"

using playertest::HeroWorld;

namespace {

const float kDt = 1.0f / 60.0f;

// The player's weapon pick-up as the game's listener answers it: the record behind the actor takes it.
void PickUpWeapon(Actor* player, WeaponType* type, float ammunition, const StatPoints* stats) {
    CindervaleAIState* state = player ? player->GetCindervaleState() : nullptr;
    if (state && state->player && type) state->player->PickUpWeapon(type, stats, (int)ammunition);
}

class LootPickups : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        if (!ActorAI::FindByName("Collectible")) ActorAI::Register(CreateBehaviourAI("Collectible"));
        DeviceServices services;
        services.PickUpWeapon = PickUpWeapon;
        DeviceServices::Install(&services);
        ASSERT_GT(enhancements.Load(), 0);
        g_enhancement_service = &enhancements;
        // The test's own loot table (credits by the source's health, then a booster or a medikit):
        // the shipped tables belong to the shipped actors.
        Write("loot_settings.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
              "  <array id=\"TEST_HEALTH_CREDITS\" loot_items_second=\"4\">\n"
              "    <node id=\"booster\" rarity=\"common\" />\n"
              "    <node id=\"actors/medikit.xml\" rarity=\"common\" />\n"
              "  </array>\n</root>\n");
        LootManager::Get().Reset();
        LootManager::Get().Init();
        WriteType("actors/loot-source.xml",
                  "name=\"Source\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"100\" "
                  "additional_flags=\"FRIEND_OR_FOE\" friend_group=\"ENEMIES\"",
                  "");
    }
    void TearDown() override {
        LootManager::Get().Reset();
        g_enhancement_service = nullptr;
        EnhancementManager::ClearCatalogue();  // the catalogue Load built
        DeviceServices::Install(nullptr);
        HeroWorld::TearDown();
    }
    // The game's frame: the loot manager's queue, then the stage's steps.
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kDt) {
            LootManager::Get().Update(kDt);
            stage->Update(kDt);
        }
    }
    std::vector<Actor*> Living(const std::string& prefix) {
        std::vector<Actor*> found;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (a && a->serial_number != 0 && a->type && a->lifeState != 2 &&
                std::string(a->type->name.Get()).compare(0, prefix.size(), prefix) == 0)
                found.push_back(a);
        }
        return found;
    }
    int CreditsGiven() const {
        int sum = 0;
        for (int32_t c : game.credits) sum += c;
        return sum;
    }
    Actor* Place(const char* type, float x, float y) {
        float at[3] = {x, y, 0.0f};
        return stage->CreateActor(ActorType::Get(type, 1), at, 0, 0.0f);
    }
    EnhancementSystem enhancements;
};

TEST_F(LootPickups, TheShippedPickUpsTakeTheCollectibleBehaviour) {
    const char* falling[] = {"actors/credit-chip.xml", "actors/credit-box.xml",    "actors/credit-crate.xml",
                             "actors/medikit.xml",     "actors/pickup-pistol.xml", "actors/pickup-rifle.xml",
                             "actors/booster_red.xml", "actors/booster_blue.xml",  "actors/booster_green.xml"};
    for (const char* name : falling) {
        Actor* item = Place(name, 300.0f, 300.0f);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_NE(CollectibleState::Of(item), nullptr) << name;
        EXPECT_EQ(item->flags, 0x20050u) << name;  // COLLECTIBLE, AFFECTED_BY_GRAVITY, SOLID; not STATIC
    }
    // What a use of them asks for is there: the weapon files and the boosters' catalogue entries.
    for (const char* name : {"actors/pickup-pistol.xml", "actors/pickup-rifle.xml"}) {
        const CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(ActorType::Get(name, 1));
        ASSERT_NE(a, nullptr) << name;
        WeaponType* weapon = WeaponType::Get(a->related_weapon.Get());
        ASSERT_NE(weapon, nullptr) << name;
        EXPECT_STREQ(weapon->relatedActor.Get(), name);  // the weapon names its pick-up back
    }
    for (const char* name : {"actors/booster_red.xml", "actors/booster_blue.xml", "actors/booster_green.xml"}) {
        const CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(ActorType::Get(name, 1));
        ASSERT_NE(a, nullptr) << name;
        Enhancement* booster = EnhancementManager::FindEnhancement(a->booster_id.Get());
        ASSERT_NE(booster, nullptr) << name;
        EXPECT_TRUE(booster->isBooster) << name;
        EXPECT_GT(a->glow_color[0] + a->glow_color[1] + a->glow_color[2], 0.0f) << name;
    }
}

TEST_F(LootPickups, DroppedCreditsFlyToTheHeroAndAreCollected) {
    Actor* hero = SpawnHero(640.0f, 500.0f, &player);
    ASSERT_NE(hero, nullptr);
    Actor* source = Spawn("actors/loot-source.xml", 500.0f, 500.0f);
    ASSERT_NE(source, nullptr);
    source->key_values->SetString("force_loot_table", "TEST_HEALTH_CREDITS");
    ActorHandle killer(hero);
    srand(3);
    // 100 health: worth 15, a credit box and five chips, then a booster or a medikit.
    LootManager::Get().RollLoot(source, nullptr, &killer);
    ASSERT_EQ(LootManager::Get().pending.size(), 7u);
    Run(0.3f);
    ASSERT_FALSE(Living("actors/credit-").empty());  // thrown out, not yet taken
    bool flew = false;
    for (int i = 0; i < 300 && !Living("actors/credit-").empty(); ++i) {
        Run(kDt);
        for (Actor* credit : Living("actors/credit-")) {
            CollectibleState* s = CollectibleState::Of(credit);
            ASSERT_NE(s, nullptr);
            ASSERT_TRUE(std::isfinite(credit->velocity[0]) && std::isfinite(credit->velocity[1]));
            if (s->attracted && credit->targetHandle.Get() == hero &&
                hypotf(credit->velocity[0], credit->velocity[1]) > 100.0f)
                flew = true;
        }
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(Living("actors/credit-").empty());
    EXPECT_EQ(CreditsGiven(), 15);
    EXPECT_LT(hypotf(hero->transform.node.position[0] - 640.0f, hero->transform.node.position[1] - 500.0f), 1.0f);
}

TEST_F(LootPickups, ACreditThrownTowardsTheHeroOnDeathStartsWithTheHeroAsTarget) {
    Actor* hero = SpawnHero(600.0f, 500.0f, &player);
    Actor* source = Spawn("actors/loot-source.xml", 500.0f, 500.0f);
    LootManager::Get().DropItemTowardsPlayer(source, ActorType::Get("actors/credit-box.xml", 1), 0);
    std::vector<Actor*> thrown = Living("actors/credit-box");
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0]->targetHandle.Get(), hero);
    Run(3.0f);
    EXPECT_TRUE(Living("actors/credit-box").empty());
    EXPECT_EQ(CreditsGiven(), 10);
}

TEST_F(LootPickups, AnItemThatIsNotReadyIsNotCollected) {
    SpawnHero(500.0f, 500.0f, &player);
    Actor* chip = Place("actors/credit-chip.xml", 545.0f, 500.0f);  // beside the hero, within reach
    CollectibleState::Of(chip)->active = false;
    Run(1.0f);
    EXPECT_EQ(Living("actors/credit-chip").size(), 1u);
    EXPECT_TRUE(game.credits.empty());
    CollectibleState::Of(chip)->active = true;
    Run(0.5f);
    EXPECT_TRUE(Living("actors/credit-chip").empty());
    EXPECT_EQ(CreditsGiven(), 1);
}

TEST_F(LootPickups, AWeaponPickUpUsedGivesItsWeaponAndLeavesTheOldOneWithItsAmmunition) {
    Actor* hero = SpawnHero(500.0f, 500.0f, &player);
    hero->SetWeapon(WeaponType::Get("weapons/pistol.xml"));
    ASSERT_NE(hero->weapon, nullptr);
    hero->weapon->ammo = 3.0f;
    hero->GetCindervaleState()->statPoints.points[0] = 2;
    Actor* rifle = Place("actors/pickup-rifle.xml", 535.0f, 500.0f);
    CollectibleState::Of(rifle)->statPoints.points[1] = 4;
    Run(0.5f);  // it lands; it is no credit, so it stays
    ASSERT_EQ(Living("actors/pickup-rifle").size(), 1u);
    EXPECT_STREQ(hero->weapon->weaponType->fileName.Get(), "weapons/pistol.xml");

    input.down[3] = true;  // E
    Run(0.1f);
    input.down[3] = false;
    Run(0.1f);
    ASSERT_NE(hero->weapon, nullptr);
    EXPECT_STREQ(hero->weapon->weaponType->fileName.Get(), "weapons/rifle.xml");
    EXPECT_TRUE(Living("actors/pickup-rifle").empty());
    EXPECT_EQ(hero->GetCindervaleState()->statPoints.points[1], 4);  // the rifle's points came with it
    std::vector<Actor*> dropped = Living("actors/pickup-pistol");
    ASSERT_EQ(dropped.size(), 1u);
    CollectibleState* s = CollectibleState::Of(dropped[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->ammunition, 3.0f);
    EXPECT_EQ(s->statPoints.points[0], 2);
}

TEST_F(LootPickups, ABoosterUsedIsInstalledOnTheHero) {
    Actor* hero = SpawnHero(500.0f, 500.0f, &player);
    Place("actors/booster_blue.xml", 535.0f, 500.0f);
    Run(0.5f);
    input.down[3] = true;
    Run(0.1f);
    input.down[3] = false;
    Run(1.0f);  // the pick-up animation's delay
    EXPECT_TRUE(Living("actors/booster_").empty());
    const EnhancementEffects& fx = hero->GetCindervaleState()->enhancements;
    ASSERT_EQ(fx.boosters.Count(), 1);
    EXPECT_EQ(std::string(fx.boosters[0].enhancement->GetId()), "BOOSTER_BLUE");
}

}  // namespace
