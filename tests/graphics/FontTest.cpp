// The .mft reader and writer, glyph lookup, the font table and text coverage.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "FontTestSupport.h"
#include "GraphicsTestSupport.h"
#include "filesystem/FileSystemSetup.h"
#include "core/ResourceTables.h"
#include "graphics/BitmapLoader.h"
#include "graphics/Fonts.h"
#include "graphics/Text.h"

namespace {

// Builds .mft bytes by hand.
struct MftBytes {
    // The bytes written so far. Tests also cut, append to or overwrite them directly to make
    // damaged files.
    std::vector<uint8_t> b;
    // Writes the low byte first: 18 becomes 12 00 00 00 in hex.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
    }
    // The cast to unsigned before the shift keeps a negative value's bit pattern: -2 is written as
    // FE FF.
    void I16(int16_t v) {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)((uint16_t)v >> 8));
    }
    // Copies the float's bits unchanged, so a NaN or infinity reaches the file as it is; 2.0f is
    // 0x40000000 and is written 00 00 00 40.
    void F32(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(v);
    }
    // The terminating zero is written too, so "UTF-8" takes 6 bytes.
    void Text(const char* t) { b.insert(b.end(), t, t + strlen(t) + 1); }
    // Writes the part before the glyph count, whose length depends on the version: 30 bytes for 6,
    // 42 for 7 and 46 for 8. For version 8 the caller must add the kerning matrix of `kerning` x
    // `kerning` bytes next, then the glyph count, then the glyphs.
    void Header(int version, uint32_t kerning, float spread = 0, float smoothing = 0, float scale = 1) {
        // Holds the 11 characters of a one-digit version plus the terminating zero, and all 12
        // bytes go into the file.
        char magic[12];
        snprintf(magic, sizeof magic, "VQO_Font_v%d", version);
        b.insert(b.end(), magic, magic + 12);
        Text("UTF-8");
        // Baseline, height and line height, in that order. They come before the version-dependent
        // fields, so their offsets are the same in every version.
        U32(12), U32(16), U32(18);
        if (version >= 7) F32(spread), F32(smoothing), F32(scale);
        // Below version 8 the `kerning` argument is dropped; those files carry kerning as rows
        // inside the glyphs.
        if (version >= 8) U32(kerning);
    }
    // Appends one glyph record. `row` must point to 256 bytes when `kerned` is set and the version
    // is below 8; in version 8 the flag alone is written, because the values sit in the header's
    // matrix. An unkerned 1x1 glyph takes 21 bytes in versions 7 and 8.
    void Glyph(int version, uint32_t code, bool kerned, const uint8_t* row = nullptr, int16_t w = 1, int16_t h = 1) {
        U32(code);
        // The y offset is a 16-bit integer in version 6 and a float from version 7 on; both
        // branches store 2.
        if (version == 6)
            I16(2);
        else
            F32(2.0f);
        // The second value is the advance, which the no-break space test reads back as 10.
        I16(0), I16(10);
        b.push_back(kerned ? 1 : 0);
        if (kerned && version < 8) b.insert(b.end(), row, row + 256);
        I16(w), I16(h);
        // Four bytes for each pixel, with one fixed value that a test can recognise after a round
        // trip.
        for (int i = 0; i < w * h * 4; i++) b.push_back(0xAB);
    }
};

