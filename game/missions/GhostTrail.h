#pragma once
// The ghost of an earlier run: a trail of timed hero positions, the recorder that samples the hero
// while a mission runs, and the player that draws the ghost at a stage time. Main thread.
#include <cstdint>
#include <vector>

struct vq_bitmap_t;

// Timed samples of a 2D position, in recording order (times rise).
struct GhostTrail {
    struct Sample {
        float time;  // seconds of stage time
        float x;
        float y;
    };
    std::vector<Sample> samples;
    float interval = 0.2f;  // seconds between samples

    // Time of the last sample, 0 when empty.
    float GetDuration() const;
};

// A trail with its sampling: at most ceil(1 / interval) * 300 + 1 samples (300 s at 0.2 s).
class GhostRecorder {
public:
    // Count 0 (storage kept), interval 0.2.
    void Reset();
    // Appends a sample unless it comes sooner than one interval after the last one or the trail is
    // full; answers whether it was appended.
    bool Record(float x, float y, float time);
    const GhostTrail& GetTrail() const { return trail_; }

private:
    GhostTrail trail_;
};

// Plays a trail (not owned; null plays nothing) at the time it is given.
class GhostPlayer {
public:
    void SetTrail(const GhostTrail* trail) { trail_ = trail; }
    const GhostTrail* GetTrail() const { return trail_; }
    void SetTime(float seconds) { time_ = seconds; }
    float GetTime() const { return time_; }
    void Update(float) {}
    // The ghost's position and alpha at the current time; false without a trail.
    bool Evaluate(float* x, float* y, float* alpha) const;
    // Draws "fxs/flare.png" at the ghost's position (nothing without a trail).
    void Draw();

private:
    const GhostTrail* trail_ = nullptr;
    float time_ = 0.0f;
    vq_bitmap_t* flare_ = nullptr;
};
