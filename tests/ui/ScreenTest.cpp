/*
 * Runs the screen manager through whole scenarios: layouts and event scripts are written as data
 * files, screens are preloaded, pushed and stepped by hand, and the outcome is read from the
 * screens' recorded calls, the log, Lua globals or the renderer's call list. The files are written
 * before the preload or push that reads them, and most tests start the manager before making their
 * screens. Stack, cursors, clock and queues are shared through ScreenManager::Data(). A popped
 * screen leaves the stack in a later Update, so tests step the manager before they look. Program,
 * display source, key states and developer mode are global, so a test that changes them puts them
 * back.
 */
#include <math.h>

#include <string>
#include <thread>

#include <lua5.1/lua.hpp>

#include "ScreenTestSupport.h"
#include "UIScriptSupport.h"
#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "graphics/GraphicsContext.h"
#include "graphics/GraphicsService.h"
#include "script/LuaManager.h"
#include "script/SquirrelManager.h"
#include "ui/UIGameHooks.h"
#include "ui/ScreenTemplate.h"
#include "ui/components/UIComp.h"

namespace {

// A component holding a bitmap: counts the loads and releases its screen's cache mode asks for.
class CountingComp : public UIComp {
public:
    CountingComp() { has_bitmap = true; }
    // Any kind other than entering counts as a release, so the two counters together show the
    // order in which a cache mode acted.
    void OnScreenEnterLeave(int kind) override { (kind == UI_SCREEN_ENTER ? loads : releases)++; }
    int loads = 0, releases = 0;
};

// A component that counts its draws.
class DrawnComp : public UIComp {
public:
    // The small rectangle makes the draw reach the renderer as well, so that state set around it,
    // such as a scissor, is recorded.
    void Draw() override {
        ++draws;
        float x = 0, y = 0, size = 4;
        VQ_Graphics_DrawRect(&x, &y, &size, &size);
    }
    int draws = 0;
};

// A component that counts the plain chain calls made on it, and draws.
class ChainCountingComp : public DrawnComp {
public:
    // The overrides count and then pass on to UIComp, so results stay as they are for a plain
    // component.
    bool IsVisibleInChain() override {
        ++calls;
        return UIComp::IsVisibleInChain();
    }
    bool IsActiveInChain() override {
        ++calls;
        return UIComp::IsActiveInChain();
    }
    float GetAbsoluteAlpha() override {
        ++calls;
        return UIComp::GetAbsoluteAlpha();
    }
    // One counter serves all instances, as the cost of a whole walk is what matters; a test sets
    // it to 0 before the part it measures.
    static int calls;
};
int ChainCountingComp::calls;

// Runs Lua text in the screen's own state.
bool RunIn(Screen* screen, const std::string& text) {
    // A screen without a layout gives false, so a test's ASSERT_TRUE stops there instead of
    // following a null pointer.
    return screen->ui_set && LuaManager::ExecLuaString(screen->ui_set->lua_state, text.c_str());
}

// Steps the manager until the screen's transition is complete.
void EnterFully(Screen* screen) {
    // It gives up after 20 steps of 0.1, two seconds in all, so a transition that never ends
    // cannot hang the test. A caller that depends on the result must check trans itself.
    for (int i = 0; i < 20 && screen->trans < 1; ++i) ScreenManager::Update(0.1f);
}

TEST_F(ScreenTest, EachNewScreenJoinsTheListRightAfterTheHead) {
    RecordingScreen* s1 = Make("S1");
    RecordingScreen* s2 = Make("S2");
    RecordingScreen* s3 = Make("S3");
    // The head keeps its place: S1, then S1 S2, then S1 S3 S2. An index therefore does not follow
    // the order of creation.
    EXPECT_EQ(Screen::GetScreenByIndex(0), s1);
    EXPECT_EQ(Screen::GetScreenByIndex(1), s3);
    EXPECT_EQ(Screen::GetScreenByIndex(2), s2);
    EXPECT_EQ(Screen::GetScreenByIndex(3), nullptr);
    EXPECT_EQ(Screen::GetScreenIndex("S2"), 2);
    EXPECT_EQ(Screen::GetScreen("S3"), s3);
    EXPECT_EQ(Screen::FindScreen("s3"), nullptr);  // names are compared exactly
    EXPECT_EQ(Screen::GetScreen("Nope"), nullptr);
    EXPECT_EQ(CountLog("Screen::GetScreen ('Nope') -- screen not found."), 1);
}

TEST_F(ScreenTest, PreloadingOneAtATimeReportsTheLastScreen) {
    InitManager();
    Make("S1");
    Make("S2");
    Make("S3");
    // With true, a call preloads one screen and returns true once none is left: three screens take
    // three calls.
    EXPECT_FALSE(Screen::PreloadScreens(true));
    EXPECT_FALSE(Screen::PreloadScreens(true));
    EXPECT_TRUE(Screen::PreloadScreens(true));
    EXPECT_TRUE(AllScreensPreloaded);
    EXPECT_EQ(Screen::GetNumberOfPreloadedScreens(), 3);
}

TEST_F(ScreenTest, PreloadOffTheEngineThreadIsRefused) {
    InitManager();
    RecordingScreen* s = Make("Loader");
    bool result = true;
    // The result starts as true, so the false below can only come from the call. The join makes it
    // safe to read here.
    std::thread worker([&] { result = Screen::Preload(s); });
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(s->preloaded);
    EXPECT_EQ(s->Count("OnLoad"), 0);
    EXPECT_EQ(CountLog("Screen::Preload 'Loader' refused: no engine access."), 1);
    // The refusal must leave the screen untouched, so the same screen still preloads from the
    // engine's thread.
    EXPECT_TRUE(Screen::Preload(s));
}

TEST_F(ScreenTest, ALayoutWithoutUIEventsLoadsItsDefaultEventsScript) {
    WriteData("ui/Foo.lua", "CreateComp (\"Button\", \"b\")\n");
    WriteData("ui/Foo-events.lua", "function OnLoad() end\nfunction OnEnter() entered = 1 end\n");
    InitManager();
    RecordingScreen* foo = Make("Foo", "ui/Foo.lua");
    ASSERT_TRUE(Screen::Preload(foo));
    ASSERT_NE(foo->ui_set, nullptr);
    // The name comes from the layout's own path: ui/Foo.lua gives ui/Foo-events.lua.
    EXPECT_STREQ(foo->ui_set->event_script.Get(), "ui/Foo-events.lua");
    // A handler counts as present when the script defines it; this script has OnEnter but no
    // OnLeave.
    EXPECT_TRUE(foo->ui_set->Has(UISet::ON_ENTER));
    EXPECT_FALSE(foo->ui_set->Has(UISet::ON_LEAVE));
    // The template set has no events script and must not be given a default name for one.
    EXPECT_TRUE(ScreenManager::Data().templates->event_script.IsEmpty());
    // The templates made a default template for every kind, and the factory copies it.
    EXPECT_NE(ScreenManager::FindTemplate("DefaultButton"), nullptr);
    EXPECT_EQ(foo->GetComp("b")->template_comp, ScreenManager::FindTemplate("DefaultButton"));
}

TEST_F(ScreenTest, UnknownKindNamesAreReportedUnlessTheyNameUnknown) {
    WriteData("ui/x.lua", "CreateComp (\"Frob\", \"x\")\nCreateComp (\"UnknownThing\", \"y\")\n");
    WriteData("ui/x-events.lua", "function OnLoad() end\n");
    InitManager();
    RecordingScreen* x = Make("X", "ui/x.lua");
    ASSERT_TRUE(Screen::Preload(x));
    EXPECT_EQ(CountLog("Unknown component type 'Frob' in ui/x.lua/x."), 1);
    EXPECT_EQ(CountLog("Unknown component type 'UnknownThing'"), 0);
    // A component of unknown kind is still made and keeps its name, so later lines of the layout
    // that set its properties have something to act on.
    ASSERT_EQ(x->ui_set->GetNumberOfComps(), 2);
    EXPECT_EQ(x->GetComp("x")->kind, UICOMP_UNKNOWN);
}

TEST_F(ScreenTest, ABrokenLayoutKeepsWhatItMadeAndTheScreenStillPushes) {
    // The error stands before the third component, so a and b exist and c is never made.
    WriteData("ui/Broken.lua",
              "CreateComp (\"Image\", \"a\")\nCreateComp (\"Image\", \"b\")\nerror(\"boom\")\n"
              "CreateComp (\"Image\", \"c\")\n");
    InitManager();
    RecordingScreen* broken = Make("Broken", "ui/Broken.lua");
    // Cleared after the set-up, so the counts below belong to the push and the preload it causes.
    ClearLog();
    ScreenManager::PushScreen(broken, 0);
    ASSERT_NE(broken->ui_set, nullptr);
    EXPECT_EQ(broken->ui_set->GetNumberOfComps(), 2);
    EXPECT_TRUE(ScreenManager::IsScreenInStack("Broken"));
    EXPECT_EQ(CountLog("ExecLuaFile: error running 'ui/Broken.lua'"), 1);
    // No events script and no OnLoad: the preload's call of OnLoad is reported, nothing more.
    EXPECT_EQ(CountLog("Unable to call 'OnLoad'"), 1);
    EXPECT_EQ(CountLog("Trying to push screen 'Broken' which has not been preloaded yet. Preloading screen."), 1);
}

// A screen whose layout file does not load would draw nothing and eat every input: it is not pushed
// (one report however often it is asked for), and the screen below stays on top.
TEST_F(ScreenTest, AScreenWhoseLayoutDidNotLoadIsNotPushed) {
    InitManager();
    RecordingScreen* below = Make("Below");
    RecordingScreen* lost = Make("Lost", "ui/Missing.lua");
    ScreenManager::PushScreen(below, 0);
    ClearLog();
    // Asked three times, so that the single report below shows the repeats were silent.
    for (int i = 0; i < 3; ++i) ScreenManager::PushScreenByName("Lost", 0);
    EXPECT_FALSE(lost->in_stack);
    EXPECT_EQ(ScreenManager::Data().stack.Count(), 1);
    EXPECT_EQ(ScreenManager::PeekScreen(0), below);
    EXPECT_EQ(CountLog("Screen 'Lost' has no layout: not pushed."), 1);
}

TEST_F(ScreenTest, ScriptsThatLoadOrPushTheirOwnScreenEnd) {
    WriteData("ui/Self.lua", "CreateComp (\"Image\", \"a\")\nLoadUI (\"ui/Self.lua\")\n");
    WriteData("ui/Self-events.lua", "function OnLoad() end\n");
    WriteData("ui/autoexec.lua", "CreateScreen (\"Pusher\", \"ui/Pusher.lua\")\n");
    WriteData("ui/Pusher.lua", "");
    WriteData("ui/Pusher-events.lua", "function OnLoad() PushScreen (\"Pusher\", 0) end\n");
    InitManager();
    RecordingScreen* self = Make("Self", "ui/Self.lua");
    ASSERT_TRUE(Screen::Preload(self));
    // The layout loads itself, so the loads nest: eight are let through and the ninth is refused,
    // which ends the recursion with one report.
    EXPECT_EQ(CountLog("Loading UI 'ui/Self.lua' refused: UI files nest more than 8 deep."), 1);
    ASSERT_NE(self->ui_set, nullptr);
    EXPECT_EQ(ScreenManager::Data().replaced_sets.Count(), 7);  // eight loads, the last one kept
    Screen* pusher = Screen::FindScreen("Pusher");
    ASSERT_NE(pusher, nullptr);
    // OnLoad pushes the screen while its preload is still running. The push asks for another
    // preload, which is refused, but the push itself goes ahead and the outer preload finishes.
    EXPECT_TRUE(Screen::Preload(pusher));
    EXPECT_EQ(CountLog("Screen::Preload 'Pusher' refused: the screen is already preloading."), 1);
    EXPECT_TRUE(pusher->preloaded);
    EXPECT_TRUE(ScreenManager::IsScreenInStack("Pusher"));
}

// The developer gallery's screens are made in developer mode, or when the probe asks; a player's
// game neither makes nor preloads them. Asked twice, they are made once.
TEST_F(ScreenTest, TheGalleryScreensAreMadeOnlyInDeveloperModeOrWhenAsked) {
    WriteData("ui/autoexec.lua", "CreateScreen (\"Everyday\", \"ui/Everyday.lua\")\n");
    WriteData("ui/gallery/screens.lua", "CreateScreen (\"GalleryOne\", \"ui/Everyday.lua\")\n");
    WriteData("ui/Everyday.lua", "");
    for (bool developer : {false, true}) {
        // The mode is set before the manager starts, because start-up is where the gallery script
        // is run or passed over.
        VQI_SetDeveloperMode(developer);
        InitManager();
        EXPECT_NE(Screen::FindScreen("Everyday"), nullptr);
        EXPECT_EQ(Screen::FindScreen("GalleryOne") != nullptr, developer) << developer;
        // In the developer round the screens exist already, in the other they do not; both calls
        // must end with the screen present and no complaint about a duplicate.
        ScreenManager::CreateDeveloperScreens();
        ScreenManager::CreateDeveloperScreens();
        EXPECT_NE(Screen::FindScreen("GalleryOne"), nullptr);
        EXPECT_EQ(CountLog("already exists"), 0);
        // The screens made by scripts are still listed after the shutdown. The loop deletes the
        // head until the list is empty, which relies on the destructor taking a screen off the
        // list.
        ScreenManager::Shutdown();
        while (Screen* left = Screen::GetScreenByIndex(0)) delete left;
    }
    VQI_SetDeveloperMode(false);
}

TEST_F(ScreenTest, IntervalsOfNoReachableLengthNeverElapse) {
    InitManager();
    // One step puts the clock at 500 ms, so an interval that can elapse, such as 0.25 s, does so
    // in the same step.
    ScreenManager::Update(0.5f);
    // NaN compares false with everything, and 1e30 seconds is too large for a 64-bit count of
    // milliseconds, so both have to be turned away before any conversion to an integer.
    for (float seconds : {NAN, INFINITY, -INFINITY, 1e30f, 0.0f})
        EXPECT_FALSE(ScreenManager::IsIntervalElapsed(seconds));
    EXPECT_TRUE(ScreenManager::IsIntervalElapsed(0.25f));
}

TEST_F(ScreenTest, CacheModesLoadOnEnterReleaseOnLeaveAndNeverTwice) {
    InitManager();
    RecordingScreen* s = Make("Cached");
    ASSERT_TRUE(Screen::Preload(s));
    // The screen has no layout file, so the test gives it a set by hand, including the pointer
    // back to its screen, after the preload and before the push.
    s->ui_set = new UISet("ui/Cached.lua");
    s->ui_set->screen = s;
    CountingComp* c = new CountingComp();
    c->cache_mode = UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
    s->ui_set->Add(c);
    ScreenManager::PushScreen(s, 0);
    EXPECT_EQ(c->loads, 1);
    // Loading on enter can take long, so the next step is passed on as 0 and does not make the
    // screen jump. The one after it gets its full 0.1 again.
    EXPECT_TRUE(ScreenManager::Data().zero_next_step);
    s->updates.clear();
    ScreenManager::Update(0.1f);
    ASSERT_EQ(s->updates.size(), 1u);
    EXPECT_EQ(s->updates[0], 0.0f);
    ScreenManager::Update(0.1f);
    EXPECT_NEAR(s->updates.back(), 0.1f, 1e-6);
    ScreenManager::EnterScreen(s);  // already entered: skipped
    // Called directly, past the check in EnterScreen, the cache mode itself must also know that
    // its bitmap is loaded.
    s->ui_set->ApplyCacheModeOnEnter();
    EXPECT_EQ(c->loads, 1);
    // With false the screen leaves at once, without its transition, so the release is counted
    // before any further Update.
    ScreenManager::PopScreen(s, false);
    EXPECT_EQ(c->releases, 1);
}

TEST_F(ScreenTest, ScreenPropertyPaths) {
    WriteData("ui/A.lua",
              "SetProperty (\"/:enter_trans_duration\", 0.25)\nSetProperty (\"/Nope:x\", 1)\n"
              "SetProperty (\"/:covers_screen\", true)\nSetProperty (\"/bad\", 1)\n");
    WriteData("ui/A-events.lua", "function OnLoad() end\n");
    InitManager();
    RecordingScreen* a = Make("A", "ui/A.lua");
    ASSERT_TRUE(Screen::Preload(a));
    // The duration is kept as a speed: 1 / 0.25 = 4 transitions per second.
    EXPECT_FLOAT_EQ(a->enter_speed, 4);
    EXPECT_TRUE(a->covers_screen);
    EXPECT_EQ(CountLog("ResolveCompProperty '/Nope:x' Screen 'Nope' not found."), 1);
    EXPECT_EQ(CountLog("ResolveCompProperty '/bad' formatting is bad."), 1);
    ASSERT_TRUE(RunIn(a,
                      "CreateComp (\"Image\", \"pic\")\nSetProperty (\"alpha\", 0.5)\n"
                      "n = GetProperty (\"/A:name\")\nt = GetProperty (\"/A/pic:alpha\")"));
    EXPECT_FLOAT_EQ(a->GetComp("pic")->alpha, 0.5f);
    lua_State* L = a->ui_set->lua_state;
    lua_getglobal(L, "n");
    EXPECT_STREQ(lua_tostring(L, -1), "A");
    lua_getglobal(L, "t");
    EXPECT_DOUBLE_EQ(lua_tonumber(L, -1), 0.5);
    lua_pop(L, 2);
}

// A script attaches a layout to a screen built without one: once, and only a file there is.
TEST_F(ScreenTest, AScriptAttachesALayoutToAScreenWithoutOne) {
    WriteData("ui/g.lua", "CreateComp (\"Button\", \"OK\")\n");
    WriteData("ui/g-events.lua", "function OnLoad() end\n");
    // Four lines with four outcomes: the layout is attached to G, a second one is refused, a file
    // that does not exist is reported for H, and a web address is refused as a script path.
    WriteData("ui/A.lua",
              "SetProperty (\"/G:ui_file\", \"ui/g.lua\")\nSetProperty (\"/G:ui_file\", \"ui/g.lua\")\n"
              "SetProperty (\"/H:ui_file\", \"ui/none.lua\")\nSetProperty (\"/H:ui_file\", \"http://x/g.lua\")\n");
    WriteData("ui/A-events.lua", "function OnLoad() end\n");
    // G and H have to exist before A's layout runs, because its paths look them up by name.
    RecordingScreen* g = Make("G");
    RecordingScreen* h = Make("H");
    InitManager();
    RecordingScreen* a = Make("A", "ui/A.lua");
    ASSERT_TRUE(Screen::Preload(a));
    // The layout is attached and loaded while A preloads, so its button can be found without
    // preloading G.
    ASSERT_NE(g->ui_set, nullptr);
    EXPECT_NE(g->GetComp("OK"), nullptr);
    EXPECT_EQ(CountLog("Screen 'G' has a layout already; 'ui/g.lua' not attached."), 1);
    EXPECT_EQ(h->ui_set, nullptr);
    EXPECT_EQ(CountLog("Screen 'H': no layout 'ui/none.lua' to attach."), 1);
    EXPECT_EQ(CountLog("Script path 'http://x/g.lua' refused."), 1);
}

// Layout lines that cannot do what they say are each reported once, and change nothing they
// cannot do: a second component of one name, a path without ':' that names no property or has no
// component to take it, and sides no component can have.
TEST_F(ScreenTest, LayoutLinesThatCannotBeTakenAreReportedOnce) {
    WriteData("ui/D.lua",
              "CreateComp (\"Unknown\", \"pic\")\nSetProperty (\"width\", 40)\nSetProperty (\"height\", 30)\n"
              "SetProperty (\"width\", 1e308)\nSetProperty (\"height\", -1e9)\n"
              "CreateComp (\"Unknown\", \"pic\")\nSetProperty (\"alpha\", 0.25)\n"
              "SetProperty (\"/D/pic\", 0.5)\n");
    WriteData("ui/D-events.lua", "function OnLoad() end\n");
    InitManager();
    RecordingScreen* d = Make("D", "ui/D.lua");
    ASSERT_TRUE(Screen::Preload(d));
    // A lookup by name returns the first match. The second 'pic' does exist and took the alpha of
    // 0.25, so the first one still has 1.
    UIComp* first = d->GetComp("pic");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 40);
    EXPECT_EQ(first->height, 30);
    EXPECT_EQ(first->alpha, 1) << "the second 'pic' took the alpha";
    struct Report {
        const char* text;
    } reports[] = {
        {"property 'width' of 'pic' is 1e+308, outside 0 to 1e+06; kept at 40."},
        {"property 'height' of 'pic' is -1e+09, outside 0 to 1e+06; kept at 30."},
        {"CreateComp: 'ui/D.lua' already has a component named 'pic'; paths find the first."},
        {"ResolveCompProperty '/D/pic' names no property (no ':')."},
    };
    // The texts hold the rejected and the kept value, so a clamp to the limit instead of keeping
    // the old value would fail here.
    for (const Report& r : reports) EXPECT_EQ(CountLog(r.text), 1) << r.text;
    // An events script has no component being made.
    d->ui_set->current_component = nullptr;
    // The script call itself succeeds; a property without a component to take it goes to the log.
    ASSERT_TRUE(RunIn(d, "SetProperty (\"visible\", false)"));
    EXPECT_EQ(CountLog("ResolveCompProperty 'visible' has no component"), 1);
}

