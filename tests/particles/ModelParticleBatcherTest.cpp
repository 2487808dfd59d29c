// Model particles batched by blend mode and material into chunks of shared buffers.
#include "ParticleTestSupport.h"
#include "particles/ModelParticleBatcher.h"
#include "particles/ParticleDraw.h"
#include "render/ModelInstance.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// A model of one surface of n vertices and n indices, attached by hand to an instance whose
// transformed vertices are the surface's.
struct TestModel {
    // Gives the surface indices 0 to n-1, so an index in a batch shows which copy it came from.
    // The material, texture, model and instance are wired by hand, and the instance borrows the
    // surface's own vertex array instead of holding a transformed copy.
    explicit TestModel(int n) {
        material.textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap = &texture;
        surface = new ModelSurface(&model);
        surface->Allocate(n, n);
        for (int i = 0; i < n; ++i) surface->indices[i] = (uint16_t)i;
        surface->material = &material;
        model.surfaces.push_back(surface);
        instance.model = &model;
        ModelInstanceSurface is = {};
        is.surface = surface;
        is.vertices = surface->simple_vertices;
        instance.surfaces.push_back(is);
    }
    // Detaches what the constructor attached by hand. The instance is the last member and so the
    // first one destroyed; emptied here, its destructor finds neither the borrowed vertices nor
    // the model.
    ~TestModel() {
        instance.surfaces.clear();
        instance.model = nullptr;
    }
    vq_bitmap_t texture = {};
    ModelSurfaceMaterial material;
    Model model;
    ModelSurface* surface;
    ModelInstance instance;
};

class ModelParticleBatcherTest : public ParticleFixture {};

// Sums over all the batches, so it counts chunks whatever blend mode or material they belong to,
// including chunks kept from an earlier frame.
int ChunkCount(const ModelParticleBatcher& batcher) {
    int n = 0;
    for (int b = 0; b < batcher.batches.Count(); ++b) n += batcher.batches[b]->chunks.Count();
    return n;
}

// The two additions with blend mode 1 merge into one draw of 3 + 3 = 6 indices, and the one with
// blend mode 2 gets its own draw of 3. The material is the same throughout, so the blend mode
// alone splits the batches.
TEST_F(ModelParticleBatcherTest, BlendModesMakeBatchesAndModelsShareThem) {
    ModelParticleBatcher batcher;
    TestModel model(3);
    batcher.BeginFrame();
    batcher.AddModel(&model.instance, 1);
    batcher.AddModel(&model.instance, 1);
    EXPECT_EQ(batcher.batches.Count(), 1);
    batcher.AddModel(&model.instance, 2);
    EXPECT_EQ(batcher.batches.Count(), 2);
    batcher.Draw(0);
    EXPECT_EQ(g_recorded.indexed_draws, (std::vector<uint32_t>{6, 3}));
    g_recorded.indexed_draws.clear();
    batcher.Draw(1);
    EXPECT_TRUE(g_recorded.indexed_draws.empty()) << "opaque materials are drawn in pass 0 only";
}

// The chunk is read before any Draw, while it is still locked and its index memory can be seen.
// The second copy starts after three vertices, so its indices 0 and 2 are stored as 0 + 3 = 3 and
// 2 + 3 = 5.
TEST_F(ModelParticleBatcherTest, IndicesAreOffsetByTheChunksVertexCount) {
    ModelParticleBatcher batcher;
    TestModel model(3);
    batcher.AddModel(&model.instance, 1);
    batcher.AddModel(&model.instance, 1);
    ModelParticleBatcher::Chunk* chunk = batcher.batches[0]->chunks[0];
    ASSERT_TRUE(chunk->locked);
    EXPECT_EQ(chunk->index_data[3], 3);
    EXPECT_EQ(chunk->index_data[5], 5);
}

