// The developer tools behind the extension calls "Cache" "ReloadResources", "ListResourceUsage"
// and "RefreshMemUsageEstimates": they read the bitmap, font and sound tables through the
// enumerators their subsystems register (core/ResourceTables.h), holding GET_BITMAP and GET_FONT
// while they read, and act or print only after the locks are given back.
#pragma once

#include <stdint.h>

// Key-state indices of the memory estimates (integer byte counts, saturated at 2^32 - 1).
enum {
    VQ_MEMORY_ESTIMATE_TOTAL = 2000,    // 2001 + 2002 + 2004 + 2005
    VQ_MEMORY_ESTIMATE_SYSTEM = 2001,   // pixels kept in system memory by bitmaps and fonts
    VQ_MEMORY_ESTIMATE_TEXTURE = 2002,  // texture memory of bitmaps and fonts
    VQ_MEMORY_ESTIMATE_CONTENT = 2003,  // pixel content of the textures
    VQ_MEMORY_ESTIMATE_SOUND = 2004,    // loaded sound data
    VQ_MEMORY_ESTIMATE_BUFFERS = 2005,  // graphics buffers
};

// Reloads every referenced, reloadable bitmap, the fonts whose files changed (every referenced
// font outside developer mode) and the changed sounds, logging each.
void VQI_ReloadResources(void);
// Logs every bitmap, sound and font with its memory, the totals and the 80 largest resources.
void VQI_ListResourceUsage(void);
// Byte counts of the estimates.
struct vq_memory_estimates_t {
    uint64_t system, texture, content, sound, buffers;
};
vq_memory_estimates_t VQI_ComputeMemUsageEstimates(void);
// Writes the estimates through set (VQ_SetKeyState) in the order 2002, 2003, 2004, 2001, 2005, 2000.
void VQI_StoreMemUsageEstimates(const vq_memory_estimates_t* estimates, void (*set)(int code, uint32_t value));
// Both, into the input state.
void VQI_RefreshMemUsageEstimates(void);
// Loaded sound data in bytes (0 while no sound table is registered).
uint64_t VQI_GetTotalSoundMemory(void);
