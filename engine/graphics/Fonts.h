// Bitmap fonts: the font table (32 named, reference-counted entries), glyph tables, the .mft
// file format (read: versions 6 to 8; written: version 8) and the glyph atlas of each font.
//
// .mft layout, little-endian: "VQO_Font_vN" and a zero byte; the encoding text ("UTF-8" or
// "LATIN-1") and a zero byte; baseline, height, line height (int32); from version 7 spread,
// smoothing, scale (float); from version 8 the kerning size N (uint32) and N x N signed bytes
// (row = second glyph's index - 1, column = first glyph's index - 1); the glyph count (uint32);
// each glyph: code (uint32), y offset (float; int16 in version 6), x offset, advance (int16),
// kerned (byte), in versions 6 and 7 a 256-byte kerning row when kerned, width and height
// (int16) and width x height RGBA pixels. A spread, smoothing, scale or glyph y offset that is
// NaN or infinite takes its default (0, 0, 1, 0) with one report for the file; a height,
// line height, baseline or scale out of range (VQ_FONT_MAX_METRIC, VQ_FONT_MAX_SCALE) fails
// the read as a damaged file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <unordered_map>
#include <vector>

#include "core/vq_api.h"
#include "renderer_vulkan/RendererRecords.h"

enum {
    VQ_FONT_TABLE_SIZE = 32,
    VQ_GLYPH_DIRECT = 2048,  // codes below this are found by one array access
    VQ_FONT_MAX_ATLAS_GLYPHS = 4096,
    VQ_GLYPH_MAX_SIDE = 4096,
    VQ_MFT_MAX_KERNING = 65535,
    // Font metrics in pixels: a height of 1..this, a line height of 0..this, a baseline of
    // -this..this; a scale of at most VQ_FONT_MAX_SCALE (0 and below read 1).
    VQ_FONT_MAX_METRIC = 4096,
    VQ_FONT_MAX_SCALE = 64,
};

enum {
    VQ_FONT_FLAG_COUNTED_BY_GET = 0x01,
    VQ_FONT_FLAG_DISTANCE_FIELD = 0x02,
};

struct vq_glyph_t {
    vq_bitmap_t bitmap;  // the image; after packing its UVs and texture point into the font atlas
    float y_offset;      // pixels from the line top to the image top
    int16_t advance;
    uint16_t kerning_index;  // 1-based row/column in the kerning matrix; 0 = not kerned
    int16_t x_offset;
    uint8_t shares_image;  // the image belongs to another glyph (no-break space copied from space)
    uint8_t spare[5];
};
static_assert(sizeof(vq_glyph_t) == 192, "vq_glyph_t is 192 bytes");

struct vq_glyph_table_t {
    std::unordered_map<uint32_t, vq_glyph_t> map;  // nodes are stable: `direct` points into them
    vq_glyph_t* direct[VQ_GLYPH_DIRECT];
    int8_t* kerning;  // kerning_size x kerning_size, or null
    uint32_t kerning_size;
};

struct vq_font_t {
    char* name;  // null = free entry
    uint32_t name_hash;
    uint32_t reserved0;  // 3 in every live entry
    int32_t index;
    int16_t ref_count;
    int8_t cache_mode;
    uint8_t busy;
    uint64_t reserved1[2];
    uint32_t file_time;
    uint8_t flags;  // VQ_FONT_FLAG_*
    uint8_t utf8;
    uint16_t spare0;
    int32_t baseline;
    int32_t height;
    int32_t line_height;
    int32_t spare1;
    vq_glyph_table_t* glyphs;
    vq_bitmap_t atlas;  // not an entry of the bitmap table
    float scale;
    float smoothing;
    float spread;
    float spare2;
};
static_assert(sizeof(vq_font_t) == 264, "vq_font_t is 264 bytes");

// ---- Glyph tables ----
vq_glyph_table_t* VQG_CreateGlyphTable(void);
// Frees every image (a shared one once), the kerning matrix and the table. Null is fine.
void VQG_FreeGlyphTable(vq_glyph_table_t* table);
// The glyph of `code`, created empty when missing; `created` tells which.
vq_glyph_t* VQG_AddGlyph(vq_glyph_table_t* table, uint32_t code, bool* created);
inline const vq_glyph_t* VQG_FindGlyph(const vq_glyph_table_t* table, uint32_t code) {
    if (code < VQ_GLYPH_DIRECT) return table->direct[code];
    auto it = table->map.find(code);
    return it == table->map.end() ? nullptr : &it->second;
}
// Kerning added to the pen before `current` when it follows `previous` (0 when either is not kerned).
inline int32_t VQG_Kerning(const vq_glyph_table_t* table, const vq_glyph_t* previous, const vq_glyph_t* current) {
    if (!previous || !current || !table->kerning) return 0;
    uint32_t p = previous->kerning_index, c = current->kerning_index;
    if (p == 0 || c == 0 || p > table->kerning_size || c > table->kerning_size) return 0;
    return table->kerning[(size_t)(c - 1) * table->kerning_size + (p - 1)];
}
// Sets the glyph bitmap's fixed fields (depth 1, RGBA8, 2D, one level, pixel size = size).
void VQG_InitGlyphBitmap(vq_glyph_t* glyph, int32_t width, int32_t height, uint8_t* pixels);

// ---- The .mft format ----
// Reads a whole .mft held in memory into the font's metrics and a new glyph table (the old one
// is not touched). Every item is checked against the bytes left; a damaged file reports
// "Font '%s' is damaged (%s)." and leaves no table. True on success.
bool VQG_ReadMft(vq_font_t* font, const uint8_t* data, size_t size, const char* name);
// The version 8 bytes of a font: glyphs in code order, kerning indices renumbered in that order
// and the matrix remapped to them. False only for a null font.
bool VQG_WriteMft(const vq_font_t* font, std::vector<uint8_t>* out);

// ---- The font table (graphics service slots) ----
vq_font_t* VQ_Graphics_GetFont(const char* name);
vq_font_t* VQ_Graphics_LoadFont(const char* name);
void VQ_Graphics_ReleaseFont(vq_font_t* font);
int VQ_Graphics_RefreshFont(vq_font_t* font);
int VQ_Graphics_SaveFont(vq_font_t* font, const char* path);
const vq_glyph_t* VQ_Graphics_GetFontGlyph(vq_font_t* font, uint32_t code);
int VQ_Graphics_FontSupportsText(vq_font_t* font, const char* text);

// Frees a font: glyphs, atlas, name (the entry is free again).
void VQI_FONTS_ReleaseFont(vq_font_t* font);
// Packs the glyph images into the atlas and makes its texture. 1 when rebuilt.
int VQI_RecreateFontAtlas(vq_font_t* font);
// The table's record for slot i (tests); frees every entry (tests, shutdown).
vq_font_t* VQG_FontTableEntry(int32_t index);
void VQG_ResetFontTable(void);
// Registers the table's enumerator and refresh call for the developer tools.
void VQG_RegisterFontTables(void);
// Releases every font atlas texture (renderer shutdown) and makes them again (start-up).
void VQG_ReleaseFontTextures(void);
void VQG_RecreateFontTextures(void);
