/*
 * Runs a screen change as a small state machine that OnUpdate drives through Step, with `phase` as
 * the position. Phase 0 waits for the fade-in, 1 pops old screens, 2 waits until they are gone and
 * may show news, 3 sends the event and starts loading, 4 waits for the load and the delay and then
 * pushes, 5 closes the run and 6 pops the transition itself. The loader works on its own list,
 * `screens_to_load`, and reports back through `loading_state`. Callers fill the targets first and
 * call PushOnTop last.
 */
#include "framework/TimelineTransition.h"

#include <math.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/NewsFetcher.h"
#include "framework/Timeline.h"
#include "graphics/GraphicsService.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

const size_t kMaxElement = 1022;
const size_t kMaxElements = 256;
// The longest fade or delay an event may ask for: beyond it a transition would look endless.
const float kMaxSeconds = 60;

TimelineTransition* g_instance = nullptr;
// Loader threads not finished: raised before one starts, lowered as its very last action.
std::atomic<int> g_loaders_running{0};

int64_t NowMs() { return (int64_t)VQ_GetTime(); }

bool NewsHasPending() { return NewsFetcher::Get().HasPendingNews(); }

void LoaderThreadMain(void* transition) {
    TimelineTransition_LoadingThread(transition);
    // Nothing may follow this line: once the count is 0, WaitForLoader returns and the transition
    // may be deleted.
    g_loaders_running.fetch_sub(1, std::memory_order_acq_rel);
}

// Only the upper bound is checked, so 90 becomes 60 while negative values and NaN pass through
// unchanged.
float LimitSeconds(float seconds, const char* what) {
    if (seconds > kMaxSeconds) {
        VQ_Log(1, "Timeline transition %s of %g s is cut to %g s.", what, (double)seconds, (double)kMaxSeconds);
        return kMaxSeconds;
    }
    return seconds;
}

}  // namespace

TimelineTransition::TimelineTransition() { SetName("TimelineTransition"); }

TimelineTransition* TimelineTransition::Get() {
    // Loading empties the targets: it must come before anyone fills them.
    if (g_instance && !g_instance->preloaded && !g_instance->preloading && ScreenManager::IsRunning())
        Screen::Preload(g_instance);
    return g_instance;
}

TimelineTransition* TimelineTransition::Install() {
    if (!g_instance) g_instance = new TimelineTransition();
    return g_instance;
}

void TimelineTransition::ResetForTests() {
    WaitForLoader(100);
    delete g_instance;
    g_instance = nullptr;
}

// "A,,B," gives "A", "" and "B", a lone "," gives one empty element, and null or empty text gives
// none. The empty elements let the caller report a bad name instead of losing it silently.
std::vector<std::string> TimelineTransition::SplitScreenList(const char* list, const char* owner) {
    std::vector<std::string> out;
    if (!list || !*list) return out;
    const char* start = list;
    for (;;) {
        const char* comma = strchr(start, ',');
        size_t length = comma ? (size_t)(comma - start) : strlen(start);
        // Tested before the element limit, so a list of exactly 256 names with a trailing comma
        // ends here without a report.
        if (!comma && length == 0) break;
        if (out.size() == kMaxElements) {
            VQ_Log(1, "'%s' lists more than %d screens; the rest are ignored.", owner ? owner : "", (int)kMaxElements);
            break;
        }
        out.emplace_back(length > kMaxElement ? std::string() : std::string(start, length));
        if (!comma) break;
        start = comma + 1;
    }
    return out;
}

bool TimelineTransition::OnLoad() {
    LoadUI("ui/fw/timeline-transition.lua");
    target_event.Set("");
    targets.Clear();
    loading_state.store(0, std::memory_order_relaxed);
    return true;
}

// Type 0 covers the whole UI area with black whose opacity is the fade progress `trans`. Colour
// and alpha go back to opaque white at the end, because they are graphics state that later drawing
// would otherwise inherit.
void TimelineTransition::OnDraw(float) {
    if (transition_type != 0) return;
    const ScreenManagerData& m = ScreenManager::Data();
    float zero = 0, one = 1, alpha = trans;
    float x = m.ui_offset[0], y = m.ui_offset[1], w = (float)m.ui_width, h = (float)m.ui_height;
    VQ_Graphics_SetColor(&zero, &zero, &zero);
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
}

