// A decoder of music data into 16-bit samples: .mp3 files (libmpg123) kept whole in memory,
// encoded Ogg Vorbis data, or PCM. The music player streams through it. An .mp3 the decoder
// cannot open is reported at level 2, "AudioReaderMP3: ... in file '%s'." with libmpg123's
// reason; a decoding failure while playing is reported once per stream.
#pragma once

#include <stdint.h>

#include <string>

#include "audio/SoundData.h"

class MusicStream {
public:
    // Null when the data cannot be decoded (unknown file, broken stream, unsupported format).
    // `name` is the file the reports name (null: "MEMORY").
    static MusicStream* Open(const SoundData* data, const char* name = nullptr);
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
    bool FailMp3(const char* what);

    const SoundData* data_ = nullptr;
    struct AudioStreamDecoder* vorbis_ = nullptr;
    struct mpg123_handle_struct* mp3_ = nullptr;
    struct Mp3Cursor* cursor_ = nullptr;
    std::string name_;
    bool decode_failure_reported_ = false;
    uint64_t position_ = 0;  // PCM data
    uint32_t channels_ = 0;
    uint32_t rate_ = 0;
    double duration_ = 0.0;
};
