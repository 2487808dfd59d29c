// A busy stage drawn by world rendering on the Vulkan renderer (the software device), offscreen at
// 1280 x 720: 500 actors (200 concrete walls and 100 crates, static and merged into combined
// models, 150 soldiers walking in circles, 50 crates sliding about) and 2,000 live particles, one
// frame per iteration (stage step, scene draw, the frame submitted and waited for through the
// renderer's capture). Side by side with a plain loop on the same renderer that draws the same
// meshes with the same transforms and textures as one instanced draw per mesh (at most 256
// instances a draw; the particles' quad therefore takes 8).
// Reported: the frame time against a 33 ms budget (counter "budget_ratio", goal <= 1.0) and, on the
// plain loop's line, its time (the ratio of the two lines is the goal <= 2x). For the 2-core figure
// run it under `taskset -c 0,1` with LP_NUM_THREADS=2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

#include "TestShaders.h"
#include "VulkanProgramTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "particles/Particle.h"
#include "render/CombinedModel.h"
#include "render/ModelInstance.h"
#include "render/ShaderEffect.h"
#include "render/stage/StageWorldRendering.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "stage/GroundTile.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

// Builds one World on first use and times two ways of drawing it. The constructor starts the
// services and the renderer, fills a stage with actors and particles, and last of all collects the
// plain loop's meshes and matrices from those same actors. StageFrame then moves, steps and draws
// the real stage, while PlainFrame replays the collected matrices with the stage camera. Both end
// by reading back a capture, so a frame's time includes the device's work. If setup fails, ok
// stays false and the benchmarks skip with the reason in why.
const int kWidth = 1280, kHeight = 720;
// In cells of 60 units, the size passed to Stage::Init: 24 x 60 = 1440 and 18 x 60 = 1080.
const int kCellsWide = 24, kCellsHigh = 18;  // 1440 x 1080 world units
const int kWalls = 200, kStaticCrates = 100, kSoldiers = 150, kMovingCrates = 50, kParticles = 2000;
// Also sets the size of the plain loop's constant buffer: one view-projection matrix plus 256
// world matrices, 257 x 64 = 16448 bytes.
const int kInstancesPerDraw = 256;
// Used both for the stage's particles and for the plain loop's quad, so the two cover the same
// area.
const float kParticleSize = 24.0f;
const double kBudgetMs = 33.0;

// Reports the same size that the renderer, the program and the draw list are given; change them
// together.
void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = kWidth;
    display->back_buffer_height = kHeight;
}

// One mesh of the plain loop: a model surface (or the particles' quad) with its texture and the
// world matrices of every actor (particle) showing it.
struct PlainMesh {
    // Copies of a mesh share these buffers, because only the pointers are copied and the struct
    // releases nothing.
    vq_renderer_buffer_t* vertices = nullptr;
    vq_renderer_buffer_t* indices = nullptr;
    uint32_t index_count = 0;
    void* texture = nullptr;
    std::vector<float> worlds;  // 16 floats an instance
};

struct World {
    bool ok = false;
    std::string why;
    RendererImplementationVulkan* renderer = nullptr;
    vq_graphics_api_t table = {};
    vq_api_t api = {};
    vq_program_t program = {};
    Stage* stage = nullptr;
    std::vector<Actor*> walkers, sliders;
    // Two floats an object, all walkers first and then all sliders. Move steps through it with one
    // running index, so an entry may be added only together with its actor and in that order.
    std::vector<float> home;  // x, y of each walker and slider
    // Advanced by both kinds of frame. Move takes its time from it, so the motion follows the
    // number of frames and not the clock.
    int frame = 0;
    // The plain loop.
    vqtest::TestProgram instanced;
    std::vector<PlainMesh> meshes;

