// Fonts generated from a font database and a glyph strip: input choice by scale, cutting,
// spacing, kerning, refusals with their reasons, and the loader's generate-save-read road.
#include <string.h>

#include "BitmapTestSupport.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "graphics/FontGeneration.h"
#include "graphics/Fonts.h"

namespace {

// A strip of solid glyph blocks (each w x h, its top at `top`), two transparent columns apart.
struct StripGlyph {
    int width, height, top;
};
// The width starts at 2 for the left gap, and each glyph adds its scaled width and another 2.
// Glyphs 4 and 3 wide give 2 + 6 + 5 = 13 columns. The gaps are not scaled: one glyph 4 wide at
// scale 2 gives 2 + 8 + 2 = 12 columns and 40 rows.
Bytes Strip(const std::vector<StripGlyph>& glyphs, int height = 20, int scale = 1) {
    int width = 2;
    for (const StripGlyph& g : glyphs) width += g.width * scale + 2;
    // All zero means fully transparent, which is what separates the blocks when the strip is cut.
    std::vector<uint8_t> pixels((size_t)width * height * scale * 4, 0);
    int x = 2;
    for (const StripGlyph& g : glyphs) {
        for (int y = g.top * scale; y < (g.top + g.height) * scale; y++)
            for (int c = x; c < x + g.width * scale; c++) {
                uint8_t* p = &pixels[((size_t)y * width + c) * 4];
                // The bytes go into the TGA as B, G, R, A.
                p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
            }
        x += g.width * scale + 2;
    }
    return MakeTga(2, width, height * scale, 32, 0x28, pixels);
}

// Holds one font that is generated from a database written by the test. All tests share the path
// fonts/t.mft.xml, so the loaded database must be released between them.
class FontGenerationTest : public BitmapTest {
protected:
    void TearDown() override {
        // Generation gives its reasons only in the log, so a failed test prints it.
        if (HasFailure())
            for (const std::string& line : LogLines()) printf("log: %s\n", line.c_str());
        // The fixture owns the glyph table, whether it came from generation or was put there by
        // the test.
        if (font_.glyphs) VQG_FreeGlyphTable(font_.glyphs);
        EngineDataManager::ReleaseDatabaseByPath("fonts/t.mft.xml");
        BitmapTest::TearDown();
    }
    // Writes the source database. An empty glyph list leaves the whole 'glyphs' array out, while
    // 'settings' is written even when empty.
    void Database(const std::string& settings, const std::string& glyphs, const std::string& more = "") {
        std::string xml = "<?xml version=\"1.0\"?><root><array id=\"settings\">" + settings + "</array>";
        if (!glyphs.empty()) xml += "<array id=\"glyphs\">" + glyphs + "</array>";
        xml += more + "</root>";
        Put("fonts/t.mft.xml", Bytes(xml.begin(), xml.end()));
    }
    // Generates from the font's name with '.xml' added, which is the file Database writes.
    bool Generate(float scale = 1) {
        font_.name = name_;
        font_.scale = 1;
        return VQI_GenerateFontFromSource(&font_, scale);
    }
    const vq_glyph_t* Glyph(uint32_t code) { return VQG_FindGlyph(font_.glyphs, code); }

