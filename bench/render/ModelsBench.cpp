// Models side by side with their plain counterparts:
// - LoadFromContainer of a 2,500-vertex model vs one fread of the same file;
// - SkeletonPose::UpdateTransforms of 32 bones vs a plain loop of the same three 4x4 products per bone.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "render/Model.h"

namespace {

// Builds its own inputs, so no shipped data is needed. BenchData fills a grid model in memory, has
// it written as a container under a temporary folder, and both file benchmarks then read that one
// file, one through Model and one as raw bytes. The other pair builds the same bone chain with
// MakeChain and compares the pose update with the bare matrix products. The vertex count has to
// stay 50 x 50, since the grid side is written out separately in BenchData.
const int kVertices = 2500;
const int kBones = 32;

// Callback for nftw: a non-zero result from remove ends the walk early.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// A skinned grid of 50 x 50 vertices with normals, texture coordinates, tangents and one weight
// per vertex, written as user://bench.model.
struct BenchData {
    std::string root;
    std::string path;  // host path of the container

    BenchData() {
        // mkdtemp overwrites the trailing X characters in place, so this has to be a writable
        // array and not a pointer to a literal.
        char templ[] = "/tmp/vq-models-bench-XXXXXX";
        root = mkdtemp(templ);
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        VQFileSystem::Initialize(root.c_str());
        vq_folder_roots_t roots;
        roots.res.Set(root.c_str());
        roots.user.Set((root + "/user").c_str());
        roots.cache.Set((root + "/cache").c_str());
        roots.logs.Set((root + "/logs").c_str());
        VQFileSystem::InitializeUserPaths(&roots);

        Model model;
        model.name = "bench";
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        material->name = "m";
        model.materials.push_back(material);
        ModelSurface* s = new ModelSurface(&model);
        s->name = "grid";
        s->material = material;
        model.surfaces.push_back(s);
        // 49 x 49 = 2401 quads, or 14406 indices. The highest vertex number is 2499, so it fits
        // the 16-bit indices.
        const int side = 50, quads = (side - 1) * (side - 1);
        s->Allocate(kVertices, quads * 6);
        for (int v = 0; v < kVertices; ++v) {
            // The third coordinate cycles through 0 to 4 (v = 3 gives 21 % 5 = 1), so the grid is
            // bumpy and its normals differ from one another.
            float p[3] = {(float)(v % side), (float)(v / side), (float)((v * 7) % 5)};
            memcpy(s->positions + v * 3, p, sizeof p);
            s->texcoords[v * 2] = p[0] / side;
            s->texcoords[v * 2 + 1] = p[1] / side;
            s->colours[v] = 0xFFFFFFFFu;
        }
        int k = 0;
        for (int y = 0; y + 1 < side; ++y) {
            for (int x = 0; x + 1 < side; ++x) {
                int a = y * side + x;
                // Two triangles a quad with the same winding: for a = 0 they are 0, 1, 50 and 1,
                // 51, 50.
                for (int i : {a, a + 1, a + side, a + 1, a + side + 1, a + side}) s->indices[k++] = (uint16_t)i;
            }
        }
        // Needs the positions and indices filled in above; the tangents also depend on the texture
        // coordinates, so both calls come last.
        s->CalculateNormals();
        s->CalculateTangents();
        model.skeleton = new Skeleton("bench");
        float bind[16];
        IdentityMatrix4x4(bind);
        model.skeleton->AddBone("root", "", bind);
        s->weight_count = kVertices;
        s->weights = (ModelVertexWeight*)malloc(sizeof(ModelVertexWeight) * kVertices);
        // Bone 0, vertex v, full weight: every vertex follows the single root bone.
        for (int v = 0; v < kVertices; ++v) s->weights[v] = {0, (uint16_t)v, 1.0f};
        model.BuildContainer("user://bench.model");
        path = root + "/user/bench.model";
    }
    // The file system is shut down before its folders go. FTW_DEPTH visits contents before their
    // directory, because remove fails on a directory that is not empty, and FTW_PHYS keeps the
    // walk from following symbolic links out of the tree.
    ~BenchData() {
        VQFileSystem::Shutdown();
        nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

BenchData& Data() {
    static BenchData data;
    return data;
}

void BM_LoadFromContainer(benchmark::State& state) {
    // Called only for its effect: the container must be on disk before timing starts.
    Data();
    for (auto _ : state) {
        // Declared inside the loop, so each iteration loads into an empty model and its
        // destruction is timed as well.
        Model model;
        if (!model.LoadFromContainer("user://bench.model") || model.GetVertexCount() != kVertices)
            state.SkipWithError("container");
        benchmark::DoNotOptimize(model.surfaces[0]->positions);
    }
}
// Wall-clock time, because CPU time would leave out any wait for the file.
BENCHMARK(BM_LoadFromContainer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FreadContainerFile(benchmark::State& state) {
    BenchData& data = Data();
    for (auto _ : state) {
        FILE* file = fopen(data.path.c_str(), "rb");
        // The size comes from the position at the end of the file; without the seek back to the
        // start, fread would find nothing left to read.
        fseek(file, 0, SEEK_END);
        long size = ftell(file);
        fseek(file, 0, SEEK_SET);
        char* bytes = (char*)malloc((size_t)size);
        if (fread(bytes, 1, (size_t)size, file) != (size_t)size) state.SkipWithError("fread");
        benchmark::DoNotOptimize(bytes);
        free(bytes);
        fclose(file);
    }
}
BENCHMARK(BM_FreadContainerFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A chain of 32 bones, each one unit along x from its parent, every bone turned a little.
Skeleton* MakeChain() {
    // The caller owns the result; both benchmarks delete it after their loops.
    Skeleton* skeleton = new Skeleton("chain");
    for (int b = 0; b < kBones; ++b) {
        float bind[16];
        IdentityMatrix4x4(bind);
        // Element 3 is the x translation, measured from the origin and not from the parent: bone 5
        // sits at x = 5, one past bone 4.
        bind[3] = (float)b;
        std::string name = "b" + std::to_string(b), parent = b ? "b" + std::to_string(b - 1) : "";
        skeleton->AddBone(name.c_str(), parent.c_str(), bind);
    }
    // Comes after the last AddBone, so the whole chain exists when the bones are linked.
    skeleton->LinkBones();
    return skeleton;
}

void BM_UpdateTransforms32(benchmark::State& state) {
    Skeleton* skeleton = MakeChain();
    SkeletonPose pose(skeleton);
    for (SkeletonBonePose& bone : pose.bone_poses) {
        // Together with element 3 this is close to a unit quaternion (0.9801 + 0.0199 is about 1),
        // so the bones turn with almost no scaling.
        bone.rotation[0] = 0.99f;
        bone.rotation[3] = 0.141f;
    }
    float root[16];
    IdentityMatrix4x4(root);
    for (auto _ : state) {
        // Moving the root a little each time gives every iteration new input.
        root[3] += 0.001f;
        pose.UpdateTransforms(root);
        benchmark::DoNotOptimize(pose.bone_poses[kBones - 1].S[3]);
    }
    delete skeleton;
}
BENCHMARK(BM_UpdateTransforms32);

// The same three products per bone (parent x bind, x local, x inverse bind) over flat arrays.
void BM_PlainProducts32(benchmark::State& state) {
    Skeleton* skeleton = MakeChain();
    float local[kBones][16], w[kBones][16], s[kBones][16];
    // Identity matrices here, where the pose has turned bones: the values differ, but there are
    // still three products a bone.
    for (int b = 0; b < kBones; ++b) IdentityMatrix4x4(local[b]);
    float root[16];
    IdentityMatrix4x4(root);
    for (auto _ : state) {
        root[3] += 0.001f;
        for (int b = 0; b < kBones; ++b) {
            // Reads the result of the previous bone, so the bones must be worked in index order;
            // bone 0 starts from the root matrix.
            const float* parent = b ? s[b - 1] : root;
            float pb[16];
            MultiplyMatrix4x4(parent, skeleton->bones[(size_t)b].rest, pb);
            MultiplyMatrix4x4(pb, local[b], w[b]);
            MultiplyMatrix4x4(w[b], skeleton->bones[(size_t)b].inverse_bind, s[b]);
        }
        // The last bone depends on all those before it, so keeping this value keeps the whole
        // chain of products.
        benchmark::DoNotOptimize(s[kBones - 1][3]);
    }
    delete skeleton;
}
BENCHMARK(BM_PlainProducts32);

}  // namespace