TEST_F(ScreenTest, PropertyPathsResolve) {
    WriteData("ui/P.lua", "CreateComp (\"Image\", \"pic\")\nCreateComp (\"Image\", \"last\")\n");
    InitManager();
    RecordingScreen* p = Make("P", "ui/P.lua");
    RecordingScreen* other = Make("Other");
    ASSERT_TRUE(Screen::Preload(p));
    UISet* set = p->ui_set;
    UIComp* pic = p->GetComp("pic");
    UIComp* last = p->GetComp("last");
    // A resolved path yields either a component or a screen, never both. When neither is found
    // both are null, yet the property name after the ':' is still returned.
    struct Case {
        const char* path;
        UIComp* component;
        const char* property;
        Screen* screen;
    };
    // The bare 'alpha' resolves to the component made last. Of the two missing components, one is
    // named with its screen and one without.
    const Case cases[] = {
        {"/:trans", nullptr, "trans", p},
        {"/Other:covers_screen", nullptr, "covers_screen", other},
        {"/P/pic:alpha", pic, "alpha", nullptr},
        {"pic:scale", pic, "scale", nullptr},
        {"alpha", last, "alpha", nullptr},
        {"/P/missing:trans", nullptr, "trans", nullptr},
        {"missing:trans", nullptr, "trans", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Fresh outputs for each case, so a value left from the case before cannot pass the
        // checks.
        nString property;
        Screen* screen = nullptr;
        EXPECT_EQ(ResolveCompProperty(set, c.path, &property, &screen), c.component);
        EXPECT_STREQ(property.Get(), c.property);
        EXPECT_EQ(screen, c.screen);
    }
    // A screen name of 300 characters matches no screen, and both results must come back null.
    std::string long_name = "/" + std::string(300, 'x') + ":a";
    nString property;
    Screen* screen = nullptr;
    EXPECT_EQ(ResolveCompProperty(set, long_name.c_str(), &property, &screen), nullptr);
    EXPECT_EQ(screen, nullptr);
    // A missing component never turns into its screen's property.
    p->trans = 0.5f;
    // If a missing component fell back to its screen, either line would set trans to 0.25; it has
    // to stay 0.5.
    ASSERT_TRUE(RunIn(p, "SetProperty (\"/P/missing:trans\", 0.25)\nSetProperty (\"missing:trans\", 0.25)"));
    EXPECT_EQ(p->trans, 0.5f);
}

TEST_F(ScreenTest, ASavedLayoutLoadsAsItWasSaved) {
    // The layout mixes a shared events script, a two-value property, a parent link and a screen
    // property that names a component, so each of these has to survive saving.
    WriteData("ui/S.lua",
              "UIEvents (\"ui/shared-events.lua\")\nCreateComp (\"Image\", \"a\")\n"
              "SetProperty (\"position\", 10, 20)\nCreateComp (\"Button\", \"b\")\n"
              "SetProperty (\"parent\", \"a\")\nSetActiveScreenProperty (\"selector_on_enter\", \"b\")\n"
              "CreateComp (\"Image\", \"d\")\nSetProperty (\"alpha\", 0.5)\n");
    WriteData("ui/shared-events.lua", "function OnLoad() end\n");
    InitManager();
    RecordingScreen* s = Make("S", "ui/S.lua");
    ASSERT_TRUE(Screen::Preload(s));
    // Components marked dynamic are made at run time and are left out of the saved file.
    s->GetComp("d")->dynamic = true;
    ASSERT_TRUE(s->ui_set->Save("ui/S.lua"));
    std::string saved = ReadVirtualFile("res://ui/S.lua");
    // Finding the text at position 0 fixes the head of the file: its own name in a comment, the
    // events script, then the first component.
    EXPECT_EQ(saved.find("-- ui/S.lua\n\nUIEvents (\"ui/shared-events.lua\");\n\nCreateComp (\"Image\", \"a\");\n"), 0u)
        << saved;
    EXPECT_EQ(saved.find("\"d\""), std::string::npos);
    EXPECT_NE(saved.find("SetActiveScreenProperty (\"selector_on_enter\", \"b\");"), std::string::npos);
    RecordingScreen* again = Make("Again", "ui/S.lua");
    ASSERT_TRUE(Screen::Preload(again));
    ASSERT_TRUE(again->ui_set->Save("ui/Again.lua"));
    std::string resaved = ReadVirtualFile("res://base/ui/Again.lua");
    // The first line holds the file's name and must differ, so both texts are compared from their
    // first line end on.
    EXPECT_EQ(resaved.substr(resaved.find('\n')), saved.substr(saved.find('\n')));
    // The file stores names; after loading they have to be pointers again, to components of the
    // new screen and not of the one saved first.
    EXPECT_EQ(again->selector_on_enter, again->GetComp("b"));
    EXPECT_EQ(again->GetComp("b")->parent, again->GetComp("a"));
}

TEST_F(ScreenTest, TransitionDurationsThatAreNotPositiveAreImmediate) {
    InitManager();
    // These are Lua expressions: 0/0 gives NaN and 1/0 gives infinity. Used unchecked as a divisor
    // or a speed, they would leave the transition stuck or undefined.
    for (const char* duration : {"0", "-1", "0/0", "1/0"}) {
        SCOPED_TRACE(duration);
        WriteData("ui/T.lua", std::string("SetProperty (\"/:enter_trans_duration\", ") + duration + ")\n");
        RecordingScreen* t = Make("T", "ui/T.lua");
        ScreenManager::PushScreen(t, 0);
        ScreenManager::Update(0.016f);
        // A single step of 16 ms completes the transition, so the duration counted as none.
        EXPECT_EQ(t->trans, 1.0f);
        EXPECT_TRUE(t->fully_entered);
        ScreenManager::PopScreen(t, false);
        // The removal pass takes the popped screen off the stack before the next line deletes it,
        // which also frees the name T for the next round.
        ScreenManager::Update(0.016f);
        screens_.pop_back();
    }
}

// The log says when a screen has come in (from then on it takes keys): once per entry, on the
// update that completes the transition.
TEST_F(ScreenTest, AScreenThatHasComeInSaysSoOncePerEntry) {
    InitManager();
    WriteData("ui/E.lua", "SetProperty (\"/:enter_trans_duration\", 0.25)\n");
    RecordingScreen* e = Make("E", "ui/E.lua");
    for (int entry = 0; entry < 2; ++entry) {
        ClearLog();
        ScreenManager::PushScreen(e, 0);
        int logged_at = -1;
        for (int step = 1; step <= 5; ++step) {
            ScreenManager::Update(0.1f);
            // The step is stored the first time the line is seen; the count after the loop then
            // shows that later steps did not repeat it.
            if (logged_at < 0 && CountLog("Screen 'E' has entered.") == 1) logged_at = step;
        }
        // At speed 4, steps of 0.1 bring trans to 0.4, 0.8 and then the full 1, so the third step
        // completes it.
        EXPECT_EQ(logged_at, 3) << entry;
        EXPECT_EQ(CountLog("Screen 'E' has entered."), 1) << entry;
        ScreenManager::PopScreen(e, false);
        // Without this step the screen would still be on the stack, and the second push would be
        // refused.
        ScreenManager::Update(0.1f);
    }
}

TEST_F(ScreenTest, PushingOutOfRangeOrTwiceChangesNothing) {
    InitManager();
    RecordingScreen* a = Make("A");
    RecordingScreen* b = Make("B");
    RecordingScreen* c = Make("C");
    ScreenManager::PushScreen(a, 0);
    ScreenManager::PushScreen(b, 0);
    // Two screens are on the stack, so depths 0, 1 and 2 are valid and 3 is not.
    ScreenManager::PushScreen(c, 3);
    EXPECT_EQ(CountLog("ScreenManager::PushScreen at_depth (3) out of range (0..2)"), 1);
    ScreenManager::PushScreen(a, 0);
    EXPECT_EQ(CountLog("ScreenManager::PushScreen Screen 'A' already in stack (leaving=FALSE). Not doing anything."),
              1);
    ASSERT_EQ(ScreenManager::Data().stack.Count(), 2);
    EXPECT_EQ(ScreenManager::PeekScreen(0), b);
    // Depth 1 goes below the top: the screen second from the top is the pushed one itself.
    ScreenManager::PushScreen(c, 1);
    EXPECT_EQ(ScreenManager::PeekScreen(1), c);
    EXPECT_EQ(c->Count("OnScreenPushed C"), 1);
    EXPECT_EQ(c->Count("OnBecameTop"), 0);
    EXPECT_EQ(b->Count("OnScreenPushed C"), 0);
    EXPECT_EQ(ScreenManager::PeekScreen(7), a);   // beyond the bottom: the bottom
    EXPECT_EQ(ScreenManager::PeekScreen(-2), b);  // above the top: the top
}

TEST_F(ScreenTest, AMarkedPopLeavesThroughItsTransition) {
    InitManager();
    RecordingScreen* b = Make("B");
    RecordingScreen* a = Make("A");
    ScreenManager::PushScreen(b, 0);
    ScreenManager::PushScreen(a, 0);
    // Fully entered first, so that leaving starts from trans 1 and the number of steps below is
    // fixed.
    EnterFully(a);
    ASSERT_EQ(a->trans, 1.0f);
    // B was top before A came, so its earlier events are dropped and the count below is that of
    // its return.
    b->events.clear();
    ScreenManager::PopScreen(a, true);
    for (int step = 1; step <= 5; ++step) {
        ClearLog();
        ScreenManager::Update(0.1f);
        // The log is cleared before each step, so this also checks that nothing is removed in
        // steps 1 to 4, while the transition plays out.
        EXPECT_EQ(CountLog("Removing 'A' from Screen Stack."), step == 5 ? 1 : 0) << step;
    }
    EXPECT_EQ(ScreenManager::PeekScreen(0), b);
    EXPECT_EQ(b->Count("OnBecameTop"), 1);
    EXPECT_EQ(a->Count("OnLeave"), 1);
}

// A screen deleted on the stack, popped (it waits there for the removal pass) or not, is gone from
// it at once: the steps, resizes and drawing after it never reach the freed screen.
TEST_F(ScreenTest, ADestroyedScreenLeavesTheStackAtOnce) {
    for (bool popped : {true, false}) {
        InitManager();
        RecordingScreen* below = Make("Below");
        ScreenManager::PushScreen(below, 0);
        // Held by the test and not made through Make, so that it can be destroyed in the middle of
        // the scenario.
        std::unique_ptr<RecordingScreen> gone(new RecordingScreen());
        gone->SetName("Gone");
        ScreenManager::PushScreen(gone.get(), 0);
        if (popped) ScreenManager::PopScreen(gone.get(), false);
        // Even the popped screen still counts here, because the stack is cleaned in Update and
        // none has run since the pop.
        ASSERT_EQ(ScreenManager::Data().stack.Count(), 2) << popped;
        below->events.clear();
        // The destructor alone has to take the screen off the stack and tell the one below that it
        // is top now.
        gone.reset();
        ASSERT_EQ(ScreenManager::Data().stack.Count(), 1) << popped;
        EXPECT_EQ(ScreenManager::PeekScreen(0), below) << popped;
        EXPECT_EQ(below->Count("OnBecameTop"), 1) << popped;
        // Resize, step and draw all walk the stack, so a pointer left behind would be followed in
        // one of them.
        ScreenManager::SetResolution(640, 480);
        ScreenManager::Update(0.1f);
        ScreenManager::Draw(0.1f);
        EXPECT_EQ(ScreenManager::PeekScreen(0), below) << popped;
        ScreenManager::Shutdown();
    }
}

TEST_F(ScreenTest, AScreenUpdatedOnlyOnTopStillKeepsTime) {
    InitManager();
    RecordingScreen* below = Make("Below");
    RecordingScreen* top = Make("Top");
    below->only_update_when_top_screen = true;
    ScreenManager::PushScreen(below, 0);
    ScreenManager::PushScreen(top, 0);
    below->updates.clear();
    ScreenManager::Update(0.25f);
    ASSERT_EQ(below->updates.size(), 1u);
    // The update still arrives, but with a step of 0: the screen's own logic stands still while
    // its timer and animation key go on by the full 0.25.
    EXPECT_EQ(below->updates[0], 0.0f);
    EXPECT_DOUBLE_EQ(below->timer, 0.25);
    EXPECT_FLOAT_EQ(below->anim_key, 0.25f);
    EXPECT_EQ(below->trans, 0.0f);  // its transition waits too
}

TEST_F(ScreenTest, HoldingQInDeveloperModeRunsSixtyFourSteps) {
    InitManager();
    RecordingScreen* s = Make("S");
    ScreenManager::PushScreen(s, 0);
    // A step of no length gets the first step after the push out of the way before the clock is
    // read.
    ScreenManager::Update(0);
    int64_t before = ScreenManager::Data().ui_clock_ms;
    s->updates.clear();
    VQI_SetDeveloperMode(true);
    // Key 81 is Q. Key state and developer mode are put back right after the step, before any
    // check can end the test early.
    VQ_SetKeyState(81, 1);
    ScreenManager::Update(0.016f);
    VQ_SetKeyState(81, 0);
    VQI_SetDeveloperMode(false);
    ASSERT_EQ(s->updates.size(), 64u);
    EXPECT_FLOAT_EQ(s->updates[5], 0.04f);
    // The clock takes the frame's own 16 ms and then 64 steps of 40 ms, 2576 ms together.
    EXPECT_EQ(ScreenManager::Data().ui_clock_ms - before, 16 + 64 * 40);
}

TEST_F(ScreenTest, ResolutionScales) {
    InitManager(1280, 720);
    ScreenManager::SetResolution(1920, 1080);
    // This is a reference to the live data, so the later resolutions show through it without
    // another call.
    const ScreenManagerData& m = ScreenManager::Data();
    EXPECT_FLOAT_EQ(m.width_scale, 1.5f);
    EXPECT_FLOAT_EQ(m.height_scale, 1.5f);
    EXPECT_FLOAT_EQ(m.min_scale, 1.5f);
    // The reference scale comes out slightly above the plain ratio of 1.5, so it cannot stand in
    // for min_scale; at the reference size it is exactly 1.
    EXPECT_NEAR(m.reference_scale, 1.50278f, 1e-5);
    EXPECT_FLOAT_EQ(ScreenManager::GetDepthScale(), 1080);
    ScreenManager::SetResolution(1280, 720);
    EXPECT_EQ(m.reference_scale, 1.0f);
    ScreenManager::SetResolution(3, 900);
    // A window 3 wide is raised to 16, which keeps later divisions by the width away from zero.
    EXPECT_EQ(m.ui_width, 16);
}

TEST_F(ScreenTest, IntervalsElapseWhenTheClockCrossesAMultiple) {
    InitManager();
    std::vector<int> elapsed;
    for (int step = 1; step <= 12; ++step) {
        // Steps of 0.125 s are a whole 125 ms, so every fourth one lands exactly on a multiple of
        // 500 ms, with no rounding to blur the result.
        ScreenManager::Update(0.125f);
        if (ScreenManager::IsIntervalElapsed(0.5f)) elapsed.push_back((int)ScreenManager::Data().ui_clock_ms);
    }
    EXPECT_EQ(elapsed, (std::vector<int>{500, 1000, 1500}));
    EXPECT_FALSE(ScreenManager::IsIntervalElapsed(0));
}

// Popups need three things that this fixture prepares: a started manager, a screen named PopupOk
// to show them on, and ui_ready set.
class PopupTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        InitManager();
        popup = Make("PopupOk");
        ScreenManager::Data().ui_ready = true;
    }
    RecordingScreen* popup = nullptr;
};

