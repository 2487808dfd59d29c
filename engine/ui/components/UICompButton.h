// UICompButton: the push button. A state bitmap (idle or disabled) with over and pressed
// overlays faded in by the cursor keys, an optional icon and a text line; sized by its idle
// bitmap (FIXED_SIZE) or by an explicit nine-patch size (NINEPATCH). Clicks are the screen
// framework's. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct vq_font_t;

enum { UI_BUTTON_FIXED_SIZE = 0, UI_BUTTON_NINEPATCH = 1 };

class UICompButton : public UIComp {
public:
    UICompButton();
    ~UICompButton() override;

    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return draw_mode_button == UI_BUTTON_NINEPATCH; }
    bool IsHeightEditable() override { return draw_mode_button == UI_BUTTON_NINEPATCH; }
    void SetSize(float width, float height) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;
    void UpdateLocalizations() override;

    // printf-style; null clears the text and the display text (no layout refresh).
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetFont(vq_font_t* font);
    void SetIcon(vq_bitmap_t* bitmap);
    float GetStateScale();
    void DrawBitmap(vq_bitmap_t* bitmap, float factor);

    int32_t draw_mode_button = UI_BUTTON_FIXED_SIZE;
    vq_bitmap_t* bm_idle = nullptr;
    vq_bitmap_t* bm_over = nullptr;
    vq_bitmap_t* bm_pressed = nullptr;
    vq_bitmap_t* bm_disabled = nullptr;
    vq_bitmap_t* bm_icon = nullptr;
    vq_bitmap_t* bm_icon_disabled = nullptr;
    float icon_offset[2] = {0, 0};
    vq_font_t* font = nullptr;
    nString text;                        // as set, escapes resolved
    const char* display_text = nullptr;  // the text or its translation (the manager's); not owned
    float textbox_size[2] = {0, 0};
    int32_t text_align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    float text_offset[2] = {0, 0};
    bool adjust_ninepatch_width = false;
    int32_t ninepatch_margin = 0;
    int32_t ninepatch_width = 0, ninepatch_height = 0;
    int32_t ninepatch_text_padding = 40;
    bool dynamic_icon = false;
    float max_text_width_percentage = 95;
    float icon_color[4] = {1, 1, 1, 1};
    float text_colors[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};    // idle over pressed disabled
    float bitmap_colors[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};  // the same
    float scales[4] = {1, 1, 1, 1};
    bool draw_content_first = false;
    float text_scale_limits[2] = {1, 1};
    float text_fit_scale = 1;
    float text_scales[4] = {1, 1, 1, 1};

private:
    void DrawContent(float state_scale, float alpha, float text_scale, const float* text_color);
    void BlendStateColors(const float (*colors)[4], bool enabled, float out[4]);
    float BlendStateValue(const float* values, float start);
    void SetDisplayText();
};
