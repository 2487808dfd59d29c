// UICompTouchGrid: a snapping pager. Its content is a row, column or grid of equal cells and one
// cell per axis (the selected step) is shown in its box; a drag or the wheel moves the selection
// by whole cells and the shown offset glides to it. Children sit on the content, shifted by the
// offset. It draws nothing. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct TouchGridAxis {
    bool enabled = true;
    int32_t num_steps = 1;
    int32_t selected_step = 0;
    float step_size = 64;
    float current_offset = 0;
    float target_offset = 0;
    float drag_accumulator = 0;
    int32_t steps_taken = 0;

    // The selection clamped to the cells; the target offset follows.
    void Select(int64_t step);
    // The pointer moved by delta (content units) during a drag: whole cells once past the
    // threshold (a quarter cell, at most 20 units, for the first turn; a whole cell after).
    void Step(float delta);
};

class UICompTouchGrid : public UIComp {
public:
    UICompTouchGrid();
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
    void OnActivate(Screen*) override { dragging = false; }
    void OnDeactivate(Screen*) override { dragging = false; }
    void RefreshLayout() override;

    // The pointer steps OnPointerEvent dispatches to (pixels; pointer 0 only).
    void OnPointerPress(float x, float y);
    void OnPointerMove(float x, float y, float previous_x, float previous_y);
    void OnPointerRelease(float x, float y, float previous_x, float previous_y);
    void OnWheel(float amount);

    TouchGridAxis axis_x, axis_y;
    float cell_width = 64, cell_height = 64;
    float content_width = 64, content_height = 64;
    bool dragging = false;

private:
    void SyncScroll();
};
