// The host's own extension module ("Linux"): the platform game service's sign-in, achievements
// and leaderboards (feature GAME_CENTER), the cloud (CLOUD; no account on this platform) and local
// notifications (LOCAL_NOTIFICATIONS). Its frame update delivers due notifications and closes
// the game service's view.
#pragma once

#include "core/runtime/ExtensionModule.h"

class AchievementImplementationLinux;
class CloudImplementationLinux;
class LeaderboardsImplementationLinux;
class NotificationImplementationLinux;

class ExtensionModuleLinux : public ExtensionModule {
public:
    ~ExtensionModuleLinux() override;
    const char* GetName() override { return "Linux"; }
    bool Initialize(vq_api_t* services) override;
    BaseImplementation* GetImplementation(int kind) override;
    void Update(float seconds) override;

    NotificationImplementationLinux* GetNotifications() { return notification_; }

private:
    AchievementImplementationLinux* achievements_ = nullptr;
    CloudImplementationLinux* cloud_ = nullptr;
    LeaderboardsImplementationLinux* leaderboards_ = nullptr;
    NotificationImplementationLinux* notification_ = nullptr;
};

ExtensionModule* VQI_CreateLinuxExtensionModule(void);

// A call for a platform-service thread: allocated with malloc by whoever starts the thread.
struct vq_thread_call_t {
    void (*function)(void* argument);
    void* argument;
};
// Thread entry of the platform services' own threads: runs the call and frees the record.
// (There is no autorelease pool to keep on this host.)
void VQI_RunBlockWithAutoreleasePool(void* call);
