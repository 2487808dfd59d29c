// Three small drawing widgets for backgrounds and decorations: the nine-patch panel (a bitmap
// cut by a client rectangle and stretched to a panel), the ruler (end bitmaps and a repeated
// middle, horizontal or vertical) and the rectangle (filled in the component's colour). None
// takes input. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

class UICompNinePatch : public UIComp {
public:
    UICompNinePatch();
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float) override {}
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    // The x (or y) positions where the panel's columns (rows) meet, as drawn: 4 values.
    void GetCuts(float xs[4], float ys[4]) const;

    vq_bitmap_t* bitmap = nullptr;
    float client_rect[4] = {10, 10, 90, 90};  // left, top, right, bottom (bitmap pixels)
    int32_t client_width = 50, client_height = 50;
};

class UICompRuler : public UIComp {
public:
    UICompRuler();
    UIComp* Clone(const char* name) override;
    void Update(float) override {}
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    bool IsHorizontal() const { return client_width > client_height; }

    vq_bitmap_t* end_bitmap = nullptr;
    vq_bitmap_t* repeat_bitmap = nullptr;
    float client_width = 50, client_height = 25;
    float end_offset = 0;
};

class UICompRectangle : public UIComp {
public:
    UICompRectangle();
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float) override {}
    void Draw() override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    float rect_width = 0, rect_height = 0;
};
