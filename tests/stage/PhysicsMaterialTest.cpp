#include <cstring>

#include "../actors/ActorsTestSupport.h"
#include "actors/PhysicsMaterial.h"
#include "data/DataManager.h"
#include "stage/WorldServices.h"

namespace {

char g_resource;

// Every name loads except those that say they are missing.
vq_bitmap_t* FakeBitmap(const char* name) {
    return strstr(name, "missing") ? nullptr : reinterpret_cast<vq_bitmap_t*>(&g_resource);
}
vq_sound_t* FakeSound(const char* name) {
    return strstr(name, "missing") ? nullptr : reinterpret_cast<vq_sound_t*>(&g_resource);
}

class PhysicsMaterialTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        WorldResourceHooks hooks{};
        hooks.get_bitmap = FakeBitmap;
        hooks.get_sound = FakeSound;
        World_SetResourceHooks(&hooks);
    }
    void TearDown() override {
        PhysicsMaterial::DeleteAll();
        World_SetResourceHooks(nullptr);
        ActorWorld::TearDown();
    }
};

TEST_F(PhysicsMaterialTest, ShippedMaterialsLoadWithForwardReferences) {
    LogCapture log;
    PhysicsMaterial::LoadAll();
    EXPECT_EQ(PhysicsMaterial::GetCount(), 5);
    const char* order[] = {"BULLET", "CONCRETE", "METAL", "FLESH", "WOOD"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(PhysicsMaterial::GetByIndex(i)->id.Get(), order[i]);
    PhysicsMaterial* bullet = PhysicsMaterial::Get("BULLET");
    PhysicsMaterial* concrete = PhysicsMaterial::Get("CONCRETE");
    ASSERT_TRUE(bullet && concrete);
    // BULLET comes first in the file and reacts to CONCRETE, defined after it.
    const PhysicsMaterialReaction* forward = bullet->FindReaction(concrete);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->sounds.Count(), 1);
    // decal_0 and decal_2 without decal_1: two decals; two sounds.
    const PhysicsMaterialReaction* hit = concrete->FindReaction(bullet);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->decals.Count(), 2);
    EXPECT_EQ(hit->sounds.Count(), 2);
    EXPECT_EQ(concrete->FindReaction(PhysicsMaterial::Get("WOOD")), nullptr);
    EXPECT_EQ(PhysicsMaterial::Get(nullptr), nullptr);
    EXPECT_EQ(PhysicsMaterial::Get("GLASS"), nullptr);
    EXPECT_FALSE(log.Has("ERROR"));
    EXPECT_FALSE(log.Has("Unknown material"));
}

TEST_F(PhysicsMaterialTest, BadArraysAndReactionsAreReportedAndTheRestLoads) {
    Write("physics-materials.xml",
          "<?xml version=\"1.0\"?>\n<root>\n"
          "  <array><node id=\"STONE\" sound_0=\"a.wav\" /></array>\n"
          "  <array id=\"STONE\">\n"
          "    <node id=\"X\" sound_0=\"a.wav\" />\n"
          "    <node id=\"STONE\" decal_1=\"missing.png\" decal_3=\"b.png\" sound_7=\"c.wav\" />\n"
          "  </array>\n</root>\n");
    LogCapture log;
    PhysicsMaterial::LoadAll();
    EXPECT_EQ(log.Count("Array #0 is missing id in physics-materials.xml."), 1) << log.All();
    EXPECT_EQ(log.Count("Unknown material id 'X' reaction in material 'STONE'. Not loading."), 1) << log.All();
    ASSERT_EQ(PhysicsMaterial::GetCount(), 1);
    PhysicsMaterial* stone = PhysicsMaterial::Get("STONE");
    ASSERT_EQ(stone->reactions.Count(), 1);
    EXPECT_EQ(stone->reactions[0]->decals.Count(), 1);
    EXPECT_EQ(stone->reactions[0]->sounds.Count(), 1);
}

TEST_F(PhysicsMaterialTest, MissingFileLoadsNothing) {
    std::remove((root + "/physics-materials.xml").c_str());
    LogCapture log;
    PhysicsMaterial::LoadAll();
    EXPECT_EQ(PhysicsMaterial::GetCount(), 0);
    EXPECT_TRUE(log.Has("physics-materials.xml")) << log.All();
}

TEST_F(PhysicsMaterialTest, ActorTypesNameTheirMaterial) {
    PhysicsMaterial::LoadAll();
    ActorType* bullet = ActorType::Get("actors/projectile-bullet.xml", 1);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->physicsMaterial, PhysicsMaterial::Get("BULLET"));
    EXPECT_TRUE(bullet->parameters.flags & ACTOR_FLAG_PROJECTILE);
    EXPECT_TRUE(bullet->parameters.flags & ACTOR_FLAG_SOLID);
}

}  // namespace
