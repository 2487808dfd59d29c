/*
 * Passes mission requests to one installed services object, which is borrowed and not deleted
 * here, and works out the UI scale itself from a product feature.
 */
#include "framework/KvornGameServices.h"

#include "framework/FeatureManager.h"
#include "stage/Wiring.h"

namespace {

KvornMissionServices* g_services = nullptr;

}  // namespace

namespace KvornGame {

void SetMissionServices(KvornMissionServices* services) { g_services = services; }
KvornMissionServices* GetMissionServices() { return g_services; }

void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                  const char* additional_enhancements) {
    if (g_services) {
        g_services->SetupMission(map_id, mission_id, difficulty, additional_enhancements);
        return;
    }
    Wiring_ReportMissing("KvornMissionServices::SetupMission");
}

// Null has two meanings: no services are installed, which is reported, or the services have no
// mission prepared, which is not.
const char* GetCurrentMissionId() {
    if (g_services) return g_services->GetCurrentMissionId();
    Wiring_ReportMissing("KvornMissionServices::GetCurrentMissionId");
    return nullptr;
}

float GetMobileUIScale() { return FeatureManager::ProductFeatureExists("MOBILE") ? 1.2f : 1.0f; }

}  // namespace KvornGame
