// UICompPath: an invisible poly-line of points in the component's local frame, for scripts that
// move things along a path or ask which point is near a position. Points come from the layout
// script and the developer UI editor, which also draws the path, its smoothed curve and a probe.
// Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct UICompPathPoint {
    float x = 0, y = 0;
    float direction_x = 0, direction_y = 0;  // unit vector to the next point
    float corner_x = 0, corner_y = 0;        // interior points: midpoint of the neighbours - the point
    float distance = 0;                      // path length from the first point
};

class UICompPath : public UIComp {
public:
    UICompPath() { interactive = false; }
    UIComp* Clone(const char* name) override;
    void Draw() override;
    void OnLoaded() override { ComputeDerived(); }
    void EditorResize() override {}
    bool HandleEvent(const vq_event_t* event) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    // The point nearest the absolute position when nearer than the radius, else -1.
    int GetPointAt(float x, float y, float radius);
    // The position at path length d (smoothed towards the corners when asked), times dynamic_scale.
    void GetPositionAtDistance(float d, bool smooth, float* x, float* y);
    void ComputeDerived();
    int PointCount() const { return points.Count(); }

    int32_t selected_point = -1;
    nArray<UICompPathPoint> points;

private:
    void AddPointAt(float x, float y);
};
