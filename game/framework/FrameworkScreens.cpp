/*
 * Forwards each request to ScreenManager or LoadingBusyCount. The screen calls and timeline events
 * first become a line of text for Hooked, and an installed hook that takes the line replaces the
 * real call. The zero time step and the counters bypass the hook, so tests see their real values.
 */
#include "framework/FrameworkScreens.h"

#include <atomic>
#include <string>

#include "core/Log.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

void (*s_hook)(const char*) = nullptr;

// True when a test hook took the call.
bool Hooked(const std::string& line) {
    // The hook gets a pointer into a temporary string, so it must copy the line if it keeps it.
    if (!s_hook) return false;
    s_hook(line.c_str());
    return true;
}

// Building a std::string from a null pointer is undefined, so null becomes visible text.
std::string Text(const char* text) { return text ? text : "(null)"; }

}  // namespace

namespace FrameworkScreens {

void SwitchScreen(const char* name) {
    if (!Hooked("SwitchScreen " + Text(name))) ScreenManager::SwitchScreen(name);
}

void PushScreenByName(const char* name, int depth) {
    if (!Hooked("PushScreen " + Text(name) + " " + std::to_string(depth))) ScreenManager::PushScreenByName(name, depth);
}

void SendScreenMessage(const char* screen, const char* key, const char* value) {
    if (Hooked("Message " + Text(screen) + " " + Text(key) + "=" + Text(value))) return;
    ScreenManager::SendScreenMessage(nullptr, Screen::GetScreen(screen), key, value);
}

// Main thread: saving and loading run there, as do the next-stage task's Prepare and Finalize.
void RequestZeroTimeStep() { ScreenManager::Data().zero_next_step = true; }

// Reading clears the flag, so several requests before one take give a single zero step.
bool TakeZeroTimeStep() {
    bool requested = ScreenManager::Data().zero_next_step;
    ScreenManager::Data().zero_next_step = false;
    return requested;
}

void ChangeLoadingCounter(int delta) { LoadingBusyCount += delta; }
int GetLoadingCounter() { return LoadingBusyCount; }

namespace {
// Atomic, so threads can raise and lower it without a lock.
std::atomic<int> s_loader_threads{0};
}  // namespace

void ChangeLoaderThreadCount(int delta) { s_loader_threads += delta; }
bool IsLoaderThreadRunning() { return s_loader_threads.load() > 0; }
void SetCallHook(void (*hook)(const char* line)) { s_hook = hook; }

void ResetForTests() {
    s_hook = nullptr;
    ScreenManager::Data().zero_next_step = false;
    LoadingBusyCount = 0;
}

bool HookTimelineEvent(const char* id) { return Hooked("TimelineEvent " + Text(id)); }

}  // namespace FrameworkScreens
