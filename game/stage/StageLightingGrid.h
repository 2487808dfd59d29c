#pragma once
// The light falling on the stage floor, baked as colours at k x k samples per cell (k + 1 per cell
// edge shared). Filled from the ambient colour and the lights when the stage is loaded, resized or
// relit, and again for the rectangle a changed light touches; it draws the lit floor chunk by chunk
// (14 x 10 cells a chunk), answers colour queries at floor points and gives shadow-casting lights
// soft shadows from static solid actors (the lit share of each sample's 3 x 3 neighbourhood).
#include <cstdint>

#include "core/nArray.h"

class Stage;
class StageLight;
struct vq_bitmap_t;
struct vq_vertex_buffer_t;
struct vq_index_buffer_t;

struct StageLightingSample {
    uint8_t lit;          // sees the light being applied
    float shadow_factor;  // lit share of its 3 x 3 neighbourhood
    float height;
    float normal[3];
};

struct StageLightingVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
    float u, v;
};

struct StageLightingChunk {
    uint8_t dirty;
    int32_t x, y;           // first cell
    int32_t width, height;  // in cells; the last column or row may be empty
    int32_t lit_cells;      // cells with an opaque ground tile
    vq_vertex_buffer_t* vertex_buffer;
    vq_index_buffer_t* index_buffer;
};

class StageLightingGrid {
public:
    enum { CHUNK_WIDTH = 14, CHUNK_HEIGHT = 10, MAX_SAMPLES_PER_CELL_EDGE = 8 };

    ~StageLightingGrid();
    // Frees the grid and allocates it for the stage's cell counts; k outside 1..8 is clamped with
    // one report (chunk meshes use 16-bit indices).
    void Init(Stage* stage, int samplesPerCellEdge);
    void Free();
    void SetSamplePositions(int cellsWide, int cellsHigh, float originX, float originY, float zOffset);
    // Every sample to the ambient colour and every chunk dirty; nothing while a region is open.
    void Reset(const float ambient[4]);
    // Opens an empty dirty region (and raises the update counter).
    void BeginRegionUpdate();
    // Grows the open region by the square the light reaches (a light above the floor by more than
    // its radius reaches nothing).
    void AddLightToRegion(const StageLight* light);
    void FillRegionAmbient(const float ambient[4]);
    void FillRegionAmbient() { FillRegionAmbient(ambient); }
    void MarkRegionCellsDirty();
    void GetRegionCenter(float* x, float* y) const;
    void GetRegionSize(float* w, float* h) const;
    // Closes any open region and raises the update counter.
    void Invalidate();
    void MarkAllCellsDirty();
    // Adds the light to the samples (within the region while one is open). Directional lights and
    // lights that do not affect static actors add nothing.
    void ApplyLight(const StageLight* light);
    // The bilinear colour at a floor point, components 0..1, alpha 1; outside the stage the nearest
    // edge samples.
    void SampleAt(const float point[2], float out[4]) const;
    // Mode 0 the opaque floor through the chunk meshes, mode 1 the transparent tiles, for the cells
    // [x0, x1) x [y0, y1). Nothing while the engine setting "draw_ground_grid" is off.
    void DrawGroundLighting(int mode, int x0, int y0, int x1, int y1);

    bool IsRegionOpen() const { return region_open; }
    uint32_t GetSampleColour(int i, int j) const { return vertices[j * samples_wide + i].colour; }
    const StageLightingSample& GetSample(int i, int j) const { return samples[j * samples_wide + i]; }
    const StageLightingChunk& GetChunk(int cx, int cy) const { return chunks[cy * chunks_wide + cx]; }

    Stage* stage = nullptr;
    int samples_per_cell_edge = 0;
    int32_t update_counter = 0;
    bool region_open = false;
    bool region_empty = true;
    float region[4] = {0, 0, 0, 0};  // world units: min x, min y, max x, max y
    int32_t region_min[2] = {0, 0};  // sample indices
    int32_t region_max[2] = {0, 0};
    nArray<const StageLight*> region_lights;
    nArray<const StageLight*> applied_lights;
    float ambient[4] = {1, 1, 1, 1};
    bool all_cells_dirty = false;
    bool region_cells_dirty = false;
    bool grid_changed = false;

    int32_t cells_wide = 0, cells_high = 0;
    int32_t samples_wide = 0, samples_high = 0;
    int32_t chunks_wide = 0, chunks_high = 0;
    StageLightingSample* samples = nullptr;
    StageLightingVertex* vertices = nullptr;
    StageLightingChunk* chunks = nullptr;
    vq_bitmap_t* ground_texture = nullptr;

private:
    void StageSize(float* width, float* height) const;
    bool LightRange(const StageLight* light, int lowClamp, int highClamp, int low[2], int high[2]) const;
    void AddColour(int index, float f, const float colour[4]);
    void ApplyPlain(const StageLight* light);
    template <bool Spot>
    void ApplyPlainOf(const StageLight* light, const int low[2], const int high[2]);
    void ApplyShadowed(const StageLight* light);
    void MarkChunksDirty();
    int CountLitCells(const StageLightingChunk& chunk) const;
    void BuildChunkBuffers(StageLightingChunk* chunk);
    void FreeChunkBuffers(StageLightingChunk* chunk);
    void RefillChunk(StageLightingChunk* chunk);
    void DrawTransparentTiles(int x0, int y0, int x1, int y1);
};
