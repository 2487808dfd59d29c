#include "core/Threading.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/StringUtil.h"

struct vq_signal_t {
    std::mutex mutex;
    std::condition_variable wake;
    bool raised = false;
};

namespace {

struct ThreadRecord {
    uint32_t id;
    nString name;
};

struct StartRecord {
    vq_thread_func_t function;
    char* name;
    void* argument;
    uint32_t id;
};

struct Job {
    vq_thread_func_t function;
    void* argument;
};

struct WorkerSlot {
    std::thread thread;
    std::atomic<bool> active{false};
};

struct ThreadPool {
    std::condition_variable wake;
    std::mutex mutex;
    std::deque<Job> jobs;
    std::vector<WorkerSlot> slots;
    bool stop = false;
    bool needsStart = true;
    int idleTimeoutMs = 10000;

    explicit ThreadPool(int workers) : slots((size_t)workers) {}
};

// Engine-wide threading state. Made once and never destroyed: threads left running after the
// shutdown time-out may still use these mutexes while the process exits.
struct ThreadingState {
    std::mutex registryMutex;  // registry and id counter
    std::vector<ThreadRecord> registry;
    std::condition_variable registryShrank;  // with registryMutex: a thread has ended
    uint32_t nextId = 2;
    bool threadsLeftRunning = false;

    std::recursive_mutex mutexRegistryGuard;  // backs GET_MUTEX before the table exists
    nArray<VQMutex*> namedMutexes;

    VQMutex* engineMutexes[VQ_ENGINE_MUTEX_COUNT] = {};

    std::recursive_mutex engineLock;
    std::atomic<int> engineLockWaiters{0};

    std::mutex mainQueueMutex;
    std::vector<Job> mainQueue;
    bool mainQueueStopped = false;

    ThreadPool pool;

    std::mutex signalsMutex;  // the signal list, and the shutdown sleepers' wake
    std::vector<vq_signal_t*> signals;
    std::condition_variable shutdownWake;

    ThreadingState() : pool(VQI_ComputeWorkerCount((int)std::thread::hardware_concurrency())) {}
};

ThreadingState& State() {
    static ThreadingState* state = new ThreadingState();
    return *state;
}

thread_local ThreadContext t_context;

const char* const kEngineMutexNames[VQ_ENGINE_MUTEX_COUNT] = {
    "PRINT",    "GET_MUTEX",  "CREATE_DIR",     "GET_PATH", "GET_BITMAP",    "GET_SOUND",
    "GET_FONT", "GET_SHADER", "RESOURCE_QUEUE", "CORE_IMP", "CORE_VARIABLE", "UNKNOWN"};

uint32_t TakeThreadIdLocked(ThreadingState& s) {
    uint32_t id = s.nextId;
    if (id == 0xFFFFFFFFu) {
        id = 2;
        s.nextId = 3;
    } else {
        s.nextId = id + 1;
    }
    return id;
}

void OnThreadExit(ThreadContext* ctx) {
    if (ctx->contextStack.Count() > 0) {
        nString text = nString::CreateFormatted("Popup context stack is not empty at thread's exit.\n\n Thread: '%s'",
                                                VQI_GetCurrentThreadName());
        VQI_ShowPopup(2, 0, text.Get(), 0);
        while (ctx->contextStack.Count() > 0) ctx->contextStack.RemoveLast();
    }
    ThreadingState& s = State();
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(s.registryMutex);
        for (size_t i = 0; i < s.registry.size(); ++i) {
            if (s.registry[i].id == ctx->id) {
                s.registry.erase(s.registry.begin() + (long)i);
                found = true;
                break;
            }
        }
    }
    s.registryShrank.notify_all();
    if (!found) VQ_Log(1, "A thread is about to exit, but no record exists of the thread.");
}

void* ThreadEntry(void* p) {
    StartRecord* record = (StartRecord*)p;
    ThreadContext* ctx = &t_context;
    ctx->id = record->id;
    ctx->name.Set(record->name);
    VQI_SetSystemThreadName(record->name);
    {
        ThreadingState& s = State();
        std::lock_guard<std::mutex> lock(s.registryMutex);
        s.registry.push_back(ThreadRecord{record->id, ctx->name});
    }
    record->function(record->argument);
    OnThreadExit(ctx);
    free(record->name);
    free(record);
    return nullptr;
}

