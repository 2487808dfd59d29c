// The window as the renderer sees it (vq_host_window_t) over the platform layer's window.
#pragma once

#include "platform/HostPlatform.h"
#include "renderer_vulkan/HostWindow.h"

// Fills host with calls on window; present-interval changes go to onPresentInterval.
void VQI_MakeHostWindow(vq_host_window_t* host, hp_window_t* window, void (*onPresentInterval)(int32_t interval));
