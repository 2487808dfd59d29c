#pragma once
// Ground tile types: one per picture under "ground-tiles/", with the values of its node in
// "ground-tiles/ground-tiles.xml". Cells point at them; a stage file names them by their bitmap.
// Types are loaded once at start-up and live for the run (cells keep pointers to them).
#include <cstdint>

#include "core/nString.h"

struct vq_bitmap_t;
class DMDatabase;
class DMNode;
class PhysicsMaterial;

class GroundTileType {
public:
    // Side of one tile block of a sheet, in pixels.
    static const int kBlockSize = 60;

    // Reads ground-tiles.xml when present and makes a type for every picture of the folder.
    static void LoadAll();
    // Makes a type of that name with its picture (may be null) and the values of its node (may be
    // null) and appends it; the first type of a name wins lookups.
    static GroundTileType* Add(const char* name, vq_bitmap_t* bitmap, const DMNode* node);
    // The first type whose name equals it; unknown names are reported and give null.
    static GroundTileType* Get(const char* name);
    static int GetCount();
    static GroundTileType* GetByIndex(int index);
    // Forget every type (tests and shutdown: cells must not point at them any more).
    static void FreeAll();

    // Whether the tag stands whole in the list: at the start or after a space, comma or semicolon,
    // and followed by the end, a space, a comma or a semicolon.
    static bool HasTag(const char* tags, const char* tag);

    // Blocks across and down the picture (its sides divided by the block size).
    void SetBitmap(vq_bitmap_t* picture);

    nString name;
    vq_bitmap_t* bitmap = nullptr;
    int32_t tiles_across = 0;
    int32_t tiles_down = 0;
    float z_offset = 0.0f;
    PhysicsMaterial* physics_material = nullptr;
    bool skip_rendering = false;
    // The code wall patterns see on cells of this tile; 0 = the plain floor code.
    char forced_tile_pattern_marker = 0;
};
