// Stage::Step against a naive step (same integration, brute-force neighbour and wall scans), and
// the navigation search against a plain A* with a closed set (same costs and heuristic).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "actors/NavigationGrid.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

// Two pairs of benchmarks each set an engine routine beside a simple reference written here. The
// stepping pair places walls and walkers from an Arena with the same seed, so both sides start
// from the same layout. The search pair builds a Maze with a fixed seed and runs both searches
// over the grid its pathfinder built, from one corner to the other. StartEngine writes a small
// data folder and sets up the stage once; the benchmarks that use the stage initialise it again
// for their own size.
const int kWalls = 1500;
const float kStep = 1.0f / 60.0f;

// The temporary stream is destroyed at the end of the statement, so the file is closed and
// complete before the next line runs.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Does its work on the first call only. The naive step never calls it, as it needs nothing from
// the engine.
void StartEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/vq-stage-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/actors");
    // The group ids here are the names that the friend_group attributes of the two actor files
    // below refer to.
    Write(root + "/friend-groups.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"FRIEND_GROUPS\">\n"
          "<node id=\"ENVIRONMENT\" group_id=\"1000\" tolerance=\"0\" />\n"
          "<node id=\"ENEMIES\" group_id=\"20\" tolerance=\"0\" />\n</array></root>\n");
    // The cylinder radius of 15 is repeated as r in BM_NaiveStep; the two have to stay equal for a
    // like-for-like comparison.
    Write(root + "/actors/walker.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\">\n<node id=\"PARAMETERS\" renderer=\"Default\" "
          "ai=\"Null\" friend_group=\"ENEMIES\" additional_flags=\"SOLID,FRIEND_OR_FOE,COLLIDE_AGAINST_STATIC_EDGES\" "
          "mass=\"1\" />\n<node id=\"COLLIDER\" generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"15\" "
          "cylinder_min_z=\"-60\" cylinder_max_z=\"0\" />\n</array></root>\n");
    // The 60 x 60 box fills one cell and corresponds to half = 30 in BM_NaiveStep.
    Write(root + "/actors/wall.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\">\n<node id=\"PARAMETERS\" renderer=\"Default\" "
          "ai=\"Null\" friend_group=\"ENVIRONMENT\" additional_flags=\"STATIC,SOLID,WALL\" />\n"
          "<node id=\"COLLIDER\" generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\" />\n"
          "</array></root>\n");
    // Comes after the writes, so the files are in place before anything is loaded from this root.
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    ActorAI::RegisterBuiltIns();
    FriendGroup::LoadAll();
    StageObjectPools::Init();
    Stage::Construct();
}

// Walls on random cells of a stage sized for the crowd, actors on free cells.
struct Arena {
    // Cells along one edge. With 1000 actors, 2500 * 2.5 = 6250 cells give a square root of 79.06
    // and a side of 80, so at most 40 percent of the cells are taken.
    int side;
    std::vector<float> walls;   // x, y
    std::vector<float> actors;  // x, y, heading
    Arena(int actorCount, uint32_t seed) {
        side = (int)std::ceil(std::sqrt((kWalls + actorCount) * 2.5));
        std::mt19937 random(seed);
        std::vector<char> taken((size_t)side * side, 0);
        auto place = [&](std::vector<float>* out, bool heading) {
            // Draws cells until a free one turns up. This ends because the grid has at least 2.5
            // cells for each object placed.
            for (;;) {
                int c = (int)(random() % side), r = (int)(random() % side);
                if (taken[c + side * r]) continue;
                taken[c + side * r] = 1;
                // The centre of the cell: column 2 gives 2 * 60 + 30 = 150.
                out->push_back(c * 60.0f + 30.0f);
                out->push_back(r * 60.0f + 30.0f);
                // A heading from 0 to 6.282 radians, just short of a full turn.
                if (heading) out->push_back((float)(random() % 6283) * 0.001f);
                return;
            }
        };
        for (int i = 0; i < kWalls; ++i) place(&walls, false);
        for (int i = 0; i < actorCount; ++i) place(&actors, true);
    }
};

