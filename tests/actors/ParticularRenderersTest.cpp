// The renderers of particular actors: water, fog, mines and door frames; the skinned renderers
// that steer spiders, police cars, drones, turrets, lootables, generators, birds and kamikaze
// robots from their AI states; logic devices, area-killer strikes and screens.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "actors/AreaEffects.h"
#include "actors/ActorRendererDevices.h"
#include "actors/ActorRendererScenery.h"
#include "actors/ActorRendererSkinnedActors.h"
#include "actors/LogicDeviceStates.h"
#include "actors/SkinnedActorStates.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "renderer_vulkan/RendererRecords.h"
#include "script/SquirrelManager.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/WorldServices.h"

namespace {

const float kPi = 3.14159265358979f;

// The HUD's rings as drawn.
struct Ring {
    float colour[4];
    // The two kinds of call share one list: a countdown ring is stored with kind -1, a plain ring
    // with fraction -1, so a test can tell which one it got.
    int kind;
    float x, y, z, radius, fraction;
};
class RecordingHud : public GameHUD {
public:
    // Becomes the game's HUD for as long as it lives. As a member of the fixture it is there
    // before SetUp runs and gone after TearDown.
    RecordingHud() { g_game_hud = this; }
    ~RecordingHud() override { g_game_hud = nullptr; }
    void DrawRing(const float colour[4], int kind, float x, float y, float z, float radius) override {
        rings.push_back({{colour[0], colour[1], colour[2], colour[3]}, kind, x, y, z, radius, -1.0f});
    }
    void DrawCountdownRing(const float colour[4], float x, float y, float z, float radius, float fraction) override {
        rings.push_back({{colour[0], colour[1], colour[2], colour[3]}, -1, x, y, z, radius, fraction});
    }
    std::vector<Ring> rings;
};

// Pictures a screen draws, in order, with their x offsets.
struct DrawnBitmap {
    vq_bitmap_t* bitmap;
    float x;
};
// Where the DrawBitmap fake writes, since a table entry can't capture the fixture. It is set only
// between SetUp and TearDown.
std::vector<DrawnBitmap>* s_drawn = nullptr;

// 64 x 32, for every name.
vq_bitmap_t* RunBitmap() {
    // Static, so the pointer stays valid for callers that keep it beyond one test.
    static vq_bitmap_t bitmap = [] {
        vq_bitmap_t b = {};
        b.width = b.pixel_width = 64;
        b.height = b.pixel_height = 32;
        return b;
    }();
    return &bitmap;
}

// A stage with recorded graphics and HUD on which a test builds a type from attributes, spawns
// actors and gives them hand-made AI states. The tests then call the renderer directly, so no
// behaviour changes the state between two checks.
class ParticularRenderersTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        // Registration comes before any type is made, because a type names its renderer in its
        // file and is bound to the registered object of that name.
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ASSERT_TRUE(stage->Init(20, 20, 60));
        s_drawn = &drawn;
        vq_graphics_api_t* t = graphics.Table();
        t->DrawBitmap = [](vq_bitmap_t* b, const float* x, const float* y) { s_drawn->push_back({b, *x}); };
        // Shaders and fonts only have to be non-null here: SetShaderPixelConstant ignores its
        // arguments, and nothing in this table reads through the pointer.
        t->GetShader = [](const char*) -> vq_shader_t* { return reinterpret_cast<vq_shader_t*>(&s_drawn); };
        t->SetShaderPixelConstant = [](vq_shader_t*, int32_t, intptr_t, const void*) {};
        t->GetFont = [](const char*) -> vq_font_t* { return reinterpret_cast<vq_font_t*>(&s_drawn); };
        // Drawing helpers keep bitmaps they fetched once: these live for the run.
        t->GetBitmap = [](const char*) { return RunBitmap(); };
        t->LoadBitmap = [](const char*, int32_t) { return RunBitmap(); };
    }
    void TearDown() override {
        for (auto& entry : owned) {
            // The states belong to the fixture. Each actor lets go of its state before it is
            // deleted, so the base tear-down that follows meets no dangling pointer and can't
            // delete it a second time.
            entry.first->aiState = nullptr;
            delete entry.second;
        }
        s_drawn = nullptr;
        ActorWorld::TearDown();
    }
    // Writes the type's file and loads it at once. ai="Null" keeps a behaviour from driving the
    // actor, which leaves aiState for Give to fill. Extra attributes are pasted in as they are.
    ActorType* Type(const std::string& file, const std::string& parameters, const std::string& group = "ENVIRONMENT") {
        Write(file, ActorFile("ai=\"Null\" friend_group=\"" + group + "\" hit_points=\"10\" " + parameters));
        return ActorType::Get(file.c_str(), 1);
    }
    Actor* Spawn(ActorType* type, float x, float y, float z = 0.0f) {
        float at[3] = {x, y, z};
        return stage->CreateActor(type, at, 1, 0.0f);
    }
    // Gives the actor a state the test owns (the behaviours make them in the game).
    template <class T>
    T* Give(Actor* actor) {
        T* state = new T();
        actor->aiState = state;
        owned.push_back({actor, state});
        return state;
    }
    // A box with the named bones, all at the origin, registered under its name.
    static void RegisterRig(const char* name, std::initializer_list<const char*> bones) {
        ModelManager* manager = ModelManager::Get();
        // Models stay registered from one test to the next. The first rig made under a name is
        // kept and later bone lists for that name are ignored, so tests sharing a name have to ask
        // for the same bones.
        if (manager->FindModel(name)) return;
        Model* model = ModelManager::MakeBox(name, 30.0f, 30.0f, 40.0f);
        model->skeleton = new Skeleton(name);
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const char* parent = "";
        // The first bone has no parent and becomes the root; each further bone hangs directly from
        // it. {"root", "door.L", "door.R"} gives two doors under one root, so moving one leaves
        // the other alone.
        for (const char* bone : bones) {
            model->skeleton->AddBone(bone, parent, identity);
            parent = bones.begin()[0];
        }
        // Linking comes after the last AddBone, when every parent named above exists, and before
        // the model is handed to the manager.
        model->skeleton->LinkBones();
        manager->RegisterModel(model);
    }
    // Two frames one second apart moving the bone from x = 0 to x = 10: where a blend leaves the
    // bone tells its time and weight.
    static void MakeSlide(SkeletonAnimation* animation, const Skeleton* skeleton, const char* bone, float length) {
        animation->duration = length;
        // Two frames are one interval, so one frame per length seconds makes the slide last
        // exactly that long.
        animation->frames_per_second = 1.0f / length;
        animation->frames.assign(2, AnimationFrame(1));
        for (int f = 0; f < 2; ++f) {
            AnimationBoneKey& key = animation->frames[(size_t)f][0];
            // The key stores an index and not a name, so it fits only this skeleton;
            // bound_skeleton below records which one that is.
            key.bone = skeleton->GetBoneIndex(bone);
            key.translation[0] = 10.0f * f;
            key.translation[1] = key.translation[2] = 0.0f;
            // No rotation and a scale of 1 in both frames, so translation is the only thing a
            // blend can change.
            key.rotation[0] = 1.0f;
            key.rotation[1] = key.rotation[2] = key.rotation[3] = 0.0f;
            key.scale = 1.0f;
        }
        animation->bound_skeleton = skeleton;
    }
    // Reads the bone's own translation from the actor's current pose, so UpdateAnimation has to
    // run first for the value to mean anything.
    static float BoneX(Actor* actor, const char* bone) {
        SkeletonPose* pose = actor->modelInstance.pose;
        return pose->bone_poses[(size_t)pose->GetBoneIndex(bone)].translation[0];
    }

    RecordingGraphics graphics;
    RecordingHud hud;
    std::vector<DrawnBitmap> drawn;
    // Raw pointers that TearDown deletes. An actor is listed with its state so that it can be
    // detached first.
    std::vector<std::pair<Actor*, ActorAIState*>> owned;
};

