/*
 * Runs the game's sound channels and the thread that keeps them fed. StartSound claims a channel
 * and hands it to the back end, Update counts down delays and fades once per call, and the sound
 * thread feeds playing channels and clears those that have ended. A channel is free while
 * sample_data is null, waiting when it has data but is not playing, and otherwise playing. lock_
 * guards the channels; PlayMusic, UnloadSound and CountChannels take it themselves, while
 * StartSound, Update and StopChannel do not. The channel table may change size only while the
 * thread is stopped.
 */
#include "audio/SoundSystem.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "audio/AudioReaders.h"
#include "audio/AudioService.h"
#include "audio/SoundImpOpenAL.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"

namespace {

const uint32_t kStartGuardMs = 25;        // the same sound does not start twice within this
const int kMaxChannelsPerSound = 20;      // channels one sound's data may hold at once
const float kMusicFadeSeconds = 1.0f;     // change of music: old fades out, volume changes fade
const uint64_t kIdLimit = 0xFFFFFFFFull;  // handles are 32-bit: ids fall back before this

// The negated test also turns NaN into 0. Values close to the ends snap to them: 0.005 becomes 0
// and 0.995 becomes 1.
float ClampVolume(float volume) {
    if (!(volume >= 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    if (volume < 0.01f) return 0.0f;
    if (volume > 0.99f) return 1.0f;
    return volume;
}

}  // namespace

// Built on the first call and destroyed at program exit, where the destructor stops a thread that
// is still running.
SoundSystem* VQI_GetSoundSystem() {
    static SoundSystem system;
    return &system;
}

uint32_t SoundSystem::Now() const { return clock_ ? clock_() : VQ_GetTime(); }

void SoundImplementation::ThreadSleep() {
    if (thread_interval > 0) VQ_Threading_Sleep((int32_t)thread_interval);
}

// The thread must be joined before the signal and the back end it uses are destroyed, and
// destroying a joinable std::thread would end the program.
SoundSystem::~SoundSystem() {
    thread_running_ = 0;
    VQI_RaiseSignal(thread_wake_);
    if (thread_.joinable()) thread_.join();
    VQI_DestroySignal(thread_wake_);
    thread_wake_ = nullptr;
    delete implementation_;
    implementation_ = nullptr;
    channels_.clear();
}

// Takes no lock itself, because Reinitialize calls it with lock_ held. A thread started here then
// waits in ThreadMain until that lock is released.
void SoundSystem::Initialize() {
    vq_program_t* program = VQI_GetCurrentProgram();
    sounds_disabled_ = program && program->no_sound ? 1 : 0;
    VQI_SetSoundReferenceCounting(!VQ_HasFeature("DISABLE_REFERENCE_COUNTING"));
    VQI_RegisterSoundTables();
    delete implementation_;
    if (sounds_disabled_) {
        VQ_Log(3, "Sounds are disabled, null sound implementation is used.");
        implementation_ = new SoundImplementationNull();
    } else {
        implementation_ = factory_ ? factory_() : new SoundImpOpenAL();
    }
    // May replace implementation_ with the null back end, so channel_count must be read after this
    // call.
    InitializeImplementation();

    // One more than the back end's count, as channel 0 is the music channel: 65 for OpenAL, 129
    // for the null back end.
    channels_.resize((size_t)implementation_->channel_count + 1);
    channels_[0].music = 1;
    for (SoundChannel& channel : channels_) implementation_->InitializeChannel(&channel);

    // Set before the thread exists; otherwise its loop could see 0 and end at once.
    thread_running_ = 1;
    if (!thread_wake_) thread_wake_ = VQI_CreateSignal();
    if (thread_enabled_) thread_ = std::thread(&SoundSystem::ThreadMain, this);
}

// False means the wanted back end did not start. implementation_ is still usable then, as the null
// back end has taken its place.
bool SoundSystem::InitializeImplementation() {
    bool ok = implementation_->Initialize(master_volume_);
    if (ok) {
        VQ_Log(3, "Initialization of sound implementation '%s' succeeded.", implementation_->GetName());
        return true;
    }
    // A machine without a sound device is a normal place to run: one warning, and the game goes on.
    VQ_Log(1, "No sound device: the game runs silent (sound implementation '%s' did not start).",
           implementation_->GetName());
    delete implementation_;
    implementation_ = new SoundImplementationNull();
    bool null_ok = implementation_->Initialize(master_volume_);
    VQ_Log(null_ok ? 3 : 2, "Initialization of sound implementation '%s' %s.", implementation_->GetName(),
           null_ok ? "succeeded" : "failed");
    return false;
}

// Frees the slot for StartSound. The id is kept on purpose: the next start counts on from it,
// which makes the old handle stale. Must not run while the sound thread may be reading from the
// decoder.
void SoundSystem::ClearChannel(SoundChannel* channel) {
    if (channel->stream_decoder) AudioStream_DestroyDecoder(channel->stream_decoder);
    channel->stream_decoder = nullptr;
    channel->stream_position = 0;
    channel->timer = 0.0f;
    channel->playing = 0;
    channel->sound = nullptr;
    channel->sample_data = nullptr;
}

// A handle is the channel's id plus 1, where 0 means none and 1 the music channel. With 65
// channels, handle 69 is id 68, and 68 % 65 = 3 gives the channel. If channel 3 has been started
// again since, its id is 133 and the old handle finds nothing. The result may be a channel that
// has already ended, with null sample_data.
SoundChannel* SoundSystem::ResolveHandle(int32_t handle) {
    if (handle == 0 || channels_.empty()) return nullptr;
    if (handle == 1) return &channels_[0];
    uint64_t id = (uint64_t)(uint32_t)handle - 1;
    uint64_t index = id % channels_.size();
    if (index == 0 || channels_[index].id != id) return nullptr;
    return &channels_[index];
}

// Returns a handle, or 0 if nothing was started. For music the caller must make sure channel 0 is
// free, as it is taken over without a check.
int32_t SoundSystem::StartSound(bool music, vq_sound_t* sound, bool looping, float volume, float pan, float frequency,
                                float delay) {
    SoundData* data = sound ? sound->sample_data : nullptr;
    if (!data || channels_.empty() || !implementation_) return 0;
    size_t index = 0;
    // These limits apply to effects only. The unsigned difference below survives a wrap of the
    // clock: a last start at 0xFFFFFFF0 and a time of 4 are 20 ms apart, so the start is refused.
    if (!music) {
        // Data never started has no guard: the engine clock starts at 0.
        if (data->last_start != 0 && (uint32_t)(Now() - (uint32_t)data->last_start) < kStartGuardMs) return 0;
        int same = 0;
        // Counts waiting channels as well as playing ones, since both hold the data.
        for (const SoundChannel& channel : channels_) same += channel.sample_data == data;
        if (same >= kMaxChannelsPerSound) return 0;
        for (index = 1; index < channels_.size() && channels_[index].sample_data; index++) {}
        if (index == channels_.size()) return 0;
    }
    // Made before the channel is touched, so a failure leaves it free. Each channel has its own
    // decoder, which lets one sound play at several positions at once.
    AudioStreamDecoder* decoder = nullptr;
    if (data->kind == SOUND_DATA_VORBIS) {
        decoder = AudioStream_CreateDecoder(data);
        if (!decoder) return 0;
    } else if (data->kind != SOUND_DATA_FILE && data->kind != SOUND_DATA_PCM) {
        return 0;
    }
    SoundChannel* channel = &channels_[index];
    channel->sample_data = data;
    channel->stream_decoder = decoder;
    channel->stream_position = 0;
    channel->sound = sound;
    channel->frequency = frequency;
    channel->pan = pan;
    // Bytes in 0.2 s of sound: 44,100 Hz, 2 bytes and 2 channels give 35,280.
    channel->stream_chunk = (int32_t)((double)data->sample_rate * 0.2 * data->bytes_per_sample * data->channel_count);
    channel->timer = delay;
    channel->volume = volume;
    channel->fade_total = channel->fade_from = channel->fade_to = 0.0f;
    channel->looping = looping ? 1 : 0;
    channel->paused = 0;
    channel->stop_at_fade_end = 0;
    // Play reads the fields set above, so they come first. A delayed sound keeps its channel and
    // gets its handle now; UpdateChannel calls Play when the timer runs out.
    if (delay == 0.0f) {
        channel->playing = implementation_->Play(channel) ? 1 : 0;
        if (!channel->playing) {
            ClearChannel(channel);
            return 0;
        }
        data->last_start = (int32_t)Now();
        // With nothing playing the thread waits without a time limit, so a start has to wake it.
        VQI_RaiseSignal(thread_wake_);
    }
    if (music) return 1;
    uint64_t size = channels_.size();
    // Adding the table size keeps id % size equal to the index: channel 3 of 65 gets 3, 68, 133
    // and so on. Near the 32-bit limit the id starts again at the index, so id + 1 cannot wrap
    // round to 0.
    uint64_t id = channel->id == 0 ? index : channel->id + size;
    if (id >= kIdLimit - 1) id = index;
    channel->id = id;
    return (int32_t)(uint32_t)(id + 1);
}

// For a playing channel only, as the same timer counts down the delay of a waiting one. The time
// must be above 0, because UpdateChannel ignores other timers and divides by fade_total. Fading
// from the current volume avoids a jump when one fade replaces another. Passing false does not
// cancel an earlier request to stop.
void SoundSystem::FadeTo(SoundChannel* channel, float volume, float time, bool stop_at_end) {
    channel->timer = channel->fade_total = time;
    channel->fade_from = channel->volume;
    channel->fade_to = volume;
    if (stop_at_end) channel->stop_at_fade_end = 1;
}

void SoundSystem::Update(float dt) {
    if (channels_.empty() || !implementation_) return;
    SoundChannel* music = &channels_[0];
    // The next music waits until the old one has faded out and its channel has been cleared, by
    // UpdateChannel below or by the sound thread.
    if (pending_music_ && !music->sample_data) {
        vq_sound_t* pending = pending_music_;
        int32_t started =
            StartSound(true, pending, true, pending_fade_in_ > 0.0f ? 0.0f : pending_volume_, 0.0f, 1.0f, 0.0f);
        // Dropped even if the start failed, so that a sound that cannot play is not tried again on
        // every update.
        pending_music_ = nullptr;
        if (started && pending_fade_in_ > 0.0f && fabsf(pending_volume_ - music->volume) >= 0.001f) {
            if (!music->playing)
                music->volume = pending_volume_;
            else if (!music->stop_at_fade_end)
                FadeTo(music, pending_volume_, pending_fade_in_, false);
        }
    } else {
        UpdateChannel(music, dt);
    }
    for (size_t i = 1; i < channels_.size(); i++) {
        if (channels_[i].sample_data) UpdateChannel(&channels_[i], dt);
    }
}

// The timer has two meanings: the rest of a fade while the channel plays, the rest of the start
// delay while it does not. At 0 there is nothing to do.
void SoundSystem::UpdateChannel(SoundChannel* channel, float dt) {
    if (!(channel->timer > 0.0f)) return;
    channel->timer -= dt;
    if (channel->playing) {
        if (channel->timer > 0.0f) {
            // Linear from fade_from to fade_to as the timer falls: from 0.2 to 0.8 over 2 s, with
            // 0.5 s left, gives -0.6 * 0.25 + 0.8 = 0.65.
            channel->volume =
                (channel->fade_from - channel->fade_to) * channel->timer / channel->fade_total + channel->fade_to;
            implementation_->SetVolume(channel);
        } else if (channel->stop_at_fade_end) {
            if (implementation_->Stop(channel)) ClearChannel(channel);
        } else {
            // The last step sets the target itself, since the timer rarely lands exactly on 0.
            channel->volume = channel->fade_to;
            implementation_->SetVolume(channel);
        }
        return;
    }
    if (channel->timer > 0.0f) return;
    if (channel->paused) {
        channel->timer = 0.1f;  // a paused delayed start is tried again later
        return;
    }
    channel->playing = implementation_->Play(channel) ? 1 : 0;
    if (channel->playing) {
        // The start guard counts from the moment the sound is heard, not from when the delayed
        // start was asked for.
        channel->sample_data->last_start = (int32_t)Now();
        VQI_RaiseSignal(thread_wake_);
    } else {
        ClearChannel(channel);
    }
}

// Starts the music at once if channel 0 is free; otherwise the old music fades out and the new one
// waits in pending_music_ for Update. A later request replaces one that is still waiting.
void SoundSystem::PlayMusic(vq_sound_t* sound, float volume, float fade_in) {
    std::lock_guard<std::mutex> guard(lock_);
    if (sounds_disabled_ || !sound || !sound->sample_data || channels_.empty()) return;
    volume = ClampVolume(volume);
    SoundChannel* music = &channels_[0];
    // Asking for the current music again does not restart it: a fade-out in progress is called off
    // and only the volume moves, over one second, whatever fade_in says.
    if (music->sound == sound && music->sample_data) {
        music->stop_at_fade_end = 0;
        if (fabsf(volume - music->volume) >= 0.001f) {
            if (music->playing) {
                FadeTo(music, volume, kMusicFadeSeconds, false);
            } else {
                music->volume = volume;
            }
        }
        return;
    }
    // A silent target needs no fade-in.
    if (volume < 0.001f) fade_in = 0.0f;
    if (music->sample_data) {
        // A fade-out already running is left to finish, so repeated changes of music do not
        // prolong it.
        if (!music->stop_at_fade_end) {
            if (music->playing)
                FadeTo(music, 0.0f, kMusicFadeSeconds, true);
            else
                ClearChannel(music);
        }
        pending_music_ = sound;
        pending_fade_in_ = fade_in;
        pending_volume_ = volume;
        return;
    }
    // With a fade-in the music starts at volume 0 and FadeTo raises it afterwards, because a fade
    // needs a playing channel.
    int32_t started = StartSound(true, sound, true, fade_in > 0.0f ? 0.0f : volume, 0.0f, 1.0f, 0.0f);
    if (started && fade_in > 0.0f && fabsf(volume - music->volume) >= 0.001f) {
        if (!music->playing)
            music->volume = volume;
        else if (!music->stop_at_fade_end)
            FadeTo(music, volume, fade_in, false);
    }
}

// Accepts null, so a result of ResolveHandle can be passed straight in. A channel still waiting
// for its delay is cleared at once, even when a fade is given.
void SoundSystem::StopChannel(SoundChannel* channel, float fade) {
    if (!channel || !channel->sample_data) return;
    if (fade > 0.0f && channel->playing) {
        FadeTo(channel, 0.0f, fade, true);
        return;
    }
    if (channel->playing && !implementation_->Stop(channel)) return;
    ClearChannel(channel);
}

// A name with an extension is returned as it is, without checking that the file exists; otherwise
// the first existing file of .ogg, .mp3 and .wav wins. The search for a dot ends at the last
// slash, so in "v1.2/boom" the dot belongs to the folder and extensions are still tried.
std::string SoundSystem::ResolveSoundFile(const vq_sound_t* sound) {
    if (!sound || !sound->name || !sound->name[0]) return std::string();
    const char* name = sound->name;
    for (size_t i = strlen(name) - 1; i > 0 && name[i] != '/'; i--) {
        if (name[i] == '.') return std::string(name);
    }
    static const char* const kExtensions[] = {"ogg", "mp3", "wav"};
    for (const char* extension : kExtensions) {
        char file[513];
        snprintf(file, sizeof(file), "%s.%s", name, extension);
        if (VQ_FileSystem_FileExists(file)) return std::string(file);
    }
    return std::string();
}

SoundData* SoundSystem::OpenReader(const char* file_name) {
    size_t length = strlen(file_name);
    const char* tail = length >= 4 ? file_name + length - 4 : "";
    // The match is case-sensitive. Any other ending becomes a raw file, which is not read here but
    // left to the back end's LoadSoundData.
    int kind = strcmp(tail, ".ogg") == 0   ? SOUND_DATA_VORBIS
               : strcmp(tail, ".wav") == 0 ? SOUND_DATA_PCM
                                           : SOUND_DATA_FILE;
    vq_file_t* file = VQ_FileSystem_OpenFile(file_name, "r");
    if (!file) return nullptr;
    int format = implementation_ ? implementation_->GetSampleFormat() : SOUND_FORMAT_INT16;
    SoundData* data = new SoundData();
    data->kind = kind;
    SoundSource source = SoundSource_FromFile(file, file_name);
    bool ok = true;
    if (kind == SOUND_DATA_VORBIS) ok = AudioReaderVorbis_Read(&source, data, format);
    if (kind == SOUND_DATA_PCM) ok = AudioReaderWAV(&source, data, format);
    VQ_FileSystem_CloseFile(file);
    if (!ok) {
        delete data;
        return nullptr;
    }
    return data;
}

// Reading and decoding happen before the lock is taken, so a slow load does not hold up the sound
// thread. Pass take_lock as false when the caller already holds lock_, as std::mutex cannot be
// locked twice by one thread. Existing sample_data is overwritten, not freed, so detach it first.
// With sounds disabled only file_name is set.
bool SoundSystem::LoadSoundData(vq_sound_t* sound, bool take_lock) {
    std::string file = ResolveSoundFile(sound);
    if (file.empty()) return false;
    if (!sounds_disabled_) {
        SoundData* data = OpenReader(file.c_str());
        if (!data) return false;
        if (!implementation_->LoadSoundData(sound, data, file.c_str())) {
            delete data;
            return false;
        }
        if (take_lock) lock_.lock();
        if (data->kind == SOUND_DATA_PCM || data->kind == SOUND_DATA_VORBIS) {
            // Bytes per second, so 176,400 bytes of 44,100 Hz 16-bit stereo last 1 s. Raw files
            // keep the length the back end gave them.
            double rate = (double)data->sample_rate * data->bytes_per_sample * data->channel_count;
            sound->length = rate > 0 ? (float)((double)data->pcm_size / rate) : 0.0f;
        }
        if (VQ_IsDeveloperModeEnabled()) {
            vq_file_info_t info;
            if (VQ_FileSystem_GetFileInfo(file.c_str(), &info)) sound->file_time = (int32_t)info.modification_time;
        }
        sound->sample_data = data;
        if (take_lock) lock_.unlock();
    }
    free(sound->file_name);
    sound->file_name = strdup(file.c_str());
    return true;
}

// Must run before DetachSoundData, because a channel and its decoder still refer to the data.
void SoundSystem::FreeSoundChannels(SoundData* data) {
    for (SoundChannel& channel : channels_) {
        if (channel.sample_data != data) continue;
        if (channel.playing && !implementation_->Stop(&channel)) continue;
        ClearChannel(&channel);
    }
}

// Needs non-null sample_data and takes no lock; UnloadSound and Reinitialize call it with lock_
// held. The back end gets the data first so that it can free its own part before the record is
// deleted.
void SoundSystem::DetachSoundData(vq_sound_t* sound) {
    SoundData* data = sound->sample_data;
    free(sound->file_name);
    sound->file_name = nullptr;
    sound->length = 0.0f;
    sound->sample_data = nullptr;
    if (pending_music_ == sound) pending_music_ = nullptr;  // its data is gone: nothing left to start
    if (!implementation_ || implementation_->ReleaseSoundData(sound, data)) delete data;
}

void SoundSystem::UnloadSound(vq_sound_t* sound) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!sound || !sound->sample_data) return;
    FreeSoundChannels(sound->sample_data);
    DetachSoundData(sound);
}

