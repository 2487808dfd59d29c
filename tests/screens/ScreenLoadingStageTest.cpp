// The stage loading screen on the recording renderer with its shipped layout: the background's
// sway, the loading indicator's place beside the label, which stage name reaches the load task,
// swallowed input and the refusal of names that are not stage files.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GraphicsTestSupport.h"
#include "core/Events.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/MirefallowTaskQueue.h"
#include "graphics/Fonts.h"
#include "screens/ScreenLoadingStage.h"
#include "script/LuaManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UICompTextbox.h"

namespace {

// Runs the loading screen with its shipped layout in a throwaway resource folder, with a task
// queue and a game that belong to the fixture. A "Stage" message stores a name; once the fade-in
// is complete, OnUpdate queues the load task, which calls InitLevel on the game registered as
// "Stage", and the screen then switches. Loaded names collect in g_levels and screen changes in
// g_screenCalls, so a test can tell what was loaded and where the screen went. Frames are stepped
// by hand, and both the screen and the queue need their update for a load to finish.
std::vector<std::string> g_levels;
std::vector<std::string> g_screenCalls;
void NoteScreenCall(const char* line) { g_screenCalls.push_back(line); }

// "Stage" as the load task finds it: records the names it is asked to load.
class RecordingStageGame : public GameImplementation {
public:
    const char* GetName() override { return "Stage"; }
    // A null name is written as "(null)", because building a std::string from a null pointer is
    // undefined.
    void InitLevel(const char* name) override { g_levels.push_back(name ? name : "(null)"); }
};

class ScreenLoadingStageTest : public GraphicsTest {
protected:
    // The order matters: the files exist before the file system is pointed at them, Lua and the
    // screen manager are up before the layout is preloaded, and the queue and game are in place
    // before a test sends a stage.
    void SetUp() override {
        GraphicsTest::SetUp();
        StartFrontEnd();
        // An array, not a string literal pointer: mkdtemp writes the final name over the X
        // characters.
        char folder[] = "/tmp/vq-loading-stage-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        res_ = folder;
        // Copies only what the layout needs. The font gets a file name of its own, and the two Lua
        // files are created empty.
        std::string copy = "mkdir -p '" + res_ + "/ui/gfx' && cp '" VQ_TEST_DATA_BASE "/ui/LoadingStage.lua' '" + res_ +
                           "/ui/' && cp '" VQ_TEST_DATA_BASE "/ui/gfx/loading-background.png' '" + res_ +
                           "/ui/gfx/' && mkdir '" + res_ + "/fonts' && cp '" VQ_TEST_DATA_BASE "/fonts/medium.mft' '" +
                           res_ + "/fonts/loading-stage-medium.mft' && touch '" + res_ + "/ui/templates.lua' '" + res_ +
                           "/ui/autoexec.lua'";
        // The steps are joined with &&, so a zero result means that every copy succeeded.
        ASSERT_EQ(system(copy.c_str()), 0);
        VQFileSystem::Initialize(res_.c_str());
        VQ_FileSystem_AddSearchPath("res://", 0);
        LuaManager::ResetForTests();
        LuaManager::Init();
        VQI_ResetUIGameHookReports();
        ScreenManager::Init(1280, 720);
        screen_.reset(new ScreenLoadingStage());
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        GameManager::ResetForTests();
        GameManager::RegisterGameImplementation(&game_);
        queue_.Init();
        // Sends the screen's load task to the fixture's queue, which the tests can step and
        // inspect.
        ScreenLoadingStage::SetTaskQueueForTests(&queue_);
        FrameworkScreens::SetCallHook(NoteScreenCall);
        g_levels.clear();
        g_screenCalls.clear();
        // A global counter: starting from zero lets the tests compare it with exact values.
        LoadingBusyCount = 0;
    }
    void TearDown() override {
        while (queue_.IsTaskInFlight()) std::this_thread::yield();
        // After the wait no task is running. This update lets the queue deal with a finished one
        // while the screen and the game still exist.
        queue_.Update(0);
        queue_.Shutdown();
        ScreenLoadingStage::SetTaskQueueForTests(nullptr);
        FrameworkScreens::SetCallHook(nullptr);
        GameManager::ResetForTests();
        // The manager was given a raw pointer to the screen, so it shuts down before the screen is
        // destroyed.
        ScreenManager::Shutdown();
        screen_.reset();
        LuaManager::ResetForTests();
        VQI_ResetUIMetrics();
        VQI_SetUITemplates(nullptr);
        VQFileSystem::Shutdown();
        EXPECT_EQ(system(("rm -rf '" + res_ + "'").c_str()), 0);
        GraphicsTest::TearDown();
    }
    void Push() { ScreenManager::PushScreen(screen_.get(), 0); }
    // Frames until the screen has switched to "Stage" (the worker only has to finish).
    void RunUntilSwitched() {
        // The limit makes a load that never ends fail in the assertion below instead of hanging
        // the run. That ASSERT leaves only this helper; the calling test carries on.
        for (int i = 0; i < 2000 && !screen_->switched; ++i) {
            screen_->OnUpdate(0.016f);
            queue_.Update(0.016f);
        }
        ASSERT_TRUE(screen_->switched);
    }

