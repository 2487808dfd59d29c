// The damage sounds of 500 actors among 50 sound sets (found by each actor's sound collection,
// after the type's name misses) against the same positional plays made straight on the stage.
// Target: the sets cost at most 1.5x the plays themselves.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "audio/vq_sound.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

// Builds a throwaway resource tree with 50 sound sets and 50 actor types, spreads 500 actors over
// them and times one damage sound per actor. StartEngine runs its steps once per process and puts
// in a sound service that merely hands back a new channel number, while Setup rebuilds the stage
// for each benchmark run. One benchmark goes through SoundDefinitions::PlayDamageSound; the other
// finds the sounds beforehand and calls Stage::PlaySoundAtPosition itself, so the lookup stays
// outside its timed loop.
const int kActors = 500;
const int kSets = 50;

// Owns the sounds until the process ends. Entries are not erased, so the raw pointers that
// BenchSound hands out stay valid.
std::map<std::string, std::unique_ptr<vq_sound_t>> g_sounds;

// Serves as the get_sound hook. Indexing the map inserts a null pointer for a new name, which is
// then filled, so asking twice for one name gives the same object.
vq_sound_t* BenchSound(const char* name) {
    std::unique_ptr<vq_sound_t>& sound = g_sounds[name];
    if (!sound) {
        sound.reset(new vq_sound_t());
        sound->length = 0.5f;
    }
    return sound.get();
}

// A global because the PlaySound lambda captures nothing. It is incremented before it is returned,
// so the first channel is 1, not 0.
int32_t g_channel = 0;
vq_audio_api_t g_audio{};
vq_api_t g_api{};

// An ofstream does not create missing directories and would fail without a word, so the parents
// are made first.
void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

void StartEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vq-voices-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    std::string sets = "<?xml version=\"1.0\"?>\n<root>\n";
    for (int s = 0; s < kSets; ++s) {
        const std::string name = "voice-" + std::to_string(s);
        sets += "<array id=\"" + name + "\"><node id=\"damage\" file=\"sfx/" + name + "/hurt-\" /></array>\n";
        // The file holds just four bytes and is no playable wave; sound objects come from
        // BenchSound through the hook installed below.
        Write(root + "/pack/sfx/" + name + "/hurt-01.wav", "RIFF");
    }
    Write(root + "/pack/sound_definitions.xml", sets + "</root>\n");
    for (int s = 0; s < kSets; ++s)
        Write(root + "/pack/actors/voice-" + std::to_string(s) + ".xml",
              "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\">\n<node id=\"PARAMETERS\" renderer=\"Default\" "
              "ai=\"Null\" additional_flags=\"FRIEND_OR_FOE\" />\n<node id=\"CUSTOM_DATA\" sound_collection=\"voice-" +
                  std::to_string(s) + "\" />\n</array></root>\n");
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://pack/", 0);
    ActorAI::RegisterBuiltIns();
    WorldResourceHooks hooks{};
    hooks.get_sound = BenchSound;
    World_SetResourceHooks(&hooks);
    ActorType::InstallResourceHooks();
    // A sound service that starts every play at once: the bench weighs the game's side.
    g_audio.PlaySound = [](vq_sound_t*, float, float, float) { return ++g_channel; };
    // Copies the current table, if there is one, so that its other services stay reachable, and
    // replaces the audio entry in the copy alone.
    g_api = vq ? *vq : vq_api_t{};
    g_api.audio = &g_audio;
    vq = &g_api;
    StageObjectPools::Init();
    Stage::Construct();
    SoundDefinitions::Init();
}

std::vector<Actor*> Setup() {
    StartEngine();
    // The library may call a benchmark function several times while it settles on an iteration
    // count; the fixed seed gives each call the same random sequence.
    srand(5);
    Stage* stage = Stage::Get();
    stage->Init(40, 40, 60);
    float listener[3] = {1200.0f, 1200.0f, 0.0f};
    for (int i = 0; i < 3; ++i) stage->sound_listener[i] = listener[i];
    std::vector<Actor*> actors;
    for (int i = 0; i < kActors; ++i) {
        // Ten actors share each type: actor 137 gets voice-37, as do 37, 87, 187 and so on.
        ActorType* type = ActorType::Get(("actors/voice-" + std::to_string(i % kSets) + ".xml").c_str(), 1);
        // 25 columns 16 apart and 20 rows 20 apart, so x runs from 1000 to 1384 and y from 1000 to
        // 1380, around the listener at 1200, 1200. Actor 30 stands at 1080, 1020.
        float at[3] = {1000.0f + (i % 25) * 16.0f, 1000.0f + (i / 25) * 20.0f, 0.0f};
        actors.push_back(stage->CreateActor(type, at, 1, 0.0f));
    }
    return actors;
}

void BM_DamageSoundsFromSets(benchmark::State& state) {
    std::vector<Actor*> actors = Setup();
    for (auto _ : state) {
        for (Actor* actor : actors) {
            // Far enough on that the previous damage sound no longer holds the next one back.
            actor->clock += 10.0f;
            benchmark::DoNotOptimize(SoundDefinitions::PlayDamageSound(actor));
        }
    }
    Stage::Get()->Free();
}

void BM_SamePlaysOnTheStage(benchmark::State& state) {
    std::vector<Actor*> actors = Setup();
    Stage* stage = Stage::Get();
    std::vector<vq_sound_t*> sounds;
    // Resolved before timing starts. Index 0 is enough because each set was written with a single
    // hurt file, and the order of the vector matches actors, which the timed loop relies on.
    for (Actor* actor : actors) sounds.push_back(SoundDefinitions::FindSetForActor(actor)->damage[0]);
    for (auto _ : state) {
        for (size_t i = 0; i < actors.size(); ++i) {
            Actor* actor = actors[i];
            // The same clock step as in the other benchmark, so both loops carry that write.
            actor->clock += 10.0f;
            float at[3];
            actor->GetWorldPosition(at);
            benchmark::DoNotOptimize(stage->PlaySoundAtPosition(sounds[i], at, 1, actor, 1.0f, 1.0f));
        }
    }
    stage->Free();
}

BENCHMARK(BM_DamageSoundsFromSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamePlaysOnTheStage)->Unit(benchmark::kMicrosecond);

}  // namespace