void WorkerMain(ThreadPool* pool, int index) {
    t_context.name.Format("Thread Pool %i", index);
    VQI_SetSystemThreadName(t_context.name.Get());
    std::unique_lock<std::mutex> lock(pool->mutex);
    for (;;) {
        if (!pool->jobs.empty()) {
            Job job = pool->jobs.front();
            pool->jobs.pop_front();
            lock.unlock();
            job.function(job.argument);
            lock.lock();
            continue;
        }
        if (pool->stop) return;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(pool->idleTimeoutMs);
        bool woke = pool->wake.wait_until(lock, deadline, [pool] { return !pool->jobs.empty() || pool->stop; });
        if (!woke) {
            if (!pool->stop) {
                pool->slots[(size_t)index].active = false;
                pool->needsStart = true;
            }
            return;
        }
    }
}

void StopPool(ThreadPool& pool) {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.stop = true;
    }
    pool.wake.notify_all();
    for (WorkerSlot& slot : pool.slots) {
        if (slot.thread.joinable() && slot.thread.get_id() != std::this_thread::get_id()) slot.thread.join();
    }
}

}  // namespace

ThreadContext* VQI_GetThreadContext() { return &t_context; }

const char* VQI_GetCurrentThreadName() {
    ThreadContext* ctx = &t_context;
    if (ctx->id == 1) return "MAIN";
    return ctx->name.IsEmpty() ? "UNKNOWN" : ctx->name.Get();
}

void VQI_InitMainThread() { t_context.id = 1; }

void VQI_SetSystemThreadName(const char* name) {
    if (!name || !*name) return;
    char shortName[16];
    snprintf(shortName, sizeof shortName, "%s", name);
    pthread_setname_np(pthread_self(), shortName);
}

uint32_t VQ_Threading_CreateThread(const char* name, vq_thread_func_t function, void* argument, uint32_t flags) {
    if (!name && VQ_IsDeveloperModeEnabled())
        VQ_Popup(1, "VQ_Threading_CreateThread: creating a thread with null name.");
    if (flags != 0) {
        VQ_Popup(1, "VQ_Threading_CreateThread: 'flags' must be set to zero - reserved for future use.");
        return 0;
    }
    if (!function) {
        VQ_Log(2, "Error launching thread '%s'.", name ? name : "");
        return 0;
    }
    ThreadingState& s = State();
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(s.registryMutex);
        id = TakeThreadIdLocked(s);
    }
    StartRecord* record = (StartRecord*)malloc(sizeof(StartRecord));
    if (!record) {
        VQ_Log(2, "Error launching thread '%s'.", name ? name : "");
        return 0;
    }
    record->function = function;
    record->name = DuplicateString(name);
    record->argument = argument;
    record->id = id;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadEntry, record);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // Nothing runs, so there is no thread to name: the caller gets 0 and the record is freed.
        VQ_Log(2, "Error launching thread '%s'.", name ? name : "");
        free(record->name);
        free(record);
        return 0;
    }
    return id;
}

uint32_t VQ_Threading_GetCurrentThreadId() {
    ThreadContext* ctx = &t_context;
    if (ctx->id == 0) {
        ThreadingState& s = State();
        std::lock_guard<std::mutex> lock(s.registryMutex);
        ctx->id = TakeThreadIdLocked(s);
    }
    return ctx->id;
}

VQMutex* VQI_CreateMutexObject(const char* name) {
    VQMutex* m = new VQMutex();
    m->name = name ? DuplicateString(name) : nullptr;
    return m;
}

VQMutex* VQ_Threading_CreateMutex(const char* name) {
    ThreadingState& s = State();
    VQMutex* result = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(s.mutexRegistryGuard);
        EngineMutexScope getMutex(VQ_MUTEX_GET_MUTEX);
        if (name && *name) {
            for (int i = 0; i < s.namedMutexes.Count(); ++i) {
                VQMutex* m = s.namedMutexes[i];
                if (m->name && strcmp(m->name, name) == 0) return m;
            }
        }
        result = VQI_CreateMutexObject(name ? name : "");
        s.namedMutexes.Add(result);
    }
    VQ_Print("Created Mutex '%s'..", name ? name : "");
    return result;
}

