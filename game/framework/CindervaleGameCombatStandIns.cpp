// Neutral answers of the subsystems the rules' kills, reloads and attributes wait for; each logs
// once when first called.
#include "framework/CindervaleGameCombatStandIns.h"

#include <atomic>

#include "actors/CombatServices.h"

namespace {
// Once per name through the combat services' list; the flag keeps callers that run every step
// (the attribute computation) from taking the list's lock each time.
void Absent(std::atomic<bool>* reported, const char* name) {
    if (!reported->load(std::memory_order_relaxed) && !reported->exchange(true)) CombatServices_ReportAbsent(name);
}
std::atomic<bool> s_playerDeath{false}, s_killEffects{false}, s_deathSound{false}, s_reload{false}, s_difficulty{false},
    s_playersHealth{false}, s_specialUses{false}, s_melee{false}, s_abilityLevel{false}, s_abilityMaximum{false},
    s_weaponSpeed{false};
}  // namespace

namespace EnhancementManager {
void OnPlayerDeath(Actor*) { Absent(&s_playerDeath, "EnhancementManager::OnPlayerDeath"); }
void ApplyKillEffects(Actor*, Actor*) { Absent(&s_killEffects, "EnhancementManager::ApplyKillEffects"); }
}  // namespace EnhancementManager

namespace SoundDefinitions {
void PlayDeathSound(Actor*) { Absent(&s_deathSound, "SoundDefinitions::PlayDeathSound"); }
}  // namespace SoundDefinitions

namespace HumanoidAnimations {
void PlayReload(Actor*, float) { Absent(&s_reload, "HumanoidAnimations::PlayReload"); }
}  // namespace HumanoidAnimations

namespace KvornGame {
DifficultyMultipliers GetDifficultyMultipliers() {
    Absent(&s_difficulty, "KvornGame::GetDifficultyMultipliers");
    return DifficultyMultipliers();
}
float GetPlayersBaseHealth() {
    Absent(&s_playersHealth, "KvornGame::GetPlayersBaseHealth");
    return 0.0f;
}
float GetBaseSpecialUses() {
    Absent(&s_specialUses, "KvornGame::GetBaseSpecialUses");
    return 0.0f;
}
}  // namespace KvornGame

namespace KvornMetaState {
float GetMeleeDamage() {
    Absent(&s_melee, "KvornMetaState::GetMeleeDamage");
    return 20.0f;
}
int GetAbilityUpgradeLevel(const char*) {
    Absent(&s_abilityLevel, "KvornMetaState::GetAbilityUpgradeLevel");
    return 0;
}
int GetAbilityMaxUpgradeLevel(const char*) {
    Absent(&s_abilityMaximum, "KvornMetaState::GetAbilityMaxUpgradeLevel");
    return 0;
}
}  // namespace KvornMetaState

namespace WeaponSpeedProperty {
bool IsSet(const Weapon*) {
    Absent(&s_weaponSpeed, "WeaponSpeedProperty::IsSet");
    return false;
}
}  // namespace WeaponSpeedProperty