// ---- the registry and the gallery ----

TEST_F(ParticularRenderersTest, TheRegistryHoldsTheTablesFortyOneInOrderEachWithAGalleryType) {
    const char* table[41] = {"Default",
                             "Bitmap",
                             "Model",
                             "SkinnedModel",
                             "ModelWater",
                             "Projectile",
                             "ProjectilePlasmaBolt",
                             "ProjectileIonBolt",
                             "Bolt",
                             "Grenade",
                             "Humanoid",
                             "LaserBarrier",
                             "AutoTurret",
                             "ShooterMine",
                             "HackingDevice",
                             "Drone",
                             "WallTurret",
                             "Kamikaze",
                             "Mine",
                             "Weapon",
                             "Missile",
                             "Lootable",
                             "FireAndGas",
                             "DamageableObstacle",
                             "Plasma",
                             "Spider",
                             "LightningBolt",
                             "AnimatedObstacle",
                             "CindervaleModel",
                             "CindervaleModelAlphaDiscard",
                             "LogicDevice",
                             "EnemyGenerator",
                             "Screen",
                             "ModelFog",
                             "Invisible",
                             "SingleBitmap",
                             "SingleBitmapCollectible",
                             "Cryocask",
                             "DoorFrame",
                             "Bird",
                             "PoliceCar"};
    // The first 41 places are fixed in number and order; further renderers may follow them.
    ASSERT_GE(ActorRenderer::GetCount(), 41);
    for (int i = 0; i < 41; ++i) {
        ActorRenderer* renderer = ActorRenderer::GetAt(i);
        EXPECT_EQ(renderer->name, table[i]) << i;
        // "ProjectileIonBolt" -> actors/gallery/projectile-ion-bolt.xml
        std::string file = "actors/gallery/";
        for (const char* c = table[i]; *c; ++c) {
            if (*c >= 'A' && *c <= 'Z') {
                // The first capital opens no hyphen, otherwise every name would start with one.
                // "Mine" gives mine.xml and "CindervaleModelAlphaDiscard" gives
                // cindervale-model-alpha-discard.xml.
                if (c != table[i]) file += '-';
                file += (char)(*c - 'A' + 'a');
            } else {
                file += *c;
            }
        }
        file += ".xml";
        ActorType* type = ActorType::Get(file.c_str(), 1);
        ASSERT_NE(type, nullptr) << file;
        // Compares the pointers, so the gallery file must be bound to the very object at this
        // place in the registry.
        EXPECT_EQ(type->renderer, renderer) << file;
    }
}

// ---- water, fog, mines, door frames ----

TEST_F(ParticularRenderersTest, WaterRisesAndSinksInAWaveOfOneSecond) {
    // The same value at 250 and 1250 ms shows the period of 1000 ms; the opposite sign at 750 ms,
    // half a period later, shows that the wave sinks as far as it rises.
    EXPECT_NEAR(ActorRendererModelWater::WaveOffset(-7.0f, 0.0f, 250), 2.5f, 1e-5);
    EXPECT_NEAR(ActorRendererModelWater::WaveOffset(-7.0f, 0.0f, 1250), 2.5f, 1e-5);
    EXPECT_NEAR(ActorRendererModelWater::WaveOffset(-7.0f, 0.0f, 750), -2.5f, 1e-5);
    ActorType* type = Type("actors/pond.xml", "renderer=\"ModelWater\" model_idle=\"box\"");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->renderer, ActorRenderer::Find("ModelWater"));
    // The box's corner (-30, -30) lands on (-7, 0).
    Actor* water = Spawn(type, 23, 30);
    ASSERT_NE(water, nullptr);
    ASSERT_FALSE(water->modelInstance.surfaces.empty());
    EXPECT_FALSE(type->renderer->CanCombineModel(water));
    // The two times lie a full period apart, so the vertices must come out the same. An offset
    // that added up from one update to the next would show at the second time.
    for (uint32_t t : {250u, 1250u}) {
        stage->time = t;
        type->renderer->UpdateAnimation(water);
        const ModelInstanceSurface& s = water->modelInstance.surfaces[0];
        int corners = 0;
        for (int v = 0; v < s.surface->vertex_count; ++v) {
            // Vertices are compared in world space: x is where the spawn put it, z is the rest
            // height plus the wave's 2.5, and the normals stay those of the flat surface.
            const float* p = s.surface->positions + v * 3;
            if (p[0] != -30.0f || p[1] != -30.0f) continue;
            ++corners;
            EXPECT_NEAR(s.vertices[v].x, -7.0f, 1e-4);
            EXPECT_NEAR(s.vertices[v].z, p[2] + 2.5f, 1e-4) << t;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.normals[v * 3 + k], s.surface->normals[v * 3 + k], 1e-6);
        }
        // Guards against a loop that matched no vertex and so checked nothing.
        EXPECT_GT(corners, 0);
    }
}

