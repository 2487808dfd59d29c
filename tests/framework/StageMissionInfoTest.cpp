// A user-made stage's mission texts and fog colour through the game's listener: the "KVORN" lines
// a save writes (escaped), what a load takes back, which stages carry them, and the fog values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../script/LuaTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "FrameworkTestSupport.h"
#include "actors/CombatServices.h"
#include "core/TextBuffer.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/MissionDetails.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

// Used as the mission index lookup: it answers 0, a valid index, for whatever path it gets, so the
// listener takes the stage for a mission. With a null lookup the same stage counts as user-made.
int EveryStageIsAMission(const char*) { return 0; }

// The list a medal field holds when nothing set it. The exact-text test spells it out again, so a
// changed default shows up there as well.
const char* const kDefaultMedals = "ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER";

// Fixture with a real 4 x 4 stage and the listener installed in the global pointer, so that saving
// or loading the stage reaches it. The mission texts and the fog colour are globals too: SetUp
// resets the texts and remembers the fog, and TearDown puts both back for the next test.
class StageMissionInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        graphics_.reset(new RecordingGraphics());
        StageObjectPools::Init();
        Stage::Construct();
        stage = Stage::Get();
        ASSERT_TRUE(stage->Init(4, 4, 60));
        g_mirefallow_listener = &listener_;
        StageMissionInfo = MissionDetails();
        for (int i = 0; i < 4; ++i) default_fog_[i] = FogColor[i];
    }
    void TearDown() override {
        // One test installs a lookup and could stop at a failed ASSERT before it takes it out
        // again.
        KvornGame::SetMissionIndexLookup(nullptr);
        // The listener is a member of the fixture, so the global pointer must be cleared before
        // the fixture goes away.
        g_mirefallow_listener = nullptr;
        for (int i = 0; i < 4; ++i) FogColor[i] = default_fog_[i];
        StageMissionInfo = MissionDetails();
        Stage::Destroy();
        graphics_.reset();
        fwtest::Finish();
    }
    // Calls the writer directly, without the rest of a stage save. When it writes nothing the
    // buffer may have no data, and the result is then an empty string.
    std::string Written() {
        TextBuffer text;
        WriteStageInfo(stage, &text);
        return std::string(text.data ? text.data : "", (size_t)text.length);
    }
    // A stage file of 4 x 4 cells with the given extra text inside <root>.
    static std::string StageText(const std::string& keyValues, const std::string& extra) {
        // keyValues become attributes of the "key_values" node, where the fog numbers are read
        // from; extra follows the closed "info" array as a sibling of it.
        return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"info\">\n <node "
               "id=\"cells_width\" value=\"4\" />\n"
               " <node id=\"cells_height\" value=\"4\" />\n <node id=\"key_values\" " +
               keyValues + " />\n</array>\n" + extra + "</root>\n";
    }
    bool Load(const std::string& text) { return stage->LoadFromXmlText(text.data(), text.size()); }

    Stage* stage = nullptr;
    std::unique_ptr<RecordingGraphics> graphics_;
    CindervaleMirefallowListener listener_;
    float default_fog_[4];
};

TEST_F(StageMissionInfoTest, ACustomStageWritesExactlyTheMissionLinesEscaped) {
    // Of the special characters only the quote and the ampersand are expected as entities: <day>
    // stays as it is inside the attribute. The fields not set here show their defaults.
    StageMissionInfo.name.Set("Yard \"night\" & <day>");
    StageMissionInfo.desc.Set("Clear it");
    std::string expected =
        "<array id=\"KVORN\">\n"
        " <node id=\"mission\"\n"
        "  name=\"Yard &quot;night&quot; &amp; <day>\"\n"
        "  desc=\"Clear it\"\n"
        "  location=\"Untitled\"\n"
        "  main_objective_name=\"Untitled\"\n"
        "  medals_0=\"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER\"\n"
        "  medals_1=\"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER\"\n"
        "  medals_2=\"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER\"\n"
        "  medals_3=\"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER\"\n"
        " />\n"
        "</array>\n"
        "\n";
    // Compares the whole text, so the order of the attributes, the indentation and the blank line
    // at the end are all part of the format.
    EXPECT_EQ(Written(), expected);
}

TEST_F(StageMissionInfoTest, TextsWithQuotesAmpersandsAndTenKilobytesReloadUnchanged) {
    // 10240 characters with one quote, one ampersand and one angle bracket among them, so a length
    // limit or a broken escape on the way out or back would change the text.
    std::string big(10 * 1024, 'x');
    big[100] = '"';
    big[200] = '&';
    big[300] = '<';
    StageMissionInfo.name.Set("A \"quoted\" & <tagged> \\ name");
    StageMissionInfo.location.Set(big.c_str());
    StageMissionInfo.medals_2.Set("SWIFT=5");
    TextBuffer* saved = stage->WriteXmlToMemory();
    ASSERT_NE(saved, nullptr);
    std::string text(saved->data, (size_t)saved->length);
    // The caller owns the buffer WriteXmlToMemory returns, so the text is copied out before the
    // delete.
    delete saved;
    ASSERT_NE(text.find("<array id=\"KVORN\">"), std::string::npos);
    // Clears the texts first; otherwise the checks below would pass on the values set above even
    // if the load read nothing.
    StageMissionInfo = MissionDetails();
    ASSERT_TRUE(Load(text));
    EXPECT_STREQ(StageMissionInfo.name.Get(), "A \"quoted\" & <tagged> \\ name");
    EXPECT_EQ(std::string(StageMissionInfo.location.Get()), big);
    EXPECT_STREQ(StageMissionInfo.medals_2.Get(), "SWIFT=5");
    EXPECT_STREQ(StageMissionInfo.desc.Get(), "Untitled");
}

