// The bitmap table: names, reference counts, cache modes, render targets, removal.
#include <condition_variable>
#include <mutex>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ResourceTables.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HTTPSystem.h"
#include "graphics/BitmapLoader.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsContext.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// Entries live in this fixed array, so a bitmap pointer stays valid for the whole run. A null name
// marks a slot as free, and a freed slot can later hold a different bitmap at the same address.
vq_bitmap_t g_table[VQ_BITMAP_TABLE_SIZE];
// One past the highest slot used since the last reset. It doesn't shrink when bitmaps are freed,
// so loops up to it must skip slots with a null name.
int32_t g_high_water = 0;
// Guards the busy flag of every entry. The mutex is held only to test or change the flag, not for
// the length of a claim.
std::mutex g_busy_mutex;
std::condition_variable g_busy_condition;
// Static storage, so it must not reach free(). FreeBitmapEntry compares name pointers against it
// for that reason.
char g_none_name[] = "!NONE";

bool PrintCounts() { return VQ_HasFeature("PRINT_REFERENCE_COUNT_CHANGES"); }
bool CountErrorsSilenced() { return VQ_HasFeature("DISABLE_REFERENCE_COUNT_ERROR_POPUPS"); }
// With counting off, VQ_Graphics_ReleaseBitmap skips the count and frees the entry on the first
// release, on the main thread only.
bool CountingOff() { return VQ_HasFeature("DISABLE_REFERENCE_COUNTING"); }