    std::string res_;
    std::unique_ptr<ScreenLoadingStage> screen_;
    RecordingStageGame game_;
    MirefallowTaskQueue queue_;
};

TEST_F(ScreenLoadingStageTest, TheBackgroundSwaysOverFortySecondsAndShiftsOnlyOnWideScreens) {
    UIComp* bg = screen_->GetComp("bg");
    ASSERT_NE(bg, nullptr);
    // Clocks are in milliseconds. The offset runs a full cycle in 40000: 0.02 at the start, 0
    // after a quarter, -0.02 at the half. The scale goes twice as fast, 1.05 at both extremes of
    // the sway and 1.0 in the middle, so the picture is largest when it is moved furthest.
    struct Row {
        int64_t clock;
        float x, scale;
    } rows[] = {{0, 0.02f, 1.05f}, {10000, 0.0f, 1.0f}, {20000, -0.02f, 1.05f}, {40000, 0.02f, 1.05f}};
    for (const Row& r : rows) {
        screen_->AnimateBackground(r.clock, 1280, 720);
        EXPECT_NEAR(bg->position_offset[0], r.x, 1e-6) << r.clock;
        EXPECT_NEAR(bg->scale, r.scale, 1e-6) << r.clock;
        EXPECT_EQ(bg->position_offset[1], 0.0f);
    }
    // Width over height decides the vertical shift. A ratio of 2.5 gives 0.125 and 2.0 gives none;
    // at 9.0 the same rate would give 1.75, but the shift stops at 0.25.
    screen_->AnimateBackground(0, 2500, 1000);
    EXPECT_NEAR(bg->position_offset[1], 0.125f, 1e-6);
    screen_->AnimateBackground(0, 2000, 1000);
    EXPECT_EQ(bg->position_offset[1], 0.0f);
    screen_->AnimateBackground(0, 9000, 1000);
    EXPECT_NEAR(bg->position_offset[1], 0.25f, 1e-6);
}

// The screen manager draws the loading indicator (64 pixels across at the reference scale) centred
// on the layout's "LoadingIndicator" marker, or in the bottom-right corner without one: it must
// stay clear of the "Loading" label, in English and in a longer translation, and on the screen.
TEST_F(ScreenLoadingStageTest, TheLoadingIndicatorTurnsBesideTheLabelNeverOverIt) {
    UIComp* marker = screen_->GetComp("LoadingIndicator");
    ASSERT_NE(marker, nullptr) << "without the marker the indicator turns over the label's end";
    UIComp* label = screen_->GetComp("Loading");
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->kind, UICOMP_TEXTBOX);
    // The font every textbox takes from the templates (ui/templates.lua), under a name of its own:
    // fonts stay cached by name, and an earlier test's "fonts/medium.mft" may be another.
    vq_font_t* font = VQ_Graphics_LoadFont("fonts/loading-stage-medium.mft");
    ASSERT_NE(font, nullptr);
    // The kind checked above is what makes this cast valid.
    UICompTextbox* text = static_cast<UICompTextbox*>(label);
    text->font = font;
    const float scale = ScreenManager::Data().reference_scale;
    // Half of the 64 pixels, so centre plus or minus this value gives the indicator's edges.
    const float half = 32.0f * scale;
    for (const char* words : {"Loading", "Wird geladen ..."}) {
        ScreenManager::SetCompText(label, "%s", words);
        // Measures the new words at once. The position checks use the label's width, and an old or
        // default width would let them pass for the wrong reason.
        text->RefreshLayout();
        ASSERT_GT(label->width, 16.0f) << words << ": the label was not measured (16 wide)";
        float cx = 0, cy = 0, left = 0, top = 0;
        marker->GetAbsolutePosition(&cx, &cy);
        label->GetTopLeft(&left, &top);
        const float right = left + label->width, bottom = top + label->height;
        // Two boxes are apart if one lies wholly to the left, right, above or below the other.
        // Touching edges count as apart.
        const bool apart = cx + half <= left || cx - half >= right || cy + half <= top || cy - half >= bottom;
        EXPECT_TRUE(apart) << words << ": indicator " << cx - half << ".." << cx + half << " x " << cy - half << ".."
                           << cy + half << ", label " << left << ".." << right << " x " << top << ".." << bottom;
        const ScreenManagerData& m = ScreenManager::Data();
        // The UI area can start at an offset within the window, so the limits are that offset plus
        // the UI size, not 1280 by 720.
        EXPECT_GE(cx - half, m.ui_offset[0]);
        EXPECT_LE(cx + half, m.ui_offset[0] + m.ui_width);
        EXPECT_GE(cy - half, m.ui_offset[1]);
        EXPECT_LE(cy + half, m.ui_offset[1] + m.ui_height);
        // Level with the label, so the two read as one.
        EXPECT_GT(cy, top) << words;
        EXPECT_LT(cy, bottom) << words;
    }
    // The label lives on until TearDown, so it lets go of the font before the font is released.
    text->font = nullptr;
    VQ_Graphics_ReleaseFont(font);
}

