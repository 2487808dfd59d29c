// Cloud synchronisation on fakes: a scripted back end, the thread run inline, a fake clock and
// screen stack.
#include <gtest/gtest.h>

#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/Events.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/CloudManager.h"
#include "framework/Profile.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// The fake clock in whole seconds. It stands still unless Run or a test moves it, so time limits
// can be crossed exactly, without sleeping.
int64_t g_now = 1000000;
// g_stack is what InStack searches; g_pushed is the ordered log the tests compare. Loading
// restarts and leaving notes go into that log with a leading "!", so they cannot be mistaken for
// pushed screens.
std::vector<std::string> g_stack, g_pushed;
bool g_developer = false;

int64_t Now() { return g_now; }
bool InStack(const char* name) {
    for (const std::string& s : g_stack)
        if (s == name) return true;
    return false;
}
// Writes to both lists, so a pushed screen is also found by InStack from then on.
void Push(const char* name) {
    g_pushed.push_back(name);
    g_stack.push_back(name);
}
Screen* Find(const char*) { return nullptr; }
bool Settled() { return true; }
void RestartLoading() { g_pushed.push_back("!Loading"); }
void SetLeaving(const char* name) { g_pushed.push_back(std::string("!leaving ") + name); }
bool Developer() { return g_developer; }
// Runs the thread's work before returning, so the back end has already answered when the hook
// comes back and the fakes need no locks.
void Inline(const char* command) { CloudManager::RunThread(command); }
// The initialiser goes by position: the order here must match the fields of CloudHooks.
const CloudHooks kHooks = {Now, InStack, Push, Find, Settled, RestartLoading, SetLeaving, Developer, Inline};

// Makes an array with nodes n0, n1 and so on, holding the same value under "v". A null cloud
// leaves the attribute out altogether, which is a different case from "0". The caller receives a
// raw pointer and passes it on to a database or to a pull record.
DMArray* MakeArray(const char* id, const char* cloud, const char* value, int nodes = 1) {
    DMArray* array = new DMArray();
    array->SetId(id);
    if (cloud) array->SetArrayValue("cloud", cloud);
    for (int i = 0; i < nodes; ++i) array->AddNode(("n" + std::to_string(i)).c_str())->SetValue("v", value);
    return array;
}

// Answers from queues; an empty queue answers 0. Records every call.
class FakeBackend : public CloudBackend {
public:
    // Scripted answers, used from the front. The last one stays in the queue and repeats: {2}
    // answers 2 to every call, {1, 0} answers 1 once and then 0.
    std::deque<int> login, push, pull;
    // The state number the cloud claims to hold; a successful push raises it.
    int remote = 0;
    std::vector<std::string> calls;
    std::vector<DMArray*> remote_arrays;  // handed out by a successful pull (ownership passes)
    int Login(const char*) override { return Next(&login, "login"); }
    int Push(CloudStateRecord* record) override {
        int answer = Next(&push, "push");
        // Both assignments belong to the if. The record is numbered first and then copied, so the
        // two sides agree: a record at 7 leaves 8 in both. A failed push changes neither.
        if (answer == 0) record->number += 1, remote = record->number;
        return answer;
    }
    int Pull(CloudStateRecord* record) override {
        int answer = Next(&pull, "pull");
        if (answer == 0) {
            record->arrays = remote_arrays;
            // The pointers have been handed over, so a second successful pull must give an empty
            // list and not the same arrays again.
            remote_arrays.clear();
        }
        return answer;
    }
    int GetStateNumber() override { return remote; }
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

private:
    // Logs the call before looking at the queue, so failed calls are counted too.
    int Next(std::deque<int>* answers, const char* name) {
        calls.push_back(name);
        if (answers->empty()) return 0;
        int answer = answers->front();
        if (answers->size() > 1) answers->pop_front();
        return answer;
    }
};

// Stands in for the game's side of a conflict and notes what it is asked to do, in order. While
// automatic is false it declines to apply a cloud state unasked, which leaves the choice to the
// restore screen.
class RecordingResolver : public CloudConflictResolver {
public:
    bool automatic = false;
    std::vector<std::string> applied;
    bool ShouldApplyAutomatically(const CloudStateRecord*) override { return automatic; }
    void PrepareRestoreScreen(Screen*, const CloudStateRecord*) override { applied.push_back("prepare"); }
    void ApplyCloudState(const CloudStateRecord* received) override {
        for (const DMArray* a : received->arrays) applied.push_back(a->id);
    }
    void OnUseLocal() override { applied.push_back("local"); }
};

class CloudManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        CloudManager::ResetForTests();
        CloudManager::SetHooks(&kHooks);
        g_now = 1000000;
        g_stack = {"Background", "MainMenu"};
        g_pushed.clear();
        g_developer = false;
        profile_.CreateEmpty("cloud-test.xml");
    }
    // The reset comes while backend_ and resolver_ still exist: Enable passed their addresses, and
    // they go away with the fixture right after this.
    void TearDown() override {
        CloudManager::ResetForTests();
        CloudManager::SetHooks(nullptr);
        fwtest::Finish();
    }
    // Removes an array of the same id first, so adding "A" twice leaves one "A" with the later
    // value.
    void AddProfileArray(const char* id, const char* cloud, const char* value, int nodes = 1) {
        DMDatabase* db = profile_.GetDatabase();
        db->RemoveArray(id);
        db->InsertArray(MakeArray(id, cloud, value, nodes));
    }
    // Runs frames of dt until the time has passed.
    void Run(float seconds, float dt = 0.1f) {
        // The small slack absorbs float rounding: fifteen steps of 0.1 may add up to slightly less
        // than 1.5, which would otherwise cost an extra frame.
        for (float t = 0; t < seconds - 1e-4f; t += dt) {
            CloudManager::Update(dt);
            // The clock moves after Update, so the first frame still sees the starting second.
            // Parts of a second are carried over, also between calls of Run.
            g_now_fraction += dt;
            while (g_now_fraction >= 1) {
                ++g_now;
                g_now_fraction -= 1;
            }
        }
    }
    void Enable(const char* user = "player") {
        CloudManager::Enable(&backend_, &resolver_, user, "https://example.invalid/update");
    }
    // The tests call this before Enable, so that the file is in place when synchronisation starts.
    void WriteLocalFile(const std::string& text) {
        fwtest::WriteHostFile(fwtest::UserPath("local-cloud-state.xml"), text);
    }

    float g_now_fraction = 0;
    Profile profile_{0};
    FakeBackend backend_;
    RecordingResolver resolver_;
};

// Enable is not called here, so even an array marked for the cloud is not queued, and three
// seconds of frames reach no back end.
TEST_F(CloudManagerTest, DisabledItDoesNothing) {
    AddProfileArray("A", "1", "x");
    CloudManager::QueueProfileArrays(&profile_);
    Run(3);
    EXPECT_TRUE(CloudManager::GetPendingIds().empty());
    EXPECT_TRUE(backend_.calls.empty());
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::Idle);
}

// The local file and the cloud both say 7, so the login is followed by no pull. Array "A" from the
// file must not be left waiting for a push either.
TEST_F(CloudManagerTest, EqualNumbersAfterLoginGoIdleWithoutAPullAndEmptyTheQueue) {
    WriteLocalFile(
        "<?xml version=\"1.0\"?>\n<root><array id=\"!CLOUD_STATE\"><node id=\"cloud_state_number\" value=\"7\"/>"
        "</array><array id=\"A\" cloud=\"1\"><node id=\"n\" v=\"old\"/></array></root>\n");
    backend_.remote = 7;
    Enable();
    Run(1.5);
    EXPECT_EQ(backend_.Count("login"), 1);
    EXPECT_EQ(backend_.Count("pull"), 0);
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::Idle);
    EXPECT_EQ(CloudManager::GetLocalNumber(), 7);
    EXPECT_EQ(CloudManager::GetLastCheck(), 1000000) << "the login of the first frame";
    EXPECT_TRUE(CloudManager::GetPendingIds().empty());
}

