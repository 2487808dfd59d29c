/*
 * Plays the sound system's channels through OpenAL. Initialize opens the device and context,
 * InitializeChannel gives each effect channel a source, and LoadSoundData either fills a static
 * buffer for PCM or checks that the data can be played. Play then attaches that buffer or queues
 * the first stream chunk, and repeated UpdateChannel calls keep two buffers queued until the
 * stream runs out. The music channel has no voice of its own: its calls go to one process-wide
 * player that PlayMusic replaces. Channels and sound data must be released before Shutdown,
 * because their OpenAL names belong to the context and device closed there.
 */
#include "audio/SoundImpOpenAL.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "audio/AudioReaders.h"
#include "audio/AudioSession.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundDevice.h"
#include "audio/SoundSystem.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"

namespace {

const uint32_t kStagingBytes = 38912;          // 0.2 s of 16-bit stereo up to 48,640 Hz
const int64_t kMaxMusicFileBytes = 256 << 20;  // a music file is read whole into memory

// OpenAL state of one effect channel, created by InitializeChannel, kept in backend_data and freed
// by ReleaseChannel. The two buffers serve streams only; PCM sounds play from the buffer held by
// their SoundData, which several channels can share. A name of 0 means not created.
struct ChannelVoice {
    std::vector<uint8_t> staging;
    ALuint buffers[2] = {0, 0};
    uint32_t next_buffer = 0;
    ALuint source = 0;
};

// The session and delegate live from Initialize to Shutdown. The player is replaced by each
// PlayMusic call and stays after Stop, so a non-null player does not mean that music is audible.
MusicPlayer* g_music_player = nullptr;
AudioDelegate* g_delegate = nullptr;
AudioSession* g_session = nullptr;

ChannelVoice* VoiceOf(SoundChannel* channel) { return (ChannelVoice*)channel->backend_data; }

// A result of 0 also serves as the test for a stream: SetLooping and Stop treat a channel without
// a static buffer as one with queued buffers.
ALuint StaticBufferOf(const SoundData* data) {
    return data && data->kind == SOUND_DATA_PCM && data->backend_data ? *(ALuint*)data->backend_data : 0;
}

// 16-bit formats are enough because this back end keeps the default GetSampleFormat, which asks
// the readers for INT16.
ALenum FormatOf(const SoundData* data) { return data->channel_count == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// Puts the source on a unit circle in front of the listener, so panning changes direction but not
// distance. Pan 1 gives x = 0.5 and z = -0.866, pan 0 gives x = 0 and z = -1. The root is real
// only while pan stays within -2..2.
void PositionFromPan(ALuint source, float pan) {
    float x = pan / 2.0f;
    alSource3f(source, AL_POSITION, x, 0.0f, -sqrtf(1.0f - x * x));
}

// Reads one chunk of the channel's stream (whole frames only) into the next buffer and queues it.
bool QueueStreamChunk(SoundChannel* channel, ChannelVoice* voice) {
    const SoundData* data = channel->sample_data;
    // Bytes per frame of 16-bit samples: 2 for mono, 4 for stereo. A channel count of 0 is taken
    // as 1 so that the remainders below never divide by zero.
    uint32_t frame = 2 * (data->channel_count ? data->channel_count : 1);
    uint32_t chunk = (uint32_t)(channel->stream_chunk > 0 ? channel->stream_chunk : 0);
    chunk -= chunk % frame;
    uint32_t got = AudioStream_Read(data, channel->stream_decoder, &channel->stream_position, voice->staging.data(),
                                    chunk, channel->looping != 0);
    // OpenAL refuses data that is not a whole number of frames: 1003 bytes of stereo are cut to
    // 1000.
    got -= got % frame;
    // Nothing read means the stream is over or failed. Nothing is queued, so the source plays out
    // what it has and stops, which UpdateChannel then reports as the end.
    if (got == 0) return false;
    ALuint buffer = voice->buffers[voice->next_buffer];
    alBufferData(buffer, FormatOf(data), voice->staging.data(), (ALsizei)got, (ALsizei)data->sample_rate);
    alSourceQueueBuffers(voice->source, 1, &buffer);
    // Alternating is enough because the queue is first in, first out: with at most one buffer
    // still queued, the other one is free to be refilled.
    voice->next_buffer ^= 1;
    return true;
}

// Takes played buffers off the queue; alBufferData may not change a buffer while it is still
// attached to a source. Meant for streaming sources only, as a static buffer cannot be unqueued.
void UnqueueProcessed(ALuint source) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
}

}  // namespace