TEST_F(ScreenLoadingStageTest, AStageSentBeforeTheFadeInIsLoadedOneSentAfterQueueingIsNot) {
    screen_->OnScreenMessage(nullptr, "Stage", "stages/first.xml");
    Push();
    // The push raises the count, and the switch to "Stage" brings it back to zero at the end.
    EXPECT_EQ(LoadingBusyCount, 1);
    screen_->OnUpdate(0.016f);
    EXPECT_FALSE(screen_->task_started) << "not faded in yet";
    screen_->OnScreenMessage(nullptr, "Stage", "stages/second.xml");
    // Completes the fade-in directly instead of running the frames for it.
    screen_->trans = 1.0f;
    screen_->OnUpdate(0.016f);
    EXPECT_TRUE(screen_->task_started);
    screen_->OnScreenMessage(nullptr, "Stage", "stages/third.xml");
    RunUntilSwitched();
    // A later name replaces an earlier one until the task is queued: "first" gives way to
    // "second", and "third" arrives too late to matter.
    EXPECT_EQ(g_levels, std::vector<std::string>{"stages/second.xml"});
    ASSERT_FALSE(g_screenCalls.empty());
    EXPECT_EQ(g_screenCalls.back(), "SwitchScreen Stage");
    EXPECT_EQ(LoadingBusyCount, 0);
}

TEST_F(ScreenLoadingStageTest, InputAndClicksAreSwallowed) {
    vq_event_t event = {};
    event.type = VQ_EVENT_KEY_DOWN;
    EXPECT_TRUE(screen_->OnInput(&event));
    EXPECT_TRUE(screen_->OnClick(screen_->GetComp("bg"), 0));
    // A click without a component is swallowed as well.
    EXPECT_TRUE(screen_->OnClick(nullptr, 0));
}

TEST_F(ScreenLoadingStageTest, ANetworkOrForeignNameIsRefusedAndTheStartMenuRuns) {
    // Each name breaks a different rule. The first ends in .xml but is a network address, the
    // second starts in stages/ but climbs out of it, and the third lies in stages/ but is no .xml
    // file.
    for (const char* name : {"http://x/s.xml", "stages/../../secret.xml", "stages/readme.txt"}) {
        g_screenCalls.clear();
        screen_->OnScreenMessage(nullptr, "Stage", name);
        Push();
        screen_->trans = 1.0f;
        screen_->OnUpdate(0.016f);
        EXPECT_TRUE(screen_->switched) << name;
        // Checks both waiting and running tasks, so one that had already begun would not go
        // unnoticed.
        EXPECT_EQ(queue_.GetNumTasks(), 0) << name;
        EXPECT_FALSE(queue_.IsTaskInFlight()) << name;
        ASSERT_FALSE(g_screenCalls.empty()) << name;
        EXPECT_EQ(g_screenCalls.back(), "TimelineEvent StartMenu") << name;
        EXPECT_EQ(LoadingBusyCount, 0) << name;
        ScreenManager::PopScreen(screen_.get(), false);
        // A pop takes several frames. The same screen is pushed again for the next name, so it has
        // to be off the stack first.
        for (int i = 0; i < 40 && ScreenManager::IsScreenPtrInStack(screen_.get()); ++i) ScreenManager::Update(0.1f);
    }
    EXPECT_TRUE(g_levels.empty());
}

}  // namespace
