/*
 * Checks the game's settings table: what its typed getters answer for usable, odd and missing
 * values, what they log, and how a base file and an override file combine. The fixture gives each
 * test a reset table and an in-memory folder with neither file in it. A test writes its XML there,
 * calls Load or Reload, and then reads. The order matters, because file contents reach the getters
 * through those two calls; a read before them reports an error and returns the caller's default.
 */
#include <gtest/gtest.h>

#include <string>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/GameSettings.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// Wraps the nodes in the array id that Load looks for. With another id, such as OTHER in a later
// test, the table stays unloaded.
std::string SettingsFile(const std::string& nodes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"MISC_SETTINGS\">\n" + nodes +
           "</array>\n</root>\n";
}

class GameSettingsTest : public ::testing::Test {
protected:
    // Both files are deleted because one left by an earlier test would be picked up by the next
    // Load, and a stale override would quietly change base values.
    void SetUp() override {
        fwtest::StartFresh();
        GameSettings::ResetForTests();
        GameSettings::SetFolder("mem://gs");
        VQ_FileSystem_DeleteFile("mem://gs/game_settings.xml");
        VQ_FileSystem_DeleteFile("mem://gs/game_settings_override.xml");
    }
    void TearDown() override {
        GameSettings::ResetForTests();
        fwtest::Finish();
    }
    void Base(const std::string& nodes) { luatest::WriteMemFile("mem://gs/game_settings.xml", SettingsFile(nodes)); }
    // A test that skips this loads with no override file at all, since SetUp deleted it.
    void Override(const std::string& nodes) {
        luatest::WriteMemFile("mem://gs/game_settings_override.xml", SettingsFile(nodes));
    }
};

TEST_F(GameSettingsTest, ReadsBeforeLoadAreReportedAndAnswerTheDefault) {
    LogMark();
    EXPECT_EQ(GameSettings::GetInt("A", 7), 7);
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("A", 2.5f), 2.5f);
    EXPECT_TRUE(GameSettings::GetBool("A", true));
    // Three reads of one key give three reports, so this message has no once-per-key limit, unlike
    // the one for unreadable numbers.
    EXPECT_EQ(LogCount("game settings should not be read before init!"), 3);
}

TEST_F(GameSettingsTest, GettersTable) {
    Base(
        "<node id=\"yes\" value=\"yes\"/><node id=\"false\" value=\"false\"/><node id=\"TRUE\" value=\"TRUE\"/>"
        "<node id=\"true\" value=\"true\"/><node id=\"one\" value=\"1\"/><node id=\"zero2\" value=\"02\"/>"
        "<node id=\"fx\" value=\"fx\"/><node id=\"empty\" value=\"\"/><node id=\"big\" value=\"99999999999\"/>"
        "<node id=\"small\" value=\"-99999999999\"/><node id=\"half\" value=\"2.5\"/>"
        "<node id=\"nan\" value=\"nan\"/><node id=\"huge\" value=\"1e99\"/><node id=\"inf\" value=\"-inf\"/>"
        "<node id=\"word\" value=\"12abc\"/><node id=\"num\" value=\" 1.25 \"/><node id=\"novalue\"/>");
    GameSettings::Load();
    struct BoolCase {
        const char* key;
        bool fallback;
        bool expected;
    };
    // Except for "missing", each fallback is the opposite of the expected answer, so a getter that
    // merely returned the fallback would fail. "TRUE", "true" and "1" count as true; other text
    // that is present, even "yes" or an empty value, is false and does not fall back.
    const BoolCase bools[] = {{"yes", true, false},     {"false", true, false}, {"TRUE", false, true},
                              {"true", false, true},    {"one", false, true},   {"zero2", true, false},
                              {"fx", true, false},      {"empty", true, false}, {"missing", true, true},
                              {"missing", false, false}};
    for (const BoolCase& c : bools) EXPECT_EQ(GameSettings::GetBool(c.key, c.fallback), c.expected) << c.key;
    struct IntCase {
        const char* key;
        int expected;
    };
    // Out-of-range numbers saturate: 99999999999 becomes 2147483647. 2.5 is cut to 2, and "12abc"
    // is refused whole instead of being read as 12. The minimum is written as a subtraction
    // because 2147483648 does not fit in an int.
    const IntCase ints[] = {{"big", 2147483647}, {"small", -2147483647 - 1},
                            {"half", 2},         {"one", 1},
                            {"nan", -5},         {"huge", 2147483647},
                            {"word", -5},        {"empty", -5},
                            {"missing", -5},     {"novalue", -5}};
    for (const IntCase& c : ints) EXPECT_EQ(GameSettings::GetInt(c.key, -5), c.expected) << c.key;
    struct FloatCase {
        const char* key;
        float expected;
    };
    // Unlike GetInt, GetFloat does not saturate: 1e99 gives the fallback, as do nan and -inf.
    // Spaces around a number are accepted, so " 1.25 " reads as 1.25.
    const FloatCase floats[] = {{"half", 2.5f}, {"num", 1.25f},  {"nan", -1.0f},     {"huge", -1.0f},
                                {"inf", -1.0f}, {"word", -1.0f}, {"missing", -1.0f}, {"empty", -1.0f}};
    for (const FloatCase& c : floats) EXPECT_FLOAT_EQ(GameSettings::GetFloat(c.key, -1.0f), c.expected) << c.key;
}