// Uses malloc because names and source paths are given back with free(). Returns null when the
// allocation fails.
char* CopyText(const char* text) {
    size_t length = strlen(text);
    char* copy = (char*)malloc(length + 1);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// Reserved bitmaps, and slots without a name, are left alone by release, by count changes and by
// cache mode changes.
bool Reserved(const vq_bitmap_t* bitmap) { return !bitmap->name || bitmap->name[0] == '!'; }
bool IsRenderTarget(const vq_bitmap_t* bitmap) { return (bitmap->flags & VQ_BITMAP_FLAG_RENDER_TARGET) != 0; }
bool IsReloadable(const vq_bitmap_t* bitmap) { return (bitmap->flags & VQ_BITMAP_FLAG_RELOADABLE) != 0; }
// Relies on the depth formats having consecutive values from D16_FLOAT to D32_FLOAT.
bool IsDepthFormat(int32_t format) {
    return format >= VQ_TEXTURE_FORMAT_D16_FLOAT && format <= VQ_TEXTURE_FORMAT_D32_FLOAT;
}
// Clearing the lowest set bit of a power of two leaves 0: 64 & 63 is 0, while 96 & 95 is 64. Zero
// and negative values are rejected first.
bool PowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

// Texture type from a name's tags "_2D.", "_3D." and "_CUBE." (the last one wins).
int32_t TypeFromName(const char* name) {
    // A name without a tag is 2D. The dot belongs to the tag, so "sky_CUBE.png" is a cube map but
    // "sky_CUBE_old.png" stays 2D. Case matters.
    int32_t type = VQ_TEXTURE_TYPE_2D;
    for (const char* p = name; *p; p++) {
        if (*p != '_') continue;
        if (strncmp(p + 1, "2D.", 3) == 0) type = VQ_TEXTURE_TYPE_2D;
        if (strncmp(p + 1, "3D.", 3) == 0) type = VQ_TEXTURE_TYPE_3D;
        if (strncmp(p + 1, "CUBE.", 5) == 0) type = VQ_TEXTURE_TYPE_CUBE;
    }
    return type;
}

// Search the first `limit` entries by hash, then by text.
vq_bitmap_t* Find(const char* name, uint32_t hash, int32_t limit) {
    for (int32_t i = 0; i < limit; i++) {
        vq_bitmap_t* entry = &g_table[i];
        // Comparing hashes first avoids most string compares; the strcmp is still needed because
        // two names can share a hash.
        if (entry->name && entry->name_hash == hash && strcmp(entry->name, name) == 0) return entry;
    }
    return nullptr;
}

// Prepares a free slot with one reference, which belongs to the caller. The memset also clears the
// busy flag, so a new entry has to be claimed after this call, not before it.
void InitEntry(vq_bitmap_t* entry, const char* name, uint32_t hash, int32_t index) {
    memset(entry, 0, sizeof *entry);
    entry->name = CopyText(name);
    entry->name_hash = hash;
    entry->reserved0 = 1;
    entry->state = 1;
    entry->index = index;
    entry->ref_count = 1;
}

int32_t ClampSide(int32_t value, uint32_t maximum) {
    // A maximum of 0 means no limit is known, and the value passes through even when it is below
    // 1. With a maximum of 4096, 5000 becomes 4096 and 0 becomes 1.
    if (!maximum) return value;
    if (value < 1) return 1;
    return (uint32_t)value > maximum ? (int32_t)maximum : value;
}

// Clamps a requested size to the renderer's limit, with the report the caller names.
void ClampRequest(const char* call, const char* name, int32_t* width, int32_t* height) {
    RendererImplementation* renderer = VQG_GetRenderer();
    uint32_t maximum = renderer ? renderer->GetMaximumTextureSize() : 0;
    if (!maximum) return;
    // The unsigned casts turn a negative side into a huge number, so -5 is reported here as too
    // large and ClampSide then makes it 1. A side of 0 is raised to 1 without a popup.
    if ((uint32_t)*width > maximum || (uint32_t)*height > maximum)
        VQ_Popup(1, "%s: bitmap '%s' has too large dimension(s) (%i, %i), each dimension is clamped to %i.", call, name,
                 *width, *height, (int)maximum);
    *width = ClampSide(*width, maximum);
    *height = ClampSide(*height, maximum);
}

// Makes a render target's texture, walking the format's fallback list.
bool CreateRenderTargetTexture(vq_bitmap_t* bitmap) {
    // Works on the bitmap's current size, type and format. The callers hold the bitmap's claim
    // while this replaces its texture fields.
    RendererImplementation* renderer = VQG_GetRenderer();
    if (!renderer) return false;
    // Each row is indexed by the requested format and lists the formats to try in order, ended by
    // 0. Format 3 tries 3, then 2, then 1; format 6 tries 6, then 4. A row that starts with 0 has
    // no alternatives.
    static const int32_t kFallbacks[8][4] = {{0}, {1, 0}, {2, 1, 0}, {3, 2, 1, 0}, {0}, {0}, {6, 4, 0}, {0}};
    int32_t format = bitmap->format;
    // A format outside 0 to 7 uses row 0, so the texture is created with the format exactly as
    // given.
    const int32_t* list = format >= 0 && format < 8 ? kFallbacks[format] : kFallbacks[0];
    bool created = false;
    if (!list[0]) {
        created = renderer->CreateTexture(bitmap);
    } else {
        // Stops at the first format that yields a texture. A format that is supported but fails to
        // create also moves on to the next one.
        for (int32_t i = 0; list[i] && !created; i++) {
            vq_bitmap_desc_t desc = {};
            desc.format = list[i];
            desc.type = bitmap->type;
            desc.mip_levels = bitmap->mip_levels;
            desc.width = bitmap->pixel_width;
            desc.height = bitmap->pixel_height;
            desc.depth = bitmap->depth;
            desc.render_target = 1;
            if (!renderer->IsFeatureSupported(&desc)) continue;
            // CreateTexture is handed only the bitmap, so the candidate format must be stored
            // there first. After a fallback, bitmap->format holds the format tried last and not
            // the one requested.
            bitmap->format = list[i];
            created = renderer->CreateTexture(bitmap);
        }
    }
    bitmap->has_texture = created ? 1 : 0;
    return created;
}

// The bound-target rule: a colour target in use sends drawing back to the back buffer.
// True when the bitmap was a bound colour target.
bool HandleBoundTarget(vq_bitmap_t* bitmap, const char* message) {
    // Until graphics is ready the target stack isn't consulted, and the bitmap counts as unbound.
    if (!VQG_IsReady()) return false;
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    const vq_render_targets_t* top = h->RenderTargetsTop();
    bool color = false;
    for (vq_bitmap_t* target : top->color) color |= target == bitmap;
    // A bitmap bound only as the depth target passes this test: it gets the popup below, but the
    // targets stay as they are and the result is false.
    if (!color && top->depth != bitmap) return false;
    if (color) {
        vq_render_targets_t none = {};
        for (auto& pair : none.actions) pair[0] = 2, pair[1] = 1;
        // Pending drawing is flushed while the old targets are still set, before the switch below.
        h->FlushPending();
        h->SetRenderTargets(none, *top);
    }
    // The message is a format string and must hold exactly one %s, for the name.
    VQ_Popup(1, message, bitmap->name ? bitmap->name : "null");
    return color;
}

// Both callers hold GET_BITMAP and the bitmap's claim.
void FreeEntryLocked(vq_bitmap_t* bitmap) { FreeBitmapEntry(bitmap); }

// Shared body of Get, GetWithCacheMode and Load.
vq_bitmap_t* GetOrLoadBitmap(const char* name, int32_t mode, bool by_get) {
    // A null or empty name quietly becomes "!NONE". A name that starts with '/' or with '!' also
    // becomes "!NONE", but with a popup, unless it already is "!NONE".
    if (!name || !*name) {
        name = g_none_name;
    } else if (name[0] == '/' || (name[0] == '!' && strcmp(name, g_none_name) != 0)) {
        VQ_Popup(1, "Bitmap name '%s' is not valid. Using '!NONE' instead.", name);
        name = g_none_name;
    }
    uint32_t hash = VQG_HashBitmapName(name);
    // The search and the reservation of a new slot share one hold of this mutex, so two threads
    // asking for the same new name can't both add it.
    LockEngineMutex(VQ_MUTEX_GET_BITMAP);
    vq_bitmap_t* entry = Find(name, hash, VQ_BITMAP_TABLE_SIZE);
    if (entry) {
        // These requests hand back the existing entry without touching its count or its cached
        // data.
        if (mode == VQ_CACHE_LOOKUP_ONLY || mode == VQ_CACHE_NOTHING || strcmp(entry->name, g_none_name) == 0) {
            UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
            return entry;
        }
        if (by_get) {
            if (!(entry->flags & VQ_BITMAP_FLAG_COUNTED_BY_GET)) {
                entry->flags |= VQ_BITMAP_FLAG_COUNTED_BY_GET;
                entry->ref_count++;
                if (PrintCounts()) VQ_Print("'%s' ref count++ (Get): now %d", entry->name, entry->ref_count);
            }
            UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
            // Modes are combined with OR, so a request can add to what is cached but not take away
            // from it. The mutex is dropped first because the change can load the image and wait
            // for a claim.
            VQ_Graphics_SetBitmapCacheMode(entry, entry->cache_mode | mode);
            return entry;
        }
        if (entry->ref_count >= VQ_BITMAP_MAX_REFERENCES) {
            // At the cap the count stops rising, while the caller still gets the bitmap.
            entry->ref_count = VQ_BITMAP_MAX_REFERENCES;
            VQ_Popup(1, "Bitmap '%s' reference count suspiciously high: capping at %d.", entry->name,
                     VQ_BITMAP_MAX_REFERENCES);
        } else {
            entry->ref_count++;
            if (PrintCounts()) VQ_Print("'%s' ref count++ (Load): now %d", entry->name, entry->ref_count);
        }
        // Read while the mutex is held. Bitmaps that can't be reloaded, such as created ones and
        // render targets, keep their cache mode.
        bool reloadable = IsReloadable(entry);
        UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
        if (reloadable) VQ_Graphics_SetBitmapCacheMode(entry, entry->cache_mode | mode);
        return entry;
    }
    // A lookup that finds nothing returns null and adds no entry.
    if (mode == VQ_CACHE_LOOKUP_ONLY) {
        UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
        return nullptr;
    }
    VQ_Print("..caching bitmap '%s'", name);
    // Takes the first free slot. It can be at most g_high_water, since that slot has no name yet,
    // so the mark below grows by one or not at all.
    int32_t index = 0;
    while (index < VQ_BITMAP_TABLE_SIZE && g_table[index].name) index++;
    if (index == VQ_BITMAP_TABLE_SIZE) {
        UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
        VQ_Popup(1, " ! Velqo out of free bitmaps.");
        return nullptr;
    }
    if (index == g_high_water) g_high_water++;
    entry = &g_table[index];
    InitEntry(entry, name, hash, index);
    entry->flags = VQ_BITMAP_FLAG_RELOADABLE;
    entry->format = VQ_TEXTURE_FORMAT_RGBA8;
    entry->type = TypeFromName(name);
    // A name with "textures/" anywhere in it gets 0 here, any other name gets 1.
    entry->mip_levels = strstr(name, "textures/") ? 0 : 1;
    // Claimed before the mutex is dropped: from then on another thread can find the entry by name,
    // but can't apply a cache mode to it until the setup is finished.
    VQG_ClaimBitmap(entry);
    UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
    entry->cache_mode = VQ_CACHE_NOTHING;
    entry->padding_mode = VQ_PAD_AUTOMATIC;
    // Only registers the name: the entry stays in the table with no data and a count of 0. A later
    // Load with another mode raises the count to 1 and loads it.
    if (mode == VQ_CACHE_NOTHING) {
        if (by_get) entry->flags &= (uint8_t)~VQ_BITMAP_FLAG_COUNTED_BY_GET;
        entry->ref_count = 0;
        if (PrintCounts()) VQ_Print("'%s' ref count = 0 (CACHE_NOTHING)", entry->name);
        VQG_ReleaseBitmapClaim(entry);
        return entry;
    }
    if (PrintCounts()) VQ_Print("'%s' ref count = 1", entry->name);
    // VQ_Graphics_SetBitmapCacheMode claims the bitmap itself. Still holding the claim here would
    // make this thread wait for itself forever.
    VQG_ReleaseBitmapClaim(entry);
    VQ_Graphics_SetBitmapCacheMode(entry, mode);
    entry->depth = 1;
    if (entry->type != VQ_TEXTURE_TYPE_2D && IsDepthFormat(entry->format)) {
        VQ_Popup(2, "Depth formats (VQ_TEXTURE_FORMAT_D*_FLOAT) are supported with 2D textures only.");
        return entry;
    }
    if (entry->type == VQ_TEXTURE_TYPE_CUBE && entry->state == 3) {
        // A loaded cube map is six square faces stacked in one column, so 64 wide goes with 384
        // high: 384 / 6 = 64. A mismatch is reported, yet the entry is still returned.
        if (entry->width != entry->height / 6) {
            VQ_Popup(2, "The width and height of cube map '%s' do not match.", entry->name);
            return entry;
        }
        if (!PowerOfTwo(entry->width)) {
            VQ_Popup(2, "Cube map '%s' must have power of two dimensions.", entry->name);
            return entry;
        }
    }
    // For a frame sequence, this copies the first frame's size, pixels and texture into the entry,
    // so it can be used like a plain bitmap.
    if (entry->frame_count > 0 && entry->frames) VQ_Graphics_SetBitmapFrame(entry, 0);
    return entry;
}

// Render target revived (count back from 0) or raised: texture again when it has none.
void ReviveRenderTarget(vq_bitmap_t* entry) {
    VQG_ClaimBitmap(entry);
    // A texture that survived is kept. The claim makes sure two threads can't both find it missing
    // and create it twice.
    if (!entry->texture) CreateRenderTargetTexture(entry);
    entry->cache_mode = VQ_CACHE_HW_DATA;
    entry->state = 3;
    VQG_ReleaseBitmapClaim(entry);
}

// ---- Developer tools ----

void ForEachBitmap(vq_bitmap_visit_fn visit, void* user) {
    // Views are handed over in groups of at most 64, so 150 bitmaps give calls of 64, 64 and 22.
    // The array is reused between calls, so a visitor must copy what it wants to keep.
    enum { kBatch = 64 };
    vq_bitmap_view_t views[kBatch];
    int32_t count = 0;
    for (int32_t i = 0; i < g_high_water; i++) {
        const vq_bitmap_t* b = &g_table[i];
        if (!b->name) continue;
        vq_bitmap_view_t& v = views[count++];
        // Clearing the view first leaves the packed sizes at 0 for bitmaps without packed data.
        memset(&v, 0, sizeof v);
        v.slot = i;
        v.name = b->name;
        v.reference_count = b->ref_count;
        v.width = b->pixel_width;
        v.height = b->pixel_height;
        v.keeps_pixels = b->pixels != nullptr;
        v.has_texture = b->has_texture;
        v.reloadable = IsReloadable(b);
        v.frame_sequence = b->frame_count > 0;
        v.has_packed = b->packed != nullptr;
        v.texture_width = b->texture_width;
        v.texture_height = b->texture_height;
        v.frame_count = b->frame_count;
        if (b->packed) {
            v.packed_texture_width = b->packed->texture_width;
            v.packed_texture_height = b->packed->texture_height;
            v.packed_width = b->packed->pixel_width;
            v.packed_height = b->packed->pixel_height;
        }
        v.cache_mode = b->cache_mode;
        if (count == kBatch) {
            visit(views, count, user);
            count = 0;
        }
    }
    if (count) visit(views, count, user);
}

void ReloadBitmap(int32_t slot, int32_t cache_mode) {
    if (slot < 0 || slot >= VQ_BITMAP_TABLE_SIZE || !g_table[slot].name) return;
    // Goes through CACHE_NOTHING first because a request for the mode already set returns at once
    // and would reload nothing.
    VQ_Graphics_SetBitmapCacheMode(&g_table[slot], VQ_CACHE_NOTHING);
    VQ_Graphics_SetBitmapCacheMode(&g_table[slot], cache_mode);
}

}  // namespace