TEST_F(PopupTest, ThreePopupsShowOneAtATime) {
    // The result is the popup's id, counted from 1; 0 means that it was not taken.
    EXPECT_EQ(ScreenManager::ShowPopupOk("T1", "one"), 1);
    EXPECT_EQ(ScreenManager::ShowPopupOk("T2", "two"), 2);
    EXPECT_EQ(ScreenManager::ShowPopupOk("T3", "three"), 3);
    EXPECT_EQ(ScreenManager::ShowPopupOk("T3", "three"), 0);  // the same popup waits once
    EXPECT_TRUE(ScreenManager::IsScreenInStack("PopupOk"));
    EXPECT_EQ(popup->Count("Message Type=OK"), 1);
    EXPECT_EQ(popup->Count("Message Id=1"), 1);
    EXPECT_EQ(popup->Count("Message Button1Text=Ok"), 1);
    // The first popup went straight to the screen, so two wait. The repeated T3 is not among them.
    EXPECT_EQ(ScreenManager::Data().popup_queue.Count(), 2);
    for (const char* next : {"Message Title=T2", "Message Title=T3"}) {
        // The pop frees the screen, but it is still on the stack until the next Update, so the
        // next popup must not be shown yet.
        ScreenManager::PopScreen(popup, false);
        EXPECT_EQ(popup->Count(next), 0);
        ScreenManager::Update(0.1f);  // the removal pass, then the next popup
        EXPECT_EQ(popup->Count(next), 1) << next;
    }
    EXPECT_TRUE(ScreenManager::Data().popup_queue.IsEmpty());
}

