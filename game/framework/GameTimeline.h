#pragma once
// The timeline's place in the program's life. The program's initialisation calls
// GameTimeline_Install before it pushes its first screen, puts GameTimeline_FillUIHooks into the
// UI hook table it installs, and its shutdown calls GameTimeline_Shutdown before the screens are
// torn down.
struct vq_ui_game_hooks_t;

// Makes the static screens ("TimelineTransition", "Timeline", "KvornPopup", "PopupOk"), installs
// the game's timeline processor, registers the timeline's Lua functions and makes
// "timeline.xml" the active timeline. Once; later calls do nothing.
void GameTimeline_Install();
// The screen manager's SwitchScreen goes through the timeline transition.
void GameTimeline_FillUIHooks(vq_ui_game_hooks_t* hooks);
// Waits for the "TimelineLoader" thread as for the engine's other named threads; false (reported
// at level 2) when it still runs, and the caller must then skip the screen teardown. Releases the
// timeline file.
bool GameTimeline_Shutdown();
// Lets GameTimeline_Install run again once the screens it made are gone (tests).
void GameTimeline_ResetForTests();
// The game's timeline file.
extern const char* const kGameTimelinePath;