// Gives each test its own temporary directory and file system set-up on top of the graphics
// fixture, and undoes them in reverse order.
class FontTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vqfonttestXXXXXX";
        dir_ = mkdtemp(pattern);
        VQFileSystem::Initialize(dir_.c_str());
        vq_folder_roots_t roots;
        roots.res = dir_.c_str();
        roots.user = (dir_ + "/user").c_str();
        roots.cache = (dir_ + "/cache").c_str();
        roots.logs = (dir_ + "/logs").c_str();
        VQFileSystem::InitializeUserPaths(&roots);
    }
    // The font table goes first, because tests such as TableCountsAndLimit leave fonts loaded that
    // must not reach the next test. The base fixture goes last, since it was set up first.
    void TearDown() override {
        VQG_ResetFontTable();
        VQFileSystem::Shutdown();
        std::string command = "rm -rf '" + dir_ + "'";
        // A failed removal is recorded but does not return, so the base tear-down still runs.
        if (system(command.c_str()) != 0) ADD_FAILURE() << command;
        GraphicsTest::TearDown();
    }
    // Parses bytes from memory without going through the font table. After a successful read the
    // caller frees font.glyphs with VQG_FreeGlyphTable. The name "test.mft" is the one the log
    // checks look for.
    vq_font_t Read(const std::vector<uint8_t>& bytes, bool* ok) {
        vq_font_t font = {};
        *ok = VQG_ReadMft(&font, bytes.data(), bytes.size(), "test.mft");
        return font;
    }
    std::string dir_;
};

TEST_F(FontTest, Version8KerningPairsReadByIndex) {
    MftBytes m;
    m.Header(8, 2);
    // A pair's value sits at second * size + first. With A as 0 and V as 1, A then V is 1 * 2 + 0
    // = 2, which holds 3, and V then A is 0 * 2 + 1 = 1, which holds 2. Four different values make
    // a transposed lookup show up.
    const uint8_t matrix[4] = {1, 2, 3, 4};
    m.b.insert(m.b.end(), matrix, matrix + 4);
    // The glyph count follows the matrix in version 8.
    m.U32(2);
    m.Glyph(8, 'A', true);
    m.Glyph(8, 'V', true);
    bool ok;
    vq_font_t font = Read(m.b, &ok);
    ASSERT_TRUE(ok);
    const vq_glyph_t* a = VQ_Graphics_GetFontGlyph(&font, 'A');
    const vq_glyph_t* v = VQ_Graphics_GetFontGlyph(&font, 'V');
    EXPECT_EQ(VQG_Kerning(font.glyphs, a, v), 3);  // A then V: byte 2
    EXPECT_EQ(VQG_Kerning(font.glyphs, v, a), 2);  // V then A: byte 1
    VQG_FreeGlyphTable(font.glyphs);
}

// Reads a version 7 file, saves it, reads the result and saves once more. The first pass shows
// that per-glyph rows turn into the matrix without losing pairs, the second that saving has
// settled.
TEST_F(FontTest, SavedAndReadAgainIsUnchangedAndVersion7PairsSurvive) {
    uint8_t row_v[256] = {}, row_a[256] = {};
    // A row belongs to the second glyph of a pair and is indexed by the code of the first. The
    // cast stores -3 as 0xFD, which must come back as -3.
    row_v[(uint8_t)'A'] = (uint8_t)-3;  // A then V
    row_a[(uint8_t)'V'] = (uint8_t)-5;  // V then A
    row_a[(uint8_t)'A'] = 7;
    MftBytes m;
    m.Header(7, 0);
    // Three records follow, all flagged as kerned, though only two of them can take part in
    // kerning.
    m.U32(3);
    m.Glyph(7, 'V', true, row_v, 2, 3);  // not in code order
    m.Glyph(7, 'A', true, row_a);
    m.Glyph(7, 300, true, row_a);  // a code the old matrix cannot hold: no kerning
    bool ok;
    vq_font_t font = Read(m.b, &ok);
    ASSERT_TRUE(ok);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(VQG_WriteMft(&font, &saved));
    vq_font_t again = Read(saved, &ok);
    ASSERT_TRUE(ok);
    const vq_glyph_t* a = VQG_FindGlyph(again.glyphs, 'A');
    const vq_glyph_t* v = VQG_FindGlyph(again.glyphs, 'V');
    EXPECT_EQ(VQG_Kerning(again.glyphs, a, v), -3);
    EXPECT_EQ(VQG_Kerning(again.glyphs, v, a), -5);
    EXPECT_EQ(VQG_Kerning(again.glyphs, a, a), 7);
    // A row has entries for codes 0 to 255 only, so glyph 300 gets no place and the matrix is 2x2,
    // not 3x3.
    EXPECT_EQ(again.glyphs->kerning_size, 2u);
    EXPECT_EQ(a->kerning_index, 1);  // renumbered in code order
    EXPECT_EQ(v->bitmap.width, 2);
    // Byte 5 lies in the second pixel of V's 2x3 image, so this checks that the image stayed with
    // its glyph when the order changed.
    EXPECT_EQ(v->bitmap.pixels[5], 0xAB);
    std::vector<uint8_t> twice;
    VQG_WriteMft(&again, &twice);
    // A file that was already saved once must come out byte for byte the same.
    EXPECT_EQ(saved, twice);
    VQG_FreeGlyphTable(font.glyphs);
    VQG_FreeGlyphTable(again.glyphs);
}

