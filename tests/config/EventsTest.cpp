/*
 * Drives the engine's event queues from posting to delivery and checks what reaches a stand-alone
 * program record. The fixture makes program_ the current program, with RecordEvent as its handler;
 * each delivered event is copied into g_received, and g_onEventAction may then react to it.
 * Posting a key updates the key state at once, while the handler hears of it only when
 * VQI_DispatchEvents runs, so tests check state before dispatch and records after it. Queues,
 * console, configuration and running flag are global, which is why SetUp and TearDown both reset
 * them.
 */
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A copy of what the tests compare. The text is a string of its own because payload memory is
// freed once the event has been delivered.
struct Received {
    int type;
    int code;
    int changed;
    std::string text;
    int control = 0;
    int shift = 0;
};

// Kept at file level because the program's handler is a plain function pointer that carries no
// context.
std::vector<Received> g_received;
void (*g_onEventAction)(const vq_event_t*) = nullptr;

int RecordEvent(const vq_event_t* e) {
    Received r{e->type, e->small.i, e->data.b[0], "", VQ_EventControlHeld(e), VQ_EventShiftHeld(e)};
    // Other event types keep different data at this offset, so it is read as text for console
    // commands only.
    if (e->type == VQ_EVENT_CONSOLE_COMMAND) r.text = (const char*)VQ_EventGetPointer(e, 8);
    g_received.push_back(r);
    // The action runs after the record is stored, so events it posts can't come ahead of the one
    // being handled.
    if (g_onEventAction) g_onEventAction(e);
    return 1;
}

int ConsumeEverything(const vq_event_t*) { return 1; }

// Payloads handed to the queue are freed by it, so each must be a heap block of its own; a string
// literal would not do.
char* HeapText(const char* s) {
    char* p = (char*)malloc(strlen(s) + 1);
    strcpy(p, s);
    return p;
}

vq_event_t Key(int type, int code) {
    vq_event_t e;
    VQ_InitEvent(&e, type);
    e.small.i = code;
    return e;
}

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start-up creates the engine mutexes; the queue is guarded by RESOURCE_QUEUE.
        if (!VQI_GetEngineMutex(VQ_MUTEX_RESOURCE_QUEUE)) VQI_CreateEngineMutexes();
        g_received.clear();
        g_onEventAction = nullptr;
        program_ = {};
        program_.OnEvent = RecordEvent;
        // program_ ends with the test, so the program that was current before has to be put back
        // in TearDown.
        previous_ = VQI_GetCurrentProgram();
        VQI_SetCurrentProgram(&program_);
        VQI_SetEngineRunning(true);
        VQI_ResetInputState();
        VQI_ResetProgramConfig();
        VQI_SetConsoleOpen(0);
        VQI_SetConsoleEventHooks(nullptr);
    }
    void TearDown() override {
        // Events a test left undelivered would otherwise reach the next test's program.
        VQI_ClearEventQueues();
        VQI_SetConsoleOpen(0);
        VQI_SetConsoleEventHooks(nullptr);
        VQI_ResetProgramConfig();
        VQI_SetEngineRunning(false);
        VQI_SetDeveloperMode(false);
        VQI_SetCurrentProgram(previous_);
    }

    // Opens the console by posting its toggle key, so the real opening path runs. The hook set
    // here takes every event offered to the console, which lets tests see what is kept from the
    // program.
    void OpenConsole() {
        ProgramConfig* config = VQI_GetProgramConfig();
        VQI_SetConsoleEnabled(true);
        VQI_SetDeveloperMode(true);
        vq_console_event_hooks_t hooks = {ConsumeEverything, nullptr};
        VQI_SetConsoleEventHooks(&hooks);
        vq_event_t toggle = Key(VQ_EVENT_KEY_DOWN, config->console_toggle_key);
        VQI_PostInputEvent(&toggle);
        ASSERT_EQ(VQI_IsConsoleOpen(), 1);
    }

    vq_program_t program_;
    vq_program_t* previous_ = nullptr;
};

