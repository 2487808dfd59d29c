// The program description: the one record the engine and the game program share.
// Its layout is part of the engine/program interface; do not reorder or resize fields.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct vq_api_t;
struct vq_event_t;

// Interface version: 10 bits major, 10 bits minor, 12 bits patch.
#define VQ_INTERFACE_VERSION_MAJOR 15u
#define VQ_INTERFACE_VERSION_MINOR 104u
#define VQ_INTERFACE_VERSION_PATCH 17u
#define VQ_MAKE_INTERFACE_VERSION(major, minor, patch) \
    ((((uint32_t)(major)) << 22) | (((uint32_t)(minor)) << 12) | ((uint32_t)(patch)))
#define VQ_INTERFACE_VERSION \
    VQ_MAKE_INTERFACE_VERSION(VQ_INTERFACE_VERSION_MAJOR, VQ_INTERFACE_VERSION_MINOR, VQ_INTERFACE_VERSION_PATCH)

// The video parameters: the tail of the data part of vq_program_t, from `arguments` to the
// end of the reserved bytes. Handed to the program in the type-16 event and taken back by
// VQ_ReinitializeWithParameters.
typedef struct vq_video_parameters_t {
    const char* arguments;  // start-argument text, null when the host passes none
    const char* locale;     // "auto" until resolved
    uint32_t display_index;
    int32_t reference_width;
    int32_t reference_height;
    int32_t width;  // screen resolution the program draws to
    int32_t height;
    uint8_t console_open;  // 1 while the console overlay is open
    uint8_t developer_mode;
    uint8_t shutdown_requested;  // set by VQ_SignalShutdown
    uint8_t reserved0;
    uint8_t no_sound;      // feature NO_SOUND
    uint8_t windowed;      // 1 windowed, 0 full screen
    uint8_t reserved[70];  // carried along, never read
} vq_video_parameters_t;

typedef struct vq_program_t {
    uint32_t interface_version;  // VQ_INTERFACE_VERSION of the headers the program was built with
    char id[32];                 // names the log file
    char title[128];
    char user_dir_name[128];
    char version[16];  // program version text, e.g. "1.0.0"
    char developer_name[68];
    struct vq_api_t* api;  // the engine service table

    // Video parameters; the same layout as vq_video_parameters_t.
    const char* arguments;
    const char* locale;
    uint32_t display_index;
    int32_t reference_width;
    int32_t reference_height;
    int32_t width;
    int32_t height;
    uint8_t console_open;
    uint8_t developer_mode;
    uint8_t shutdown_requested;
    uint8_t reserved0;
    uint8_t no_sound;
    uint8_t windowed;
    uint8_t reserved[70];

    // Callbacks. Init, Update and Draw must be set; Shutdown and OnEvent may be null.
    int (*Init)(void);                               // first frame, under the engine lock; nonzero = success
    void (*Shutdown)(void);                          // at engine shutdown, only when Init was called
    void (*Update)(float seconds);                   // every frame with a positive time step
    void (*Draw)(float seconds);                     // every frame
    int (*OnEvent)(const struct vq_event_t* event);  // every event the console did not consume; result ignored
    uint8_t reserved_tail[8];
} vq_program_t;

// Size of the data part (everything before Init): the block the engine copies over the
// program's record once prog.xml has been read.
#define VQ_PROGRAM_DATA_SIZE offsetof(vq_program_t, Init)

static inline vq_video_parameters_t* VQI_GetVideoParameters(vq_program_t* program) {
    return (vq_video_parameters_t*)(void*)&program->arguments;
}

// The program's one entry point, defined by the game; the host installs it as the program's
// provider (VQI_SetProgramDescriptionProvider) and the engine calls it once.
extern "C" vq_program_t* GetProgramDescription(void);

// The current program: the configured description until the program is loaded, then the
// program's own record (or the fallback program). Every engine part reads the program's
// fields and callbacks through it. Null only before the engine set it up.
vq_program_t* VQI_GetCurrentProgram(void);
void VQI_SetCurrentProgram(vq_program_t* program);

// The engine's own configured description: prog.xml and developer.xml are read into it
// before the program's record exists.
vq_program_t* VQI_GetConfiguredProgram(void);

// The running flag: set at the end of a successful post-initialisation; events are handed
// to the program only while it is set.
bool VQI_IsEngineRunning(void);
void VQI_SetEngineRunning(bool running);

// Directory names taken from the program's identity (VQI_CheckProgramIdentity) for the
// file systems: the developer folder as given, the user folder with unsafe characters
// replaced by '_'. Empty until the identity is checked.
const char* VQI_GetDeveloperDirectoryName(void);
const char* VQI_GetUserDirectoryName(void);
void VQI_SetDeveloperDirectoryName(const char* name);
void VQI_SetUserDirectoryName(const char* name);
