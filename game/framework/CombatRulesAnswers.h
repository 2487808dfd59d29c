#pragma once
// The mission's and the metagame's values the attribute computation reads: the difficulty's enemy
// multipliers, the players' base health, the base special uses, the melee damage and the ability
// upgrade levels. The mission rules' tables (MissionTables) install the game's answers; vqstage and
// tests install their own. A call with nothing installed is a wiring fault (stage/Wiring.h):
// reported once, and the call answers the value of no mission. Main thread.

// The current mission's multipliers of enemies at its difficulty (1 without a mission).
struct DifficultyMultipliers {
    float enemy_max_health = 1.0f;
    float enemy_damage = 1.0f;
    float enemy_melee_damage = 1.0f;
    float enemy_speed = 1.0f;
    float enemy_reaction_time = 1.0f;
    float enemy_fire_rate = 1.0f;  // enemy weapons' rate of fire
    float game_speed = 1.0f;       // the hero's time scale
    float credit_drop = 1.0f;      // the loot's credit values
};

struct CombatRulesAnswers {
    DifficultyMultipliers (*GetDifficultyMultipliers)();
    float (*GetPlayersBaseHealth)();
    float (*GetBaseSpecialUses)();
    float (*GetMeleeDamage)();
    int (*GetAbilityUpgradeLevel)(const char* abilityId);
    int (*GetAbilityMaxUpgradeLevel)(const char* abilityId);
};

// The table must outlive its installation; null removes it.
void SetCombatRulesAnswers(const CombatRulesAnswers* answers);
// The installed table, or null.
const CombatRulesAnswers* GetCombatRulesAnswers();
