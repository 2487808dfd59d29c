// UICompTouchField: a scrollable, zoomable viewport. Its children sit on a content area that may
// be larger than the visible area; a pointer drags the content, which glides on after release
// and springs back past its limits; two pointers pinch to zoom, the wheel zooms or scrolls; code
// scrolls it, centres it or moves it with an eased animation. It draws nothing itself and may
// clip its children to the visible area. Main thread only.
#pragma once

#include "ui/TouchScrollInertia.h"
#include "ui/components/UIComp.h"

class UICompTouchField : public UIComp {
public:
    UICompTouchField();
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float seconds) override;
    void Draw() override {}
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    bool OnPointerEvent(const vq_event_t* event) override;
    void OnActivate(Screen* screen) override;
    void OnDeactivate(Screen* screen) override;
    void RefreshLayout() override;

    void SetScrollX(float v);
    void SetScrollY(float v);
    float GetScrollX() const { return axis_x.position; }
    float GetScrollY() const { return axis_y.position; }
    void CenterOn(float x, float y);
    // Starts a centring animation that brings the content shown at the absolute UI point to the
    // centre of the view.
    void AutoMoveTo(const float* point, float seconds);
    // An eased move of one axis (0 X, 1 Y) from its value to the target, bounded by the axis's
    // limits, over the seconds; 0 or less jumps there at once.
    void AutoMoveAxis(int axis, float target, float seconds, bool ease_in, bool ease_out);
    bool IsPointInside(float x, float y);
    bool IsPointInContent(float x, float y);
    void EndDrag();
    bool IsZoomable() const;

    // The pointer steps OnPointerEvent dispatches to (pixel positions, pointer 0 or 1).
    void OnPointerPress(int pointer, float x, float y);
    void OnPointerMove(int pointer, float x, float y);
    void OnPointerRelease(int pointer, float x, float y);
    void OnWheel(float x, float y, float amount);

    float content_width = 100, content_height = 100;
    float view_width = 100, view_height = 100;
    float area_width = 100, area_height = 100;
    bool clip_children = false;
    TouchScrollInertia axis_x, axis_y;
    bool automatic_content_width = false, automatic_content_height = false;
    float target_zoom = 1;
    float min_zoom = 1, max_zoom = 1;
    float zoom_position[2] = {0, 0};
    float over_zoom_time = 2;
    bool moved_past_threshold = false;
    float drag_threshold = 10;
    bool drag_only_inside_view = false;
    bool dragging = false;
    float anchor[2] = {0, 0}, current[2] = {0, 0}, last[2] = {0, 0};
    bool pinching = false;
    float pinch_base_distance = 0;
    float pinch_start_zoom = 0;
    bool centring = false;
    float centring_start[2] = {0, 0}, centring_target[2] = {0, 0};
    float centring_elapsed = 0, centring_duration = 0.3f;
    float pointer_position[2][2] = {{0, 0}, {0, 0}};
    bool pointer_down[2] = {false, false};

private:
    void SyncScroll();
    void ComputeAutomaticContent();
};

// Limit type names for the layout lines: "SPRING" .. "NONE".
const char* GetScrollLimitTypeName(int32_t type);
