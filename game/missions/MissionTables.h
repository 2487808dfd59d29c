#pragma once
// The mission rules' answers to the layers below them: MissionRules (the combat code,
// actors/MissionRules.h) and MissionHooks (the game rules, framework/MissionHooks.h). The game's
// wiring installs both at start.
struct MissionRulesTable;
struct MissionHooksTable;

namespace MissionTables {
void Install();
// The tables Install puts in place (the wiring test compares them).
const MissionRulesTable* Rules();
const MissionHooksTable* Hooks();
}  // namespace MissionTables
