// The shipped actor and weapon files against the game's own registrations and against each other:
// values that only show in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "FrameworkTestSupport.h"
#include "GamePrototypesTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/BeamStates.h"
#include "actors/HumanoidRenderer.h"
#include "actors/WeaponType.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/MirefallowCore.h"
#include "ai/ActorAIBullet.h"
#include "actors/PhysicsMaterial.h"
#include "audio/vq_sound.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"
#include "player/AbilityController.h"
#include "render/Skeleton.h"
#include "stage/GroundTile.h"
#include "stage/ParticleSystem.h"
#include "stage/SpatialDatabase.h"
#include "stage/StageScriptFunctions.h"
#include "stage/Stage.h"
#include "stage/WallTiles.h"
#include "stage/WorldServices.h"

namespace {

// The actor world with exactly the prototypes the game registers at boot: the test prototypes go,
// the game's start-up registration runs with the game's listener. Stages draw into a recording
// graphics table, whatever an earlier suite left in the service table.
class ShippedActors : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        graphics_.reset(new RecordingGraphics());
        RegisterOnlyTheGamesPrototypes();
    }
    void TearDown() override {
        ActorWorld::TearDown();
        WeaponType::DeleteAll();  // the actor types' weapons, loaded with them
        ActorRenderer::DeleteAll();
        ActorPropRenderer::DeleteAll();
        MirefallowCore::ResetForTests();
        graphics_.reset();
    }
    std::unique_ptr<RecordingGraphics> graphics_;
};

struct ShippedActorFile {
    std::string path;  // under data/
    std::string ai, renderer;
    bool hasAI = false, hasRenderer = false;
};

// Every actor type under data/ (the files with an ACTOR array in an actors folder; the model tool's
// "-actor.xml" key lists beside the models are not types), and the names their PARAMETERS give.
std::vector<ShippedActorFile> ShippedActorTypes() {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(VQ_SOURCE_DIR) / "data";
    const std::regex parameters("<node\\s+id=\"PARAMETERS\"([^>]*)>");
    const std::regex ai("\\sai=\"([^\"]*)\""), renderer("\\srenderer=\"([^\"]*)\"");
    std::vector<ShippedActorFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string relative = fs::relative(entry.path(), data).string();
        if (relative.find("/actors/") == std::string::npos) continue;
        const std::string content = fwtest::ReadHostFile(entry.path().string());
        if (content.find("<array id=\"ACTOR\">") == std::string::npos) continue;
        ShippedActorFile file;
        file.path = relative;
        std::smatch node, name;
        if (std::regex_search(content, node, parameters)) {
            const std::string attributes = node[1].str();
            if ((file.hasAI = std::regex_search(attributes, name, ai))) file.ai = name[1].str();
            if ((file.hasRenderer = std::regex_search(attributes, name, renderer))) file.renderer = name[1].str();
        }
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(),
              [](const ShippedActorFile& a, const ShippedActorFile& b) { return a.path < b.path; });
    return files;
}

// Shipped data is for players: each actor type names an AI, and a renderer if any, that the game
// itself registers at boot, so every one of them can be placed on a stage.
TEST_F(ShippedActors, EveryActorTypeNamesAnAIAndARendererTheGameRegisters) {
    const std::vector<ShippedActorFile> files = ShippedActorTypes();
    ASSERT_GE(files.size(), 100u) << "the shipped actor types were not found";
    for (const ShippedActorFile& file : files) {
        EXPECT_TRUE(file.hasAI) << file.path << " names no AI";
        if (file.hasAI) {
            EXPECT_NE(ActorAI::FindByName(file.ai.c_str()), nullptr)
                << file.path << ": the game registers no AI '" << file.ai << "'";
        }
        if (file.hasRenderer) {
            EXPECT_NE(ActorRenderer::Find(file.renderer.c_str()), nullptr)
                << file.path << ": the game registers no renderer '" << file.renderer << "'";
        }
    }
    // The same through the loader, for the package the game mounts: each type finds its AI.
    for (const ShippedActorFile& file : files) {
        const std::string prefix = "base/";
        if (file.path.compare(0, prefix.size(), prefix) != 0) continue;
        ActorType* type = ActorType::Get(file.path.substr(prefix.size()).c_str(), 1);
        ASSERT_NE(type, nullptr) << file.path;
        EXPECT_NE(type->parameters.ai, nullptr) << file.path << " loads with no AI";
    }
}

