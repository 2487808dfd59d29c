/*
 * Walks the bitmap, font and sound tables to reload resources, log a usage listing and add up
 * memory estimates. A table's enumerator hands a callback runs of views plus a user pointer, which
 * the callback casts to its own collector: a vector of reload items, a Listing, an Estimates or a
 * plain sum. Bitmap and font walks hold their table's mutex and only collect; reloading and
 * printing then work from the copies. Sound walks take no mutex here. Bitmap and font sizes are
 * computed from dimensions at four bytes per pixel, while sounds bring their own byte count.
 */
#include "core/runtime/ResourceUsage.h"

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ResourceTables.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "filesystem/FileSystemService.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kKB = 1024.0;
const double kMB = 1048576.0;
const int kHogLines = 80;

// Bytes of an image at four bytes per pixel: 1024x512 gives 2097152. Sizes of zero or less give 0,
// since a negative value cast to unsigned would become enormous. Both factors are widened before
// multiplying, because 65536x65536 already exceeds 32 bits.
uint64_t Area4(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return (uint64_t)width * (uint64_t)height * 4u;
}

uint64_t BitmapSystemBytes(const vq_bitmap_view_t* b) { return b->keeps_pixels ? Area4(b->width, b->height) : 0; }

// Texture memory by layout: a packed frame sequence counts its one packed texture, an unpacked one
// counts a texture per frame, and other bitmaps count a single texture. Ten unpacked frames with
// 128x128 textures give 10 * 65536 = 655360 bytes. A negative frame count is taken as 0.
uint64_t BitmapTextureBytes(const vq_bitmap_view_t* b) {
    if (!b->has_texture) return 0;
    if (b->frame_sequence && b->has_packed) return Area4(b->packed_texture_width, b->packed_texture_height);
    if (b->frame_sequence)
        return (uint64_t)(b->frame_count > 0 ? b->frame_count : 0) * Area4(b->texture_width, b->texture_height);
    return Area4(b->texture_width, b->texture_height);
}

// Follows the same cases as BitmapTextureBytes but uses the image size instead of the texture
// size. A 100x60 image in a 128x64 texture has 24000 bytes of content against 32768 bytes of
// texture.
uint64_t BitmapContentBytes(const vq_bitmap_view_t* b) {
    if (!b->has_texture) return 0;
    if (b->frame_sequence && b->has_packed) return Area4(b->packed_width, b->packed_height);
    if (b->frame_sequence) return (uint64_t)(b->frame_count > 0 ? b->frame_count : 0) * Area4(b->width, b->height);
    return Area4(b->width, b->height);
}

uint64_t FontSystemBytes(const vq_font_view_t* f) { return f->keeps_pixels ? Area4(f->width, f->height) : 0; }
uint64_t FontTextureBytes(const vq_font_view_t* f) {
    return f->has_texture ? Area4(f->texture_width, f->texture_height) : 0;
}

// Clamps instead of cutting off the high bits: 5 GiB would otherwise wrap round to 1 GiB.
uint32_t Saturate32(uint64_t value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)value; }

// ---- Reload ------------------------------------------------------------------------------------

struct ReloadItem {
    int32_t slot;
    int32_t cache_mode;
    // 0 means no known time: bitmaps always carry 0, and a font with 0 is always refreshed.
    int64_t file_time;
    // A copy, because the name is still needed after the table's mutex is released.
    std::string name;
};

// Names that are null or start with '!' are left out of reloading. The null test also protects the
// collectors, which build a std::string from the name.
bool IsReservedName(const char* name) { return !name || name[0] == '!'; }

// Runs inside the enumerator with the table locked, so it only copies what the reload needs. The
// cache mode goes along so that the bitmap is reloaded with the mode it had.
void CollectReloadableBitmap(const vq_bitmap_view_t* views, int32_t count, void* user) {
    for (int32_t n = 0; n < count; n++) {
        const vq_bitmap_view_t* b = views + n;
        if (b->reference_count < 1 || !b->reloadable || IsReservedName(b->name)) continue;
        static_cast<std::vector<ReloadItem>*>(user)->push_back({b->slot, b->cache_mode, 0, b->name});
    }
}

