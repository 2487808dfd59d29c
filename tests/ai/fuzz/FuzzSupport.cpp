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
    delete s_validator;
    s_validator = new CindervaleEdgeValidator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(s_validator);
    stage->pathfinder->Build(stage);
    return stage;
}

void CloseFuzzStage() {
    EndFuzzInput();
    delete s_validator;
    s_validator = nullptr;
}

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