void BM_StageStep(benchmark::State& state) {
    StartEngine();
    const int count = (int)state.range(0);
    Arena arena(count, 7);
    Stage* stage = Stage::Get();
    stage->Init(arena.side, arena.side, 60);
    stage->active = true;
    ActorType* wall = ActorType::Get("actors/wall.xml", 1);
    ActorType* walker = ActorType::Get("actors/walker.xml", 1);
    for (size_t i = 0; i < arena.walls.size(); i += 2) {
        float at[3] = {arena.walls[i], arena.walls[i + 1], 0};
        stage->CreateActor(wall, at, 1, 0.0f);
    }
    std::vector<Actor*> walkers;
    for (size_t i = 0; i < arena.actors.size(); i += 3) {
        float at[3] = {arena.actors[i], arena.actors[i + 1], 0};
        Actor* a = stage->CreateActor(walker, at, 1, 0.0f);
        // These two values are repeated as 600 and 4 in the acceleration of BM_NaiveStep. Together
        // they settle at a speed of 600 / 4 = 150, where damping cancels the push.
        a->parameters.move_acceleration = 600.0f;
        a->parameters.dampening_factor = 4.0f;
        walkers.push_back(a);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < walkers.size(); ++i) {
            // Turns each heading by 0.01 radians a frame, odd walkers one way and even ones the
            // other; BM_NaiveStep uses the same formula on the same start headings.
            float h = arena.actors[i * 3 + 2] + 0.01f * (float)frame * ((i & 1) ? 1.0f : -1.0f);
            walkers[i]->controls.move[0] = std::cos(h);
            walkers[i]->controls.move[1] = std::sin(h);
            // Refreshed before each step, so that the walkers count as just seen and awake at the
            // current stage time. Setting the controls is part of the measured time.
            walkers[i]->lastVisibleTime = (int32_t)stage->GetTime();
            walkers[i]->awake = true;
        }
        stage->Step(kStep);
    }
    state.counters["actors"] = (double)walkers.size();
    // The pointers in walkers are not used past this point.
    stage->Free();
}

// The same integration with brute-force scans of every wall and every other actor.
void BM_NaiveStep(benchmark::State& state) {
    const int count = (int)state.range(0);
    Arena arena(count, 7);
    struct Body {
        float p[3], v[3], heading;
    };
    std::vector<Body> bodies;
    for (size_t i = 0; i < arena.actors.size(); i += 3)
        bodies.push_back(Body{{arena.actors[i], arena.actors[i + 1], 0}, {0, 0, 0}, arena.actors[i + 2]});
    const float r = 15.0f, half = 30.0f;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < bodies.size(); ++i) {
            Body& b = bodies[i];
            float h = b.heading + 0.01f * (float)frame * ((i & 1) ? 1.0f : -1.0f);
            // Push along the heading minus damping of the current velocity. From rest with heading
            // 0 this is 600 on x.
            float a[2] = {std::cos(h) * 600.0f - b.v[0] * 4.0f, std::sin(h) * 600.0f - b.v[1] * 4.0f};
            float old[2] = {b.v[0], b.v[1]};
            b.v[0] += a[0] * kStep;
            b.v[1] += a[1] * kStep;
            // Moves by the average of the old and new velocity. From rest at 600, the new velocity
            // is 10 and the first move is 10 / 60 * 0.5, about 0.083 units.
            float d[2] = {(b.v[0] + old[0]) * kStep * 0.5f, (b.v[1] + old[1]) * kStep * 0.5f};
            b.p[0] += d[0];
            b.p[1] += d[1];
            for (size_t w = 0; w < arena.walls.size(); w += 2) {
                // Clamps the body's centre to the wall's square, which gives the nearest point of
                // the wall on this axis.
                float cx = std::fmax(arena.walls[w] - half, std::fmin(b.p[0], arena.walls[w] + half));
                float cy = std::fmax(arena.walls[w + 1] - half, std::fmin(b.p[1], arena.walls[w + 1] + half));
                float dx = b.p[0] - cx, dy = b.p[1] - cy, l2 = dx * dx + dy * dy;
                // The lower bound keeps the division below from dividing by zero: a centre inside
                // the square is its own nearest point, so its distance is 0 and it gets no push.
                if (l2 < r * r && l2 > 1e-12f) {
                    // Moves the body to just beyond contact: at distance 12 the push is 15 - 12 +
                    // 0.02 = 3.02, leaving it 15.02 away.
                    float l = std::sqrt(l2), push = r - l + 0.02f;
                    b.p[0] += dx / l * push;
                    b.p[1] += dy / l * push;
                    // The velocity component along the push direction. Subtracting it stops motion
                    // into or away from the wall and keeps the sliding part.
                    float vn = (b.v[0] * dx + b.v[1] * dy) / l;
                    b.v[0] -= vn * dx / l;
                    b.v[1] -= vn * dy / l;
                }
            }
            for (size_t o = 0; o < bodies.size(); ++o) {
                if (o == i) continue;
                float dx = b.p[0] - bodies[o].p[0], dy = b.p[1] - bodies[o].p[1];
                float dist = std::sqrt(dx * dx + dy * dy);
                // Bodies overlap below 30 units. Each pair is met twice a frame, once from either
                // side, and each meeting changes both velocities by 25 in opposite directions.
                // Nearly coincident bodies are left out, since they give no usable direction.
                if (dist < 2 * r && dist > 0.001f) {
                    b.v[0] += dx / dist * 25.0f;
                    b.v[1] += dy / dist * 25.0f;
                    bodies[o].v[0] -= dx / dist * 25.0f;
                    bodies[o].v[1] -= dy / dist * 25.0f;
                }
            }
        }
        benchmark::DoNotOptimize(bodies.data());
    }
    state.counters["actors"] = (double)bodies.size();
}

