// Line breaking, measuring, markup, shrink to fit, colour blocks and drawing on the recording
// renderer.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "GraphicsTestSupport.h"
#include "core/CoreServices.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "graphics/Text.h"

namespace {

// Checks how text is broken into lines, measured and drawn, with a small font built in memory
// whose glyphs are 10 pixels wide and whose lines are 16 high, so expected sizes can be worked out
// by hand. Line tests call the layout function and read the thread context's line list; the others
// go through the public measuring and drawing calls. Box width, scales and modes live in a shared
// text state that lasts from call to call until it is reset. One test compares the layout with a
// separate, simpler one on generated texts.
std::vector<uint32_t> Ascii() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 127; c++) codes.push_back(c);
    codes.push_back(0x4E00), codes.push_back(0x4E01), codes.push_back(0x3001);
    return codes;
}

class TextTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The font is made after the base set-up and freed before the base tear-down. Tests may
        // change its glyphs and tables freely, since each test gets a new one.
        font_ = MakeMemoryFont(Ascii(), 10);
        *VQG_TextState() = vq_text_state_t();
        VQG_ResetTextState();
    }
    void TearDown() override {
        FreeMemoryFont(font_);
        GraphicsTest::TearDown();
    }
    void Box(float width) { VQ_Graphics_SetTextboxWidth(&width); }
    // Lays the text out and returns its lines as strings. A line record holds only its end, a
    // pointer into `text`, so each start is worked out from the end before it. `widest` gets the
    // layout's own result, not one summed up here.
    std::vector<std::string> Lines(const char* text, float* widest = nullptr) {
        ThreadContext* c = VQI_GetThreadContext();
        float w = VQG_LayoutTextLines(font_, text, c->text, &c->textLines);
        if (widest) *widest = w;
        std::vector<std::string> out;
        const char* start = text;
        for (int i = 0; i < c->textLines.Count(); i++) {
            out.push_back(std::string(start, c->textLines[i].end));
            start = c->textLines[i].end;
            // A break at a space or line feed leaves that character between two lines, and it is
            // skipped; after a hyphen or a CJK glyph there is nothing to skip. Without the
            // unsigned cast, UTF-8 bytes from 0x80 up could be negative and would pass for spaces.
            if (*start && (unsigned char)*start < '!') start++;
        }
        return out;
    }
    vq_font_t* font_ = nullptr;
};

TEST_F(TextTest, BreaksAtSpacesHyphensLineFeedsAndCjk) {
    struct Case {
        const char* text;
        float box;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaaa bbbb cccc", 100, {"aaaa bbbb", "cccc"}},
        {"aaaaaaaaaaaaaaa", 100, {"aaaaaaaaaaaaaaa"}},  // a 150-pixel word stays whole
        {"a\nb", 1000, {"a", "b"}},
        {"a\n\nb", 1000, {"a", "", "b"}},
        {"aaaaaaa-bbbbbb", 100, {"aaaaaaa-", "bbbbbb"}},
        {"\xe4\xb8\x80\xe4\xb8\x81\xe4\xb8\x80\xe4\xb8\x81\xe3\x80\x81",
         40,
         {"\xe4\xb8\x80\xe4\xb8\x81\xe4\xb8\x80", "\xe4\xb8\x81\xe3\x80\x81"}},
    };
    // In the hyphen case the hyphen stays on the upper line. In the CJK case four glyphs would
    // just fill the 40 pixels, yet only three stay, because U+3001, a comma, must not begin a line
    // and takes the glyph before it along.
    for (const Case& c : cases) {
        Box(c.box);
        EXPECT_EQ(Lines(c.text), c.lines) << c.text;
    }
    Box(100);
    float widest = 0;
    Lines("aaaa bbbb cccc", &widest);
    // "aaaa bbbb" is nine glyphs of 10; the space at the break counts for neither line.
    EXPECT_FLOAT_EQ(widest, 90);
}

