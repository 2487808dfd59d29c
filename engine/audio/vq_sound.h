// The sound resource as the engine service table hands it out: one entry of the sound cache.
// Entries never move, so a pointer stays valid for the whole run.
#pragma once

#include <stdint.h>

struct SoundData;

struct vq_sound_t {
    char* name;               // virtual path without extension; null = free entry; '!' = reserved
    int32_t hash;             // h = c + 37 * h over the name's bytes
    int32_t resource_kind;    // 2 for sounds
    int32_t index;            // slot in the cache
    int16_t reference_count;  // capped at 4096 by loads
    uint8_t loaded_mode;      // cache mode last applied; 0 = no data loaded
    char* file_name;          // resolved file of the last load; null when unloaded
    int32_t file_time;        // modification time of that file (developer mode)
    float length;             // seconds; 0 when unloaded
    SoundData* sample_data;   // null while hibernated or never loaded
    uint8_t counted_by_get;   // 1 when the last reference came from a get
};

// Cache modes of VQ_Audio_GetSoundWithCacheMode.
enum {
    VQ_SOUND_CACHE_NOTHING = 0,
    VQ_SOUND_CACHE_LOAD = 4,
    VQ_SOUND_CACHE_LOOK_UP = 16,
};