std::vector<std::string> ShippedFiles(const char* folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VQ_SOURCE_DIR) + "/data/base/" + folder))
        if (entry.path().extension() == ".xml")
            names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The test folders hold the tests' stand-ins, which a player's game need not have: they live in
// tests/fixtures/data, laid over the shipped data only for the checks. So do the renderer gallery
// (a stage with one actor of every renderer, whose types are in actors/gallery), the render
// arena (its stage and its render-arena-* actors) and the render stages of the lit room, the
// particles and the fight, which only the render checks, tests, benchmarks and the stage tool's
// fight check play. No folder of data/ is a test folder (actors/test, weapons/test, stages/test),
// a folder of stand-ins or the gallery's actors, no file is one of the render stages or theirs,
// and no shipped file (an actor type, a weapon, a tileset, a stage, the loot tables) names a file
// under one or one of theirs: a weapon, its projectile, what a hatch spawns, a tileset's pieces, a
// loot table's source.
TEST_F(ShippedActors, NoShippedFileHoldsOrNamesATestStandIn) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(VQ_SOURCE_DIR) / "data";
    const std::regex standIn(
        "\"((?:[a-z_-]+/test/|actors/gallery/|effects/test-|[a-z_/"
        "-]*render-(?:arena|gallery|fight|lighting|particles))[^\"]*)\"");
    const std::regex testFile("render-(arena|gallery|fight|lighting|particles)([-.].*)?|test-.*\\.xml");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const std::string name = fs::relative(entry.path(), data).string();
        const std::string leaf = entry.path().filename().string();
        if (entry.is_directory() && (leaf == "test" || leaf == "stand-in" ||
                                     (leaf == "gallery" && entry.path().parent_path().filename() == "actors")))
            ADD_FAILURE() << "data/" << name << " ships test stand-ins";
        if (std::regex_match(leaf, testFile)) ADD_FAILURE() << "data/" << name << " is a test file";
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string content = fwtest::ReadHostFile(entry.path().string());
        for (std::sregex_iterator m(content.begin(), content.end(), standIn), end; m != end; ++m)
            ADD_FAILURE() << name << " names the test stand-in '" << (*m)[1].str() << "'";
        ++files;
    }
    EXPECT_GE(files, 350);
}

// The story file holds what the campaign tells: each of its sequences is played by a shipped stage's
// story device or story player, and each sequence a shipped stage names is there. A sequence only a
// test stage plays is the test's own and names a shipped one instead.
TEST_F(ShippedActors, EveryShippedStorySequenceIsOneAShippedStagePlays) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(VQ_SOURCE_DIR) / "data" / "base";
    const std::string story = fwtest::ReadHostFile((base / "screen_contents.xml").string());
    const std::regex array("<array id=\"([^\"]+)\"");
    std::set<std::string> shipped, played;
    for (std::sregex_iterator m(story.begin(), story.end(), array), end; m != end; ++m) shipped.insert((*m)[1].str());
    EXPECT_GE(shipped.size(), 1u);
    const std::regex named("key_STRING_story_sequence=\"([^\"]*)\"");
    for (const auto& entry : fs::recursive_directory_iterator(base / "stages")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string content = fwtest::ReadHostFile(entry.path().string());
        for (std::sregex_iterator m(content.begin(), content.end(), named), end; m != end; ++m) {
            played.insert((*m)[1].str());
            EXPECT_EQ(shipped.count((*m)[1].str()), 1u)
                << fs::relative(entry.path(), base).string() << " plays the sequence '" << (*m)[1].str()
                << "', which screen_contents.xml does not hold";
        }
    }
    for (const std::string& name : shipped)
        EXPECT_EQ(played.count(name), 1u)
            << "screen_contents.xml: no shipped stage plays the sequence '" << name << "'";
}

