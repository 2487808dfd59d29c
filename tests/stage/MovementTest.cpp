#include <cmath>
#include <string>

#include "StageStepTestSupport.h"
#include "actors/ActorCollision.h"
#include "stage/GroundTile.h"

namespace {

// Cancels every collision response while set.
bool g_cancel = false;
int g_collisions = 0;
// Deletes the other actor of a collision while set.
bool g_delete_other = false;

class BlockingAI : public ActorAI {
public:
    BlockingAI() : ActorAI("Blocking") {}
    void OnCollision(Actor* actor, ActorCollision* c) override {
        if (actor == c->mover) ++g_collisions;
        if (g_delete_other && actor == c->mover && c->other->serial_number) {
            Actor* other = c->other;
            other->stage->DeleteStageObject(other);
        }
        if (g_cancel) c->resolve = false;
    }
    float TakeDamage(Actor* actor, Actor*, int, float amount) override {
        actor->hitPoints -= amount;
        return amount;
    }
    bool OnHitActor(Actor*, Actor*) override { return false; }
};

class MovementTest : public StageWorld {
protected:
    void SetUp() override {
        StageWorld::SetUp();
        ActorAI::Register(new BlockingAI());
        g_cancel = false;
        g_delete_other = false;
        Write("actors/wall.xml", ActorFile("renderer=\"Default\" ai=\"Blocking\" friend_group=\"ENVIRONMENT\" "
                                           "additional_flags=\"STATIC,SOLID,WALL\" hit_points=\"100\"",
                                           "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\""));
        Write("actors/door.xml", ActorFile("renderer=\"Default\" ai=\"Blocking\" friend_group=\"ENVIRONMENT\" "
                                           "additional_flags=\"STATIC,SOLID,DOOR\" hit_points=\"100\"",
                                           "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,10,100\""));
        Write("actors/walker.xml",
              ActorFile("renderer=\"Default\" ai=\"Blocking\" friend_group=\"ENEMIES\" "
                        "additional_flags=\"SOLID,FRIEND_OR_FOE,COLLIDE_AGAINST_STATIC_EDGES\" hit_points=\"100\" "
                        "mass=\"1\" restitution_coefficient=\"0.5\"",
                        "generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" "
                        "cylinder_max_z=\"0\""));
        Write("actors/player.xml",
              ActorFile("renderer=\"Default\" ai=\"Blocking\" friend_group=\"PLAYER\" "
                        "additional_flags=\"SOLID,FRIEND_OR_FOE\" hit_points=\"100\" mass=\"1\"",
                        "generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" "
                        "cylinder_max_z=\"0\""));
        Write("actors/bullet.xml",
              ActorFile("renderer=\"Default\" ai=\"Blocking\" friend_group=\"ENVIRONMENT\" "
                        "additional_flags=\"PROJECTILE,SOLID\" hit_points=\"1\" damage=\"10\" mass=\"0\"",
                        "generation_method=\"MANUAL\" type=\"SPHERE\" sphere_radius=\"4\""));
    }
    Actor* Spawn(const char* file, float x, float y, float z = 0.0f) {
        float at[3] = {x, y, z};
        Actor* a = stage->CreateActor(ActorType::Get(file, 1), at, 1, 0.0f);
        EXPECT_NE(a, nullptr) << file;
        return a;
    }
    // Moves like a step does: out of the spatial database, moved, transform refreshed, back in.
    void Move(Actor* a, float dx, float dy, float dz) {
        if (a->IsInSpatialDatabase()) stage->spatial_database->Remove(a);
        float d[3] = {dx, dy, dz};
        stage->MoveActor(a, d);
        if (a->serial_number == 0) return;
        a->OnTransformChanged();
        stage->spatial_database->Insert(a);
    }
    void GiveTiles() {
        static GroundTileType tile;
        for (int i = 0; i < stage->width * stage->height; ++i) stage->cells[i].tile.tile = &tile;
    }
    const float* At(Actor* a) { return a->transform.node.position; }
};

TEST_F(MovementTest, QueriesFindNothingWithoutCandidates) {
    float from[3] = {100, 100, -20}, to[3] = {500, 100, -20};
    Stage::RayCastResult r = stage->RayCast(from, to, 0);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.actor, nullptr);
    EXPECT_EQ(stage->RayCastHitPoint(from, to, nullptr, 0), nullptr);
}