MusicPlayer* SoundImpOpenAL_GetMusicPlayer() { return g_music_player; }
AudioDelegate* SoundImpOpenAL_GetAudioDelegate() { return g_delegate; }
AudioSession* SoundImpOpenAL_GetAudioSession() { return g_session; }

ALuint SoundImpOpenAL::GetChannelSource(const SoundChannel* channel) {
    const ChannelVoice* voice = (const ChannelVoice*)channel->backend_data;
    return channel->music || !voice ? 0 : voice->source;
}

SoundImpOpenAL::~SoundImpOpenAL() {
    // Shutdown clears device_, so an object that was already shut down does nothing here.
    if (device_) Shutdown();
}

bool SoundImpOpenAL::Initialize(float master_volume) {
    // A repeated Initialize replaces the earlier pair instead of leaking it.
    delete g_session;
    delete g_delegate;
    g_session = new AudioSession();
    g_delegate = new AudioDelegate();
    // The sound system says once, as a warning, that the game runs silent; these lines say why.
    if (!SoundDevice_AnyPresent()) {
        VQ_Log(0, "OpenAL: no sound device here (no ALSA card, no sound server, no ALSOFT_DRIVERS).");
    } else {
        device_ = alcOpenDevice(nullptr);
        if (!device_) VQ_Log(0, "OpenAL: could not open a device (0x%X).", alcGetError(nullptr));
    }
    if (device_) {
        context_ = alcCreateContext(device_, nullptr);
        if (context_)
            alcMakeContextCurrent(context_);
        else
            VQ_Log(0, "OpenAL: could not create a context (0x%X).", alcGetError(device_));
    }
    // Only stored: it is multiplied in when a channel starts or its volume is set.
    master_volume_ = master_volume;
    if (context_) return true;
    // Also undoes a half start, such as a device that opened but gave no context, and deletes the
    // session and delegate made above.
    Shutdown();
    return false;
}

void SoundImpOpenAL::Shutdown() {
    delete g_music_player;  // its source belongs to the context: released first
    g_music_player = nullptr;
    // The order matters: a context should not be current when destroyed, and a device cannot be
    // closed while it still has contexts.
    alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(context_);
    if (device_) alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    delete g_delegate;
    delete g_session;
    g_delegate = nullptr;
    g_session = nullptr;
}

bool SoundImpOpenAL::InitializeChannel(SoundChannel* channel) {
    if (channel->music) return true;
    ChannelVoice* voice = new ChannelVoice();
    voice->staging.assign(kStagingBytes, 0);
    // Attached before anything can fail, so that ReleaseChannel finds and frees the voice even
    // after a false return.
    channel->backend_data = voice;
    // Discards an error left by an earlier call, which the loop below would otherwise blame on
    // alGenSources.
    alGetError();
    alGenSources(1, &voice->source);
    bool failed = false;
    for (ALenum error; (error = alGetError()) != AL_NO_ERROR;) {
        VQ_Log(2, "OpenAL: %s (%i).", "failed to initialize channel source", (int)error);
        failed = true;
    }
    if (failed) return false;
    alGenBuffers(2, voice->buffers);
    if (!alIsBuffer(voice->buffers[0]) || !alIsBuffer(voice->buffers[1])) {
        VQ_Log(2, "OpenAL: failed to create buffers.");
        alDeleteBuffers(2, voice->buffers);
        voice->buffers[0] = voice->buffers[1] = 0;
        return false;
    }
    // Position only pans: no distance attenuation.
    alSourcef(voice->source, AL_ROLLOFF_FACTOR, 0.0f);
    // Relative to the listener, so the pan position holds wherever the listener is.
    alSourcei(voice->source, AL_SOURCE_RELATIVE, AL_TRUE);
    return true;
}

void SoundImpOpenAL::ReleaseChannel(SoundChannel* channel) {
    ChannelVoice* voice = VoiceOf(channel);
    if (channel->music || !voice) return;
    if (voice->source) {
        alSourceStop(voice->source);
        // Detaching empties the queue; OpenAL refuses to delete a buffer that a source still uses.
        alSourcei(voice->source, AL_BUFFER, 0);
    }
    if (voice->buffers[0] || voice->buffers[1]) alDeleteBuffers(2, voice->buffers);
    if (voice->source) alDeleteSources(1, &voice->source);
    delete voice;
    channel->backend_data = nullptr;
}

