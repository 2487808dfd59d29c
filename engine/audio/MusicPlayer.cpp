/*
 * Plays a MusicStream through one OpenAL source and a ring of buffers. Play fills the buffers on
 * its first call, and Refill must then be called regularly to unqueue played ones and pass them
 * back through QueueNext. The player owns its stream, source and buffers. Stop is final, since
 * nothing clears stopped_ and Play then answers false.
 */
#include "audio/MusicPlayer.h"

#include "core/Log.h"

namespace {
// 0.1 s of 16-bit stereo at up to 48 kHz per buffer: four buffers keep about 0.4 s queued.
const uint32_t kChunkBytes = 19200;
}  // namespace

MusicPlayer* MusicPlayer::Create(const SoundData* data, const char* name) {
    MusicStream* stream = MusicStream::Open(data, name);
    if (!stream) return nullptr;
    MusicPlayer* player = new MusicPlayer();
    player->stream_ = stream;
    player->staging_.resize(kChunkBytes);
    // Clears any older error, so the check below sees only these two calls.
    alGetError();
    alGenSources(1, &player->source_);
    alGenBuffers(kBufferCount, player->buffers_);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        VQ_Log(2, "MusicPlayer: failed to create a source for '%s' (0x%X).", name ? name : "MEMORY", (unsigned)error);
        delete player;
        return nullptr;
    }
    alSourcef(player->source_, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(player->source_, AL_SOURCE_RELATIVE, AL_TRUE);
    return player;
}

MusicPlayer::~MusicPlayer() {
    if (source_) {
        alSourceStop(source_);
        // Detaches the queued buffers first; OpenAL refuses to delete a buffer still attached to a
        // source.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    for (ALuint buffer : buffers_) {
        if (buffer && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    }
    delete stream_;
}

bool MusicPlayer::QueueNext(ALuint buffer) {
    if (ended_) return false;
    // A tenth of a second: 44100 Hz stereo gives 176400 bytes a second and a chunk of 17640.
    // Higher rates are capped at the staging size.
    uint32_t bytes_per_second = stream_->rate() * 2 * stream_->channels();
    uint32_t chunk = bytes_per_second / 10;
    if (chunk > kChunkBytes) chunk = kChunkBytes;
    uint32_t got = stream_->Read(staging_.data(), chunk);
    // Wraps inside the chunk, so a loop leaves no gap. A negative count is never used up, and a
    // rewind that yields nothing ends the loop.
    while (got < chunk && loops_ != 0) {
        if (loops_ > 0) loops_--;
        stream_->Rewind();
        uint32_t more = stream_->Read(staging_.data() + got, chunk - got);
        if (more == 0) break;
        got += more;
    }
    // A chunk still short here marks the end, but its bytes are queued; the next call returns
    // false.
    if (got < chunk) ended_ = true;
    if (got == 0) return false;
    ALenum format = stream_->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, staging_.data(), (ALsizei)got, (ALsizei)stream_->rate());
    alSourceQueueBuffers(source_, 1, &buffer);
    return true;
}

bool MusicPlayer::Play() {
    if (stopped_) return false;
    if (paused_) {
        paused_ = false;
        alSourcePlay(source_);
        return true;
    }
    if (!started_) {
        started_ = true;
        for (ALuint buffer : buffers_) {
            if (!QueueNext(buffer)) break;
        }
    }
    // Nothing queued means the stream gave no samples, so there is nothing to start.
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    if (queued == 0) return false;
    alSourcePlay(source_);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void MusicPlayer::Pause() {
    if (stopped_ || paused_) return;
    paused_ = true;
    alSourcePause(source_);
}

void MusicPlayer::Stop() {
    stopped_ = true;
    paused_ = false;
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
}

void MusicPlayer::SetVolume(float volume) { alSourcef(source_, AL_GAIN, volume); }

void MusicPlayer::Refill() {
    if (!started_ || stopped_ || paused_) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (!QueueNext(buffer)) break;
    }
    // A source that ran dry before the stream ended (a slow pass) starts again.
    ALint state = 0, queued = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    if (state == AL_STOPPED && queued > 0 && !ended_) alSourcePlay(source_);
}

bool MusicPlayer::IsPlaying() {
    if (!started_ || stopped_ || paused_) return false;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Until the stream has ended, a source that ran dry still counts as playing, because Refill
    // starts it again.
    return state == AL_PLAYING || !ended_;
}
