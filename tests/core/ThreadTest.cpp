#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "LaunchFailure.h"
#include "../support/ThreadActivity.h"
#include "core/CoreServices.h"

namespace {
void WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 5000 && !flag; ++i) VQ_Threading_Sleep(1);
    ASSERT_TRUE(flag.load());
}

struct IdProbe {
    std::atomic<bool> done{false};
    uint32_t id = 0;
    std::string name;
};

void RecordId(void* p) {
    IdProbe* probe = static_cast<IdProbe*>(p);
    probe->id = VQ_Threading_GetCurrentThreadId();
    probe->name = VQI_GetCurrentThreadName();
    probe->done = true;
}
}  // namespace

TEST(Threads, IdsStartAtTwoAndMainIsOne) {
    VQI_InitMainThread();
    VQI_RestartThreading();  // an earlier test may have shut the pool down
    EXPECT_EQ(VQ_Threading_GetCurrentThreadId(), 1u);
    EXPECT_STREQ(VQI_GetCurrentThreadName(), "MAIN");
    EXPECT_EQ(VQ_Threading_IsMainThread(), 1);
    IdProbe a, b;
    EXPECT_EQ(VQ_Threading_CreateThread("First", RecordId, &a, 0), 2u);
    WaitFor(a.done);
    EXPECT_EQ(VQ_Threading_CreateThread("Second", RecordId, &b, 0), 3u);
    WaitFor(b.done);
    EXPECT_EQ(a.id, 2u);
    EXPECT_EQ(a.name, "First");
    EXPECT_EQ(b.id, 3u);
    // A thread the engine did not create gets the next free id when it asks, and no name.
    uint32_t platformId = 0;
    std::string platformName;
    std::thread([&] {
        platformId = VQ_Threading_GetCurrentThreadId();
        platformName = VQI_GetCurrentThreadName();
    }).join();
    EXPECT_EQ(platformId, 4u);
    EXPECT_EQ(platformName, "UNKNOWN");
}

TEST(Threads, RefusedCreationReturnsZero) {
    std::string path = StartEngineLog("refused");
    EXPECT_EQ(VQ_Threading_CreateThread("Flags", RecordId, nullptr, 1), 0u);
    EXPECT_EQ(VQ_Threading_CreateThread("NoFunction", nullptr, nullptr, 0), 0u);
    std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("'flags' must be set to zero - reserved for future use."), std::string::npos);
    EXPECT_NE(text.find("Error launching thread 'NoFunction'."), std::string::npos);
    EXPECT_EQ(VQI_GetRunningThreadCount(), 0);
    VQI_GetConsole()->Stop();
}

