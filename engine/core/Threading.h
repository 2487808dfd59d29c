#pragma once
// Threads, named mutexes, the engine lock, the worker pool and the main-thread call queue.
// The main thread has id 1; engine threads get 2, 3, ... Every engine mutex is recursive.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/nArray.h"
#include "core/nString.h"

typedef void (*vq_thread_func_t)(void* argument);

// The object behind every mutex handle. The locked flag is informational only.
struct VQMutex {
    char* name;
    std::recursive_mutex mutex;
    std::atomic<uint8_t> locked{0};
};

// Text layout settings of one thread (graphics text drawing); a new thread starts with these.
struct vq_text_state_t {
    int32_t text_align = 0;
    float text_rotation = 0.0f;  // radians
    float textbox_width = 0.0f;  // drawn pixels; 64000 = no wrapping
    float text_scale_x = 1.0f, text_scale_y = 1.0f;
    float character_spacing = 0.0f;  // glyph pixels
    float line_spacing = 0.0f;       // glyph pixels
    uint8_t ignore_markup = 0;
    uint8_t justify = 0;
    uint8_t shrink_to_fit = 0;
};

// One laid-out line: where it ends in the text and its width in glyph pixels.
struct vq_text_line_t {
    const char* end;
    float width;
};

// Per-thread record, created on first use and destroyed when the thread ends.
struct ThreadContext {
    nString name;                        // empty for threads the engine did not create
    uint32_t id = 0;                     // 1 main thread, 2.. engine threads, 0 until assigned
    nArray<nString> contextStack{true};  // popup context stack, oldest first
    int engineLockDepth = 0;             // acquires (held or requested) by this thread
    vq_text_state_t text;                // text drawing settings
    nArray<vq_text_line_t> textLines;    // lines of the last layout, reused
};

ThreadContext* VQI_GetThreadContext();
// "MAIN" for id 1, else the context's name, "UNKNOWN" when empty.
const char* VQI_GetCurrentThreadName();
// Marks the calling thread as the main thread (id 1). The very first step of start-up.
void VQI_InitMainThread();
// Gives the calling thread its name in the system's lists (`top -H`, debuggers), cut to the
// system's 15 characters; empty or null names are ignored. Engine threads get theirs at creation.
void VQI_SetSystemThreadName(const char* name);

// The threading sub-table operations, in slot order.
uint32_t VQ_Threading_CreateThread(const char* name, vq_thread_func_t function, void* argument, uint32_t flags);
uint32_t VQ_Threading_GetCurrentThreadId();
VQMutex* VQ_Threading_CreateMutex(const char* name);
int VQ_Threading_IsMainThread();
int VQ_Threading_HasEngineAccess();
void VQ_Threading_LockMutex(VQMutex* mutex);
void VQ_Threading_DestroyMutex(VQMutex* mutex);
int VQ_Threading_SubmitJob(void* argument, vq_thread_func_t function);
int VQ_Threading_RunOnMainThread(void* argument, vq_thread_func_t function);
void VQ_Threading_Sleep(int32_t milliseconds);
void VQ_Threading_SleepFor(int64_t nanoseconds);
void VQ_Threading_AcquireEngineLock();
void VQ_Threading_ReleaseEngineLock();
int VQ_Threading_TryLockMutex(VQMutex* mutex);
void VQ_Threading_UnlockMutex(VQMutex* mutex);
void VQ_Threading_Yield();

// An unregistered mutex (the engine mutex table uses these).
VQMutex* VQI_CreateMutexObject(const char* name);

// The engine mutex table, in this order.
enum vq_engine_mutex_t {
    VQ_MUTEX_PRINT = 0,
    VQ_MUTEX_GET_MUTEX,
    VQ_MUTEX_CREATE_DIR,
    VQ_MUTEX_GET_PATH,
    VQ_MUTEX_GET_BITMAP,
    VQ_MUTEX_GET_SOUND,
    VQ_MUTEX_GET_FONT,
    VQ_MUTEX_GET_SHADER,
    VQ_MUTEX_RESOURCE_QUEUE,
    VQ_MUTEX_CORE_IMP,
    VQ_MUTEX_CORE_VARIABLE,
    VQ_MUTEX_UNKNOWN,
    VQ_ENGINE_MUTEX_COUNT
};
const char* VQI_GetEngineMutexName(int index);
void VQI_CreateEngineMutexes();
// Destroys the table, unless engine threads were left running at shutdown: then the mutexes
// are left to the end of the process, since those threads may still use them.
void VQI_DestroyEngineMutexes();
VQMutex* VQI_GetEngineMutex(int index);
// Empty table entries are skipped by both.
void LockEngineMutex(int index);
void UnlockEngineMutex(int index);

