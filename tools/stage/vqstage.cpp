// vqstage: headless stage runs.
//   vqstage [--data DIR] run --arena WxH --actors N --seed S --frames F
//   vqstage [--data DIR] run FILE [--seed S] [--frames F]
// DIR is the folder kvorn --data takes (the one holding prog.xml, the source tree's data/ by
// default): it is res://, and the packages its prog.xml lists are searched as the game does.
// The first builds a walled arena of W x H cells with random inner walls and N wandering actors, runs F
// frames of 1/60 s and prints, every 60 frames, a hash of every object's kind, reference,
// position, flags and hit points. Equal arguments print equal hashes. The second loads a stage
// file, starts play and runs its frames the same way, printing the same hashes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <math.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "actors/EnhancementCatalogue.h"
#include "actors/ActorAI.h"
#include "actors/CombatServices.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "actors/PhysicsMaterial.h"
#include "actors/StorySequencePlayer.h"
#include "actors/WeaponType.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/ProgramConfig.h"
#include "core/runtime/Packages.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "core/Threading.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"
#include "script/SquirrelManager.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageScriptFunctions.h"
#include "stage/StageObjectPools.h"
#include "CombatScenario.h"
#include "ai/ActorAITrafficSpawner.h"
#include "ai/BehaviourAIs.h"
#include "framework/CindervaleGame.h"
#include "framework/GameRulesCalls.h"
#include "HeadlessGameRules.h"
#include "framework/GameSettings.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/WallTiles.h"
#include "stage/WorldServices.h"
#include "particles/GibParticles.h"
#include "particles/LaneBitmaps.h"
#include "render/ShaderEffect.h"
#include "render/stage/StageWorldRendering.h"
#include "VqStageFiles.h"
#include "VqStageWeapons.h"

