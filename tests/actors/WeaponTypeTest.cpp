/*
 * Exercises how weapon definitions are read from XML into WeaponType. The tests write small weapon
 * and actor files through the fixture, load them with WeaponType::Get or ActorType::Get, and
 * compare the parsed parameters, the cached pointers and the log reports. Loaded types sit in a
 * static cache shared by callers and threads, and WeaponWorld::TearDown empties it, so a test may
 * rely on exact entry counts. Other tests cover reloading, icon drawing, bone positions and the
 * limit on an actor's move speed. One stands apart from the fixture: it runs the sound generator
 * script and compares its output with the committed files.
 */
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "WeaponsTestSupport.h"
#include "../render/UIIconEffectSpy.h"
#include "../support/EngineTestSupport.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleActorAttributesData.h"
#include "data/DataManager.h"
#include "ui/ScreenManager.h"

namespace {

// Adds nothing to WeaponWorld; it gives these tests a suite name of their own while set-up and
// clean-up stay in the base.
class WeaponTypeTest : public WeaponWorld {};

// The PARAMETERS node is present but has no attributes. That differs from a file without the node,
// where the values from before the load stay: range 200 here against 100 there, speed 800 against
// 500, clip size 30 against 1.
TEST_F(WeaponTypeTest, AttributesAbsentTakeTheDefaults) {
    Write("weapons/bare.xml", WeaponFile(""));
    WeaponType* type = WeaponType::Get("weapons/bare.xml");
    const WeaponParameters& p = type->parameters;
    EXPECT_EQ(p.projectiles_per_shot, 1);
    EXPECT_FLOAT_EQ(p.projectile_range, 200.0f);
    EXPECT_FLOAT_EQ(p.projectile_speed, 800.0f);
    EXPECT_FLOAT_EQ(p.clip_size, 30.0f);
    EXPECT_FLOAT_EQ(p.reload_time, 2.0f);
    EXPECT_FLOAT_EQ(p.shot_interval, 0.3f);
    EXPECT_TRUE(p.unlimited_ammo);
    EXPECT_FALSE(p.semiauto);
    EXPECT_FALSE(p.silent);
    EXPECT_EQ(p.burst_size, 1);
    EXPECT_EQ(p.max_clip_count, 5);
    EXPECT_FLOAT_EQ(p.move_speed_modifier_while_firing, 1.0f);
    // Angles are held in radians once loaded: 0.1745329 is 10 degrees, and the accuracy limit
    // below is 45 degrees.
    EXPECT_NEAR(p.projectile_angle_spread, 0.1745329f, 1e-6f);
    EXPECT_NEAR(p.max_accuracy_spread, 45.0f * 0.01745329f, 1e-5f);
    // Zero is also what the name lookups give for a name they do not know.
    EXPECT_EQ(p.type, 0);
    EXPECT_EQ(p.damage_type, 0);
    EXPECT_EQ(type->projectileActorType, nullptr);
}

TEST_F(WeaponTypeTest, ValuesReadAsTheFileWritesThem) {
    struct Case {
        const char* attributes;
        // A pointer to member, so one loop can check a different float field in each row.
        float WeaponParameters::*field;
        float expected;
    };
    // The general move_speed_modifier fills the while-firing value unless the specific attribute
    // is there too, as 0.7 giving way to 0.4 shows. Angles are written in degrees and kept between
    // 0 and 180: 10 becomes 0.1745329, 400 stops at pi and -5 at 0. "nan" and a clip size of 0
    // fall back to the default.
    const Case cases[] = {
        {"move_speed_modifier=\"0.7\"", &WeaponParameters::move_speed_modifier_while_firing, 0.7f},
        {"move_speed_modifier=\"0.7\" move_speed_modifier_while_firing=\"0.4\"",
         &WeaponParameters::move_speed_modifier_while_firing, 0.4f},
        {"min_accuracy_spread=\"10\"", &WeaponParameters::min_accuracy_spread, 0.1745329f},
        {"projectile_range=\"nan\"", &WeaponParameters::projectile_range, 200.0f},
        {"crit_chance=\"nan\"", &WeaponParameters::crit_chance, 0.0f},
        {"projectile_angle_spread=\"400\"", &WeaponParameters::projectile_angle_spread, 3.1415927f},
        {"projectile_angle_spread=\"-5\"", &WeaponParameters::projectile_angle_spread, 0.0f},
        {"clip_size=\"0\"", &WeaponParameters::clip_size, 30.0f},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case needs its own file name, because Get returns the cached entry for a name it
        // has already read and would give the first case's values again.
        std::string name = "weapons/case" + std::to_string(i++) + ".xml";
        Write(name, WeaponFile(c.attributes));
        // The tolerance is absolute. Near 200 neighbouring floats lie further apart than 1e-5, so
        // the range has to match exactly, while the converted angles get a little room.
        EXPECT_NEAR(WeaponType::Get(name.c_str())->parameters.*c.field, c.expected, 1e-5f) << c.attributes;
    }
}

// Fractions are cut off, not rounded, so 2.9 gives 2, and a number too large for the integer stops
// at INT32_MAX. Projectiles per shot stay within 0 to 64 and burst size within 1 to 64: a shot may
// have no projectile, but a burst has at least one shot.
TEST_F(WeaponTypeTest, WholeNumbersTruncateSaturateAndStayBounded) {
    Write("weapons/n.xml", WeaponFile("max_clip_count=\"2.9\" projectiles_per_shot=\"1000000000\" burst_size=\"0\""));
    Write("weapons/m.xml", WeaponFile("max_clip_count=\"1e30\" projectiles_per_shot=\"-4\" burst_size=\"500\""));
    const WeaponParameters& n = WeaponType::Get("weapons/n.xml")->parameters;
    EXPECT_EQ(n.max_clip_count, 2);
    EXPECT_EQ(n.projectiles_per_shot, 64);
    EXPECT_EQ(n.burst_size, 1);
    const WeaponParameters& m = WeaponType::Get("weapons/m.xml")->parameters;
    EXPECT_EQ(m.max_clip_count, INT32_MAX);
    EXPECT_EQ(m.projectiles_per_shot, 0);
    EXPECT_EQ(m.burst_size, 64);
}

// The match is exact, so "True" and "yes" count as false. Both fields are checked because their
// defaults differ: unlimited_ammo is true when absent, so a false result shows that unrecognised
// text is read as false and does not fall back to the default.
TEST_F(WeaponTypeTest, OnlyOneTrueAndTRUECountAsTrue) {
    const char* texts[] = {"1", "true", "TRUE", "yes", "True", "0", "false", ""};
    const bool expected[] = {true, true, true, false, false, false, false, false};
    // The bound is the length of both arrays above, which are matched by index; a new text needs
    // its expected value and a larger bound.
    for (int i = 0; i < 8; ++i) {
        std::string name = "weapons/b" + std::to_string(i) + ".xml";
        Write(name, WeaponFile(std::string("semiauto=\"") + texts[i] + "\" unlimited_ammo=\"" + texts[i] + "\""));
        WeaponType* type = WeaponType::Get(name.c_str());
        EXPECT_EQ(type->parameters.semiauto, expected[i]) << texts[i];
        EXPECT_EQ(type->parameters.unlimited_ammo, expected[i]) << texts[i];
    }
}

// Lookups need the whole name in the right case. "PROJECTILE" and "PROJECTILE_LEAD" are separate
// entries, and "LEAD" alone finds nothing. Unknown names and null both give 0.
TEST_F(WeaponTypeTest, KindsAndDamageTypesByName) {
    EXPECT_EQ(WeaponKindFromName("WEAPON_TYPE_PROJECTILE"), 1);
    EXPECT_EQ(WeaponKindFromName("WEAPON_TYPE_MELEE"), 5);
    EXPECT_EQ(WeaponKindFromName("weapon_type_melee"), 0);
    EXPECT_EQ(WeaponKindFromName(nullptr), 0);
    EXPECT_EQ(DamageTypeFromName("PROJECTILE"), 1);
    EXPECT_EQ(DamageTypeFromName("PROJECTILE_LEAD"), 2);
    EXPECT_EQ(DamageTypeFromName("MISC"), 12);
    EXPECT_EQ(DamageTypeFromName("LEAD"), 0);
}

TEST_F(WeaponTypeTest, WithoutParametersOneReportAndTheValuesBeforeLoad) {
    Write("weapons/empty.xml", WeaponFile("", true));
    // The capture has to exist before the first Get, since the report is made during that load.
    LogCapture log;
    WeaponType* type = WeaponType::Get("weapons/empty.xml");
    // The second Get returns the same entry without trying the file again, which is why the report
    // below is counted once for two calls.
    EXPECT_EQ(WeaponType::Get("weapons/empty.xml"), type);
    EXPECT_EQ(log.Count("WeaponType 'weapons/empty.xml' doesn't have array WEAPON and node PARAMETERS defined."), 1)
        << log.All();
    EXPECT_FLOAT_EQ(type->parameters.projectile_range, 100.0f);
    EXPECT_FLOAT_EQ(type->parameters.projectile_speed, 500.0f);
    EXPECT_FLOAT_EQ(type->parameters.damage, 1.0f);
    EXPECT_FLOAT_EQ(type->parameters.clip_size, 1.0f);
    // A load that finds no parameters is not counted. The count is 1 after a good load and 2 after
    // a reload.
    EXPECT_EQ(type->loadCount, 0);
    // Get hands out an object even for a file that does not exist. Find is the call that returns
    // null.
    EXPECT_NE(WeaponType::Get("weapons/missing.xml"), nullptr);
}

// A file named as its own projectile or as its own weapon is read by an inner load while the outer
// one still reads it: the outer read goes on with the file's values, the inner one reports what the
// file lacks, and no copy stays cached. A file holding both kinds serves as both.
TEST_F(WeaponTypeTest, FilesNamingThemselvesAreReadWhileTheOuterLoadHoldsThem) {
    // The clip size and notes are checked after the load, to show that the outer read still has
    // its file when the inner one for projectile_actor has finished.
    const std::string weaponArray =
        "  <array id=\"WEAPON\">\n    <node id=\"PARAMETERS\" name=\"Looped\" "
        "clip_size=\"9\" projectile_actor=\"weapons/both.xml\" notes=\"kept\" />\n"
        "  </array>\n";
    const std::string actorArray =
        "  <array id=\"ACTOR\">\n    <node id=\"PARAMETERS\" renderer=\"Default\" ai=\"Bullet\" "
        "weapon=\"weapons/both.xml\" friend_group=\"ENVIRONMENT\" hit_points=\"33\" />\n"
        "  </array>\n";
    Write("weapons/self.xml", WeaponFile("name=\"Self\" projectile_actor=\"weapons/self.xml\" notes=\"kept\""));
    Write("actors/self.xml", ActorFile("renderer=\"Default\" ai=\"Bullet\" weapon=\"actors/self.xml\" "
                                       "friend_group=\"ENVIRONMENT\" hit_points=\"33\""));
    Write("weapons/both.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + weaponArray + actorArray + "</root>\n");
    // Taken before the first load, so the comparison at the end shows that each nested read gave
    // its database back.
    const int cached = DataManager::GetNumberOfDatabases();
    LogCapture log;

    // Loading the weapon asks for an actor type from the same file. That inner load finds no ACTOR
    // array and reports it, yet still yields a type, so the projectile is not null.
    WeaponType* weapon = WeaponType::Get("weapons/self.xml");
    EXPECT_STREQ(weapon->notes.Get(), "kept");
    ASSERT_NE(weapon->projectileActorType, nullptr);
    EXPECT_TRUE(log.Has("ActorType 'weapons/self.xml' doesn't have array ACTOR and node PARAMETERS defined."))
        << log.All();

    // The mirror case: the actor's weapon is its own file, which has no WEAPON array. The actor
    // keeps its other values and ends up without a weapon.
    ActorType* actor = ActorType::Get("actors/self.xml", 1);
    EXPECT_FLOAT_EQ(actor->parameters.hit_points, 33.0f);
    EXPECT_EQ(actor->parameters.ai, ActorAI::FindByName("Bullet"));
    EXPECT_TRUE(
        log.Has("Actor type 'actors/self.xml': weapon 'actors/self.xml' is not a weapon file; the actor is "
                "unarmed."))
        << log.All();
    EXPECT_EQ(actor->parameters.weapon, nullptr);

    // Here the loop closes on one object: the weapon's projectile type names a weapon, and that
    // weapon is the very entry being loaded, not a second copy.
    WeaponType* both = WeaponType::Get("weapons/both.xml");
    EXPECT_STREQ(both->notes.Get(), "kept");
    EXPECT_FLOAT_EQ(both->parameters.clip_size, 9.0f);
    ASSERT_NE(both->projectileActorType, nullptr);
    EXPECT_FLOAT_EQ(both->projectileActorType->parameters.hit_points, 33.0f);
    EXPECT_EQ(both->projectileActorType->parameters.weapon, both);
    EXPECT_EQ(DataManager::GetNumberOfDatabases(), cached);
}

// Entries are keyed by the exact text of the name. A repeated name adds nothing and is not read
// again, while "Rifle.xml" gets an entry beside "rifle.xml".
TEST_F(WeaponTypeTest, OneReadPerNameAndACaseVariantIsAnotherEntry) {
    WeaponType* rifle = WeaponType::Get("weapons/rifle.xml");
    int count = WeaponType::GetNumberOfWeaponTypes();
    EXPECT_EQ(WeaponType::Get("weapons/rifle.xml"), rifle);
    EXPECT_EQ(rifle->loadCount, 1);
    EXPECT_EQ(WeaponType::GetNumberOfWeaponTypes(), count);
    WeaponType* upper = WeaponType::Get("weapons/Rifle.xml");
    EXPECT_NE(upper, rifle);
    EXPECT_EQ(WeaponType::GetNumberOfWeaponTypes(), count + 1);
}

TEST_F(WeaponTypeTest, UnknownNamesFromActorTypesAndAbilitiesAreLookedUpNotCached) {
    // Hostile data naming a thousand weapons that do not exist leaves the cache as it was.
    WeaponType::Get("weapons/rifle.xml");
    // The count is taken with the rifle already loaded, so a failed lookup that left an entry
    // behind would show as a larger number.
    const int count = WeaponType::GetNumberOfWeaponTypes();
    LogCapture log;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "weapons/nothing-" + std::to_string(i) + ".xml";
        EXPECT_EQ(WeaponType::Find(name.c_str()), nullptr);
        // Every hundredth name also goes through an actor type, the other way an unknown weapon
        // name comes in. For i of 0, 100 and so on to 900 that makes ten actors, hence the ten
        // reports expected below.
        if (i % 100 == 0) {
            const std::string actor = "actors/armed-" + std::to_string(i) + ".xml";
            Write(actor, ActorFile("renderer=\"Default\" ai=\"Bullet\" weapon=\"" + name + "\""));
            EXPECT_EQ(ActorType::Get(actor.c_str(), 1)->parameters.weapon, nullptr);
        }
    }
    EXPECT_EQ(WeaponType::GetNumberOfWeaponTypes(), count);
    EXPECT_EQ(log.Count("is not a weapon file; the actor is unarmed."), 10) << log.All();
    // A name asked for again and again (a goal's weapon every frame) is reported once.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(WeaponType::Find("weapons/nothing-7.xml"), nullptr);
    // The name was looked up once in the first loop and a hundred times in the second: 101
    // lookups, one report.
    EXPECT_EQ(log.Count("WeaponType: 'weapons/nothing-7.xml' is not a weapon file."), 1) << log.All();
    // The counterpart: an actor naming a real weapon file gets the same cached pointer that Get
    // returns.
    Write("actors/armed.xml", ActorFile("renderer=\"Default\" ai=\"Bullet\" weapon=\"weapons/rifle.xml\""));
    EXPECT_EQ(ActorType::Get("actors/armed.xml", 1)->parameters.weapon, WeaponType::Get("weapons/rifle.xml"));
}

TEST_F(WeaponTypeTest, LoaderThreadsShareTheCache) {
    const char* names[] = {"weapons/pistol.xml", "weapons/rifle.xml", "weapons/shotgun.xml", "weapons/knife.xml"};
    // Each thread writes to its own row, so the results need no lock.
    WeaponType* seen[2][4] = {};
    std::thread other([&] {
        // This thread walks the names backwards, so the two start at opposite ends and are likely
        // to ask for the middle names at about the same time.
        for (int i = 0; i < 4; ++i) seen[1][i] = WeaponType::Get(names[3 - i]);
    });
    for (int i = 0; i < 4; ++i) seen[0][i] = WeaponType::Get(names[i]);
    // The other thread's row may be read only after the join.
    other.join();
    for (int i = 0; i < 4; ++i) {
        // Row 1 is in reverse order, so names[i] sits at index 3 - i there. Equal pointers
        // together with a load count of 1 show that neither thread read a file the other had
        // already loaded.
        EXPECT_EQ(seen[0][i], seen[1][3 - i]) << names[i];
        EXPECT_EQ(seen[0][i]->loadCount, 1) << names[i];
    }
    // An exact count works because the cache starts empty for each test.
    EXPECT_EQ(WeaponType::GetNumberOfWeaponTypes(), 4);
}

// A reload reads the file into the existing WeaponType, so pointers to it stay valid and see the
// new damage of 9. A Weapon took its own copy of the parameters when it was created and keeps the
// 5.
TEST_F(WeaponTypeTest, ReloadAllKeepsPointersAndOldWeaponsKeepTheirCopy) {
    Write("weapons/r.xml", WeaponFile("damage=\"5\""));
    WeaponType* type = WeaponType::Get("weapons/r.xml");
    Weapon* weapon = Weapon::Create(type, nullptr);
    Write("weapons/r.xml", WeaponFile("damage=\"9\""));
    WeaponType::ReloadAll();
    EXPECT_EQ(WeaponType::Get("weapons/r.xml"), type);
    EXPECT_EQ(weapon->weaponType, type);
    EXPECT_FLOAT_EQ(type->parameters.damage, 9.0f);
    EXPECT_FLOAT_EQ(weapon->parameters.damage, 5.0f);
    EXPECT_EQ(type->loadCount, 2);
    // The weapon still points at its type, so it has to go before TearDown deletes the types.
    Weapon::Destroy(weapon);
}

// These files are not written by the test, so the numbers here have to follow the data files
// whenever those are edited.
TEST_F(WeaponTypeTest, ShippedWeaponsReadTheirDefiningValues) {
    const WeaponParameters& pistol = WeaponType::Get("weapons/pistol.xml")->parameters;
    EXPECT_TRUE(pistol.semiauto);
    EXPECT_FLOAT_EQ(pistol.clip_size, 12.0f);
    EXPECT_EQ(pistol.damage_type, DAMAGE_PROJECTILE_LEAD);
    const WeaponParameters& rifle = WeaponType::Get("weapons/rifle.xml")->parameters;
    EXPECT_EQ(rifle.burst_size, 3);
    EXPECT_FLOAT_EQ(rifle.burst_delay, 0.05f);
    EXPECT_FLOAT_EQ(rifle.shot_interval, 0.5f);
    WeaponType* shotgun = WeaponType::Get("weapons/shotgun.xml");
    EXPECT_EQ(shotgun->parameters.projectiles_per_shot, 3);
    EXPECT_TRUE(shotgun->parameters.projectiles_spread_evenly);
    // 20 degrees in radians, twice the default spread.
    EXPECT_NEAR(shotgun->parameters.projectile_angle_spread, 0.3490658f, 1e-6f);
    ASSERT_NE(shotgun->projectileActorType, nullptr);
    EXPECT_STREQ(shotgun->projectileActorType->name.Get(), "actors/projectile-bullet.xml");
    EXPECT_FLOAT_EQ(WeaponType::Get("weapons/minigun.xml")->parameters.spin_up_time, 1.0f);
    EXPECT_FLOAT_EQ(WeaponType::Get("weapons/charger.xml")->parameters.max_charge_time, 1.5f);
    const WeaponParameters& launcher = WeaponType::Get("weapons/grenade-launcher.xml")->parameters;
    EXPECT_EQ(launcher.type, WEAPON_TYPE_GRENADE);
    EXPECT_FLOAT_EQ(launcher.fuse_time, 2.0f);
    EXPECT_EQ(WeaponType::Get("weapons/heavy-grenade-launcher.xml")->parameters.type, WEAPON_TYPE_GRENADE);
    EXPECT_EQ(WeaponType::Get("weapons/knife.xml")->parameters.type, WEAPON_TYPE_MELEE);
}

TEST_F(WeaponTypeTest, DamageTypeColoursAndBonePositions) {
    // Built directly, outside the cache: colours and bone positions need no file.
    WeaponType type;
    struct Case {
        int32_t damageType;
        float r, g, b;
    };
    const Case cases[] = {{2, 1.0f, 0.95f, 0.9f},
                          {3, 1.0f, 0.8f, 0.0f},
                          {4, 0.01f, 0.75f, 1.0f},
                          {5, 1.0f, 0.02f, 0.02f},
                          {6, 1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        type.parameters.damage_type = c.damageType;
        // The call fills all four components; alpha is 1 for each damage type tried here.
        float colour[4];
        type.GetDamageTypeColor(colour);
        EXPECT_FLOAT_EQ(colour[0], c.r);
        EXPECT_FLOAT_EQ(colour[1], c.g);
        EXPECT_FLOAT_EQ(colour[2], c.b);
        EXPECT_FLOAT_EQ(colour[3], 1.0f);
    }
    type.barrel_position[0] = 2.0f;
    // Row-major, with the translation in elements 3, 7 and 11. Without rotation the barrel's x
    // offset of 2 lands at 10 + 2 = 12, and y and z take the translation alone, 20 and 30.
    const float m[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    float out[3];
    type.TransformBarrelPosition(m, out);
    EXPECT_FLOAT_EQ(out[0], 12.0f);
    EXPECT_FLOAT_EQ(out[1], 20.0f);
    EXPECT_FLOAT_EQ(out[2], 30.0f);
}

// The spy records drawing calls as text. Comparing the whole list checks their order as well,
// including that the shader is switched off again after the icon.
TEST_F(WeaponTypeTest, AHighlightedIconShimmersThroughTheIconEffectInItsDamageColour) {
    WeaponType type;
    type.parameters.damage_type = DAMAGE_PROJECTILE_PLASMA;
    // The two highlighted rows with effects test the phase's wrap: 500 x 0.0005 = 0.25, and 3999
    // mod 2000 = 1999, which gives 0.9995, just short of starting over.
    struct Row {
        bool highlighted, effects;
        int64_t clock_ms;
        std::vector<std::string> calls;
    } rows[] = {
        // Phase = (clock mod 2000) x 0.0005, for the icon effect (with the icon) and the text effect.
        {true,
         true,
         500,
         {"colour 1 0.8 0", "shader Icon", "keys Icon 0.25 1", "keys Text 0.25 1", "draw icon 10 20 0.5 0.8",
          "shader none"}},
        {true,
         true,
         3999,
         {"colour 1 0.8 0", "shader Icon", "keys Icon 0.9995 1", "keys Text 0.9995 1", "draw icon 10 20 0.5 0.8",
          "shader none"}},
        {false, true, 500, {"colour 1 1 1", "draw icon 10 20 0.5 0.8"}},
        // Without the effects (no world rendering) the highlight keeps its colour and draws plain.
        {true, false, 500, {"colour 1 0.8 0", "draw icon 10 20 0.5 0.8"}},
    };
    for (const Row& row : rows) {
        // A fresh spy for each row, because whether the effects are available is fixed when it is
        // built.
        UIIconEffectSpy spy(row.effects);
        type.icon = spy.Bitmap("icon");
        // The phase comes from this clock, so it has to be set before the icon is drawn.
        ScreenManager::Data().ui_clock_ms = row.clock_ms;
        type.DrawIcon(row.highlighted, 10.0f, 20.0f, 0.5f, 0.8f);
        EXPECT_EQ(spy.Take(), row.calls) << row.highlighted << row.effects << row.clock_ms;
        // With no icon the call must return without drawing. Clearing the pointer also keeps the
        // type from holding the spy's bitmap after the spy is gone.
        type.icon = nullptr;
        type.DrawIcon(true, 10.0f, 20.0f, 0.5f, 0.8f);
        EXPECT_TRUE(spy.Take().empty()) << "no icon, nothing drawn";
    }
    // The screen data is shared beyond this test, so the clock goes back to zero.
    ScreenManager::Data().ui_clock_ms = 0;
}

TEST_F(WeaponTypeTest, ModelBonesGiveTheBarrelAndShellPositions) {
    Write("weapons/modelled.xml", WeaponFile("model=\"box_rigged\""));
    WeaponType* type = WeaponType::Get("weapons/modelled.xml");
    ASSERT_NE(type->model, nullptr);
    float sum = 0.0f;
    // Absolute values keep positive and negative coordinates from cancelling out. The test asks
    // for some offset from the origin, not for exact positions, so the model can change without
    // breaking it.
    for (int k = 0; k < 3; ++k) sum += std::fabs(type->barrel_position[k]) + std::fabs(type->shell_eject_position[k]);
    EXPECT_GT(sum, 0.0f);
}

}  // namespace

namespace {

// Gives an empty string when the file cannot be opened; the sound test depends on that to notice a
// file the script did not make. Binary mode keeps the bytes unchanged.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WeaponSounds, GenSoundsRemakesTheCommittedWeaponSounds) {
    // An array and not a pointer to a literal, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vq-weapon-sounds-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string out = pattern;
    std::string command = std::string(VQ_SOURCE_DIR) + "/tools/gen-sounds.sh --weapons '" + out + "' 2>/dev/null";
    ASSERT_EQ(system(command.c_str()), 0);
    const std::string committed = std::string(VQ_SOURCE_DIR) + "/data/base/sfx/weapons";
    int compared = 0;
    // The loop runs over the committed files, so one the script fails to produce shows up as
    // empty.
    for (const auto& entry : std::filesystem::directory_iterator(committed)) {
        std::string made = ReadBytes(out + "/sfx/weapons/" + entry.path().filename().string());
        EXPECT_FALSE(made.empty()) << entry.path();
        // Compared inside EXPECT_TRUE so that a mismatch prints the path and not the raw sound
        // bytes.
        EXPECT_TRUE(made == ReadBytes(entry.path().string())) << entry.path() << " differs from the committed one";
        ++compared;
    }
    // Keeps the test from passing on an empty directory. Adding or removing a committed sound
    // means changing this number.
    EXPECT_EQ(compared, 20);
    std::filesystem::remove_all(out);
}

// A combatant as a projectile would fire more of itself with every one: the weapon is refused its
// projectile when it loads, with a report. Projectile behaviours, and the placeholders the tests
// register, keep theirs.
class SoldierAI : public CindervaleActorAI {
public:
    // This name is how the actor file below finds the behaviour. The class derives from
    // CindervaleActorAI, whereas the fixture's "Bullet" derives directly from ActorAI.
    SoldierAI() : CindervaleActorAI("TestProjectileSoldier") {}
};

TEST_F(WeaponTypeTest, ACombatantIsRefusedAsAProjectile) {
    // Registered only when the name is not taken, so running the test again in the same process
    // adds no second prototype.
    if (!ActorAI::FindByName("TestProjectileSoldier")) ActorAI::Register(new SoldierAI());
    // The shot carries the gun that fires it, so each file names the other.
    Write("actors/soldier-shot.xml", ActorFile("renderer=\"Default\" ai=\"TestProjectileSoldier\" "
                                               "weapon=\"weapons/soldier-gun.xml\" friend_group=\"ENEMIES\" "
                                               "hit_points=\"10\""));
    Write("weapons/soldier-gun.xml", WeaponFile("projectile_actor=\"actors/soldier-shot.xml\""));
    Write("actors/plain-shot.xml",
          ActorFile("renderer=\"Default\" ai=\"Bullet\" friend_group=\"ENVIRONMENT\" hit_points=\"1\""));
    Write("weapons/plain-gun.xml", WeaponFile("projectile_actor=\"actors/plain-shot.xml\""));
    LogCapture log;
    // Only the projectile is refused; the weapon type itself still loads.
    EXPECT_EQ(WeaponType::Get("weapons/soldier-gun.xml")->projectileActorType, nullptr);
    EXPECT_EQ(log.Count("aims and fires as a combatant"), 1) << log.All();
    // The control case: a "Bullet" actor is accepted as a projectile.
    ASSERT_NE(WeaponType::Get("weapons/plain-gun.xml")->projectileActorType, nullptr);
    EXPECT_STREQ(WeaponType::Get("weapons/plain-gun.xml")->projectileActorType->name.Get(), "actors/plain-shot.xml");
}

// A speed beyond reach of any stage is limited, with a report.
TEST_F(WeaponTypeTest, AnActorsHugeMoveSpeedIsLimited) {
    Write("actors/rocket-fast.xml", ActorFile("renderer=\"Default\" ai=\"Bullet\" friend_group=\"ENVIRONMENT\" "
                                              "hit_points=\"1\" move_speed=\"1e30\""));
    Write("actors/rocket-ok.xml", ActorFile("renderer=\"Default\" ai=\"Bullet\" friend_group=\"ENVIRONMENT\" "
                                            "hit_points=\"1\" move_speed=\"1200\""));
    LogCapture log;
    // 1e30 is cut to 100000, while 1200 passes unchanged. The single report below belongs to the
    // first actor, so a speed within range is not reported.
    EXPECT_EQ(ActorType::Get("actors/rocket-fast.xml", 1)->parameters.move_speed, 100000.0f);
    EXPECT_EQ(ActorType::Get("actors/rocket-ok.xml", 1)->parameters.move_speed, 1200.0f);
    EXPECT_EQ(log.Count("move_speed 1e+30 is out of range"), 1) << log.All();
}

}  // namespace