// Holds an engine mutex for a scope, so early returns release it.
class EngineMutexScope {
public:
    explicit EngineMutexScope(int index) : index_(index) { LockEngineMutex(index_); }
    ~EngineMutexScope() { UnlockEngineMutex(index_); }
    EngineMutexScope(const EngineMutexScope&) = delete;
    EngineMutexScope& operator=(const EngineMutexScope&) = delete;

private:
    int index_;
};

// The frame driver's side of the engine lock (the main thread locks it directly).
void VQI_LockEngineLock();
void VQI_UnlockEngineLock();
int VQI_GetEngineLockWaiters();
// A main-thread sleep inside the frame that lets other threads have the engine lock meanwhile
// (the loading screens wait so for their loader); on other threads, or with the lock not held by
// the frame, a plain sleep.
void VQI_SleepReleasingEngineLock(int32_t milliseconds);

// A wake-up for a thread with nothing to do, so that it blocks instead of looking again every few
// milliseconds: it waits until another thread raises the signal, its time-out passes or the engine
// shuts down (VQ_SignalShutdown raises every signal once, so each waiter looks at its own state).
// A raise is kept until a wait takes it: a raise before the wait is not lost. One waiter per signal.
struct vq_signal_t;
vq_signal_t* VQI_CreateSignal();
// Null is ignored. No thread may still wait on it.
void VQI_DestroySignal(vq_signal_t* signal);
// Any thread.
void VQI_RaiseSignal(vq_signal_t* signal);
// Blocks until the signal is raised (1, lowering it) or `milliseconds` pass (0); a negative time
// waits without a time-out. A null signal answers 0 at once.
int VQI_WaitForSignal(vq_signal_t* signal, int32_t milliseconds);
// Sleeps `milliseconds`, cut short when the engine shuts down: 1 when the whole time passed, 0 when a
// shutdown was or became pending (VQ_IsShutdownRequested).
int VQI_SleepUnlessShutdown(int32_t milliseconds);
// The shutdown's wake (VQ_SignalShutdown): ends every VQI_SleepUnlessShutdown and raises every signal.
void VQI_WakeForShutdown();

// Runs the calls queued for the main thread (once per frame, after Update).
void VQI_RunMainThreadCalls();
// Shutdown: stops the call queue and the pool, waits (checks x 100 ms at most, returning as soon
// as the last one ends) for engine threads and lists those left running. True when none remain.
bool VQI_WaitForThreads(int checks = 60);
// Reopens the call queue and the pool after VQI_WaitForThreads, for an engine started again in
// the same process (tests do); thread ids start again at 2 when no engine thread is registered.
void VQI_RestartThreading();
// Number of engine threads now registered.
int VQI_GetRunningThreadCount();

// Worker count for a hardware thread count: min(n, 16) - 4, but 1 when that minimum is 4 or less.
int VQI_ComputeWorkerCount(int hardwareThreads);
int VQI_GetWorkerCount();
// Idle time after which a worker ends (10 s); tests shorten it.
void VQI_SetWorkerIdleTimeout(int milliseconds);

// The run state's shutdown request, for work that cannot wait for the main loop to notice a quit:
// a script running on the main thread checks it as it runs and stops with an error. Set by the
// host (a quit signal, the close button); never by VQ_SignalShutdown, which a script may call
// itself. Lock-free and async-signal-safe, from any thread.
void VQI_RequestShutdown();
void VQI_ClearShutdownRequest();
// True once requested. On the main thread it also asks the host's poll, when the main loop has
// not looked at its events for 50 ms (a long frame) and then every 50 ms, for a request it has
// not pumped yet, such as the close button pressed while a script runs; a yes sets the request.
bool VQI_IsShutdownPending();
// The host's main loop has just looked at its events (main thread).
void VQI_NoteEventsPumped();
// The host's look for a pending quit (nonzero: quit); it must leave the host's events queued.
// Null: none.
typedef int (*vq_shutdown_poll_t)(void);
void VQI_SetShutdownPoll(vq_shutdown_poll_t poll);