TEST_F(MovementTest, RayCastHitsTheNearestWall) {
    Actor* wall = Spawn("actors/wall.xml", 300, 100);
    Spawn("actors/wall.xml", 420, 100);
    float from[3] = {100, 100, -20}, to[3] = {600, 100, -20};
    Stage::RayCastResult r = stage->RayCast(from, to, ACTOR_FLAG_SOLID);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.actor, wall);
    EXPECT_NEAR(r.point[0], 270.0f, 0.5f);
    EXPECT_NEAR(r.normal[0], -1.0f, 1e-4f);
    // A required flag the wall lacks: no hit.
    EXPECT_FALSE(stage->RayCast(from, to, ACTOR_FLAG_DOOR).hit);
}

TEST_F(MovementTest, NonSolidActorsNeverBlock) {
    Actor* wall = Spawn("actors/wall.xml", 300, 100);
    wall->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    float from[3] = {100, 100, -20}, to[3] = {600, 100, -20};
    EXPECT_FALSE(stage->RayCast(from, to, ACTOR_FLAG_SOLID).hit);
    EXPECT_TRUE(stage->IsLineOfSightClear(from, to, 0, ACTOR_FLAG_SEETHROUGH));
    float a[2] = {100, 100}, b[2] = {600, 100};
    EXPECT_TRUE(stage->IsLineWalkable(a, b, nullptr, nullptr, 0, 20.0f, -12.0f));
}

TEST_F(MovementTest, NearestActorAtExactlyTheRadiusIsFound) {
    Actor* a = Spawn("actors/player.xml", 300, 100);
    a->cylinderRadius = 0.0f;
    EXPECT_EQ(stage->FindNearestActor(nullptr, 200, 100, 100.0f), a);
    EXPECT_EQ(stage->FindNearestActor(nullptr, 200, 100, 99.0f), nullptr);
}

TEST_F(MovementTest, FriendGroupQueriesAndNearestEnemy) {
    Actor* walker = Spawn("actors/walker.xml", 100, 100);
    Actor* friendOne = Spawn("actors/walker.xml", 150, 100);
    Actor* enemy = Spawn("actors/player.xml", 220, 100);
    Actor* found[Stage::kQueryCapacity];
    const FriendGroupRef* group = &walker->parameters.friend_group;
    int friends = stage->QueryActorsInRadiusInFriendGroup(found, group, 100, 100, 200);
    EXPECT_EQ(friends, 2);
    int enemies = stage->QueryActorsInRadiusNotInFriendGroup(found, group, 100, 100, 200);
    ASSERT_EQ(enemies, 1);
    EXPECT_EQ(found[0], enemy);
    EXPECT_EQ(stage->FindNearestEnemy(walker, false, 300.0f), enemy);
    EXPECT_EQ(stage->FindNearestEnemy(walker, false, 50.0f), nullptr);
    EXPECT_NE(friendOne, nullptr);
    EXPECT_EQ(stage->GetActorById(nullptr), nullptr);
}

// The stage answers the base AI's sight and nearest-enemy questions as soon as it exists: a wall
// hides an enemy the walker sees and takes as its target in the open.
TEST_F(MovementTest, TheBaseAISeesAndFindsEnemiesThroughTheStage) {
    Actor* walker = Spawn("actors/walker.xml", 100, 300);
    Actor* enemy = Spawn("actors/player.xml", 220, 300);
    ActorAI* ai = walker->parameters.ai;
    EXPECT_TRUE(ai->CanSeeTarget(walker, enemy));
    EXPECT_EQ(ActorAI::AcquireTarget(walker), enemy);
    walker->targetHandle.Clear();
    Spawn("actors/wall-concrete.xml", 160, 300);
    EXPECT_FALSE(ai->CanSeeTarget(walker, enemy));
    EXPECT_EQ(ActorAI::AcquireTarget(walker), nullptr);
}