// A projectile that hits a movable actor hands it the share mass / (mass + target mass) of its
// velocity. The fastest any shipped weapon fires a shipped projectile must nudge every shipped
// movable actor, not throw it: at most 30 units a second, half a cell.
TEST_F(ShippedActors, AShippedProjectileNudgesEveryShippedActorItHits) {
    std::vector<ActorType*> projectiles, targets;
    for (const std::string& name : ShippedFiles("actors")) {
        ActorType* type = ActorType::Get(name.c_str(), 1);
        ASSERT_NE(type, nullptr) << name;
        const ActorParameters& p = type->parameters;
        if (p.flags & ACTOR_FLAG_PROJECTILE)
            projectiles.push_back(type);
        else if (!(p.flags & ACTOR_FLAG_STATIC) && p.mass > 0.0f)
            targets.push_back(type);
    }
    // The bullet and the shrapnel; the grenade is a body that rolls and bounces, so it is a target.
    ASSERT_GE(projectiles.size(), 2u);
    ASSERT_GE(targets.size(), 3u);
    EXPECT_NE(std::find(targets.begin(), targets.end(), ActorType::Get("actors/grenade.xml", 1)), targets.end());
    for (ActorType* projectile : projectiles) {
        float speed = projectile->parameters.move_speed;
        for (const std::string& name : ShippedFiles("weapons")) {
            const WeaponType* weapon = WeaponType::Get(name.c_str());
            if (weapon->projectileActorType != projectile) continue;
            const WeaponParameters& w = weapon->parameters;
            speed = std::max(speed, w.projectile_speed * (1.0f + std::max(w.projectile_speed_random, 0.0f)));
        }
        const float mass = projectile->parameters.mass;
        for (ActorType* target : targets) {
            const float kick = speed * mass / (mass + target->parameters.mass);
            EXPECT_LE(kick, 30.0f) << projectile->name.Get() << " (mass " << mass << ", " << speed
                                   << " units/s) hitting " << target->name.Get() << " (mass " << target->parameters.mass
                                   << ")";
        }
    }
    WeaponType::DeleteAll();
}

// The same through the movement pass: a pistol bullet at the pistol's speed hits an enemy soldier,
// which is nudged, not thrown off the stage.
TEST_F(ShippedActors, APistolHitNudgesAnEnemySoldier) {
    ASSERT_TRUE(stage->Init(16, 16, 60));
    const float enemyAt[3] = {400, 300, 0}, bulletAt[3] = {300, 300, -40};
    Actor* enemy = stage->CreateActor(ActorType::Get("actors/soldier.xml", 1), enemyAt, 1, 0.0f);
    Actor* bullet = stage->CreateActor(ActorType::Get("actors/projectile-bullet.xml", 1), bulletAt, 1, 0.0f);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(bullet, nullptr);
    const float speed = WeaponType::Get("weapons/pistol.xml")->parameters.projectile_speed;
    ASSERT_GT(speed, 0.0f);
    bullet->velocity[0] = speed;
    // Moved as a step moves it: out of the spatial database, moved, placed, back in.
    if (bullet->IsInSpatialDatabase()) stage->spatial_database->Remove(bullet);
    float move[3] = {speed / 60.0f * 10.0f, 0, 0};
    stage->MoveActor(bullet, move);
    EXPECT_NE(bullet->lifeState, 1) << "the bullet went past the enemy";
    const float kick = hypotf(enemy->velocity[0], enemy->velocity[1]);
    EXPECT_GT(kick, 0.0f) << "the hit gave no push at all";
    EXPECT_LE(kick, 30.0f);
    WeaponType::DeleteAll();
}

// A shipped weapon that shoots lightning draws it in the game: the tesla rifle's bullet, fired by a
// soldier, throws an arc of the shipped arc type at a players' friend in reach; with the game's own prototypes the arc's behaviour
// writes the strands its renderer, the game's lightning renderer, draws.
TEST_F(ShippedActors, ATeslaRifleBulletThrowsAnArcWhoseBehaviourWritesWhatItsRendererDraws) {
    ASSERT_TRUE(stage->Init(16, 16, 60));
    GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 16 * 16; ++i) stage->cells[i].tile.tile = tile;
    stage->active = true;
    const WeaponType* rifle = WeaponType::Get("weapons/test/tesla-rifle.xml");
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->projectileActorType, nullptr);
    const float gunnerAt[3] = {200, 300, 0}, targetAt[3] = {400, 300, 0}, bulletAt[3] = {340, 300, -40};
    Actor* gunner = stage->CreateActor(ActorType::Get("actors/soldier.xml", 1), gunnerAt, 1, 0.0f);
    Actor* target = stage->CreateActor(ActorType::Get("actors/test/dummy-friend.xml", 1), targetAt, 1, 0.0f);
    Actor* bullet = stage->CreateActor(rifle->projectileActorType, bulletAt, 1, 0.0f);
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(bullet, nullptr);
    bullet->ownerHandle.Set(gunner);
    bullet->flightRange = 1000.0f;
    bullet->parameters.ai->Update(bullet, &bullet->controls, 1.0f / 60.0f);
    CVBulletState* shot = ActorAIState::AsBulletState(bullet->aiState);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->shockArcs.arcs.Count(), 1) << "the tesla bullet threw no arc at the player in reach";
    Actor* arc = shot->shockArcs.arcs[0].Get();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->targetHandle.Get(), target);
    ASSERT_NE(arc->type->renderer, nullptr);
    EXPECT_EQ(arc->type->renderer, ActorRenderer::Find("LightningBolt"));
    EXPECT_EQ(arc->parameters.ai, ActorAI::FindByName("LightningBolt"));
    LightningBoltState* bolt = ActorAIState::AsLightningBoltState(arc->aiState);
    ASSERT_NE(bolt, nullptr) << "the arc's behaviour keeps no lightning state";
    EXPECT_EQ(bolt->strands.Count(), 0);
    arc->parameters.ai->Update(arc, &arc->controls, 1.0f / 60.0f);
    EXPECT_EQ(bolt->active, 1);
    EXPECT_EQ(bolt->strands.Count(), 5) << "the main strand and four short-lived ones";
    EXPECT_NEAR(bolt->target[0], targetAt[0], 1e-3f);
    // The renderer reads the same state: its reach is the way to the target point.
    EXPECT_GT(arc->type->renderer->GetVisualRadius(arc), 30.0f);
    WeaponType::DeleteAll();
}

