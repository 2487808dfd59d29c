// The developer UI editor and the developer keys: selection with TAB, cloning names, the Z order
// and its parent rule, created and dropped components, saving, screenshots' sizes and names,
// the display presets, the window switches and console Lua. The host's answers ("EditValue",
// "PlatformInfo", re-initialisation) come from a fake service table.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "ScreenTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemSetup.h"
#include "script/LuaManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompEmitter.h"
#include "ui/fx/UIFXLibrary.h"

namespace {

// What the fake host was asked, and its answers.
struct Host {
    // Each entry is the service name with its parameter in brackets, such as "ClipCursor(0)", in
    // the order asked, so tests can check the first and the last request.
    std::vector<std::string> calls;
    // One answer serves all "EditValue: " requests, whatever title follows; null stands for a
    // dialog that gave no answer.
    const char* edit_value = nullptr;
    const char* file_answer = nullptr;
    // These are copies, so the requested sizes can still be read after the caller's own structure
    // is gone.
    std::vector<vq_video_parameters_t> reinits;
} g_host;

// The request is recorded before an answer is chosen, so requests that get null show up in the
// list too. A null parameter is recorded as empty brackets.
const char* FakeExtension(const char* name, const char* parameter) {
    std::string call = std::string(name ? name : "") + "(" + (parameter ? parameter : "") + ")";
    g_host.calls.push_back(call);
    // The 11 characters compared are exactly "EditValue: ", so the component name and the custom
    // resolution dialogs both get edit_value.
    if (strncmp(name, "EditValue: ", 11) == 0) return g_host.edit_value;
    if (strcmp(name, "OpenFileDialog") == 0) return g_host.file_answer;
    // The desktop size is given as text; CONTROL+E has to turn it into the numbers 1920 and 1080
    // of the window it asks for.
    if (strcmp(name, "PlatformInfo") == 0 && strcmp(parameter, "DesktopWidth") == 0) return "1920";
    if (strcmp(name, "PlatformInfo") == 0 && strcmp(parameter, "DesktopHeight") == 0) return "1080";
    return nullptr;
}

// Reports success without touching a window, so the caller carries on as if the new size had been
// applied.
bool FakeReinit(vq_video_parameters_t* parameters) {
    g_host.reinits.push_back(*parameters);
    return true;
}

// SetProperty acts on the component created last, so button7 becomes a child of panel while "last"
// has no parent. The list starts as panel, button7, last, and the index in it is the Z order.
const char* kLayout =
    "CreateComp (\"Image\", \"panel\");\n"
    "SetProperty (\"position\", 0.5, 0.5);\n"
    "CreateComp (\"Button\", \"button7\");\n"
    "SetProperty (\"parent\", \"panel\");\n"
    "CreateComp (\"Image\", \"last\");\n";

// The fixture owns the table and the program that the globals point to during a test, so both
// globals must be put back before it is destroyed.
class UIEditorTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        VQI_ResetInputState();
        VQI_SetDeveloperMode(true);
        saved_table_ = vq;
        // Entries other than the two set below stay null, so code that starts using another host
        // service needs a fake for it here.
        memset(&table_, 0, sizeof table_);
        table_.CallExtension = FakeExtension;
        table_.ReinitializeWithParameters = FakeReinit;
        vq = &table_;
        // The record is global and outlives a test; without a fresh one, calls and answers of the
        // previous test would leak into the next.
        g_host = Host();
        memset(&program_, 0, sizeof program_);
        // Expected positions are fractions of this size: 128 pixels across are 128 / 1280 = 0.1,
        // and 36 pixels down are 36 / 720 = 0.05.
        program_.width = 1280;
        program_.height = 720;
        VQI_SetCurrentProgram(&program_);
        vq_folder_roots_t roots;
        roots.res = res_.c_str();
        roots.user = (res_ + "/user").c_str();
        roots.cache = (res_ + "/cache").c_str();
        roots.logs = (res_ + "/logs").c_str();
        VQFileSystem::InitializeUserPaths(&roots);
    }
    // The real table goes back first, so the base class's teardown no longer reaches the fake
    // host.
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
        // Runs the entry transition to its end. The limit of 20 steps, two seconds of screen time,
        // keeps a transition that never finishes from hanging the test.
        for (int i = 0; i < 20 && s->trans < 1; ++i) ScreenManager::Update(0.1f);
        // Edit mode is set directly, not with CONTROL+E, which would also ask the host for a
        // desktop window and leave extra entries in g_host.
        ScreenManager::Data().edit_mode = true;
        return s;
    }
    int Send(const vq_event_t& e) { return ScreenManager::HandleEvent(&e); }
    // A key press with modifiers held (16 SHIFT, 17 CONTROL) through the manager's event path.
    void Press(int key, std::vector<int> held = {}) {
        // The modifiers are down only while the event is handled and are released afterwards, so
        // one press can't change the meaning of the next.
        for (int h : held) VQ_SetKeyState(h, 1);
        Send(KeyEvent(VQ_EVENT_KEY_DOWN, key));
        for (int h : held) VQ_SetKeyState(h, 0);
    }
    // Lists the names in Z order with a space after each one, so expected strings end in a space
    // too: "panel button7 last ".
    std::string Names(Screen* s) {
        std::string names;
        for (int i = 0; i < s->ui_set->components.Count(); ++i)
            names += s->ui_set->components[i]->name.Get() + std::string(" ");
        return names;
    }
    // A file that can't be opened gives an empty string, which makes a later search for text in it
    // fail instead of stopping here.
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Touch(const std::string& path) { WriteData(path, "x"); }

    vq_api_t table_;
    vq_api_t* saved_table_ = nullptr;
    vq_program_t program_;
};

