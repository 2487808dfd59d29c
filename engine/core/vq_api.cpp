#include "core/vq_api.h"

#include "core/CoreServices.h"

vq_api_t* vq = nullptr;

void* VQ_PlatformHook(void* pointer) { return pointer; }

// The shape goes to the platform by name (the host knows the window system's cursors).
void VQ_SetCursor(const char* name) {
    if (vq && vq->CallExtension) vq->CallExtension("SetCursorShape", name);
}
