#pragma once
// The screen that carries the game from one set of screens to the next: it fades in over the
// stack, takes the old screens off, lets the new event arrive at its key screen, loads the new
// screens' bitmaps on the "TimelineLoader" thread, pushes the new screens beneath itself and fades
// out. One instance, registered as "TimelineTransition" (ui/fw/timeline-transition.lua, with its
// "fader" component). Everything but the loader runs on the main thread; the loader touches only
// the screens to load and the loading counter, and hands over through the loading state.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/nArray.h"
#include "core/nString.h"
#include "ui/Screen.h"

class TimelineTransition : public Screen {
public:
    struct Target {
        Screen* screen;
        uint8_t replace;  // 1: popped and pushed again when already in the stack
    };

    TimelineTransition();

    // The one instance (preloaded), or null before TimelineTransition::Install.
    static TimelineTransition* Get();
    // Makes and registers the instance (again after ResetForTests).
    static TimelineTransition* Install();
    // A plain change of screens without an event: FADE_BLACK, 0.5 s each way, no delay.
    static void SwitchScreen(const char* list);
    // The UI hook's form of SwitchScreen (true: switched).
    static bool SwitchScreenHook(const char* list);
    // Program shutdown: waits for a running loader (checks x 100 ms). False, with the level-2
    // report, when it still runs: the screens under it must then not be torn down.
    static bool WaitForLoader(int checks);
    // Whether the loader thread has not finished.
    static bool IsLoaderRunning();
    // Deletes the instance once no loader runs (tests).
    static void ResetForTests();
    // Splits a comma-separated screen list: empty elements kept, the last comma ending the list,
    // elements above 1022 characters empty, at most 256 elements (the rest reported once).
    static std::vector<std::string> SplitScreenList(const char* list, const char* owner);

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float seconds) override;
    void OnEnter() override { phase = 0; }
    void OnLeave() override {}
    bool OnClick(UIComp*, int) override { return true; }
    bool OnScreenMessage(Screen*, const char*, const char*) override { return false; }

    void SetTargetEvent(const char* id);
    void ClearTargets();
    // A null screen is reported and not added.
    void AddTargetScreen(Screen* screen, bool replace);
    void SetTransitionType(int32_t type);
    // Fade-in and fade-out both take the duration; one not above 0 or not finite fades at once,
    // one above a minute takes a minute (with a report).
    void SetFadeDurations(float seconds);
    void SetDelay(float seconds);
    // Pushes the screen on top; when already in the stack the running transition goes on with
    // the new targets (it fades in again when it was already fading out).
    void PushOnTop();

    void Step();
    void DoTransitionPhasePop();
    void DoTransitionPhaseBeforeLoad();
    void DoTransitionPhasePush();

    // 0 idle, 1 loading, 2 loaded: the loader stores 2 with release, the main thread reads with
    // acquire.
    std::atomic<int32_t> loading_state{0};
    nArray<Screen*> screens_to_load;
    int32_t transition_type = 0;
    int32_t phase = 0;
    nArray<Target> targets;
    nString target_event;
    float delay = 0;
    // The targets changed after the old screens were popped: the transition starts over from
    // its pop once no loader runs, so only screens it loaded are pushed.
    bool targets_changed = false;

private:
    void MarkTargetsChanged();
    void StartLoading();
    bool AnyScreenBelowLeaving() const;
};

// The loader: ApplyCacheModeOnEnter for each screen to load, then the loading state 2.
void TimelineTransition_LoadingThread(void* transition);
