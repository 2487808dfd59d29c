/*
 * Gives the screen tests a fake game and a temporary data folder. The fake turns service calls
 * into text lines that tests search by exact match or prefix; screen messages, and pushes when
 * enabled, also go on to the real implementation. The lines are guarded by one mutex because the
 * loader thread writes them too. The fixture copies shipped files, starts the file system, Lua and
 * the fake in that order, and takes things down with the screen manager first, since screens must
 * not be deleted while it still runs.
 */
#include "GameScreensTestSupport.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "script/LuaManager.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"

namespace {

std::mutex g_calls_mutex;  // the loader thread records too
// Screens made by MakeTemplateScreen are owned here and deleted in TearDown.
std::vector<Screen*> g_template_screens;

}  // namespace

// ---- FakeScreenServices ----

void FakeScreenServices::Note(const char* format, ...) {
    // Lines longer than 511 characters are cut off. Formatting happens on the caller's stack, so
    // the lock is needed just for the append.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    calls.push_back(line);
}

int FakeScreenServices::Count(const std::string& line) const {
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    return (int)std::count(calls.begin(), calls.end(), line);
}

// Returns copies, so the caller can go through them while the loader thread keeps recording.
std::vector<std::string> FakeScreenServices::With(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
}

const char* FakeScreenServices::CallExtension(const char* name, const char* parameter) {
    Note("Extension %s %s", name, parameter);
    if (strcmp(name, "GetNativeOSPath") == 0) {
        auto found = native_paths.find(parameter ? parameter : "");
        // The pointer refers to the string in the map and stays valid while that entry is
        // unchanged. An unknown path gives null.
        return found == native_paths.end() ? nullptr : found->second.c_str();
    }
    // The empty case has to leave here, because size() - 1 below would wrap around for an empty
    // list.
    if (strcmp(name, "Trevask_IsReady") != 0 || trevask_answers.empty()) return nullptr;
    // Answers are given in order and the last one repeats: with two answers, the third question
    // gets the second answer again.
    const size_t i = std::min((size_t)trevask_questions++, trevask_answers.size() - 1);
    return trevask_answers[i].c_str();
}

bool FakeScreenServices::IsTutorialSeen(const char* name) {
    Note("IsTutorialSeen %s", name);
    return tutorial_seen;
}

std::vector<std::string> FakeScreenServices::GetInstalledMods() {
    std::vector<std::string> names;
    for (const auto& mod : mods) names.push_back(mod.first);
    return names;
}

const char* FakeScreenServices::GetModEnabledValue(const char* mod) {
    for (const auto& entry : mods)
        if (entry.first == mod) return entry.second == "!none" ? nullptr : entry.second.c_str();
    return nullptr;
}

bool FakeScreenServices::GetEngineSettingBool(const char* name) {
    return strcmp(name, "show_low_performance_warning") == 0 && low_performance_warning;
}

void FakeScreenServices::PairGamepad(int pad) { Note("PairGamepad %d", pad); }
void FakeScreenServices::ReleaseDatabaseByPath(const char* path) { Note("ReleaseDatabaseByPath %s", path); }
void FakeScreenServices::ReleaseDatabasesContaining(const char* text) { Note("ReleaseDatabasesContaining %s", text); }
void FakeScreenServices::LoadAllProfiles() { Note("LoadAllProfiles"); }
void FakeScreenServices::SetReadyToLogInProfiles() { Note("SetReadyToLogInProfiles"); }

void FakeScreenServices::SendScreenMessage(Screen* sender, const char* screen, const char* key, const char* value) {
    Note("Message %s %s=%s from %s", screen, key, value, sender ? sender->GetName() : "-");
    // The message is really delivered after being recorded, so the receiving screen reacts as in
    // the game.
    GameScreenServices::SendScreenMessage(sender, screen, key, value);
}

void FakeScreenServices::PushScreenByName(const char* name, int depth) {
    Note("Push %s %d", name, depth);
    // With real_pushes off the screen stack stays as it is and the line is the sole effect.
    if (real_pushes) GameScreenServices::PushScreenByName(name, depth);
}

void FakeScreenServices::StartTimelineEvent(const char* id, bool resume, int type, bool save) {
    // The flags are printed as numbers, so a fresh start that saves reads "StartEvent StartMenu 0
    // 0 1".
    Note("StartEvent %s %d %d %d", id, resume, type, save);
}

void FakeScreenServices::SetActiveTimeline(const char* path) { Note("SetActiveTimeline %s", path); }
void FakeScreenServices::FreeStage() { Note("FreeStage"); }
void FakeScreenServices::SetPlayingModLevel(bool on) { Note("SetPlayingModLevel %d", on); }
void FakeScreenServices::SetActiveListener(const char* name) { Note("SetActiveListener %s", name); }
void FakeScreenServices::SetupPlayers(int count) { Note("SetupPlayers %d", count); }
void FakeScreenServices::SetGameMode(int mode) { Note("SetGameMode %d", mode); }
void FakeScreenServices::ResetDevices(int player) { Note("ResetDevices %d", player); }

void FakeScreenServices::AddSpeechWithProbability(const char* name, float probability) {
    Note("AddSpeech %s %g", name, probability);
}