// In developer mode a sound with a recorded file time is reloaded only if its file is newer. True
// means a reload was tried, not that the new data loaded.
bool SoundSystem::ReloadSound(vq_sound_t* sound) {
    if (sound->reference_count <= 0 || !sound->name || !sound->name[0] || sound->name[0] == '!') return false;
    if (sound->file_time && VQ_IsDeveloperModeEnabled()) {
        vq_file_info_t info;
        if (!sound->file_name || !VQ_FileSystem_GetFileInfo(sound->file_name, &info) ||
            !((int32_t)info.modification_time > sound->file_time))
            return false;
    }
    VQ_Print("Reloading sound '%s'...", sound->name);
    if (sound->sample_data) {
        FreeSoundChannels(sound->sample_data);
        DetachSoundData(sound);
    }
    LoadSoundData(sound, false);
    return true;
}

void SoundSystem::ThreadMain() {
    VQI_SetSystemThreadName("VQ sound");
    {
        std::lock_guard<std::mutex> guard(lock_);
        implementation_->OnThreadStart();
    }
    while (thread_running_.load()) {
        // Sleeps without the lock, so other threads can use the channels between passes.
        implementation_->ThreadSleep();
        // With no channel playing there is nothing to feed or retire until a sound starts (its
        // start raises the signal) or the thread is stopped.
        if (RunThreadPass() == 0 && thread_running_.load()) VQI_WaitForSignal(thread_wake_, -1);
    }
    std::lock_guard<std::mutex> guard(lock_);
    implementation_->OnThreadEnd();
}

