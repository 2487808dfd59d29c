// Reading the program configuration: the start arguments, res://prog.xml and an optional
// res://developer.xml, into ProgramConfig (core/ProgramConfig.h), the feature texts and the
// configured program description (core/ProgramDescription.h).
//
// Start-up order (pre-initialisation; the host has set the platform id and size class in
// ProgramConfig, the file systems are up):
//   VQI_SetStartArguments(text)                 the host's start-argument text
//   VQI_LoadProgramConfig()                     false stops start-up
//   ... VQI_CheckProgramIdentity(), VQI_LoadProgram() (ProgramLoader.h) ...
//   VQI_MountPackages(config->packages, true)   Packages.h
//   VQI_MountPackages(config->addon_packages, true)
//   ... extensions ..., VQI_UnmountAddonPackages(config), resolution choice,
//   VQI_MountPackages(config->addon_packages, true), VQI_MountPackages(config->developer_packages, false)
// Post-initialisation: VQI_CheckProgramConfig() (developer mode only, checks every prog.xml array).
#pragma once

#include <stddef.h>
#include <stdint.h>

class EngineDMArray;
class EngineDMNode;

// Reads the configuration. False when prog.xml is missing or unreadable, when two variants
// share an id (developer mode) or when no variant matches the platform.
bool VQI_LoadProgramConfig(void);

// The value of a prog.xml key for the running variant: the chosen variant's node first,
// then PARAMETERS/APPLICATION. Owned by the cached database.
const char* VQI_GetProgramParameter(const char* name);
// The reference resolution prog.xml gives the platform's variant of a size class (its own node, else
// the platform's, else the application's). False when prog.xml names none.
bool VQI_ReferenceForSizeClass(int sizeClass, int32_t* width, int32_t* height);

// Developer-mode check of one prog.xml array: duplicate node ids and duplicate keys.
void VQI_CheckProgramConfigDuplicates(const EngineDMArray* array);
// Post-initialisation: in developer mode, VQI_CheckProgramConfigDuplicates on every prog.xml array.
void VQI_CheckProgramConfig(void);

// Helpers of the reader, exposed for the frame driver and for checks.
// Frame period in nanoseconds for an fps_limit value (clamped to 2..1000 frames per second).
int64_t VQI_FramePeriodFromFpsLimit(const char* value);
// Verbosity named by a logging_verbose_level value (INFO, WARNING, ERROR, SYSTEM; else 0).
int VQI_VerbosityFromText(const char* value);
// "1280x720" -> 1280, 720; "1280" -> 1280, 0.
void VQI_ParseResolution(const char* value, int32_t* width, int32_t* height);
// The supported-resolutions text for a variant's resolutions value (null = none given).
// Returns a heap text (free()).
char* VQI_ResolveSupportedResolutions(const char* value, int platformId, int sizeClass, int referenceWidth,
                                      int referenceHeight);
// Copies value into a fixed text field of the program record; a value that does not fit is
// cut (at a character boundary) with a level-1 report naming key.
void VQI_CopyProgramField(char* field, size_t size, const char* value, const char* key);
