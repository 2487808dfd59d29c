#pragma once
// The mission rules' answers to the layers below them: MissionRules (the combat code,
// actors/MissionRules.h), MissionHooks (the game rules, framework/MissionHooks.h) and the
// attribute computation's CombatRulesAnswers (framework/CombatRulesAnswers.h) and the player
// records' PlayerRules (player/PlayerRules.h) and the framework's KvornMissionServices
// (framework/KvornGameServices.h). The game's wiring installs them at start.
struct MissionRulesTable;
struct MissionHooksTable;
struct CombatRulesAnswers;
class PlayerRules;
class KvornMissionServices;

namespace MissionTables {
void Install();
// The tables Install puts in place (the wiring test compares them).
const MissionRulesTable* Rules();
const MissionHooksTable* Hooks();
const CombatRulesAnswers* CombatAnswers();
PlayerRules* PlayerRecordRules();
KvornMissionServices* MissionServices();
}  // namespace MissionTables
