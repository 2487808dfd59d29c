// The actors' sound sets and the timed loops: sets read from a sound_definitions file written under
// res://, sounds answered by named records of a fake cache, positional plays and channel stops
// recorded.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CombatTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "stage/WorldServices.h"

namespace {

struct PlayRecord {
    std::string sound;
    float position[3];
    int32_t kind;
    StageObject* source;
    float volume, frequency;
};

// Owns the fake sounds for the length of one test. Code under test holds plain pointers into the
// map, so the record has to outlive the sound sets and loops that use them.
struct SoundsRecord {
    // The fakes' names are strdup'ed, as the engine's are.
    ~SoundsRecord() {
        for (auto& entry : sounds)
            if (entry.second) free(entry.second->name);
    }
    std::map<std::string, std::unique_ptr<vq_sound_t>> sounds;
    std::vector<std::string> got;  // every name asked for, in order
    std::vector<PlayRecord> plays;
    std::vector<std::pair<int32_t, float>> stopped;
    // A queued 0 acts as a failed play. The counter below does not advance while queued answers
    // are being used.
    std::vector<int32_t> answers;  // channels the next plays answer (then 100, 101, ...)
    int32_t next_channel = 100;
};
// The hooks are free functions with no user pointer, so they reach the running test's record here.
// They do not check it for null, which is why SetUp sets it before installing them.
SoundsRecord* s_record = nullptr;

// Answers one record per name, however often it is asked, so tests can compare sounds by pointer.
// The request is noted even when the record already exists, including requests a test makes
// itself.
vq_sound_t* FakeSound(const char* name) {
    s_record->got.push_back(name);
    std::unique_ptr<vq_sound_t>& sound = s_record->sounds[name];
    if (!sound) {
        sound.reset(new vq_sound_t());
        sound->name = strdup(name);
        // Damage sounds ("hurt") are 0.8 s long, loops ("loop") 0.5 s, the rest 0.3 s.
        sound->length = strstr(name, "hurt") ? 0.8f : strstr(name, "loop") ? 0.5f : 0.3f;
    }
    return sound.get();
}

const char* FakeSoundName(const vq_sound_t* sound) { return sound ? sound->name : ""; }

// Notes the play and answers a channel, from the queued answers first and then by counting up.
// With no queued answers the play at index i gets channel 100 + i, which the timed loop test
// relies on.
int32_t RecordPlay(Stage*, vq_sound_t* sound, const float position[3], int32_t kind, StageObject* source, float volume,
                   float frequency) {
    PlayRecord r = {sound ? sound->name : "", {position[0], position[1], position[2]}, kind, source, volume, frequency};
    s_record->plays.push_back(r);
    if (!s_record->answers.empty()) {
        int32_t channel = s_record->answers.front();
        s_record->answers.erase(s_record->answers.begin());
        return channel;
    }
    return s_record->next_channel++;
}

// Joins the names with commas in list order, so one comparison checks content, order and
// duplicates. An empty list gives an empty string.
std::string Names(const nArray<vq_sound_t*>& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) out += std::string(out.empty() ? "" : ",") + list[i]->name;
    return out;
}

