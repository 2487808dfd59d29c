// Loading actor types against the data manager's parse of the same files, and the circle push-out
// against a plain point-to-segment loop over the same 64 edges.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actors/ActorAI.h"
#include "actors/ActorCollider.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"

namespace {

// Times two separate parts of the actor code, each beside a simpler baseline. For loading,
// SetUpWorld builds a temporary resource directory once and records 200 generated files in Names;
// one benchmark makes actor types from them, the other opens each file through DataManager,
// fetches one node and releases it. For collision, Ring builds a 64-sided collider that
// CollideCircle and a handwritten distance loop probe with the same eight points.
const int kTypes = 200;

// Filled once by SetUpWorld with names relative to the resource root, and read by both loading
// benchmarks.
std::vector<std::string>* Names() {
    static std::vector<std::string> names;
    return &names;
}

// A res:// of 200 actor-type files made from the shipped ones.
void SetUpWorld() {
    // Both loading benchmarks call this, possibly several times each; a second run would start the
    // engine again and add the names twice.
    static bool done = false;
    if (done) return;
    done = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    char pattern[] = "/tmp/vq-actors-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    namespace fs = std::filesystem;
    // Working on a copy leaves the source data untouched and puts the generated files beside the
    // rest of the base data.
    fs::copy(std::string(VQ_SOURCE_DIR) + "/data/base", root, fs::copy_options::recursive);
    const char* shipped[] = {"wall-concrete", "wall-broken-inner", "door-sliding", "crate-wood", "dummy"};
    // The five files take turns, so there are 40 copies of each: bench-0, bench-5 and bench-10 all
    // hold wall-concrete.
    for (int i = 0; i < kTypes; ++i) {
        std::ifstream in(root + "/actors/" + shipped[i % 5] + ".xml");
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = "actors/bench-" + std::to_string(i) + ".xml";
        std::ofstream(root + "/" + name) << text;
        Names()->push_back(name);
    }
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    ActorAI::RegisterBuiltIns();
    for (const char* name : {"Wall", "Obstacle", "Bullet", "Door"}) ActorAI::Register(new ActorAI(name));
    FriendGroup::LoadAll();
}

void BM_LoadActorTypes(benchmark::State& state) {
    SetUpWorld();
    for (auto _ : state) {
        // Drops the types of the previous pass so that each pass loads them anew. It sits inside
        // the timed loop, so the figure includes deleting 200 types.
        ActorType::DeleteAll();
        for (const std::string& name : *Names()) benchmark::DoNotOptimize(ActorType::Get(name.c_str(), 1));
    }
    state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_LoadActorTypes)->Unit(benchmark::kMillisecond);

void BM_DataManagerParseSameFiles(benchmark::State& state) {
    SetUpWorld();
    for (auto _ : state) {
        for (const std::string& name : *Names()) {
            DMDatabase* database = DataManager::GetDatabase(name.c_str());
            benchmark::DoNotOptimize(database->GetNode("ACTOR", "PARAMETERS"));
            DataManager::ReleaseDatabase(database);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_DataManagerParseSameFiles)->Unit(benchmark::kMillisecond);

ActorCollider* Ring() {
    static ActorCollider collider;
    // An empty edge list marks the first call; later calls return the finished ring.
    if (collider.edge_list.Count() == 0) {
        collider.type = ActorCollider::EDGES;
        for (int i = 0; i < 64; ++i) {
            // Edge i runs from the larger angle a1 back to a0, which makes the ring clockwise with
            // y pointing up. Edge 0 goes from about (99.5, 9.8) to (100, 0). Swapping the ends
            // would reverse the winding.
            float a0 = 6.2831853f * i / 64, a1 = 6.2831853f * (i + 1) / 64;
            float s[2] = {100 * cosf(a1), 100 * sinf(a1)}, e[2] = {100 * cosf(a0), 100 * sinf(a0)};
            collider.edge_list.AddEdge(s, e);
        }
    }
    return &collider;
}

// The centre and (120, 0) are farther than the test radius of 8 from the ring; the other six lie
// within it, some just inside the ring and some just outside. (95, 3), for one, is about 5 units
// inside.
const float kProbes[8][2] = {{0, 0}, {95, 3}, {-97, 10}, {50, 88}, {120, 0}, {0, -101}, {70, -70}, {-10, 99}};

void BM_CollideCircle64(benchmark::State& state) {
    ActorCollider* collider = Ring();
    float push[2];
    for (auto _ : state) {
        for (const auto& p : kProbes) benchmark::DoNotOptimize(collider->CollideCircle(p, 8.0f, push));
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_CollideCircle64);

// The plain loop: the distance from the point to each segment.
void BM_PointToSegmentLoop64(benchmark::State& state) {
    ActorCollider* collider = Ring();
    for (auto _ : state) {
        for (const auto& p : kProbes) {
            float nearest = 1e30f;
            for (const ColliderEdge& e : collider->edge_list.edges) {
                float ex = e.end[0] - e.start[0], ey = e.end[1] - e.start[1];
                // Projects the point on the edge as a fraction of its length, which the next line
                // clamps to the ends. For an edge from (0, 0) to (10, 0) and the point (15, 3), t
                // is 150 / 100 = 1.5, clamped to 1, and the squared distance is 25 + 9 = 34. An
                // edge of zero length would divide by zero; the ring has none.
                float t = ((p[0] - e.start[0]) * ex + (p[1] - e.start[1]) * ey) / (ex * ex + ey * ey);
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                float dx = e.start[0] + t * ex - p[0], dy = e.start[1] + t * ey - p[1];
                // Squared distances are enough to find the nearest edge, so no square root is
                // taken.
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
            benchmark::DoNotOptimize(nearest);
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_PointToSegmentLoop64);

}  // namespace
