// Fonts generated from their source when no readable .mft exists: a font database (the font's
// name + ".xml") describes a strip image of glyphs side by side; the glyphs are cut out, kerned
// automatically, measured and coloured. TrueType sources are checked and refused: such fonts are
// made ahead with tools/mftgen.
#include "graphics/FontGeneration.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapLoader.h"
#include "graphics/BitmapPacking.h"
#include "graphics/Bitmaps.h"

namespace {

typedef EngineDataManager::Database Database;
typedef EngineDataManager::Array Array;
typedef EngineDataManager::Node Node;

const char kSettingsReason[] = "Array 'settings' is missing or has bad parms - see specifications.";
const char kGlyphsReason[] = "Array 'glyphs' is missing or has bad parms - see specifications.";

// A token counts as a whole word between start/end, spaces, commas and semicolons.
bool HasToken(const char* text, const char* token) {
    if (!text || !token || !*token) return false;
    size_t length = strlen(token);
    // The search resumes one character after a rejected hit, so a token that first turns up inside
    // a longer word is still found later: in "DISABLE_AUTOKERN2,DISABLE_AUTOKERN" the first hit
    // fails on the '2' and the second is accepted.
    for (const char* at = strstr(text, token); at; at = strstr(at + 1, token)) {
        bool before = at == text || at[-1] == ' ' || at[-1] == ',' || at[-1] == ';';
        char after = at[length];
        if (before && (after == 0 || after == ' ' || after == ',' || after == ';')) return true;
    }
    return false;
}

// A number or a ratio a/b; `fallback` when there is no text.
double ParseScale(const char* text, double fallback) {
    if (!text || !*text) return fallback;
    const char* slash = strchr(text, '/');
    if (!slash) return atof(text);
    double denominator = atof(slash + 1);
    // atof stops at the slash, so "3/2" reads as 3 divided by 2, which is 1.5. A zero or
    // unreadable denominator gives the fallback instead of an infinity.
    return denominator != 0 ? atof(text) / denominator : fallback;
}

// The fallback covers a missing or empty value only; text that is not a number goes through atof
// and comes back as 0.
double NumberOr(const Database* db, const char* node, const char* key, double fallback) {
    const char* value = db->GetValue("settings", node, key);
    return value && *value ? atof(value) : fallback;
}

// The scale an INPUT node's id names: "INPUT" is 1, "INPUT@2x" 2, "INPUT@3/2" 1.5.
double InputScale(const char* id) {
    if (!id || strncmp(id, "INPUT", 5) != 0 || id[5] == 0 || id[5] != '@') return 1;
    std::string rest;
    // Every 'x' is dropped wherever it stands, so "2x" becomes "2" and "3/2x" becomes "3/2" before
    // parsing. Nothing after the '@' leaves an empty string, which parses to 1.
    for (const char* p = id + 6; *p; p++)
        if (*p != 'x' && *p != 'X') rest += *p;
    double scale = ParseScale(rest.c_str(), 1);
    // BitmapRoad divides by this value, so it must stay above zero.
    return scale > 0 ? scale : 1;
}

void ParseColor(const char* text, float rgb[3]) {
    if (!text) return;
    if (*text == '#') text++;
    if (strlen(text) < 6) return;
    // The third byte stays 0 and ends the string for strtol; only two digits are copied in each
    // round.
    char part[3] = {};
    for (int i = 0; i < 3; i++) {
        memcpy(part, text + 2 * i, 2);
        rgb[i] = (float)strtol(part, nullptr, 16) / 255.0f;
    }
}

// The slash is kept so that a file name can be appended directly. A path without one gives an
// empty string.
std::string Folder(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? std::string(path, (size_t)(slash - path + 1)) : std::string();
}

// The file as named, in the database's folder, or under "../build/".
std::string LocateSource(const char* value, const char* database_name) {
    if (VQ_FileSystem_FileExists(value)) return value;
    std::string beside = Folder(database_name) + value;
    if (VQ_FileSystem_FileExists(beside.c_str())) return beside;
    std::string build = std::string("../build/") + value;
    if (VQ_FileSystem_FileExists(build.c_str())) return build;
    VQ_Log(1, "Unable to find font source file %s.", value);
    // The name is returned even when nothing was found; the failure then shows when the caller
    // tries to load it.
    return value;
}

// Pixels are four bytes with alpha last, and any alpha above zero counts as ink here. Callers must
// keep x and y inside the image.
bool Alpha(const vq_bitmap_t* image, int32_t x, int32_t y) {
    return image->pixels[((size_t)y * (size_t)image->pixel_width + (size_t)x) * 4 + 3] != 0;
}

// Both top and bottom are included in the test.
bool ColumnEmpty(const vq_bitmap_t* image, int32_t x, int32_t top, int32_t bottom) {
    for (int32_t y = top; y <= bottom; y++)
        if (Alpha(image, x, y)) return false;
    return true;
}

// The state of one generation run. VQI_GenerateFontFromSource fills in the scales and kerning
// settings, BitmapRoad builds the glyph table from the image, and Finish kerns and measures it.
// The struct has no destructor, so the entry function must release the database and the table
// itself.
struct Generation {
    vq_font_t* font;
    // Points into a string held by the caller, which must outlive this object.
    const char* database_name;
    Database* db;
    // The scale passed by the caller alone; output_scale is this multiplied by the database's own
    // OUTPUT scale.
    float scale_argument;
    double output_scale = 1;
    int32_t spacing = 0;
    // Rows above and below a line row that kerning also looks at, so that shapes do not touch
    // diagonally.
    int32_t safe_zone = 1;
    // Share of full alpha from which a pixel blocks kerning: 0.75 means an alpha of 192 or more
    // out of 255.
    float threshold = 0.75f;
    bool distance_field = false;
    // Owned here until a successful run hands it to the font.
    vq_glyph_table_t* table = nullptr;
    // Stays empty when the failing step has already logged its own message; the final log line is
    // then skipped.
    std::string reason;