int VQ_Threading_IsMainThread() { return t_context.id == 1 ? 1 : 0; }

int VQ_Threading_HasEngineAccess() {
    // Only the thread that holds or is requesting the engine lock has access, not every thread
    // while some other thread happens to wait for it.
    if (t_context.id == 1) return 1;
    return t_context.engineLockDepth > 0 ? 1 : 0;
}

void VQ_Threading_LockMutex(VQMutex* mutex) {
    if (!mutex) return;
    mutex->mutex.lock();
    mutex->locked = 1;
}

void VQ_Threading_DestroyMutex(VQMutex* mutex) {
    if (!mutex) return;
    ThreadingState& s = State();
    {
        std::lock_guard<std::recursive_mutex> guard(s.mutexRegistryGuard);
        bool isGetMutex = mutex == s.engineMutexes[VQ_MUTEX_GET_MUTEX];
        if (!isGetMutex) LockEngineMutex(VQ_MUTEX_GET_MUTEX);
        s.namedMutexes.Remove(mutex);
        if (!isGetMutex) UnlockEngineMutex(VQ_MUTEX_GET_MUTEX);
    }
    free(mutex->name);
    delete mutex;
}

int VQ_Threading_SubmitJob(void* argument, vq_thread_func_t function) {
    if (!function) return 0;
    ThreadPool& pool = State().pool;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.stop) return 0;
        if (pool.needsStart) {
            size_t i = 0;
            while (i < pool.slots.size() && pool.slots[i].active) ++i;
            if (i == pool.slots.size()) {
                pool.needsStart = false;
            } else {
                WorkerSlot& slot = pool.slots[i];
                if (slot.thread.joinable()) slot.thread.join();  // a worker that ended idle
                slot.active = true;
                slot.thread = std::thread(WorkerMain, &pool, (int)i);
            }
        }
        pool.jobs.push_back(Job{function, argument});
    }
    pool.wake.notify_one();
    return 1;
}

int VQ_Threading_RunOnMainThread(void* argument, vq_thread_func_t function) {
    if (!function) return 0;
    ThreadingState& s = State();
    std::lock_guard<std::mutex> lock(s.mainQueueMutex);
    if (s.mainQueueStopped) return 0;
    s.mainQueue.push_back(Job{function, argument});
    return 1;
}

void VQ_Threading_Sleep(int32_t milliseconds) {
    if (milliseconds <= 0) return;
    if (milliseconds >= 1000) {
        struct timespec whole = {milliseconds / 1000, 0};
        while (nanosleep(&whole, &whole) != 0) {}
        milliseconds %= 1000;
    }
    struct timespec rest = {0, (long)milliseconds * 1000000L};
    while (nanosleep(&rest, &rest) != 0) {}
}

void VQ_Threading_SleepFor(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    struct timespec t = {(time_t)(nanoseconds / 1000000000LL), (long)(nanoseconds % 1000000000LL)};
    while (nanosleep(&t, &t) != 0) {}
}

void VQ_Threading_AcquireEngineLock() {
    if (t_context.id == 1) return;
    ThreadingState& s = State();
    ++t_context.engineLockDepth;
    s.engineLockWaiters.fetch_add(1);
    s.engineLock.lock();
}

void VQ_Threading_ReleaseEngineLock() {
    if (t_context.id == 1) return;
    if (t_context.engineLockDepth <= 0) {
        VQ_Log(2, "VQ_Threading_ReleaseEngineLock: the engine lock is not held by thread '%s'.",
               VQI_GetCurrentThreadName());
        return;
    }
    ThreadingState& s = State();
    s.engineLock.unlock();
    s.engineLockWaiters.fetch_sub(1);
    --t_context.engineLockDepth;
}

int VQ_Threading_TryLockMutex(VQMutex* mutex) {
    if (!mutex) return 0;
    if (!mutex->mutex.try_lock()) return 0;
    mutex->locked = 1;
    return 1;
}

void VQ_Threading_UnlockMutex(VQMutex* mutex) {
    if (!mutex) return;
    mutex->locked = 0;
    mutex->mutex.unlock();
}

void VQ_Threading_Yield() { sched_yield(); }

const char* VQI_GetEngineMutexName(int index) {
    return index >= 0 && index < VQ_ENGINE_MUTEX_COUNT ? kEngineMutexNames[index] : nullptr;
}

