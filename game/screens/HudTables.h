#pragma once
// The HUD's answers to the game rules below it (HudHooks, framework/HudHooks.h): its panels,
// markers, overlays, the level inventory's panel and the interaction tips; with it the mission
// rules' notification feed and tutorials' load, the research manager's hooks and the world HUD the
// actor renderers draw rings through (g_game_hud). The game's wiring installs them at start.
struct HudHooksTable;

namespace HudTables {
void Install();
// The table Install puts in place (the wiring test compares it).
const HudHooksTable* Hooks();
}  // namespace HudTables
