#pragma once
// Ground tile types by name. Cells point at them; a stage file names them by their bitmap.
#include "core/nString.h"

class GroundTileType {
public:
    // The type of that name, made on first use; null for a null or empty name.
    static GroundTileType* Get(const char* name);
    // Forget every type (between tests and on shutdown).
    static void FreeAll();

    nString name;
};
