#pragma once
// Experience points to hero levels and back, from three game settings; the game's shorthand tags
// in UI texts expanded into the engine's text markup; the explosives multiplier of a hero's weapon.
#include <cstdint>
#include <string>

class Actor;

class ExperienceCurve {
public:
    // XP_THEORETICAL_HP (30), XP_KILLS_FIRST_LEVEL (20), XP_CURVE_STEEPNESS (2.2).
    static void Load();
    static int32_t GetLevelForExperience(float xp);
    static float GetExperienceForLevel(int32_t level);
    // Back to the defaults (tests).
    static void ResetForTests();
};

// Translates the three button texts; the game calls it once when it initialises.
void TranslateShorthandButtonTexts();
// `plain` keeps the colour and icon tags; the button tags are always replaced.
std::string ExpandTextMarkup(const char* text, bool plain);
float GetPlayerExplosivesDamageMultiplier(const Actor* actor);