TEST_F(UIEditorTest, TabStopsAtTheEndsAndSaysWhichWay) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    Press(9);  // nothing selected: the first, then on to the second
    ASSERT_NE(m.editor_hover_comp, nullptr);
    EXPECT_STREQ(m.editor_hover_comp->name.Get(), "button7");
    Press(9);
    EXPECT_STREQ(m.editor_hover_comp->name.Get(), "last");
    // Clearing the log here means the single "front." counted below must come from the press made
    // at the end of the list.
    ClearLog();
    Press(9);
    EXPECT_STREQ(m.editor_hover_comp->name.Get(), "last");
    EXPECT_EQ(CountLog("front."), 1);
    // Puts the selection on the first component, where SHIFT+TAB has nowhere to go: it must stay
    // on panel and say "back.".
    m.editor_hover_comp = s->ui_set->components[0];
    ClearLog();
    Press(9, {16});
    EXPECT_STREQ(m.editor_hover_comp->name.Get(), "panel");
    EXPECT_EQ(CountLog("back."), 1);
}

// The number at the end of the source's name is counted up until a name is free: button7 gives
// button8, or button9 when button8 exists. A name without a number, such as panel, starts at 2.
TEST_F(UIEditorTest, CloneTakesTheNextFreeNumberRightAfterTheSource) {
    struct Case {
        const char* source;
        const char* extra;  // a component already there, or null
        const char* clone;
    } cases[] = {{"button7", nullptr, "button8"}, {"panel", nullptr, "panel2"}, {"button7", "button8", "button9"}};
    for (const Case& row : cases) {
        std::string layout = kLayout;
        if (row.extra) layout += std::string("CreateComp (\"Image\", \"") + row.extra + "\");\n";
        Screen* s = PushEdited(layout.c_str());
        UIComp* source = s->ui_set->FindComp(row.source);
        ScreenManager::Data().editor_hover_comp = source;
        // Read before the key press, so that the clone's offset of 0.05 is measured from where the
        // source stood.
        float x = source->position[0];
        Press('C');
        UIComp* clone = ScreenManager::Data().editor_hover_comp;
        ASSERT_NE(clone, source) << row.source;
        EXPECT_STREQ(clone->name.Get(), row.clone);
        EXPECT_FLOAT_EQ(clone->position[0], x + 0.05f);
        // The source's index is looked up after cloning. For panel it is 0, so its clone must be
        // at 1, ahead of button7, and not at the end of the list.
        int at = -1;
        for (int i = 0; i < s->ui_set->components.Count(); ++i)
            if (s->ui_set->components[i] == source) at = i;
        EXPECT_EQ(s->ui_set->components[at + 1], clone);
        // The next row pushes a new "Edit" screen. The manager is shut down before the screens are
        // dropped, so it isn't left working with screens that are gone.
        ScreenManager::Shutdown();
        screens_.clear();
    }
}