// The shipped package alone (no test fixture can stand in for a file the data names), with the
// game's own registrations, the ground tiles, wall tilesets, materials and particle library the
// game loads at boot.
class ShippedData : public ShippedActors {
protected:
    void SetUp() override {
        ShippedActors::SetUp();
        for (int i = 0; i < 4; ++i) fog_[i] = FogColor[i];
        // Mounted as the game mounts it: the data folder with its package "base" searched.
        VQFileSystem::Shutdown();
        VQFileSystem::Initialize((std::string(VQ_SOURCE_DIR) + "/data").c_str());
        AddSearchPath("res://base", 1, 0);
        AddSearchPath("res://", 0, 0);
        // Pictures by name, as the graphics service gives them (stages name their ground tiles by
        // their pictures' names); a picture the data names and does not ship is reported.
        // The particle library keeps its effects, with their pictures, for the whole run: the
        // pictures live as long (a later test drawing a cached effect reads them).
        static auto* pictures = new std::map<std::string, std::unique_ptr<vq_bitmap_t>>();
        s_pictures = pictures;
        graphics_->Table()->GetBitmap = Picture;
        graphics_->Table()->GetBitmapWithCacheMode = [](const char* name, int32_t) { return Picture(name); };
        graphics_->Table()->LoadBitmap = [](const char* name, int32_t) { return Picture(name); };
        boot_.reset(new LogCapture());  // what the loads at boot report
        // Sounds by name, as the audio service takes them: without an extension, of a shipped file.
        s_sounds = &sounds_;
        audio_.GetSound = Sound;
        vq->audio = &audio_;
        // In the game's order: the particle library before the materials, whose hits name effects.
        ParticleEffectLibrary::Init();
        RegisterStageScriptFunctions();  // scripted stages build themselves through them
        PhysicsMaterial::LoadAll();
        GroundTileType::LoadAll();
        WallTilesets::LoadAll();
    }
    void TearDown() override {
        WallTilesets::FreeAll();
        GroundTileType::FreeAll();
        PhysicsMaterial::DeleteAll();
        ShippedActors::TearDown();
        s_pictures = nullptr;
        s_sounds = nullptr;
        // The shipped stages set the fog colour, which no stage load resets.
        for (int i = 0; i < 4; ++i) FogColor[i] = fog_[i];
    }
    static vq_sound_t* Sound(const char* name) {
        if (!name || !s_sounds) return nullptr;
        std::unique_ptr<vq_sound_t>& sound = (*s_sounds)[name];
        if (!sound) {
            const std::string text = name;
            const size_t slash = text.rfind('/'), dot = text.rfind('.');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                VQ_Log(1, "Sound name '%s' has file extension.", name);
            bool found = false;
            for (const char* extension : {".wav", ".ogg", ".mp3"})
                found = found || VQ_FileSystem_FileExists((text + extension).c_str());
            if (!found) VQ_Log(1, "Sound '%s' not found.", name);
            sound.reset(new vq_sound_t());
        }
        return sound.get();
    }
    static std::map<std::string, std::unique_ptr<vq_sound_t>>* s_sounds;
    std::map<std::string, std::unique_ptr<vq_sound_t>> sounds_;
    vq_audio_api_t audio_ = {};
    std::unique_ptr<LogCapture> boot_;
    float fog_[4];
    static vq_bitmap_t* Picture(const char* name) {
        if (!name || !s_pictures) return nullptr;
        std::unique_ptr<vq_bitmap_t>& picture = (*s_pictures)[name];
        if (!picture) {
            bool found = VQ_FileSystem_FileExists(name);
            for (const char* extension : {".png", ".jpg", ".tga", ".bms"})
                found = found || VQ_FileSystem_FileExists((std::string(name) + extension).c_str());
            if (!found) VQ_Log(1, "Picture '%s' not found.", name);
            picture.reset(new vq_bitmap_t());
            picture->name = strdup(name);
            picture->width = picture->pixel_width = 64;
            picture->height = picture->pixel_height = 64;
        }
        return picture.get();
    }
    static std::map<std::string, std::unique_ptr<vq_bitmap_t>>* s_pictures;
    static std::string Base() { return std::string(VQ_SOURCE_DIR) + "/data/base"; }

