/*
 * Turns one FreeType face at one pixel size into a filled font record. VQT_RasterizeFont sorts the
 * wanted codes, renders those the face has and copies each bitmap into a white image with its
 * coverage in alpha. AddKerning runs after that loop, since it needs the full list of rendered
 * codes and their glyph indices, and packs the kerned pairs into a square table. The glyph table
 * reaches the font record only on success. VQT_CodesFromUtf8 is a separate helper that builds a
 * code list from text.
 */
#include "FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <math.h>
#include <string.h>

#include <algorithm>
#include <set>

#include "core/CoreServices.h"
#include "graphics/Text.h"

std::vector<uint32_t> VQT_CodesFromUtf8(const char* text) {
    std::vector<uint32_t> codes;
    std::set<uint32_t> seen;
    for (const char* p = text; *p;) {
        uint32_t code;
        int n = VQG_DecodeCharacter(p, true, &code);
        // A length of zero or less ends the text here and keeps the codes found so far; going on
        // with zero would never advance.
        if (n <= 0) break;
        p += n;
        if (seen.insert(code).second) codes.push_back(code);
    }
    return codes;
}

namespace {

// FreeType gives these metrics in 1/64 pixel. Adding 32 before the shift rounds to the nearest
// pixel, halves upward: 96 (1.5) gives 2 and -96 gives -1.
int32_t Pixels(FT_Pos value) { return (int32_t)((value + 32) >> 6); }

// White pixels, coverage (or distance) in alpha.
uint8_t* CopyBitmap(const FT_Bitmap& bitmap) {
    size_t w = bitmap.width, h = bitmap.rows;
    uint8_t* pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)(w * h * 4));
    if (!pixels) return nullptr;
    for (size_t y = 0; y < h; y++) {
        // Pitch is the signed byte step between rows and may differ from the width, so the product
        // is kept signed.
        const uint8_t* row = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
        for (size_t x = 0; x < w; x++) {
            uint8_t* p = pixels + (y * w + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = row[x];
        }
    }
    return pixels;
}

void AddKerning(FT_Face face, const std::vector<uint32_t>& codes, const std::vector<FT_UInt>& indices,
                vq_glyph_table_t* table) {
    if (!FT_HAS_KERNING(face)) return;
    size_t n = codes.size();
    std::vector<int8_t> pairs(n * n, 0);  // [second][first]
    std::vector<bool> kerned(n, false);
    for (size_t c = 0; c < n; c++) {
        for (size_t p = 0; p < n; p++) {
            FT_Vector delta;
            // A non-zero result is an error, and the pair then keeps its 0. The first glyph of the
            // pair is p, the second c.
            if (FT_Get_Kerning(face, indices[p], indices[c], FT_KERNING_DEFAULT, &delta)) continue;
            int32_t value = std::max(-128, std::min(127, Pixels(delta.x)));
            if (!value) continue;
            pairs[c * n + p] = (int8_t)value;
            kerned[c] = kerned[p] = true;
        }
    }
    // Packed numbers start at 1, with 0 for a glyph without kerning. If only A and V of A, B, V
    // kern, they get 1, 0, 2 and the table shrinks from 3x3 to 2x2.
    std::vector<uint16_t> index(n, 0);
    uint32_t count = 0;
    for (size_t i = 0; i < n; i++)
        if (kerned[i]) index[i] = (uint16_t)++count;
    if (!count) return;
    table->kerning = (int8_t*)calloc((size_t)count * count, 1);
    table->kerning_size = count;
    for (size_t c = 0; c < n; c++) {
        if (!index[c]) continue;
        // The code was added while rendering, so this relies on VQG_AddGlyph handing back the
        // existing entry.
        VQG_AddGlyph(table, codes[c], nullptr)->kerning_index = index[c];
        for (size_t p = 0; p < n; p++)
            if (index[p]) table->kerning[(size_t)(index[c] - 1) * count + (index[p] - 1)] = pairs[c * n + p];
    }
}

}  // namespace

bool VQT_RasterizeFont(const vq_raster_options_t& options, vq_font_t* font, std::string* error) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        *error = "FreeType could not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, options.face_path.c_str(), 0, &face)) {
        *error = "cannot open face '" + options.face_path + "'";
        FT_Done_FreeType(library);
        return false;
    }
    // From here on failures only clear this flag, so the cleanup at the end runs on each path.
    bool ok = true;
    if (options.sdf) {
        FT_Int spread = options.spread;
        if (FT_Property_Set(library, "sdf", "spread", &spread) || FT_Property_Set(library, "bsdf", "spread", &spread))
            ok = false, *error = "distance-field spread refused";
    }
    if (ok && FT_Set_Pixel_Sizes(face, 0, (FT_UInt)options.size_px)) ok = false, *error = "pixel size refused";

    std::vector<uint32_t> codes = options.codes;
    if (codes.empty())
        for (uint32_t c = 32; c < 256; c++) codes.push_back(c);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    vq_glyph_table_t* table = VQG_CreateGlyphTable();
    std::vector<uint32_t> present;
    std::vector<FT_UInt> indices;
    for (size_t i = 0; ok && i < codes.size(); i++) {
        FT_UInt index = FT_Get_Char_Index(face, codes[i]);
        // Skipped codes stay out of `present` and `indices`, which must remain parallel for
        // AddKerning.
        if (!index) continue;  // the face has no glyph for it
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
            FT_Render_Glyph(face->glyph, options.sdf ? FT_RENDER_MODE_SDF : FT_RENDER_MODE_NORMAL)) {
            *error = "cannot render code " + std::to_string(codes[i]);
            ok = false;
            break;
        }
        FT_GlyphSlot slot = face->glyph;
        vq_glyph_t* g = VQG_AddGlyph(table, codes[i], nullptr);
        g->advance = (int16_t)Pixels(slot->advance.x);
        g->x_offset = (int16_t)slot->bitmap_left;
        // Distance from the line's top down to the image: with an ascender of 15 and a bitmap top
        // of 11 the image starts at row 4.
        g->y_offset = (float)(Pixels(face->size->metrics.ascender) - slot->bitmap_top);
        // A space has no bitmap but still gets an entry, for its advance.
        uint8_t* pixels = slot->bitmap.width && slot->bitmap.rows ? CopyBitmap(slot->bitmap) : nullptr;
        VQG_InitGlyphBitmap(g, pixels ? (int32_t)slot->bitmap.width : 0, pixels ? (int32_t)slot->bitmap.rows : 0,
                            pixels);
        present.push_back(codes[i]);
        indices.push_back(index);
    }
    if (ok) {
        AddKerning(face, present, indices, table);
        font->baseline = Pixels(face->size->metrics.ascender);
        // FreeType's descender is normally negative, so subtracting adds it: 15 and -4 give 19.
        font->height = Pixels(face->size->metrics.ascender) - Pixels(face->size->metrics.descender);
        font->line_height = Pixels(face->size->metrics.height);
        font->scale = 1.0f;
        font->utf8 = options.utf8 ? 1 : 0;
        font->spread = options.sdf ? (float)options.spread : 0.0f;
        font->smoothing = options.sdf ? options.smoothing : 0.0f;
        if (options.sdf) font->flags |= VQ_FONT_FLAG_DISTANCE_FIELD;
        font->glyphs = table;
    } else {
        VQG_FreeGlyphTable(table);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
