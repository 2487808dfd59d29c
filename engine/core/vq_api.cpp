#include "core/vq_api.h"

#include "core/CoreServices.h"

vq_api_t* vq = nullptr;

void* VQ_PlatformHook(void* pointer) { return pointer; }

// Mouse cursors are not selectable on this platform.
void VQ_SetCursor(const char* name) {}