TEST_F(ParticularRenderersTest, FogTakesTheGamesColourAtEveryDrawAndMinesShowTheirRange) {
    // FogColor is global and scripts may change it, so this test keeps the old values and writes
    // them back once the fog checks are done.
    const float saved[4] = {FogColor[0], FogColor[1], FogColor[2], FogColor[3]};
    ActorType* fog = Type("actors/mist.xml", "renderer=\"ModelFog\" model_idle=\"box\"");
    ActorType* bare = Type("actors/mist-bare.xml", "renderer=\"ModelFog\"");
    ASSERT_TRUE(fog && bare);
    Actor* mist = Spawn(fog, 100, 100);
    ASSERT_NE(mist, nullptr);
    EXPECT_TRUE(mist->modelInstance.fog);
    EXPECT_EQ(mist->modelInstance.fog_range[1], 2350.0f);
    FogColor[0] = 0.5f, FogColor[1] = 0.25f, FogColor[2] = 0.125f;
    // Changing the global doesn't reach an actor that is already spawned: its instance holds a
    // copy, which Draw refreshes.
    EXPECT_NE(mist->modelInstance.fog_colour[0], 0.5f);
    fog->renderer->Draw(mist, 0);
    EXPECT_EQ(mist->modelInstance.fog_colour[0], 0.5f) << "a script's colour shows at the next draw";
    EXPECT_EQ(mist->modelInstance.fog_colour[2], 0.125f);
    Actor* empty = Spawn(bare, 200, 100);
    graphics.calls.clear();
    // A fog type without a model has nothing to draw, and must issue no graphics call at all.
    bare->renderer->Draw(empty, 0);
    EXPECT_TRUE(graphics.calls.empty());
    for (int k = 0; k < 4; ++k) FogColor[k] = saved[k];

    // The group has to exist before the type that names it is loaded. The other mine keeps the
    // helper's default group, ENVIRONMENT, and so counts as not the players'.
    FriendGroup::Add("PLAYERS", 1, 0);
    ActorType* ours = Type("actors/mine-ours.xml", "renderer=\"Mine\" model_idle=\"box\"", "PLAYERS");
    ActorType* theirs = Type("actors/mine-theirs.xml", "renderer=\"Mine\" model_idle=\"box\"");
    ActorType* frame = Type("actors/door-frame.xml", "renderer=\"DoorFrame\" model_idle=\"box\"");
    ASSERT_TRUE(ours && theirs && frame);
    Actor* a = Spawn(ours, 300, 300);
    Actor* b = Spawn(theirs, 400, 300);
    Actor* c = Spawn(frame, 500, 300);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->parameters.aggro_radius, 128.0f);
    // The ring is twice the aggro radius, 2 * 128 = 256, and the visual radius adds it to the
    // model's sphere so that the ring is covered too.
    EXPECT_NEAR(ours->renderer->GetVisualRadius(a), a->modelInstance.sphere_radius + 256.0f, 1e-3);
    // Pass 0 draws one ring for each mine. The extra draw of the first mine in pass 1 must add
    // none, which leaves two.
    for (Actor* mine : {a, b}) mine->type->renderer->Draw(mine, 0);
    a->type->renderer->Draw(a, 1);
    ASSERT_EQ(hud.rings.size(), 2u) << "the solid pass only";
    EXPECT_EQ(hud.rings[0].radius, 256.0f);
    EXPECT_EQ(hud.rings[0].kind, 2);
    EXPECT_EQ(hud.rings[0].z, -1.0f);
    EXPECT_EQ(hud.rings[0].colour[1], 1.0f) << "green for the players";
    EXPECT_EQ(hud.rings[1].colour[0], 1.0f) << "red otherwise";
    EXPECT_EQ(hud.rings[1].colour[1], 0.0f);
    EXPECT_TRUE(ours->renderer->CanCombineModel(a));
    EXPECT_TRUE(ours->renderer->IsRemovedAfterDeath(a));
    EXPECT_FALSE(frame->renderer->CanCombineModel(c)) << "water and door frames never combine";
}

// ---- the skinned actors ----