// Puts the fake cache, the play recorder and a recording audio table in place of the real ones
// around each test. Tests then write a definitions file, load it with LoadDefinitions or InitWith,
// and look at either the chosen set or the recorded plays.
class SoundDefinitionsTest : public CombatWorld {
protected:
    void SetUp() override {
        CombatWorld::SetUp();
        s_record = &record;
        WorldResourceHooks hooks{};
        hooks.get_sound = FakeSound;
        hooks.sound_name = FakeSoundName;
        World_SetResourceHooks(&hooks);
        // The actor types' hooks go in after the world's hooks, here and again in TearDown. Keep
        // that order when adding hooks.
        ActorType::InstallResourceHooks();
        SoundDefinitions::SetPositionalPlay(RecordPlay);
        audio.StopChannelWithFade = [](int32_t channel, float seconds) {
            s_record->stopped.push_back({channel, seconds});
        };
        saved = vq;
        // Copies the current table, so entries other than audio stay as the base world left them.
        // If there is none, the rest is zero.
        api = vq ? *vq : vq_api_t{};
        api.audio = &audio;
        vq = &api;
        // Folders are listed under the search paths other than res:// itself.
        for (const char* file :
             {"die-01.wav", "die-02.wav", "gibbed-01.wav", "hurt-01.wav", "alert-01.wav", "alert-01.ogg", "odd-01.wav"})
            Write(std::string("voices/sfx/t/") + file, "RIFF");
        // Under this path the file voices/sfx/t/die-01.wav is found as sfx/t/die-01.wav, the form
        // that the patterns in the tests use.
        VQ_FileSystem_AddSearchPath("res://voices/", 0);
        // The grunt type names the soldier collection and the plain type names none, so a set can
        // reach the plain type only through an array whose id is the type's own file name.
        WriteType("actors/t-grunt.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE\" hit_points=\"100\"", "",
                  "sound_collection=\"soldier\"");
        WriteType("actors/t-plain.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE\" hit_points=\"100\"");
    }
    void TearDown() override {
        // Undone before the base world is torn down. The fakes read s_record, so it is cleared
        // only once they have been taken out, and vq must stop pointing at api, a member that dies
        // with the fixture.
        SoundDefinitions::Reset();
        SoundDefinitions::SetPositionalPlay(nullptr);
        vq = saved;
        World_SetResourceHooks(nullptr);
        ActorType::InstallResourceHooks();
        s_record = nullptr;
        CombatWorld::TearDown();
    }
    // Writes the definitions under that name (fresh from the data manager) and loads them.
    int LoadDefinitions(const std::string& arrays, const char* path = "t-sounds.xml") {
        Write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + arrays + "</root>\n");
        // One test may write the same path several times with different arrays. Releasing the
        // database makes the next load read the new text instead of what was read before.
        DataManager::ReleaseDatabaseByPath(path);
        return SoundDefinitions::Load(path);
    }
    // The definitions the game loads at start, then Init.
    void InitWith(const std::string& arrays) {
        Write("sound_definitions.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + arrays + "</root>\n");
        DataManager::ReleaseDatabaseByPath("sound_definitions.xml");
        SoundDefinitions::Init();
    }
    // Spawns a new actor on each call, because sets are looked up through an actor and not by
    // name. Null means that neither its type name nor its collection has a set.
    const SoundDefinitions::SoundSet* SetOf(const char* type) {
        Actor* actor = Spawn(type, 300, 300);
        return SoundDefinitions::FindSetForActor(actor);
    }
    SoundsRecord record;
    vq_audio_api_t audio{};
    vq_api_t api{};
    vq_api_t* saved = nullptr;
};

// With the files written in SetUp, the death pattern finds two sounds and the others one each.
// Tests that need a choice between sounds therefore use death.
const char kSoldier[] =
    "<array id=\"soldier\">\n"
    "  <node id=\"death\" file=\"sfx/t/die-\" />\n"
    "  <node id=\"death_gibbed\" file=\"sfx/t/gibbed-\" />\n"
    "  <node id=\"damage\" file=\"sfx/t/hurt-\" />\n"
    "  <node id=\"alert\" file=\"sfx/t/alert-\" />\n"
    "</array>\n";

