#pragma once
// Ground tile types by name. Cells point at them; a stage file names them by their bitmap.
#include "core/nString.h"

struct vq_bitmap_t;

class GroundTileType {
public:
    // The type of that name, made on first use; null for a null or empty name.
    static GroundTileType* Get(const char* name);
    // Forget every type (between tests and on shutdown).
    static void FreeAll();

    nString name;
    vq_bitmap_t* bitmap = nullptr;  // the tile sheet; flag bit 0 makes ground decals on it fade
};
