#pragma once
// One entry of the ability catalogue "abilities/abilities.xml" (array "ABILITIES") as the menus,
// the HUD, the player record and the mission set-up read it: texts, icons, colour, prices and
// per-level texts, targeting and uses. The abilities themselves (SpecialAbility) read their own
// values at each press. Main thread.
#include <cstdint>
#include <string>
#include <vector>

class AbilityDefinition {
public:
    // The entry for the id; the defaults (one use, white, no levels) when the file, the array or
    // the node is missing.
    static AbilityDefinition Load(const char* id);
    // Load, and whether the catalogue holds the id.
    static bool Find(const char* id, AbilityDefinition* out);
    // Where the catalogue is read ("" = the data packages; tests use a mem:// folder).
    static void SetDataFolder(const char* folder);
    // The tint a "color" text names (with case: "RED", never "red"); false leaves out unchanged.
    static bool ParseColor(const char* text, float out[4]);

    // Draws the icon centred at (x, y), tinted with the colour, through the animated UI icon effect.
    void DrawIcon(float x, float y, float scale) const;

    std::string id;
    std::string title;
    std::string description;  // localised
    std::string icon;         // bitmap name, empty for none
    std::string big_icon;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t max_level = 0;
    std::vector<float> prices;
    std::vector<std::string> level_descriptions;
    std::vector<float> activation_costs;
    int32_t target_type = 0;
    bool stop_time = false;
    int32_t number_of_uses = 1;
    int32_t additional_uses_per_upgrade_level = 0;
};

// One entry per node of "ABILITIES", in file order (empty without the file or the array). An id
// the abilities do not know is reported once.
std::vector<AbilityDefinition> LoadAllAbilityDefinitions();

// Loads the assets of every ability (actor and weapon types, bitmaps, sounds, effects) when the
// game's assets load; stops early when the program is shutting down.
void PreloadAbilityAssets();
