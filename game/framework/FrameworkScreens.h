#pragma once
// What the framework asks of the screen framework (switching, pushing, messages, the zero time
// step and the loading counter) and of the timeline. Until those subsystems are in the program,
// each call is logged once and answers neutrally; an installed hook (the screen framework when it
// arrives, tests) sees every call. The loading counter and the zero-step flag are kept here
// meanwhile so the loading work can hand them over.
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

// Every call as one line ("SwitchScreen LoadingStage", "Message FilePicker SearchFolder=x", ...).
void SetCallHook(void (*hook)(const char* line));
void ResetForTests();

}  // namespace FrameworkScreens

// The timeline (the story's event list) until it is built: the active name is kept, events are
// logged once and go nowhere.
class Timeline {
public:
    static const char* GetActiveTimelineName();
    static void SetActiveTimeline(const char* name);
    static void StartEvent(const char* name, int a, int b, int c);
};
