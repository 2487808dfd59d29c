#include "player/PlayerRules.h"

#include <atomic>

#include "core/Log.h"

namespace {

std::atomic<bool> g_reported{false};

void ReportAbsent(const char* what) {
    if (!g_reported.exchange(true)) VQ_Log(0, "PlayerRules::%s waits for the game rules; neutral answer.", what);
}

class NeutralRules : public PlayerRules {
public:
    const PlayerLoadout* GetPlayerLoadout() override {
        ReportAbsent("GetPlayerLoadout");
        return nullptr;
    }
    float GetBaseMaxHealth() override {
        ReportAbsent("GetBaseMaxHealth");
        return -1.0f;
    }
    void SetCurrentAbility(const char*, vq_bitmap_t*) override { ReportAbsent("SetCurrentAbility"); }
    int32_t GetWeaponUpgradeLevel(const char*) override {
        ReportAbsent("GetWeaponUpgradeLevel");
        return 0;
    }
    int32_t GetWeaponMaxUpgradeLevel(const char*) override {
        ReportAbsent("GetWeaponMaxUpgradeLevel");
        return 0;
    }
    const char* GetProfileValue(const char*, const char*, const char*) override {
        ReportAbsent("GetProfileValue");
        return nullptr;
    }
    bool IsDeparting(float* leave_timer) override {
        if (leave_timer) *leave_timer = 0.0f;
        return false;
    }
    void ReloadExperienceCurve() override {}
    int32_t GetLevelForExperience(float) override {
        ReportAbsent("GetLevelForExperience");
        return 1;
    }
    float GetExperienceForLevel(int32_t) override {
        ReportAbsent("GetExperienceForLevel");
        return 0.0f;
    }
};

NeutralRules g_neutral;
PlayerRules* g_rules = nullptr;

}  // namespace

namespace PlayerRulesAccess {
void Install(PlayerRules* rules) { g_rules = rules; }
PlayerRules* Get() { return g_rules ? g_rules : &g_neutral; }
void ResetReports() { g_reported = false; }
}  // namespace PlayerRulesAccess
