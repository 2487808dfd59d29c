#include <string.h>

#include "audio/AudioReaders.h"
#include "core/Log.h"

namespace {

const uint32_t kHeaderSize = 44;

uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t ReadU16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

bool Fail(const char* message, const char* path) {
    VQ_Log(2, message, path);
    return false;
}

void ConvertToFloat(SoundData* data) {
    size_t samples = data->bytes.size() / 2;
    std::vector<uint8_t> floats(samples * 4);
    for (size_t i = 0; i < samples; i++) {
        int16_t s = (int16_t)ReadU16(&data->bytes[i * 2]);
        float f = s * (1.0f / 32767.0f);
        memcpy(&floats[i * 4], &f, 4);
    }
    data->bytes.swap(floats);
    data->pcm_size = samples * 4;
    data->bytes_per_sample = 4;
}

}  // namespace

// Layout: "RIFF" size "WAVE" "fmt " 16 tag channels rate byte-rate align bits "data" size samples.
// Only this canonical form is read; any other chunk before the samples refuses the file.
bool AudioReaderWAV(SoundSource* source, SoundData* data, int format) {
    const char* path = source->path;
    uint8_t header[kHeaderSize];
    if (source->read(header, kHeaderSize, source->handle) < kHeaderSize)
        return Fail("AudioReaderWAV: failed to read header of file '%s'.", path);
    if (memcmp(header, "RIFF", 4) != 0) return Fail("AudioReaderWAV: invalid header (RIFF) in file '%s'.", path);
    if (memcmp(header + 12, "fmt ", 4) != 0) return Fail("AudioReaderWAV: invalid header (fmt ) in file '%s'.", path);
    if (memcmp(header + 36, "data", 4) != 0 && memcmp(header + 36, "DATA", 4) != 0)
        return Fail("AudioReaderWAV: invalid header (DATA) in file '%s'.", path);
    if (ReadU32(header + 16) != 16 || ReadU16(header + 34) != 16) {
        VQ_Log(2, "AudioReaderWAV: sample bit count is not %u in file '%s'.", 16u, path);
        return false;
    }
    uint32_t channels = ReadU16(header + 22);
    uint32_t rate = channels ? ReadU32(header + 28) / 2 / channels : 0;
    if (channels < 1 || channels > kSoundMaxChannels || rate < 1 || rate > kSoundMaxSampleRate) {
        VQ_Log(2, "AudioReaderWAV: unsupported format (%u channels, %u Hz) in file '%s'.", channels, rate, path);
        return false;
    }
    // The size field is only a claim: the samples must be in the file before anything is allocated.
    uint64_t size = ReadU32(header + 40);
    uint64_t available = source->size > (int64_t)kHeaderSize ? (uint64_t)source->size - kHeaderSize : 0;
    if (size > available) return Fail("AudioReaderWAV: failed to read PCM data of file '%s'.", path);
    size -= size % (2 * channels);  // whole frames only: a back end uploads frames
    data->channel_count = channels;
    data->pcm_size = size;
    data->kind = SOUND_DATA_PCM;
    data->bytes_per_sample = 2;
    data->sample_rate = rate;
    data->bytes.resize((size_t)size);
    if (size && source->read(data->bytes.data(), (uint32_t)size, source->handle) < size)
        return Fail("AudioReaderWAV: failed to read PCM data of file '%s'.", path);
    if (format == SOUND_FORMAT_FLOAT32) ConvertToFloat(data);
    return true;
}
