#include "framework/FrameworkScreens.h"

#include <atomic>
#include <mutex>
#include <string>

#include "core/Log.h"

namespace {

std::atomic<bool> s_screensReported{false};
std::atomic<bool> s_timelineReported{false};
std::atomic<bool> s_zeroStep{false};
std::atomic<int> s_loadingCounter{0};
void (*s_hook)(const char*) = nullptr;
std::mutex s_timelineMutex;
std::string s_timeline;

void Call(const std::string& line) {
    if (s_hook) {
        s_hook(line.c_str());
        return;
    }
    if (!s_screensReported.exchange(true))
        VQ_Log(0, "The screen framework is not available yet: '%s' and later screen calls do nothing.", line.c_str());
}

std::string Text(const char* text) { return text ? text : "(null)"; }

}  // namespace

namespace FrameworkScreens {

void SwitchScreen(const char* name) { Call("SwitchScreen " + Text(name)); }
void PushScreenByName(const char* name, int depth) { Call("PushScreen " + Text(name) + " " + std::to_string(depth)); }
void SendScreenMessage(const char* screen, const char* key, const char* value) {
    Call("Message " + Text(screen) + " " + Text(key) + "=" + Text(value));
}
void RequestZeroTimeStep() { s_zeroStep = true; }
bool TakeZeroTimeStep() { return s_zeroStep.exchange(false); }
void ChangeLoadingCounter(int delta) { s_loadingCounter += delta; }
int GetLoadingCounter() { return s_loadingCounter; }
void SetCallHook(void (*hook)(const char* line)) { s_hook = hook; }

void ResetForTests() {
    s_hook = nullptr;
    s_zeroStep = false;
    s_loadingCounter = 0;
    std::lock_guard<std::mutex> lock(s_timelineMutex);
    s_timeline.clear();
}

}  // namespace FrameworkScreens

const char* Timeline::GetActiveTimelineName() {
    std::lock_guard<std::mutex> lock(s_timelineMutex);
    return s_timeline.c_str();
}

void Timeline::SetActiveTimeline(const char* name) {
    std::lock_guard<std::mutex> lock(s_timelineMutex);
    s_timeline = name ? name : "";
}

void Timeline::StartEvent(const char* name, int, int, int) {
    if (s_hook) s_hook(("TimelineEvent " + Text(name)).c_str());
    if (!s_timelineReported.exchange(true))
        VQ_Log(0, "The timeline is not available yet: event '%s' and later events do nothing.", Text(name).c_str());
}