// The id death_gibbed_x begins with both death and death_gibbed, yet must land in the gibbed list
// alone, so the longer beginning has to be tried first. Each case fills at most one list and
// expects the other three to be empty.
TEST_F(SoundDefinitionsTest, NodeIdsChooseTheListByTheirBeginning) {
    struct Case {
        const char* id;
        const char* death;
        const char* gibbed;
        const char* damage;
        const char* alert;
    } cases[] = {
        {"death_gibbed_x", "", "sfx/t/odd-01", "", ""},
        {"deathly", "sfx/t/odd-01", "", "", ""},
        {"damage_2", "", "", "sfx/t/odd-01", ""},
        {"alerts", "", "", "", "sfx/t/odd-01"},
        {"foo", "", "", "", ""},
    };
    for (const Case& c : cases) {
        record.got.clear();
        // The answer is the number of arrays read: 1 here, 2 in the next test although both arrays
        // there share an id, and 0 for a file that does not exist.
        EXPECT_EQ(LoadDefinitions(std::string("<array id=\"actors/t-plain.xml\"><node id=\"") + c.id +
                                  "\" file=\"sfx/t/odd-\" /></array>\n"),
                  1);
        const SoundDefinitions::SoundSet* set = SetOf("actors/t-plain.xml");
        ASSERT_NE(set, nullptr) << c.id;
        EXPECT_EQ(Names(set->death), c.death) << c.id;
        EXPECT_EQ(Names(set->death_gibbed), c.gibbed) << c.id;
        EXPECT_EQ(Names(set->damage), c.damage) << c.id;
        EXPECT_EQ(Names(set->alert), c.alert) << c.id;
        // A node of no list still loads its sounds.
        EXPECT_EQ(record.got, std::vector<std::string>{"sfx/t/odd-01"}) << c.id;
    }
}

// The second soldier array leaves out death_gibbed and damage. Both lists must end up empty, which
// shows that the later array replaces the whole set and is not merged into the first.
TEST_F(SoundDefinitionsTest, PatternsSelectByFragmentOnceEachAndALaterArrayReplacesTheLists) {
    EXPECT_EQ(LoadDefinitions(std::string(kSoldier) + "<array id=\"soldier\"><node id=\"death\" file=\"sfx/t/die-\" />"
                                                      "<node id=\"alert\" file=\"sfx/t/alert-\" /></array>\n"),
              2);
    Actor* actor = Spawn("actors/t-grunt.xml", 300, 300);
    const SoundDefinitions::SoundSet* set = SoundDefinitions::FindSetForActor(actor);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->name, "soldier");
    EXPECT_EQ(Names(set->death), "sfx/t/die-01,sfx/t/die-02");  // not gibbed-01
    EXPECT_EQ(Names(set->death_gibbed), "");                    // the later array has none
    EXPECT_EQ(Names(set->damage), "");
    // alert-01.wav and alert-01.ogg are one sound: one entry, not twice the chance.
    EXPECT_EQ(Names(set->alert), "sfx/t/alert-01");
}

TEST_F(SoundDefinitionsTest, BadDefinitionsLoadNothingWithoutCrashing) {
    // A pattern naming a folder ("sfx/t/", "/": once every file of the data root was loaded as a
    // sound) or matching no sound file is skipped with one report; no file is asked for.
    struct Case {
        const char* arrays;
        // The line the log must gain exactly once for the case, or null where no report is
        // checked.
        const char* report;
    } cases[] = {
        {"<array id=\"soldier\"></array>\n", nullptr},
        {"<array id=\"soldier\"><node id=\"alert\" /></array>\n", nullptr},
        {"<array id=\"soldier\"><node id=\"alert\" file=\"\" /></array>\n", nullptr},
        {"<array id=\"soldier\"><node id=\"alert\" file=\"sfx/t/\" /></array>\n",
         "Sound pattern 'sfx/t/' names a folder, not sound files; skipped."},
        {"<array id=\"soldier\"><node id=\"alert\" file=\"/\" /></array>\n",
         "Sound pattern '/' names a folder, not sound files; skipped."},
        {"<array id=\"soldier\"><node id=\"alert\" file=\"sfx/none/x\" /></array>\n",
         "Sound pattern 'sfx/none/x' matches no sound file; skipped."},
        {"<array id=\"soldier\"><node id=\"alert\" file=\"t-sounds\" /></array>\n",
         "Sound pattern 't-sounds' matches no sound file; skipped."},
    };
    for (const Case& c : cases) {
        record.got.clear();
        // Counted before the load, so lines already in the log do not disturb the check for one
        // new report.
        const int before = c.report ? CountLogLines(c.report) : 0;
        LoadDefinitions(c.arrays);
        const SoundDefinitions::SoundSet* set = SetOf("actors/t-grunt.xml");
        // Even an array with no usable node makes a set. Its lists are just empty, which differs
        // from having no set at all.
        ASSERT_NE(set, nullptr) << c.arrays;
        EXPECT_EQ(Names(set->alert), "") << c.arrays;
        EXPECT_TRUE(record.got.empty()) << c.arrays;
        if (c.report) {
            EXPECT_EQ(CountLogLines(c.report), before + 1) << c.arrays;
        }
    }
    // A missing file also drops what was loaded before: the soldier set found in the loop above is
    // gone afterwards.
    EXPECT_EQ(SoundDefinitions::Load("no-such-definitions.xml"), 0);
    EXPECT_EQ(SetOf("actors/t-grunt.xml"), nullptr);
}

