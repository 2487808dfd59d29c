#pragma once
// The loadout of the running mission, prepared by the game rules before the stage loads and
// applied by each player record: role, ability, weapon, enhancements and stat levels.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/CombatServices.h"

struct RoleDefinition;
class WeaponType;
struct vq_bitmap_t;

struct PlayerLoadout {
    std::string role_id = "KVORN";
    std::string ability_id;                // empty: no special ability
    vq_bitmap_t* ability_icon = nullptr;   // not owned
    const RoleDefinition* role = nullptr;  // not owned
    int32_t role_level = 1;
    WeaponType* weapon_type = nullptr;  // null when the mission's role dictates the weapon
    bool keep_enhancements = false;     // false: SetRole installs the role's enhancements
    bool has_stat_levels = false;       // the stat levels below override the profile's
    int32_t special_uses = 0;
    bool hacking_tool = false;
    float factor = 1.0f;
    std::vector<std::string> enhancements;
    std::vector<std::string> second_enhancements;
    NamedCounterMap stat_levels;
};
