// The developer console: filtering, commands, input routing, autocompletion, clipboard, drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleTestSupport.h"
#include "core/Console.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/ExtensionCalls.h"

namespace {

std::vector<std::string> g_events;  // "type" or "7:text" as OnEvent saw them

// Copies the command text while the callback runs, so later comparisons do not depend on the
// event's storage. A null text is recorded as "7:".
int RecordEvent(const vq_event_t* e) {
    if (e->type == VQ_EVENT_CONSOLE_COMMAND) {
        const char* text = (const char*)VQ_EventGetPointer(e, 8);
        g_events.push_back(std::string("7:") + (text ? text : ""));
    } else {
        g_events.push_back(std::to_string(e->type));
    }
    return 0;
}

// The console is one shared object, so SetUp resets its fields before each test and TearDown turns
// the global switches off again. Posted events reach the console at once; what it lets through
// waits until Frame hands it to the program's OnEvent, where RecordEvent notes it.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(0);
        VQI_SetDeveloperMode(true);
        VQI_SetConsoleEnabled(true);
        // Installed before Start, so that whatever the console asks of graphics or extensions from
        // here on reaches the fakes.
        recorder.Install();
        VQConsole* c = Console();
        c->Start(nullptr);
        c->FreeAutocompletions();
        c->FreeInputHistory();
        c->SetInput(nullptr);
        c->font = nullptr;
        // At 1 the panel is drawn at its full height, at 0 nothing is drawn; setting it here
        // spares the tests any waiting for the console to open.
        c->open_amount = 1;
        c->blink_timer = 0;
        c->overlay_feature = 0;
        c->control_held = c->left_button_held = 0;
        // Zeroing leaves the callbacks other than OnEvent null.
        memset(&program, 0, sizeof program);
        program.OnEvent = RecordEvent;
        VQI_SetCurrentProgram(&program);
        VQI_SetEngineRunning(true);
        // Drops events left over from setup or an earlier test, which would otherwise turn up in
        // g_events at the first Frame.
        VQI_ClearEventQueues();
        VQI_ResetInputState();
        // Key 9 is Tab, so in these tests Tab toggles the console unless a test picks another key.
        VQI_GetProgramConfig()->console_toggle_key = 9;
        VQI_SetConsoleOpen(1);
        g_events.clear();
    }

    void TearDown() override {
        VQI_SetConsoleOpen(0);
        VQI_ClearEventQueues();
        Console()->FreeAutocompletions();
        Console()->FreeInputHistory();
        Console()->Stop();
        VQI_SetEngineRunning(false);
        // The program is a member of the fixture, so its address must be withdrawn before the
        // fixture is destroyed.
        VQI_SetCurrentProgram(nullptr);
        VQI_SetDeveloperMode(false);
    }

    static VQConsole* Console() { return VQI_GetConsole(); }

    // The code goes into a different member by type: a single byte for characters, a full integer
    // for the others.
    static void Post(int type, int code) {
        vq_event_t e;
        VQ_InitEvent(&e, type);
        if (type == VQ_EVENT_CHARACTER)
            e.small.b[0] = (uint8_t)code;
        else
            e.small.i = code;
        VQI_PostInputEvent(&e);
    }
    // Typed characters, as the host's text input posts them.
    static void Type(const char* text) {
        // The cast keeps bytes above 127 from turning into negative codes where char is signed.
        for (const char* p = text; *p; ++p) Post(VQ_EVENT_CHARACTER, (uint8_t)*p);
    }
    // Sends all three events of a real Return press, so a test would notice if both the key and
    // the '\r' submitted the line.
    static void Enter() {
        Post(VQ_EVENT_KEY_DOWN, 13);
        Post(VQ_EVENT_CHARACTER, '\r');
        Post(VQ_EVENT_KEY_UP, 13);
    }
    static void Frame() { VQI_DispatchEvents(); }

    void Draw() {
        // Without this the recorder would still hold the calls of earlier frames, and FirstRect
        // would return an old panel.
        recorder.Clear();
        Console()->Draw();
    }

    // History texts drawn this frame (the fourth column of each line).
    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> out;
        auto texts = recorder.Texts();
        // Each history line is drawn as four texts, the first starting with "#" and containing ":
        // ". The bound i + 3 keeps the read of the fourth inside the list, and skipping 3 more
        // lands on the next line's first text. Other texts, such as the input line, are passed
        // over.
        for (size_t i = 0; i + 3 < texts.size(); ++i) {
            if (texts[i].text.rfind("#", 0) == 0 && texts[i].text.find(": ") != std::string::npos) {
                out.push_back(texts[i + 3].text);
                i += 3;
            }
        }
        return out;
    }

    // Destroyed with the fixture, after TearDown, so the real service table comes back only once
    // the console has stopped.
    RecordingGraphics recorder;
    vq_program_t program;
};

