#include "FuzzSupport.h"

#include <cmath>

#include "actors/AIHelpers.h"
#include "actors/NavigationGrid.h"
#include "actors/Actor.h"
#include "actors/CombatServices.h"
#include "core/EngineFlags.h"
#include "stage/GameCamera.h"
#include "stage/GroundDecals.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {
// The pathfinder keeps a pointer to it while the stage lives.
CindervaleEdgeValidator* s_validator = nullptr;
// The flat stage's pathfinder, kept between inputs while no input changed its connections: building
// it again gives the same grid (the flat stage is the same for every input, and empty when built)
// and took a third of each input's time.
Pathfinding::Pathfinder* s_keptPathfinder = nullptr;
int s_keptWidth = 0, s_keptHeight = 0;

void DropKeptPathfinder() {
    delete s_keptPathfinder;
    s_keptPathfinder = nullptr;
    delete s_validator;
    s_validator = nullptr;
}
}  // namespace

float FuzzInput::Number() {
    switch (Byte() % 10) {
        case 0:
            return NAN;
        case 1:
            return -5.0f;
        case 2:
            return 1e30f;
        case 3:
            return INFINITY;
        case 4:
            return 2.0f;
        default:
            return (float)Byte() / 16.0f;
    }
}

Stage* OpenFlatFuzzStage(int width, int height) {
    Stage* stage = OpenPlainFuzzStage(width, height);
    if (!stage) return nullptr;
    if (s_keptPathfinder && s_keptWidth == width && s_keptHeight == height) {
        stage->pathfinder = s_keptPathfinder;
        s_keptPathfinder = nullptr;
        // As after a build: no field holds a target, so the first query floods afresh.
        for (Pathfinding::DistanceField* field : stage->pathfinder->fields)
            if (field) field->has_target = false;
        return stage;
    }
    DropKeptPathfinder();
    s_validator = new CindervaleEdgeValidator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(s_validator);
    stage->pathfinder->Build(stage);
    s_keptWidth = width;
    s_keptHeight = height;
    return stage;
}

void CloseFuzzStage() { EndFuzzInput(); }

Stage* SharedFuzzStage() {
    static bool quiet = false;
    if (!quiet) {
        // The console keeps 16384 lines: until it is full each line an input logs stays allocated
        // after the input, and libFuzzer takes that for a leak. No fuzzer reads the console.
        VQI_SetVerbosity(8);
        quiet = true;
    }
    Stage::Construct();
    return Stage::Get();
}

Stage* OpenPlainFuzzStage(int width, int height) {
    Stage* stage = SharedFuzzStage();
    if (!stage->Init(width, height, 60)) return nullptr;
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < width * height; ++i) stage->cells[i].tile.tile = tile;
    return stage;
}

void EndFuzzInput() {
    Stage* shared = Stage::Get();
    // A pathfinder whose connections an input changed (doors, obstacles) is built again.
    if (shared && shared->pathfinder && shared->pathfinder->validator == s_validator && s_validator &&
        shared->pathfinder->update_requests == 0) {
        s_keptPathfinder = shared->pathfinder;
        shared->pathfinder = nullptr;
    }
    GameCamera::Get()->Shutdown();
    if (Stage* stage = Stage::Get()) stage->Free();
    // Init's decal pool and the level's counts would otherwise be freed by the next input.
    GroundDecalNodePool::Free();
    CindervaleGameServices::Reset();
}

void WakeAllActors(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
        a->lastVisibleTime = (int32_t)stage->GetTime();
        a->awake = true;
    }
}
