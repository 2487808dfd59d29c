// The samples of one loaded sound and one channel of the sound system.
#pragma once

#include <stdint.h>

#include <vector>

struct vq_sound_t;
struct AudioStreamDecoder;

enum {
    SOUND_DATA_FILE = 0,    // raw file bytes the back end plays itself (.mp3 music)
    SOUND_DATA_PCM = 1,     // PCM in memory
    SOUND_DATA_VORBIS = 2,  // the whole encoded Ogg Vorbis file, decoded while it plays
};

// Sample formats a back end asks the readers for.
enum {
    SOUND_FORMAT_FLOAT32 = 0,
    SOUND_FORMAT_INT16 = 1,
};

struct SoundData {
    std::vector<uint8_t> bytes;
    void* backend_data = nullptr;  // OpenAL: the heap-held buffer name of PCM data
    uint32_t channel_count = 0;    // 1 or 2
    uint64_t pcm_size = 0;         // bytes of decoded samples (64 bits: a long stream may pass 4 GiB)
    int32_t kind = SOUND_DATA_FILE;
    int32_t last_start = 0;  // clock (ms) when a channel last started these samples
    uint32_t bytes_per_sample = 0;
    uint32_t sample_rate = 0;
};

struct SoundChannel {
    uint64_t id = 0;  // generation of an effect channel; handle = id + 1
    void* backend_data = nullptr;
    SoundData* sample_data = nullptr;  // null = free
    AudioStreamDecoder* stream_decoder = nullptr;
    uint64_t stream_position = 0;  // byte offset of a channel playing PCM from memory
    vq_sound_t* sound = nullptr;
    float frequency = 1.0f;
    float pan = 0.0f;
    int32_t stream_chunk = 0;  // bytes of 0.2 s of the data
    float timer = 0.0f;        // delay before the start, or time left of a fade
    float volume = 0.0f;
    float fade_total = 0.0f;
    float fade_from = 0.0f;
    float fade_to = 0.0f;
    uint8_t music = 0;
    uint8_t looping = 0;
    uint8_t paused = 0;
    uint8_t playing = 0;
    uint8_t stop_at_fade_end = 0;
};
