// The music channel's player: one OpenAL source fed from a MusicStream through queued buffers,
// with the controls the music channel uses (loops, play, pause, stop, volume, is playing,
// duration). Refilled on every pass of the sound thread; all calls under the sound system's lock.
#pragma once

#include <AL/al.h>
#include <stdint.h>

#include <vector>

#include "audio/MusicStream.h"

class MusicPlayer {
public:
    // Null when the data cannot be decoded or no source can be made (both reported); `name`
    // is the file the reports name.
    static MusicPlayer* Create(const SoundData* data, const char* name = nullptr);
    ~MusicPlayer();

    // -1 repeats for ever; 0 plays once; n > 0 returns to the start n more times.
    void SetNumberOfLoops(int loops) { loops_ = loops; }
    int GetNumberOfLoops() const { return loops_; }
    // Starts from the current position (the start for a new player), or resumes after Pause.
    bool Play();
    void Pause();
    void Stop();
    void SetVolume(float volume);
    // Playing: started, not paused, not stopped, and sound left to play.
    bool IsPlaying();
    bool IsPaused() const { return paused_; }
    double Duration() const { return stream_->duration(); }
    // Unqueues played buffers and queues new ones.
    void Refill();

private:
    static const int kBufferCount = 4;
    MusicPlayer() = default;
    bool QueueNext(ALuint buffer);

    MusicStream* stream_ = nullptr;
    ALuint source_ = 0;
    ALuint buffers_[kBufferCount] = {};
    std::vector<uint8_t> staging_;
    int loops_ = -1;
    bool started_ = false;
    bool paused_ = false;
    bool stopped_ = false;
    bool ended_ = false;  // the stream has delivered its last bytes
};
