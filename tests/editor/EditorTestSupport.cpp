#include "EditorTestSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../framework/FrameworkTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "actors/ActorType.h"
#include "actors/WeaponType.h"
#include "core/ProgramDescription.h"
#include "core/TextBuffer.h"
#include "editor/EditorScreens.h"
#include "editor/StageEditorSaving.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/FrameworkScreens.h"
#include "graphics/GraphicsService.h"
#include "render/Model.h"
#include "script/LuaManager.h"
#include "stage/StageObjectPools.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"

void EditorTest::SetUp() {
    GraphicsTest::SetUp();
    StartFrontEnd();
    user_ = fwtest::StartFresh();
    VQFileSystem::Initialize(VQ_SOURCE_DIR "/data");
    VQ_FileSystem_AddSearchPath("res://base/", 0);
    fwtest::StartIn(user_);
    fwtest::StartManagers("STAGE_EDITOR");
    // The real graphics service on the recording renderer: the stage bakes its ground through it.
    static vq_graphics_api_t graphics;
    graphics = vq_graphics_api_t{};
    VQ_Graphics_FillTable(&graphics, false);
    vq->graphics = &graphics;
    // The fixtures under "stages/ci/", behind the game's data.
    std::filesystem::create_directories(user_ + "/documents/fixtures/stages/ci");
    for (const char* name : {"one-crate.xml", "names.xml", "three-crates.xml"})
        std::filesystem::copy_file(std::string(VQ_SOURCE_DIR "/tests/fixtures/editor/") + name,
                                   user_ + "/documents/fixtures/stages/ci/" + name);
    VQ_FileSystem_AddSearchPath("docs://fixtures/", 0);
    StageEditorSaving::MountOutputFolder();
    FrameworkScreens::ResetForTests();
    EditorScreens::ResetForTests();
    // The program's window is the UI's size: screen points and UI hit tests agree.
    VQI_GetCurrentProgram()->width = 1280;
    VQI_GetCurrentProgram()->height = 720;
    ScreenManager::Init(1280, 720);
    StageObjectPools::Init();
    Stage::Construct();
    stage = Stage::Get();
    editor = new ScreenStageEditor();
    ASSERT_TRUE(Screen::Preload(editor));
    luatest::LogMark();
}

void EditorTest::TearDown() {
    ScreenManager::Data().stack.Clear();
    delete editor;
    editor = nullptr;
    Stage::Destroy();
    // The actor palette reads every actor type on entering: a type read before a test registered
    // its AIs must not outlive that test.
    ActorType::DeleteAll();
    // Loading those types' assets (reload-all) reads their weapons into the weapon cache too.
    WeaponType::DeleteAll();
    ScreenManager::Shutdown();
    while (Screen* left = Screen::GetScreenByIndex(0)) delete left;
    // As the program ends: the models go before the renderer. The built meshes ("box") outlive
    // their references, and their buffers would name the next test's renderer's freed records.
    ModelManager::Get()->Shutdown();
    AllScreensPreloaded = false;
    LuaManager::ResetForTests();
    VQI_ResetUIMetrics();
    static char empty[] = "/tmp/vqeditor-empty-XXXXXX";
    static bool made = mkdtemp(empty) != nullptr;
    if (made) VQFileSystem::Initialize(empty);
    fwtest::Finish();
    GraphicsTest::TearDown();
}

std::string EditorTest::OutputPath(const std::string& relative) const {
    return user_ + "/documents/Kvorn Editor/" + relative;
}

std::string EditorTest::ReadFile(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string EditorTest::Fixture(const char* name) {
    return ReadFile(std::string(VQ_SOURCE_DIR "/tests/fixtures/editor/") + name);
}

std::string EditorTest::StageText() const {
    TextBuffer* text = stage->WriteXmlToMemory();
    std::string out(text && text->data ? text->data : "", text ? (size_t)text->length : 0);
    delete text;
    return out;
}

void EditorTest::Message(const char* key, const char* value) { editor->OnScreenMessage(nullptr, key, value); }

void EditorTest::Click(const char* name) {
    UIComp* component = editor->GetComp(name);
    ASSERT_NE(component, nullptr) << name;
    editor->OnClick(component, 0);
}

void EditorTest::SetText(const char* component, const char* text) {
    UIComp* found = editor->GetComp(component);
    ASSERT_NE(found, nullptr) << component;
    ScreenManager::SetCompText(found, "%s", text);
}