// Checks the reader and writer against a real font file, not only against bytes built by MftBytes.
TEST_F(FontTest, BundledDejaVuFontSavesBackToTheSameBytes) {
    std::vector<uint8_t> bytes = ReadHostFile(std::string(VQ_TEST_DATA_BASE) + "/fonts/small.mft");
    // ReadHostFile returns an empty vector for a file it cannot open, so missing test data stops
    // here and not as a parse error.
    ASSERT_FALSE(bytes.empty());
    bool ok;
    vq_font_t font = Read(bytes, &ok);
    ASSERT_TRUE(ok);
    // Makes sure the comparison below covers a kerning matrix and not just an empty one.
    EXPECT_GT(font.glyphs->kerning_size, 0u);
    std::vector<uint8_t> saved;
    VQG_WriteMft(&font, &saved);
    EXPECT_EQ(saved, bytes);
    VQG_FreeGlyphTable(font.glyphs);
}

// Each kind of bad input must fail with its own message: an old version, an unreadable version,
// and then damage named by the field where reading stopped.
TEST_F(FontTest, HeaderVersionsAndDamage) {
    MftBytes v5;
    v5.Header(5, 0);
    bool ok;
    Read(v5.b, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CountLog("MFT versions 5 and lower are no longer supported. Please regenerate font."), 1);
    // Has the right length and prefix, but a letter where the version digit belongs.
    std::vector<uint8_t> bad = {'V', 'Q', 'O', '_', 'F', 'o', 'n', 't', '_', 'v', 'x', 0};
    Read(bad, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CountLog("has invalid header"), 1);

    struct Case {
        // The text expected in brackets in the damage message.
        const char* item;
        std::vector<uint8_t> bytes;
    };
    MftBytes good;
    good.Header(8, 0);
    good.U32(1);
    // Its 2x2 image ends the file with 16 bytes, so dropping the last byte leaves 15 and cuts only
    // the pixels.
    good.Glyph(8, 'A', false, nullptr, 2, 2);
    MftBytes huge_n;
    // No matrix follows, so the size has to be refused by its value or by the bytes that remain.
    huge_n.Header(8, 70000);
    MftBytes kerned_over;
    kerned_over.Header(8, 1);
    // The matrix has room for one kerned glyph, but two records carry the flag.
    kerned_over.b.push_back(0);
    kerned_over.U32(2);
    kerned_over.Glyph(8, 'A', true);
    kerned_over.Glyph(8, 'B', true);
    MftBytes count;
    count.Header(8, 0);
    // Announces 2,147,483,647 glyphs with no record behind the count.
    count.U32(0x7FFFFFFF);
    MftBytes side;
    side.Header(8, 0);
    side.U32(1);
    side.Glyph(8, 'A', false, nullptr, 0, 0);
    // A 0x0 glyph has no pixels, so the file ends with its width and height. The height stays 0,
    // which makes the pixel size 32767 * 0 * 4 = 0 bytes; the side itself has to be checked, as
    // the missing pixels would not give it away.
    side.b[side.b.size() - 4] = 0xFF, side.b[side.b.size() - 3] = 0x7F;  // width 32767
    // The last case keeps 20 bytes, which ends two bytes into the baseline that starts at 18.
    std::vector<Case> cases = {
        {"glyph pixels", std::vector<uint8_t>(good.b.begin(), good.b.end() - 1)},
        {"kerning size", huge_n.b},
        {"kerned glyph count", kerned_over.b},
        {"glyph count", count.b},
        {"glyph size", side.b},
        {"baseline", std::vector<uint8_t>(good.b.begin(), good.b.begin() + 20)},
    };
    for (const Case& c : cases) {
        // Without this the expected count of 1 would include messages from earlier cases.
        ClearLog();
        Read(c.bytes, &ok);
        EXPECT_FALSE(ok) << c.item;
        EXPECT_EQ(CountLog(std::string("Font 'test.mft' is damaged (") + c.item + ")."), 1) << c.item;
    }
    // The undamaged file loads, so the first and last cases failed because of the cut and not
    // because of what they were cut from.
    vq_font_t font = Read(good.b, &ok);
    EXPECT_TRUE(ok);
    VQG_FreeGlyphTable(font.glyphs);
}

