// UICompDropDownList: a closed box showing one chosen line that opens into a list of lines
// below it. While open every point hits it, the line under the pointer is highlighted and
// reported to the screen; a click commits the hovered line and closes the list, Escape or a
// click off the lines keeps the line chosen before. Opening and closing are animated. Main
// thread only.
#pragma once

#include "ui/components/UIComp.h"

struct vq_font_t;

struct DropDownListLine {
    nString id;
    nString text;
};

class UICompDropDownList : public UIComp {
public:
    UICompDropDownList() { has_bitmap = true; }
    ~UICompDropDownList() override;
    UIComp* Clone(const char* name) override;
    void Update(float seconds) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override {}
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool HitTest(float x, float y) override;
    bool HitTestExpanded(float x, float y, float distance) override;
    bool CopyFrom(UIComp* source) override;
    bool OnClick() override;
    bool OnNavigate(UICursor* cursor, int direction_key, float seconds) override;
    bool OnCursorOver(UICursor* cursor, const float* position) override;
    bool OnKeyPress(int key) override;
    bool OnMouseWheel(int) override { return true; }
    bool OnPointerEvent(const vq_event_t* event) override;
    void RefreshLayout() override;

    void Clear();
    void AddLine(const char* id, const char* text);
    DropDownListLine* GetSelectedLine();
    int GetSelectedIndex() const { return selected; }
    void SetSelectedIndex(int index);
    void SelectLineByText(const char* text);
    int LineCount() const { return lines.Count(); }
    // The open panel's share of its full height, and the opacity of line i, at the open amount.
    float PanelOpenFraction() const;
    float LineAlpha(int index) const;

    vq_bitmap_t* bm_ninepatch = nullptr;
    bool open = false;
    float open_amount = 0;
    nArray<DropDownListLine*> lines;  // owned
    int32_t selected = 0;
    int32_t shown = 0;
    int32_t ninepatch_margin = 0;
    int32_t ninepatch_width = 300;
    int32_t padding_left = 16, padding_right = 16, padding_top = 4, padding_bottom = 4;
    int32_t box_width = 200, box_height = 400;
    float text_color[4] = {1, 1, 1, 1};
    float text_scale = 1;
    // Without a font the line height is 0: no line is drawn or hit.
    float line_height = 0;
    vq_font_t* font = nullptr;

private:
    void Report(int previous);
    bool IsLine(int index) const { return index >= 0 && index < lines.Count(); }
};