// The name is set on the new thread's own context, because filters match the thread name as well
// as the text. Joining makes sure the line is in the history on return.
void LogFromThread(const char* name, const char* text) {
    std::thread t([&] {
        VQI_GetThreadContext()->name = name;
        VQ_Print("%s", text);
    });
    t.join();
}

// "!" followed by text hides matching lines, while "!" alone searches for an exclamation mark.
// Case is ignored, and the match is coloured in the original spelling. "from a thread" matches
// "loader" through its thread name only, so nothing in its text is coloured.
TEST_F(ConsoleTest, FilterTable) {
    VQ_Print("plain line");
    VQ_Print("the Loader started");
    VQ_Print("wow!");
    LogFromThread("Loader", "from a thread");
    struct {
        const char* filter;
        std::vector<std::string> shown;  // newest last
    } rows[] = {
        {"!Loader", {"plain line", "wow!"}},  {"!loader", {"plain line", "wow!"}},
        {"!", {"wow|#1199ff|!|#ffffff|"}},    {"loader", {"the |#1199ff|Loader|#ffffff| started", "from a thread"}},
        {"wow!", {"|#1199ff|wow!|#ffffff|"}},
    };
    for (const auto& row : rows) {
        Console()->SetInput(row.filter);
        Draw();
        std::vector<std::string> shown = ShownTexts();
        std::vector<std::string> expected(row.shown.rbegin(), row.shown.rend());
        // Lines are drawn from the newest upwards; the start-up banner lines pass "!" filters too.
        std::vector<std::string> mine;
        for (const std::string& s : shown)
            if (s.find("Ostrel VQ") == std::string::npos && s.find("---") == std::string::npos &&
                s.find("Logging started") == std::string::npos)
                mine.push_back(s);
        EXPECT_EQ(mine, expected) << "filter '" << row.filter << "'";
    }
}

TEST_F(ConsoleTest, NumberSignScrollsToTheHistoryPositionWithoutCommandOrHistory) {
    for (int i = 0; i < 300; ++i) VQ_Print("line %d", i);
    Type("#100");
    Enter();
    Frame();
    EXPECT_TRUE(g_events.empty()) << "no command event, no key reached the program";
    EXPECT_TRUE(Console()->input_history.IsEmpty());
    Draw();
    // The lock is held while pointers into the history are read; the texts are copied so they can
    // be compared after Unlock.
    Console()->Lock();
    int count = Console()->HistoryCount();
    const ConsoleLine* last = Console()->HistoryLine(count - 1);
    std::string echoed = last && last->text ? last->text : "";
    // Positions count from 1, so position 100 is index 99.
    const ConsoleLine* hundredth = Console()->HistoryLine(99);
    std::string expected = hundredth->text;
    Console()->Unlock();
    EXPECT_EQ(echoed, "#100");
    std::vector<std::string> shown = ShownTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), expected) << "history position 100 at the bottom";
}

