#include "ActorsTestSupport.h"

#include "actors/ActorRenderer.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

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

namespace {

// One program's copy of the shipped base data with overlay folders of the source tree copied
// over it; only the process that made it removes it (a forked child may end through exit).
class SharedDataCopy {
public:
    explicit SharedDataCopy(const std::vector<std::string>& overlays) : owner_(getpid()) {
        char pattern[] = "/tmp/vq-shared-data-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder_ = pattern;
        namespace fs = std::filesystem;
        std::error_code failed;
        fs::copy(std::string(VQ_SOURCE_DIR) + "/data/base", folder_, fs::copy_options::recursive, failed);
        for (size_t i = 0; i < overlays.size() && !failed; ++i) {
            fs::copy(std::string(VQ_SOURCE_DIR) + "/" + overlays[i], folder_,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
        }
        ok_ = !failed;
    }
    ~SharedDataCopy() {
        std::error_code ignored;
        if (!folder_.empty() && getpid() == owner_) std::filesystem::remove_all(folder_, ignored);
    }
    SharedDataCopy(const SharedDataCopy&) = delete;
    SharedDataCopy& operator=(const SharedDataCopy&) = delete;
    // The folder, or empty when the copy failed.
    std::string Folder() const { return ok_ ? folder_ : std::string(); }

private:
    pid_t owner_;
    std::string folder_;
    bool ok_ = false;
};

}  // namespace

bool LinkShippedData(const std::string& folder, const std::vector<std::string>& overlays) {
    static std::map<std::vector<std::string>, std::unique_ptr<SharedDataCopy>> copies;
    std::unique_ptr<SharedDataCopy>& copy = copies[overlays];
    if (!copy) copy.reset(new SharedDataCopy(overlays));
    const std::string shared = copy->Folder();
    if (shared.empty()) return false;
    std::error_code failed;
    std::filesystem::copy(shared, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links,
                          failed);
    return !failed;
}

void WriteNewFile(const std::string& path, const std::string& text) {
    std::filesystem::path file(path);
    std::filesystem::create_directories(file.parent_path());
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::ofstream(file, std::ios::binary) << text;
}

void ActorWorld::SetUp() {
    StartTestEngine();
    char pattern[] = "/tmp/vq-actors-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root = made;
    ASSERT_TRUE(LinkShippedData(root, {"tests/fixtures/data/base", "tests/fixtures/actors"}));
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

namespace {

// Every object is back in its pool: the next case may take them over as the game's next stage does.
bool PoolsAreFull() {
    for (int kind = 1; kind <= StageObjectPools::kNumberOfKinds; ++kind)
        if (StageObjectPools::GetFreeCount(kind) != StageObjectPools::PoolSize(kind)) return false;
    return true;
}

}  // namespace

void ActorWorld::TearDown() {
    Stage::Destroy();
    stage = nullptr;
    // The pools stay for the program's next case, as they stay for the game's next stage: making
    // them (twelve thousand actors) was most of a case's time. A case that kept objects out of them
    // leaves fresh pools to the next.
    if (PoolsAreFull())
        StageObjectPools::ReportRefusals();
    else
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
    WriteNewFile(root + "/" + name, text);
}

std::string ActorFile(const std::string& parameters, const std::string& collider, const std::string& extraArrays) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"ACTOR\">\n";
    text += "    <node id=\"PARAMETERS\" " + parameters + " />\n";
    if (!collider.empty()) text += "    <node id=\"COLLIDER\" " + collider + " />\n";
    text += "  </array>\n" + extraArrays + "</root>\n";
    return text;
}
