// The shader filter: post-processes what has been drawn of the UI. When drawn it copies the
// screen manager's colour target ("SMAN_RT_COLOR") into a target of its own and draws that copy
// back blurred (BLUR) or antialiased (ANTIALIAS), over the whole screen or a rectangle at its
// position. The shader effects come from the game through the UI game hooks. Main thread only.
#pragma once

#include <stdint.h>

#include "ui/components/UIComp.h"

enum { UI_SHADER_FILTER_BLUR = 0, UI_SHADER_FILTER_ANTIALIAS = 1 };

class UICompShaderFilter : public UIComp {
public:
    UICompShaderFilter();
    bool IsSupported() override { return filter_type != UI_SHADER_FILTER_ANTIALIAS; }
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float) override {}
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void OnScreenRefresh() override {}
    void RefreshLayout() override;

    bool covers_screen = true;
    float rectangle_width = 200, rectangle_height = 100;
    vq_bitmap_t* render_target = nullptr;  // one reference, from screen enter to leave
    int32_t filter_type = UI_SHADER_FILTER_BLUR;

private:
    // Resizes the target to w x h, pushes it and draws the colour target into it at scale k.
    void CopyStack(int32_t w, int32_t h, float k);
    void DrawBlur();
    void DrawAntialias();
};
