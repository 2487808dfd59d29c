// Gib lists, the per-type gib settings and the death effects they make.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GibTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/PhysicsMaterial.h"
#include "data/DataManager.h"
#include "render/Model.h"

namespace {

// Adds to GibWorld the physics materials, an uncached gib list file and a counter in place of the
// gib hook. Tests write their own XML, make a type with Type, put an actor down with Place and end
// it with Kill, then count the particles or look at the actor.
class GibListsTest : public GibWorld {
protected:
    void SetUp() override {
        GibWorld::SetUp();
        // GLASS and LIGHTWALL break into flashes; CONCRETE does not.
        const char materials[] =
            "<?xml version=\"1.0\"?>\n<root><array id=\"GLASS\"><node id=\"CONCRETE\" /></array>"
            "<array id=\"LIGHTWALL\"><node id=\"CONCRETE\" /></array>"
            "<array id=\"CONCRETE\"><node id=\"GLASS\" /></array></root>\n";
        DMDatabase database;
        // The size leaves out the terminating zero, which is not part of the XML.
        ASSERT_TRUE(database.LoadFromMemory(materials, sizeof materials - 1));
        PhysicsMaterial::LoadFromDatabase(&database);
        // The pools must not run out: one test counts 200 bitmap gibs alive at once.
        stage->particles.SetPoolSizes(1024, 256, 16);
        // The name is the same in all these tests, so a copy cached earlier would hide the file
        // that this test is about to write.
        DataManager::ReleaseDatabaseByPath("gib-list.xml");
        s_gibbed = 0;
        // The hook is a plain function pointer, so the lambda cannot capture the fixture. That is
        // why the counter is static, and why it is set back to zero for each test.
        gibs.gibbedHook = [](Actor*) { ++s_gibbed; };
    }
    void TearDown() override {
        // The materials are held by the class, not by the stage, so they would outlast this test.
        PhysicsMaterial::DeleteAll();
        // Files differ between tests under the same names: none is kept cached.
        DataManager::ReleaseDatabaseByPath("gib-list.xml");
        DataManager::ReleaseDatabasesContaining("actors/");
        GibWorld::TearDown();
    }
    // A type of those parameters, custom data and arrays; its gib settings read.
    ActorType* Type(const std::string& name, const std::string& parameters, const std::string& arrays,
                    const std::string& customData = "") {
        // The strings are pasted into the XML as they are: parameters as attributes of PARAMETERS,
        // arrays as whole elements after the ACTOR array. Loops number their names so that no pass
        // writes over another's file. EXPECT is used because gtest's ASSERT cannot leave a
        // function that returns a value.
        std::string file = "actors/" + name + ".xml";
        std::string text =
            "<?xml version=\"1.0\"?>\n<root>\n<array id=\"ACTOR\">\n<node id=\"PARAMETERS\" "
            "ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\" " +
            parameters + " />\n";
        if (!customData.empty()) text += "<node id=\"CUSTOM_DATA\" " + customData + " />\n";
        Write(file, text + "</array>\n" + arrays + "</root>\n");
        ActorType* type = ActorType::Get(file.c_str(), 1);
        EXPECT_NE(type, nullptr) << name;
        return type;
    }
    Actor* Place(ActorType* type, float x, float y, float angle = 0.0f) {
        float at[3] = {x, y, 0};
        Actor* actor = stage->CreateActor(type, at, 1, angle);
        EXPECT_NE(actor, nullptr);
        return actor;
    }
    // Killed as the stage kills (dying from then on), by a damage of that kind.
    int Kill(Actor* actor, int kind) {
        // Sets only what the death effects are tested on: the damage kind, a fixed blow along +x,
        // and the dying state. Hit points stay as they are and the stage does not advance. The
        // result is the gib mode that was used.
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
        attributes->last_attacker.damageType = kind;
        attributes->last_attacker.direction[0] = 1.0f;
        attributes->last_attacker.direction[1] = 0.0f;
        actor->lifeState = 2;
        return GibSystem::Get()->SpawnDeathEffects(actor);
    }
    static int s_gibbed;
};
int GibListsTest::s_gibbed = 0;

// Three kinds of list: models only, bitmaps only, and both. The bitmaps give a size of 3 and leave
// out opacity and blend, so they also rely on the defaults for missing fields.
const char kChunks[] =
    "<array id=\"GIBS\"><node id=\"chunks\" model_0=\"box\" model_1=\"cylinder\" />"
    "<node id=\"bits\" bitmap_0=\"blood/a.png,3\" />"
    "<node id=\"mixed\" model_0=\"box\" bitmap_0=\"blood/a.png,3\" /></array>";

std::string GibFile(const std::string& extra = "") {
    return std::string("<?xml version=\"1.0\"?>\n<root>") + kChunks + extra + "</root>\n";
}

TEST_F(GibListsTest, GibListsKeepTheirBitmapFieldsInLineAndReportUnknownBlends) {
    Write("gib-list.xml", GibListXml());
    LogCapture log;
    // An empty name and an unknown one both give -1, which callers must test for before they use
    // the index.
    EXPECT_EQ(gibs.GetGibList(""), -1);
    EXPECT_EQ(gibs.GetGibList("no-such-list"), -1);
    int index = gibs.GetGibList("bits");
    ASSERT_GE(index, 0);
    EXPECT_EQ(gibs.GetGibList("bits"), index) << "loaded once";
    ::GibList* list = gibs.GetList(index);
    // Bitmaps, sizes, opacities and blends are parallel arrays that share one index, so an entry
    // that is dropped from one has to be dropped from them all.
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

// Without Clear: under the leak checker, lists left behind by the destructor fail the program.
TEST_F(GibListsTest, ASystemThatGoesAwayFreesTheListsItLoaded) {
    Write("gib-list.xml", GibListXml());
    ParticleGibSystem* own = new ParticleGibSystem();
    ASSERT_GE(own->GetGibList("bits"), 0);
    delete own;
}

TEST_F(GibListsTest, TypeSettingsReadGroupsUntilTheFirstBadOneAndClampCounts) {
    Write("gib-list.xml", GibListXml());
    // Groups are read from model_group_1 upwards and end at the first missing or bad one. In the
    // first row group 2 has a count of 0, so the good group 3 is never reached. Large counts drop
    // to 256 and -5 rises to 1, but 0 and "nan" end the list. The last row has no group 1, so
    // nothing is read.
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
        // Settings exist as soon as the type has a gib array, even when none of the variant's
        // groups could be read.
        ASSERT_GE(index, 0) << c.groups;
        GibSettings* settings = gibs.GetSettings(index);
        ASSERT_EQ(settings->variants[GIBS_FULL].Count(), 1);
        GibVariant* v = settings->variants[GIBS_FULL][0];
        EXPECT_EQ(v->groupCounts.Count(), c.expected) << c.groups;
        // With no group read the index below would be -1, so the last count is looked at only when
        // there is one.
        if (c.expected > 0) {
            EXPECT_EQ(v->groupCounts[v->groupCounts.Count() - 1], c.lastCount) << c.groups;
        }
        // The other attributes of a variant are kept whatever became of its groups.
        EXPECT_TRUE(v->removeWeapon);
    }
    // No GIBS_* array: no settings.
    Write("actors/plain.xml", ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\""));
    EXPECT_EQ(CindervaleActorAttributesData::OfType(ActorType::Get("actors/plain.xml", 1))->gib_settings_index, -1);
}