// Computes h = byte + 37 * h, wrapping at 32 bits. For "ab": 97, then 98 + 37 * 97 = 3687. Null
// and empty names give 0. The unsigned char keeps bytes above 127 from counting as negative.
uint32_t VQG_HashBitmapName(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* p = (const unsigned char*)name; p && *p; p++) h = *p + 37u * h;
    return h;
}

// Waits until no one holds the bitmap, then takes it. The flag records no owner, so a second claim
// by the same thread waits forever, and each claim needs one release. Where GET_BITMAP and a claim
// are both held, GET_BITMAP is taken first; keep that order, or two threads can block each other.
void VQG_ClaimBitmap(vq_bitmap_t* bitmap) {
    std::unique_lock<std::mutex> lock(g_busy_mutex);
    g_busy_condition.wait(lock, [bitmap] { return !bitmap->busy; });
    bitmap->busy = 1;
}

void VQG_ReleaseBitmapClaim(vq_bitmap_t* bitmap) {
    {
        std::lock_guard<std::mutex> lock(g_busy_mutex);
        bitmap->busy = 0;
    }
    // The condition is shared by all bitmaps, so every waiter is woken and tests its own bitmap's
    // flag. Waking just one could pick a thread that waits for another bitmap.
    g_busy_condition.notify_all();
}