void VQI_CreateEngineMutexes() {
    ThreadingState& s = State();
    for (int i = 0; i < VQ_ENGINE_MUTEX_COUNT; ++i) {
        if (!s.engineMutexes[i]) s.engineMutexes[i] = VQI_CreateMutexObject(kEngineMutexNames[i]);
    }
}

void VQI_DestroyEngineMutexes() {
    ThreadingState& s = State();
    if (s.threadsLeftRunning) return;
    for (int i = 0; i < VQ_ENGINE_MUTEX_COUNT; ++i) {
        VQMutex* m = s.engineMutexes[i];
        s.engineMutexes[i] = nullptr;
        if (m) {
            free(m->name);
            delete m;
        }
    }
}

VQMutex* VQI_GetEngineMutex(int index) {
    if (index < 0 || index >= VQ_ENGINE_MUTEX_COUNT) return nullptr;
    return State().engineMutexes[index];
}

void LockEngineMutex(int index) { VQ_Threading_LockMutex(VQI_GetEngineMutex(index)); }
void UnlockEngineMutex(int index) { VQ_Threading_UnlockMutex(VQI_GetEngineMutex(index)); }

void VQI_LockEngineLock() {
    State().engineLock.lock();
    ++t_context.engineLockDepth;
}

void VQI_UnlockEngineLock() {
    --t_context.engineLockDepth;
    State().engineLock.unlock();
}

void VQI_SleepReleasingEngineLock(int32_t milliseconds) {
    // Only the main thread takes the lock through the frame driver's calls; its depth says how
    // often the frame holds it (recursive), so it is given back and retaken exactly that often.
    const int depth = t_context.id == 1 ? t_context.engineLockDepth : 0;
    for (int i = 0; i < depth; ++i) VQI_UnlockEngineLock();
    VQ_Threading_Sleep(milliseconds);
    for (int i = 0; i < depth; ++i) VQI_LockEngineLock();
}
int VQI_GetEngineLockWaiters() { return State().engineLockWaiters.load(); }

void VQI_RunMainThreadCalls() {
    ThreadingState& s = State();
    std::vector<Job> calls;
    {
        std::lock_guard<std::mutex> lock(s.mainQueueMutex);
        calls.swap(s.mainQueue);
    }
    for (const Job& job : calls) job.function(job.argument);
}

bool VQI_WaitForThreads(int checks) {
    ThreadingState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mainQueueMutex);
        s.mainQueueStopped = true;
    }
    StopPool(s.pool);
    size_t waiting;
    {
        std::lock_guard<std::mutex> lock(s.registryMutex);
        waiting = s.registry.size();
        // The flag speaks of this wait only: threads an earlier shutdown left behind may have ended.
        s.threadsLeftRunning = false;
    }
    if (waiting == 0) return true;
    VQ_Log(3, "Waiting for %zu threads to exit...", waiting);
    {
        // Each check is a wait of up to 100 ms that the last thread's end cuts short.
        std::unique_lock<std::mutex> lock(s.registryMutex);
        for (int i = 0; i < checks && !s.registry.empty(); ++i)
            s.registryShrank.wait_for(lock, std::chrono::milliseconds(100), [&s] { return s.registry.empty(); });
    }
    std::vector<ThreadRecord> left;
    {
        std::lock_guard<std::mutex> lock(s.registryMutex);
        if (s.registry.empty()) return true;
        left = s.registry;
        s.threadsLeftRunning = true;
    }
    VQ_Log(3, "%zu threads left running after time-out.", left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        VQ_Log(3, "  %zu. [%u] '%s'", i, left[i].id, left[i].name.IsEmpty() ? "UNKNOWN" : left[i].name.Get());
    }
    return false;
}

void VQI_RestartThreading() {
    ThreadingState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mainQueueMutex);
        s.mainQueueStopped = false;
    }
    {
        std::lock_guard<std::mutex> lock(s.pool.mutex);
        s.pool.stop = false;
        s.pool.needsStart = true;
        // StopPool joined the workers; their slots are free again.
        for (WorkerSlot& slot : s.pool.slots)
            if (!slot.thread.joinable()) slot.active = false;
    }
    std::lock_guard<std::mutex> lock(s.registryMutex);
    if (s.registry.empty()) s.nextId = 2;
}