    World() {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(3);
        VQI_GetConsole()->Start(nullptr);
        // The shipped data with the test stages and actors laid over it: the soldiers are the render
        // arena's.
        VQFileSystem::Initialize(VQ_FIXTURE_DATA_DIR "/base");
        VQ_FileSystem_AddSearchPath("res://", 0);
        ActorAI::RegisterBuiltIns();
        // Runs after the built-in AIs are registered and adds a plain one only for a name that is
        // not found, so an existing AI is never replaced.
        for (const char* name : {"Wall", "Obstacle"}) {
            if (!ActorAI::FindByName(name)) ActorAI::Register(new ActorAI(name));
        }
        FriendGroup::LoadAll();
        ActorType::InstallResourceHooks();
        StageObjectPools::Init();
        // Everything below needs a working renderer. On failure StartRenderer has already set why,
        // and ok stays false.
        if (!StartRenderer()) return;
        ShaderEffectManager::Init();
        ParticleEffectLibrary::Init();
        GroundTileType::LoadAll();
        RenderStage_Install();
        World_ConnectRenderSettings();
        Stage::Construct();
        stage = Stage::Get();
        if (!stage->Init(kCellsWide, kCellsHigh, 60)) {
            why = "the stage did not start";
            return;
        }
        GroundTileType* ground = GroundTileType::Get("ground-tiles/ground-light.png");
        // The same tile in all 432 cells; this has to be done before the ground texture is rebuilt
        // further down.
        for (int y = 0; y < kCellsHigh; ++y) {
            for (int x = 0; x < kCellsWide; ++x) stage->GetCellUnchecked(x, y)->tile.tile = ground;
        }
        Populate();
        stage->active = true;
        stage->StartGame();
        // Centred over the stage and 2400 units out along negative z, the side on which the
        // particles also float.
        float eye[3] = {stage->world_width * 0.5f, stage->world_height * 0.5f, -2400.0f};
        stage->view_camera.SetPosition(eye);
        RenderStage_Get()->draw_list.screen_size[0] = kWidth;
        RenderStage_Get()->draw_list.screen_size[1] = kHeight;
        stage->RebuildGroundTexture();
        SpawnParticles();
        // Comes last because it reads the placed actors' models and world matrices and creates
        // buffers on the running renderer.
        ok = BuildPlainLoop();
        if (!ok && why.empty()) why = "the plain loop's program or buffers were not made";
    }

    bool StartRenderer() {
        // Loads the software Vulkan driver ahead of the instance. The handle is dropped on
        // purpose: RTLD_NODELETE keeps the library mapped even if something closes it later.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        renderer = new RendererImplementationVulkan(nullptr, "bench_stage_render");
        if (!renderer->HasInstance()) {
            why = "no Vulkan instance";
            return false;
        }
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {kWidth, kHeight, 1};
        if (!renderer->Init(nullptr, &platform, &display)) {
            why = "the renderer did not start";
            return false;
        }
        VQG_SetDisplaySource(Display);
        // The renderer is made known to the front end before the translator, the buffer manager
        // and the restored graphics, which are built on it in that order.
        VQG_SetRenderer(renderer);
        VQG_StartShaderTranslator(renderer, false);
        renderer->PostInit();
        VQG_CreateBufferManager(renderer);
        if (!VQG_RestoreGraphics(renderer)) {
            why = "the front end's buffers or shader programs were not made";
            return false;
        }
        VQ_Graphics_FillTable(&table, renderer->UsesSwappedVertexColors());
        // Starts from the current table if there is one, so other entries survive and only the
        // graphics entry is replaced.
        api = vq ? *vq : vq_api_t{};
        api.graphics = &table;
        vq = &api;
        program.reference_width = kWidth;
        program.width = kWidth;
        program.height = kHeight;
        VQI_SetCurrentProgram(&program);
        return true;
    }

    // May give back null when no actor is made, so callers that keep the result check it first.
    Actor* Place(const char* type, float x, float y, float angle) {
        float at[3] = {x, y, 0.0f};
        return stage->CreateActor(ActorType::Get(type, 1), at, 1, angle);
    }

    void Populate() {
        const float w = (float)stage->world_width, h = (float)stage->world_height;
        // Walls in ten runs of twenty, crates in stacks between them.
        for (int i = 0; i < kWalls; ++i)
            Place("actors/wall-concrete.xml", 90.0f + 60.0f * (i % 20), 90.0f + 100.0f * (i / 20), 0);
        // Five rows of twenty, halfway between wall runs: crate 25 is column 5 of row 1, at x =
        // 400, y = 340, between the runs at y = 290 and y = 390.
        for (int i = 0; i < kStaticCrates; ++i)
            Place("actors/crate-wood.xml", 100.0f + 60.0f * (i % 20), 140.0f + 200.0f * (i / 20), 0);
        for (int i = 0; i < kSoldiers; ++i) {
            // Fifteen columns by ten rows. Dividing by 14 and 9 puts the last column and row
            // exactly on the far margins: on a stage 1440 wide, column 14 lands at x = 1360, 80
            // from the edge.
            float x = 80.0f + (w - 160.0f) * (float)(i % 15) / 14.0f,
                  y = 120.0f + (h - 240.0f) * (float)(i / 15) / 9.0f;
            Actor* a = Place("actors/render-arena-soldier.xml", x, y, 0);
            // Skipping here adds neither actor nor home position, which keeps the two lists in
            // step.
            if (!a) continue;
            walkers.push_back(a);
            home.push_back(x);
            home.push_back(y);
        }
        for (int i = 0; i < kMovingCrates; ++i) {
            // Ten columns by five rows, from y = 200 to y = 840.
            float x = 120.0f + (w - 240.0f) * (float)(i % 10) / 9.0f, y = 200.0f + 160.0f * (float)(i / 10);
            Actor* a = Place("actors/crate-wood.xml", x, y, 0);
            if (!a) continue;
            // Has to happen before the first frame, while nothing has been merged yet. The 100
            // scenery crates are of the same type and keep their flags.
            a->flags &= ~(uint32_t)ACTOR_FLAG_STATIC;  // moves: drawn by itself
            sliders.push_back(a);
            home.push_back(x);
            home.push_back(y);
        }
    }