// LoadSoundData sets backend_data for PCM only, so other kinds have nothing to free here.
bool SoundImpOpenAL::ReleaseSoundData(vq_sound_t*, SoundData* data) {
    if (data->backend_data) {
        ALuint* buffer = (ALuint*)data->backend_data;
        alDeleteBuffers(1, buffer);
        delete buffer;
        data->backend_data = nullptr;
    }
    return true;
}

bool SoundImpOpenAL::LoadSoundData(vq_sound_t* sound, SoundData* data, const char* file_name) {
    if (data->kind == SOUND_DATA_VORBIS) return true;
    if (data->kind == SOUND_DATA_PCM) {
        // alBufferData takes a signed 32-bit size, and a pcm_size beyond the stored bytes would
        // make it read past their end.
        if (data->pcm_size > (uint64_t)INT32_MAX || data->pcm_size > data->bytes.size()) return false;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (!alIsBuffer(buffer)) return false;
        // OpenAL copies the samples, so the buffer does not depend on data->bytes afterwards.
        alBufferData(buffer, FormatOf(data), data->bytes.data(), (ALsizei)data->pcm_size, (ALsizei)data->sample_rate);
        data->backend_data = new ALuint(buffer);
        return true;
    }
    size_t length = strlen(file_name);
    if (length < 4 || strcmp(file_name + length - 4, ".mp3") != 0) return false;
    vq_file_t* file = VQ_FileSystem_OpenFile(file_name, "r");
    if (!file) return false;
    SoundSource source = SoundSource_FromFile(file, file_name);
    // The upper limit also keeps the casts to uint32_t below exact. An empty file or a short read
    // fails the load.
    bool ok = source.size > 0 && source.size <= kMaxMusicFileBytes;
    if (ok) {
        data->bytes.resize((size_t)source.size);
        ok = VQ_FileSystem_ReadFile(data->bytes.data(), (uint32_t)source.size, file) == (uint32_t)source.size;
    }
    VQ_FileSystem_CloseFile(file);
    if (!ok) return false;
    // Opened once here so that a file the decoder refuses fails the load with its reason,
    // as a broken WAV or Ogg file does, instead of failing silently when played.
    MusicStream* stream = MusicStream::Open(data, file_name);
    if (!stream) return false;
    // Set here because SoundSystem::LoadSoundData works out the length only for PCM and Vorbis
    // data.
    sound->length = (float)stream->duration();
    delete stream;
    return true;
}

bool SoundImpOpenAL::PlayMusic(SoundChannel* channel) {
    // One player exists at a time. If the new one fails to start, it stays in place until the next
    // PlayMusic or Shutdown.
    delete g_music_player;
    g_music_player = MusicPlayer::Create(channel->sample_data, channel->sound ? channel->sound->file_name : nullptr);
    if (!g_music_player) return false;
    // Music starts out looping whatever channel->looping holds; SetLooping can change that later.
    g_music_player->SetNumberOfLoops(-1);
    if (!g_music_player->Play()) return false;
    g_music_player->SetVolume(master_volume_ * channel->volume);
    return true;
}

bool SoundImpOpenAL::Play(SoundChannel* channel) {
    if (channel->music) return PlayMusic(channel);
    ChannelVoice* voice = VoiceOf(channel);
    const SoundData* data = channel->sample_data;
    if (!voice || !voice->source || !data) return false;
    // The previous sound may have left a static buffer or a queue. A source must be stopped and
    // emptied before it can switch between the two.
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    if (data->kind == SOUND_DATA_PCM) {
        ALuint buffer = StaticBufferOf(data);
        if (!buffer) return false;
        alSourcei(voice->source, AL_BUFFER, (ALint)buffer);
        alSourcei(voice->source, AL_LOOPING, channel->looping ? AL_TRUE : AL_FALSE);
    } else if (data->kind == SOUND_DATA_VORBIS) {
        // With AL_LOOPING on, OpenAL would repeat the queued buffers and not mark them processed,
        // so Refill could never replace them.
        alSourcei(voice->source, AL_LOOPING, AL_FALSE);  // the stream read loops instead
        // Keeps a chunk inside the staging block: 96,000 Hz 16-bit stereo asks for 76,800 bytes
        // and gets 38,912, about 0.1 s. Refill reads the same field, so later chunks are limited
        // too.
        if (channel->stream_chunk > (int32_t)kStagingBytes) channel->stream_chunk = (int32_t)kStagingBytes;
        if (!QueueStreamChunk(channel, voice)) return false;
    } else {
        return false;  // raw files (.mp3) play only on the music channel
    }
    alSourceRewind(voice->source);
    alSourcePlay(voice->source);
    ALint state = 0;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    // The start counts only if OpenAL reports it; on false the sound system clears the channel.
    if (state != AL_PLAYING) return false;
    alSourcef(voice->source, AL_PITCH, channel->frequency);
    PositionFromPan(voice->source, channel->pan);
    alSourcef(voice->source, AL_GAIN, master_volume_ * channel->volume);
    return true;
}