TEST_F(PopupTest, TheQueueHoldsElevenAndOwnsItsTexts) {
    // With the popup screen already on the stack, the first call cannot show its popup, so all
    // eleven go into the queue.
    ScreenManager::PushScreen(popup, 0);
    char button[16] = "Yes";
    for (int i = 0; i < 11; ++i) {
        std::string title = "T" + std::to_string(i);
        // Type 2 is the yes-and-no form, as the message checked at the end shows.
        EXPECT_GT(ScreenManager::ShowPopup(title.c_str(), "x", 2, button, nullptr), 0);
    }
    strcpy(button, "Changed");  // the caller's buffer changes (a language switch)
    // The queue is full, so the twelfth is turned away with 0 and a report that names it.
    EXPECT_EQ(ScreenManager::ShowPopup("T11", "x", 2, "Yes", nullptr), 0);
    EXPECT_EQ(CountLog("ScreenManager::ShowPopupMessage - already 11 popups in queue, not queueing 'T11'."), 1);
    ScreenManager::PopScreen(popup, false);
    ScreenManager::Update(0.1f);
    // The text is the one from the time of the call; a queue that kept the caller's pointer would
    // deliver 'Changed'.
    EXPECT_EQ(popup->Count("Message Button1Text=Yes"), 1);
    EXPECT_EQ(popup->Count("Message Type=YES_NO"), 1);
}