BENCHMARK(BM_StageStep)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveStep)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A maze on the node grid: blocked nodes in wall runs, start and goal corners kept free.
class MazeValidator : public Pathfinding::EdgeValidator {
public:
    MazeValidator() : EdgeValidator(nullptr) {}
    // An edge is open when both of its end nodes are free; nothing between them is looked at.
    bool IsEdgeTraversable(const float a[2], const float b[2], float, float) override { return Free(a) && Free(b); }
    bool IsEdgeBlockedByIndestructibleWall(const float*, const float*) override { return false; }
    bool Free(const float p[2]) const {
        // Rounds a position to the nearest node at 30-unit spacing: 44 gives node 1 and 46 gives
        // node 2.
        int c = (int)std::lround(p[0] / 30.0f), r = (int)std::lround(p[1] / 30.0f);
        // The range tests come first, so blocked is indexed only with a node inside the grid;
        // positions outside count as not free.
        return c >= 0 && r >= 0 && c < width && r < height && !blocked[c + width * r];
    }
    int width = 0, height = 0;
    // One entry per node, row by row; nonzero means blocked.
    std::vector<char> blocked;
};

// The pathfinder is given the address of validator, so a Maze must stay where it was built.
// Declaring validator first means it is destroyed after the pathfinder.
struct Maze {
    MazeValidator validator;
    Pathfinding::Pathfinder pathfinder;
    explicit Maze(int cells) {
        StartEngine();
        Stage* stage = Stage::Get();
        stage->Init(cells, cells, 60);
        // Two nodes per cell along each axis: 64 cells give 128 x 128 = 16384 nodes, the size
        // assigned to blocked below.
        validator.width = validator.height = 2 * cells;
        validator.blocked.assign((size_t)4 * cells * cells, 0);
        // The fixed seed gives both search benchmarks the same maze for the same size.
        std::mt19937 random(11);
        // Walls every fourth node row and column with random gaps.
        for (int r = 0; r < 2 * cells; ++r)
            for (int c = 0; c < 2 * cells; ++c)
                if ((r % 4 == 2 || c % 4 == 2) && random() % 5 != 0) validator.blocked[c + 2 * cells * r] = 1;
        // Every wall piece between two crossings gets a door, so all rooms connect.
        const int n = 2 * cells;
        for (int line = 2; line < n; line += 4) {
            for (int start = -1; start < n; start += 4) {
                int gap = start + 1 + (int)(random() % 3);
                if (gap >= 0 && gap < n && gap % 4 != 2) {
                    // One gap value opens a node in the row wall and its mirror image in the
                    // column wall of the same number.
                    validator.blocked[gap + n * line] = 0;
                    validator.blocked[line + n * gap] = 0;
                }
            }
        }
        validator.blocked[0] = validator.blocked.back() = 0;
        // Set after the blocked nodes are final and before Build, so the grid is built against the
        // finished maze.
        pathfinder.SetEdgeValidator(&validator);
        pathfinder.Build(stage);
    }
};

