// The projectile renderers against a plain draw loop: 2,000 plasma bolts, each a trail and a head
// queued into the stage's particle batch and flushed by bitmap, beside the same 4,000 quads drawn
// one by one with VQ_Graphics_DrawBitmapQuad in projectile order. Run under xvfb on the Vulkan
// software device.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/FriendGroup.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "render/StageRenderLists.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

// Draws 2,000 projectiles through their type's renderer and, as a baseline, the same quads with
// one draw call each. Start brings up the renderer and then the world, once, and keeps the result
// so that both benchmarks can skip when it failed. Frame wraps either way of drawing in the same
// begin and end calls. In the first benchmark the shots queue quads into a particle batch of the
// stage that is then flushed; the second copies those queued quads before timing and submits them
// itself.
const int kProjectiles = 2000;

// Set by StartRenderer and kept until the process ends. Frame uses it unchecked, so it may run
// only after Start has returned true.
RendererImplementationVulkan* g_renderer = nullptr;
vq_graphics_api_t g_table;
vq_api_t g_api;
std::vector<Actor*> g_shots;

// Reports the same 640 x 480 that StartRenderer passes to Init; change the two together.
void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Render-target bitmaps: they get their texture at once, so every quad is really drawn.
vq_bitmap_t* MakeBitmap(const char* name, int width, int height) {
    // The values are matched to the fields by position, so reordering vq_bitmap_desc_t would
    // silently change their meaning.
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, width, height, 1, 1, 0, 0};
    return g_table.CreateBitmap(name, &desc);
}

bool StartRenderer() {
    // Loads Mesa's software Vulkan driver ahead of the renderer, and RTLD_NODELETE keeps it mapped
    // even after a dlclose. The result is not checked: if the library is absent, the HasInstance
    // and Init tests decide whether the start goes on.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    g_renderer = new RendererImplementationVulkan(nullptr, "bench_projectiles");
    if (!g_renderer->HasInstance()) return false;
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {640, 480, 1};
    if (!g_renderer->Init(nullptr, &platform, &display)) return false;
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(g_renderer);
    VQG_StartShaderTranslator(g_renderer, false);
    g_renderer->PostInit();
    VQG_CreateBufferManager(g_renderer);
    if (!VQG_RestoreGraphics(g_renderer)) return false;
    // The table depends on the renderer's vertex colour order, so it can only be filled once the
    // renderer exists. MakeBitmap calls through it.
    VQ_Graphics_FillTable(&g_table, g_renderer->UsesSwappedVertexColors());
    g_api.graphics = &g_table;
    vq = &g_api;
    return true;
}

// A stage of 2,000 plasma bolts on the 640 x 480 screen flying along x, each with its trail
// starting 100 units back.
bool StartWorld() {
    char pattern[] = "/tmp/vq-projectiles-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/actors");
    Write(root + "/friend-groups.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"FRIEND_GROUPS\">\n"
          "<node id=\"ENVIRONMENT\" group_id=\"1000\" tolerance=\"0\" />\n</array></root>\n");
    Write(root + "/actors/bolt.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\">\n<node id=\"PARAMETERS\" "
          "renderer=\"ProjectilePlasmaBolt\" ai=\"Null\" friend_group=\"ENVIRONMENT\" trail_length=\"64\" />\n"
          "</array></root>\n");
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    ActorAI::RegisterBuiltIns();
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    FriendGroup::LoadAll();
    StageObjectPools::Init();
    Stage::Construct();
    Stage* stage = Stage::Get();
    if (!stage->Init(40, 40, 60)) return false;
    ActorType* type = ActorType::Get("actors/bolt.xml", 1);
    // The XML names no bitmaps; they are put straight into the type. Trail and head get different
    // ones, so drawing in projectile order changes bitmap at each quad, while the batch can group
    // them.
    type->rendererData.trail_bitmap = MakeBitmap("bench trail", 8, 64);
    type->rendererData.move_bitmap = MakeBitmap("bench head", 32, 32);
    for (int i = 0; i < kProjectiles; ++i) {
        // 50 columns 12 apart and 40 rows 11 apart keep the heads on the screen: x from 20 to 608,
        // y from 20 to 449. Projectile 125 is at 320, 42.
        float at[3] = {20.0f + (float)(i % 50) * 12.0f, 20.0f + (float)(i / 50) * 11.0f, -30.0f};
        Actor* actor = stage->CreateActor(type, at, 1, 0.0f);
        if (!actor) return false;
        // Nothing steps this stage, so the state of a bolt in flight is written by hand here and
        // in the lines below.
        actor->lifeState = 1;
        actor->launchTransform.position[0] = at[0] - 100.0f;
        actor->launchTransform.position[1] = at[1];
        actor->launchTransform.position[2] = at[2];
        CVBulletState* bullet = new CVBulletState();
        bullet->trailColor[1] = 0.6f;
        bullet->drawColor[2] = 0.5f;
        actor->aiState = bullet;
        // Raw pointers will do because the stage is neither stepped nor freed once it has been
        // built.
        g_shots.push_back(actor);
    }
    return true;
}

