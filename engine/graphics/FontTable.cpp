// The font table: 32 entries found by name under GET_FONT, counted by get and load, loaded
// from .mft files and packed into one atlas each. A new entry is claimed busy before GET_FONT
// is released, so a second thread that finds it waits until its glyphs and atlas are built.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ResourceTables.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapPacking.h"
#include "graphics/FontGlue.h"
#include "graphics/Fonts.h"
#include "graphics/FontGeneration.h"
#include "graphics/GraphicsContext.h"

namespace {

// Callers keep pointers into this array, so an entry never moves while in use. Free entries may
// lie between used ones.
vq_font_t g_fonts[VQ_FONT_TABLE_SIZE];
int32_t g_font_mark = 0;  // entries below this have been used
// Guards the busy flags. One condition serves the whole table, so threads waiting for different
// fonts sleep on it together.
std::mutex g_busy_mutex;
std::condition_variable g_busy_condition;

// Below 4 GiB, so the uint32_t size given to the read in ReadWholeFile loses nothing.
const uint64_t kMaxFontFileBytes = 256ull << 20;

// Unsigned arithmetic wraps modulo 2^32: "ab" gives 98 + 37 * 97 = 3687, the empty name 0.
// Different names can share a hash, so the lookup still compares the text.
uint32_t HashName(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* c = (const unsigned char*)name; *c; c++) h = *c + 37u * h;
    return h;
}

bool PrintCounts() { return VQ_HasFeature("PRINT_REFERENCE_COUNT_CHANGES"); }
bool ReferenceCounting() { return !VQ_HasFeature("DISABLE_REFERENCE_COUNTING"); }

// Sleeps until no thread holds the font, then takes it. The claim is not recursive: a thread
// claiming a font it already holds would wait for itself forever, so code under a claim calls
// RebuildAtlasClaimed and not VQI_RecreateFontAtlas.
void ClaimFont(vq_font_t* font) {
    std::unique_lock<std::mutex> lock(g_busy_mutex);
    g_busy_condition.wait(lock, [font] { return !font->busy; });
    font->busy = 1;
}

void ReleaseFontClaim(vq_font_t* font) {
    {
        std::lock_guard<std::mutex> lock(g_busy_mutex);
        font->busy = 0;
    }
    // Wakes every sleeper, since a single wake-up could go to a thread waiting for another font.
    g_busy_condition.notify_all();
}

// Takes no claim, so another thread may claim the font as soon as this returns.
void WaitWhileBusy(vq_font_t* font) {
    std::unique_lock<std::mutex> lock(g_busy_mutex);
    g_busy_condition.wait(lock, [font] { return !font->busy; });
}

bool EndsWith(const char* text, const char* tail) {
    size_t a = strlen(text), b = strlen(tail);
    // The length test keeps the pointer from landing before the text when the tail is longer.
    return a >= b && strcmp(text + a - b, tail) == 0;
}

// The whole file in memory; false for a missing or unreadable file.
bool ReadWholeFile(const char* name, std::vector<uint8_t>* data) {
    vq_file_t* file = VQ_FileSystem_OpenFile(name, "rb");
    if (!file) return false;
    // The sign is tested first, as a negative size would turn huge in the unsigned comparison.
    bool ok = file->size >= 0 && (uint64_t)file->size <= kMaxFontFileBytes;
    if (ok) {
        data->resize((size_t)file->size);
        // An empty file counts as read; a short read fails.
        ok = data->empty() || VQ_FileSystem_ReadFile(data->data(), (uint32_t)data->size(), file) == data->size();
    }
    VQ_FileSystem_CloseFile(file);
    return ok;
}

// Frees the atlas's texture (queued off the main thread), pixels and names.
void DropAtlas(vq_font_t* font) {
    // The texture goes first because the memset wipes the pointer to it. The zeroed record lets a
    // second call find nothing to free.
    VQG_DropFontAtlasTexture(&font->atlas);
    if (font->atlas.pixels) VQ_FreeMemory(font->atlas.pixels);
    free(font->atlas.name);
    free(font->atlas.source_path);
    memset(&font->atlas, 0, sizeof font->atlas);
}

void FreeGlyphs(vq_font_t* font) {
    VQG_FreeGlyphTable(font->glyphs);
    font->glyphs = nullptr;
}

