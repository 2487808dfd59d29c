/*
 * Loads physics materials from XML and checks which reactions they get, then plays impacts between
 * two actors and inspects the decals and particle bursts left behind. Resource hooks stand in for
 * the loaders, so no image, sound or effect file is needed. The materials are static state shared
 * by the whole process, which is why both fixtures delete them and clear the hooks after each
 * test. Materials are loaded before the actor types that refer to them by id.
 */
#include <cmath>
#include <cstring>

#include "../actors/ActorsTestSupport.h"
#include "actors/PhysicsMaterial.h"
#include "data/DataManager.h"
#include "graphics/GraphicsTypes.h"
#include "stage/ParticleSystem.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

// Lends its address as a handle that is not null. It is a single char, so nothing may read a
// bitmap or sound through it.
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
        // The braces set the hooks that are not assigned below to null.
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
    // Indices follow the order of the arrays in the file.
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(PhysicsMaterial::GetByIndex(i)->id.Get(), order[i]);
    PhysicsMaterial* bullet = PhysicsMaterial::Get("BULLET");
    PhysicsMaterial* concrete = PhysicsMaterial::Get("CONCRETE");
    ASSERT_TRUE(bullet && concrete);
    // BULLET comes first in the file and reacts to CONCRETE, defined after it.
    const PhysicsMaterialReaction* forward = bullet->FindReaction(concrete);
    // A loader that resolved reactions while still creating materials would not know CONCRETE yet
    // when it reads BULLET, and this would be null.
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->sounds.Count(), 1);
    // decal_0 and decal_2 without decal_1: two decals; two sounds.
    const PhysicsMaterialReaction* hit = concrete->FindReaction(bullet);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->decals.Count(), 2);
    EXPECT_EQ(hit->sounds.Count(), 2);
    // A pair without an entry gives null, not some default reaction.
    EXPECT_EQ(concrete->FindReaction(PhysicsMaterial::Get("WOOD")), nullptr);
    EXPECT_EQ(PhysicsMaterial::Get(nullptr), nullptr);
    EXPECT_EQ(PhysicsMaterial::Get("GLASS"), nullptr);
    EXPECT_FALSE(log.Has("ERROR"));
    EXPECT_FALSE(log.Has("Unknown material"));
}

TEST_F(PhysicsMaterialTest, BadArraysAndReactionsAreReportedAndTheRestLoads) {
    // Three faults beside one good entry: an array without an id, a reaction to the undefined X,
    // and a bitmap that does not load. STONE's reaction to itself must survive them.
    Write("physics-materials.xml",
          "<?xml version=\"1.0\"?>\n<root>\n"
          "  <array><node id=\"STONE\" sound_0=\"a.wav\" /></array>\n"
          "  <array id=\"STONE\">\n"
          "    <node id=\"X\" sound_0=\"a.wav\" />\n"
          "    <node id=\"STONE\" decal_1=\"missing.png\" decal_3=\"b.png\" sound_7=\"c.wav\" />\n"
          "  </array>\n</root>\n");
    LogCapture log;
    PhysicsMaterial::LoadAll();
    // Arrays are numbered from 0 in the message. Counting exactly one also catches a loader that
    // goes over the file twice and reports the same fault each time.
    EXPECT_EQ(log.Count("Array #0 is missing id in physics-materials.xml."), 1) << log.All();
    EXPECT_EQ(log.Count("Unknown material id 'X' reaction in material 'STONE'. Not loading."), 1) << log.All();
    ASSERT_EQ(PhysicsMaterial::GetCount(), 1);
    PhysicsMaterial* stone = PhysicsMaterial::Get("STONE");
    ASSERT_EQ(stone->reactions.Count(), 1);
    // decal_1 is refused by FakeBitmap and left out, which leaves decal_3. Neither that nor the
    // gaps in the numbering end the list: sound_7 loads with no lower number present.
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
    // Compared by pointer: the type refers to the loaded material itself, so LoadAll has to come
    // first.
    EXPECT_EQ(bullet->physicsMaterial, PhysicsMaterial::Get("BULLET"));
    EXPECT_TRUE(bullet->parameters.flags & ACTOR_FLAG_PROJECTILE);
    EXPECT_TRUE(bullet->parameters.flags & ACTOR_FLAG_SOLID);
}

// A real bitmap here, unlike g_resource, because the decal takes its size from the width and
// height. It is global since the hooks are plain function pointers, whose lambdas cannot capture.
vq_bitmap_t g_mark;
int g_effect;

class ImpactTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        g_mark = vq_bitmap_t{};
        g_mark.width = 16;
        g_mark.height = 8;
        WorldResourceHooks hooks{};
        hooks.get_bitmap = [](const char*) { return &g_mark; };
        hooks.get_particle_effect = [](const char*) { return reinterpret_cast<ParticleEffect*>(&g_effect); };
        World_SetResourceHooks(&hooks);
        // The decal and the effect belong to STONE struck by BULLET. The entry for the opposite
        // direction is an empty node, so a swapped pair has nothing to show.
        Write("physics-materials.xml",
              "<?xml version=\"1.0\"?>\n<root>\n"
              "  <array id=\"BULLET\"><node id=\"STONE\" /></array>\n"
              "  <array id=\"STONE\"><node id=\"BULLET\" decal_0=\"mark.png\" hit_effect=\"dust.xml\" /></array>\n"
              "</root>\n");
        PhysicsMaterial::LoadAll();
        Write("actors/stone.xml", ActorFile("renderer=\"Default\" ai=\"Wall\" physics_material=\"STONE\" "
                                            "additional_flags=\"STATIC,SOLID\" hit_points=\"100\""));
        Write("actors/shot.xml", ActorFile("renderer=\"Default\" ai=\"Bullet\" physics_material=\"BULLET\" "
                                           "additional_flags=\"PROJECTILE,SOLID\" hit_points=\"1\""));
        ASSERT_TRUE(stage->Init(16, 16, 60));
    }
    void TearDown() override {
        // Undoes leave_actor_decals, which a test below switches off.
        EngineSettings::Reset();
        PhysicsMaterial::DeleteAll();
        World_SetResourceHooks(nullptr);
        ActorWorld::TearDown();
    }
    Actor* Make(const char* file, float x, float y) {
        float at[3] = {x, y, 0};
        return stage->CreateActor(ActorType::Get(file, 1), at, 1, 0.0f);
    }
};

