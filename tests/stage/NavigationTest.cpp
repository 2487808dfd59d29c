/*
 * Builds a pathfinder over a small stage and checks its node grid, edge flags and costs, queued
 * updates, searches and distance fields. The fixture hands the pathfinder a validator whose
 * answers each test scripts through a lambda, so walls exist as coordinates in that lambda and not
 * as stage objects. Because edges are worked out when the grid is built, a changed answer shows
 * after another Build or after a queued region has been processed. The last test compares the grid
 * search with a simple exact search over the same edges.
 */
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <queue>
#include <vector>

#include "StageTestSupport.h"
#include "actors/NavigationGrid.h"

namespace {

using namespace Pathfinding;

// Answers from functions the test sets; the defaults are an open floor.
class FakeValidator : public EdgeValidator {
public:
    FakeValidator() : EdgeValidator(nullptr) {}
    // The height is not passed on to the test's function, so a scripted wall blocks at any z.
    bool IsEdgeTraversable(const float a[2], const float b[2], float radius, float z) override {
        return traversable ? traversable(a, b, radius) : true;
    }
    // One answer for all edges: the end points are ignored.
    bool IsEdgeBlockedByIndestructibleWall(const float a[2], const float b[2]) override { return indestructible; }
    bool IsLineOfSightClear(const float a[2], const float b[2], float z) override { return true; }
    std::function<bool(const float*, const float*, float)> traversable;
    bool indestructible = false;
};

class NavigationTest : public StageFixture {
protected:
    // The pathfinder goes before the stage it was built from. It is still null if a test stopped
    // before creating it, which delete accepts.
    void TearDown() override {
        delete pathfinder;
        EngineSettings::Reset();
        StageFixture::TearDown();
    }
    // Takes the size in stage cells of 60 units. Nodes lie 30 apart, so Build(10, 8) gives 20 by
    // 16 nodes. The validator is set first because Build already asks it about nodes and edges.
    void Build(int w, int h) {
        ASSERT_TRUE(stage->Init(w, h, 60));
        pathfinder = new Pathfinder();
        pathfinder->SetEdgeValidator(&validator);
        pathfinder->Build(stage);
    }
    NavigationNode* Node(int c, int r) { return pathfinder->grid->GetNode(c, r); }
    // Gives 0 for nodes that are not neighbours, the same as for an edge without flags. Cost tells
    // the two apart by giving -1.
    int32_t Flags(NavigationNode* a, NavigationNode* b) {
        for (int i = 0; i < a->neighbour_count; ++i)
            if (a->neighbours[i] == b) return a->edge_flags[i];
        return 0;
    }
    int32_t Cost(NavigationNode* a, NavigationNode* b) {
        for (int i = 0; i < a->neighbour_count; ++i)
            if (a->neighbours[i] == b) return a->edge_costs[i];
        return -1;
    }
    FakeValidator validator;
    Pathfinder* pathfinder = nullptr;
};

TEST_F(NavigationTest, GridHasTwiceTheCellResolution) {
    LogCapture log;
    Build(10, 8);
    EXPECT_EQ(pathfinder->grid->width, 20);
    EXPECT_EQ(pathfinder->grid->height, 16);
    // Column 3 and row 2 at 30 units a node: (90, 60).
    EXPECT_FLOAT_EQ(Node(3, 2)->position[0], 90.0f);
    EXPECT_FLOAT_EQ(Node(3, 2)->position[1], 60.0f);
    EXPECT_TRUE(log.Has("Node connectivity calculation took"));
    EXPECT_FLOAT_EQ(pathfinder->GetSweepHeight(0), -49.0f);
    EXPECT_FLOAT_EQ(pathfinder->GetSweepHeight(3), -12.0f);
    EXPECT_FLOAT_EQ(pathfinder->GetSweepHeight(5), -49.0f);
}

TEST_F(NavigationTest, BlockedNodesAreNudged) {
    // (90, 60) is blocked: the first nudge, 3 to the left, is free.
    validator.traversable = [](const float* a, const float* b, float) {
        // A node's own spot is probed as an edge of no length, with both ends equal. Matching just
        // that case leaves the real edges around the node open.
        return !(a[0] == 90.0f && a[1] == 60.0f && b[0] == a[0] && b[1] == a[1]);
    };
    Build(10, 8);
    EXPECT_FLOAT_EQ(Node(3, 2)->position[0], 87.0f);
    EXPECT_FLOAT_EQ(Node(3, 2)->position[1], 60.0f);
    // Blocked within nine units everywhere: the node stays.
    validator.traversable = [](const float* a, const float* b, float) {
        return !(a[0] == b[0] && a[1] == b[1] && fabsf(a[0] - 90.0f) <= 9.0f && fabsf(a[1] - 60.0f) <= 9.0f);
    };
    pathfinder->Build(stage);
    // The spot at 87 from the first build is blocked too, so 90 also shows that a rebuild starts
    // from the regular position and not from the last nudge.
    EXPECT_FLOAT_EQ(Node(3, 2)->position[0], 90.0f);
}

TEST_F(NavigationTest, EdgesRecordTheClassesTheyPass) {
    validator.traversable = [](const float*, const float*, float radius) { return radius <= 40.0f; };
    Build(4, 4);
    // The low five bits stand for the size classes, one bit each. Classes 0 to 3 pass with a
    // radius of at most 40 and class 4 does not, hence 0x0f.
    EXPECT_EQ(Flags(Node(1, 1), Node(2, 1)) & 0x1f, 0x0f);
    EXPECT_EQ(Flags(Node(1, 1), Node(2, 2)) & kDiagonalEdge, kDiagonalEdge);
    EXPECT_EQ(Flags(Node(1, 1), Node(2, 1)) & kDiagonalEdge, 0);
    EXPECT_EQ(Cost(Node(1, 1), Node(2, 1)), 30);
    // The diagonal is 30 * sqrt(2) = 42.43, stored as a whole number.
    EXPECT_EQ(Cost(Node(1, 1), Node(2, 2)), 42);
}

TEST_F(NavigationTest, SoundCrossesWallsAtAPenalty) {
    // A wall between columns 2 and 3 of row 2.
    validator.traversable = [](const float* a, const float* b, float) {
        // Both directions are matched, since either node can be the start of the edge. Exact float
        // comparison works because the nodes stand on multiples of 30.
        bool crosses =
            (a[1] == 60.0f && b[1] == 60.0f) && ((a[0] == 60.0f && b[0] == 90.0f) || (a[0] == 90.0f && b[0] == 60.0f));
        return !crosses;
    };
    Build(4, 4);
    EXPECT_EQ(Flags(Node(2, 2), Node(3, 2)) & 0x1f, 0);
    // The edge stays in the list without a class bit, so walkers cannot take it, and its cost is 8
    // * 30.
    EXPECT_EQ(Cost(Node(2, 2), Node(3, 2)), 240);
    EXPECT_EQ(Cost(Node(0, 2), Node(1, 2)), 30);
    validator.indestructible = true;
    pathfinder->Build(stage);
    // Now 100 * 30. The fake says "indestructible" for all edges, yet the open one below stays at
    // 30: the answer matters just where walking is blocked.
    EXPECT_EQ(Cost(Node(2, 2), Node(3, 2)), 3000);
    EXPECT_EQ(Cost(Node(0, 2), Node(1, 2)), 30);
    EXPECT_TRUE(Node(2, 2)->class_flags & kSoundEdge);
}

TEST_F(NavigationTest, QueuedRegionsMergeWhenCompact) {
    Build(20, 20);
    float a[2] = {300, 300}, b[2] = {320, 310}, far[2] = {1100, 1100};
    pathfinder->UpdateConnectionsAround(a, true, 60);
    pathfinder->UpdateConnectionsAround(b, true, 60);
    pathfinder->UpdateConnectionsAround(far, true, 60);
    // Queueing does not merge, even though a and b are only 20 and 10 units apart. Merging happens
    // in ProcessQueuedUpdate: the first call takes a and b together, the second takes far.
    EXPECT_EQ(pathfinder->grid->pending_regions.Count(), 3);
    pathfinder->ProcessQueuedUpdate(stage);
    EXPECT_EQ(pathfinder->grid->pending_regions.Count(), 1);
    pathfinder->ProcessQueuedUpdate(stage);
    EXPECT_EQ(pathfinder->grid->pending_regions.Count(), 0);
}

TEST_F(NavigationTest, AdditiveUpdateOpensAClosedPassage) {
    bool closed = true;
    validator.traversable = [&](const float* a, const float* b, float) {
        // Cuts the stage in two at x = 300 by refusing steps that change x to or from that column.
        // Probes of a single spot have equal x and pass, so the column's nodes are not nudged out
        // of the wall.
        return !(closed && (a[0] == 300.0f || b[0] == 300.0f) && a[0] != b[0]);
    };
    Build(20, 4);
    float from[2] = {60, 60}, to[2] = {540, 60};
    nArray<float> path;
    pathfinder->FindPath(from, to, 1, 100, true, &path);
    EXPECT_TRUE(path.IsEmpty());
    // The lambda holds this by reference, but the grid keeps its old edges until the region around
    // the door is processed.
    closed = false;
    float door[2] = {300, 60};
    pathfinder->UpdateConnectionsAround(door, true, 60);
    pathfinder->ProcessQueuedUpdate(stage);
    pathfinder->FindPath(from, to, 1, 100, true, &path);
    EXPECT_FALSE(path.IsEmpty());
}

TEST_F(NavigationTest, WithUpdatesOffEverySearchFails) {
    // The floor is open, so the setting alone can make the searches fail. TearDown resets it for
    // the next test.
    EngineSettings::SetBool("update_pathfinding_connections", false);
    Build(6, 6);
    float from[2] = {30, 30}, to[2] = {300, 300};
    nArray<float> path;
    pathfinder->FindPath(from, to, 0, 100, true, &path);
    EXPECT_TRUE(path.IsEmpty());
    float distance = -1;
    EXPECT_FALSE(pathfinder->GetPathDistance(from, to, 0, &distance, nullptr, 1000.0f));
}

TEST_F(NavigationTest, PathDistanceOnOneNodeIsZero) {
    Build(6, 6);
    // Both points are nearest to the node at (60, 60). The 5s in direction must be overwritten
    // with zeros, not left alone.
    float from[2] = {61, 61}, to[2] = {62, 59};
    float distance = -1, direction[2] = {5, 5};
    EXPECT_TRUE(pathfinder->GetPathDistance(from, to, 1, &distance, direction, 1000.0f));
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(direction[0], 0.0f);
    EXPECT_EQ(direction[1], 0.0f);
    float far[2] = {300, 60};
    EXPECT_TRUE(pathfinder->GetPathDistance(from, far, 1, &distance, direction, 1000.0f));
    // Measured between nodes: from 60 to 300 is 8 steps of 30, although the start point is at 61.
    EXPECT_FLOAT_EQ(distance, 240.0f);
    EXPECT_NEAR(direction[0], 1.0f, 1e-6f);
    // Farther than the cut-off along every route: no path.
    EXPECT_FALSE(pathfinder->GetPathDistance(from, far, 1, &distance, direction, 200.0f));
}

TEST_F(NavigationTest, DiagonalsOffUsesStraightEdgesOnly) {
    Build(6, 6);
    nArray<NavigationNode*> path;
    pathfinder->grid->Search(Node(0, 0), Node(5, 5), 1, 1000, false, &path);
    // Five columns and five rows make 10 straight steps, so 11 nodes. With diagonals, 5 steps and
    // 6 nodes do, and the count of 6 also shows that Search replaces the old contents of path.
    ASSERT_EQ(path.Count(), 11);
    for (int i = 0; i + 1 < path.Count(); ++i)
        EXPECT_EQ(abs(path[i]->column - path[i + 1]->column) + abs(path[i]->row - path[i + 1]->row), 1);
    pathfinder->grid->Search(Node(0, 0), Node(5, 5), 1, 1000, true, &path);
    EXPECT_EQ(path.Count(), 6);
    EXPECT_EQ(path[0], Node(5, 5));
    EXPECT_EQ(path.Last(), Node(0, 0));
}

TEST_F(NavigationTest, DistanceFieldsAreBoxedAndReused) {
    Build(40, 10);
    float target[2] = {30, 30};
    float near[2] = {330, 30};
    float outside[2] = {2370, 30};
    EXPECT_FLOAT_EQ(pathfinder->GetFieldDistance(near, target, 1), 300.0f);
    // Nothing blocks the way, but 2340 units lie beyond the box the field covers, which gives the
    // largest float.
    EXPECT_EQ(pathfinder->GetFieldDistance(outside, target, 1), 3.4028235e38f);
    EXPECT_EQ(pathfinder->fields[1]->floods, 1);
    // (40, 30) is still nearest to the node at (30, 30), so the field is reused and the flood
    // count stays at 1.
    float moved[2] = {40, 30};
    pathfinder->GetFieldDistance(near, moved, 1);
    EXPECT_EQ(pathfinder->fields[1]->floods, 1);
    float direction[2];
    pathfinder->GetDirectionTowards(near, target, 1, direction);
    EXPECT_NEAR(direction[0], -1.0f, 1e-5f);
    EXPECT_NEAR(direction[1], 0.0f, 1e-5f);
}

// A plain A* with a closed set over the grid's walk edges of one class (Dijkstra-exact costs).
int32_t PlainShortest(NavigationGrid* grid, NavigationNode* start, NavigationNode* goal, int sizeClass) {
    std::vector<int32_t> best(grid->width * grid->height, INT32_MAX);
    std::vector<char> closed(best.size(), 0);
    typedef std::pair<int32_t, NavigationNode*> Item;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    best[start - grid->nodes] = 0;
    open.push({0, start});
    while (!open.empty()) {
        NavigationNode* n = open.top().second;
        open.pop();
        // A node is queued again whenever a cheaper way to it is found; the dearer entries are
        // dropped here.
        if (closed[n - grid->nodes]) continue;
        closed[n - grid->nodes] = 1;
        if (n == goal) return best[n - grid->nodes];
        for (int e = 0; e < n->neighbour_count; ++e) {
            if (!(n->edge_flags[e] & (1 << sizeClass))) continue;
            NavigationNode* m = n->neighbours[e];
            int32_t g = best[n - grid->nodes] + n->edge_costs[e];
            if (g < best[m - grid->nodes]) {
                best[m - grid->nodes] = g;
                open.push({g, m});
            }
        }
    }
    return -1;
}

TEST_F(NavigationTest, SearchMatchesAPlainAStarOnRandomGrids) {
    std::vector<char> blocked;
    int w = 16, h = 12;
    validator.traversable = [&](const float* a, const float* b, float) {
        // Rounding brings a nudged position back to its own node: nine units are 0.3 of the
        // spacing. A blocked node thus stays blocked wherever it is nudged.
        int ac = (int)lroundf(a[0] / 30.0f), ar = (int)lroundf(a[1] / 30.0f);
        int bc = (int)lroundf(b[0] / 30.0f), br = (int)lroundf(b[1] / 30.0f);
        return !blocked[ac + w * ar] && !blocked[bc + w * br];
    };
    // The fixture's Build is not used here: it would call the lambda while blocked is still empty
    // and index past its end.
    ASSERT_TRUE(stage->Init(w / 2, h / 2, 60));
    pathfinder = new Pathfinder();
    pathfinder->SetEdgeValidator(&validator);
    srand(7);
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        blocked.assign(w * h, 0);
        for (auto& b : blocked) b = (rand() % 100) < 30;
        pathfinder->Build(stage);
        NavigationGrid* grid = pathfinder->grid;
        NavigationNode* start = grid->GetNode(rand() % w, rand() % h);
        NavigationNode* goal = grid->GetNode(rand() % w, rand() % h);
        if (start == goal) continue;
        nArray<NavigationNode*> path;
        grid->Search(start, goal, 1, 100000, true, &path);
        int32_t plain = PlainShortest(grid, start, goal, 1);
        ASSERT_EQ(!path.IsEmpty(), plain >= 0) << "round " << round;
        if (plain < 0) continue;
        ++found;
        int32_t cost = 0;
        // The path runs from goal to start, so it is added up from the back, in the direction of
        // travel.
        for (int i = path.Count() - 1; i > 0; --i) cost += Cost(path[i], path[i - 1]);
        EXPECT_EQ(cost, path[0]->cost_so_far);
        // The search may be up to 1.1% dearer than the exact cost: 1011 passes for 1000.
        EXPECT_LE(cost, plain * 1.011 + 1e-6) << "round " << round;
    }
    // Keeps the test from passing on rounds where hardly any route existed.
    EXPECT_GT(found, 50);
}

}  // namespace
