#pragma once
// The game rules' calls into the HUD for tests that run without it (or do not test it): nothing is
// loaded or drawn. HudHooksDouble.cpp installs it for the whole test program (a global environment).
#include "framework/HudHooks.h"

namespace HudHooksDouble {
HudHooksTable& Table();
}  // namespace HudHooksDouble
