// Actor-type, friend-group and collider data from arbitrary XML: never a crash, collider values
// always finite. The first byte picks what the rest is read as.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "actors/ActorAI.h"
#include "actors/ActorCollider.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "render/Model.h"

namespace {

// The fuzzer calls the entry point many times in one process, so the engine is set up on the first
// call only.
void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    ActorAI::RegisterBuiltIns();
    // Plain prototypes under these names, so that input naming them resolves to a behaviour.
    for (const char* name : {"Wall", "Obstacle", "Bullet", "Door"}) ActorAI::Register(new ActorAI(name));
    FriendGroup::Add("ENVIRONMENT", 1000, 0);
    FriendGroup::Add("ENEMIES", 20, 1);
}

// Aborting is what makes the fuzzer record the input as a failure.
void CheckFinite(float v) {
    if (!std::isfinite(v)) abort();
}

void CheckCollider(const ActorCollider& c) {
    CheckFinite(c.sphere_radius);
    CheckFinite(c.cylinder_radius);
    CheckFinite(c.cylinder_min_z);
    CheckFinite(c.cylinder_max_z);
    for (float v : c.cylinder_offset) CheckFinite(v);
    CheckFinite(c.edge_list.band_min_z);
    CheckFinite(c.edge_list.band_max_z);
    for (const ColliderEdge& e : c.edge_list.edges) {
        for (float v : {e.start[0], e.start[1], e.end[0], e.end[1], e.normal[0], e.normal[1]}) CheckFinite(v);
    }
    // No input may produce more than 128 edges.
    if (c.edge_list.Count() > 64 * 2) abort();
    // The results are ignored; the queries only have to survive whatever collider was loaded.
    float p[2] = {1, 2}, push[2];
    c.CollideCircle(p, 10.0f, push);
    float from[3] = {-100, 3, -10}, to[3] = {100, -3, -20};
    ColliderHit hit;
    c.RayIntersect(&hit, from, to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size < 1) return 0;
    DMDatabase database;
    if (!database.LoadFromMemory(data + 1, size - 1)) return 0;
    // The remainder picks the reader: 3 reads an actor type, 4 friend groups, 5 a collider with a
    // model.
    switch (data[0] % 3) {
        case 0: {
            ActorType type("fuzz/actor.xml");
            type.ReadDefinition(&database);
            DMNode* node = database.GetNode("ACTOR", "COLLIDER");
            // Without a COLLIDER node the collider is read from PARAMETERS. That may be absent
            // too, so Load must accept null.
            if (!node) node = database.GetNode("ACTOR", "PARAMETERS");
            type.collider.Load(node, nullptr);
            CheckCollider(type.collider);
            const ActorParameters& p = type.parameters;
            for (float v :
                 {p.mass, p.hit_points, p.move_speed, p.friction, p.scale, p.birth_duration, p.death_duration})
                CheckFinite(v);
            // Written as a negated comparison so that a NaN scale fails as well.
            if (!(p.scale > 0.0f) || p.birth_duration < 0.001f || p.mass < 0.0f) abort();
            break;
        }
        case 1: {
            // Groups live in a static list that outlasts this input. Anything added is wiped and
            // the two defaults restored, so the next input starts from the same state.
            int before = FriendGroup::Count();
            FriendGroup::LoadFromDatabase(&database);
            // Keep the two defaults only.
            while (FriendGroup::Count() > before) {
                FriendGroup::DeleteAll();
                FriendGroup::Add("ENVIRONMENT", 1000, 0);
                FriendGroup::Add("ENEMIES", 20, 1);
            }
            break;
        }
        default: {
            ActorCollider collider;
            DMNode* node = database.GetNode("ACTOR", "COLLIDER");
            collider.Load(node, ModelManager::Get()->FindModel("box"));
            CheckCollider(collider);
            // A hull needs at least three edges. It rewrites the list, so the collider is checked
            // again afterwards.
            if (collider.edge_list.Count() > 2) collider.edge_list.MakeConvexHull();
            CheckCollider(collider);
            break;
        }
    }
    return 0;
}