// Takes the lock per channel rather than for the whole pass, so other threads wait for one
// channel's update at most. The table size is read without it, which is why StopThread must come
// before a resize. Returns how many channels still play, with those that just ended already left
// out.
int SoundSystem::RunThreadPass() {
    int playing = 0;
    for (size_t i = 0; i < channels_.size(); i++) {
        std::lock_guard<std::mutex> guard(lock_);
        SoundChannel* channel = &channels_[i];
        if (channel->playing && !implementation_->UpdateChannel(channel)) ClearChannel(channel);
        playing += channel->playing;
    }
    implementation_->OnThreadPass(&lock_, this);
    return playing;
}

void SoundSystem::StopThread() {
    // Joined before any lock is taken: the thread takes the lock once per channel.
    thread_running_ = 0;
    // Raised after the flag is cleared, so that a thread waiting without a time limit wakes, sees
    // 0 and leaves.
    VQI_RaiseSignal(thread_wake_);
    if (thread_.joinable()) thread_.join();
}

// The caller holds lock_ and has stopped the thread. Channels are released while the back end is
// still open, since their sources belong to its context.
void SoundSystem::StopAndReleaseChannels() {
    for (SoundChannel& channel : channels_) {
        if (channel.sample_data && channel.playing && implementation_ && !implementation_->Stop(&channel)) continue;
        ClearChannel(&channel);
    }
    if (implementation_) {
        for (SoundChannel& channel : channels_) implementation_->ReleaseChannel(&channel);
    }
    pending_music_ = nullptr;
}