namespace {

const char* const kWallType = "actors/wall-concrete.xml";
const char* const kWalkerType = "actors/dummy.xml";

// The usage on stderr with exit code 2 (a wrong command line), or on stdout with 0 (--help).
int Usage(bool asked = false) {
    FILE* out = asked ? stdout : stderr;
    fprintf(out, "usage: vqstage [--data DIR] [--log FILE] run --arena WxH --actors N --seed S --frames F\n");
    fprintf(out, "           runs a generated arena of N walkers and prints the stage's hash every 60 frames\n");
    fprintf(out, "       vqstage [--data DIR] [--log FILE] run FILE [--seed S] [--frames F]\n");
    fprintf(out, "           runs a stage file (.xml or scripted .nut) and prints the stage's hash every 60 frames\n");
    fprintf(out, "       vqstage [--data DIR] [--log FILE] load FILE | save FILE OUT | roundtrip FILE\n");
    fprintf(out,
            "           load: reads a stage, starts it and prints what it holds; save: reads it and writes it\n"
            "           to OUT; roundtrip: saves it, reads the text back, saves again and compares the two\n");
    fprintf(out,
            "       vqstage [--data DIR] [--log FILE] scenario STAGE --seed S --frames F [--use F:USER:TARGET]... "
            "[--move F:ID:X,Y]... [--spawn TYPE@ID]... [--noise F:X,Y:LOUDNESS]... [--hack F:ID]...\n"
            "           [--command F:ID:NAME:VALUE]... [--damage F:ID:KIND:AMOUNT]... [--delete F:ID]... "
            "[--keycards COLOUR:N]...\n");
    fprintf(
        out,
        "           plays a fight on STAGE (the game's behaviours, or the tool's own TestCombat) and traces moves,\n"
        "           shots, hits, commands and kills frame by frame\n");
    fprintf(out,
            "       vqstage [--data DIR] [--log FILE] weapon FILE | shoot --weapon FILE [--wall FILE] --seed S "
            "--frames F\n");
    fprintf(out,
            "           weapon: prints a weapon type's values as JSON; shoot: one actor fires it on an empty stage\n"
            "           and its shots are traced (--wall: that actor 300 units ahead; its hit points at the end)\n");
    fprintf(out, "DIR is the data folder kvorn --data takes (holding prog.xml; default: the source tree's data/).\n");
    fprintf(out, "Stage and weapon files are found in its packages; OUT is a host file, replaced whole.\n");
    fprintf(out, "--developer turns developer mode on whatever prog.xml says (stage scripts' print() lines).\n");
    fprintf(out,
            "--use: before frame F the actor USER uses TARGET; --move: before frame F the actor ID moves to X,Y;\n"
            "--noise: before frame F an explosion of that loudness is heard around X,Y;\n"
            "--hack: before frame F the actor ID gets the command \"hack\"; --keycards: the level starts with N\n"
            "keycards of COLOUR (1 red .. 7 collectible).\n");
    fprintf(out,
            "--spawn puts an actor of TYPE (actors/TYPE.xml unless a .xml path) beside the actor ID, owned by it.\n");
    fprintf(out,
            "--command: before frame F the actor ID gets the command NAME with VALUE; --damage: it takes AMOUNT of "
            "damage of KIND (0..63); --delete: it is deleted.\n");
    return asked ? 0 : 2;
}

// The behaviours the game has are registered first; every other AI name the data's actor types use
// is a base prototype.
void RegisterDataPrototypes() {
    ActorAI::RegisterBuiltIns();
    RegisterSceneryAIs();
    RegisterBehaviourAIs();
    ActorAITrafficSpawner::SetBitmapSpawn(SpawnLaneBitmap);
    vq_string_list_t* files = VQ_FileSystem_FindFiles("actors/", "*.xml", 0);
    for (int i = 0; files && i < files->count; ++i) {
        DMDatabase* database = DataManager::GetDatabase(files->items[i]);
        const char* ai = database ? database->GetValue("ACTOR", "PARAMETERS", "ai") : nullptr;
        if (ai && *ai && !ActorAI::FindByName(ai)) ActorAI::Register(new ActorAI(ai));
        if (database) DataManager::ReleaseDatabase(database);
    }
    if (files) VQ_FreeStringList(files);
}

// The scenario's game rules: the game's settings and one player whose actor is the stage's
// "player"; display names as the rules give them without localised texts (the "name" key).
nString ScenarioDisplayName(Actor* actor) {
    const char* name = actor && actor->key_values ? actor->key_values->GetString("name", "") : "";
    return nString(name ? name : "");
}

bool s_scenarioGameInstalled = false;

// Headless, story sequences are not shown: the story devices' players only trace what they are
// asked, so that a scenario's trace shows when a device plays.
class TracingStoryPlayer : public StorySequencePlayer {
public:
    bool LoadSequence(const char* file, const char* name) override {
        Trace("load", name);
        return name != nullptr;
    }
    void PlayNode(bool force) override { Trace(force ? "play forced" : "play", nullptr); }
    void SkipNode() override { Trace("skip", nullptr); }

private:
    void Trace(const char* what, const char* name) {
        Actor* device = owner.Get();
        printf("  story %d %s%s%s\n", device ? device->reference_number : 0, what, name ? " " : "", name ? name : "");
    }
};

StorySequencePlayer* MakeTracingStoryPlayer() { return new TracingStoryPlayer(); }

// Actors the command line asks for beside a stage actor, owned by it (a player's companion).
struct OwnedSpawn {
    std::string type, owner;
};
std::vector<OwnedSpawn> s_ownedSpawns;

bool ParseOwnedSpawn(const char* text) {
    const char* at = strchr(text, '@');
    if (!at || at == text || !at[1]) return false;
    std::string type(text, (size_t)(at - text));
    if (type.find("..") != std::string::npos || type.find(':') != std::string::npos || type[0] == '/') return false;
    if (type.size() < 4 || type.compare(type.size() - 4, 4, ".xml") != 0) type = "actors/" + type + ".xml";
    s_ownedSpawns.push_back({type, at + 1});
    return true;
}

// Before the game starts, so that the spawned actors start with the rest.
void SpawnOwnedActors(Stage* stage) {
    for (const OwnedSpawn& spawn : s_ownedSpawns) {
        Actor* owner = stage->GetActorById(spawn.owner.c_str());
        ActorType* type = owner ? ActorType::Get(spawn.type.c_str(), 1) : nullptr;
        float at[3] = {0.0f, 0.0f, 0.0f};
        if (owner) {
            owner->GetWorldPosition(at);
            at[0] += 80.0f;
        }
        Actor* actor = type ? stage->CreateActor(type, at, 1, owner->transform.node.GetAngle()) : nullptr;
        if (!actor) {
            fprintf(stderr, "vqstage: can't spawn %s beside '%s'\n", spawn.type.c_str(), spawn.owner.c_str());
            continue;
        }
        actor->ownerHandle.Set(owner);
    }
}

// Keycards the level inventory holds at the start: colour (1 red .. 7 collectible) and count.
std::vector<std::pair<int, int>> s_keycards;

bool ParseKeycards(const char* text) {
    int colour = 0, count = 0, used = 0;
    if (sscanf(text, "%d:%d%n", &colour, &count, &used) != 2 || text[used] != '\0') return false;
    if (colour < 1 || colour > 7 || count < 0 || count > 1000) return false;
    s_keycards.push_back({colour, count});
    return true;
}

// Stages without a "player" run without the rules, as before there were any; the loot manager
// drops loot in every stage, as in the game.
void InstallScenarioGame(Stage* stage, Actor* player) {
    if (stage) SpawnOwnedActors(stage);
    CindervaleLootManager::Init(stage);
    CindervaleLootManager::StartLevel();
    if (!player) return;
    s_scenarioGameInstalled = true;
    GameSettings::Load();
    CindervaleGame& game = GetCindervaleGame();
    CindervalePlayer* record = new CindervalePlayer(0);
    record->actor.Set(player);
    game.players.Add(record);
    // The players' group: the rules' sound events are heard by everyone else (civilians flee from
    // the shots at the player).
    game.players_group.Set(FriendGroup::Get("PLAYERS"));
    g_cindervale_game = &game;
    for (const std::pair<int, int>& keycards : s_keycards) {
        for (int i = 0; i < keycards.second; ++i) game.AddKeycard(keycards.first);
    }
    static const KvornGame::RulesHooks hooks = {nullptr, nullptr, ScenarioDisplayName};
    KvornGame::SetRulesHooks(&hooks);
}

void UpdateScenarioGame(Stage*, float seconds) {
    if (s_scenarioGameInstalled) GetCindervaleGame().UpdateSoundEvents(seconds);
    // Drops are thrown out one after another, as the game's level update does.
    CindervaleLootManager::Update(seconds);
}

void UninstallScenarioGame() {
    // Drops still queued point at the stage that goes now.
    CindervaleLootManager::ClearPendingDrops();
    if (!s_scenarioGameInstalled) return;
    s_scenarioGameInstalled = false;
    CindervaleGame& game = GetCindervaleGame();
    for (int i = 0; i < game.players.Count(); ++i) delete game.players[i];
    game.players.Clear();
    g_cindervale_game = nullptr;
    KvornGame::SetRulesHooks(nullptr);
}

// res:// is the data folder; its prog.xml names the packages, mounted as start-up mounts them
// (as Linux, small screens), then res:// itself is searched last.
bool MountData(const std::string& dataDir, bool developer) {
    std::filesystem::path data = std::filesystem::absolute(dataDir).lexically_normal();
    std::error_code error;
    if (!std::filesystem::is_regular_file(data / "prog.xml", error)) {
        fprintf(stderr, "vqstage: %s holds no prog.xml (--data takes the folder kvorn --data takes)\n",
                dataDir.c_str());
        return false;
    }
    if (!VQFileSystem::Initialize(data.c_str())) return false;
    VQI_GetDeviceInfo()->platform_kind = VQ_PLATFORM_LINUX;
    VQI_GetDeviceInfo()->screen_size_class = VQ_SIZE_CLASS_SMALL;
    // As kvorn --developer, through the same start arguments: the shipped settings leave developer
    // mode off, and with it the stage scripts' print() lines that checks read.
    if (developer) VQI_SetStartArguments("--developer");
    if (!VQI_LoadProgramConfig()) {
        fprintf(stderr, "vqstage: %s/prog.xml could not be used\n", dataDir.c_str());
        return false;
    }
    const ProgramConfig* config = VQI_GetProgramConfig();
    VQI_MountPackages(config->packages, true);
    VQI_MountPackages(config->addon_packages, true);
    VQI_MountPackages(config->developer_packages, false);
    AddSearchPath("res://", 0, 0);
    return true;
}

int Run(int width, int height, int actors, uint32_t seed, int frames) {
    Stage::Construct();
    Stage* stage = Stage::Get();
    if (!stage->Init(width, height, 60)) return 1;
    stage->active = true;
    ActorType* wallType = ActorType::Get(kWallType, 1);
    ActorType* walkerType = ActorType::Get(kWalkerType, 1);
    if (!wallType || !walkerType) {
        fprintf(stderr, "vqstage: the data has no %s or %s\n", kWallType, kWalkerType);
        return 1;
    }
    std::mt19937 random(seed);
    srand(seed);
    auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * (float)(random() >> 8) / (float)(1u << 24);
    };
    // Border walls, then a few inner walls on whole cells.
    std::vector<char> taken((size_t)width * height, 0);
    auto wall = [&](int x, int y) {
        if (taken[x + (size_t)width * y]) return;
        taken[x + (size_t)width * y] = 1;
        float at[3] = {x * 60.0f + 30.0f, y * 60.0f + 30.0f, 0.0f};
        stage->CreateActor(wallType, at, 1, 0.0f);
    };
    for (int x = 0; x < width; ++x) wall(x, 0), wall(x, height - 1);
    for (int y = 0; y < height; ++y) wall(0, y), wall(width - 1, y);
    int inner = width * height / 12;
    for (int i = 0; i < inner && width > 2 && height > 2; ++i)
        wall(1 + (int)(random() % (uint32_t)(width - 2)), 1 + (int)(random() % (uint32_t)(height - 2)));
    std::vector<ActorHandle> walkers;
    for (int tries = 0; (int)walkers.size() < actors && tries < actors * 20; ++tries) {
        int x = (int)(random() % (uint32_t)width), y = (int)(random() % (uint32_t)height);
        if (taken[x + (size_t)width * y]) continue;
        float at[3] = {x * 60.0f + uniform(10.0f, 50.0f), y * 60.0f + uniform(10.0f, 50.0f), 0.0f};
        Actor* actor = stage->CreateActor(walkerType, at, 1, uniform(-3.14159f, 3.14159f));
        if (!actor) continue;
        actor->flags |= ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
        actor->parameters.move_acceleration = 600.0f;
        actor->parameters.dampening_factor = 4.0f;
        actor->parameters.move_speed = 150.0f;
        if (actor->parameters.mass <= 0.0f) actor->parameters.mass = 1.0f;
        walkers.push_back(ActorHandle(actor));
    }
    stage->StartGame();
    printf("arena %dx%d walls %d actors %d seed %u\n", width, height, stage->GetNumberOfActors() - (int)walkers.size(),
           (int)walkers.size(), seed);
    std::vector<float> heading(walkers.size(), 0.0f);
    for (size_t i = 0; i < heading.size(); ++i) heading[i] = uniform(-3.14159f, 3.14159f);
    for (int frame = 1; frame <= frames; ++frame) {
        for (size_t i = 0; i < walkers.size(); ++i) {
            Actor* actor = walkers[i].Get();
            if (!actor) continue;
            // Wander: a new heading now and then; the tool watches every actor, so none sleeps.
            if (random() % 90 == 0) heading[i] = uniform(-3.14159f, 3.14159f);
            actor->controls.move[0] = cosf(heading[i]);
            actor->controls.move[1] = sinf(heading[i]);
            actor->lastVisibleTime = (int32_t)stage->GetTime();
            actor->awake = true;
        }
        stage->Update(1.0f / 60.0f);
        if (frame % 60 == 0)
            printf("frame %d time %u hash %016llx\n", frame, stage->GetTime(), (unsigned long long)HashStage(stage));
    }
    Stage::Destroy();
    return 0;
}

