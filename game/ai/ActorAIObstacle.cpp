/*
 * Drives scenery through actor callbacks: creation writes the flags, and destroying an obstacle
 * refreshes paths and light around it once the stage has started. Wall pieces are tied to grid
 * cells and headings, so removing one leads to CloseWallAround, which clears leftover caps next
 * door and puts new ones in the emptied cell. Those caps are recognised later by their type plus
 * zero hit points, a pairing that both the creating and the deleting code rely on. Wall actors
 * share one effect and one decal list, filled by PreloadAssets and emptied by ReleaseAssets.
 */
#include "ai/ActorAIObstacle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorCollision.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "actors/PhysicsMaterial.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WallTiles.h"

namespace {

const float kPi = 3.14159265358979f;

// Falls back to the current stage even for a null actor, so callers have to test the actor as well
// as the result.
Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// Whether two headings agree once their difference is normalised (a stored -pi and pi alike).
bool SameHeading(float a, float b) { return fabsf(AINormalizeAngle(a - b)) < 0.01f; }

// The stage cell a wall piece stands in: pieces stand on their cell's corner point.
void CellOf(Stage* stage, const Actor* actor, int* cx, int* cy) {
    // A cell size of zero or less becomes 1 to keep the divisions defined. The 0.001 added below
    // absorbs float error at the corner: with cells of 64, a piece at 127.99 gives 1.9998 + 0.001
    // and lands in cell 2 instead of 1.
    const float size = stage->cell_size > 0 ? (float)stage->cell_size : 1.0f;
    const float* p = actor->transform.node.world_position;
    *cx = (int)floorf(p[0] / size + 0.001f);
    *cy = (int)floorf(p[1] / size + 0.001f);
}

bool IsDestroyedCap(const ActorType* type) {
    const nArray<ActorType*>& caps = WallTilesets::GetAllDestroyedCaps();
    for (int i = 0; i < caps.Count(); ++i) {
        if (caps[i] == type) return true;
    }
    return false;
}

// Deletes the zero-health destroyed caps standing in the cell that face the heading.
void DeleteCapsFacing(Stage* stage, int cx, int cy, float heading) {
    if (stage->IsCellOutside(cx, cy)) return;
    std::vector<Actor*> dead((size_t)Stage::kQueryCapacity);
    int count = stage->GetDeadActorsInCell(cx, cy, dead.data());
    for (int i = 0; i < count; ++i) {
        Actor* cap = dead[(size_t)i];
        // The exact comparison with zero works because CloseWallAround writes exactly 0 into the
        // caps it creates. The type test keeps other dead actors in the cell from being deleted.
        if (cap->hitPoints != 0.0f || !IsDestroyedCap(cap->type)) continue;
        if (SameHeading(cap->transform.node.GetAngle(), heading)) stage->DeleteStageObject(cap);
    }
}

bool IsDoorFrame(const Actor* actor) {
    // A type without attribute data counts as no door frame.
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(actor->type);
    return a && a->is_door_frame;
}

}  // namespace

// Obstacle ---------------------------------------------------------------------------------------

void ActorAIObstacle::CreateState(Actor* actor) {
    if (actor) actor->flags = kFlags;
}

void ActorAIObstacle::DestroyState(Actor* actor) { RefreshSurroundings(actor); }

void ActorAIObstacle::RefreshSurroundings(Actor* actor) {
    Stage* stage = StageOf(actor);
    // While a stage loads or sits in the editor nothing has been built around it yet.
    if (!actor || !stage || !stage->started) return;
    const float* p = actor->transform.node.world_position;
    const float point[2] = {p[0], p[1]};
    // The radius reaches one cell past the actor's own cylinder, so connections in adjoining cells
    // are covered as well.
    if (stage->pathfinder)
        stage->pathfinder->UpdateConnectionsAround(point, false, actor->cylinderRadius + (float)stage->cell_size);
    float visual = actor->type && actor->type->renderer ? actor->type->renderer->GetVisualRadius(actor) : 0.0f;
    stage->RelightAround(point, visual);
}

// Rotating obstacle ------------------------------------------------------------------------------

float ActorAIRotatingObstacle::AngleAt(uint32_t stageTimeMs) {
    // Taking the remainder before converting keeps the float precise however long the stage has
    // run. At 3750 ms the remainder is 750, a quarter of the period, which gives about 1.57
    // radians.
    return 6.2831855f * (float)(stageTimeMs % 3000u) * 0.00033333333f;
}

void ActorAIRotatingObstacle::Update(Actor* actor, ActorControls*, float) {
    Stage* stage = StageOf(actor);
    if (!actor || !stage) return;
    // The heading comes from the stage clock rather than from summed time steps, so it cannot
    // drift and rotating obstacles on one stage turn in step.
    stage->SetObjectAngle(actor, AngleAt(stage->GetTime()));
}