// The order is thread, channels, sounds, back end: releasing a sound needs the back end to free
// its buffer. The lock covers the channels only, because UnloadSound takes lock_ itself and would
// deadlock if called with it held.
void SoundSystem::Shutdown(bool release_sounds) {
    StopThread();
    {
        std::lock_guard<std::mutex> guard(lock_);
        StopAndReleaseChannels();
        channels_.clear();
    }
    if (release_sounds) {
        VQ_Log(0, "Releasing sounds.");
        int32_t count = 0;
        vq_sound_t* table = VQI_GetSoundTable(&count);
        for (int32_t i = 0; i < count; i++) {
            vq_sound_t* sound = &table[i];
            if (!sound->name) continue;
            if (VQI_IsSoundReferenceCountingOn()) {
                if (sound->reference_count == 0) continue;
                VQ_Log(1, "Sound '%s' Reference count %hi at exit, releasing...", sound->name, sound->reference_count);
                // Lowered to 1 so that a single release is enough, however many references were
                // left.
                sound->reference_count = 1;
                sound->counted_by_get = 0;
            }
            VQ_Audio_ReleaseSound(sound);
        }
    }
    VQ_Log(3, "Deinitializing sound implementation...");
    if (implementation_) {
        implementation_->Shutdown();
        delete implementation_;
        implementation_ = nullptr;
    }
    // Makes later PlayMusic calls return early and keeps LoadSoundData from using the deleted back
    // end.
    sounds_disabled_ = 1;
}