    bool Fail(const char* text) {
        reason = text;
        return false;
    }
    bool CutGlyphs(vq_bitmap_t* image);
    void DetermineKernPairs(const std::vector<vq_glyph_t*>& kerned);
    bool BitmapRoad();
    bool TrueTypeRoad(const char* ttf);
    void Finish(int32_t version);
};

// Walks the strip from left to right and gives each glyph node the next block of inked columns, so
// the nodes must stand in the same order as the drawings. Blocks are parted by fully empty
// columns. The caller must have checked that the "glyphs" array exists.
bool Generation::CutGlyphs(vq_bitmap_t* image) {
    const char* font_name = font->name ? font->name : "";
    VQI_BleedTransparentPixels(image);
    const int32_t width = image->pixel_width, height = image->pixel_height;
    int32_t top = -1, bottom = -1;
    // Finds the first and last inked row of the whole strip. All glyphs share these bounds, and
    // their vertical offsets are counted from this top.
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            if (!Alpha(image, x, y)) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
        }
    }
    if (top < 0) {
        VQ_Log(1, "No pixels found in font '%s' input bitmap.", font_name);
        return false;
    }
    const Array* glyphs = db->GetArray("glyphs");
    const int32_t count = glyphs->GetNumberOfNodes();
    int32_t x = 0;
    for (int32_t n = 0; n < count; n++) {
        const Node* node = glyphs->GetNodeByIndex(n);
        // The code is the node's id ("065"), or an "id" value where the reader keeps one.
        const char* id = node ? node->GetValue("id") : nullptr;
        if (!id && node) id = node->id;
        if (!id || !*id) {
            VQ_Log(1, "No id defined for glyph #%d in font '%s'", n, font_name);
            continue;
        }
        int32_t code = atoi(id);
        if (code < 32 || code > 255) {
            VQ_Log(1, "Font '%s' Glyph #%d index %d is out of bounds", font_name, n, code);
            continue;
        }
        const char* spacing_text = node->GetValue("spacing");
        double spacing_value = spacing_text ? atof(spacing_text) : 0;
        int32_t glyph_spacing = (int32_t)(spacing_value * scale_argument + 0.5);
        // A positive spacing never vanishes through scaling: 0.3 at scale 1 becomes (int)0.8 = 0
        // and is raised to 1 pixel.
        if (glyph_spacing == 0 && spacing_value > 0) glyph_spacing = 1;
        const char* span_text = node->GetValue("span");
        // The number of separate ink blocks that make up one character. A double quote drawn as
        // two strokes needs a span of 2, or its second stroke would be taken for the next glyph.
        int32_t span = span_text && *span_text ? atoi(span_text) : 1;
        vq_glyph_t* glyph = VQG_AddGlyph(table, (uint32_t)code, nullptr);
        // A span of zero marks a character without a drawing, such as a space: it gets only an
        // advance, and the position in the strip does not move.
        if (span <= 0) {
            glyph->x_offset = 0;
            glyph->advance = (int16_t)(spacing + glyph_spacing);
            continue;
        }
        while (x < width && ColumnEmpty(image, x, top, bottom)) x++;
        // With fewer blocks than nodes the pairing of drawings and codes is in doubt, so the whole
        // font is given up.
        if (x >= width) {
            VQ_Log(1, "Input bitmap for '%s' contains %d glyphs LESS than the XML definition file!", font_name,
                   count - n);
            return false;
        }
        const int32_t x0 = x;
        int32_t x1 = x;
        // Each round skips empty columns and then runs over one block. With a span of 2 and
        // strokes at columns 10-11 and 14-15, x1 goes from 10 to 12 and then to 16, so the glyph
        // is 6 columns wide including the gap.
        for (int32_t block = 0; block < span; block++) {
            int32_t scan = x1;
            while (scan < width && ColumnEmpty(image, scan, top, bottom)) scan++;
            // The strip ended before the span was filled; the glyph keeps the blocks found so far.
            if (scan >= width) break;
            while (scan < width && !ColumnEmpty(image, scan, top, bottom)) scan++;
            x1 = scan;
        }
        x = x1;
        // The rows are trimmed to this glyph's own ink, while its columns already fit.
        int32_t first = -1, last = -1;
        for (int32_t y = top; y <= bottom; y++) {
            for (int32_t c = x0; c < x1; c++) {
                if (!Alpha(image, c, y)) continue;
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
        if (first < 0 || last < first) {
            VQ_Log(1,
                   "Sanity check failed for glyph (%d/%d): glyph_end_y <= glyph_start_y (%d <= %d). X0=%d X1=%d. Hint: "
                   "check the (\") character on different inputs.",
                   n, code, last, first, x0, x1);
            return false;
        }
        const int32_t w = x1 - x0, h = last - first + 1;
        uint8_t* pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)((size_t)w * h * 4));
        if (!pixels) return false;
        for (int32_t row = 0; row < h; row++)
            memcpy(pixels + (size_t)row * w * 4, image->pixels + ((size_t)(first + row) * width + x0) * 4,
                   (size_t)w * 4);
        // Pixels from an earlier node with the same code are released first; shared pixels belong
        // to another image and are left alone.
        if (glyph->bitmap.pixels && !glyph->shares_image) VQ_FreeMemory(glyph->bitmap.pixels);
        VQG_InitGlyphBitmap(glyph, w, h, pixels);
        // Trimming removed the rows above the ink, so the offset puts the glyph back at its height
        // within the strip.
        glyph->y_offset = (float)(first - top);
        glyph->x_offset = 0;
        glyph->advance = (int16_t)(spacing + glyph_spacing + w);
    }
    // Blocks left over after the last node are only counted and reported; they do not fail the
    // font.
    int32_t unused = 0;
    while (x < width) {
        while (x < width && ColumnEmpty(image, x, top, bottom)) x++;
        if (x >= width) break;
        unused++;
        while (x < width && !ColumnEmpty(image, x, top, bottom)) x++;
    }
    if (unused)
        VQ_Log(1,
               "Input bitmap for '%s' has %d unused pixel blocks - all glyphs may not have been read properly! Hint: "
               "check the (\") character on different inputs.",
               font_name, unused);
    return true;
}