TEST_F(UIEditorTest, ZOrderSwapsNeighboursButNotPastTheParent) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    m.editor_hover_comp = s->ui_set->FindComp("button7");
    // SHIFT+Z moves back by one. Button7 is at index 1 with its parent panel at index 0, so the
    // step is refused and the order stays.
    Press('Z', {16});
    EXPECT_EQ(CountLog("Component 'panel' is 'button7's parent. Can't move past that one."), 1);
    EXPECT_EQ(Names(s), "panel button7 last ");
    // A move stopped by the parent rule still returns true. The list is unchanged by it, which is
    // why the next Z gives panel, last, button7.
    EXPECT_TRUE(ScreenManager::ChangeCompZOrder(s->ui_set->FindComp("button7"), -1));
    Press('Z');
    EXPECT_EQ(Names(s), "panel last button7 ");
    EXPECT_FALSE(ScreenManager::ChangeCompZOrder(s->ui_set->FindComp("button7"), 1)) << "already at the front";
    EXPECT_FALSE(ScreenManager::ChangeCompZOrder(nullptr, 1));
    // Zero steps count as no move and return false, like a null component or a component already
    // at the end.
    EXPECT_FALSE(ScreenManager::ChangeCompZOrder(s->ui_set->FindComp("last"), 0));
    // The layout scripts' function, by name and steps.
    ASSERT_TRUE(LuaManager::ExecLuaString(s->ui_set->lua_state, "moved = ChangeCompZOrder ('button7', -1)"));
    // The script keeps the function's result in a global, which is how it gets back to C++. The
    // value is read from the top of the Lua stack and popped again to leave the stack balanced.
    lua_getglobal(s->ui_set->lua_state, "moved");
    EXPECT_TRUE(lua_toboolean(s->ui_set->lua_state, -1));
    lua_pop(s->ui_set->lua_state, 1);
    EXPECT_EQ(Names(s), "panel button7 last ");
}

TEST_F(UIEditorTest, SaveWritesTheCloneBackToTheLayoutFile) {
    Screen* s = PushEdited();
    ScreenManager::Data().editor_hover_comp = s->ui_set->FindComp("button7");
    Press('C');
    // Without CONTROL the S key exports the layout; with CONTROL it is the screenshot key.
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 'S'));
    EXPECT_EQ(CountLog("Exporting UISet to '"), 1);
    // The export replaces the file the screen was loaded from, so reading that same path shows
    // whether the clone was written.
    std::string saved = ReadFile(res_ + "/ui/edit.lua");
    EXPECT_NE(saved.find("CreateComp (\"Button\", \"button8\");"), std::string::npos) << saved;
}

TEST_F(UIEditorTest, CreatedComponentsGetNumberedNamesAndUnknownTypesAreRefused) {
    Screen* s = PushEdited();
    EXPECT_EQ(ScreenManager::CreateComponentAtPosition(s, "Bogus", 10, 10), nullptr);
    EXPECT_EQ(CountLog("ScreenManager::CreateComponentAtPosition: Unknown component type 'Bogus'."), 1);
    // The name is the type in lower case plus the first free number. "IMAGE" below gives image_2,
    // so the type's case matters neither for finding it nor for naming it.
    UIComp* first = ScreenManager::CreateComponentOnTopScreen("Image", 128, 72);
    UIComp* second = ScreenManager::CreateComponentAtPosition(s, "IMAGE", 0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->name.Get(), "image_1");
    EXPECT_STREQ(second->name.Get(), "image_2");
    // The newest component becomes the selection, so editor keys pressed next act on it.
    EXPECT_EQ(ScreenManager::Data().editor_hover_comp, second);
    EXPECT_NEAR(first->position[0], 128.0f / 1280.0f, 1e-5f);
    EXPECT_EQ(ScreenManager::GetCompAtPosition(nullptr, 0, 0), nullptr);
}

TEST_F(UIEditorTest, AllTwoHundredFiftySixNamesTakenCreatesNoShadowingTwin) {
    std::string layout;
    // Takes image_1 to image_256, all the numbers tried for a new image. Creation must then return
    // null and leave 256 components, since a second component with a used name would hide one from
    // lookup by name.
    for (int n = 1; n <= 256; ++n) layout += "CreateComp (\"Image\", \"image_" + std::to_string(n) + "\");\n";
    Screen* s = PushEdited(layout.c_str());
    EXPECT_EQ(ScreenManager::CreateComponentAtPosition(s, "Image", 1, 1), nullptr);
    EXPECT_EQ(s->ui_set->components.Count(), 256);
}