// Of the five arrays, "A" alone qualifies: "B" is marked "0", "!INFO" and "!TIMELINES" are kept
// out in spite of their mark, and "BIG" has one node too many. Queueing "A" again replaces the
// waiting copy.
TEST_F(CloudManagerTest, QueueKeepsTheLaterCopyOfEachCloudArrayOnly) {
    backend_.remote = 0;
    Enable();
    Run(1.5);
    ASSERT_EQ(CloudManager::GetState(), CloudSyncState::Idle);
    AddProfileArray("A", "1", "first");
    AddProfileArray("B", "0", "not marked");
    AddProfileArray("!INFO", "1", "identity");
    AddProfileArray("!TIMELINES", "1", "saves");
    AddProfileArray("BIG", "1", "x", CloudManager::kMaxNodes + 1);
    CloudManager::QueueProfileArrays(&profile_);
    AddProfileArray("A", "1", "second");
    CloudManager::QueueProfileArrays(&profile_);
    EXPECT_EQ(CloudManager::GetPendingIds(), std::vector<std::string>{"A"});
    // The push sends the later copy and keeps it as the local file.
    Run(1.2);
    EXPECT_EQ(backend_.Count("push"), 1);
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::Idle);
    std::string file = fwtest::ReadHostFile(fwtest::UserPath("local-cloud-state.xml"));
    EXPECT_NE(file.find("second"), std::string::npos) << file;
    EXPECT_EQ(file.find("first"), std::string::npos) << file;
    EXPECT_NE(file.find("cloud_state_number"), std::string::npos);
    // At most kMaxArrays arrays travel.
    for (int i = 0; i < CloudManager::kMaxArrays + 5; ++i) AddProfileArray(("C" + std::to_string(i)).c_str(), "1", "c");
    // The profile now holds kMaxArrays + 6 arrays that qualify, the new ones and "A", so a count
    // of exactly kMaxArrays shows the limit at work.
    CloudManager::QueueProfileArrays(&profile_);
    EXPECT_EQ((int)CloudManager::GetPendingIds().size(), CloudManager::kMaxArrays);
}

TEST_F(CloudManagerTest, AFailingPushWaitsLongerEachTimeAndStopsUntilFocusReturns) {
    Enable();
    Run(1.5);
    ASSERT_EQ(CloudManager::GetState(), CloudSyncState::Idle);
    // A single entry repeats, so every push from here on fails.
    backend_.push = {2};
    AddProfileArray("A", "1", "x");
    CloudManager::QueueProfileArrays(&profile_);
    std::vector<float> times;
    float t = 0;
    size_t seen = 0;
    // Calls Update directly and leaves g_now alone, so the waits measured here come from the frame
    // times. The waits add up to 1 + 4 + 9 + 16 + 25 = 55 seconds and a further one would be 36,
    // so 200 seconds would show a seventh retry.
    for (; t < 200; t += 0.05f) {
        CloudManager::Update(0.05f);
        if ((size_t)backend_.Count("push") != seen) {
            seen = backend_.Count("push");
            times.push_back(t);
        }
    }
    ASSERT_EQ(times.size(), 7u) << "the first push and six retries";
    const float waits[] = {1, 4, 9, 16, 25};
    // After retry k the wait is k squared seconds. The comparison starts at times[1], the first
    // retry; the gap before it is not checked. The tolerance covers two frames of 0.05.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(times[i + 2] - times[i + 1], waits[i], 0.11f) << i;
    EXPECT_EQ(CloudManager::GetPushRetries(), 6);
    // About 145 seconds have passed since the last retry and the countdown still reads its full 6
    // * 6, so it has stopped running.
    EXPECT_FLOAT_EQ(CloudManager::GetCountdown(), 36);
    // Focus lost and back within 5 s: still nothing; back after more than 5 s: the next frames try again.
    vq_event_t focus = {};
    focus.type = VQ_EVENT_FOCUS;
    // A 1 in b[0] means the focus is lost, a 0 that it is back.
    focus.small.b[0] = 1;
    CloudManager::OnEvent(&focus);
    focus.small.b[0] = 0;
    g_now += 3;
    CloudManager::OnEvent(&focus);
    Run(5);
    EXPECT_EQ(backend_.Count("push"), 7);
    focus.small.b[0] = 1;
    CloudManager::OnEvent(&focus);
    // Six seconds away is past the limit of five. The event itself resets the state and the retry
    // count, before another frame runs; the login follows in the next frames.
    g_now += 6;
    focus.small.b[0] = 0;
    CloudManager::OnEvent(&focus);
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::NeedLogin);
    EXPECT_EQ(CloudManager::GetPushRetries(), 0);
    int logins = backend_.Count("login");
    Run(0.3);
    EXPECT_EQ(backend_.Count("login"), logins + 1);
}

