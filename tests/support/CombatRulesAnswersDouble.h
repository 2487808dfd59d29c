#pragma once
// The attribute computation's answers for tests that run the game rules without the missions
// library: the values of no mission (the difficulty changes nothing, the heroes keep their types'
// health and special uses, the melee damage is the starting 20, no ability upgraded).
// CombatRulesAnswersDouble.cpp installs them for the whole test program (a global environment); a
// test that installs answers of its own puts these back when it ends.
#include "framework/CombatRulesAnswers.h"

namespace CombatRulesAnswersDouble {
const CombatRulesAnswers* Table();
}  // namespace CombatRulesAnswersDouble
