#include "framework/KvornGameServices.h"

#include <atomic>

#include "core/Log.h"
#include "framework/FeatureManager.h"

namespace {

KvornMissionServices* g_services = nullptr;
std::atomic<bool> g_setup_reported{false};
std::atomic<bool> g_mission_reported{false};

}  // namespace

namespace KvornGame {

void SetMissionServices(KvornMissionServices* services) { g_services = services; }

void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                  const char* additional_enhancements) {
    if (g_services) {
        g_services->SetupMission(map_id, mission_id, difficulty, additional_enhancements);
        return;
    }
    if (!g_setup_reported.exchange(true))
        VQ_Log(0, "KvornGame::SetupMission is not available yet: mission '%s' is not set up.",
               mission_id ? mission_id : "(null)");
}

const char* GetCurrentMissionId() {
    if (g_services) return g_services->GetCurrentMissionId();
    if (!g_mission_reported.exchange(true))
        VQ_Log(0, "KvornGame::GetCurrentMissionId is not available yet: there is no current mission.");
    return nullptr;
}

float GetMobileUIScale() { return FeatureManager::ProductFeatureExists("MOBILE") ? 1.2f : 1.0f; }

void ResetServiceReportsForTests() {
    g_setup_reported = false;
    g_mission_reported = false;
}

}  // namespace KvornGame