TEST_F(EventsTest, InitEventZeroesTheWholeRecord) {
    vq_event_t e;
    // With every byte set beforehand, the memcmp below also catches bytes that VQ_InitEvent failed
    // to clear.
    memset(&e, 0xAB, sizeof e);
    EXPECT_EQ(VQ_InitEvent(&e, 14), &e);
    EXPECT_EQ(e.type, 14);
    vq_event_t zero;
    memset(&zero, 0, sizeof zero);
    zero.type = 14;
    EXPECT_EQ(memcmp(&e, &zero, sizeof e), 0);
    EXPECT_EQ(offsetof(vq_event_t, small), 4u);
    EXPECT_EQ(offsetof(vq_event_t, data), 8u);
}

TEST_F(EventsTest, KeyDownSetsStateAndMarksOnlyRealChanges) {
    vq_event_t down = Key(VQ_EVENT_KEY_DOWN, 65);
    VQI_PostInputEvent(&down);
    // Bit 1 means held and bit 2 means pressed since the last read. Reading clears bit 2, so the
    // first read gives 3 and the second 1.
    EXPECT_EQ(VQ_GetKeyState(65), 3u);
    EXPECT_EQ(VQ_GetKeyState(65), 1u);

    VQI_PostInputEvent(&down);  // repeat without a key-up
    vq_event_t up = Key(VQ_EVENT_KEY_UP, 65);
    VQI_PostInputEvent(&up);
    // The repeat set no new pressed bit: the state stayed 1 and the key-up made it 0. A fresh
    // press would have left 2 here.
    EXPECT_EQ(VQ_GetKeyState(65), 0u);

    VQI_DispatchEvents();
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[0].changed, 1);
    EXPECT_EQ(g_received[1].changed, 0);
    EXPECT_EQ(g_received[2].type, VQ_EVENT_KEY_UP);
    EXPECT_EQ(g_received[2].changed, 1);
}

// A whole CONTROL (SHIFT) chord posted before the frame that delivers it: the key still says the
// modifier was held when it came in, though its state is up by then.
TEST_F(EventsTest, AKeyRemembersControlAndShiftHeldWhenItCameIn) {
    // 17 is CONTROL and 16 is SHIFT; each must show in its own flag and never in the other.
    for (int modifier : {17, 16}) {
        g_received.clear();
        const vq_event_t keys[] = {Key(VQ_EVENT_KEY_DOWN, modifier), Key(VQ_EVENT_KEY_DOWN, 36),
                                   Key(VQ_EVENT_KEY_UP, 36),         Key(VQ_EVENT_KEY_UP, modifier),
                                   Key(VQ_EVENT_KEY_DOWN, 36),       Key(VQ_EVENT_KEY_UP, 36)};
        for (const vq_event_t& key : keys) VQI_PostInputEvent(&key);
        EXPECT_EQ(VQ_GetKeyState(modifier) & VQ_KEY_STATE_DOWN, 0u);
        VQI_DispatchEvents();
        ASSERT_EQ(g_received.size(), 6u);
        // The modifier's own key-down already counts as held, its own key-up no longer does. The
        // last two entries are the same key pressed without the modifier.
        const int held[] = {1, 1, 1, 0, 0, 0};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(modifier == 17 ? g_received[i].control : g_received[i].shift, held[i]) << modifier << " " << i;
            EXPECT_EQ(modifier == 17 ? g_received[i].shift : g_received[i].control, 0) << modifier << " " << i;
        }
    }
}

TEST_F(EventsTest, InputIsDeliveredBeforeTheGeneralQueueAndOnlyOnce) {
    vq_event_t lowMemory;
    VQ_InitEvent(&lowMemory, VQ_EVENT_LOW_MEMORY);
    VQ_PostEvent(&lowMemory);
    vq_event_t key = Key(VQ_EVENT_KEY_DOWN, 32);
    VQI_PostInputEvent(&key);

    VQI_DispatchEvents();
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].type, VQ_EVENT_KEY_DOWN);
    EXPECT_EQ(g_received[1].type, VQ_EVENT_LOW_MEMORY);

    // A second dispatch with nothing new posted must deliver nothing.
    VQI_DispatchEvents();
    EXPECT_EQ(g_received.size(), 2u);
}

