// UICompSelector: the frame drawn around the component under a gamepad or keyboard cursor. The
// screen manager owns one ("Default"); it draws corner pictures ("ui/gfx/selector-corner.png")
// that close in as the hover grows, the component's own "bm_selector" when it has one, or an
// outline. Main thread only.
#pragma once

class UIComp;
struct UICursor;

class UICompSelector {
public:
    // Draws the frame when phase equals the component's selector_draw_order.
    void Draw(UIComp* component, int phase, UICursor* cursor, float alpha, float hover);

    const char* name = "Default";
    float fade_time = 0.3f;

private:
    // Whether the corner picture exists, asked once.
    bool HasCornerFile();
    int corner_file_ = -1;
};