TEST_F(ParticularRenderersTest, SkinnedActorsAdvanceAndBlendWhatTheirStatesSay) {
    RegisterRig("rig_spider", {"root", "turret"});
    RegisterRig("rig_car", {"root", "door.L", "door.R"});
    RegisterRig("rig_drone", {"root", "thruster.L", "thruster.R"});
    ActorType* spider = Type("actors/spider.xml", "renderer=\"Spider\" model_idle=\"rig_spider\" move_speed=\"100\"");
    ActorType* car = Type("actors/police-car.xml", "renderer=\"PoliceCar\" model_idle=\"rig_car\"");
    ActorType* drone = Type("actors/drone.xml", "renderer=\"Drone\" model_idle=\"rig_drone\"");
    ActorType* turret = Type("actors/auto-turret.xml", "renderer=\"AutoTurret\" model_idle=\"rig_spider\"");
    ActorType* kamikaze = Type("actors/kamikaze.xml", "renderer=\"Kamikaze\" model_idle=\"rig_spider\"");
    ActorType* generator = Type("actors/generator.xml", "renderer=\"EnemyGenerator\" model_idle=\"rig_spider\"");
    ActorType* lootable = Type("actors/crate-loot.xml", "renderer=\"Lootable\" model_idle=\"rig_spider\"");
    ASSERT_TRUE(spider && car && drone && turret && kamikaze && generator && lootable);
    // The turret, kamikaze, generator and lootable types below use the same rig_spider model, so
    // animations made for this skeleton fit them as well.
    const Skeleton* spiderRig = spider->rendererData.model->skeleton;
    const Skeleton* carRig = car->rendererData.model->skeleton;
    ASSERT_TRUE(spiderRig && carRig);

    // Spider: the strike plays backwards while its weight fades over a third of a second.
    ActorRendererData& sd = spider->rendererData;
    sd.melee_animation = new SkeletonAnimation();
    sd.walk_forward_animation = new SkeletonAnimation();
    MakeSlide(sd.melee_animation, spiderRig, "root", 1.0f);
    MakeSlide(sd.walk_forward_animation, spiderRig, "root", 1.0f);
    Actor* s = Spawn(spider, 100, 100);
    ASSERT_NE(s, nullptr);
    SpiderState* ss = Give<SpiderState>(s);
    ss->meleeWeight = 1.0f;
    ss->meleeTime = 0.75f;
    // A sixth of a second takes 3 / 6 = 0.5 off the weight. The strike's time goes from 0.75 to
    // 0.5, which is 1.5 animation seconds per second, backwards.
    spider->renderer->Update(s, 1.0f / 6.0f);
    EXPECT_NEAR(ss->meleeWeight, 0.5f, 1e-6);
    EXPECT_NEAR(ss->meleeTime, 0.5f, 1e-6) << "backwards at the melee speed";
    spider->renderer->Update(s, 1.0f / 6.0f);
    EXPECT_NEAR(ss->meleeWeight, 0.0f, 1e-6);
    ss->walking = 1;
    ss->walkWeight = 1.0f;
    s->velocity[0] = 10.0f;
    // At 10 units per second the weight falls by 3 * 0.1 to 0.7, although walking is set. The
    // phase still moves with the ground covered: 10 / 100 of the move speed for 0.1 s is 0.01.
    spider->renderer->Update(s, 0.1f);
    EXPECT_NEAR(ss->walkWeight, 0.7f, 1e-6) << "10 units per second is not walking";
    EXPECT_NEAR(ss->walkPhase, 0.01f, 1e-6);
    s->velocity[0] = 50.0f;
    // Half the move speed does count as walking, so the weight climbs back by 0.3 and reaches 1.
    spider->renderer->Update(s, 0.1f);
    EXPECT_NEAR(ss->walkWeight, 1.0f, 1e-6);

    // Police car: a locked door stays shut while the other swings open.
    ActorRendererData& cd = car->rendererData;
    cd.walk_forward_animation = new SkeletonAnimation();
    MakeSlide(cd.walk_forward_animation, carRig, "door.L", 1.0f);
    SkeletonAnimation* right = new SkeletonAnimation();
    MakeSlide(right, carRig, "door.R", 1.0f);
    // The type has one walk-forward animation for both doors, so the right door's keys are added
    // to the frames of the left one. The keys are copied, which is why the helper animation can be
    // destroyed straight away.
    cd.walk_forward_animation->frames[0].push_back(right->frames[0][0]);
    cd.walk_forward_animation->frames[1].push_back(right->frames[1][0]);
    SkeletonAnimation::Destroy(right);
    Actor* c = Spawn(car, 200, 100);
    ASSERT_NE(c, nullptr);
    Give<PoliceCarState>(c)->doorOpening = 0.5f;
    const struct {
        bool left, right;
        float leftX, rightX;
    } doors[] = {{false, false, 5, 5}, {true, false, 0, 5}, {true, true, 0, 0}};
    for (const auto& d : doors) {
        c->key_values->SetBoolean("dont_open_left_door", d.left);
        c->key_values->SetBoolean("dont_open_right_door", d.right);
        car->renderer->UpdateAnimation(c);
        EXPECT_NEAR(BoneX(c, "door.L"), d.leftX, 1e-4) << d.left << d.right;
        EXPECT_NEAR(BoneX(c, "door.R"), d.rightX, 1e-4) << d.left << d.right;
    }
    EXPECT_TRUE(car->renderer->IsRemovedAfterDeath(c));

    // Drone without a spinner: banks at 1 radian per second and stops on the target roll; hovers
    // 5 units around its base height.
    Actor* d = Spawn(drone, 300, 100);
    ASSERT_NE(d, nullptr);
    CindervaleAIState* ds = Give<CindervaleAIState>(d);
    DroneAnimationState* da = new DroneAnimationState();
    ds->animationState = da;
    da->baseHeight = -65.0f;
    d->velocity[1] = -200.0f;  // sideways for a drone facing along x: target roll sin(0) * 0 - cos(0) * -1 = 1
    float last = d->transform.node.rotation[0];
    // Ten steps of 0.25 s would allow 2.5 radians, but the target is 1. The drone gets there in
    // four steps and has to hold still for the other six.
    for (int i = 0; i < 10; ++i) {
        drone->renderer->Update(d, 0.25f);
        float roll = d->transform.node.rotation[0];
        EXPECT_LE(fabsf(roll - last), 0.25f + 1e-6);
        last = roll;
    }
    EXPECT_NEAR(last, 1.0f, 1e-4) << "no overshoot (through the 16-bit angle wrap)";
    // The hover is a wave of one second around the base height: after 0.25 s it is at -65 + 5 =
    // -60, after 0.75 s at -65 - 5 = -70.
    da->hover = 1;
    da->hoverTime = 0.0f;
    drone->renderer->Update(d, 0.25f);
    float p[3];
    d->GetWorldPosition(p);
    EXPECT_NEAR(p[2], -60.0f, 1e-3);
    drone->renderer->Update(d, 0.5f);
    d->GetWorldPosition(p);
    EXPECT_NEAR(p[2], -70.0f, 1e-3);

    // Auto turret: stunned, no laser and no aggro in its radius.
    Actor* t = Spawn(turret, 400, 100);
    ASSERT_NE(t, nullptr);
    AutoTurretState* ts = Give<AutoTurretState>(t);
    ts->laserOn = 1;
    ts->laserEnd[0] = ts->laserHit[0] = 100.0f;
    // Measured while the turret is active, so that the stunned radius can be checked as exactly
    // the aggro radius less.
    float on = turret->renderer->GetVisualRadius(t);
    graphics.calls.clear();
    turret->renderer->Draw(t, 1);
    size_t withLaser = graphics.calls.size();
    ts->stunned = 1;
    EXPECT_NEAR(turret->renderer->GetVisualRadius(t), on - t->parameters.aggro_radius, 1e-3);
    graphics.calls.clear();
    turret->renderer->Draw(t, 1);
    EXPECT_LT(graphics.calls.size(), withLaser) << "a stunned turret draws no laser";
    // Dying at phase 0.5: the death animation at half its length with weight 0.5, no walk-forward.
    ActorRendererData& td = turret->rendererData;
    td.walk_forward_animation = new SkeletonAnimation();
    td.death_animation = new SkeletonAnimation();
    MakeSlide(td.walk_forward_animation, spiderRig, "root", 1.0f);
    MakeSlide(td.death_animation, spiderRig, "turret", 2.0f);
    // Halfway through dying, the 2 s death animation is sampled at 1 s, where the turret bone
    // stands at 5, and weighted with 0.5, which gives 2.5. Walk-forward moves only the root, so a
    // root at 0 proves that it was left out.
    t->lifeState = 2;
    t->stateProgress = 0.5f;
    turret->renderer->UpdateAnimation(t);
    EXPECT_NEAR(BoneX(t, "turret"), 0.5f * 5.0f, 1e-4);
    EXPECT_EQ(BoneX(t, "root"), 0.0f);

    // Drone: its laser in the transparent pass only, and only while it lives.
    d->hitPoints = 10.0f;
    ds->laserVector[0] = 200.0f;
    // Draws the same drone with and without its laser and compares the number of graphics calls.
    // Each call clears the record first, so it makes no difference which side of a comparison is
    // evaluated first.
    auto calls = [&](int pass, bool laser) {
        ds->burningLaser = laser ? 1 : 0;
        graphics.calls.clear();
        drone->renderer->Draw(d, pass);
        return graphics.calls.size();
    };
    EXPECT_GT(calls(1, true), calls(1, false));
    EXPECT_EQ(calls(0, true), calls(0, false)) << "the solid pass draws no laser";
    d->hitPoints = 0.0f;
    EXPECT_EQ(calls(1, true), calls(1, false)) << "a dead drone's laser is out";

    // Kamikaze: nothing blended on the floor, the walk while airborne.
    ActorRendererData& kd = kamikaze->rendererData;
    kd.walk_forward_animation = new SkeletonAnimation();
    kd.idle_animation = new SkeletonAnimation();
    MakeSlide(kd.walk_forward_animation, spiderRig, "turret", 1.0f);
    MakeSlide(kd.idle_animation, spiderRig, "turret", 1.0f);
    Actor* k = Spawn(kamikaze, 500, 100);
    ASSERT_NE(k, nullptr);
    KamikazeAnimationState* ka = new KamikazeAnimationState();
    Give<CindervaleAIState>(k)->animationState = ka;
    // Half a second into a one-second slide puts the bone at 5 if anything is blended. Idle and
    // walk both move the turret bone, so 0 on the floor rules out both.
    k->clock = 0.5f;
    kamikaze->renderer->UpdateAnimation(k);
    EXPECT_EQ(BoneX(k, "turret"), 0.0f) << "height 0";
    // Up is negative z, so a height of -30 is in the air.
    ka->height = -30.0f;
    kamikaze->renderer->UpdateAnimation(k);
    EXPECT_NEAR(BoneX(k, "turret"), 5.0f, 1e-4);

    // Enemy generator: the gate opens over walk-forward, closes over walk-backward; a type
    // without walk-backward neither opens nor updates.
    Actor* g = Spawn(generator, 600, 100);
    ASSERT_NE(g, nullptr);
    GeneratorState* gs = Give<GeneratorState>(g);
    gs->opening = 1;
    generator->renderer->Update(g, 0.5f);
    EXPECT_EQ(gs->gateTime, 0.0f) << "no animations: nothing advances";
    ActorRendererData& gd = generator->rendererData;
    gd.walk_forward_animation = new SkeletonAnimation();
    gd.walk_backward_animation = new SkeletonAnimation();
    MakeSlide(gd.walk_forward_animation, spiderRig, "turret", 1.0f);
    MakeSlide(gd.walk_backward_animation, spiderRig, "turret", 0.5f);
    // The gate needs 1 s to open: 0.6 + 0.6 passes the end, so opening turns into closing and the
    // gate time starts again from 0. Closing runs over the 0.5 s walk-backward, and one update of
    // 0.5 s finishes it.
    generator->renderer->Update(g, 0.6f);
    generator->renderer->Update(g, 0.6f);
    EXPECT_TRUE(!gs->opening && gs->closing && gs->gateTime == 0.0f);
    generator->renderer->Update(g, 0.5f);
    EXPECT_TRUE(!gs->opening && !gs->closing);

    // Lootable with only walk-forward: the idle motion comes to rest within a second of looting.
    Actor* l = Spawn(lootable, 700, 100);
    ASSERT_NE(l, nullptr);
    LootableState* ls = Give<LootableState>(l);
    LootableAnimationState* la = AsLootableAnimationState(ls);
    ASSERT_NE(la, nullptr);
    ls->looted = 1;
    la->lootedTime = 0.5f;
    // The looted time moves on to 0.6 first, and the idle motion then runs at the speed that is
    // left: 0.1 * (1 - 0.6) = 0.04. At a looted time of 1 it would stand still.
    lootable->renderer->Update(l, 0.1f);
    EXPECT_NEAR(la->lootedTime, 0.6f, 1e-6);
    EXPECT_NEAR(la->idleTime, 0.04f, 1e-6);
    lootable->rendererData.walk_forward_animation = new SkeletonAnimation();
    MakeSlide(lootable->rendererData.walk_forward_animation, spiderRig, "turret", 2.0f);
    // At 0.25 s of a 2 s slide the bone is at 10 * 0.125 = 1.25. The weight grows at twice the
    // looted time, so it is 0.5 here and the bone ends at 0.625.
    la->lootedTime = 0.25f;
    lootable->renderer->UpdateAnimation(l);
    EXPECT_NEAR(BoneX(l, "turret"), 1.25f * 0.5f, 1e-4) << "walk-forward at the looted time, weight 2 x 0.25";
}