// The offset counts lines upwards from the newest. A huge number is held to the last position,
// offset 0, while a negative number, letters or nothing at all count as position 0, an offset of
// the whole history.
TEST_F(ConsoleTest, NumberSignClampsHugeNegativeAndLetters) {
    for (int i = 0; i < 50; ++i) VQ_Print("line %d", i);
    const char* inputs[] = {"#99999999999999999999999", "#-5", "#abc", "#"};
    for (const char* input : inputs) {
        Console()->SetInput(input);
        Enter();
        // The count is read anew after each Enter, because the echoed input lengthens the history.
        Console()->Lock();
        int count = Console()->HistoryCount();
        Console()->Unlock();
        int offset = Console()->scroll_offset;
        if (strcmp(input, "#99999999999999999999999") == 0)
            EXPECT_EQ(offset, 0) << input;
        else
            EXPECT_EQ(offset, count) << input << ": position 0";
    }
}

TEST_F(ConsoleTest, ReturnPostsOneCommandAndKeysStayInTheConsole) {
    Type("hello");
    Enter();
    Post(VQ_EVENT_KEY_DOWN, 65);
    Post(VQ_EVENT_KEY_UP, 65);
    Frame();
    // Five characters, Return and key 65 were posted, yet the program sees just the one command
    // event.
    EXPECT_EQ(g_events, std::vector<std::string>{"7:hello"});
    ASSERT_EQ(Console()->input_history.Count(), 1);
    EXPECT_STREQ(Console()->input_history[0], "hello");
    Console()->Lock();
    const ConsoleLine* echo = Console()->HistoryLine(Console()->HistoryCount() - 1);
    EXPECT_STREQ(echo->text, "hello");
    Console()->Unlock();
}

TEST_F(ConsoleTest, ClosedConsoleLetsEveryEventThrough) {
    VQI_SetConsoleOpen(0);
    Post(VQ_EVENT_KEY_DOWN, 65);
    Post(VQ_EVENT_CHARACTER, 'a');
    Post(VQ_EVENT_KEY_UP, 65);
    Frame();
    // Key down is type 8, character 1 and key up 9, delivered in the order they were posted.
    EXPECT_EQ(g_events, (std::vector<std::string>{"8", "1", "9"}));
    EXPECT_STREQ(Console()->input, "");
    // The console key opens it; from then on keys stay in the console.
    Post(VQ_EVENT_KEY_DOWN, 9);
    EXPECT_TRUE(VQI_IsConsoleOpen());
    EXPECT_EQ(program.console_open, 1);
    g_events.clear();
    Post(VQ_EVENT_KEY_DOWN, 65);
    // Had the toggle key or key 65 been queued for the program, this Frame would deliver it.
    Frame();
    EXPECT_TRUE(g_events.empty());
}

// A new text is skipped when an existing entry already matches it, so order matters: "abcdef" then
// "abc" leaves one entry, the reverse leaves two.
TEST_F(ConsoleTest, AutocompletionRegistration) {
    VQ_RegisterAutocompletion("abcdef", nullptr);
    VQ_RegisterAutocompletion("abc", nullptr);  // found by abcdef: skipped
    VQ_RegisterAutocompletion("xyz", nullptr);
    VQ_RegisterAutocompletion("xy", nullptr);  // prefix match of xyz: skipped
    VQ_RegisterAutocompletion(nullptr, "nothing");
    ASSERT_EQ(Console()->autocompletions.Count(), 2);
    VQConsole* c = Console();
    c->FreeAutocompletions();
    VQ_RegisterAutocompletion("abc", nullptr);
    VQ_RegisterAutocompletion("abcdef", nullptr);  // not found by "abcdef": added
    EXPECT_EQ(c->autocompletions.Count(), 2);
    // Remembers where the history ends, so the scan below reads only lines logged by the rejected
    // registrations.
    int before = c->HistoryCount();
    for (const char* bad : {"res:///x", "a//b", "a|b", "../x"}) VQ_RegisterAutocompletion(bad, nullptr);
    EXPECT_EQ(c->autocompletions.Count(), 2);
    c->Lock();
    std::string all;
    for (int i = before; i < c->HistoryCount(); ++i) all += std::string(c->HistoryLine(i)->text) + "\n";
    c->Unlock();
    EXPECT_NE(all.find("Invalid autocompletion string registered: 'res:///x' is not allowed."), std::string::npos)
        << all;
    EXPECT_NE(all.find("Invalid autocompletion string registered: 'a//b' is not allowed."), std::string::npos);
    // The extension call registers its parameter the same way, without description.
    VQ_CallExtension("Console_AddCommand", "PlayMusic");
    ASSERT_EQ(c->autocompletions.Count(), 3);
    EXPECT_STREQ(c->autocompletions[2]->text.Get(), "PlayMusic");
    EXPECT_TRUE(c->autocompletions[2]->description.IsEmpty());
}

