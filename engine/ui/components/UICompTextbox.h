// UICompTextbox: one text in one font, set from code (printf-style), from a layout script, or
// as the id of a mapped text. Sizes itself from its text; wraps at a box width or shrinks one
// line to fit it; draws an optional drop shadow. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

struct vq_font_t;

class UICompTextbox : public UIComp {
public:
    UICompTextbox();
    ~UICompTextbox() override;
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return false; }
    void SetSize(float width, float height) override;
    void Update(float seconds) override;
    void Draw() override;
    void OnScreenEnterLeave(int) override {}
    void EditorResize() override;
    bool HandleEvent(const vq_event_t* event) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;
    void UpdateLocalizations() override;

    // The scale a fitted line is drawn at: min(box width / text width, 1); 1 when not fitted.
    float GetFitScale();
    // printf-style into 2048 bytes; null changes nothing.
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));

    vq_font_t* font = nullptr;
    char* text = nullptr;                // owned
    const char* display_text = nullptr;  // text, a translation (the manager's) or converted_
    char* mapped_id = nullptr;           // owned
    int32_t textbox_width = 0;
    int32_t text_align = 0;
    bool fit_inside = false;
    bool dynamic_text = false;
    bool convert_from_latin1 = false;
    float shadow_offset = 0;
    float shadow_alpha = 1;

private:
    char* converted_ = nullptr;  // owned copy shown instead of the text (Latin-1 folding)
    void SetDisplay(const char* display);
};
