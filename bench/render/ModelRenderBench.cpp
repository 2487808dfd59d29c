// Model rendering side by side with its plain counterparts:
// - ModelInstance CPU skinning of the shipped soldier vs a plain linear-blend loop over the same
//   positions, weights and skinning matrices;
// - ModelSurface::Draw of one surface through a material effect vs the renderer's raw DrawIndexed
//   of the same buffers (the graphics front end on the recording renderer, which draws nothing).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/GraphicsTypes.h"
#include "render/ModelDrawState.h"
#include "render/ModelInstance.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// Times two pairs of loops over fixtures that are built on first use and shared. TheSoldier brings
// up the runtime and file system, answers false for "gpu_skinning" through this callback so that
// skinning is asked for on the CPU, and loads the model and walk clip. TheDrawing calls TheSoldier
// first, because it copies the soldier's first surface into a one-surface model and binds that to
// a bench material over a recording renderer. Each benchmark fetches its fixture before its timing
// loop, so setup never counts towards the result.
bool CpuSkinning(const char* key, bool fallback) { return strcmp(key, "gpu_skinning") == 0 ? false : fallback; }

// The order matters: the threads, the file system and its search path come before the loads that
// read through them. The model and clip are never freed here and last until the process ends.
struct Soldier {
    Model* model = nullptr;
    SkeletonAnimation* walk = nullptr;
    Soldier() {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        std::string data = std::string(VQ_SOURCE_DIR) + "/data/base";
        VQFileSystem::Initialize(data.c_str());
        VQ_FileSystem_AddSearchPath("res://", 0);
        RenderSettingsSource source = {};
        source.engine_setting = CpuSkinning;
        // Installed before the first model is loaded, so that whatever reads the settings from
        // then on gets the CPU answer.
        RenderSettings::SetSource(source);
        model = ModelManager::GetModel(ModelManager::Get(), "models/soldier/soldier.model");
        walk = SkeletonAnimation::LoadFromFile("models/soldier/soldier-walk-forward.anim");
        walk->BindToSkeleton(model->skeleton);
    }
};

Soldier& TheSoldier() {
    static Soldier soldier;
    return soldier;
}

void BM_CpuSkinningOfTheSoldier(benchmark::State& state) {
    Soldier& s = TheSoldier();
    ModelInstance instance;
    instance.SetModel(s.model, false, true);
    // Both skinning benchmarks use the same clip and the same arguments, 0 and 0.25f, so they
    // blend the same pose. It is applied once outside the loop, which keeps animation sampling out
    // of the timing.
    instance.pose->ApplyAnimation(s.walk, 0, 0.25f);
    for (auto _ : state) {
        instance.InvalidateTransform();
        instance.UpdateSkinning();
        benchmark::DoNotOptimize(instance.surfaces[0].vertices);
    }
    instance.Release();
}
BENCHMARK(BM_CpuSkinningOfTheSoldier);

// The same blend as a plain loop: positions and normals of every weighted surface.
void BM_PlainLinearBlendOfTheSoldier(benchmark::State& state) {
    Soldier& s = TheSoldier();
    SkeletonPose* pose = s.model->skeleton->CreatePose();
    pose->ApplyAnimation(s.walk, 0, 0.25f);
    float identity[16];
    IdentityMatrix4x4(identity);
    std::vector<std::vector<float>> out;
    // Six floats a vertex: position in 0 to 2, normal in 3 to 5. Allocating here keeps the
    // allocations out of the timed loop.
    for (ModelSurface* surface : s.model->surfaces) out.emplace_back((size_t)surface->vertex_count * 6, 0.0f);
    for (auto _ : state) {
        // Kept inside the loop on purpose: building the bone matrices is part of the time being
        // compared, not only the blend.
        pose->UpdateTransforms(identity);
        for (size_t i = 0; i < s.model->surfaces.size(); ++i) {
            ModelSurface* surface = s.model->surfaces[i];
            float* o = out[i].data();
            // The loop below adds into the output, so without this clear each iteration would pile
            // its result on top of the previous one.
            memset(o, 0, sizeof(float) * out[i].size());
            for (int k = 0; k < surface->weight_count; ++k) {
                const ModelVertexWeight& w = surface->weights[k];
                const float* S = pose->bone_poses[w.bone].S;
                const float* p = surface->positions + w.vertex * 3;
                const float* n = surface->normals + w.vertex * 3;
                float* v = o + w.vertex * 6;
                // S holds rows of four, with the translation in the fourth column: for r = 1 this
                // reads S[4] to S[7]. Positions take the translation, while normals leave it out
                // because they are directions. A vertex with several weights gets one addition for
                // each.
                for (int r = 0; r < 3; ++r) {
                    v[r] += w.weight * (S[r * 4] * p[0] + S[r * 4 + 1] * p[1] + S[r * 4 + 2] * p[2] + S[r * 4 + 3]);
                    v[3 + r] += w.weight * (S[r * 4] * n[0] + S[r * 4 + 1] * n[1] + S[r * 4 + 2] * n[2]);
                }
            }
        }
        benchmark::DoNotOptimize(out[0].data());
    }
    delete pose;
}
BENCHMARK(BM_PlainLinearBlendOfTheSoldier);

// ---- drawing ----

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

