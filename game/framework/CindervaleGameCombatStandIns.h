#pragma once
// What the rules' kills, reloads and attribute computation call in subsystems built later: the
// enhancement manager's death and kill effects, the mission's
// difficulty values and the metagame's player values (the humanoid reload animation is the actor
// renderer's). Each answers
// as the game does without its subsystem (nothing happens, neutral values) and logs once
// ("<name> waits for its subsystem; neutral answer."). Their owners fill them in place; the mission
// and metagame values come from the mission rules' answers (CombatRulesAnswers.h) once installed.
#include <cstdint>

#include "framework/CombatRulesAnswers.h"

class Actor;
class Weapon;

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

namespace WeaponSpeedProperty {
// Whether the weapon's type has the property that the weapon-speed enhancement doubles.
bool IsSet(const Weapon* weapon);
}  // namespace WeaponSpeedProperty
