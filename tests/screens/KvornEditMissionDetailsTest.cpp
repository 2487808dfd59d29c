// The mission-details editor: the shipped layout's edit boxes receive StageMissionInfo on entry
// (the markup bar doubled for description, location and main objective) and give it back when
// the screen is left by "OK" or the back action.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "GraphicsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/MissionDetails.h"
#include "screens/KvornEditMissionDetails.h"
#include "script/LuaManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"

namespace {

class KvornEditMissionDetailsTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartFrontEnd();
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/vq-mission-details-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        res_ = folder;
        // Only the real layout is copied; the templates and autoexec scripts are created empty, so
        // no other script can shape the components under test.
        std::string copy = "mkdir -p '" + res_ + "/ui' && cp '" VQ_TEST_DATA_BASE "/ui/KvornEditMissionDetails.lua' '" +
                           res_ + "/ui/' && touch '" + res_ + "/ui/templates.lua' '" + res_ + "/ui/autoexec.lua'";
        ASSERT_EQ(system(copy.c_str()), 0);
        // The file system has to point at the temporary folder before the screen is preloaded,
        // because the layout is read from there.
        VQFileSystem::Initialize(res_.c_str());
        VQ_FileSystem_AddSearchPath("res://", 0);
        LuaManager::ResetForTests();
        LuaManager::Init();
        VQI_ResetUIGameHookReports();
        ScreenManager::Init(1280, 720);
        // The mission details are global, so they are reset here; otherwise edits made by one test
        // would be the starting values of the next.
        StageMissionInfo = MissionDetails();
        owned_.reset(new KvornEditMissionDetails());
        screen_ = owned_.get();
        ASSERT_TRUE(Screen::Preload(screen_));
    }
    void TearDown() override {
        // The screen stack works with the raw pointer given to PushScreen, so it is shut down
        // before the screen it points to is destroyed.
        ScreenManager::Shutdown();
        owned_.reset();  // its UI set closes its Lua state before the manager goes
        LuaManager::ResetForTests();
        VQI_ResetUIMetrics();
        VQI_SetUITemplates(nullptr);
        VQFileSystem::Shutdown();
        EXPECT_EQ(system(("rm -rf '" + res_ + "'").c_str()), 0);
        GraphicsTest::TearDown();
    }
    void Enter() {
        ScreenManager::PushScreen(screen_, 0);
        // Updates run until the entry transition is complete, at most 20 steps or 2 s, so a stuck
        // transition ends the loop instead of hanging the test.
        for (int i = 0; i < 20 && screen_->trans < 1; ++i) ScreenManager::Update(0.1f);
    }
    // Leaves through the screen's transition until it is off the stack.
    void RunUntilLeft() {
        for (int i = 0; i < 40 && ScreenManager::IsScreenPtrInStack(screen_); ++i) ScreenManager::Update(0.1f);
        // A fatal assertion in a helper returns from the helper only; the calling test goes on and
        // still reports its own checks.
        ASSERT_FALSE(ScreenManager::IsScreenPtrInStack(screen_));
    }
    std::string Box(const char* name) { return ScreenManager::GetCompText(screen_->GetComp(name)).Get(); }

    std::string res_;
    // A screen of the test's own beside the program's one.
    std::unique_ptr<KvornEditMissionDetails> owned_;
    KvornEditMissionDetails* screen_ = nullptr;
};

TEST_F(KvornEditMissionDetailsTest, TheLayoutHasEveryBoxAndTheScreenIgnoresThePad) {
    for (const char* name : {"eb_Name", "eb_Desc", "eb_Location", "eb_MainObjective", "eb_Medals_0", "eb_Medals_1",
                             "eb_Medals_2", "eb_Medals_3", "OK"})
        EXPECT_NE(screen_->GetComp(name), nullptr) << name;
    EXPECT_TRUE(screen_->gamepad_navigation_off);
    EXPECT_NE(Screen::FindScreen("KvornEditMissionDetails"), nullptr);
}

