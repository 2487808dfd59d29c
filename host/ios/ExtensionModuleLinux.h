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
