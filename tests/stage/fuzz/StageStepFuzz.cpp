// Random actors with random velocities (NaN and infinities included), masses and flags, stepped
// 100 times: never a crash, and the pools and the spatial database stay consistent.
// Input: two bytes of stage size, then 32-byte actor records
//   type, flag bits, x, y, z, vx, vy, vz, mass (floats, little-endian), one byte of facing.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

const char* const kTypes[4] = {"actors/walker.xml", "actors/wall.xml", "actors/bullet.xml", "actors/crate.xml"};

void Write(const std::string& root, const char* name, const std::string& parameters, const std::string& collider) {
    std::filesystem::create_directories(root + "/actors");
    std::ofstream(root + "/" + name) << "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\">\n<node id=\"PARAMETERS\" "
                                     << parameters << " />\n<node id=\"COLLIDER\" generation_method=\"MANUAL\" "
                                     << collider << " />\n</array></root>\n";
}

ActorType* g_types[4];

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    char pattern[] = "/tmp/vq-stage-fuzz-XXXXXX";
    std::string root = mkdtemp(pattern);
    std::ofstream(root + "/friend-groups.xml")
        << "<?xml version=\"1.0\"?>\n<root><array id=\"FRIEND_GROUPS\">\n"
           "<node id=\"ENVIRONMENT\" group_id=\"1000\" tolerance=\"0\" />\n"
           "<node id=\"ENEMIES\" group_id=\"20\" tolerance=\"1\" />\n"
           "<node id=\"PLAYER\" group_id=\"1\" tolerance=\"1\" />\n</array></root>\n";
    Write(root, kTypes[0],
          "renderer=\"Default\" ai=\"Null\" friend_group=\"ENEMIES\" additional_flags=\"SOLID,FRIEND_OR_FOE\" "
          "hit_points=\"50\" mass=\"1\" restitution_coefficient=\"0.5\" friction=\"0.2\"",
          "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"");
    Write(root, kTypes[1],
          "renderer=\"Default\" ai=\"Null\" friend_group=\"ENVIRONMENT\" additional_flags=\"STATIC,SOLID,WALL\"",
          "type=\"BOX\" box_dimensions=\"60,60,100\"");
    Write(root, kTypes[2],
          "renderer=\"Default\" ai=\"Null\" friend_group=\"ENVIRONMENT\" additional_flags=\"PROJECTILE,SOLID\" "
          "damage=\"10\"",
          "type=\"SPHERE\" sphere_radius=\"4\"");
    Write(root, kTypes[3],
          "renderer=\"Default\" ai=\"Null\" friend_group=\"PLAYER\" additional_flags=\"SOLID,FRIEND_OR_FOE\" "
          "hit_points=\"20\" mass=\"3\"",
          "type=\"BOX\" box_dimensions=\"20,20,40\"");
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    ActorAI::RegisterBuiltIns();
    FriendGroup::LoadAll();
    StageObjectPools::Init();
    Stage::Construct();
    for (int i = 0; i < 4; ++i) g_types[i] = ActorType::Get(kTypes[i], 1);
}

float ReadFloat(const uint8_t* p) {
    float f;
    memcpy(&f, p, sizeof f);
    return f;
}

void Check(Stage* stage) {
    SpatialDatabaseImplementation* db = stage->spatial_database;
    if (!db || !db->CheckSubtreeCounts()) abort();
    int inDatabase = 0;
    for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
        StageObject* o = stage->GetStageObjectByIndex(i);
        if (!o || o->serial_number == 0 || o->stage != stage) abort();
        if (o->IsInSpatialDatabase()) ++inDatabase;
    }
    if (db->CountEntries() != inDatabase) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size < 2) return 0;
    Stage* stage = Stage::Get();
    if (!stage->Init(4 + data[0] % 29, 4 + data[1] % 29, 60)) abort();
    stage->active = true;
    static GroundTileType tile;
    for (int i = 0; i < stage->width * stage->height; ++i)
        if ((i * 7) % 5) stage->cells[i].tile.tile = &tile;
    const uint32_t kToggled[6] = {
        ACTOR_FLAG_SOLID,     ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES, ACTOR_FLAG_STAYS_ON_GROUND,
        ACTOR_FLAG_IMMOVABLE, ACTOR_FLAG_AFFECTED_BY_GRAVITY,          ACTOR_FLAG_PROJECTILE};
    for (size_t at = 2; at + 32 <= size && stage->GetNumberOfActors() < 400; at += 32) {
        const uint8_t* r = data + at;
        ActorType* type = g_types[r[0] % 4];
        float position[3] = {ReadFloat(r + 4), ReadFloat(r + 8), ReadFloat(r + 12)};
        for (float& v : position)
            if (!(fabsf(v) < 1e6f)) v = 0.0f;
        Actor* actor = stage->CreateActor(type, position, r[1] & 1, (float)r[31] * 0.0245f);
        if (!actor) continue;
        actor->awake = true;
        if (!(actor->flags & ACTOR_FLAG_STATIC)) {
            for (int k = 0; k < 6; ++k)
                if (r[1] & (2 << k)) actor->flags ^= kToggled[k];
        }
        actor->velocity[0] = ReadFloat(r + 16);
        actor->velocity[1] = ReadFloat(r + 20);
        actor->velocity[2] = ReadFloat(r + 24);
        actor->parameters.mass = ReadFloat(r + 28);
    }
    Check(stage);
    for (int step = 0; step < 100; ++step) {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i)
            static_cast<Actor*>(stage->GetActorByIndex(i))->lastVisibleTime = (int32_t)stage->GetTime();
        stage->Step(1.0f / 60.0f);
    }
    Check(stage);
    stage->Free();
    return 0;
}
