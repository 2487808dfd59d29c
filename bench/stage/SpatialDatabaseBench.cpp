// The spatial database against the work it saves: a sphere query beside a brute-force scan of
// the same objects, and a moving actor's Update beside Remove + Insert.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

const int kObjects = 5000;
const float kRadius = 300.0f;

void SetBounds(StageObject* object, float x, float y, float z, float extent) {
    StageObjectBounds& b = object->bounds;
    b.centre[0] = x;
    b.centre[1] = y;
    b.centre[2] = z;
    b.extent = extent;
    for (unsigned i = 0; i < 3; ++i) {
        b.min[i] = b.centre[i] - extent;
        b.max[i] = b.centre[i] + extent;
    }
    object->transform.node.world_position[0] = x;
    object->transform.node.world_position[1] = y;
    object->transform.node.world_position[2] = z;
}

// A 64 x 64 stage (3840 units a side) holding 5,000 objects: two thirds moving actors in the
// grid, the rest ground decals, lights and static actors in the trees.
struct World {
    World() {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        StageObjectPools::Init();
        Stage::Construct();
        stage = Stage::Get();
        stage->Init(64, 64, 60);
        srand(5);
        float origin[3] = {0, 0, 0};
        for (unsigned i = 0; i < kObjects; ++i) {
            int pick = rand() % 6;
            int kind = pick < 4 ? STAGE_OBJECT_ACTOR : pick == 4 ? STAGE_OBJECT_GROUND_DECAL : STAGE_OBJECT_LIGHT;
            StageObject* object = stage->CreateStageObject(kind, origin);
            if (kind == STAGE_OBJECT_ACTOR && rand() % 4 == 0) static_cast<Actor*>(object)->flags = ACTOR_FLAG_STATIC;
            SetBounds(object, (float)(rand() % 3840), (float)(rand() % 3840), 0, 10.0f + (float)(rand() % 40));
            stage->spatial_database->Insert(object);
            objects.push_back(object);
        }
    }
    Stage* stage;
    std::vector<StageObject*> objects;
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_QuerySphere(benchmark::State& state) {
    World& world = TheWorld();
    std::vector<StageObject*> results(kObjects);
    SpatialQuery query = {0x8, nullptr, results.data(), 0, kObjects};
    unsigned i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const StageObjectBounds& at = world.objects[(i++ * 7919u) % kObjects]->bounds;
        world.stage->spatial_database->QuerySphere(&query, at.centre[0], at.centre[1], 0, kRadius);
        found += query.count;
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["found"] = benchmark::Counter((double)found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuerySphere);

void BM_BruteForceSphere(benchmark::State& state) {
    World& world = TheWorld();
    std::vector<StageObject*> results(kObjects);
    unsigned i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const StageObjectBounds& at = world.objects[(i++ * 7919u) % kObjects]->bounds;
        int count = 0;
        for (StageObject* object : world.objects) {
            const StageObjectBounds& b = object->bounds;
            float dx = b.centre[0] - at.centre[0], dy = b.centre[1] - at.centre[1], dz = b.centre[2];
            float reach = b.extent + kRadius;
            if (dx * dx + dy * dy + dz * dz < reach * reach) results[count++] = object;
        }
        found += count;
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["found"] = benchmark::Counter((double)found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BruteForceSphere);

// One actor walking 4 units a step through the crowd, as the movement pass moves it.
template <bool kUpdate>
void MovingActor(benchmark::State& state) {
    World& world = TheWorld();
    StageObject* actor = nullptr;
    for (StageObject* object : world.objects) {
        if (object->kind == STAGE_OBJECT_ACTOR && static_cast<Actor*>(object)->flags == 0) {
            actor = object;
            break;
        }
    }
    SpatialDatabaseImplementation* db = world.stage->spatial_database;
    float x = 100.0f;
    for (auto _ : state) {
        x += 4.0f;
        if (x > 3700.0f) x = 100.0f;
        SetBounds(actor, x, 1900.0f, 0.0f, 20.0f);
        if (kUpdate) {
            db->Update(actor);
        } else {
            db->Remove(actor);
            db->Insert(actor);
        }
    }
}
void BM_ActorUpdate(benchmark::State& state) { MovingActor<true>(state); }
void BM_ActorRemoveInsert(benchmark::State& state) { MovingActor<false>(state); }
BENCHMARK(BM_ActorUpdate);
BENCHMARK(BM_ActorRemoveInsert);

}  // namespace
