#pragma once
// What progression calls in subsystems that come later: analytics (platform services), the UI
// shimmer effect of world rendering, ability definitions of the player subsystem. Each answers
// neutrally and says once that it is not available yet.
#include <cstdint>
#include <string>

namespace Analytics {
// An analytics event with its value; not reported anywhere until the platform services arrive.
void ReportEvent(const char* name, int32_t value);
}  // namespace Analytics

// The shimmer that animates earned medals. World rendering's UI effects (`ShaderEffectUI`) exist, but
// the medal's shimmer is not drawn through them yet: the medal is drawn plainly. A name of its own,
// so it never shadows world rendering's class.
class MedalShimmer {
public:
    // True when the effect was set up and the caller should draw through it.
    static bool BeginShimmer(float phase, const char* icon);
    static void End();
};