// Empty columns at the right end of `glyph` (right) or its left end, in line row `row`.
int32_t EmptyColumns(const vq_glyph_t* glyph, bool right, int32_t row, int32_t zone, float threshold, int32_t limit) {
    const vq_bitmap_t* b = &glyph->bitmap;
    // The offset turns a line row into a bitmap row, so two glyphs of different height can be
    // compared on the same line.
    const int32_t y0 = (int32_t)lroundf(glyph->y_offset);
    int32_t count = 0;
    // A row without ink in reach never breaks the loop and returns the limit, which keeps blank
    // rows from giving an endless gap.
    for (; count < limit; count++) {
        int32_t x = right ? b->pixel_width - 1 - count : count;
        bool solid = false;
        for (int32_t y = row - zone; y <= row + zone && !solid; y++) {
            int32_t local = y - y0;
            // Rows above or below the bitmap count as empty.
            if (local < 0 || local >= b->pixel_height) continue;
            uint8_t alpha = b->pixels[((size_t)local * b->pixel_width + x) * 4 + 3];
            solid = (float)alpha / 255.0f >= threshold;
        }
        if (solid) break;
    }
    return count;
}

// For every ordered pair, finds how far the second glyph can slide left before some row gets too
// close. Each row adds the free columns on the right of the first and on the left of the second;
// the smallest sum wins and is stored negated. Row sums of 5, 2 and 7 store -2.
void Generation::DetermineKernPairs(const std::vector<vq_glyph_t*>& kerned) {
    const uint32_t size = table->kerning_size;
    for (vq_glyph_t* first : kerned) {
        for (vq_glyph_t* second : kerned) {
            // The second glyph picks the row of the matrix and the first the column. Kerning
            // indices start at 1, hence the subtraction.
            int8_t* slot = &table->kerning[(size_t)(second->kerning_index - 1) * size + (first->kerning_index - 1)];
            if (!first->bitmap.pixels || !second->bitmap.pixels) {
                *slot = 0;
                continue;
            }
            // Each side may give at most one column less than the narrower glyph: widths 10 and 4
            // give a limit of 3, so a gap of 6 at most.
            const int32_t limit = std::min(first->bitmap.pixel_width, second->bitmap.pixel_width) - 1;
            const int32_t a0 = (int32_t)lroundf(first->y_offset), b0 = (int32_t)lroundf(second->y_offset);
            const int32_t start = std::min(a0, b0);
            const int32_t end = std::max(a0 + first->bitmap.pixel_height, b0 + second->bitmap.pixel_height);
            int32_t gap = INT32_MAX;
            for (int32_t row = start; row < end; row++) {
                int32_t sum = EmptyColumns(first, true, row, safe_zone, threshold, limit) +
                              EmptyColumns(second, false, row, safe_zone, threshold, limit);
                gap = std::min(gap, sum);
            }
            if (gap == INT32_MAX) gap = 0;
            if (gap > 120)
                VQ_Log(1,
                       "Sanity check fail: DetermineKernPairs for chars 0x%x and 0x%x has too large padding (%d). "
                       "Total needs to fit into 8-bit signed int in selected mft format!",
                       (unsigned)first->bitmap.frame_index, (unsigned)second->bitmap.frame_index, -gap);
            // A signed byte holds at most 128 columns of gap.
            *slot = (int8_t)std::max(-gap, -128);
        }
    }
}