    void SpawnParticles() {
        // Done before spawning, with 48 places more than the particles need.
        stage->particles.SetPoolSizes(kParticles + 48, 16, 16);
        vq_bitmap_t* smoke = table.LoadBitmap("fxs/smoke.png", 4);
        for (int i = 0; i < kParticles; ++i) {
            // Scatters the particles without random numbers, so each run gets the same picture: i
            // = 100 gives x = 60 + 1060 = 1120 and y = 60 + 500 = 560. BuildPlainLoop repeats
            // these formulas for its quads, so the two places must change together.
            float x = 60.0f + (float)((i * 37) % 1320), y = 60.0f + (float)((i * 53) % 960);
            BitmapParticle* p =
                stage->particles.SpawnBitmapParticle(1.0e6f, smoke, x, y, -40.0f - (float)(i % 50), 0.0f, 0.0f, 0.0f);
            if (!p) continue;
            // A 24-unit quad facing the camera (the plain loop's), white, half transparent.
            p->size = kParticleSize / (smoke && smoke->width > 0 ? (float)smoke->width : 64.0f);
            p->flags |= PARTICLE_ALIGN_TO_CAMERA;
            for (float& c : p->colour) c = 1.0f;
            p->opacity = 0.5f;
        }
    }

    // Walkers go round circles of 40, sliders slide to and fro along x.
    void Move() {
        // One frame is a sixtieth of a second, the same step that StageFrame passes to Update.
        const float t = (float)frame / 60.0f;
        size_t k = 0;
        for (size_t i = 0; i < walkers.size(); ++i, k += 2) {
            // Adding i gives each walker its own place on its circle, so they do not move in
            // lockstep.
            float a = t * 1.5f + (float)i;
            float at[3] = {home[k] + 40.0f * cosf(a), home[k + 1] + 40.0f * sinf(a), 0.0f};
            // The quarter turn added to a is the direction of travel: at a = 0 the walker is at +x
            // from its centre and moving towards +y.
            stage->SetObjectTransform(walkers[i], at, a + 1.5707964f, 1.0f);
        }
        // k carries on from the walkers' loop, since the sliders' home positions follow theirs.
        for (size_t i = 0; i < sliders.size(); ++i, k += 2) {
            float at[3] = {home[k] + 50.0f * sinf(t + (float)i), home[k + 1], 0.0f};
            stage->SetObjectPosition(sliders[i], at);
        }
    }

    // The frame submitted and waited for: the capture reads it back once the device is done.
    void Finish() {
        // The pixels are thrown away; only the wait matters. Without it a frame could be timed
        // before the device had finished drawing it.
        std::vector<uint8_t> rgba;
        uint32_t width = 0, height = 0;
        renderer->ReadCapture(&rgba, &width, &height);
    }

    void StageFrame() {
        Move();
        ++frame;
        // Must be asked for before the frame is drawn, because Finish reads this capture
        // afterwards.
        renderer->RequestCapture();
        renderer->BeginFrame(0);
        VQG_BeginFrameDrawing();
        renderer->OnFrameStarted();
        VQ_Graphics_ClearScreen(0, 0, 0);
        VQ_Graphics_SetDepthRange(10.1f, 144.0f, 384.0f);
        float z = 144.0f;
        VQ_Graphics_SetDepth(&z);
        // A fixed step, so the simulated time does not depend on how fast the machine draws.
        stage->Update(1.0f / 60.0f);
        // After the update and before the draw, so that visibility is worked out from where the
        // objects are now.
        stage->visible_set.Update(0.0f);
        stage->view_camera.Apply();
        stage->Draw();
        stage->view_camera.RestoreScreenProjection();
        renderer->OnFrameFinishing();
        // Batched drawing still waiting in the front end has to reach the renderer before the
        // frame is ended.
        VQG_CloseBatch();
        renderer->EndFrame();
        Finish();
    }

