// Hit particles: blood and spark makers, the cone burst and the bursts a hit throws at its target.
#include <cmath>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "particles/GibParticles.h"
#include "particles/Particle.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

// Records what a burst asks of its maker.
class RecordingMaker : public ParticleMaker {
public:
    BitmapParticle* Emit(const float p[3], const float v[3], float size) override {
        speeds.push_back(sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        sizes.push_back(size);
        return nullptr;
    }
    BitmapParticle* EmitFlash(const float p[3]) override {
        ++flashes;
        return nullptr;
    }
    std::vector<float> speeds, sizes;
    int flashes = 0;
};

class GibParticlesTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        ParticleEffectLibrary::Init();
        ASSERT_TRUE(stage->Init(16, 12, 60));
        stage->active = true;
        gibs.Init(true, 1.0f);
        Write("actors/target.xml", ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\""));
    }
    void TearDown() override {
        gibs.Shutdown();
        gibs.Clear();
        ParticleEffectLibrary::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
        EngineSettings::Reset();
        ActorWorld::TearDown();
    }
    Actor* Spawn(float x, float y) {
        float at[3] = {x, y, 0};
        return stage->CreateActor(ActorType::Get("actors/target.xml", 1), at, 1, 0.0f);
    }
    RecordingGraphics graphics;
    ParticleGibSystem gibs;
};

TEST_F(GibParticlesTest, ABurstSlowsFromItsStartingSpeedButNeverBelowFifty) {
    for (bool gore : {false, true}) {
        EngineSettings::SetBool("extra_blood_and_gore", gore);
        RecordingMaker maker;
        float at[3] = {100, 100, -20};
        gibs.EmitBurst(at, 100, &maker, 0.3f, 0.2f);
        ASSERT_EQ(maker.speeds.size(), 100u);
        EXPECT_EQ(maker.flashes, 1);
        float base = gore ? 2.4f : 2.0f, start = gore ? 432.00003f : 360.0f;
        for (size_t i = 0; i < maker.sizes.size(); ++i) {
            EXPECT_GE(maker.sizes[i], base * 0.1f - 1e-5f);
            EXPECT_LT(maker.sizes[i], base * 0.4f + 1e-5f);
            EXPECT_GE(maker.speeds[i], 50.0f - 1e-3f);
            EXPECT_LE(maker.speeds[i], start + 200.0f + 1e-3f);
        }
        EXPECT_LE(maker.speeds.back(), 250.0f + 1e-3f) << "the speed has fallen to its floor";
    }
    // A count below 1 still flashes, but throws nothing; "no_blood" not even the flash.
    RecordingMaker none;
    float at[3] = {0, 0, 0};
    gibs.EmitBurst(at, 0, &none, 0.0f, 0.2f);
    EXPECT_EQ(none.flashes, 1);
    EXPECT_TRUE(none.speeds.empty());
    EngineSettings::SetBool("no_blood", true);
    RecordingMaker off;
    gibs.EmitBurst(at, 10, &off, 0.0f, 0.2f);
    EXPECT_EQ(off.flashes, 0);
    EXPECT_TRUE(off.speeds.empty());
}

TEST_F(GibParticlesTest, HitCountsFollowTheAmountGoreAndDetail) {
    struct Case {
        float amount;
        bool second, gore;
        int detail, count;
    } cases[] = {
        {1, false, false, PARTICLE_DETAIL_DEFAULT, 6},       {1, false, false, PARTICLE_DETAIL_LOW, 1},
        {1, false, false, PARTICLE_DETAIL_MEDIUM, 3},        {100, false, false, PARTICLE_DETAIL_DEFAULT, 15},
        {100, false, true, PARTICLE_DETAIL_DEFAULT, 25},     {100, true, false, PARTICLE_DETAIL_DEFAULT, 30},
        {100, true, true, PARTICLE_DETAIL_DEFAULT, 40},      {NAN, false, false, PARTICLE_DETAIL_DEFAULT, 0},
        {INFINITY, true, false, PARTICLE_DETAIL_DEFAULT, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParticleGibSystem::HitBurstCount(c.amount, c.second, c.gore, c.detail), c.count)
            << c.amount << " second " << c.second << " gore " << c.gore << " detail " << c.detail;
}

TEST_F(GibParticlesTest, MakersSetTheirFlagsByTheCollisionSwitch) {
    float at[3] = {100, 100, -10}, v[3] = {10, 0, 0};
    struct Case {
        bool spark;
        uint32_t collide, flags;
    } cases[] = {{false, 1, 0x57}, {false, 0, 0x53}, {true, 1, 0x6}, {true, 0, 0x2}};
    for (const Case& c : cases) {
        gibs.blood.collideWithActors = gibs.sparks.collideWithActors = c.collide;
        BitmapParticle* p = c.spark ? gibs.sparks.Emit(at, v, 1.0f) : gibs.blood.Emit(at, v, 1.0f);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->flags, c.flags) << "spark " << c.spark << " collide " << c.collide;
        EXPECT_FLOAT_EQ(p->size, c.spark ? 2.5f : 1.0f);
    }
}