TEST_F(ScreenTest, TheSeventyFunctionsFollowTheBridgeInOrder) {
    int before = LuaManager::GetNumberOfFunctions();
    // Scripts and tools may rely on a function's position, so the exact count is fixed here;
    // adding a Lua function means changing these numbers.
    EXPECT_EQ(before, 103);
    InitManager();
    ASSERT_EQ(LuaManager::GetNumberOfFunctions(), before + 70);
    const char* expected[] = {"LoadUI", "ShowPopupMessage", "UIEvents", "CreateScreen"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(LuaManager::GetFunctionName(before + i), expected[i]);
    EXPECT_STREQ(LuaManager::GetFunctionName(before + 19), "CreateComp");
    EXPECT_STREQ(LuaManager::GetFunctionName(before + 69), "Screens");
    // The public list by index must give the same 70 names in the same order as the registered
    // functions.
    for (int i = 0; i < 70; ++i) EXPECT_STREQ(LuaManager::GetFunctionName(before + i), VQI_GetScreenLuaFunctionName(i));
}

TEST_F(ScreenTest, StackAndComponentFunctionsAnswerScripts) {
    WriteData("ui/Top.lua", "CreateComp (\"Image\", \"a\")\nCreateComp (\"Image\", \"b\")\n");
    InitManager();
    RecordingScreen* bottom = Make("Bottom");
    RecordingScreen* top = Make("Top", "ui/Top.lua");
    ScreenManager::PushScreen(bottom, 0);
    ScreenManager::PushScreen(top, 0);
    // The index n is one past the last component, so that name does not exist. The select('#',
    // ...) call shows that the function then returns nothing at all, not a nil.
    ASSERT_TRUE(RunIn(top,
                      "p5 = PeekScreen(5)\np0 = PeekScreen(0)\nn = GetNumberOfComps()\n"
                      "past = GetCompNameByIndex(n)\nfirst = GetCompNameByIndex(0)\n"
                      "count = select('#', GetCompNameByIndex(n))\nall = table.concat({GetComps()}, ',')\n"
                      "top = IsTopScreen()\nsize = GetNumberOfScreensInStack()"));
    lua_State* L = top->ui_set->lua_state;
    auto text = [&](const char* name) {
        lua_getglobal(L, name);
        // The nil check comes first because lua_tostring returns null for nil, and a std::string
        // cannot be built from null. The same holds for booleans, so 'top' is read separately
        // below.
        std::string value = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    };
    EXPECT_EQ(text("p5"), "Bottom");
    EXPECT_EQ(text("p0"), "Top");
    EXPECT_EQ(text("n"), "2");
    EXPECT_EQ(text("past"), "nil");
    EXPECT_EQ(text("count"), "0");
    EXPECT_EQ(text("first"), "a");
    EXPECT_EQ(text("all"), "a,b");
    EXPECT_EQ(text("size"), "2");
    lua_getglobal(L, "top");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    ASSERT_TRUE(RunIn(top, "PopScreen()"));
    // Called without a name, PopScreen takes the top screen and marks it as leaving; it is still
    // on the stack at this point.
    EXPECT_TRUE(top->leaving);
    EXPECT_FALSE(bottom->leaving);
}

TEST_F(ScreenTest, CreateScreenMakesATemplateScreenOnce) {
    WriteData("ui/autoexec.lua",
              "CreateScreen (\"Gallery\", \"ui/g.lua\")\nCreateScreen (\"Gallery\", \"ui/h.lua\")\n");
    WriteData("ui/g.lua", "CreateComp (\"Image\", \"pic\")\n");
    WriteData("ui/g-events.lua", "function OnLoad() loaded = 1 end\n");
    InitManager();
    Screen* g = Screen::FindScreen("Gallery");
    ASSERT_NE(g, nullptr);
    // The second line names another file but the same screen, so it is refused and the first
    // layout stays.
    EXPECT_EQ(CountLog("Screen with name 'Gallery' already exists."), 1);
    EXPECT_EQ(Screen::GetNumberOfScreens(), 1);
    EXPECT_FALSE(g->preloaded);  // made at start-up: preloaded with the others
    ASSERT_TRUE(Screen::PreloadScreens(false));
    ASSERT_NE(g->GetComp("pic"), nullptr);
    // CreateScreen makes a ScreenTemplate, which is what allows this cast.
    EXPECT_STREQ(static_cast<ScreenTemplate*>(g)->template_ui.Get(), "ui/g.lua");
    // After loading, a new template screen is preloaded at once.
    ScreenManager::Data().ui_ready = true;
    Screen* late = ScreenManager::CreateTemplateScreen("Late", "");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->preloaded);
    // An empty layout name is valid: the screen counts as preloaded and simply has no component
    // set.
    EXPECT_EQ(late->ui_set, nullptr);
}

TEST_F(ScreenTest, RemovedComponentsAreDeletedOnlyWhenNothingPointsAtThem) {
    WriteData("ui/R.lua", "CreateComp (\"Image\", \"a\")\nCreateComp (\"Image\", \"b\")\n");
    InitManager();
    RecordingScreen* r = Make("R", "ui/R.lua");
    ScreenManager::PushScreen(r, 0);
    UIComp* a = r->GetComp("a");
    UIComp* b = r->GetComp("b");
    // Two links lead to the component about to be removed, one from a child and one from a cursor;
    // both must be gone before its memory is.
    b->parent = a;
    ScreenManager::Data().cursors[2].locked = a;  // a cursor beyond those in use
    // The removal takes effect at once for lookups and for the child's parent pointer, while the
    // object itself waits in pending_deletes.
    r->ui_set->RemoveComp(a);
    EXPECT_EQ(r->GetComp("a"), nullptr);
    EXPECT_EQ(b->parent, nullptr);
    ASSERT_EQ(ScreenManager::Data().pending_deletes.Count(), 1);
    EXPECT_EQ(ScreenManager::Data().pending_deletes[0], a);
    EnterFully(r);
    // The queued component is deleted by the manager's steps, and the cursor has let go of it by
    // then.
    ScreenManager::Update(0.1f);
    EXPECT_EQ(ScreenManager::Data().pending_deletes.Count(), 0);
    EXPECT_EQ(ScreenManager::Data().cursors[2].locked, nullptr);
}

TEST_F(ScreenTest, ScreenMessagesReachTheScreenAndItsScript) {
    WriteData("ui/M.lua", "");
    WriteData("ui/M-events.lua",
              "function OnLoad() end\nfunction OnScreenMessage(k, v) got = k .. '=' .. v end\n"
              "function OnGetScreenMessage(k) return 'answer ' .. k end\n");
    InitManager();
    RecordingScreen* m = Make("M", "ui/M.lua");
    ASSERT_TRUE(Screen::Preload(m));
    // A null sender is allowed, as for a message that comes from the engine and not from a screen.
    ScreenManager::SendScreenMessage(nullptr, m, "Key", "Value");
    EXPECT_EQ(m->Count("Message Key=Value"), 1);
    ASSERT_TRUE(RunIn(m, "ok = SendScreenMessage('M', 'A', 'B')\nasked = GetScreenMessage('M', 'q')"));
    lua_State* L = m->ui_set->lua_state;
    lua_getglobal(L, "got");
    // The script's handler ran for both messages and overwrote got, so the second one, A=B, is
    // what remains.
    EXPECT_STREQ(lua_tostring(L, -1), "A=B");
    lua_getglobal(L, "asked");
    EXPECT_STREQ(lua_tostring(L, -1), "answer q");
    lua_pop(L, 2);
    // The same handler answers a question asked from C++.
    EXPECT_STREQ(ScreenManager::GetScreenMessage(m, "z").Get(), "answer z");
}

// A screen that says it covers the screen hides the screens below; what it leaves undrawn (bars,
// corners) is cleared first, so no part of an older frame shows there.
TEST_F(ScreenTest, ACoveringScreenHidesWhatLiesBelowItAndClearsTheRest) {
    InitManager();
    RecordingScreen* s0 = Make("S0");
    RecordingScreen* s1 = Make("S1");
    RecordingScreen* s2 = Make("S2");
    // S0 ends up at the bottom and S2 on top, with the covering S1 between them.
    for (RecordingScreen* s : {s0, s1, s2}) ScreenManager::PushScreen(s, 0);
    s1->covers_screen = true;
    renderer_->ClearCalls();
    ScreenManager::Draw(0.016f);
    CloseBatch();
    // Drawing starts at the covering screen: what lies below it is skipped, what lies above it is
    // still drawn.
    EXPECT_EQ(s0->Count("OnDraw"), 0);
    EXPECT_EQ(s1->Count("OnDraw"), 1);
    EXPECT_EQ(s2->Count("OnDraw"), 1);
    EXPECT_EQ(Calls("Clear(0,0,0").size(), 1u);
    s1->covers_screen = false;
    ScreenManager::Draw(0.016f);
    CloseBatch();
    EXPECT_EQ(s0->Count("OnDraw"), 1);
    EXPECT_FALSE(Calls("Clear(").empty());
}

// The display of a 1024x768 window with the 1280x720 reference scaled into it.
static void LetterboxedDisplay(vq_graphics_display_t* d) {
    // The scale is the smaller of 1024 / 1280 = 0.8 and 768 / 720. The reference then fills 720 x
    // 0.8 = 576 rows, and half of the remaining 192 is the offset of 96.
    d->back_buffer_width = 1024;
    d->back_buffer_height = 768;
    d->back_buffer_scale = 1;
    d->autoscale = true;
    d->autoscale_x = d->autoscale_y = 0.8f;
    d->autoscale_offset_x = 0;
    d->autoscale_offset_y = 96;
    d->orientation_swaps = false;
}