    // The files under a folder of the package, recursively, by res:// name, sorted.
    static std::vector<std::string> Files(const std::string& folder, const std::string& extension) {
        namespace fs = std::filesystem;
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(Base()) / folder))
            if (entry.is_regular_file() && entry.path().extension() == extension)
                names.push_back(fs::relative(entry.path(), Base()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // What a load reported that a player's run must not: warnings, errors, unknown names, missing files.
    // Subsystems this test does not start (the world's rendering, the mission rules) say once that
    // they are absent; in the game they are there.
    // Each distinct line once, with how often it came.
    static std::string Reports(const LogCapture& log) {
        std::vector<std::pair<std::string, int>> lines;
        for (const std::string& line : log.Lines()) {
            if (line.find("[WARNING]") == std::string::npos && line.find("[ERROR]") == std::string::npos &&
                line.find("Unknown") == std::string::npos && line.find("not found") == std::string::npos)
                continue;
            if (line.find("World rendering is not available yet") != std::string::npos ||
                line.find("waits for its subsystem") != std::string::npos)
                continue;
            auto same = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == line; });
            if (same == lines.end())
                lines.push_back({line, 1});
            else
                ++same->second;
        }
        std::string reports;
        for (const auto& l : lines)
            reports += "  " + l.first + (l.second > 1 ? " (" + std::to_string(l.second) + " times)" : "") + "\n";
        return reports;
    }
};

std::map<std::string, std::unique_ptr<vq_bitmap_t>>* ShippedData::s_pictures = nullptr;
std::map<std::string, std::unique_ptr<vq_sound_t>>* ShippedData::s_sounds = nullptr;

