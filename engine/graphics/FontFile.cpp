// Glyph tables and the .mft reader and writer. The reader works on the whole file in memory
// and checks every item against the bytes left, so a damaged file fails cleanly.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsContext.h"

// Pair with VQG_FreeGlyphTable, which knows that the kerning matrix comes from malloc and the
// glyph pixels from VQ_AllocateMemory.
vq_glyph_table_t* VQG_CreateGlyphTable(void) {
    vq_glyph_table_t* table = new vq_glyph_table_t();
    memset(table->direct, 0, sizeof table->direct);
    table->kerning = nullptr;
    table->kerning_size = 0;
    return table;
}

void VQG_FreeGlyphTable(vq_glyph_table_t* table) {
    if (!table) return;
    // A glyph that shares its image is skipped, because the glyph it was copied from frees the
    // same pixels.
    for (auto& entry : table->map)
        if (!entry.second.shares_image && entry.second.bitmap.pixels) VQ_FreeMemory(entry.second.bitmap.pixels);
    free(table->kerning);
    delete table;
}

// Returns the existing glyph when the code is already there, with created set to false. Codes
// below VQ_GLYPH_DIRECT also get a pointer in `direct`, which relies on map entries keeping their
// address as more are added.
vq_glyph_t* VQG_AddGlyph(vq_glyph_table_t* table, uint32_t code, bool* created) {
    auto result = table->map.emplace(code, vq_glyph_t{});
    if (created) *created = result.second;
    vq_glyph_t* glyph = &result.first->second;
    if (result.second && code < VQ_GLYPH_DIRECT) table->direct[code] = glyph;
    return glyph;
}

// Stores the pointer without copying, so the glyph takes over the pixels. Rows are tightly packed,
// as both widths are equal. A glyph without pixels does not get the alpha flag.
void VQG_InitGlyphBitmap(vq_glyph_t* glyph, int32_t width, int32_t height, uint8_t* pixels) {
    vq_bitmap_t* b = &glyph->bitmap;
    b->width = b->pixel_width = width;
    b->height = b->pixel_height = height;
    b->pixels = pixels;
    b->depth = 1;
    b->format = VQ_TEXTURE_FORMAT_RGBA8;
    b->type = VQ_TEXTURE_TYPE_2D;
    b->mip_levels = 1;
    if (pixels) b->flags |= VQ_BITMAP_FLAG_ALPHA;
}

namespace {

// Works in place on four-byte pixels. Doing it twice restores the original, so reader and writer
// share it.
void SwapRedBlue(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; i++) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

// Bounded little-endian reads; the first failure names the item and stops the rest.
struct MftReader {
    const uint8_t* data;
    // `at` must not pass size, or the unsigned subtraction in Left wraps to a huge number.
    size_t size, at;
    // Null as long as every read has succeeded.
    const char* failed = nullptr;