TEST_F(GibListsTest, ModesFallBackInTheirOrderAndCountsFollowDetail) {
    GibSettings settings;
    // With no variant in any mode there is nothing to fall back to, and the answer is -1.
    EXPECT_EQ(ParticleGibSystem::FallbackMode(settings, GIBS_FULL), -1);
    // Only one mode has a variant in each row, so that mode has to come out whichever one is
    // wanted.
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
    // Neither of the two listed modes is the wanted one, so the search order alone decides, and it
    // reaches destruction before wall.
    GibSettings both;
    both.variants[GIBS_WALL].Add(new GibVariant());
    both.variants[GIBS_DESTRUCTION].Add(new GibVariant());
    EXPECT_EQ(ParticleGibSystem::FallbackMode(both, GIBS_FULL), GIBS_DESTRUCTION) << "0, 1, 2, 3, 5, 4";
    // The first argument is the damage kind. Kind 6 gives full gibs by itself, kinds 3 and 7 do
    // not, and the last argument, extra gore, turns even kind 0 into a full death.
    EXPECT_EQ(ParticleGibSystem::ChooseMode(0, 10, 100, true), GIBS_FULL) << "extra gore";
    EXPECT_EQ(ParticleGibSystem::ChooseMode(6, 10, 100, false), GIBS_FULL);
    EXPECT_EQ(ParticleGibSystem::ChooseMode(7, -50, 100, false), GIBS_NONE);
    EXPECT_EQ(ParticleGibSystem::ChooseMode(3, 0, 100, false), GIBS_NONE);
    // Low detail keeps a quarter of a group and medium a half, so four gibs become 1, 2 and 4.
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_LOW), 1);
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_MEDIUM), 2);
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_DEFAULT), 4);
    // The multiplier is capped at 16 and the product at 256: 256 * 16 would be 4,096 gibs. NaN
    // falls back to 1, and a negative multiplier leaves no gibs at all.
    gibs.Init(true, 1e9f);
    EXPECT_FLOAT_EQ(gibs.countMultiplier, 16.0f);
    EXPECT_EQ(gibs.GroupGibCount(256, PARTICLE_DETAIL_DEFAULT), 256);
    gibs.Init(true, NAN);
    EXPECT_FLOAT_EQ(gibs.countMultiplier, 1.0f);
    gibs.Init(true, -3.0f);
    EXPECT_EQ(gibs.GroupGibCount(4, PARTICLE_DETAIL_DEFAULT), 0);
}

TEST_F(GibListsTest, DeathsThrowAtMost256GibsAGroupAndNoneForActorsPlacedDead) {
    Write("gib-list.xml", GibListXml());
    Write("actors/gibbed.xml", ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"100\"", "",
                                         GibArrays("<node id=\"v\" model_group_1=\"bits,root,2147483647,blood\" />")));
    ActorType* type = ActorType::Get("actors/gibbed.xml", 1);
    ASSERT_NE(type, nullptr);
    stage->particles.SetPoolSizes(1024, 16, 16);
    float at[3] = {200, 200, 0};
    Actor* actor = stage->CreateActor(type, at, 1, 0.0f);
    ASSERT_NE(actor, nullptr);
    // Kind 6 asks for full gibs, the mode in which this type has its variant.
    CindervaleActorAttributesData::Of(actor)->last_attacker.damageType = 6;
    EXPECT_EQ(GibSystem::Get()->SpawnDeathEffects(actor), GIBS_FULL);
    // The huge count was cut to 256 when the type was read, and at default detail that is the
    // number thrown.
    EXPECT_EQ(stage->particles.GetParticleCount(), 256);
    // Placed dead and killed by nothing: the variant's mode, but no gibs.
    stage->particles.Clear();
    actor->key_values->SetBoolean("killed_at_start", true);
    // Kind 0 asks for GIBS_NONE, but the type has a variant for full gibs only, so the fallback
    // still answers GIBS_FULL.
    CindervaleActorAttributesData::Of(actor)->last_attacker.damageType = 0;
    EXPECT_EQ(GibSystem::Get()->SpawnDeathEffects(actor), GIBS_FULL);
    EXPECT_EQ(stage->particles.GetParticleCount(), 0);
    // "no_blood": nothing at all.
    EngineSettings::SetBool("no_blood", true);
    EXPECT_EQ(GibSystem::Get()->SpawnDeathEffects(actor), 0);
}

