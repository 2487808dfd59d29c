/*
 * Runs spoken lines through a small state machine: requests wait as ids, and Update takes one at a
 * time from IDLE through LOADING and LOADED to PLAYING and back. TakeNext picks the variant and
 * starts the loader, which publishes the sound by storing LOADED. Load must come first, since it
 * supplies the speech database and seeds the generator. Shutdown has to see the loader finished
 * before it may release the sound.
 */
#include "missions/SpeechQueue.h"

#include <cstdlib>
#include <cstring>

#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "framework/ProgramCalls.h"
#include "missions/MetaText.h"
#include "script/ScriptPaths.h"

namespace {

const char kSpeechFile[] = "kvorn/speeches.xml";

vq_audio_api_t* Audio() { return vq ? vq->audio : nullptr; }

// Missing audio counts as a dead channel, so a speech ends instead of being waited for without
// end.
bool ChannelAlive(int32_t channel) {
    vq_audio_api_t* audio = Audio();
    return audio && audio->IsChannelAlive && audio->IsChannelAlive(channel);
}

}  // namespace

SpeechQueue::~SpeechQueue() { Shutdown(0); }

uint32_t SpeechQueue::Now() const { return clock_ ? clock_() : VQ_GetTime(); }

void SpeechQueue::Load() {
    speeches_ = DataManager::GetDatabase(MetaText::DataPath(kSpeechFile).c_str());
    channel_ = 0;
    sound_ = nullptr;
    state_.store(IDLE, std::memory_order_release);
    start_time_ = 0;
    // Never 0, which the generator would replace by the time of day.
    random_.Seed((uint32_t)rand() | 1u);
}

// Counts what was asked for, including requests dropped as duplicates; the counts survive Load and
// Shutdown.
int SpeechQueue::GetRequestCount(const char* id) const {
    if (!id) return 0;
    for (const auto& entry : requests_)
        if (entry.first == id) return entry.second;
    return 0;
}

void SpeechQueue::AddSpeech(const char* id) {
    if (!id) return;
    bool counted = false;
    for (auto& entry : requests_) {
        if (entry.first == id) {
            entry.second += 1;
            counted = true;
            break;
        }
    }
    if (!counted) requests_.emplace_back(id, 1);
    // Counted above, dropped here: three requests while the speech waits give a count of 3 and one
    // queue entry. current_ is emptied when a speech ends, so it can be queued again afterwards.
    if (current_ == id) return;
    for (const std::string& waiting : queue_)
        if (waiting == id) return;
    VQ_Log(0, "Adding speech '%s' to queue...", id);
    queue_.push_back(id);
}

void SpeechQueue::AddSpeechWithProbability(const char* id, float probability) {
    // Double keeps the largest draw, 4294967295, below 1, where a float would round it up to 1. A
    // draw is used up whatever the probability; 0.25 accepts draws up to 1073741824.
    double r = (double)random_.NextUInt32() / 4294967296.0;
    if ((double)probability >= r) AddSpeech(id);
}

void SpeechQueue::LoaderThread(void* self) {
    SpeechQueue* q = static_cast<SpeechQueue*>(self);
    vq_audio_api_t* audio = Audio();
    q->sound_ = audio && audio->LoadSound ? audio->LoadSound(q->sound_name_.c_str()) : nullptr;
    // The hand-over: the main thread reads the sound only after it sees LOADED.
    q->state_.store(LOADED, std::memory_order_release);
}

