// vqmftgen's source output: a DejaVu face rasterised, written as font database and glyph strip,
// and generated back by the engine must give the glyphs of the tool's own .mft.
#include <unistd.h>

#include "BitmapTestSupport.h"
#include "FontRaster.h"
#include "FontSource.h"
#include "data/EngineDataManager.h"
#include "graphics/FontGeneration.h"
#include "graphics/Fonts.h"

namespace {

// The faces come from the host system, so the test must cope with their absence.
const char kFaceDir[] = "/usr/share/fonts/truetype/dejavu/";

class FontSourceTest : public BitmapTest {
protected:
    // Both fonts outlive a round of the loop and own their glyph tables, so whatever the last
    // round left, or an assertion cut short, is freed here.
    void TearDown() override {
        if (HasFailure())
            for (const std::string& line : LogLines()) printf("log: %s\n", line.c_str());
        for (vq_font_t* font : {&tool_, &generated_})
            if (font->glyphs) VQG_FreeGlyphTable(font->glyphs);
        EngineDataManager::ReleaseDatabaseByPath("fonts/src.mft.xml");
        BitmapTest::TearDown();
    }

    vq_font_t tool_ = {}, generated_ = {};
};

struct SourceCase {
    const char* face;
    int32_t size_px;
};

TEST_F(FontSourceTest, GeneratedFromTheSourceMatchesTheToolsMft) {
    const SourceCase cases[] = {{"DejaVuSans.ttf", 14}, {"DejaVuSansMono.ttf", 20}, {"DejaVuSans.ttf", 30}};
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size_px));
        vq_raster_options_t options;
        options.face_path = std::string(kFaceDir) + c.face;
        // The skip leaves the whole test and not just this round, so one missing face also drops
        // the cases after it.
        if (access(options.face_path.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << options.face_path;
        options.size_px = c.size_px;

        // The tool's .mft, read back as the engine reads it.
        vq_font_t made = {};
        std::string error;
        ASSERT_TRUE(VQT_RasterizeFont(options, &made, &error)) << error;
        std::vector<uint8_t> mft;
        ASSERT_TRUE(VQG_WriteMft(&made, &mft));
        // The result is kept and asserted only after the glyph table is freed, so a failed write
        // doesn't leak it.
        bool written = VQT_WriteFontSource(&made, "user://", "src", &error);
        VQG_FreeGlyphTable(made.glyphs);
        ASSERT_TRUE(written) << error;
        // Frees the table of the round before, because the assignment below would lose the only
        // pointer to it.
        if (tool_.glyphs) VQG_FreeGlyphTable(tool_.glyphs);
        tool_ = {};
        ASSERT_TRUE(VQG_ReadMft(&tool_, mft.data(), mft.size(), "tool.mft"));

        // The database and strip become the source of fonts/src.mft.
        Bytes xml, png;
        ASSERT_TRUE(ReadHostBytes(UserPath("src.mft.xml"), &xml));
        ASSERT_TRUE(ReadHostBytes(UserPath("src.png"), &png));
        ASSERT_GE(png.size(), 8u);
        // The eight bytes every PNG file starts with.
        EXPECT_EQ(memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        Put("fonts/src.mft.xml", xml);
        Put("fonts/src.png", png);
        // Each round writes a new database to the same path, so the one loaded in the last round
        // must go first.
        EngineDataManager::ReleaseDatabaseByPath("fonts/src.mft.xml");
        if (generated_.glyphs) VQG_FreeGlyphTable(generated_.glyphs);
        generated_ = {};
        char name[] = "fonts/src.mft";
        generated_.name = name;
        generated_.scale = 1;
        ASSERT_TRUE(VQI_GenerateFontFromSource(&generated_, 1));
        // The name points at an array local to this round and must not stay in the fixture's font.
        generated_.name = nullptr;
        // Each block of the strip must have found its node in the database.
        EXPECT_EQ(CountLog("unused pixel blocks"), 0);

        size_t images = 0, trimmed = 0;
        for (const auto& entry : tool_.glyphs->map) {
            const uint32_t code = entry.first;
            const vq_glyph_t& want = entry.second;
            SCOPED_TRACE("code " + std::to_string(code));
            const vq_glyph_t* got = VQG_FindGlyph(generated_.glyphs, code);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->advance, want.advance);
            // The strip holds no empty edges: the generated image is the tool image's inked box.
            VQT_InkBox ink = VQT_GlyphInkBox(want.bitmap);
            // A glyph without ink, such as a space, must come back with no pixels at all. Its
            // advance has been checked already.
            EXPECT_EQ(got->bitmap.pixels != nullptr, ink.width != 0);
            if (!got->bitmap.pixels || !ink.width) continue;
            images++;
            if (ink.width != want.bitmap.pixel_width || ink.height != want.bitmap.pixel_height) trimmed++;
            EXPECT_EQ(got->bitmap.pixel_width, ink.width);
            EXPECT_EQ(got->bitmap.pixel_height, ink.height);
            // Rows trimmed from the top move into the offset: with three empty rows above the ink,
            // the generated offset is 3 larger, so the glyph is drawn at the same height.
            EXPECT_EQ(got->y_offset, want.y_offset + (float)ink.top);
            // The expectations above don't stop the test, and with other sizes the loop below
            // would read outside the generated image.
            if (got->bitmap.pixel_width != ink.width || got->bitmap.pixel_height != ink.height) continue;
            // Generation clears the faintest coverage (alpha 4 and below); every other pixel is the tool's.
            int differing = 0;
            for (int32_t y = 0; y < ink.height; y++)
                for (int32_t x = 0; x < ink.width; x++) {
                    // The two images have different row lengths: the tool's keeps its full width
                    // and is entered at the ink box, the generated one is just as wide as the box.
                    const uint8_t* w =
                        want.bitmap.pixels + ((size_t)(ink.top + y) * want.bitmap.pixel_width + ink.left + x) * 4;
                    const uint8_t* g = got->bitmap.pixels + ((size_t)y * ink.width + x) * 4;
                    // Above alpha 4 all four bytes must match. At 4 and below only the generated
                    // alpha counts, which must be 0, so its colour may differ.
                    if (w[3] > 4 ? memcmp(w, g, 4) != 0 : g[3] != 0) differing++;
                }
            EXPECT_EQ(differing, 0);
        }
        // Guards against an empty comparison: if most glyphs had no image, the loop would pass
        // without checking much.
        EXPECT_GT(images, 150u);
        printf("%s %d px: %zu images, %zu with empty edges\n", c.face, c.size_px, images, trimmed);
    }
}

}  // namespace
