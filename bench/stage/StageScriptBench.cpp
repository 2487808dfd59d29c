// Stage scripts side by side with the plain Squirrel interface: a step's OnUpdate through
// StageScript against a direct sq_call of the same function, and building stages/built.nut
// against loading its XML twin stages/built.xml.
#include <benchmark/benchmark.h>

#include <cstring>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "script/SquirrelManager.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/StageScriptFunctions.h"

namespace {

// Four benchmarks compare two routes to the same script function and two ways of loading a stage.
// Start sets up the engine once and stores the update script as an in-memory file, which the stage
// route opens by path. The direct route compiles the same text in a virtual machine of its own, so
// both run an identical function body. The benchmarks that use the shared stage free it when they
// finish.
const char* const kUpdate = "mem://bench-update.nut";
// The first statement creates total in the root table when the script is run; OnUpdate adds to
// that slot, so the text has to be executed once before the function is called.
const char* const kUpdateText = "total <- 0.0; function OnUpdate(s) { total += s; }";

Stage* Start() {
    static bool started = false;
    if (!started) {
        started = true;
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(3);
        StageObjectPools::Init();
        Stage::Construct();
        VQFileSystem::Initialize(VQ_SOURCE_DIR "/data/base");
        VQ_FileSystem_AddSearchPath("res://", 0);
        ActorAI::RegisterBuiltIns();
        // Adds just the names that the built-in registration did not provide.
        for (const char* ai : {"Obstacle", "Wall"})
            if (!ActorAI::FindByName(ai)) ActorAI::Register(new ActorAI(ai));
        FriendGroup::LoadAll();
        ActorType::InstallResourceHooks();
        SquirrelManager::Init();
        RegisterStageScriptFunctions();
        // The file has to exist before SetStageScript is given its path. The length from strlen
        // leaves out the terminating zero.
        vq_file_t* file = VQ_FileSystem_OpenFile(kUpdate, "w");
        VQ_FileSystem_WriteFile(kUpdateText, (uint32_t)strlen(kUpdateText), file);
        VQ_FileSystem_CloseFile(file);
    }
    return Stage::Get();
}

void BM_OnUpdateThroughStageScript(benchmark::State& state) {
    Stage* stage = Start();
    stage->Init(4, 4, 60);
    stage->SetStageScript(kUpdate);
    for (auto _ : state) stage->stage_script.OnUpdate(1.0f / 60.0f);
    stage->Free();
}
BENCHMARK(BM_OnUpdateThroughStageScript);

// The same call made by hand: root table, name, get, this, argument, call, restore.
void BM_OnUpdateDirectCall(benchmark::State& state) {
    // Called for its setup alone; this benchmark does not touch the stage.
    Start();
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    SquirrelManager::ExecText(vm, kUpdateText, strlen(kUpdateText), "bench.nut");
    for (auto _ : state) {
        // One call leaves three values on the stack: the root table, the closure and the return
        // value. Restoring the saved top removes them, so the stack does not grow with the
        // iterations.
        SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, "OnUpdate", 8);
        // Index -2 is the root table, just below the name; sq_get replaces the name with the
        // closure it finds.
        sq_get(vm, -2);
        sq_pushroottable(vm);
        sq_pushfloat(vm, 1.0 / 60.0);
        // The count of 2 covers the root table passed as this and the time step.
        sq_call(vm, 2, SQTrue, SQTrue);
        sq_settop(vm, top);
    }
    SquirrelManager::DestroyVM(vm);
}
BENCHMARK(BM_OnUpdateDirectCall);

void BM_BuildStageFromScript(benchmark::State& state) {
    Stage* stage = Start();
    // Each pass loads over the stage built by the one before, so replacing it is timed; the XML
    // benchmark works the same way.
    for (auto _ : state) stage->Load("stages/built.nut");
    stage->Free();
}
BENCHMARK(BM_BuildStageFromScript)->Unit(benchmark::kMicrosecond);

void BM_LoadStageFromXml(benchmark::State& state) {
    Stage* stage = Start();
    for (auto _ : state) stage->Load("stages/built.xml");
    stage->Free();
}
BENCHMARK(BM_LoadStageFromXml)->Unit(benchmark::kMicrosecond);

}  // namespace