// The two nodes differ in scheme and in letter case, so the check must ignore case. Refusal has
// its own message, apart from the one for a pattern that matches nothing, and no sound may be
// requested.
TEST_F(SoundDefinitionsTest, APatternNamingANetworkSchemeIsRefused) {
    record.got.clear();
    LoadDefinitions(
        "<array id=\"soldier\"><node id=\"alert\" file=\"https://example.invalid/sfx/alert-\" />"
        "<node id=\"death\" file=\"HTTP://example.invalid/die-\" /></array>\n");
    EXPECT_TRUE(record.got.empty());
    EXPECT_GE(CountLogLines("Sound pattern 'https://example.invalid/sfx/alert-' refused."), 1);
    EXPECT_GE(CountLogLines("Sound pattern 'HTTP://example.invalid/die-' refused."), 1);
}

TEST_F(SoundDefinitionsTest, PlaysFindTheSetByTypeNameBeforeSoundCollection) {
    // Both sets fit the grunt, one by type name and one by collection. They hold different alert
    // sounds, so the recorded name tells which set was used.
    InitWith(std::string(kSoldier) +
             "<array id=\"actors/t-grunt.xml\"><node id=\"alert\" file=\"sfx/t/odd-\" /></array>\n");
    Actor* grunt = Spawn("actors/t-grunt.xml", 300, 320);
    ASSERT_NE(SoundDefinitions::PlayAlertSound(grunt), 0);
    ASSERT_EQ(record.plays.size(), 1u);
    const PlayRecord& r = record.plays[0];
    EXPECT_EQ(r.sound, "sfx/t/odd-01");
    // Actor voices are played as kind 1 with the actor as source, while timed loops use kind 5 and
    // no source.
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.source, grunt);
    EXPECT_EQ(r.volume, 1.0f);
    EXPECT_EQ(r.frequency, 1.0f);
    EXPECT_FLOAT_EQ(r.position[0], 300.0f);
    EXPECT_FLOAT_EQ(r.position[1], 320.0f);
    // Without a set of its type's name the collection's set answers; without both, nothing.
    InitWith(kSoldier);
    SoundDefinitions::PlayAlertSound(grunt);
    ASSERT_EQ(record.plays.size(), 2u);
    EXPECT_EQ(record.plays[1].sound, "sfx/t/alert-01");
    // A type without any set and a null actor both answer 0, and neither reaches the play
    // function, so the count stays at 2.
    EXPECT_EQ(SoundDefinitions::PlayAlertSound(Spawn("actors/t-plain.xml", 0, 0)), 0);
    EXPECT_EQ(SoundDefinitions::PlayAlertSound(nullptr), 0);
    EXPECT_EQ(record.plays.size(), 2u);
}