TEST_F(MovementTest, DoorsOnAWalkAreListedOnce) {
    Actor* door = Spawn("actors/door.xml", 300, 100);
    float from[2] = {100, 100}, to[2] = {500, 100};
    EXPECT_FALSE(stage->IsLineWalkable(from, to, nullptr, nullptr, 0, 20.0f, -12.0f));
    Actor* doors[4] = {};
    int count = -1;
    EXPECT_TRUE(stage->IsLineWalkable(from, to, doors, &count, 4, 20.0f, -12.0f));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(doors[0], door);
    // A full list keeps its capacity.
    EXPECT_TRUE(stage->IsLineWalkable(from, to, doors, &count, 0, 20.0f, -12.0f));
    EXPECT_EQ(count, 0);
    // A wall blocks whatever list is given; a line beside it is walkable.
    Spawn("actors/wall.xml", 300, 300);
    float wa[2] = {100, 300}, wb[2] = {500, 300};
    EXPECT_FALSE(stage->IsLineWalkable(wa, wb, doors, &count, 4, 20.0f, -12.0f));
    float ca[2] = {100, 500}, cb[2] = {500, 500};
    EXPECT_TRUE(stage->IsLineWalkable(ca, cb, nullptr, nullptr, 0, 20.0f, -12.0f));
    // A walker of radius 0 samples as 0.01.
    EXPECT_FALSE(stage->IsLineWalkable(wa, wb, nullptr, nullptr, 0, 0.0f, -12.0f));
}

// The sweep keeps the walker's whole radius clear of walls: beside one wall and through a gap
// between two (faces at y 360 and 420, 60 units apart).
TEST_F(MovementTest, WalkersKeepTheirWholeRadiusClearOfWalls) {
    Spawn("actors/wall.xml", 300, 330);
    Spawn("actors/wall.xml", 300, 450);
    struct Case {
        float y, radius;
        bool walkable;
    };
    const Case cases[] = {
        {285, 20, false},  // 15 units from the lower wall's face
        {275, 20, true},   // 25 units from it
        {390, 31, false},  // a 62-unit walker in the 60-unit gap
        {390, 29, true},   // a 58-unit one
    };
    for (const Case& c : cases) {
        float from[2] = {100, c.y}, to[2] = {500, c.y};
        EXPECT_EQ(stage->IsLineWalkable(from, to, nullptr, nullptr, 0, c.radius, -12.0f), c.walkable)
            << "y " << c.y << " radius " << c.radius;
    }
}

TEST_F(MovementTest, CollisionsOffLeaveTheActorPut) {
    EngineSettings::SetBool("enabled_collisions", false);
    Actor* a = Spawn("actors/walker.xml", 100, 100);
    Move(a, 10, 0, 0);
    EXPECT_FLOAT_EQ(At(a)[0], 100.0f);
}

TEST_F(MovementTest, NonSolidActorsMoveThroughWalls) {
    Spawn("actors/wall.xml", 150, 100);
    Actor* a = Spawn("actors/walker.xml", 100, 100);
    a->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    Move(a, 100, 0, 0);
    EXPECT_FLOAT_EQ(At(a)[0], 200.0f);
}

TEST_F(MovementTest, WallsStopSolidWalkers) {
    Spawn("actors/wall.xml", 150, 100);
    Actor* a = Spawn("actors/walker.xml", 90, 100);
    Move(a, 30, 0, 0);
    EXPECT_LE(At(a)[0], 100.0f + 0.05f);
}