void CollectReferencedFont(const vq_font_view_t* views, int32_t count, void* user) {
    for (int32_t n = 0; n < count; n++) {
        const vq_font_view_t* f = views + n;
        if (f->reference_count < 1 || IsReservedName(f->name)) continue;
        static_cast<std::vector<ReloadItem>*>(user)->push_back({f->slot, 0, f->file_time, f->name});
    }
}

// Bitmap records keep no modification time, so every reloadable bitmap counts as changed.
void ReloadBitmaps(const vq_graphics_tables_t* graphics) {
    if (!graphics->ForEachBitmap || !graphics->ReloadBitmap) return;
    uint32_t start = VQ_GetTime();
    std::vector<ReloadItem> items;
    {
        // The block ends the lock before any reload starts; the loop below then addresses bitmaps
        // by slot and does not touch the views again.
        EngineMutexScope lock(VQ_MUTEX_GET_BITMAP);
        graphics->ForEachBitmap(CollectReloadableBitmap, &items);
    }
    for (const ReloadItem& item : items) {
        VQ_Print("Reloading bitmap '%s'...", item.name.c_str());
        graphics->ReloadBitmap(item.slot, item.cache_mode);
    }
    if (!items.empty())
        VQ_Print("Reloaded %d changed bitmaps in %d msecs.", (int)items.size(), (int)(VQ_GetTime() - start));
}

// True only when developer mode is on, the font has a known time, the file can be queried and both
// times agree. Any doubt, such as a failed query, leads to a refresh.
bool FontUnchanged(const ReloadItem& font) {
    if (!VQ_IsDeveloperModeEnabled() || font.file_time == 0) return false;
    vq_file_info_t info;
    return VQ_FileSystem_GetFileInfo(font.name.c_str(), &info) && (int64_t)info.modification_time == font.file_time;
}

void ReloadFonts(const vq_graphics_tables_t* graphics) {
    if (!graphics->ForEachFont || !graphics->RefreshFont) return;
    uint32_t start = VQ_GetTime();
    std::vector<ReloadItem> items;
    {
        EngineMutexScope lock(VQ_MUTEX_GET_FONT);
        graphics->ForEachFont(CollectReferencedFont, &items);
    }
    int reloaded = 0;
    for (const ReloadItem& item : items) {
        // Skipped fonts are not counted, so the closing message appears only if at least one font
        // was refreshed.
        if (FontUnchanged(item)) continue;
        VQ_Print("Reloading font '%s'...", item.name.c_str());
        graphics->RefreshFont(item.slot);
        reloaded++;
    }
    if (reloaded) VQ_Print("Reloading %d changed fonts in %d msecs.", reloaded, (int)(VQ_GetTime() - start));
}

// ---- Listing -----------------------------------------------------------------------------------

struct UsageEntry {
    // Copied, since entries are sorted and printed after the locks are gone.
    std::string name;
    const char* kind;  // "GFX", "FNT" or "SND"
    // System and texture memory together; for sounds the size of their data.
    uint64_t bytes;
    // 0 for sounds and fonts, which makes the final list leave out the dimensions.
    int32_t width, height;
};