TEST_F(GibListsTest, AFailingBitmap3KeepsTheArraysAligned) {
    // Static because GetBitmap is filled with a lambda that captures nothing. A std::map never
    // moves its entries as it grows, so the addresses handed out stay valid and can be compared
    // with those of the expected names below.
    static std::map<std::string, vq_bitmap_t> s_bitmaps;
    // The map outlives the test, so a repeated run in the same process starts it afresh.
    s_bitmaps.clear();
    graphics.Table()->GetBitmap = [](const char* name) -> vq_bitmap_t* {
        return strstr(name, "missing") ? nullptr : &s_bitmaps[name];
    };
    Write("gib-list.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"GIBS\"><node id=\"bits\" bitmap_0=\"b/0.png,1,0.1,NORMAL\" "
          "bitmap_1=\"b/1.png,2,0.2,ADDITIVE\" bitmap_2=\"b/2.png,3,0.3,REPLACE\" "
          "bitmap_3=\"b/missing.png,4,0.4,SUBTRACTIVE\" bitmap_4=\"b/4.png,5,0.5,MULTIPLY\" "
          "bitmap_5=\"b/5.png,6,0.6,MIX_ADD\" /></array></root>");
    ::GibList* list = gibs.GetList(gibs.GetGibList("bits"));
    ASSERT_NE(list, nullptr);
    // The expected arrays once bitmap_3 is gone. Index 3 must hold b/4.png with size 5, opacity
    // 0.5 and blend 5; if only the bitmap had been left out, it would be paired with the size 4 of
    // the missing one.
    struct Row {
        const char* name;
        float size, opacity;
        int32_t blend;
    } rows[] = {{"b/0.png", 1, 0.1f, 1},
                {"b/1.png", 2, 0.2f, 2},
                {"b/2.png", 3, 0.3f, 3},
                {"b/4.png", 5, 0.5f, 5},
                {"b/5.png", 6, 0.6f, 8}};
    ASSERT_EQ(list->bitmaps.Count(), 5);
    ASSERT_EQ(list->sizes.Count(), 5);
    ASSERT_EQ(list->opacities.Count(), 5);
    ASSERT_EQ(list->blends.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->bitmaps[i], &s_bitmaps[rows[i].name]) << i;
        EXPECT_FLOAT_EQ(list->sizes[i], rows[i].size) << rows[i].name;
        EXPECT_FLOAT_EQ(list->opacities[i], rows[i].opacity) << rows[i].name;
        EXPECT_EQ(list->blends[i], rows[i].blend) << rows[i].name;
    }
}

TEST_F(GibListsTest, TheShippedGibListHasChunksBitsAndBloodDecals) {
    // The shipped data's own "gib-list.xml" (the fixture's res:// holds data/base).
    ::GibList* chunks = gibs.GetList(gibs.GetGibList("chunks"));
    ::GibList* bits = gibs.GetList(gibs.GetGibList("bits"));
    // Both lists must be there before their counts are read; GetList is given whatever index the
    // name yields.
    ASSERT_TRUE(chunks && bits);
    EXPECT_EQ(chunks->models.Count(), 3) << "the model tool's three chunks";
    EXPECT_EQ(chunks->bitmaps.Count(), 0);
    EXPECT_EQ(bits->models.Count(), 0);
    EXPECT_EQ(bits->bitmaps.Count(), 4);
    // A group is written as gib list, start point, count and, optionally, decals. The fourth field
    // is what this part checks against the shipped data.
    ActorType* type = Type("shipped", "", GibArrays("<node id=\"v\" model_group_1=\"chunks,root,2,blood\" />"));
    GibSettings* settings = gibs.GetSettings(CindervaleActorAttributesData::OfType(type)->gib_settings_index);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->variants[GIBS_FULL].Count(), 1);
    ASSERT_EQ(settings->variants[GIBS_FULL][0]->groupDecals.Count(), 1);
    EXPECT_NE(settings->variants[GIBS_FULL][0]->groupDecals[0], nullptr) << "DECALS \"blood\"";
}

