// Bytes read as an .mft file (versions 6 to 8, kerning sizes, glyph counts, truncation): the
// reader must fail cleanly or give a table that re-saves and reads back.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "graphics/Fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        started = true;
    }
    // The first byte picks a header, so that most inputs reach the body.
    std::vector<uint8_t> bytes;
    if (size > 0 && data[0] < 0xC0) {
        char magic[12] = "VQO_Font_v8";
        magic[10] = (char)('6' + data[0] % 3);
        bytes.assign(magic, magic + 12);
        bytes.insert(bytes.end(), data + 1, data + size);
    } else {
        bytes.assign(data, data + size);
    }
    vq_font_t font = {};
    if (!VQG_ReadMft(&font, bytes.data(), bytes.size(), "fuzz.mft")) return 0;
    for (auto& entry : font.glyphs->map) {
        const vq_glyph_t* g = VQG_FindGlyph(font.glyphs, entry.first);
        if (g != &entry.second && entry.first < VQ_GLYPH_DIRECT) __builtin_trap();
        for (auto& other : font.glyphs->map) (void)VQG_Kerning(font.glyphs, g, &other.second);
        break;
    }
    std::vector<uint8_t> saved;
    VQG_WriteMft(&font, &saved);
    vq_font_t again = {};
    if (!VQG_ReadMft(&again, saved.data(), saved.size(), "fuzz.mft")) __builtin_trap();
    if (again.glyphs->map.size() != font.glyphs->map.size()) __builtin_trap();
    VQG_FreeGlyphTable(again.glyphs);
    VQG_FreeGlyphTable(font.glyphs);
    return 0;
}
