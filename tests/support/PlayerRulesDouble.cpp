/*
 * Implements the player rules with fixed answers that stand for having no mission, and installs
 * one shared object for the whole test run. Get() returns that same object, so a test that swapped
 * in its own rules can reinstall it.
 */
#include "PlayerRulesDouble.h"

#include <gtest/gtest.h>

namespace player_rules_double {

class NoMissionRules : public PlayerRules {
public:
    const PlayerLoadout* GetPlayerLoadout() override { return nullptr; }
    // A negative value cannot be mistaken for a real health amount, and leaves the type's own
    // health in force.
    float GetBaseMaxHealth() override { return -1.0f; }
    void SetCurrentAbility(const char*, vq_bitmap_t*) override {}
    int32_t GetWeaponUpgradeLevel(const char*) override { return 0; }
    int32_t GetWeaponMaxUpgradeLevel(const char*) override { return 0; }
    const char* GetProfileValue(const char*, const char*, const char*) override { return nullptr; }
    // The timer is optional; when given, it is cleared so the caller does not read a stale value.
    bool IsDeparting(float* leave_timer) override {
        if (leave_timer) *leave_timer = 0.0f;
        return false;
    }
    void ReloadExperienceCurve() override {}
    int32_t GetLevelForExperience(float) override { return 1; }
    float GetExperienceForLevel(int32_t) override { return 0.0f; }
};

// Holds no state of its own, so sharing it between tests carries nothing over.
NoMissionRules s_rules;

class PlayerRulesDoubleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { PlayerRulesAccess::Install(&s_rules); }
    void TearDown() override { PlayerRulesAccess::Install(nullptr); }
};

const ::testing::Environment* const s_player_rules_double =
    ::testing::AddGlobalTestEnvironment(new PlayerRulesDoubleEnvironment);

}  // namespace player_rules_double

namespace PlayerRulesDouble {
PlayerRules* Get() { return &player_rules_double::s_rules; }
}  // namespace PlayerRulesDouble