// What one walk over a table gathers. Lines, entries and total need not agree: a bitmap without a
// texture has a line and counts in the total but gets no entry.
struct Listing {
    std::vector<std::string> lines;  // information lines, printed after the table's lock is given back
    std::vector<UsageEntry> entries;
    uint64_t total = 0;
};

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it after the declarator of a definition.
std::string Formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Formatted(const char* fmt, ...) {
    // Longer text is cut to 1023 characters; vsnprintf still terminates it.
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

void ListBitmap(const vq_bitmap_view_t* views, int32_t count, void* user) {
    for (int32_t n = 0; n < count; n++) {
        const vq_bitmap_view_t* b = views + n;
        Listing* listing = static_cast<Listing*>(user);
        // A null name becomes an empty one, as neither %s nor the std::string in the entry may be
        // given null.
        const char* name = b->name ? b->name : "";
        uint64_t system = BitmapSystemBytes(b);
        uint64_t texture = BitmapTextureBytes(b);
        if (system)
            listing->lines.push_back(Formatted(
                "Bitmap #%.3d %dx%d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB texture=%dx%d", b->slot, b->width,
                b->height, name, b->reference_count, system / kKB, texture / kKB, b->texture_width, b->texture_height));
        else
            listing->lines.push_back(Formatted("Bitmap #%.3d %dx%d '%s' refc=%d gpumem=%.1fKB  texture=%dx%d", b->slot,
                                               b->width, b->height, name, b->reference_count, texture / kKB,
                                               b->texture_width, b->texture_height));
        // Only bitmaps with a texture can appear among the largest resources, yet the total below
        // includes the kept pixels of the others as well.
        if (b->has_texture) listing->entries.push_back({name, "GFX", system + texture, b->width, b->height});
        listing->total += system + texture;
    }
}

void ListSound(const vq_sound_view_t* views, int32_t count, void* user) {
    for (int32_t n = 0; n < count; n++) {
        const vq_sound_view_t* s = views + n;
        Listing* listing = static_cast<Listing*>(user);
        const char* name = s->name ? s->name : "";
        listing->lines.push_back(Formatted("Sound #%.3i '%s' refc=%hi sysmem=%.1fKB", s->slot, name, s->reference_count,
                                           s->data_bytes / kKB));
        listing->entries.push_back({name, "SND", s->data_bytes, 0, 0});
        listing->total += s->data_bytes;
    }
}

void ListFont(const vq_font_view_t* views, int32_t count, void* user) {
    for (int32_t n = 0; n < count; n++) {
        const vq_font_view_t* f = views + n;
        Listing* listing = static_cast<Listing*>(user);
        const char* name = f->name ? f->name : "";
        uint64_t system = FontSystemBytes(f);
        uint64_t texture = FontTextureBytes(f);
        // Unlike bitmaps, fonts are entered whether or not they have a texture.
        listing->entries.push_back({name, "FNT", system + texture, 0, 0});
        if (system)
            listing->lines.push_back(Formatted("Font #%.3d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB ", f->slot, name,
                                               f->reference_count, system / kKB, texture / kKB));
        else
            listing->lines.push_back(
                Formatted("Font #%.3d '%s' refc=%d gpumem=%.1fKB ", f->slot, name, f->reference_count, texture / kKB));
        listing->total += system + texture;
    }
}

void PrintLines(const Listing& listing) {
    // The line is passed as an argument, not as the format, so a '%' in a resource name is printed
    // as it is.
    for (const std::string& line : listing.lines) VQ_Print("%s", line.c_str());
}

// ---- Estimates ---------------------------------------------------------------------------------

struct Estimates {
    uint64_t system = 0, texture = 0, content = 0;
};

// Sums in locals: the table's byte-sized flags could otherwise alias the running totals.
void EstimateBitmap(const vq_bitmap_view_t* views, int32_t count, void* user) {
    uint64_t system = 0, texture = 0, content = 0;
    for (int32_t n = 0; n < count; n++) {
        system += BitmapSystemBytes(views + n);
        texture += BitmapTextureBytes(views + n);
        content += BitmapContentBytes(views + n);
    }
    Estimates* e = static_cast<Estimates*>(user);
    // Added, not assigned, so the sums stay right if the enumerator delivers the table in several
    // runs.
    e->system += system;
    e->texture += texture;
    e->content += content;
}

void EstimateFont(const vq_font_view_t* views, int32_t count, void* user) {
    uint64_t system = 0, texture = 0, content = 0;
    for (int32_t n = 0; n < count; n++) {
        const vq_font_view_t* f = views + n;
        system += FontSystemBytes(f);
        texture += FontTextureBytes(f);
        // Content is the font's own image size, counted only when a texture exists.
        if (f->has_texture) content += Area4(f->width, f->height);
    }
    Estimates* e = static_cast<Estimates*>(user);
    e->system += system;
    e->texture += texture;
    e->content += content;
}

void SumSound(const vq_sound_view_t* views, int32_t count, void* user) {
    uint64_t sum = 0;
    for (int32_t n = 0; n < count; n++) sum += views[n].data_bytes;
    *static_cast<uint64_t*>(user) += sum;
}

// Until the graphics front end and the sound system register their tables the tools see empty
// tables; that is said once per kind, not on every call.
void NoteUnregisteredTables() {
    static std::atomic<bool> graphicsNoted{false}, soundNoted{false};
    // exchange returns the previous value, so one caller logs even if several arrive together. It
    // is evaluated only while the enumerator is missing, so a registered table does not use up the
    // message. The bitmap enumerator stands for fonts too.
    if (!VQI_GetGraphicsTables()->ForEachBitmap && !graphicsNoted.exchange(true))
        VQ_Log(1, "Resource tools: no bitmap or font table is registered yet; they read as empty.");
    if (!VQI_GetSoundTables()->ForEachSound && !soundNoted.exchange(true))
        VQ_Log(1, "Resource tools: no sound table is registered yet; it reads as empty.");
}

}  // namespace