// Header metrics no font can have (seen in damaged files: sizes of 32,767 and -65,519 px) fail
// the read; the limits themselves load.
TEST_F(FontTest, HeaderMetricsOutOfRangeAreDamage) {
    // The magic takes 12 bytes and "UTF-8" 6, which puts the baseline at 18. After the three
    // integers, spread is at 30 and smoothing at 34, so scale is at 38.
    const size_t kBaseline = 18, kHeight = 22, kLineHeight = 26, kScale = 38;  // after magic and "UTF-8"
    struct Case {
        size_t at;
        int32_t value;
        float scale;  // written at kScale when not 0
        // For refused cases this is the exact text in the damage message; for accepted ones it
        // only labels a failure.
        const char* detail;
    };
    // The scale rows write height 16, which is what the header already holds, so only the scale is
    // out of range. 1e30f prints as 1.000000015e+30 because a float cannot hold 1e30 exactly.
    const Case refused[] = {
        {kHeight, 32767, 0, "height 32767 outside 1..4096"},
        {kHeight, -65519, 0, "height -65519 outside 1..4096"},
        {kHeight, 0, 0, "height 0 outside 1..4096"},
        {kHeight, 4097, 0, "height 4097 outside 1..4096"},
        {kLineHeight, -1, 0, "line height -1 outside 0..4096"},
        {kLineHeight, 100000, 0, "line height 100000 outside 0..4096"},
        {kBaseline, -65519, 0, "baseline -65519 outside -4096..4096"},
        {kBaseline, 2147483647, 0, "baseline 2147483647 outside -4096..4096"},
        {kHeight, 16, 1e30f, "scale 1.000000015e+30 outside 0..64"},
        {kHeight, 16, 65, "scale 65 outside 0..64"},
    };
    // A one-glyph file with the case's value written over the header.
    auto build = [&](int version, const Case& c) {
        MftBytes m;
        m.Header(version, 0);
        m.U32(1);
        m.Glyph(version, 'A', false);
        // Overwrites four bytes in place, low byte first as U32 does, so the later offsets stay
        // valid.
        auto put = [&m](size_t at, uint32_t v) {
            for (int i = 0; i < 4; i++) m.b[at + i] = (uint8_t)(v >> (8 * i));
        };
        // The cast keeps the bits of negative values. -65519 is 0xFFFF0011, whose low half alone
        // is 17, a height that would pass if only 16 bits were looked at.
        put(c.at, (uint32_t)c.value);
        if (c.scale != 0) {
            uint32_t bits;
            memcpy(&bits, &c.scale, 4);
            put(kScale, bits);
        }
        return m.b;
    };
    for (int version : {6, 7, 8}) {
        for (const Case& c : refused) {
            // Version 6 has no scale; offset 38 lies inside the first glyph record there.
            if (c.scale != 0 && version < 7) continue;
            ClearLog();
            bool ok;
            vq_font_t font = Read(build(version, c), &ok);
            EXPECT_FALSE(ok) << c.detail << " v" << version;
            // A failed read leaves no glyph table, so there is nothing to free.
            EXPECT_EQ(font.glyphs, nullptr) << c.detail;
            EXPECT_EQ(CountLog(std::string("Font 'test.mft' is damaged (") + c.detail + ")."), 1)
                << c.detail << " v" << version;
        }
    }
    // Both ends of the height range, the lowest line height and baseline, and the highest scale. A
    // negative scale is not damage: it reads as 1.
    const Case accepted[] = {
        {kHeight, 4096, 0, "height 4096"},       {kHeight, 1, 0, "height 1"},   {kLineHeight, 0, 0, "line height 0"},
        {kBaseline, -4096, 0, "baseline -4096"}, {kHeight, 16, 64, "scale 64"}, {kHeight, 16, -3, "scale -3 reads 1"},
    };
    for (const Case& c : accepted) {
        ClearLog();
        bool ok;
        vq_font_t font = Read(build(8, c), &ok);
        EXPECT_TRUE(ok) << c.detail;
        EXPECT_EQ(CountLog("is damaged"), 0) << c.detail;
        // Cases without a scale of their own keep the 1 written by Header, so they expect 1 as
        // well.
        EXPECT_EQ(font.scale, c.scale > 0 ? c.scale : 1) << c.detail;
        VQG_FreeGlyphTable(font.glyphs);
    }
}

