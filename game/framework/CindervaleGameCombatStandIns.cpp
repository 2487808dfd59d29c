// Neutral answers of the subsystems the rules' kills, reloads and attributes wait for; each logs
// once when first called.
#include "framework/CindervaleGameCombatStandIns.h"

#include "actors/CombatServices.h"

namespace EnhancementManager {
void OnPlayerDeath(Actor*) { CombatServices_ReportAbsent("EnhancementManager::OnPlayerDeath"); }
void ApplyKillEffects(Actor*, Actor*) { CombatServices_ReportAbsent("EnhancementManager::ApplyKillEffects"); }
}  // namespace EnhancementManager

namespace SoundDefinitions {
void PlayDeathSound(Actor*) { CombatServices_ReportAbsent("SoundDefinitions::PlayDeathSound"); }
}  // namespace SoundDefinitions

namespace HumanoidAnimations {
void PlayReload(Actor*, float) { CombatServices_ReportAbsent("HumanoidAnimations::PlayReload"); }
}  // namespace HumanoidAnimations

namespace KvornGame {
DifficultyMultipliers GetDifficultyMultipliers() {
    CombatServices_ReportAbsent("KvornGame::GetDifficultyMultipliers");
    return DifficultyMultipliers();
}
float GetPlayersBaseHealth() {
    CombatServices_ReportAbsent("KvornGame::GetPlayersBaseHealth");
    return 0.0f;
}
float GetBaseSpecialUses() {
    CombatServices_ReportAbsent("KvornGame::GetBaseSpecialUses");
    return 0.0f;
}
}  // namespace KvornGame

namespace KvornMetaState {
float GetMeleeDamage() {
    CombatServices_ReportAbsent("KvornMetaState::GetMeleeDamage");
    return 20.0f;
}
int GetAbilityUpgradeLevel(const char*) {
    CombatServices_ReportAbsent("KvornMetaState::GetAbilityUpgradeLevel");
    return 0;
}
int GetAbilityMaxUpgradeLevel(const char*) {
    CombatServices_ReportAbsent("KvornMetaState::GetAbilityMaxUpgradeLevel");
    return 0;
}
}  // namespace KvornMetaState

namespace WeaponSpeedProperty {
bool IsSet(const Weapon*) {
    CombatServices_ReportAbsent("WeaponSpeedProperty::IsSet");
    return false;
}
}  // namespace WeaponSpeedProperty
