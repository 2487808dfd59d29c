// Stage files: layout of the written text, the reader's rules, round trips and bad input.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "StageTestSupport.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/BlendMode.h"
#include "stage/GroundTile.h"
#include "stage/StageFile.h"

namespace {

// A host folder behind "user://" for the tests that go through files.
class StageFileFixture : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/vq-stage-file-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::filesystem::create_directories(dir_ + "/.res");
        VQFileSystem::Initialize((dir_ + "/.res").c_str());
        vq_folder_roots_t roots;
        roots.res.Set((dir_ + "/.res").c_str());
        roots.user.Set(dir_.c_str());
        roots.cache.Set((dir_ + "/.cache").c_str());
        roots.logs.Set((dir_ + "/.logs").c_str());
        VQFileSystem::InitializeUserPaths(&roots);
        // The tile names the texts below use, without their sheets.
        for (const char* tile : {"ground-asphalt", "grass"}) GroundTileType::Add(tile, nullptr, nullptr);
    }
    // The base fixture, which holds the stage, goes before the tile types that its cells may point
    // to.
    void TearDown() override {
        StageFixture::TearDown();
        GroundTileType::FreeAll();
        VQFileSystem::Shutdown();
        // Entries of a read-only folder cannot be removed by an ordinary user, so the mode is
        // restored in case a test stopped before doing so. Without such a folder the call fails
        // and changes nothing.
        chmod((dir_ + "/ro").c_str(), 0755);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void WriteNative(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next line loads it. Binary mode keeps the bytes as given.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string ReadNative(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The caller owns the buffer WriteXmlToMemory returns; the text is copied out by its length
    // before the buffer is freed.
    std::string Build() {
        std::unique_ptr<TextBuffer> text(stage->WriteXmlToMemory());
        return std::string(text->data, text->length);
    }
    bool LoadText(const std::string& text) { return stage->LoadFromXmlText(text.data(), text.size()); }
    std::string dir_;
};

// Puts the given nodes inside the "info" array, and further arrays after it as its siblings under
// the root.
std::string Info(const std::string& inside, const std::string& arrays = "") {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n" + inside + "</array>\n" + arrays + "</root>\n";
}

// An info array with the grid size in cells, which lets a test give sizes the reader should
// refuse.
std::string Sized(int w, int h, const std::string& arrays = "") {
    return Info(" <node id=\"cells_width\" value=\"" + std::to_string(w) +
                    "\" />\n <node id=\"cells_height\" value=\"" + std::to_string(h) + "\" />\n",
                arrays);
}

TEST_F(StageFileFixture, ATwoByTwoStageWithAMarkerAndALightSavesToTheGoldenText) {
    ASSERT_TRUE(stage->Init(2, 2, 60));
    StageMarker* marker = stage->CreateMarker(30, 90, 0, 160);
    marker->id = "entry_point";
    float colour[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    StageLight* light = stage->CreateLight(StageLight::kPoint, colour, 60, 60, -100);
    light->radius = 300;
    // The comparison is byte for byte, so a change in attribute order, number format or whitespace
    // fails here as well.
    EXPECT_EQ(Build(), ReadStageFixture("golden-2x2.xml"));
}

// Texts that once changed from one save to the next (a "-0.0" among them): whatever loads is
// written, loaded and written again to the same text.
TEST_F(StageFileFixture, FoundTextsWriteTheSameTextTwice) {
    for (const char* name : {"roundtrip-negative-zero.xml"}) {
        std::string found = ReadStageFixture(name);
        ASSERT_FALSE(found.empty()) << name;
        ASSERT_TRUE(LoadText(found)) << name;
        // The found text itself may differ from what the writer produces; the first written text
        // is the one that the second must equal.
        std::string first = Build();
        ASSERT_TRUE(LoadText(first)) << name;
        std::string second = Build();
        EXPECT_EQ(second, first) << name;
    }
}

TEST_F(StageFileFixture, TheSampleStageWritesTheSameTextTwice) {
    std::string sample = ReadStageFixture("roundtrip.xml");
    ASSERT_FALSE(sample.empty());
    // Capturing starts before the first load, so messages from both loads and both writes are
    // looked through.
    LogCapture log;
    ASSERT_TRUE(LoadText(sample));
    std::string first = Build();
    ASSERT_TRUE(LoadText(first));
    std::string second = Build();
    EXPECT_EQ(first, second);
    // Only the notes of subsystems still to come may appear.
    for (const std::string& line : log.Lines()) {
        if (line.find("not available yet") != std::string::npos) continue;
        // The fixture's surface names a script this test's file system does not hold.
        if (line.find("File 'puddle.nut' not found") != std::string::npos) continue;
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
    // Counted after the second load, so an object lost on the way, or one left over from the first
    // load and doubled, changes a number.
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER), 4);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SOUND_SOURCE), 2);
    EXPECT_EQ(stage->lights.Count(), 3);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_PARTICLE_EMITTER), 1);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE), 1);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_GROUND_DECAL), 2);
}

