/*
 * Drives the host platform layer through its C functions and checks what comes back: drawable
 * sizes, the order of delegate calls, redraw requests and the ways a quit can arrive. The window
 * tests queue simulated events, pump them into a recorder and compare its list of strings with the
 * expected one. The quit signal is state of the whole process, so tests that raise one here clear
 * it and put the default handlers back. Tests of a hung shutdown run their bodies in child
 * processes, because those bodies end the process.
 */
#include "platform/HostPlatform.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

class HostVideo : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
        ASSERT_TRUE(HP_InitVideo()) << HP_GetLastError();
    }
    // Googletest runs TearDown even after SetUp skipped or failed, so without a display
    // HP_ShutdownVideo is called with no HP_InitVideo before it.
    void TearDown() override { HP_ShutdownVideo(); }
};

// Turns delegate calls into strings in arrival order. The delegate's user pointer holds this
// object's own address, so a copied or moved Recorder would still write into the first one. The
// empty initializer leaves close_requested null; a close then arrives as "quit" unless a test sets
// that callback.
struct Recorder {
    std::vector<std::string> calls;
    hp_app_delegate_t delegate = {};
    Recorder() {
        delegate.user = this;
        delegate.focus_lost = [](void* u) { static_cast<Recorder*>(u)->calls.push_back("focus_lost"); };
        delegate.focus_gained = [](void* u) { static_cast<Recorder*>(u)->calls.push_back("focus_gained"); };
        delegate.entered_background = [](void* u) { static_cast<Recorder*>(u)->calls.push_back("background"); };
        delegate.entered_foreground = [](void* u) { static_cast<Recorder*>(u)->calls.push_back("foreground"); };
        delegate.low_memory = [](void* u) { static_cast<Recorder*>(u)->calls.push_back("low_memory"); };
        delegate.quit_requested = [](void* u) { static_cast<Recorder*>(u)->calls.push_back("quit"); };
        delegate.drawable_resized = [](void* u, int w, int h) {
            static_cast<Recorder*>(u)->calls.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
        };
    }
};

TEST_F(HostVideo, WindowHasRequestedDrawableSize) {
    hp_window_desc_t desc = {"test", 320, 200, 1, 0};
    hp_window_t* window = HP_CreateWindow(&desc);
    ASSERT_NE(window, nullptr) << HP_GetLastError();
    int w = 0, h = 0;
    HP_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);

    hp_device_info_t info;
    // With a window given, the display size is the window's drawable, 320x200 here, while the
    // desktop size is reported separately and only has to be positive.
    HP_GetDeviceInfo(&info, window, nullptr);
    EXPECT_EQ(info.display_width, 320);
    EXPECT_EQ(info.display_height, 200);
    EXPECT_GT(info.desktop_width, 0);

    if (HP_WindowHasVulkan(window)) {
        unsigned count = 0;
        // Two calls: the first, with a null array, only gives the count, and the second fills an
        // array of that size. The names are then compared as strings, since equal text may sit at
        // different addresses.
        ASSERT_TRUE(HP_GetVulkanInstanceExtensions(window, &count, nullptr));
        std::vector<const char*> names(count);
        ASSERT_TRUE(HP_GetVulkanInstanceExtensions(window, &count, names.data()));
        bool surface = false;
        for (const char* name : names) surface |= std::string(name) == "VK_KHR_surface";
        EXPECT_TRUE(surface);
    }
    HP_DestroyWindow(window);
}

TEST_F(HostVideo, WindowEventsBecomeLifecycleCallsInOrder) {
    HP_PumpEvents(nullptr);  // whatever the server sent at start
    Recorder recorder;
    // The simulated events only queue up; nothing is recorded until the single pump below, which
    // must deliver all six in the order they were queued.
    HP_SimulateWindowEvent(HP_SIMULATE_FOCUS_LOST, 0, 0);
    HP_SimulateWindowEvent(HP_SIMULATE_MINIMIZED, 0, 0);
    HP_SimulateWindowEvent(HP_SIMULATE_RESTORED, 0, 0);
    HP_SimulateWindowEvent(HP_SIMULATE_FOCUS_GAINED, 0, 0);
    HP_SimulateWindowEvent(HP_SIMULATE_LOW_MEMORY, 0, 0);
    HP_SimulateWindowEvent(HP_SIMULATE_RESIZED, 640, 480);
    HP_PumpEvents(&recorder.delegate);
    std::vector<std::string> expected = {"focus_lost",   "background", "foreground",
                                         "focus_gained", "low_memory", "resized 640x480"};
    EXPECT_EQ(recorder.calls, expected);
}