void VQG_RecreateRenderTargetTexture(vq_bitmap_t* bitmap) {
    VQG_ClaimBitmap(bitmap);
    // Does nothing while a texture is still set, so the old one must be gone before this call.
    if (!bitmap->texture) CreateRenderTargetTexture(bitmap);
    VQG_ReleaseBitmapClaim(bitmap);
}

// Unlike VQ_Graphics_GetBitmapByIndex, this also returns slots that are free or were never used.
vq_bitmap_t* VQG_BitmapTableEntry(int32_t index) {
    return index >= 0 && index < VQ_BITMAP_TABLE_SIZE ? &g_table[index] : nullptr;
}

// Frees each named entry whatever its count, then clears the whole table. Bitmap pointers held
// from before refer to empty slots afterwards.
void VQG_ResetBitmapTable(void) {
    for (int32_t i = 0; i < g_high_water; i++) {
        if (!g_table[i].name) continue;
        // Waits for an operation still running on this bitmap before its data is freed.
        VQG_ClaimBitmap(&g_table[i]);
        FreeBitmapEntry(&g_table[i]);
        VQG_ReleaseBitmapClaim(&g_table[i]);
    }
    memset(g_table, 0, sizeof g_table);
    g_high_water = 0;
}

void VQG_RegisterBitmapTables(void) {
    // Starts from a copy of the current tables and writes it back, so functions registered by
    // other code are kept.
    vq_graphics_tables_t tables = *VQI_GetGraphicsTables();
    tables.ForEachBitmap = ForEachBitmap;
    tables.ReloadBitmap = ReloadBitmap;
    VQI_SetGraphicsTables(&tables);
}

vq_bitmap_t* VQ_Graphics_GetBitmap(const char* name) { return GetOrLoadBitmap(name, VQ_CACHE_HW_DATA, true); }

vq_bitmap_t* VQ_Graphics_GetBitmapWithCacheMode(const char* name, int32_t cache_mode) {
    return GetOrLoadBitmap(name, cache_mode, true);
}

vq_bitmap_t* VQ_Graphics_LoadBitmap(const char* name, int32_t cache_mode) {
    return GetOrLoadBitmap(name, cache_mode, false);
}

