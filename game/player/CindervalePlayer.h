#pragma once
// The record of one player taking part in a run (up to four in co-op). It outlives the player's
// actor: the actor is made at each level start, replaced after a loadout change or a death, and
// the record keeps what carries over (colour, role, ability, weapon, stat levels, deaths, saved
// health) and the pending gain popups. The game layer owns the records and spawns through them;
// the hero's control, the loot and the HUD read them. A plain record without virtual operations.
// Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/ActorAI.h"
#include "actors/CindervaleAIState.h"
#include "actors/LevelScaling.h"
#include "player/AbilityController.h"

class Actor;
class Stage;
class StageMarker;
class WeaponType;
struct PlayerLoadout;
struct RoleDefinition;
struct vq_bitmap_t;

// The role's multipliers of the current role level.
struct RoleFactors {
    bool hacking_tool = false;
    float hacking_speed = 0.0f;
    float damage = 1.0f;
    float health = 1.0f;
    float speed = 1.0f;
    float critical_chance = 1.0f;
    int32_t extra_enhancement_slots = 0;
    int32_t extra_selectable_enhancements = 0;
};

class CindervalePlayer {
public:
    enum GainKind { GAIN_HEALTH = 0, GAIN_CREDITS = 1, GAIN_EXPERIENCE = 2 };
    static constexpr int kMaxPlayers = 4;

    explicit CindervalePlayer(int index);
    ~CindervalePlayer();
    CindervalePlayer(const CindervalePlayer&) = delete;
    CindervalePlayer& operator=(const CindervalePlayer&) = delete;

    void Reset();
    Actor* GetActor() const { return actor.Get(); }
    void PlaceAtEntryPoint(Stage* stage, bool automatic);
    Actor* SpawnForLevel(Stage* stage, bool fresh, bool automatic);
    void Respawn();
    void OnLevelEnd();
    void OnDeath();
    void SetRole(const RoleDefinition* role, int level, bool keep_enhancements);
    void SetAbility(const char* id);
    void ApplyLoadout(const PlayerLoadout* loadout);
    // The loadout on the actor the player has (the automatic hero of a measuring run stays the
    // automatic hero): its ability, enhancements, weapon, special uses and the profile's stat
    // levels. The role is not changed (a role's actor type would replace the automatic hero).
    void ApplyLoadoutKeepingActor(const PlayerLoadout* loadout);
    static const RoleDefinition* LoadoutRole(const PlayerLoadout* loadout);
    void LoadStatLevels();
    void RandomizeStatLevels();
    void PickUpWeapon(WeaponType* type, const StatPoints* stat_points, int upgrade_level);
    // -1: a full clip.
    void ApplyWeapon(int ammunition);
    void Heal(bool show, bool popup, float amount);
    void HealToFraction(bool show, bool popup, float fraction);
    void HealFromPickup(float amount);
    void ShowGainPopup(int kind, bool show, float amount);
    void UpdateGainPopups(float dt);
    bool NeedsLastChanceMedikit();
    float UpdateHudAlpha(float dt);
    void ApproachScale(float target, float step);
    StageMarker* FindMarkerOfTypeAtActor(Stage* stage, const char* type) const;
    StageMarker* FindMarkerAtActor(Stage* stage, const char* name) const;
    bool IsOnLevelExit() const;
    // Heals the living actor by that fraction of its maximum health (above 0 only), with the gain shown.
    void HealByFraction(float fraction, bool popup);
    // The static trigger actor with that id whose box holds the player's actor, or null.
    Actor* FindTriggerUnder(const char* id) const;

    // How PlaceAtEntryPoint makes the actor instead of the entry-point placement (tests and the
    // scripted test players); null returns to the placement. The spawn goes on as usual after it.
    typedef Actor* (*SpawnHook)(CindervalePlayer* player, Stage* stage);
    static void SetSpawnHook(SpawnHook hook);

    // The weapon's power factor for an upgrade level u of m: 1 + (scale - 1) x u / m (1 without levels).
    // The share of its maximum health an actor starts with after that many deaths: 90 % after the
    // first, down to 50 % from the fifth on.
    static float HealthShareAfterDeaths(int32_t deaths);
    static float WeaponPowerFactor(float scale, int32_t level, int32_t max_level);
    // The colour of a "GamepadColor" answer (null: none) or, without one, of the player index.
    static uint32_t ColourFor(int index, const char* answer);

