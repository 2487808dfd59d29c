/*
 * Exercises the scenery behaviours (walls, glass, obstacles, a spinner, a follower) by calling
 * their hooks directly on actors placed in a small combat world. The particle, loot, bitmap and
 * combined-model services are replaced by recorders, so a test writes an actor type, places an
 * actor, calls a hook, and then reads the actor, its cell or a recorder. The recorders write to
 * globals, which the fixture empties before a test runs. Tile removal depends on tilesets being
 * loaded first, and a test that points the stage at a local object relies on that pointer being
 * cleared before the stage is torn down.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../actors/CombatTestSupport.h"
#include "actors/ActorCollision.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "ai/ActorAIObstacle.h"
#include "ai/BehaviourAIs.h"
#include "core/Console.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/WorldServices.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/StageDraw.h"
#include "stage/StageObjectPools.h"
#include "stage/WallTiles.h"

namespace {

const float kHalfTurn = 3.14159265358979f;
// Masked out of an actor's flags before a comparison, so that the expected values list just what
// the behaviour and the type contribute.
const uint32_t kStageFlags = ACTOR_FLAG_PERMAMENT;  // what the stage adds to placed actors

// The effects spawned while it is installed: name, place, heading and owner.
struct SpawnedEffect {
    std::string name;
    float position[3];
    float rotation[4];
    void* owner;
};
// Filled by RecordingSpawn. It is global because the particle hooks are plain function pointers
// with no object to write to.
std::vector<SpawnedEffect> s_spawned;
// The address of an entry here doubles as the effect handle, so the array must outlive any handle
// given out. An effect that a test expects to see has to be listed.
const char* const kEffectNames[] = {"effects/wall-concrete-damage.xml"};

// Hands out the address of the matching array slot, cast to ParticleEffect*. The loop variable
// must stay a reference: a copy would yield the address of a local that is gone on return. A null
// or unlisted name gives null. The handle must never be read as a real ParticleEffect.
ParticleEffect* RecordingGetEffect(const char* name) {
    for (const char* const& known : kEffectNames) {
        if (name && strcmp(name, known) == 0) return reinterpret_cast<ParticleEffect*>(const_cast<char**>(&known));
    }
    return nullptr;
}
// Undoes the cast made in RecordingGetEffect and reads the name back out of the slot, so it
// accepts handles from there or null.
const char* RecordingEffectName(const ParticleEffect* effect) {
    return effect ? *reinterpret_cast<const char* const*>(effect) : nullptr;
}
// Copies name, position and rotation, so the entry stays valid after the caller's record is gone.
// The owner remains a bare pointer, good for comparing while the actor lives.
void RecordingSpawn(ParticleEffect* effect, const ParticleEffectSpawnParameters* record) {
    SpawnedEffect spawned{RecordingEffectName(effect), {}, {}, record->owner};
    memcpy(spawned.position, record->position, sizeof spawned.position);
    memcpy(spawned.rotation, record->rotation, sizeof spawned.rotation);
    s_spawned.push_back(spawned);
}

// Logs additions and ignores removals, so the list tells what was added since it was last cleared,
// not what the model holds now.
class RecordingCombinedModels : public StageCombinedModels {
public:
    void Init() override {}
    void Clear() override {}
    void AddActor(Actor* actor) override { added.push_back(actor); }
    void RemoveActor(Actor*) override {}
    std::vector<Actor*> added;
};

// Bitmaps by name without a graphics service: each a 32 x 32 record of its own, kept for the run.
vq_bitmap_t* FakeBitmap(const char* name) {
    // The statics make a name give the same pointer on every call, which lets the decal test
    // compare pointers instead of contents. There is room for eight names; a ninth different one
    // gets null.
    static std::string names[8];
    static vq_bitmap_t bitmaps[8];
    for (int i = 0; i < 8; ++i) {
        if (names[i] == name) return &bitmaps[i];
        // Slots fill from the front without gaps, so the first empty one proves that the name has
        // not been seen yet.
        if (names[i].empty()) {
            names[i] = name;
            bitmaps[i] = vq_bitmap_t{};
            bitmaps[i].width = bitmaps[i].height = 32;
            return &bitmaps[i];
        }
    }
    return nullptr;
}

// Actors passed to the loot handler, in order of the calls; a global for the same reason as the
// spawn list.
std::vector<Actor*> s_lootDrops;
void RecordLootDrop(Actor* actor) { s_lootDrops.push_back(actor); }

// Fixture with the real scenery behaviours, three wall tilesets and the recording services, plus
// helpers that place tiles, remove them and find the caps left behind.
class Walls : public CombatWorld {
protected:
    void SetUp() override {
        // The real scenery behaviours, ahead of the base placeholders the world fills in.
        RegisterSceneryAIs();
        CombatWorld::SetUp();
        WorldResourceHooks hooks{};
        hooks.get_bitmap = FakeBitmap;
        World_SetResourceHooks(&hooks);
        ActorType::InstallResourceHooks();
        // The glass panes are a test tileset (tests/fixtures/data), not shipped: laid beside the others.
        std::ifstream glass(VQ_SOURCE_DIR "/tests/fixtures/data/base/tilesets/tileset-glass.xml", std::ios::binary);
        // Reads the fixture file whole and writes it under the tilesets folder; this has to happen
        // before the loop below loads "glass" by name.
        Write("tilesets/tileset-glass.xml", std::string(std::istreambuf_iterator<char>(glass), {}));
        // The data folder is mounted whole, where folders are not listed: the tilesets one by one.
        for (const char* id : {"concrete", "doorframe-concrete", "glass"}) LoadTileset(id);
        // These globals outlive the fixture object, so entries from an earlier test would
        // otherwise be counted in this one.
        s_spawned.clear();
        s_lootDrops.clear();
        // The table is a member, not a local, because its address is handed to the world and has
        // to hold until TearDown unregisters it.
        ops = ParticleSubsystem{};
        ops.get_effect = RecordingGetEffect;
        ops.effect_name = RecordingEffectName;
        ops.spawn = RecordingSpawn;
        World_SetParticleSubsystem(&ops);
        CindervaleLootManager::SetDropLootHandler(RecordLootDrop);
        LoadoutModifiers::Clear();
    }
    // The assembler is not deleted here: it is handed to WallTilesets, and TearDown ends its life
    // through FreeAll.
    static void LoadTileset(const char* id) {
        auto* assembler = new WallTileAssembler();
        assembler->Load(id);
        WallTilesets::Add(assembler);
    }
    // Takes back what SetUp installed, with the base class last because the stage is still needed
    // here. combined_models is cleared since a test may have pointed it at a local that has
    // already gone out of scope.
    void TearDown() override {
        World_SetResourceHooks(nullptr);
        ActorType::InstallResourceHooks();
        if (stage) stage->combined_models = nullptr;
        World_SetParticleSubsystem(nullptr);
        CindervaleLootManager::SetDropLootHandler(nullptr);
        LoadoutModifiers::Clear();
        WallTilesets::FreeAll();
        CombatWorld::TearDown();
    }
    // Takes cell coordinates, unlike Spawn, which the tests give world positions; the angle is in
    // radians. A failed placement is recorded without stopping the test, and null is returned.
    Actor* Piece(const char* type, int cx, int cy, float angle = 0.0f) {
        Actor* actor = stage->AddWallTileActor(cx, cy, ActorType::Get(type, 1), 1.0f, angle);
        EXPECT_NE(actor, nullptr) << type;
        return actor;
    }
    // As the stage removes a destroyed tile: dead, its behaviour told, then deleted.
    void Remove(Actor* tile) {
        // The order matters: the behaviour must see the tile dead but still on the stage, and the
        // deletion comes last because the pointer is useless afterwards. Tests that ask whether an
        // actor survived keep an ActorHandle instead.
        tile->hitPoints = 0.0f;
        tile->parameters.ai->OnRemoved(tile);
        stage->DeleteStageObject(tile);
    }
    // Caps have zero hit points, so they are looked for among the cell's dead actors and then
    // picked out by type. The buffer is sized to the stage's query capacity, since the query
    // writes into a bare array.
    std::vector<Actor*> CapsIn(int cx, int cy) {
        std::vector<Actor*> dead((size_t)Stage::kQueryCapacity), caps;
        int n = stage->GetDeadActorsInCell(cx, cy, dead.data());
        for (int i = 0; i < n; ++i) {
            if (dead[(size_t)i]->type == ActorType::Get("actors/wall-broken-inner.xml", 1))
                caps.push_back(dead[(size_t)i]);
        }
        return caps;
    }
    // Normalizes the difference rather than comparing the angles, so that a half turn stored as
    // -pi still matches +pi: their difference of -2 pi wraps to 0. Returns the first match, or
    // null when no cap has that heading.
    static Actor* CapFacing(const std::vector<Actor*>& caps, float angle) {
        for (Actor* cap : caps) {
            if (fabsf(AINormalizeAngle(cap->transform.node.GetAngle() - angle)) < 0.01f) return cap;
        }
        return nullptr;
    }
    // The registered instance, shared by the walls that use this behaviour. Gives null if "Wall"
    // is unregistered or registered with another class.
    ActorAIWall* Wall() const { return dynamic_cast<ActorAIWall*>(ActorAI::FindByName("Wall")); }
    ParticleSubsystem ops{};
};

TEST_F(Walls, EachBehaviourWritesItsFlagsAndTheTypeAddsItsOwn) {
    WriteType("actors/t-spin.xml", "ai=\"RotatingObstacle\" renderer=\"Default\" hit_points=\"100\"");
    WriteType("actors/t-loot.xml", "ai=\"CVObstacle\" renderer=\"Default\" hit_points=\"100\"");
    WriteType("actors/t-ob.xml", "ai=\"Obstacle\" renderer=\"Default\" hit_points=\"100\"");
    WriteType("actors/t-ghost.xml", "ai=\"Nonsolid\" renderer=\"Default\" hit_points=\"100\"");
    WriteType("actors/t-follow.xml", "ai=\"Simple\" renderer=\"Default\" hit_points=\"100\"");
    WriteType("actors/t-plainwall.xml", "ai=\"Wall\" renderer=\"Default\" hit_points=\"100\"");
    // The rows differ by single bits in places: the plain wall is the obstacle's 0x8012 plus
    // 0x1000, the glass pane adds 0x20 to that, and Nonsolid is the wall's value without 0x10.
    struct Row {
        const char* type;
        uint32_t flags;
    } rows[] = {{"actors/t-ob.xml", 0x8012},           {"actors/t-spin.xml", 0x8012},  {"actors/t-loot.xml", 0x8012},
                {"actors/t-plainwall.xml", 0x9012},    {"actors/t-ghost.xml", 0x9002}, {"actors/t-follow.xml", 0x8094},
                {"actors/test/wall-glass.xml", 0x9032}};
    for (const Row& row : rows) {
        Actor* actor = Spawn(row.type, 300, 300);
        ASSERT_NE(actor, nullptr) << row.type;
        EXPECT_EQ(actor->flags & ~kStageFlags, row.flags) << row.type;
        EXPECT_EQ(actor->aiState, nullptr) << row.type;
    }
    Actor* wall = Spawn("actors/t-plainwall.xml", 300, 300);
    EXPECT_EQ(wall->actionTimer, 0.0f);
    EXPECT_EQ(wall->actionFlag, 0);
}

TEST_F(Walls, GlassStopsBeingSeeThroughAtGameStartOnlyWithTheModifier) {
    for (bool on : {false, true}) {
        LoadoutModifiers::Set("ENEMIES_DONT_SEE_THROUGH_GLASS", on);
        // A new pane for each round, because OnGameStart may change the flags of the one it is
        // given. With the modifier on, bit 0x20 goes: 0x9032 becomes 0x9012.
        Actor* glass = Spawn("actors/test/wall-glass.xml", 300, 300);
        glass->parameters.ai->OnGameStart(glass);
        EXPECT_EQ(glass->flags & ~kStageFlags, on ? 0x9012u : 0x9032u) << on;
    }
}

TEST_F(Walls, RemovingTheCentreOfAPlusLeavesFourCapsFacingItsNeighbours) {
    RecordingCombinedModels combined;
    stage->combined_models = &combined;
    stage->started = true;
    Actor* centre = Piece("actors/wall-concrete.xml", 2, 2);
    Actor* east = Piece("actors/wall-concrete.xml", 3, 2);
    Actor* south = Piece("actors/wall-concrete.xml", 2, 3);
    Actor* west = Piece("actors/wall-concrete.xml", 1, 2);
    Actor* north = Piece("actors/wall-concrete.xml", 2, 1);
    // Forgets whatever was added while the plus was being built, so the count further down covers
    // just the caps made by the removal.
    combined.added.clear();
    Remove(centre);
    std::vector<Actor*> caps = CapsIn(2, 2);
    ASSERT_EQ(caps.size(), 4u);
    // A cap at heading a looks towards the cell offset (round(cos(a + pi/2)), round(sin(a +
    // pi/2))), with y growing southwards. So -pi/2 gives (1, 0), east; 0 gives (0, 1), south; pi/2
    // gives (-1, 0), west; and pi gives (0, -1), north.
    struct Side {
        float angle;
        Actor* neighbour;
    } sides[] = {{-0.5f * kHalfTurn, east}, {0.0f, south}, {0.5f * kHalfTurn, west}, {kHalfTurn, north}};
    for (const Side& side : sides) {
        Actor* cap = CapFacing(caps, side.angle);
        ASSERT_NE(cap, nullptr) << side.angle;
        // The cap is itself dead and indestructible; its damageRedirect names the living wall
        // whose open end it covers.
        EXPECT_TRUE(cap->flags & ACTOR_FLAG_INDESTRUCTIBLE);
        EXPECT_EQ(cap->hitPoints, 0.0f);
        EXPECT_EQ(cap->damageRedirect.Get(), side.neighbour) << side.angle;
    }
    EXPECT_EQ(combined.added.size(), 4u);

    // Removing a cap changes nothing around it.
    Remove(CapFacing(caps, 0.0f));
    EXPECT_EQ(CapsIn(2, 2).size(), 3u);
    // The east neighbour goes: the cap in the centre's cell that faced it goes too, and it closes
    // nothing itself (no living neighbour but the removed centre's cell, now empty).
    Remove(east);
    // Read again because the old list still holds pointers to deleted caps. Of the four, the south
    // one was removed by hand and the east one went with its wall, which leaves west and north.
    caps = CapsIn(2, 2);
    EXPECT_EQ(caps.size(), 2u);
    EXPECT_EQ(CapFacing(caps, -0.5f * kHalfTurn), nullptr);
    EXPECT_TRUE(CapsIn(3, 2).empty());
    // Reset by hand: this fixture's TearDown clears combined_models but not this flag.
    stage->started = false;
}

TEST_F(Walls, LoneTilesDoorFramesAndCapTilesCloseByTheirOwnRules) {
    // A lone tile leaves nothing.
    Remove(Piece("actors/wall-concrete.xml", 5, 5));
    EXPECT_TRUE(CapsIn(5, 5).empty());
    // A door frame never counts; one facing the side's heading is deleted.
    Actor* facing = Piece("actors/doorframe-concrete.xml", 3, 2, 0.5f * kHalfTurn);  // the west side's heading
    // 0.25 is none of the four side headings (-pi/2, 0, pi/2, pi), so this frame must survive the
    // removal next to it.
    Actor* other = Piece("actors/doorframe-concrete.xml", 2, 3, 0.25f);
    // Handles, because the frames may be deleted: Get() then gives null, where a bare pointer
    // would dangle.
    ActorHandle facingHandle(facing), otherHandle(other);
    Remove(Piece("actors/wall-concrete.xml", 2, 2));
    EXPECT_TRUE(CapsIn(2, 2).empty());
    EXPECT_EQ(facingHandle.Get(), nullptr);
    EXPECT_NE(otherHandle.Get(), nullptr);
}

TEST_F(Walls, ARemovedCapTileDeletesTheStaleCapsFacingItNextDoor) {
    WriteType("actors/t-captile.xml",
              "ai=\"Wall\" renderer=\"Default\" additional_flags=\"STATIC,SOLID,WALL,WALL_CAP\" hit_points=\"100\"");
    // A minimal tileset whose one output is the type above. Without it the type would belong to no
    // tileset, and the removal would end with a log message instead of reaching the cap tile rule.
    Write("tilesets/tileset-testcap.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"INFO\"><node id=\"category\" "
          "value=\"WALL\" /></array>\n<array id=\"wall_end\"><node output=\"actors/t-captile.xml\" /></array>\n"
          "</root>\n");
    LoadTileset("testcap");
    ASSERT_NE(WallTilesets::FindByActorType(ActorType::Get("actors/t-captile.xml", 1)), nullptr);
    // The cap tile at heading 0 faces the cell (cx + round(cos(pi/2)), cy + round(sin(pi/2))) = (4, 5).
    Actor* removed = Piece("actors/t-captile.xml", 4, 4, 0.0f);
    ActorType* capType = ActorType::Get("actors/wall-broken-inner.xml", 1);
    // By the same heading rule, pi looks from (4, 5) to (4, 4), the tile about to go, while the
    // quarter turn of the second cap looks to (3, 5) and so has nothing to do with it.
    Actor* stale = stage->AddWallTileActor(4, 5, capType, 1.0f, kHalfTurn);
    Actor* kept = stage->AddWallTileActor(4, 5, capType, 1.0f, 0.5f * kHalfTurn);
    ASSERT_TRUE(stale && kept);
    // Caps placed by hand need their hit points zeroed to be like those a removal leaves, which
    // are dead from the start.
    stale->hitPoints = kept->hitPoints = 0.0f;
    ActorHandle staleHandle(stale), keptHandle(kept);
    Remove(removed);
    EXPECT_EQ(staleHandle.Get(), nullptr);
    EXPECT_NE(keptHandle.Get(), nullptr);
}

TEST_F(Walls, ATypeOutsideEveryTilesetIsReportedAndLeavesNoCap) {
    WriteType("actors/t-stray.xml", "ai=\"Wall\" renderer=\"Default\" hit_points=\"100\"");
    // A living neighbour is needed here: a lone tile leaves no cap anyway, so without it the empty
    // cell would prove nothing about the missing tileset.
    Piece("actors/wall-concrete.xml", 3, 2);
    // Counted before the removal, so that the check is for one new line and not for lines already
    // in the log.
    int before = CountLogLines("is not associated with any wall tile assembler");
    Remove(Piece("actors/t-stray.xml", 2, 2));
    EXPECT_EQ(CountLogLines("Actor type 'actors/t-stray.xml' is not associated with any wall tile assembler."),
              before + 1);
    EXPECT_TRUE(CapsIn(2, 2).empty());
}

TEST_F(Walls, DustRisesOnlyFromProjectileHitsBelowFortyPercent) {
    // Done before any hit, while the recording particle hooks are in place, so the dust effect
    // resolves to a handle that RecordingSpawn can name.
    Wall()->PreloadAssets();
    WriteType("actors/t-slug.xml", "ai=\"Null\" renderer=\"Default\" additional_flags=\"PROJECTILE\" hit_points=\"1\"");
    WriteType("actors/t-fist.xml", "ai=\"Null\" renderer=\"Default\" hit_points=\"1\"");
    WriteType("actors/t-hardwall.xml", "ai=\"Wall\" renderer=\"Default\" hit_points=\"100\"");
    // Each hit offers 1 damage to a wall of 100. A projectile at 40 leaves 39 and raises dust; at
    // 41 it leaves 40 and raises none. The fist lacks the PROJECTILE flag, so even at 20 there is
    // no dust. In the last row 1 is under the threshold of 5, so the health stays at 20.
    struct Row {
        const char* source;
        float health;
        float threshold;
        bool dust;
        float healthAfter;
    } rows[] = {{"actors/t-slug.xml", 40.0f, 0.0f, true, 39.0f},
                {"actors/t-slug.xml", 41.0f, 0.0f, false, 40.0f},
                {"actors/t-fist.xml", 20.0f, 0.0f, false, 19.0f},
                {"actors/t-slug.xml", 20.0f, 5.0f, true, 20.0f}};
    for (const Row& row : rows) {
        s_spawned.clear();
        Actor* wall = Spawn("actors/t-hardwall.xml", 300, 300, 0.7f);
        wall->parameters.minimum_damage_threshold = row.threshold;
        wall->hitPoints = row.health;
        // Placed away from the wall on purpose: the checks below can then tell that the dust takes
        // its position from the source but its heading and owner from the wall.
        Actor* source = Spawn(row.source, 320, 310);
        float taken = wall->parameters.ai->TakeDamage(wall, source, 1, 1.0f);
        EXPECT_FLOAT_EQ(wall->hitPoints, row.healthAfter) << row.source << " at " << row.health;
        EXPECT_FLOAT_EQ(taken, row.health - row.healthAfter);
        // Below the threshold nothing is taken; the health is already low, so the dust still rises.
        ASSERT_EQ(s_spawned.size(), row.dust ? 1u : 0u) << row.source << " at " << row.health;
        if (!row.dust) continue;
        EXPECT_EQ(s_spawned[0].name, "effects/wall-concrete-damage.xml");
        EXPECT_FLOAT_EQ(s_spawned[0].position[0], 320.0f);
        EXPECT_FLOAT_EQ(s_spawned[0].position[1], 310.0f);
        // The rotation is a quaternion with w first, and a turn about z by angle a is (cos(a/2),
        // 0, 0, sin(a/2)). For 0.7 that is about 0.939 and 0.343, and twice their arctangent gives
        // 0.7 back.
        EXPECT_NEAR(2.0f * atan2f(s_spawned[0].rotation[3], s_spawned[0].rotation[0]), 0.7f, 1e-5f);
        EXPECT_EQ(s_spawned[0].owner, wall);
    }
}

TEST_F(Walls, DamageDecalsComeInFileOrderAndAtMostSixteenStay) {
    ActorAIWall* ai = Wall();
    ai->PreloadAssets();
    ASSERT_EQ(ai->GetDecals().Count(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ai->GetDecals()[n - 1], FakeBitmap(("wall-decals/wall-damage" + std::to_string(n) + ".png").c_str()));
    WriteType("actors/t-shotwall.xml",
              "ai=\"Wall\" renderer=\"Default\" additional_flags=\"PROJECTILE\" hit_points=\"100\"");
    Actor* wall = Spawn("actors/t-shotwall.xml", 300, 300);
    // 30 of 100 is under the forty percent limit, so the wall takes decals.
    wall->hitPoints = 30.0f;
    ActorCollision contact{};
    // The wall's type carries the PROJECTILE flag, so one actor can stand in for both the wall and
    // the projectile that hits it.
    contact.mover = wall;
    const float points[][3] = {{300, 330, -50}, {300, 300, -100}, {300, 300, 0}};
    // Paired with the points by index. Two of the normals run along z, where a decal's side axes
    // cannot be derived from the vertical; the finite-corner check below guards that case.
    const float normals[][3] = {{0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    // Seventeen hits, one more than may stay, so the limit of sixteen is actually reached and
    // exceeded.
    for (int i = 0; i < 17; ++i) {
        memcpy(contact.contact_point, points[i % 3], sizeof contact.contact_point);
        memcpy(contact.normal, normals[i % 3], sizeof contact.normal);
        ai->OnCollision(wall, &contact);
    }
    ASSERT_EQ(wall->attachedDecals.Count(), 16);
    for (int i = 0; i < wall->attachedDecals.Count(); ++i) {
        for (const StageGroundDecal::Corner& corner : wall->attachedDecals[i]->quad) {
            EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y) && std::isfinite(corner.z)) << i;
        }
    }
    // A normal with no direction, an indestructible wall and a healthy one take none.
    wall->ReleaseAttachedDecals();
    memset(contact.normal, 0, sizeof contact.normal);
    ai->OnCollision(wall, &contact);
    EXPECT_EQ(wall->attachedDecals.Count(), 0);
    // A usable normal again, so that the indestructible flag is the one thing left that can refuse
    // the decal. The next case likewise drops the flag before raising the health.
    contact.normal[1] = 1.0f;
    wall->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    ai->OnCollision(wall, &contact);
    EXPECT_EQ(wall->attachedDecals.Count(), 0);
    wall->flags &= ~(uint32_t)ACTOR_FLAG_INDESTRUCTIBLE;
    // Exactly 40 of 100 already counts as healthy for decals.
    wall->hitPoints = 40.0f;
    ai->OnCollision(wall, &contact);
    EXPECT_EQ(wall->attachedDecals.Count(), 0);
    ai->ReleaseAssets();
    EXPECT_EQ(ai->GetDecals().Count(), 0);
}

TEST_F(Walls, TheSpinnerTurnsOnceEveryThreeSecondsAndPushesAway) {
    struct Row {
        uint32_t ms;
        float angle;
    } rows[] = {{0, 0.0f}, {750, 0.5f * kHalfTurn}, {1500, kHalfTurn}, {3000, 0.0f}, {4500, kHalfTurn}};
    for (const Row& row : rows) {
        float a = ActorAIRotatingObstacle::AngleAt(row.ms);
        // Compares the wrapped difference, so it does not matter which form of an angle AngleAt
        // returns. At 4500 ms the spinner has made one and a half turns, which equals the half
        // turn of 1500 ms.
        EXPECT_NEAR(fabsf(AINormalizeAngle(a - row.angle)), 0.0f, 1e-5f) << row.ms;
    }
    WriteType("actors/t-spin.xml", "ai=\"RotatingObstacle\" renderer=\"Default\" hit_points=\"100\"");
    Actor* spinner = Spawn("actors/t-spin.xml", 300, 300);
    Actor* mover = Spawn("actors/t-soldier.xml", 360, 300);
    mover->velocity[0] = -50.0f;
    ActorCollision contact{};
    contact.mover = mover;
    contact.other = spinner;
    contact.normal[0] = 1.0f;
    spinner->parameters.ai->OnCollision(spinner, &contact);
    // The push is added to the velocity, against the contact normal, and does not replace it: -50
    // - 1000 * 1 = -1050.
    EXPECT_FLOAT_EQ(mover->velocity[0], -1050.0f);
}

TEST_F(Walls, ObstaclesRefreshTheirSurroundingsOnlyOnceTheGameRuns) {
    Pathfinding::Pathfinder pathfinder;
    stage->pathfinder = &pathfinder;
    Actor* crate = Spawn("actors/test/crate-loot.xml", 330, 330);
    ASSERT_NE(crate, nullptr);
    // Called first with the game not started, as when a stage is being cleared, and must then ask
    // for no path update. The second call, with the flag set, makes the one request.
    crate->parameters.ai->DestroyState(crate);
    EXPECT_EQ(pathfinder.update_requests, 0);
    stage->started = true;
    crate->parameters.ai->DestroyState(crate);
    EXPECT_EQ(pathfinder.update_requests, 1);
    EXPECT_FLOAT_EQ(pathfinder.last_update_point[0], 330.0f);
    // The refreshed circle reaches 60 units past the crate's own radius, and the request is
    // carried out at once, not deferred.
    EXPECT_FLOAT_EQ(pathfinder.last_update_radius, crate->cylinderRadius + 60.0f);
    EXPECT_FALSE(pathfinder.last_update_deferred);
    crate->parameters.ai->OnDeath(crate);
    ASSERT_EQ(s_lootDrops.size(), 1u);
    EXPECT_EQ(s_lootDrops[0], crate);
    stage->started = false;
    // The pathfinder is a local of this test, and TearDown does not clear this pointer, so it must
    // be unset before the function returns.
    stage->pathfinder = nullptr;
}

TEST_F(Walls, TheFollowerWalksAtHalfSpeedToItsOwner) {
    WriteType("actors/t-follow.xml",
              "ai=\"Simple\" renderer=\"Default\" hit_points=\"100\" friend_group=\"PLAYER_FRIENDS\"",
              "type=\"CYLINDER\" cylinder_radius=\"15\" cylinder_min_z=\"-60\" cylinder_max_z=\"0\"");
    Actor* owner = Spawn("actors/t-player.xml", 400, 300);
    Actor* follower = Spawn("actors/t-follow.xml", 300, 300);
    follower->ownerHandle.Set(owner);
    ActorControls controls;
    follower->parameters.ai->Update(follower, &controls, 1.0f / 32.0f);
    // The owner stands 100 units away along +x, so the whole move goes into the first axis, at
    // half of full strength.
    EXPECT_NEAR(controls.move[0], 0.5f, 1e-4f);
    EXPECT_NEAR(controls.move[1], 0.0f, 1e-4f);
    EXPECT_EQ(controls.move[2], 0.0f);
    // Without an owner only separation and avoidance remain (nothing near: no move).
    follower->ownerHandle.Clear();
    // The same controls are passed again, still holding 0.5 from the first call, so the zeros
    // below also show that Update overwrites an old move.
    follower->parameters.ai->Update(follower, &controls, 1.0f / 32.0f);
    EXPECT_EQ(controls.move[0], 0.0f);
    EXPECT_EQ(controls.move[1], 0.0f);
    // Owned by itself: no leader either.
    follower->ownerHandle.Set(follower);
    follower->parameters.ai->Update(follower, &controls, 1.0f / 32.0f);
    EXPECT_EQ(controls.move[0], 0.0f);
}

TEST_F(Walls, TheTableMakesTheListenersTwoAndTheCoreRegistersFour) {
    // These two are created on request and belong to the caller, hence the delete. The four below
    // are looked up in the registry and must not be deleted here.
    for (const char* name : {"Nonsolid", "CVObstacle"}) {
        ActorAI* ai = CreateBehaviourAI(name);
        ASSERT_NE(ai, nullptr) << name;
        EXPECT_STREQ(ai->name.Get(), name);
        delete ai;
    }
    EXPECT_NE(dynamic_cast<ActorAIObstacle*>(ActorAI::FindByName("Obstacle")), nullptr);
    EXPECT_NE(dynamic_cast<ActorAIRotatingObstacle*>(ActorAI::FindByName("RotatingObstacle")), nullptr);
    EXPECT_NE(dynamic_cast<ActorAIWall*>(ActorAI::FindByName("Wall")), nullptr);
    EXPECT_NE(dynamic_cast<ActorAISimple*>(ActorAI::FindByName("Simple")), nullptr);
}

}  // namespace
