#pragma once
// MT19937 with the published constants. Index 625 marks a generator that was never seeded; its
// first draw seeds it with 5489. Each generator is used by its one owner (no locking).
#include <cstdint>

class MersenneTwister {
public:
    MersenneTwister() : index(625) {}
    // 0 is replaced by the current time in seconds since the epoch.
    void Seed(uint32_t seed);
    uint32_t NextUInt32();
    // low + (high - low) * 2^-32 * next, in single precision; high is reachable through rounding.
    float RandomFloatInRange(float low, float high);

    uint32_t seed_value = 0;
    uint32_t state[624];
    int32_t index;

private:
    void InitState(uint32_t seed);
    void Twist();
};