void TimelineTransition::MarkTargetsChanged() {
    // Before phase 2 nothing has used the targets yet, so a change needs no restart. The stack
    // test matters because `phase` stays 6 after the screen is popped; without it, filling targets
    // for the next run would raise the flag and make that run pop twice.
    if (phase >= 2 && ScreenManager::IsScreenPtrInStack(this)) targets_changed = true;
}

void TimelineTransition::SetTargetEvent(const char* id) {
    target_event.Set(id ? id : "");
    MarkTargetsChanged();
}

void TimelineTransition::ClearTargets() {
    targets.Clear();
    MarkTargetsChanged();
}

void TimelineTransition::AddTargetScreen(Screen* screen, bool replace) {
    if (!screen) {
        VQ_Popup(1, "TimelineTransition::AddTargetScreen has null screen parameter!");
        return;
    }
    targets.Add(Target{screen, (uint8_t)(replace ? 1 : 0)});
    MarkTargetsChanged();
}

void TimelineTransition::SetTransitionType(int32_t type) {
    VQ_Log(0, "SetTransitionType %d (%s)", type, type == 0 ? "FADE_BLACK" : "DYNAMIC");
    transition_type = type;
    UIComp* fader = GetComp("fader");
    if (fader && type == 0) fader->color[3] = 1.0f;
    if (fader && type == 1) fader->color[3] = 0.0f;
}

void TimelineTransition::SetFadeDurations(float seconds) {
    // A speed is the inverse of a duration, so half a second gives the 2.0 that SwitchScreen sets
    // directly.
    float speed = Screen::SpeedFromDuration(LimitSeconds(seconds, "duration"));
    enter_speed = speed;
    leave_speed = speed;
}

// The finite test comes first because a NaN delay would pass LimitSeconds, and `delay <= 0` in
// phase 4 would then never become true. An infinite delay counts as none.
void TimelineTransition::SetDelay(float seconds) { delay = isfinite(seconds) ? LimitSeconds(seconds, "delay") : 0; }

// Outside phase 6 a transition already in the stack needs nothing here: either its pop is still to
// come and will read the new targets, or MarkTargetsChanged has asked for a restart. In phase 6
// the run begins again at phase 0, which reads the targets anyway, so the restart flag is dropped.
void TimelineTransition::PushOnTop() {
    if (!ScreenManager::IsScreenPtrInStack(this)) {
        ScreenManager::PushScreen(this, 0);
        return;
    }
    // Already fading out: fade in again and run the new targets from the start.
    if (phase == 6 && in_stack) {
        leaving = false;
        phase = 0;
        targets_changed = false;
    }
}

void TimelineTransition::SwitchScreen(const char* list) {
    TimelineTransition* t = Get();
    if (!t || !ScreenManager::IsRunning()) {
        VQ_Log(1, "TimelineTransition::SwitchScreen: no transition screen runs yet.");
        return;
    }
    t->SetTargetEvent("");
    t->ClearTargets();
    // An empty name becomes a null screen, which AddTargetScreen reports and skips; the other
    // screens in the list are still switched to.
    for (const std::string& name : SplitScreenList(list, "SwitchScreen"))
        t->AddTargetScreen(name.empty() ? nullptr : Screen::FindScreen(name.c_str()), false);
    t->SetTransitionType(0);
    t->enter_speed = 2.0f;
    t->leave_speed = 2.0f;
    t->delay = 0;
    t->PushOnTop();
}

bool TimelineTransition::SwitchScreenHook(const char* list) {
    if (!Get()) return false;
    SwitchScreen(list);
    return true;
}

// In the frame in which the fade-in completes, Step runs twice: once to pop the old screens and
// once more for phase 2. From phase 6 on, the pop is requested at each update until the screen is
// gone or PushOnTop sets the phase back to 0.
void TimelineTransition::OnUpdate(float seconds) {
    if (trans >= 1 && !leaving && phase == 0) {
        phase = 1;
        Step();
    }
    if (phase != 0) {
        // The delay runs from the end of the fade-in, alongside popping and loading, and is not
        // added to them: with a delay of 1 s and a load of 3 s, the delay costs no extra time.
        delay -= seconds;
        Step();
    }
    if (phase == 6) ScreenManager::PopScreen(this, true);
}