// Empty input gives the first entry registered. The prefix comparison ignores case, so "play"
// works, but the search inside an entry does not: "Music" is found in both and the first
// registered wins, while "music" finds nothing.
TEST_F(ConsoleTest, FindAutocompletionPrefersPrefixThenContains) {
    VQ_RegisterAutocompletion("StopMusic", nullptr);
    VQ_RegisterAutocompletion("PlayMusic", nullptr);
    EXPECT_STREQ(Console()->FindAutocompletion(""), "StopMusic");
    EXPECT_STREQ(Console()->FindAutocompletion("play"), "PlayMusic");
    EXPECT_STREQ(Console()->FindAutocompletion("Music"), "StopMusic");
    EXPECT_EQ(Console()->FindAutocompletion("music"), nullptr);
}

TEST_F(ConsoleTest, TabCompletesWhenTabIsNotTheConsoleKey) {
    VQ_RegisterAutocompletion("PlayMusic", nullptr);
    Type("PlayM");
    Post(VQ_EVENT_KEY_DOWN, 9);  // the console key: toggles, no completion
    EXPECT_STREQ(Console()->input, "PlayM");
    EXPECT_FALSE(VQI_IsConsoleOpen());
    // The key press above closed the console, so it has to be reopened before Tab can be tried as
    // a completion key.
    VQI_SetConsoleOpen(1);
    VQI_GetProgramConfig()->console_toggle_key = 192;
    Post(VQ_EVENT_KEY_DOWN, 9);
    EXPECT_STREQ(Console()->input, "PlayMusic");
    // The cursor moves behind the completed text, which is 9 characters long.
    EXPECT_EQ(Console()->cursor, 9);
}

// The matched part is coloured and keeps the spelling of the registered entry, so typing "pla"
// still shows "Pla". A description is added only while exactly one entry matches; with PlaySound
// registered as well, "pla" shows two names and no description.
TEST_F(ConsoleTest, SuggestionLineMarksTheMatchAndAddsTheOnlyDescription) {
    VQ_RegisterAutocompletion("PlayMusic", "Plays a music file.");
    Type("Pla");
    EXPECT_STREQ(Console()->suggestions.Get(),
                 "Autocomplete (tab): |#ffaa55|Pla|#ffffff|yMusic \n\nPlays a music file.");
    VQ_RegisterAutocompletion("PlaySound", "Plays a sound.");
    Console()->SetInput("pla");
    EXPECT_STREQ(Console()->suggestions.Get(),
                 "Autocomplete (tab): |#ffaa55|Pla|#ffffff|yMusic |#ffaa55|Pla|#ffffff|ySound ");
    Console()->SetInput("Sound");
    EXPECT_STREQ(Console()->suggestions.Get(), "Autocomplete (tab): Play|#ffaa55|Sound|#ffffff| \n\nPlays a sound.");
    Console()->SetInput("");
    EXPECT_TRUE(Console()->suggestions.IsEmpty());
}

TEST_F(ConsoleTest, ControlCWithEmptyInputCopiesTheWholeHistory) {
    VQ_Print("first");
    VQ_Print("second");
    Post(VQ_EVENT_KEY_DOWN, 17);
    Post(VQ_EVENT_KEY_DOWN, 67);
    ASSERT_EQ(recorder.clipboard_sets.size(), 1u);
    std::string expected;
    Console()->Lock();
    // Lines are joined without a separator, which is why "firstsecond" must appear in the result.
    for (int i = 0; i < Console()->HistoryCount(); ++i) expected += Console()->HistoryLine(i)->text;
    Console()->Unlock();
    EXPECT_EQ(recorder.clipboard_sets[0], expected);
    EXPECT_NE(expected.find("firstsecond"), std::string::npos);
    Type("abc");
    // Key 17 was never released, so control still counts as held. With text in the input line,
    // that text is copied instead of the history.
    Post(VQ_EVENT_KEY_DOWN, 67);
    ASSERT_EQ(recorder.clipboard_sets.size(), 2u);
    EXPECT_EQ(recorder.clipboard_sets[1], "abc");
}