// A window of another shape than the reference (1024x768 for 1280x720: the engine scales by 0.8 and
// leaves bars of 96 pixels above and below): what stretches to cover the screen reaches over the
// bars, the whole window in UI units; the rest stays on the reference.
TEST_F(ScreenTest, WhatCoversTheScreenCoversTheWholeWindowOfAnotherShape) {
    vq_program_t program{};
    program.width = program.reference_width = 1280;
    program.height = program.reference_height = 720;
    // The current program and the display source are global, so the old program is kept and both
    // are put back at the end.
    vq_program_t* before = VQI_GetCurrentProgram();
    // Program and display are in place before the manager starts, so the layout is measured
    // against them from the beginning.
    VQI_SetCurrentProgram(&program);
    VQG_SetDisplaySource(LetterboxedDisplay);
    WriteData("ui/Cover.lua",
              "CreateComp (\"Rectangle\", \"fader\")\n"
              "SetProperty (\"rectangle.rect_width\", 1280)\n"
              "SetProperty (\"rectangle.rect_height\", 720)\n"
              "SetProperty (\"scale_type\", \"STRETCH_TO_COVER_SCREEN\")\n"
              "CreateComp (\"Rectangle\", \"box\")\n"
              "SetProperty (\"position\", 0.5, 0.5)\n");
    InitManager();
    RecordingScreen* s = Make("Cover", "ui/Cover.lua");
    ScreenManager::PushScreen(s, 0);
    UIComp* fader = s->GetComp("fader");
    UIComp* box = s->GetComp("box");
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(box, nullptr);
    float x = 0, y = 0;
    fader->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    // Pixels become UI units by dividing by 0.8: 96 / 0.8 = 120, negative because the bar lies
    // above the reference area.
    EXPECT_FLOAT_EQ(y, -120.0f) << "the top bar, 96 pixels, is 120 units";
    EXPECT_FLOAT_EQ(fader->width, 1280.0f);
    // The whole window is 768 / 0.8 = 960 units high, against 720 in the reference. The width,
    // 1024 / 0.8 = 1280, does not change.
    EXPECT_FLOAT_EQ(fader->height, 960.0f);
    box->GetAbsolutePosition(&x, &y);
    // The box is placed at half of 1280 x 720 and takes no part in the shift of -120.
    EXPECT_FLOAT_EQ(x, 640.0f);
    EXPECT_FLOAT_EQ(y, 360.0f);
    VQG_SetDisplaySource(nullptr);
    VQI_SetCurrentProgram(before);
}

// A 3D projection for the program's area lands in the letterboxed part of a window of another
// shape: the area's corners and middle (at any clip w) go where the engine puts the UI's; without
// scaling the projection is unchanged.
TEST_F(ScreenTest, ALetterboxedProjectionPutsTheProgramsAreaWhereTheUIIs) {
    vq_program_t program{};
    program.width = program.reference_width = 1280;
    program.height = program.reference_height = 720;
    vq_program_t* before = VQI_GetCurrentProgram();
    VQI_SetCurrentProgram(&program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16];
    // No display source is set yet, so nothing is scaled and the projection must come back element
    // by element.
    ScreenManager::LetterboxProjection(identity, out);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], identity[i]) << "unscaled, element " << i;
    VQG_SetDisplaySource(LetterboxedDisplay);
    ScreenManager::LetterboxProjection(identity, out);
    struct Case {
        float x, y, w;             // a point of the program's area (pixels) and its clip w
        float window_x, window_y;  // where it lands in the 1024x768 window
    } cases[] = {{0, 0, 1, 0, 96},
                 {1280, 720, 1, 1024, 672},
                 {640, 360, 1, 512, 384},
                 {1280, 0, 2.5f, 1024, 96},
                 {0, 720, 0.5f, 0, 672}};
    for (const Case& c : cases) {
        // Turns a pixel into clip space: to the range -1 to 1 with y pointing up, then times w.
        // For (1280, 0) at w 2.5 that is (2.5, 2.5, 0, 2.5).
        const float clip[4] = {(2 * c.x / 1280 - 1) * c.w, (1 - 2 * c.y / 720) * c.w, 0, c.w};
        float r[4];
        // The matrix is stored by rows and multiplied with a column vector, so the offsets of the
        // letterbox act through the w column and stay right at any w.
        for (int row = 0; row < 4; ++row)
            r[row] = out[row * 4] * clip[0] + out[row * 4 + 1] * clip[1] + out[row * 4 + 2] * clip[2] +
                     out[row * 4 + 3] * clip[3];
        // Divides by w and turns the result back into pixels of the window, the reverse of the
        // step above.
        EXPECT_NEAR((r[0] / r[3] + 1) / 2 * 1024, c.window_x, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR((1 - r[1] / r[3]) / 2 * 768, c.window_y, 1e-3) << c.x << "," << c.y;
    }
    VQG_SetDisplaySource(nullptr);
    VQI_SetCurrentProgram(before);
}

// A screen that leaves a dark blue at half alpha set when it has drawn.
class TintingScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    // The colour and alpha are left set on purpose, as a script might do, so that the copy after
    // it has something to be tinted by.
    void OnDraw(float) override {
        float zero = 0, blue = 0.25f, half = 0.5f;
        VQ_Graphics_SetColor(&zero, &zero, &blue);
        VQ_Graphics_SetAlpha(&half);
    }
};

// A shader filter on the stack sends it off-screen; the stack's target then reaches the frame as a
// plain copy: not blended, not filtered, untinted by what the last screen's drawing left set.
TEST_F(ScreenTest, TheOffScreenStackReachesTheFrameAsAPlainCopy) {
    WriteData("ui/F.lua", "CreateComp (\"ShaderFilter\", \"f\")\n");
    InitManager();
    // Made by hand because Make builds a plain RecordingScreen; screens_ takes ownership as it
    // would there.
    TintingScreen* s = new TintingScreen("ui/F.lua");
    s->SetName("F");
    screens_.emplace_back(s);
    ScreenManager::PushScreen(s, 0);
    ASSERT_NE(s->GetComp("f"), nullptr);
    renderer_->ClearCalls();
    ScreenManager::Draw(0.016f);
    CloseBatch();
    // The target exists because the shader filter sent the stack off-screen; without it the rest
    // of the test would look at an ordinary draw.
    ASSERT_NE(ScreenManager::Data().stack_color_target, nullptr);
    // The copy is the first draw after the stack's target is popped.
    std::vector<std::string> calls = Calls("");
    size_t popped = 0;
    while (popped < calls.size() && calls[popped] != "SetRenderTargets(-,-,-,-,-)") ++popped;
    ASSERT_LT(popped, calls.size());
    std::string blend, filter;
    unsigned buffer = 0, indices = 0, count = 0, instances = 0;
    // Keeps the last blend mode and sampler filter seen before the first draw, which are the ones
    // in force for it. A non-zero buffer ends the loop.
    for (size_t i = popped; i < calls.size() && !buffer; ++i) {
        if (calls[i].rfind("SetBlendMode(", 0) == 0) blend = calls[i];
        if (calls[i].rfind("SetSamplerFilter(0,", 0) == 0) filter = calls[i];
        if (sscanf(calls[i].c_str(), "DrawIndexed(%u,%u,%u,%u)", &buffer, &indices, &count, &instances) != 4)
            buffer = 0;
    }
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(blend, "SetBlendMode(3)");
    EXPECT_EQ(filter, "SetSamplerFilter(0,1,1,1,0)");
    std::vector<uint8_t> bytes = renderer_->BufferContents(buffer);
    ASSERT_GE(bytes.size(), 4 * sizeof(vq_vertex_t));
    // The first vertex of the copy is enough to see a tint; opaque white leaves the stack's
    // colours as they are.
    vq_vertex_t corner;
    memcpy(&corner, bytes.data(), sizeof corner);
    EXPECT_EQ(corner.color, 0xFFFFFFFFu) << "the copy is tinted";
    // What the script set is the overlays' again.
    vq_color_t after = VQ_Graphics_GetColor();
    EXPECT_FLOAT_EQ(after.b, 0.25f);
    EXPECT_FLOAT_EQ(VQ_Graphics_GetAlpha(), 0.5f);
}

TEST_F(ScreenTest, SquirrelScriptsPushSwitchAndMessageScreens) {
    SquirrelManager::ResetForTests();
    // Squirrel is started before the screen manager, so the first script meets the functions while
    // there is no manager behind them.
    SquirrelManager::Init();
    HSQUIRRELVM vm = SquirrelManager::GetMainVM();
    RecordingScreen* a = Make("A");
    RecordingScreen* b = Make("B");
    const char early[] = "UI_PushScreen(\"A\");";
    // The length leaves out the terminating zero that sizeof counts. The script itself succeeds;
    // the call in it is just reported.
    ASSERT_TRUE(SquirrelManager::ExecText(vm, early, sizeof early - 1, "early.nut"));
    EXPECT_EQ(CountLog("Squirrel UI functions: the screen manager is not available yet."), 1);
    EXPECT_FALSE(ScreenManager::IsScreenInStack("A"));
    InitManager();
    // The last call passes a number where a name belongs. The script must still run to its end,
    // and A stays on top.
    const char text[] = "UI_PushScreen(\"A\"); UI_SendScreenMessage(\"A\", \"k\", \"v\"); UI_PushScreen(5);";
    ASSERT_TRUE(SquirrelManager::ExecText(vm, text, sizeof text - 1, "ui.nut"));
    EXPECT_EQ(ScreenManager::PeekScreen(0), a);
    EXPECT_EQ(a->Count("Message k=v"), 1);
    // The list goes from bottom to top, so A, named last, ends up above B. A is on the stack
    // already and has to leave and return within the one Update below.
    const char list[] = "UI_SwitchScreen(\"B, A\");";
    ASSERT_TRUE(SquirrelManager::ExecText(vm, list, sizeof list - 1, "switch.nut"));
    ScreenManager::Update(0.1f);
    ASSERT_EQ(ScreenManager::Data().stack.Count(), 2);
    EXPECT_EQ(ScreenManager::PeekScreen(1), b);
    EXPECT_EQ(ScreenManager::PeekScreen(0), a);
    EXPECT_TRUE(a->in_stack);
    EXPECT_EQ(CountLog("timeline transitions are not available yet"), 1);
    int before = SquirrelManager::GetNumberOfFunctions();
    // Counted from the end, the three UI functions are the last ones registered and follow
    // directly on the DM functions.
    EXPECT_STREQ(SquirrelManager::GetFunction(before - 1)->name, "UI_SwitchScreen");
    EXPECT_STREQ(SquirrelManager::GetFunction(before - 3)->name, "UI_SendScreenMessage");
    EXPECT_STREQ(SquirrelManager::GetFunction(before - 4)->name, "DM_GetArrayNodeNumberOfValues");
    SquirrelManager::ResetForTests();
}

