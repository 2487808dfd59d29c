// Program configuration storage: the engine settings read from prog.xml, developer.xml and
// the start arguments (engine/core/runtime/ProgramConfigLoader fills it). Lives in the base
// library because the log, the console, events and the file systems read these settings.
#pragma once

#include <stdint.h>

// Platform ids (the device information's platform_kind, core/CoreServices.h).
enum {
    VQ_PLATFORM_ANDROID = 1,
    VQ_PLATFORM_IOS = 2,
    VQ_PLATFORM_LINUX = 3,
    VQ_PLATFORM_MAC = 4,
    VQ_PLATFORM_PS4 = 5,
    VQ_PLATFORM_PS5 = 6,
    VQ_PLATFORM_QNX = 7,
    VQ_PLATFORM_SWITCH = 8,
    VQ_PLATFORM_TIZEN = 9,
    VQ_PLATFORM_APPLE_TV = 10,
    VQ_PLATFORM_WINDOWS = 11,
    VQ_PLATFORM_WINDOWS_GAME_CORE = 12,
    VQ_PLATFORM_XBOX_ONE_GAME_CORE = 13,
    VQ_PLATFORM_XBOX_SERIES_X = 14,
};

// Screen size classes (the device information's screen_size_class).
enum { VQ_SIZE_CLASS_SMALL = 0, VQ_SIZE_CLASS_MEDIUM = 1, VQ_SIZE_CLASS_LARGE = 2 };

// Log verbosity levels.
enum { VQ_LOG_INFO = 0, VQ_LOG_WARNING = 1, VQ_LOG_ERROR = 2, VQ_LOG_SYSTEM = 3 };

#define VQ_DEFAULT_CONSOLE_TOGGLE_KEY 9
#define VQ_BYTE_ORDER_LITTLE_ENDIAN 1234

// The platform and its screen size class come from the device information, which the host
// fills before the configuration is read (VQI_GetDeviceInfo, core/CoreServices.h).
typedef struct ProgramConfig {
    // Heap texts (null while unset); replaced with VQI_SetConfigText.
    char* locale;  // also the program record's locale pointer
    char* control_interfaces;
    char* packages;  // comma-separated package lists
    char* addon_packages;
    char* developer_packages;
    char* gfx_packages;
    char* input_implementations;
    char* supported_resolutions;  // "1920x1080,..." or "*"
    char* variant_id;             // id of the chosen VARIANTS node
    char* launch_uri;             // from "--launch-uri"; stored only

    int64_t frame_period_ns;  // 0 = no limit
    int32_t base_package_height;
    // The application node's reference_resolution: the size the screens' layouts are made for. A
    // variant may give the program another reference (a larger drawing); the layouts keep this one.
    int32_t layout_reference_width;
    int32_t layout_reference_height;
    int32_t logging_verbose_level;  // VQ_LOG_*, as read (the log's own copy: VQI_GetVerbosity)
    int32_t console_toggle_key;
    int32_t byte_order;  // 1234 = little-endian host
} ProgramConfig;

// Developer mode, the logging and console switches, the verbosity, NO_POPUPS and the feature
// texts are stored by core/EngineFlags.h; the loader sets them there.

// The one engine instance. Read-only after start-up except through the loader.
ProgramConfig* VQI_GetProgramConfig(void);
// Frees the texts and restores the defaults.
void VQI_ResetProgramConfig(void);
// Replaces a heap text of the configuration with a copy of value (null frees it).
void VQI_SetConfigText(char** field, const char* value);

// The start-argument text handed over by the host (null when none).
const char* VQI_GetStartArguments(void);
void VQI_SetStartArguments(const char* text);

// "SMALL", "MEDIUM", "LARGE"; any other value reads as "SMALL".
const char* VQI_SizeClassName(int sizeClass);

// The console may be opened: the console switch and developer mode are both on.
int VQI_IsConsoleEnabled(void);
