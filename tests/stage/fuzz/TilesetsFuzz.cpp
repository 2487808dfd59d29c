// Tilesets, wall patterns and ground-tile values from arbitrary XML: never a crash; patterns come
// in fours (a kernel and its turns) with finite angles; every cell of a small stage, some with
// tiles made from the values, gets an output of one of the patterns or none.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actors/ActorType.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WallTiles.h"

namespace {

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    ActorType::InstallResourceHooks();
    StageObjectPools::Init();
    Stage::Construct();
}

// The input is the tileset, the patterns and the ground-tile values, separated by 0x01 bytes.
std::vector<DMDatabase*> Split(const uint8_t* data, size_t size) {
    std::vector<DMDatabase*> parts;
    size_t start = 0;
    for (size_t i = 0; i <= size && parts.size() < 3; ++i) {
        if (i < size && data[i] != 0x01) continue;
        DMDatabase* database = new DMDatabase();
        database->LoadFromMemory(data + start, i - start);
        parts.push_back(database);
        start = i + 1;
    }
    while (parts.size() < 3) parts.push_back(new DMDatabase());
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<DMDatabase*> parts = Split(data, size);
    Stage* stage = Stage::Get();
    if (!stage->Init(5, 4, 60)) abort();
    const DMArray* values = parts[2]->GetNumberOfArrays() > 0 ? parts[2]->GetArrayByIndex(0) : nullptr;
    for (int i = 0; values && i < values->GetSize() && i < 64; ++i) {
        const DMNode* node = values->GetNodeByIndex(i);
        GroundTileType* type = GroundTileType::Add(node->id ? node->id : "", nullptr, node);
        if (!std::isfinite(type->z_offset)) abort();
        stage->GetCellUnchecked(i % 5, (i / 5) % 4)->tile.tile = type;
    }
    WallTileAssembler* assembler = new WallTileAssembler();
    assembler->LoadFromDatabases("fuzz", parts[0], parts[1], true);
    if (assembler->patterns.size() % 4 != 0) abort();
    WallTilesets::Add(assembler);
    for (const auto& pattern : assembler->patterns) {
        if (!std::isfinite(pattern->angle) || pattern->outputs.Count() > 1) abort();
    }
    for (int y = -1; y <= 4; ++y) {
        for (int x = -1; x <= 5; ++x) {
            float angle = 0.0f;
            ActorType* output = assembler->GetOutputForCell(x, y, &angle);
            if (!std::isfinite(angle) || (!output && angle != 0.0f)) abort();
        }
    }
    WallTilesets::SetWallTileFromTileset("fuzz", 60.0f, 60.0f);
    WallTilesets::EraseWallTile(60.0f, 60.0f);
    stage->Free();
    WallTilesets::FreeAll();
    GroundTileType::FreeAll();
    ActorType::DeleteAll();
    delete parts[1];
    delete parts[2];
    return 0;
}
