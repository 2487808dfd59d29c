// Arbitrary bytes as .mp3 music: opened as a music stream, read, rewound and read again.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "audio/MusicStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundData sound;
    sound.kind = SOUND_DATA_FILE;
    sound.bytes.assign(data, data + size);
    MusicStream* stream = MusicStream::Open(&sound);
    if (!stream) return 0;
    if (stream->channels() < 1 || stream->channels() > 2 || stream->rate() < 1) abort();
    std::vector<uint8_t> out(19200);
    for (int round = 0; round < 2; round++) {
        // Bounded: a hostile stream may decode to minutes of sound.
        for (int i = 0; i < 64; i++) {
            uint32_t n = stream->Read(out.data(), (uint32_t)out.size());
            if (n > out.size() || n % (2 * stream->channels())) abort();
            if (n == 0) break;
        }
        stream->Rewind();
    }
    delete stream;
    return 0;
}