    WeaponType* GetWeaponType() const { return weapon_type; }
    float GetExperience() const { return experience; }
    // The points at which the next level begins, and where the current one began.
    float GetExperienceForNextLevel() const;
    float GetExperienceForLevel() const;
    const StatLevels* GetUpgrades() const { return &stat_levels; }
    const RoleFactors* GetRoleLevel() const { return &role_factors; }
    // The damage and critical-chance multipliers of the role level, as the stat formulas take them.
    RoleMultipliers GetRoleMultipliers() const { return {role_factors.damage, role_factors.critical_chance}; }
    std::string GetAbilityId() const { return ability_id; }
    vq_bitmap_t* GetAbilityIcon() const { return ability_icon; }
    int32_t GetAbilityTargetType() const { return ability_target_type; }
    bool AbilityStopsTime() const { return ability_stops_time; }
    float GetAbilityActivationCost() const { return ability_activation_cost; }
    bool HasRole() const { return role != nullptr; }
    bool IsAtFullHealth() const;
    bool IsControlEnabled() const { return control_enabled; }
    void SetControlEnabled(bool on) { control_enabled = on; }
    uint32_t GetPackedColor() const { return packed_colour; }
    const float* GetColor() const { return colour; }
    // (0, 1, 1, 1) with one player in the game, else the light colour.
    void GetLightColor(float out[4]) const;
    float GetScale() const { return scale; }
    float GetHudAlpha() const { return hud_alpha; }
    int32_t GetHudMode() const { return hud_mode; }
    void SetHudMode(int32_t mode) { hud_mode = mode; }
    void SetSecondActor(Actor* other) { second_actor.Set(other); }
    bool IsHidden() const;
    bool IsHiddenOrBlinking() const;
    bool IsHudActive() const;
    void FlashAbilityIndicator() { ability_blink_time = 0.25f; }
    int32_t GetSpecialUsesLeft() const;
    int32_t GetSpecialUsesMax() const;
    int32_t GetSpecialUsesSpent() const { return GetSpecialUsesMax() - GetSpecialUsesLeft(); }
    void ConsumeSpecialUse();
    // One use of the ability when none is left (a training step that asks for the special).
    void LendSpecialUse();
    float GetWeaponPower() const { return weapon_power; }

    ActorHandle actor;
    WeaponType* weapon_type = nullptr;  // not owned
    float experience = 0.0f;
    std::string name;
    float ability_blink_time = 0.0f;  // the ability indicator blinks while above 0
    int32_t index = 0;
    float dead_time = 0.0f;
    float death_position[3] = {0.0f, 0.0f, 0.0f};
    AbilityController abilities;
    StatLevels stat_levels;
    uint32_t packed_colour = 0xFFFFFFFFu;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float light_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t deaths = 0;
    float saved_max_health = 0.0f;
    float saved_health = 0.0f;
    std::vector<std::string> saved_enhancements;
    float saved_effect_value = 0.0f;
    StatPoints saved_stat_points;
    bool saved_state_valid = false;
    // The saved state was taken at a death: the next actor starts weakened.
    bool saved_after_death = false;
    const RoleDefinition* role = nullptr;  // not owned
    RoleFactors role_factors;
    int32_t role_level = 1;
    float ability_activation_cost = 0.0f;
    std::string ability_id;
    std::string ability_title;
    std::string ability_description;
    vq_bitmap_t* ability_icon = nullptr;  // not owned
    int32_t ability_target_type = 0;
    bool ability_stops_time = false;
    bool last_chance_medikit_given = false;
    float health_gain_pending = 0.0f;
    float credit_gain_pending = 0.0f;
    float gain_timer = 0.0f;
    float health_gain_timer = 0.0f;
    float credit_gain_timer = 0.0f;
    bool control_enabled = true;
    float scale = 1.0f;
    float hud_alpha = 0.0f;
    int32_t hud_mode = 4;
    int32_t pending_stat_points[2] = {0, 0};
    ActorHandle second_actor;
    // Seconds the HUD points out a control: the reload (HINT_RELOAD) and the ability (HINT_ABILITY)
    // one, set by a stage script near the place that needs it.
    enum { HINT_RELOAD = 0, HINT_ABILITY = 1 };
    float hud_timers[3] = {0.0f, 0.0f, 0.0f};
    // The power factor ApplyWeapon gave the current weapon.
    float weapon_power = 1.0f;
    // Special uses when the actor carries no custom data of its own.
    int32_t special_uses_left = 0;
    int32_t special_uses_max = 0;
    // The player's input devices (control settings): its own, a second one (-1: none) and the
    // kind it used last (0 keyboard and mouse, 1 gamepad, 4 none).
    int32_t device = 0;
    int32_t second_device = -1;
    int32_t last_device_kind = 0;
    // The screen a "push_ui" trigger pushed, remembered until the player stands on no such trigger.
    std::string pushed_screen;

private:
    void SaveActorState(Actor* a);
    // The ids of the actor's installed enhancements, for the next actor.
    void SaveInstalledEnhancements(Actor* a);
    void RestoreSavedState(Actor* a);
    Actor* CreateActorAt(Stage* stage, const char* file, const float position[3], float angle);
};
