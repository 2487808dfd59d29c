#pragma once
// What the player record and the mission set-up read of an ability definition in
// "abilities/abilities.xml" (array "ABILITIES"): its texts, icon name, targeting, uses and its
// level-1 activation cost. The special abilities themselves (their controller and effects) come
// with the player's abilities. Main thread.
#include <cstdint>
#include <string>

struct AbilityInfo {
    std::string id;
    std::string title;
    std::string description;
    std::string icon;  // bitmap name, empty for none
    int32_t target_type = 0;
    bool stop_time = false;
    int32_t number_of_uses = 1;
    int32_t additional_uses_per_upgrade_level = 0;
    float activation_cost = 0.0f;  // level 1
};

namespace AbilityCatalogue {
// False (and the record untouched) when the id is null, empty or not in the file.
bool Find(const char* id, AbilityInfo* out);
// Where the file is read ("" = the data packages; tests use a mem:// folder).
void SetDataFolder(const char* folder);
}  // namespace AbilityCatalogue