TEST_F(GibParticlesTest, HitsMakeBloodOrSparksByTheTargetsClass) {
    Actor* attacker = Spawn(100, 100);
    Actor* target = Spawn(200, 100);
    ASSERT_TRUE(attacker && target);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(target);
    ASSERT_NE(attributes, nullptr);
    attributes->last_attacker.direction[0] = 1.0f;
    struct Case {
        int32_t actorClass;
        float amount, health;
        bool noBlood;
        int particles;  // the first burst of a hit of 1 is 6, the second 16
        int flares;
    } cases[] = {
        {ACTOR_CLASS_ORGANIC, 1, 100, false, 6, 0},   {ACTOR_CLASS_ROBOTIC, 1, 100, false, 7, 1},
        {ACTOR_CLASS_NONE, 1, 100, false, 0, 0},      {ACTOR_CLASS_ORGANIC, 0, 100, false, 0, 0},
        {ACTOR_CLASS_ORGANIC, 1, 100, true, 0, 0},    {ACTOR_CLASS_ORGANIC, 1, 7, false, 22, 0},
        {ACTOR_CLASS_ROBOTIC, NAN, 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        stage->particles.Clear();
        graphics.calls.clear();
        EngineSettings::SetBool("no_blood", c.noBlood);
        attributes->actor_class = c.actorClass;
        attributes->last_attacker.damage = c.amount;
        target->hitPoints = c.health;
        GibSystem::Get()->EmitHitParticles(attacker, target);
        EXPECT_EQ(stage->particles.GetParticleCount(), c.particles)
            << "class " << c.actorClass << " amount " << c.amount << " health " << c.health;
        EXPECT_EQ(graphics.Count("GetBitmap fxs/flare.png") > 0 ? 1 : 0, c.flares) << "class " << c.actorClass;
    }
}

// ---- gib lists and death effects ----

std::string GibList() {
    std::string longName(1023, 'x');
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
           "<array id=\"GIBS\">"
           "<node id=\"bits\" bitmap_0=\"blood/a.png,2,0.5,ADDITIVE\" bitmap_2=\"" +
           longName +
           ",3\" "
           "bitmap_4=\"blood/b.png\" bitmap_7=\"blood/c.png,4,1,additive\" />"
           "</array>"
           "<array id=\"DECALS\"><node id=\"blood\" a=\"blood/splat.png\" /><node id=\"empty\" /></array>"
           "</root>\n";
}

std::string GibArrays(const std::string& full) { return "<array id=\"GIBS_FULL\">" + full + "</array>"; }

TEST_F(GibParticlesTest, GibListsKeepTheirBitmapFieldsInLineAndReportUnknownBlends) {
    Write("gib-list.xml", GibList());
    LogCapture log;
    EXPECT_EQ(gibs.GetGibList(""), -1);
    EXPECT_EQ(gibs.GetGibList("no-such-list"), -1);
    int index = gibs.GetGibList("bits");
    ASSERT_GE(index, 0);
    EXPECT_EQ(gibs.GetGibList("bits"), index) << "loaded once";
    ::GibList* list = gibs.GetList(index);
    ASSERT_EQ(list->bitmaps.Count(), 3) << "the 1023-character name counts as none";
    ASSERT_EQ(list->sizes.Count(), 3);
    EXPECT_FLOAT_EQ(list->sizes[0], 2.0f);
    EXPECT_FLOAT_EQ(list->opacities[0], 0.5f);
    EXPECT_EQ(list->blends[0], 2);
    EXPECT_FLOAT_EQ(list->sizes[1], 1.0f) << "a missing size reads 1";
    EXPECT_EQ(list->blends[1], 1);
    EXPECT_FLOAT_EQ(list->sizes[2], 4.0f);
    EXPECT_EQ(list->blends[2], 1) << "blend names are case-sensitive";
    EXPECT_EQ(log.Count("unknown blend mode 'additive'"), 1);
}

TEST_F(GibParticlesTest, TypeSettingsReadGroupsUntilTheFirstBadOneAndClampCounts) {
    Write("gib-list.xml", GibList());
    struct Case {
        std::string groups;
        int expected;       // groups read
        int32_t lastCount;  // of the last read group
    } cases[] = {
        {"model_group_1=\"bits,root,3\" model_group_2=\"bits,root,0\" model_group_3=\"bits,root,5\"", 1, 3},
        {"model_group_1=\"bits,root,2147483647,blood\"", 1, 256},
        {"model_group_1=\"bits,root,-5\"", 1, 1},
        {"model_group_1=\"unknown,root,3\"", 0, 0},
        {"model_group_1=\"bits,,3\"", 0, 0},
        {"model_group_1=\"bits,root,nan\"", 0, 0},
        {"model_group_2=\"bits,root,3\"", 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string file = "actors/gibbed" + std::to_string(n++) + ".xml";
        Write(file, ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\"", "",
                              GibArrays("<node id=\"v\" " + c.groups + " remove_weapon=\"TRUE\" />")));
        ActorType* type = ActorType::Get(file.c_str(), 1);
        ASSERT_NE(type, nullptr);
        int index = CindervaleActorAttributesData::OfType(type)->gib_settings_index;
        ASSERT_GE(index, 0) << c.groups;
        GibSettings* settings = gibs.GetSettings(index);
        ASSERT_EQ(settings->variants[GIBS_FULL].Count(), 1);
        GibVariant* v = settings->variants[GIBS_FULL][0];
        EXPECT_EQ(v->groupCounts.Count(), c.expected) << c.groups;
        if (c.expected > 0) {
            EXPECT_EQ(v->groupCounts[v->groupCounts.Count() - 1], c.lastCount) << c.groups;
        }
        EXPECT_TRUE(v->removeWeapon);
    }
    // No GIBS_* array: no settings.
    Write("actors/plain.xml", ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\""));
    EXPECT_EQ(CindervaleActorAttributesData::OfType(ActorType::Get("actors/plain.xml", 1))->gib_settings_index, -1);
}