// The third case has no gibbed sounds, so a gibbed death must fall back to the plain death list
// instead of staying silent.
TEST_F(SoundDefinitionsTest, DeathSoundsTakeTheGibbedListOnlyWhenItHasSounds) {
    struct Case {
        const char* arrays;
        bool gibbed;
        const char* expected;
    } cases[] = {
        {kSoldier, true, "sfx/t/gibbed-01"},
        {kSoldier, false, "sfx/t/die-0"},
        {"<array id=\"soldier\"><node id=\"death\" file=\"sfx/t/die-\" /></array>\n", true, "sfx/t/die-0"},
    };
    for (const Case& c : cases) {
        InitWith(c.arrays);
        record.plays.clear();
        SoundDefinitions::PlayDeathSound(Spawn("actors/t-grunt.xml", 10, 10), c.gibbed);
        ASSERT_EQ(record.plays.size(), 1u) << c.arrays;
        // Searching backwards from position 0 tests for a beginning. The expected sfx/t/die-0
        // accepts die-01 as well as die-02, since the pick between them is random.
        EXPECT_EQ(record.plays[0].sound.rfind(c.expected, 0), 0u) << record.plays[0].sound;
    }
}

// Loading alone makes sets that can be found but not played. Tests that expect a play must
// therefore go through InitWith, while those that only look at lists can use LoadDefinitions.
TEST_F(SoundDefinitionsTest, NothingPlaysBeforeInit) {
    LoadDefinitions(kSoldier);
    Actor* grunt = Spawn("actors/t-grunt.xml", 10, 10);
    EXPECT_NE(SoundDefinitions::FindSetForActor(grunt), nullptr);
    EXPECT_EQ(SoundDefinitions::PlayAlertSound(grunt), 0);
    EXPECT_EQ(SoundDefinitions::PlayDeathSound(grunt, false), 0);
    EXPECT_EQ(SoundDefinitions::PlayDamageSound(grunt), 0);
    EXPECT_TRUE(record.plays.empty());
}

TEST_F(SoundDefinitionsTest, TheRandomSoundIsTheListAtRandModuloItsLength) {
    InitWith(kSoldier);
    Actor* grunt = Spawn("actors/t-grunt.xml", 10, 10);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Seeding twice with the same value lets the test draw the number first and the play draw
        // it again. This holds only while the play takes no other random number before its pick.
        srand(seed);
        const int expected = rand() % 2;
        srand(seed);
        record.plays.clear();
        SoundDefinitions::PlayDeathSound(grunt, false);
        ASSERT_EQ(record.plays.size(), 1u);
        EXPECT_EQ(record.plays[0].sound, expected ? "sfx/t/die-02" : "sfx/t/die-01") << seed;
    }
}

TEST_F(SoundDefinitionsTest, ADamageSoundBlocksTheNextForAQuarterOfItsLengthAfterItEnds) {
    InitWith(kSoldier);
    Actor* grunt = Spawn("actors/t-grunt.xml", 10, 10);
    struct Step {
        float age;
        bool plays;
    } steps[] = {{3.0f, true}, {3.5f, false}, {3.99f, false}, {4.0f, true}, {4.99f, false}, {5.0f, true}};
    for (const Step& step : steps) {
        // Time is the actor's own clock, set by hand here, so no updates are needed between the
        // steps.
        grunt->clock = step.age;
        size_t before = record.plays.size();
        SoundDefinitions::PlayDamageSound(grunt);
        EXPECT_EQ(record.plays.size() - before, step.plays ? 1u : 0u) << step.age;
    }
    // A NaN age plays nothing.
    grunt->clock = NAN;
    EXPECT_EQ(SoundDefinitions::PlayDamageSound(grunt), 0);
}

