// Stage files side by side with the data manager: reading a 10,000-object stage against parsing the
// same text plus creating the same objects from code, and writing it against the database writer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

// Four benchmarks work on one shared stage holding a fixed mix of objects. Start sets the engine
// up once, Fill rebuilds the stage from code, and StageText turns the filled stage into the XML
// that the reading and database benchmarks take as input. Each benchmark fills the stage itself
// before its timed loop, so none depends on what an earlier one left behind.
const int kObjects = 10000;

// The setup runs on the first call only; later calls just return the stage with whatever it
// currently holds.
Stage* Start() {
    static bool started = false;
    if (!started) {
        started = true;
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(0);
        StageObjectPools::Init();
        Stage::Construct();
        VQFileSystem::Initialize(VQ_SOURCE_DIR "/data/base");
        VQ_FileSystem_AddSearchPath("res://", 0);
        ActorAI::RegisterBuiltIns();
        // Registers the name only when the built-in set has not already supplied it.
        if (!ActorAI::FindByName("Obstacle")) ActorAI::Register(new ActorAI("Obstacle"));
        FriendGroup::LoadAll();
        ActorType::InstallResourceHooks();
    }
    return Stage::Get();
}

// 6,000 crates, 3,000 decals, 500 markers and 500 lights spread over a 128 x 128 stage.
void Fill(Stage* stage) {
    // Fill runs many times on the same stage, and the exact count checked in StageText relies on
    // Init starting it from empty.
    stage->Init(128, 128, 60);
    ActorType* crate = ActorType::Get("actors/crate-wood.xml", 1);
    for (int i = 0; i < kObjects; ++i) {
        // Lays objects out 100 to a row, 70 units apart. The last one, i = 9999, lands at 6945,
        // 6945, inside the 128 * 60 = 7680 units of the stage.
        float p[3] = {(float)(i % 100) * 70.0f + 15.0f, (float)(i / 100) * 70.0f + 15.0f, 0.0f};
        if (i < 6000) {
            Actor* actor = stage->CreateActor(crate, p, 1, 0.0f);
            if (actor) actor->flags |= ACTOR_FLAG_PERMAMENT;
        } else if (i < 9000) {
            auto* decal = static_cast<StageGroundDecal*>(stage->CreateStageObject(STAGE_OBJECT_GROUND_DECAL, p));
            if (decal) decal->bitmap = "decal-oil";
        } else if (i < 9500) {
            StageMarker* marker = stage->CreateMarker(p[0], p[1], 0.0f, 160.0f);
            // The index makes each id distinct, from marker_9000 to marker_9499.
            if (marker) marker->id.Format("marker_%d", i);
        } else {
            stage->CreateLight(StageLight::kPoint, nullptr, p[0], p[1], -100.0f);
        }
    }
}

std::string StageText() {
    Stage* stage = Start();
    Fill(stage);
    std::unique_ptr<TextBuffer> text(stage->WriteXmlToMemory());
    // The create calls can return null and Fill passes over that, so a short stage is caught here;
    // otherwise the items-per-second figures would count objects that do not exist.
    if (stage->GetNumberOfStageObjects() != kObjects) abort();
    return std::string(text->data, text->length);
}

void BM_ReadStageFile(benchmark::State& state) {
    std::string text = StageText();
    Stage* stage = Start();
    // Each pass loads over the stage left by the previous one, so replacing the old objects is
    // part of the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(stage->LoadFromXmlText(text.data(), text.size()));
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadStageFile)->Unit(benchmark::kMillisecond);

void BM_ParseThenCreateFromCode(benchmark::State& state) {
    std::string text = StageText();
    Stage* stage = Start();
    for (auto _ : state) {
        // Constructed and destroyed inside the loop, so freeing the parsed data is timed too.
        DMDatabase database;
        database.LoadFromMemory(text.data(), text.size());
        // Includes Stage::Init, so clearing the old stage is counted here as it is in the reading
        // benchmark.
        Fill(stage);
        benchmark::DoNotOptimize(database.GetNumberOfArrays());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ParseThenCreateFromCode)->Unit(benchmark::kMillisecond);

void BM_StageBuildXml(benchmark::State& state) {
    Stage* stage = Start();
    Fill(stage);
    for (auto _ : state) {
        // The unique_ptr frees the buffer at the end of each pass, inside the timed region; the
        // database writer below does the same.
        std::unique_ptr<TextBuffer> text(stage->WriteXmlToMemory());
        benchmark::DoNotOptimize(text->length);
    }
}
BENCHMARK(BM_StageBuildXml)->Unit(benchmark::kMillisecond);

void BM_DatabaseBuildXml(benchmark::State& state) {
    std::string text = StageText();
    DMDatabase database;
    // Parsing happens once, outside the loop, which leaves only the writing to be timed.
    database.LoadFromMemory(text.data(), text.size());
    for (auto _ : state) {
        std::unique_ptr<TextBuffer> built(database.BuildXML());
        benchmark::DoNotOptimize(built->length);
    }
}
BENCHMARK(BM_DatabaseBuildXml)->Unit(benchmark::kMillisecond);

}  // namespace