bool Start() {
    // Two flags, so that a failed start is remembered as well: later calls return false without
    // trying again.
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    // The order matters, because StartWorld creates bitmaps through the table that StartRenderer
    // fills; if the first fails, the second is not tried.
    ok = StartRenderer() && StartWorld();
    return ok;
}

// A template so that it takes both the plain function DrawShots and a lambda with captures. The
// cost of beginning and ending a frame is part of both figures.
template <typename Draw>
void Frame(Draw draw) {
    g_renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    g_renderer->OnFrameStarted();
    VQ_Graphics_SetDepthRange(10.1f, 144.0f, 384.0f);
    float z = 144.0f;
    VQ_Graphics_SetDepth(&z);
    draw();
    g_renderer->OnFrameFinishing();
    // Has to come before EndFrame, while the frame can still take the draws gathered in the batch.
    VQG_CloseBatch();
    g_renderer->EndFrame();
}

BitmapBatch& Batch() { return Stage::Get()->bitmap_batches[Stage::BITMAP_BATCH_PARTICLES_HIGH]; }

// The shots queue their quads into the batch, and Flush submits them. Clearing first makes sure
// that nothing queued earlier is drawn again.
void DrawShots() {
    Batch().Clear();
    for (Actor* shot : g_shots) shot->type->renderer->Draw(shot, 1);
    Batch().Flush();
}

void BM_ProjectileRenderers(benchmark::State& state) {
    if (!Start()) {
        // The state must not be iterated after SkipWithError, hence the return.
        state.SkipWithError("no Vulkan renderer for the front end");
        return;
    }
    for (auto _ : state) Frame(DrawShots);
    state.SetItemsProcessed(state.iterations() * kProjectiles);
}
BENCHMARK(BM_ProjectileRenderers)->Unit(benchmark::kMillisecond);

// The quads the renderers queue, drawn in the order the projectiles come: trail, head, trail, ...
void BM_SameQuadsOneByOne(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("no Vulkan renderer for the front end");
        return;
    }
    struct Queued {
        vq_bitmap_t* bitmap;
        BitmapBatchQuad quad;
    };
    std::vector<Queued> quads;
    // Clearing the batch before each shot leaves just that shot's quads in it, so the copies end
    // up in projectile order. Queuing all shots at once would group them by bitmap and lose the
    // order this baseline is about.
    for (Actor* shot : g_shots) {
        Batch().Clear();
        shot->type->renderer->Draw(shot, 1);
        const BitmapBatch& batch = Batch();
        // Looks at additive buckets alone; a quad queued under another blend mode would be missing
        // from the baseline. The quads counter shows it: two per bolt make 4,000.
        for (int i = 0; i < batch.GetBucketCount(VQ_BLEND_ADDITIVE); ++i) {
            const BitmapBatch::Bucket* bucket = batch.GetBucket(VQ_BLEND_ADDITIVE, i);
            // Copied by value, since the next Clear empties the bucket.
            for (int k = 0; k < bucket->quads.Count(); ++k) quads.push_back({bucket->bitmap, bucket->quads[k]});
        }
    }
    Batch().Clear();
    for (auto _ : state) {
        Frame([&] {
            // Set once per frame, as all the copied quads came from additive buckets.
            VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
            // The cast below reads the quad's corners as vq_vertex_t, so the two layouts have to
            // stay identical.
            for (const Queued& q : quads)
                VQ_Graphics_DrawBitmapQuad(q.bitmap, reinterpret_cast<const vq_vertex_t*>(q.quad.v));
        });
    }
    state.SetItemsProcessed(state.iterations() * kProjectiles);
    state.counters["quads"] = (double)quads.size();
}
BENCHMARK(BM_SameQuadsOneByOne)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