// Three loops run side by side for 180 steps, which is 3 s. The first lasts 2 s and must end by
// itself, while the two of 10 s must be left running.
TEST_F(SoundDefinitionsTest, TimedLoopsRestartUntilTheirTimeRunsOutThenFade) {
    vq_sound_t* loop = FakeSound("sfx/t/loop-a");
    vq_sound_t* other = FakeSound("sfx/t/loop-b");
    vq_sound_t* third = FakeSound("sfx/t/loop-c");
    SoundDefinitions::AddTimedLoop(loop, 1, 2, 3, 2.0f);
    SoundDefinitions::AddTimedLoop(other, 4, 5, 6, 10.0f);
    SoundDefinitions::AddTimedLoop(third, 7, 8, 9, 10.0f);
    std::vector<int32_t> channels;
    int removedAt = -1;
    for (int step = 1; step <= 180; ++step) {
        size_t before = record.plays.size();
        SoundDefinitions::UpdateTimedLoops(1.0f / 60.0f);
        for (size_t i = before; i < record.plays.size(); ++i) {
            const PlayRecord& r = record.plays[i];
            if (r.sound != "sfx/t/loop-a") continue;
            // No answers are queued in this test, so the index of the play gives its channel.
            channels.push_back(100 + (int32_t)i);
            EXPECT_EQ(r.kind, 5);
            EXPECT_EQ(r.source, nullptr);
            EXPECT_EQ(r.position[2], 3.0f);
        }
        // Keeps the first step at which the count has dropped from 3 to 2.
        if (removedAt < 0 && SoundDefinitions::GetTimedLoopCount() == 2) removedAt = step;
    }
    // A 0.5 s sound fits four times into 2 s. The end of the time must bring the fade, not a fifth
    // start.
    EXPECT_EQ(channels.size(), 4u);
    EXPECT_EQ(removedAt, 121);  // 2 s in steps of 1/60 s: the first update past 2 s
    ASSERT_EQ(record.stopped.size(), 1u);
    // Just the channel of the last start is faded, since the earlier ones have played to their
    // end.
    EXPECT_EQ(record.stopped[0].first, channels.back());
    EXPECT_FLOAT_EQ(record.stopped[0].second, 0.3f);
    ASSERT_EQ(SoundDefinitions::GetTimedLoopCount(), 2);
    // Taking out the first loop must leave the other two in the order they were added.
    EXPECT_EQ(SoundDefinitions::GetTimedLoopSound(0), other);
    EXPECT_EQ(SoundDefinitions::GetTimedLoopSound(1), third);
}

TEST_F(SoundDefinitionsTest, AFailedLoopPlayIsTriedAgainAndStopFadesEveryChannel) {
    SoundDefinitions::AddTimedLoop(FakeSound("sfx/t/loop-a"), 0, 0, 0, 5.0f);
    SoundDefinitions::AddTimedLoop(FakeSound("sfx/t/loop-b"), 0, 0, 0, 5.0f);
    // The first update gets 0 for both loops, so neither counts as playing and the second update
    // tries them again, getting 7 and 8. The third starts nothing, as both 0.5 s sounds are still
    // running.
    record.answers = {0, 0, 7, 8};
    SoundDefinitions::UpdateTimedLoops(1.0f / 60.0f);
    EXPECT_EQ(record.plays.size(), 2u);
    SoundDefinitions::UpdateTimedLoops(1.0f / 60.0f);
    EXPECT_EQ(record.plays.size(), 4u);  // both tried again
    SoundDefinitions::UpdateTimedLoops(1.0f / 60.0f);
    EXPECT_EQ(record.plays.size(), 4u);  // both playing now
    SoundDefinitions::StopTimedLoops();
    EXPECT_EQ(SoundDefinitions::GetTimedLoopCount(), 0);
    ASSERT_EQ(record.stopped.size(), 2u);
    // Both channels must be faded, but either may come first.
    for (const auto& stop : record.stopped) {
        EXPECT_TRUE(stop.first == 7 || stop.first == 8) << stop.first;
        EXPECT_FLOAT_EQ(stop.second, 0.3f);
    }
}