// Distance for straight and diagonal moves: each diagonal step replaces two straight ones, saving
// about 0.586 of a step. For dx = 90 and dy = 30 this is 120 - 17.57, cut down to 102.
int32_t Heuristic(const Pathfinding::NavigationNode* n, const Pathfinding::NavigationNode* goal) {
    int dx = std::abs((int)n->position[0] - (int)goal->position[0]);
    int dy = std::abs((int)n->position[1] - (int)goal->position[1]);
    return (int32_t)((float)(dx + dy) - 0.58579004f * (float)std::min(dx, dy));
}

// Returns the cost of the cheapest route found, or -1 when the queue runs empty before the goal is
// reached. The count of expanded nodes goes to expansions and does not include the goal.
int PlainAStar(Pathfinding::NavigationGrid* grid, Pathfinding::NavigationNode* start, Pathfinding::NavigationNode* goal,
               int* expansions) {
    // INT32_MAX marks a node not reached yet. It is never added to, because only nodes with a real
    // cost are pushed.
    std::vector<int32_t> g(grid->width * grid->height, INT32_MAX);
    std::vector<char> closed(g.size(), 0);
    typedef std::pair<int32_t, Pathfinding::NavigationNode*> Item;
    // std::greater puts the smallest estimate on top; equal estimates are ordered by node address.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    // Node indices come from pointer differences, which requires the nodes to lie in one array
    // starting at grid->nodes.
    g[start - grid->nodes] = 0;
    open.push({Heuristic(start, goal), start});
    *expansions = 0;
    while (!open.empty()) {
        Pathfinding::NavigationNode* n = open.top().second;
        open.pop();
        // The queue cannot lower an entry's cost, so a node may be in it several times. The
        // cheapest copy closes the node and later copies are dropped here.
        if (closed[n - grid->nodes]) continue;
        closed[n - grid->nodes] = 1;
        // Tested when the goal is taken out, not when it is first pushed, since a cheaper route
        // could still be waiting in the queue then.
        if (n == goal) return g[n - grid->nodes];
        ++*expansions;
        for (int e = 0; e < n->neighbour_count; ++e) {
            // Follows only edges that have the bit of value 2 set.
            if (!(n->edge_flags[e] & 2)) continue;
            Pathfinding::NavigationNode* m = n->neighbours[e];
            int32_t cost = g[n - grid->nodes] + n->edge_costs[e];
            // The strict comparison avoids pushing a node again for a route of equal cost.
            if (cost < g[m - grid->nodes]) {
                g[m - grid->nodes] = cost;
                open.push({cost + Heuristic(m, goal), m});
            }
        }
    }
    return -1;
}

void BM_FindPath(benchmark::State& state) {
    Maze maze((int)state.range(0));
    Pathfinding::NavigationGrid* grid = maze.pathfinder.grid;
    nArray<Pathfinding::NavigationNode*> path;
    for (auto _ : state) {
        // The same path array is passed on each pass, so any storage it keeps is reused.
        grid->Search(grid->GetNode(0, 0), grid->GetNode(grid->width - 1, grid->height - 1), 1, 1 << 20, true, &path);
        benchmark::DoNotOptimize(path.Data());
    }
    // Both counters describe the last search; the fixed maze and end points make each pass ask the
    // same question.
    state.counters["expansions"] = grid->last_expansions;
    state.counters["nodes"] = path.Count();
}

void BM_PlainAStar(benchmark::State& state) {
    Maze maze((int)state.range(0));
    Pathfinding::NavigationGrid* grid = maze.pathfinder.grid;
    int expansions = 0, cost = 0;
    for (auto _ : state) {
        // The cost and closed arrays are allocated anew in each call, so that work is part of the
        // measured time.
        cost = PlainAStar(grid, grid->GetNode(0, 0), grid->GetNode(grid->width - 1, grid->height - 1), &expansions);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["expansions"] = expansions;
    state.counters["cost"] = cost;
}

BENCHMARK(BM_FindPath)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAStar)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
