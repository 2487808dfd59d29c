/*
 * Keeps an initialised flag and a tag read once from the product values, so later changes to that
 * value are not picked up.
 */
#include "framework/LeaderboardsManager.h"

#include "core/Log.h"
#include "framework/FeatureManager.h"

namespace {
bool g_initialised = false;
std::string g_tag;
}  // namespace

bool LeaderboardsManager::Initialize() {
    if (g_initialised) return true;
    g_initialised = true;
    VQ_Print("LeaderboardsManager Initializing.");
    const char* tag = FeatureManager::GetProductValue("gamecenter_tag");
    g_tag = tag ? tag : "id";
    return true;
}

bool LeaderboardsManager::IsInitialized() { return g_initialised; }

// Empty until Initialize has run; the reference is to the shared string, which ResetForTests
// clears.
const std::string& LeaderboardsManager::GetTag() { return g_tag; }

void LeaderboardsManager::ResetForTests() {
    g_initialised = false;
    g_tag.clear();
}