    // Looks meshes up by surface address, so actors sharing a model also share one mesh and only
    // add matrices to it. Returns null for a surface without usable vertices or indices. The
    // pointer leads into the meshes vector and goes stale when the next mesh is added, so use it
    // at once.
    PlainMesh* MeshFor(std::map<const void*, size_t>& index, const ModelSurface* surface) {
        auto it = index.find(surface);
        if (it != index.end()) return &meshes[it->second];
        PlainMesh mesh;
        const ModelSurfaceMaterial* material = surface->material;
        vq_bitmap_t* diffuse = material ? material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap : nullptr;
        mesh.texture = diffuse ? diffuse->texture : nullptr;
        if (!surface->simple_vertices || !surface->indices || surface->vertex_count < 1 || surface->index_count < 1)
            return nullptr;
        mesh.vertices = renderer->CreateBuffer((uint32_t)(surface->vertex_count * sizeof(ModelSimpleVertex)),
                                               VQ_BUFFER_VERTEX, 0, 0, surface->simple_vertices);
        mesh.indices =
            renderer->CreateBuffer((uint32_t)(surface->index_count * 2), VQ_BUFFER_INDEX, 0, 0, surface->indices);
        mesh.index_count = (uint32_t)surface->index_count;
        index[surface] = meshes.size();
        meshes.push_back(mesh);
        return &meshes.back();
    }

    bool BuildPlainLoop() {
        // Room for the view-projection matrix and a full draw of 256 instances.
        if (!instanced.Create(renderer, VQ_TEST_PROGRAM(kInstancedVertex7, kTexturedPixel), 1, 1,
                              (uint32_t)(16 * sizeof(float) * (kInstancesPerDraw + 1)), 0))
            return false;
        std::map<const void*, size_t> index;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            const Model* model = actor ? actor->modelInstance.model : nullptr;
            if (!model) continue;
            // Copies the actor's matrix once for each usable surface. These are snapshots from
            // setup: later movement on the stage does not reach the plain loop.
            for (const ModelSurface* surface : model->surfaces) {
                PlainMesh* mesh = MeshFor(index, surface);
                if (mesh)
                    mesh->worlds.insert(mesh->worlds.end(), actor->transform.node.world_matrix,
                                        actor->transform.node.world_matrix + 16);
            }
        }
        // The particles: one quad of 24 units facing the camera.
        PlainMesh quad;
        // Half the size, so the quad runs from -12 to 12 around its centre.
        const float s = kParticleSize * 0.5f;
        ModelSimpleVertex v[4] = {{-s, -s, 0, 0xFFFFFFFFu, 0, 0},
                                  {s, -s, 0, 0xFFFFFFFFu, 1, 0},
                                  {s, s, 0, 0xFFFFFFFFu, 1, 1},
                                  {-s, s, 0, 0xFFFFFFFFu, 0, 1}};
        const uint16_t q[6] = {0, 1, 2, 0, 2, 3};
        quad.vertices = renderer->CreateBuffer(sizeof v, VQ_BUFFER_VERTEX, 0, 0, v);
        quad.indices = renderer->CreateBuffer(sizeof q, VQ_BUFFER_INDEX, 0, 0, q);
        quad.index_count = 6;
        vq_bitmap_t* smoke = table.LoadBitmap("fxs/smoke.png", 4);
        quad.texture = smoke ? smoke->texture : nullptr;
        for (int i = 0; i < kParticles; ++i) {
            float m[16];
            IdentityMatrix4x4(m);
            // Elements 3, 7 and 11 hold the translation. The rest stays identity, which leaves
            // each quad flat in the x-y plane.
            m[3] = 60.0f + (float)((i * 37) % 1320);
            m[7] = 60.0f + (float)((i * 53) % 960);
            m[11] = -40.0f - (float)(i % 50);
            quad.worlds.insert(quad.worlds.end(), m, m + 16);
        }
        meshes.push_back(quad);
        // Covers the actors' meshes as well as the quad: one missing buffer fails the whole setup,
        // so PlainFrame need not check again.
        for (const PlainMesh& mesh : meshes) {
            if (!mesh.vertices || !mesh.indices) return false;
        }
        return true;
    }

    // The same meshes, transforms and textures: one instanced draw per mesh (per 256 instances).
    void PlainFrame() {
        // Move is not called here, so the matrices are the same in each plain frame.
        ++frame;
        renderer->RequestCapture();
        renderer->BeginFrame(0);
        vq_render_targets_t back = {};
        renderer->SetRenderTargets(&back);
        renderer->SetViewport(0, 0, kWidth, kHeight);
        const float clear[4] = {0, 0, 0, 1};
        renderer->ClearColorAndDepth(clear, 1.0f);
        renderer->SetDepthTestEnable(true);
        renderer->SetDepthWriteEnable(true);
        renderer->SetShaderProgram(&instanced.shader);
        StageCamera& camera = stage->view_camera;
        float viewProjection[16];
        MultiplyMatrix4x4(camera.GetProjectionMatrix(), camera.UpdateViewMatrix(), viewProjection);
        // Matrix 0 is the view-projection and stays put for the whole frame; matrices 1 to n are
        // overwritten for each draw.
        std::vector<float> constants(16 * (kInstancesPerDraw + 1));
        memcpy(constants.data(), viewProjection, sizeof viewProjection);
        for (const PlainMesh& mesh : meshes) {
            // The other seven slots are null, so no texture from an earlier mesh stays bound.
            void* textures[8] = {mesh.texture};
            renderer->SetTextures(textures);
            size_t count = mesh.worlds.size() / 16;
            for (size_t first = 0; first < count; first += kInstancesPerDraw) {
                // The last draw takes what is left: 2,000 particles make seven draws of 256 and
                // one of 208.
                size_t n = count - first < (size_t)kInstancesPerDraw ? count - first : (size_t)kInstancesPerDraw;
                memcpy(constants.data() + 16, mesh.worlds.data() + first * 16, n * 16 * sizeof(float));
                // Uploads only the part in use: for 208 instances that is 209 matrices, or 13376
                // bytes.
                instanced.SetVertexConstants(constants.data(), (n + 1) * 16 * sizeof(float));
                renderer->DrawIndexed(mesh.vertices, mesh.indices, mesh.index_count, (uint32_t)n);
            }
        }
        renderer->EndFrame();
        Finish();
    }
};

