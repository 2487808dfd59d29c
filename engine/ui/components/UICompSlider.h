// UICompSlider: a value 0 .. 1 shown as a track (panel bitmap), a fill drawn up to the value and
// a knob. Horizontal when the panel is wider than high. A held pointer sets the value along the
// track, navigation steps it by 0.1; every change is reported as a click. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

class UICompSlider : public UIComp {
public:
    UICompSlider() { has_bitmap = true; }
    UIComp* Clone(const char* name) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    bool OnNavigate(UICursor* cursor, int direction_key, float seconds) override;
    bool OnCursorHeld(UICursor* cursor, const float* position) override;
    void RefreshLayout() override;

    // The knob centre as drawn, local; (0, 0) without a full bitmap of positive size.
    void GetKnobPosition(float* x, float* y);
    bool IsHorizontal() const;

    float value = 0.5f;
    vq_bitmap_t* bm_panel = nullptr;
    vq_bitmap_t* bm_panel_over = nullptr;
    vq_bitmap_t* bm_full = nullptr;
    vq_bitmap_t* bm_marker = nullptr;
    float padding[2] = {0, 0};  // at the value-0 end, at the value-1 end (pixels)

private:
    void SetValueAndClick(float new_value, UICursor* cursor);
};