bool LoadFontFile(vq_font_t* font, const char* name) {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(name, &data)) {
        VQ_Print("Font '%s' file not found.", name);
        return false;
    }
    return VQG_ReadMft(font, data.data(), data.size(), name);
}

// Glyphs of the font's name: "!NONE" gets 256 empty glyphs, ".mft" names are read; the engine
// renders no other source.
bool LoadFontData(vq_font_t* font) {
    // VQG_ReadMft installs a new table without touching the old one, so the old one is freed here
    // or it would leak. A reload that fails therefore does not bring the earlier glyphs back.
    FreeGlyphs(font);
    const char* name = font->name ? font->name : "";
    if (strstr(name, "!NONE")) {
        font->glyphs = VQG_CreateGlyphTable();
        for (uint32_t code = 0; code < 256; code++) VQG_AddGlyph(font->glyphs, code, nullptr);
        return true;
    }
    if (!EndsWith(name, ".mft") || !LoadFontFile(font, name)) {
        // Generated from its source, saved, and read back like any .mft.
        bool generated =
            EndsWith(name, ".mft") && VQI_GenerateFontFromSource(font, 1.0f) && VQG_SaveGeneratedFont(font);
        // The generated table has served its purpose once saved; the read that follows builds its
        // own.
        if (generated) FreeGlyphs(font);
        if (!generated || !LoadFontFile(font, name)) {
            VQ_Print("Failed: bad or unfound font file '%s'", name);
            return false;
        }
    }
    int32_t manifest_height = VQG_FontManifestHeight(name);
    if (!(font->flags & VQ_FONT_FLAG_DISTANCE_FIELD) && font->height >= 2 && manifest_height >= 2) {
        // The ratio is taken before height is overwritten. With a height of 32 in the file and 64
        // in the manifest, scale becomes 2, a line height of 40 becomes 80 and a baseline of 25
        // becomes 50. Fractions are cut off toward zero.
        font->scale = (float)manifest_height / (float)font->height;
        font->height = manifest_height;
        font->line_height = (int32_t)(font->scale * (float)font->line_height);
        font->baseline = (int32_t)(font->scale * (float)font->baseline);
    }
    VQ_Print("Font size %dpx.", font->height);
    return true;
}

// Atlas rebuild by a thread that holds the font's busy flag.
int RebuildAtlasClaimed(vq_font_t* font) {
    // A new "!NONE" font still has height 0 and stops here, before any atlas is touched.
    if (font->height <= 0) return 0;
    // Code order, so that the atlas is the same on every run.
    std::vector<uint32_t> codes;
    if (font->glyphs)
        for (auto& entry : font->glyphs->map) codes.push_back(entry.first);
    std::sort(codes.begin(), codes.end());
    std::vector<vq_bitmap_t*> images;
    size_t with_image = 0;
    for (uint32_t code : codes) {
        vq_glyph_t* g = &font->glyphs->map.at(code);
        // A shared image is left out because its owner is already in the list; packing it again
        // would waste atlas space.
        if (!g->bitmap.pixels || g->bitmap.width <= 0 || g->bitmap.height <= 0 || g->shares_image) continue;
        with_image++;
        // Codes are sorted, so the glyphs left out are those with the highest codes: of 5000
        // images the first 4096 are packed and 904 are not.
        if (images.size() < VQ_FONT_MAX_ATLAS_GLYPHS) images.push_back(&g->bitmap);
    }
    if (with_image > VQ_FONT_MAX_ATLAS_GLYPHS)
        VQ_Log(1, "VQI_RecreateFontAtlas too many glyphs (%d) in font '%s' for bitmap buffer. Ignoring some of them.",
               (int)with_image, font->name);
    DropAtlas(font);
    // Also the exit for a font without a glyph table, which the loop further down would
    // dereference.
    if (images.empty()) return 1;
    if (VQI_PackBitmaps(&font->atlas, images.data(), (int32_t)images.size(), 0, 0)) {
        font->atlas.state = 2;
        if (VQG_MakeFontAtlasTexture(&font->atlas)) {
            // Glyphs only borrow the atlas texture. The atlas record owns it, so it must be
            // released through that record and not once per glyph.
            for (vq_bitmap_t* image : images) {
                image->texture = font->atlas.texture;
                image->has_texture = 1;
                image->texture_width = font->atlas.texture_width;
                image->texture_height = font->atlas.texture_height;
            }
        }
    }
    // The shared no-break-space image takes the space's place in the atlas.
    for (auto& entry : font->glyphs->map) {
        vq_glyph_t* g = &entry.second;
        if (!g->shares_image) continue;
        const vq_glyph_t* space = VQG_FindGlyph(font->glyphs, 32);
        // Runs after packing, when the space's UVs and texture are final. The copy includes the
        // pixel pointer, and shares_image is what keeps that memory from being freed twice.
        if (space) memcpy(&g->bitmap, &space->bitmap, sizeof g->bitmap);
    }
    return 1;
}