// Every actor type, weapon, effect, stage, ability and mission the game ships loads with the game's
// own registrations and reports nothing: an AI or ground tile the game does not know, a file that is
// not there, any warning fails, named by the file that caused it.
TEST_F(ShippedData, EveryShippedFileLoadsWithTheGamesRegistrationsAndReportsNothing) {
    EXPECT_EQ(Reports(*boot_), "") << "the materials, ground tiles, wall tilesets and particle library";
    int loaded = 0;
    for (const std::string& name : Files("actors", ".xml")) {
        DMDatabase* database = DataManager::GetDatabase(name.c_str());
        const bool isType = database && database->GetArray("ACTOR");
        if (database) DataManager::ReleaseDatabase(database);
        if (!isType) continue;  // the model tool's key lists beside the models
        LogCapture log;
        ActorType* type = ActorType::Get(name.c_str(), 1);
        EXPECT_NE(type, nullptr) << name;
        if (type) {
            EXPECT_NE(type->parameters.ai, nullptr) << name << " loads with no AI";
        }
        EXPECT_EQ(Reports(log), "") << name;
        ++loaded;
    }
    EXPECT_GE(loaded, 100);
    for (const std::string& name : Files("weapons", ".xml")) {
        LogCapture log;
        EXPECT_NE(WeaponType::Get(name.c_str()), nullptr) << name;
        EXPECT_EQ(Reports(log), "") << name;
    }
    for (const std::string& name : Files("effects", ".xml")) {
        LogCapture log;
        EXPECT_NE(ParticleEffectLibrary::GetEffect(name.c_str()), nullptr) << name;
        EXPECT_EQ(Reports(log), "") << name;
    }
    std::vector<std::string> stages = Files("stages", ".xml"), scripted = Files("stages", ".nut");
    stages.insert(stages.end(), scripted.begin(), scripted.end());
    for (const std::string& name : stages) {
        LogCapture log;
        EXPECT_TRUE(stage->Load(name.c_str())) << name;
        EXPECT_EQ(Reports(log), "") << name;
        // A ground text's font is loaded only when the text is first drawn.
        for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_GROUND_DECAL); ++i) {
            const auto* decal =
                static_cast<const StageGroundDecal*>(stage->GetObjectOfKind(STAGE_OBJECT_GROUND_DECAL, i));
            if (!decal->bitmap.IsEmpty()) continue;
            EXPECT_TRUE(VQ_FileSystem_FileExists(decal->font.Get()))
                << name << ": the text '" << decal->text.Get() << "' names no font file '" << decal->font.Get() << "'";
        }
    }
    // The abilities the game can make, with their pictures; the shop offers only those.
    DMDatabase* abilities = DataManager::GetDatabase("abilities/abilities.xml");
    DMArray* abilityList = abilities ? abilities->GetArray("ABILITIES") : nullptr;
    ASSERT_NE(abilityList, nullptr);
    for (int i = 0; i < abilityList->GetNumberOfNodes(); ++i) {
        DMNode* node = abilityList->GetNodeByIndex(i);
        const char* id = node && node->id ? node->id : "";
        EXPECT_TRUE(IsSpecialAbilityId(id)) << "abilities/abilities.xml: the game makes no ability '" << id << "'";
        for (const char* key : {"icon", "big_icon"}) {
            const char* file = node ? node->GetValue(key) : nullptr;
            if (file) {
                EXPECT_TRUE(VQ_FileSystem_FileExists(file)) << id << ": no " << key << " '" << file << "'";
            }
        }
    }
    DMDatabase* shop = DataManager::GetDatabase("kvorn/weapons.xml");
    ASSERT_NE(shop, nullptr);
    DMArray* shopWeapons = shop->GetArray("WEAPONS");
    for (int i = 0; shopWeapons && i < shopWeapons->GetNumberOfNodes(); ++i) {
        const char* id = shopWeapons->GetNodeByIndex(i)->id;
        EXPECT_TRUE(id && VQ_FileSystem_FileExists(id)) << "kvorn/weapons.xml: no weapon '" << (id ? id : "") << "'";
    }
    DMArray* shopAbilities = shop->GetArray("ABILITIES");
    for (int i = 0; shopAbilities && i < shopAbilities->GetNumberOfNodes(); ++i) {
        const char* id = shopAbilities->GetNodeByIndex(i)->id;
        EXPECT_TRUE(id && IsSpecialAbilityId(id) && abilityList->GetNode(id))
            << "kvorn/weapons.xml: the shop offers an ability the game does not have: '" << (id ? id : "") << "'";
    }
    // Every mission's stage is shipped (and loaded above with the others).
    DMDatabase* missions = DataManager::GetDatabase("kvorn/missions.xml");
    ASSERT_NE(missions, nullptr);
    int missionCount = 0;
    for (int m = 0; m < missions->GetNumberOfArrays(); ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        for (int i = 0; map && i < map->GetNumberOfNodes(); ++i, ++missionCount) {
            const char* id = map->GetNodeByIndex(i)->id;
            EXPECT_TRUE(id && VQ_FileSystem_FileExists(id))
                << "kvorn/missions.xml: no stage '" << (id ? id : "") << "'";
        }
    }
    EXPECT_GE(missionCount, 1);
    // The catalogues the game reads by name at start and in the hub, and the materials' sounds.
    for (const char* file :
         {"kvorn/weapons.xml", "kvorn/enhancement-groups.xml", "kvorn/difficulty.xml", "kvorn/medals.xml",
          "kvorn/research.xml", "kvorn/collectibles.xml", "kvorn/acts.xml", "kvorn/tutorials.xml", "kvorn/tips.xml",
          "timeline.xml", "screen_contents.xml", "stats/stats.xml"}) {
        EXPECT_TRUE(VQ_FileSystem_FileExists(file)) << "the game reads " << file << ", which is not shipped";
    }
}

}  // namespace