TEST_F(StageFileFixture, TheSampleStageKeepsEveryKindsAttributes) {
    std::string sample = ReadStageFixture("roundtrip.xml");
    ASSERT_TRUE(LoadText(sample));
    std::string written = Build();
    // The fixture is laid out as the writer lays it out, apart from the info node's program lines.
    size_t from = sample.find("<array id=\"markers\">");
    ASSERT_NE(from, std::string::npos);
    // Compares from the markers to the end of the text, which also fixes the order of the arrays
    // that follow them.
    EXPECT_EQ(written.substr(written.find("<array id=\"markers\">")), sample.substr(from));
    auto* path = stage->GetMarkerById("mission_start_camera")->key_values->FindPath("route");
    ASSERT_NE(path, nullptr);
    // The object was read from the sample itself, so this checks the reader apart from the writer.
    EXPECT_EQ(path->points.Count(), 3);
}

TEST_F(StageFileFixture, TextsWithMarkupCharactersSurviveARoundTrip) {
    // The last text looks escaped already. If the writer left its ampersand alone, it would come
    // back as a quotation mark.
    const char* texts[] = {"say \"hi\"", "a & b", "x < y", "back\\slash", "two\nlines", "&quot;as is"};
    for (const char* text : texts) {
        ASSERT_TRUE(stage->Init(2, 2, 60));
        StageMarker* marker = stage->CreateMarker(10, 10, 0, 100);
        // The same text goes through three places: a marker's id, its value and the stage's name
        // in the info array.
        marker->id = text;
        marker->value = text;
        stage->name = text;
        std::string written = Build();
        ASSERT_TRUE(LoadText(written)) << written;
        StageMarker* read = static_cast<StageMarker*>(stage->GetObjectOfKind(STAGE_OBJECT_MARKER, 0));
        ASSERT_NE(read, nullptr) << written;
        EXPECT_STREQ(read->id.Get(), text);
        EXPECT_STREQ(read->value.Get(), text);
        EXPECT_STREQ(stage->name.Get(), text);
    }
}

TEST_F(StageFileFixture, AnEmptyIdWritesNoIdAttribute) {
    ASSERT_TRUE(stage->Init(2, 2, 60));
    stage->CreateMarker(10, 10, 0, 100);
    // Leaving the attribute out differs from writing it empty, and the latter must not occur.
    EXPECT_EQ(Build().find("<node id=\"\""), std::string::npos);
}

TEST_F(StageFileFixture, LevelNamesAreCheckedByTheirExtension) {
    const struct {
        const char* path;
        bool rejected;
    } cases[] = {{"STAGE.XML", true}, {".xml", true}, {"a.xml", false}, {"stage.txt", true}, {"", true}};
    // The check is case-sensitive, and ".xml" with no name before it is refused. "a.xml" passes
    // the check although there is no such file, so the test looks at the message and not at what
    // Load returns.
    for (const auto& c : cases) {
        LogCapture log;
        stage->Load(c.path);
        std::string message =
            std::string("Unknown level extension '") + c.path + "'. Supported extensions are xml and nut.";
        EXPECT_EQ(log.Has(message), c.rejected) << c.path << "\n" << log.All();
    }
    LogCapture log;
    EXPECT_FALSE(stage->Load(nullptr));
    EXPECT_TRUE(log.Has("Unknown level extension ''"));
}