// One vertex plus 1024 makes 1025, which no longer fits the first chunk, so the full surface opens
// a second one. The 1500-vertex surface is larger than an ordinary chunk and gets a buffer of
// exactly its size.
TEST_F(ModelParticleBatcherTest, FullChunkOpensAnotherAndLargeSurfacesGetTheirOwnSize) {
    ModelParticleBatcher batcher;
    TestModel one(1), full(1024), large(1500);
    batcher.BeginFrame();
    batcher.AddModel(&full.instance, 1);
    EXPECT_EQ(ChunkCount(batcher), 1) << "1024 vertices fit an empty chunk";
    batcher.BeginFrame();
    batcher.AddModel(&one.instance, 1);
    batcher.AddModel(&full.instance, 1);
    EXPECT_EQ(ChunkCount(batcher), 2);
    batcher.AddModel(&large.instance, 1);
    EXPECT_EQ(ChunkCount(batcher), 3);
    EXPECT_EQ(g_recorded.vertex_buffer_sizes.back(), 1500u);
    // The same surfaces in the same order must land in the same chunks again. The buffer count
    // below covers the whole test, so three means that none of these frames created a new one.
    for (int frame = 0; frame < 3; ++frame) {
        batcher.BeginFrame();
        batcher.AddModel(&one.instance, 1);
        batcher.AddModel(&full.instance, 1);
        batcher.AddModel(&large.instance, 1);
        batcher.Draw(0);
    }
    EXPECT_EQ(ChunkCount(batcher), 3) << "stable from frame to frame";
    EXPECT_EQ(g_recorded.vertex_buffers_created, 3);
}

// A 16-bit index reaches vertices 0 to 65535, so 65537 vertices can't be addressed and the surface
// is dropped without a chunk. Two surfaces of 40,000 would each fit, but 80,000 together would
// not, so each gets its own chunk.
TEST_F(ModelParticleBatcherTest, NoChunkHoldsMoreThanSixteenBitOffsets) {
    ModelParticleBatcher batcher;
    TestModel huge(65537);
    batcher.AddModel(&huge.instance, 1);
    EXPECT_EQ(ChunkCount(batcher), 0);
    TestModel big(40000);
    batcher.AddModel(&big.instance, 1);
    batcher.AddModel(&big.instance, 1);
    ASSERT_EQ(ChunkCount(batcher), 2) << "two 40,000-vertex surfaces never share one chunk";
    for (int c = 0; c < batcher.batches[0]->chunks.Count(); ++c)
        EXPECT_LE(batcher.batches[0]->chunks[c]->vertex_capacity, ModelParticleBatcher::kMaximumChunkVertices);
}

// BeginFrame drops the models added before it, so last frame's draw isn't repeated. Clear goes
// further and removes the batches themselves.
TEST_F(ModelParticleBatcherTest, BeginFrameWithoutModelsDrawsNothingAndClearFrees) {
    ModelParticleBatcher batcher;
    TestModel model(3);
    batcher.AddModel(&model.instance, 1);
    batcher.Draw(0);
    g_recorded.indexed_draws.clear();
    batcher.BeginFrame();
    batcher.Draw(0);
    EXPECT_TRUE(g_recorded.indexed_draws.empty());
    batcher.Clear();
    EXPECT_EQ(batcher.batches.Count(), 0);
}

// The material's transparent flag picks the pass, not the blend mode: an opaque material with the
// same blend mode 2 is drawn in pass 0 in the first test.
TEST_F(ModelParticleBatcherTest, TransparentMaterialDrawsInPassOne) {
    ModelParticleBatcher batcher;
    TestModel model(3);
    model.material.transparent = true;
    batcher.AddModel(&model.instance, 2);
    batcher.Draw(0);
    EXPECT_TRUE(g_recorded.indexed_draws.empty());
    batcher.Draw(1);
    EXPECT_EQ(g_recorded.indexed_draws, (std::vector<uint32_t>{3}));
}

// The batcher is fetched once and used again after the stage is freed, so Free empties it but
// leaves the pointer usable. A reload must empty it as well.
TEST_F(ModelParticleBatcherTest, TheStagesBatchesGoWithTheStageAndWithReloads) {
    ModelParticleBatcher* batcher = Particles_GetStageBatcher();
    TestModel model(3);
    batcher->AddModel(&model.instance, 1);
    ASSERT_EQ(batcher->batches.Count(), 1);
    stage->Free();
    EXPECT_EQ(batcher->batches.Count(), 0) << "no batch keeps a freed model's material";
    batcher->AddModel(&model.instance, 1);
    ParticleEffectLibrary::ReloadAll();
    EXPECT_EQ(batcher->batches.Count(), 0);
}

}  // namespace