// Chooses the input image, loads it, resizes it to the output scale and cuts it into a new table.
// On failure the table may already exist; the entry function frees it.
bool Generation::BitmapRoad() {
    const Array* settings = db->GetArray("settings");
    const Node* chosen = nullptr;
    double chosen_scale = 0;
    for (int32_t i = 0; i < settings->GetNumberOfNodes(); i++) {
        const Node* node = settings->GetNodeByIndex(i);
        if (!node || !node->id || strncmp(node->id, "INPUT", 5) != 0 || !node->GetValue("bitmap")) continue;
        double scale = InputScale(node->id);
        if (fabs(scale - output_scale) < 0.01) {
            chosen = node, chosen_scale = scale;
            break;
        }
        // A larger input replaces the chosen one only while that is still below the output scale,
        // so the order of the nodes matters. With inputs 1, 2, 4 and an output of 1.5, 2 replaces
        // 1 and 4 is passed over; the image is then shrunk by 0.75.
        if (!chosen || (scale > chosen_scale && chosen_scale < output_scale)) chosen = node, chosen_scale = scale;
    }
    if (!chosen) return Fail(kSettingsReason);
    const char* value = chosen->GetValue("bitmap");
    VQ_Print("Selecting bitmap input '%s' for scale %.2fx (closest match).", value, output_scale);
    double adjusted = output_scale / chosen_scale;
    // Differences under one percent are ignored, which spares the glyphs a blurring resize.
    if (fabs(adjusted - 1) < 0.01) adjusted = 1;
    VQ_Print("Adjusted scale with %s is %g.", value, adjusted);
    std::string path = LocateSource(value, database_name);

    vq_bitmap_t image = {};
    image.name = strdup(path.c_str());
    image.state = 1;
    image.ref_count = 1;
    bool loaded = LoadBitmapPixels(&image) && image.pixels;
    bool cut = false;
    if (!loaded) {
        VQ_Log(1, "Unable to open image file '%s'. Make sure the file '%s' exist.", path.c_str(), path.c_str());
        reason = kSettingsReason;
    } else {
        if (fabs(adjusted - 1) >= 0.000001) {
            vq_bitmap_t scaled = {};
            int32_t w = (int32_t)(image.pixel_width * adjusted), h = (int32_t)(image.pixel_height * adjusted);
            if (VQ_Bitmaps_Resize(&scaled, &image, w, h)) {
                // The resized pixels take the place of the loaded ones, so the old buffer goes
                // first and the cleanup below frees the new one. If the resize fails, the image is
                // cut at its own size.
                VQ_FreeMemory(image.pixels);
                image.pixels = scaled.pixels;
                image.width = image.pixel_width = scaled.pixel_width;
                image.height = image.pixel_height = scaled.pixel_height;
            }
        }
        table = VQG_CreateGlyphTable();
        // All 256 codes get an entry, so Finish must expect glyphs without pixels.
        for (uint32_t code = 0; code < 256; code++) VQG_AddGlyph(table, code, nullptr);
        if (!db->GetArray("glyphs")) {
            reason = kGlyphsReason;
        } else {
            cut = CutGlyphs(&image);
            if (!cut) reason = kGlyphsReason;
        }
    }
    // Runs on success and failure alike. The glyphs hold their own copies of the pixels, so the
    // strip can go.
    VQG_FreeBitmapPixels(&image);
    FreeBitmapFrames(&image, true);
    free(image.name);
    return cut;
}