TEST_F(SoundDefinitionsTest, BadLoopsAreNotAddedAndAZeroLengthSoundPlaysOnce) {
    vq_sound_t* loop = FakeSound("sfx/t/loop-a");
    SoundDefinitions::AddTimedLoop(nullptr, 0, 0, 0, 2.0f);
    SoundDefinitions::AddTimedLoop(loop, 0, 0, 0, NAN);
    SoundDefinitions::AddTimedLoop(loop, 0, 0, 0, INFINITY);
    SoundDefinitions::AddTimedLoop(loop, 0, 0, 0, -1.0f);
    EXPECT_EQ(SoundDefinitions::GetTimedLoopCount(), 0);
    // The three bad durations, NaN, infinity and -1, together leave one line in the log, not one
    // each.
    EXPECT_EQ(CountLogLines("a timed loop whose duration is negative or not a number is not added"), 1);
    // Made by hand with length 0 and kept out of the fake cache, whose destructor would otherwise
    // free the literal name.
    vq_sound_t silent = {};
    silent.name = (char*)"silent";
    SoundDefinitions::AddTimedLoop(&silent, 0, 0, 0, 1.0f);
    // Thirty steps make 0.5 s, well inside the loop's 1 s. A restart judged by length alone would
    // start this sound again on each update.
    for (int step = 0; step < 30; ++step) SoundDefinitions::UpdateTimedLoops(1.0f / 60.0f);
    EXPECT_EQ(record.plays.size(), 1u);
}

// Checks the data in two halves: first that the actor files name the expected collections, then
// that each collection's array finds the expected sound files.
TEST_F(SoundDefinitionsTest, TheShippedDefinitionsGiveSoldiersAndDronesTheirVoices) {
    // res:// holds the shipped data; listed through a search path of its own.
    std::filesystem::create_directory_symlink(root, root + "/shipped");
    VQ_FileSystem_AddSearchPath("res://shipped/", 0);
    DataManager::ReleaseDatabaseByPath("sound_definitions.xml");
    // Two arrays are expected, so adding one to the definitions file means changing this number.
    EXPECT_EQ(SoundDefinitions::Init(), 2);
    // The shipped types name their sets (read afresh: other tests of the run load them too).
    ActorType::DeleteAll();
    struct Type {
        const char* type;
        const char* collection;
    } types[] = {{"actors/soldier.xml", "soldier"},
                 {"actors/soldier-squad.xml", "soldier"},
                 {"actors/missile-trooper.xml", "soldier"},
                 {"actors/riot-guard.xml", "soldier"},
                 {"actors/attack-drone.xml", "drone"}};
    for (const Type& t : types) {
        // Without this, the type could be built from a database that was read earlier in the run.
        DataManager::ReleaseDatabaseByPath(t.type);
        const CindervaleActorAttributesData* attributes =
            CindervaleActorAttributesData::OfType(ActorType::Get(t.type, 1));
        ASSERT_NE(attributes, nullptr) << t.type;
        EXPECT_EQ(attributes->sound_collection, t.collection) << t.type;
    }
    // A small type stands for the drone collection, as t-grunt does for the soldiers, so the
    // second half depends on the collection names and not on the shipped actors' own settings.
    WriteType("actors/t-drone.xml",
              "ai=\"Null\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE\" hit_points=\"100\"", "",
              "sound_collection=\"drone\"");
    struct Case {
        const char* type;
        const char* death;
        const char* gibbed;
        const char* damage;
        const char* alert;
    } cases[] = {
        {"actors/t-grunt.xml", "sfx/soldier/die-01,sfx/soldier/die-02", "sfx/soldier/gibbed-01", "sfx/soldier/hurt-01",
         "sfx/soldier/alert-01"},
        {"actors/t-drone.xml", "", "", "", "sfx/drone/alert-01"},
    };
    for (const Case& c : cases) {
        const SoundDefinitions::SoundSet* set = SetOf(c.type);
        ASSERT_NE(set, nullptr) << c.type;
        EXPECT_EQ(Names(set->death), c.death) << c.type;
        EXPECT_EQ(Names(set->death_gibbed), c.gibbed) << c.type;
        EXPECT_EQ(Names(set->damage), c.damage) << c.type;
        EXPECT_EQ(Names(set->alert), c.alert) << c.type;
    }
}

}  // namespace
