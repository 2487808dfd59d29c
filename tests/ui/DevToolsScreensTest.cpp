// The developer tool screens: the screen browser's stepping, title bar and leaving; the UI
// editor's component picker and property panel (opened by its keys, fed by a fake host); the
// chosen-file path rule; the screenshot gallery's grid, index and saving.
#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/FileSystemService.h"
#include "ui/ScreenDevTools.h"
#include "ui/components/UIComp.h"
#include "ui/components/UIValue.h"

namespace {

// What the faked host was asked and what it will answer. A null answer plays a user who cancels
// the dialog. The pointers are not owned, so a test must keep its text alive while the tools may
// ask.
struct Host {
    std::vector<std::string> calls;
    const char* edit_value = nullptr;
    const char* file_answer = nullptr;
} g_host;

// Takes the place of the host's extension call. Each request is logged as "name(parameter)" before
// it is answered, so tests can check both the order and the exact text.
const char* FakeExtension(const char* name, const char* parameter) {
    g_host.calls.push_back(std::string(name ? name : "") + "(" + (parameter ? parameter : "") + ")");
    // Only the first 11 characters are compared, because the name of the edited property follows
    // them, as in "EditValue: alpha".
    if (strncmp(name, "EditValue: ", 11) == 0) return g_host.edit_value;
    if (strcmp(name, "OpenFileDialog") == 0) return g_host.file_answer;
    return nullptr;
}

// The order of creation matters to the tests: "third" has exactly two components before it and one
// after it, which decides what the parent picker may offer.
const char* kLayout =
    "CreateComp (\"Image\", \"first\");\n"
    "SetProperty (\"position\", 0.2, 0.2);\n"
    "CreateComp (\"Button\", \"second\");\n"
    "SetProperty (\"position\", 0.4, 0.4);\n"
    "CreateComp (\"Textbox\", \"third\");\n"
    "SetProperty (\"position\", 0.6, 0.6);\n"
    "CreateComp (\"Image\", \"fourth\");\n";

vq_event_t PointerAt(int type, float x, float y, int button = 510) {
    vq_event_t e;
    VQ_InitEvent(&e, type);
    // The event holds whole units, so a fraction is cut off: 179.5 is stored as 179.
    VQ_EventSetInt32(&e, 8, (int32_t)x);
    VQ_EventSetInt32(&e, 12, (int32_t)y);
    int16_t b = (int16_t)button;
    // The button is a 16-bit value at byte 32, copied bytewise because the event type offers no
    // field for it here.
    memcpy((uint8_t*)&e + 32, &b, sizeof b);
    return e;
}

// Puts a fake host table, a 1280 x 720 program and folders below the test's own resource folder in
// place. The globals set here point into this object, so TearDown has to undo them before the
// object goes away.
class DevToolsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        VQI_ResetInputState();
        VQI_SetDeveloperMode(true);
        // Must come before vq is redirected, or TearDown would restore the fake table.
        saved_table_ = vq;
        // Every entry but CallExtension stays null, so a tool that starts to use another host
        // function needs a fake for it here.
        memset(&table_, 0, sizeof table_);
        table_.CallExtension = FakeExtension;
        vq = &table_;
        g_host = Host();
        memset(&program_, 0, sizeof program_);
        program_.width = 1280;
        program_.height = 720;
        VQI_SetCurrentProgram(&program_);
        vq_folder_roots_t roots;
        std::string user = res_ + "/user", cache = res_ + "/cache", logs = res_ + "/logs";
        // The roots are bare pointers into these strings, which have to stay alive until
        // InitializeUserPaths returns.
        roots.res = res_.c_str();
        roots.user = user.c_str();
        roots.cache = cache.c_str();
        roots.logs = logs.c_str();
        VQFileSystem::InitializeUserPaths(&roots);
        // The console font the tools measure and draw with.
        std::ifstream font(std::string(VQ_TEST_DATA_BASE) + "/core/console.mft", std::ios::binary);
        std::stringstream bytes;
        bytes << font.rdbuf();
        // Opening an output file does not create its folder, so the folder must exist before the
        // font is written.
        EXPECT_EQ(system(("mkdir -p '" + res_ + "/core'").c_str()), 0);
        std::ofstream(res_ + "/core/console.mft", std::ios::binary) << bytes.str();
    }
    void TearDown() override {
        vq = saved_table_;
        VQI_SetCurrentProgram(nullptr);
        VQI_SetDeveloperMode(false);
        VQI_ResetInputState();
        ScreenTest::TearDown();
    }
    // The layout screen "Edit" pushed, entered and in edit mode.
    Screen* PushEdited(const char* layout = kLayout) {
        WriteData("ui/edit.lua", layout);
        Screen* s = Make("Edit", "ui/edit.lua");
        InitManager();
        EXPECT_TRUE(Screen::Preload(s));
        ScreenManager::PushScreen(s, 0);
        // At most 20 steps of 0.1 seconds, so a transition that never ends fails the test's later
        // checks instead of hanging it.
        for (int i = 0; i < 20 && s->trans < 1; ++i) ScreenManager::Update(0.1f);
        ScreenManager::Data().edit_mode = true;
        return s;
    }
    int Send(const vq_event_t& e) { return ScreenManager::HandleEvent(&e); }
    // Sends the key-down event alone. A test that needs a key to count as held sets the key state
    // itself.
    void Press(int key) { Send(KeyEvent(VQ_EVENT_KEY_DOWN, key)); }
    // One editor frame: the overlays update (and draw).
    void Frame() { ScreenManager::DrawEditorOverlays(0.016f); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (const auto& item : ScreenComponentPicker::Get()->list.items) rows.push_back(item.text.Get());
        return rows;
    }

    // Lives in the fixture because the global vq points at it for the length of a test.
    vq_api_t table_;
    vq_api_t* saved_table_ = nullptr;
    vq_program_t program_;
};

