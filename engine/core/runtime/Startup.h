// Engine start-up and shutdown. The host calls, on the main thread:
//   VQI_SetHostInterface(&host)   what the host offers (device facts, window, folders, modules)
//   VQI_Preinitialize(window)     false: configuration or program loading failed
//   VQI_Postinitialize()          false: the renderer could not start
//   VQI_RunFrame() per refresh    (FrameDriver.h)
//   VQI_Shutdown()                safe at any point, also after a failed start
#pragma once

#include <stdint.h>

#include "core/ProgramDescription.h"
#include "graphics/DisplayModes.h"

class RendererImplementation;
class ExtensionModule;
struct vq_host_window_t;

struct vq_host_interface_t {
    // Fills the engine's device information (VQI_GetDeviceInfo() of the core services) and the
    // engine state's display and desktop sizes, unique id and rotated-output flag. May be null.
    void (*GetDeviceInfo)(void);
    // The window as the renderer sees it; null makes the renderer draw offscreen.
    const vq_host_window_t* window;
    // The renderer object pre-initialisation creates; null gives the null renderer.
    RendererImplementation* (*CreateRenderer)(void);
    // The host's own extension module (made on demand, owned by the engine); may be null.
    ExtensionModule* (*CreatePlatformModule)(void);
    // The host's answers to extension calls ("GetLanguage", "OpenURL", ...); null when unknown.
    const char* (*CallExtension)(const char* name, const char* parameter);
    // Folders: res:// (null: the file system's default), the user folder (null: the XDG
    // default; when set, cache:// and logs:// go to its "cache" and "logs"), and the folder of
    // the executable (for the default res:// beside it).
    const char* res_folder;
    const char* user_folder;
    const char* executable_folder;
    // The start-argument text ("--features A,B --launch-uri x"), or null.
    const char* arguments;
    // Null when the host has a display; otherwise why none was found, said instead of the
    // graphics failure text when the renderer cannot start.
    const char* missing_display;
    // Frames as fast as the renderer allows: no frame-rate limit and present interval 0.
    bool uncapped;
    // Each frame advances the game by one frame period of the program's frame-rate limit (1/60 s
    // without one), whatever the clock says.
    bool fixed_step;
};

void VQI_SetHostInterface(const vq_host_interface_t* host);
const vq_host_interface_t* VQI_GetHostInterface(void);

bool VQI_Preinitialize(void* hostWindow);
// Checks of 100 ms that shutdown waits for engine threads (60 unless changed; tests shorten it).
void VQI_SetShutdownThreadWaitChecks(int checks);
bool VQI_Postinitialize(void);
void VQI_Shutdown(void);

// Parts of start-up, exposed for the host and for checks.
void VQI_SelectResolution(void);
void VQI_SetupLocale(void);
void VQI_SetupOrientation(void);
void VQI_ChooseGfxPackage(void);

// Resolution support: width and height nonzero; full screen at exactly the display size, or
// windowed within it, or listed among the display's modes.
bool VQI_IsResolutionSupported(uint32_t display, const int32_t* modes, int32_t modeCount, int32_t width, int32_t height,
                               bool windowed);
// The same with the renderer's current modes of a display.
bool VQI_IsResolutionSupportedOnDisplay(uint32_t display, int32_t width, int32_t height, bool windowed);

// Gfx package choice: candidates "<name>-gfx<height>" from a comma-separated list and the base
// entry (baseHeight, or referenceHeight when baseHeight is 0); the one nearest screenHeight
// wins, the earlier one on a tie. Writes the chosen package's name ("" for the base) and
// returns its height. Invalid names are reported and skipped.
int32_t VQI_PickGfxPackage(const char* list, int32_t baseHeight, int32_t referenceHeight, int32_t screenHeight,
                           char* chosen, uint32_t chosenSize);

// Extension call for start-up's questions: VQ_CallExtension (core/runtime/ExtensionCalls.h).
const char* VQI_AskExtension(const char* name, const char* parameter);

// Renderer start-up and shutdown, with the graphics front end's steps (bitmaps and fonts come with
// their services).
int InitRenderer(void);
void ShutdownRenderer(void);