// Returns null only for a null desc or a full table. A name that already exists gives the existing
// entry with one more reference; a desc that fails the checks still gives an entry.
vq_bitmap_t* VQ_Graphics_CreateBitmap(const char* name, const vq_bitmap_desc_t* desc) {
    if (!desc) return nullptr;
    if (!name) name = "";
    int32_t width = desc->width, height = desc->height;
    ClampRequest("VQ_Graphics_CreateBitmap", name, &width, &height);
    uint32_t hash = VQG_HashBitmapName(name);
    LockEngineMutex(VQ_MUTEX_GET_BITMAP);
    vq_bitmap_t* entry = nullptr;
    int32_t free_index = -1;
    // One pass looks for the name and remembers the first hole. It can't stop at the hole, because
    // the name may be in a later slot.
    for (int32_t i = 0; i < g_high_water; i++) {
        vq_bitmap_t* e = &g_table[i];
        if (!e->name) {
            if (free_index < 0) free_index = i;
            continue;
        }
        if (e->name_hash == hash && strcmp(e->name, name) == 0) {
            entry = e;
            break;
        }
    }
    if (entry) {
        if (entry->ref_count < VQ_BITMAP_MAX_REFERENCES) entry->ref_count++;
        if (PrintCounts()) VQ_Print("'%s' ref count++: now %d", entry->name, entry->ref_count);
        // Copied under the mutex, since other threads may change the count once it is dropped. A
        // value of 1 here means the count came back from 0.
        int16_t count = entry->ref_count;
        UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
        // Done before the claim below because VQ_Graphics_ResizeBitmap takes the claim itself.
        if (entry->width != width || entry->height != height) VQ_Graphics_ResizeBitmap(entry, width, height);
        if (IsRenderTarget(entry)) {
            VQG_ClaimBitmap(entry);
            bool same =
                entry->type == desc->type && entry->mip_levels == (int16_t)desc->mip_levels && desc->render_target;
            if (!same || entry->format != desc->format) {
                VQ_Popup(1,
                         "VQ_Graphics_CreateBitmap(): render target '%s' already exists and has different parameters "
                         "than the parameters passed to the function.",
                         entry->name);
            } else if (count == 1) {
                // A target whose count had dropped to 0 may have lost its texture, so it is made
                // again here. With a higher count the target is in use and is left alone.
                if (!entry->texture) CreateRenderTargetTexture(entry);
                entry->cache_mode = VQ_CACHE_HW_DATA;
                entry->state = 3;
            }
            VQG_ReleaseBitmapClaim(entry);
        }
        return entry;
    }
    VQ_Print("..creating bitmap '%s' (%dx%d)", name, width, height);
    int32_t index = free_index >= 0 ? free_index : g_high_water;
    if (index >= VQ_BITMAP_TABLE_SIZE) {
        VQ_Popup(1, "Failed to create bitmap '%s': Velqo is out of free bitmaps.", name);
        UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
        return nullptr;
    }
    if (index == g_high_water) g_high_water++;
    entry = &g_table[index];
    InitEntry(entry, name, hash, index);
    if (PrintCounts()) VQ_Print("'%s' ref count = 1", name);
    // As in GetOrLoadBitmap, the claim is taken before the mutex is dropped, so others can't work
    // on the half-filled entry.
    VQG_ClaimBitmap(entry);
    UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
    const bool target = desc->render_target != 0;
    // A created bitmap isn't marked reloadable, so it keeps its pixels in memory; a render target
    // starts with a texture only.
    entry->cache_mode = target ? VQ_CACHE_HW_DATA : VQ_CACHE_FULL_DATA;
    entry->width = entry->pixel_width = width;
    entry->height = entry->pixel_height = height;
    entry->depth = desc->depth;
    entry->format = desc->format;
    entry->type = desc->type;
    entry->mip_levels = (int16_t)desc->mip_levels;
    entry->flags =
        (target ? VQ_BITMAP_FLAG_RENDER_TARGET : 0) | (desc->readable_depth ? VQ_BITMAP_FLAG_READABLE_DEPTH : 0);
    entry->padding_mode = VQ_NO_PADDING;
    const char* failure = nullptr;
    // 2D and cube maps need a depth of 1, a 3D texture may have another depth, and depth formats
    // are refused for everything but 2D.
    if (entry->type == VQ_TEXTURE_TYPE_2D) {
        if (entry->depth != 1) failure = "Bitmap '%s' must have depth of 1.";
    } else if (IsDepthFormat(entry->format)) {
        failure = "Depth formats (VQ_TEXTURE_FORMAT_D*_FLOAT) are supported with 2D textures only.";
    } else if (entry->type != VQ_TEXTURE_TYPE_3D) {
        if (entry->depth != 1) {
            failure = "Bitmap '%s' must have depth of 1.";
        } else if (entry->type == VQ_TEXTURE_TYPE_CUBE) {
            // A cube render target gives the size of one face, such as 64x64, while a cube map
            // made from pixels stacks its six faces, such as 64x384.
            if (entry->width != (target ? entry->height : entry->height / 6))
                failure = "The width and height of cube map '%s' do not match.";
            else if (!PowerOfTwo(entry->width))
                failure = "Cube map '%s' must have power of two dimensions.";
        }
    }
    // The entry stays in the table with a count of 1 and state 1, but without pixels or a texture.
    // The caller still has a reference to release.
    if (failure) {
        VQ_Popup(2, failure, entry->name);
        VQG_ReleaseBitmapClaim(entry);
        return entry;
    }
    if (target) {
        if (!entry->texture) CreateRenderTargetTexture(entry);
    } else {
        // Four bytes per pixel, computed in size_t because the allocator takes 32 bits.
        // 40000x40000 needs 6,400,000,000 bytes, over the limit of 4,294,967,295, so pixels stays
        // null.
        size_t bytes = (size_t)width * (size_t)height * 4;
        entry->pixels = bytes <= 0xFFFFFFFFu ? (uint8_t*)VQ_AllocateMemory((uint32_t)bytes) : nullptr;
        entry->source_path = CopyText(name);
    }
    entry->state = 3;
    VQG_ReleaseBitmapClaim(entry);
    return entry;
}

namespace {

// The cache-mode change under the bitmap's claim.
void ApplyModeClaimed(vq_bitmap_t* bitmap, int32_t cache_mode) {
    if (!CountingOff() && bitmap->ref_count <= 0) bitmap->cache_mode = (int8_t)cache_mode;
    // Tries again for as long as the user picks "try again". Any other answer leaves the loop with
    // the load failed.
    for (;;) {
        bitmap->state = 1;
        if (ApplyBitmapCacheMode(bitmap, cache_mode)) break;
        nString text;
        text.Format("Failed to load bitmap '%s'.", bitmap->name);
        if (VQI_ShowPopup(2, VQ_POPUP_CANCEL_TRY_CONTINUE, text.Get(), 0) != VQ_POPUP_RESULT_TRY_AGAIN) break;
    }
    if (cache_mode == VQ_CACHE_NOTHING) {
        // Drops the loaded data but keeps the entry and its name, so the same pointer can be
        // loaded again later.
        FreeBitmapFrames(bitmap, false);
        bitmap->state = 1;
    }
    // Recorded even after a failed load. Asking for the same mode again then returns early; a new
    // attempt has to pass through CACHE_NOTHING.
    bitmap->cache_mode = (int8_t)cache_mode;
}

// Release to zero: the count is read again under the claim, since a Get on another thread may
// have raised it after GET_BITMAP was dropped.
void Hibernate(vq_bitmap_t* bitmap) {
    VQG_ClaimBitmap(bitmap);
    // Calls ApplyModeClaimed directly because the claim is already held, and
    // VQ_Graphics_SetBitmapCacheMode would wait for it.
    if (bitmap->ref_count <= 0 && bitmap->cache_mode != VQ_CACHE_NOTHING) ApplyModeClaimed(bitmap, VQ_CACHE_NOTHING);
    VQG_ReleaseBitmapClaim(bitmap);
}

}  // namespace