// ---- Screen browser ----

class BrowserTest : public DevToolsTest {
protected:
    // Screens S1..S3 and the non-browsable "Stage", the tools, the browser pushed and entered.
    void Start() {
        // All the shown screens share one layout file; what tells them apart is their name and
        // their own record of calls.
        WriteData("ui/s.lua", "CreateComp (\"Image\", \"pic\");\n");
        for (const char* name : {"S1", "S2", "Stage", "S3"}) shows.push_back(Make(name, "ui/s.lua"));
        InitManager();
        browser = ScreenScreenBrowser::Get();
        // A failed ASSERT leaves only this method, not the test that called it, so the test still
        // goes on with the fields as they are by then.
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(Screen::PreloadScreens(false));
        ScreenManager::PushScreen(browser, 0);
        for (int i = 0; i < 20 && browser->trans < 1; ++i) ScreenManager::Update(0.1f);
        // Read after all screens exist, since the place of the browser and the total depend on
        // which screens were made.
        own = Screen::GetScreenIndex("ScreenBrowser");
        n = Screen::GetNumberOfScreens();
    }
    // In the order they were made: 0 is S1, 1 is S2, 2 is the non-browsable Stage and 3 is S3.
    std::vector<RecordingScreen*> shows;
    ScreenScreenBrowser* browser = nullptr;
    // The browser's own place in the list of screens, and the length of that list.
    int own = 0, n = 0;
};

// "A" steps forward and "Z" back through places 0 to n - 1. The browser is itself one of these
// places, and which one is not fixed, so the checks allow for it at either end.
TEST_F(BrowserTest, StepsWrapAtBothEndsAndStopOnItsOwnPlace) {
    Start();
    // From the last place "A" wraps to the first, from the first "Z" to the last (own place aside).
    browser->position = n - 1;
    Press('A');
    EXPECT_EQ(browser->position, 0) << "A at the last screen goes to the first";
    // If the browser sits at place 0, the wrap lands on itself and no screen is switched, so there
    // is nothing to compare.
    if (own != 0) {
        ASSERT_NE(browser->shown, nullptr);
        EXPECT_EQ(browser->shown, Screen::GetScreenByIndex(0));
    }
    browser->position = 0;
    Press('Z');
    EXPECT_EQ(browser->position, n - 1) << "Z at the first screen goes to the last";
    // Onto its own place: nothing switches; the next step moves past it.
    browser->position = own == 0 ? n - 1 : own - 1;
    Screen* before = browser->shown;
    Press('A');
    EXPECT_EQ(browser->position, own);
    // The position moves on although the shown screen stays. Were the position held back too, the
    // browser could never step past itself.
    EXPECT_EQ(browser->shown, before);
    Press('A');
    EXPECT_NE(browser->position, own);
    EXPECT_NE(browser->shown, browser);
}