TEST(Threads, NamedMutexesAreSharedUnnamedAreNot) {
    VQI_CreateEngineMutexes();
    VQMutex* a = VQ_Threading_CreateMutex("DATAMAN");
    VQMutex* b = VQ_Threading_CreateMutex("DATAMAN");
    VQMutex* c = VQ_Threading_CreateMutex("");
    VQMutex* d = VQ_Threading_CreateMutex(nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(c, d);
    VQ_Threading_LockMutex(a);
    VQ_Threading_LockMutex(a);  // recursive
    EXPECT_EQ(a->locked.load(), 1);
    std::atomic<int> otherGot{-1};
    std::thread([&] { otherGot = VQ_Threading_TryLockMutex(a); }).join();
    EXPECT_EQ(otherGot.load(), 0);
    VQ_Threading_UnlockMutex(a);
    VQ_Threading_UnlockMutex(a);
    std::thread([&] {
        otherGot = VQ_Threading_TryLockMutex(a);
        if (otherGot) VQ_Threading_UnlockMutex(a);
    }).join();
    EXPECT_EQ(otherGot.load(), 1);
    VQ_Threading_DestroyMutex(a);
    VQMutex* fresh = VQ_Threading_CreateMutex("DATAMAN");
    VQ_Threading_DestroyMutex(fresh);
    VQ_Threading_DestroyMutex(c);
    VQ_Threading_DestroyMutex(d);
    VQ_Threading_LockMutex(nullptr);
    EXPECT_EQ(VQ_Threading_TryLockMutex(nullptr), 0);
}

TEST(Threads, EngineAccessOnlyForTheThreadAtTheLock) {
    VQI_InitMainThread();
    EXPECT_EQ(VQ_Threading_HasEngineAccess(), 1);
    VQI_LockEngineLock();  // the frame holds the lock
    std::atomic<bool> waiting{false}, got{false}, release{false};
    std::atomic<int> holderAccess{-1};
    std::thread holder([&] {
        waiting = true;
        VQ_Threading_AcquireEngineLock();
        got = true;
        holderAccess = VQ_Threading_HasEngineAccess();
        while (!release) VQ_Threading_Sleep(1);
        VQ_Threading_ReleaseEngineLock();
        holderAccess = VQ_Threading_HasEngineAccess();
    });
    WaitFor(waiting);
    while (VQI_GetEngineLockWaiters() == 0) VQ_Threading_Yield();
    // A bystander thread has no access just because someone else waits for the lock.
    int bystander = -1;
    std::thread([&] { bystander = VQ_Threading_HasEngineAccess(); }).join();
    EXPECT_EQ(bystander, 0);
    EXPECT_FALSE(got.load());
    VQI_UnlockEngineLock();
    WaitFor(got);
    EXPECT_EQ(holderAccess.load(), 1);
    release = true;
    holder.join();
    EXPECT_EQ(holderAccess.load(), 0);
    EXPECT_EQ(VQI_GetEngineLockWaiters(), 0);
}

TEST(Threads, AMainThreadSleepInTheFrameLetsAWaitingThreadHaveTheLock) {
    VQI_InitMainThread();
    VQI_LockEngineLock();  // the frame holds the lock, twice over (Init runs inside it)
    VQI_LockEngineLock();
    std::atomic<bool> waiting{false}, got{false};
    std::thread loader([&] {
        waiting = true;
        VQ_Threading_AcquireEngineLock();
        got = true;
        VQ_Threading_ReleaseEngineLock();
    });
    WaitFor(waiting);
    while (VQI_GetEngineLockWaiters() == 0) VQ_Threading_Yield();
    // A plain sleep keeps the lock: the waiting thread stays out.
    VQ_Threading_Sleep(20);
    EXPECT_FALSE(got.load());
    for (int i = 0; i < 200 && !got; ++i) VQI_SleepReleasingEngineLock(5);
    EXPECT_TRUE(got.load());
    loader.join();
    // The frame holds the lock again at its old depth: another thread gets it only after both
    // of the frame's releases.
    std::atomic<bool> waiting2{false}, got2{false};
    std::thread later([&] {
        waiting2 = true;
        VQ_Threading_AcquireEngineLock();
        got2 = true;
        VQ_Threading_ReleaseEngineLock();
    });
    WaitFor(waiting2);
    VQ_Threading_Sleep(20);
    VQI_UnlockEngineLock();
    VQ_Threading_Sleep(20);
    EXPECT_FALSE(got2.load());
    VQI_UnlockEngineLock();
    WaitFor(got2);
    later.join();
}

TEST(Threads, WorkerCountFollowsHardwareThreads) {
    struct Case {
        int hardware, workers;
    } cases[] = {{1, 1}, {4, 1}, {5, 1}, {6, 2}, {8, 4}, {16, 12}, {32, 12}};
    for (const Case& c : cases) EXPECT_EQ(VQI_ComputeWorkerCount(c.hardware), c.workers) << c.hardware;
}

TEST(Threads, PoolRunsJobsRestartsIdleWorkersAndRefusesAfterShutdown) {
    VQI_InitMainThread();
    VQI_RestartThreading();  // an earlier test may have shut the pool down
    VQI_SetWorkerIdleTimeout(50);
    std::atomic<int> ran{0};
    auto job = [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); };
    for (int i = 0; i < 100; ++i) ASSERT_EQ(VQ_Threading_SubmitJob(&ran, job), 1);
    for (int i = 0; i < 5000 && ran < 100; ++i) VQ_Threading_Sleep(1);
    EXPECT_EQ(ran.load(), 100);
    VQ_Threading_Sleep(200);  // every worker has ended idle
    ASSERT_EQ(VQ_Threading_SubmitJob(&ran, job), 1);
    for (int i = 0; i < 5000 && ran < 101; ++i) VQ_Threading_Sleep(1);
    EXPECT_EQ(ran.load(), 101);
    EXPECT_EQ(VQ_Threading_SubmitJob(&ran, nullptr), 0);
    EXPECT_TRUE(VQI_WaitForThreads(1));
    EXPECT_EQ(VQ_Threading_SubmitJob(&ran, job), 0);
    EXPECT_EQ(VQ_Threading_RunOnMainThread(&ran, job), 0);
}