// Returns the bitmap unchanged if it is null, reserved or a duplicate, if the request is lookup
// only, or if the mode is already set. Otherwise the change runs under the claim, so the caller
// must not hold it.
vq_bitmap_t* VQ_Graphics_SetBitmapCacheMode(vq_bitmap_t* bitmap, int32_t cache_mode) {
    if (!bitmap || Reserved(bitmap) || bitmap->duplicate_of || cache_mode == VQ_CACHE_LOOKUP_ONLY ||
        cache_mode == bitmap->cache_mode)
        return bitmap;
    // Without a file to reload, a render target's texture or pixels in memory, there is nothing to
    // build the new mode from.
    if (!IsReloadable(bitmap) && !IsRenderTarget(bitmap) && !bitmap->pixels) {
        VQ_Log(1, "Bitmap '%s' not reloadable, can't change cache mode.", bitmap->name);
        return bitmap;
    }
    VQG_ClaimBitmap(bitmap);
    ApplyModeClaimed(bitmap, cache_mode);
    VQG_ReleaseBitmapClaim(bitmap);
    return bitmap;
}

// Going from 2 to 1 only lowers the count. From 1 to 0, a reloadable bitmap or a render target
// hibernates or is removed, and any other bitmap is freed with its entry.
void VQ_Graphics_ReleaseBitmap(vq_bitmap_t* bitmap) {
    if (!bitmap || Reserved(bitmap)) return;
    if (IsRenderTarget(bitmap))
        HandleBoundTarget(bitmap, "VQ_Graphics_ReleaseBitmap: Bitmap '%s' is set as a render target.");
    LockEngineMutex(VQ_MUTEX_GET_BITMAP);
    if (!CountingOff()) {
        bitmap->ref_count--;
        if (PrintCounts())
            VQ_Print("VQ_Graphics_ReleaseBitmap: '%s' ref count--: now %d", bitmap->name, bitmap->ref_count);
        // Get added a reference of its own, so reaching 0 means that one was released too.
        if ((bitmap->flags & VQ_BITMAP_FLAG_COUNTED_BY_GET) && bitmap->ref_count == 0 && !CountErrorsSilenced())
            VQ_Popup(1,
                     "Releasing bitmap '%s' too many times: ref counting will get messed up. NOTE: bitmap has been "
                     "accessed using GetBitmap which increses ref count by 1 once.",
                     bitmap->name);
        if (bitmap->ref_count > 0) {
            UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
            return;
        }
        if (bitmap->ref_count < 0) {
            // Put back to 0, so one release too many doesn't swallow the next reference. Nothing
            // is freed a second time.
            bitmap->ref_count = 0;
            if (!CountErrorsSilenced()) VQ_Popup(1, "Bitmap '%s' reference count less than zero.", bitmap->name);
            UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
            return;
        }
        if (IsReloadable(bitmap) || IsRenderTarget(bitmap)) {
            // With this flag the slot is freed for reuse. Without it the entry keeps its name, and
            // a later Get or Load brings the data back under the same pointer.
            if (bitmap->flags & VQ_BITMAP_FLAG_REMOVE_AT_ZERO) {
                VQ_Print("Removing bitmap '%s' handle permanently.", bitmap->name);
                VQG_ClaimBitmap(bitmap);
                FreeEntryLocked(bitmap);
                VQG_ReleaseBitmapClaim(bitmap);
                UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
                return;
            }
            VQ_Print("Hibernating bitmap '%s'..", bitmap->name);
            // Dropped before hibernating, which may have to wait for a claim; lookups of other
            // bitmaps go on meanwhile.
            UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
            Hibernate(bitmap);
            return;
        }
    }
    // Reached with counting off, or when the count hits 0 on a bitmap that is neither reloadable
    // nor a render target. Its data can't be loaded again, so the whole entry goes.
    VQ_Print("Releasing bitmap '%s'..", bitmap->name);
    if (!VQ_Threading_IsMainThread()) {
        UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
        VQ_Popup(2, "VQ_Graphics_ReleaseBitmap '%s' without reference counting is not possible from non-main thread.",
                 bitmap->name);
        return;
    }
    // State 0 is what FreeBitmapEntry leaves behind, so there is nothing left to free.
    if (bitmap->state == 0) {
        VQ_Log(1, "Trying to release null bitmap.");
    } else {
        VQG_ClaimBitmap(bitmap);
        FreeEntryLocked(bitmap);
        VQG_ReleaseBitmapClaim(bitmap);
    }
    UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
}

void VQ_Graphics_IncreaseBitmapReferenceCount(vq_bitmap_t* bitmap, const int32_t* amount) {
    if (!bitmap || !amount || *amount == 0 || Reserved(bitmap)) return;
    LockEngineMutex(VQ_MUTEX_GET_BITMAP);
    int32_t before = bitmap->ref_count;
    if (before == 0 && !IsReloadable(bitmap) && !IsRenderTarget(bitmap))
        VQ_Popup(2,
                 "Trying to increase bitmap '%s' reference count from 0 to 1. You need to load or create bitmap first "
                 "to set reference count to 1.",
                 bitmap->name);
    // Added in 32 bits and then limited to the 16-bit field: 32760 + 100 gives 32860, stored as
    // 32767. A negative amount lowers the count.
    int32_t count = before + *amount;
    bitmap->ref_count = (int16_t)(count > 32767 ? 32767 : count < -32768 ? -32768 : count);
    UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
    if (IsReloadable(bitmap)) {
        // Runs after the mutex is dropped. A stored mode other than 0 is passed back unchanged and
        // returns at once, so in effect only a bitmap with mode 0 is loaded here.
        VQ_Graphics_SetBitmapCacheMode(bitmap,
                                       bitmap->cache_mode ? (int32_t)bitmap->cache_mode : (int32_t)VQ_CACHE_HW_DATA);
    } else if (IsRenderTarget(bitmap) && before == 0) {
        ReviveRenderTarget(bitmap);
    }
}

