/*
 * Brings up enough of the engine for a timeline to run in a test, and takes it down again
 * afterwards. Start sets up the file system, managers, transition screen, UI hook, Lua functions
 * and an active profile, in that order. Tests then add screens with Make, load events with
 * UseTimeline, and drive the screen manager frame by frame. TearDown detaches the hook before it
 * resets what the hook leads to.
 */
#include "TimelineTestSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/Console.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/KvornGameServices.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "script/LuaManager.h"
#include "stage/Wiring.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"

// A null key or value is noted as empty text, so a message "k" with no value reads "k=".
bool NotingScreen::OnScreenMessage(Screen*, const char* key, const char* value) {
    messages.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    return true;
}

void TimelineTest::Start(const char* features) {
    GraphicsTest::SetUp();
    StartFrontEnd();
    std::string user = fwtest::StartFresh();
    luatest::LogMark();
    VQFileSystem::Initialize(VQ_SOURCE_DIR "/data");
    VQ_FileSystem_AddSearchPath("res://base/", 0);
    fwtest::StartIn(user);
    fwtest::StartManagers(features);
    GameManager::ResetForTests();
    FrameworkScreens::ResetForTests();
    Timeline::ResetForTests();
    Wiring_ClearReports();
    VQI_ResetUIGameHookReports();
    luatest::WriteMemFile("mem://ui/plain.lua", "CreateComp (\"Rectangle\", \"Backdrop\");\n");
    luatest::WriteMemFile("mem://ui/plain-events.lua", "function OnLoad()\nend\n");
    ScreenManager::Init(1280, 720);
    TimelineTransition::Install();
    // FinishTransition looks for this pointer on the stack, so it must be fetched after Install
    // has made the screen.
    transition_ = TimelineTransition::Get();
    vq_ui_game_hooks_t hooks = {};
    hooks.TimelineSwitchScreen = TimelineTransition::SwitchScreenHook;
    VQI_SetUIGameHooks(&hooks);
    Timeline::RegisterLuaFunctions();
    GameManager::RegisterGameImplementation(&game_);
    GameManager::LoadGameImplementation("Stage");
    profile_ = ProfileManager::CreateProfileAtIndex(0);
    // Saving and resuming go through the active profile; without one, restart and resume do
    // nothing.
    ProfileManager::SetActiveProfile(profile_);
}

void TimelineTest::TearDown() {
    // A failing test shows what the timeline logged.
    if (HasFailure()) {
        luatest::LogMark();
        (void)luatest::LogSince();
        VQConsole* console = VQI_GetConsole();
        int count = console->HistoryCount();
        // Shows at most the last 150 lines: a history of 400 starts at 250, one of 90 at 0.
        for (int i = count > 150 ? count - 150 : 0; i < count; ++i) {
            const ConsoleLine* line = console->HistoryLine(i);
            if (line && line->text) fprintf(stderr, "  log: %s\n", line->text);
        }
    }
    VQI_SetUIGameHooks(nullptr);
    Timeline::ResetForTests();
    ScreenManager::Shutdown();
    TimelineTransition::ResetForTests();
    fwtest::DeleteListedScreens();
    AllScreensPreloaded = false;
    GameManager::ResetForTests();
    LuaManager::ResetForTests();
    VQI_ResetUIMetrics();
    VQI_SetUITemplates(nullptr);
    // Back to an empty data folder for the suites that follow.
    static char empty[] = "/tmp/vqtimeline-empty-XXXXXX";
    // mkdtemp writes the real name into the array, which works once per template. Both are static,
    // so later teardowns use the same folder again.
    static bool made = mkdtemp(empty) != nullptr;
    if (made) VQFileSystem::Initialize(empty);
    fwtest::Finish();
    GraphicsTest::TearDown();
}

// The name is what an event's screens list refers to, so it must match exactly.
NotingScreen* TimelineTest::Make(const char* name) {
    NotingScreen* screen = new NotingScreen("mem://ui/plain.lua");
    screen->SetName(name);
    Screen::Preload(screen);
    return screen;
}

// Adds the XML frame, so callers pass only the node lines. A path that is already active is not
// loaded again, so a second timeline in one test needs another path.
bool TimelineTest::UseTimeline(const std::string& events, const char* path) {
    luatest::WriteMemFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"timeline\">\n" +
                                    events + "\n</array>\n</root>\n");
    path_ = path;
    return Timeline::SetActiveTimeline(path);
}

void TimelineTest::Frame(float seconds) { ScreenManager::Update(seconds); }

// Checks before each frame, so it returns true at once when no transition is on the stack, and
// false if one is still there after limit frames.
bool TimelineTest::FinishTransition(float seconds, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (!ScreenManager::IsScreenPtrInStack(transition_)) return true;
        Frame(seconds);
        // Pauses while loading is under way; otherwise the frames could run out before the load is
        // done.
        if (transition_->loading_state.load() == 1) VQ_Threading_Sleep(1);
    }
    return false;
}

// Names joined by commas from index 0 upwards; an empty stack gives an empty string.
std::string TimelineTest::Stack() const {
    std::string out;
    const ScreenManagerData& m = ScreenManager::Data();
    for (int i = 0; i < m.stack.Count(); ++i) out += (i ? "," : "") + std::string(m.stack[i]->GetName());
    return out;
}

void TimelineTest::Lua(const char* text) {
    ASSERT_TRUE(LuaManager::ExecLuaString(LuaManager::GetMainState(), text)) << text;
}

// Null if the attribute is absent. Needs a live profile_ and a path set by UseTimeline.
const char* TimelineTest::Saved(const char* attribute) const {
    return profile_->GetValue("!TIMELINES", path_.c_str(), attribute);
}
