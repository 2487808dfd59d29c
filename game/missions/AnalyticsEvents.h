#pragma once
// The progression's analytics events, passed to the analytics bridge.
#include <cstdint>
#include <string>

namespace Analytics {
// An analytics event "A:B:C" with its value: the bridge logs "A_B" with "value" = C.
void ReportEvent(const char* name, int32_t value);
}  // namespace Analytics