TEST_F(UIEditorTest, ReparentingUnderOwnChildIsRefusedAndKeepsThePlace) {
    Screen* s = PushEdited();
    UIComp* panel = s->ui_set->FindComp("panel");
    UIComp* button = s->ui_set->FindComp("button7");
    // Button7 is already panel's child, so this would close a loop of parents. The call must leave
    // panel without a parent and log the refusal.
    ScreenManager::ChangeComponentParent(panel, button);
    EXPECT_EQ(panel->parent, nullptr);
    EXPECT_EQ(CountLog("trying to set component itself as its parent. That's crazy."), 1);
    UIComp* last = s->ui_set->FindComp("last");
    float x0, y0, x1, y1;
    // The absolute position is taken before and after the change. Positions under a parent are
    // relative to it, so the component's own position has to be recalculated for it to stay in
    // place on screen.
    last->GetAbsolutePosition(&x0, &y0);
    ScreenManager::ChangeComponentParent(last, panel);
    last->GetAbsolutePosition(&x1, &y1);
    EXPECT_EQ(last->parent, panel);
    EXPECT_NEAR(x1, x0, 0.01f);
    EXPECT_NEAR(y1, y0, 0.01f);
}

TEST_F(UIEditorTest, RenameAndTextAskTheHostAndKeepTheOldOnNoAnswer) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    UIComp* button = s->ui_set->FindComp("button7");
    m.editor_hover_comp = button;
    Press('N');
    EXPECT_STREQ(button->name.Get(), "button7");
    // The current name is passed as the parameter, so the dialog can start from it. With no answer
    // the name stays button7.
    EXPECT_EQ(g_host.calls.back(), "EditValue: Component Name(button7)");
    g_host.edit_value = "Play";
    Press('N');
    EXPECT_STREQ(button->name.Get(), "Play");
    EXPECT_EQ(CountLog("Got value 'Play'"), 1);
    g_host.edit_value = "Start";
    // E edits the component's text, where N edits its name; both use the same kind of host
    // request.
    Press('E');
    EXPECT_EQ(ScreenManager::GetCompText(button), nString("Start"));
}

TEST_F(UIEditorTest, ADroppedFileBecomesAnImageAtTheDropPoint) {
    Screen* s = PushEdited();
    vq_event_t e;
    VQ_InitEvent(&e, VQ_EVENT_APP_MESSAGE);
    // The message carries three strings: its name at offset 8, the file's path at 16 and the drop
    // point as "x,y" text at 24. Here 640 / 1280 gives the position 0.5.
    VQ_EventSetPointer(&e, 8, "FILE_DRAGGED");
    VQ_EventSetPointer(&e, 16, "/home/dev/kvorn/data/base/ui/gfx/logo.png");
    VQ_EventSetPointer(&e, 24, "640,360");
    int before = s->ui_set->components.Count();
    Send(e);
    ASSERT_EQ(s->ui_set->components.Count(), before + 1);
    // The new component is appended, so the old count is its index.
    UIComp* dropped = s->ui_set->components[before];
    EXPECT_EQ(strncmp(dropped->name.Get(), "dragged_", 8), 0);
    EXPECT_EQ(dropped->kind, UICOMP_IMAGE);
    EXPECT_EQ(ScreenManager::Data().editor_hover_comp, dropped);
    EXPECT_NEAR(dropped->position[0], 0.5f, 1e-4f);
    // Outside edit mode a drop is only the screen's custom event.
    ScreenManager::Data().edit_mode = false;
    Send(e);
    EXPECT_EQ(s->ui_set->components.Count(), before + 1);
}

