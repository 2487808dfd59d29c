// Wall grids of concrete, glass, door frames and caps from the input, torn down tile by tile in the
// input's order, with damage dealt to the caps left behind and shots of the input's contact normals
// at decal-taking walls. No crash; every destroyed cap stands on a cell's corner point; every decal
// corner is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "actors/ActorCollision.h"
#include "actors/ActorType.h"
#include "ai/ActorAIObstacle.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"
#include "stage/WallTiles.h"
#include "stage/WorldServices.h"

namespace {

const int kCells = 10;
const float kCell = 60.0f;
const char* const kPieces[] = {"actors/wall-concrete.xml", "actors/test/wall-glass.xml",
                               "actors/doorframe-concrete.xml", "actors/wall-broken-inner.xml",
                               "actors/wall-concrete-end.xml"};

vq_bitmap_t* FakeBitmap(const char*) {
    static vq_bitmap_t bitmap = [] {
        vq_bitmap_t b{};
        b.width = b.height = 32;
        return b;
    }();
    return &bitmap;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Number() {
        uint8_t b = Byte();
        switch (b % 8) {
            case 0:
                return NAN;
            case 1:
                return 1.0f;
            case 2:
                return -1.0f;
            case 3:
                return 0.0f;
            case 4:
                return 1e30f;
            default:
                return ((float)Byte() - 128.0f) / 64.0f;
        }
    }
};

void CheckCapsAndDecals(Stage* stage) {
    ActorType* cap = ActorType::Get("actors/wall-broken-inner.xml", 1);
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        const Actor* actor = static_cast<const Actor*>(stage->GetActorByIndex(i));
        if (actor->type == cap && actor->hitPoints == 0.0f && (actor->flags & ACTOR_FLAG_INDESTRUCTIBLE)) {
            const float* p = actor->transform.node.position;
            float fx = p[0] / kCell, fy = p[1] / kCell;
            if (fabsf(fx - roundf(fx)) > 1e-3f || fabsf(fy - roundf(fy)) > 1e-3f) abort();
        }
        for (int d = 0; d < actor->attachedDecals.Count(); ++d) {
            for (const StageGroundDecal::Corner& c : actor->attachedDecals[d]->quad) {
                if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    static bool tilesets = false;
    if (!tilesets) {
        tilesets = true;
        WorldResourceHooks hooks{};
        hooks.get_bitmap = FakeBitmap;
        World_SetResourceHooks(&hooks);
        ActorType::InstallResourceHooks();
        for (const char* id : {"concrete", "doorframe-concrete", "glass"}) {
            auto* assembler = new WallTileAssembler();
            assembler->Load(id);
            WallTilesets::Add(assembler);
        }
        if (ActorAIWall* wall = dynamic_cast<ActorAIWall*>(ActorAI::FindByName("Wall"))) wall->PreloadAssets();
    }
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    Stage* stage = SharedFuzzStage();
    if (!stage->Init(kCells, kCells, (int)kCell)) {
        EndFuzzInput();
        return 0;
    }
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < kCells * kCells; ++i) stage->cells[i].tile.tile = tile;
    stage->started = (in.Byte() & 1) != 0;

    // The grid: a piece (or none) on every corner point, turned by quarter turns.
    std::vector<ActorHandle> pieces;
    for (int cy = 0; cy < kCells && in.More(); ++cy) {
        for (int cx = 0; cx < kCells && in.More(); ++cx) {
            uint8_t b = in.Byte();
            if (b % 3 == 0) continue;
            const char* type = kPieces[(b / 3) % 5];
            float angle = (float)((b / 15) % 4) * 1.5707964f;
            Actor* piece = stage->AddWallTileActor(cx, cy, ActorType::Get(type, 1), 1.0f, angle);
            if (!piece) continue;
            // Some walls take decals (the rule reads the wall's own projectile flag).
            if (b & 0x80) piece->flags |= ACTOR_FLAG_PROJECTILE;
            pieces.emplace_back(piece);
        }
    }
    CheckCapsAndDecals(stage);
    while (in.More() && !pieces.empty()) {
        uint8_t op = in.Byte();
        Actor* piece = pieces[(size_t)in.Byte() % pieces.size()].Get();
        if (!piece || !piece->parameters.ai) continue;
        if (op % 3 == 0) {
            // Torn down as the stage removes a destroyed tile.
            piece->hitPoints = 0.0f;
            piece->parameters.ai->OnRemoved(piece);
            stage->DeleteStageObject(piece);
        } else if (op % 3 == 1) {
            piece->hitPoints = piece->parameters.hit_points * (float)in.Byte() / 255.0f;
            ActorCollision contact{};
            contact.mover = piece;
            contact.contact_point[0] = piece->transform.node.position[0] + in.Number();
            contact.contact_point[1] = piece->transform.node.position[1] + in.Number();
            contact.contact_point[2] = in.Number();
            for (float& n : contact.normal) n = in.Number();
            piece->parameters.ai->OnCollision(piece, &contact);
        } else {
            piece->parameters.ai->TakeDamage(piece, nullptr, 1, in.Number());
        }
        CheckCapsAndDecals(stage);
    }
    // Every cap created on the way is a new actor; the stage frees them all.
    EndFuzzInput();
    return 0;
}
