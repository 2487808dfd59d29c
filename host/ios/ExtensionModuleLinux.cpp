#include "ios/ExtensionModuleLinux.h"

ExtensionModule* VQI_CreateLinuxExtensionModule(void) { return new ExtensionModuleLinux(); }