vq_shader_t g_shader;
char g_shader_name[] = "shaders/material-bench.xml";
char g_slot[] = "diffuse_map";
// Matches on the text of the path, so only the bench material resolves to a shader; other files
// give null.
vq_shader_t* BenchShader(const char* file) { return strcmp(file, g_shader_name) == 0 ? &g_shader : nullptr; }
uint32_t Format7(vq_shader_t*) { return 7; }

// The global vq, the material and the shader callbacks all keep addresses inside this object, so
// it must not be copied, moved or destroyed while drawing goes on. The static in TheDrawing
// ensures that.
struct Drawing {
    vqtest::RecordingRenderer* renderer = nullptr;
    vq_graphics_api_t table = {};
    vq_api_t api = {};
    Model model;
    ModelDrawState state;
    vq_bitmap_t bitmap = {};
    Drawing() {
        TheSoldier();
        vqtest::RecordingCaps caps;
        caps.width = 640;
        caps.height = 480;
        // Captures this rather than the renderer, whose pointer is still null here. It is read
        // when the callback runs, so that must be after the assignment below.
        caps.default_shader = [this] {
            return VQR_CreateBuiltinDefaultShader(renderer->GetShaderTarget(), renderer->GetShaderLevel());
        };
        caps.distance_field_shader = [this] {
            return VQR_CreateBuiltinDistanceFieldShader(renderer->GetShaderTarget(), renderer->GetShaderLevel());
        };
        renderer = new vqtest::RecordingRenderer(caps);
        VQG_SetDisplaySource(Display);
        VQG_SetRenderer(renderer);
        VQG_StartShaderTranslator(renderer, false);
        VQG_CreateBufferManager(renderer);
        VQG_RestoreGraphics(renderer);
        // This one frame stays open, and both drawing benchmarks record into it.
        renderer->BeginFrame(0);
        VQG_BeginFrameDrawing();
        VQ_Graphics_FillTable(&table, renderer->UsesSwappedVertexColors());
        api.graphics = &table;
        vq = &api;
        g_shader.name = g_shader_name;
        g_shader.flags = VQ_SHADER_FLAG_LOADED;
        g_shader.textures[0].name = g_slot;
        g_shader.texture_count = 1;
        // The source goes in before the manager starts and before the material effect is inserted,
        // since that effect names its shader by file.
        ShaderEffectManager::SetShaderSource(ShaderEffectShaderSource{BenchShader, Format7});
        ShaderEffectManager::Init();
        ShaderEffectManager::Get()->Insert(new ShaderEffectModelSurfaceMaterial("bench", g_shader_name));
        // One surface of the soldier's size, textured.
        ModelSurface* source = TheSoldier().model->surfaces[0];
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        model.materials.push_back(material);
        ModelSurface* surface = new ModelSurface(&model);
        surface->material = material;
        model.surfaces.push_back(surface);
        // Allocate has to come first, as the copies below write into its arrays and use its
        // counts.
        surface->Allocate(source->vertex_count, source->index_count);
        memcpy(surface->positions, source->positions, sizeof(float) * 3 * (size_t)source->vertex_count);
        memcpy(surface->indices, source->indices, sizeof(uint16_t) * (size_t)source->index_count);
        for (int v = 0; v < surface->vertex_count; ++v) {
            surface->colours[v] = 0xFFFFFFFFu;
            surface->texcoords[v * 2] = surface->texcoords[v * 2 + 1] = 0.0f;
        }
        bitmap.width = bitmap.height = 1;
        material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap = &bitmap;
        ModelDrawState::Init(&state, &model, nullptr);
        // Fills in the effect of entry 0, the only surface, which BM_ModelSurfaceDraw checks
        // before it draws.
        ModelDrawState::BindShaderEffects(&state, false);
    }
    // Keeps the recording renderer's log from growing without end.
    void Trim() {
        if (renderer->Calls().size() > 4096) renderer->ClearCalls();
    }
};

Drawing& TheDrawing() {
    static Drawing drawing;
    return drawing;
}

void BM_ModelSurfaceDraw(benchmark::State& state) {
    Drawing& d = TheDrawing();
    ModelSurface* surface = d.model.surfaces[0];
    // After SkipWithError the loop below runs no iterations, so Draw is never reached without an
    // effect.
    if (!d.state.entries[0].effect) state.SkipWithError("no material effect");
    int n = 0;
    for (auto _ : state) {
        surface->Draw(&d.state.entries[0]);
        // Every 1024 draws the clock stops while the open batch is closed and the log trimmed, so
        // neither is charged to Draw.
        if (++n % 1024 == 0) {
            state.PauseTiming();
            VQG_CloseBatch();
            d.Trim();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ModelSurfaceDraw);

void BM_RawDrawIndexed(benchmark::State& state) {
    Drawing& d = TheDrawing();
    ModelSurface* surface = d.model.surfaces[0];
    vq_vertex_buffer_t* vertices = d.state.entries[0].vertex_buffer;
    vq_index_buffer_t* indices = surface->index_buffer;
    int n = 0;
    for (auto _ : state) {
        d.renderer->DrawIndexed(vertices->buffer, indices->buffer, indices->count, 1);
        // Same rhythm as above but with no batch to close, because these calls go straight to the
        // renderer and bypass the front end.
        if (++n % 1024 == 0) {
            state.PauseTiming();
            d.Trim();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RawDrawIndexed);

}  // namespace
