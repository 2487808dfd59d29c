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

// A 64 x 64 stage (3840 units a side) holding 5,000 objects: two thirds actors (a quarter of
// them static, in the tree), the rest ground decals and lights in the trees. 300 of the moving
// actors crowd round the middle of the stage, 3 x 3 cells, as enemies round the player.
const int kCrowd = 300;
const float kCrowdCentre = 1935.0f;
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
            int pick = i < kCrowd ? 0 : rand() % 6;
            int kind = pick < 4 ? STAGE_OBJECT_ACTOR : pick == 4 ? STAGE_OBJECT_GROUND_DECAL : STAGE_OBJECT_LIGHT;
            StageObject* object = stage->CreateStageObject(kind, origin);
            if (kind == STAGE_OBJECT_ACTOR && rand() % 4 == 0) static_cast<Actor*>(object)->flags = ACTOR_FLAG_STATIC;
            if (i < kCrowd) {
                kind = STAGE_OBJECT_ACTOR;
                static_cast<Actor*>(object)->flags = 0;
            }
            SetBounds(object, (float)(rand() % 3840), (float)(rand() % 3840), 0, 10.0f + (float)(rand() % 40));
            if (i < kCrowd)
                SetBounds(object, kCrowdCentre - 135.0f + (float)(rand() % 270),
                          kCrowdCentre - 135.0f + (float)(rand() % 270), 0, 20.0f);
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

// Sphere queries centred on the objects in turn; the argument is the kind mask (all kinds, or
// actors only as damage and perception ask).
void BM_QuerySphere(benchmark::State& state) {
    World& world = TheWorld();
    const int32_t mask = (int32_t)state.range(0);
    std::vector<StageObject*> results(kObjects);
    SpatialQuery query = {mask, nullptr, results.data(), 0, kObjects};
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
BENCHMARK(BM_QuerySphere)->Arg(0xffffff)->Arg(0x8);

// The same questions answered by testing every object.
void BM_BruteForceSphere(benchmark::State& state) {
    World& world = TheWorld();
    const int32_t mask = (int32_t)state.range(0);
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
            if (dx * dx + dy * dy + dz * dz < reach * reach && (mask & (1 << object->kind))) results[count++] = object;
        }
        found += count;
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["found"] = benchmark::Counter((double)found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BruteForceSphere)->Arg(0xffffff)->Arg(0x8);

// One actor of the crowd walking 4 units a step back and forth through it, as the movement pass
// moves it: most steps stay in the cell, one in 22 crosses into the next.
template <bool kUpdate>
void MovingActor(benchmark::State& state) {
    World& world = TheWorld();
    StageObject* actor = world.objects[0];
    SpatialDatabaseImplementation* db = world.stage->spatial_database;
    SetBounds(actor, kCrowdCentre - 130.0f, kCrowdCentre, 0.0f, 20.0f);
    db->Update(actor);
    StageObjectBounds& b = actor->bounds;
    // The walker's x is kept here, not read back from the box it was just written to: reading it
    // back would chain every step to the last one's store and time that chain besides the update.
    float x = b.centre[0];
    float step = 4.0f;
    for (auto _ : state) {
        // Walking along x moves the box's centre and its x range.
        x += step;
        b.centre[0] = x;
        b.min[0] = x - 20.0f;
        b.max[0] = x + 20.0f;
        if (x > kCrowdCentre + 130.0f || x < kCrowdCentre - 130.0f) step = -step;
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