TEST_F(UIEditorTest, ScreenshotSizesFromDeveloperFileRefuseBadSizes) {
    PushEdited();
    // CONTROL+S takes screenshots only outside edit mode, which PushEdited has switched on.
    ScreenManager::Data().edit_mode = false;
    Press('S', {17});
    EXPECT_EQ(CountLog("Screenshot sizes can be defined in developer.xml array as follows:"), 1);
    // The first node has no height, which reads as 0, and the second has a negative width. Both
    // must be reported and skipped, so no "SCREENSHOT_" line may follow.
    WriteData("developer.xml",
              "<?xml version=\"1.0\"?><root><array id=\"SCREENSHOTS\"><node width=\"800\" />"
              "<node width=\"-3\" height=\"20\" /></array></root>");
    ClearLog();
    Press('S', {17});
    EXPECT_EQ(CountLog("Invalid size 800x0."), 1);
    EXPECT_EQ(CountLog("Invalid size -3x20."), 1);
    EXPECT_EQ(CountLog("SCREENSHOT_"), 0);
    ScreenManager::Data().edit_mode = true;
    ClearLog();
    Press('S', {17});
    EXPECT_EQ(CountLog("Saving screenshot"), 0) << "no screenshots while editing";
}

TEST_F(UIEditorTest, ScreenshotNamesCountUpToTwoHundredFiftySix) {
    InitManager();
    for (int n = 1; n <= 9; ++n) {
        // The number is padded to three digits, so 1 gives "screenshot-001-1024x768.jpg". The
        // padding must match the names the manager looks for.
        char name[64];
        snprintf(name, sizeof name, "user/screenshot-%.3d-1024x768.jpg", n);
        Touch(name);
    }
    EXPECT_EQ(ScreenManager::FreeScreenshotName(1024, 768, "jpg"), nString("user://screenshot-010-1024x768.jpg"));
    // The extension is part of the name, so the nine JPEG files leave number 001 free for PNG.
    EXPECT_EQ(ScreenManager::FreeScreenshotName(1024, 768, "png"), nString("user://screenshot-001-1024x768.png"));
    for (int n = 10; n <= 256; ++n) {
        char name[64];
        snprintf(name, sizeof name, "user/screenshot-%.3d-1024x768.jpg", n);
        Touch(name);
    }
    // With 001 to 256 all taken there is no number left, and the empty name makes TakeScreenshot
    // report the failure instead of overwriting a file.
    EXPECT_TRUE(ScreenManager::FreeScreenshotName(1024, 768, "jpg").IsEmpty());
    ScreenManager::TakeScreenshot(1024, 768);
    EXPECT_EQ(CountLog("Unable to save screenshot: all 256 names are in use."), 1);
}

TEST_F(UIEditorTest, PresetsFollowTheDisplaysOrientationAndStartOnce) {
    // Preset 2 is 854x640 on a wide display and turns to 640x854 on a tall one; preset 1 is
    // square, 640x640.
    struct Case {
        int display_w, display_h, key, width, height;
    } cases[] = {{1280, 720, '2', 854, 640}, {720, 1280, '2', 640, 854}, {1280, 720, '1', 640, 640}};
    for (const Case& row : cases) {
        program_.width = row.display_w, program_.height = row.display_h;
        InitManager();
        ScreenManagerData& m = ScreenManager::Data();
        m.window_resize_enabled = true;
        Press(row.key);
        EXPECT_EQ(m.resize_to[0], row.width);
        EXPECT_EQ(m.resize_to[1], row.height);
        // Stops partway through the resize, so a repeated digit that restarted it would show as a
        // change in the progress.
        ScreenManager::StepPresetResize(0.5f);
        float progress = m.resize_progress;
        Press(row.key);
        EXPECT_FLOAT_EQ(m.resize_progress, progress) << "the same digit again starts nothing";
        // Carries the resize past its end, when the UI must have exactly the preset's size.
        ScreenManager::StepPresetResize(1.0f);
        EXPECT_EQ(m.ui_width, row.width);
        EXPECT_EQ(m.ui_height, row.height);
        ScreenManager::Shutdown();
    }
}

TEST_F(UIEditorTest, CustomResolutionIsAskedAndNoAnswerChangesNothing) {
    InitManager();
    ScreenManagerData& m = ScreenManager::Data();
    m.window_resize_enabled = true;
    Press('0');
    EXPECT_EQ(g_host.calls.back(), "EditValue: Enter custom resolution(1980x1080)");
    // Without an answer the resize isn't started, so its progress stays at 0. The answer
    // "1000x500" below is split into width and height.
    EXPECT_EQ(m.resize_progress, 0);
    g_host.edit_value = "1000x500";
    Press('0');
    EXPECT_EQ(m.resize_to[0], 1000);
    EXPECT_EQ(m.resize_to[1], 500);
}

