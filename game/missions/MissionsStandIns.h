#pragma once
// What progression calls in other subsystems: analytics (through the analytics bridge), the UI
// shimmer effect of world rendering, ability definitions of the player subsystem. The stand-ins
// among them answer neutrally and say once that they are not available yet.
#include <cstdint>
#include <string>

namespace Analytics {
// An analytics event "A:B:C" with its value: the bridge logs "A_B" with "value" = C.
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