// A spider without explosion range draws no ring but its pulse; with one, a red ring of that range.
TEST_F(ParticularRenderersTest, SpidersRingTheirExplosionAndDrawTheirPulseWave) {
    RegisterRig("rig_spider", {"root", "turret"});
    ActorType* spider = Type("actors/spider-pulse.xml", "renderer=\"Spider\" model_idle=\"rig_spider\"");
    ASSERT_NE(spider, nullptr);
    Actor* s = Spawn(spider, 100, 100);
    ASSERT_NE(s, nullptr);
    SpiderState* state = Give<SpiderState>(s);
    // Static because the observer captures nothing, and emptied at once since it would otherwise
    // still hold the rings of an earlier run.
    static std::vector<AOERingLayer> waves;
    waves.clear();
    AOE_SetRingObserver([](const AOERingLayer& layer, float, float, float) { waves.push_back(layer); });
    state->pulse.Configure(200.0f, 400.0f);
    // Sets the wave's radius by hand, without letting the pulse run, so the outer edge to expect
    // is known exactly.
    state->pulse.radius = 64.0f;
    graphics.calls.clear();
    spider->renderer->Draw(s, 0);
    EXPECT_TRUE(hud.rings.empty()) << "no explosion range, no ring";
    ASSERT_EQ(waves.size(), 1u) << "the wave";
    EXPECT_FLOAT_EQ(waves[0].outer, 64.0f);
    EXPECT_STREQ(waves[0].bitmap, "ui/gfx/wave.png");
    // The pulse reaches beyond the body, so its radius is added to 1.2 times the model's sphere;
    // otherwise the wave could be culled together with a spider just out of view.
    EXPECT_NEAR(spider->renderer->GetVisualRadius(s), 64.0f + 1.2f * s->modelInstance.sphere_radius, 1e-3);
    // The radius is still 64, so it is the configured flag alone that keeps the wave from being
    // drawn.
    state->pulse.configured = 0;
    waves.clear();
    spider->renderer->Draw(s, 0);
    EXPECT_TRUE(waves.empty()) << "an unconfigured pulse";
    // The observer is shared by the whole program and has to be taken out, or rings drawn by later
    // tests would still be sent to this one's list.
    AOE_SetRingObserver(nullptr);
}

