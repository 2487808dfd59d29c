// The rules' kills, reloads and attributes: the enhancements' death tax, the humanoid reload, and the
// mission and metagame values through the mission rules' answers (CombatRulesAnswers.h).
#include "framework/CombatRulesCalls.h"

#include "actors/CombatServices.h"
#include "actors/HumanoidRenderer.h"
#include "stage/Wiring.h"

namespace {
const CombatRulesAnswers* s_answers = nullptr;
}  // namespace

// The installed slot, or null after reporting the wiring fault.
#define VQ_COMBAT_RULES_SLOT(slot) \
    ((s_answers && s_answers->slot) ? s_answers->slot : (Wiring_ReportMissing("CombatRulesAnswers::" #slot), nullptr))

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
    auto slot = VQ_COMBAT_RULES_SLOT(GetDifficultyMultipliers);
    return slot ? slot() : DifficultyMultipliers();
}
float GetPlayersBaseHealth() {
    auto slot = VQ_COMBAT_RULES_SLOT(GetPlayersBaseHealth);
    return slot ? slot() : 0.0f;
}
float GetBaseSpecialUses() {
    auto slot = VQ_COMBAT_RULES_SLOT(GetBaseSpecialUses);
    return slot ? slot() : 0.0f;
}
}  // namespace KvornGame

namespace KvornMetaState {
float GetMeleeDamage() {
    auto slot = VQ_COMBAT_RULES_SLOT(GetMeleeDamage);
    return slot ? slot() : 20.0f;
}
int GetAbilityUpgradeLevel(const char* abilityId) {
    auto slot = VQ_COMBAT_RULES_SLOT(GetAbilityUpgradeLevel);
    return slot ? slot(abilityId) : 0;
}
int GetAbilityMaxUpgradeLevel(const char* abilityId) {
    auto slot = VQ_COMBAT_RULES_SLOT(GetAbilityMaxUpgradeLevel);
    return slot ? slot(abilityId) : 0;
}
}  // namespace KvornMetaState
#undef VQ_COMBAT_RULES_SLOT