// The shipped hero stays on his feet whichever way his legs turn from his aim: the turn of the legs
// is about the skeleton's up axis, so the gun stays at hand height (a turn about a level axis laid
// him on his side, his muzzle under the floor, and his shots and the lifted gun went wrong).
TEST_F(ShippedActors, TheHeroStaysUprightWhicheverWayHisLegsTurn) {
    ASSERT_TRUE(stage->Init(16, 16, 60));
    const float at[3] = {400, 300, 0};
    Actor* hero = stage->CreateActor(ActorType::Get("actors/hero.xml", 1), at, 1, 0.0f);
    ASSERT_NE(hero, nullptr);
    hero->SetWeapon(WeaponType::Get("weapons/pistol.xml"));
    ASSERT_NE(hero->weapon, nullptr);
    HumanoidAnimationState* s = ActorRendererModelSkinnedHumanoid::StateOf(hero);
    ASSERT_NE(s, nullptr);
    s->Init(hero, 1.0f);
    ASSERT_NE(s->data, nullptr);
    for (float legs : {0.0f, 0.5f, 1.5707963f, -1.5707963f, 3.1415926f}) {
        hero->type->renderer->Update(hero, 0.016f);
        s->legsOffset = legs;
        hero->type->renderer->UpdateAnimation(hero);
        float muzzle[3];
        hero->GetMuzzlePosition(hero->weapon, muzzle);
        // The hand holds the gun about 40 above the floor (up is negative z).
        EXPECT_LT(muzzle[2], -25.0f) << "legs turned by " << legs;
        EXPECT_GT(muzzle[2], -60.0f) << "legs turned by " << legs;
        EXPECT_LT(hypotf(muzzle[0] - at[0], muzzle[1] - at[1]), 40.0f) << "legs turned by " << legs;
    }
    WeaponType::DeleteAll();
}

// The shipped hero is drawn on his feet in every state he moves or fights in: walking straight and
// diagonally while his legs turn from his aim, firing, reloading, hit, striking, with the gun lifted
// and hacking, each on its own and while walking. His head stays well above his hips and over his
// feet, and his gun at hand height, through the whole of each clip.
TEST_F(ShippedActors, TheHeroStaysUprightWhileMovingFiringAndHit) {
    ASSERT_TRUE(stage->Init(16, 16, 60));
    struct State {
        const char* name;
        void (*start)(HumanoidAnimationState* s);
    };
    const State states[] = {
        {"standing", [](HumanoidAnimationState*) {}},
        {"firing", [](HumanoidAnimationState* s) { s->PlayRecoilAnimation(0.1f); }},
        {"reloading", [](HumanoidAnimationState* s) { s->PlayReloadAnimation(1.2f); }},
        {"hit", [](HumanoidAnimationState* s) { s->PlayHitAnimation(); }},
        {"melee", [](HumanoidAnimationState* s) { s->PlayMeleeAnimation(); }},
        {"gun lifted", [](HumanoidAnimationState* s) { s->RaiseGun(); }},
        {"hacking", [](HumanoidAnimationState* s) { s->PlayHackAnimation(); }},
    };
    // Movement in the aim's frame (x ahead): none, straight, sideways, back and the diagonals.
    const float moves[][2] = {{0, 0},
                              {1, 0},
                              {0, 1},
                              {-1, 0},
                              {0.7071f, 0.7071f},
                              {-0.7071f, 0.7071f},
                              {0.7071f, -0.7071f},
                              {-0.7071f, -0.7071f}};
    for (const State& state : states) {
        for (const auto& move : moves) {
            const float at[3] = {400, 300, 0};
            Actor* hero = stage->CreateActor(ActorType::Get("actors/hero.xml", 1), at, 1, 0.0f);
            ASSERT_NE(hero, nullptr);
            hero->SetWeapon(WeaponType::Get("weapons/pistol.xml"));
            ASSERT_NE(hero->weapon, nullptr);
            HumanoidAnimationState* s = ActorRendererModelSkinnedHumanoid::StateOf(hero);
            ASSERT_NE(s, nullptr);
            s->Init(hero, 1.0f);
            ASSERT_NE(s->data, nullptr);
            SkeletonPose* pose = hero->modelInstance.pose;
            ASSERT_NE(pose, nullptr);
            const int head = pose->GetBoneIndex("head"), hips = pose->GetBoneIndex("hips_root");
            ASSERT_GE(head, 0);
            ASSERT_GE(hips, 0);
            const bool moving = move[0] != 0.0f || move[1] != 0.0f;
            state.start(s);
            // Two seconds: each clip whole, and the walk's cycle twice.
            for (int step = 0; step < 120; ++step) {
                const float dt = 1.0f / 60.0f;
                s->SetMovement(moving, move[0], move[1], dt);
                hero->type->renderer->Update(hero, dt);
                hero->type->renderer->UpdateAnimation(hero);
                float h[16], p[16];
                pose->GetBoneMatrixInModel(head, h);
                pose->GetBoneMatrixInModel(hips, p);
                float muzzle[3];
                hero->GetMuzzlePosition(hero->weapon, muzzle);
                const std::string where = std::string(state.name) + " moving (" + std::to_string(move[0]) + ", " +
                                          std::to_string(move[1]) + ") at step " + std::to_string(step);
                // Up is negative z: the head (bound at 76 up) stays above the hips (46 up).
                EXPECT_LT(h[11], -60.0f) << where;
                EXPECT_LT(h[11], p[11] - 15.0f) << where;
                EXPECT_LT(hypotf(h[3], h[7]), 30.0f) << where;
                EXPECT_LT(muzzle[2], -25.0f) << where;
                EXPECT_GT(muzzle[2], -60.0f) << where;
                if (HasFailure()) break;
            }
            stage->DeleteStageObject(hero);
            if (HasFailure()) return;
        }
    }
}

