// The stage's preparation from the records of earlier runs, and the writers of those records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "MissionStageTestSupport.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatStates.h"
#include "framework/GameRulesCalls.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/KvornMetaStateAccess.h"
#include "missions/MissionLogic.h"
#include "missions/ProgressionModule.h"
#include "stage/KeyValueStore.h"
#include "stage/WorldServices.h"

namespace {

// Each test puts actors and stored records in place, runs MissionLogic::PrepareStage through
// Prepare, and then checks which actors remain and how they changed. The fixture replaces the
// clock, the calendar and the two actor hooks with plain functions that work on the globals below.
// Time and weekday therefore go in through globals before Prepare, and opened doors and emptied
// containers come out through vectors after it. Records are either set directly or made by the
// real writers, such as MarkDoorPermaOpened, and must exist before Prepare runs. SetUp resets the
// globals, because they outlive a single test.
const char* const kStageFile = "stages/sample/m2-raid.xml";

int64_t g_now = 0;
int g_weekday = 0;
int64_t FixedClock() { return g_now; }
// Ignores the time it is given, so a test can pair any g_now with any g_weekday. The other date
// fields stay zero.
vq_datetime_t FixedCalendar(int64_t) {
    vq_datetime_t date = {};
    date.day_of_week = g_weekday;
    return date;
}

// The pointers are only counted and compared, so it does not matter if an actor is deleted after
// it was recorded.
std::vector<Actor*> g_opened_doors;
std::vector<Actor*> g_emptied;
void RecordDoor(Actor* door) { g_opened_doors.push_back(door); }
void RecordLootable(Actor* lootable) { g_emptied.push_back(lootable); }

class StagePreparationTest : public ::testing::Test {
protected:
    void SetUp() override {
        mstage::Start(kStageFile);
        stage = mstage::GetStage();
        // The stage's file name must equal the key under which the tests store STAGE_PERSISTENCY
        // records, or preparation would look for them under another name.
        stage->file_name.Set(kStageFile);
        g_now = 0;
        // Weekday 3 leaves a boss's hit points alone, while 1 lowers them; a test that needs
        // another day sets it before Prepare.
        g_weekday = 3;
        MissionLogic::SetClock(FixedClock, FixedCalendar);
        g_opened_doors.clear();
        g_emptied.clear();
        MissionLogic::ActorHooks hooks = {RecordDoor, RecordLootable};
        MissionLogic::SetActorHooks(&hooks);
    }
    void TearDown() override { mstage::Finish(); }
    void SetDifficulty(int d) { KvornGame::Get().mission.difficulty.index = d; }
    bool Alive(const ActorHandle& handle) { return handle.Get() && handle.Get()->lifeState != 2; }
    // A replay: the stage as the file gives it, prepared at the difficulty.
    void Prepare(int difficulty) {
        SetDifficulty(difficulty);
        MissionLogic::PrepareStage(stage);
    }
    Stage* stage = nullptr;
};

// Both limits are inclusive: an object requiring 2 is removed at 0 and 1 and stays from 2 up, and
// one allowed up to 1 stays at 0 and 1 and goes at 2.
TEST_F(StagePreparationTest, TheDifficultyRangeOfAnObjectDecidesWhetherItStays) {
    struct Row {
        const char* key;
        int value;
        int difficulty;
        bool kept;
    } rows[] = {
        {"required_difficulty", 2, 0, false},        {"required_difficulty", 2, 1, false},
        {"required_difficulty", 2, 2, true},         {"required_difficulty", 2, 3, true},
        {"highest_allowed_difficulty", 1, 0, true},  {"highest_allowed_difficulty", 1, 1, true},
        {"highest_allowed_difficulty", 1, 2, false},
    };
    for (const Row& row : rows) {
        Actor* actor = mstage::Spawn("prop", 100.0f, 100.0f);
        ASSERT_NE(actor, nullptr);
        actor->key_values->SetInteger(row.key, row.value);
        // The handle is taken before Prepare because it reads as null once the actor is deleted,
        // whereas the raw pointer would dangle.
        ActorHandle handle(actor);
        Prepare(row.difficulty);
        EXPECT_EQ(handle.Get() != nullptr, row.kept) << row.key << " " << row.difficulty;
        // A survivor is deleted so that the next row's preparation does not meet it again.
        if (Actor* still = handle.Get()) stage->DeleteStageObject(still);
    }
}

TEST_F(StagePreparationTest, ADifficultyKeyOfAnotherTypeIsReportedAndIgnored) {
    LogCapture log;
    Actor* actor = mstage::Spawn("prop", 100.0f, 100.0f);
    // Read as a number, "3" would remove the actor at difficulty 0. Its survival shows that the
    // text is not converted.
    actor->key_values->SetString("required_difficulty", "3");
    ActorHandle handle(actor);
    Prepare(0);
    EXPECT_NE(handle.Get(), nullptr);
    EXPECT_EQ(log.Count("is a STRING, not an integer; ignored."), 1) << log.All();
}

TEST_F(StagePreparationTest, EditorModeOnlyClearsTheFeed) {
    Actor* actor = mstage::Spawn("prop", 100.0f, 100.0f);
    // Outside the editor this key would remove the actor at difficulty 0, so its survival shows
    // that the object checks were skipped.
    actor->key_values->SetInteger("required_difficulty", 3);
    ActorHandle handle(actor);
    MissionFeed::Add(MissionFeed::GOOD, "old", false, 0.0f);
    stage->editor_open = true;
    Prepare(0);
    stage->editor_open = false;
    EXPECT_NE(handle.Get(), nullptr);
    EXPECT_TRUE(MissionFeed::Entries().empty());
}

TEST_F(StagePreparationTest, ReducedClutterRemovesParentedActorsOffTheThirdSerial) {
    EngineSettings::SetBool("reduce_amount_of_clutter_actors", true);
    Actor* parent = mstage::Spawn("prop", 300.0f, 300.0f);
    // The parent's serial is a multiple of 3, and it has no parent itself, so it stays.
    parent->serial_number = 3;
    struct Row {
        int serial;
        const char* type;
        bool indestructible;
        bool kept;
    } rows[] = {{7, "prop", false, false}, {9, "prop", false, true}, {8, "prop", true, true}};
    std::vector<Actor*> made;
    for (const Row& row : rows) {
        Actor* actor = mstage::Spawn(row.type, 200.0f, 200.0f);
        actor->SetParent(parent);
        actor->serial_number = row.serial;
        if (row.indestructible) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
        made.push_back(actor);
    }
    LogCapture log;
    Prepare(0);
    for (size_t i = 0; i < made.size(); ++i) {
        bool found = false;
        // Looks for the pointer in the stage's own list without dereferencing it, since a removed
        // actor may no longer exist.
        for (int a = 0; a < stage->GetNumberOfActors(); ++a) found = found || stage->GetActorByIndex(a) == made[i];
        EXPECT_EQ(found, rows[i].kept) << rows[i].serial;
    }
    // The four actors are the parent and the three rows; only serial 7 goes, which leaves three.
    EXPECT_TRUE(log.Has("Removed 1 actors for better performance (4 -> 3) (reduce clutter).")) << log.All();
}

// The rows fix a window around a full moon: 129000 s (about 1.49 days) to either side still
// counts, 2 days (172800 s) later does not. One period of 2551443 s, about 29.53 days, brings the
// next full moon.
TEST_F(StagePreparationTest, TheFullMoonFollowsTheSynodicMonth) {
    struct Row {
        int64_t time;
        bool full;
    } rows[] = {{1486765980, true},
                {1486765980 + 129000, true},
                {1486765980 - 129000, true},
                {1486765980 + 2 * 86400, false},
                {1486765980 + 15 * 86400, false},
                {1486765980 + 2551443, true}};
    for (const Row& row : rows) EXPECT_EQ(KvornGame::IsFullMoon(row.time), row.full) << row.time;
}

// The two factors multiply: 2.0 at full moon and 0.85 on weekday 1 give 1.7 together, so 100 hit
// points become 170. With neither, the boss keeps its 100.
TEST_F(StagePreparationTest, ABossIsToughAtFullMoonAndSofterOnMondays) {
    struct Row {
        int64_t time;
        int weekday;
        float factor;
    } rows[] = {{1486765980, 1, 1.7f},
                {1486765980, 3, 2.0f},
                {1486765980 + 2 * 86400, 1, 0.85f},
                {1486765980 + 2 * 86400, 4, 1.0f}};
    for (const Row& row : rows) {
        g_now = row.time;
        g_weekday = row.weekday;
        Actor* boss = mstage::Spawn("boss", 100.0f, 100.0f);
        CombatAttributes::SetBoss(boss, "b");
        ASSERT_TRUE(CombatAttributes::IsBoss(boss));
        // The same actor type without the boss mark, to show that the mark and not the type brings
        // the factor.
        Actor* other = mstage::Spawn("boss", 150.0f, 100.0f);
        Prepare(0);
        EXPECT_NEAR(boss->hitPoints, 100.0f * row.factor, 1e-3f) << row.time << " " << row.weekday;
        // The maximum in the parameters is scaled along with the current hit points, so the two
        // stay equal.
        EXPECT_NEAR(boss->parameters.hit_points, 100.0f * row.factor, 1e-3f);
        EXPECT_FLOAT_EQ(other->hitPoints, 100.0f);
        stage->DeleteStageObject(boss);
        stage->DeleteStageObject(other);
    }
}

TEST_F(StagePreparationTest, ABlueDoorOpenedForGoodStaysOpenAtItsDifficultyOnly) {
    // The difficulty must be set before the door is marked, because the record belongs to the
    // difficulty in force at that moment.
    SetDifficulty(1);
    Actor* door = mstage::Spawn("door", 100.0f, 100.0f);
    ASSERT_NE(door, nullptr);
    MissionLogic::MarkDoorPermaOpened(door, MissionLogic::ColourNumber("blue"), nullptr);
    EXPECT_EQ(MissionFeed::Entries().size(), 1u);
    EXPECT_EQ(MissionFeed::Entries()[0].text, "Door Permanently Unlocked!");
    // The replays spawn new doors, so the record has to work without the actor it was made from.
    stage->DeleteStageObject(door);
    struct Row {
        int difficulty;
        bool open;
    } rows[] = {{1, true}, {2, false}, {1, true}};
    for (const Row& row : rows) {
        g_opened_doors.clear();
        Actor* replayDoor = mstage::Spawn("door", 100.0f, 100.0f);
        ActorHandle key(mstage::Spawn("key", 200.0f, 100.0f));
        Prepare(row.difficulty);
        EXPECT_EQ(g_opened_doors.size(), row.open ? 1u : 0u) << row.difficulty;
        // The key disappears exactly when the door is opened, and stays where the door is still
        // shut.
        EXPECT_EQ(key.Get() == nullptr, row.open) << row.difficulty;
        stage->DeleteStageObject(replayDoor);
        if (key.Get()) stage->DeleteStageObject(key.Get());
    }
}

TEST_F(StagePreparationTest, ColourlessDoorsAndOtherActorsAreNotRecorded) {
    Actor* door = mstage::Spawn("door", 100.0f, 100.0f);
    Actor* prop = mstage::Spawn("prop", 100.0f, 100.0f);
    // Each of these calls breaks one condition: no colour, an actor that is not a door, and no
    // actor at all. None may reach the feed.
    MissionLogic::MarkDoorPermaOpened(door, 0, nullptr);
    MissionLogic::MarkDoorPermaOpened(prop, 3, nullptr);
    MissionLogic::MarkDoorPermaOpened(nullptr, 3, nullptr);
    EXPECT_TRUE(MissionFeed::Entries().empty());
    EXPECT_FALSE(KvornGame::Get().mission.IsDoorIdOpened("BLUE"));
    EXPECT_STREQ(MissionLogic::ColourName(5), "SPECIAL");
    // A number without a colour of its own answers "NONE".
    EXPECT_STREQ(MissionLogic::ColourName(9), "NONE");
}

TEST_F(StagePreparationTest, AKilledSpawnWithADropIsAbsentAndItsCollectibleFound) {
    // The record names the spawn id only, so guard_2, of the same type and at the same place, is
    // left alone.
    KvornGame::Get().mission.MarkSpawnIdKilled("guard_1");
    Actor* guard = mstage::Spawn("soldier", 100.0f, 100.0f);
    guard->key_values->SetString("spawn_id", "guard_1");
    guard->key_values->SetString("drops_collectible_id", "badge");
    ActorHandle handle(guard);
    Actor* other = mstage::Spawn("soldier", 100.0f, 100.0f);
    other->key_values->SetString("spawn_id", "guard_2");
    ActorHandle otherHandle(other);
    Prepare(0);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_NE(otherHandle.Get(), nullptr);
    // The removed guard can no longer drop the badge, so preparation marks it as found itself.
    EXPECT_TRUE(ProgressionModule::GetMetaState().IsCollectibleFound("badge"));
}

TEST_F(StagePreparationTest, ACollectiblePickedUpInTheStageIsKeptAsFound) {
    EXPECT_FALSE(MetaStateCalls::IsCollectibleFound("relic-01"));
    MetaStateCalls::SetCollectibleFound("relic-01");
    MetaStateCalls::SetCollectibleFound("");
    MetaStateCalls::SetCollectibleFound(nullptr);
    // Written through MetaStateCalls and read through ProgressionModule: both must work on the
    // same meta state.
    EXPECT_TRUE(ProgressionModule::GetMetaState().IsCollectibleFound("relic-01"));
    EXPECT_FALSE(ProgressionModule::GetMetaState().IsCollectibleFound(""));
}

TEST_F(StagePreparationTest, ALootedContainerShowsEmptiedUnlessItCanBeLootedAgain) {
    Actor* crate = mstage::Spawn("crate", 100.0f, 100.0f);
    crate->id.Set("crate_a");
    crate->key_values->SetString("hint", "ammo");
    Actor* again = mstage::Spawn("crate", 100.0f, 100.0f);
    again->id.Set("crate_b");
    again->key_values->SetBoolean("can_be_looted_multiple_times", true);
    // Both containers pass through the same writer, yet only crate_a reaches the hook, because
    // crate_b may be looted again.
    MissionLogic::OnLootableOpened(crate);
    MissionLogic::OnLootableOpened(again);
    Prepare(0);
    ASSERT_EQ(g_emptied.size(), 1u);
    EXPECT_EQ(g_emptied[0], crate);
}

TEST_F(StagePreparationTest, TheKilledObjectListKillsItsNumbersInStableStagesOnly) {
    struct Row {
        bool stable;
        bool killed;
    } rows[] = {{true, true}, {false, false}};
    for (const Row& row : rows) {
        stage->write_puids = row.stable;
        // Set anew for each row, so the second row shows that a list which is present is still
        // ignored when write_puids is off.
        MetaProfile::Set("STAGE_PERSISTENCY", kStageFile, "set_0", "12,40");
        Actor* a = mstage::Spawn("soldier", 100.0f, 100.0f);
        Actor* b = mstage::Spawn("soldier", 200.0f, 100.0f);
        Actor* c = mstage::Spawn("soldier", 300.0f, 100.0f);
        a->puid = 12;
        b->puid = 40;
        // 41 is not in the list, so this soldier must survive in both rows.
        c->puid = 41;
        Prepare(0);
        // Listed actors are killed and not deleted, so their fields can still be read after
        // Prepare.
        EXPECT_EQ(a->lifeState == 2, row.killed);
        EXPECT_EQ(b->lifeState == 2, row.killed);
        EXPECT_NE(c->lifeState, 2);
        for (Actor* x : {a, b, c}) stage->DeleteStageObject(x);
    }
}

TEST_F(StagePreparationTest, ReplaysDoNotRepeatNumbersInTheKilledObjectList) {
    stage->write_puids = true;
    stage->started = true;
    // Five replays of two deaths make ten calls, but each number is stored once, in the order of
    // its first recording.
    for (int replay = 0; replay < 5; ++replay) {
        for (int puid : {12, 40}) {
            Actor* a = mstage::Spawn("soldier", 100.0f, 100.0f);
            a->puid = puid;
            MissionLogic::RecordPermanentDeath(a);
            stage->DeleteStageObject(a);
        }
    }
    EXPECT_STREQ(MetaProfile::Get("STAGE_PERSISTENCY", kStageFile, "set_0"), "12,40");
}

// An entry that is not wholly a number, or does not fit 32 bits, becomes 0 and keeps its place:
// "12,,40" gives 12, 0, 40, and "7y" gives 0, not 7. An overlong entry does not disturb the next
// one, so the 5 after 600 digits is still read.
TEST_F(StagePreparationTest, BrokenKilledObjectListsReadAsTheirNumbersOrZero) {
    std::string many;
    for (int i = 1; i <= 10000; ++i) many += (i > 1 ? "," : "") + std::to_string(i);
    struct Row {
        std::string text;
        std::vector<int32_t> numbers;
    } rows[] = {{"12,,40", {12, 0, 40}},
                {"-1", {-1}},
                {"99999999999", {0}},
                {"12,", {12, 0}},
                {"x,7y,8", {0, 0, 8}},
                {std::string(600, '1') + ",5", {0, 5}},
                {"", {}}};
    for (const Row& row : rows) EXPECT_EQ(MissionLogic::ParsePersistentList(row.text.c_str()), row.numbers) << row.text;
    EXPECT_EQ(MissionLogic::ParsePersistentList(many.c_str()).size(), 10000u);
    // A list of 10,000 entries still kills its numbers before play.
    stage->write_puids = true;
    MetaProfile::Set("STAGE_PERSISTENCY", kStageFile, "set_0", many.c_str());
    Actor* a = mstage::Spawn("soldier", 100.0f, 100.0f);
    // 9999 stands almost at the end of a text of some 48,900 characters, so a list cut short on
    // the way would leave this soldier alive.
    a->puid = 9999;
    Prepare(0);
    EXPECT_EQ(a->lifeState, 2);
}

}  // namespace

