// UICompEditbox: the one-line text entry. A panel bitmap (plain or nine-patch), the text with a
// blinking caret and a highlight when the whole text is selected. Characters pass a rule that
// also asks the font for the glyph; a numbers-only mode and number dragging serve numeric
// fields; Enter ends the edit and reports the box as a click. Text is single-byte (the host
// posts bytes below 128). Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct vq_font_t;

enum { UI_EDITBOX_FIXED_SIZE = 0, UI_EDITBOX_NINEPATCH = 1 };

class UICompEditbox : public UIComp {
public:
    UICompEditbox();
    ~UICompEditbox() override;
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return edit_draw_mode == UI_EDITBOX_NINEPATCH; }
    bool IsHeightEditable() override { return edit_draw_mode == UI_EDITBOX_NINEPATCH; }
    void SetSize(float width, float height) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    bool OnClick() override;
    bool OnNavigate(UICursor*, int, float) override { return false; }
    bool OnCursorHeld(UICursor* cursor, const float* position) override;
    bool OnCharacter(int character) override;
    bool OnKeyPress(int key) override;
    // The key with SHIFT and CONTROL as they were when it came in (a slow frame may handle a whole
    // chord after its modifier is up again); OnKeyPress reads them as they are now.
    bool OnKeyPressHeld(int key, bool shift, bool control);
    bool OnPointerEvent(const vq_event_t* event) override;
    void OnFocus(UICursor*) override {}
    void RefreshLayout() override;
    virtual void SetFont(vq_font_t* new_font) { font = new_font; }
    virtual bool IsCharacterAllowed(int character);

    // No format or an empty one: the text is absent and the caret 0. The limit is not applied.
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text, null when absent.
    const char* GetText() const { return text; }
    int TextLength() const;
    // The number the text starts with, 0 without one.
    float TextValue() const;
    // The part of the text shown in the available width: first character and count, and the
    // width of the characters before it.
    void GetShownPart(int* start, int* count, float* skipped_width);

    int32_t ninepatch_width = 0, ninepatch_height = 0;
    int32_t edit_draw_mode = UI_EDITBOX_FIXED_SIZE;
    int32_t ninepatch_margin = 0;
    vq_bitmap_t* bm_panel = nullptr;
    vq_bitmap_t* bm_panel_over = nullptr;
    vq_bitmap_t* bm_cursor = nullptr;
    vq_font_t* font = nullptr;
    bool caps_only = false;
    bool spaces_allowed = true;
    bool numbers_only = false;
    bool adjust_by_dragging = false;
    float drag_step = 1;
    int32_t max_chars = 8;
    int32_t caret = 0;
    float padding = 4;
    float text_offset[2] = {0, 0};
    float text_scale = 1;
    float text_color[4] = {1, 1, 1, 1};
    char* text = nullptr;  // owned; null when absent
    bool select_all = false;
    // Set when typing or a paste went past max_chars (the text holds only what fitted); SetText
    // clears it. Screens that take the text refuse it then, instead of keeping a cut text.
    bool overflowed = false;

private:
    void EndWithEnter(bool from_character);
    void DeleteAt(int index);
    float Width(const char* part, int count);
};