// Moves to a fresh back end while keeping the sound table. Data is detached before the old back
// end closes, since its buffers belong there, and sounds still referenced are loaded again for the
// new one.
void SoundSystem::Reinitialize() {
    StopThread();
    EngineMutexScope get_sound(VQ_MUTEX_GET_SOUND);
    int32_t count = 0;
    vq_sound_t* table = VQI_GetSoundTable(&count);
    {
        std::lock_guard<std::mutex> guard(lock_);
        StopAndReleaseChannels();
        for (int32_t i = 0; i < count; i++) {
            if (table[i].sample_data) DetachSoundData(&table[i]);
        }
        if (implementation_) {
            implementation_->Shutdown();
            delete implementation_;
            implementation_ = nullptr;
        }
        sounds_disabled_ = 1;
        // Under the lock so that audio calls from other threads never see the table being rebuilt.
        Initialize();
    }
    // Runs after the guard above has ended, because each load takes lock_ itself.
    for (int32_t i = 0; i < count; i++) {
        vq_sound_t* sound = &table[i];
        if (sound->name && sound->reference_count > 0 && sound->name[0] != '!') LoadSoundData(sound, true);
    }
}

// Busy includes the music channel and sounds still waiting for their delay; total includes the
// music channel as well.
void SoundSystem::CountChannels(int* busy, int* total) {
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const SoundChannel& channel : channels_) n += channel.sample_data != nullptr;
    *busy = n;
    *total = (int)channels_.size();
}

// The lambda captures nothing, so it can be passed as a plain callback; the running sum reaches it
// through the context pointer.
uint64_t SoundSystem::GetTotalSoundMemory(SoundSystem* system) {
    uint64_t total = 0;
    VQI_EnumerateSounds(
        system, [](void* context, int32_t, const vq_sound_t*, uint64_t bytes) { *(uint64_t*)context += bytes; },
        &total);
    return total;
}
