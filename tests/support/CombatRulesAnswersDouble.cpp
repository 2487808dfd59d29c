/*
 * Builds one constant table of fixed answers and lets a googletest environment install it before
 * the first test and remove it after the last.
 */
#include "CombatRulesAnswersDouble.h"

#include <gtest/gtest.h>

namespace combat_rules_answers_double {

DifficultyMultipliers NoDifficulty() { return DifficultyMultipliers(); }
float NoValue() { return 0.0f; }
float StartingMeleeDamage() { return 20.0f; }
int NoLevel(const char*) { return 0; }

// Filled by position: the order must follow the struct's members, and functions of the same type
// could be swapped without a compile error.
const CombatRulesAnswers kAnswers = {NoDifficulty, NoValue, NoValue, StartingMeleeDamage, NoLevel, NoLevel};

class CombatRulesAnswersDoubleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SetCombatRulesAnswers(&kAnswers); }
    void TearDown() override { SetCombatRulesAnswers(nullptr); }
};

const ::testing::Environment* const s_combat_rules_answers_double =
    ::testing::AddGlobalTestEnvironment(new CombatRulesAnswersDoubleEnvironment);

}  // namespace combat_rules_answers_double

namespace CombatRulesAnswersDouble {
const CombatRulesAnswers* Table() { return &combat_rules_answers_double::kAnswers; }
}  // namespace CombatRulesAnswersDouble
