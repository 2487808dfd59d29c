#pragma once
// The game's meaning of timeline events: an event naming a mission sets it up, and the stage
// loading screen is told which stage to load. Installed once by the program's initialisation.
#include "framework/Timeline.h"

class CindervaleTimelineProcessor : public TimelineProcessor {
public:
    // Always false: the timeline goes on with its own game and level handling.
    bool ProcessEvent(DMNode* event) override;
};
