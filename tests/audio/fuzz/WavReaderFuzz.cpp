// Arbitrary bytes as a WAV file: no crash, and nothing allocated beyond what the input holds.
#include <stdint.h>
#include <stdlib.h>

#include "audio/AudioReaders.h"
#include "core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int format : {SOUND_FORMAT_INT16, SOUND_FORMAT_FLOAT32}) {
        SoundMemoryCursor cursor{data, size, 0};
        SoundSource source = SoundSource_FromMemory(&cursor, "fuzz.wav");
        SoundData sound;
        bool ok = AudioReaderWAV(&source, &sound, format);
        // Samples come from the file: 16-bit ones at most its size, floats at most twice that.
        if (sound.bytes.capacity() > 2 * size) abort();
        if (ok &&
            (sound.channel_count < 1 || sound.channel_count > 2 || sound.sample_rate < 1 ||
             sound.pcm_size != sound.bytes.size() || sound.pcm_size % (sound.bytes_per_sample * sound.channel_count)))
            abort();
        if (ok && format == SOUND_FORMAT_INT16) {
            uint8_t out[4096];
            uint64_t position = 0;
            if (AudioStream_Read(&sound, nullptr, &position, out, sizeof(out), true) > sizeof(out)) abort();
        }
    }
    return 0;
}
