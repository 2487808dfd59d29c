#pragma once
// The small core services: memory, byte buffers and the compressed form, string lists, clocks,
// local date and time, frame statistics, platform information, clipboard, vibration and
// shutdown signalling. Any thread may call them.
#include <cstdint>

#include "core/vq_types.h"

// Memory (standard allocator); a failed allocation logs "Failed to allocate %u bytes of memory.".
void* VQ_AllocateMemory(uint32_t size);
void VQ_FreeMemory(void* pointer);

// Byte buffers. The record is always returned; data is null for size <= 0 or a failed allocation.
vq_buffer_t* VQ_CreateByteBuffer(int size);
void VQ_FreeByteBuffer(vq_buffer_t* buffer);
// Compressed form: "OStc", uncompressed size, compressed length n (little-endian), n zlib bytes.
vq_buffer_t* VQ_CompressByteBuffer(const void* data, uint32_t size);
bool VQ_IsCompressedByteBuffer(const void* data, uint32_t size);
// Null unless the buffer is in the compressed form and its stream inflates to exactly the stored size.
vq_buffer_t* VQ_DecompressByteBuffer(const void* data, uint32_t size);
// Largest uncompressed size a zlib stream of n bytes can give (used to reject stored sizes).
uint64_t VQI_MaxInflatedSize(uint32_t compressedLength);

// String lists.
vq_string_list_t* VQI_CreateStringList(int count);
void VQ_FreeStringList(vq_string_list_t* list);
// Order 1 ascending, anything else descending (strcmp).
void VQ_SortStringList(vq_string_list_t* list, int order);

// Clocks.
uint32_t VQ_GetTime();        // milliseconds since the engine started; never goes back
int64_t VQ_GetPreciseTime();  // nanoseconds of the steady clock since the clock reset
int64_t VQ_GetTimeSecondsElapsedSinceEpoch();
// Resets the engine's clocks (service-table initialisation).
void VQI_ResetClocks();

// Date and time.
vq_datetime_t VQ_GetLocalDateTime();
vq_datetime_t VQI_GetLocalDateTime();
vq_datetime_t VQ_ConvertTimeToLocalDateTime(int64_t seconds);

// Frame statistics: the frame driver zeroes the current record at the start of a frame and
// copies it at the end; the graphics front end may supply its counters.
const vq_frame_statistics_t* VQ_GetFrameStatistics();
const vq_frame_statistics_t* VQ_GetPreviousFrameStatistics();
void VQI_BeginFrameStatistics();
void VQI_EndFrameStatistics();
typedef void (*vq_frame_counter_fn)(uint32_t* first, uint32_t* second);
void VQI_SetFrameCounterSource(vq_frame_counter_fn source);

// Device information (filled by the host in pre-initialisation).
struct vq_device_info_t {
    int32_t platform_kind;  // 3 LINUX, see VQI_GetPlatformName
    int32_t screen_size_class;
    int32_t device_value0;
    int32_t device_value1;
    int32_t performance;
    uint64_t memory_size;  // bytes; 0 unknown
    char cpu[128];
    char gpu[128];
    char os[128];
    char model[128];
    char renderer[64];  // the renderer's name; empty without a renderer
};
vq_device_info_t* VQI_GetDeviceInfo();
const char* VQI_GetPlatformName(int kind);
vq_platform_info_t VQ_GetPlatformInfo();
// Builds (and keeps) the description text; VQ_GetPlatformDescription returns the kept text.
void VQI_BuildPlatformDescription();
const char* VQ_GetPlatformDescription();
const char* VQ_GetLibraryCredits();

// Extension-call backed services (null answers without an extension handler).
const char* VQ_GetClipboardText();
const char* VQ_SetClipboardText(const char* text);
const char* VQ_Vibrate();

// Shutdown signalling.
void VQ_SignalShutdown();
bool VQ_IsShutdownRequested();
// The process's exit status that the host returns after a normal shutdown (0 unless set; a game's
// unattended check sets it before it signals the shutdown).
void VQ_SetExitStatus(int status);
int VQ_GetExitStatus();
// The current program's shutdown_requested byte, set by every VQ_SignalShutdown (null: none).
void VQI_SetProgramShutdownFlag(uint8_t* flag);
// The signal, and the request scripts poll for, back to not given (tests that run several engine
// lives in one process).
void VQI_ResetShutdownSignal();

// Eight bytes from the platform's random device.
uint64_t VQ_GetRandomSeed();

// Returns its argument unchanged.
void* VQ_PlatformHook(void* pointer);
// Selects a mouse cursor by name; does nothing on this platform.
void VQ_SetCursor(const char* name);
