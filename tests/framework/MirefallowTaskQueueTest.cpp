/*
 * These tests step a task queue by hand through Update and compare the order in which tasks are
 * prepared, processed and finalized. The recording task appends its steps to a shared event list,
 * which needs a mutex because Process can run on a worker while the test thread reads. The fixture
 * resets the framework, empties that list and swaps the queue's sleep for a counter, so a shutdown
 * that waits can be measured without real delay. A fake game implementation records what the
 * stage-loading task has set up at the moment of the load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/Threading.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/MirefallowTaskQueue.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

std::mutex g_eventsMutex;
std::vector<std::string> g_events;

void Note(const std::string& event) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_events.push_back(event);
}

// Returns a copy taken under the lock, so a test can compare it at leisure while a worker may
// still append.
std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    return g_events;
}

class RecordingTask : public MirefallowTask {
public:
    explicit RecordingTask(const char* name) : name_(name) {}
    void Prepare() override { Note(name_ + ".Prepare"); }
    void Process() override {
        Note(name_ + ".Process");
        processed_on_main = VQ_Threading_IsMainThread() != 0;
        while (hold.load()) std::this_thread::yield();
    }
    void Finalize() override { Note(name_ + ".Finalize"); }

    // Set it before the queue starts the task. While true, Process spins and the task stays in
    // flight; atomic because the test thread clears it while the worker reads it.
    std::atomic<bool> hold{false};
    // A plain bool, so a read must not overlap Process; the one test that reads it runs Process
    // inside Update.
    bool processed_on_main = false;

private:
    std::string name_;
};

// Pumps until the task in flight is done (not a timing assertion: the worker only has to end).
void WaitForWorker(MirefallowTaskQueue* queue) {
    while (queue->IsTaskInFlight()) std::this_thread::yield();
}

int g_waits = 0;

class MirefallowTaskQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        FrameworkScreens::ResetForTests();
        GameManager::ResetForTests();
        {
            std::lock_guard<std::mutex> lock(g_eventsMutex);
            g_events.clear();
        }
        g_waits = 0;
        // The replacement returns at once and just counts, so g_waits tells how often the queue
        // wanted to sleep.
        MirefallowTaskQueue::SetSleepForTests([](int) { ++g_waits; });
    }
    void TearDown() override {
        MirefallowTaskQueue::SetSleepForTests(nullptr);
        GameManager::ResetForTests();
        fwtest::Finish();
    }
    void Features(const char* features) {
        fwtest::SetFeatures(features);
        FeatureManager::Init();
    }
};

// Traces the count: 2 queued, 1 once A starts, still 1 while A is held, 0 once B starts.
TEST_F(MirefallowTaskQueueTest, TasksOfOneFrameRunOneAfterTheOther) {
    Features("");
    MirefallowTaskQueue queue;
    queue.Init();
    RecordingTask* a = new RecordingTask("A");
    a->hold = true;
    queue.AddTask(a);
    queue.AddTask(new RecordingTask("B"));
    EXPECT_EQ(queue.GetNumTasks(), 2);
    queue.Update(0.016f);
    EXPECT_EQ(queue.GetNumTasks(), 1);
    queue.Update(0.016f);  // A still processing: nothing moves
    EXPECT_EQ(queue.GetNumTasks(), 1);
    a->hold = false;
    WaitForWorker(&queue);
    // This single Update finalizes A and then starts B, which is why A.Finalize must precede
    // B.Prepare in the expected list.
    queue.Update(0.016f);
    EXPECT_EQ(queue.GetNumTasks(), 0);  // B in flight is not counted
    WaitForWorker(&queue);
    queue.Update(0.016f);
    std::vector<std::string> expected = {"A.Prepare", "A.Process", "A.Finalize",
                                         "B.Prepare", "B.Process", "B.Finalize"};
    EXPECT_EQ(Events(), expected);
    EXPECT_FALSE(queue.IsTaskInFlight());
    EXPECT_TRUE(queue.Shutdown());
}

TEST_F(MirefallowTaskQueueTest, WithoutThreadedLoadingPrepareAndProcessShareAnUpdate) {
    Features("NO_MULTITHREADED_LOADING");
    MirefallowTaskQueue queue;
    queue.Init();
    RecordingTask* task = new RecordingTask("T");
    queue.AddTask(task);
    queue.Update(0.016f);
    // Finalize is absent here: even without a worker it waits for the next Update.
    std::vector<std::string> afterFirst = {"T.Prepare", "T.Process"};
    EXPECT_EQ(Events(), afterFirst);
    EXPECT_TRUE(task->processed_on_main);
    queue.Update(0.016f);
    EXPECT_EQ(Events().back(), "T.Finalize");
    EXPECT_TRUE(queue.Shutdown());
}

TEST_F(MirefallowTaskQueueTest, ShutdownWithNothingInFlightReturnsAtOnce) {
    MirefallowTaskQueue queue;
    queue.Init();
    queue.AddTask(new RecordingTask("never"));  // pending tasks are left as they are
    LogMark();
    EXPECT_TRUE(queue.Shutdown());
    EXPECT_EQ(g_waits, 0);
    EXPECT_FALSE(LogContains("still running"));
    queue.Init();
    queue.Update(0.0f);  // the pending one runs on a queue made again
    WaitForWorker(&queue);
    queue.Update(0.0f);
    EXPECT_EQ(Events().back(), "never.Finalize");
    queue.Shutdown();
}

// Shutdown gives up after 101 sleeps, returns false and leaves the task unfinalized.
TEST_F(MirefallowTaskQueueTest, AStuckTaskIsWaitedFor101TimesAndReported) {
    Features("");
    static MirefallowTaskQueue queue;  // the worker still writes its done flag after the test's checks
    queue.Init();
    RecordingTask* stuck = new RecordingTask("stuck");
    stuck->hold = true;
    queue.AddTask(stuck);
    queue.Update(0.016f);
    LogMark();
    EXPECT_FALSE(queue.Shutdown());
    EXPECT_EQ(g_waits, 101);
    EXPECT_TRUE(
        LogContains("MirefallowTaskQueue: a task is still running at shutdown; the stage is left to process exit."));
    std::vector<std::string> events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "stuck.Finalize"), 0);
    // The order matters: release the task, wait for the worker to end, then delete. Deleting
    // earlier would free the object while Process still reads hold.
    stuck->hold = false;
    WaitForWorker(&queue);
    delete stuck;  // left by the queue; the test owns it now
    queue.Init();
}

class FakeStage : public GameImplementation {
public:
    const char* GetName() override { return "Stage"; }
    void InitLevel(const char* name) override {
        level = name;
        counter_during_load = FrameworkScreens::GetLoadingCounter();
        loaded_flag_during_load = MirefallowTaskLoadNextStage::IsNextStageLoaded();
    }
    std::string level;
    // The starting values are ones the test does not expect (it wants 1 and false), so a load that
    // never happens cannot pass.
    int counter_during_load = -1;
    bool loaded_flag_during_load = true;
};

TEST_F(MirefallowTaskQueueTest, NextStageTaskLoadsThroughTheGameManager) {
    Features("NO_MULTITHREADED_LOADING");
    FakeStage stage;
    GameManager::RegisterGameImplementation(&stage);
    // Raised beforehand so that the false seen during the load shows that the task itself cleared
    // it.
    MirefallowTaskLoadNextStage::SetNextStageLoaded(true);
    MirefallowTaskQueue queue;
    queue.Init();
    queue.AddTask(new MirefallowTaskLoadNextStage("stages/yard.xml"));
    LogMark();
    queue.Update(0.016f);
    EXPECT_EQ(stage.level, "stages/yard.xml");
    EXPECT_EQ(stage.counter_during_load, 1);
    EXPECT_FALSE(stage.loaded_flag_during_load);
    EXPECT_FALSE(MirefallowTaskLoadNextStage::IsNextStageLoaded());
    // The second Update finalizes: the loaded flag goes up and the loading counter drops from 1
    // back to 0.
    queue.Update(0.016f);
    EXPECT_TRUE(MirefallowTaskLoadNextStage::IsNextStageLoaded());
    EXPECT_EQ(FrameworkScreens::GetLoadingCounter(), 0);
    EXPECT_TRUE(LogContains("MirefallowTaskLoadNextStage prepare."));
    EXPECT_TRUE(LogContains("MirefallowTaskLoadNextStage finalize."));
    queue.Shutdown();
}

}  // namespace