World& TheWorld() {
    static World* world = new World();  // kept to the end of the run: the renderer outlives the runs
    return *world;
}

// A ratio of 1.0 is exactly on budget; 16.5 ms gives 0.5.
void Report(benchmark::State& state, double milliseconds) {
    state.counters["frame_ms"] = milliseconds;
    state.counters["budget_ratio"] = milliseconds / kBudgetMs;
}

void BM_StageFrame(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.ok) {
        state.SkipWithError(world.why.c_str());
        return;
    }
    for (int i = 0; i < 10; ++i) world.StageFrame();  // combined models compiled, pools warm
    // Read after the warm-up frames, so buffers made while first merging the scenery do not count
    // against the timed ones.
    const uint32_t rebuilt = CombinedModel::buffer_creations;
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
        // Timed by hand as well, because the mean is needed as a plain number for the budget
        // counters.
        auto start = std::chrono::steady_clock::now();
        world.StageFrame();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    Report(state, frames ? total / frames : 0.0);
    state.counters["live_particles"] = world.stage->particles.GetParticleCount();
    state.counters["actors"] = world.stage->GetNumberOfActors();
    // Steady scenery is merged once: buffers made while timing would mean rebuilds every frame.
    state.counters["combined_buffers_made"] = CombinedModel::buffer_creations - rebuilt;
}
// Wall-clock time, because CPU time would miss the wait for the device. At least three seconds are
// run to steady the mean.
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_PlainInstancedFrame(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.ok) {
        state.SkipWithError(world.why.c_str());
        return;
    }
    // The same number of untimed frames as the stage benchmark runs, so first-use costs stay out
    // of both results.
    for (int i = 0; i < 10; ++i) world.PlainFrame();
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        world.PlainFrame();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    Report(state, frames ? total / frames : 0.0);
    // Includes the particles' quad. A mesh with over 256 instances takes several draws, so this is
    // not the draw count.
    state.counters["meshes"] = (double)world.meshes.size();
}
BENCHMARK(BM_PlainInstancedFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
