// The stage's ground tiles and wall-tile pieces: drawing a cell's tile, the pieces standing on a
// cell's wall point and their edits, and stacking an object on what lies under it.
#include <cmath>
#include <cstring>
#include <vector>

#include "actors/ActorType.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"
#include "stage/WallTiles.h"

namespace {

// Packs red, green, blue, alpha floats as alpha, red, green, blue from the highest byte down.
// Values are clamped to 0..1 and rounded: {1, 0.5, 0, 1} becomes 0xFFFF8000.
uint32_t PackTileColour(const float colour[4]) {
    auto byte = [](float v) -> uint32_t {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return (uint32_t)lrintf(v * 255.0f);
    };
    return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

// Pieces must stand this close to the wall point to count as the cell's.
const float kWallPointTolerance = 0.001f;

}  // namespace

// Draws nothing without graphics, a tile type or its picture. A small picture is drawn whole; a
// larger one is cut into blocks, and each cell shows the block its coordinates select, so
// neighbouring cells join into one continuous picture.
void Stage::DrawCellGroundTile(StageCell* cell) {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    const GroundTileType* type = cell ? cell->tile.tile : nullptr;
    if (!g || !type || !type->bitmap) return;
    const StageCellTile& tile = cell->tile;
    vq_bitmap_t* bitmap = type->bitmap;
    // The whole-picture path relies on this state; the quad below also carries the colour in its
    // vertices.
    g->SetColor(&tile.colour[0], &tile.colour[1], &tile.colour[2]);
    g->SetAlpha(&tile.colour[3]);
    if (type->tiles_across < 1 && type->tiles_down < 1) {
        // A picture smaller than one block is the whole tile.
        g->DrawBitmapRS(bitmap, &cell->centre[0], &cell->centre[1], &tile.angle, &tile.scale);
        return;
    }
    const int block = GroundTileType::kBlockSize;
    // The picture repeats every tiles_across cells: with 4 across, cell 6 shows block 2. If only
    // one of the two counts is below 1, that direction uses the plain cell coordinate.
    int bx = type->tiles_across > 0 ? cell->x % type->tiles_across : cell->x;
    int by = type->tiles_down > 0 ? cell->y % type->tiles_down : cell->y;
    // A picture size of zero counts as 1 to keep the texture coordinates from dividing by zero.
    float w = bitmap->width > 0 ? (float)bitmap->width : 1.0f, h = bitmap->height > 0 ? (float)bitmap->height : 1.0f;
    // In a picture 4 blocks wide, block 2 covers u from 0.5 to 0.75.
    float u0 = (float)(bx * block) / w, u1 = (float)(bx * block + block) / w;
    float v0 = (float)(by * block) / h, v1 = (float)(by * block + block) / h;
    const float half = 0.5f * (float)block * tile.scale;
    // The order matters: bit 0 of the index selects the right side and bit 1 the larger y, and the
    // loop picks u and v by the same bits.
    const float corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
    const float c = cosf(tile.angle), s = sinf(tile.angle);
    const uint32_t colour = PackTileColour(tile.colour);
    vq_vertex_t quad[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner is turned about the cell's centre by the tile's angle; the scale is already
        // in the corner offsets.
        quad[i].x = cell->centre[0] + corners[i][0] * c - corners[i][1] * s;
        quad[i].y = cell->centre[1] + corners[i][0] * s + corners[i][1] * c;
        quad[i].z = cell->centre[2];
        quad[i].color = colour;
        quad[i].u = (i & 1) ? u1 : u0;
        quad[i].v = (i & 2) ? v1 : v0;
    }
    g->DrawBitmapQuad(bitmap, quad);
}

// The wall point is the cell index times the cell size at height 0, not the cell's centre. A box
// query gives candidates and the exact distance decides. The out array must hold kQueryCapacity
// entries; the result is how many were written, in the order of the query.
int Stage::CollectWallTileActors(int cx, int cy, Actor** out, bool living) {
    if (!spatial_database || !out) return 0;
    const float point[3] = {(float)cx * (float)cell_size, (float)cy * (float)cell_size, 0.0f};
    std::vector<StageObject*> found((size_t)kQueryCapacity);
    SpatialQuery query{1 << STAGE_OBJECT_ACTOR, nullptr, found.data(), 0, kQueryCapacity};
    // The box is far larger than the tolerance, so it also returns actors of neighbouring wall
    // points and at other heights; the distance test below removes them.
    spatial_database->QueryBox(&query, point[0], point[1], point[2], (float)cell_size, (float)cell_size, 350000.0f);
    int count = 0;
    for (int i = 0; i < query.count && count < kQueryCapacity; ++i) {
        if (!found[(size_t)i] || found[(size_t)i]->kind != STAGE_OBJECT_ACTOR) continue;
        Actor* actor = static_cast<Actor*>(found[(size_t)i]);
        const float* p = actor->transform.node.position;
        float dx = p[0] - point[0], dy = p[1] - point[1], dz = p[2] - point[2];
        // Written as a negated comparison so that a position that is not a number is rejected too.
        if (!(sqrtf(dx * dx + dy * dy + dz * dz) <= kWallPointTolerance)) continue;
        // Exactly 0 hit points counts as dead.
        if ((actor->hitPoints > 0.0f) != living) continue;
        out[count++] = actor;
    }
    return count;
}

// Like its counterpart for the dead, it needs an out array of kQueryCapacity entries.
int Stage::GetWallTileActorsInCell(int cx, int cy, Actor** out) { return CollectWallTileActors(cx, cy, out, true); }

int Stage::GetDeadActorsInCell(int cx, int cy, Actor** out) { return CollectWallTileActors(cx, cy, out, false); }

// A piece must have every bit of the mask; a mask of 0 accepts the first living piece. First means
// first in query order, not lowest or oldest.
Actor* Stage::GetFirstWallTileActor(int cx, int cy, uint32_t mask) {
    std::vector<Actor*> pieces((size_t)kQueryCapacity);
    int count = GetWallTileActorsInCell(cx, cy, pieces.data());
    for (int i = 0; i < count; ++i) {
        if ((pieces[(size_t)i]->flags & mask) == mask) return pieces[(size_t)i];
    }
    return nullptr;
}

Actor* Stage::GetFirstWallTileActorButNoCables(int cx, int cy, uint32_t mask) {
    std::vector<Actor*> pieces((size_t)kQueryCapacity);
    int count = GetWallTileActorsInCell(cx, cy, pieces.data());
    for (int i = 0; i < count; ++i) {
        Actor* actor = pieces[(size_t)i];
        if ((actor->flags & mask) != mask) continue;
        // The text may stand anywhere in the type's name. An actor without a type cannot be
        // recognised as a cable and is returned.
        if (actor->type && strstr(actor->type->name.Get(), "cable-")) continue;
        return actor;
    }
    return nullptr;
}

Actor* Stage::GetWallTileActorInTileset(int cx, int cy, const char* tilesetId) {
    const WallTileAssembler* assembler = WallTilesets::GetWallTileAssemblerByTilesetId(tilesetId);
    // An unknown tileset ends here, before the spatial query is paid for.
    if (!assembler) return nullptr;
    std::vector<Actor*> pieces((size_t)kQueryCapacity);
    int count = GetWallTileActorsInCell(cx, cy, pieces.data());
    for (int i = 0; i < count; ++i) {
        if (assembler->ProducesActorType(pieces[(size_t)i]->type)) return pieces[(size_t)i];
    }
    return nullptr;
}

// Category membership is decided by the actor's type alone, and only living pieces are looked at.
Actor* Stage::GetWallTileActorOfCategory(int cx, int cy, const char* category) {
    std::vector<Actor*> pieces((size_t)kQueryCapacity);
    int count = GetWallTileActorsInCell(cx, cy, pieces.data());
    for (int i = 0; i < count; ++i) {
        if (WallTilesets::ActorTypeBelongsToCategory(pieces[(size_t)i]->type, category)) return pieces[(size_t)i];
    }
    return nullptr;
}

void Stage::RemoveWallTileActorsInCell(int cx, int cy) {
    std::vector<Actor*> pieces((size_t)kQueryCapacity);
    int count = GetWallTileActorsInCell(cx, cy, pieces.data());
    // The pieces are gathered before the first deletion, so deleting cannot disturb the query.
    // Dead pieces on the point stay.
    for (int i = 0; i < count; ++i) DeleteStageObject(pieces[(size_t)i]);
}

// Pieces of other categories on the same wall point are left standing.
void Stage::RemoveWallTileActorsOfCategory(int cx, int cy, const char* category) {
    std::vector<Actor*> pieces((size_t)kQueryCapacity);
    int count = GetWallTileActorsInCell(cx, cy, pieces.data());
    for (int i = 0; i < count; ++i) {
        if (WallTilesets::ActorTypeBelongsToCategory(pieces[(size_t)i]->type, category))
            DeleteStageObject(pieces[(size_t)i]);
    }
}

// Gives null without a type, without cells or when the actor cannot be created.
Actor* Stage::AddWallTileActor(int cx, int cy, ActorType* type, float scale, float angle) {
    if (!type || !cells) return nullptr;
    // Must be computed exactly as in CollectWallTileActors: a piece more than 0.001 from this
    // point would not be found as the cell's.
    const float point[3] = {(float)cx * (float)cell_size, (float)cy * (float)cell_size, 0.0f};
    Actor* actor = CreateActor(type, point, 1, angle);
    if (!actor) return nullptr;
    actor->flags |= ACTOR_FLAG_PERMAMENT;
    SetObjectScale(actor, scale);
    // A piece placed in play (a removed wall's cell) joins the scenery the game's start merged.
    if (started && combined_models) combined_models->AddActor(actor);
    return actor;
}

// Finds the height with a ray straight through (x, y) and moves the object there, keeping its
// angle and scale.
void Stage::StackObjectOnTop(StageObject* object, float x, float y) {
    if (!object) return;
    // Taken out first, or the ray could hit the object itself and stack it on its own top.
    if (spatial_database && object->IsInSpatialDatabase()) spatial_database->Remove(object);
    // Height grows downwards in z: the ray begins high above at -1500 and ends below the ground at
    // 500, so its first hit is the topmost solid surface. With no hit the object goes to ground
    // height 0.
    const float from[3] = {x, y, -1500.0f}, to[3] = {x, y, 500.0f};
    RayCastResult hit = RayCast(from, to, ACTOR_FLAG_SOLID);
    float z = hit.hit ? hit.point[2] : 0.0f;
    if (object->kind == STAGE_OBJECT_ACTOR) {
        Actor* actor = static_cast<Actor*>(object);
        if (object->transform.node.position[2] > 100.0f)
            actor->flags |= ACTOR_FLAG_BACKGROUND_ACTOR;
        else
            actor->flags &= ~(uint32_t)ACTOR_FLAG_BACKGROUND_ACTOR;
    }
    // The object must be back in the database before the move, which the ray needed it out of.
    PlaceInSpatialDatabase(object);
    const float position[3] = {x, y, z};
    SetObjectTransform(object, position, object->transform.node.GetAngle(), object->transform.node.scale);
}