TEST_F(StageMissionInfoTest, AMissionStageWritesNoneAndIgnoresOne) {
    KvornGame::SetMissionIndexLookup(EveryStageIsAMission);
    stage->file_name.Set("stages/mission-1.xml");
    // The lookup is asked about a stage path, so the stage gets a file name before anything is
    // written.
    EXPECT_EQ(Written(), "");
    luatest::WriteMemFile("mem://stages/mission-1.xml",
                          StageText("", "<array id=\"KVORN\">\n <node id=\"mission\" name=\"Hijack\" />\n</array>\n"));
    StageMissionInfo.name.Set("Kept");
    ASSERT_TRUE(stage->Load("mem://stages/mission-1.xml"));
    EXPECT_STREQ(StageMissionInfo.name.Get(), "Kept");
    // The same file as a custom stage is read.
    KvornGame::SetMissionIndexLookup(nullptr);
    // Nothing but the lookup differs from the load before, which shows that "Kept" survived
    // because of the mission check and not because the file was unreadable.
    ASSERT_TRUE(stage->Load("mem://stages/mission-1.xml"));
    EXPECT_STREQ(StageMissionInfo.name.Get(), "Hijack");
}

TEST_F(StageMissionInfoTest, WhatALoadTakesBack) {
    // extra goes into the stage file; the other three are the values expected after the load. A
    // "mission" node replaces the whole set: with only desc and medals_3 given, the name becomes
    // "Untitled" and does not stay "Kept".
    struct Row {
        const char* extra;
        const char* name;
        const char* desc;
        const char* medal3;
    } rows[] = {
        // No "mission" node, no array, a broken array: unchanged.
        {"<array id=\"KVORN\">\n <node id=\"other\" name=\"X\" />\n</array>\n", "Kept", "KeptDesc", "M"},
        {"", "Kept", "KeptDesc", "M"},
        {"<array id=\"KVORN\">\n</array>\n", "Kept", "KeptDesc", "M"},
        // Only a name: the other seven back to their defaults.
        {"<array id=\"KVORN\">\n <node id=\"mission\" name=\"Only\" />\n</array>\n", "Only", "Untitled",
         kDefaultMedals},
        {"<array id=\"KVORN\">\n <node id=\"mission\" desc=\"D\" medals_3=\"LOOTER\" />\n</array>\n", "Untitled", "D",
         "LOOTER"},
    };
    for (const Row& r : rows) {
        // Set anew for each row, so that no row sees what the one before it loaded.
        StageMissionInfo.name.Set("Kept");
        StageMissionInfo.desc.Set("KeptDesc");
        StageMissionInfo.medals_3.Set("M");
        ASSERT_TRUE(Load(StageText("", r.extra))) << r.extra;
        EXPECT_STREQ(StageMissionInfo.name.Get(), r.name) << r.extra;
        EXPECT_STREQ(StageMissionInfo.desc.Get(), r.desc) << r.extra;
        EXPECT_STREQ(StageMissionInfo.medals_3.Get(), r.medal3) << r.extra;
    }
}

TEST_F(StageMissionInfoTest, FogNeedsAllThreeFiniteValues) {
    // The rows depend on their order, because a refused fog leaves the colour of the row before.
    // The first sets 0.1, 0.2, 0.25 and the next four must still show it; 1e99 is among them since
    // it is beyond the range of a float. Then -2, 0, 3 is taken without clamping, and the last
    // row, with no values, keeps that.
    struct Row {
        const char* values;
        float r, g, b;
    } rows[] = {
        {"key_FLOAT_fog_r=\"0.1\" key_FLOAT_fog_g=\"0.2\" key_FLOAT_fog_b=\"0.25\"", 0.1f, 0.2f, 0.25f},
        {"key_FLOAT_fog_r=\"0.5\" key_FLOAT_fog_g=\"0.5\"", 0.1f, 0.2f, 0.25f},
        {"key_FLOAT_fog_r=\"nan\" key_FLOAT_fog_g=\"0.5\" key_FLOAT_fog_b=\"0.5\"", 0.1f, 0.2f, 0.25f},
        {"key_FLOAT_fog_r=\"inf\" key_FLOAT_fog_g=\"0.5\" key_FLOAT_fog_b=\"0.5\"", 0.1f, 0.2f, 0.25f},
        {"key_FLOAT_fog_r=\"1e99\" key_FLOAT_fog_g=\"0.5\" key_FLOAT_fog_b=\"0.5\"", 0.1f, 0.2f, 0.25f},
        {"key_FLOAT_fog_r=\"-2\" key_FLOAT_fog_g=\"0\" key_FLOAT_fog_b=\"3\"", -2.0f, 0.0f, 3.0f},
        {"", -2.0f, 0.0f, 3.0f},
    };
    // The colour before any load, so the first row is seen to change it.
    EXPECT_FLOAT_EQ(FogColor[0], 0.05f);
    EXPECT_FLOAT_EQ(FogColor[1], 0.18f);
    EXPECT_FLOAT_EQ(FogColor[2], 0.20f);
    EXPECT_FLOAT_EQ(FogColor[3], 1.0f);
    for (const Row& r : rows) {
        FogColor[3] = 0.5f;
        ASSERT_TRUE(Load(StageText(r.values, ""))) << r.values;
        EXPECT_FLOAT_EQ(FogColor[0], r.r) << r.values;
        EXPECT_FLOAT_EQ(FogColor[1], r.g) << r.values;
        EXPECT_FLOAT_EQ(FogColor[2], r.b) << r.values;
        EXPECT_TRUE(std::isfinite(FogColor[0]) && std::isfinite(FogColor[1]) && std::isfinite(FogColor[2]));
    }
}

}  // namespace