TEST_F(BrowserTest, NonBrowsableScreensAreNeverEnteredAndTheStackStays) {
    // A screen whose layout takes it out of the browser, beside the known "Stage".
    WriteData("ui/marked.lua", "SetProperty (\"/:browsable\", false)\n");
    WriteData("ui/marked-events.lua", "function OnLoad() end\n");
    // Made before Start, which loads the screens' layouts: the mark is a property set by the
    // layout and is not known before that.
    RecordingScreen* marked = Make("Marked", "ui/marked.lua");
    Start();
    ASSERT_FALSE(ScreenScreenBrowser::IsBrowsable("Marked"));
    RecordingScreen* stage = shows[2];
    int stack = ScreenManager::Data().stack.Count();
    // With n places, 3 * n presses are enough for several rounds, so a forbidden screen entered
    // only on a later round would be noticed as well.
    for (int i = 0; i < 3 * n; ++i) Press('A');
    for (int i = 0; i < 3 * n; ++i) Press(109);
    EXPECT_EQ(stage->Count("OnEnter"), 0);
    EXPECT_EQ(marked->Count("OnEnter"), 0);
    // The browser enters the screens it shows without pushing them, so stepping never makes the
    // stack grow.
    EXPECT_EQ(ScreenManager::Data().stack.Count(), stack);
    // Without this the zero counts above would also hold if the keys did nothing at all.
    EXPECT_GT(shows[0]->Count("OnEnter"), 0) << "browsable screens are shown";
}

