#pragma once
// ScreenCredits ("ui/credits.lua"): the credits' lines (the children of an aligner) scroll up at 50
// pixels a second in the touch field "TF" (UP and DOWN wind at 600), each line fading and sliding
// in from alternating sides through the lowest 30 % of the screen; "image_city" fades in with the
// scroll. A confirm or back press closes it: a pop over another screen, the metagame's timeline
// event when it is the only screen. Main thread.
#include <string>

#include "ui/Screen.h"

class ScreenCredits : public Screen {
public:
    ScreenCredits();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    bool OnInput(const vq_event_t* event) override;

    void Close();

    // A line at e (0 at the top of the screen, 1 at the bottom) and at index i of the set: its
    // alpha and its sideways offset.
    static void LineEffect(float e, int index, float* alpha, float* offset_x);
    // "image_city" at scroll y on a screen at transition t: alpha and vertical offset.
    static void CityEffect(float scroll_y, float transition, float* alpha, float* offset_y);

    static const float kScrollSpeed, kWindSpeed;
    std::string layout_file = "ui/credits.lua";
};