void SoundImpOpenAL::SetFrequency(SoundChannel* channel) {
    ChannelVoice* voice = VoiceOf(channel);
    // Frequency is a factor, not hertz: 1.0 keeps the recorded pitch, 2.0 plays twice as fast.
    if (!channel->music && voice) alSourcef(voice->source, AL_PITCH, channel->frequency);
}

void SoundImpOpenAL::SetLooping(SoundChannel* channel) {
    if (channel->music) {
        // Looping off plays the rest of the track once.
        if (g_music_player) g_music_player->SetNumberOfLoops(channel->looping ? -1 : 0);
        return;
    }
    ChannelVoice* voice = VoiceOf(channel);
    if (!voice) return;
    bool stream = !StaticBufferOf(channel->sample_data);
    // A stream picks up the new looping flag at its next read, so chunks already queued are not
    // affected.
    alSourcei(voice->source, AL_LOOPING, !stream && channel->looping ? AL_TRUE : AL_FALSE);
}

void SoundImpOpenAL::SetPan(SoundChannel* channel) {
    ChannelVoice* voice = VoiceOf(channel);
    if (!channel->music && voice) PositionFromPan(voice->source, channel->pan);
}

void SoundImpOpenAL::SetPaused(SoundChannel* channel) {
    if (channel->music) {
        if (!g_music_player) return;
        if (channel->paused)
            g_music_player->Pause();
        else
            g_music_player->Play();
        return;
    }
    ChannelVoice* voice = VoiceOf(channel);
    if (!voice) return;
    if (channel->paused)
        alSourcePause(voice->source);
    else
        alSourcePlay(voice->source);
}

void SoundImpOpenAL::SetVolume(SoundChannel* channel) {
    if (channel->music) {
        if (g_music_player) g_music_player->SetVolume(master_volume_ * channel->volume);
        return;
    }
    ChannelVoice* voice = VoiceOf(channel);
    if (voice) alSourcef(voice->source, AL_GAIN, master_volume_ * channel->volume);
}

// Channels that are not playing need no call, since Play multiplies in the stored master volume
// when they start.
void SoundImpOpenAL::SetMasterVolume(SoundSystem* system, float volume) {
    master_volume_ = volume;
    for (SoundChannel& channel : system->GetChannels()) {
        if (channel.playing) SetVolume(&channel);
    }
}

bool SoundImpOpenAL::Stop(SoundChannel* channel) {
    if (channel->music) {
        if (g_music_player) g_music_player->Stop();
        return true;
    }
    ChannelVoice* voice = VoiceOf(channel);
    if (!voice) return true;
    alSourceStop(voice->source);
    // Stopping marks the whole queue as processed, so this empties it. The test reads sample_data,
    // so the channel must be cleared after Stop, not before.
    if (!StaticBufferOf(channel->sample_data)) UnqueueProcessed(voice->source);
    return true;
}

// Adds at most one chunk per call. A full chunk lasts about 0.2 s and the thread interval is 5 ms,
// so at normal pitch a played buffer is replaced well before the other runs out.
void SoundImpOpenAL::Refill(SoundChannel* channel) {
    ChannelVoice* voice = VoiceOf(channel);
    UnqueueProcessed(voice->source);
    ALint queued = 0;
    alGetSourcei(voice->source, AL_BUFFERS_QUEUED, &queued);
    if (queued > 1) return;
    QueueStreamChunk(channel, voice);
}

bool SoundImpOpenAL::UpdateChannel(SoundChannel* channel) {
    if (channel->music) {
        if (!g_music_player) return false;
        g_music_player->Refill();
        // A paused player reports not playing; the paused channel is kept so it can resume.
        return g_music_player->IsPlaying() || g_music_player->IsPaused();
    }
    ChannelVoice* voice = VoiceOf(channel);
    if (!voice || !voice->source) return false;
    if (channel->sample_data && channel->sample_data->kind == SOUND_DATA_VORBIS) Refill(channel);
    // A looping channel does not end by itself; it lasts until it is stopped.
    if (channel->looping) return true;
    ALint state = 0;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    // A paused source is not AL_STOPPED, so its channel is kept.
    return state != AL_STOPPED;
}