TEST_F(BrowserTest, TheTitleBarFadesBetweenOneAndOneAndAHalfSeconds) {
    const struct { float since, alpha; } cases[] = {{0, 1}, {1, 1}, {1.25f, 0.5f}, {1.5f, 0}, {7, 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ScreenScreenBrowser::BarAlpha(c.since), c.alpha) << c.since;
}

TEST_F(BrowserTest, LeavingLeavesTheShownScreenAndRestoresTheOwnSet) {
    Start();
    // Has to be remembered before the first step, because from then on ui_set points at the set of
    // the shown screen.
    UISet* own_set = browser->ui_set;
    // Starts one place before S1 so that a single "A" lands on it; if S1 is at place 0, the place
    // before it is the last one.
    browser->position = Screen::GetScreenIndex("S1") - 1;
    if (browser->position < 0) browser->position = n - 1;
    Press('A');
    ASSERT_EQ(browser->shown, shows[0]);
    EXPECT_EQ(browser->ui_set, shows[0]->ui_set);
    ScreenManager::PopScreen(browser, false);
    // The stack knows only the browser, so the browser itself has to pass the leave on to the
    // screen it was showing, exactly once.
    EXPECT_EQ(shows[0]->Count("OnLeave"), 1);
    // The borrowed set belongs to S1. If the browser kept it after leaving, two screens would go
    // on using one set.
    EXPECT_EQ(browser->ui_set, own_set);
    EXPECT_EQ(browser->shown, nullptr);
}

TEST_F(BrowserTest, TheLayoutIsAttachedOnlyInDeveloperMode) {
    WriteData("ui/fw/screen-browser.lua",
              "CreateComp (\"Listbox\", \"Screens\");\nCreateComp (\"Button\", \"Edit\");\n");
    InitManager();
    for (bool developer : {true, false}) {
        VQI_SetDeveloperMode(developer);
        // The browser is made anew for each mode, since the mode at its creation and loading
        // decides whether the layout is attached.
        delete ScreenScreenBrowser::Get();
        ScreenManager::CreateToolScreens();
        ScreenScreenBrowser* b = ScreenScreenBrowser::Get();
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(Screen::Preload(b));
        EXPECT_EQ(b->GetComp("Screens") != nullptr, developer) << developer;
        ScreenManager::PushScreen(b, 0);
        for (int i = 0; i < 20 && b->trans < 1; ++i) ScreenManager::Update(0.1f);
        // One step may land on the browser's own place, where nothing is shown; the second then
        // moves past it.
        b->Step(1);
        b->Step(1);
        EXPECT_NE(b->shown, nullptr) << "it steps in either mode";
        // Drawn once in each mode, so the run without the "Screens" and "Edit" components is
        // covered too.
        b->OnDraw(0);
        ScreenManager::PopScreen(b, false);
        EXPECT_EQ(b->shown, nullptr);
        // A popped screen stays on the stack while it fades out. It has to be gone before the next
        // round deletes it, or the stack would hold a dangling pointer.
        for (int i = 0; i < 20 && ScreenManager::IsScreenPtrInStack(b); ++i) ScreenManager::Update(0.1f);
        ASSERT_FALSE(ScreenManager::IsScreenPtrInStack(b));
    }
}

// ---- Component picker ----

TEST_F(DevToolsTest, EditorKeysOpenThePickerAndTheProperties) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    UIComp* third = s->ui_set->FindComp("third");
    const struct {
        int key;
        const char* screen;
        // Null for the property panel, which is a screen of its own and has no picker mode.
        const char* mode;
    } cases[] = {{'D', "ComponentPicker", "select"},
                 {'A', "ComponentPicker", "add"},
                 {'I', "ComponentPicker", "inherit"},
                 {'P', "ComponentPicker", "parent"},
                 {'O', "ComponentProperties", nullptr}};
    for (const auto& c : cases) {
        // No pointer event is sent in this test, so the hovered component is planted by hand
        // before each key.
        m.editor_hover_comp = third;
        Press(c.key);
        ASSERT_EQ(m.editor_screens.Count(), 1) << (char)c.key;
        EXPECT_STREQ(m.editor_screens[0]->GetName(), c.screen) << (char)c.key;
        if (c.mode) {
            EXPECT_STREQ(ScreenComponentPicker::Get()->mode.Get(), c.mode);
        }
        Press(27);  // ESCAPE closes either
        Frame();
        // ESCAPE is checked after a frame has run. Each round must end with no editor screen open,
        // or the count of 1 in the next would fail.
        EXPECT_EQ(m.editor_screens.Count(), 0) << (char)c.key;
    }
    EXPECT_EQ(CountLog("comes with the developer tool screens"), 0);
}

// Only components created before the target are offered, so "third" itself and "fourth" are
// missing. Choosing from this list can therefore never make a component its own ancestor.
TEST_F(DevToolsTest, ParentListsNoParentAndTheComponentsBeforeTheTarget) {
    Screen* s = PushEdited();
    UIComp* third = s->ui_set->FindComp("third");
    VQ_SetKeyState(17, 1);  // CONTROL: invisible ones too
    ScreenManager::OpenComponentPicker("parent", third, "", 0, 0);
    VQ_SetKeyState(17, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"<NO PARENT>", "first", "second"}));
    // The marked row shows the current value, and a null parent matches the "<NO PARENT>" row.
    EXPECT_TRUE(ScreenComponentPicker::Get()->list.items[0].marked) << "the target has no parent";
    // DOWN from no row: the first row, then "first", then "second"; RETURN applies it.
    Press(40);
    Press(40);
    Press(40);
    Press(13);
    // RETURN only records the choice in the list; the frame that follows applies it and closes the
    // picker.
    Frame();
    EXPECT_EQ(third->parent, s->ui_set->FindComp("second"));
    EXPECT_EQ(ScreenManager::Data().editor_screens.Count(), 0);
}

// With no row selected, UP goes to the last one, index 22 of 23. Choosing "Light" creates a
// component named after its type in lower case with a number added, here light_1.
TEST_F(DevToolsTest, AddListsTheTwentyThreeTypesAndCreatesTheChosenOne) {
    Screen* s = PushEdited();
    ScreenManager::OpenComponentPicker("add", nullptr, "", 100, 100);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 23u);
    EXPECT_EQ(rows.front(), "Aligner");
    EXPECT_EQ(rows.back(), "Light");
    Press(38);  // UP from no row: the last
    EXPECT_EQ(ScreenComponentPicker::Get()->list.selected, 22);
    Press(13);
    Frame();
    EXPECT_NE(s->ui_set->FindComp("light_1"), nullptr);
}

