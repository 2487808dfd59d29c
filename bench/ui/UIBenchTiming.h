// Timing of the UI benchmarks' ratio pairs: each side runs in rounds and keeps its fastest, so
// load from other processes does not tilt a ratio.
#pragma once

#include <algorithm>
#include <chrono>

// The fastest of `rounds` rounds of `per_round` calls of f, in nanoseconds per call.
template <class F>
double BestNanoseconds(F&& f, int rounds, int per_round) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < per_round; ++i) f();
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / per_round;
        best = std::min(best, ns);
    }
    return best;
}
