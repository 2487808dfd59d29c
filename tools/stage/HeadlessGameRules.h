#pragma once
// vqstage runs stages without the mission rules and the HUD: these are its own answers to the
// tables the game fills from those layers (no mission: no counted enemies, the mission counts as
// started, nothing recorded or drawn, a civilian at its exit traced as "  rescued REF"; the
// citizens' lines and the car doors straight from the sound cache; attributes as at no difficulty
// with nothing upgraded; player records with no loadout, profile or experience curve). Installed once at vqstage's
// start, through the calls the game's wiring uses.
struct MissionRulesTable;
struct MissionHooksTable;
struct CombatRulesAnswers;
class PlayerRules;
struct HudHooksTable;

namespace HeadlessGameRules {
void Install();
const MissionRulesTable* MissionRules();
const MissionHooksTable* MissionHooks();
const CombatRulesAnswers* CombatAnswers();
PlayerRules* PlayerRecordRules();
const HudHooksTable* HudHooks();
}  // namespace HeadlessGameRules
