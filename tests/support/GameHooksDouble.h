#pragma once
// The game rules' calls into the missions and the HUD for tests that run the framework without
// them: no mission (nothing prepared, stepped or drawn, no events handled, no collectibles, no
// medals, empty names) and no HUD. GameHooksDouble.cpp installs both for the whole test program
// (a global environment), with MissionRulesDouble for the combat code.
#include "framework/HudHooks.h"
#include "framework/MissionHooks.h"

namespace GameHooksDouble {
MissionHooksTable& Mission();
HudHooksTable& Hud();
}  // namespace GameHooksDouble
