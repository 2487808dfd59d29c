#pragma once
// What the player records ask of the mission, for tests that run them without the missions
// library: no mission loadout, the types' health, no upgrades, no profile, no departure, every hero
// at level 1 with no points a level. PlayerRulesDouble.cpp installs it for the whole test program
// (a global environment); a test that installs rules of its own puts these back when it ends.
#include "player/PlayerRules.h"

namespace PlayerRulesDouble {
PlayerRules* Get();
}  // namespace PlayerRulesDouble