// The stack is searched from the bottom up to this screen; screens above the transition do not
// hold it back.
bool TimelineTransition::AnyScreenBelowLeaving() const {
    const ScreenManagerData& m = ScreenManager::Data();
    for (int i = 0; i < m.stack.Count() && m.stack[i] != this; ++i) {
        if (m.stack[i]->leaving) return true;
    }
    return false;
}

void TimelineTransition::Step() {
    // A popped screen can stay in the stack while it is leaving. Neither the news, the loading nor
    // a restart goes ahead until the last one below has gone.
    if (phase == 2 && AnyScreenBelowLeaving()) return;
    if (FeatureManager::ProductFeatureExists("NEWS")) {
        const char* top = ScreenManager::PeekScreenName(0);
        if (top && strcmp(top, "OstrelNews") == 0) return;
    }
    // A change made while the loader runs (state 1) keeps its flag until the state is 2, because
    // StartLoading would clear the list the loader is reading. The finished load is then
    // discarded, its loading count is given back, and the switch below pops again with the new
    // targets in this same call.
    if (targets_changed && phase >= 2 && phase <= 5 && loading_state.load(std::memory_order_acquire) != 1) {
        VQ_Log(0, "TimelineTransition: targets changed; taking the stack from the top again.");
        targets_changed = false;
        if (loading_state.load(std::memory_order_acquire) == 2) FrameworkScreens::ChangeLoadingCounter(-1);
        loading_state.store(0, std::memory_order_relaxed);
        phase = 1;
    }
    switch (phase) {
        case 1:
            DoTransitionPhasePop();
            break;
        case 2:
            DoTransitionPhaseBeforeLoad();
            break;
        case 3:
            if (!target_event.IsEmpty()) Timeline::SendEventParametersToKeyScreen(target_event.Get());
            // The event parameters above are sent again at each Step that has to wait here.
            if (loading_state.load(std::memory_order_acquire) != 0) break;
            phase = 4;
            StartLoading();
            break;
        case 4:
            // Both conditions must hold, in whichever order they come true. The count lowered
            // below matches the one raised in StartLoading; a restart lowers it instead when it
            // discards a load, so each load is balanced once.
            if (loading_state.load(std::memory_order_acquire) == 2 && delay <= 0) {
                int64_t start = NowMs();
                DoTransitionPhasePush();
                VQ_Log(0, "Pushing screens from main thread took %d msecs.", (int)(NowMs() - start));
                loading_state.store(0, std::memory_order_relaxed);
                FrameworkScreens::ChangeLoadingCounter(-1);
            }
            break;
        // Closing the run takes a Step of its own, so a target change that arrives just after the
        // push can still cause a restart; from phase 6 on it no longer can.
        case 5:
            phase = 6;
            Timeline::ClearSkipSave();
            break;
        default:
            break;
    }
}

// Takes out each screen below the transition except targets without `replace`. With A and B below
// and the targets B (replace 0) and C, A is popped and B stays; with replace 1, B goes too and
// DoTransitionPhasePush puts it back.
void TimelineTransition::DoTransitionPhasePop() {
    VQ_Log(0, "DoTransitionPhasePop.");
    // A type no transition knows (from a script) pops nothing.
    if (transition_type == 0 || transition_type == 1) {
        nArray<Screen*> below;
        const ScreenManagerData& m = ScreenManager::Data();
        // The screens are copied first because PopScreen may change the stack while it is being
        // walked.
        for (int i = 0; i < m.stack.Count() && m.stack[i] != this; ++i) below.Add(m.stack[i]);
        for (int i = 0; i < below.Count(); ++i) {
            Screen* s = below[i];
            bool keep = false;
            for (int t = 0; t < targets.Count() && !keep; ++t) keep = targets[t].screen == s && !targets[t].replace;
            if (keep || !s->in_stack) continue;
            VQ_Log(0, "DoTransitionPhasePop: removing '%s'", s->GetName());
            ScreenManager::PopScreen(s, transition_type == 1);
        }
    }
    phase = 2;
}

void TimelineTransition::DoTransitionPhaseBeforeLoad() {
    // Set before the news is shown, so that the news is asked for once per pass; Step resumes at
    // phase 3 when the news screen is no longer on top.
    phase = 3;
    if (!target_event.IsEmpty() && NewsHasPending()) {
        Timeline::SaveAtNextEvent();
        // The news screen goes on top; the transition holds while it is there.
        nString event = nString::Concat("Before_", target_event);
        NewsFetcher::Get().ShowNews(event.Get());
    }
}