    size_t Left() const { return size - at; }
    // On failure nothing is copied and the position stays, so the numeric readers below return the
    // zero they started with. Callers can read several items and test `failed` once.
    bool Take(void* out, size_t n, const char* item) {
        if (failed) return false;
        if (n > Left()) {
            failed = item;
            return false;
        }
        memcpy(out, data + at, n);
        at += n;
        return true;
    }
    uint32_t U32(const char* item) {
        uint8_t b[4] = {};
        Take(b, 4, item);
        // Built from single bytes, so the host's byte order does not matter: 01 02 00 00 gives 1 +
        // 2 * 256 = 513.
        return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    }
    int32_t I32(const char* item) { return (int32_t)U32(item); }
    int16_t I16(const char* item) {
        uint8_t b[2] = {};
        Take(b, 2, item);
        return (int16_t)((uint16_t)b[0] | (uint16_t)b[1] << 8);
    }
    float F32(const char* item) {
        uint32_t bits = U32(item);
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    uint8_t U8(const char* item) {
        uint8_t b = 0;
        Take(&b, 1, item);
        return b;
    }
    // Keeps the first failure, since later ones are usually its consequence.
    void Fail(const char* item) {
        if (!failed) failed = item;
    }
    // A number outside what any font can hold: the item, the value and the range are named.
    void Range(const char* item, double value, double low, double high) {
        if (failed || (value >= low && value <= high)) return;
        // `failed` then points into this reader's own `detail`, so the message is valid only while
        // the reader lives, and a copied reader would still point at the old one.
        snprintf(detail, sizeof detail, "%s %.10g outside %.10g..%.10g", item, value, low, high);
        failed = detail;
    }
    char detail[96] = {};
};

// A header number that is NaN or infinite takes its default, with one report naming the field.
void FiniteOrDefault(float* value, float fallback, const char* field, const char* name) {
    if (std::isfinite(*value)) return;
    VQ_Log(1, "Font '%s' %s is not a finite number; using %g.", name, field, (double)fallback);
    *value = fallback;
}

// The smallest glyph record of a version: code, offsets, advance, kerned, width, height.
size_t MinimumGlyphBytes(int version) { return version == 6 ? 15 : 17; }

// `bad_offsets` counts glyph y offsets that were not finite; they read 0.
bool ReadGlyphs(MftReader& r, int version, vq_glyph_table_t* table, uint32_t count, uint32_t* bad_offsets) {
    bool old_kerning = version < 8;
    uint32_t next_index = 0;
    for (uint32_t i = 0; i < count && !r.failed; i++) {
        uint32_t code = r.U32("glyph code");
        float y_offset = version == 6 ? (float)r.I16("glyph y offset") : r.F32("glyph y offset");
        int16_t x_offset = r.I16("glyph x offset");
        int16_t advance = r.I16("glyph advance");
        uint8_t kerned = r.U8("glyph kerning flag");
        const uint8_t* row = nullptr;
        // Files before version 8 store a 256-byte row right inside the record of a kerned glyph.
        // It is only remembered here and copied after the glyph's size has passed its checks.
        if (kerned && old_kerning) {
            if (r.Left() < 256) {
                r.Fail("glyph kerning row");
                break;
            }
            row = r.data + r.at;
            r.at += 256;
        }
        int16_t width = r.I16("glyph width");
        int16_t height = r.I16("glyph height");
        if (r.failed) break;
        if (width < 0 || height < 0 || width > VQ_GLYPH_MAX_SIDE || height > VQ_GLYPH_MAX_SIDE) {
            r.Fail("glyph size");
            break;
        }
        // A glyph with a zero side, such as a space, has no pixel bytes. The cast makes the
        // product size_t before it can overflow an int.
        size_t bytes = width > 0 && height > 0 ? (size_t)width * height * 4 : 0;
        // Checked once here for both the copy and the skip of a repeated code further down.
        if (bytes > r.Left()) {
            r.Fail("glyph pixels");
            break;
        }
        uint16_t index = 0;
        if (kerned && !old_kerning) {
            // Kerned glyphs are numbered from 1 in file order, 0 meaning no kerning. An index
            // above kerning_size would point outside the matrix.
            if (next_index >= table->kerning_size) {
                r.Fail("kerned glyph count");
                break;
            }
            index = (uint16_t)++next_index;
        } else if (row && code < 256) {
            // The 256 x 256 matrix of old files: a glyph's index is its code + 1.
            index = (uint16_t)(code + 1);
            // Code 65 fills the row at offset 65 * 256 = 16640 and gets index 66.
            memcpy(table->kerning + (size_t)code * 256, row, 256);
        }
        bool created = false;
        vq_glyph_t* glyph = VQG_AddGlyph(table, code, &created);
        if (!created) {  // a code that occurs twice keeps its first record
            // The pixels of the repeated record must still be skipped, or the next record would be
            // read from the middle of an image.
            r.at += bytes;
            continue;
        }
        if (!std::isfinite(y_offset)) {
            y_offset = 0;
            ++*bad_offsets;
        }
        glyph->y_offset = y_offset;
        glyph->x_offset = x_offset;
        glyph->advance = advance;
        glyph->kerning_index = index;
        uint8_t* pixels = nullptr;
        if (bytes) {
            // The glyph is already in the table but has no pixels yet, so a failure here can still
            // be cleaned up by VQG_FreeGlyphTable.
            pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)bytes);
            if (!pixels) {
                r.Fail("glyph memory");
                break;
            }
            memcpy(pixels, r.data + r.at, bytes);
            r.at += bytes;
            if (!VQG_UsesRgbaTextures()) SwapRedBlue(pixels, bytes / 4);
        }
        VQG_InitGlyphBitmap(glyph, width, height, pixels);
    }
    return !r.failed;
}

}  // namespace

