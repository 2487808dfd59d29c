#include "ActorsTestSupport.h"

#include "actors/ActorRenderer.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "render/Model.h"
#include "stage/StageObjectPools.h"

void RegisterTestPrototypes() {
    ActorAI::RegisterBuiltIns();
    for (const char* name : {"Wall", "Obstacle", "Bullet", "Door"}) {
        if (!ActorAI::FindByName(name)) ActorAI::Register(new ActorAI(name));
    }
    // The renderers the game registers: the shipped types name the game's model renderers.
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
}

void ActorWorld::SetUp() {
    StartTestEngine();
    char pattern[] = "/tmp/vq-actors-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root = made;
    namespace fs = std::filesystem;
    fs::copy(std::string(VQ_SOURCE_DIR) + "/data/base", root, fs::copy_options::recursive);
    fs::copy(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/actors", root,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    VQI_SetDeveloperMode(true);
    RegisterTestPrototypes();
    RegisterBuiltInActorActions();
    ActorType::InstallResourceHooks();
    FriendGroup::LoadAll();
    StageObjectPools::Init();
    Stage::Construct();
    stage = Stage::Get();
    srand(1);
}

void ActorWorld::TearDown() {
    Stage::Destroy();
    stage = nullptr;
    StageObjectPools::Free();
    ActorType::DeleteAll();
    FriendGroup::DeleteAll();
    ActorAI::DeleteAll();
    ClearActorActions();
    VQI_SetDeveloperMode(false);
    VQFileSystem::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void ActorWorld::Write(const std::string& name, const std::string& text) const {
    std::filesystem::path path = std::filesystem::path(root) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ActorFile(const std::string& parameters, const std::string& collider, const std::string& extraArrays) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"ACTOR\">\n";
    text += "    <node id=\"PARAMETERS\" " + parameters + " />\n";
    if (!collider.empty()) text += "    <node id=\"COLLIDER\" " + collider + " />\n";
    text += "  </array>\n" + extraArrays + "</root>\n";
    return text;
}