TEST_F(ScreenTest, TheAudioManagerAsksTheScreenManager) {
    InitManager();
    ScreenManager::Data().has_focus = false;
    float before = AudioManager::GetFocusLevel();
    AudioManager::Update(0.25f);
    // Without focus the level has to fall. If it was already 0 it cannot, so it is then only held
    // below 0.01.
    EXPECT_LT(AudioManager::GetFocusLevel(), before > 0 ? before : 0.01f);
    ScreenManager::Data().has_focus = true;
    AudioManager::Update(0.25f);
    EXPECT_GT(AudioManager::GetFocusLevel(), 0.0f);
    ScreenManager::Data().zero_next_step = false;
    // Switching music can load and block, so it asks through the manager's hook for the next step
    // to be 0.
    AudioManager::SwitchMusic(nullptr, 0, 0);
    EXPECT_TRUE(ScreenManager::Data().zero_next_step);
    ScreenManager::Shutdown();
    AudioManager::Update(0.1f);  // the hooks went with the manager
}

TEST_F(ScreenTest, ComponentsDrawWhenVisibleAndCustomDrawReachesTheScript) {
    WriteData("ui/D.lua", "");
    WriteData("ui/D-events.lua",
              "function OnLoad() end\nfunction OnDrawComp(name) drawn = (drawn or '') .. name end\n");
    InitManager();
    RecordingScreen* d = Make("D", "ui/D.lua");
    ASSERT_TRUE(Screen::Preload(d));
    // Three components for three cases: one is drawn, one is not visible, and one is visible but
    // has an alpha of 0, which must stop the draw as well.
    DrawnComp* shown = new DrawnComp();
    shown->name.Set("shown");
    shown->custom_draw = true;
    DrawnComp* hidden = new DrawnComp();
    hidden->visible = false;
    DrawnComp* clear = new DrawnComp();
    clear->alpha = 0;
    // The casts give the braced list a single element type, as the loop needs.
    for (UIComp* c : {(UIComp*)shown, (UIComp*)hidden, (UIComp*)clear}) d->ui_set->Add(c);
    d->DrawComps();
    EXPECT_EQ(shown->draws, 1);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(clear->draws, 0);
    // A component inside a clipping touch field draws inside the field's area.
    UIComp* field = new UIComp();
    // The kind, the clipping flag and a size are all the clipping needs, so a plain UIComp stands
    // for the touch field.
    field->kind = UICOMP_TOUCHFIELD;
    field->clips_children = true;
    field->width = field->height = 100;
    DrawnComp* inside = new DrawnComp();
    // The parent link is what puts the component inside the field; both also have to be added to
    // the set to be drawn.
    inside->parent = field;
    d->ui_set->Add(field);
    d->ui_set->Add(inside);
    renderer_->ClearCalls();
    d->DrawComps();
    CloseBatch();
    EXPECT_EQ(inside->draws, 1);
    EXPECT_FALSE(Calls("SetScissor").empty());
    // DrawComps ran twice, and custom_draw is set on one component, so its name is there two times
    // and no other.
    ASSERT_TRUE(RunIn(d, "ok = (drawn == 'shownshown')"));
    lua_getglobal(d->ui_set->lua_state, "ok");
    EXPECT_TRUE(lua_toboolean(d->ui_set->lua_state, -1));
    lua_pop(d->ui_set->lua_state, 1);
}

// A frame's walks over a screen's components (the update, the draw, an event's delivery) compute
// what each component inherits along its chain once, from its parent's: components nested 300
// deep cost 300 steps, not 300 x 300 walks up the chain.
TEST_F(ScreenTest, AFrameOverDeeplyNestedComponentsWalksEachChainOnce) {
    WriteData("ui/N.lua", "");
    WriteData("ui/N-events.lua", "function OnLoad() end\n");
    InitManager();
    RecordingScreen* n = Make("N", "ui/N.lua");
    ASSERT_TRUE(Screen::Preload(n));
    const int depth = 300;
    std::vector<ChainCountingComp*> chain;
    for (int i = 0; i < depth; ++i) {
        ChainCountingComp* c = new ChainCountingComp();
        // Each component hangs on the one before, so parents are added before their children, and
        // the last one has 299 above it.
        c->parent = chain.empty() ? nullptr : chain.back();
        c->position[0] = c->position[1] = 0.001f;
        n->ui_set->Add(c);
        chain.push_back(c);
    }
    ScreenManager::PushScreen(n, 0);
    ScreenManager::Update(0.1f);
    vq_event_t move = KeyEvent(VQ_EVENT_POINTER_MOVED, 2);
    // Counting starts after the push and a first step, so the cost of entering the screen is not
    // part of the limit.
    ChainCountingComp::calls = 0;
    ScreenManager::Update(0.016f);
    n->DrawComps();
    ScreenManager::HandleEvent(&move);
    // Three walks are measured, the update, the draw and the event, so at most 3 x 300 = 900
    // calls. Climbing from each component to the root would take 1 + 2 + ... + 300 = 45150 calls
    // for one walk.
    EXPECT_LE(ChainCountingComp::calls, 3 * depth);
    EXPECT_EQ(chain.back()->draws, 1) << "drawn, however deep";
    EXPECT_TRUE(chain.back()->ChainVisible());
}

// A screen script's OnUpdate that loops reaches the instruction limit once, is switched off for
// that screen with one report, and the frames go on without it; the screen's other handlers run.
TEST_F(ScreenTest, ALoopingOnUpdateIsSwitchedOffForItsScreen) {
    // The limits are set before the screens' Lua states exist. The loop in the script has no other
    // way to end.
    LuaManager::SetStateLimits(64u << 20, 1000000);
    WriteData("ui/L.lua", "");
    WriteData("ui/L-events.lua",
              "updates = 0\nfunction OnUpdate(dt) updates = updates + 1 while true do end end\n"
              "function OnKeyDown(k) keys = (keys or '') .. k end\n");
    WriteData("ui/M.lua", "");
    WriteData("ui/M-events.lua", "updates = 0\nfunction OnUpdate(dt) updates = updates + 1 end\n");
    InitManager();
    RecordingScreen* l = Make("L", "ui/L.lua");
    RecordingScreen* m = Make("M", "ui/M.lua");
    ASSERT_TRUE(Screen::Preload(l));
    ASSERT_TRUE(Screen::Preload(m));
    // M is pushed first and lies below L, so the switch-off on the top screen must not stop the
    // updates of the screen under it.
    ScreenManager::PushScreen(m, 0);
    ScreenManager::PushScreen(l, 0);
    for (int frame = 0; frame < 5; ++frame) ScreenManager::Update(0.1f);
    EXPECT_EQ(CountLog("Lua handler 'OnUpdate' reached a script limit and is switched off for this script."), 1);
    EXPECT_EQ(CountLog("instruction limit reached"), 1);
    // Also shows that the state can still run code after a handler in it was cut off by the limit.
    ASSERT_TRUE(RunIn(l, "ok = updates == 1"));
    lua_getglobal(l->ui_set->lua_state, "ok");
    EXPECT_TRUE(lua_toboolean(l->ui_set->lua_state, -1)) << "called once, never again";
    lua_pop(l->ui_set->lua_state, 1);
    ASSERT_TRUE(RunIn(m, "ok = updates >= 5"));
    lua_getglobal(m->ui_set->lua_state, "ok");
    EXPECT_TRUE(lua_toboolean(m->ui_set->lua_state, -1)) << "the other screen's OnUpdate still runs";
    lua_pop(m->ui_set->lua_state, 1);
    // Key code 65 reaches the script as the text 'A'.
    vq_event_t key = KeyEvent(VQ_EVENT_KEY_DOWN, 65);
    ScreenManager::HandleEvent(&key);
    ASSERT_TRUE(RunIn(l, "ok = keys == 'A'"));
    lua_getglobal(l->ui_set->lua_state, "ok");
    EXPECT_TRUE(lua_toboolean(l->ui_set->lua_state, -1)) << "its other handlers still run";
    lua_pop(l->ui_set->lua_state, 1);
}

TEST_F(ScreenTest, RequiredPlayersAndDynamicComponents) {
    WriteData("ui/R.lua",
              "CreateComp (\"Image\", \"any\")\nCreateComp (\"Image\", \"one\")\n"
              "SetProperty (\"control_mask\", \"PLAYER_1\")\nCreateComp (\"Image\", \"three\")\n"
              "SetProperty (\"control_mask\", \"PLAYER_3\")\n");
    InitManager();
    RecordingScreen* r = Make("R", "ui/R.lua");
    ASSERT_TRUE(Screen::Preload(r));
    // The highest player named counts, not how many are named: PLAYER_1 and PLAYER_3 need three
    // players. The component without a mask adds nothing.
    EXPECT_EQ(r->GetRequiredPlayerCount(), 3);
    r->gamepad_navigation_off = true;
    EXPECT_EQ(r->GetRequiredPlayerCount(), 0);
    r->GetComp("one")->dynamic = true;
    // The focus is on a component that stays, so its loss below shows that the cursors are reset
    // as a whole.
    ScreenManager::Data().cursors[0].focus = r->GetComp("any");
    r->ui_set->RemoveDynamicComps();
    EXPECT_EQ(r->GetComp("one"), nullptr);
    EXPECT_EQ(ScreenManager::Data().cursors[0].focus, nullptr);  // every cursor was reset
    EXPECT_EQ(r->ui_set->GetNumberOfComps(), 2);
    // The removed component is queued for deletion, not freed at once.
    EXPECT_EQ(ScreenManager::Data().pending_deletes.Count(), 1);
}

TEST_F(ScreenTest, AConnectedGamepadIsTracked) {
    vq_ui_game_hooks_t hooks = {};
    // A lambda without captures converts to the plain function pointer that the hook table holds.
    // It answers yes for gamepads and nothing else.
    hooks.SupportsControlInterface = [](const char* name) { return strcmp(name, "GAMEPAD") == 0; };
    VQI_SetUIGameHooks(&hooks);
    InitManager();
    ScreenManager::Update(0.1f);
    EXPECT_FALSE(ScreenManager::Data().gamepad_connected);
    // Each pad has a block of 64 key states from 800 on, so the third pad's block starts at 800 +
    // 128 = 928. A pad other than the first must be noticed too.
    VQ_SetKeyState(800 + 64 * 2, 1);  // the third pad's presence
    ScreenManager::Update(0.1f);
    EXPECT_TRUE(ScreenManager::Data().gamepad_connected);
    VQ_SetKeyState(800 + 64 * 2, 0);
    ScreenManager::Update(0.1f);
    EXPECT_FALSE(ScreenManager::Data().gamepad_connected);
    // The hooks are a local variable, so the pointer is taken back before the test returns.
    VQI_SetUIGameHooks(nullptr);
}

