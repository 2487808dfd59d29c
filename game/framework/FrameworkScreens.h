#pragma once
// What the framework asks of the screen framework (switching, pushing, messages, the zero time
// step and the loading counter), in one place: each goes to the ScreenManager, unless a test
// installs a hook that sees the calls instead. And the timeline, until it is built: its active
// name is kept, events are logged once and go nowhere.
#include <cstdint>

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
void ResetForTests();

}  // namespace FrameworkScreens

// The timeline (the story's event list) as far as the framework needs it before it is built.
class Timeline {
public:
    static const char* GetActiveTimelineName();
    static void SetActiveTimeline(const char* name);
    static void StartEvent(const char* name, int a, int b, int c);
};