// The answer 5 would repeat, so one login in five seconds shows that the manager stops asking, and
// the screen is pushed once.
TEST_F(CloudManagerTest, LoginFiveAsksForAnUpdateOnce) {
    backend_.login = {5};
    Enable();
    Run(5);
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::UpdateRequired);
    EXPECT_EQ(g_pushed, std::vector<std::string>{"CloudUpdateRequired"});
    EXPECT_EQ(backend_.Count("login"), 1);
}

// With no local file the local number starts below the cloud's 3, which leads to a pull. Three
// arrays arrive and one counts: "!INFO" is dropped although it is marked, and "B" because it is
// not.
TEST_F(CloudManagerTest, ANewerCloudIsOfferedAndItsIdentityNeverApplied) {
    backend_.remote = 3;
    backend_.remote_arrays = {MakeArray("A", "1", "cloud"), MakeArray("!INFO", "1", "other identity"),
                              MakeArray("B", nullptr, "unmarked")};
    Enable();
    LogMark();
    Run(1.5);
    EXPECT_TRUE(LogContains("CloudManager Received 1 arrays."));
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::Pulled);
    Run(0.2);
    EXPECT_EQ(g_pushed, std::vector<std::string>{"CloudRestore"});
    // Takes the player's part at the restore screen. The cloud's number becomes the local one, its
    // array goes to the resolver, and loading starts again last.
    CloudManager::UseCloud();
    EXPECT_EQ(resolver_.applied, (std::vector<std::string>{"prepare", "A"}));
    EXPECT_EQ(CloudManager::GetLocalNumber(), 3);
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::Idle);
    EXPECT_EQ(g_pushed.back(), "!Loading");
    std::string file = fwtest::ReadHostFile(fwtest::UserPath("local-cloud-state.xml"));
    EXPECT_EQ(file.find("other identity"), std::string::npos);
}

TEST_F(CloudManagerTest, BadFilesAndAnswersGiveOneReportAndNoHang) {
    struct Case {
        const char* name;
        std::string file;
        // Serves twice: as the local number expected from the file and as the cloud's number. With
        // both equal the manager goes idle without a pull.
        int32_t number;
    } cases[] = {
        {"no state", "<?xml version=\"1.0\"?>\n<root><array id=\"A\" cloud=\"1\"><node id=\"n\"/></array></root>\n", 0},
        {"abc",
         "<?xml version=\"1.0\"?>\n<root><array id=\"!CLOUD_STATE\"><node id=\"cloud_state_number\" value=\"abc\"/>"
         "</array></root>\n",
         0},
        {"broken", "<?xml version=\"1.0\"?>\n<root><array id=\"!CLOUD_STATE\"><node id=", 0},
        {"fine",
         "<?xml version=\"1.0\"?>\n<root><array id=\"!CLOUD_STATE\"><node id=\"cloud_state_number\" value=\"12\"/>"
         "</array></root>\n",
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudManager::ResetForTests();
        // Assigns into the same object, so calls and answers of the case before are gone while the
        // address given to Enable stays the same.
        backend_ = FakeBackend();
        backend_.remote = c.number;
        WriteLocalFile(c.file);
        // Set before Enable so that reports about reading the file fall into this case's count.
        LogMark();
        Enable();
        Run(1.5);
        EXPECT_EQ(CloudManager::GetLocalNumber(), c.number);
        EXPECT_EQ(CloudManager::GetState(), CloudSyncState::Idle);
        EXPECT_LE(LogCount("is not a number"), 1);
    }
    // A push answered 99: reported, tried again later.
    backend_.push = {99};
    AddProfileArray("A", "1", "x");
    CloudManager::QueueProfileArrays(&profile_);
    LogMark();
    Run(1.2);
    EXPECT_EQ(CloudManager::GetState(), CloudSyncState::PushFailed);
    EXPECT_TRUE(LogContains("CloudManager: the back end answered 99 to a push; tried again later."));
}

}  // namespace