void FakeScreenServices::SetupSinglePlayerInput() { Note("SetupSinglePlayerInput"); }
void FakeScreenServices::InitStage(int width, int height, int cell_size) {
    Note("InitStage %d %d %d", width, height, cell_size);
}
void FakeScreenServices::LoadStage(const char* path) { Note("LoadStage %s", path); }
void FakeScreenServices::EnterStageEditor(int mode) { Note("EnterStageEditor %d", mode); }
void FakeScreenServices::BuildGame() { Note("BuildGame"); }

bool FakeScreenServices::PreloadNextScreen() {
    Note("Preload");
    // The call is noted before counting and therefore includes itself: with three screens to
    // preload, the third call reports completion. Note has released the mutex by now, which
    // matters because With locks it again.
    if ((int)With("Preload").size() >= screens_to_preload) AllScreensPreloaded = true;
    return AllScreensPreloaded;
}

void FakeScreenServices::SleepInFrame(int milliseconds) { Note("SleepInFrame %d", milliseconds); }

void FakeScreenServices::SleepOnLoader(int milliseconds) {
    Note("SleepOnLoader %d", milliseconds);
    // Sleeps 200 microseconds whatever time was asked for, so waiting loops on the loader give way
    // without slowing the tests.
    usleep(200);
}

// ---- GameScreensTest ----

void GameScreensTest::SetUp() {
    GraphicsTest::SetUp();
    StartFrontEnd();
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char folder[] = "/tmp/vq-game-screens-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    res_ = folder;
    // The shipped layouts, templates, pictures, font and texts; an empty autoexec (the tests make
    // their template screens themselves).
    const std::string copy =
        "cd '" VQ_TEST_DATA_BASE
        "' && cp --parents ui/templates.lua ui/fw/loading.lua "
        "ui/fw/loading-events.lua ui/fw/main-menu.lua ui/fw/main-menu-events.lua "
        "ui/fw/stand-in-screen.lua ui/fw/stand-in-screen-events.lua ui/fw/motd.lua ui/fw/motd-events.lua "
        "ui/gfx/menu-logo.png ui/gfx/menu-backdrop.png ui/gfx/menu-button.png "
        "ui/gfx/panel-9patch.png ui/gfx/button-9patch.png ui/gfx/button-9patch-over.png "
        "fonts/medium.mft localized-texts.xml '" +
        res_ + "/'";
    ASSERT_EQ(system(copy.c_str()), 0);
    // Must come after the folder exists and before the file system and Lua start using it.
    WriteData("ui/autoexec.lua", "");
    VQFileSystem::Initialize(res_.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    LuaManager::ResetForTests();
    LuaManager::Init();
    VQI_ResetUIGameHookReports();
    // The services object is a member of the fixture, so TearDown has to unregister it before the
    // fixture goes away.
    GameScreens::SetServices(&services_);
    // The loading counter and the preload flag are globals; they are reset here and again in
    // TearDown so that no test starts half loaded.
    LoadingBusyCount = 0;
    AllScreensPreloaded = false;
    // Comes last, so log checks in a test do not see lines from the set-up.
    ClearLog();
}

void GameScreensTest::TearDown() {
    ScreenManager::Shutdown();
    // Safe order matters here: the manager has dropped its stack before the screens it may have
    // listed are deleted, and Lua is reset after both.
    for (Screen* screen : g_template_screens) delete screen;
    g_template_screens.clear();
    GameScreens::SetServices(nullptr);
    LocalizationManager::Shutdown();
    AllScreensPreloaded = false;
    LoadingBusyCount = 0;
    LuaManager::ResetForTests();
    VQI_ResetUIMetrics();
    VQI_SetUITemplates(nullptr);
    VQFileSystem::Shutdown();
    std::string remove = "rm -rf '" + res_ + "'";
    if (system(remove.c_str()) != 0) ADD_FAILURE() << remove;
    GraphicsTest::TearDown();
}

void GameScreensTest::WriteData(const std::string& path, const std::string& text) {
    // The full path contains the slash after the data folder, so the search for the last slash
    // succeeds even for a plain file name. An existing file is overwritten.
    std::string full = res_ + "/" + path;
    std::string folder = full.substr(0, full.rfind('/'));
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    FILE* file = fopen(full.c_str(), "wb");
    ASSERT_NE(file, nullptr) << full;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

Screen* GameScreensTest::MakeTemplateScreen(const char* name) {
    Screen* screen = ScreenManager::CreateTemplateScreen(name, "ui/fw/stand-in-screen.lua");
    // A failed creation returns null and is not listed. Otherwise the caller gets a borrowed
    // pointer and must not delete it.
    if (screen) g_template_screens.push_back(screen);
    return screen;
}

std::vector<std::string> GameScreensTest::StackTopDown() {
    std::vector<std::string> names;
    ScreenManagerData& m = ScreenManager::Data();
    // The top of the stack is its last element, so the walk goes backwards.
    for (int i = m.stack.Count() - 1; i >= 0; --i) names.push_back(m.stack[i]->GetName());
    return names;
}

void GameScreensTest::RunUntilEntered(Screen* screen, float dt) {
    // Stops after 40 updates at the latest, so a screen that never finishes entering fails the
    // later checks instead of hanging the test. Callers are not told which of the two happened.
    for (int i = 0; i < 40 && !(screen->fully_entered && screen->trans >= 1); ++i) ScreenManager::Update(dt);
}

std::string GameScreensTest::LogText() {
    std::string text;
    for (const std::string& line : LogLines()) text += line + "\n";
    return text;
}