TEST_F(StageFileFixture, AMissingFileGivesAnEightByEightStage) {
    LogCapture log;
    EXPECT_FALSE(stage->Load("user://x.xml"));
    EXPECT_TRUE(log.Has("StageDefinition::Load - file 'user://x.xml' not found.")) << log.All();
    // A failed load still leaves a usable grid, so callers that go on after false do not meet a
    // stage without cells.
    EXPECT_EQ(stage->width, 8);
    EXPECT_EQ(stage->height, 8);
    EXPECT_EQ(stage->cell_size, 60);
}

TEST_F(StageFileFixture, AMissingScriptStageIsReportedAndLeavesAnEightByEightStage) {
    LogCapture log;
    EXPECT_FALSE(stage->Load("user://level.nut"));
    // The message comes from the script manager: a name ending in nut is run as a script and not
    // parsed as a stage file.
    EXPECT_TRUE(log.Has("SquirrelManager::ExecFile: File 'user://level.nut' not found.")) << log.All();
    EXPECT_EQ(stage->width, 8);
}

TEST_F(StageFileFixture, AFileThatCannotBeReadWholeIsRefusedWithItsReason) {
    std::string markers;
    // One marker more than the 512 that fit.
    for (int i = 0; i < 513; ++i) markers += " <node x=\"1\" y=\"1\" />\n";
    // This text is complete and loads at the end of the test, so its first half is refused for
    // being cut and for no other fault.
    const std::string whole = Sized(4, 4, "<array id=\"markers\">\n <node x=\"1\" y=\"1\" />\n</array>\n");
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {Sized(0, 4), "cells_width=0 is outside 1..1024"},
        {Sized(4, 1025), "cells_height=1025 is outside 1..1024"},
        {Sized(-3, 4), "cells_width=-3 is outside 1..1024"},
        {Sized(2000000000, 4), "cells_width=2000000000 is outside 1..1024"},
        {"<?xml version=\"1.0\"?>\n<root>\n<array id=\"markers\">\n <node x=\"1\" />\n</array>\n</root>\n",
         "it has no \"info\" array"},
        {whole.substr(0, whole.size() / 2), "it does not parse (cut short, or not a stage file)"},
        {Sized(4, 4, "<array id=\"markers\">\n" + markers + "</array>\n"), "it holds 513 markers; at most 512 fit"},
    };
    // Each text goes through both ways in: CheckFile must give the bare reason, and Load must log
    // the same reason inside its own message.
    for (const auto& row : cases) {
        WriteNative("bad.xml", row.text);
        std::string reason;
        EXPECT_FALSE(StageDefinition::CheckFile("user://bad.xml", &reason)) << row.reason;
        EXPECT_EQ(reason, row.reason);
        LogCapture log;
        EXPECT_FALSE(stage->Load("user://bad.xml")) << row.reason;
        EXPECT_TRUE(log.Has(
            (std::string("StageDefinition::Load - 'user://bad.xml' is not loaded: ") + row.reason + ".").c_str()))
            << log.All();
        EXPECT_EQ(stage->width, 8);
        // Nothing read before the refusal may stay behind. The text with 513 markers would
        // otherwise leave objects in the stage.
        EXPECT_EQ(stage->GetNumberOfStageObjects(), 0) << row.reason;
    }
    std::string reason = "x";
    EXPECT_FALSE(StageDefinition::CheckFile("user://missing.xml", &reason));
    EXPECT_EQ(reason, "the file is not found");
    WriteNative("good.xml", whole);
    // The reason still holds the text of the failed check above, so this also shows that success
    // empties it.
    EXPECT_TRUE(StageDefinition::CheckFile("user://good.xml", &reason));
    EXPECT_EQ(reason, "");
}