void SpeechQueue::TakeNext() {
    vq_audio_api_t* audio = Audio();
    // The last sound is kept until here, at least one Update after its speech ended, and nulling
    // the pointer prevents a second release.
    if (sound_ && audio && audio->ReleaseSound) audio->ReleaseSound(sound_);
    sound_ = nullptr;
    if (queue_.empty()) return;
    current_ = queue_.front();
    queue_.erase(queue_.begin());
    // Gives memory back after a burst: with capacity 16 this happens once four or fewer are
    // waiting.
    if (queue_.capacity() > 8 && queue_.size() <= queue_.capacity() / 4) queue_.shrink_to_fit();

    DMArray* array = speeches_ ? speeches_->GetArray(current_.c_str()) : nullptr;
    int count = array ? array->GetNumberOfNodes() : 0;
    // A speech without variants is discarded and the state stays IDLE, so a later Update tries the
    // next id.
    if (count <= 0) {
        current_.clear();
        return;
    }
    const DMNode* node = array->GetNodeByIndex((int)(random_.NextUInt32() % (uint32_t)count));
    const char* sound = node ? node->GetValue("sound") : nullptr;
    const char* subtitles = node ? node->GetValue("subtitles") : nullptr;
    if (sound && *sound) {
        sound_name_ = sound;
    } else {
        // Speech "intro" with variant id "2" becomes "sfx/speeches/intro-2".
        sound_name_ = "sfx/speeches/" + current_ + "-" + (node && node->id ? node->id : "");
    }
    subtitles_ = subtitles ? subtitles : "";
    if (sound_name_.empty() || !VQS_CheckScriptPath(sound_name_.c_str())) {
        current_.clear();
        return;
    }
    // Set before the thread starts: set afterwards, it could overwrite the loader's LOADED and the
    // speech would never play. From here until LOADED, sound_name_ must not change.
    state_.store(LOADING, std::memory_order_release);
    // When no thread can be created the sound is loaded on this one, so the speech still plays at
    // the price of a stall.
    if (inline_loader_ || ProgramCalls::HasEngineFeature("NO_MULTITHREADED_LOADING") ||
        !VQ_Threading_CreateThread("KvornSpeech", LoaderThread, this, 0)) {
        LoaderThread(this);
    }
}

void SpeechQueue::Update(float) {
    int state = state_.load(std::memory_order_acquire);
    // While the channel lives, no branch of this method applies to PLAYING, so the speech is
    // simply waited for.
    if (channel_ != 0 && !ChannelAlive(channel_)) {
        if (state == PLAYING) {
            end_time_ = Now();
            state_.store(IDLE, std::memory_order_release);
            channel_ = 0;
            current_.clear();
        }
        return;
    }
    if (state == IDLE) {
        TakeNext();
    } else if (state == LOADED) {
        VQ_Log(0, "Playing speech '%s': '%s'", current_.c_str(), subtitles_.c_str());
        channel_ = AudioManager::PlaySound(sound_, 1.0f, 0.0f, 1.0f);
        // A 4 second line lowers the music for 5 seconds; a sound that failed to load counts as
        // length 0.
        float length = sound_ ? sound_->length : 0.0f;
        AudioManager::SuppressMusicForDuration(length + 1.0f, 0.75f);
        state_.store(PLAYING, std::memory_order_release);
        start_time_ = Now();
        // A sound that did not start (missing file, sounds off) has no channel to wait for.
        if (channel_ == 0) {
            end_time_ = start_time_;
            state_.store(IDLE, std::memory_order_release);
            current_.clear();
        }
    }
}

// With the default of 60 checks the wait is about 6 seconds at most, and it ends early once the
// loader is done.
void SpeechQueue::Shutdown(int checks) {
    if (left_to_loader_) return;
    for (int i = 0; i < checks && state_.load(std::memory_order_acquire) == LOADING; ++i) VQ_Threading_Sleep(100);
    if (state_.load(std::memory_order_acquire) == LOADING) {
        // The loader still writes into this queue: it is left to it rather than freed under it.
        VQ_Log(2, "KvornSpeech still running at shutdown; speech queue left.");
        left_to_loader_ = true;
        return;
    }
    vq_audio_api_t* audio = Audio();
    if (sound_ && audio && audio->ReleaseSound) audio->ReleaseSound(sound_);
    sound_ = nullptr;
    queue_.clear();
    current_.clear();
    state_.store(IDLE, std::memory_order_release);
}
