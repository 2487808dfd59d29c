// UICompAligner: arranges its visible children as a grid of equal cells (GRID) or a vertical
// stack (STACK) by writing their positions in fractions of its size; it can size itself from
// them. Draws nothing of its own. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

enum { UI_ALIGNER_GRID = 0, UI_ALIGNER_STACK = 1 };

class UICompAligner : public UIComp {
public:
    UICompAligner();
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return !automatic_area_width; }
    bool IsHeightEditable() override { return !automatic_area_height; }
    void SetSize(float width, float height) override;
    void Update(float seconds) override;
    void Draw() override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    void ArrangeChildren();

    int32_t layout = UI_ALIGNER_GRID;
    float area_width = 64, area_height = 64;
    bool automatic_area_width = false, automatic_area_height = false;
    float min_padding = 0.2f;
    int32_t fixed_num_rows = 0, fixed_num_columns = 0;
    bool center_last_row = true;
    bool align_x_axis = true, align_y_axis = true;
    nArray<UIComp*> children;  // not owned: the visible children of the last arrangement

private:
    void CollectChildren();
    void ArrangeGrid();
    void ArrangeStack();
    void LargestChild(float* w, float* h);
};