// Frees the entry whatever its count; a count that doesn't match is only logged. Other holders of
// this pointer are left with an empty slot.
void VQ_Graphics_RemoveBitmapHandle(vq_bitmap_t* bitmap) {
    if (!bitmap) return;
    if (IsRenderTarget(bitmap))
        HandleBoundTarget(bitmap, "VQ_Graphics_RemoveBitmapHandle: Bitmap '%s' is set as a render target.");
    VQ_Print("Removing bitmap '%s' handle permanently.", bitmap->name ? bitmap->name : "null");
    LockEngineMutex(VQ_MUTEX_GET_BITMAP);
    VQG_ClaimBitmap(bitmap);
    // The reference that Get added by itself has no matching release, so a count of 1 is normal
    // when that flag is set.
    int32_t expected = (bitmap->flags & VQ_BITMAP_FLAG_COUNTED_BY_GET) ? 1 : 0;
    if (bitmap->ref_count != expected)
        VQ_Log(1, "VQ_Graphics_RemoveBitmapHandle: bitmap '%s' is not fully release before this call.",
               bitmap->name ? bitmap->name : "null");
    FreeBitmapEntry(bitmap);
    VQG_ReleaseBitmapClaim(bitmap);
    UnlockEngineMutex(VQ_MUTEX_GET_BITMAP);
}

// Empties the slot for reuse. The callers hold the claim and release it afterwards, which works
// because the slot itself is static storage.
void FreeBitmapEntry(vq_bitmap_t* bitmap) {
    VQG_ReleaseBitmapTextures(bitmap);
    VQG_FreeBitmapPixels(bitmap);
    // Kept to see afterwards whether FreeBitmapFrames already took the name. Only the pointer is
    // compared; the old text isn't read.
    char* name = bitmap->name;
    FreeBitmapFrames(bitmap, true);
    // FreeBitmapFrames leaves reserved names alone; the entry still goes.
    if (bitmap->name == name) {
        free(bitmap->source_path);
        bitmap->source_path = nullptr;
        if (bitmap->name != g_none_name) free(bitmap->name);
        // The null name is what makes the slot free for the next bitmap.
        bitmap->name = nullptr;
    }
    bitmap->state = 0;
}

void VQ_Graphics_RefreshBitmap(vq_bitmap_t* bitmap) {
    if (!bitmap || !bitmap->name) return;
    if (strncmp(bitmap->name, "http://", 7) == 0) {
        // The download's cache file is where it was read from (its extension lower-cased).
        nString cache = bitmap->source_path && strncmp(bitmap->source_path, "cache://", 8) == 0
                            ? nString(bitmap->source_path)
                            : CacheNameFromUrl(bitmap->name);
        // Deleted before the reload, so the old download can't be read from the cache again.
        VQ_FileSystem_DeleteFile(cache.Get());
        // Saved first, because going to CACHE_NOTHING overwrites cache_mode.
        int32_t mode = bitmap->cache_mode;
        VQ_Graphics_SetBitmapCacheMode(bitmap, VQ_CACHE_NOTHING);
        VQ_Graphics_SetBitmapCacheMode(bitmap, mode);
        return;
    }
    if (IsReloadable(bitmap)) {
        int32_t mode = bitmap->cache_mode;
        // Nothing is loaded, so there is nothing to refresh.
        if (mode == VQ_CACHE_NOTHING) return;
        VQ_Graphics_SetBitmapCacheMode(bitmap, VQ_CACHE_NOTHING);
        VQ_Graphics_SetBitmapCacheMode(bitmap, mode);
        return;
    }
    if (!VQ_Threading_IsMainThread()) {
        VQ_Popup(1, "Refreshing non-reloadable bitmaps from non-main thread is not supported, not refreshing bitmap.");
        return;
    }
    if (IsRenderTarget(bitmap)) {
        VQ_Log(1,
               "You should use vq_graphics_api_t::CopyBitmapRenderTargetDataToPixels() instead of "
               "vq_graphics_api_t::RefreshBitmap() to copy bitmap GPU data to pixels.");
        // If the bitmap was a bound colour target, the call ends after the switch to the back
        // buffer and copies no pixels.
        if (HandleBoundTarget(bitmap, "VQ_Graphics_RefreshBitmap: Bitmap '%s' is set as a render target")) return;
        VQ_Graphics_CopyBitmapRenderTargetDataToPixels(bitmap);
        return;
    }
    VQG_ClaimBitmap(bitmap);
    // A bitmap that can't be reloaded is refreshed from the data it holds in memory: the old
    // textures go first, then new ones are made, all under one claim.
    VQG_ReleaseBitmapTextures(bitmap);
    BitmapLoader loader(bitmap);
    loader.CreateTextureFromResident();
    VQG_ReleaseBitmapClaim(bitmap);
}

void VQ_Graphics_ResizeBitmap(vq_bitmap_t* bitmap, int32_t width, int32_t height) {
    if (!bitmap) return;
    if (bitmap->width == width && bitmap->height == height && bitmap->pixel_width == width &&
        bitmap->pixel_height == height)
        return;
    ClampRequest("VQ_Graphics_ResizeBitmap", bitmap->name ? bitmap->name : "", &width, &height);
    if (!IsRenderTarget(bitmap)) {
        // The new pixels are made in a temporary, so a failed resize leaves the bitmap as it was.
        // Only the pixel buffer is taken over; the bitmap then owns it and the old buffer is
        // freed.
        vq_bitmap_t resized;
        memset(&resized, 0, sizeof resized);
        if (!VQ_Bitmaps_Resize(&resized, bitmap, width, height)) return;
        VQG_ClaimBitmap(bitmap);
        uint8_t* old = bitmap->pixels;
        bitmap->pixels = resized.pixels;
        bitmap->width = bitmap->pixel_width = width;
        bitmap->height = bitmap->pixel_height = height;
        VQ_FreeMemory(old);
        VQG_ReleaseBitmapClaim(bitmap);
        return;
    }
    if (HandleBoundTarget(bitmap, "VQ_Graphics_ResizeBitmap: Bitmap '%s' is set as a render target")) return;
    // Tested again because clamping may have changed the request: with a limit of 4096, asking
    // 5000 for a target already 4096 wide must not rebuild its texture.
    if (bitmap->width == width && bitmap->height == height) return;
    VQG_ClaimBitmap(bitmap);
    bitmap->width = bitmap->pixel_width = width;
    bitmap->height = bitmap->pixel_height = height;
    // The old buffer has the old size. Left null, it is allocated at the new size by the next copy
    // from the GPU.
    VQ_FreeMemory(bitmap->pixels);
    bitmap->pixels = nullptr;
    VQG_ReleaseBitmapTextures(bitmap);
    CreateRenderTargetTexture(bitmap);
    VQG_ReleaseBitmapClaim(bitmap);
}

