/*
 * Holds the engine's own description record, the pointer to the current one, the running flag and
 * the two directory names. The compile-time checks guard the layout shared with the program.
 */
#include "core/ProgramDescription.h"

#include <stdio.h>

// VQI_GetVideoParameters casts the address of arguments to this struct, so both must match byte
// for byte. With 64-bit pointers arguments starts at 384, and 384 + 112 = 496, where Init begins.
static_assert(sizeof(vq_video_parameters_t) == offsetof(vq_program_t, Init) - offsetof(vq_program_t, arguments),
              "video parameters must mirror the tail of the program's data part");
static_assert(offsetof(vq_program_t, console_open) - offsetof(vq_program_t, arguments) ==
                  offsetof(vq_video_parameters_t, console_open),
              "video parameter flags out of place");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(vq_program_t, Init) == 496, "vq_program_t data part must be 496 bytes");
static_assert(sizeof(vq_program_t) == 544, "vq_program_t must be 544 bytes");
static_assert(sizeof(vq_video_parameters_t) == 112, "vq_video_parameters_t must be 112 bytes");
#endif

static vq_program_t g_configuredProgram;
// Starts at the configured record, so callers have a valid one before any program is set.
static vq_program_t* g_currentProgram = &g_configuredProgram;
static bool g_running = false;

vq_program_t* VQI_GetCurrentProgram(void) { return g_currentProgram; }

void VQI_SetCurrentProgram(vq_program_t* program) { g_currentProgram = program; }

vq_program_t* VQI_GetConfiguredProgram(void) { return &g_configuredProgram; }

bool VQI_IsEngineRunning(void) { return g_running; }

void VQI_SetEngineRunning(bool running) { g_running = running; }

// Sized like the record's fields, so a name taken from there fits whole.
static char g_developerDirName[sizeof(((vq_program_t*)nullptr)->developer_name)];
static char g_userDirName[sizeof(((vq_program_t*)nullptr)->user_dir_name)];

const char* VQI_GetDeveloperDirectoryName(void) { return g_developerDirName; }

const char* VQI_GetUserDirectoryName(void) { return g_userDirName; }

void VQI_SetDeveloperDirectoryName(const char* name) {
    // Longer names are cut and still terminated; null gives an empty name.
    snprintf(g_developerDirName, sizeof g_developerDirName, "%s", name ? name : "");
}

void VQI_SetUserDirectoryName(const char* name) {
    snprintf(g_userDirName, sizeof g_userDirName, "%s", name ? name : "");
}