int RunFile(const std::string& path, uint32_t seed, int frames) {
    ActorType::InstallResourceHooks();
    Stage::Construct();
    Stage* stage = Stage::Get();
    srand(seed);
    if (!stage->Load(path.c_str())) {
        fprintf(stderr, "vqstage: %s did not load\n", path.c_str());
        Stage::Destroy();
        return 1;
    }
    stage->StartGame();
    printf("stage %s %dx%d objects %d actors %d seed %u\n", path.c_str(), stage->width, stage->height,
           stage->GetNumberOfStageObjects(), stage->GetNumberOfActors(), seed);
    for (int frame = 1; frame <= frames; ++frame) {
        stage->Update(1.0f / 60.0f);
        if (frame % 60 == 0)
            printf("frame %d time %u hash %016llx\n", frame, stage->GetTime(), (unsigned long long)HashStage(stage));
    }
    Stage::Destroy();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No mission rules and no HUD run here: vqstage answers for them itself.
    HeadlessGameRules::Install();
    std::string dataDir = std::string(VQ_SOURCE_DIR) + "/data";
    int width = 32, height = 24, actors = 100, frames = 600;
    uint32_t seed = 1;
    bool run = false;
    std::string scenario;
    std::vector<ScenarioEvent> events;
    std::string fileCommand, filePath, outPath, weaponFile, runFile, logPath, wallFile;
    bool weaponCommand = false, shootCommand = false, developer = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            return Usage(true);
        } else if (a == "run") {
            run = true;
            if (i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0) runFile = argv[++i];
        } else if (a == "scenario" && (v = next())) {
            scenario = v;
        } else if ((a == "load" || a == "save" || a == "roundtrip") && (v = next())) {
            fileCommand = a;
            filePath = v;
            if (a == "save" && (v = next())) outPath = v;
            if (a == "save" && outPath.empty()) return Usage();
        } else if (a == "weapon" && (v = next())) {
            weaponCommand = true;
            weaponFile = v;
        } else if (a == "shoot") {
            shootCommand = true;
        } else if (a == "--weapon" && (v = next())) {
            weaponFile = v;
        } else if (a == "--wall" && (v = next())) {
            wallFile = v;
        } else if (a == "--spawn" && (v = next())) {
            if (!ParseOwnedSpawn(v)) return Usage();
        } else if (a == "--data" && (v = next())) {
            dataDir = v;
        } else if (a == "--developer") {
            developer = true;
        } else if (a == "--log" && (v = next())) {
            logPath = v;
        } else if (a == "--arena" && (v = next())) {
            if (sscanf(v, "%dx%d", &width, &height) != 2) return Usage();
        } else if (a == "--actors" && (v = next())) {
            actors = atoi(v);
        } else if (a == "--seed" && (v = next())) {
            seed = (uint32_t)strtoul(v, nullptr, 10);
        } else if (a == "--frames" && (v = next())) {
            frames = atoi(v);
        } else if (a == "--keycards" && (v = next())) {
            if (!ParseKeycards(v)) return Usage();
        } else if ((a == "--use" || a == "--move" || a == "--noise" || a == "--hack" || a == "--command" ||
                    a == "--damage" || a == "--delete") &&
                   (v = next())) {
            const ScenarioEvent::Kind kind = a == "--use"       ? ScenarioEvent::USE
                                             : a == "--move"    ? ScenarioEvent::MOVE
                                             : a == "--noise"   ? ScenarioEvent::NOISE
                                             : a == "--hack"    ? ScenarioEvent::HACK
                                             : a == "--command" ? ScenarioEvent::COMMAND
                                             : a == "--damage"  ? ScenarioEvent::DAMAGE
                                                                : ScenarioEvent::DELETE;
            ScenarioEvent event;
            if (!ParseScenarioEvent(kind, v, &event)) return Usage();
            events.push_back(event);
        } else {
            return Usage();
        }
    }
    if (shootCommand && weaponFile.empty()) return Usage();
    if (!events.empty() && scenario.empty()) return Usage();
    if ((!run && fileCommand.empty() && !weaponCommand && !shootCommand && scenario.empty()) || width < 1 ||
        height < 1 || width > Stage::kMaximumSide || height > Stage::kMaximumSide || actors < 0 || frames < 0)
        return Usage();
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    if (!logPath.empty()) {
        VQI_SetConsoleEnabled(true);
        VQI_SetLoggingEnabled(true);
        VQI_SetVerbosity(0);
        VQI_GetConsole()->Start(logPath.c_str());
    } else {
        // The log goes to standard error with warnings: what loading reports is seen beside the
        // command's output.
        VQI_SetVerbosity(1);
        VQI_GetConsole()->Start("/dev/stderr");
    }
    if (!MountData(dataDir, developer)) return 1;
    if (!scenario.empty()) {
        RegisterScenarioPrototypes();
        StorySequencePlayer::SetFactory(MakeTracingStoryPlayer);
    }
    RegisterDataPrototypes();
    RenderStage_Install();
    SquirrelManager::Init();
    RegisterStageScriptFunctions();
    FriendGroup::LoadAll();
    ParticleEffectLibrary::Init();
    // Hits throw blood and sparks (the game's settings are not read here: both at their defaults).
    ParticleGibSystem_Get()->Init(true, 1.0f);
    PhysicsMaterial::LoadAll();
    ActorType::InstallResourceHooks();
    GroundTileType::LoadAll();
    WallTilesets::LoadAll();
    StageObjectPools::Init();
    World_ConnectRenderSettings();
    ShaderEffectManager::Init();
    // Enhancements installed by stage key/values and scripts act as in the game.
    InstallEnhancementSystem();
    EnhancementManager::Load();
    // Killed enemies and opened containers drop their loot (the scenario's trace shows each drop).
    InstallLootService();
    const ScenarioGameHooks gameHooks = {InstallScenarioGame, UpdateScenarioGame, UninstallScenarioGame};
    int result = !scenario.empty() ? RunCombatScenario(scenario, seed, frames, stdout, &gameHooks, &events)
                 : weaponCommand   ? PrintWeaponJson(weaponFile.c_str())
                 : shootCommand
                     ? RunShootCommand(weaponFile.c_str(), seed, frames, wallFile.empty() ? nullptr : wallFile.c_str())
                 : !fileCommand.empty() ? RunStageFileCommand(fileCommand, filePath, outPath)
                 : !runFile.empty()     ? RunFile(runFile, seed, frames)
                                        : Run(width, height, actors, seed, frames);
    ShaderEffectManager::Shutdown();
    StageObjectPools::Free();
    // The gib lists and per-type settings the types read go before the types.
    ParticleGibSystem_Get()->Shutdown();
    ParticleGibSystem_Get()->Clear();
    WallTilesets::FreeAll();
    GroundTileType::FreeAll();
    ActorType::DeleteAll();
    WeaponType::DeleteAll();
    EnhancementManager::ClearCatalogue();
    PhysicsMaterial::DeleteAll();
    FriendGroup::DeleteAll();
    ActorAI::DeleteAll();
    SquirrelManager::Shutdown();
    VQFileSystem::Shutdown();
    return result;
}