// A slow frame delivers a whole chord after CONTROL is up again: the key's own record says it was
// held when the key came in, and that counts.
TEST_F(UIEditorTest, ControlHeldWhenTheKeyCameInCountsAfterItsRelease) {
    InitManager();
    ScreenManagerData& m = ScreenManager::Data();
    vq_event_t e = KeyEvent(VQ_EVENT_KEY_DOWN, 'E');
    Send(e);
    EXPECT_FALSE(m.edit_mode);
    // Sets the CONTROL mark in the event itself. The global key state is never touched in this
    // test, so this mark alone must make the second E switch edit mode on.
    e.data.b[1] = 1;
    Send(e);
    EXPECT_TRUE(m.edit_mode);
}

TEST_F(UIEditorTest, ControlTDoesNothingAtStartAndControlEOpensADesktopWindow) {
    InitManager();
    ScreenManagerData& m = ScreenManager::Data();
    // The UI still fills the display here, so there is no smaller window to switch to and the host
    // must not be asked for one.
    Press('T', {17});
    EXPECT_TRUE(g_host.reinits.empty());
    EXPECT_FALSE(m.resolution_preset_active);
    // Drops the requests made so far, so that front() and back() below are the first and last ones
    // made by CONTROL+E.
    g_host.calls.clear();
    Press('E', {17});
    EXPECT_TRUE(m.edit_mode);
    ASSERT_EQ(g_host.reinits.size(), 1u);
    EXPECT_EQ(g_host.reinits[0].width, 1920);
    EXPECT_EQ(g_host.reinits[0].height, 1080);
    EXPECT_EQ(g_host.reinits[0].windowed, 1);
    EXPECT_EQ(g_host.calls.front(), "ClipCursor(0)");
    EXPECT_EQ(g_host.calls.back(), "Hacks(AllowAllResolutions)");
    // With the UI smaller than the display CONTROL+T ends both modes in a window of the UI size.
    ScreenManager::SetResolution(854, 640);
    Press('T', {17});
    EXPECT_FALSE(m.edit_mode);
    ASSERT_EQ(g_host.reinits.size(), 2u);
    EXPECT_EQ(g_host.reinits[1].width, 854);
    EXPECT_EQ(g_host.reinits[1].height, 640);
}

// Builds a pointer event by byte offsets: x at 8, y at 12 and a 16-bit button value at 32. These
// offsets must follow the layout of vq_event_t.
vq_event_t PointerAt(int type, int x, int y) {
    vq_event_t e;
    VQ_InitEvent(&e, type);
    VQ_EventSetInt32(&e, 8, x);
    VQ_EventSetInt32(&e, 12, y);
    int16_t button = 510;
    memcpy((uint8_t*)&e + 32, &button, sizeof button);
    return e;
}

// A box of 100 by 50, centred across but not down: its position is the middle of its top edge, so
// its sides are 50 to the left and right of it.
const char* kBoxLayout =
    "CreateComp (\"Rectangle\", \"box\");\n"
    "SetProperty (\"position\", 0.5, 0.5);\n"
    "SetProperty (\"align\", \"HCENTER\");\n"
    "SetProperty (\"rectangle.rect_width\", 100);\n"
    "SetProperty (\"rectangle.rect_height\", 50);\n";