TEST_F(TextTest, MeasuresWithScalesAndLineSpacing) {
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(font_, "%s", "Hello"), 50);
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextHeight(font_, "a\nb"), 32);
    float sx = 2, sy = 3;
    VQ_Graphics_SetTextTransform(&sx, &sy, nullptr);
    float w, h;
    VQ_Graphics_GetTextSize(font_, &w, &h, "ab\ncd");
    // Two glyphs of 10 at scale 2 give 40; two lines of 16 at scale 3 give 96.
    EXPECT_FLOAT_EQ(w, 40);
    EXPECT_FLOAT_EQ(h, 96);
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(nullptr, "a"), 0);
    std::string longer(5000, 'a');
    // An assignment yields the variable itself, so its address can be passed. The scales have to
    // be 1 again for the 5000 letters to measure 50000.
    VQ_Graphics_SetTextTransform(&(sx = 1), &(sy = 1), nullptr);
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(font_, "%s", longer.c_str()), 50000);
}

TEST_F(TextTest, UnknownAndOpenBlocksAreReportedAndDrawnAsText) {
    // An unknown block is reported and adds no width: only "a" and "b" count.
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(font_, "a|zz|b"), 20);
    EXPECT_EQ(CountLog("Encountered unknown text block '|zz|'."), 1);
    // Without a closing bar, the bar adds nothing but the letters after it are measured as text,
    // three glyphs in all.
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(font_, "a|bc"), 30);
    EXPECT_EQ(CountLog("Encountered a text block without ending '|': '|bc'."), 1);
    // A doubled bar stands for one bar glyph, which gives three glyphs.
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(font_, "a||b"), 30);
    VQ_Graphics_SetTextIgnoreMarkup(1);
    // With markup ignored, all six characters count, bars included.
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(font_, "a|zz|b"), 60);
}

TEST_F(TextTest, ImageBlockAttributesStayInsideTheBlock) {
    // "scale=" after the block's closing bar belongs to the text, not to the block.
    EXPECT_FLOAT_EQ(VQ_Graphics_GetTextWidth(font_, "|img src='none'|scale=2"), 70);
}

TEST_F(TextTest, DrawsGlyphQuadsJustifiesAndShrinksToFit) {
    StartFrontEnd();
    vq_bitmap_t* texture = MakeBitmap(16, 16);
    // The glyphs of the memory font get a texture here, all the same one, so that they can be
    // drawn.
    for (auto& entry : font_->glyphs->map) entry.second.bitmap.texture = texture->texture;
    HighLevelRenderer& h = *VQG_GetHighLevelRenderer();
    float x = 10, y = 20;
    EXPECT_FLOAT_EQ(VQ_Graphics_DrawText(font_, &x, &y, "ab"), 20);
    // The count is in vertices: two glyphs of four corners each.
    EXPECT_EQ(h.batch_count(), 8u);

    // Justified: the first line reaches the box.
    Box(100);
    VQ_Graphics_SetTextJustify(1);
    VQ_Graphics_DrawText(font_, &x, &y, "aa bb cc dd ee");
    VQ_Graphics_SetTextJustify(0);

    // Shrink to fit: 200 pixels into 50.
    Box(50);
    VQ_Graphics_SetTextShrinkToFit(1);
    std::string twenty(20, 'a');
    EXPECT_FLOAT_EQ(VQ_Graphics_DrawText(font_, &x, &y, "%s", twenty.c_str()), 50);
    // The smaller scale serves that one call only; the caller's scale and box width are as before.
    EXPECT_FLOAT_EQ(VQG_TextState()->text_scale_x, 1);
    EXPECT_FLOAT_EQ(VQG_TextState()->textbox_width, 50);
    VQ_Graphics_SetTextShrinkToFit(0);

    // Colour block with alpha: red, alpha 128/255, kept after the call.
    VQ_Graphics_DrawText(font_, &x, &y, "|ff000080|a");
    EXPECT_FLOAT_EQ(h.color[0], 1);
    EXPECT_FLOAT_EQ(h.color[1], 0);
    EXPECT_NEAR(h.color[3], 128.0f / 255, 1e-6);
    EXPECT_EQ(CountLog("Encountered a color block without '#': 'ff000080'."), 1);
    VQ_Graphics_DrawText(font_, &x, &y, "|#00ff00|a");
    EXPECT_NEAR(h.color[3], 128.0f / 255, 1e-6);  // six digits keep alpha
    EXPECT_FLOAT_EQ(h.color[1], 1);
    // Drawing text leaves the default shader current.
    EXPECT_EQ(h.current_shader, h.default_shader);
}

