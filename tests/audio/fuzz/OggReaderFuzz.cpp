// Arbitrary bytes as an Ogg Vorbis file: read as a sound, then streamed (looping) as encoded data.
// Allocations stay bounded: the whole input when kept encoded, the decode limit when decoded.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "audio/AudioReaders.h"

namespace {

void StreamLooping(const SoundData* sound) {
    AudioStreamDecoder* decoder = AudioStream_CreateDecoder(sound);
    if (!decoder) return;
    std::vector<uint8_t> out(38912);
    for (int i = 0; i < 4; i++) {
        if (AudioStream_Read(sound, decoder, nullptr, out.data(), (uint32_t)out.size(), true) > out.size()) abort();
    }
    AudioStream_DestroyDecoder(decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundMemoryCursor cursor{data, size, 0};
    SoundSource source = SoundSource_FromMemory(&cursor, "fuzz.ogg");
    SoundData sound;
    bool ok = AudioReaderVorbis_Read(&source, &sound, SOUND_FORMAT_INT16);
    if (sound.bytes.capacity() > (size > kSoundDecodeLimit ? size : kSoundDecodeLimit)) abort();
    if (ok && sound.kind == SOUND_DATA_VORBIS && sound.bytes.size() != size) abort();
    if (ok && sound.kind == SOUND_DATA_PCM && sound.bytes.size() != sound.pcm_size) abort();
    if (ok) StreamLooping(&sound);

    // The input as encoded data in memory, whatever the reader said.
    SoundData encoded;
    encoded.kind = SOUND_DATA_VORBIS;
    encoded.bytes.assign(data, data + size);
    StreamLooping(&encoded);
    return 0;
}
