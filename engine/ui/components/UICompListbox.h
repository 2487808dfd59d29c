// UICompListbox: a scrolling column of text lines, each with an optional bitmap at its left and
// an optional right-aligned second text; one selected line; a frame behind the lines and a frame
// top over them. Scrolled by dragging, the wheel, keys and scripts (animated, springing back past
// either end); the selection follows a held pointer and the keys and is reported to the screen.
// Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct vq_font_t;

struct ListboxLine {
    char* id = nullptr;             // owned; what SelectLineByText compares
    vq_bitmap_t* bitmap = nullptr;  // one reference owned by the list
    char* text = nullptr;           // owned; what is drawn
    char* text_right = nullptr;     // owned; null for none
    void* user_data = nullptr;      // the caller's
};

class UICompListbox : public UIComp {
public:
    UICompListbox();
    ~UICompListbox() override;
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float seconds) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    bool OnNavigate(UICursor* cursor, int direction_key, float seconds) override;
    bool OnCursorHeld(UICursor* cursor, const float* position) override;
    bool OnKeyPress(int key) override;
    bool OnMouseWheel(int amount) override;
    bool OnPointerEvent(const vq_event_t* event) override;
    void RefreshLayout() override;
    virtual void DrawFrame(vq_bitmap_t* bitmap);

    // Frees every line (texts and the line bitmaps' references); selection and scroll stay.
    void Clear();
    // A line whose id and text are the formatted text; the list takes over one reference of the
    // bitmap. The new line's index.
    int AddLine(vq_bitmap_t* bitmap, const char* format, ...) __attribute__((format(printf, 3, 4)));
    ListboxLine* GetLine(int index);
    int GetSelectedIndex() const { return selected; }
    ListboxLine* GetSelectedLine();
    // Takes over one reference of the bitmap and releases the one it replaces.
    bool SetLineBitmap(int index, vq_bitmap_t* bitmap);
    // Replaces the line's id (what SelectLineByText finds), not the drawn text.
    bool SetLineText(int index, const char* text);
    bool SetLineTextRight(int index, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SelectLineByText(const char* text);
    int GetLineAtPosition(const float* point);
    void ScrollToSelected();
    void SetFont(vq_font_t* new_font);
    bool Scroll(bool down);
    int LineCount() const { return lines.Count(); }
    // Lines shown at once: the line area's height over the line height (0 without a height).
    int VisibleLineCount() const;

    vq_bitmap_t* bm_frame = nullptr;
    vq_bitmap_t* bm_frame_top = nullptr;
    vq_bitmap_t* bm_selection = nullptr;
    nArray<ListboxLine> lines;
    int32_t selected = 0;
    float scroll_line = 0;  // the line (fractional) shown at the top
    float scroll_offset = 0;
    int32_t line_height = 10;
    int32_t bitmap_column_width = 0;
    int32_t padding_left = 20, padding_right = 20, padding_top = 20, padding_bottom = 20;
    int32_t content_width = 0, content_height = 0;
    int32_t ninepatch_margin = 0;
    bool dragging = false;
    float drag_reference[2] = {0, 0};
    float last_drag_y = 0;
    float text_color[4] = {1, 1, 1, 1};
    float text_scale = 1;
    vq_font_t* font = nullptr;

private:
    void BoundTarget();
    void ReportSelection(int previous);
    static void FreeLine(ListboxLine* line);
};
