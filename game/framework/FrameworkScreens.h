#pragma once
// What the framework asks of the screen framework (switching, pushing, messages, the zero time
// step and the loading counter), in one place: each goes to the ScreenManager, unless a test
// installs a hook that sees the calls instead (timeline events included).
#include <cstdint>

#include "framework/Timeline.h"

namespace FrameworkScreens {

void SwitchScreen(const char* name);
void PushScreenByName(const char* name, int depth);
void SendScreenMessage(const char* screen, const char* key, const char* value);
// The next frame runs with a zero time step (after a long save or load on the main thread).
void RequestZeroTimeStep();
bool TakeZeroTimeStep();
// Raised while loading tasks run.
void ChangeLoadingCounter(int delta);
int GetLoadingCounter();
// "Loader" threads running (the loading screen counts its own; the program's shutdown asks).
void ChangeLoaderThreadCount(int delta);
bool IsLoaderThreadRunning();

// Every screen call as one line ("SwitchScreen LoadingStage", "Message FilePicker SearchFolder=x",
// ...) and timeline event ("TimelineEvent X"); null sends them to the screen manager again.
void SetCallHook(void (*hook)(const char* line));
// True when a test hook took the timeline event ("TimelineEvent X"): the timeline starts nothing.
bool HookTimelineEvent(const char* id);
void ResetForTests();

}  // namespace FrameworkScreens
