/*
 * Opens music data as a stream of 16-bit samples and reads it forward in whole frames. MP3 goes
 * through libmpg123 over a memory cursor, Vorbis and PCM through the AudioStream functions. Open
 * settles the channels, rate and duration before it hands out a stream. The SoundData is borrowed
 * and must outlive the stream, while the decoder handles and the cursor belong to it.
 */
#include "audio/MusicStream.h"

#include <mpg123.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "audio/AudioReaders.h"
#include "audio/SoundSource.h"
#include "core/Log.h"

struct Mp3Cursor {
    SoundMemoryCursor memory;
};

namespace {

mpg123_ssize_t Mp3Read(void* handle, void* buffer, size_t count) {
    return (mpg123_ssize_t)SoundMemory_Read(buffer, count, &((Mp3Cursor*)handle)->memory);
}

off_t Mp3Seek(void* handle, off_t offset, int whence) {
    SoundMemory_Seek(&((Mp3Cursor*)handle)->memory, offset, whence);
    // libmpg123 expects the new offset back, as from lseek.
    return (off_t)((Mp3Cursor*)handle)->memory.position;
}

void InitMpg123Once() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

MusicStream* MusicStream::Open(const SoundData* data, const char* name) {
    if (!data) return nullptr;
    MusicStream* stream = new MusicStream();
    stream->data_ = data;
    stream->name_ = name ? name : "MEMORY";
    bool ok = false;
    if (data->kind == SOUND_DATA_FILE) {
        ok = stream->OpenMp3();
    } else if (data->kind == SOUND_DATA_VORBIS || data->kind == SOUND_DATA_PCM) {
        // Checked before a decoder is made, since the frame size and the duration are computed
        // from these values.
        ok = data->bytes_per_sample == 2 && data->channel_count >= 1 && data->channel_count <= kSoundMaxChannels &&
             data->sample_rate >= 1 && data->sample_rate <= kSoundMaxSampleRate;
        if (ok && data->kind == SOUND_DATA_VORBIS) ok = (stream->vorbis_ = AudioStream_CreateDecoder(data)) != nullptr;
        stream->channels_ = data->channel_count;
        stream->rate_ = data->sample_rate;
        // Bytes per second: 44100 Hz stereo gives 176400, so a pcm_size of 1764000 lasts 10
        // seconds.
        double rate = (double)data->sample_rate * 2 * data->channel_count;
        stream->duration_ = ok ? (double)data->pcm_size / rate : 0.0;
    }
    if (!ok) {
        // The destructor copes with a half-opened stream, so the failure paths in OpenMp3 free
        // nothing themselves.
        delete stream;
        return nullptr;
    }
    return stream;
}

// libmpg123's reason: the handle's last error, or the text of the code it was made with.
bool MusicStream::FailMp3(const char* what) {
    const char* reason = mp3_ ? mpg123_strerror(mp3_) : "no decoder";
    VQ_Log(2, "AudioReaderMP3: %s in file '%s' (%s).", what, name_.c_str(), reason ? reason : "unknown error");
    return false;
}

bool MusicStream::OpenMp3() {
    InitMpg123Once();
    int error = 0;
    mp3_ = mpg123_new(nullptr, &error);
    if (!mp3_) {
        VQ_Log(2, "AudioReaderMP3: failed to create decoder for file '%s' (%s).", name_.c_str(),
               mpg123_plain_strerror(error));
        return false;
    }
    mpg123_param(mp3_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // 16-bit output at the stream's own rate, mono or stereo.
    mpg123_format_none(mp3_);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; i++)
        mpg123_format(mp3_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    cursor_ = new Mp3Cursor{SoundMemoryCursor{data_->bytes.data(), data_->bytes.size(), 0}};
    // The reader must be replaced before the handle is opened. No cleanup callback is given, so
    // cursor_ stays ours to delete.
    if (mpg123_replace_reader_handle(mp3_, Mp3Read, Mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(mp3_, cursor_) != MPG123_OK)
        return FailMp3("failed to open");
    long rate = 0;
    int channels = 0, encoding = 0;
    // Reads as far as the first audio frame, so data without one fails here.
    if (mpg123_getformat(mp3_, &rate, &channels, &encoding) != MPG123_OK) return FailMp3("no audio frame found");
    if (channels < 1 || channels > (int)kSoundMaxChannels || rate < 1 || rate > (long)kSoundMaxSampleRate ||
        encoding != MPG123_ENC_SIGNED_16) {
        VQ_Log(2, "AudioReaderMP3: unsupported format (%d channels, %ld Hz) in file '%s'.", channels, rate,
               name_.c_str());
        return false;
    }
    mpg123_format_none(mp3_);
    mpg123_format(mp3_, rate, channels, MPG123_ENC_SIGNED_16);  // the format stays fixed for the whole stream
    channels_ = (uint32_t)channels;
    rate_ = (uint32_t)rate;
    // The scan walks the whole file for an exact length. Its failure is not fatal: duration_ just
    // stays 0, meaning unknown.
    if (mpg123_scan(mp3_) == MPG123_OK) {
        off_t samples = mpg123_length(mp3_);
        if (samples > 0) duration_ = (double)samples / rate;
    }
    // Reading starts at the first sample, wherever the steps above left the decoder.
    if (mpg123_seek(mp3_, 0, SEEK_SET) < 0) return FailMp3("failed to seek");
    return true;
}

MusicStream::~MusicStream() {
    if (mp3_) {
        mpg123_close(mp3_);
        mpg123_delete(mp3_);
    }
    // Deleted after the handle, whose callbacks point to it.
    delete cursor_;
    AudioStream_DestroyDecoder(vorbis_);
}

uint32_t MusicStream::Read(uint8_t* destination, uint32_t n) {
    uint32_t frame = 2 * channels_;
    // Cuts the request to whole frames: for stereo a frame is 4 bytes, so 1001 becomes 1000.
    n -= n % frame;
    if (!mp3_) return AudioStream_Read(data_, vorbis_, &position_, destination, n, false);
    uint32_t written = 0;
    while (written < n) {
        size_t done = 0;
        int result = mpg123_read(mp3_, destination + written, n - written, &done);
        // Counted before the result is examined, because the last call may deliver bytes along
        // with MPG123_DONE.
        written += (uint32_t)done;
        // A format notice, not an end; the next read brings the samples.
        if (result == MPG123_NEW_FORMAT) continue;
        if (result != MPG123_OK && result != MPG123_DONE && !decode_failure_reported_) {
            decode_failure_reported_ = true;  // the music thread asks again on every pass
            FailMp3("failed to decode");
        }
        if (result != MPG123_OK || done == 0) break;
    }
    return written - written % frame;
}

void MusicStream::Rewind() {
    position_ = 0;
    // Vorbis restarts with a fresh decoder instead of a seek. If that cannot be made, vorbis_ is
    // null and Read returns 0.
    if (vorbis_) {
        AudioStream_DestroyDecoder(vorbis_);
        vorbis_ = AudioStream_CreateDecoder(data_);
    }
    if (mp3_) mpg123_seek(mp3_, 0, SEEK_SET);
}