TEST_F(FontTest, NonFiniteNumbersTakeTheirDefaultsWithOneReport) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* field;
        float spread, smoothing, scale;
        // Only the bad field changes, to 0 for spread and smoothing or 1 for scale; the other two
        // must come through as written.
        float want_spread, want_smoothing, want_scale;
    };
    const Case cases[] = {
        {"spread", nan, 0.25f, 2, 0, 0.25f, 2}, {"spread", inf, 0.25f, 2, 0, 0.25f, 2},
        {"smoothing", 4, -inf, 2, 4, 0, 2},     {"smoothing", 4, nan, 2, 4, 0, 2},
        {"scale", 4, 0.25f, nan, 4, 0.25f, 1},  {"scale", 4, 0.25f, inf, 4, 0.25f, 1},
    };
    for (const Case& c : cases) {
        // Version 6 is left out because it stores none of these three floats.
        for (int version : {7, 8}) {
            MftBytes m;
            m.Header(version, 0, c.spread, c.smoothing, c.scale);
            m.U32(1);
            m.Glyph(version, 'A', false);
            ClearLog();
            bool ok;
            vq_font_t font = Read(m.b, &ok);
            ASSERT_TRUE(ok) << c.field;
            EXPECT_EQ(font.spread, c.want_spread) << c.field;
            EXPECT_EQ(font.smoothing, c.want_smoothing) << c.field;
            EXPECT_EQ(font.scale, c.want_scale) << c.field;
            // This counts reports for any field and the next check counts those for the named one,
            // so together they rule out a second report about another field.
            EXPECT_EQ(CountLog("is not a finite number"), 1) << c.field << " v" << version;
            EXPECT_EQ(CountLog(std::string("Font 'test.mft' ") + c.field + " is not a finite number"), 1) << c.field;
            VQG_FreeGlyphTable(font.glyphs);
        }
    }
    // Glyph y offsets: each bad one reads 0, one report for the file.
    {
        MftBytes m;
        m.Header(8, 0);
        m.U32(3);
        m.Glyph(8, 'A', false);
        m.Glyph(8, 'B', false);
        m.Glyph(8, 'C', false);
        // Code, y offset, two 16-bit values, kerned flag, width, height and one pixel: 21 bytes.
        const size_t glyph_bytes = 4 + 4 + 2 + 2 + 1 + 2 + 2 + 4;
        // The records end the file, so the first is found by counting back from the end.
        const size_t first = m.b.size() - 3 * glyph_bytes;
        // Damages A and C but not B, which shows that a bad offset does not affect its neighbours.
        for (size_t i : {first, first + 2 * glyph_bytes}) {
            float bad = i == first ? nan : -inf;
            // Skips the 4-byte code to reach the y offset.
            memcpy(&m.b[i + 4], &bad, 4);
        }
        ClearLog();
        bool ok;
        vq_font_t font = Read(m.b, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(VQG_FindGlyph(font.glyphs, 'A')->y_offset, 0);
        EXPECT_EQ(VQG_FindGlyph(font.glyphs, 'B')->y_offset, 2);
        EXPECT_EQ(VQG_FindGlyph(font.glyphs, 'C')->y_offset, 0);
        EXPECT_EQ(CountLog("Font 'test.mft' has 2 glyph y offsets that are not finite numbers; using 0."), 1);
        VQG_FreeGlyphTable(font.glyphs);
    }
    // Finite numbers are kept and not reported.
    MftBytes m;
    m.Header(8, 0, 4, 0.25f, 2);
    // A font without glyphs is a valid file.
    m.U32(0);
    ClearLog();
    bool ok;
    vq_font_t font = Read(m.b, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(font.spread, 4);
    EXPECT_EQ(font.scale, 2);
    // With spread 4 the reader is also expected to mark the font as a distance field.
    EXPECT_TRUE(font.flags & VQ_FONT_FLAG_DISTANCE_FIELD);
    EXPECT_EQ(CountLog("not a finite number"), 0);
    VQG_FreeGlyphTable(font.glyphs);
}

// The file has a space but no code 160, so the reader must supply that one. Codes 2047 and 2048
// lie on either side of the limit of the direct array.
TEST_F(FontTest, NoBreakSpaceCopiesSpaceAndLookupUsesDirectBelow2048) {
    MftBytes m;
    m.Header(8, 0);
    m.U32(3);
    m.Glyph(8, 32, false, nullptr, 3, 3);
    m.Glyph(8, 2047, false);
    m.Glyph(8, 2048, false);
    bool ok;
    vq_font_t font = Read(m.b, &ok);
    ASSERT_TRUE(ok);
    const vq_glyph_t* nbsp = VQG_FindGlyph(font.glyphs, 160);
    ASSERT_NE(nbsp, nullptr);
    // Compares pointers, not contents: the copy shares the space's image.
    EXPECT_EQ(nbsp->bitmap.pixels, VQG_FindGlyph(font.glyphs, 32)->bitmap.pixels);
    EXPECT_EQ(nbsp->advance, 10);
    EXPECT_EQ(font.glyphs->direct[2047], VQ_Graphics_GetFontGlyph(&font, 2047));
    EXPECT_NE(VQ_Graphics_GetFontGlyph(&font, 2048), nullptr);
    font.glyphs->direct[2047] = nullptr;  // 2047 is read from direct only
    EXPECT_EQ(VQ_Graphics_GetFontGlyph(&font, 2047), nullptr);
    VQG_FreeGlyphTable(font.glyphs);  // the shared image is freed once (checked by the sanitizer build)
}

// Fills the 32 entries of the table, checks that one more load is refused, then frees an entry and
// checks that it can be used again.
TEST_F(FontTest, TableCountsAndLimit) {
    std::vector<vq_font_t*> fonts;
    for (int i = 0; i < 32; i++) {
        // Different names are needed, because loading a name again could share an entry and leave
        // the table short of full.
        std::string name = "!NONE" + std::to_string(i);
        fonts.push_back(VQ_Graphics_LoadFont(name.c_str()));
        ASSERT_NE(fonts.back(), nullptr);
    }
    EXPECT_EQ(VQ_Graphics_LoadFont("!NONE32"), nullptr);
    EXPECT_EQ(CountLog("Out of free fonts."), 1);
    vq_font_t* none = fonts[0];
    // These fonts need no file, yet have a glyph for each code from 0 to 255.
    for (uint32_t c = 0; c < 256; c++) ASSERT_NE(VQ_Graphics_GetFontGlyph(none, c), nullptr);
    EXPECT_EQ(VQ_Graphics_FontSupportsText(none, "any text \x7f"), 1);
    VQ_Graphics_ReleaseFont(fonts[5]);
    // A null name marks the entry as free, which the next load relies on.
    EXPECT_EQ(fonts[5]->name, nullptr);
    EXPECT_NE(VQ_Graphics_LoadFont("!NONE32"), nullptr);
}

TEST_F(FontTest, LoadsFromFileSavesAndReportsMissingFiles) {
    MftBytes m;
    m.Header(8, 0);
    m.U32(2);
    m.Glyph(8, 'a', false, nullptr, 4, 4);
    m.Glyph(8, 'b', false, nullptr, 4, 4);
    WriteHostFile(dir_ + "/f.mft", m.b);
    vq_font_t* font = VQ_Graphics_GetFont("res://f.mft");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(VQ_Graphics_GetFont("res://f.mft"), font);
    EXPECT_EQ(font->ref_count, 1);  // counted once by gets
    EXPECT_NE(VQ_Graphics_GetFontGlyph(font, 'b'), nullptr);
    EXPECT_GT(font->atlas.width, 0);
    EXPECT_EQ(VQ_Graphics_SaveFont(font, "user://g.mft"), 1);
    // The size is the same as the source's: 46 header bytes, 4 for the count and 2 * (17 + 64) for
    // the glyphs make 212. Packing the images into the atlas must not change what is saved.
    EXPECT_EQ(ReadHostFile(dir_ + "/user/g.mft").size(), m.b.size() + 0u);
    // The parent directory does not exist, so saving must return 0 and log the name.
    EXPECT_EQ(VQ_Graphics_SaveFont(font, "user://no/such/dir/g.mft"), 0);
    EXPECT_EQ(CountLog("Failed to save font 'user://no/such/dir/g.mft'"), 1);

    vq_font_t* missing = VQ_Graphics_LoadFont("missing.mft");
    ASSERT_NE(missing, nullptr);  // returned all the same, draws nothing
    EXPECT_EQ(VQ_Graphics_GetFontGlyph(missing, 'a'), nullptr);
    EXPECT_EQ(CountLog("Font 'missing.mft' file not found."), 1);
}

TEST_F(FontTest, FindersWaitForAFontAnotherThreadIsBuilding) {
    MftBytes m;
    m.Header(8, 0);
    m.U32(200);
    // Codes 300 to 499. The threads ask for 499, the last one added, so a thread that got the font
    // before it was complete would probably miss it.
    for (uint32_t c = 0; c < 200; c++) m.Glyph(8, 300 + c, false, nullptr, 8, 8);
    WriteHostFile(dir_ + "/big.mft", m.b);
    // The outcome depends on timing, so it is tried repeatedly, each round starting from an empty
    // entry.
    for (int round = 0; round < 20; round++) {
        // Each thread writes its own element and both are joined before the reads, so no lock is
        // needed.
        const vq_glyph_t* seen[2] = {};
        std::thread a([&] { seen[0] = VQ_Graphics_GetFontGlyph(VQ_Graphics_LoadFont("res://big.mft"), 499); });
        std::thread b([&] { seen[1] = VQ_Graphics_GetFontGlyph(VQ_Graphics_LoadFont("res://big.mft"), 499); });
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr) << round;
        ASSERT_NE(seen[1], nullptr) << round;
        // Both loads share the first entry and hold one reference each, hence two releases; the
        // null name then shows that none was left over.
        vq_font_t* font = VQG_FontTableEntry(0);
        VQ_Graphics_ReleaseFont(font);
        VQ_Graphics_ReleaseFont(font);
        ASSERT_EQ(font->name, nullptr);
    }
}

