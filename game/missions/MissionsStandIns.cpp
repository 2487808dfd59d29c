/*
 * Forwards named analytics events to the bridge and turns down each request for the medal shimmer,
 * so callers draw the plain medal.
 */
#include "missions/MissionsStandIns.h"

#include <atomic>

#include "core/Log.h"
#include "framework/AnalyticsBridge.h"

namespace {
std::atomic<bool> s_shimmerReported{false};
}  // namespace

namespace Analytics {
void ReportEvent(const char* name, int32_t value) {
    if (name) AnalyticsBridge::LogEvent(name, (float)value);
}
}  // namespace Analytics

bool MedalShimmer::BeginShimmer(float, const char*) {
    // exchange returns the previous value, so only the first caller logs, even with several
    // threads.
    if (!s_shimmerReported.exchange(true))
        VQ_Log(0, "The medal shimmer is not available yet; earned medals are drawn without it.");
    return false;
}

void MedalShimmer::End() {}