TEST_F(ConsoleTest, PasteStopsAtLineBreaksAndTheInputLimit) {
    recorder.clipboard_text = "one\ntwo";
    Post(VQ_EVENT_KEY_DOWN, 17);
    Post(VQ_EVENT_KEY_DOWN, 86);
    EXPECT_STREQ(Console()->input, "one");
    recorder.clipboard_text = std::string(600, 'x');
    Console()->SetInput(nullptr);
    Post(VQ_EVENT_KEY_DOWN, 86);
    // Pasting 600 characters stops at 510, one short of what typing can reach.
    EXPECT_EQ(strlen(Console()->input), 510u);
    // A full line stays within its buffer whatever the cursor.
    Console()->cursor = 0;
    // Control is released so that the next characters count as typing. Only one more fits, since
    // 510 plus 1 makes 511; the rest, and the paste that follows, are dropped.
    Post(VQ_EVENT_KEY_UP, 17);
    Type("yz");
    Post(VQ_EVENT_KEY_DOWN, 17);
    Post(VQ_EVENT_KEY_DOWN, 86);
    EXPECT_EQ(strlen(Console()->input), 511u);
}

TEST_F(ConsoleTest, EditingKeysAndInputHistory) {
    Type("abc");
    // Left moves the cursor between b and c, so the backspace character removes b. Home and Delete
    // then remove a, leaving "c".
    Post(VQ_EVENT_KEY_DOWN, 37);
    Post(VQ_EVENT_CHARACTER, 8);
    EXPECT_STREQ(Console()->input, "ac");
    Post(VQ_EVENT_KEY_DOWN, 36);
    Post(VQ_EVENT_KEY_DOWN, 46);
    EXPECT_STREQ(Console()->input, "c");
    Post(VQ_EVENT_KEY_UP, 27);
    EXPECT_STREQ(Console()->input, "");
    Type("one");
    Enter();
    Type("two");
    Enter();
    Type("draft");
    // Going up from an unsent line sets "draft" aside and shows the newest entry, "two"; a second
    // press reaches "one".
    Post(VQ_EVENT_KEY_DOWN, 38);
    EXPECT_STREQ(Console()->input, "two");
    Post(VQ_EVENT_KEY_DOWN, 38);
    EXPECT_STREQ(Console()->input, "one");
    Enter();
    // The draft saved while browsing is dropped again.
    ASSERT_EQ(Console()->input_history.Count(), 3);
    // The history is one, two, one: sending an old entry again appends it, and repeats are not
    // merged.
    EXPECT_STREQ(Console()->input_history[2], "one");
}

TEST_F(ConsoleTest, ClickOnALineCopiesItAndTheScrollBarScrolls) {
    for (int i = 0; i < 200; ++i) VQ_Print("line %d", i);
    Draw();
    // Fills a pointer event by byte offset: x at 8, y at 12 and a 16-bit button at 32, copied with
    // memcpy because that field has no typed setter here.
    auto press = [](int type, int x, int y) {
        vq_event_t e;
        VQ_InitEvent(&e, type);
        VQ_EventSetInt32(&e, 8, x);
        VQ_EventSetInt32(&e, 12, y);
        int16_t button = 510;
        memcpy((uint8_t*)&e + 32, &button, sizeof button);
        VQI_PostInputEvent(&e);
    };
    // Eight pixels is half the fake font's 16-pixel line, so the click lands in the middle of the
    // lowest line.
    const int newestBand = (int)Console()->text_area_height - 8;
    press(VQ_EVENT_POINTER_DOWN, 100, newestBand);
    press(VQ_EVENT_POINTER_UP, 100, newestBand);
    ASSERT_EQ(recorder.clipboard_sets.size(), 1u);
    EXPECT_EQ(recorder.clipboard_sets[0], "line 199");
    // Dragging the thumb to the top of the track shows the oldest lines.
    press(VQ_EVENT_POINTER_DOWN, 1275, 0);
    EXPECT_GT(Console()->scroll_offset, 150);
    // The release ends the drag, so it cannot affect later pointer events.
    press(VQ_EVENT_POINTER_UP, 1275, 0);
    Frame();
    EXPECT_TRUE(g_events.empty());
}