TEST_F(FontTest, ReleasingOffTheMainThreadQueuesTheAtlasTexture) {
    // Needed for the atlas to get a texture; without one there would be nothing to queue.
    StartFrontEnd();
    MftBytes m;
    m.Header(8, 0);
    m.U32(1);
    m.Glyph(8, 'a', false, nullptr, 4, 4);
    WriteHostFile(dir_ + "/t.mft", m.b);
    vq_font_t* font = VQ_Graphics_LoadFont("res://t.mft");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->atlas.texture, nullptr);
    int before = VQG_GetQueuedTextureReleaseCount();
    // Joined at once, so the checks below run after the release has finished.
    std::thread([font] { VQ_Graphics_ReleaseFont(font); }).join();
    EXPECT_EQ(VQG_GetQueuedTextureReleaseCount(), before + 1);
    // Pixels and glyphs are gone as soon as the release returns; only the texture waits. Reading
    // through `font` still works because it points to a table entry.
    EXPECT_EQ(font->atlas.pixels, nullptr);
    EXPECT_EQ(font->glyphs, nullptr);
    // Empties the queue on the test's own thread before the fixture is torn down.
    VQI_ProcessTextureReleases();
}

TEST_F(FontTest, DeveloperToolsSeeTheLoadedFonts) {
    StartFrontEnd();
    ASSERT_NE(VQ_Graphics_LoadFont("!NONE"), nullptr);
    const vq_graphics_tables_t* tables = VQI_GetGraphicsTables();
    ASSERT_NE(tables->ForEachFont, nullptr);
    std::vector<std::string> names;
    // The callback gets the views as one array. It captures nothing, so that it converts to a
    // plain function pointer, and reaches the vector through `user`.
    tables->ForEachFont(
        [](const vq_font_view_t* views, int32_t count, void* user) {
            for (int32_t i = 0; i < count; i++) ((std::vector<std::string>*)user)->push_back(views[i].name);
        },
        &names);
    // One name and no more, so free entries are not reported.
    EXPECT_EQ(names, std::vector<std::string>{"!NONE"});
}

