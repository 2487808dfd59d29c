#include "core/MersenneTwister.h"

#include "core/CoreServices.h"

void MersenneTwister::InitState(uint32_t seed) {
    state[0] = seed;
    for (uint32_t i = 1; i < 624; ++i) state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
}

void MersenneTwister::Seed(uint32_t seed) {
    if (seed == 0) seed = (uint32_t)VQ_GetTimeSecondsElapsedSinceEpoch();
    seed_value = seed;
    InitState(seed);
    index = 624;
}

void MersenneTwister::Twist() {
    for (int i = 0; i < 624; ++i) {
        uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % 624] & 0x7fffffffu);
        uint32_t v = state[(i + 397) % 624] ^ (y >> 1);
        if (y & 1u) v ^= 0x9908b0dfu;
        state[i] = v;
    }
    index = 0;
}

uint32_t MersenneTwister::NextUInt32() {
    if (index >= 624) {
        if (index == 625) InitState(5489u);  // the stored seed word is left as it was
        Twist();
    }
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

float MersenneTwister::RandomFloatInRange(float low, float high) {
    return low + (high - low) * 2.3283064e-10f * (float)NextUInt32();
}
