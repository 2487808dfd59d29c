// The host's own extension module ("Linux"). Its platform services (sign-in, achievements and
// leaderboards, cloud key/values, notifications) come with those services; for now it makes
// no implementation and answers no extension call.
#pragma once

#include "core/runtime/ExtensionModule.h"

class ExtensionModuleLinux : public ExtensionModule {
public:
    const char* GetName() override { return "Linux"; }
    bool Initialize(vq_api_t* services) override { return true; }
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
