// What the developer tools read of the bitmap, font and sound tables. The graphics front end and
// the sound system own those tables; each registers its enumerators here when it starts, and
// until then (and in tests) the tables read as empty. An enumerator hands the visitor its views
// in runs (a table that keeps other records fills a batch of views and hands that over), so a
// walk over a full table costs a few calls, not one per entry. Views and their names belong to
// the table and are valid only during the visit.
#pragma once

#include <stdint.h>

struct vq_bitmap_view_t {
    int32_t slot;  // index in the bitmap table, from 0
    const char* name;
    int32_t reference_count;
    int32_t width, height;  // pixel size
    uint8_t keeps_pixels;   // a system-memory copy of the pixels is held
    uint8_t has_texture;
    uint8_t reloadable;      // has a source it can be loaded from again
    uint8_t frame_sequence;  // one texture per frame, or one packed texture
    uint8_t has_packed;      // a frame sequence packed into one texture
    int32_t texture_width, texture_height;
    int32_t frame_count;
    int32_t packed_texture_width, packed_texture_height;  // when has_packed
    int32_t packed_width, packed_height;                  // pixel size of the packed record
    int32_t cache_mode;
};

struct vq_font_view_t {
    int32_t slot;
    const char* name;
    int32_t reference_count;
    int32_t width, height;
    uint8_t keeps_pixels;
    uint8_t has_texture;
    int32_t texture_width, texture_height;
    int64_t file_time;  // modification time of the font file when loaded, 0 unknown
};

struct vq_sound_view_t {
    int32_t slot;
    const char* name;
    int16_t reference_count;
    uint32_t data_bytes;  // loaded sample data
};

// count views in slot order (count may be 0).
typedef void (*vq_bitmap_visit_fn)(const vq_bitmap_view_t* views, int32_t count, void* user);
typedef void (*vq_font_visit_fn)(const vq_font_view_t* views, int32_t count, void* user);
typedef void (*vq_sound_visit_fn)(const vq_sound_view_t* views, int32_t count, void* user);

// Registered by the graphics front end. Every member may be null.
struct vq_graphics_tables_t {
    // Visits every bitmap slot that has a name, in slot order. The caller holds GET_BITMAP.
    void (*ForEachBitmap)(vq_bitmap_visit_fn visit, void* user);
    // Visits every font slot that has a name, in slot order. The caller holds GET_FONT.
    void (*ForEachFont)(vq_font_visit_fn visit, void* user);
    // Loads a bitmap again: cache mode 0, then back to cache_mode. Called without GET_BITMAP.
    void (*ReloadBitmap)(int32_t slot, int32_t cache_mode);
    // Reads a font again from its file. Called without GET_FONT.
    void (*RefreshFont)(int32_t slot);
    // The buffer manager's count of allocated bytes (read atomically).
    uint64_t (*GetBufferMemory)(void);
};

// Registered by the sound system. Every member may be null.
struct vq_sound_tables_t {
    // Visits every sound with a name and loaded data, in slot order, under the sound system's
    // mutex and GET_SOUND, which the sound system takes itself.
    void (*ForEachSound)(vq_sound_visit_fn visit, void* user);
    // Reloads the sounds whose files changed, logs the count and restarts the music.
    void (*ReloadChangedSounds)(void);
};

// Null unregisters. The record is copied.
void VQI_SetGraphicsTables(const vq_graphics_tables_t* tables);
void VQI_SetSoundTables(const vq_sound_tables_t* tables);
// Never null; members are null while nothing is registered.
const vq_graphics_tables_t* VQI_GetGraphicsTables(void);
const vq_sound_tables_t* VQI_GetSoundTables(void);
