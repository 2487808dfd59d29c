/*
 * Reads an Ogg Vorbis file through vorbisfile, with callbacks that map its file access onto a
 * SoundSource. The decoded size, worked out from the stream's header data, decides the result: a
 * short sound is decoded to PCM at once, and a long one is kept as its encoded bytes. The float
 * reader is also open to callers with a decoder of their own; it continues from the decoder's
 * current position.
 */
#include <string.h>
#include <vorbis/vorbisfile.h>

#include "audio/AudioReaders.h"
#include "core/Log.h"

namespace {

// Follows the fread contract: the answer counts whole items, not bytes, and 0 means end or
// failure. The request is capped at UINT32_MAX because the source takes a 32-bit byte count.
size_t SourceRead(void* buffer, size_t size, size_t count, void* handle) {
    SoundSource* source = (SoundSource*)handle;
    uint64_t total = (uint64_t)size * count;
    if (total > UINT32_MAX) total = UINT32_MAX;
    uint32_t n = source->read(buffer, (uint32_t)total, source->handle);
    return size ? n / size : 0;
}

int SourceSeek(void* handle, ogg_int64_t offset, int whence) {
    SoundSource* source = (SoundSource*)handle;
    source->seek(source->handle, offset, whence);
    return 0;
}

long SourceTell(void* handle) {
    SoundSource* source = (SoundSource*)handle;
    return (long)source->tell(source->handle);
}

// The close callback is null, so ov_clear leaves the source open and its owner still has to close
// it.
const ov_callbacks kSourceCallbacks = {SourceRead, SourceSeek, nullptr, SourceTell};

bool KeepEncoded(SoundSource* source, SoundData* data) {
    data->bytes.resize((size_t)source->size);
    // Opening the decoder has already moved the read position, so the copy must first go back to
    // the start of the file.
    source->seek(source->handle, 0, 0);
    uint32_t n = source->size ? source->read(data->bytes.data(), (uint32_t)source->size, source->handle) : 0;
    // A short read fails the whole load, since a truncated encoded file would only show up later,
    // during playback.
    if ((int64_t)n != source->size) {
        VQ_Log(2, "AudioReaderVorbis: failed to read entire file '%s'.", source->path);
        return false;
    }
    data->kind = SOUND_DATA_VORBIS;
    return true;
}

bool DecodeAll(OggVorbis_File* decoder, SoundData* data, int format) {
    data->bytes.resize((size_t)data->pcm_size);
    uint64_t filled = 0;
    if (format == SOUND_FORMAT_INT16) {
        int bitstream = 0;
        while (filled < data->pcm_size) {
            uint64_t left = data->pcm_size - filled;
            // Asks for little-endian, 2-byte, signed samples. One call may return less than
            // requested, hence the loop; the 65536 cap keeps the remaining 64-bit size within the
            // int parameter.
            long n = ov_read(decoder, (char*)data->bytes.data() + filled, left > 65536 ? 65536 : (int)left, 0, 2, 1,
                             &bitstream);
            if (n == 0) break;
            if (n < 0) {
                VQ_Log(2, "AudioReaderVorbis: failed to read Int16 (%li).", n);
                break;
            }
            filled += (uint64_t)n;
        }
    } else {
        // The reader counts floats while the buffer is measured in bytes, hence the division and
        // multiplication by 4.
        filled = (uint64_t)AudioReaderVorbis_ReadFloat(decoder, (float*)(void*)data->bytes.data(),
                                                       (uint32_t)(data->pcm_size / 4)) *
                 4;
    }
    data->kind = SOUND_DATA_PCM;
    // A stream that ends or fails before the announced size counts as a failure, so no sound is
    // accepted with a silent tail.
    return filled == data->pcm_size;
}

}  // namespace

bool AudioReaderVorbis_Read(SoundSource* source, SoundData* data, int format) {
    OggVorbis_File decoder;
    if (ov_open_callbacks(source, &decoder, nullptr, 0, kSourceCallbacks) < 0) {
        VQ_Log(2, "AudioReaderVorbis: failed to open file '%s'.", source->path);
        return false;
    }
    vorbis_info* info = ov_info(&decoder, -1);
    ogg_int64_t frames = ov_pcm_total(&decoder, -1);
    bool ok = false;
    // Checked before any size is computed: the limits keep the product below meaningful, and a
    // negative frame count is vorbisfile's error answer.
    if (!info || info->channels < 1 || (uint32_t)info->channels > kSoundMaxChannels || info->rate < 1 ||
        info->rate > (long)kSoundMaxSampleRate || frames < 0) {
        VQ_Log(2, "AudioReaderVorbis: unsupported format in file '%s'.", source->path);
    } else {
        data->channel_count = (uint32_t)info->channels;
        data->sample_rate = (uint32_t)info->rate;
        data->bytes_per_sample = format == SOUND_FORMAT_INT16 ? 2 : 4;
        // One second of 48000 Hz stereo takes 192000 bytes as Int16 and 384000 as float, so the
        // float format reaches the decode limit at half the playing time.
        data->pcm_size = (uint64_t)frames * data->bytes_per_sample * data->channel_count;
        ok = data->pcm_size > kSoundDecodeLimit ? KeepEncoded(source, data) : DecodeAll(&decoder, data, format);
    }
    // Runs on the success and the failure path alike; only a failed open returns earlier, and then
    // there is no open decoder to clear.
    ov_clear(&decoder);
    return ok;
}

uint32_t AudioReaderVorbis_ReadFloat(OggVorbis_File* decoder, float* destination, uint32_t capacity) {
    vorbis_info* info = ov_info(decoder, -1);
    uint32_t channels = info ? (uint32_t)info->channels : 0;
    // Less room than one frame answers 0, the same as the end of the stream.
    if (channels < 1 || capacity < channels) return 0;
    uint32_t written = 0;
    int bitstream = 0;
    if (channels == 1) {
        while (written < capacity) {
            float** pcm = nullptr;
            long n =
                ov_read_float(decoder, &pcm, (int)(capacity - written > 4096 ? 4096 : capacity - written), &bitstream);
            if (n < 0) VQ_Log(2, "AudioReaderVorbis: failed to read Float (%li).", n);
            if (n <= 0) break;
            // The pcm pointers refer to the decoder's own buffers, which the next read reuses, so
            // the samples are copied out at once.
            memcpy(destination + written, pcm[0], (size_t)n * sizeof(float));
            written += (uint32_t)n;
        }
        return written;
    }
    // Only whole stereo frames are written: a capacity of 7 floats gives 3 frames and an answer of
    // 6.
    uint32_t frames = capacity / 2;
    uint32_t done = 0;
    while (done < frames) {
        float** pcm = nullptr;
        long n = ov_read_float(decoder, &pcm, (int)(frames - done > 4096 ? 4096 : frames - done), &bitstream);
        if (n < 0) VQ_Log(2, "AudioReaderVorbis: failed to read Float (%li).", n);
        if (n <= 0) break;
        // A chained stream may change to mono mid-way: the second channel then repeats the first.
        const float* right = ov_info(decoder, -1) && ov_info(decoder, -1)->channels > 1 ? pcm[1] : pcm[0];
        for (long i = 0; i < n; i++) {
            destination[(done + i) * 2] = pcm[0][i];
            destination[(done + i) * 2 + 1] = right[i];
        }
        done += (uint32_t)n;
    }
    return done * 2;
}