// Both mistakes end in a log line and no change. The picker still opens for an unknown mode, with
// no rows, so it has to be closed before the next part.
TEST_F(DevToolsTest, UnknownModesAndVanishedTemplatesAreReported) {
    Screen* s = PushEdited();
    ScreenManager::OpenComponentPicker("x", nullptr, "", 0, 0);
    EXPECT_EQ(CountLog("Picker has unknown 'for property' 'x'."), 1);
    EXPECT_TRUE(Rows().empty());
    Press(27);
    Frame();
    // An inherit row whose template has gone.
    ScreenComponentPicker* picker = ScreenComponentPicker::Get();
    ScreenManager::OpenComponentPicker("inherit", s->ui_set->FindComp("first"), "", 0, 0);
    ComponentPickerList::Item gone;
    gone.text.Set("NoSuchTemplate");
    picker->list.items.push_back(gone);
    picker->list.selected = (int)picker->list.items.size() - 1;
    // State 1 means a row was chosen, as a press or RETURN would leave it, so the next frame tries
    // to apply the planted row.
    picker->list.state = 1;
    Frame();
    EXPECT_EQ(CountLog("ValuePicker template 'NoSuchTemplate' not found."), 1);
}

// Works the list on its own, without a screen. Its state is 0 while open, 1 once a row is chosen
// and 2 when cancelled; here the test sets it back to 0 by hand after each outcome.
TEST_F(DevToolsTest, PickerListPressesCancelDragAndChoose) {
    ComponentPickerList list;
    list.title.Set("Title");
    for (int i = 0; i < 3; ++i) {
        ComponentPickerList::Item item;
        item.text = nString::CreateFormatted("row%d", i);
        list.items.push_back(item);
    }
    list.position[0] = list.position[1] = 100;
    // Must run before the sizes are read, as it works out the line height, the title gap and the
    // total height from the texts.
    list.Layout(1280, 720);
    const float lh = list.line_height, x = 110, y0 = 100 + list.title_gap;
    // A press on the title row drags; moves shift the list; a release ends it.
    vq_event_t down = PointerAt(VQ_EVENT_POINTER_DOWN, x, 101);
    EXPECT_TRUE(list.HandleEvent(&down, x, 101));
    EXPECT_TRUE(list.dragging);
    vq_event_t move = PointerAt(VQ_EVENT_POINTER_MOVED, x + 30, 121);
    list.HandleEvent(&move, x + 30, 121);
    // The list moves by as much as the pointer, not to the pointer: 100 + 30 = 130 across and 100
    // + (121 - 101) = 120 down.
    EXPECT_FLOAT_EQ(list.position[0], 130);
    EXPECT_FLOAT_EQ(list.position[1], 120);
    vq_event_t up = PointerAt(VQ_EVENT_POINTER_UP, x + 30, 121);
    list.HandleEvent(&up, x + 30, 121);
    EXPECT_FALSE(list.dragging);
    EXPECT_EQ(list.state, 0);
    // Rows 1..3 choose a row; below the last row (inside the frame's margin) counts as row 0: cancel.
    list.position[0] = list.position[1] = 100;
    // Counted from y0 the title is row 0, so 2.5 line heights down is the middle of row 2, which
    // is item index 1.
    const float y1 = y0 + lh * 2.5f;
    vq_event_t pick = PointerAt(VQ_EVENT_POINTER_DOWN, x, y1);
    list.HandleEvent(&pick, x, y1);
    EXPECT_EQ(list.state, 1);
    EXPECT_EQ(list.selected, 1);
    list.state = 0;
    // Half a unit inside the lower margin: past the last row but still on the frame.
    const float below = 100 + list.height + list.margin - 0.5f;
    vq_event_t low = PointerAt(VQ_EVENT_POINTER_DOWN, x, below);
    list.HandleEvent(&low, x, below);
    EXPECT_EQ(list.state, 2);
    // Another button cancels too.
    list.state = 0;
    // The same spot that chose a row above, so only the button makes the difference.
    vq_event_t right = PointerAt(VQ_EVENT_POINTER_DOWN, x, y1, 511);
    list.HandleEvent(&right, x, y1);
    EXPECT_EQ(list.state, 2);
}