// The width and height of a PNG file's header; 0 x 0 for a file that is not a PNG.
static void PngSize(const std::filesystem::path& path, uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return;
    unsigned char head[24] = {};
    const bool read = fread(head, 1, sizeof head, f) == sizeof head;
    fclose(f);
    if (!read || memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || memcmp(head + 12, "IHDR", 4) != 0) return;
    *width = (uint32_t)head[16] << 24 | (uint32_t)head[17] << 16 | (uint32_t)head[18] << 8 | head[19];
    *height = (uint32_t)head[20] << 24 | (uint32_t)head[21] << 16 | (uint32_t)head[22] << 8 | head[23];
}

// The HUD shows the held weapon's bm_icon and the equipped ability's icon; the menus show an
// ability's big_icon. Every shipped weapon (the files beside the test stand-ins' folder) and every
// ability names pictures that exist, are PNGs and are the same for no two weapons.
TEST(ShippedIcons, EveryWeaponAndAbilityTheGameShipsHasItsIcon) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(VQ_SOURCE_DIR) / "data" / "base";
    const std::regex icon("\\s(bm_icon|icon|big_icon)=\"([^\"]*)\"");
    const std::regex abilityNode("<node\\s+id=\"([A-Z_]+)\"([^>]*)>");
    std::map<std::string, std::string> weaponIcons;  // icon -> weapon file
    int weapons = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(base / "weapons")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        ++weapons;
        const std::string text = fwtest::ReadHostFile(entry.path().string());
        const std::string name = entry.path().filename().string();
        std::string file;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), icon); it != std::sregex_iterator(); ++it)
            if ((*it)[1] == "bm_icon") file = (*it)[2];
        ASSERT_FALSE(file.empty()) << name << " names no bm_icon: the HUD shows no picture for it";
        uint32_t w = 0, h = 0;
        PngSize(base / file, &w, &h);
        EXPECT_GT(w, 0u) << name << ": " << file << " is missing or no PNG";
        EXPECT_GT(h, 0u) << name << ": " << file;
        EXPECT_TRUE(weaponIcons.emplace(file, name).second)
            << name << " shares " << file << " with " << weaponIcons[file];
    }
    EXPECT_GE(weapons, 20);
    EXPECT_EQ(weaponIcons.count("kvorn/weapon-icons/pistol.png"), 1u);
    const std::string abilities = fwtest::ReadHostFile((base / "abilities" / "abilities.xml").string());
    int count = 0;
    for (auto it = std::sregex_iterator(abilities.begin(), abilities.end(), abilityNode); it != std::sregex_iterator();
         ++it) {
        ++count;
        const std::string id = (*it)[1], attributes = (*it)[2];
        int named = 0;
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), icon); a != std::sregex_iterator();
             ++a) {
            if ((*a)[1] == "bm_icon") continue;
            ++named;
            uint32_t w = 0, h = 0;
            PngSize(base / (*a)[2].str(), &w, &h);
            EXPECT_GT(w * h, 0u) << id << ": " << (*a)[2] << " is missing or no PNG";
        }
        EXPECT_EQ(named, 2) << id << " needs an icon and a big_icon";
    }
    EXPECT_GE(count, 10);
}