TEST_F(GameSettingsTest, UnreadableNumbersAreReportedOncePerKeyAndMissingKeysNotAtAll) {
    Base("<node id=\"nan\" value=\"nan\"/>");
    GameSettings::Load();
    LogMark();
    for (int i = 0; i < 5; ++i) GameSettings::GetFloat("nan", 1.0f);
    GameSettings::GetFloat("missing", 1.0f);
    EXPECT_EQ(LogCount("Game setting 'nan' is not a usable number"), 1);
    // One line in total also proves that reading the missing key logged nothing.
    EXPECT_EQ(luatest::LogSince().size(), 1u);
}

TEST_F(GameSettingsTest, OverrideOfANewKeyWarnsAndIsReadable) {
    Base("<node id=\"A\" value=\"1\"/>");
    Override("<node id=\"A\" value=\"3\"/><node id=\"K\" value=\"42\"/>");
    // The mark comes before Load because the override warning is written while the files are read,
    // not when a getter runs.
    LogMark();
    GameSettings::Load();
    EXPECT_TRUE(LogContains("Warning, trying to override non-existing key value: K"));
    EXPECT_FALSE(LogContains("non-existing key value: A"));
    // The override's 3 replaces the base's 1 without a warning; K draws a warning but is stored
    // all the same.
    EXPECT_EQ(GameSettings::GetInt("A", 0), 3);
    EXPECT_EQ(GameSettings::GetInt("K", 0), 42);
}

TEST_F(GameSettingsTest, ReloadForgetsValuesAndReadsTheFilesAgain) {
    Base("<node id=\"A\" value=\"1\"/><node id=\"B\" value=\"2\"/>");
    GameSettings::Load();
    EXPECT_EQ(GameSettings::GetInt("B", 0), 2);
    Base("<node id=\"A\" value=\"5\"/>");
    GameSettings::Reload();
    EXPECT_EQ(GameSettings::GetInt("A", 0), 5);
    // B is gone from the rewritten file, so getting the fallback -1 instead of the old 2 shows
    // that Reload empties the table before filling it.
    EXPECT_EQ(GameSettings::GetInt("B", -1), -1);
}

TEST_F(GameSettingsTest, FilesWithoutTheArrayLeaveTheTableUnloaded) {
    luatest::WriteMemFile("mem://gs/game_settings.xml",
                          "<root><array id=\"OTHER\"><node id=\"A\" value=\"1\"/></array></root>");
    // The file is well-formed XML, but without the expected array the getters still behave as if
    // Load had not run.
    GameSettings::Load();
    LogMark();
    EXPECT_EQ(GameSettings::GetInt("A", 9), 9);
    EXPECT_TRUE(LogContains("game settings should not be read before init!"));
    luatest::WriteMemFile("mem://gs/game_settings.xml", "not xml at all <<<");
    GameSettings::Reload();
    EXPECT_EQ(GameSettings::GetInt("A", 9), 9);
}

TEST_F(GameSettingsTest, AMegabyteValueIsReadOrRefusedWithoutHarm) {
    // The value is 1048576 digits long, far beyond the range of an int.
    Base("<node id=\"big\" value=\"" + std::string(1 << 20, '7') + "\"/><node id=\"A\" value=\"1\"/>");
    GameSettings::Load();
    // Either the reader refuses the file (defaults) or the number saturates.
    int big = GameSettings::GetInt("big", -1);
    EXPECT_TRUE(big == -1 || big == 2147483647) << big;
}

TEST_F(GameSettingsTest, TheShippedFileHoldsTheGameTuning) {
    // The real file is read from the host and copied into the in-memory folder, so the test goes
    // through the same Load path as the others.
    std::string shipped = fwtest::ReadHostFile(VQ_TEST_DATA_BASE "/game_settings.xml");
    ASSERT_FALSE(shipped.empty());
    luatest::WriteMemFile("mem://gs/game_settings.xml", shipped);
    GameSettings::Load();
    // The fallback 0 differs from each expected value here, so a key missing from the shipped file
    // fails the test.
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("EXPLOSIVE_BULLET_DAMAGE_MULTIPLIER", 0), 1.5f);
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("SOUND_FADE_EXPONENT", 0), 2.0f);
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("SOUND_VOLUME_EXPLOSION", 0), 1.0f);
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("SOUND_VOLUME_GUNSHOT", 0), 0.5f);
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("SOUND_VOLUME_WEAPON_RELOAD", 0), 0.05f);
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("SOUND_VOLUME_WALL_BREAKING", 0), 0.8f);
    EXPECT_FLOAT_EQ(GameSettings::GetFloat("ABILITY_UPGRADE_POWER_SCALE", 0), 3.0f);
}

TEST_F(GameSettingsTest, NobodyOwnsAnotherGame) { EXPECT_FALSE(GameSettings::OwnsOtherGame("Anything")); }

}  // namespace