TEST(Threads, JobsQueuedBeforeStopStillRun) {
    VQI_InitMainThread();
    VQI_RestartThreading();  // an earlier test may have shut the pool down
    std::atomic<int> ran{0};
    auto slow = [](void* p) {
        VQ_Threading_Sleep(2);
        static_cast<std::atomic<int>*>(p)->fetch_add(1);
    };
    for (int i = 0; i < 20; ++i) VQ_Threading_SubmitJob(&ran, slow);
    VQI_WaitForThreads(1);
    EXPECT_EQ(ran.load(), 20);
}

TEST(Threads, MainThreadCallQueuedDuringRunWaitsForNextFrame) {
    VQI_InitMainThread();
    VQI_RestartThreading();  // an earlier test may have shut the pool down
    static std::vector<int> order;
    order.clear();
    auto second = [](void*) { order.push_back(2); };
    auto first = [](void* p) {
        order.push_back(1);
        VQ_Threading_RunOnMainThread(p, reinterpret_cast<vq_thread_func_t>(p));
    };
    VQ_Threading_RunOnMainThread(reinterpret_cast<void*>(+second), first);
    VQI_RunMainThreadCalls();
    EXPECT_EQ(order, std::vector<int>({1}));
    VQI_RunMainThreadCalls();
    EXPECT_EQ(order, std::vector<int>({1, 2}));
    EXPECT_EQ(VQ_Threading_RunOnMainThread(nullptr, nullptr), 0);
}

TEST(Threads, ShutdownWaitListsAStuckThreadAndKeepsItsMutexes) {
    std::string path = StartEngineLog("stuck", 0);
    static std::atomic<bool> release{false};
    static std::atomic<bool> started{false};
    release = false;  // a repeated run starts it again
    started = false;
    uint32_t id = VQ_Threading_CreateThread(
        "Stuck",
        [](void*) {
            started = true;
            LockEngineMutex(VQ_MUTEX_RESOURCE_QUEUE);
            while (!release) VQ_Threading_Sleep(1);
            UnlockEngineMutex(VQ_MUTEX_RESOURCE_QUEUE);
        },
        nullptr, 0);
    ASSERT_NE(id, 0u);
    WaitFor(started);
    EXPECT_FALSE(VQI_WaitForThreads(2));
    std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("[SYSTEM] Waiting for 1 threads to exit..."), std::string::npos) << text;
    EXPECT_NE(text.find("[SYSTEM] 1 threads left running after time-out."), std::string::npos);
    EXPECT_NE(text.find("  0. [" + std::to_string(id) + "] 'Stuck'"), std::string::npos) << text;
    // The stuck thread still uses an engine mutex: destroying the table must leave it alone.
    VQI_DestroyEngineMutexes();
    EXPECT_NE(VQI_GetEngineMutex(VQ_MUTEX_RESOURCE_QUEUE), nullptr);
    release = true;
    for (int i = 0; i < 5000 && VQI_GetRunningThreadCount() > 0; ++i) VQ_Threading_Sleep(1);
    EXPECT_EQ(VQI_GetRunningThreadCount(), 0);
    VQI_GetConsole()->Stop();
}

TEST(Threads, ThreadLeavingContextStackIsReported) {
    std::string path = StartEngineLog("context_exit", 0);
    static std::atomic<bool> done{false};
    done = false;  // a repeated run starts it again
    VQ_Threading_CreateThread(
        "Leaky",
        [](void*) {
            VQ_PushThreadContext("never popped");
            done = true;
        },
        nullptr, 0);
    WaitFor(done);
    for (int i = 0; i < 5000 && VQI_GetRunningThreadCount() > 0; ++i) VQ_Threading_Sleep(1);
    std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("[Leaky]> [ERROR] [POPUP] Popup context stack is not empty at thread's exit."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" Thread: 'Leaky'"), std::string::npos);
    VQI_GetConsole()->Stop();
}