TEST_F(GibListsTest, OnlyFullDeathsCallTheGibHookAndExtraGoreMakesEveryDeathFull) {
    // The game's system calls the enhancement manager; this one counts.
    EXPECT_EQ(ParticleGibSystem().gibbedHook, &EnhancementManager::OnActorGibbed);
    Write("gib-list.xml", GibFile());
    // The two modes throw different numbers of gibs, 1 and 2, so the particle count shows which
    // variant was really used, not just which mode was returned.
    ActorType* type = Type("hooked", "",
                           "<array id=\"GIBS_NONE\"><node id=\"n\" model_group_1=\"bits,root,1\" /></array>"
                           "<array id=\"GIBS_FULL\"><node id=\"f\" model_group_1=\"bits,root,2\" /></array>");
    struct Case {
        int kind;
        bool gore;
        int result, hooks;
    } cases[] = {{0, false, GIBS_NONE, 0}, {6, false, GIBS_FULL, 1}, {0, true, GIBS_FULL, 1}, {3, true, GIBS_FULL, 1}};
    for (const Case& c : cases) {
        // The setting is read when the actor dies, so one type made before the loop serves for all
        // the rows.
        EngineSettings::SetBool("extra_blood_and_gore", c.gore);
        // Both counters start from zero in each row; otherwise the hooks and particles of earlier
        // deaths would add up.
        s_gibbed = 0;
        stage->particles.Clear();
        Actor* actor = Place(type, 200, 200);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(Kill(actor, c.kind), c.result) << "kind " << c.kind << " gore " << c.gore;
        EXPECT_EQ(s_gibbed, c.hooks) << "kind " << c.kind << " gore " << c.gore;
        EXPECT_EQ(stage->particles.GetParticleCount(), c.result == GIBS_FULL ? 2 : 1);
    }
}

TEST_F(GibListsTest, LowDetailThrowsOneGibOfAGroupOfFour) {
    Write("gib-list.xml", GibFile());
    // The type is read once, before any detail level is set in the loop. The reduction must
    // therefore happen as the gibs are thrown, not as the type loads.
    ActorType* type = Type("four", "", GibArrays("<node id=\"f\" model_group_1=\"bits,root,4\" />"));
    struct Case {
        int detail, gibs;
    } cases[] = {{PARTICLE_DETAIL_DEFAULT, 4}, {PARTICLE_DETAIL_MEDIUM, 2}, {PARTICLE_DETAIL_LOW, 1}};
    for (const Case& c : cases) {
        ParticleEffectLibrary::SetDetailLevel(c.detail);
        stage->particles.Clear();
        EXPECT_EQ(Kill(Place(type, 200, 200), 6), GIBS_FULL);
        EXPECT_EQ(stage->particles.GetParticleCount(), c.gibs) << "detail " << c.detail;
    }
}

TEST_F(GibListsTest, TheNoModelGibsSwitchLeavesOnlyBitmapGibs) {
    Write("gib-list.xml", GibFile());
    ActorType* type = Type(
        "mixed", "", GibArrays("<node id=\"f\" model_group_1=\"mixed,root,5\" model_group_2=\"chunks,root,3\" />"));
    // With the switch off, the mixed list prefers its models: 5 from it and 3 from the chunks make
    // 8, and no bitmaps. With it on, the mixed group throws its 5 bitmaps, and the chunks, having
    // none, throw nothing.
    struct Case {
        uint8_t noModelGibs;
        size_t models, bitmaps;
    } cases[] = {{0, 8, 0}, {1, 0, 5}};
    for (const Case& c : cases) {
        gibs.noModelGibs = c.noModelGibs;
        stage->particles.Clear();
        Kill(Place(type, 200, 200), 6);
        EXPECT_EQ(Live(stage->particles.model_pool).size(), c.models) << "switch " << (int)c.noModelGibs;
        EXPECT_EQ(Live(stage->particles.bitmap_pool).size(), c.bitmaps) << "a list of models only throws nothing";
        for (Particle* p : Live(stage->particles.model_pool))
            EXPECT_TRUE(static_cast<ModelParticle*>(p)->instance.lit) << "model gibs take the stage's lights";
        for (Particle* p : Live(stage->particles.bitmap_pool)) {
            // Bitmap gibs must carry the flag that ends them on impact, whatever other flags are
            // set.
            EXPECT_EQ(p->flags & PARTICLE_DIE_ON_COLLISION, (uint32_t)PARTICLE_DIE_ON_COLLISION);
            // The size comes from the second field of the list's bitmap entry, "blood/a.png,3".
            EXPECT_FLOAT_EQ(p->size, 3.0f);
        }
    }
}