TEST_F(ConsoleTest, WheelAndPageKeysScrollWithinTheHistory) {
    for (int i = 0; i < 200; ++i) VQ_Print("line %d", i);
    Post(VQ_EVENT_KEY_DOWN, 33);
    EXPECT_EQ(Console()->scroll_offset, 10);
    vq_event_t e;
    VQ_InitEvent(&e, VQ_EVENT_WHEEL);
    // The second float drives the scrolling. Its fraction is cut off, so 3.7 adds 3 to the 10
    // lines of the page key and gives 13.
    float wheel[2] = {0, 3.7f};
    memcpy((uint8_t*)&e + 24, wheel, sizeof wheel);
    VQI_PostInputEvent(&e);
    EXPECT_EQ(Console()->scroll_offset, 13);
    // Far beyond the range of int, where a plain conversion is undefined in C++, so the value has
    // to be limited first.
    wheel[1] = 1e30f;
    memcpy((uint8_t*)&e + 24, wheel, sizeof wheel);
    VQI_PostInputEvent(&e);
    // The upper limit depends on how many lines pass the filter and fit the panel, so the offset
    // is compared after a draw.
    Draw();
    EXPECT_GE(Console()->scroll_offset, 0);
    EXPECT_LE(Console()->scroll_offset, Console()->filtered_lines - Console()->visible_lines);
}

TEST_F(ConsoleTest, OverlayModeIsHalfHeightHalfOpacityAndTakesNoInput) {
    VQI_SetConsoleOpen(0);
    Console()->overlay_feature = 1;
    Draw();
    const RecordedCall* panel = recorder.FirstRect();
    ASSERT_NE(panel, nullptr);
    // Half of the full panel's 576 is 288, and half of its 0.65 opacity is 0.325.
    EXPECT_FLOAT_EQ(panel->h, 0.5f * 576);
    EXPECT_FLOAT_EQ(panel->a, 0.65f * 0.5f);
    EXPECT_NEAR(panel->b, 0.4f, 1e-6);
    Post(VQ_EVENT_CHARACTER, 'a');
    Frame();
    // The overlay is visible but the console is closed, so the character goes to the program.
    EXPECT_EQ(g_events, std::vector<std::string>{"1"});
    EXPECT_STREQ(Console()->input, "");
    // Once the toggle key opens the console, the same character goes into the input line instead.
    Post(VQ_EVENT_KEY_DOWN, 9);
    Post(VQ_EVENT_CHARACTER, 'a');
    EXPECT_STREQ(Console()->input, "a");
}

TEST_F(ConsoleTest, FullPanelCoversEightyPercentAndNothingWhenClosedOrWithoutFont) {
    Draw();
    const RecordedCall* panel = recorder.FirstRect();
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->h, 576);
    EXPECT_FLOAT_EQ(panel->w, 1280);
    Console()->open_amount = 0;
    Draw();
    EXPECT_TRUE(recorder.calls.empty());
    Console()->open_amount = 1;
    recorder.font_fails = true;
    // Forgetting the font forces the next draw to ask for it again and meet the failing GetFont.
    Console()->font = nullptr;
    Draw();
    EXPECT_TRUE(recorder.calls.empty()) << "no console font and no default font: nothing drawn";
}

