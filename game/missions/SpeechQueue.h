#pragma once
// The game's spoken lines, one at a time: game code asks for a speech by id (optionally with a
// probability); a request for a speech already waiting or playing is dropped, one of the speech's
// variants in "kvorn/speeches.xml" is chosen at random, its sound is loaded on the short-lived
// thread "KvornSpeech", played, and the music is lowered while it speaks. Owned by the game rules
// (KvornGame), which load, update and shut it down. Main thread, except the loader, which hands
// the sound over through the state (release/acquire) and touches nothing else.
// The queue draws from a generator of its own, seeded once from the process's seeded draws at
// Load: what gameplay draws in between (its count varies with the frames a run takes) never
// changes which speeches a seeded run asks for and which variants it plays.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/MersenneTwister.h"

class DMDatabase;
struct vq_sound_t;

class SpeechQueue {
public:
    enum State { IDLE = 0, LOADING = 1, LOADED = 2, PLAYING = 3 };

    SpeechQueue() = default;
    ~SpeechQueue();
    SpeechQueue(const SpeechQueue&) = delete;
    SpeechQueue& operator=(const SpeechQueue&) = delete;

    // Loads the speeches and seeds the queue's generator from one draw of rand().
    void Load();
    void AddSpeech(const char* id);
    // Draws r in [0, 1) from the queue's generator and asks for the speech when probability >= r.
    void AddSpeechWithProbability(const char* id, float probability);
    void Update(float seconds);
    void Draw() {}
    // Waits (up to checks x 100 ms) for a running loader, then releases the sound. A loader still
    // running after that is reported and the queue's sound left to it.
    void Shutdown(int checks = 60);

    // The engine clock in milliseconds (tests inject theirs; null: VQ_GetTime).
    void SetClock(uint32_t (*clock)()) { clock_ = clock; }
    // Loader threads run inline (tests; the feature NO_MULTITHREADED_LOADING does the same).
    void SetInlineLoader(bool on) { inline_loader_ = on; }

    int GetState() const { return state_.load(std::memory_order_acquire); }
    const std::string& GetCurrentSpeech() const { return current_; }
    const std::string& GetSoundName() const { return sound_name_; }
    const std::vector<std::string>& GetQueue() const { return queue_; }
    int GetRequestCount(const char* id) const;
    int32_t GetChannel() const { return channel_; }
    uint32_t GetStartTime() const { return start_time_; }
    uint32_t GetEndTime() const { return end_time_; }

private:
    static void LoaderThread(void* self);
    uint32_t Now() const;
    void TakeNext();

    std::atomic<int> state_{IDLE};
    vq_sound_t* sound_ = nullptr;  // written by the loader before the state turns LOADED
    std::string current_;
    std::string sound_name_;  // read by the loader while LOADING
    std::string subtitles_;
    uint32_t start_time_ = 0;
    uint32_t end_time_ = 0;
    std::vector<std::pair<std::string, int>> requests_;
    std::vector<std::string> queue_;
    int32_t channel_ = 0;
    DMDatabase* speeches_ = nullptr;  // not owned
    uint32_t (*clock_)() = nullptr;
    bool inline_loader_ = false;
    bool left_to_loader_ = false;
    MersenneTwister random_;
};