// Where gibs fly, by the variant's mode, the damage kind and the type's material: the horizontal
// speed M and the vertical velocity L of 200 gibs stay within their ranges and spread over much of them.
TEST_F(GibListsTest, GibsFlyByModeKindAndGlass) {
    Write("gib-list.xml", GibFile());
    // Up is -z, so damage of kind 6 shows as a vertical range that reaches -350 where most kinds
    // of death stop at -150. Glass adds 250 to the top horizontal speed: 300 becomes 550 for a
    // wall, and 200 becomes 450 under kind 6.
    struct Case {
        const char* array;
        int kind;
        const char* material;
        float lowM, highM, lowL, highL;
        float reach;  // the fastest gib is faster than this (glass beyond any wall's 250)
    } cases[] = {
        {"GIBS_FULL", 0, "", 50, 200, -150, -100, 0},        {"GIBS_FULL", 6, "", 50, 200, -350, -100, 0},
        {"GIBS_EXPLOSION", 0, "", 150, 300, -350, -100, 0},  {"GIBS_WALL", 0, "CONCRETE", 0, 300, 0, 0, 0},
        {"GIBS_WALL", 0, "GLASS", 0, 550, 0, 0, 250},        {"GIBS_WALL", 6, "", 50, 200, -350, -100, 0},
        {"GIBS_WALL", 6, "GLASS", 50, 450, -350, -100, 250}, {"GIBS_DESTRUCTION", 0, "", 10, 250, -150, -100, 0},
        {"GIBS_DESTRUCTION", 6, "", 50, 250, -350, -100, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The type has a variant in this one mode only, so the fallback picks it whatever the
        // damage kind asks for. 200 gibs stay below the limit of 256 for a group.
        std::string arrays =
            std::string("<array id=\"") + c.array + "\"><node id=\"v\" model_group_1=\"bits,root,200\" /></array>";
        ActorType* type =
            Type("fly" + std::to_string(n++), std::string("physics_material=\"") + c.material + "\"", arrays);
        stage->particles.Clear();
        Kill(Place(type, 200, 200), c.kind);
        std::vector<Particle*> live = Live(stage->particles.bitmap_pool);
        ASSERT_EQ(live.size(), 200u) << c.array;
        // The extremes start out of reach on the wrong side, so that the first gib sets both of
        // them.
        float minM = 1e9f, maxM = -1e9f, minL = 1e9f, maxL = -1e9f;
        for (Particle* p : live) {
            // Horizontal speed leaves out z, which is checked on its own as the vertical velocity.
            float M = sqrtf(p->velocity[0] * p->velocity[0] + p->velocity[1] * p->velocity[1]);
            minM = fminf(minM, M), maxM = fmaxf(maxM, M);
            minL = fminf(minL, p->velocity[2]), maxL = fmaxf(maxL, p->velocity[2]);
        }
        std::string row = std::string(c.array) + " kind " + std::to_string(c.kind) + " " + c.material;
        EXPECT_GE(minM, c.lowM - 0.01f) << row;
        EXPECT_LE(maxM, c.highM + 0.01f) << row;
        EXPECT_GE(minL, c.lowL - 0.01f) << row;
        EXPECT_LE(maxL, c.highL + 0.01f) << row;
        EXPECT_GT(maxM, c.reach) << row;
        // The speeds are random, so only their spread is tested: for a range of 50 to 200 the
        // slowest and the fastest must lie at least 67.5 apart. Where both limits are 0, the
        // bounds above already force a velocity of 0.
        EXPECT_GE(maxM - minM, 0.45f * (c.highM - c.lowM)) << row;
        EXPECT_GE(maxL - minL, 0.45f * (c.highL - c.lowL)) << row;
    }
}

TEST_F(GibListsTest, ExplosionsScatterGibsOverTheModelsWorldBounds) {
    Write("gib-list.xml", GibFile());
    ActorType* boxed = Type("boxed", "renderer=\"Model\" model=\"box\"",
                            "<array id=\"GIBS_EXPLOSION\"><node id=\"v\" model_group_1=\"bits,root,100\" /></array>");
    ActorType* bare =
        Type("bare", "", "<array id=\"GIBS_EXPLOSION\"><node id=\"v\" model_group_1=\"bits,root,10\" /></array>");
    Actor* actor = Place(boxed, 300, 200);
    ASSERT_NE(actor->modelInstance.model, nullptr);
    // Taken before the death, so the gibs are measured against the bounds of the model while it is
    // intact.
    float low[3], high[3];
    actor->modelInstance.GetWorldBounds(low, high);
    // A flat or empty model would make the checks below meaningless.
    ASSERT_GT(high[0] - low[0], 10.0f);
    // Kind 0 does not ask for an explosion; the mode is used because it is the only one this type
    // lists.
    EXPECT_EQ(Kill(actor, 0), GIBS_EXPLOSION);
    std::vector<Particle*> live = Live(stage->particles.bitmap_pool);
    ASSERT_EQ(live.size(), 100u);
    float spread[3] = {0, 0, 0};
    for (Particle* p : live) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(p->position[c], low[c] - 0.01f);
            EXPECT_LE(p->position[c], high[c] + 0.01f);
            // Greatest distance from the centre of the bounds along each axis. It must pass 0.3 of
            // the size, where 0.5 is the face itself: for a box 40 wide, some gib lies more than
            // 12 from the middle.
            spread[c] = fmaxf(spread[c], fabsf(p->position[c] - (low[c] + high[c]) * 0.5f));
        }
    }
    for (int c = 0; c < 3; ++c) EXPECT_GT(spread[c], 0.3f * (high[c] - low[c])) << "axis " << c;
    // Without a model the pieces start at the actor, not at the world's origin.
    stage->particles.Clear();
    Kill(Place(bare, 500, 400), 0);
    live = Live(stage->particles.bitmap_pool);
    ASSERT_EQ(live.size(), 10u);
    for (Particle* p : live) {
        EXPECT_FLOAT_EQ(p->position[0], 500.0f);
        EXPECT_FLOAT_EQ(p->position[1], 400.0f);
    }
}