TEST_F(FontTest, SupportsTextFollowsMarkup) {
    // The font lacks a space, a newline and a tab, yet the first text below counts as covered:
    // these need no glyph.
    vq_font_t* font = MakeMemoryFont({'a', 'b'}, 10);
    EXPECT_EQ(VQ_Graphics_FontSupportsText(font, "ab ba\n\t"), 1);
    EXPECT_EQ(VQ_Graphics_FontSupportsText(font, "abc"), 0);
    // The characters between the bars are markup and need no glyphs.
    EXPECT_EQ(VQ_Graphics_FontSupportsText(font, "a|#ff0000|b"), 1);
    // A doubled bar stands for a literal one, which must then have a glyph.
    EXPECT_EQ(VQ_Graphics_FontSupportsText(font, "a||b"), 0);  // no glyph 124
    EXPECT_EQ(VQ_Graphics_FontSupportsText(font, "a|b"), 0);
    EXPECT_EQ(CountLog("Encountered a text block without ending '|': '|b'."), 1);
    // Without a font nothing is supported, while null text counts as covered.
    EXPECT_EQ(VQ_Graphics_FontSupportsText(nullptr, "a"), 0);
    EXPECT_EQ(VQ_Graphics_FontSupportsText(font, nullptr), 1);
    FreeMemoryFont(font);
}

}  // namespace
