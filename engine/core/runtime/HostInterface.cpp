// What the host offers the engine, kept for start-up, the renderer and the extension calls.
#include "core/runtime/Startup.h"

#include "core/runtime/ExtensionCalls.h"

static vq_host_interface_t g_host;

void VQI_SetHostInterface(const vq_host_interface_t* host) {
    if (host)
        g_host = *host;
    else
        g_host = vq_host_interface_t();
}

const vq_host_interface_t* VQI_GetHostInterface(void) { return &g_host; }

const char* VQI_AskExtension(const char* name, const char* parameter) { return VQ_CallExtension(name, parameter); }