// Bitmaps and fonts are skipped separately when their enumerator or reload function is missing, so
// one missing table does not keep the others from being reloaded.
void VQI_ReloadResources(void) {
    NoteUnregisteredTables();
    const vq_graphics_tables_t* graphics = VQI_GetGraphicsTables();
    ReloadBitmaps(graphics);
    ReloadFonts(graphics);
    const vq_sound_tables_t* sounds = VQI_GetSoundTables();
    if (sounds->ReloadChangedSounds) sounds->ReloadChangedSounds();
}

uint64_t VQI_GetTotalSoundMemory(void) {
    const vq_sound_tables_t* sounds = VQI_GetSoundTables();
    uint64_t total = 0;
    if (sounds->ForEachSound) sounds->ForEachSound(SumSound, &total);
    return total;
}

// Works in three stages: each table is collected and its lines printed, then the totals are
// logged, and last the entries of all three kinds are merged into one ranking.
void VQI_ListResourceUsage(void) {
    NoteUnregisteredTables();
    const vq_graphics_tables_t* graphics = VQI_GetGraphicsTables();
    const vq_sound_tables_t* sounds = VQI_GetSoundTables();
    std::vector<UsageEntry> entries;
    // Only avoids regrowth while merging; it is not a limit on the number of entries.
    entries.reserve(4096);

    VQ_Log(3, "Listing Resource Usage.");
    VQ_Log(3, "\nBitmaps:");
    Listing bitmaps;
    if (graphics->ForEachBitmap) {
        // Held for the walk alone: the lines go out through PrintLines after this scope, so
        // logging never happens with the mutex held.
        EngineMutexScope lock(VQ_MUTEX_GET_BITMAP);
        graphics->ForEachBitmap(ListBitmap, &bitmaps);
    }
    PrintLines(bitmaps);

    VQ_Log(3, "\nSounds:");
    Listing soundList;
    if (sounds->ForEachSound) sounds->ForEachSound(ListSound, &soundList);
    PrintLines(soundList);

    VQ_Log(3, "\nFonts:");
    Listing fonts;
    if (graphics->ForEachFont) {
        EngineMutexScope lock(VQ_MUTEX_GET_FONT);
        graphics->ForEachFont(ListFont, &fonts);
    }
    PrintLines(fonts);

    VQ_Log(3, "Total %.1fMB allocated for bitmaps in (system+gpu) memory.", bitmaps.total / kMB);
    VQ_Log(3, "Total %.1fMB allocated for sounds in system memory.", soundList.total / kMB);
    VQ_Log(3, "Total %.1fMB allocated for fonts in (system+gpu) memory.", fonts.total / kMB);
    VQ_Log(3, "Total %.1fKB allocated for all resources.", (bitmaps.total + soundList.total + fonts.total) / kKB);
    VQ_Log(3, "VELQO state size is %.1fKB.", sizeof(vq_engine_state_t) / kKB);

    for (Listing* listing : {&bitmaps, &soundList, &fonts})
        entries.insert(entries.end(), listing->entries.begin(), listing->entries.end());
    // Largest first. The stable sort keeps equal sizes in merge order: bitmaps, then sounds, then
    // fonts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const UsageEntry& a, const UsageEntry& b) { return a.bytes > b.bytes; });
    // With fewer than 80 entries the heading and the loop use the real number.
    int hogs = std::min((int)entries.size(), kHogLines);
    VQ_Print("TOP%d Memory Hogs", hogs);
    for (int i = 0; i < hogs; i++) {
        const UsageEntry& e = entries[i];
        if (e.width >= 1)
            VQ_Print("#%.3d %s %.1fMB %dx%d %s", i + 1, e.kind, e.bytes / kMB, e.width, e.height, e.name.c_str());
        else
            VQ_Print("#%.3d %s %.1fMB %s", i + 1, e.kind, e.bytes / kMB, e.name.c_str());
    }
}