// The text shrinks only when the list does not fit: at a height of 600 the scale stays 1. At 100
// the list gets 100 - 4 * margin, so with its top at 2 * margin it ends 2 * margin above the lower
// edge.
TEST_F(DevToolsTest, AListTallerThanTheDisplayShrinksToFit) {
    ComponentPickerList list;
    list.title.Set("Select Active Component:");
    for (int i = 0; i < 23; ++i) {
        ComponentPickerList::Item item;
        item.text = nString::CreateFormatted("component_%d", i);
        list.items.push_back(item);
    }
    list.Layout(800, 600);
    EXPECT_FLOAT_EQ(list.text_scale, 1);
    list.Layout(800, 100);
    EXPECT_LT(list.text_scale, 1);
    EXPECT_NEAR(list.height, 100 - 4 * list.margin, 0.01f);
    EXPECT_GE(list.position[1], 2 * list.margin);
}

// ---- Component properties ----

TEST_F(DevToolsTest, ChosenPathsStayUnderTheDataFolder) {
    // What follows the data folder is kept, with forward slashes, and a sound also loses its last
    // extension: "C:\g\data\sfx\hit.wav" gives "sfx/hit". Paths without such a folder, with "..",
    // with "://" or without a file name are refused.
    const struct {
        const char* answer;
        int kind;
        const char* stored;  // null: refused
    } cases[] = {
        {"C:\\g\\data\\sfx\\hit.wav", UIVALUE_SOUND, "sfx/hit"},
        {"/home/a/data-src/pics/b.png", UIVALUE_BITMAP, "pics/b.png"},
        {"pics/a.png", UIVALUE_BITMAP, nullptr},
        {"data/../x.png", UIVALUE_BITMAP, nullptr},
        {"data/sfx/x.wav.d/a.wav", UIVALUE_SOUND, "sfx/x.wav.d/a"},
        {"data/music/m.ogg", UIVALUE_SOUND, "music/m"},
        {"data/.wav", UIVALUE_SOUND, ".wav"},
        {"data/", UIVALUE_FONT, nullptr},
        {"data/x://y.png", UIVALUE_BITMAP, nullptr},
        // A scheme of its own, and a sound whose name is only its extension (found by fuzzing).
        {"data/docs://x.png", UIVALUE_BITMAP, nullptr},
        {"data/docs://.ogg", UIVALUE_SOUND, nullptr},
        {"data/x/.ogg", UIVALUE_SOUND, nullptr},
    };
    for (const auto& c : cases) {
        // Emptied for each answer, so that the count of 1 below belongs to this refusal alone.
        ClearLog();
        std::string stored;
        bool ok = VQI_ComponentPathFromDialog(c.answer, c.kind, &stored);
        EXPECT_EQ(ok, c.stored != nullptr) << c.answer;
        if (c.stored) {
            EXPECT_EQ(stored, c.stored) << c.answer;
        }
        if (!c.stored) {
            EXPECT_EQ(CountLog("The file needs to be located under 'data/' directory."), 1) << c.answer;
        }
    }
    // A path of more than 600 characters is refused as well, although it lies under the data
    // folder.
    std::string long_answer = "data/" + std::string(600, 'a') + ".png", stored;
    EXPECT_FALSE(VQI_ComponentPathFromDialog(long_answer.c_str(), UIVALUE_BITMAP, &stored));
}

