#include "stage/StageLightingGrid.h"

#include "stage/Stage.h"

void StageLightingGrid::Init(Stage* owner, int samplesPerCellEdge) {
    Free();
    stage = owner;
    samples_per_cell_edge = samplesPerCellEdge;
}

void StageLightingGrid::Free() {
    stage = nullptr;
    region_open = false;
    region_empty = true;
    region_lights.Clear();
    applied_lights.Clear();
    all_cells_dirty = region_cells_dirty = false;
}

void StageLightingGrid::Reset(const float colour[4]) {
    if (region_open) return;
    for (int c = 0; c < 4; ++c) ambient[c] = colour[c];
    applied_lights.Clear();
    all_cells_dirty = true;
}

void StageLightingGrid::BeginRegionUpdate() {
    ++update_counter;
    region_open = true;
    region_empty = true;
    region_lights.Clear();
    region_cells_dirty = false;
}

void StageLightingGrid::AddLightToRegion(const StageLight* light) {
    if (!region_open || !light) return;
    float p[3];
    light->GetWorldPosition(p);
    float r = light->radius > 0.0f ? light->radius : 0.0f;
    float box[4] = {p[0] - r, p[1] - r, p[0] + r, p[1] + r};
    if (region_empty) {
        for (int i = 0; i < 4; ++i) region[i] = box[i];
        region_empty = false;
    } else {
        region[0] = box[0] < region[0] ? box[0] : region[0];
        region[1] = box[1] < region[1] ? box[1] : region[1];
        region[2] = box[2] > region[2] ? box[2] : region[2];
        region[3] = box[3] > region[3] ? box[3] : region[3];
    }
    region_lights.Add(light);
}

void StageLightingGrid::FillRegionAmbient() {}

void StageLightingGrid::MarkRegionCellsDirty() { region_cells_dirty = true; }

void StageLightingGrid::Invalidate() {
    region_open = false;
    ++update_counter;
}

void StageLightingGrid::MarkAllCellsDirty() { all_cells_dirty = true; }

void StageLightingGrid::ApplyLight(const StageLight* light) {
    if (!light || !light->affects_static_actors) return;
    applied_lights.Add(light);
}
