#pragma once
// The timeline's place in the program's life, in the order the program calls it:
// - initialisation, before the first screen is preloaded: GameTimeline_Install (the static
//   screens and the game's processor), GameTimeline_FillUIHooks into the UI hook table it
//   installs, then Timeline::RegisterLuaFunctions and Timeline::SetActiveTimeline(kGameTimelinePath)
//   in its manager initialisation;
// - shutdown, before the screens are torn down: GameTimeline_Shutdown, whose false means the
//   teardown must be skipped; Timeline::Unload with the other managers.
struct vq_ui_game_hooks_t;

// Makes the static screens ("TimelineTransition", "Timeline", "KvornPopup", "PopupOk") and
// installs the game's timeline processor. Once; later calls do nothing.
void GameTimeline_Install();
// The screen manager's SwitchScreen goes through the timeline transition.
void GameTimeline_FillUIHooks(vq_ui_game_hooks_t* hooks);
// Waits for the "TimelineLoader" thread as for the engine's other named threads; false (reported
// at level 2) when it still runs.
bool GameTimeline_Shutdown();
// Lets GameTimeline_Install run again once the screens it made are gone (tests).
void GameTimeline_ResetForTests();
// The game's timeline file.
extern const char* const kGameTimelinePath;
