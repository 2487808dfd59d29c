/*
 * Reads sample bytes from a sound held in memory: Ogg Vorbis is decoded through callbacks over a
 * memory cursor, PCM is copied. The place in the stream lives with the caller, in the decoder for
 * Vorbis and in *position for PCM, so the SoundData itself is not changed. A decoder points into
 * the SoundData's bytes, which must stay in place until it is destroyed.
 */
#include <string.h>
#include <vorbis/vorbisfile.h>

#include "audio/AudioReaders.h"
#include "core/Log.h"

struct AudioStreamDecoder {
    OggVorbis_File vorbis;
    SoundMemoryCursor cursor;
};

namespace {

size_t MemoryRead(void* buffer, size_t size, size_t count, void* handle) {
    uint64_t total = (uint64_t)size * count;
    return SoundMemory_Read(buffer, total, &((AudioStreamDecoder*)handle)->cursor);
}

int MemorySeek(void* handle, ogg_int64_t offset, int whence) {
    SoundMemory_Seek(&((AudioStreamDecoder*)handle)->cursor, offset, whence);
    return 0;
}

long MemoryTell(void* handle) { return (long)((AudioStreamDecoder*)handle)->cursor.position; }

// No close callback: the cursor only borrows the bytes, so ov_clear has nothing to release there.
const ov_callbacks kMemoryCallbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};

uint32_t ReadOnce(const SoundData* data, AudioStreamDecoder* decoder, uint64_t* position, uint8_t* destination,
                  uint32_t n) {
    uint32_t written = 0;
    if (data->kind == SOUND_DATA_VORBIS && decoder) {
        int bitstream = 0;
        while (written < n) {
            uint32_t left = n - written;
            // Little-endian, 2-byte, signed samples. ov_read may return far less than asked, hence
            // the loop until n bytes or the end.
            long got = ov_read(&decoder->vorbis, (char*)destination + written, left > 65536 ? 65536 : (int)left, 0, 2,
                               1, &bitstream);
            if (got == 0) break;
            if (got < 0) {
                VQ_Log(2, "AudioReaderVorbis: failed to read Int16 (%li).", got);
                break;
            }
            written += (uint32_t)got;
        }
    } else if (data->kind == SOUND_DATA_PCM && position) {
        // The smaller size wins, so a pcm_size above the bytes held cannot read past the vector.
        uint64_t size = data->pcm_size < data->bytes.size() ? data->pcm_size : data->bytes.size();
        uint64_t left = *position < size ? size - *position : 0;
        written = (uint32_t)(n < left ? n : left);
        if (written) memcpy(destination, data->bytes.data() + *position, written);
        *position += written;
    }
    return written;
}

void Rewind(const SoundData* data, AudioStreamDecoder* decoder, uint64_t* position) {
    if (data->kind == SOUND_DATA_VORBIS && decoder) ov_raw_seek(&decoder->vorbis, 0);
    if (data->kind == SOUND_DATA_PCM && position) *position = 0;
}

}  // namespace

AudioStreamDecoder* AudioStream_CreateDecoder(const SoundData* data) {
    if (!data || data->kind != SOUND_DATA_VORBIS) return nullptr;
    AudioStreamDecoder* decoder = new AudioStreamDecoder();
    decoder->cursor = SoundMemoryCursor{data->bytes.data(), data->bytes.size(), 0};
    // A failed open has already cleared the vorbisfile state, so only the object is deleted.
    if (ov_open_callbacks(decoder, &decoder->vorbis, nullptr, 0, kMemoryCallbacks) < 0) {
        VQ_Log(2, "AudioReaderVorbis: failed to create instance.");
        delete decoder;
        return nullptr;
    }
    return decoder;
}

void AudioStream_DestroyDecoder(AudioStreamDecoder* decoder) {
    if (!decoder) return;
    ov_clear(&decoder->vorbis);
    delete decoder;
}

uint32_t AudioStream_Read(const SoundData* data, AudioStreamDecoder* decoder, uint64_t* position, uint8_t* destination,
                          uint32_t n, bool looping) {
    if (!data) return 0;
    uint32_t written = ReadOnce(data, decoder, position, destination, n);
    // With 300 bytes of PCM from position 0 and n = 1000, the rounds give 300, 300, 300 and 100,
    // leaving *position at 100. A round of 0 ends the loop, or empty data would spin for ever.
    while (looping && written < n) {
        Rewind(data, decoder, position);
        uint32_t round = ReadOnce(data, decoder, position, destination + written, n - written);
        if (round == 0) break;
        written += round;
    }
    return written;
}