// Finds the named font or builds it in a free entry; a null name is treated as "". `get` changes
// only the counting: Get, Get, Load on a new name leaves the count at 1, 1, then 2.
vq_font_t* GetOrLoadFont(const char* name, bool get) {
    const char* key = name ? name : "";
    uint32_t hash = HashName(key);
    LockEngineMutex(VQ_MUTEX_GET_FONT);
    for (int32_t i = 0; i < g_font_mark; i++) {
        vq_font_t* font = &g_fonts[i];
        if (!font->name || font->name_hash != hash || strcmp(font->name, key) != 0) continue;
        // A load adds one on each hit. A get adds nothing once the font carries COUNTED_BY_GET,
        // which is set when a get created the entry. Names starting with '!' are not counted on a
        // hit.
        bool counted = !(key[0] == '!') && !(get && (font->flags & VQ_FONT_FLAG_COUNTED_BY_GET));
        if (counted) {
            font->ref_count++;
            if (PrintCounts()) VQ_Print("'%s' ref count++ (%s): now %d", key, get ? "Get" : "Load", font->ref_count);
        }
        // Must come before the wait: VQI_FONTS_ReleaseFont takes GET_FONT while it holds the
        // claim, so waiting for the claim with GET_FONT held could deadlock.
        UnlockEngineMutex(VQ_MUTEX_GET_FONT);
        WaitWhileBusy(font);  // a font another thread is still building
        return font;
    }
    // Picks the first hole, or the entry at the mark. With the mark at 3 and entry 1 free, slot 1
    // is reused; with no hole, slot 3 is taken and the mark rises to 4.
    int32_t slot = 0;
    while (slot < g_font_mark && g_fonts[slot].name) slot++;
    if (slot >= VQ_FONT_TABLE_SIZE) {
        VQ_Log(1, "Out of free fonts.");
        UnlockEngineMutex(VQ_MUTEX_GET_FONT);
        return nullptr;
    }
    vq_font_t* font = &g_fonts[slot];
    memset(font, 0, sizeof *font);
    font->name = strdup(key);
    font->name_hash = hash;
    font->reserved0 = 3;
    font->ref_count = 1;
    font->scale = 1.0f;
    font->index = g_font_mark;
    if (get) font->flags |= VQ_FONT_FLAG_COUNTED_BY_GET;
    font->busy = 1;  // claimed before others can find it
    if (slot == g_font_mark) g_font_mark++;
    if (PrintCounts()) VQ_Print("'%s' ref count = 1 (LoadFont)", key);
    UnlockEngineMutex(VQ_MUTEX_GET_FONT);

    if (VQ_IsDeveloperModeEnabled()) {
        vq_file_info_t info = {};
        if (VQ_FileSystem_GetFileInfo(key, &info)) font->file_time = (uint32_t)info.modification_time;
    }
    VQ_Print("..caching font '%s' ", key);
    font->cache_mode = 4;
    // A failed load still returns the font. The entry keeps its name, so later lookups find it
    // without trying the file again; VQ_Graphics_RefreshFont does try again.
    if (!LoadFontData(font)) VQ_Log(1, "VQ_Graphics_RefreshFont: failed to load font '%s'.", key);
    RebuildAtlasClaimed(font);
    ReleaseFontClaim(font);
    return font;
}

}  // namespace

vq_font_t* VQ_Graphics_GetFont(const char* name) { return GetOrLoadFont(name, true); }
vq_font_t* VQ_Graphics_LoadFont(const char* name) { return GetOrLoadFont(name, false); }