TEST_F(ConsoleTest, MarkupInLogTextIsShownAsWrittenForSixtyFrames) {
    VQ_Print("a|b");
    VQ_Print("|img src=x.png|");
    VQ_Print("|#zz|");
    Console()->SetInput("!|");  // a filter with a bar, shown as typed
    Console()->SetInput(nullptr);
    Console()->Lock();
    int before = Console()->HistoryCount();
    Console()->Unlock();
    // Repeated draws expose a feedback loop: if markup in a log line made drawing log a message,
    // the history would grow with each frame.
    for (int frame = 0; frame < 60; ++frame) Draw();
    Console()->Lock();
    int after = Console()->HistoryCount();
    Console()->Unlock();
    EXPECT_EQ(after, before) << "drawing added log lines";
    EXPECT_EQ(recorder.image_blocks, 0);
    // The recorder sees the text as passed to DrawText, where a literal bar is doubled; the reader
    // then shows "||" as one bar.
    EXPECT_FALSE(recorder.TextsContaining("a||b").empty());
    EXPECT_FALSE(recorder.TextsContaining("||img src=x.png||").empty());
    Console()->SetInput("!|");
    Draw();
    EXPECT_FALSE(recorder.TextsContaining("!||").empty());
}

// The loader takes the font lock and then, through VQ_Print, needs the log lock. The fake text
// functions take the font lock too, so a Draw that held the log lock around them would take the
// two in opposite order, and each thread could wait for the other forever.
TEST_F(ConsoleTest, DrawingHoldsNoLogLockWhileALoaderLogsUnderTheFontLock) {
    std::atomic<bool> done{false};
    std::mutex m;
    std::condition_variable cv;
    // A deadlocked thread cannot be joined, so after 60 seconds the watchdog prints the reason and
    // aborts the process instead of letting the run hang.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return done.load(); })) {
            fprintf(stderr, "console draw and a logging loader deadlocked\n");
            std::abort();
        }
    });
    std::thread loader([] {
        VQI_GetThreadContext()->name = "Loader";
        for (int i = 0; i < 10000; ++i) {
            LockEngineMutex(VQ_MUTEX_GET_FONT);
            VQ_Print("loading %d", i);
            UnlockEngineMutex(VQ_MUTEX_GET_FONT);
        }
    });
    // Recording is off so that 600 frames of calls do not pile up in memory.
    recorder.record = false;
    for (int frame = 0; frame < 600; ++frame) Console()->Draw();
    loader.join();
    {
        // Setting done under the mutex means the change cannot fall between the watchdog's check
        // and its wait, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    SUCCEED();
}

// Null counts as empty text, and an empty pattern matches everything. "aaab" with "aab" needs the
// search to restart one character on after a partial match.
TEST(ConsoleText, ContainsTextIgnoreCaseTable) {
    struct {
        const char* text;
        const char* pattern;
        int expected;
    } rows[] = {
        {"Loader thread", "loader", 1},
        {"LOADER", "Loader", 1},
        {"abc", "", 1},
        {nullptr, nullptr, 1},
        {nullptr, "a", 0},
        {"abc", "abcd", 0},
        {"aaab", "aab", 1},
        {"x|y", "|", 1},
        {"\xc3\x84rger", "\xc3\xa4", 0},  // only ASCII letters fold
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ContainsTextIgnoreCase(row.text, row.pattern), row.expected)
            << (row.text ? row.text : "(null)") << " / " << (row.pattern ? row.pattern : "(null)");
    }
    std::string longText(5000, 'a');
    // The needle starts at index 5000, past the part that is searched.
    longText += "needle";
    EXPECT_EQ(ContainsTextIgnoreCase(longText.c_str(), "needle"), 0) << "only the first 4095 characters count";
}

TEST(ConsoleText, EscapingDoublesEveryBar) {
    // Bars are doubled one by one, so the pair at the end becomes four.
    EXPECT_STREQ(VQI_EscapeTextMarkup("a|b||").Get(), "a||b||||");
    EXPECT_STREQ(VQI_EscapeTextMarkup("plain").Get(), "plain");
    EXPECT_STREQ(VQI_EscapeTextMarkup(nullptr).Get(), "");
}

}  // namespace
