#pragma once
// The stage's static lighting grid as the stage drives it. World rendering fills the samples and
// draws the lit ground; until it does, the grid keeps what it is asked to do: the ambient colour,
// the lights applied, the open dirty region and the lights that grew it, and its update counter.
#include <cstdint>

#include "core/nArray.h"

class Stage;
class StageLight;

class StageLightingGrid {
public:
    void Init(Stage* stage, int samplesPerCellEdge);
    void Free();
    // Every sample to the ambient colour and every cell flagged; nothing while a region is open.
    void Reset(const float ambient[4]);
    // Opens an empty dirty region (and raises the update counter).
    void BeginRegionUpdate();
    // Grows the open region by the square the light reaches.
    void AddLightToRegion(const StageLight* light);
    void FillRegionAmbient();
    void MarkRegionCellsDirty();
    // Closes any open region and raises the update counter: the whole grid is recalculated.
    void Invalidate();
    void MarkAllCellsDirty();
    // Adds the light's contribution; nothing for a light that does not affect static actors.
    void ApplyLight(const StageLight* light);

    bool IsRegionOpen() const { return region_open; }

    Stage* stage = nullptr;
    int samples_per_cell_edge = 0;
    int32_t update_counter = 0;
    bool region_open = false;
    bool region_empty = true;
    float region[4] = {0, 0, 0, 0};  // min x, min y, max x, max y
    nArray<const StageLight*> region_lights;
    nArray<const StageLight*> applied_lights;
    float ambient[4] = {1, 1, 1, 1};
    bool all_cells_dirty = false;
    bool region_cells_dirty = false;
};
