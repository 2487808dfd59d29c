// Loading the program description: identity check, version check, fallback program.
//
// Start-up calls, in this order (pre-initialisation):
//   1. VQI_LoadProgramConfig()          (ProgramConfigLoader.h) fills the configured description
//   2. VQI_CheckProgramIdentity()       directory names and reports of missing identity fields
//   3. VQI_LoadProgram()                asks the game for its record; false stops start-up
//   4. VQI_CompleteProgramRecord(&w,&h) copies the configured data part over the program's record
// From then on VQI_GetCurrentProgram() is the record both the engine and the program read.
#pragma once

#include "core/ProgramDescription.h"

// Checks the configured description's identity: sets the developer and user directory names
// (user name: anything but '-', letters and digits becomes '_'; empty names become "Ostrel"
// and "unknown") and reports each empty identity field at level 1.
void VQI_CheckProgramIdentity(void);

// Asks the installed provider for the program's record and makes it the current program;
// installs the fallback program on an interface-version mismatch. False only when the
// program gave no record.
bool VQI_LoadProgram(void);

// After a successful VQI_LoadProgram: copies the configured data part over the program's
// record, keeping the program's interface version. When *selectedWidth or *selectedHeight is
// 0 they become the program's own width and height.
void VQI_CompleteProgramRecord(int* selectedWidth, int* selectedHeight);

// The program's own developer_mode byte as it stood before VQI_CompleteProgramRecord
// replaced the data part (0 until then).
uint8_t VQI_GetProgramOwnDeveloperMode(void);

// True when the fallback program was installed (start-up then keeps the program pointer at shutdown).
bool VQI_IsFallbackProgramInstalled(void);

// The record the engine installs when the interface versions do not match.
vq_program_t* VQI_FallbackProgram(void);

// Installs the source of the program's record (the game's GetProgramDescription; null removes it).
// The host installs its program before start-up; without one, start-up stops with one report.
void VQI_SetProgramDescriptionProvider(vq_program_t* (*provider)(void));

// Formats the version-mismatch message for a program interface version.
void VQI_FormatVersionMismatch(uint32_t programVersion, char* buffer, size_t size);
