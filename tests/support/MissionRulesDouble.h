#pragma once
// The combat code's mission rules for tests that run actors without the missions library: no
// counted enemies, the mission counts as started, nothing recorded or drawn, the citizens' lines
// and the car doors straight from the sound cache. MissionRulesDouble.cpp installs it for the whole
// test program (a global environment). A test file that records a call replaces that slot at its
// static initialisation: MissionRulesDouble::Table().OnSpecialUsed = Record...; for every test of
// the program, as the mission rules are one for the whole game.
#include "actors/MissionRules.h"

namespace MissionRulesDouble {
MissionRulesTable& Table();
}  // namespace MissionRulesDouble