TEST_F(UIEditorTest, DragsResizeTwiceOnACentredAxisAndMoveWithControl) {
    Screen* s = PushEdited(kBoxLayout);
    UIComp* box = s->ui_set->FindComp("box");
    ScreenManagerData& m = ScreenManager::Data();
    m.editor_hover_comp = box;
    float x, y;
    box->GetAbsolutePosition(&x, &y);
    ASSERT_FLOAT_EQ(box->unscaled_width, 100);
    // The right edge, halfway down.
    int ex = (int)(x + 50), ey = (int)(y + 25);
    // The pointer is moved and an update run before the press, so the editor has seen the pointer
    // on the edge when the button goes down.
    Send(PointerAt(VQ_EVENT_POINTER_MOVED, ex, ey));
    ScreenManager::Update(0.01f);
    Send(PointerAt(VQ_EVENT_POINTER_DOWN, ex, ey));
    EXPECT_EQ(m.cursors[0].lock_kind, 6);
    // Ten units to the right widen the box by 20, from 100 to 120. It grows on both sides of its
    // centre, so the right edge goes from x + 50 to x + 60 and stays under the pointer.
    Send(PointerAt(VQ_EVENT_POINTER_MOVED, ex + 10, ey));
    ScreenManager::Update(0.01f);
    EXPECT_FLOAT_EQ(box->unscaled_width, 120) << "centred horizontally: twice the movement";
    Send(PointerAt(VQ_EVENT_POINTER_UP, ex + 10, ey));
    EXPECT_EQ(m.cursors[0].lock_kind, 0);
    // CONTROL held: the press moves the component under the pointer.
    float px = box->position[0], py = box->position[1];
    VQ_SetKeyState(17, 1);
    Send(PointerAt(VQ_EVENT_POINTER_MOVED, (int)x, (int)y + 20));
    ScreenManager::Update(0.01f);
    Send(PointerAt(VQ_EVENT_POINTER_DOWN, (int)x, (int)y + 20));
    // CONTROL is released right after the press. The kind of drag was fixed by the press, so the
    // component must go on moving.
    VQ_SetKeyState(17, 0);
    EXPECT_EQ(m.cursors[0].lock_kind, 2);
    // A move by 64 and 36 pixels is 64 / 1280 and 36 / 720, so both position values grow by 0.05.
    Send(PointerAt(VQ_EVENT_POINTER_MOVED, (int)x + 64, (int)y + 20 + 36));
    ScreenManager::Update(0.01f);
    Send(PointerAt(VQ_EVENT_POINTER_UP, (int)x + 64, (int)y + 56));
    EXPECT_NEAR(box->position[0], px + 64.0f / 1280.0f, 1e-4f);
    EXPECT_NEAR(box->position[1], py + 36.0f / 720.0f, 1e-4f);
}

TEST_F(UIEditorTest, OnlyWarpGridsAndPathsAreIsolated) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    m.editor_hover_comp = s->ui_set->FindComp("button7");
    Press('W');
    EXPECT_EQ(m.editor_selected_comp, nullptr);
    // The new path becomes the selection, so the next W acts on it without further steps; 27 is
    // Escape, which leaves the isolation.
    UIComp* path = ScreenManager::CreateComponentAtPosition(s, "Path", 10, 10);
    ASSERT_NE(path, nullptr);
    Press('W');
    EXPECT_EQ(m.editor_selected_comp, path);
    Press(27);
    EXPECT_EQ(m.editor_selected_comp, nullptr);
}

TEST_F(UIEditorTest, BrowsingTakesOnlyFilesUnderTheDataFolder) {
    Screen* s = PushEdited();
    ScreenManagerData& m = ScreenManager::Data();
    m.editor_hover_comp = s->ui_set->FindComp("last");
    g_host.edit_value = nullptr;
    Press('B');
    EXPECT_EQ(g_host.calls.back(), "OpenFileDialog(All files|*.*|PNG images|*.png|JPEG images|*.jpg||)");
    EXPECT_EQ(CountLog("Browsing for component image.."), 1);
    EXPECT_EQ(CountLog("Selected '"), 0) << "no answer, nothing chosen";
    // This path has no data folder in it. The choice is still logged first and then refused with
    // the two-line report.
    g_host.file_answer = "C:\\art\\logo.png";
    Press('B');
    EXPECT_EQ(CountLog("Selected 'C:\\art\\logo.png'"), 1);
    // The report's two lines, the path with its backslashes made slashes.
    EXPECT_EQ(CountLog("The file needs to be located under 'data*' directory."), 1);
    EXPECT_EQ(CountLog("File you browsed was: 'C:/art/logo.png'"), 1);
}