// Frees the entry whatever its count. It waits for the claim, so GET_FONT must not be held by the
// caller.
void VQI_FONTS_ReleaseFont(vq_font_t* font) {
    if (!font) {
        VQ_Log(1, "Trying to release null font in VQI_FONTS_ReleaseFont.");
        return;
    }
    VQ_Log(0, "Releasing font '%s'...", font->name ? font->name : "");
    ClaimFont(font);
    // Tested before DropAtlas zeroes the width. With an atlas, the glyph textures are only
    // borrowed from it; without one, each unshared image's own texture is dropped here.
    if (font->atlas.width == 0 && font->glyphs) {
        for (auto& entry : font->glyphs->map)
            if (!entry.second.shares_image) VQG_DropFontAtlasTexture(&entry.second.bitmap);
    }
    FreeGlyphs(font);
    DropAtlas(font);
    // Lookups read the name under GET_FONT. Clearing it frees the slot for reuse, so it happens
    // only after glyphs and atlas are gone; a new owner would otherwise wipe pointers still in
    // use.
    LockEngineMutex(VQ_MUTEX_GET_FONT);
    free(font->name);
    font->name = nullptr;
    font->ref_count = 0;
    font->flags = 0;
    UnlockEngineMutex(VQ_MUTEX_GET_FONT);
    ReleaseFontClaim(font);
}

// Drops one reference and frees the font when the count reaches 0, or at once when counting is
// disabled.
void VQ_Graphics_ReleaseFont(vq_font_t* font) {
    if (!font) {
        VQ_Log(1, "VQ_Graphics_ReleaseFont: font is null.");
        return;
    }
    bool free_it = false;
    LockEngineMutex(VQ_MUTEX_GET_FONT);
    if (!font->name) {
        UnlockEngineMutex(VQ_MUTEX_GET_FONT);
        return;  // already free
    }
    if (!ReferenceCounting()) {
        free_it = true;
    } else {
        font->ref_count--;
        if (PrintCounts()) VQ_Print("VQ_Graphics_ReleaseFont '%s' ref count--, now %d.", font->name, font->ref_count);
        // Gets contribute a single reference to such a font, so reaching 0 means there was one
        // release more than there were loads.
        if ((font->flags & VQ_FONT_FLAG_COUNTED_BY_GET) && font->ref_count == 0)
            VQ_Log(1,
                   "VQ_Graphics_ReleaseFont: font '%s' has been released too many times: ref counting will get "
                   "messed up. NOTE: font has been accessed using GetFont() which increses ref count by 1 once.",
                   font->name);
        if (font->ref_count < 0) {
            font->ref_count = 0;
            VQ_Log(1, "VQ_Graphics_ReleaseFont: reference count of font '%s' is less than zero.", font->name);
        }
        if (font->ref_count == 0) {
            VQ_Print("VQ_Graphics_ReleaseFont: hibernating Font '%s'.", font->name);
            free_it = true;
        }
    }
    // Unlocked first, because the call below claims the font and then takes GET_FONT itself.
    UnlockEngineMutex(VQ_MUTEX_GET_FONT);
    if (free_it) VQI_FONTS_ReleaseFont(font);
}

int VQI_RecreateFontAtlas(vq_font_t* font) {
    if (!font) return 0;
    ClaimFont(font);
    int result = RebuildAtlasClaimed(font);
    ReleaseFontClaim(font);
    return result;
}

// Reloads in place, so font pointers stay valid while glyph pointers do not. The result is that of
// the atlas rebuild; a failed load is only logged.
int VQ_Graphics_RefreshFont(vq_font_t* font) {
    if (!font || !font->name) return 0;
    ClaimFont(font);
    if (!LoadFontData(font)) VQ_Log(1, "VQ_Graphics_RefreshFont: failed to load font '%s'.", font->name);
    int result = RebuildAtlasClaimed(font);
    ReleaseFontClaim(font);
    return result;
}