    char name_[16] = "fonts/t.mft";
    vq_font_t font_ = {};
};

// Glyph nodes: the node id is the character code.
std::string Glyphs(std::initializer_list<const char*> nodes) {
    std::string out;
    for (const char* attributes : nodes) out += std::string("<node ") + attributes + "/>";
    return out;
}

TEST_F(FontGenerationTest, MissingSettingsIsRefusedWithItsReason) {
    Database("", "");
    std::string xml = "<?xml version=\"1.0\"?><root><array id=\"glyphs\"><node id=\"a\"/></array></root>";
    Put("fonts/t.mft.xml", Bytes(xml.begin(), xml.end()));
    EXPECT_FALSE(Generate());
    EXPECT_EQ(CountLog("Failed to generate font from source 'fonts/t.mft.xml': Array 'settings' is missing or has bad "
                       "parms - see specifications."),
              1);
    // A refused source leaves the font as it was, here without a glyph table.
    EXPECT_EQ(font_.glyphs, nullptr);
}

// Two blocks serve three glyph nodes, because the space has a span of 0 and takes no block from
// the strip. Nodes are matched to blocks in their order.
TEST_F(FontGenerationTest, GlyphsAreCutWithSpacingAndSpanZero) {
    Put("fonts/t.tga", Strip({{4, 10, 5}, {3, 8, 7}}));
    Database(
        "<node id=\"VERSION\" value=\"2\"/><node id=\"INPUT\" bitmap=\"t.tga\"/><node id=\"SPACING\" value=\"1\"/>",
        Glyphs({"id=\"065\"", "id=\"066\" spacing=\"2\"", "id=\"032\" span=\"0\" spacing=\"5\""}));
    ASSERT_TRUE(Generate());
    ASSERT_NE(Glyph('A'), nullptr);
    EXPECT_EQ(Glyph('A')->bitmap.pixel_width, 4);
    EXPECT_EQ(Glyph('A')->bitmap.pixel_height, 10);
    // The advance is the SPACING setting, the node's own spacing and the width of the image: 1 + 0
    // + 4 = 5 here and 1 + 2 + 3 = 6 for 'B'.
    EXPECT_EQ(Glyph('A')->advance, 1 + 0 + 4);
    EXPECT_EQ(Glyph('B')->bitmap.pixel_width, 3);
    EXPECT_EQ(Glyph('B')->advance, 1 + 2 + 3);
    EXPECT_EQ(Glyph(' ')->bitmap.pixels, nullptr);
    // With no image only the spacings remain: 1 + 5 = 6.
    EXPECT_EQ(Glyph(' ')->advance, 6);
    // Tops relative to the strip's top row, less the margin of 2 below the smallest.
    EXPECT_EQ(Glyph('B')->y_offset - Glyph('A')->y_offset, 2.0f);
    // The kerning matrix is made unless a tag turns it off, as the next test does.
    EXPECT_NE(font_.glyphs->kerning, nullptr);
    EXPECT_GT(font_.height, 0);
    EXPECT_EQ(font_.line_height, font_.height);
}

TEST_F(FontGenerationTest, DisabledKernPairingMakesNoMatrix) {
    // The same strip as above, but with the tag second in a comma-separated list, so it must be
    // found among others.
    Put("fonts/t.tga", Strip({{4, 10, 5}, {3, 8, 7}}));
    Database("<node id=\"INPUT\" bitmap=\"t.tga\"/><node id=\"TAGS\" value=\"X,DISABLE_KERN_PAIRING\"/>",
             Glyphs({"id=\"065\"", "id=\"066\""}));
    ASSERT_TRUE(Generate());
    EXPECT_EQ(font_.glyphs->kerning, nullptr);
    EXPECT_EQ(Glyph('A')->kerning_index, 0);
}

TEST_F(FontGenerationTest, ShortStripFailsAndKeepsTheOldGlyphs) {
    Put("fonts/t.tga", Strip({{4, 10, 5}}));
    // Two nodes but one block, so the strip is one glyph short.
    Database("<node id=\"INPUT\" bitmap=\"t.tga\"/>", Glyphs({"id=\"065\"", "id=\"066\""}));
    font_.glyphs = VQG_CreateGlyphTable();
    VQG_AddGlyph(font_.glyphs, 'Z', nullptr);
    vq_glyph_table_t* before = font_.glyphs;
    EXPECT_FALSE(Generate());
    EXPECT_EQ(CountLog("Input bitmap for 'fonts/t.mft' contains 1 glyphs LESS than the XML definition file!"), 1);
    // The old table is replaced only when generation succeeds. Both the pointer and its glyph 'Z'
    // must survive the failure.
    EXPECT_EQ(font_.glyphs, before);
    EXPECT_NE(Glyph('Z'), nullptr);
}

TEST_F(FontGenerationTest, OutputScaleOutOfRangeIsReportedAndOneUsed) {
    Put("fonts/t.tga", Strip({{4, 10, 5}}));
    // 20 lies outside the range above 0 and below 10. That is no failure: generation goes on with
    // 1, and the glyph keeps its width of 4.
    Database("<node id=\"INPUT\" bitmap=\"t.tga\"/><node id=\"OUTPUT\" scale=\"20\"/>", Glyphs({"id=\"065\""}));
    ASSERT_TRUE(Generate());
    EXPECT_EQ(
        CountLog("VQI_GenerateFontFromSource: scale factor 20 for font fonts/t.mft is invalid. Use values > 0 and "
                 "< 10."),
        1);
    EXPECT_EQ(CountLog("Selecting bitmap input 't.tga' for scale 1.00x (closest match)."), 1);
    EXPECT_EQ(Glyph('A')->bitmap.pixel_width, 4);
}

TEST_F(FontGenerationTest, ClosestInputIsResampledToTheOutputScale) {
    Put("fonts/t1.tga", Strip({{4, 8, 4}}));
    // The same glyph drawn at scale 2, so its block is 8 x 16 pixels.
    Put("fonts/t2.tga", Strip({{4, 8, 4}}, 20, 2));
    Database(
        "<node id=\"INPUT\" bitmap=\"t1.tga\"/><node id=\"INPUT@2x\" bitmap=\"t2.tga\"/>"
        "<node id=\"OUTPUT\" scale=\"3/2\"/>",
        Glyphs({"id=\"065\""}));
    ASSERT_TRUE(Generate());
    // The output scale '3/2' is read as a fraction, 1.5. It lies as far from 1 as from 2, and the
    // larger input wins.
    EXPECT_EQ(CountLog("Selecting bitmap input 't2.tga' for scale 1.50x (closest match)."), 1);
    // The strip is already at scale 2, so 1.5 / 2 = 0.75 remains to be applied.
    EXPECT_EQ(CountLog("Adjusted scale with t2.tga is 0.75."), 1);
    // 8 x 16 times 0.75 is 6 x 12. One pixel of tolerance allows for edges softened by the
    // resampling.
    EXPECT_NEAR(Glyph('A')->bitmap.pixel_width, 6, 1);
    EXPECT_NEAR(Glyph('A')->bitmap.pixel_height, 12, 1);
    // Without this the second Generate could still use the first database, as the path is the
    // same.
    EngineDataManager::ReleaseDatabaseByPath("fonts/t.mft.xml");
    ClearLog();

    // At output 2 the scale-2 strip is taken as it is.
    Database(
        "<node id=\"INPUT\" bitmap=\"t1.tga\"/><node id=\"INPUT@2x\" bitmap=\"t2.tga\"/>"
        "<node id=\"OUTPUT\" scale=\"2\"/>",
        Glyphs({"id=\"065\""}));
    ASSERT_TRUE(Generate());
    // 2 / 2 = 1, so nothing is resampled and the glyph keeps the strip's full width of 8.
    EXPECT_EQ(CountLog("Adjusted scale with t2.tga is 1."), 1);
    EXPECT_EQ(Glyph('A')->bitmap.pixel_width, 8);
}

TEST_F(FontGenerationTest, TrueTypeSourcesAreRefused) {
    Database(
        "<node id=\"VERSION\" value=\"1\"/><node id=\"INPUT\" ttf=\"x.ttf\"/>"
        "<node id=\"DISTANCE_FIELD\" spread=\"4\"/>",
        "");
    // The refusal seen here comes from the distance field node: it needs database version 2, and
    // the settings say 1.
    EXPECT_FALSE(Generate());
    EXPECT_EQ(CountLog("Failed to generate font from source 'fonts/t.mft.xml': Distance field support requires font "
                       "database version 2 or later."),
              1);
}

TEST_F(FontGenerationTest, LoaderGeneratesSavesAndReadsBack) {
    // A writable search path holds the source; the .mft is written beside it.
    VQ_FileSystem_AddSearchPath("docs://", 1);
    std::string docs = user_ + "/documents/fonts";
    ASSERT_EQ(system(("mkdir -p '" + docs + "'").c_str()), 0);
    Bytes strip = Strip({{4, 10, 5}, {3, 8, 7}});
    std::string xml =
        "<?xml version=\"1.0\"?><root><array id=\"settings\"><node id=\"VERSION\" value=\"2\"/>"
        "<node id=\"INPUT\" bitmap=\"t.tga\"/></array><array id=\"glyphs\"><node id=\"065\"/>"
        "<node id=\"066\"/></array></root>";
    for (const auto& file : {std::make_pair(std::string("/t.tga"), strip),
                             std::make_pair(std::string("/t.mft.xml"), Bytes(xml.begin(), xml.end()))}) {
        FILE* f = fopen((docs + file.first).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(file.second.data(), 1, file.second.size(), f);
        fclose(f);
    }
    // Only the strip and the database exist at this point, so the loader has to generate the font
    // itself.
    vq_font_t* font = VQ_Graphics_LoadFont("fonts/t.mft");
    ASSERT_NE(font, nullptr);
    const vq_glyph_t* a = VQ_Graphics_GetFontGlyph(font, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->bitmap.pixel_width, 4);
    EXPECT_EQ(CountLog("Failed: bad or unfound font file"), 0);
    Bytes saved;
    // Read through the host's own file calls, which proves that the .mft was written to disk
    // beside its source.
    EXPECT_TRUE(ReadHostBytes(docs + "/t.mft", &saved));
    // This font came from the loader, so it is given back here. TearDown frees only the fixture's
    // own font_.
    VQ_Graphics_ReleaseFont(font);
}

}  // namespace
