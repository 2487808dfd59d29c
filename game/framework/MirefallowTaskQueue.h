#pragma once
// Long loading work cut into tasks: Prepare and Finalize run on the main thread, Process on a
// worker thread ("MirefallowTaskQueue"). Tasks run first in, first out, one at a time, pumped once
// per frame; at most one task is ever between its Prepare and its Finalize. The worker hands the
// task back through the done flag (release on the worker, acquire on the main thread), so all
// that Process wrote is visible when Finalize runs.
#include <atomic>

#include "core/nArray.h"
#include "core/nString.h"

struct VQMutex;

class MirefallowTask {
public:
    virtual ~MirefallowTask() {}
    virtual void Prepare() {}
    virtual void Process() = 0;
    virtual void Finalize() {}
};

class MirefallowTaskQueue {
public:
    void Init();
    // Any thread; the queue owns the task until it deletes it after Finalize.
    void AddTask(MirefallowTask* task);
    // Pending tasks, the one in flight not counted.
    int GetNumTasks();
    // Main thread, once per frame.
    void Update(float dt);
    // Waits up to 101 times 100 ms for the task in flight. False when it still runs: it is then
    // neither finalised nor deleted, and what it works on must be left alone.
    bool Shutdown();
    bool IsTaskInFlight() const { return current_ && !done_.load(std::memory_order_acquire); }

    // The wait of Shutdown (tests count the waits instead of sleeping).
    static void SetSleepForTests(void (*sleep)(int milliseconds));

private:
    static void RunProcess(void* queue);

    VQMutex* mutex_ = nullptr;
    std::atomic<bool> done_{true};
    MirefallowTask* current_ = nullptr;
    nArray<MirefallowTask*> pending_;
};

// Frees the current stage and loads the next one through the game manager; the level's start
// (StartGame) runs in Finalize on the main thread, before the flag is set.
class MirefallowTaskLoadNextStage : public MirefallowTask {
public:
    explicit MirefallowTaskLoadNextStage(const char* stageName);
    void Prepare() override;
    void Process() override;
    void Finalize() override;

    // The flag the loading-stage screen waits for.
    static bool IsNextStageLoaded();
    static void SetNextStageLoaded(bool loaded);

private:
    nString stage_name_;
};
