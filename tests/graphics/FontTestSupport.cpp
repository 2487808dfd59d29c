/*
 * Builds fonts directly in memory, so that tests can measure and draw text without an .mft file,
 * and moves whole files between vectors and the host file system.
 */
#include "FontTestSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"

vq_font_t* MakeMemoryFont(const std::vector<uint32_t>& codes, int16_t advance, int32_t height, bool images) {
    vq_font_t* font = (vq_font_t*)calloc(1, sizeof(vq_font_t));
    font->height = height;
    font->line_height = height;
    // Three quarters of the height, rounded down: 12 for 16.
    font->baseline = height * 3 / 4;
    font->scale = 1.0f;
    font->utf8 = 1;
    font->glyphs = VQG_CreateGlyphTable();
    for (uint32_t code : codes) {
        vq_glyph_t* g = VQG_AddGlyph(font->glyphs, code, nullptr);
        g->advance = advance;
        g->y_offset = 1.0f;
        uint8_t* pixels = nullptr;
        // A zero advance gives a glyph without pixels, since there would be nothing to allocate.
        if (images && advance > 0) {
            pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)(advance * height * 4));
            memset(pixels, 255, (size_t)advance * height * 4);
        }
        VQG_InitGlyphBitmap(g, images ? advance : 0, images ? height : 0, pixels);
    }
    return font;
}

// Only for fonts from MakeMemoryFont, whose struct comes from calloc; table fonts are released
// instead.
void FreeMemoryFont(vq_font_t* font) {
    if (!font) return;
    VQG_FreeGlyphTable(font->glyphs);
    free(font);
}

void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    // Returns silently, so a failure shows up later when the file is read.
    if (!f) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}