// The window system may drop what the window shows: the renderer is asked once for a presented frame.
TEST_F(HostVideo, ExposeShowAndResizeAskOnceForARedrawFocusDoesNot) {
    hp_window_desc_t desc = {"test", 160, 100, 1, 0};
    hp_window_t* window = HP_CreateWindow(&desc);
    ASSERT_NE(window, nullptr) << HP_GetLastError();
    HP_PumpEvents(nullptr);  // whatever the server sent at start
    // Takes whatever request creating the window left behind, so its result does not matter. The
    // check after it shows that taking a request also clears it, which gives the first row a clean
    // start.
    HP_TakeRedrawRequest(window);
    EXPECT_FALSE(HP_TakeRedrawRequest(window));
    const struct {
        int kind;
        bool redraw;
    } rows[] = {{HP_SIMULATE_EXPOSED, true},
                {HP_SIMULATE_RESTORED, true},
                {HP_SIMULATE_RESIZED, true},
                {HP_SIMULATE_FOCUS_LOST, false},
                {HP_SIMULATE_FOCUS_GAINED, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_TRUE(HP_SimulateWindowEvent(row.kind, 160, 100));
        EXPECT_FALSE(HP_TakeRedrawRequest(window)) << "before the events are pumped";
        // The request arises while pumping, even with a null delegate. The second take in each row
        // must find nothing, so no request leaks into the next row.
        HP_PumpEvents(nullptr);
        EXPECT_EQ(HP_TakeRedrawRequest(window) != 0, row.redraw);
        EXPECT_FALSE(HP_TakeRedrawRequest(window)) << "asked twice";
    }
    EXPECT_FALSE(HP_TakeRedrawRequest(nullptr));
    HP_DestroyWindow(window);
}

TEST_F(HostVideo, CloseButtonAndQuitEventRequestShutdownOncePerPump) {
    HP_PumpEvents(nullptr);
    Recorder recorder;
    // Both events wait in the queue for the same pump, which must fold them into one "quit".
    ASSERT_TRUE(HP_SimulateWindowEvent(HP_SIMULATE_CLOSE, 0, 0));
    ASSERT_TRUE(HP_SimulateWindowEvent(HP_SIMULATE_QUIT, 0, 0));
    HP_PumpEvents(&recorder.delegate);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit"});
}

// A program that answers the close request itself keeps running; a signal still quits.
TEST_F(HostVideo, AClosingProgramMayAnswerTheCloseItself) {
    HP_PumpEvents(nullptr);
    Recorder recorder;
    // The callback is a plain function pointer, so its lambda cannot capture a local; the counter
    // is static and is set to zero here for repeated runs.
    static int asked;
    asked = 0;
    recorder.delegate.close_requested = [](void*) { return ++asked, 1; };
    ASSERT_TRUE(HP_SimulateWindowEvent(HP_SIMULATE_CLOSE, 0, 0));
    HP_PumpEvents(&recorder.delegate);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(recorder.calls.empty());
    // The quit event asks as well: asked goes from 1 to 2, and the answer 0 lets the quit through.
    // The signal further down must leave it at 2, although its callback would answer 1.
    recorder.delegate.close_requested = [](void*) { return ++asked, 0; };
    ASSERT_TRUE(HP_SimulateWindowEvent(HP_SIMULATE_QUIT, 0, 0));
    HP_PumpEvents(&recorder.delegate);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit"});
    HP_InstallQuitSignalHandlers();
    raise(SIGTERM);
    recorder.calls.clear();
    recorder.delegate.close_requested = [](void*) { return ++asked, 1; };
    HP_PumpEvents(&recorder.delegate);
    EXPECT_EQ(asked, 2);  // signals never ask
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit"});
    HP_ClearQuitSignal();
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

// The look a long-running script takes in the middle of a frame: it sees each kind of quit and
// leaves the events for the pump, which still reports the quit once.
TEST_F(HostVideo, PeekSeesAQuitWithoutTakingItsEvent) {
    HP_PumpEvents(nullptr);
    EXPECT_EQ(HP_PeekQuitRequest(), 0);
    ASSERT_TRUE(HP_SimulateWindowEvent(HP_SIMULATE_FOCUS_LOST, 0, 0));
    EXPECT_EQ(HP_PeekQuitRequest(), 0);
    for (int kind : {HP_SIMULATE_CLOSE, HP_SIMULATE_QUIT}) {
        ASSERT_TRUE(HP_SimulateWindowEvent(kind, 0, 0));
        EXPECT_EQ(HP_PeekQuitRequest(), 1) << kind;
        EXPECT_EQ(HP_PeekQuitRequest(), 1) << kind;
        Recorder recorder;
        HP_PumpEvents(&recorder.delegate);
        // Only the last call is compared: the focus event queued before the loop is still there in
        // the first round, so that list is "focus_lost", "quit".
        EXPECT_EQ(recorder.calls.back(), "quit") << kind;
        EXPECT_EQ(HP_PeekQuitRequest(), 0) << kind;
    }
    HP_InstallQuitSignalHandlers();
    raise(SIGTERM);
    EXPECT_EQ(HP_PeekQuitRequest(), 1);
    HP_ClearQuitSignal();
    EXPECT_EQ(HP_PeekQuitRequest(), 0);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

TEST_F(HostVideo, TermAndIntSignalsRequestShutdown) {
    HP_InstallQuitSignalHandlers();
    for (int signal_number : {SIGTERM, SIGINT}) {
        HP_ClearQuitSignal();
        HP_PumpEvents(nullptr);
        Recorder recorder;
        raise(signal_number);
        EXPECT_EQ(HP_QuitSignalReceived(), signal_number);
        HP_PumpEvents(&recorder.delegate);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit"});
    }
    HP_ClearQuitSignal();
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

// A shutdown that hangs after the quit signal ends by itself once its grace is over, and a second
// signal ends it at once: either way with status 1 and the main thread's stack, wherever the
// signal landed.
TEST(QuitSignals, AHungShutdownEndsAfterItsGraceOrASecondSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One signal, then a main thread that never finishes. The one-second grace has to end the
    // process with status 1.
    EXPECT_EXIT(
        {
            HP_SetQuitGraceSeconds(1);
            HP_InstallQuitSignalHandlers();
            raise(SIGTERM);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(1), "did not finish in time(.|\n)*the main thread");
    // The two signals differ on purpose: any second quit signal counts, not just a repeat of the
    // first.
    EXPECT_EXIT(
        {
            HP_SetQuitGraceSeconds(0);
            HP_InstallQuitSignalHandlers();
            raise(SIGINT);
            raise(SIGTERM);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(1), "second quit signal(.|\n)*the main thread");
    // The signal taken by another thread: the main thread's stack is still printed.
    EXPECT_EXIT(
        {
            HP_SetQuitGraceSeconds(1);
            HP_InstallQuitSignalHandlers();
            pthread_t other;
            pthread_create(
                &other, nullptr,
                [](void*) -> void* {
                    // kill addresses the whole process, and the kernel picks a thread that does
                    // not block the signal. The main thread blocks SIGTERM only after creating
                    // this one, because a new thread inherits its creator's mask.
                    kill(getpid(), SIGTERM);
                    for (;;) pause();
                },
                nullptr);
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(1), "did not finish in time(.|\n)*the main thread");
}

// A cleared request leaves no alarm behind: the process goes on past the grace.
TEST(QuitSignals, AClearedRequestLeavesNoAlarm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sleep of 2 seconds outlasts the grace of 1. Status 7 can only come from the last line,
    // as an expired grace exits with 1.
    EXPECT_EXIT(
        {
            HP_SetQuitGraceSeconds(1);
            HP_InstallQuitSignalHandlers();
            raise(SIGTERM);
            HP_ClearQuitSignal();
            sleep(2);
            _exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