TEST_F(EventsTest, EventsPostedDuringDeliveryArriveNextFrame) {
    g_onEventAction = [](const vq_event_t* e) {
        // Reacting to the focus event alone keeps the events posted here from posting more when
        // they arrive.
        if (e->type == VQ_EVENT_FOCUS) {
            vq_event_t again;
            VQ_InitEvent(&again, VQ_EVENT_CLOUD_CHANGED);
            VQ_PostEvent(&again);
            vq_event_t key = Key(VQ_EVENT_KEY_DOWN, 66);
            VQI_PostInputEvent(&key);
        }
    };
    vq_event_t focus;
    VQ_InitEvent(&focus, VQ_EVENT_FOCUS);
    VQ_PostEvent(&focus);

    VQI_DispatchEvents();
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].type, VQ_EVENT_FOCUS);

    VQI_DispatchEvents();
    ASSERT_EQ(g_received.size(), 3u);
    // The key comes first again, although it was posted after the cloud event.
    EXPECT_EQ(g_received[1].type, VQ_EVENT_KEY_DOWN);
    EXPECT_EQ(g_received[2].type, VQ_EVENT_CLOUD_CHANGED);
}

// Only this thread dispatches, so g_received needs no lock. The loop runs until 1000 of the 2000
// events have arrived, which makes deliveries overlap with posts; the dispatch after the joins
// collects the rest.
TEST_F(EventsTest, PostsFromOtherThreadsAreAllDelivered) {
    const int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i) {
                vq_event_t e;
                VQ_InitEvent(&e, VQ_EVENT_APP_MESSAGE);
                VQ_PostEvent(&e);
            }
        });
    }
    // Frames run while the loader threads post.
    while (g_received.size() < (size_t)(kThreads * kEach) / 2) VQI_DispatchEvents();
    for (std::thread& t : threads) t.join();
    VQI_DispatchEvents();
    EXPECT_EQ(g_received.size(), (size_t)(kThreads * kEach));
}

// The same key goes in by both routes, as input and through the general queue, and the console
// takes it each time. Only the command is left for the program.
TEST_F(EventsTest, OpenConsoleKeepsKeysFromTheProgramButNotCommands) {
    OpenConsole();
    EXPECT_EQ(program_.console_open, 1);

    vq_event_t key = Key(VQ_EVENT_KEY_DOWN, 65);
    VQI_PostInputEvent(&key);
    VQ_PostEvent(&key);  // a queued key-down is offered to the console at delivery too
    VQI_PostTextEvent("spawn enemy");
    VQI_DispatchEvents();

    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].type, VQ_EVENT_CONSOLE_COMMAND);
    EXPECT_EQ(g_received[0].text, "spawn enemy");
    EXPECT_EQ(VQ_GetKeyState(65), 0u);  // consumed before the key state changed
}

TEST_F(EventsTest, ConsoleKeyClosesTheConsoleOutsideDeveloperMode) {
    OpenConsole();
    VQI_SetDeveloperMode(false);
    // The default key applies because SetUp has reset the configuration.
    vq_event_t toggle = Key(VQ_EVENT_KEY_DOWN, VQ_DEFAULT_CONSOLE_TOGGLE_KEY);
    VQI_PostInputEvent(&toggle);
    EXPECT_EQ(VQI_IsConsoleOpen(), 0);
    EXPECT_EQ(program_.console_open, 0);
    VQI_DispatchEvents();
    EXPECT_TRUE(g_received.empty());  // the console key itself goes no further
}

// The second press changes nothing and is dropped, so two events arrive. A repeated key-down
// posted as input is still delivered, only marked as unchanged.
TEST_F(EventsTest, ButtonStateQueuesOnlyChanges) {
    VQI_SetButtonState(826, 1);
    VQI_SetButtonState(826, 1);
    EXPECT_EQ(VQ_GetKeyState(826), 3u);
    VQI_SetButtonState(826, 0);
    VQI_DispatchEvents();
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].type, VQ_EVENT_KEY_DOWN);
    EXPECT_EQ(g_received[0].code, 826);
    EXPECT_EQ(g_received[1].type, VQ_EVENT_KEY_UP);
}

