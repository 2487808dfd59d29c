#pragma once
// Filling the engine service table. VQI_InitServiceTable is the first step of pre-initialisation.
#include "core/vq_api.h"

// Points `vq` at the static table, clears and fills it, and resets the engine clocks.
void VQI_InitServiceTable(void* hostWindow);
// Fills every sub-table but graphics, publishes them, fills graphics, then the 49 core operations.
void VQI_FillServiceTable(vq_api_t* table);
// Stores the graphics operations and publishes the graphics sub-table (called again once the
// renderer object exists).
void VQI_FillGraphicsTable(vq_api_t* table);
// The host's native window handle given to VQI_InitServiceTable (null when none).
void* VQI_GetHostWindow();