TEST_F(StageFileFixture, SizesDefaultToSixteenAndTheFileIsReadAgainEachTime) {
    // No size is given here, so both sides take the default of 16.
    WriteNative("plain.xml", Info(" <node id=\"name\" value=\"first\" />\n"));
    ASSERT_TRUE(stage->Load("user://plain.xml"));
    EXPECT_EQ(stage->width, 16);
    EXPECT_EQ(stage->height, 16);
    EXPECT_STREQ(stage->name.Get(), "first");
    EXPECT_STREQ(stage->file_name.Get(), "user://plain.xml");
    // The same path with new contents: a parsed copy kept from the first load would still give
    // "first".
    WriteNative("plain.xml", Info(" <node id=\"name\" value=\"second\" />\n"));
    ASSERT_TRUE(stage->Load("user://plain.xml"));
    EXPECT_STREQ(stage->name.Get(), "second");
}

TEST_F(StageFileFixture, SavingWritesTheFileAndKeepsTheOldOneOnFailure) {
    ASSERT_TRUE(stage->Init(2, 2, 60));
    stage->name = "saved";
    LogCapture log;
    ASSERT_TRUE(stage->Save("user://saved.xml"));
    EXPECT_TRUE(log.Has("Saving stage to 'user://saved.xml'..."));
    // The file must hold the same bytes as the text built in memory.
    EXPECT_EQ(ReadNative("saved.xml"), Build());

    std::filesystem::create_directories(dir_ + "/ro");
    WriteNative("ro/level.xml", "old contents");
    // Without write permission nothing can be created in or renamed into this folder, so the save
    // has to fail with the old file untouched.
    chmod((dir_ + "/ro").c_str(), 0555);
    // Root passes every permission check: this thread takes an ordinary user's file-system
    // identity for the save, which drops those rights for it alone.
    const bool root = geteuid() == 0;
    if (root) setfsuid(65534);
    EXPECT_FALSE(stage->Save("user://ro/level.xml"));
    // The identity is put back before the file is read and the mode is changed, both of which need
    // the earlier rights.
    if (root) setfsuid(0);
    EXPECT_EQ(ReadNative("ro/level.xml"), "old contents");
    chmod((dir_ + "/ro").c_str(), 0755);
    // A missing folder is a failure for Save, not something for it to create.
    EXPECT_FALSE(stage->Save("user://no/such/folder/level.xml"));
}

