// The display-link stand-in: ticks at a preferred rate, paced by the host's own clock because a
// virtual X server does not pace presentation.
#include "platform/HostPlatform.h"

#include <errno.h>
#include <time.h>

int64_t HP_MonotonicNanoseconds(void*) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void HP_SleepUntilNanoseconds(int64_t deadline_ns, void*) {
    struct timespec ts;
    ts.tv_sec = (time_t)(deadline_ns / 1000000000LL);
    ts.tv_nsec = (long)(deadline_ns % 1000000000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

static void apply_rate(hp_frame_timer_t* timer) {
    int rate = timer->preferred_rate > 0 ? timer->preferred_rate : timer->fallback_rate;
    if (rate <= 0) rate = 60;
    timer->period_ns = 1000000000LL / rate;
}

void HP_FrameTimer_Init(hp_frame_timer_t* timer, hp_clock_fn now, hp_sleep_until_fn sleep_until, void* user) {
    *timer = hp_frame_timer_t();
    timer->now = now ? now : HP_MonotonicNanoseconds;
    timer->sleep_until = sleep_until ? sleep_until : HP_SleepUntilNanoseconds;
    timer->user = user;
    timer->fallback_rate = 60;
    timer->preferred_rate = 60;
    apply_rate(timer);
}

void HP_FrameTimer_SetPreferredRate(hp_frame_timer_t* timer, int rate) {
    timer->preferred_rate = rate > 0 ? rate : 0;
    apply_rate(timer);
    // The next tick keeps its series; a changed period applies from the tick after it.
}

int HP_PresentIntervalToRate(int interval) { return interval > 0 ? 60 / interval : 0; }

int64_t HP_FrameTimer_WaitForTick(hp_frame_timer_t* timer) {
    int64_t now = timer->now(timer->user);
    if (!timer->started) {
        // The first tick fires at once, like a display link's first callback.
        timer->started = 1;
        timer->next_tick_ns = now + timer->period_ns;
        timer->ticks++;
        return now;
    }
    int64_t deadline = timer->next_tick_ns;
    if (now < deadline) {
        timer->sleep_until(deadline, timer->user);
        now = timer->now(timer->user);
        timer->next_tick_ns = deadline + timer->period_ns;
    } else if (now - deadline > timer->period_ns) {
        // Far behind (a long frame or a stop in a debugger): start a new series rather than
        // firing the missed ticks back to back.
        timer->late_ticks++;
        timer->next_tick_ns = now + timer->period_ns;
    } else {
        timer->next_tick_ns = deadline + timer->period_ns;
    }
    timer->ticks++;
    return now;
}
