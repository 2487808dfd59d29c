/*
 * Runs queued loading tasks one after another and defines the task that loads the next stage.
 * Update is the pump: it finishes the task whose Process is done, takes the next from the pending
 * list, prepares it and starts a worker. The mutex guards only the pending list; the running task
 * passes between threads through the done flag. Init must come first, as it creates the mutex.
 */
#include "framework/MirefallowTaskQueue.h"

#include "core/Log.h"
#include "core/Threading.h"
#include "framework/AutoTestRun.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/GameStage.h"
#include "framework/MutexLock.h"
#include "stage/Stage.h"

namespace {

// 101 waits of 100 ms make Shutdown give up after about 10.1 seconds.
const int kShutdownWaits = 101;
const int kShutdownWaitMilliseconds = 100;

void (*s_sleep)(int) = nullptr;
std::atomic<bool> s_nextStageLoaded{false};

}  // namespace

void MirefallowTaskQueue::Init() {
    current_ = nullptr;
    done_.store(true, std::memory_order_release);
    // Kept if it already exists, so a second Init does not leak one.
    if (!mutex_) mutex_ = VQ_Threading_CreateMutex(nullptr);
}

void MirefallowTaskQueue::AddTask(MirefallowTask* task) {
    if (!task) return;
    MutexLock lock(mutex_);
    pending_.Add(task);
}

int MirefallowTaskQueue::GetNumTasks() {
    MutexLock lock(mutex_);
    return pending_.Count();
}

void MirefallowTaskQueue::RunProcess(void* argument) {
    MirefallowTaskQueue* queue = (MirefallowTaskQueue*)argument;
    queue->current_->Process();
    // The last step on purpose: once the flag is up, Update may finalise and delete the task, so
    // the worker must not touch it afterwards.
    queue->done_.store(true, std::memory_order_release);
}

void MirefallowTaskQueue::Update(float) {
    if (current_) {
        if (!done_.load(std::memory_order_acquire)) return;
        // After this the same call goes on to start the next pending task, so one frame can finish
        // one task and prepare another.
        current_->Finalize();
        delete current_;
        current_ = nullptr;
    }
    {
        MutexLock lock(mutex_);
        if (pending_.Count() > 0) {
            current_ = pending_[0];
            // Must be lowered before the worker starts; lowering it later could wipe out the
            // worker's own true, and the task would never be finalised.
            done_.store(false, std::memory_order_relaxed);
            pending_.RemoveAt(0);
        }
    }
    if (!current_) return;
    // The lock is already released, so Prepare and Process can add tasks themselves.
    current_->Prepare();
    if (FeatureManager::ProductFeatureExists("NO_MULTITHREADED_LOADING")) {
        // Blocks this frame for the whole load, but Finalize still waits for the next Update, as
        // with a worker.
        current_->Process();
        done_.store(true, std::memory_order_release);
        return;
    }
    if (!VQ_Threading_CreateThread("MirefallowTaskQueue", RunProcess, this, 0)) {
        // No thread to be had: the work still gets done, here.
        VQ_Log(2, "MirefallowTaskQueue: could not start the task thread; processing on this thread.");
        RunProcess(this);
    }
}

bool MirefallowTaskQueue::Shutdown() {
    // The test comes before the wait, so an idle queue or a finished task costs no sleep.
    for (int waits = 0; IsTaskInFlight() && waits < kShutdownWaits; ++waits) {
        if (s_sleep)
            s_sleep(kShutdownWaitMilliseconds);
        else
            VQ_Threading_Sleep(kShutdownWaitMilliseconds);
    }
    bool stillRunning = IsTaskInFlight();
    if (stillRunning)
        VQ_Log(2, "MirefallowTaskQueue: a task is still running at shutdown; the stage is left to process exit.");
    if (mutex_) VQ_Threading_DestroyMutex(mutex_);
    mutex_ = nullptr;
    return !stillRunning;
}

void MirefallowTaskQueue::SetSleepForTests(void (*sleep)(int)) { s_sleep = sleep; }

MirefallowTaskLoadNextStage::MirefallowTaskLoadNextStage(const char* stageName) : stage_name_(stageName) {
    // Lowered as soon as the task exists, so a screen polling before Prepare does not see the
    // previous level's true.
    s_nextStageLoaded = false;
}

void MirefallowTaskLoadNextStage::Prepare() {
    VQ_Print("MirefallowTaskLoadNextStage prepare.");
    FrameworkScreens::ChangeLoadingCounter(1);
    if (Stage* stage = Stage::Get()) stage->Free();
    // Lowered again because, with two loads queued, the first one's Finalize raises the flag after
    // the second was constructed.
    s_nextStageLoaded = false;
}

void MirefallowTaskLoadNextStage::Process() {
    AutoTestRun::SeedLevel(stage_name_.Get());
    GameManager::LoadGameImplementation("Stage");
    GameManager::InitGameLevel(stage_name_.Get());
}

void MirefallowTaskLoadNextStage::Finalize() {
    GameStage::Get()->FinishLevelStart();
    s_nextStageLoaded = true;
    // Balances the increment in Prepare, so each must run exactly once per task.
    FrameworkScreens::ChangeLoadingCounter(-1);
    VQ_Print("MirefallowTaskLoadNextStage finalize.");
}

bool MirefallowTaskLoadNextStage::IsNextStageLoaded() { return s_nextStageLoaded; }
void MirefallowTaskLoadNextStage::SetNextStageLoaded(bool loaded) { s_nextStageLoaded = loaded; }