TEST_F(DevToolsTest, PropertiesEditThroughTheHostAndNeverTheReadOnlyType) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    UIComp* first = s->ui_set->FindComp("first");
    m.editor_hover_comp = first;
    ScreenManager::OpenComponentProperties(50, 50);
    ScreenComponentProperties* panel = ScreenComponentProperties::Get();
    ASSERT_EQ(panel->target, first);
    // -1 means not found. The asserts below stop the test before such an index is used.
    int type = -1, alpha = -1;
    for (int i = 0; i < first->properties.Count(); ++i) {
        if (strcmp(first->properties[i]->name, "type") == 0) type = i;
        if (strcmp(first->properties[i]->name, "alpha") == 0) alpha = i;
    }
    ASSERT_GE(type, 0);
    ASSERT_TRUE(first->properties[type]->flag & UIVALUE_FLAG_READ_ONLY);
    // Whatever the host was asked while the panel opened must not count against the check that
    // follows.
    g_host.calls.clear();
    panel->EditProperty(type);
    EXPECT_TRUE(g_host.calls.empty()) << "the read-only type is not edited";
    ASSERT_GE(alpha, 0);
    // The rows build on each other: no answer keeps the 0.25 set by the row before, and "junk" is
    // read as 0. For "1e40", which no float can hold, only the request is checked.
    const struct {
        const char* answer;
        float alpha;
    } cases[] = {{"0.25", 0.25f}, {nullptr, 0.25f}, {"junk", 0}, {"1e40", first->alpha}};
    for (const auto& c : cases) {
        g_host.edit_value = c.answer;
        float before = first->alpha;
        // Taken before the edit, because the host is handed the old value as the text to start
        // from.
        std::string shown = first->properties[alpha]->ToString().Get();
        panel->EditProperty(alpha);
        EXPECT_EQ(g_host.calls.back(), "EditValue: alpha(" + shown + ")") << "asked with the current value";
        if (c.answer && strcmp(c.answer, "1e40") != 0) {
            EXPECT_FLOAT_EQ(first->alpha, c.alpha) << c.answer;
        }
        if (!c.answer) {
            EXPECT_FLOAT_EQ(first->alpha, before) << "no answer changes nothing";
        }
    }
}

TEST_F(DevToolsTest, PropertiesTitleRowDragsAndAPressOutsideCloses) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    m.editor_hover_comp = s->ui_set->FindComp("first");
    ScreenManager::OpenComponentProperties(200, 200);
    ScreenComponentProperties* panel = ScreenComponentProperties::Get();
    // The panel may be shifted when it opens, so its real position is read back instead of
    // assuming 200, 200.
    float x = panel->position[0], y = panel->position[1];
    Send(PointerAt(VQ_EVENT_POINTER_MOVED, x + 5, y + 2));
    Send(PointerAt(VQ_EVENT_POINTER_DOWN, x + 5, y + 2));
    EXPECT_TRUE(panel->dragging);
    Send(PointerAt(VQ_EVENT_POINTER_MOVED, x + 25, y + 12));
    // The pointer went from x + 5 to x + 25 and from y + 2 to y + 12, so the panel moves by 20 and
    // 10. Events hold whole units, but both ends lose the same fraction and the distance stays
    // exact.
    EXPECT_FLOAT_EQ(panel->position[0], x + 20);
    EXPECT_FLOAT_EQ(panel->position[1], y + 10);
    Send(PointerAt(VQ_EVENT_POINTER_UP, x + 25, y + 12));
    EXPECT_FALSE(panel->dragging);
    // A press and release on the panel itself must leave it open.
    ASSERT_EQ(m.editor_screens.Count(), 1);
    Send(PointerAt(VQ_EVENT_POINTER_MOVED, 2, 2));
    Send(PointerAt(VQ_EVENT_POINTER_DOWN, 2, 2));
    // Unlike the picker checks, no frame is run here: a press outside removes the panel at once.
    EXPECT_EQ(m.editor_screens.Count(), 0);
}