// Bitmaps and fonts add into one Estimates, each under its own mutex, one after the other. Sound
// and buffer memory come from separate sources, and whatever is not registered contributes 0.
vq_memory_estimates_t VQI_ComputeMemUsageEstimates(void) {
    NoteUnregisteredTables();
    const vq_graphics_tables_t* graphics = VQI_GetGraphicsTables();
    Estimates e;
    if (graphics->ForEachBitmap) {
        EngineMutexScope lock(VQ_MUTEX_GET_BITMAP);
        graphics->ForEachBitmap(EstimateBitmap, &e);
    }
    if (graphics->ForEachFont) {
        EngineMutexScope lock(VQ_MUTEX_GET_FONT);
        graphics->ForEachFont(EstimateFont, &e);
    }
    vq_memory_estimates_t estimates;
    estimates.system = e.system;
    estimates.texture = e.texture;
    estimates.content = e.content;
    estimates.sound = VQI_GetTotalSoundMemory();
    estimates.buffers = graphics->GetBufferMemory ? graphics->GetBufferMemory() : 0;
    return estimates;
}

// Content is left out of the total because it describes the same textures a second time. The total
// is summed in 64 bits and clamped afterwards, so it can saturate when no part does: 3 GiB of
// textures and 2 GiB of sound store 4294967295.
void VQI_StoreMemUsageEstimates(const vq_memory_estimates_t* e, void (*set)(int code, uint32_t value)) {
    set(VQ_MEMORY_ESTIMATE_TEXTURE, Saturate32(e->texture));
    set(VQ_MEMORY_ESTIMATE_CONTENT, Saturate32(e->content));
    set(VQ_MEMORY_ESTIMATE_SOUND, Saturate32(e->sound));
    set(VQ_MEMORY_ESTIMATE_SYSTEM, Saturate32(e->system));
    set(VQ_MEMORY_ESTIMATE_BUFFERS, Saturate32(e->buffers));
    set(VQ_MEMORY_ESTIMATE_TOTAL, Saturate32(e->system + e->texture + e->sound + e->buffers));
}

void VQI_RefreshMemUsageEstimates(void) {
    vq_memory_estimates_t estimates = VQI_ComputeMemUsageEstimates();
    VQI_StoreMemUsageEstimates(&estimates, VQ_SetKeyState);
}