TEST_F(GibListsTest, BreakingGlassFlashesItsModelWithTheShardCurves) {
    // The shard shrinks only slightly, from 1 to 0.95, while its opacity runs from 0.8 down to
    // nothing, so it fades out rather than vanishing.
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(&gibs.shardSizeCurve, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(&gibs.shardSizeCurve, 1.0f), 0.95f);
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(&gibs.shardAlphaCurve, 0.0f), 0.8f);
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(&gibs.shardAlphaCurve, 1.0f), 0.0f);
    // A flash needs both the wall mode and a material that breaks; the last row has the glass but
    // not the mode.
    struct Case {
        const char* array;
        const char* material;
        bool flash;
    } cases[] = {{"GIBS_WALL", "GLASS", true},
                 {"GIBS_WALL", "LIGHTWALL", true},
                 {"GIBS_WALL", "CONCRETE", false},
                 {"GIBS_WALL", "", false},
                 {"GIBS_FULL", "GLASS", false}};
    int n = 0;
    for (const Case& c : cases) {
        // The variant has no gib groups, so whatever is alive in the model pool afterwards can
        // only be the flash.
        std::string arrays = std::string("<array id=\"") + c.array + "\"><node id=\"v\" /></array>";
        ActorType* type =
            Type("window" + std::to_string(n++),
                 std::string("renderer=\"Model\" model=\"box\" physics_material=\"") + c.material + "\"", arrays);
        stage->particles.Clear();
        Actor* actor = Place(type, 200, 200, 0.5f);
        Kill(actor, 0);
        std::vector<Particle*> live = Live(stage->particles.model_pool);
        ASSERT_EQ(live.size(), c.flash ? 1u : 0u) << c.array << " " << c.material;
        if (!c.flash) continue;
        ModelParticle* flash = static_cast<ModelParticle*>(live[0]);
        EXPECT_EQ(flash->instance.model, actor->modelInstance.model);
        EXPECT_TRUE(flash->instance.lit) << "the flash takes the stage's lights";
        EXPECT_FLOAT_EQ(flash->lifetime, 0.1f);
        // The particle's rotation has the opposite sign to the actor's angle: 0.5 becomes -0.5.
        EXPECT_FLOAT_EQ(flash->rotation[2], -0.5f);
        EXPECT_FLOAT_EQ(flash->gravity_factor, 0.0f);
        // The particle points at curves held by the gib system rather than copies, so the system
        // has to outlive its particles.
        EXPECT_EQ(flash->alpha_curve, &gibs.shardAlphaCurve);
        EXPECT_EQ(flash->size_curve, &gibs.shardSizeCurve);
        for (float v : flash->velocity) EXPECT_EQ(v, 0.0f);
    }
}

TEST_F(GibListsTest, ReplacementModelsStayOnTheActorOrOnAWallsWreck) {
    Write("gib-list.xml", GibFile());
    // The variant replaces the model and throws no gibs. Both types share it; only the STATIC and
    // WALL flags make the second one behave differently.
    std::string arrays = GibArrays("<node id=\"v\" model=\"cylinder\" />");
    ActorType* crate = Type("crate", "renderer=\"Model\" model=\"box\" additional_flags=\"SOLID\"", arrays);
    ActorType* wall = Type("wall", "renderer=\"Model\" model=\"box\" additional_flags=\"STATIC,SOLID,WALL\"", arrays);
    Model* cylinder = ModelManager::GetModel(ModelManager::Get(), "cylinder");
    ASSERT_NE(cylinder, nullptr);

    Actor* actor = Place(crate, 200, 200, 0.3f);
    float before[16];
    // A copy, because the death below works on the same instance: swapping the model must leave
    // the actor's place and turn untouched.
    memcpy(before, actor->modelInstance.world_matrix, sizeof before);
    int actorsBefore = stage->GetNumberOfActors();
    EXPECT_EQ(Kill(actor, 6), GIBS_FULL);
    EXPECT_EQ(actor->modelInstance.model, cylinder);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(actor->modelInstance.world_matrix[i], before[i]) << "element " << i;
    EXPECT_EQ(CindervaleActorAttributesData::Of(actor)->removed_after_death, 0) << "the wreck stays";
    // An ordinary actor becomes its own wreck, so no actor is added.
    EXPECT_EQ(stage->GetNumberOfActors(), actorsBefore);

    Actor* standing = Place(wall, 400, 200, 1.0f);
    Model* wallModel = standing->modelInstance.model;
    actorsBefore = stage->GetNumberOfActors();
    EXPECT_EQ(Kill(standing, 6), GIBS_FULL);
    EXPECT_EQ(standing->modelInstance.model, wallModel) << "the wall itself keeps its model";
    // A wall leaves its wreck as a second actor, hence exactly one more than before.
    ASSERT_EQ(stage->GetNumberOfActors(), actorsBefore + 1);
    Actor* wreck = nullptr;
    // The wreck has the wall's own type, so it is found as the actor of that type that is not the
    // one just killed.
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (a != standing && a->type == wall) wreck = a;
    }
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->modelInstance.model, cylinder);
    // The wreck is made already dead: not solid, without hit points and in the dying state, but it
    // is not removed afterwards.
    EXPECT_EQ(wreck->flags & ACTOR_FLAG_SOLID, 0u);
    EXPECT_EQ(wreck->hitPoints, 0.0f);
    EXPECT_EQ(wreck->lifeState, 2);
    EXPECT_EQ(CindervaleActorAttributesData::Of(wreck)->removed_after_death, 0);
    EXPECT_FLOAT_EQ(wreck->transform.node.GetAngle(), 1.0f);
    EXPECT_FLOAT_EQ(wreck->transform.node.position[0], 400.0f);
}

// Two death animations, falling forward (angle 0) and backward (angle pi), named by two keys.
std::string DeathAnimations(const std::string& angles) {
    // The files are named twice, once under the numbered keys that build the type's list and once
    // under fall_a and fall_b, by which a variant refers to them. The angles come as ready
    // attributes and may be left out altogether.
    return "death_animation_1=\"models/soldier/soldier-death-1.anim\" "
           "death_animation_2=\"models/soldier/soldier-death-2.anim\" " +
           angles + " fall_a=\"models/soldier/soldier-death-1.anim\" fall_b=\"models/soldier/soldier-death-2.anim\"";
}

std::string FallingVariant(const std::string& array) {
    return "<array id=\"" + array + "\"><node id=\"v\" death_animations=\"fall_a,fall_b\" /></array>";
}

