#pragma once
// What the rules' kills, reloads and attribute computation call: the enhancement manager's death
// effects, the humanoid reload animation, and the mission's difficulty values and the metagame's
// player values, which come from the mission rules' answers (CombatRulesAnswers.h).
#include <cstdint>

#include "framework/CombatRulesAnswers.h"

class Actor;

namespace EnhancementManager {
// The player's death: the enhancements' death tax.
void OnPlayerDeath(Actor* actor);
}  // namespace EnhancementManager

namespace HumanoidAnimations {
// The holder's reload animation for that many seconds (holders without a humanoid animation state:
// nothing).
void PlayReload(Actor* holder, float seconds);
}  // namespace HumanoidAnimations

namespace KvornGame {
DifficultyMultipliers GetDifficultyMultipliers();
// The players' base health from the metagame; 0 or less: the actor type's.
float GetPlayersBaseHealth();
// The mission's base number of special uses.
float GetBaseSpecialUses();
}  // namespace KvornGame

namespace KvornMetaState {
// The players' melee damage (20 by default).
float GetMeleeDamage();
int GetAbilityUpgradeLevel(const char* abilityId);
int GetAbilityMaxUpgradeLevel(const char* abilityId);
}  // namespace KvornMetaState