void ActorAIRotatingObstacle::OnCollision(Actor*, ActorCollision* contact) {
    if (!contact || !contact->mover) return;
    // The push is a fixed change of velocity per contact, not scaled by time: a normal of (1, 0,
    // 0) takes 1000 off the mover's x velocity.
    for (int i = 0; i < 3; ++i) contact->mover->velocity[i] -= 1000.0f * contact->normal[i];
}

// Obstacle that drops loot ------------------------------------------------------------------------

void ActorAICVObstacle::OnDeath(Actor* actor) {
    if (actor) CindervaleLootManager::DropLoot(actor);
}

// Wall -------------------------------------------------------------------------------------------

ActorAIWall::~ActorAIWall() { decals_.Clear(); }

void ActorAIWall::PreloadAssets() {
    damageEffect_ = ParticleEffectLibrary::GetEffect(kDamageEffect);
    // A filled list means the decals are already loaded; loading again would add duplicates.
    if (decals_.Count() > 0) return;
    for (int n = 1; n <= kMaxDecalFiles; ++n) {
        char name[64];
        snprintf(name, sizeof name, "wall-decals/wall-damage%d.png", n);
        // Files must be numbered from 1 without gaps, because the first missing number ends the
        // scan. A file that exists but yields no bitmap is passed over and the scan goes on.
        if (!VQ_FileSystem_FileExists(name)) break;
        vq_bitmap_t* bitmap = LoadImpactDecalBitmap(name);
        if (bitmap) decals_.Add(bitmap);
    }
}

void ActorAIWall::ReleaseAssets() {
    for (int i = 0; i < decals_.Count(); ++i) ReleaseImpactDecalBitmap(decals_[i]);
    // Emptying the list drops the released pointers and lets a later PreloadAssets load the decals
    // again.
    decals_.Clear();
}

void ActorAIWall::CreateState(Actor* actor) {
    if (!actor) return;
    actor->flags = kWallFlags;
    // The hit wobble the damage filter starts and the model renderer plays.
    actor->actionTimer = 0.0f;
    actor->actionFlag = 0;
}

void ActorAIWall::OnGameStart(Actor* actor) {
    // This has to come after CreateState, which assigns the whole flag word and would bring the
    // cleared bit back.
    if (actor && LoadoutModifiers::IsOn("ENEMIES_DONT_SEE_THROUGH_GLASS"))
        actor->flags &= ~(uint32_t)ACTOR_FLAG_SEETHROUGH;
}

float ActorAIWall::TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) {
    // The base applies the hit first, so the threshold below sees the health left after it. With
    // 100 hit points the dust starts once fewer than 40 remain.
    float taken = ActorAI::TakeDamage(actor, attacker, damageKind, amount);
    if (!actor || !attacker || !(attacker->flags & ACTOR_FLAG_PROJECTILE)) return taken;
    if (!(actor->hitPoints < 0.4f * actor->parameters.hit_points)) return taken;
    float at[3];
    attacker->GetWorldPosition(at);
    AIHelpers::SpawnTurnedEffect(damageEffect_, actor, at, actor->transform.node.GetAngle());
    return taken;
}

void ActorAIWall::OnCollision(Actor* actor, ActorCollision* contact) {
    // The rule reads the wall's own flags: only wall types marked PROJECTILE take decals.
    if (!actor || !contact) return;
    if (!(actor->flags & ACTOR_FLAG_PROJECTILE) || (actor->flags & ACTOR_FLAG_INDESTRUCTIBLE)) return;
    if (!(actor->hitPoints < 0.4f * actor->parameters.hit_points)) return;
    // Without a decal file there is nothing to pick from.
    if (decals_.Count() == 0) return;
    AttachImpactDecal(actor, decals_, contact->contact_point, contact->normal);
}

void ActorAIWall::OnRemoved(Actor* actor) { CloseWallAround(actor); }

void ActorAINonsolid::CreateState(Actor* actor) {
    // Replaces the wall's version without calling it, so the wobble fields are not reset here.
    if (actor) actor->flags = kNonsolidFlags;
}