// Builds the glyph table apart from the font and fills the font only after all reads have
// succeeded, so a refused file leaves it unchanged. font->glyphs is overwritten without being
// freed; a caller reusing a font must deal with its old table.
bool VQG_ReadMft(vq_font_t* font, const uint8_t* data, size_t size, const char* name) {
    const char* shown = name ? name : "";
    if (size < 11) {
        char header[12] = {};
        if (size) memcpy(header, data, size);
        VQ_Log(1, "Font '%s' has invalid header ('%s')", shown, header);
        return false;
    }
    char header[12] = {};
    memcpy(header, data, 11);
    // The version is the digit at index 10: "VQO_Font_v8" gives 8, and anything that is not a
    // digit gives 0. The twelfth byte of the array stays 0 and ends the text.
    int version = atoi(header + 10);
    if (version == 0) {
        VQ_Log(1, "Font '%s' has invalid header ('%s')", shown, header);
        return false;
    }
    if (version <= 5) {
        VQ_Log(2, "MFT versions 5 and lower are no longer supported. Please regenerate font.");
        return false;
    }
    MftReader r{data, size, 11};
    // Recorded in the reader rather than returned, so a version above 8 takes the common failure
    // path below.
    if (version > 8) r.Fail("version");
    uint8_t skipped;
    // The byte after the 11 header characters; the writer stores the closing zero of its header
    // text there.
    r.Take(&skipped, 1, "header");
    // Encoding: text up to its zero byte, at most 31 characters kept.
    char encoding[32] = {};
    if (!r.failed) {
        const uint8_t* end = (const uint8_t*)memchr(data + r.at, 0, r.Left());
        if (!end) {
            r.Fail("encoding");
        } else {
            size_t length = (size_t)(end - (data + r.at));
            // At most 31 bytes are copied into the zeroed array so the text stays terminated,
            // while the position moves past the full length and its zero.
            memcpy(encoding, data + r.at, std::min<size_t>(length, 31));
            r.at += length + 1;
        }
    }
    // The three are read in the order they are declared, which is the order in the file.
    int32_t baseline = r.I32("baseline"), height = r.I32("height"), line_height = r.I32("line height");
    float spread = 0, smoothing = 0, scale = 1;
    if (version >= 7) {
        spread = r.F32("spread");
        smoothing = r.F32("smoothing");
        scale = r.F32("scale");
    }
    // Metrics a damaged header makes absurd (a height of 32,767 or -65,519 px) are refused
    // rather than carried into layout and atlas sizes.
    r.Range("height", height, 1, VQ_FONT_MAX_METRIC);
    r.Range("line height", line_height, 0, VQ_FONT_MAX_METRIC);
    r.Range("baseline", baseline, -VQ_FONT_MAX_METRIC, VQ_FONT_MAX_METRIC);
    // A scale that is zero, negative or not finite is let through here because it is replaced by 1
    // further down.
    if (std::isfinite(scale) && scale > 0) r.Range("scale", scale, 0, VQ_FONT_MAX_SCALE);
    // From here on a failure has to reach the common exit below, which frees the table.
    vq_glyph_table_t* table = VQG_CreateGlyphTable();
    if (version >= 8) {
        uint32_t n = r.U32("kerning size");
        // The product is taken in 64 bits, as 65536 * 65536 would become 0 in 32. A size of 100
        // needs 10000 bytes left in the file.
        if (!r.failed && (n > VQ_MFT_MAX_KERNING || (uint64_t)n * n > r.Left())) r.Fail("kerning size");
        if (!r.failed && n) {
            table->kerning = (int8_t*)malloc((size_t)n * n);
            table->kerning_size = n;
            if (!table->kerning) r.Fail("kerning memory");
            // After a failed allocation the reader has already failed, so Take returns before it
            // touches the null pointer.
            r.Take(table->kerning, (size_t)n * n, "kerning matrix");
        }
    } else if (!r.failed) {
        // Zeroed, because older files bring their rows with the glyphs; a code without a row then
        // has no kerning.
        table->kerning = (int8_t*)calloc(256 * 256, 1);
        table->kerning_size = 256;
        if (!table->kerning) r.Fail("kerning memory");
    }
    uint32_t count = r.U32("glyph count");
    // Refuses an absurd count before the loop starts. The smallest record takes 4 + 2 + 2 + 2 + 1
    // + 2 + 2 = 15 bytes in version 6 and 17 later, where the y offset is a float; 100 bytes left
    // in a version 8 file allow 5 glyphs.
    if (!r.failed && count > r.Left() / MinimumGlyphBytes(version)) r.Fail("glyph count");
    uint32_t bad_offsets = 0;
    if (!r.failed) ReadGlyphs(r, version, table, count, &bad_offsets);
    if (r.failed) {
        VQ_Log(1, "Font '%s' is damaged (%s).", shown, r.failed);
        VQG_FreeGlyphTable(table);
        return false;
    }
    FiniteOrDefault(&spread, 0, "spread", shown);
    FiniteOrDefault(&smoothing, 0, "smoothing", shown);
    FiniteOrDefault(&scale, 1, "scale", shown);
    if (scale <= 0) scale = 1;
    if (bad_offsets)
        VQ_Log(1, "Font '%s' has %u glyph y offsets that are not finite numbers; using 0.", shown, bad_offsets);

    // No-break space: a copy of the space when the file has none.
    const vq_glyph_t* space = VQG_FindGlyph(table, 32);
    if (space && !VQG_FindGlyph(table, 160)) {
        vq_glyph_t copy = *space;
        // Both glyphs now point at the same pixels; the mark keeps VQG_FreeGlyphTable from freeing
        // them twice. The copy's kerning index is reset, so it has no row in the matrix.
        copy.shares_image = copy.bitmap.pixels != nullptr;
        copy.kerning_index = 0;
        *VQG_AddGlyph(table, 160, nullptr) = copy;
    }
    // Only the exact text "UTF-8" sets this; any other encoding name counts as not UTF-8.
    font->utf8 = strcmp(encoding, "UTF-8") == 0 ? 1 : 0;
    font->baseline = baseline;
    font->height = height;
    font->line_height = line_height;
    font->spread = spread;
    font->smoothing = smoothing;
    font->scale = scale;
    if (spread > 0)
        font->flags |= VQ_FONT_FLAG_DISTANCE_FIELD;
    else
        font->flags &= ~VQ_FONT_FLAG_DISTANCE_FIELD;
    font->glyphs = table;
    return true;
}

namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back((uint8_t)(v >> (8 * i)));
}
void PutI16(std::vector<uint8_t>* out, int16_t v) {
    out->push_back((uint8_t)((uint16_t)v & 0xFF));
    out->push_back((uint8_t)((uint16_t)v >> 8));
}
void PutF32(std::vector<uint8_t>* out, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

}  // namespace

// Writes version 8 whatever version the font was read from, replacing the contents of `out`. A
// font without glyphs gives a valid file with both counts zero.
bool VQG_WriteMft(const vq_font_t* font, std::vector<uint8_t>* out) {
    if (!font) return false;
    out->clear();
    // Eleven characters and the closing zero, the 12 bytes that VQG_ReadMft consumes before the
    // encoding.
    static const char kMagic[12] = "VQO_Font_v8";
    out->insert(out->end(), kMagic, kMagic + 12);
    const char* encoding = font->utf8 ? "UTF-8" : "LATIN-1";
    out->insert(out->end(), encoding, encoding + strlen(encoding) + 1);
    PutU32(out, (uint32_t)font->baseline);
    PutU32(out, (uint32_t)font->height);
    PutU32(out, (uint32_t)font->line_height);
    PutF32(out, font->spread);
    PutF32(out, font->smoothing);
    PutF32(out, font->scale);

    std::vector<const vq_glyph_t*> glyphs;
    std::vector<uint32_t> codes;
    const vq_glyph_table_t* table = font->glyphs;
    if (table) {
        for (const auto& entry : table->map) codes.push_back(entry.first);
        // Sorting makes the output independent of the map's order; codes[i] and glyphs[i] then
        // describe the same glyph.
        std::sort(codes.begin(), codes.end());
        for (uint32_t code : codes) glyphs.push_back(&table->map.at(code));
    }
    // Kerning indices renumbered in code order; the matrix follows the new numbering.
    std::vector<uint16_t> new_index(glyphs.size(), 0);
    uint32_t kerned = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        // Old indices 9 and 3 on codes 65 and 70 become 1 and 2. An index outside the matrix, or
        // one past VQ_MFT_MAX_KERNING, is written as no kerning.
        uint32_t old = glyphs[i]->kerning_index;
        if (old && table->kerning && old <= table->kerning_size && kerned < VQ_MFT_MAX_KERNING)
            new_index[i] = (uint16_t)++kerned;
    }
    PutU32(out, kerned);
    if (kerned) {
        size_t base = out->size();
        out->resize(base + (size_t)kerned * kerned, 0);
        for (size_t c = 0; c < glyphs.size(); c++) {
            if (!new_index[c]) continue;
            for (size_t p = 0; p < glyphs.size(); p++) {
                if (!new_index[p]) continue;
                // The row belongs to glyph c and the column to glyph p, one signed byte each. With
                // two kerned glyphs, new indices 2 for c and 1 for p land at base + 2.
                int32_t value = VQG_Kerning(table, glyphs[p], glyphs[c]);
                (*out)[base + (size_t)(new_index[c] - 1) * kerned + (new_index[p] - 1)] = (uint8_t)(int8_t)value;
            }
        }
    }
    PutU32(out, (uint32_t)glyphs.size());
    // The reader swaps red and blue under the same condition, so the file's pixel order is the
    // same for either kind of texture.
    bool swap = !VQG_UsesRgbaTextures();
    for (size_t i = 0; i < glyphs.size(); i++) {
        const vq_glyph_t* g = glyphs[i];
        PutU32(out, codes[i]);
        PutF32(out, g->y_offset);
        PutI16(out, g->x_offset);
        PutI16(out, g->advance);
        // The index itself is not stored. The reader counts the glyphs with this flag, so the
        // flags must follow the numbering made above.
        out->push_back(new_index[i] ? 1 : 0);
        int32_t w = g->bitmap.pixels ? g->bitmap.width : 0, h = g->bitmap.pixels ? g->bitmap.height : 0;
        if (w > g->bitmap.pixel_width || h > g->bitmap.pixel_height) w = h = 0;  // never read past the buffer
        PutI16(out, (int16_t)w);
        PutI16(out, (int16_t)h);
        if (w > 0 && h > 0) {
            size_t base = out->size();
            for (int32_t row = 0; row < h; row++) {
                // Rows in memory are pixel_width apart, which may be more than the width written.
                const uint8_t* src = g->bitmap.pixels + (size_t)row * g->bitmap.pixel_width * 4;
                out->insert(out->end(), src, src + (size_t)w * 4);
            }
            // Swaps the bytes just appended, not the font's own pixels.
            if (swap) SwapRedBlue(out->data() + base, (size_t)w * h);
        }
    }
    return true;
}