TEST_F(GibListsTest, DeathAnimationsFallWhereTheLineIsClear) {
    Write("gib-list.xml", GibFile());
    // Animation 1 falls along the actor's heading and animation 2 falls the opposite way, which
    // the second angle, pi, expresses.
    ActorType* angled = Type("angled", "", FallingVariant("GIBS_NONE"),
                             DeathAnimations("death_animation_angle_1=\"0\" death_animation_angle_2=\"3.14159265\""));
    ActorType* plain = Type("plain", "", FallingVariant("GIBS_NONE"), DeathAnimations(""));
    ActorType* block = Type("block", "renderer=\"Model\" model=\"box\" additional_flags=\"STATIC,SOLID\"", "");
    GibSettings* settings = gibs.GetSettings(CindervaleActorAttributesData::OfType(angled)->gib_settings_index);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->deathAnimations.Count(), 2);
    ASSERT_EQ(settings->deathAnimationAngles.Count(), 2);
    // Kept to check that the length of the death follows the animation chosen.
    float durations[2] = {settings->deathAnimations[0]->duration, settings->deathAnimations[1]->duration};
    ASSERT_GT(durations[0], 0.0f);
    ASSERT_GT(durations[1], 0.0f);

    // Heading 0: forward is +x, where the wall stands 60 units away; backward is clear.
    Place(block, 260, 200);
    // Kills 40 fresh actors on the same spot and counts what they chose. The choice counts from 1,
    // with 0 for none, so animation 1 has its length in durations[0]. Values out of range are
    // counted as none, which keeps the array access within bounds.
    auto deaths = [&](ActorType* type, float angle) {
        int seen[3] = {0, 0, 0};
        for (int i = 0; i < 40; ++i) {
            Actor* actor = Place(type, 200, 200, angle);
            EXPECT_EQ(Kill(actor, 0), GIBS_NONE);
            int chosen = CindervaleActorAttributesData::Of(actor)->death_animation;
            if (chosen < 0 || chosen > 2) chosen = 0;
            ++seen[chosen];
            if (chosen > 0) {
                EXPECT_FLOAT_EQ(actor->parameters.death_duration, durations[chosen - 1]);
            }
            // Takes the body away before the next actor is placed on the same spot.
            stage->DeleteStageObject(actor);
        }
        return std::vector<int>(seen, seen + 3);
    };
    std::vector<int> seen = deaths(angled, 0.0f);
    EXPECT_EQ(seen[1], 0) << "never into the wall";
    EXPECT_EQ(seen[2], 40);
    // Turned by pi, the forward fall points to -x, which is clear, and the backward one now points
    // at the block.
    seen = deaths(angled, 3.14159265f);
    EXPECT_EQ(seen[1], 40) << "turned round, the forward fall is the clear one";
    // Without angles, or with every line blocked, the variant's own list decides by chance.
    seen = deaths(plain, 0.0f);
    // If both falls are equally likely, fewer than one run in a million would give either of them
    // 5 times or less out of 40, so chance alone hardly fails this.
    EXPECT_GT(seen[1], 5);
    EXPECT_GT(seen[2], 5);
    // A second block 60 units to the other side leaves neither fall a clear line.
    Place(block, 140, 200);
    seen = deaths(angled, 0.0f);
    EXPECT_GT(seen[1], 5);
    EXPECT_GT(seen[2], 5);
}

TEST_F(GibListsTest, AnglesEndAtTheFirstMissingOne) {
    // The helper supplies animations 1 and 2, and the extra attributes add a third. Angle 2 is
    // missing between angles 1 and 3.
    ActorType* type = Type("gap", "", FallingVariant("GIBS_NONE"),
                           DeathAnimations("death_animation_angle_1=\"0.5\" death_animation_angle_3=\"2\" "
                                           "death_animation_3=\"models/soldier/soldier-death-1.anim\""));
    GibSettings* settings = gibs.GetSettings(CindervaleActorAttributesData::OfType(type)->gib_settings_index);
    ASSERT_NE(settings, nullptr);
    // The animations are counted on their own, so all three remain, while the angles end after 0.5
    // and the value 2 is never read.
    EXPECT_EQ(settings->deathAnimations.Count(), 3);
    ASSERT_EQ(settings->deathAnimationAngles.Count(), 1);
    EXPECT_FLOAT_EQ(settings->deathAnimationAngles[0], 0.5f);
}

TEST_F(GibListsTest, VariantsWithoutAnimationsKeepTheOneHeldOrEndAtOnce) {
    Write("gib-list.xml", GibFile());
    ActorType* type =
        Type("still", "", "<array id=\"GIBS_NONE\"><node id=\"v\" model_group_1=\"bits,root,1\" /></array>");
    Actor* actor = Place(type, 200, 200);
    float duration = actor->parameters.death_duration;
    // Stands for an animation chosen before the death effects run. The variant names none, so both
    // this choice and the length of the death must survive.
    CindervaleActorAttributesData::Of(actor)->death_animation = 2;
    EXPECT_EQ(Kill(actor, 0), GIBS_NONE);
    EXPECT_EQ(CindervaleActorAttributesData::Of(actor)->death_animation, 2);
    EXPECT_FLOAT_EQ(actor->parameters.death_duration, duration);
    Actor* other = Place(type, 300, 200);
    Kill(other, 0);
    EXPECT_EQ(CindervaleActorAttributesData::Of(other)->death_animation, 0);
    // With no animation from either side the death is cut to a hundredth of a second, so the actor
    // does not stand about until its usual time is over.
    EXPECT_FLOAT_EQ(other->parameters.death_duration, 0.01f);
}