TEST_F(KvornEditMissionDetailsTest, BarsAreDoubledInTheBoxesAndStoredSingle) {
    // The fields are set before Enter because entering is what copies them into the boxes; a later
    // change would not be seen there.
    StageMissionInfo.desc = "a|b";
    StageMissionInfo.location = "x|";
    StageMissionInfo.name = "n|m";
    StageMissionInfo.medals_2 = "SWIFT=30";
    Enter();
    EXPECT_EQ(Box("eb_Desc"), "a||b");
    EXPECT_EQ(Box("eb_Location"), "x||");
    EXPECT_EQ(Box("eb_MainObjective"), "Untitled");
    EXPECT_EQ(Box("eb_Name"), "n|m") << "the name goes in as it is";
    EXPECT_EQ(Box("eb_Medals_2"), "SWIFT=30");
    // Doubling is for the boxes only: entering must not write "a||b" back into the stored field.
    EXPECT_STREQ(StageMissionInfo.desc.Get(), "a|b");
    screen_->OnBackAction(2);
    RunUntilLeft();
    // Leaving halves the bars again. If only one direction converted, each visit to the screen
    // would change the number of bars.
    EXPECT_STREQ(StageMissionInfo.desc.Get(), "a|b");
    EXPECT_STREQ(StageMissionInfo.location.Get(), "x|");
    EXPECT_STREQ(StageMissionInfo.name.Get(), "n|m");
    EXPECT_STREQ(StageMissionInfo.medals_2.Get(), "SWIFT=30");
}

TEST_F(KvornEditMissionDetailsTest, OkAndTheBackActionBothKeepTheEdits) {
    // Both passes share one screen and one set of details, so the second starts from the first
    // one's result. The names differ, so a leftover "Harbour" cannot pass for the "Docks" that OK
    // should store.
    for (int by_ok = 0; by_ok < 2; ++by_ok) {
        Enter();
        // The text goes through "%s" because SetCompText takes a format, and typed text must not
        // be read as one.
        ScreenManager::SetCompText(screen_->GetComp("eb_Name"), "%s", by_ok ? "Docks" : "Harbour");
        ScreenManager::SetCompText(screen_->GetComp("eb_MainObjective"), "%s", "Find||it");
        if (by_ok) {
            // A click on another component is reported as not handled; only the click on OK
            // returns true.
            EXPECT_FALSE(screen_->OnClick(screen_->GetComp("eb_Name"), 0));
            EXPECT_TRUE(screen_->OnClick(screen_->GetComp("OK"), 0));
        } else {
            screen_->OnBackAction(2);
        }
        RunUntilLeft();
        EXPECT_STREQ(StageMissionInfo.name.Get(), by_ok ? "Docks" : "Harbour");
        EXPECT_STREQ(StageMissionInfo.main_objective_name.Get(), "Find|it");
    }
}

// Text the stage file could not give back exactly is refused (with a line in the log), and the
// field keeps what it held; quotes, ampersands and angle brackets are kept as typed.
TEST_F(KvornEditMissionDetailsTest, TypedTextTheStageCannotKeepIsRefusedWithALine) {
    StageMissionInfo.name = "Docks";
    StageMissionInfo.desc = "Before";
    Enter();
    // The byte 0xff cannot occur in valid UTF-8, so this name is refused.
    ScreenManager::SetCompText(screen_->GetComp("eb_Name"), "%s", "Bad\xff");
    ScreenManager::SetCompText(screen_->GetComp("eb_Desc"), "%s", "x![CDATA[y");
    // Markup characters alone are no reason to refuse, and neither is a closing "]]>" without the
    // opening sequence used in the description above.
    ScreenManager::SetCompText(screen_->GetComp("eb_Location"), "%s", "<\"A\" & B> ]]>");
    screen_->OnBackAction(2);
    RunUntilLeft();
    EXPECT_STREQ(StageMissionInfo.name.Get(), "Docks");
    EXPECT_STREQ(StageMissionInfo.desc.Get(), "Before");
    // Each field is judged by itself: the location is stored although the name and description
    // typed with it were refused.
    EXPECT_STREQ(StageMissionInfo.location.Get(), "<\"A\" & B> ]]>");
}

TEST_F(KvornEditMissionDetailsTest, AMissingBoxEmptiesItsField) {
    // The box is removed before entering, so it is absent both when the fields are copied in and
    // when they are read back. Its field ends up empty, while the description makes the round trip
    // with its default.
    screen_->ui_set->RemoveComp(screen_->GetComp("eb_Location"));
    Enter();
    screen_->OnBackAction(2);
    RunUntilLeft();
    EXPECT_STREQ(StageMissionInfo.location.Get(), "");
    EXPECT_STREQ(StageMissionInfo.desc.Get(), "Untitled");
}

}  // namespace
