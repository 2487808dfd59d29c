// The stage editor's emitter palette, side by side: one frame of its 20 item buttons (each button
// updates and draws its own preview system) against the same 20 effects' particle systems updated
// and drawn in a plain loop, on the recording renderer. Goals: buttons / plain <= 1.2x and the
// buttons' frame <= 4 ms. Then entering the editor with 100 actor types and 50 effects, written
// at start into a folder of the bench's own in front of the game's data: <= 200 ms.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/editor/EditorTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "ai/BehaviourAIs.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "editor/palettes/EditorPalettes.h"
#include "filesystem/FileSystemService.h"
#include "render/StageRenderLists.h"
#include "stage/ParticleSystem.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

const int kButtons = 20, kActorTypes = 100, kEffects = 50;
const char* const kEffectFilter = "effects/bench-spark-";

// The editor's test world (the game's data, the recording renderer, one stage, the editor screen)
// with the generated actor types and effects in front of the game's data.
class World : public EditorTest {
public:
    using EditorTest::CloseBatch;
    using EditorTest::editor;
    using EditorTest::Message;
    using EditorTest::renderer_;
    using EditorTest::SetUp;
    using EditorTest::stage;
    using EditorTest::user_;
    void TestBody() override {}
};

// Small props without models and short spark bursts of 8 to 16 particles, each one different.
void WriteData(const std::string& root) {
    namespace fs = std::filesystem;
    fs::create_directories(root + "actors");
    fs::create_directories(root + "effects");
    for (int i = 0; i < kActorTypes; ++i) {
        char name[64];
        snprintf(name, sizeof name, "actors/bench-prop-%03d.xml", i);
        std::ofstream(root + name) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"ACTOR\">\n"
                                   << " <node id=\"PARAMETERS\" name=\"Bench Prop " << i
                                   << "\" renderer=\"Prop\" ai=\"Static\" hit_points=\"" << 10 + i << "\" />\n"
                                   << " <node id=\"COLLIDER\" generation_method=\"MANUAL\" type=\"CYLINDER\" "
                                      "cylinder_radius=\"10\" cylinder_min_z=\"-20\" cylinder_max_z=\"0\" />\n"
                                   << "</array>\n</root>\n";
    }
    for (int i = 0; i < kEffects; ++i) {
        char name[64];
        snprintf(name, sizeof name, "effects/bench-spark-%02d.xml", i);
        std::ofstream(root + name) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"DEFAULT\">\n"
                                   << " <node class=\"BITMAP\" bitmaps=\"blood/blood-drop2-01.png\" "
                                      "number_of_particles=\""
                                   << 8 + i % 9 << ";" << 12 + i % 5
                                   << "\" age_to_die=\"0.4;0.9\" blend_mode=\"ADD\" move_speed=\"" << 20 + i << ";"
                                   << 60 + i
                                   << "\" move_angle_spread=\"0;180\" alpha_curve=\"0,1;1,0\" "
                                      "color_curve=\"0,1,0.8,0.3\" />\n"
                                   << "</array>\n</root>\n";
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

World* g_world = nullptr;
std::string g_data;
double g_plain_seconds = 0;  // the plain loop's time a frame, for the buttons' ratio

World& Shared() {
    if (g_world) return *g_world;
    g_world = new World();
    g_world->SetUp();
    ActorAI::RegisterBuiltIns();
    RegisterSceneryAIs();
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
    ActorType::InstallResourceHooks();
    ParticleEffectLibrary::Init();
    g_data = g_world->user_ + "/documents/palette-bench/";
    WriteData(g_data);
    // The user folder and the generated data are the bench's own: gone when it ends.
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_world->user_, ignored);
    });
    VQ_FileSystem_AddSearchPath("docs://palette-bench/", 1);
    g_world->stage->Init(8, 8, 60);
    ScreenManager::Data().stack.Add(g_world->editor);
    g_world->editor->leaving = false;
    VQI_SetVerbosity(3);
    return *g_world;
}

// Every palette forgets its items (a reload at an offset no entry uses), then the actor types
// are deleted: the next entry lists, reads and pages everything again.
void ForgetItems(ScreenStageEditor* editor) {
    for (const char* name :
         {"ActorPalette", "LightPalette", "SoundSourcePalette", "MarkerPalette", "CameraPalette", "GroundTilePalette",
          "WallTilePalette", "GroundDecalPalette", "ParticleEmitterPalette", "ScriptableSurfacePalette"})
        if (EditorPalette* palette = editor->FindPalette(name)) palette->SetFilter(nullptr, 100000);
    ActorType::DeleteAll();
}

bool g_entered = false;

void Enter(World& world) {
    world.Message("EnterMode", "RESTART_STAGE");
    world.editor->OnEnter();
    g_entered = true;
}

void CountItems(benchmark::State& state, ScreenStageEditor* editor) {
    state.counters["actor_items"] = editor->FindPalette("ActorPalette")->GetItemCount();
    state.counters["effect_items"] = editor->FindPalette("ParticleEmitterPalette")->GetItemCount();
}

