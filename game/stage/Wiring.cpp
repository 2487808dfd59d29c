/*
 * Keeps a list of reported slot names behind one mutex. Search and append share a single lock, so
 * two threads reporting the same slot log it once until the list is cleared.
 */
#include "stage/Wiring.h"

#include <mutex>

#include "core/Log.h"

namespace {
std::mutex s_mutex;
std::vector<std::string> s_reported;
}  // namespace

void Wiring_ReportMissing(const char* slot) {
    if (!slot) return;
    std::lock_guard<std::mutex> lock(s_mutex);
    for (const std::string& name : s_reported)
        if (name == slot) return;
    s_reported.push_back(slot);
    VQ_Log(2, "%s is called with no implementation installed.", slot);
}

std::vector<std::string> Wiring_ReportedSlots() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_reported;
}

void Wiring_ClearReports() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_reported.clear();
}