TEST_F(ImpactTest, AHitLeavesADecalInTheStruckActorsSpaceAndBurstsAlongTheBounce) {
    Actor* stone = Make("actors/stone.xml", 300, 300);
    Actor* shot = Make("actors/shot.xml", 200, 300);
    ASSERT_TRUE(stone && shot);
    ASSERT_EQ(shot->type->physicsMaterial, PhysicsMaterial::Get("BULLET"));
    const PhysicsMaterialReaction* reaction =
        PhysicsMaterial::Get("STONE")->FindReaction(PhysicsMaterial::Get("BULLET"));
    ASSERT_NE(reaction, nullptr);
    ASSERT_EQ(reaction->decals.Count(), 1);
    // The pool and the spawn counter outlive a single test, so the checks below compare with these
    // starting values.
    int freeDecals = StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL);
    int spawns = ParticleEffectLibrary::GetSpawnCount();
    // The shot flies along +x into the side of the stone that faces -x. The stone stands at (300,
    // 300, 0), so the contact is (-30, 0, -20) in its own space.
    float velocity[3] = {100, 0, 0}, contact[3] = {270, 300, -20}, normal[3] = {-1, 0, 0};
    // The struck side comes first: its material and actor, then the actor that hit it.
    PhysicsMaterial::SpawnImpact(PhysicsMaterial::Get("STONE"), stone, shot, velocity, contact, normal);
    ASSERT_EQ(stone->attachedDecals.Count(), 1);
    EXPECT_EQ(StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL), freeDecals - 1);
    StageGroundDecal* decal = stone->attachedDecals[0];
    EXPECT_EQ(decal->holder, stone);
    EXPECT_TRUE(decal->lit);
    // Centred on the hit in the stone's space, 16 wide along the tangent, 8 high along z.
    float cx = 0, cy = 0, cz = 0;
    // The mean of the four corners is the decal's centre, whatever order they are in.
    for (const StageGroundDecal::Corner& c : decal->quad) cx += c.x / 4, cy += c.y / 4, cz += c.z / 4;
    EXPECT_NEAR(cx, -30.0f, 1e-3f);
    EXPECT_NEAR(cy, 0.0f, 1e-3f);
    EXPECT_NEAR(cz, -20.0f, 1e-3f);
    // With the normal along x the tangent lies along y, so the width shows between corners 0 and 1
    // and the height between 0 and 2. fabsf leaves open which way the corners run.
    EXPECT_NEAR(fabsf(decal->quad[1].y - decal->quad[0].y), 16.0f, 1e-3f);
    EXPECT_NEAR(fabsf(decal->quad[2].z - decal->quad[0].z), 8.0f, 1e-3f);
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), spawns + 1);
    // The reverse pairing has no reaction: nothing.
    PhysicsMaterial::SpawnImpact(PhysicsMaterial::Get("BULLET"), shot, stone, velocity, contact, normal);
    EXPECT_EQ(shot->attachedDecals.Count(), 0);
}

TEST_F(ImpactTest, WithoutLeaveActorDecalsOrFreeDecalsNoDecalIsLeft) {
    Actor* stone = Make("actors/stone.xml", 300, 300);
    Actor* shot = Make("actors/shot.xml", 200, 300);
    float velocity[3] = {100, 0, 0}, contact[3] = {270, 300, -20}, normal[3] = {-1, 0, 0};
    EngineSettings::SetBool("leave_actor_decals", false);
    PhysicsMaterial::SpawnImpact(PhysicsMaterial::Get("STONE"), stone, shot, velocity, contact, normal);
    EXPECT_EQ(stone->attachedDecals.Count(), 0);
    EngineSettings::SetBool("leave_actor_decals", true);
    // A struck actor of no scale keeps the decal's own size (1 / scale would divide by zero).
    stone->transform.node.scale = 0.0f;
    PhysicsMaterial::SpawnImpact(PhysicsMaterial::Get("STONE"), stone, shot, velocity, contact, normal);
    ASSERT_EQ(stone->attachedDecals.Count(), 1);
    // Half of the bitmap's width of 16, with no scale applied.
    EXPECT_EQ(stone->attachedDecals[0]->half_size, 8.0f);
    // Back to normal, so that the run of impacts below does not go through the zero-scale case.
    stone->transform.node.scale = 1.0f;
    // Sixteen decals at most: the oldest goes back to the pool.
    for (int i = 0; i < 20; ++i)
        PhysicsMaterial::SpawnImpact(PhysicsMaterial::Get("STONE"), stone, shot, velocity, contact, normal);
    // The decal from above and 20 more make 21, of which five have been dropped.
    EXPECT_EQ(stone->attachedDecals.Count(), 16);
}

}  // namespace
