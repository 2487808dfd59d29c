#include "player/AbilityController.h"

#include <atomic>

#include "core/Log.h"

namespace {
std::atomic<bool> g_reported{false};
}

void AbilityController::StopAll(bool) {
    if (!g_reported.exchange(true))
        VQ_Log(0, "AbilityController::StopAll waits for the special abilities; no ability runs.");
}