// The reader takes a tag of at most 32,767 characters: a save holding a longer one fails and keeps
// the old file, and the longest that is written reads back whole.
TEST_F(StageFileFixture, AValueLongerThanTheReaderTakesFailsTheSaveAndKeepsTheOldFile) {
    struct Case {
        size_t length;
        bool saves;
    };
    // A value of 32600 leaves 167 characters for the escape, the other attributes and the markup.
    // A value of 32767 uses up the limit by itself, so its tag is too long.
    const Case cases[] = {{100, true}, {32600, true}, {32767, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(stage->Init(2, 2, 60));
        StageMarker* marker = stage->CreateMarker(30, 30, 0, 16);
        marker->id = "long";
        std::string value(c.length, 'v');
        value[0] = '"';  // escaped as two characters
        marker->value = value.c_str();
        // An existing file is put in place first. A refused save must leave it, while a successful
        // one replaces it, as the load below shows.
        WriteNative("long.xml", "old contents");
        LogCapture log;
        EXPECT_EQ(stage->Save("user://long.xml"), c.saves) << log.All();
        if (!c.saves) {
            EXPECT_EQ(ReadNative("long.xml"), "old contents");
            EXPECT_TRUE(log.Has("Stage::Save - 'user://long.xml' not saved: the tag on line")) << log.All();
            EXPECT_TRUE(log.Has("more than the 32767 a stage file may hold")) << log.All();
            continue;
        }
        ASSERT_TRUE(stage->Load("user://long.xml")) << log.All();
        auto* read = static_cast<StageMarker*>(stage->GetMarkerById("long"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::string(read->value.Get()), value);
    }
}

TEST_F(StageFileFixture, TheReaderAppliesItsRules) {
    // One text for many rules: a colour above 1, an unknown play type, attributes that are not
    // taken over, and a decal with neither a picture nor a text.
    std::string arrays =
        "<array id=\"lights\">\n <node type=\"POINT\" x=\"10\" y=\"10\" z=\"0\" color_r=\"2.0\" color_g=\"0.5\" />\n"
        "</array>\n<array id=\"markers\">\n <node id=\"m\" x=\"100\" y=\"100\" radius=\"50\" scale=\"2\" angle=\"90\" "
        "/>\n"
        "</array>\n<array id=\"sound_sources\">\n <node x=\"5\" y=\"6\" z=\"30\" play_type=\"LOUD\" />\n</array>\n"
        "<array id=\"ground_decals\">\n <node x=\"1\" y=\"2\" bm=\"decal\" blend_mode=\"NULL\" />\n"
        " <node x=\"1\" y=\"2\" />\n <node x=\"1\" y=\"2\" fnt=\"font\" text=\"hello\" blend_mode=\"ADDITIVE\" />\n"
        "</array>\n";
    LogCapture log;
    ASSERT_TRUE(LoadText(Sized(4, 4, arrays)));
    ASSERT_EQ(stage->lights.Count(), 1);
    // The 2.0 in the text is held at 1. The light names no radius, so 256 below is the default.
    EXPECT_FLOAT_EQ(stage->lights[0]->colour[0], 1.0f);
    EXPECT_FLOAT_EQ(stage->lights[0]->colour[1], 0.5f);
    EXPECT_FLOAT_EQ(stage->lights[0]->radius, 256.0f);
    StageMarker* marker = static_cast<StageMarker*>(stage->GetMarkerById("m"));
    ASSERT_NE(marker, nullptr);
    // The text says scale 2, yet the marker keeps 1. The angle of 90 is in degrees and becomes pi
    // / 2 about z.
    EXPECT_FLOAT_EQ(marker->transform.node.scale, 1.0f);
    EXPECT_NEAR(marker->transform.node.rotation[2], 1.5707963f, 1e-5);
    EXPECT_FLOAT_EQ(marker->radius, 50.0f);
    StageSoundSource* source = static_cast<StageSoundSource*>(stage->GetObjectOfKind(STAGE_OBJECT_SOUND_SOURCE, 0));
    // The z of 30 in the text does not reach a sound source.
    EXPECT_FLOAT_EQ(source->transform.node.position[2], 0.0f);
    EXPECT_EQ(source->play_type, 0);
    EXPECT_TRUE(log.Has("Unknown play type 'LOUD', using POSITIONAL_SOUND instead."));
    // Three nodes were given. The middle one has neither bm nor text and is dropped, which makes
    // the text decal index 1.
    ASSERT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_GROUND_DECAL), 2);
    auto* decal = static_cast<StageGroundDecal*>(stage->GetObjectOfKind(STAGE_OBJECT_GROUND_DECAL, 0));
    // On reading, "NULL" is reported as unknown and becomes NORMAL, although the message lists it
    // among the names.
    EXPECT_EQ(decal->blend_mode, VQ_BLEND_NORMAL);
    EXPECT_TRUE(
        log.Has("VQ_BlendModeFromString: unknown blend mode 'NULL'. Blend modes: "
                "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD"));
    auto* text = static_cast<StageGroundDecal*>(stage->GetObjectOfKind(STAGE_OBJECT_GROUND_DECAL, 1));
    EXPECT_EQ(text->blend_mode, VQ_BLEND_ADDITIVE);
    EXPECT_STREQ(text->text.Get(), "hello");

    // A NULL blend mode is written as such.
    decal->blend_mode = VQ_BLEND_NULL;
    EXPECT_NE(Build().find("blend_mode=\"NULL\""), std::string::npos);
}

