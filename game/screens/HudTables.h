#pragma once
// The HUD's answers to the game rules below it (HudHooks, framework/HudHooks.h): its panels,
// markers, overlays, the level inventory's panel and the interaction tips. The game's wiring
// installs the table at start.
struct HudHooksTable;

namespace HudTables {
void Install();
// The table Install puts in place (the wiring test compares it).
const HudHooksTable* Hooks();
}  // namespace HudTables