int VQ_Graphics_CopyBitmapRenderTargetDataToPixels(vq_bitmap_t* bitmap) {
    if (!bitmap || !IsRenderTarget(bitmap)) return 0;
    if (bitmap->type != VQ_TEXTURE_TYPE_2D) {
        VQ_Log(2, "CopyBitmapRenderTargetDataToPixels(): unsupported texture type.");
        return 0;
    }
    if (bitmap->format != VQ_TEXTURE_FORMAT_RGBA8) {
        VQ_Log(2, "CopyBitmapRenderTargetDataToPixels(): unsupported texture format.");
        return 0;
    }
    RendererImplementation* renderer = VQG_GetRenderer();
    if (!renderer) return 0;
    // The buffer is allocated on the first copy and kept for later ones. A 256x128 target needs
    // 256 * 128 * 4 = 131072 bytes.
    if (!bitmap->pixels) {
        size_t bytes = (size_t)bitmap->pixel_width * (size_t)bitmap->pixel_height * 4;
        if (!bytes || bytes > 0xFFFFFFFFu) return 0;
        bitmap->pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)bytes);
        if (!bitmap->pixels) return 0;
    }
    // Flushes pending drawing first, so the copy is taken after it.
    if (VQG_IsReady()) VQG_GetHighLevelRenderer()->FlushPending();
    return renderer->CopyRenderTargetToPixels(bitmap, bitmap->pixels) ? 1 : 0;
}

int VQ_Graphics_SaveBitmap(vq_bitmap_t* bitmap, const char* path, int32_t quality) {
    if (!bitmap) return 0;
    if (!bitmap->pixels) {
        if (IsRenderTarget(bitmap))
            VQ_Log(1,
                   "No pixel data present. Call  vq->graphics->CopyBitmapRenderTargetDataToPixels to fetch the data "
                   "from gpu.");
        VQ_Log(2, "Unable to save bitmap as pixels data is null.");
        return 0;
    }
    // Held while writing, so a resize or cache mode change on another thread can't replace the
    // pixels halfway through.
    VQG_ClaimBitmap(bitmap);
    bool written = WriteImageFile(path, bitmap, quality);
    VQG_ReleaseBitmapClaim(bitmap);
    return written ? 1 : 0;
}

vq_bitmap_t* VQ_Graphics_SetBitmapFrame(vq_bitmap_t* bitmap, int32_t frame) {
    if (!bitmap || !bitmap->frames || bitmap->frame_count <= 0) return bitmap;
    if (frame < 0) frame = 0;
    // Frames past the end wrap around: with 5 frames, 7 selects 2. Negative numbers were already
    // set to 0.
    frame %= bitmap->frame_count;
    bitmap->frame_index = frame;
    const vq_bitmap_t* f = &bitmap->frames[frame];
    bitmap->width = f->width;
    bitmap->height = f->height;
    // Only the alpha flag comes from the frame; flags such as reloadable or counted by Get belong
    // to the entry and must survive.
    bitmap->flags = (uint8_t)((bitmap->flags & ~VQ_BITMAP_FLAG_ALPHA) | (f->flags & VQ_BITMAP_FLAG_ALPHA));
    // The entry shares the frame's pixels and texture and makes no copy, so both stay usable only
    // as long as the frames exist.
    bitmap->pixels = f->pixels;
    bitmap->has_texture = f->has_texture;
    bitmap->u_min = f->u_min;
    bitmap->v_min = f->v_min;
    bitmap->u_max = f->u_max;
    bitmap->v_max = f->v_max;
    bitmap->texture_width = f->texture_width;
    bitmap->texture_height = f->texture_height;
    bitmap->texture = f->texture;
    return bitmap;
}

void VQ_Graphics_SetBitmapName(vq_bitmap_t* bitmap, const char* name) {
    if (!bitmap || !name) return;
    if (name[0] == '!') {
        VQ_Popup(2, "VQ_Graphics_SetBitmapName: Bitmap name '%s' can't start with '!'.", name);
        return;
    }
    if (!IsRenderTarget(bitmap)) {
        VQ_Popup(2, "VQ_Graphics_SetBitmapName: can only rename render target bitmaps. '%s' is not one.",
                 bitmap->name ? bitmap->name : "null");
        return;
    }
    // Copied before the old name is freed, so passing the bitmap's own name works and a failed
    // allocation leaves the old name in place.
    char* copy = CopyText(name);
    if (!copy) return;
    VQG_ClaimBitmap(bitmap);
    free(bitmap->name);
    bitmap->name = copy;
    // Must change together with the name: Find compares the hash first and would otherwise miss
    // the bitmap under its new name.
    bitmap->name_hash = VQG_HashBitmapName(copy);
    VQG_ReleaseBitmapClaim(bitmap);
}

void VQ_Graphics_SetBitmapRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
    RendererImplementation* renderer = VQG_GetRenderer();
    if (bitmap && renderer) renderer->SetTextureRegion(bitmap, x, y, width, height);
}

// An upper bound for indices, not a count of live bitmaps: freed slots below the mark are
// included.
int32_t VQ_Graphics_GetNumBitmaps(void) { return g_high_water; }

vq_bitmap_t* VQ_Graphics_GetBitmapByIndex(const int32_t* index) {
    // To walk the table, use indices from 0 up to VQ_Graphics_GetNumBitmaps() - 1 and skip the
    // null results that freed slots give.
    if (!index || *index < 0 || *index >= g_high_water) return nullptr;
    vq_bitmap_t* entry = &g_table[*index];
    return entry->name ? entry : nullptr;
}
