// UICompCheckbox: the on/off widget: a box bitmap per state, a marker drawn while the value is on
// and a label to the right of the box. A click toggles the value when asked to. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct vq_font_t;

class UICompCheckbox : public UIComp {
public:
    UICompCheckbox();
    UIComp* Clone(const char* name) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    bool OnClick() override;
    void RefreshLayout() override;
    void UpdateLocalizations() override;

    // printf-style; null or an empty result clears the label (no layout refresh).
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetFont(vq_font_t* font);

    vq_bitmap_t* bm_idle = nullptr;
    vq_bitmap_t* bm_over = nullptr;
    vq_bitmap_t* bm_pressed = nullptr;
    vq_bitmap_t* bm_disabled = nullptr;
    vq_bitmap_t* bm_marker = nullptr;
    vq_font_t* font = nullptr;
    nString text;
    const char* shown_text = nullptr;  // the text or its translation (the manager's); not owned
    float text_color[4] = {1, 1, 1, 1};
    float padding_before_text = 12;
    float text_y_offset = 0;
    bool toggle_value_on_click = false;
    int32_t value = 0;
};
