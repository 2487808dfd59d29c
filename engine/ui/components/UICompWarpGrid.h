// UICompWarpGrid: a bitmap drawn through a grid of vertices deformed every frame, so that the
// picture waves like a flag (WIND), shimmers (HEAT_HAZE) or ripples in transparency
// (ALPHA_RIPPLE), driven by a clock, a wind direction and a power. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct vq_vertex_t;

enum { UI_WARP_WIND = 0, UI_WARP_RIPPLE = 1, UI_WARP_HEAT_HAZE = 2, UI_WARP_ALPHA_RIPPLE = 3 };

// "WIND" .. "ALPHA_RIPPLE"; anything else is reported and gives WIND.
int32_t GetWarpTypeFromString(const char* text);
const char* GetWarpTypeAsString(int32_t type);

class UICompWarpGrid : public UIComp {
public:
    UICompWarpGrid();
    ~UICompWarpGrid() override;
    UIComp* Clone(const char* name) override;
    void Update(float seconds) override { clock += time_multiplier * (double)seconds; }
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    // Both vertex arrays for width x height vertices (2 .. 1024 each); false, with a report and
    // the old grid kept, for other sizes.
    bool AllocateGridVertices(int32_t width, int32_t height);
    void BuildGridVertices();
    // The warped vertices for this frame at the opacity.
    void ApplyWarp(float opacity);
    // Number of cells drawn.
    int DrawGrid(float opacity);

    double clock = 0;
    double time_multiplier = 1;
    int32_t warp_type = UI_WARP_WIND;
    float source_position[2] = {0, 0};
    float target_position[2] = {0, 64};
    float warp_angle = 0;
    float warp_power = 10;
    vq_vertex_t* base_vertices = nullptr;    // owned
    vq_vertex_t* warped_vertices = nullptr;  // owned
    int32_t vertex_count = 0;
    int32_t grid_width = 0, grid_height = 0;
    vq_bitmap_t* bitmap = nullptr;

private:
    void ApplyWind();
    void ApplyHeatHaze();
    void ApplyAlphaRipple();
    void DrawOverlay();
};