// Checks and reports the settings of a TrueType source but returns false on every path, so Finish
// is not reached for such fonts.
bool Generation::TrueTypeRoad(const char* ttf) {
    std::string path = LocateSource(ttf, database_name);
    VQ_Print("Using TTF source font '%s'.", path.c_str());
    if (const char* strings = db->GetValue("settings", "INPUT", "strings")) {
        VQ_Print("Using input strings from '%s'.", strings);
        std::string located = Folder(database_name) + strings;
        if (!VQ_FileSystem_FileExists(located.c_str()))
            VQ_Popup(2, "Unable to find font language strings xml source file %s", located.c_str());
        VQ_Log(1, "VQI_CreateFontGlyphsArrayFromStrings not available.");
    }
    if (db->GetNode("settings", "DISTANCE_FIELD")) {
        int32_t version = (int32_t)NumberOr(db, "VERSION", "value", 1);
        double size =
            NumberOr(db, "DISTANCE_FIELD", "size_px", floor(output_scale * NumberOr(db, "INPUT", "size_px", 22) + 0.5));
        double spread = NumberOr(db, "DISTANCE_FIELD", "spread", 0);
        double smoothing = NumberOr(db, "DISTANCE_FIELD", "smoothing", 0.25);
        if (version < 2) return Fail("Distance field support requires font database version 2 or later.");
        if (size < 1) return Fail("Distance field size_px must be greater than 0.");
        // Zero is also what a missing spread reads as, so the database has to state one.
        if (spread == 0) return Fail("Distance field spread is invalid.");
        if (smoothing < 0) return Fail("Distance field smoothing is invalid.");
        font->flags |= VQ_FONT_FLAG_DISTANCE_FIELD;
        font->spread = (float)spread;
        font->smoothing = (float)smoothing;
    }
    VQ_Log(1, "VQI_CreateFontGlyphBitmapsFromTTF not available.");
    return false;
}

