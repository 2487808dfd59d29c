/*
 * Sets up and clears away what a screen test runs in. ScreenTest::SetUp starts the front end,
 * makes a temporary resource folder, points the file system at it, writes two empty scripts there
 * and only then starts the Lua manager. Tests add files with WriteData and screens with Make,
 * whose overrides append their calls to a list of strings that Count searches. TearDown takes it
 * down in turn, screens before the Lua manager and the folder near the end.
 */
#include "ScreenTestSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "script/LuaManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"

vq_event_t KeyEvent(int type, int code) {
    vq_event_t e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.small.i = code;
    return e;
}

bool RecordingScreen::OnLoad() {
    events.push_back("OnLoad");
    if (!ui_file_.empty()) LoadUI(ui_file_.c_str());
    return true;
}

bool RecordingScreen::OnScreenMessage(Screen*, const char* key, const char* value) {
    events.push_back(std::string("Message ") + (key ? key : "") + "=" + (value ? value : ""));
    return true;
}

int RecordingScreen::Count(const std::string& event) const {
    return (int)std::count(events.begin(), events.end(), event);
}

void ScreenTest::SetUp() {
    GraphicsTest::SetUp();
    StartFrontEnd();
    ASSERT_EQ(Screen::GetNumberOfScreens(), 0) << "a screen outlived its test";
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vq-screen-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    res_ = folder;
    ASSERT_EQ(system(("mkdir -p '" + res_ + "/ui'").c_str()), 0);
    VQFileSystem::Initialize(res_.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    WriteData("ui/templates.lua", "");
    WriteData("ui/autoexec.lua", "");
    LuaManager::ResetForTests();
    LuaManager::Init();
    VQI_ResetUIGameHookReports();
    ClearLog();
}

void ScreenTest::TearDown() {
    ScreenManager::Shutdown();
    // The owned screens must go before the loop below. It deletes whatever is still at index 0, so
    // a screen still held here would be deleted twice.
    screens_.clear();
    // Screens scripts made (CreateScreen) are the list's own.
    while (Screen* left = Screen::GetScreenByIndex(0)) delete left;
    AllScreensPreloaded = false;
    LuaManager::ResetForTests();
    VQI_ResetUIMetrics();
    VQI_SetUITemplates(nullptr);
    VQFileSystem::Shutdown();
    std::string remove = "rm -rf '" + res_ + "'";
    if (system(remove.c_str()) != 0) ADD_FAILURE() << remove;
    GraphicsTest::TearDown();
}

void ScreenTest::WriteData(const std::string& path, const std::string& text) {
    std::string full = res_ + "/" + path;
    std::string folder = full.substr(0, full.rfind('/'));
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    FILE* file = fopen(full.c_str(), "wb");
    ASSERT_NE(file, nullptr) << full;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

RecordingScreen* ScreenTest::Make(const char* name, const char* ui_file) {
    RecordingScreen* screen = new RecordingScreen(ui_file);
    screen->SetName(name);
    screens_.emplace_back(screen);
    return screen;
}

void ScreenTest::InitManager(int width, int height) { ScreenManager::Init(width, height); }