void ActorAIWall::CloseWallAround(Actor* removed) {
    Stage* stage = StageOf(removed);
    if (!removed || !removed->type || !stage || !stage->cells) return;
    int cx, cy;
    CellOf(stage, removed, &cx, &cy);
    WallTileAssembler* assembler = WallTilesets::FindByActorType(removed->type);
    if (!assembler) {
        VQ_Log(1, "Actor type '%s' is not associated with any wall tile assembler.", removed->type->name.Get());
        return;
    }
    // Removing a destroyed cap opens no new gap, so it must not produce further caps.
    if (IsDestroyedCap(removed->type)) return;
    const bool removedCap = (removed->flags & ACTOR_FLAG_WALL_CAP) != 0;
    const float phi = removed->transform.node.GetAngle();
    if (removedCap) {
        // A cap looks along its heading plus a quarter turn. Rounding turns the near-zero cosine
        // or sine into a clean cell step: heading 0 gives (0, 1). The destroyed cap looking back
        // from that cell has the opposite heading.
        const int fx = cx + (int)lroundf(cosf(phi + 0.5f * kPi));
        const int fy = cy + (int)lroundf(sinf(phi + 0.5f * kPi));
        DeleteCapsFacing(stage, fx, fy, phi + kPi);
    }
    static const int kSides[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    std::vector<Actor*> pieces((size_t)Stage::kQueryCapacity);
    for (const auto& side : kSides) {
        const int nx = cx + side[0], ny = cy + side[1];
        // The arguments are x then y, so alpha is measured from the +y axis. For side (1, 0) alpha
        // is pi/2: a neighbour's piece looking back has heading theta = pi/2, while the new cap
        // looking out at it gets -alpha = -pi/2.
        const float alpha = atan2f((float)side[0], (float)side[1]);
        const float theta = AINormalizeAngle(kPi - alpha);
        // Off the grid there is nothing to close against.
        if (stage->IsCellOutside(nx, ny)) continue;
        // A removed cap has already cleared the one cell it faced; a full wall tile has to clear
        // the caps on each side.
        if (!removedCap) DeleteCapsFacing(stage, nx, ny, theta);
        Actor* neighbour = nullptr;
        int count = stage->GetWallTileActorsInCell(nx, ny, pieces.data());
        for (int i = 0; i < count; ++i) {
            Actor* piece = pieces[(size_t)i];
            // Pieces of another tileset category do not join this wall, so they neither count as
            // neighbours nor lose their door frames.
            if (piece == removed || !(piece->flags & ACTOR_FLAG_WALL)) continue;
            if (!WallTilesets::ActorTypeBelongsToCategory(piece->type, assembler->category.Get())) continue;
            const bool facing = SameHeading(piece->transform.node.GetAngle(), theta);
            // A door frame facing the gap has lost its wall and is deleted. One facing elsewhere
            // stays, but neither kind becomes the neighbour.
            if (IsDoorFrame(piece)) {
                if (facing) stage->DeleteStageObject(piece);
                continue;
            }
            // A cap closes off one side, so it counts as a neighbour when it faces the gap. If
            // several pieces qualify, the last one found is kept.
            if ((piece->flags & ACTOR_FLAG_WALL_CAP) && !facing) continue;
            neighbour = piece;
        }
        // The empty-list test also protects the modulo below from dividing by zero.
        if (!neighbour || assembler->destroyed_caps.Count() == 0) continue;
        ActorType* capType = assembler->destroyed_caps[rand() % assembler->destroyed_caps.Count()];
        // A cap type that failed to load, or a full pool: this side stays open, the others close.
        Actor* cap = stage->AddWallTileActor(cx, cy, capType, 1.0f, -alpha);
        if (!cap) continue;
        cap->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
        // Zero hit points mark the cap for DeleteCapsFacing, and the redirect ties damage on it to
        // the wall piece it covers.
        cap->hitPoints = 0.0f;
        cap->damageRedirect.Set(neighbour);
    }
}

// Simple -----------------------------------------------------------------------------------------

void ActorAISimple::CreateState(Actor* actor) {
    if (actor) actor->flags = kFlags;
}

void ActorAISimple::Update(Actor* actor, ActorControls* controls, float) {
    if (!actor || !controls) return;
    float leader[2], separation[2], around[2];
    SteerFollowLeader(actor, leader);
    SteerSeparation(actor, separation);
    SteerAroundObstacles(actor, around);
    // Avoidance has full weight, so it outranks following (0.5) and spacing (0.1). With leader (1,
    // 0), no separation and around (0, 1), the sum is (0.5, 1).
    float x = 0.5f * leader[0] + 0.1f * separation[0] + around[0];
    float y = 0.5f * leader[1] + 0.1f * separation[1] + around[1];
    if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
    const float length = sqrtf(x * x + y * y);
    // Longer sums are cut to unit length, so (0.5, 1) becomes about (0.45, 0.89). Shorter ones
    // stay as they are and ask for a weaker move.
    if (length > 1.0f) {
        x /= length;
        y /= length;
    }
    controls->move[0] = x;
    controls->move[1] = y;
    controls->move[2] = 0.0f;
}