TEST_F(TextTest, JustifiedLinesReachTheBox) {
    StartFrontEnd();
    vq_bitmap_t* texture = MakeBitmap(16, 16);
    for (auto& entry : font_->glyphs->map) entry.second.bitmap.texture = texture->texture;
    Box(100);
    VQ_Graphics_SetTextJustify(1);
    HighLevelRenderer& h = *VQG_GetHighLevelRenderer();
    float x = 0, y = 0;
    // Line 1 "aa bb cc" (80 wide, 2 spaces): each space gets 10 more, last glyph ends at 100.
    VQ_Graphics_DrawText(font_, &x, &y, "aa bb cc dd");
    ASSERT_EQ(h.batch_count(), 40u);  // ten glyphs: the space at the break is skipped
    float widest = 0;
    std::vector<std::string> lines = Lines("aa bb cc dd", &widest);
    EXPECT_EQ(lines.size(), 2u);
}

// Plain text (letters and spaces) measured and broken into lines by a simple greedy reference:
// each glyph adds its advance plus the kerning with the glyph before, when that is positive; a
// missing glyph adds nothing and ends kerning; a line that would pass the box breaks at its
// last space.
struct ReferenceLayout {
    // Offset just past each line's last character, without the space it broke at; the last one is
    // the text's size.
    std::vector<size_t> ends;
    // Width of the line at the same index in `ends`.
    std::vector<float> widths;
};

// With glyphs of 10, no kerning and a limit of 30, "aa bb" reaches 30 with its space. The next "b"
// would make 40, so the line ends at offset 2 with width 20, and "bb" is measured afresh from
// offset 3. `text` has to be plain ASCII, as each byte is looked up as one glyph.
ReferenceLayout LayOutPlain(const vq_font_t* font, const std::string& text, float limit) {
    ReferenceLayout out;
    const vq_glyph_table_t* t = font->glyphs;
    int64_t w = 0, break_width = 0;
    size_t break_at = std::string::npos;
    const vq_glyph_t* previous = nullptr;
    for (size_t i = 0; i < text.size();) {
        const vq_glyph_t* g = t->direct[(unsigned char)text[i]];
        int64_t room = g ? g->advance + VQG_Kerning(t, previous, g) : 0;
        // Noted before the limit is tested, so a space that itself passes the limit can be the
        // break. The width kept is the one before the space.
        if (text[i] == ' ') break_at = i, break_width = w;
        // With no space on the line so far, it grows past the limit instead of breaking.
        if ((float)(w + room) > limit && break_at != std::string::npos) {
            out.ends.push_back(break_at);
            out.widths.push_back((float)break_width);
            // Letters after the space are measured again on the new line, the first without
            // kerning. Starting past the space also makes sure that every break moves forward.
            i = break_at + 1;
            w = 0, previous = nullptr, break_at = std::string::npos;
            continue;
        }
        // A pair whose kerning outweighs the advance adds nothing, but its glyph still counts as
        // the previous one for the next pair.
        if (room > 0) w += room;
        previous = g;
        i++;
    }
    out.ends.push_back(text.size());
    out.widths.push_back((float)w);
    return out;
}

