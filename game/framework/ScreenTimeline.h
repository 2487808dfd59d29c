#pragma once
// The developer's timeline browser, registered as "Timeline" (ui/fw/timeline.lua): the active
// timeline's events in file order, the selected one's game and screens, and "Play", which jumps
// to the selected event with the saved game state deleted. Main thread.
#include "ui/Screen.h"

class DMArray;

class ScreenTimeline : public Screen {
public:
    ScreenTimeline();

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnUpdate(float seconds) override;
    void OnEnter() override;
    void OnLeave() override {}
    bool OnClick(UIComp* component, int) override;

    DMArray* events = nullptr;  // the active timeline's, not owned
};