// B on an emitter takes the browsed effect from the UI effect library (the part after "data/").
TEST_F(UIEditorTest, BrowsingAnEmitterTakesTheEffectFromTheLibrary) {
    WriteData("fxs/browsed.lua", "PartBurstParm (\"num_parts\", 3);\n");
    Screen* s = PushEdited((std::string(kLayout) + "CreateComp (\"Emitter\", \"sparks\");\n").c_str());
    auto* emitter = static_cast<UICompEmitter*>(s->ui_set->FindComp("sparks"));
    ASSERT_NE(emitter, nullptr);
    ScreenManager::Data().editor_hover_comp = emitter;
    g_host.file_answer = "/home/me/game/data/fxs/browsed.lua";
    Press('B');
    EXPECT_EQ(g_host.calls.back(), "OpenFileDialog(All files|*.*|Lua effect scripts|*.lua||)");
    ASSERT_NE(emitter->effect, nullptr);
    // The library keeps one record per name, so an equal pointer shows that the long path was cut
    // down to "fxs/browsed.lua".
    EXPECT_EQ(emitter->effect, UIFXLibrary::CacheFX("fxs/browsed.lua"));
}

// Every editor key and drag in a fixed pseudo-random order, with modifiers: the layout stays a
// list of distinct live components and nothing crashes.
TEST_F(UIEditorTest, ARandomEditingSessionKeepsTheSetWhole) {
    Screen* s = PushEdited((std::string(kLayout) + kBoxLayout).c_str());
    ScreenManagerData& m = ScreenManager::Data();
    const int keys[] = {9,   32,  'L', 'O', 'D', 'A', 27,  'W', 37,  38,  39,  40,  33,  34,  46,  'K', 'N', 'I',
                        'P', 'Z', 97,  101, 105, 'B', 'C', 'E', 'R', 'T', 'F', 'G', 'V', 'S', 113, 114, 115, 112};
    const int held[] = {16, 17, 18, 27, 113, 114, 115};
    // Dialogs opened by the session always answer "x", so renaming asks for the same name again
    // and again. The file dialog's answer stays null.
    g_host.edit_value = "x";
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // A linear congruential generator with a constant seed. Its low bits repeat after short
        // periods, so the lowest eight are dropped before the remainder is taken.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 3000; ++i) {
        int modifier = held[next(7)];
        bool hold = next(3) == 0;
        if (hold) VQ_SetKeyState(modifier, 1);
        switch (next(4)) {
            case 0:
                Send(KeyEvent(VQ_EVENT_KEY_DOWN, keys[next(sizeof keys / sizeof keys[0])]));
                break;
            case 1:
                // The range runs from -60 to 1339 across and from -40 to 759 down, so the pointer
                // also leaves the 1280x720 display on all four sides.
                Send(PointerAt(VQ_EVENT_POINTER_MOVED, (int)next(1400) - 60, (int)next(800) - 40));
                break;
            case 2:
                Send(PointerAt(next(2) ? VQ_EVENT_POINTER_DOWN : VQ_EVENT_POINTER_UP, (int)next(1280), (int)next(720)));
                break;
            default:
                ScreenManager::Update(0.016f);
                ScreenManager::Draw(0.016f);
                break;
        }
        if (hold) VQ_SetKeyState(modifier, 0);
        // Checked after each step, so that a failure stops at the step that changed the top screen
        // or its set.
        ASSERT_EQ(s->ui_set, ScreenManager::PeekScreen(0)->ui_set);
    }
    m.edit_mode = false;
    ScreenManager::Update(0.016f);
    const nArray<UIComp*>& comps = s->ui_set->components;
    for (int i = 0; i < comps.Count(); ++i) {
        // Compares each pair once; a component listed twice would be updated, drawn and deleted
        // twice.
        for (int j = i + 1; j < comps.Count(); ++j) EXPECT_NE(comps[i], comps[j]);
        EXPECT_EQ(comps[i]->ui_set, s->ui_set);
    }
}

TEST_F(UIEditorTest, ConsoleTextRunsAsLuaInTheMainState) {
    InitManager();
    vq_event_t e;
    VQ_InitEvent(&e, VQ_EVENT_CONSOLE_COMMAND);
    VQ_EventSetPointer(&e, 8, "console_value = 6 * 7");
    Send(e);
    EXPECT_EQ(CountLog("Entered 'console_value = 6 * 7'"), 1);
    lua_State* L = LuaManager::GetMainState();
    ASSERT_NE(L, nullptr);
    // Reading the global back from the main state shows that the text ran there and not in a
    // screen's own Lua state.
    lua_getglobal(L, "console_value");
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_pop(L, 1);
}

}  // namespace
