/*
 * Forwards events that have a name; the value becomes a float, exact up to 16777216.
 */
#include "missions/AnalyticsEvents.h"

#include "framework/AnalyticsBridge.h"

namespace Analytics {
void ReportEvent(const char* name, int32_t value) {
    if (name) AnalyticsBridge::LogEvent(name, (float)value);
}
}  // namespace Analytics