int VQI_GetRunningThreadCount() {
    ThreadingState& s = State();
    std::lock_guard<std::mutex> lock(s.registryMutex);
    return (int)s.registry.size();
}

int VQI_ComputeWorkerCount(int hardwareThreads) {
    int n = hardwareThreads < 16 ? hardwareThreads : 16;
    if (n <= 4) return 1;
    return n - 4;
}

int VQI_GetWorkerCount() { return (int)State().pool.slots.size(); }

void VQI_SetWorkerIdleTimeout(int milliseconds) {
    ThreadPool& pool = State().pool;
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.idleTimeoutMs = milliseconds > 0 ? milliseconds : 1;
}

namespace {

std::atomic<bool> g_shutdownPending{false};
std::atomic<vq_shutdown_poll_t> g_shutdownPoll{nullptr};
int64_t g_lastShutdownPoll;  // the last look at the host's events; main thread only

const int64_t kShutdownPollNanoseconds = 50 * 1000 * 1000;

int64_t MonotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

}  // namespace

void VQI_RequestShutdown() { g_shutdownPending.store(true, std::memory_order_relaxed); }

void VQI_ClearShutdownRequest() { g_shutdownPending.store(false, std::memory_order_relaxed); }

bool VQI_IsShutdownPending() {
    if (g_shutdownPending.load(std::memory_order_relaxed)) return true;
    vq_shutdown_poll_t poll = g_shutdownPoll.load(std::memory_order_relaxed);
    if (!poll || !VQ_Threading_IsMainThread()) return false;
    int64_t now = MonotonicNanoseconds();
    if (now - g_lastShutdownPoll < kShutdownPollNanoseconds) return false;
    g_lastShutdownPoll = now;
    if (!poll()) return false;
    VQI_RequestShutdown();
    return true;
}

void VQI_NoteEventsPumped() { g_lastShutdownPoll = MonotonicNanoseconds(); }

void VQI_SetShutdownPoll(vq_shutdown_poll_t poll) { g_shutdownPoll.store(poll, std::memory_order_relaxed); }

vq_signal_t* VQI_CreateSignal() {
    vq_signal_t* signal = new vq_signal_t();
    ThreadingState& s = State();
    std::lock_guard<std::mutex> lock(s.signalsMutex);
    s.signals.push_back(signal);
    return signal;
}

void VQI_DestroySignal(vq_signal_t* signal) {
    if (!signal) return;
    ThreadingState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.signalsMutex);
        for (size_t i = 0; i < s.signals.size(); ++i) {
            if (s.signals[i] == signal) {
                s.signals.erase(s.signals.begin() + (long)i);
                break;
            }
        }
    }
    delete signal;
}

void VQI_RaiseSignal(vq_signal_t* signal) {
    if (!signal) return;
    {
        std::lock_guard<std::mutex> lock(signal->mutex);
        signal->raised = true;
    }
    signal->wake.notify_all();
}

int VQI_WaitForSignal(vq_signal_t* signal, int32_t milliseconds) {
    if (!signal) return 0;
    std::unique_lock<std::mutex> lock(signal->mutex);
    if (milliseconds < 0) {
        signal->wake.wait(lock, [signal] { return signal->raised; });
    } else if (!signal->wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                      [signal] { return signal->raised; })) {
        return 0;
    }
    signal->raised = false;
    return 1;
}

int VQI_SleepUnlessShutdown(int32_t milliseconds) {
    ThreadingState& s = State();
    std::unique_lock<std::mutex> lock(s.signalsMutex);
    if (VQ_IsShutdownRequested()) return 0;
    if (milliseconds <= 0) return 1;
    // The shutdown flag is set before its wake takes this mutex: it cannot slip in unseen.
    return s.shutdownWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                   [] { return VQ_IsShutdownRequested(); })
               ? 0
               : 1;
}

void VQI_WakeForShutdown() {
    ThreadingState& s = State();
    std::lock_guard<std::mutex> lock(s.signalsMutex);
    s.shutdownWake.notify_all();
    // Raised under the list's lock, so that none is destroyed meanwhile.
    for (vq_signal_t* signal : s.signals) VQI_RaiseSignal(signal);
}
