#pragma once
// The in-game HUD: the stage screen's panels and markers and the overlays drawn over actors. The
// operations are the statics of GameHUD (stage/GameInterfaces.h); the framework keeps weak stand-ins
// for programs without this library.
#include "stage/GameInterfaces.h"

// Defined only by the goal panel's file, so that linking the HUD pulls it in.
void GameHudPanels_Link();
