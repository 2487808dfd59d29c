// The rules' kills, reloads and attributes: the enhancements' death tax, the humanoid reload, and the
// mission and metagame values through the mission rules' answers (CombatRulesAnswers.h).
#include "framework/CombatRulesCalls.h"

#include <atomic>

#include "actors/CombatServices.h"
#include "actors/HumanoidRenderer.h"

namespace {
// Once per name through the combat services' list; the flag keeps callers that run every step
// (the attribute computation) from taking the list's lock each time.
void Absent(std::atomic<bool>* reported, const char* name) {
    if (!reported->load(std::memory_order_relaxed) && !reported->exchange(true)) CombatServices_ReportAbsent(name);
}
std::atomic<bool> s_difficulty{false}, s_playersHealth{false}, s_specialUses{false}, s_melee{false},
    s_abilityLevel{false}, s_abilityMaximum{false}, s_weaponSpeed{false};
const CombatRulesAnswers* s_answers = nullptr;
}  // namespace

void SetCombatRulesAnswers(const CombatRulesAnswers* answers) { s_answers = answers; }
const CombatRulesAnswers* GetCombatRulesAnswers() { return s_answers; }

namespace EnhancementManager {
void OnPlayerDeath(Actor* actor) { ApplyDeathTax(actor); }
}  // namespace EnhancementManager

namespace HumanoidAnimations {
void PlayReload(Actor* holder, float seconds) {
    if (HumanoidAnimationState* animation = ActorRendererModelSkinnedHumanoid::StateOf(holder))
        animation->PlayReloadAnimation(seconds);
}
}  // namespace HumanoidAnimations

namespace KvornGame {
DifficultyMultipliers GetDifficultyMultipliers() {
    if (s_answers && s_answers->GetDifficultyMultipliers) return s_answers->GetDifficultyMultipliers();
    Absent(&s_difficulty, "KvornGame::GetDifficultyMultipliers");
    return DifficultyMultipliers();
}
float GetPlayersBaseHealth() {
    if (s_answers && s_answers->GetPlayersBaseHealth) return s_answers->GetPlayersBaseHealth();
    Absent(&s_playersHealth, "KvornGame::GetPlayersBaseHealth");
    return 0.0f;
}
float GetBaseSpecialUses() {
    if (s_answers && s_answers->GetBaseSpecialUses) return s_answers->GetBaseSpecialUses();
    Absent(&s_specialUses, "KvornGame::GetBaseSpecialUses");
    return 0.0f;
}
}  // namespace KvornGame

namespace KvornMetaState {
float GetMeleeDamage() {
    if (s_answers && s_answers->GetMeleeDamage) return s_answers->GetMeleeDamage();
    Absent(&s_melee, "KvornMetaState::GetMeleeDamage");
    return 20.0f;
}
int GetAbilityUpgradeLevel(const char* abilityId) {
    if (s_answers && s_answers->GetAbilityUpgradeLevel) return s_answers->GetAbilityUpgradeLevel(abilityId);
    Absent(&s_abilityLevel, "KvornMetaState::GetAbilityUpgradeLevel");
    return 0;
}
int GetAbilityMaxUpgradeLevel(const char* abilityId) {
    if (s_answers && s_answers->GetAbilityMaxUpgradeLevel) return s_answers->GetAbilityMaxUpgradeLevel(abilityId);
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
