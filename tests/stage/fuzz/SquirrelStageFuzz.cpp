// Script text run as a stage script with every stage function, under execution limits: the
// script may create, delete, reparent, paste and replace anything, and after its events have
// run the pools and the spatial database must still agree. Files it names are fenced to the
// shipped data and its own text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "script/ScriptPaths.h"
#include "script/SquirrelManager.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/StageScriptFunctions.h"

namespace {

const char* const kScript = "mem://fuzz.nut";

// Only the shipped data and the input's own text: never the host or the network.
bool Fence(const char* path) {
    return strncmp(path, "actors/", 7) == 0 || strncmp(path, "stages/", 7) == 0 || strncmp(path, "scripts/", 8) == 0 ||
           strcmp(path, kScript) == 0;
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    std::string data = std::string(VQ_SOURCE_DIR) + "/data/base";
    VQFileSystem::Initialize(data.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    VQS_SetScriptFileFilter(Fence);
    ActorAI::RegisterBuiltIns();
    for (const char* ai : {"Obstacle", "Wall", "Door", "Bullet", "Null"})
        if (!ActorAI::FindByName(ai)) ActorAI::Register(new ActorAI(ai));
    FriendGroup::LoadAll();
    ActorType::InstallResourceHooks();
    StageObjectPools::Init();
    Stage::Construct();
    SquirrelManager::Init();
    RegisterStageScriptFunctions();
    SquirrelManager::SetExecutionLimits(20000, 16 * 1024 * 1024);
}

void Check(Stage* stage) {
    SpatialDatabaseImplementation* db = stage->spatial_database;
    if (!stage->cells) return;
    if (!db || !db->CheckSubtreeCounts()) abort();
    int inDatabase = 0;
    for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
        StageObject* o = stage->GetStageObjectByIndex(i);
        if (!o || o->serial_number == 0 || o->stage != stage) abort();
        if (o->IsInSpatialDatabase()) ++inDatabase;
    }
    if (db->CountEntries() != inDatabase) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size > 8192) return 0;
    VQ_FileSystem_DeleteFile(kScript);
    vq_file_t* file = VQ_FileSystem_OpenFile(kScript, "w");
    if (!file) return 0;
    VQ_FileSystem_WriteFile(data, (uint32_t)size, file);
    VQ_FileSystem_CloseFile(file);
    Stage* stage = Stage::Get();
    if (!stage->Init(12, 10, 60)) abort();
    stage->active = true;
    stage->SetStageScript(kScript);
    Check(stage);
    stage->StartGame();
    for (int i = 0; i < 3; ++i) {
        stage->Update(0.05f);
        Check(stage);
    }
    stage->stage_script.OnKeyDown("SPACE");
    stage->stage_script.OnDraw();
    stage->DrawScriptableSurfaces();
    Check(stage);
    stage->Free();
    return 0;
}