TEST_F(StageFileFixture, BadNumbersTakeTheirDefaults) {
    std::string arrays =
        "<array id=\"markers\">\n <node id=\"nan\" x=\"nan\" y=\"inf\" radius=\"-inf\" />\n"
        " <node id=\"huge\" x=\"1e300\" y=\"12abc\" radius=\"1e15\" />\n</array>\n"
        "<array id=\"cells\">\n <node x=\"-1\" y=\"0\" bm=\"grass\" />\n <node y=\"1\" bm=\"grass\" />\n"
        " <node x=\"1\" y=\"1\" bm=\"grass\" a=\"nan\" />\n <node x=\"99999999999\" y=\"0\" bm=\"grass\" "
        "/>\n</array>\n";
    ASSERT_TRUE(LoadText(Sized(4, 4, arrays)));
    StageMarker* nan = static_cast<StageMarker*>(stage->GetMarkerById("nan"));
    ASSERT_NE(nan, nullptr);
    // The marker's default position is 200 on both axes. "nan" and "inf" count as no value at all,
    // and so does 1e300 below, which is beyond the range of a float.
    EXPECT_FLOAT_EQ(nan->transform.node.position[0], 200.0f);
    EXPECT_FLOAT_EQ(nan->transform.node.position[1], 200.0f);
    EXPECT_FLOAT_EQ(nan->radius, 160.0f);
    StageMarker* huge = static_cast<StageMarker*>(stage->GetMarkerById("huge"));
    EXPECT_FLOAT_EQ(huge->transform.node.position[0], 200.0f);
    // "12abc" keeps its leading number, so trailing letters do not make a value bad.
    EXPECT_FLOAT_EQ(huge->transform.node.position[1], 12.0f);
    // A radius beyond the int range is written as the largest int, which reads back the same.
    std::string written = Build();
    // The radius of 1e15 is finite and is accepted as a float; the limit appears only when it is
    // written as an int.
    EXPECT_NE(written.find("radius=\"2147483647\""), std::string::npos);
    ASSERT_TRUE(LoadText(written));
    EXPECT_EQ(Build(), written);
    // x = -1 lies left of the grid (it used to land on cell 0); a cell without x names none.
    EXPECT_EQ(stage->GetCell(0, 0)->tile.tile, nullptr);
    // The node with y = 1 and no x must not fall back to x = 0.
    EXPECT_EQ(stage->GetCell(0, 1)->tile.tile, nullptr);
    ASSERT_NE(stage->GetCell(1, 1)->tile.tile, nullptr);
    EXPECT_STREQ(stage->GetCell(1, 1)->tile.tile->name.Get(), "grass");
    // The cell with a bad angle keeps its tile; only the angle falls back to 0.
    EXPECT_FLOAT_EQ(stage->GetCell(1, 1)->tile.angle, 0.0f);
}

TEST_F(StageFileFixture, ParentsAndReferencesResolveWithinTheFile) {
    // Number 3 is given twice, and "child" carries number 4 while its "target" refers to 4, which
    // is itself. "self" names itself as parent, and "orphan" names a number that no marker has.
    std::string arrays =
        "<array id=\"markers\">\n <node id=\"a\" ref_number=\"3\" x=\"10\" y=\"10\" />\n"
        " <node id=\"b\" ref_number=\"3\" x=\"20\" y=\"20\" />\n"
        " <node id=\"child\" ref_number=\"4\" parent=\"3\" x=\"5\" y=\"5\" key_STAGE_OBJECT_REFERENCE_target=\"4\" "
        "key_STAGE_OBJECT_REFERENCE_dead=\"0\" />\n"
        " <node id=\"self\" ref_number=\"7\" parent=\"7\" x=\"5\" y=\"5\" />\n"
        " <node id=\"orphan\" ref_number=\"8\" parent=\"99\" x=\"5\" y=\"5\" />\n</array>\n";
    ASSERT_TRUE(LoadText(Sized(4, 4, arrays)));
    StageObject* child = stage->GetMarkerById("child");
    ASSERT_NE(child, nullptr);
    // The first marker with a number wins, so the parent is "a" and not "b".
    EXPECT_EQ(child->GetParent(), stage->GetMarkerById("a"));
    EXPECT_EQ(child->key_values->FindStageObjectReference("target")->Get(), child);
    // A reference of 0 stands for no object.
    EXPECT_EQ(child->key_values->FindStageObjectReference("dead")->Get(), nullptr);
    // A parent that is the object itself or cannot be found is left out, and the marker is still
    // loaded.
    EXPECT_EQ(stage->GetMarkerById("self")->GetParent(), nullptr);
    EXPECT_EQ(stage->GetMarkerById("orphan")->GetParent(), nullptr);
    // What was read is written so that it reads again the same way.
    std::string first = Build();
    ASSERT_TRUE(LoadText(first));
    EXPECT_EQ(Build(), first);
    // After writing and reading again the parent must still be "a", even though the source text
    // gave "b" the same number.
    EXPECT_EQ(stage->GetMarkerById("child")->GetParent(), stage->GetMarkerById("a"));
}

