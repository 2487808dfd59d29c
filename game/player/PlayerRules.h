#pragma once
// What a player record asks of the game rules and the mission above it: the mission's loadout,
// the heroes' base health, the weapon's upgrade levels, profile values and the departure. The game
// rules' tables (MissionTables) install the game's implementation; vqstage and tests install their
// own. A call with nothing installed is a wiring fault (stage/Wiring.h), reported once a call, and
// answers as with no mission (no loadout, no base health, level 0 of 0, no profile value, no
// departure, every hero at level 1 with 0 points a level).
#include <cstdint>

struct PlayerLoadout;
struct vq_bitmap_t;

class PlayerRules {
public:
    virtual ~PlayerRules() {}
    // The running mission's loadout, or null.
    virtual const PlayerLoadout* GetPlayerLoadout() = 0;
    // The heroes' maximum health for this mission; -1 or less: keep the actor type's.
    virtual float GetBaseMaxHealth() = 0;
    // The game rules' current special ability.
    virtual void SetCurrentAbility(const char* id, vq_bitmap_t* icon) = 0;
    virtual int32_t GetWeaponUpgradeLevel(const char* weapon_id) = 0;
    virtual int32_t GetWeaponMaxUpgradeLevel(const char* weapon_id) = 0;
    // A value of the active profile, or null.
    virtual const char* GetProfileValue(const char* category, const char* node, const char* attribute) = 0;
    // True once the heroes' departure has begun, with its leave timer (seconds).
    virtual bool IsDeparting(float* leave_timer) = 0;
    // The experience curve: re-read from the game settings, and levels to points and back.
    virtual void ReloadExperienceCurve() = 0;
    virtual int32_t GetLevelForExperience(float experience) = 0;
    virtual float GetExperienceForLevel(int32_t level) = 0;
};

namespace PlayerRulesAccess {
// The rules must outlive their installation; null removes them.
void Install(PlayerRules* rules);
// The installed rules, or null.
PlayerRules* Installed();
// Never null: the installed rules, or ones that report the missing installation.
PlayerRules* Get();
}  // namespace PlayerRulesAccess