// The HUD's own countdown ring, for a HUD that only draws rings: the faint full ring, then the
// run-down part as a ring of that fraction of the radius.
TEST(CountdownRingTest, ADefaultHudDrawsTheFaintRingAndTheFraction) {
    // Overrides DrawRing alone, so the call below runs GameHUD's own DrawCountdownRing, and what
    // it draws arrives here as plain rings.
    struct RingsOnly : GameHUD {
        void DrawRing(const float colour[4], int kind, float x, float y, float z, float radius) override {
            drawn.push_back({colour[3], radius});
        }
        std::vector<std::pair<float, float>> drawn;
    } hud;
    const float red[4] = {1, 0, 0, 0.8f};
    // For a red of alpha 0.8 the full ring comes out at 0.2 with radius 100, followed by the
    // remaining part at 100 * 0.5 = 50.
    hud.DrawCountdownRing(red, 0, 0, 0, 100.0f, 0.5f);
    ASSERT_EQ(hud.drawn.size(), 2u);
    EXPECT_NEAR(hud.drawn[0].first, 0.2f, 1e-6);
    EXPECT_EQ(hud.drawn[0].second, 100.0f);
    EXPECT_EQ(hud.drawn[1].second, 50.0f);
    hud.drawn.clear();
    hud.DrawCountdownRing(red, 0, 0, 0, 100.0f, 0.01f);
    EXPECT_EQ(hud.drawn.size(), 1u) << "up to 0.02 the ring alone";
    hud.drawn.clear();
    hud.DrawCountdownRing(red, 0, 0, 0, 0.0f, 0.5f);
    // NaN is not less than, equal to or greater than 0, so a check written as "radius <= 0" would
    // let it through; it has to be turned away as well.
    hud.DrawCountdownRing(red, 0, 0, 0, NAN, 0.5f);
    EXPECT_TRUE(hud.drawn.empty()) << "nothing without a radius";
}

TEST_F(ParticularRenderersTest, PerchedBirdsTurnFastFirstAndNeverDrawFromTheGameplayGenerator) {
    // The turning speed depends on the angle left. At 90 degrees, 0.01 s covers 4 pi * 0.01, about
    // 0.126 radians; with only 0.1 left the speed is down to 2 radians per second and the step to
    // 0.02.
    float a = ActorRendererModelSkinnedBird::TurnTowards(0.0f, 0.5f * kPi, 0.01f);
    EXPECT_NEAR(a, 4.0f * kPi * 0.01f, 1e-4) << "4 pi radians per second at 90 degrees";
    a = ActorRendererModelSkinnedBird::TurnTowards(0.0f, 0.1f, 0.01f);
    EXPECT_NEAR(a, 0.02f, 1e-5) << "2 radians per second near the end";
    // The difference goes through the 16-bit angle wrap.
    EXPECT_NEAR(ActorRendererModelSkinnedBird::TurnTowards(0.0f, 0.01f, 0.5f), 0.01f, 1e-4) << "no overshoot";

    RegisterRig("rig_bird", {"root"});
    ActorType* bird = Type("actors/bird.xml", "renderer=\"Bird\" model_idle=\"rig_bird\"");
    ASSERT_NE(bird, nullptr);
    ActorRendererData& bd = bird->rendererData;
    const Skeleton* rig = bd.model->skeleton;
    bd.idle_animation = new SkeletonAnimation();
    bd.walk_forward_animation = new SkeletonAnimation();
    MakeSlide(bd.idle_animation, rig, "root", 1.0f);
    MakeSlide(bd.walk_forward_animation, rig, "root", 1.0f);
    // Several idles, so that there is a choice to make when one ends. All last 1 s, which puts the
    // idle time of 5 set below past the end of any of them.
    for (int i = 0; i < 3; ++i) {
        bd.idle_animations.Add(new SkeletonAnimation());
        MakeSlide(bd.idle_animations[i], rig, "root", 1.0f);
    }
    Actor* b = Spawn(bird, 100, 100);
    ASSERT_NE(b, nullptr);
    BirdState* s = Give<BirdState>(b);
    s->flyAway = 1;
    // A negative fly time is the wait before take-off. The update of 0.1 s brings it to -0.1 at
    // most, still waiting, so the height must not change.
    s->flyTime = -0.2f;
    float before[3], after[3];
    b->GetWorldPosition(before);
    bird->renderer->Update(b, 0.1f);
    b->GetWorldPosition(after);
    EXPECT_EQ(before[2], after[2]) << "a bird waiting to take off stays perched";
    s->flyTime = 0.5f;
    bird->renderer->Update(b, 0.1f);
    b->GetWorldPosition(after);
    // Up is negative z, so a rising bird's z gets smaller.
    EXPECT_LT(after[2], before[2]) << "flying birds rise";
    // A finished idle picks the next one from the visual generator.
    srand(77);
    // Reads the first value after seed 77 and seeds again. If choosing the next idle used rand(),
    // the value drawn after the update would be the second one.
    int expected = rand();
    srand(77);
    s->idleTime = 5.0f;
    bird->renderer->UpdateAnimation(b);
    EXPECT_EQ(rand(), expected);
    EXPECT_EQ(s->idleTime, 0.0f);
}