// Opening ten units above the lower edge of a window only 240 high forces the panel both to move
// and to become smaller. It must end up wholly inside the UI area, whose offset counts in every
// bound.
TEST_F(DevToolsTest, PropertiesOfAComponentStayOnTheScreenOpenedNearItsBottom) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    // A low window: the component's rows at full size are taller than the UI area.
    const int width = m.ui_width, height = m.ui_height;
    ScreenManager::SetResolution(width, 240);
    UIComp* first = s->ui_set->FindComp("first");
    m.editor_hover_comp = first;
    ScreenManager::OpenComponentProperties(600, (float)m.ui_height - 10);
    ScreenComponentProperties* panel = ScreenComponentProperties::Get();
    ASSERT_EQ(panel->target, first);
    ASSERT_GT(first->properties.Count(), 0);
    EXPECT_GE(panel->position[1], m.ui_offset[1]);
    EXPECT_LE(panel->position[1] + (float)panel->height, m.ui_offset[1] + (float)m.ui_height);
    EXPECT_GE(panel->position[0], m.ui_offset[0]);
    EXPECT_LE(panel->position[0] + (float)panel->width, m.ui_offset[0] + (float)m.ui_width);
    // Every row stays one the pointer can hit.
    EXPECT_EQ(panel->RowAt(panel->position[0] + 5, panel->position[1] + (float)panel->line_height * 1.5f), 1);
    EXPECT_EQ(panel->RowAt(panel->position[0] + 5,
                           panel->position[1] + (float)panel->line_height * ((float)first->properties.Count() + 0.5f)),
              first->properties.Count());
    ScreenManager::SetResolution(width, height);
}

// ---- Screenshot gallery ----

TEST_F(DevToolsTest, EightyCapturesFillFourteenRowsOfThumbnails) {
    // Thumbnails of one row share the very same y, so the number of different values is the number
    // of rows.
    std::set<float> rows;
    int last_row_count = 0;
    float last_y = 0;
    for (int i = 0; i < 80; ++i) {
        float x, y;
        ScreenshotGallery::ThumbnailCentre(i, 1280, 720, &x, &y);
        rows.insert(y);
        if (i == 0) {
            EXPECT_FLOAT_EQ(x, 1280 * 0.0375f);
        }
        // A new y starts a new row, so after the loop the counter holds the length of the last
        // one.
        if (y != last_y) last_row_count = 0;
        last_y = y;
        ++last_row_count;
    }
    // Six thumbnails fit in a row: 13 full rows take 78 and the last two make the fourteenth.
    EXPECT_EQ(rows.size(), 14u);
    EXPECT_EQ(last_row_count, 2);
    float x, y;
    ScreenshotGallery::ThumbnailCentre(7, 1281, 721, &x, &y);
    // Index 7 is the second thumbnail of the second row, one column step from the left: 48.04 +
    // 100.08 + 0.5, about 148.61.
    EXPECT_FLOAT_EQ(x, 1281 * 0.0375f + (1281 * 0.075f + 4) + 0.5f) << "odd sizes add half a unit";
}

// The index is set to the newest capture when the gallery is pushed, and the arrow keys then move
// it without stopping at the ends.
TEST_F(DevToolsTest, GalleryShowsTheNewestStepsFreelyAndSavesOnceASecond) {
    InitManager();
    ScreenManager::CreateToolScreens();
    ScreenManagerData& m = ScreenManager::Data();
    // Fills the history directly, so no real capture is needed; the gallery reads it when it is
    // entered.
    for (int i = 0; i < 3; ++i) m.screenshot_history.Add(MakeBitmap(64, 36));
    ScreenshotGallery* gallery = ScreenshotGallery::Get();
    ASSERT_NE(gallery, nullptr);
    ScreenManager::PushScreen(gallery, 0);
    EXPECT_EQ(gallery->index, 2) << "the newest";
    for (int i = 0; i < 20 && gallery->trans < 1; ++i) ScreenManager::Update(0.1f);
    for (int i = 0; i < 3; ++i) Press(37);
    // Three steps left from 2 give 1, 0 and -1, so code that uses the index has to allow for
    // values outside the history. The two steps right bring it back to 1, a real capture, before
    // saving.
    EXPECT_EQ(gallery->index, -1);
    Press(39);
    Press(39);
    // S twice within one second: one file.
    Press('S');
    Press('S');
    int files = 0;
    if (DIR* dir = opendir((res_ + "/user").c_str())) {
        // The compared prefix is 19 characters long; the rest of the name differs from file to
        // file. A folder that cannot be opened counts as no files.
        while (dirent* e = readdir(dir))
            if (strncmp(e->d_name, "screenshot-history-", 19) == 0) ++files;
        closedir(dir);
    }
    EXPECT_LE(files, 1);
    // The history belongs to the shared manager data, so the test's bitmaps are taken out again.
    m.screenshot_history.Clear();
}

}  // namespace