TEST_F(ScreenTest, ReloadingAScreensUIEntersItAgain) {
    WriteData("ui/L.lua", "CreateComp (\"Image\", \"a\")\n");
    WriteData("ui/L-events.lua", "loads = (loads or 0)\nfunction OnLoad() loads = loads + 1 end\n");
    InitManager();
    RecordingScreen* l = Make("L", "ui/L.lua");
    ScreenManager::PushScreen(l, 0);
    // The file changes while the screen is on the stack, so the new component b can only come from
    // reading it again.
    WriteData("ui/L.lua", "CreateComp (\"Image\", \"a\")\nCreateComp (\"Image\", \"b\")\n");
    ScreenManager::ReloadScreenUI(l);
    ASSERT_NE(l->ui_set, nullptr);
    EXPECT_NE(l->GetComp("b"), nullptr);
    // The screen is back at once and does not play its enter transition a second time.
    EXPECT_EQ(l->trans, 1.0f);
    EXPECT_EQ(l->Count("OnLeave"), 1);
    EXPECT_EQ(l->Count("OnEnter"), 2);
    // OnLoad ran once in a new Lua state. Had the old state been kept, loads would now be 2.
    ASSERT_TRUE(RunIn(l, "ok = (loads == 1)"));
    lua_getglobal(l->ui_set->lua_state, "ok");
    EXPECT_TRUE(lua_toboolean(l->ui_set->lua_state, -1));
    lua_pop(l->ui_set->lua_state, 1);
}

TEST(ScreenDisplayPresets, LabelsByTheSmallerAndLargerSide) {
    EXPECT_STREQ(ScreenManager::GetDisplayPresetLabel(1384, 640), "iPhone X (scaled to reference resolution)");
    EXPECT_STREQ(ScreenManager::GetDisplayPresetLabel(1280, 720), "720p");
    // The sides are compared by size and not by position, so a portrait window gets the same label
    // as a landscape one.
    EXPECT_STREQ(ScreenManager::GetDisplayPresetLabel(720, 1280), "720p");
    // A size without a preset gives an empty string, not null.
    EXPECT_STREQ(ScreenManager::GetDisplayPresetLabel(1000, 1000), "");
}

TEST_F(ScreenTest, TheScreenshotHistoryReusesItsOldestBitmap) {
    InitManager();
    vq_bitmap_t* first = VQI_TakeScreenshotHistoryBitmap(64, 32);
    ASSERT_NE(first, nullptr);
    // Together with the first this makes 80, the most the history keeps; each of them must be a
    // usable bitmap.
    for (int i = 1; i < 80; ++i) ASSERT_NE(VQI_TakeScreenshotHistoryBitmap(64, 32), nullptr);
    EXPECT_EQ(ScreenManager::Data().screenshot_history.Count(), 80);
    EXPECT_EQ(VQI_TakeScreenshotHistoryBitmap(64, 32), first);
    EXPECT_EQ(ScreenManager::Data().screenshot_history.Count(), 80);
    // The reused bitmap moves to the end as the newest, which makes the second one the next to be
    // reused.
    EXPECT_EQ(ScreenManager::Data().screenshot_history.Last(), first);
}

}  // namespace

namespace {

// A recording screen that draws its components.
class ComponentScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    // The base class records the OnDraw call that tests count; drawing the components is added
    // after it.
    void OnDraw(float dt) override {
        RecordingScreen::OnDraw(dt);
        DrawComps();
    }
};

// The layout of one rectangle "R" in the colour (0.2, 0.4, 0.6) with extra Lua properties.
std::string RectangleLayout(const std::string& extra) {
    // The extra lines come last, so they apply to R and can override what is set here. The
    // rectangle is centred on the screen, so it reaches out equally on all sides.
    return "CreateComp ('Rectangle', 'R')\nSetProperty ('interactive', 0)\nSetProperty ('position', 0.5, 0.5)\n"
           "SetProperty ('align', 'CENTER')\nSetProperty ('color', 0.2, 0.4, 0.6, 1)\n" +
           extra + "\n";
}

}  // namespace

TEST_F(ScreenTest, AnOpaqueRectangleOverTheWholeTargetIsAClearOfItsColour) {
    // The flag says whether the rectangle may be replaced by a clear of the target, which is
    // allowed only when no pixel could show anything but its colour.
    struct Case {
        const char* what;
        std::string properties;
        bool clear;
    };
    // The 640 x 480 target has a diagonal of 800, so a centred square of 3000 covers it at any
    // angle. A strip 3000 x 200 turned by 0.785, about 45 degrees, leaves corners open.
    const std::string big = "SetProperty ('rectangle.rect_width', 3000) SetProperty ('rectangle.rect_height', 3000) ";
    const Case cases[] = {
        {"larger than the screen", big, true},
        {"smaller than the screen",
         "SetProperty ('rectangle.rect_width', 100) SetProperty ('rectangle.rect_height', 3000)", false},
        {"half transparent", big + "SetProperty ('alpha', 0.5)", false},
        {"blended additively", big + "SetProperty ('blend_mode', 'ADDITIVE')", false},
        {"turned so a corner shows",
         "SetProperty ('rectangle.rect_width', 3000) SetProperty ('rectangle.rect_height', 200) "
         "SetProperty ('angle', 0.785)",
         false},
        {"turned but still over everything", big + "SetProperty ('angle', 0.5)", true},
    };
    InitManager(640, 480);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a screen and files of its own, so no case sees a layout loaded by
        // another.
        const std::string name = "R" + std::to_string(n++);
        WriteData("ui/" + name + ".lua", RectangleLayout(c.properties));
        WriteData("ui/" + name + "-events.lua", "function OnLoad() end\n");
        RecordingScreen* s = new ComponentScreen(("ui/" + name + ".lua").c_str());
        s->SetName(name.c_str());
        screens_.emplace_back(s);
        ASSERT_TRUE(Screen::Preload(s));
        ScreenManager::PushScreen(s, 0);
        // Measured after the transition is complete, so that a partly entered screen does not
        // influence which way is taken.
        EnterFully(s);
        renderer_->ClearCalls();
        ScreenManager::Draw(0.016f);
        CloseBatch();
        // The colour as a quad would carry it: whole bytes (0.2 x 255 = 51, 0.4 -> 102, 0.6 -> 153).
        EXPECT_EQ(Calls("Clear(0.2,0.4,0.6,1)").size(), c.clear ? 1u : 0u);
        // It is one or the other: the clear replaces the quad, so both together would mean the
        // colour was laid down twice.
        EXPECT_EQ(Calls("DrawIndexed").empty(), c.clear);
        EXPECT_EQ(s->drawn_cover != nullptr, c.clear);
        ScreenManager::PopAllScreens();
        // The next case needs an empty stack, and the popped screen leaves it during these steps.
        for (int i = 0; i < 20 && s->in_stack; ++i) ScreenManager::Update(0.1f);
        ASSERT_FALSE(s->in_stack);
    }
}

TEST_F(ScreenTest, AScreenWhoseRectangleClearedTheWholeTargetHidesTheScreensBelow) {
    WriteData(
        "ui/Cover.lua",
        RectangleLayout("SetProperty ('rectangle.rect_width', 3000) SetProperty ('rectangle.rect_height', 3000)"));
    WriteData("ui/Cover-events.lua", "function OnLoad() end\n");
    InitManager(640, 480);
    RecordingScreen* below = Make("Below");
    // Unlike the screen below, this one has to draw its components, as the cover is found while
    // the rectangle is drawn.
    ComponentScreen* cover = new ComponentScreen("ui/Cover.lua");
    cover->SetName("Cover");
    screens_.emplace_back(cover);
    ASSERT_TRUE(Screen::Preload(below));
    ASSERT_TRUE(Screen::Preload(cover));
    ScreenManager::PushScreen(below, 0);
    ScreenManager::PushScreen(cover, 0);
    EnterFully(cover);
    UIComp* r = cover->GetComp("R");
    ASSERT_NE(r, nullptr);
    // Draws one frame and returns how often the lower screen was drawn in it, 0 or 1. The call
    // list is cleared first, so checks after it see that last frame.
    auto draws_below = [&] {
        const int before = below->Count("OnDraw");
        renderer_->ClearCalls();
        ScreenManager::Draw(0.016f);
        CloseBatch();
        EXPECT_EQ(cover->Count("OnDraw") > 0, true);
        return below->Count("OnDraw") - before;
    };
    // Drawn while the cover is not yet known; then hidden while the rectangle still covers.
    EXPECT_EQ(draws_below(), 1);
    EXPECT_EQ(draws_below(), 0);
    EXPECT_EQ(draws_below(), 0);
    // No clear before the screens when the cover lies over everything.
    EXPECT_EQ(Calls("Clear(0,0,0").size(), 0u);
    // Fading, moving aside or hiding it shows what lies below at once, in that same frame.
    r->alpha = 0.5f;
    // What was learned in an earlier frame is checked again before the lower screen is skipped, so
    // a change made between frames takes effect without a frame of delay.
    EXPECT_EQ(draws_below(), 1);
    r->alpha = 1.0f;
    EXPECT_EQ(draws_below(), 1);  // the cover is drawn again before it is trusted again
    EXPECT_EQ(draws_below(), 0);
    r->position_offset[0] = 5.0f;
    EXPECT_EQ(draws_below(), 1);
    r->position_offset[0] = 0.0f;
    // Putting the rectangle back is treated like the return from the fade: one frame with both
    // screens, then the lower one is skipped again.
    EXPECT_EQ(draws_below(), 1);
    EXPECT_EQ(draws_below(), 0);
    r->visible = false;
    EXPECT_EQ(draws_below(), 1);
}