// Turns the cut glyphs into a finished font. The order matters: kerning reads the offsets before
// they are shifted, the line height needs the shifted offsets, and the colour gradient needs the
// line height.
void Generation::Finish(int32_t version) {
    const float font_scale = font->scale > 0 ? font->scale : 1.0f;
    // Kerning preparation: bled colours, near-transparent pixels cleared, the topmost glyph row.
    float top = 1e30f;
    std::vector<uint32_t> codes;
    for (auto& entry : table->map) codes.push_back(entry.first);
    // Sorting makes the kerning indices independent of the map's own order. The codes are all
    // existing keys, so the lookups by [] below add no entries.
    std::sort(codes.begin(), codes.end());
    for (uint32_t code : codes) {
        vq_glyph_t* glyph = &table->map[code];
        glyph->bitmap.frame_index = (int32_t)code;  // for the kerning report only
        vq_bitmap_t* b = &glyph->bitmap;
        if (!b->pixels) continue;
        VQI_BleedTransparentPixels(b);
        for (size_t i = 0; i < (size_t)b->pixel_width * b->pixel_height; i++)
            if (b->pixels[i * 4 + 3] <= 4) b->pixels[i * 4 + 3] = 0;
        top = std::min(top, glyph->y_offset);
    }
    // No glyph had pixels.
    if (top > 1e29f) top = 0;
    const char* tags = db->GetValue("settings", "TAGS", "value");
    std::vector<vq_glyph_t*> kerned;
    if (!HasToken(tags, "DISABLE_KERN_PAIRING")) {
        for (uint32_t code : codes) {
            if (code == '-' || code == '_' || code == 0xA0 || code < 33 || code > 1327) continue;
            char id[16];
            // Glyph ids are written with three digits, so code 65 is looked up as "065".
            snprintf(id, sizeof id, "%03u", code);
            if (HasToken(db->GetValue("glyphs", id, "tags"), "DISABLE_AUTOKERN")) continue;
            vq_glyph_t* glyph = &table->map[code];
            // Set to the position in `kerned` plus one, which DetermineKernPairs relies on to
            // address the matrix.
            glyph->kerning_index = (uint16_t)(kerned.size() + 1);
            kerned.push_back(glyph);
        }
    }
    if (!kerned.empty()) {
        free(table->kerning);
        table->kerning_size = (uint32_t)kerned.size();
        table->kerning = (int8_t*)calloc((size_t)kerned.size() * kerned.size(), 1);
        if (table->kerning) DetermineKernPairs(kerned);
    }
    // The codes were lent to this field for the kerning report and must not stay behind as frame
    // numbers.
    for (uint32_t code : codes) table->map[code].bitmap.frame_index = 0;

    // Metrics.
    const bool df = distance_field;
    // Moves the glyphs up but leaves two rows above the topmost one: a top of 5 gives a margin of
    // 3, and that glyph ends at offset 2.
    const float margin = df ? top : (top >= 2 ? top - 2 : 0);
    // Cut to whole pixels before the division by the font scale: an offset of 3 at scale 1.5 is
    // 4.5, then 4, and with a font scale of 2 it becomes 2.
    const float shift = (float)(int32_t)(NumberOr(db, "Y_OFFSET", "value", 0) * scale_argument) / font_scale;
    float height = 0;
    for (uint32_t code : codes) {
        vq_glyph_t* glyph = &table->map[code];
        glyph->y_offset += shift;
        if (!glyph->bitmap.pixels) continue;
        glyph->y_offset -= margin;
        height = std::max(height, (float)glyph->bitmap.pixel_height + ceilf(glyph->y_offset));
    }
    // Version 1 databases measure the line by the tallest bitmap alone and ignore where the glyphs
    // sit.
    if (version == 1) {
        height = 0;
        for (uint32_t code : codes)
            if (table->map[code].bitmap.pixels) height = std::max(height, (float)table->map[code].bitmap.pixel_height);
    } else {
        // The shift is taken out again so that moving the glyphs does not change the line height.
        height -= (float)(int32_t)shift;
        if (!df) height -= 2;
    }
    int32_t font_height = (int32_t)(NumberOr(db, "FONT_HEIGHT_MULTIPLIER", "value", 1) * height) + (df ? 1 : 0);

    // Colour effects: a vertical gradient over the line; alpha is kept.
    if (const Array* effects = db->GetArray("effects")) {
        // Each effect overwrites the colours completely, so with several nodes the last one
        // decides.
        for (int32_t i = 0; i < effects->GetNumberOfNodes(); i++) {
            const Node* node = effects->GetNodeByIndex(i);
            float top_color[3] = {1, 0, 0}, bottom_color[3] = {0, 0, 1};
            ParseColor(node->GetValue("color_top"), top_color);
            ParseColor(node->GetValue("color_bottom"), bottom_color);
            for (uint32_t code : codes) {
                vq_glyph_t* glyph = &table->map[code];
                vq_bitmap_t* b = &glyph->bitmap;
                // Shared pixels would be recoloured for other users too, and a height of zero
                // would break the division below.
                if (!b->pixels || glyph->shares_image || font_height <= 0) continue;
                for (int32_t row = 0; row < b->pixel_height; row++) {
                    float t = (glyph->y_offset + (float)row) / (float)font_height;
                    uint8_t* p = b->pixels + (size_t)row * b->pixel_width * 4;
                    for (int32_t x = 0; x < b->pixel_width; x++, p += 4)
                        for (int c = 0; c < 3; c++) {
                            float v = t * top_color[c] + (1 - t) * bottom_color[c];
                            // Offsets can put a row outside the line, so the value is clamped
                            // before it is rounded to a byte.
                            p[c] = (uint8_t)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f);
                        }
                }
            }
        }
    }

    // A baseline already set on the font is moved along with the removed margin; otherwise it is
    // put at 90 percent of the height, such as 36 for 40. It is read here before being overwritten
    // below, so Finish must run once per generation.
    float baseline =
        font->baseline ? (float)font->baseline - roundf(margin) + 2 + (df ? 0 : 1) : roundf(0.9f * (float)font_height);
    const int32_t padding = (int32_t)NumberOr(db, "LINE_PADDING_OFFSET", "value", 0);
    font->line_height = (int32_t)(font_scale * (float)(font_height + padding));
    font->baseline = (int32_t)(font_scale * baseline);
    font->height = (int32_t)(font_scale * (float)font_height);
}

}  // namespace