TEST_F(GibParticlesTest, ModesFallBackInTheirOrderAndCountsFollowDetail) {
    GibSettings settings;
    EXPECT_EQ(ParticleGibSystem::FallbackMode(settings, GIBS_FULL), -1);
    struct Case {
        int listed, wanted, used;
    } cases[] = {{GIBS_FULL, GIBS_FULL, GIBS_FULL},
                 {GIBS_WALL, GIBS_NONE, GIBS_WALL},
                 {GIBS_DESTRUCTION, GIBS_FULL, GIBS_DESTRUCTION},
                 {GIBS_PARTIAL, GIBS_FULL, GIBS_PARTIAL}};
    for (const Case& c : cases) {
        GibSettings one;
        one.variants[c.listed].Add(new GibVariant());
        EXPECT_EQ(ParticleGibSystem::FallbackMode(one, c.wanted), c.used);
    }
    GibSettings both;
    both.variants[GIBS_WALL].Add(new GibVariant());
    both.variants[GIBS_DESTRUCTION].Add(new GibVariant());
    EXPECT_EQ(ParticleGibSystem::FallbackMode(both, GIBS_FULL), GIBS_DESTRUCTION) << "0, 1, 2, 3, 5, 4";
    EXPECT_EQ(ParticleGibSystem::ChooseMode(0, 10, 100, true), GIBS_FULL) << "extra gore";
    EXPECT_EQ(ParticleGibSystem::ChooseMode(6, 10, 100, false), GIBS_FULL);
    EXPECT_EQ(ParticleGibSystem::ChooseMode(7, -50, 100, false), GIBS_NONE);
    EXPECT_EQ(ParticleGibSystem::ChooseMode(3, 0, 100, false), GIBS_NONE);
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_LOW), 1);
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_MEDIUM), 2);
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_DEFAULT), 4);
    gibs.Init(true, 1e9f);
    EXPECT_FLOAT_EQ(gibs.countMultiplier, 16.0f);
    EXPECT_EQ(gibs.GroupGibCount(256, PARTICLE_DETAIL_DEFAULT), 256);
    gibs.Init(true, NAN);
    EXPECT_FLOAT_EQ(gibs.countMultiplier, 1.0f);
    gibs.Init(true, -3.0f);
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_DEFAULT), 0);
}

TEST_F(GibParticlesTest, DeathsThrowAtMost256GibsAGroupAndNoneForActorsPlacedDead) {
    Write("gib-list.xml", GibList());
    Write("actors/gibbed.xml", ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\"", "",
                                         GibArrays("<node id=\"v\" model_group_1=\"bits,root,2147483647,blood\" />")));
    ActorType* type = ActorType::Get("actors/gibbed.xml", 1);
    ASSERT_NE(type, nullptr);
    stage->particles.SetPoolSizes(1024, 16, 16);
    float at[3] = {200, 200, 0};
    Actor* actor = stage->CreateActor(type, at, 1, 0.0f);
    ASSERT_NE(actor, nullptr);
    CindervaleActorAttributesData::Of(actor)->last_attacker.damageType = 6;
    EXPECT_EQ(GibSystem::Get()->SpawnDeathEffects(actor), GIBS_FULL);
    EXPECT_EQ(stage->particles.GetParticleCount(), 256);
    // Placed dead and killed by nothing: the variant's mode, but no gibs.
    stage->particles.Clear();
    actor->key_values->SetBoolean("killed_at_start", true);
    CindervaleActorAttributesData::Of(actor)->last_attacker.damageType = 0;
    EXPECT_EQ(GibSystem::Get()->SpawnDeathEffects(actor), GIBS_FULL);
    EXPECT_EQ(stage->particles.GetParticleCount(), 0);
    // "no_blood": nothing at all.
    EngineSettings::SetBool("no_blood", true);
    EXPECT_EQ(GibSystem::Get()->SpawnDeathEffects(actor), 0);
}

}  // namespace