// A walker heading along a wall piece's face, drawn a little into it, is held its radius outside the
// piece's box, however the piece is turned and whether its model fills the box or not (the shipped
// wall end's post covers a third of its cell: a rescued hostage once slid past the post into the
// box and its corner pushed it deeper).
TEST_F(MovementTest, WalkersAlongAWallPieceStayOutsideItsBox) {
    struct Case {
        const char* type;
        float angle;
    };
    const Case cases[] = {
        {"actors/wall-concrete-end.xml", 0.0f},
        {"actors/wall-concrete-end.xml", 3.1415927f},
        {"actors/wall-concrete.xml", 0.0f},
        {"actors/wall.xml", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at angle " + std::to_string(c.angle));
        float at[3] = {480.0f, 480.0f, 0.0f};
        Actor* piece = stage->CreateActor(ActorType::Get(c.type, 1), at, 1, c.angle);
        ASSERT_NE(piece, nullptr);
        // The box spans 450..510 on both axes; the walker comes from the east, 31 units below its
        // face, drawn west and 1.5 units north each frame (a route that runs along the face).
        Actor* a = Spawn("actors/walker.xml", 560.0f, 419.0f);
        ASSERT_NE(a, nullptr);
        float deepest = 0.0f;
        for (int frame = 0; frame < 60; ++frame) {
            Move(a, -3.0f, 1.5f, 0.0f);
            const float x = At(a)[0], y = At(a)[1];
            // How far the walker's circle reaches into the box (the nearest point of the box).
            const float nx = std::fmax(450.0f, std::fmin(510.0f, x)), ny = std::fmax(450.0f, std::fmin(510.0f, y));
            const float clearance = std::sqrt((x - nx) * (x - nx) + (y - ny) * (y - ny));
            const bool inside = x > 450.0f && x < 510.0f && y > 450.0f && y < 510.0f;
            deepest = std::fmax(deepest, inside ? 20.0f + 30.0f : 20.0f - clearance);
        }
        EXPECT_LE(deepest, 0.1f) << "last at " << At(a)[0] << ", " << At(a)[1];
        EXPECT_LT(At(a)[0], 440.0f) << "the walker slides along the face and past the box";
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(piece);
    }
}

TEST_F(MovementTest, FloorsBounceAndPitsStop) {
    GiveTiles();
    Actor* a = Spawn("actors/walker.xml", 100, 100, -5.0f);
    a->velocity[2] = 100.0f;
    Move(a, 0, 0, 10.0f);
    EXPECT_FLOAT_EQ(At(a)[2], 0.0f);
    EXPECT_FLOAT_EQ(a->velocity[2], -50.0f);
    stage->cells[0].tile.tile = nullptr;
    Actor* b = Spawn("actors/walker.xml", 10, 10, 49990.0f);
    Move(b, 0, 0, 20.0f);
    EXPECT_FLOAT_EQ(At(b)[2], 50000.0f);
    Actor* bullet = Spawn("actors/bullet.xml", 300, 300, -2.0f);
    Move(bullet, 0, 0, 5.0f);
    EXPECT_EQ(bullet->lifeState, 2);
}

// The stage (16 cells of 60) ends at its edge for walkers even where no wall stands: a step over
// any side leaves the walker its radius inside, and its outward speed is gone. A walker of the
// stage's own size stays in the middle.
TEST_F(MovementTest, WalkersNeverStepOffTheStage) {
    GiveTiles();
    struct Case {
        float x, y, dx, dy, wantX, wantY;
    };
    const Case cases[] = {
        {30, 400, -40, 0, 20, 400},   {940, 400, 40, 0, 940, 400}, {400, 25, 0, -90, 400, 20},
        {400, 930, 0, 300, 400, 940}, {30, 935, -50, 50, 20, 940}, {500, 500, 20, 0, 520, 500},
    };
    for (const Case& c : cases) {
        Actor* a = Spawn("actors/walker.xml", c.x, c.y);
        a->velocity[0] = c.dx * 10.0f;
        a->velocity[1] = c.dy * 10.0f;
        Move(a, c.dx, c.dy, 0);
        EXPECT_NEAR(At(a)[0], c.wantX, 0.01f)
            << "from (" << c.x << ", " << c.y << ") by (" << c.dx << ", " << c.dy << ")";
        EXPECT_NEAR(At(a)[1], c.wantY, 0.01f)
            << "from (" << c.x << ", " << c.y << ") by (" << c.dx << ", " << c.dy << ")";
        if (c.wantX != c.x + c.dx) {
            EXPECT_EQ(a->velocity[0], 0.0f) << "the outward speed stays";
        }
        if (c.wantY != c.y + c.dy) {
            EXPECT_EQ(a->velocity[1], 0.0f) << "the outward speed stays";
        }
        stage->DeleteStageObject(a);
    }
    // Projectiles fly on past the edge (they end by their own rules).
    Actor* bullet = Spawn("actors/bullet.xml", 940, 400, -40.0f);
    Move(bullet, 40, 0, 0);
    EXPECT_FLOAT_EQ(At(bullet)[0], 980.0f);
}

TEST_F(MovementTest, OverlapsPushByMass) {
    Actor* a = Spawn("actors/walker.xml", 100, 100);
    Actor* b = Spawn("actors/player.xml", 130, 100);
    EXPECT_TRUE(ResolveActorOverlap(a, b));
    EXPECT_FLOAT_EQ(a->velocity[0], -25.0f);
    EXPECT_FLOAT_EQ(b->velocity[0], 25.0f);
    // Two massless actors split evenly.
    a->velocity[0] = b->velocity[0] = 0.0f;
    a->parameters.mass = b->parameters.mass = 0.0f;
    EXPECT_TRUE(ResolveActorOverlap(a, b));
    EXPECT_FLOAT_EQ(a->velocity[0], -25.0f);
    EXPECT_FLOAT_EQ(b->velocity[0], 25.0f);
    // A static one: the other gets 25, the static one nothing.
    Actor* wall = Spawn("actors/wall.xml", 400, 400);
    wall->cylinderRadius = 20.0f;
    Actor* c = Spawn("actors/walker.xml", 430, 400);
    EXPECT_TRUE(ResolveActorOverlap(wall, c));
    EXPECT_FLOAT_EQ(c->velocity[0], 25.0f);
    EXPECT_FLOAT_EQ(wall->velocity[0], 0.0f);
    // A cancelled response pushes nothing.
    g_cancel = true;
    a->velocity[0] = b->velocity[0] = 0.0f;
    EXPECT_FALSE(ResolveActorOverlap(a, b));
    EXPECT_FLOAT_EQ(a->velocity[0], 0.0f);
}

TEST_F(MovementTest, FriendsAreNotPushed) {
    Actor* a = Spawn("actors/walker.xml", 100, 100);
    Actor* b = Spawn("actors/walker.xml", 125, 100);
    Move(a, 5, 0, 0);
    EXPECT_FLOAT_EQ(a->velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(b->velocity[0], 0.0f);
    Actor* c = Spawn("actors/player.xml", 140, 100);
    Move(a, 1, 0, 0);
    EXPECT_LT(a->velocity[0], 0.0f);
    EXPECT_GT(c->velocity[0], 0.0f);
}

TEST_F(MovementTest, ProjectilesHitOthersButNeverTheirOwner) {
    Actor* owner = Spawn("actors/player.xml", 200, 100);
    Actor* target = Spawn("actors/walker.xml", 400, 100);
    Actor* bullet = Spawn("actors/bullet.xml", 150, 100, -20.0f);
    bullet->ownerHandle.Set(owner);
    bullet->velocity[0] = 1000.0f;
    Move(bullet, 100, 0, 0);
    EXPECT_FLOAT_EQ(owner->hitPoints, 100.0f);
    EXPECT_EQ(bullet->lifeState, 1);
    Move(bullet, 200, 0, 0);
    EXPECT_FLOAT_EQ(target->hitPoints, 90.0f);
    EXPECT_EQ(bullet->lifeState, 2);
}

// Static obstacles stop a bullet at the face of their model wherever they stand and however they
// are turned; the obstacle takes the bullet's damage unless it is indestructible.
TEST_F(MovementTest, BulletsStopAtTheFaceOfStaticObstacles) {
    Write("actors/glass.xml",
          ActorFile("name=\"Glass wall\" renderer=\"Model\" model=\"box\" ai=\"Wall\" friend_group=\"ENVIRONMENT\" "
                    "additional_flags=\"STATIC,SOLID,WALL,SEETHROUGH,INDESTRUCTIBLE\" hit_points=\"1000\"",
                    "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\""));
    struct Case {
        const char* type;
        float x, y, angle;
        bool takesDamage;
        float face;  // the model's half width in the bullet's way
    };
    const Case cases[] = {
        {"actors/wall-concrete.xml", 400, 300, 0.0f, true, 30.0f},
        {"actors/crate-wood.xml", 520, 610, 0.0f, true, 20.0f},
        // The door turned across the shot shows its thickness.
        {"actors/door-sliding.xml", 700, 200, 1.5707964f, true, 5.35f},
        {"actors/glass.xml", 330, 820, 0.0f, false, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        float at[3] = {c.x, c.y, 0.0f};
        Actor* obstacle = stage->CreateActor(ActorType::Get(c.type, 1), at, 1, c.angle);
        ASSERT_NE(obstacle, nullptr);
        const float before = obstacle->hitPoints;
        // Fired from 200 units to the left at bullet height, one frame's flight per move.
        Actor* bullet = Spawn("actors/projectile-bullet.xml", c.x - 200.0f, c.y, -20.0f);
        ASSERT_NE(bullet, nullptr);
        const float damage = bullet->parameters.damage;
        ActorHandle handle(bullet);
        bullet->velocity[0] = 1200.0f;
        for (int frame = 0; frame < 20 && handle.Get() && bullet->lifeState != 2; ++frame) Move(bullet, 20, 0, 0);
        ASSERT_NE(handle.Get(), nullptr);
        EXPECT_EQ(bullet->lifeState, 2);
        // The model's face stands its half width before the centre.
        EXPECT_NEAR(At(bullet)[0], c.x - c.face, 0.5f);
        EXPECT_FLOAT_EQ(At(bullet)[1], c.y);
        EXPECT_FLOAT_EQ(obstacle->hitPoints, c.takesDamage ? before - damage : before);
    }
}

TEST_F(MovementTest, ClearedResolveFlagCancelsTheResponse) {
    Actor* target = Spawn("actors/walker.xml", 400, 100);
    Actor* bullet = Spawn("actors/bullet.xml", 300, 100, -20.0f);
    g_cancel = true;
    Move(bullet, 150, 0, 0);
    EXPECT_FLOAT_EQ(target->hitPoints, 100.0f);
    EXPECT_EQ(bullet->lifeState, 1);
    EXPECT_FLOAT_EQ(At(bullet)[0], 450.0f);
}

TEST_F(MovementTest, ActorsDeletedByHooksAreSkipped) {
    Actor* target = Spawn("actors/walker.xml", 400, 100);
    Actor* bullet = Spawn("actors/bullet.xml", 300, 100, -20.0f);
    g_delete_other = true;
    Move(bullet, 150, 0, 0);
    EXPECT_EQ(target->serial_number, 0);
    EXPECT_EQ(bullet->lifeState, 1);
    // Its slot may be reused at once by a new actor, which the move does not touch.
    Actor* fresh = Spawn("actors/walker.xml", 500, 100);
    EXPECT_FLOAT_EQ(fresh->hitPoints, 100.0f);
}

TEST_F(MovementTest, TheSixthStaticContactReturnsToTheStart) {
    // A narrow corridor of walls in a zig-zag: a long move keeps hitting edges.
    for (int i = 0; i < 8; ++i) {
        Spawn("actors/wall.xml", 100.0f + 60.0f * i, 60.0f);
        Spawn("actors/wall.xml", 100.0f + 60.0f * i, 138.0f);
    }
    Actor* a = Spawn("actors/walker.xml", 100, 99);
    g_collisions = 0;
    Move(a, 400, 30, 0);
    // Five contacts are handled; the sixth puts the walker back where it started.
    EXPECT_EQ(g_collisions, 5);
    EXPECT_NEAR(At(a)[0], 100.0f, 0.5f);
}

}  // namespace

namespace {

TEST_F(MovementTest, ScreenPointsAndTheGroundRoundTrip) {
    float eye[3] = {500, 400, -1000}, target[3] = {520, 420, 0}, up[3] = {0, -1, 0};
    stage->view_camera.SetPerspective(100, 175000, 0.5235988f, 16.0f / 9.0f);
    stage->view_camera.LookAt(eye, target, up);
    float ground[2] = {600, 450}, screen[3], back[2];
    stage->WorldToScreenGround(ground, screen);
    ASSERT_TRUE(stage->ScreenToGround(screen[0], screen[1], back));
    EXPECT_NEAR(back[0], 600.0f, 0.5f);
    EXPECT_NEAR(back[1], 450.0f, 0.5f);
    float high[3];
    ASSERT_TRUE(stage->ScreenPointToWorldAtHeight(screen[0], screen[1], -100.0f, high));
    EXPECT_FLOAT_EQ(high[2], -100.0f);
    // A camera looking up never meets the ground.
    float skyTarget[3] = {500, 400, -2000};
    stage->view_camera.LookAt(eye, skyTarget, up);
    EXPECT_FALSE(stage->ScreenToGround(screen[0], screen[1], back));
    EXPECT_EQ(back[0], 0.0f);
}

}  // namespace