// Missing models, bones and animations and states of NaN, negative and huge values: what is
// missing is skipped, nothing turns into NaN, nothing crashes.
TEST_F(ParticularRenderersTest, BrokenTypesAndStatesDrawWhatIsThereAndStayFinite) {
    RegisterRig("rig_bare", {"root"});  // no "turret", no "spinner"
    const char* renderers[] = {"ModelWater",  "ModelFog",         "Mine",  "DoorFrame",  "Spider",
                               "PoliceCar",   "AnimatedObstacle", "Drone", "AutoTurret", "Lootable",
                               "WallTurret",  "EnemyGenerator",   "Bird",  "Cryocask",   "Kamikaze",
                               "ShooterMine", "LogicDevice",      "Screen"};
    // Not a number, infinite, huge in both directions, slightly negative and zero: each goes into
    // the phases, times, angles and pulse radius of a new actor.
    const float values[] = {NAN, -1e30f, 1e30f, INFINITY, -5.0f, 0.0f};
    int n = 0;
    for (const char* name : renderers) {
        for (const char* model : {"missing.model", "rig_bare"}) {
            // The counter gives every combination its own file, so no type can be mistaken for one
            // loaded before.
            std::string file = "actors/broken-" + std::to_string(n++) + ".xml";
            ActorType* type = Type(file, std::string("renderer=\"") + name + "\" model_idle=\"" + model +
                                             "\" walk_forward_animation=\"missing.anim\" move_speed=\"0\"");
            ASSERT_NE(type, nullptr) << file;
            for (float v : values) {
                Actor* actor = Spawn(type, 300, 300);
                ASSERT_NE(actor, nullptr);
                // Every renderer gets a spider's state, so those that look for a state of another
                // kind have to notice that this isn't theirs and leave it alone.
                SpiderState* spider = Give<SpiderState>(actor);
                spider->walking = 1;
                spider->walkPhase = spider->meleeTime = spider->legsAngle = spider->pulse.radius = v;
                // The walking speed is taken relative to the move speed, so 50 over a move speed
                // of 0 would be a division by zero unless it is caught.
                actor->velocity[0] = 50.0f;  // moving at a move speed of 0
                actor->clock = actor->targetAngle = actor->actionTimer = v;
                type->renderer->Update(actor, 0.1f);
                type->renderer->UpdateAnimation(actor);
                for (int pass = 0; pass < 4; ++pass) type->renderer->Draw(actor, pass);
                float p[3];
                actor->GetWorldPosition(p);
                for (float c : p) EXPECT_TRUE(std::isfinite(c)) << name << " " << model << " " << v;
                // A phase that was set to NaN or infinity may stay so; what counts is that a
                // finite one, even 1e30, doesn't become infinite or NaN by advancing.
                if (std::isfinite(v)) {
                    EXPECT_TRUE(std::isfinite(spider->walkPhase)) << name << " " << v;
                }
                // Only actors with a skeleton have a pose. A single broken rotation would spoil
                // every vertex bound to that bone, so all four numbers of each bone are checked.
                if (SkeletonPose* pose = actor->modelInstance.pose) {
                    for (const SkeletonBonePose& bone : pose->bone_poses) {
                        for (float q : bone.rotation) {
                            EXPECT_TRUE(std::isfinite(q)) << name << " " << model << " " << v;
                        }
                    }
                }
            }
        }
    }
}

// ---- logic devices and screens ----

TEST_F(ParticularRenderersTest, LogicDevicesShowInTheEditorAndStrikesAlways) {
    ActorType* type = Type("actors/timer.xml", "renderer=\"LogicDevice\" model_idle=\"box\"");
    ASSERT_NE(type, nullptr);
    Actor* device = Spawn(type, 100, 100);
    Actor* linked = Spawn(type, 200, 100);
    ASSERT_TRUE(device && linked);
    LogicState* state = Give<LogicState>(device);
    state->drawInGame = 0;
    state->statusText = "3 s";
    // The link to the second device is what makes the one wiring line in the editor; the status
    // text feeds the label.
    state->linkedActors.Add(ActorHandle(linked));
    EXPECT_FALSE(type->renderer->CanCombineModel(device));
    type->renderer->UpdateAnimation(device);
    for (int editor : {0, 1}) {
        // Only an open editor shows the devices: a test play's death leaves a request to enter it
        // (editor_mode) behind while the game goes on.
        stage->editor_open = editor != 0;
        stage->editor_mode = 1;
        graphics.calls.clear();
        type->renderer->Draw(device, 0);
        EXPECT_EQ(graphics.calls.empty(), editor == 0) << "the model, in the editor only";
        graphics.calls.clear();
        type->renderer->Draw(device, 3);
        EXPECT_EQ(graphics.Count("DrawText"), editor ? 5 : 0) << "the label and its four trailing copies";
        EXPECT_EQ(graphics.Count("DrawLine"), editor ? 1 : 0) << "the wiring, in the editor";
    }
    stage->editor_open = false;
    stage->editor_mode = 0;

    // An area killer draws its strikes even while the device is invisible.
    Actor* killer = Spawn(type, 300, 300);
    AreaKillerState* k = Give<AreaKillerState>(killer);
    k->drawInGame = 0;
    k->strikeMarkers = 1;
    AreaKillerStrike strike;
    strike.delay = 2.0f;
    strike.timeLeft = 2.0f;
    k->strikes.Add(strike);
    // Add stores a copy, so one variable can be changed and added again. The three strikes run to
    // (2 - 2) / 2 = 0, (2 - 1.5) / 2 = 0.25 and, without a delay, 1.
    strike.timeLeft = 1.5f;
    k->strikes.Add(strike);
    strike.delay = 0.0f;  // a strike without a delay shows a full ring
    strike.timeLeft = 0.0f;
    k->strikes.Add(strike);
    EXPECT_EQ(type->renderer->GetVisualRadius(killer), 5000.0f);
    hud.rings.clear();
    graphics.calls.clear();
    type->renderer->Draw(killer, 0);
    EXPECT_TRUE(graphics.calls.empty()) << "the invisible device draws no model";
    // Strikes belong to pass 3 and don't depend on drawInGame, unlike the model, which stayed away
    // in pass 0.
    type->renderer->Draw(killer, 3);
    ASSERT_EQ(hud.rings.size(), 3u);
    EXPECT_EQ(hud.rings[0].colour[3], 0.0f) << "at its full delay a strike is transparent";
    EXPECT_EQ(hud.rings[0].fraction, 0.0f);
    EXPECT_EQ(hud.rings[1].colour[3], 1.0f) << "a quarter in, opaque";
    EXPECT_EQ(hud.rings[1].fraction, 0.25f);
    EXPECT_EQ(hud.rings[2].fraction, 1.0f);
    // Three strikes with four bitmaps each. The transparent first strike is drawn too, so its eyes
    // are part of the 12.
    EXPECT_EQ(graphics.Count("DrawBitmapRS"), 12) << "four eyes a strike";

    // A charge going off: a red ring filling as the countdown runs out.
    Actor* charge = Spawn(type, 400, 400);
    LogicExplosiveState* e = Give<LogicExplosiveState>(charge);
    e->countdownRing = 1;
    e->radius = 90.0f;
    e->armingDelay = 0.15f;
    // A quarter of the arming delay is left, so the ring is at 1 - 0.0375 / 0.15 = 0.75.
    e->countdown = 0.0375f;
    hud.rings.clear();
    type->renderer->Draw(charge, 3);
    EXPECT_TRUE(hud.rings.empty()) << "without the ring-visible flag";
    // countdownRing alone isn't enough: the ring is drawn only while ringVisible is set as well.
    e->ringVisible = 1;
    type->renderer->Draw(charge, 3);
    ASSERT_EQ(hud.rings.size(), 1u);
    EXPECT_NEAR(hud.rings[0].fraction, 0.75f, 1e-6);
    EXPECT_EQ(hud.rings[0].radius, 90.0f);
    e->armingDelay = 0.0f;
    type->renderer->Draw(charge, 3);
    EXPECT_EQ(hud.rings.back().fraction, 1.0f) << "an arming delay of 0 is a full ring, not a division by 0";
}

