// A decoder of music data into 16-bit samples: .mp3 files (libmpg123) kept whole in memory,
// encoded Ogg Vorbis data, or PCM. The music player streams through it.
#pragma once

#include <stdint.h>

#include "audio/SoundData.h"

class MusicStream {
public:
    // Null when the data cannot be decoded (unknown file, broken stream, unsupported format).
    static MusicStream* Open(const SoundData* data);
    ~MusicStream();

    // Up to n bytes of interleaved 16-bit samples; 0 at the end of the stream.
    uint32_t Read(uint8_t* destination, uint32_t n);
    void Rewind();

    uint32_t channels() const { return channels_; }
    uint32_t rate() const { return rate_; }
    // Length in seconds (0 when unknown).
    double duration() const { return duration_; }

private:
    MusicStream() = default;
    bool OpenMp3();

    const SoundData* data_ = nullptr;
    struct AudioStreamDecoder* vorbis_ = nullptr;
    struct mpg123_handle_struct* mp3_ = nullptr;
    struct Mp3Cursor* cursor_ = nullptr;
    uint64_t position_ = 0;  // PCM data
    uint32_t channels_ = 0;
    uint32_t rate_ = 0;
    double duration_ = 0.0;
};