TEST(Threads, FailedLaunchReturnsZeroAndRunsNothing) {
    std::string path = StartEngineLog("launch_failure");
    static std::atomic<bool> ran{false};
    FailNextThreadLaunches(1);
    uint32_t id = VQ_Threading_CreateThread(
        "Doomed", [](void*) { ran = true; }, nullptr, 0);
    EXPECT_EQ(id, 0u);
    EXPECT_NE(ReadWholeFile(path).find("[ERROR] Error launching thread 'Doomed'."), std::string::npos);
    EXPECT_EQ(VQI_GetRunningThreadCount(), 0);
    // The next launch works and the id counter moved on.
    IdProbe probe;
    uint32_t next = VQ_Threading_CreateThread("Fine", RecordId, &probe, 0);
    EXPECT_GT(next, 2u);
    WaitFor(probe.done);
    EXPECT_EQ(probe.id, next);
    EXPECT_FALSE(ran.load());
    VQI_GetConsole()->Stop();
}

TEST(Threads, SleepKeepsTheMillisecondsAfterWholeSeconds) {
    struct Case {
        int32_t ms;
    } cases[] = {{1250}, {30}, {0}, {-5}};
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        VQ_Threading_Sleep(c.ms);
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(elapsed.count(), c.ms > 0 ? c.ms : 0) << c.ms;
        EXPECT_LT(elapsed.count(), (c.ms > 0 ? c.ms : 0) + 1000) << c.ms;
    }
    auto start = std::chrono::steady_clock::now();
    VQ_Threading_SleepFor(1500000000LL);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

namespace {
std::atomic<int> g_shutdown_polls{0};
int PollYes() {
    ++g_shutdown_polls;
    return 1;
}
}  // namespace

// The shutdown request scripts listen to: set from any thread, kept until cleared, and the host's
// poll is asked on the main thread only (it looks at the window system's events).
TEST(Threads, ShutdownRequestIsSharedAndThePollIsAskedOnTheMainThreadOnly) {
    VQI_InitMainThread();
    VQI_ClearShutdownRequest();
    EXPECT_FALSE(VQI_IsShutdownPending());
    std::thread([] { VQI_RequestShutdown(); }).join();
    EXPECT_TRUE(VQI_IsShutdownPending());
    VQI_ClearShutdownRequest();
    EXPECT_FALSE(VQI_IsShutdownPending());

    g_shutdown_polls = 0;
    VQI_SetShutdownPoll(PollYes);
    bool seen_elsewhere = true;
    std::thread([&seen_elsewhere] { seen_elsewhere = VQI_IsShutdownPending(); }).join();
    EXPECT_FALSE(seen_elsewhere);
    EXPECT_EQ(g_shutdown_polls.load(), 0);
    // On the main thread the poll's yes becomes the request, which then holds without asking.
    while (!VQI_IsShutdownPending()) VQ_Threading_Sleep(5);
    EXPECT_EQ(g_shutdown_polls.load(), 1);
    EXPECT_TRUE(VQI_IsShutdownPending());
    EXPECT_EQ(g_shutdown_polls.load(), 1);
    VQI_SetShutdownPoll(nullptr);
    VQI_ClearShutdownRequest();
}

// The engine's shutdown signal is also the request scripts poll for: a loader thread's script
// stops before the shutdown's bounded wait for that thread runs out.
TEST(Threads, TheShutdownSignalInterruptsScriptsOnEveryThread) {
    VQI_InitMainThread();
    VQI_ClearShutdownRequest();
    VQ_SignalShutdown();
    bool seen_elsewhere = false;
    std::thread([&seen_elsewhere] { seen_elsewhere = VQI_IsShutdownPending(); }).join();
    EXPECT_TRUE(seen_elsewhere);
    VQI_ResetShutdownSignal();
    VQI_ClearShutdownRequest();
}