TEST_F(StageFileFixture, PuidsContinueAfterTheHighestRead) {
    stage->write_puids = true;
    std::string arrays =
        "<array id=\"markers\">\n <node id=\"a\" puid=\"50\" x=\"1\" y=\"1\" />\n <node id=\"b\" x=\"1\" y=\"1\" />\n"
        " <node id=\"c\" puid=\"2147483647\" x=\"1\" y=\"1\" />\n <node id=\"d\" x=\"1\" y=\"1\" />\n</array>\n";
    ASSERT_TRUE(LoadText(Sized(4, 4, arrays)));
    EXPECT_EQ(stage->GetMarkerById("a")->puid, 50);
    // "b" has no puid in the text and takes the highest read so far plus one: 50 + 1.
    EXPECT_EQ(stage->GetMarkerById("b")->puid, 51);
    EXPECT_EQ(stage->GetMarkerById("c")->puid, 2147483647);
    // The counter stays at the largest int instead of overflowing, so "d" gets the same puid as
    // "c".
    EXPECT_EQ(stage->GetMarkerById("d")->puid, 2147483647);
    EXPECT_EQ(stage->puid_counter, 2147483647);
}

TEST_F(StageFileFixture, PastingTurnsTheStageAboutItsCentre) {
    ASSERT_TRUE(stage->Init(40, 40, 60));
    DMDatabase database;
    std::string pasted = Sized(10, 10,
                               "<array id=\"markers\">\n <node id=\"origin\" x=\"0\" y=\"0\" angle_z=\"10\" />\n"
                               " <node id=\"corner\" x=\"600\" y=\"0\" />\n</array>\n");
    ASSERT_TRUE(database.LoadFromMemory(pasted.data(), pasted.size()));
    // The pasted stage is 600 x 600 units, so it turns about 300, 300. The origin lies at -300,
    // -300 from there; a quarter turn takes it to 300, -300, which is 600, 0, and the offset of
    // 1000 gives 1600, 0. The corner at 600, 0 ends at 600, 600 and so at 1600, 600.
    stage->PasteExternalStage(&database, 0, 1000, 0, 1.5707964f);
    StageObject* origin = stage->GetMarkerById("origin");
    ASSERT_NE(origin, nullptr);
    EXPECT_NEAR(origin->transform.node.position[0], 1600.0f, 0.01f);
    EXPECT_NEAR(origin->transform.node.position[1], 0.0f, 0.01f);
    // The marker's own 10 degrees and the quarter turn add up to 100.
    EXPECT_NEAR(origin->transform.node.rotation[2] * 57.29578f, 100.0f, 0.01f);
    StageObject* corner = stage->GetMarkerById("corner");
    EXPECT_NEAR(corner->transform.node.position[0], 1600.0f, 0.01f);
    EXPECT_NEAR(corner->transform.node.position[1], 600.0f, 0.01f);

    // With 1 as the second argument the turn is about the pasted stage's own origin: the corner at
    // 600, 0 goes to 0, 600, and the offset of 100, 50 makes it 100, 650.
    stage->PasteExternalStage(&database, 1, 100, 50, 1.5707964f);
    // Pasting adds to what is there, so the first paste's markers keep indices 0 and 1, and index
    // 3 is the second paste's corner.
    StageObject* second = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, 3);
    EXPECT_NEAR(second->transform.node.position[0], 100.0f, 0.01f);
    EXPECT_NEAR(second->transform.node.position[1], 650.0f, 0.01f);
}