void TimelineTransition::StartLoading() {
    // The loader gets its own copy of the list, so the main thread may change `targets` while it
    // runs.
    screens_to_load.Clear();
    for (int i = 0; i < targets.Count(); ++i) {
        if (targets[i].screen) screens_to_load.Add(targets[i].screen);
    }
    // Must be stored before the thread starts: a later store could overwrite the loader's 2, and
    // phase 4 would wait for ever.
    loading_state.store(1, std::memory_order_relaxed);
    // The loading indicator's count is the main thread's (a plain counter): raised here, lowered
    // when the loaded state is seen.
    FrameworkScreens::ChangeLoadingCounter(1);
    if (FeatureManager::ProductFeatureExists("NO_MULTITHREADED_LOADING")) {
        TimelineTransition_LoadingThread(this);
        FrameworkScreens::RequestZeroTimeStep();
        return;
    }
    g_loaders_running.fetch_add(1, std::memory_order_acq_rel);
    if (!VQ_Threading_CreateThread("TimelineLoader", LoaderThreadMain, this, 0)) {
        // No thread: load here rather than wait for ever.
        g_loaders_running.fetch_sub(1, std::memory_order_acq_rel);
        TimelineTransition_LoadingThread(this);
    }
}

// Works from the last target to the first, placing each directly beneath the one handled before,
// so the list reads from bottom to top. With only the transition in the stack and targets A and B,
// B is pushed at depth 1 - 0 = 1 and A at 2 - 0 = 2, giving A, B, transition.
void TimelineTransition::DoTransitionPhasePush() {
    VQ_Log(0, "DoTransitionPhasePush.");
    Screen* above = this;
    for (int i = targets.Count() - 1; i >= 0; --i) {
        Screen* s = targets[i].screen;
        if (!s) continue;
        if (ScreenManager::IsScreenPtrInStack(s) && s->in_stack) {
            VQ_Log(0, "DoTransitionPhasePush: screen '%s' is already in stack no need to do anything", s->GetName());
            // A screen that is already there is not moved, but it becomes the anchor for the
            // targets listed before it.
            above = s;
            continue;
        }
        VQ_Log(0, "DoTransitionPhasePush: pushing '%s'", s->GetName());
        int index = ScreenManager::GetScreenStackIndex(above);
        int depth = ScreenManager::Data().stack.Count() - index;
        ScreenManager::PushScreen(s, depth);
        above = s;
    }
    phase = 5;
}

// Runs on the loader thread, or directly on the main thread when threads are switched off or
// cannot be created. A screen without a UI set has nothing to prepare and is passed over.
void TimelineTransition_LoadingThread(void* argument) {
    TimelineTransition* t = (TimelineTransition*)argument;
    int64_t start = NowMs();
    t->loading_state.store(1, std::memory_order_relaxed);
    for (int i = 0; i < t->screens_to_load.Count(); ++i) {
        Screen* s = t->screens_to_load[i];
        if (!s) {
            VQ_Popup(1, "Null screen in TimelineTransition_LoadingThread list index #%d.", i);
            continue;
        }
        if (s->ui_set) s->ui_set->ApplyCacheModeOnEnter();
    }
    VQ_Log(0, "Loading thread spent %d msecs loading screens.", (int)(NowMs() - start));
    // Has to stay last: the release makes all loading work visible to the main thread's acquire,
    // which may then push the screens or rebuild the list.
    t->loading_state.store(2, std::memory_order_release);
}

bool TimelineTransition::IsLoaderRunning() { return g_loaders_running.load(std::memory_order_acquire) > 0; }

// Sleeps only while a loader runs, so 100 checks wait at most about 10 s and 0 checks merely ask.
// The second test catches a loader that ends during the last sleep.
bool TimelineTransition::WaitForLoader(int checks) {
    for (int i = 0; i < checks && IsLoaderRunning(); ++i) VQ_Threading_Sleep(100);
    if (!IsLoaderRunning()) return true;
    VQ_Log(2, "TimelineLoader still running at shutdown; screen teardown skipped.");
    return false;
}