TEST_F(GibListsTest, BodiesTornApartDropTheirFallAndStillEndTheirDeath) {
    Write("gib-list.xml", GibFile());
    ActorType* full = Type("torn", "", FallingVariant("GIBS_FULL"), DeathAnimations(""));
    // The same animations under another mode, which shows that it is the full mode and not the
    // variant's list that drops the fall.
    ActorType* none = Type("whole", "", FallingVariant("GIBS_NONE"), DeathAnimations(""));
    Actor* whole = Place(none, 200, 200);
    EXPECT_EQ(Kill(whole, 0), GIBS_NONE);
    EXPECT_NE(CindervaleActorAttributesData::Of(whole)->death_animation, 0) << "a whole body falls";
    EXPECT_GT(whole->parameters.death_duration, 0.0f);

    Actor* torn = Place(full, 300, 200);
    // The stage may remove the actor during the step below. The handle then yields null, where the
    // raw pointer would dangle.
    ActorHandle handle(torn);
    EXPECT_EQ(Kill(torn, 6), GIBS_FULL);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(torn);
    EXPECT_EQ(attributes->death_animation, 0);
    EXPECT_EQ(attributes->removed_after_death, 0);
    // Zero here, unlike the 0.01 of a death that merely lacks an animation.
    EXPECT_EQ(torn->parameters.death_duration, 0.0f);
    // The next step ends the death (with its hooks) rather than playing a fall.
    torn->deathHandled = 0;
    stage->UpdateActor(torn, 1.0f / 30.0f);
    // The state is checked only if the actor is still there; having been removed by the step is
    // accepted too.
    if (Actor* still = handle.Get()) {
        EXPECT_FLOAT_EQ(still->stateProgress, 1.0f);
        EXPECT_EQ(still->deathHandled, 1);
    }
}

TEST_F(GibListsTest, ActorsPlacedDeadGetTheirAnimationAndModelButNoEffects) {
    Write("gib-list.xml", GibFile());
    // The variant has one of everything, so the test can tell what an actor placed dead receives,
    // animation and model, from what it must not, gibs and the particle effect.
    ActorType* type = Type("placed", "renderer=\"Model\" model=\"box\"",
                           "<array id=\"GIBS_NONE\"><node id=\"v\" model_group_1=\"bits,root,5\" model=\"cylinder\" "
                           "particle_effect_1=\"effects/blood-pool.xml,root\" death_animations=\"fall\" /></array>",
                           "death_animation_1=\"models/soldier/soldier-death-1.anim\" "
                           "fall=\"models/soldier/soldier-death-1.anim\"");
    Actor* actor = Place(type, 200, 200);
    actor->key_values->SetBoolean("killed_at_start", true);
    EXPECT_EQ(Kill(actor, 0), GIBS_NONE);
    // The first animation of the type, counted from 1: the key "fall" names the same file as
    // death_animation_1.
    EXPECT_EQ(CindervaleActorAttributesData::Of(actor)->death_animation, 1);
    EXPECT_EQ(actor->modelInstance.model, ModelManager::GetModel(ModelManager::Get(), "cylinder"));
    EXPECT_EQ(stage->particles.GetParticleCount(), 0);
    // Killed by something after all: effects and gibs.
    Actor* later = Place(type, 300, 200);
    later->key_values->SetBoolean("killed_at_start", true);
    // The key is still set, but kind 3 says that something did kill the actor, and that decides.
    Kill(later, 3);
    // The group alone throws 5 gibs; the blood pool effect may add particles of its own.
    EXPECT_GE(stage->particles.GetParticleCount(), 5);
}

TEST_F(GibListsTest, TypesReadTheirGibSettingsOnSeveralThreadsAtOnce) {
    Write("gib-list.xml", GibFile());
    const char text[] =
        "<?xml version=\"1.0\"?>\n<root><array id=\"GIBS_FULL\"><node id=\"v\" "
        "model_group_1=\"bits,root,2\" model_group_2=\"mixed,root,3\" /></array></root>\n";
    const int kThreads = 4, kTypes = 64;
    std::vector<std::unique_ptr<ActorType>> types;
    // Made directly instead of through ActorType::Get, so no files are needed and the settings are
    // first read on the threads.
    for (int i = 0; i < kTypes; ++i) types.emplace_back(new ActorType(("actors/threaded" + std::to_string(i)).c_str()));
    std::vector<std::thread> threads;
    // One counter for each thread, so no two threads write the same one. They are checked after
    // the join, on the test's own thread.
    int failures[kThreads] = {};
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the rest is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            DMDatabase database;
            if (!database.LoadFromMemory(text, sizeof text - 1)) ++failures[t];
            // Each thread takes every fourth type: thread 1 gets 1, 5, 9 and so on up to 61. No
            // type is read twice, while the threads compete for the same two gib lists.
            for (int i = t; i < kTypes; i += kThreads)
                if (gibs.LoadActorTypeSettings(types[i].get(), &database) < 0) ++failures[t];
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(gibs.GetSettingsCount(), kTypes);
    int lists = 0;
    // GetList gives null past the last list, which ends the count.
    for (int i = 0; gibs.GetList(i); ++i) ++lists;
    // The types refer to "bits" and "mixed" only, so "chunks" is never loaded. A list that two
    // threads had both loaded would show as a third.
    EXPECT_EQ(lists, 2) << "each list read once";
}

}  // namespace