namespace {

TEST_F(StagePreparationTest, LessLightDimsTheAmbientAndEveryLight) {
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    StageLight* light = stage->CreateLight(0, colour, 100.0f, 100.0f, 50.0f);
    ASSERT_NE(light, nullptr);
    light->radius = 200.0f;
    stage->ambient[0] = stage->ambient[1] = stage->ambient[2] = 0.5f;
    // A first run without the modifier shows that preparation alone leaves the radius at 200.
    Prepare(0);
    EXPECT_FLOAT_EQ(light->radius, 200.0f);
    KvornGame::Get().modifiers.less_light = true;
    Prepare(0);
    // Switched off before the checks, since the modifiers live in the game object and not in the
    // stage.
    KvornGame::Get().modifiers.less_light = false;
    // Radius and colour both take the factor 0.9: 200 becomes 180, 1.0 becomes 0.9 and 0.25
    // becomes 0.225.
    EXPECT_FLOAT_EQ(light->radius, 180.0f);
    EXPECT_FLOAT_EQ(light->colour[0], 0.9f);
    EXPECT_FLOAT_EQ(light->colour[2], 0.225f);
    EXPECT_FLOAT_EQ(stage->ambient[0], 0.5f);  // LIGHTS_OUT_AMBIENT_MULTIPLIER's default is 1.0
}

TEST_F(StagePreparationTest, AnActorWhoseCollectibleWasFoundIsNotCreated) {
    // Recorded once for all the rows: preparation reads the record without using it up, so it
    // still removes the second row's actor.
    ProgressionModule::GetMetaState().SetCollectibleFound("datacube_3", true);
    struct Row {
        const char* key;
        const char* id;
        // Carrying the collectible and dropping it count alike; datacube_4 was not found, so its
        // actor stays.
        bool kept;
    } rows[] = {{"collectible_id", "datacube_3", false},
                {"drops_collectible_id", "datacube_3", false},
                {"collectible_id", "datacube_4", true}};
    for (const Row& row : rows) {
        Actor* actor = mstage::Spawn("prop", 100.0f, 100.0f);
        actor->key_values->SetString(row.key, row.id);
        ActorHandle handle(actor);
        Prepare(0);
        EXPECT_EQ(handle.Get() != nullptr, row.kept) << row.key << " " << row.id;
        if (handle.Get()) stage->DeleteStageObject(handle.Get());
    }
}

}  // namespace