// The first entry of the process: nothing read yet, effects loaded from their files.
void BM_EnterEditorFirst(benchmark::State& state) {
    World& world = Shared();
    for (auto _ : state) Enter(world);
    CountItems(state, world.editor);
}
BENCHMARK(BM_EnterEditorFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

// Later entries: every palette reloads and the actor types are read again; effects stay cached.
void BM_EnterEditorAgain(benchmark::State& state) {
    World& world = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        ForgetItems(world.editor);
        state.ResumeTiming();
        Enter(world);
    }
    CountItems(state, world.editor);
}
BENCHMARK(BM_EnterEditorAgain)->Iterations(20)->Unit(benchmark::kMillisecond);

// The palette filtered to the generated effects, a page of 20 (the first load after entering
// keeps up to 128 items, later loads a page).
EditorParticleEmitterPalette* Emitters(World& world) {
    if (!g_entered) Enter(world);
    auto* emitters = static_cast<EditorParticleEmitterPalette*>(world.editor->FindPalette("ParticleEmitterPalette"));
    emitters->SetFilter(kEffectFilter, 0);
    return emitters;
}

// Times the frames after the first, which makes every system's particle pools (reported apart as
// first_frame_ms); returns the seconds a frame.
template <class F>
double TimeFrames(benchmark::State& state, F frame, int64_t* particles) {
    const auto first = std::chrono::steady_clock::now();
    frame();
    state.counters["first_frame_ms"] = 1e3 * Seconds(first);
    *particles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame();
    const double seconds = Seconds(start) / (double)state.iterations();
    state.counters["particles"] = benchmark::Counter((double)*particles, benchmark::Counter::kAvgIterations);
    state.counters["frame_ms"] = 1e3 * seconds;
    return seconds;
}

// The same 20 effects in 20 systems of their own, updated as the buttons update their previews,
// their quads queued into the stage's particle batches and flushed once.
void BM_PlainLoop(benchmark::State& state) {
    World& world = Shared();
    EditorParticleEmitterPalette* emitters = Emitters(world);
    if (emitters->GetItemCount() != kButtons) {
        state.SkipWithError("the palette does not hold 20 generated effects");
        return;
    }
    std::vector<std::unique_ptr<ParticleSystem>> systems;
    std::vector<ParticleEffect*> effects;
    for (int i = 0; i < kButtons; ++i) {
        systems.emplace_back(new ParticleSystem());
        effects.push_back(emitters->GetItem(i)->value.effect);
    }
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0}, no_delay = 0;
    Stage* stage = world.stage;
    int64_t particles = 0;
    auto frame = [&] {
        for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i)
            stage->bitmap_batches[i].Clear();
        for (int i = 0; i < kButtons; ++i) {
            ParticleSystem* system = systems[i].get();
            if (system->GetParticleCount() == 0)
                ParticleEffectLibrary::SpawnEffect(effects[i], system, origin, angles, &no_delay, nullptr, false);
            system->Update(0.01f);
            system->Draw(0);
            system->Draw(1);
            particles += system->GetParticleCount();
        }
        // One flush of the stage's particle batches for all 20, as the stage's own pass does.
        for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i)
            stage->bitmap_batches[i].Flush();
        world.CloseBatch();
        world.renderer_->ClearCalls();
    };
    g_plain_seconds = TimeFrames(state, frame, &particles);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

// One frame of the palette's 20 emitter buttons through the template's DrawItemButton.
void BM_EmitterButtons(benchmark::State& state) {
    World& world = Shared();
    EditorParticleEmitterPalette* emitters = Emitters(world);
    if (emitters->GetItemCount() != kButtons) {
        state.SkipWithError("the palette does not hold 20 generated effects");
        return;
    }
    emitters->SetLastCreatedObject(nullptr);
    std::vector<UIComp*> buttons;
    for (int i = 0; i < kButtons; ++i) {
        UIComp* button = world.editor->GetComp(("ObjectPalette_" + std::to_string(i)).c_str());
        if (!button) {
            state.SkipWithError("the editor has no 20 palette buttons");
            return;
        }
        buttons.push_back(button);
    }
    int64_t particles = 0;
    auto frame = [&] {
        for (int i = 0; i < kButtons; ++i) {
            emitters->DrawItemButton(buttons[i], i);
            particles += emitters->GetItem(i)->value.preview->GetParticleCount();
        }
        world.CloseBatch();
        world.renderer_->ClearCalls();
    };
    const double seconds = TimeFrames(state, frame, &particles);
    if (g_plain_seconds > 0) state.counters["x_plain"] = seconds / g_plain_seconds;
    emitters->SetFilter(nullptr, 0);
}
BENCHMARK(BM_EmitterButtons)->Unit(benchmark::kMicrosecond);

}  // namespace