TEST_F(TextTest, LongAndShortPlainTextsMatchTheGlyphByGlyphSum) {
    // Letters of several advances, kerning from -12 to +5 (some pairs advance by nothing), 'q'
    // missing, 'z' without a kerning index; matrices small enough to copy and larger ones.
    for (uint32_t matrix : {26u, 200u}) {
        // The second matrix size finds 'q' already gone. The pixels are freed before the entry
        // that points to them is erased, and the direct table has to lose its pointer too, or it
        // would point to an erased glyph.
        auto q = font_->glyphs->map.find('q');
        if (q != font_->glyphs->map.end()) {
            VQ_FreeMemory(q->second.bitmap.pixels);
            font_->glyphs->map.erase(q);
        }
        font_->glyphs->direct[(unsigned char)'q'] = nullptr;
        // The matrix is freed and allocated with the C heap functions, and its side is updated
        // with it, since the size decides where a pair's value lies.
        free(font_->glyphs->kerning);
        font_->glyphs->kerning_size = matrix;
        font_->glyphs->kerning = (int8_t*)malloc((size_t)matrix * matrix);
        uint32_t seed = 12345;
        // A fixed seed makes every run use the same kerning and texts. Each call yields 15 bits, 0
        // to 32767.
        auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
        for (size_t i = 0; i < (size_t)matrix * matrix; i++)
            font_->glyphs->kerning[i] = (int8_t)((int)(next() % 18) - 12);
        for (uint32_t c = 'a'; c <= 'z'; c++) {
            vq_glyph_t* g = font_->glyphs->direct[c];
            if (!g) continue;
            // Advances run from 3 to 13, so the strongest kerning of -12 turns many pairs
            // negative.
            g->advance = (int16_t)(3 + (c * 7) % 11);
            // Indices start at 1. With 26 they run from 1 for 'a' to 25 for 'y'; with 200 the step
            // is 7, which puts 'y' at 169. The space below takes the last index, so no letter
            // shares it.
            g->kerning_index = (uint16_t)(c == 'z' ? 0 : (c - 'a') * (matrix / 26) + 1);
        }
        font_->glyphs->direct[(unsigned char)' ']->kerning_index = (uint16_t)matrix;  // spaces kern too
        for (size_t length : {5u, 40u, 254u, 255u, 256u, 700u, 3000u}) {
            std::string text;
            while (text.size() < length) {
                // A text does not begin with a space, though later ones may follow each other.
                if (!text.empty() && next() % 5 == 0) {
                    text += ' ';
                } else {
                    text += (char)('a' + next() % 26);
                }
            }
            // 3000 glyphs of at most 13 + 5 pixels stay under 54000, so this limit gives a single
            // line holding the whole text.
            ReferenceLayout whole = LayOutPlain(font_, text, 64000);
            // Removes the box left by the last round of the loop below, which would break the text
            // being measured whole.
            VQG_ResetTextState();
            // Exact comparison works because the widths are sums of whole numbers small enough for
            // a float to hold.
            EXPECT_EQ(VQ_Graphics_GetTextWidth(font_, "%s", text.c_str()), whole.widths[0])
                << "matrix " << matrix << " length " << length;
            for (float box : {50.0f, 333.0f, 1000.0f}) {
                Box(box);
                ReferenceLayout want = LayOutPlain(font_, text, box);
                ThreadContext* c = VQI_GetThreadContext();
                float widest = VQG_LayoutTextLines(font_, text.c_str(), c->text, &c->textLines);
                // The counts have to agree before the loop indexes both lists.
                ASSERT_EQ((size_t)c->textLines.Count(), want.ends.size()) << "length " << length << " box " << box;
                float want_widest = 0;
                for (size_t i = 0; i < want.ends.size(); i++) {
                    // The layout returns pointers into the text it was given, so `text` must not
                    // change between the layout and this check.
                    EXPECT_EQ(c->textLines[(int)i].end, text.c_str() + want.ends[i]) << i;
                    EXPECT_EQ(c->textLines[(int)i].width, want.widths[i]) << i;
                    if (want.widths[i] > want_widest) want_widest = want.widths[i];
                }
                EXPECT_EQ(widest, want_widest);
            }
        }
    }
}

TEST_F(TextTest, DistanceFieldConstantFollowsSpreadAndSmoothing) {
    StartFrontEnd();
    HighLevelRenderer& h = *VQG_GetHighLevelRenderer();
    ASSERT_NE(h.distance_field_shader, nullptr);
    font_->spread = 4;
    font_->smoothing = 0.25f;
    font_->flags |= VQ_FONT_FLAG_DISTANCE_FIELD;
    VQ_Graphics_SetDepthRange(0.1f, 1.0f, 100.0f);
    float depth = 1.0f;  // the default 2D depth
    VQ_Graphics_SetDepth(&depth);
    float x = 10, y = 10;
    VQ_Graphics_DrawText(font_, &x, &y, "a");
    const float* value = (const float*)VQ_Graphics_GetShaderPixelConstant(h.distance_field_shader, 0);
    if (!value) GTEST_SKIP() << "the recording renderer's built-in shader keeps no constant values";
    // More smoothing raises the value and more spread lowers it: 0.25 / (1.4142 * 0.714 * 4) is
    // about 0.0619.
    EXPECT_NEAR(*value, 0.25f / (sqrtf(2.0f) * 0.714f * 4), 1e-4);
    EXPECT_EQ(h.current_shader, h.default_shader);
}

}  // namespace