// Opens the database, reads the common settings, runs the road for the source type and swaps in
// the new glyphs only after everything succeeded. Problems with the database and its settings end
// in one log line, and the database is released on each path that got it.
bool VQI_GenerateFontFromSource(vq_font_t* font, float scale) {
    if (!font || !font->name) return false;
    std::string database_name = std::string(font->name) + ".xml";
    VQ_Print("Attempting to generate font from source '%s'", database_name.c_str());
    Generation g;
    g.font = font;
    g.database_name = database_name.c_str();
    g.scale_argument = scale;
    g.db = EngineDataManager::GetDatabase(database_name.c_str());
    bool ok = false;
    if (!g.db || g.db->GetNumberOfArrays() == 0) {
        g.reason = "Font database not found or doesn't contain any arrays.";
    } else if (!g.db->GetArray("settings")) {
        g.reason = kSettingsReason;
    } else {
        int32_t version = (int32_t)NumberOr(g.db, "VERSION", "value", 1);
        if (version <= 0) {
            g.reason = "Font database is of invalid version.";
        } else {
            double output = ParseScale(g.db->GetValue("settings", "OUTPUT", "scale"), 1) * scale;
            // An output scale out of range does not stop the generation; it goes on at 1.
            if (output < 0.001 || output > 10) {
                VQ_Log(1,
                       "VQI_GenerateFontFromSource: scale factor %g for font %s is invalid. Use values > 0 and < 10.",
                       output, font->name);
                output = 1;
            }
            g.output_scale = output;
            double spacing = NumberOr(g.db, "SPACING", "value", 0);
            // Fractions from 0.6 up round up: 1.5 gives 1 and 1.6 gives 2. A positive spacing
            // keeps at least one pixel.
            g.spacing = (int32_t)(output * spacing + 0.4);
            if (g.spacing == 0 && spacing > 0) g.spacing = 1;
            g.threshold = (float)NumberOr(g.db, "AUTO_KERN_THRESHOLD", "value", 0.75);
            // Scaled by the caller's scale, not the output scale, and never below one row.
            g.safe_zone = std::max(1, (int32_t)(NumberOr(g.db, "Y_SAFEZONE", "value", 2) * scale));
            const char* ttf = g.db->GetValue("settings", "INPUT", "ttf");
            const char* bitmap = g.db->GetValue("settings", "INPUT", "bitmap");
            // A ttf source takes precedence when the node names both.
            if (ttf) {
                g.TrueTypeRoad(ttf);
            } else if (!bitmap) {
                g.reason = "Font database has no INPUT bitmap or ttf source.";
            } else if (g.BitmapRoad()) {
                g.Finish(version);
                VQG_FreeGlyphTable(font->glyphs);
                font->glyphs = g.table;
                // Ownership has passed to the font; without this the cleanup below would free the
                // table in use.
                g.table = nullptr;
                ok = true;
            }
        }
    }
    // A failed generation keeps the glyphs the font had.
    if (g.table) VQG_FreeGlyphTable(g.table);
    if (!ok && !g.reason.empty())
        VQ_Log(1, "Failed to generate font from source '%s': %s", database_name.c_str(), g.reason.c_str());
    if (g.db) EngineDataManager::ReleaseDatabase(g.db);
    return ok;
}

bool VQG_SaveGeneratedFont(vq_font_t* font) {
    if (!font || !font->name) return false;
    // Beside its database: the first search path that holds "<name>.xml".
    std::string path = font->name;
    if (!strstr(font->name, "://")) {
        vq_string_list_t* paths = VQ_FileSystem_GetSearchPaths();
        for (int32_t i = 0; paths && i < paths->count; i++) {
            // Joined without a separator, so the search paths are expected to end in one.
            std::string candidate = std::string(paths->items[i]) + font->name;
            if (VQ_FileSystem_FileExists((candidate + ".xml").c_str())) {
                path = candidate;
                break;
            }
        }
        // The list belongs to this function and is freed whether or not a match was found; without
        // a match the font's plain name is used.
        VQ_FreeStringList(paths);
    }
    return VQ_Graphics_SaveFont(font, path.c_str()) != 0;
}