TEST_F(EventsTest, AKeyTappedBetweenTwoReadsIsSeenOnce) {
    vq_event_t down = Key(VQ_EVENT_KEY_DOWN, 40), up = Key(VQ_EVENT_KEY_UP, 40);
    VQI_PostInputEvent(&down);
    VQI_PostInputEvent(&up);
    // The release cleared bit 1 but left bit 2, so a tap shorter than a frame isn't lost; this
    // read uses it up.
    EXPECT_EQ(VQ_GetKeyState(40), 2u);  // pressed, no longer held
    EXPECT_EQ(VQ_GetKeyState(40), 0u);
    // Key 39 keeps its pressed bit through this call too, so the difference for 826 lies in the
    // code and not in the route.
    VQI_SetButtonState(39, 1);
    VQI_SetButtonState(39, 0);
    EXPECT_EQ(VQ_GetKeyState(39), 2u);
    VQI_SetButtonState(826, 1);
    VQI_SetButtonState(826, 0);
    EXPECT_EQ(VQ_GetKeyState(826), 0u);  // pad buttons keep no pressed bit past their release
}

TEST_F(EventsTest, NothingReachesTheProgramBeforeTheEngineRuns) {
    VQI_SetEngineRunning(false);
    // A null text must be accepted here as well as held back from the program.
    VQI_PostTextEvent(nullptr);
    VQI_DispatchEvents();
    EXPECT_TRUE(g_received.empty());
}

TEST_F(EventsTest, OwnedPayloadsAreFreedAfterDelivery) {
    // The sanitizer build reports any block left behind.
    vq_event_t post;
    VQ_InitEvent(&post, VQ_EVENT_SOCIAL_POST);
    VQ_EventSetPointer(&post, 8, HeapText("a"));
    VQ_EventSetPointer(&post, 16, HeapText("b"));
    VQ_EventSetPointer(&post, 24, HeapText("c"));
    VQ_PostEvent(&post);

    vq_event_t login;
    VQ_InitEvent(&login, VQ_EVENT_SOCIAL_LOGIN);
    // The strings and the array that holds them are separate blocks, and all have to be freed; the
    // two unused places stay null.
    char** user = (char**)calloc(4, sizeof(char*));
    user[0] = HeapText("name");
    user[1] = HeapText("id");
    VQ_EventSetPointer(&login, 16, user);
    VQ_EventSetPointer(&login, 8, HeapText("token"));
    VQ_PostEvent(&login);

    vq_event_t friends;
    VQ_InitEvent(&friends, VQ_EVENT_FRIEND_LIST);
    // Two entries of 24 bytes. With 8-byte pointers the first pair fills bytes 0 to 15 and the
    // second 24 to 39; the rest of each entry stays zero.
    char* entries = (char*)calloc(2, 24);
    char* texts[4] = {HeapText("f1"), HeapText("i1"), HeapText("f2"), HeapText("i2")};
    memcpy(entries, texts, 2 * sizeof(char*));
    memcpy(entries + 24, texts + 2, 2 * sizeof(char*));
    VQ_EventSetPointer(&friends, 8, entries);
    // The number of entries travels with the event, since the block itself doesn't tell how many
    // text pairs it holds.
    VQ_EventSetInt32(&friends, 16, 2);
    VQ_PostEvent(&friends);

    vq_event_t scores;
    VQ_InitEvent(&scores, VQ_EVENT_LEADERBOARD_SCORES);
    VQ_EventSetPointer(&scores, 8, HeapText("cat"));
    VQ_EventSetPointer(&scores, 16, HeapText("player"));
    VQ_EventSetPointer(&scores, 40, calloc(3, 332));
    VQ_PostEvent(&scores);

    VQI_DispatchEvents();
    EXPECT_EQ(g_received.size(), 4u);
}

// The event arrives without a call to VQI_DispatchEvents and with the engine marked as not
// running, a state in which the queues deliver nothing.
TEST_F(EventsTest, DirectDeliveryBypassesTheQueues) {
    vq_event_t video;
    VQ_InitEvent(&video, VQ_EVENT_VIDEO_PARAMETERS);
    VQ_EventSetPointer(&video, 16, VQI_GetVideoParameters(&program_));
    VQI_SetEngineRunning(false);  // start-up hands type 16 over before the engine runs
    VQI_DeliverEventDirect(&video);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].type, VQ_EVENT_VIDEO_PARAMETERS);
}

}  // namespace
