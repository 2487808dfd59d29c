/*
 * Keeps one pointer to the rules in force and hands out a fallback object while it is null, so
 * callers of Get can call through the result without a test. Install swaps the pointer and
 * Installed shows it as it is. The fallback reports the missing installation and gives neutral
 * answers.
 */
#include "player/PlayerRules.h"

#include "stage/Wiring.h"

namespace {

// With no rules installed each call is a wiring fault (stage/Wiring.h), reported once a slot, and
// answers as with no mission.
class MissingRules : public PlayerRules {
public:
    const PlayerLoadout* GetPlayerLoadout() override {
        Wiring_ReportMissing("PlayerRules::GetPlayerLoadout");
        return nullptr;
    }
    float GetBaseMaxHealth() override {
        Wiring_ReportMissing("PlayerRules::GetBaseMaxHealth");
        // Callers take -1 as "keep the actor type's health"; a 0 would pass for a real base.
        return -1.0f;
    }
    void SetCurrentAbility(const char*, vq_bitmap_t*) override {
        Wiring_ReportMissing("PlayerRules::SetCurrentAbility");
    }
    int32_t GetWeaponUpgradeLevel(const char*) override {
        Wiring_ReportMissing("PlayerRules::GetWeaponUpgradeLevel");
        return 0;
    }
    int32_t GetWeaponMaxUpgradeLevel(const char*) override {
        Wiring_ReportMissing("PlayerRules::GetWeaponMaxUpgradeLevel");
        return 0;
    }
    const char* GetProfileValue(const char*, const char*, const char*) override {
        Wiring_ReportMissing("PlayerRules::GetProfileValue");
        return nullptr;
    }
    bool IsDeparting(float* leave_timer) override {
        Wiring_ReportMissing("PlayerRules::IsDeparting");
        // Written even with no departure, so a caller may pass an unset float; null is accepted.
        if (leave_timer) *leave_timer = 0.0f;
        return false;
    }
    void ReloadExperienceCurve() override { Wiring_ReportMissing("PlayerRules::ReloadExperienceCurve"); }
    int32_t GetLevelForExperience(float) override {
        Wiring_ReportMissing("PlayerRules::GetLevelForExperience");
        return 1;
    }
    float GetExperienceForLevel(int32_t) override {
        Wiring_ReportMissing("PlayerRules::GetExperienceForLevel");
        return 0.0f;
    }
};

MissingRules g_missing;
// Borrowed, not owned: Install neither copies the object nor deletes the one it replaces.
PlayerRules* g_rules = nullptr;

}  // namespace

namespace PlayerRulesAccess {
void Install(PlayerRules* rules) { g_rules = rules; }
PlayerRules* Installed() { return g_rules; }
// Chosen at the call: a result kept across an Install still points at the earlier object.
PlayerRules* Get() { return g_rules ? g_rules : &g_missing; }
}  // namespace PlayerRulesAccess