int VQ_Graphics_SaveFont(vq_font_t* font, const char* path) {
    if (!font || !path) return 0;
    VQ_Print("..saving font '%s'..", path);
    std::vector<uint8_t> bytes;
    VQG_WriteMft(font, &bytes);
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "wb");
    if (!file) {
        VQ_Log(1, "Failed to save font '%s'", path);
        return 0;
    }
    bool ok = VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file) == bytes.size();
    if (!ok) {
        VQFileSystem::DiscardFile(file);
    } else {
        // Success needs the close to report 1 as well as a full write.
        ok = VQFileSystem::CloseFileChecked(file) == 1;
    }
    if (!ok) {
        VQ_Log(1, "Failed to save font '%s'", path);
        return 0;
    }
    return 1;
}

// The glyph belongs to the font's table and is gone after a refresh or release.
const vq_glyph_t* VQ_Graphics_GetFontGlyph(vq_font_t* font, uint32_t code) {
    if (!font || !font->glyphs) return nullptr;
    return VQG_FindGlyph(font->glyphs, code);
}

// Also returns free entries, so callers test the name; null outside 0..31.
vq_font_t* VQG_FontTableEntry(int32_t index) {
    return index >= 0 && index < VQ_FONT_TABLE_SIZE ? &g_fonts[index] : nullptr;
}

void VQG_ResetFontTable(void) {
    // Reference counts are ignored. GET_FONT is not held here, since each release takes it after
    // claiming the font.
    for (int32_t i = 0; i < g_font_mark; i++)
        if (g_fonts[i].name) VQI_FONTS_ReleaseFont(&g_fonts[i]);
    LockEngineMutex(VQ_MUTEX_GET_FONT);
    g_font_mark = 0;
    UnlockEngineMutex(VQ_MUTEX_GET_FONT);
}

// Keeps atlas pixels and glyph images in memory, from which VQG_RecreateFontTextures can pack
// again.
void VQG_ReleaseFontTextures(void) {
    for (int32_t i = 0; i < g_font_mark; i++) {
        vq_font_t* font = &g_fonts[i];
        if (!font->name) continue;
        ClaimFont(font);
        VQG_DropFontAtlasTexture(&font->atlas);
        if (font->glyphs)
            for (auto& entry : font->glyphs->map) {
                // Cleared, not released: these pointers alias the atlas texture just dropped.
                entry.second.bitmap.texture = nullptr;
                entry.second.bitmap.has_texture = 0;
            }
        ReleaseFontClaim(font);
    }
}

void VQG_RecreateFontTextures(void) {
    for (int32_t i = 0; i < g_font_mark; i++)
        if (g_fonts[i].name) VQI_RecreateFontAtlas(&g_fonts[i]);
}

namespace {

// The developer tools' view of the table; the caller holds GET_FONT.
void ForEachFont(vq_font_visit_fn visit, void* user) {
    vq_font_view_t views[VQ_FONT_TABLE_SIZE];
    int32_t count = 0;
    for (int32_t i = 0; i < g_font_mark; i++) {
        const vq_font_t* font = &g_fonts[i];
        if (!font->name) continue;
        vq_font_view_t& v = views[count++];
        memset(&v, 0, sizeof v);
        // The table index, not the position in `views`: with entry 1 free, entry 2 is views[1] but
        // keeps slot 2, the number RefreshFontSlot expects.
        v.slot = i;
        v.name = font->name;
        v.reference_count = font->ref_count;
        v.width = font->atlas.width;
        v.height = font->atlas.height;
        v.keeps_pixels = font->atlas.pixels != nullptr;
        v.has_texture = font->atlas.texture != nullptr;
        v.texture_width = font->atlas.texture_width;
        v.texture_height = font->atlas.texture_height;
        v.file_time = font->file_time;
    }
    // Names point into the live entries, so GET_FONT must stay held through this call. The visitor
    // is called once, even for an empty table.
    visit(views, count, user);
}

void RefreshFontSlot(int32_t slot) {
    vq_font_t* font = VQG_FontTableEntry(slot);
    if (font && font->name) VQ_Graphics_RefreshFont(font);
}

}  // namespace

void VQG_RegisterFontTables(void) {
    // Starts from a copy of the current tables so that the other entries survive the set.
    vq_graphics_tables_t tables = *VQI_GetGraphicsTables();
    tables.ForEachFont = ForEachFont;
    tables.RefreshFont = RefreshFontSlot;
    VQI_SetGraphicsTables(&tables);
}