// The shutdown's wait for engine threads ends when the last one does, not at its next 100 ms look.
TEST(Threads, TheShutdownWaitEndsWhenTheLastThreadEnds) {
    VQI_InitMainThread();
    int64_t fastest_ms = 1000000;
    for (int round = 0; round < 5; ++round) {
        VQI_RestartThreading();
        static std::atomic<bool> started;
        started = false;
        auto brief = [](void*) {
            started = true;
            VQ_Threading_Sleep(10);
        };
        ASSERT_NE(VQ_Threading_CreateThread("Brief", brief, nullptr, 0), 0u);
        WaitFor(started);  // registered: the wait has a thread to wait for
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(VQI_WaitForThreads(60));
        int64_t ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (ms < fastest_ms) fastest_ms = ms;
    }
    VQI_RestartThreading();
    // The thread lives 10 ms; the quickest of five waits shows the wake, whatever the machine's load.
    EXPECT_LT(fastest_ms, 60);
}

// A signal: a raise is kept until a wait takes it, a wait without one times out, and a thread
// blocked on it without a time-out is woken by a raise from another thread.
TEST(Signals, ARaiseIsKeptUntilAWaitTakesItAndWakesABlockedThread) {
    EXPECT_EQ(VQI_WaitForSignal(nullptr, 10), 0);
    VQI_RaiseSignal(nullptr);
    VQI_DestroySignal(nullptr);
    vq_signal_t* signal = VQI_CreateSignal();
    VQI_RaiseSignal(signal);
    VQI_RaiseSignal(signal);
    EXPECT_EQ(VQI_WaitForSignal(signal, 0), 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VQI_WaitForSignal(signal, 30), 0);  // both raises were one, and it was taken
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    std::atomic<int> answer{-1};
    std::thread waiter([&] { answer = VQI_WaitForSignal(signal, -1); });
    VQ_Threading_Sleep(20);
    EXPECT_EQ(answer.load(), -1);
    VQI_RaiseSignal(signal);
    waiter.join();
    EXPECT_EQ(answer.load(), 1);
    VQI_DestroySignal(signal);
}

// A thread waiting on a signal blocks: it does not wake up while nothing raises it.
TEST(Signals, AWaitingThreadStaysAsleep) {
    vq_signal_t* signal = VQI_CreateSignal();
    std::thread waiter([signal] {
        VQI_SetSystemThreadName("SignalWaiter");
        VQI_WaitForSignal(signal, -1);
    });
    pid_t tid = thread_activity::WaitForThread("SignalWaiter");
    ASSERT_NE(tid, 0);
    VQ_Threading_Sleep(20);
    thread_activity::Sample idle = thread_activity::During(tid, [] { VQ_Threading_Sleep(300); });
    ASSERT_TRUE(idle.ok);
    EXPECT_LE(idle.sleeps, 1);
    VQI_RaiseSignal(signal);
    waiter.join();
    VQI_DestroySignal(signal);
}

// The engine's shutdown wakes every waiter at once: a thread blocked on a signal without a time-out
// and one in a minute-long sleep that a shutdown cuts short. In a child process, since the shutdown
// cannot be taken back and the other cases share this one.
TEST(Signals, ShutdownWakesEveryWaiterAndCutsTheSleeps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);  // a waiter the shutdown does not wake ends the child instead of hanging it
            VQI_InitMainThread();
            vq_signal_t* signal = VQI_CreateSignal();
            std::atomic<int> woke{-1};
            std::atomic<int> slept{-1};
            std::thread waiter([&] { woke = VQI_WaitForSignal(signal, -1); });
            std::thread sleeper([&] { slept = VQI_SleepUnlessShutdown(60000); });
            VQ_Threading_Sleep(50);
            if (woke != -1 || slept != -1) _exit(3);
            auto start = std::chrono::steady_clock::now();
            VQ_SignalShutdown();
            waiter.join();
            sleeper.join();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) _exit(4);
            if (woke != 1 || slept != 0) _exit(5);
            // Once the shutdown is pending a sleep ends at once.
            if (VQI_SleepUnlessShutdown(60000) != 0) _exit(6);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