TEST(BlendModeTest, NamesAndNumbersMapBothWays) {
    StartTestEngine();
    // The range starts at NORMAL and leaves out VQ_BLEND_NULL, whose name does not read back as
    // the same mode.
    for (int mode = VQ_BLEND_NORMAL; mode <= VQ_BLEND_MIX_ADD; ++mode)
        EXPECT_EQ(VQ_BlendModeFromString(VQ_BlendModeToString(mode)), mode);
    LogCapture log;
    EXPECT_STREQ(VQ_BlendModeToString(9), "NORMAL");
    EXPECT_TRUE(log.Has("VQ_BlendModeToString: unknown blend mode 9"));
    EXPECT_EQ(VQ_BlendModeFromString(nullptr), VQ_BLEND_NORMAL);
    // Names are matched with their case, so the lower-case form falls back to NORMAL.
    EXPECT_EQ(VQ_BlendModeFromString("additive"), VQ_BLEND_NORMAL);
}

}  // namespace

// Plain decimals are read without strtod; every text must still give what atof gives.
TEST_F(StageFileFixture, NumbersReadAsTheCLibraryReadsThem) {
    // Chosen around the limits of a simple decimal reader: signs and points without digits,
    // exponents, hex and trailing text. 999999999999999 fits a double exactly, while
    // 9999999999999999 is above 2^53 = 9007199254740992 and does not. 16777217 is 2^24 + 1, the
    // first whole number a float cannot hold.
    const char* const kTexts[] = {"0.1",
                                  "-0",
                                  "1e3",
                                  " 12",
                                  "12abc",
                                  "123456789012345678",
                                  ".5",
                                  "5.",
                                  "-.25",
                                  "1.0000001",
                                  "16777217",
                                  "0.30000000000000004",
                                  "+7.125",
                                  "-",
                                  ".",
                                  "",
                                  "00012.500",
                                  "999999999999999",
                                  "9999999999999999",
                                  "0.000000000000001",
                                  "1234567.891",
                                  "-3388.335",
                                  "2.5e-3",
                                  "0x10",
                                  "1.5.2",
                                  "119.49999999999",
                                  "-42",
                                  "+42",
                                  "2147483648"};
    std::string markers = "<array id=\"markers\">\n";
    int count = 0;
    for (const char* text : kTexts) {
        // Each text is read twice, as a decimal x and as a whole ref_number, and the running id
        // lets the loop below find its marker.
        markers += " <node id=\"m" + std::to_string(count++) + "\" x=\"" + text + "\" y=\"0\" ref_number=\"" + text +
                   "\" />\n";
    }
    ASSERT_TRUE(LoadText(Sized(4, 4, markers + "</array>\n")));
    for (int i = 0; i < count; ++i) {
        StageObject* marker = stage->GetMarkerById(("m" + std::to_string(i)).c_str());
        ASSERT_NE(marker, nullptr);
        // Compared exactly, not within a tolerance. A text without a number, such as "-", must
        // give 0 as atof does, not the default of 200 that "nan" takes.
        EXPECT_EQ(marker->transform.node.position[0], (float)atof(kTexts[i])) << kTexts[i];
        // Base 10 stops at the first character that is not a digit, so "1e3" gives 1 and "0x10"
        // gives 0, although the same texts give 1000 and 16 as x.
        long long reference = strtoll(kTexts[i], nullptr, 10);
        // 2147483648 and the longer whole numbers are held at the largest int. The lowest number
        // in the list is -3388, so the lower end needs no such step.
        if (reference > INT_MAX) reference = INT_MAX;
        EXPECT_EQ(marker->load_reference_number, (int)reference) << kTexts[i];
    }
}
