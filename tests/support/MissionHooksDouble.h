#pragma once
// The game rules' calls into the missions for tests that run the framework without them: no mission
// (nothing prepared, stepped or drawn, no events handled, no collectibles, no medals, empty names).
// MissionHooksDouble.cpp installs it for the whole test program (a global environment).
#include "framework/MissionHooks.h"

namespace MissionHooksDouble {
MissionHooksTable& Table();
}  // namespace MissionHooksDouble
