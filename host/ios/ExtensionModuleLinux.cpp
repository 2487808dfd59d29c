#include "ios/ExtensionModuleLinux.h"

#include <stdlib.h>

ExtensionModule* VQI_CreateLinuxExtensionModule(void) { return new ExtensionModuleLinux(); }

void VQI_RunBlockWithAutoreleasePool(void* call) {
    vq_thread_call_t* record = (vq_thread_call_t*)call;
    if (!record) return;
    if (record->function) record->function(record->argument);
    free(record);
}
