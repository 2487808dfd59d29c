/*
 * Checks how profiles are loaded, queried, scripted, timed and recovered, against real files in
 * the test's user folder. A test plants an index or slot files first and then calls Start, which
 * loads them; loops that load anew reset the manager between rounds. Saves run inline by default,
 * so files can be read straight after the call. The script tests act through Lua or Squirrel and
 * look at the result in the active profile, or the other way round. Log checks cover what was
 * written since the last LogMark, so the mark has to come before the step under test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "audio/AudioManager.h"
#include "core/Events.h"
#include "data/DataManager.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "script/LuaManager.h"
#include "script/VirtualCurrency.h"
#include "ui/Screen.h"
#include "core/EngineFlags.h"
#include "script/SquirrelManager.h"
#include "squirrel.h"

namespace {

using fwtest::HostFileExists;
using fwtest::UserPath;
using fwtest::WriteHostFile;
using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// A printf template: its single %s takes the index as text, so values that are not numbers can be
// planted too.
const char kIndexWithSlots[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"!STATE\">\n"
    "<node id=\"ACTIVE_PROFILE\" index=\"%s\"/>\n</array>\n</root>\n";

std::string IndexNaming(const char* active) {
    char text[512];
    // Longer input would be cut at 511 characters; the template with a short index fits easily.
    snprintf(text, sizeof(text), kIndexWithSlots, active);
    return text;
}

// Builds a small slot file that loads. The marker at MARK/m/v tells a test which file a profile
// came from, and time_active is raw text so that malformed times can be planted.
std::string SlotText(const char* marker, const char* time_active = "5000") {
    return std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"!INFO\">\n") +
           "<node id=\"time_active\" value=\"" + time_active +
           "\"/>\n</array>\n<array id=\"MARK\">\n<node id=\"m\" v=\"" + marker + "\"/>\n</array>\n</root>\n";
}

// Records each callback as text in the order it arrives, so a test can compare the whole sequence
// at once.
class Listener : public ProfileChangeListener {
public:
    void OnProfileActivated(Profile* profile) override { calls.push_back("activated " + Slot(profile)); }
    void OnProfileCreated(Profile* profile) override { calls.push_back("created " + Slot(profile)); }
    // Allows a null profile, so that an unexpected null shows up in the comparison instead of
    // crashing the test.
    static std::string Slot(Profile* p) { return p ? std::to_string(p->GetSlot()) : "null"; }
    std::vector<std::string> calls;
};

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        // The folder must be there before a test writes slot files into it, which several do ahead
        // of Start.
        mkdir(UserPath("profiles").c_str(), 0700);
    }
    void TearDown() override { fwtest::Finish(); }

    // Inline saves keep the tests' files in step with the calls.
    void Start(const char* features = "NO_MULTITHREADED_SAVING") { fwtest::StartManagers(features); }
    Profile* Active() { return ProfileManager::GetActiveProfile(); }
};

TEST_F(ProfileTest, NoFilesMakeSlotZeroActiveWithItsCreationTime) {
    LogMark();
    Start();
    EXPECT_TRUE(LogContains("Profiles database index doesn't exists. Creating new."));
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active(), ProfileManager::GetProfileAtIndex(0));
    const char* created = Active()->GetValue("!INFO", "time_created", "value");
    ASSERT_NE(created, nullptr);
    // Compared in whole seconds since 1970, so zero or a time counted from program start would
    // fail.
    EXPECT_GT(strtoll(created, nullptr, 10), 1700000000LL);
    EXPECT_EQ(ProfileManager::GetNumberOfUsedProfiles(), 1);
}

TEST_F(ProfileTest, ActiveProfileIndexOutsideTheSlotsOrNotANumberIsIgnored) {
    // Slots run from 0 to 3, so 7 and -1 are out of range and the other two are not whole numbers.
    // With the index ignored, the lowest used slot, 1, becomes active.
    for (const char* active : {"7", "abc", "-1", "1x"}) {
        WriteHostFile(UserPath("profiles/index.xml"), IndexNaming(active));
        WriteHostFile(UserPath("profiles/1.xml"), SlotText("one"));
        WriteHostFile(UserPath("profiles/3.xml"), SlotText("three"));
        // Forgets the profiles of the round before, so this round depends only on the files just
        // written.
        ProfileManager::ResetForTests();
        Start();
        EXPECT_EQ(Active(), ProfileManager::GetProfileAtIndex(1)) << active;
    }
    // The counterpart: a valid index wins over the lower used slot 1.
    WriteHostFile(UserPath("profiles/index.xml"), IndexNaming("3"));
    Start();
    EXPECT_EQ(Active(), ProfileManager::GetProfileAtIndex(3));
}

TEST_F(ProfileTest, ActiveProfileNamingAnEmptySlotIsReported) {
    // 2 is a valid slot number but has no file, so the choice is reported and the used slot 0
    // becomes active.
    WriteHostFile(UserPath("profiles/index.xml"), IndexNaming("2"));
    WriteHostFile(UserPath("profiles/0.xml"), SlotText("zero"));
    LogMark();
    Start();
    EXPECT_TRUE(LogContains("ProfileManager::SetActiveProfile Trying to set null profile!"));
    EXPECT_EQ(Active(), ProfileManager::GetProfileAtIndex(0));
}

TEST_F(ProfileTest, SettingTheSameTextKeepsTheProfileCleanAndAnEmptyTextOnAMissingValueDirtiesIt) {
    Start();
    Profile* p = Active();
    p->SetValue("A", "b", "c", "x");
    // The first SetValue dirtied the profile; clearing the flag shows what the second one does by
    // itself.
    p->SetDirty(false);
    p->SetValue("A", "b", "c", "x");
    EXPECT_FALSE(p->IsDirty());
    // A missing value is not the same as an empty one: storing "" adds the value, so the profile
    // counts as changed.
    p->SetValue("A", "b", "d", "");
    EXPECT_TRUE(p->IsDirty());
    p->SetDirty(false);
    // A null node or a null value makes the call do nothing, so the flag stays clear.
    p->SetValue("A", nullptr, "d", "y");
    p->SetValue("A", "b", "d", nullptr);
    EXPECT_FALSE(p->IsDirty());
}

TEST_F(ProfileTest, StatisticsAndRemovals) {
    Start();
    Profile* p = Active();
    EXPECT_EQ(p->ChangeStatistic("kills", 5), 5);
    EXPECT_STREQ(p->GetValue("STATS", "kills", "int"), "5");
    p->SetDirty(false);
    // A change of 0 returns the current count and leaves the profile clean, so it causes no save.
    EXPECT_EQ(p->ChangeStatistic("kills", 0), 5);
    EXPECT_FALSE(p->IsDirty());
    p->SetStatistic("big", 2147483647);
    // The count stops at the largest int instead of wrapping round to a negative number.
    EXPECT_EQ(p->ChangeStatistic("big", 1), 2147483647);
    p->AddTag("A", "b");
    // The node now carries a tag, a value and an acknowledgement; removing the tag must take the
    // whole node with it.
    p->SetValue("A", "b", "other", "1");
    p->SetValueAcknowledged("A", "b", true);
    EXPECT_TRUE(p->IsValueAcknowledged("A", "b"));
    lua_State* L = LuaManager::GetMainState();
    EXPECT_EQ(luatest::Eval(L, "RemoveProfileTag('A', 'b')"), "true");
    EXPECT_FALSE(p->NodeExists("A", "b"));
    EXPECT_EQ(luatest::Eval(L, "RemoveProfileCategory('STATS')"), "true");
    // The category is gone, and a statistic that does not exist reads as 0.
    EXPECT_EQ(p->GetStatistic("kills"), 0);
}

TEST_F(ProfileTest, QueriesTable) {
    Start();
    Active()->SetValue("A", "b", "c", "answer");
    struct Case {
        std::string text;
        const char* value;
        // Null means that the query must stay silent, not merely that the text is unchecked.
        const char* report;
    };
    // Only "$profile" followed by three parts gives a value. Too few parts, a wrong word after the
    // "$", or a part of 127 characters are each reported. Text that does not begin with "$", and a
    // query with a fourth part, return null without a report.
    const Case cases[] = {
        {"$profile.A.b.c", "answer", nullptr},
        {"$profile.A.b", nullptr,
         "Profile::QueryValue '$profile.A.b' is not properly formatted ($profile.cat.node.value)"},
        {"$prof.A.b.c", nullptr, "Profile::QueryValue '$prof.A.b.c' first part '$prof' is not '$profile'."},
        {"profile.A.b.c", nullptr, nullptr},
        {"$profile." + std::string(127, 'A') + ".b.c", nullptr, "is not properly formatted"},
        {"$profile.A.b." + std::string(127, 'c'), nullptr, "is not properly formatted"},
        {"$profile.A.b.c.d", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Marked anew for each case, or a report from an earlier one would satisfy or spoil this
        // check.
        LogMark();
        const char* value = Active()->QueryValue(c.text.c_str());
        if (c.value) {
            EXPECT_STREQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, nullptr) << c.text;
        }
        if (c.report) {
            EXPECT_TRUE(LogContains(c.report)) << c.text;
        } else {
            EXPECT_FALSE(LogContains("Profile::QueryValue")) << c.text;
        }
    }
}

TEST_F(ProfileTest, ThirtyLuaFunctionsInOrder) {
    const char* names[] = {"CreateProfileAtIndex",
                           "SetActiveProfileByIndex",
                           "GetActiveProfileIndex",
                           "IsProfileIndexUsed",
                           "DeleteProfileAtIndex",
                           "GetNumberOfUsedProfiles",
                           "GetMaximumNumberOfProfiles",
                           "GetProfileValue",
                           "ProfileValueExists",
                           "ProfileValueEquals",
                           "ProfileTagExists",
                           "SetProfileValue",
                           "AddProfileTag",
                           "RemoveProfileValue",
                           "RemoveProfileCategory",
                           "RemoveProfileTag",
                           "IsProfileValueAcknowledged",
                           "SetProfileValueAcknowledged",
                           "SaveProfiles",
                           "LoadProfiles",
                           "SaveGlobalValues",
                           "GetValueNameByIndex",
                           "GetNumberOfValuesInCategory",
                           "SetGlobalValue",
                           "GetGlobalValue",
                           "SetStatisticsInt",
                           "ChangeStatisticsInt",
                           "GetStatisticsInt",
                           "GetProfileTimePlayedInMilliseconds",
                           "GetProfileTimePlayedAsFormattedString"};
    // The script manager comes up first, so that the count below holds the functions registered
    // before the managers start.
    LuaManager::Init();
    int before = LuaManager::GetNumberOfFunctions();  // the engine's and the game's groups
    Start();
    // A lower bound only: other groups may add functions, but the start must bring at least 35.
    ASSERT_GE(LuaManager::GetNumberOfFunctions(), before + 5 + 30);
    int first = -1;
    for (int i = 0; i < LuaManager::GetNumberOfFunctions(); ++i) {
        // Keeps the last match, so if the name were registered twice the later run would be
        // compared.
        if (strcmp(LuaManager::GetFunctionName(i), names[0]) == 0) first = i;
    }
    ASSERT_GE(first, 0);
    // The thirty names must stand next to each other in this order, starting at the first one's
    // position.
    for (int i = 0; i < 30; ++i) EXPECT_STREQ(LuaManager::GetFunctionName(first + i), names[i]) << i;
}

TEST_F(ProfileTest, LuaFunctionsWorkOnTheActiveProfile) {
    Start();
    lua_State* L = LuaManager::GetMainState();
    // Each expression in turn; null: run for its effect.
    const struct {
        const char* expression;
        const char* expected;
    } steps[] = {
        {"GetMaximumNumberOfProfiles()", "4"},
        {"CreateProfileAtIndex(2)", "2"},
        {"GetActiveProfileIndex()", "2"},
        {"CreateProfileAtIndex(9)", "0"},
        {"IsProfileIndexUsed(2)", "true"},
        {"GetNumberOfUsedProfiles()", "2"},
        {"SetProfileValue('C', 'n', 'a', 'v')", nullptr},
        {"GetProfileValue('C', 'n', 'a')", "v"},
        {"GetProfileValue('C', 'n', 'missing')", "nil"},
        {"ProfileValueEquals('C', 'n', 'a', 'v')", "true"},
        {"GetValueNameByIndex('C', 0)", "n"},
        {"GetNumberOfValuesInCategory('C')", "1"},
        {"ChangeStatisticsInt('s', 3)", nullptr},
        {"GetStatisticsInt('s')", "3"},
        {"SetActiveProfileByIndex(1)", "true"},  // an empty slot: reported, nothing changes
        {"GetActiveProfileIndex()", "2"},
        {"SetActiveProfileByIndex(0)", "true"},
        {"GetActiveProfileIndex()", "0"},
        {"DeleteProfileAtIndex(2)", nullptr},
        {"IsProfileIndexUsed(2)", "false"},
        {"SetGlobalValue('G', 'x')", nullptr},
        {"GetGlobalValue('G')", "x"},
    };
    for (const auto& step : steps) {
        std::string result = luatest::Eval(L, step.expression);
        if (step.expected) {
            EXPECT_EQ(result, step.expected) << step.expression;
        }
    }
    // 3723000 ms are 3723 seconds: 3600 + 120 + 3, which is 01:02:03.
    ProfileManager::GetProfileAtIndex(0)->SetTimePlayed(3723000);
    EXPECT_EQ(luatest::Eval(L, "GetProfileTimePlayedInMilliseconds(0)"), "3723000");
    LogMark();
    EXPECT_EQ(luatest::Eval(L, "GetProfileTimePlayedAsFormattedString(0)"), "01:02:03");
    // 83 seconds are under an hour, so the hours are left out and the text is 01:23.
    ProfileManager::GetProfileAtIndex(0)->SetTimePlayed(83000);
    EXPECT_EQ(luatest::Eval(L, "GetProfileTimePlayedAsFormattedString(0)"), "01:23");
    // Slot 3 has no profile; the function then gives a zero time instead of failing.
    EXPECT_EQ(luatest::Eval(L, "GetProfileTimePlayedAsFormattedString(3)"), "00:00");
}

TEST_F(ProfileTest, CurrencyWritesThroughTheActiveProfile) {
    Start();
    VirtualCurrency::RegisterLuaFunctions();
    lua_State* L = LuaManager::GetMainState();
    // The balance is kept as text in the profile. Spending 30 of the 100 must leave "70" at the
    // same place, which shows that the currency code keeps no separate balance.
    Active()->SetValue("VIRTUAL_CURRENCY", "CREDITS", "amount", "100");
    luatest::Eval(L, "VC_SpendVirtualCurrency('CREDITS', 30)");
    EXPECT_STREQ(Active()->GetValue("VIRTUAL_CURRENCY", "CREDITS", "amount"), "70");
}

TEST_F(ProfileTest, SquirrelProfileFunctionsReadNodesByIdOrIndex) {
    Start();
    SquirrelManager::Init();  // the profile group joins right after the data-manager group
    ASSERT_NE(SquirrelManager::FindFunction("Profile_GetValue"), nullptr);
    int dm = -1, profile = -1;
    for (int i = 0; i < SquirrelManager::GetNumberOfFunctions(); ++i) {
        if (strcmp(SquirrelManager::GetFunction(i)->name, "DM_GetArrayNodeNumberOfValues") == 0) dm = i;
        if (strcmp(SquirrelManager::GetFunction(i)->name, "Profile_GetValue") == 0) profile = i;
    }
    // The two groups must follow each other directly. If neither name were found, both would be -1
    // and the check would still fail, comparing -1 with 0.
    EXPECT_EQ(profile, dm + 1);
    // Three nodes in a known order, so index 2 means "n2" and the id "n1" means the second one.
    for (const char* node : {"n0", "n1", "n2"}) Active()->SetValue("A", node, "v", node);
    HSQUIRRELVM vm = SquirrelManager::GetMainVM();
    // The second argument picks a node by position when it is an integer and by id when it is a
    // string. Position -1 gives null. The last call passes the integer 5 as the value, which must
    // not be stored.
    const char* script =
        "third <- Profile_GetValue(\"A\", 2, \"v\"); byId <- Profile_GetValue(\"A\", \"n1\", \"v\");"
        "none <- Profile_GetValue(\"A\", -1, \"v\"); Profile_SetValue(\"B\", \"x\", \"y\", \"z\");"
        "Profile_SetValue(\"B\", \"x\", \"w\", 5);";
    ASSERT_TRUE(SquirrelManager::ExecText(vm, script, strlen(script), "profile.nut"));
    // Reads a global from the root table as text; a missing global or one that is not a string
    // gives "null".
    auto global = [vm](const char* name) {
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        std::string out = "null";
        // sq_get takes the key off the stack and, on success, pushes the value. The inner pop
        // removes that value and the last one the root table, so the stack ends as it began.
        if (SQ_SUCCEEDED(sq_get(vm, -2))) {
            const SQChar* text = nullptr;
            // The text belongs to the VM, so it is copied into out before the value is popped.
            if (sq_gettype(vm, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -1, &text))) out = text;
            sq_pop(vm, 1);
        }
        sq_pop(vm, 1);
        return out;
    };
    EXPECT_EQ(global("third"), "n2");
    EXPECT_EQ(global("byId"), "n1");
    EXPECT_EQ(global("none"), "null");
    EXPECT_STREQ(Active()->GetValue("B", "x", "y"), "z");
    EXPECT_EQ(Active()->GetValue("B", "x", "w"), nullptr);
}

TEST_F(ProfileTest, LogInAtTimeZeroAnnouncesCreationThenActivation) {
    Listener listener;
    Start();
    ProfileManager::SetListener(&listener);
    // Half a second passes before the game has said that it is ready, and it must not count.
    ProfileManager::CheckReadyToLogIn(0.5f);
    EXPECT_EQ(Active()->GetTimePlayed(), 0);  // not before the game is ready
    ProfileManager::SetReadyToLogInProfiles();
    // The creation is announced because the time played is still 0; the activation follows it.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"created 0", "activated 0"}));
    // Logging in raises the time from 0 to 1, so the profile no longer looks new.
    EXPECT_EQ(Active()->GetTimePlayed(), 1);
    // A second call must announce nothing more.
    ProfileManager::SetReadyToLogInProfiles();
    EXPECT_EQ(listener.calls.size(), 2u);
}

// In developer mode, a game that left its loading screen with every screen preloaded but never said
// its profiles may log in is reminded, once.
TEST_F(ProfileTest, AGameThatForgetsToLetProfilesLogInIsRemindedOnce) {
    const char* reminder = "Add call to ProfileManager::SetReadyToLogInProfiles() before leaving Loading screen";
    Listener listener;
    Start();
    ProfileManager::SetListener(&listener);
    VQI_SetDeveloperMode(true);
    LogMark();
    // This global and the developer mode together decide whether the reminder is due, so it is
    // cleared to show the silent case first.
    AllScreensPreloaded = false;
    ProfileManager::CheckReadyToLogIn(0.1f);
    EXPECT_FALSE(LogContains(reminder));
    AllScreensPreloaded = true;
    ProfileManager::CheckReadyToLogIn(0.1f);
    // The repeated call is the point of the test: the count below must stay at 1.
    ProfileManager::CheckReadyToLogIn(0.1f);
    EXPECT_EQ(LogCount(reminder), 1);
    // Both settings are global, so they are put back for the tests that follow.
    AllScreensPreloaded = false;
    VQI_SetDeveloperMode(false);
}

TEST_F(ProfileTest, PlayTimeCarriesTheFractionOfAMillisecond) {
    Start();
    // 600 frames of 1/60 s make 10 s. A frame is 16.67 ms; if the fraction were dropped each time,
    // the total would be 600 x 16 = 9600 and fail the check below.
    for (int i = 0; i < 600; ++i) ProfileManager::CheckReadyToLogIn(1.0f / 60.0f);
    EXPECT_NEAR((double)Active()->GetTimePlayed(), 10000.0, 1.0);
    // A frame time that is not a number, or is negative, must leave the total alone; adding NaN to
    // the carried fraction would spoil every later frame.
    ProfileManager::CheckReadyToLogIn(NAN);
    ProfileManager::CheckReadyToLogIn(-1.0f);
    EXPECT_NEAR((double)Active()->GetTimePlayed(), 10000.0, 1.0);
}

TEST_F(ProfileTest, TimesAre64BitAndRoundTrip) {
    Start();
    // Above 2147483647, so a signed 32-bit value anywhere on the way would change it; the creation
    // time below is too large for one as well.
    Active()->SetTimePlayed(3000000000LL);
    Active()->SetValue("!INFO", "time_created", "value", "4102444800");  // 2100
    ProfileManager::SaveAllProfiles();
    // The save and load send both numbers through their text form in the file.
    ProfileManager::LoadAllProfiles();
    EXPECT_EQ(Active()->GetTimePlayed(), 3000000000LL);
    EXPECT_STREQ(Active()->GetValue("!INFO", "time_active", "value"), "3000000000");
    EXPECT_STREQ(Active()->GetValue("!INFO", "time_created", "value"), "4102444800");
}

TEST_F(ProfileTest, UnreadableTimesReadZeroWithAReport) {
    // An exponent, a negative number, a word, and more digits than 64 bits can hold: each reads as
    // 0, not as a clamped or partly read value.
    for (const char* time : {"1e99", "-5", "abc", "99999999999999999999999"}) {
        WriteHostFile(UserPath("profiles/0.xml"), SlotText("zero", time));
        ProfileManager::ResetForTests();
        LogMark();
        Start();
        EXPECT_EQ(Active()->GetTimePlayed(), 0) << time;
        EXPECT_TRUE(LogContains("is not a time; 0 is used.")) << time;
    }
}

TEST_F(ProfileTest, NonNumberVolumesTakeTheDefaultWithOneReport) {
    WriteHostFile(UserPath("profiles/index.xml"),
                  "<?xml version=\"1.0\"?>\n<root>\n<array id=\"!SETTINGS\">\n"
                  "<node id=\"SOUND_VOLUME\" value=\"nan\"/>\n<node id=\"MUSIC_VOLUME\" value=\"0.20\"/>\n"
                  "<node id=\"WINDOWED\" value=\"1\"/>\n</array>\n</root>\n");
    // A volume other than the default, so the 0.75 expected below cannot be a leftover.
    AudioManager::SetSoundVolume(0.1f);
    LogMark();
    Start();
    EXPECT_FLOAT_EQ(AudioManager::GetSoundVolume(), 0.75f);
    EXPECT_FLOAT_EQ(AudioManager::GetMusicVolume(), 0.2f);
    // Only the sound volume is unreadable. The valid music volume beside it is still applied and
    // adds no report.
    EXPECT_EQ(LogCount("is not a number"), 1);

    WriteHostFile(UserPath("profiles/index.xml"),
                  "<?xml version=\"1.0\"?>\n<root>\n<array id=\"!SETTINGS\">\n"
                  "<node id=\"SOUND_VOLUME\" value=\"0.5\"/>\n<node id=\"MUSIC_VOLUME\" value=\"-inf\"/>\n"
                  "</array>\n</root>\n");
    ProfileManager::ResetForTests();
    LogMark();
    Start();
    EXPECT_FLOAT_EQ(AudioManager::GetSoundVolume(), 0.5f);
    EXPECT_FLOAT_EQ(AudioManager::GetMusicVolume(), 0.75f);
    EXPECT_EQ(LogCount("is not a number"), 1);
}

// Each bad slot file is set aside under a .corrupt name, never overwritten, and its .bak loads.
TEST_F(ProfileTest, BrokenSlotFilesAreSetAsideAndTheirBackupLoads) {
    std::string good = SlotText("backup");
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string scrambled = fwtest::ReadHostFile(std::string(VQ_TEST_DATA_DIR) + "/other-key.xml");
    // A fixture that could not be read would turn this case into a second "empty" one, so the test
    // stops here.
    ASSERT_FALSE(scrambled.empty());
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"other scramble key", scrambled},
        {"not xml", "garbage"},
    };
    for (const Case& c : cases) {
        std::string dir = UserPath("profiles");
        if (system(("rm -rf '" + dir + "'/*").c_str()) != 0) FAIL();
        WriteHostFile(dir + "/0.xml", c.bytes);
        // The backup is valid in every case, so only the main file's contents vary.
        WriteHostFile(dir + "/0.xml.bak", good);
        ProfileManager::ResetForTests();
        LogMark();
        Start();
        ASSERT_NE(ProfileManager::GetProfileAtIndex(0), nullptr) << c.name;
        // "backup" is written only in the .bak, so reading it shows which file was used.
        EXPECT_STREQ(ProfileManager::GetProfileAtIndex(0)->GetValue("MARK", "m", "v"), "backup") << c.name;
        EXPECT_TRUE(LogContains("Profile file 'user://profiles/0.xml' does not load; it is kept as")) << c.name;
        int corrupt = 0;
        FILE* ls = popen(("ls -a '" + dir + "'").c_str(), "r");
        char line[512];
        while (ls && fgets(line, sizeof(line), ls)) {
            std::string entry(line);
            // The name must start this way, so a set-aside .bak, "0.xml.bak.corrupt-", is not
            // counted.
            if (entry.find("0.xml.corrupt-") == 0) {
                ++corrupt;
                // fgets leaves the newline on the line, and it is not part of the file name.
                entry.pop_back();
                // The set-aside copy must be the original, byte for byte, so that nothing of a
                // damaged file is lost.
                EXPECT_EQ(fwtest::ReadHostFile(dir + "/" + entry), c.bytes) << c.name;
            }
        }
        if (ls) pclose(ls);
        EXPECT_EQ(corrupt, 1) << c.name;
        // The next save writes the profile whole again.
        ProfileManager::SaveAllProfiles();
        EXPECT_NE(fwtest::ReadHostFile(dir + "/0.xml").find("backup"), std::string::npos) << c.name;
    }
}

// The entries of a folder whose names begin with prefix.
std::vector<std::string> EntriesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> found;
    FILE* ls = popen(("ls -a '" + dir + "'").c_str(), "r");
    char line[512];
    while (ls && fgets(line, sizeof(line), ls)) {
        std::string entry(line);
        if (!entry.empty() && entry.back() == '\n') entry.pop_back();
        if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
    }
    if (ls) pclose(ls);
    return found;
}

// A .bak that does not load is set aside as well, never written over by the saves of the fresh
// profile that takes the slot, and the fresh start is reported.
TEST_F(ProfileTest, AnUnreadableBackupIsSetAsideAndTheFreshStartReported) {
    struct Case {
        const char* name;
        const char* file;  // null: no 0.xml
        // The part of the report in brackets, which tells the two situations apart.
        const char* why;
    };
    const Case cases[] = {
        {"file and backup broken", "garbage", "neither the file nor its backup"},
        {"backup alone, broken", nullptr, "only a backup"},
    };
    // The first 70 characters end right after the line that opens the "!INFO" array, so neither
    // that array nor the root is closed.
    const std::string broken_backup = SlotText("old").substr(0, 70);
    for (const Case& c : cases) {
        std::string dir = UserPath("profiles");
        if (system(("rm -rf '" + dir + "'/*").c_str()) != 0) FAIL();
        if (c.file) WriteHostFile(dir + "/0.xml", c.file);
        WriteHostFile(dir + "/0.xml.bak", broken_backup);
        ProfileManager::ResetForTests();
        LogMark();
        Start();
        ASSERT_NE(Active(), nullptr) << c.name;
        // The marker must be absent: nothing is salvaged from the broken backup into the fresh
        // profile.
        EXPECT_EQ(Active()->GetValue("MARK", "m", "v"), nullptr) << c.name;
        EXPECT_TRUE(LogContains(std::string("Profile file 'user://profiles/0.xml' has no copy that loads (") + c.why +
                                "); it starts anew."))
            << c.name;
        EXPECT_TRUE(LogContains("Profile file 'user://profiles/0.xml.bak' does not load; it is kept as")) << c.name;
        std::vector<std::string> aside = EntriesStartingWith(dir, "0.xml.bak.corrupt-");
        ASSERT_EQ(aside.size(), 1u) << c.name;
        // The exact bytes matter here, because this may be the only remaining copy of the old
        // profile.
        EXPECT_EQ(fwtest::ReadHostFile(dir + "/" + aside[0]), broken_backup) << c.name;
        // Two saves: the second keeps the first's file as the .bak; the set-aside copy stays.
        Active()->SetValue("A", "b", "v", "one");
        ProfileManager::SaveAllProfiles();
        Active()->SetValue("A", "b", "v", "two");
        ProfileManager::SaveAllProfiles();
        EXPECT_EQ(fwtest::ReadHostFile(dir + "/" + aside[0]), broken_backup) << c.name;
        EXPECT_NE(fwtest::ReadHostFile(dir + "/0.xml.bak").find("one"), std::string::npos) << c.name;
        // This prefix matches the slot file's copy and not the backup's. One is expected where a
        // 0.xml was planted and none where only the backup was.
        EXPECT_EQ(EntriesStartingWith(dir, "0.xml.corrupt-").size(), c.file ? 1u : 0u) << c.name;
    }
}

TEST_F(ProfileTest, ACutFileWithoutBackupIsKeptAsideWhileANewSlotZeroIsWritten) {
    // 60 characters stop inside the tag that opens the first array, at "<array id".
    std::string cut = SlotText("cut").substr(0, 60);
    WriteHostFile(UserPath("profiles/0.xml"), cut);
    Start();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetValue("MARK", "m", "v"), nullptr);
    // The fresh profile now takes the name 0.xml; the cut bytes must survive under their other
    // name.
    ProfileManager::SaveAllProfiles();
    EXPECT_TRUE(HostFileExists(UserPath("profiles/0.xml")));
    FILE* ls = popen(("ls -a '" + UserPath("profiles") + "'").c_str(), "r");
    char line[512];
    std::string aside;
    while (ls && fgets(line, sizeof(line), ls)) {
        std::string entry(line);
        // The last character is the newline from ls and is dropped.
        if (entry.find("0.xml.corrupt-") == 0) aside = entry.substr(0, entry.size() - 1);
    }
    if (ls) pclose(ls);
    // Without this check an empty name would make the next line read the folder itself.
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(fwtest::ReadHostFile(UserPath("profiles/" + aside)), cut);
}

TEST_F(ProfileTest, AFolderNamedLikeASlotLeavesTheSlotFreeAndSavesReportFailure) {
    // A folder can be neither loaded as a slot nor replaced by a file, so it blocks the name for
    // both.
    mkdir(UserPath("profiles/0.xml").c_str(), 0700);
    LogMark();
    Start();
    // The blocked name does not stop the start: a profile is still made in memory.
    ASSERT_NE(Active(), nullptr);
    ProfileManager::SaveAllProfiles();
    // Nothing stood under the name as a file: no previous file is claimed kept.
    EXPECT_TRUE(
        LogContains("Profile save of 'user://profiles/0.xml' failed (EISDIR: Is a directory); there was no previous "
                    "file to keep."));
    // The failed save must leave the folder where it was, neither removed nor renamed.
    struct stat st;
    ASSERT_EQ(stat(UserPath("profiles/0.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ProfileTest, ScrambledSlotFixtureLoads) {
    // Nothing in this test turns scrambled saves on, so the loader has to recognise the form from
    // the bytes themselves.
    WriteHostFile(UserPath("profiles/1.xml"),
                  fwtest::ReadHostFile(std::string(VQ_TEST_DATA_DIR) + "/scrambled-slot.xml"));
    Start();
    ASSERT_NE(ProfileManager::GetProfileAtIndex(1), nullptr);
    EXPECT_STREQ(ProfileManager::GetProfileAtIndex(1)->GetValue("MARK", "m", "v"), "scrambled");
}

TEST_F(ProfileTest, SocialDataIsStoredAndSaved) {
    Start();
    vq_event_t event = {};
    event.type = 36;
    event.data.p[0] = (void*)"facebook";
    // The three pointers carry the service, the key and the value. The key's "USER_DATA_" prefix
    // is dropped, so the value is stored under the node "FIRST_NAME".
    event.data.p[1] = (void*)"USER_DATA_FIRST_NAME";
    event.data.p[2] = (void*)"Ada";
    EXPECT_EQ(ProfileManager::OnPlatformEvent(&event), 1);
    EXPECT_STREQ(Active()->GetValue("SOCIAL_DATA", "FIRST_NAME", "value"), "Ada");
    // The value has been set and yet the profile is clean again, as it is after a save.
    EXPECT_FALSE(Active()->IsDirty());
    // A key without that prefix is not handled, and the return value 0 says so.
    event.data.p[1] = (void*)"OTHER";
    EXPECT_EQ(ProfileManager::OnPlatformEvent(&event), 0);
}

}  // namespace