TEST_F(ParticularRenderersTest, ScreensSlideBetweenTwoPicturesAndStandingBacksKeepTheFirst) {
    const struct {
        uint32_t cycle;
        // The slide takes the first 2500 ms of a 10000 ms cycle and then rests at 1. At 10000 the
        // next cycle begins at 0 again.
        float slide;
    } slides[] = {{0, 0.0f}, {1250, 0.5f}, {2500, 1.0f}, {9999, 1.0f}, {10000, 0.0f}};
    for (const auto& c : slides) EXPECT_NEAR(ActorRendererScreen::SlideAt(c.cycle), c.slide, 1e-6) << c.cycle;
    ActorType* flat = Type("actors/screen.xml", "renderer=\"Screen\" model_idle=\"box\"");
    // Both types have the same attributes and differ only in their file name, so it is the name
    // that makes the second one a standing screen.
    ActorType* standing = Type("actors/screen-standing.xml", "renderer=\"Screen\" model_idle=\"box\"");
    ASSERT_TRUE(flat && standing);
    vq_bitmap_t first = {}, second = {};
    first.width = second.width = 64;
    first.height = second.height = 32;
    Actor* screen = Spawn(flat, 100, 100);
    ASSERT_NE(screen, nullptr);
    ScreenState* s = Give<ScreenState>(screen);
    // Without a random phase the screen's cycle follows the stage time exactly, which the table of
    // times below depends on.
    screen->randomPhase = 0.0f;
    screen->key_values->SetBitmap("bitmap", &first);
    // Storing a value doesn't tell the renderer by itself here. The test passes each key on by
    // hand, and only then does the state take the picture over.
    flat->renderer->OnSetKeyValue(screen, screen->key_values->Find("bitmap"));
    screen->key_values->SetBitmap("bitmap2", &second);
    flat->renderer->OnSetKeyValue(screen, screen->key_values->Find("bitmap2"));
    screen->key_values->SetString("luminocity", "bright");
    flat->renderer->OnSetKeyValue(screen, screen->key_values->Find("luminocity"));
    EXPECT_EQ(s->bitmap, &first);
    EXPECT_EQ(s->secondBitmap, &second);
    EXPECT_EQ(s->luminocity, 1.0f) << "not a number: 1";
    const struct {
        uint32_t time;
        // The pictures trade places every 10000 ms. At 10000 the second one is still shown because
        // it is now the picture that slides away, and at 21250 the screen is 1250 ms into the
        // first exchange again. Halfway through a slide both are drawn at 64 * 0.5 = 32.
        std::vector<DrawnBitmap> pictures;
    } cases[] = {{0, {{&first, 0}}},      {1250, {{&first, 32}, {&second, 32}}},
                 {2500, {{&second, 0}}},  {9999, {{&second, 0}}},
                 {10000, {{&second, 0}}}, {21250, {{&first, 32}, {&second, 32}}}};
    for (const auto& c : cases) {
        stage->time = c.time;
        drawn.clear();
        flat->renderer->Draw(screen, 0);
        EXPECT_TRUE(drawn.empty()) << "pictures in the glow pass only";
        flat->renderer->Draw(screen, 3);
        ASSERT_EQ(drawn.size(), c.pictures.size()) << c.time;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].bitmap, c.pictures[i].bitmap) << c.time << " " << i;
            EXPECT_NEAR(drawn[i].x, c.pictures[i].x, 1e-3) << c.time << " " << i;
        }
    }
    Actor* sign = Spawn(standing, 200, 100);
    sign->randomPhase = 0.0f;
    ScreenState* t = Give<ScreenState>(sign);
    t->bitmap = &first;
    t->secondBitmap = &second;
    // Well past the slide, so the front shows just the second picture. A flat screen would draw
    // one bitmap at this time; the standing one adds its back.
    stage->time = 5000;
    drawn.clear();
    standing->renderer->Draw(sign, 3);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].bitmap, &second);
    EXPECT_EQ(drawn[1].bitmap, &first) << "the back shows the first picture";
}

TEST_F(ParticularRenderersTest, ScreenScriptsHearEveryKeyButTheirOwnScript) {
    // Starts the script manager afresh, so that machines or limits from earlier tests have no
    // influence here.
    SquirrelManager::Shutdown();
    SquirrelManager::Init();
    Write("scripts/screen-test.nut",
          "function OnSetKeyValue(n, v) { print(\"screen key \" + n + \"=\" + v); }\n"
          "function OnRelease() { print(\"screen released\"); }\n");
    ActorType* type = Type("actors/screen-scripted.xml", "renderer=\"Screen\" model_idle=\"box\"");
    ASSERT_NE(type, nullptr);
    Actor* screen = Spawn(type, 100, 100);
    ScreenState* s = Give<ScreenState>(screen);
    LogCapture log;
    // SetString returns the stored entry, which is exactly what the renderer's hook expects. For
    // "script" the hook creates the machine.
    type->renderer->OnSetKeyValue(screen, screen->key_values->SetString("script", "scripts/screen-test.nut"));
    ASSERT_NE(s->machine, nullptr);
    EXPECT_EQ(log.Count("screen key"), 0) << "setting the script never calls OnSetKeyValue";
    type->renderer->OnSetKeyValue(screen, screen->key_values->SetString("caption", "hello"));
    EXPECT_EQ(log.Count("screen key caption=hello"), 1);
    // The old script is released even though the new path is then refused, so a refused script
    // leaves the screen with none and not with the previous one.
    type->renderer->OnSetKeyValue(screen, screen->key_values->SetString("script", "http://example.com/evil.nut"));
    EXPECT_EQ(log.Count("screen released"), 1) << "the old machine goes";
    EXPECT_EQ(log.Count("refused"), 1) << "a network path is refused";
    // A script's draw that never ends is stopped by the machine's limits; the frame goes on.
    Write("scripts/screen-spin.nut", "function OnDraw() { while (true) {} }\n");
    // The loop in the script never ends by itself. The limit of 100000 instructions is what brings
    // Draw back, and it has to be set before the script is given to the screen and drawn.
    SquirrelManager::SetExecutionLimits(100000, 0);
    type->renderer->OnSetKeyValue(screen, screen->key_values->SetString("script", "scripts/screen-spin.nut"));
    vq_bitmap_t picture = {};
    picture.width = picture.height = 16;
    s->bitmap = &picture;
    type->renderer->Draw(screen, 3);
    EXPECT_GE(log.Count("instruction limit reached"), 1);
    // The machine has to go while the script manager is still running, so the actor is released
    // before Shutdown.
    type->renderer->ReleaseActor(screen);
    EXPECT_EQ(s->machine, nullptr);
    SquirrelManager::Shutdown();
}

}  // namespace
