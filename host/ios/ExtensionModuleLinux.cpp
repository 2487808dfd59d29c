/*
 * Creates, owns and hands out the platform services, each one only when its feature is switched
 * on. Initialize builds them, GetImplementation finds them by kind, and Update drives the
 * notifications and the game service's view. The thread entry at the end runs a single call record
 * and then frees it.
 */
#include "ios/ExtensionModuleLinux.h"

#include <stdlib.h>

#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "ios/GameService.h"
#include "ios/PlatformServicesLinux.h"

ExtensionModule* VQI_CreateLinuxExtensionModule(void) { return new ExtensionModuleLinux(); }

// Deleting null does nothing, so services whose feature was off need no check. Pointers handed out
// earlier are invalid after this.
ExtensionModuleLinux::~ExtensionModuleLinux() {
    delete achievements_;
    delete leaderboards_;
    delete cloud_;
    delete notification_;
}

bool ExtensionModuleLinux::Initialize(vq_api_t* services) {
    if (VQI_HasFeature("GAME_CENTER")) {
        // The sign-in runs on a thread of its own, as reports do.
        VQI_StartGameServiceThread([](void*) { VQI_InitGameService(); }, nullptr);
        achievements_ = new AchievementImplementationLinux();
        leaderboards_ = new LeaderboardsImplementationLinux();
    }
    if (VQI_HasFeature("CLOUD")) cloud_ = new CloudImplementationLinux();
    if (VQI_HasFeature("LOCAL_NOTIFICATIONS")) notification_ = new NotificationImplementationLinux();
    return true;
}

// A known kind also gives null when its feature was off, so callers have to test the result.
BaseImplementation* ExtensionModuleLinux::GetImplementation(int kind) {
    switch (kind) {
        case VQ_SERVICE_ACHIEVEMENTS:
            return achievements_;
        case VQ_SERVICE_CLOUD:
            return cloud_;
        case VQ_SERVICE_LEADERBOARDS:
            return leaderboards_;
        case VQ_SERVICE_NOTIFICATION:
            return notification_;
        default:
            return nullptr;
    }
}

void ExtensionModuleLinux::Update(float seconds) {
    if (notification_) notification_->DeliverDue();
    VQI_UpdateGameServiceView();
}

void VQI_RunBlockWithAutoreleasePool(void* call) {
    vq_thread_call_t* record = (vq_thread_call_t*)call;
    if (!record) return;
    // A record without a function is still freed. The argument is not freed here; it belongs to
    // the function or its caller.
    if (record->function) record->function(record->argument);
    free(record);
}
