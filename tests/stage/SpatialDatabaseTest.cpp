// The spatial database: its build, grid and tree placement, and queries against a brute-force scan.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <set>
#include <vector>

#include "StageTestSupport.h"
#include "stage/SpatialDatabase.h"

// Counts the allocations of a stretch of code (a database built again).
namespace {
// Both counters have constant initialisers, so they are ready before any dynamic initialiser of
// the program can call the operator new below. They are atomic because that operator serves every
// thread.
std::atomic<bool> g_counting(false);
std::atomic<int> g_allocations(0);
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the allocator of the whole test program, so allocations made inside the database are
// counted too. It takes memory from malloc, as calling new here would recurse. A size of 0 becomes
// 1 because malloc(0) may return null, which would be mistaken for running out of memory.
void* operator new(size_t size) {
    if (g_counting) ++g_allocations;
    void* p = malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
// Forwards to the single-object form, so an array is counted once and also comes from malloc.
void* operator new[](size_t size) { return operator new(size); }
// The four deletes must be replaced along with the news: the memory came from malloc, so it has to
// go back through free.
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace {

// Makes the box a cube around the centre, while the queries' expected results use the same extent
// as a sphere's radius. It only writes the object, so Insert or Update must follow for the
// database to notice. The arguments are copies, so a caller may pass values read from the object's
// own bounds.
void SetBounds(StageObject* object, float x, float y, float z, float extent) {
    StageObjectBounds& b = object->bounds;
    b.centre[0] = x;
    b.centre[1] = y;
    b.centre[2] = z;
    b.extent = extent;
    for (int i = 0; i < 3; ++i) {
        b.min[i] = b.centre[i] - extent;
        b.max[i] = b.centre[i] + extent;
    }
    object->transform.node.world_position[0] = x;
    object->transform.node.world_position[1] = y;
    object->transform.node.world_position[2] = z;
}

class SpatialFixture : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        ASSERT_TRUE(stage->Init(16, 16, 60));
        // Read only after Init, which can put another database in the stage; a test that calls
        // Init again must fetch it again.
        db = stage->spatial_database;
    }
    StageObject* Make(int kind, uint32_t flags = 0) {
        float p[3] = {0, 0, 0};
        StageObject* object = stage->CreateStageObject(kind, p);
        // The cast holds only for an actor, so flags given for another kind are ignored. They must
        // be set before Insert, since they decide between grid and tree.
        if (kind == STAGE_OBJECT_ACTOR) static_cast<Actor*>(object)->flags = flags;
        return object;
    }
    // Returns the hits as a set, so neither their order nor a repeated object shows.
    // QueriesAnswerInTheOrderOfTheWalk compares lists where that matters.
    std::set<StageObject*> Sphere(float x, float y, float z, float r, int mask, int capacity = 4096) {
        std::vector<StageObject*> results(capacity + 1);
        // The count starts at -1 so that the query has to set it itself, even when it finds
        // nothing.
        SpatialQuery query = {mask, nullptr, results.data(), -1, capacity};
        db->QuerySphere(&query, x, y, z, r);
        return std::set<StageObject*>(results.begin(), results.begin() + query.count);
    }
    SpatialDatabaseImplementation* db = nullptr;
};

TEST_F(SpatialFixture, BuildMakesNineTreesAndTheGrid) {
    for (int tree = 0; tree < 9; ++tree) EXPECT_EQ(db->CountTreeNodes(tree), 181) << tree;
    // 11 columns by 11 rows make 121 ordinary cells, and the oversize cell is one more. The stage
    // is 16 * 60 = 960 units wide and a cell 90, so 960 / 90 = 10.7 rounds up to 11.
    EXPECT_EQ(db->GetNumberOfCells(), 122);
    EXPECT_EQ(db->GetColumns(), 11);
    EXPECT_EQ(db->GetRows(), 11);
    EXPECT_TRUE(db->IsReady());
}

TEST_F(SpatialFixture, AStageInitialisedAgainStartsWithAnEmptyDatabase) {
    const struct {
        int width, height, columns;
        // Tells whether Init should keep the database object. It depends on the size just before:
        // the third case has the first one's size but follows a stage of 20 x 16, so it is not a
        // reuse. For 20 columns of 60 units, 1200 / 90 = 13.3 gives 14 grid columns.
        bool reused;
    } cases[] = {{16, 16, 11, true}, {20, 16, 14, false}, {16, 16, 11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Nine static objects at one point split a leaf (nodes past the block), actors fill cells.
        for (int i = 0; i < 9; ++i) {
            StageObject* object = Make(STAGE_OBJECT_ACTOR, ACTOR_FLAG_STATIC);
            SetBounds(object, 100, 100, 0, 5);
            db->Insert(object);
        }
        for (int i = 0; i < 6; ++i) {
            StageObject* actor = Make(STAGE_OBJECT_ACTOR);
            // The centres 50, 140, up to 500 fall in six neighbouring columns of the grid, so
            // several cells have something to clear.
            SetBounds(actor, 50.0f + 90.0f * i, 200, 0, 10);
            db->Insert(actor);
        }
        // Makes sure there is something to lose; otherwise the emptiness checked after Init would
        // prove nothing.
        ASSERT_GT(db->CountEntries(), 0);
        ASSERT_TRUE(stage->Init(c.width, c.height, 60));
        // Only reuse is checked by address. The other cases do not demand a different pointer,
        // because a new database may be allocated where the old one was.
        if (c.reused) {
            EXPECT_EQ(stage->spatial_database, db);
        }
        db = stage->spatial_database;
        EXPECT_EQ(db->CountEntries(), 0);
        for (int tree = 0; tree < 9; ++tree) EXPECT_EQ(db->CountTreeNodes(tree), 181) << tree;
        EXPECT_EQ(db->GetColumns(), c.columns);
        EXPECT_TRUE(db->CheckEntries());
        EXPECT_TRUE(db->CheckSubtreeCounts());
        // The mask -1 has every bit set, so leftovers of any kind would count, and the sphere is
        // centred on the nine old static objects.
        EXPECT_TRUE(Sphere(100, 100, 0, 400, -1).empty());
        // And it works: what is made now is found.
        StageObject* actor = Make(STAGE_OBJECT_ACTOR, ACTOR_FLAG_STATIC);
        SetBounds(actor, 300, 300, 0, 5);
        db->Insert(actor);
        EXPECT_EQ(Sphere(300, 300, 0, 20, -1), std::set<StageObject*>{actor});
    }
}

// Nothing but the scratch arrays of Build: the block of nodes and their arrays are reused (a build
// from scratch makes thousands).
TEST_F(SpatialFixture, BuildingAgainAtTheSameSizeReusesItsNodes) {
    // Splits a leaf first, so that the database to be built again has held more nodes than a fresh
    // one.
    for (int i = 0; i < 9; ++i) {
        StageObject* object = Make(STAGE_OBJECT_ACTOR, ACTOR_FLAG_STATIC);
        SetBounds(object, 100, 100, 0, 5);
        db->Insert(object);
    }
    stage->Free();
    ASSERT_TRUE(stage->Init(16, 16, 60));
    db = stage->spatial_database;
    // Only Build runs while counting is on. Init and the test macros may allocate for themselves,
    // so they stay outside the stretch.
    g_allocations = 0;
    g_counting = true;
    db->Build(stage);
    g_counting = false;
    EXPECT_LE(g_allocations, 8);
    for (int tree = 0; tree < 9; ++tree) EXPECT_EQ(db->CountTreeNodes(tree), 181) << tree;
    EXPECT_EQ(db->GetNumberOfCells(), 122);
    EXPECT_TRUE(db->CheckEntries());
}

TEST_F(SpatialFixture, MovingActorsLiveInTheGridStaticOnesInTheTree) {
    const struct {
        uint32_t flags;
        float extent;
        int where;  // 0 ordinary cell, 1 oversize cell, 2 tree
    } rows[] = {{0, 135.0f, 0},
                {0, 135.1f, 1},
                {ACTOR_FLAG_STATIC | ACTOR_FLAG_DOOR, 20.0f, 0},
                {ACTOR_FLAG_STATIC, 20.0f, 2},
                {ACTOR_FLAG_STATIC, 500.0f, 2}};
    for (const auto& r : rows) {
        StageObject* actor = Make(STAGE_OBJECT_ACTOR, r.flags);
        SetBounds(actor, 200, 300, 0, r.extent);
        db->Insert(actor);
        ASSERT_TRUE(actor->IsInSpatialDatabase());
        SpatialNode* node = actor->spatial_node;
        if (r.where == 0) {
            EXPECT_TRUE(node->grid_cell);
            // Cells are numbered row by row: x = 200 is in column 2 (180 to 270) and y = 300 in
            // row 3 (270 to 360), giving 2 + 3 * 11 = 35.
            EXPECT_EQ(node, db->GetCell(2 + 3 * 11)) << r.extent;
        } else if (r.where == 1) {
            EXPECT_EQ(node, db->GetOversizeCell());
        } else {
            EXPECT_FALSE(node->grid_cell);
        }
    }
    // The oversize cell is scanned whatever the query box.
    std::set<StageObject*> far = Sphere(900, 900, 0, 1, 0x8);
    EXPECT_EQ(far.size(), 0u);
    StageObject* huge = Make(STAGE_OBJECT_ACTOR);
    // The distance from the origin to (900, 900) is about 1273, less than 2000 + 1, so this actor
    // does touch the sphere.
    SetBounds(huge, 0, 0, 0, 2000);
    db->Insert(huge);
    EXPECT_EQ(Sphere(900, 900, 0, 1, 0x8).count(huge), 1u);
    EXPECT_EQ(Sphere(900, 900, 0, 1, 0x1).size(), 0u);
}

// Update finds an actor still in its cell by comparing with the cell's range of centres: at and
// around every cell border (and off the grid, NaN, oversize) it must place it where Insert does.
TEST_F(SpatialFixture, UpdatePlacesMovingActorsWhereInsertDoes) {
    // The walker stays in the database and is only updated, while the other actor is taken out and
    // inserted afresh at the same place. Equal node pointers mean that both routes chose the same
    // cell.
    StageObject* walker = Make(STAGE_OBJECT_ACTOR);
    StageObject* placed = Make(STAGE_OBJECT_ACTOR);
    SetBounds(walker, 45, 45, 0, 20);
    db->Insert(walker);
    // 989.99994 is the last float below 990, the far edge of the eleventh column.
    std::vector<float> xs = {-1e30f, -90.0f, -0.0f, NAN, 1e30f, INFINITY, 960.0f, 989.99994f, 990.0f};
    for (int border = 1; border <= 11; ++border) {
        float x = (float)border * 90.0f;
        // Steps back four floats, so the next loop covers four values below the border, the border
        // itself and four above it.
        for (int step = 0; step < 4; ++step) x = nextafterf(x, -INFINITY);
        for (int step = 0; step < 9; ++step, x = nextafterf(x, INFINITY)) xs.push_back(x);
    }
    // The last 20 follows 135.1 on purpose: the walker then has to leave the oversize cell for an
    // ordinary one again.
    const float kExtents[] = {20.0f, 135.0f, 135.1f, 20.0f};
    int checked = 0;
    for (float extent : kExtents) {
        for (float x : xs) {
            // With y equal to x both borders are met at once, at the cells' corners. 45 lies well
            // inside the first row, and 899.99994 is the last float below the border at 900.
            for (float y : {x, 45.0f, 899.99994f}) {
                SetBounds(walker, x, y, 0, extent);
                db->Update(walker);
                SetBounds(placed, x, y, 0, extent);
                db->Remove(placed);
                db->Insert(placed);
                ASSERT_EQ(walker->spatial_node, placed->spatial_node) << x << ", " << y << " extent " << extent;
                ++checked;
            }
        }
    }
    // 9 special values and 11 * 9 around the borders make 108 positions, so 4 * 108 * 3 = 1296
    // placements must have been compared.
    EXPECT_EQ(checked, 4 * (int)xs.size() * 3);
}

TEST_F(SpatialFixture, CapacityAndMasksLimitQueries) {
    for (int i = 0; i < 5; ++i) {
        StageObject* marker = Make(STAGE_OBJECT_MARKER);
        SetBounds(marker, 100 + i, 100, 0, 16);
        db->Insert(marker);
    }
    // A marker value that is only compared and never dereferenced; it shows that a query of
    // capacity 0 writes no result.
    StageObject* guard = reinterpret_cast<StageObject*>(0x1);
    StageObject* results[2] = {guard, guard};
    // The count starts at 7 to prove that the query sets it to 0 even when there is no room for a
    // result.
    SpatialQuery none = {0xffffff, nullptr, results, 7, 0};
    db->QuerySphere(&none, 100, 100, 0, 50);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(results[0], guard);
    SpatialQuery two = {0xffffff, nullptr, results, 0, 2};
    db->QuerySphere(&two, 100, 100, 0, 50);
    EXPECT_EQ(two.count, 2);
    // Bit n of a mask selects kind n: 0x4 takes the markers, 0x8 the actors, of which there are
    // none here.
    EXPECT_EQ(Sphere(100, 100, 0, 50, 0x4).size(), 5u);
    EXPECT_EQ(Sphere(100, 100, 0, 50, 0x8).size(), 0u);
}

TEST_F(SpatialFixture, RemovalReordersCellsButNotLeaves) {
    StageObject* actors[3];
    for (auto& a : actors) {
        a = Make(STAGE_OBJECT_ACTOR);
        SetBounds(a, 10, 10, 0, 16);
        db->Insert(a);
    }
    SpatialNode* cell = actors[0]->spatial_node;
    db->Remove(actors[0]);
    ASSERT_EQ(cell->objects.Count(), 2);
    // A cell fills the gap with its last object: removing the first of {0, 1, 2} leaves {2, 1}.
    // Queries list objects in this order, so it is visible to callers.
    EXPECT_EQ(cell->objects[0], actors[2]);
    EXPECT_FALSE(actors[0]->IsInSpatialDatabase());

    StageObject* markers[3];
    for (auto& m : markers) {
        m = Make(STAGE_OBJECT_MARKER);
        SetBounds(m, 500, 500, 0, 16);
        db->Insert(m);
    }
    SpatialNode* leaf = markers[0]->spatial_node;
    ASSERT_EQ(leaf, markers[2]->spatial_node);
    db->Remove(markers[0]);
    // A leaf closes the gap instead and keeps the order, so {0, 1, 2} becomes {1, 2}.
    EXPECT_EQ(leaf->objects[0], markers[1]);
    EXPECT_EQ(leaf->objects[1], markers[2]);
}

TEST_F(SpatialFixture, NineObjectsAtOnePointStillSplit) {
    std::vector<StageObject*> markers;
    for (int i = 0; i < 9; ++i) {
        StageObject* m = Make(STAGE_OBJECT_MARKER);
        SetBounds(m, 300, 300, 0, 16);
        db->Insert(m);
        markers.push_back(m);
    }
    std::set<SpatialNode*> leaves;
    for (StageObject* m : markers) {
        ASSERT_TRUE(m->IsInSpatialDatabase());
        // After the split every object must hang on a node without children; none may stay behind
        // on the node that was divided.
        EXPECT_EQ(m->spatial_node->children.Count(), 0);
        leaves.insert(m->spatial_node);
    }
    // Position cannot tell the nine apart, yet they end in exactly two leaves. The query below
    // must therefore gather them from both.
    EXPECT_EQ(leaves.size(), 2u);
    EXPECT_EQ(Sphere(300, 300, 0, 1, 0x4).size(), 9u);
    EXPECT_EQ(db->CountEntries(), 9);
}

TEST_F(SpatialFixture, GridObjectsStickingOutOfTheirCellAreFound) {
    // Centre in the cell two columns away; its extent reaches the query point.
    StageObject* actor = Make(STAGE_OBJECT_ACTOR);
    // The centre is in column 3 (270 to 360) and the query point in column 1 (90 to 180). Their
    // distance of 125 is below 130 + 1, so a query looking only at the cells under its own box
    // would miss the actor.
    SetBounds(actor, 300, 45, 0, 130);
    db->Insert(actor);
    EXPECT_EQ(Sphere(175, 45, 0, 1, 0x8).count(actor), 1u);
}

TEST_F(SpatialFixture, RandomChangesMatchABruteForceScan) {
    // A fixed seed repeats the same sequence with the same C library, so a failing step can be run
    // again.
    srand(11);
    const int kObjects = 3000;
    std::vector<StageObject*> objects;
    std::vector<bool> inside(kObjects, false);
    for (int i = 0; i < kObjects; ++i) {
        int kind = 1 + rand() % 8;
        uint32_t flags = 0;
        if (kind == STAGE_OBJECT_ACTOR) {
            int r = rand() % 4;
            flags = r == 0 ? ACTOR_FLAG_STATIC : r == 1 ? (ACTOR_FLAG_STATIC | ACTOR_FLAG_DOOR) : 0;
        }
        // The flags were chosen before this change of kind, so actors made here have none and live
        // in the grid.
        if (kind == STAGE_OBJECT_CAMERA || kind == STAGE_OBJECT_SOUND_SOURCE || kind == STAGE_OBJECT_PARTICLE_EMITTER)
            kind = STAGE_OBJECT_ACTOR;
        StageObject* object = Make(kind, flags);
        ASSERT_NE(object, nullptr);
        objects.push_back(object);
    }
    auto randomPlace = [](StageObject* object) {
        // Centres run from -200 to 1199, past the stage's 0 to 960 on both sides. Actors get
        // extents up to 153, so some exceed 135 and land in the oversize cell.
        float x = (float)(rand() % 1400) - 200.0f, y = (float)(rand() % 1400) - 200.0f;
        float z = (float)(rand() % 100) - 50.0f;
        float extent = object->kind == STAGE_OBJECT_ACTOR ? 4.0f + (float)(rand() % 150) : 4.0f + (float)(rand() % 60);
        SetBounds(object, x, y, z, extent);
    };
    for (int step = 0; step < 20000; ++step) {
        int i = rand() % kObjects;
        StageObject* object = objects[i];
        if (!inside[i]) {
            randomPlace(object);
            db->Insert(object);
            inside[i] = true;
        } else if (rand() % 3 != 0) {
            // Mostly small moves, as actors make.
            if (rand() % 2) {
                randomPlace(object);
            } else {
                const StageObjectBounds& b = object->bounds;
                SetBounds(object, b.centre[0] + (float)(rand() % 41 - 20), b.centre[1] + (float)(rand() % 41 - 20),
                          b.centre[2], b.extent);
            }
            db->Update(object);
        } else {
            db->Remove(object);
            inside[i] = false;
        }
        // The vector is the test's own record of who is in the database; checking it at every step
        // catches a fault at the change that caused it.
        ASSERT_EQ(object->IsInSpatialDatabase(), (bool)inside[i]);
    }
    int live = (int)std::count(inside.begin(), inside.end(), true);
    EXPECT_EQ(db->CountEntries(), live);
    EXPECT_TRUE(db->CheckSubtreeCounts());
    EXPECT_TRUE(db->CheckEntries());
    for (int q = 0; q < 1000; ++q) {
        float x = (float)(rand() % 1200) - 100.0f, y = (float)(rand() % 1200) - 100.0f,
              z = (float)(rand() % 60) - 30.0f;
        float r = (float)(rand() % 400);
        // One query in five asks for actors only, one for everything but actors, and the rest for
        // all kinds.
        int mask = q % 5 == 0 ? 0x8 : q % 5 == 1 ? 0xfffff7 : 0xffffff;
        std::set<StageObject*> expected;
        for (int i = 0; i < kObjects; ++i) {
            if (!inside[i] || !(mask & (1 << objects[i]->kind))) continue;
            const StageObjectBounds& b = objects[i]->bounds;
            float dx = b.centre[0] - x, dy = b.centre[1] - y, dz = b.centre[2] - z;
            float reach = b.extent + r;
            // The comparison is strict: with an extent of 10 and a radius of 5, an object exactly
            // 15 away is not a hit.
            if (dx * dx + dy * dy + dz * dz < reach * reach) expected.insert(objects[i]);
        }
        // The default capacity of 4096 exceeds the 3000 objects, so no result can be cut off.
        std::set<StageObject*> found = Sphere(x, y, z, r, mask);
        ASSERT_EQ(found, expected) << "query " << q << " at " << x << ", " << y << " r " << r;
    }
    // Emptying the database one object at a time must also bring the subtree counts back in line.
    for (int i = 0; i < kObjects; ++i) {
        if (inside[i]) db->Remove(objects[i]);
    }
    EXPECT_EQ(db->CountEntries(), 0);
    EXPECT_TRUE(db->CheckSubtreeCounts());
    EXPECT_TRUE(db->CheckEntries());
}

// Keeps objects of even reference number.
class EvenReferences : public SpatialQueryFilter {
public:
    // A nonzero result keeps the object.
    int Test(StageObject* object) override { return object->reference_number % 2 == 0; }
};

// The query as walked over the nodes and cells themselves, reading every object's own box: roots
// of the mask's kinds in order, depth first with the last pushed child first, then every grid cell
// row by row and the oversize cell; the capacity ends a node or cell.
std::vector<StageObject*> WalkedSphere(SpatialDatabaseImplementation* db, float x, float y, float z, float r, int mask,
                                       SpatialQueryFilter* filter, int capacity) {
    std::vector<StageObject*> out;
    // Returns false once the output is full and one more object touches the sphere. That test
    // comes before the mask and the filter, so the filter is not called for an object that could
    // not be stored.
    auto visit = [&](const SpatialNode* node) {
        for (int i = 0; i < node->objects.Count(); ++i) {
            StageObject* object = node->objects[i];
            const StageObjectBounds& b = object->bounds;
            float dx = b.centre[0] - x, dy = b.centre[1] - y, dz = b.centre[2] - z;
            float reach = b.extent + r;
            // Written as a negated comparison so that a distance of NaN is skipped too.
            if (!(dx * dx + dy * dy + dz * dz < reach * reach)) continue;
            if ((int)out.size() >= capacity) return false;
            if (!(mask & (1 << object->kind))) continue;
            if (filter && !filter->Test(object)) continue;
            out.push_back(object);
        }
        return true;
    };
    std::vector<const SpatialNode*> stack;
    for (int kind = 0; kind < 9; ++kind) {
        // The stack hands back the last root first: with mask 0x6 the tree of kind 2 is walked
        // before that of kind 1.
        if (mask & (1 << kind)) stack.push_back(db->GetRoot(kind));
    }
    while (!stack.empty() && (int)out.size() < capacity) {
        const SpatialNode* node = stack.back();
        stack.pop_back();
        // The result can be ignored here, since the loop's own condition stops the walk when the
        // output is full.
        visit(node);
        for (int i = 0; i < node->children.Count(); ++i) {
            const SpatialNode* child = node->children[i];
            // Compares the box around the sphere with the child's box, again strictly, so boxes
            // that merely touch are passed over. The roots are walked without this test.
            if (x + r > child->min[0] && x - r < child->max[0] && y + r > child->min[1] && y - r < child->max[1] &&
                z + r > child->min[2] && z - r < child->max[2])
                stack.push_back(child);
        }
    }
    // The grid is left out only when kind 0 alone is asked for. Other masks scan it even without
    // the actors' bit, and visit then drops what does not match.
    if (mask != 0x1) {
        bool room = (int)out.size() < capacity;
        for (int i = 0; i < db->GetNumberOfCells() && room; ++i) room = visit(db->GetCell(i));
    }
    return out;
}

TEST_F(SpatialFixture, QueriesAnswerInTheOrderOfTheWalk) {
    srand(23);
    std::vector<StageObject*> objects;
    for (int i = 0; i < 1500; ++i) {
        // A quarter each of lights, markers, static actors and moving actors. Only the last get
        // extents up to 163, so some of them go to the oversize cell.
        int pick = rand() % 4;
        int kind = pick == 0 ? STAGE_OBJECT_LIGHT : pick == 1 ? STAGE_OBJECT_MARKER : STAGE_OBJECT_ACTOR;
        StageObject* object = Make(kind, pick == 2 ? (uint32_t)ACTOR_FLAG_STATIC : 0u);
        float extent = 4.0f + (float)(rand() % (pick == 3 ? 160 : 60));
        SetBounds(object, (float)(rand() % 1100) - 70.0f, (float)(rand() % 1100) - 70.0f, (float)(rand() % 40) - 20.0f,
                  extent);
        db->Insert(object);
        objects.push_back(object);
    }
    // Half of them move afterwards, as the step and the editor move them.
    for (int i = 0; i < 750; ++i) {
        StageObject* object = objects[rand() % objects.size()];
        const StageObjectBounds& b = object->bounds;
        // Moves of up to 100 each way exceed a cell's 90 units, so objects change cells and the
        // order inside the cells is shuffled.
        SetBounds(object, b.centre[0] + (float)(rand() % 201 - 100), b.centre[1] + (float)(rand() % 201 - 100),
                  b.centre[2], b.extent);
        db->Update(object);
    }
    ASSERT_TRUE(db->CheckEntries());
    EvenReferences even;
    const int capacities[] = {1, 3, 17, 64, 4096};
    const int masks[] = {0xffffff, 0x8, 0xfffff7, 0x2, 0x4};
    for (int q = 0; q < 400; ++q) {
        float x = (float)(rand() % 1100) - 70.0f, y = (float)(rand() % 1100) - 70.0f, z = (float)(rand() % 40) - 20.0f;
        float r = (float)(rand() % 300);
        int mask = masks[q % 5];
        // Mask and capacity run through all 25 pairs every 25 queries: q = 7 takes mask 0xfffff7
        // and capacity 3. The filter comes every third query, which does not divide 25, so each
        // pair is tried with and without it.
        int capacity = capacities[(q / 5) % 5];
        SpatialQueryFilter* filter = q % 3 == 0 ? &even : nullptr;
        std::vector<StageObject*> results(capacity + 8, nullptr);
        SpatialQuery query = {mask, filter, results.data(), -1, capacity};
        db->QuerySphere(&query, x, y, z, r);
        std::vector<StageObject*> found(results.begin(), results.begin() + query.count);
        // Compares lists, so the order, repeated objects and the point where the capacity cuts off
        // all have to agree.
        ASSERT_EQ(found, WalkedSphere(db, x, y, z, r, mask, filter, capacity))
            << "query " << q << " at " << x << ", " << y << " r " << r << " mask " << mask << " capacity " << capacity;
    }
}

TEST_F(SpatialFixture, BoxQueriesReturnEveryObjectOfAScannedCell) {
    // Far past the stage's edge, so in the first cell; a box query scanning that cell returns it
    // however far its own box lies.
    StageObject* actor = Make(STAGE_OBJECT_ACTOR);
    // At this size a float cannot hold the extent of 16, so the box shrinks to the single x value
    // -1e30.
    SetBounds(actor, -1e30f, 10.0f, 0.0f, 16.0f);
    db->Insert(actor);
    ASSERT_EQ(actor->spatial_node, db->GetCell(0));
    StageObject* results[4] = {};
    SpatialQuery query = {0x8, nullptr, results, 0, 4};
    db->QueryBox(&query, 10, 10, 0, 20, 20, 20);
    // A sphere query would test the object itself and drop it.
    ASSERT_EQ(query.count, 1);
    EXPECT_EQ(results[0], actor);
}

TEST_F(SpatialFixture, ALightsNewRadiusReachesTheDatabase) {
    const float colour[4] = {1, 1, 1, 1};
    StageLight* light = stage->CreateLight(0, colour, 300, 300, 0);
    ASSERT_NE(light, nullptr);
    // The query point is 300 away: a radius of 100 reaches 101 with the query's own 1, a radius of
    // 400 reaches 401.
    light->SetRadius(100);
    float at[3] = {300, 300, 0};
    stage->SetObjectTransform(light, at, 0, 1);
    ASSERT_TRUE(light->IsInSpatialDatabase());
    EXPECT_EQ(Sphere(600, 300, 0, 1, 0x2).count(light), 0u);
    // No Update follows: setting the radius must itself refresh what the database holds for the
    // light.
    light->SetRadius(400);
    EXPECT_EQ(Sphere(600, 300, 0, 1, 0x2).count(light), 1u);
    EXPECT_TRUE(db->CheckEntries());
}

TEST_F(SpatialFixture, ViewQueryAndVisibleSet) {
    float p[3] = {480, 480, 0};
    StageObject* seen = stage->CreateMarker(480, 480, 0, 10);
    StageObject* hidden = stage->CreateMarker(480, 480, 0, 10);
    hidden->SetVisible(false);
    float farPoint[3] = {90000, 90000, 0};
    StageObject* away = stage->CreateStageObject(STAGE_OBJECT_MARKER, farPoint);
    StageObject* actor = stage->CreateStageObject(STAGE_OBJECT_ACTOR, p);
    // Of the three markers only the first may be listed: the second is switched off and the third
    // lies far outside the view.
    stage->visible_set.Update(0.016f);
    const nArray<StageObject*>& markers = stage->visible_set.lists[STAGE_OBJECT_MARKER];
    ASSERT_EQ(markers.Count(), 1);
    EXPECT_EQ(markers[0], seen);
    EXPECT_EQ(stage->visible_set.lists[STAGE_OBJECT_ACTOR].Count(), 1);
    EXPECT_TRUE(static_cast<Actor*>(actor)->awake);
    (void)away;
    // The actor itself is unchanged; the setting alone must empty its list at the next update.
    EngineSettings::SetBool("draw_actors", false);
    stage->visible_set.Update(0.016f);
    EXPECT_EQ(stage->visible_set.lists[STAGE_OBJECT_ACTOR].Count(), 0);
    // The settings do not belong to the fixture, so they are put back here for the tests that
    // follow.
    EngineSettings::Reset();
}

}  // namespace
