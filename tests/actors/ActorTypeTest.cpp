/*
 * Loads actor type files and checks the values, reports and shared entries that come out.
 * ActorType::Get looks a name up in one program-wide table; passing 1 also loads the file, while 0
 * is used here to look up or add an entry without taking a reference. Small fixture files each
 * carry one kind of mistake, and LogCapture, made before the load, shows whether it was reported.
 * Later tests call the table from several threads, load the shipped types, and follow types that
 * name other types. The fixture deletes all types after each test, so every load starts afresh.
 */
#include <cmath>
#include <thread>
#include <vector>

#include "ActorsTestSupport.h"
#include "stage/KeyValue.h"

namespace {

// The text may be null, which must parse to no flags just as the empty string does.
struct FlagCase {
    const char* text;
    uint32_t flags;
};

// Items are split at commas and matched with case and spaces intact. In "STATIC, SOLID" the second
// item starts with a space and is dropped, which leaves 0x2 instead of 0x12. Empty items between
// commas are skipped.
TEST(ActorFlagsTest, ItemsAreTakenExactlyAsWritten) {
    // One item of 512 characters matches no flag and must be handled without trouble despite its
    // length.
    std::string longItem(512, 'S');
    const FlagCase cases[] = {
        {"STATIC,SOLID", 0x12}, {"STATIC, SOLID", 0x2},
        {"static", 0},          {"", 0},
        {nullptr, 0},           {"PROJECTILE,COMPANION", 0x80001},
        {",,DOOR,", 0x4000},    {"PERMAMENT,LOOTABLE,COLLECTIBLE", 0x60008},
        {longItem.c_str(), 0},
    };
    for (const FlagCase& c : cases) EXPECT_EQ(ParseActorFlags(c.text), c.flags) << (c.text ? c.text : "(null)");
}

using ActorTypeTest = ActorWorld;

// There are two sets of defaults. A file that omits a key gives the reader's default, such as 1
// hit point and friction 0.2. A file that cannot be found leaves the constructor's values, such as
// 100 hit points and friction 0.5.
TEST_F(ActorTypeTest, MissingKeysTakeTheFileDefaultsAndMissingFilesTheConstructorValues) {
    LogCapture log;
    ActorType* minimal = ActorType::Get("actors/minimal.xml", 1);
    EXPECT_EQ(minimal->parameters.hit_points, 1.0f);
    EXPECT_EQ(minimal->parameters.move_speed, 1.0f);
    EXPECT_FLOAT_EQ(minimal->parameters.friction, 0.2f);
    EXPECT_EQ(minimal->parameters.mass, 80.0f);
    EXPECT_EQ(minimal->parameters.aggro_radius, 128.0f);
    EXPECT_EQ(minimal->parameters.damage, 5.0f);
    EXPECT_TRUE(minimal->IsReady());
    EXPECT_EQ(minimal->displayName, "minimal");

    // Get still returns an entry for a missing file, not null. It has no AI, and the stage refuses
    // to create an actor from it.
    ActorType* missing = ActorType::Get("x", 1);
    EXPECT_EQ(missing->parameters.hit_points, 100.0f);
    EXPECT_EQ(missing->parameters.move_speed, 200.0f);
    EXPECT_FLOAT_EQ(missing->parameters.friction, 0.5f);
    EXPECT_EQ(missing->parameters.ai, nullptr);
    EXPECT_EQ(log.Count("Actor type 'x' file not found."), 1) << log.All();
    float at[3] = {100, 100, 0};
    EXPECT_EQ(stage->CreateActor(missing, at, 1, 0.0f), nullptr);
}

// Reported attributes do not stop the load: the hit points from the same file are still read.
TEST_F(ActorTypeTest, ObsoleteAttributesAreEachReportedAndIgnored) {
    LogCapture log;
    ActorType* type = ActorType::Get("actors/common-attributes.xml", 1);
    EXPECT_EQ(log.Count("Unknown attribute '"), 3) << log.All();
    EXPECT_TRUE(log.Has("Unknown attribute 'armor' for 'actors/common-attributes.xml'."));
    EXPECT_EQ(type->parameters.hit_points, 7.0f);
}

// An unknown renderer or friend group does not fail the load. Each is replaced by a default and
// the report names the replacement.
TEST_F(ActorTypeTest, UnknownNamesFallBackWithTheirReports) {
    LogCapture log;
    ActorType* type = ActorType::Get("actors/unknown-names.xml", 1);
    EXPECT_TRUE(log.Has("Unknown ActorRenderer 'Sparkly' for 'actors/unknown-names.xml'. Reverting to 'Default'"))
        << log.All();
    EXPECT_TRUE(log.Has("Unknown friend group 'NOBODY'. Using default group 'ENVIRONMENT' instead."));
    ASSERT_NE(type->renderer, nullptr);
    EXPECT_EQ(type->renderer->name, "Default");
    // The value of the ENVIRONMENT group, which the report above names as the fallback.
    EXPECT_EQ(type->parameters.friend_group.value, 1000);
    EXPECT_EQ(type->parameters.damage, 9.0f);  // "damage" wins over "melee_attack_damage"
}

TEST_F(ActorTypeTest, TypesWithoutAnAIAreReportedAndCannotBeCreated) {
    LogCapture log;
    ActorType* type = ActorType::Get("actors/no-ai.xml", 1);
    EXPECT_TRUE(log.Has("Unknown Actor AI 'Daydreamer'."));
    EXPECT_TRUE(log.Has("Actor 'actors/no-ai.xml' has no valid AI defined. This actor can't be created on stage."))
        << log.All();
    float at[3] = {100, 100, 0};
    EXPECT_EQ(stage->CreateActor(type, at, 1, 0.0f), nullptr);
    ActorType* good = ActorType::Get("actors/minimal.xml", 1);
    // Uses the same stage and spot as the refused call, which shows that the type was refused and
    // not the place.
    EXPECT_NE(stage->CreateActor(good, at, 1, 0.0f), nullptr);
}

TEST_F(ActorTypeTest, FilesWithoutParametersAreReported) {
    LogCapture log;
    ActorType* type = ActorType::Get("actors/no-parameters.xml", 1);
    EXPECT_TRUE(log.Has("ActorType 'actors/no-parameters.xml' doesn't have array ACTOR and node PARAMETERS defined."))
        << log.All();
    EXPECT_EQ(type->parameters.ai, nullptr);
    // Ready means that loading has ended, not that the type can be used: this one has no AI.
    EXPECT_TRUE(type->IsReady());
}

// Both files ask for an edge collider. Outside the environment group it is replaced by a cylinder,
// here with a radius of 25.
TEST_F(ActorTypeTest, EdgeCollidersStayOnlyInTheEnvironmentGroup) {
    ActorType* environment = ActorType::Get("actors/edges-environment.xml", 1);
    ActorType* enemy = ActorType::Get("actors/edges-enemy.xml", 1);
    EXPECT_EQ(environment->collider.type, ActorCollider::EDGES);
    EXPECT_EQ(environment->collider.edge_list.Count(), 4);
    EXPECT_EQ(enemy->collider.type, ActorCollider::CYLINDER);
    EXPECT_EQ(enemy->collider.cylinder_radius, 25.0f);
}

// The values expected here are the defaults for missing keys, for example 1 hit point and a mass
// of 80, not those of the constructor.
TEST_F(ActorTypeTest, NonFiniteAndOutOfRangeNumbersTakeTheDefaults) {
    LogCapture log;
    ActorType* type = ActorType::Get("actors/bad-numbers.xml", 1);
    const ActorParameters& p = type->parameters;
    EXPECT_EQ(p.hit_points, 1.0f);
    EXPECT_EQ(p.move_speed, 1.0f);
    EXPECT_FLOAT_EQ(p.friction, 0.2f);
    EXPECT_EQ(p.scale, 1.0f);
    EXPECT_EQ(p.mass, 80.0f);
    EXPECT_FLOAT_EQ(p.birth_duration, 0.1f);
    EXPECT_FLOAT_EQ(p.death_duration, 0.1f);
    EXPECT_EQ(p.turn_speed, 0.0f);  // a malformed number reads 0
    EXPECT_GE(log.Count("is not a finite number"), 3);
    const ActorCollider& c = type->collider;
    // A single infinite or NaN size would spread through every bound computed from it, so each
    // collider number is checked.
    for (float v : {c.cylinder_radius, c.cylinder_min_z, c.cylinder_max_z, c.sphere_radius})
        EXPECT_TRUE(std::isfinite(v));
}

// Get with 1 takes a reference only on the first load, so a second call leaves the count at 1.
// AddReference is the call that raises it each time.
TEST_F(ActorTypeTest, ReferencesLoadOnceAndBackgroundLoadsQueueOnce) {
    ActorType* type = ActorType::Get("actors/minimal.xml", 1);
    ActorType::Get("actors/minimal.xml", 1);
    EXPECT_EQ(type->referenceCount, 1);
    ActorType::AddReference(type);
    EXPECT_EQ(type->referenceCount, 2);

    LogCapture log;
    ActorType* background = ActorType::LoadInBackground("actors/dummy.xml");
    // In this set-up the type is ready as soon as the call returns, so the second call finds it
    // loaded and must not log either step again.
    EXPECT_TRUE(background->IsReady());
    ActorType::LoadInBackground("actors/dummy.xml");
    EXPECT_EQ(log.Count("Preparing actor type actors/dummy.xml.."), 1);
    EXPECT_EQ(log.Count("Loading actor type actors/dummy.xml assets.."), 1);
}

// Both threads ask for the same 50 new names in the same order, so they often race to add the same
// entry. Looking up a name and adding it must be one step, or a name could appear twice.
TEST_F(ActorTypeTest, ThreadsAddingTheSameNewNamesMakeOneEntryEach) {
    int before = ActorType::GetNumberOfActorTypes();
    auto work = [] {
        for (int i = 0; i < 50; ++i) ActorType::Get(("threaded/type-" + std::to_string(i) + ".xml").c_str(), 0);
    };
    std::thread a(work), b(work);
    // The table is read only after both threads have ended, so the checks need no locking of their
    // own.
    a.join();
    b.join();
    EXPECT_EQ(ActorType::GetNumberOfActorTypes(), before + 50);
    for (int i = 0; i < 50; ++i) {
        // The total alone could hide one name added twice and another lost, so each name is
        // counted as well.
        int found = 0;
        std::string name = "threaded/type-" + std::to_string(i) + ".xml";
        for (int k = 0; k < ActorType::GetNumberOfActorTypes(); ++k)
            found += ActorType::GetByIndex(k)->name == name.c_str();
        EXPECT_EQ(found, 1) << name;
    }
}

// Each name is requested nine times, three rounds in each of three threads, yet the reference
// count must end at 1. A higher count would mean that more than one thread had done the first
// load.
TEST_F(ActorTypeTest, ThreeThreadsLoadingTypesSeeEachReadyOnce) {
    const char* names[] = {"actors/wall-concrete.xml", "actors/crate-wood.xml", "actors/dummy.xml",
                           "actors/door-sliding.xml", "actors/wall-broken-inner.xml"};
    auto work = [&names] {
        for (int round = 0; round < 3; ++round) {
            for (const char* name : names) ActorType::Get(name, 1);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    for (const char* name : names) {
        // Passing 0 keeps this lookup from changing the count checked below.
        ActorType* type = ActorType::Get(name, 0);
        EXPECT_TRUE(type->IsReady()) << name;
        EXPECT_EQ(type->referenceCount, 1) << name;
        EXPECT_NE(type->parameters.ai, nullptr) << name;
    }
}

TEST_F(ActorTypeTest, ShippedTypesLoadWithTheirColliders) {
    LogCapture log;
    ActorType* wall = ActorType::Get("actors/wall-concrete.xml", 1);
    // 0x1012 holds STATIC (0x2) and SOLID (0x10), as in the flag cases above, plus 0x1000.
    EXPECT_EQ(wall->parameters.flags, 0x1012u);
    EXPECT_EQ(wall->collider.type, ActorCollider::EDGES);
    EXPECT_EQ(wall->collider.edge_list.Count(), 4);
    EXPECT_EQ(wall->displayName, "Concrete wall");
    ActorType* crate = ActorType::Get("actors/crate-wood.xml", 1);
    EXPECT_EQ(crate->collider.edge_list.Count(), 4);
    ActorType* dummy = ActorType::Get("actors/dummy.xml", 1);
    EXPECT_EQ(dummy->collider.type, ActorCollider::CYLINDER);
    EXPECT_EQ(dummy->collider.cylinder_radius, 20.0f);
    EXPECT_TRUE(dummy->parameters.flags & ACTOR_FLAG_FRIEND_OR_FOE);
    ActorType* door = ActorType::Get("actors/door-sliding.xml", 1);
    EXPECT_EQ(door->defaultKeyValues.GetCount(), 1);
    ActorType* inner = ActorType::Get("actors/wall-broken-inner.xml", 1);
    EXPECT_EQ(inner->collider.edge_list.Count(), 4);
    for (ActorType* type : {wall, crate, dummy, door, inner})
        EXPECT_NE(type->parameters.ai, nullptr) << type->name.Get();
    // Shipped files must load without a single warning, so a new attribute the reader does not
    // know would fail here.
    EXPECT_FALSE(log.Has("WARNING")) << log.All();
}

}  // namespace

namespace {

using ActorTypeKeyValueTest = ActorWorld;

// A default key value of type ACTOR_TYPE loads the type it names. The file below also names
// itself, so the load must find its own unfinished entry instead of starting over without end.
TEST_F(ActorTypeKeyValueTest, ActorTypeKeyValuesLoadTheirTypesAndSelfReferencesEnd) {
    // The file has to be written before the Get that reads it. The empty second argument leaves
    // out the COLLIDER node.
    Write("actors/spawner.xml",
          ActorFile("renderer=\"Default\" ai=\"Obstacle\" friend_group=\"ENEMIES\"", "",
                    "  <array id=\"ACTOR_DEFAULT_KEY_VALUES\">\n"
                    "    <node id=\"spawns\" type=\"ACTOR_TYPE\" value=\"actors/dummy.xml\" />\n"
                    "    <node id=\"itself\" type=\"ACTOR_TYPE\" value=\"actors/spawner.xml\" />\n"
                    "  </array>\n"));
    ActorType* spawner = ActorType::Get("actors/spawner.xml", 1);
    ASSERT_TRUE(spawner->IsReady());
    KeyValue* spawns = spawner->defaultKeyValues.Find("spawns");
    ASSERT_NE(spawns, nullptr);
    ASSERT_EQ(spawns->GetType(), KEY_VALUE_ACTOR_TYPE);
    // The cast relies on the type check just above, which ends the test if the value is of another
    // kind.
    ActorType* dummy = static_cast<KeyValueActorType*>(spawns)->value;
    EXPECT_EQ(dummy, ActorType::Get("actors/dummy.xml", 0));
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(dummy->IsReady());
    EXPECT_EQ(spawns->ToString(), "actors/dummy.xml");
    EXPECT_EQ(static_cast<KeyValueActorType*>(spawner->defaultKeyValues.Find("itself"))->value, spawner);
    // The reference to itself adds nothing to the count, which stays at the 1 taken by Get.
    EXPECT_EQ(spawner->referenceCount, 1);
}

}  // namespace
