// Combined scenery on the recording graphics table: who is combined, how many fit into one merged
// surface, what a hit, a reloaded model and the reflection's depth limit do, and that the draw
// list leaves members to their combined model.
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "../support/EngineTestSupport.h"
#include "actors/ActorRendererModels.h"
#include "actors/WeaponType.h"
#include "core/TagSet.h"
#include "render/CombinedModel.h"
#include "render/ModelInstance.h"
#include "render/stage/CombinedModelManager.h"
#include "render/stage/StageWorldRendering.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"

namespace {

// A model renderer that records the passes it is asked to draw.
class PassRecorder : public ActorRendererModel {
public:
    // The name given here is the one Type() writes as the renderer of each actor file, which ties
    // the spawned actors to this recorder.
    PassRecorder() : ActorRendererModel("CombinedPassRecorder") {}
    // Nothing is drawn and the actor is ignored, so the passes of several actors run together in
    // one list in the order they were asked for.
    void Draw(Actor* actor, int pass) override { passes.push_back(pass); }
    std::vector<int> passes;
};

// Created by the first SetUp and kept for the tests after it, because it stays registered with
// ActorRenderer; only its list is cleared between tests.
PassRecorder* s_recorder = nullptr;

// The tests build their scenery in a fixed order: Build registers a model under a name, Type
// writes an actor file that refers to that name, and Spawn places an actor of that file. Joining a
// combined model is a separate step, taken through the manager's AddActor or by starting the game.
class CombinedModelTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        ModelManager::Get()->Shutdown();  // the built models below take their names afresh
        if (!s_recorder) {
            s_recorder = new PassRecorder();
            ActorRenderer::Register(s_recorder);
        }
        s_recorder->passes.clear();
        RenderStage_Install();
        ASSERT_TRUE(stage->Init(16, 12, 60));
        stage->active = true;
    }
    void TearDown() override {
        // The draw list is reached through RenderStage_Get(), so it is emptied before the render
        // stage is uninstalled.
        RenderStage_Get()->draw_list.ReleaseReflectionTargets();
        RenderStage_Get()->draw_list.Reset();
        RenderStage_Uninstall();
        // Several tests switch the combining settings; the reset keeps those values out of the
        // next test.
        EngineSettings::Reset();
        ActorWorld::TearDown();
        // The models go last, after the world whose actors show them has been torn down.
        ModelManager::Get()->Shutdown();
    }

    // A model of `surfaces` surfaces of `vertices` vertices each (one triangle fan of indices),
    // every surface with its own material holding the given diffuse and glow textures.
    Model* Build(const char* name, int vertices, int surfaces = 1, vq_bitmap_t* diffuse = nullptr,
                 vq_bitmap_t* glow = nullptr) {
        // The model is allocated here and handed to the ModelManager by RegisterModel; no caller
        // deletes it. The name has to be new within a test, as the registration is expected to
        // succeed.
        Model* model = new Model();
        model->name = name;
        for (int s = 0; s < surfaces; ++s) {
            ModelSurface* surface = new ModelSurface(model);
            surface->name = "s";
            EXPECT_TRUE(surface->Allocate(vertices, 3));
            for (int v = 0; v < vertices; ++v) {
                // The positions repeat in a small pattern, so the box stays small however many
                // vertices are asked for: x runs from -20 to 19, y from 0 to 6 and z from 0 down
                // to -39. Vertex 41, for example, lies at (-19, 6, -1).
                surface->positions[v * 3 + 0] = (float)(v % 40) - 20.0f;
                surface->positions[v * 3 + 1] = (float)(v % 7);
                surface->positions[v * 3 + 2] = -(float)(v % 40);
                surface->colours[v] = 0xFFFFFFFFu;
            }
            // Each surface has one triangle whatever its vertex count, so the expected index
            // counts are three per member surface. With fewer than three vertices the missing
            // indices fall back to 0, which keeps them inside the array.
            for (int k = 0; k < 3; ++k) surface->indices[k] = (uint16_t)(k < vertices ? k : 0);
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
            // Models built without a diffuse texture all point at the fixture's bitmap and so
            // agree in their textures, though each surface has its own material object. A test
            // that wants two models kept apart passes a bitmap of its own.
            material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap = diffuse ? diffuse : &bitmap_;
            material->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap = glow;
            model->materials.push_back(material);
            surface->material = material;
            model->surfaces.push_back(surface);
        }
        // The bounds come from the positions, so this has to follow the loop that fills them.
        model->CalculateBounds();
        model->RefreshSimpleVertices();
        EXPECT_TRUE(ModelManager::Get()->RegisterModel(model));
        return model;
    }

    // A static scenery type showing the model.
    const char* Type(const char* file, const char* model, const char* extra = "") {
        // These attributes describe an actor that may be combined: static, in the ENVIRONMENT
        // group and without a special flag. The tests then change one property at a time on the
        // spawned actor. The extra text goes last, among the same attributes.
        Write(file, ActorFile(std::string("renderer=\"CombinedPassRecorder\" model_idle=\"") + model +
                              "\" ai=\"Null\" additional_flags=\"STATIC\" friend_group=\"ENVIRONMENT\" "
                              "hit_points=\"10\" " +
                              extra));
        // Returning the caller's own pointer lets the call stand inside Spawn(). The file stays
        // written, so later spawns can pass just its name.
        return file;
    }

    // A spawned actor belongs to no combined model yet; the tests rely on this when they count the
    // announcements made afterwards.
    Actor* Spawn(const char* file, float x, float y, float z = 0) {
        float at[3] = {x, y, z};
        return stage->CreateActor(ActorType::Get(file, 1), at, 1, 0.0f);
    }

    // The cast gives null when the stage's combined models are of another class. Most tests use
    // the result at once, and the first test checks it for null.
    CombinedModelManager* Manager() { return dynamic_cast<CombinedModelManager*>(stage->GetCombinedModels()); }

    // The default diffuse texture. As a member it keeps one address for the whole test, which is
    // what lets separately built models share it.
    vq_bitmap_t bitmap_ = {};
};

// Follows one combined model from the start of the game through two draws and a second start. The
// sizes are chosen to be easy to trace: 100 crates of 200 vertices and 3 indices give 20000
// vertices and 300 indices.
TEST_F(CombinedModelTest, AHundredCratesMakeOneCombinedModelAnnouncedOnce) {
    RecordingGraphics graphics;
    Build("models/props/crate.model", 200);
    const char* crate = Type("actors/crate200.xml", "models/props/crate.model");
    std::vector<Actor*> crates;
    // Ten rows of ten, 60 apart. Crate 37, for example, stands at x = 100 + 7 * 60 = 520 and y =
    // 100 + 3 * 60 = 280.
    for (int i = 0; i < 100; ++i) crates.push_back(Spawn(crate, 100.0f + (i % 10) * 60.0f, 100.0f + (i / 10) * 60.0f));
    LogCapture log;
    stage->StartGame();
    EXPECT_EQ(log.Count("Adding CombinedModel #0 'models/props/crate.model'"), 1);
    // The shorter text matches an announcement of any number or model, so a count of one here
    // rules out a second combined model.
    EXPECT_EQ(log.Count("Adding CombinedModel"), 1);
    CombinedModelManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->Count(), 1);
    CombinedModel* cm = manager->Get(0);
    ASSERT_EQ(cm->members.Count(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(crates[i]->modelInstance.combined_model, cm);
    // One merged surface of every crate's vertices in world space, the indices moved along.
    manager->Draw(0);
    EXPECT_EQ(graphics.Count("CreateVertexBuffer 7 20000"), 1);
    EXPECT_EQ(graphics.Count("DrawVertexBuffer 20000 300"), 1) << "one draw for the hundred";
    ASSERT_EQ(cm->surfaces.Count(), 1);
    const CombinedModelSurface* merged = cm->surfaces[0];
    // Entry 3 is the first index of the second crate: its own index 0 moved by the 200 vertices of
    // the crate before it.
    EXPECT_EQ(merged->indices[3], 200);
    // Entry 299 is the last index of crate 99: its own index 2 moved by 99 * 200, which gives
    // 19802.
    EXPECT_EQ(merged->indices[299], 99 * 200 + 2);
    // Merged vertex 200 is vertex 0 of the second crate, so it must equal the vertex that crate's
    // own instance holds.
    EXPECT_FLOAT_EQ(merged->vertices[200].x, crates[1]->modelInstance.surfaces[0].vertices[0].x);
    EXPECT_NE(merged->vertices[200].x, merged->vertices[0].x) << "placed where each crate stands";
    // Drawn again without a change: no rebuild.
    manager->Draw(0);
    // The recorded calls are not cleared between the draws, so the buffer count staying at one
    // while the draw count reaches two shows that the buffer was used again.
    EXPECT_EQ(graphics.Count("CreateVertexBuffer 7 20000"), 1);
    EXPECT_EQ(graphics.Count("DrawVertexBuffer"), 2);
    // A second start offers them again: each stays listed once.
    stage->StartGame();
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_EQ(cm->members.Count(), 100);
}

// Two members of 40000 vertices would make 80000, more than one merged surface holds, so the
// second actor opens combined model #1 although it shows the same model as the first.
TEST_F(CombinedModelTest, AFullMergedSurfaceOpensTheNextCombinedModel) {
    RecordingGraphics graphics;
    Build("models/big.model", 40000);
    const char* big = Type("actors/big.xml", "models/big.model");
    Actor* a = Spawn(big, 100, 100);
    Actor* b = Spawn(big, 700, 100);
    LogCapture log;
    Manager()->AddActor(a);
    Manager()->AddActor(b);
    EXPECT_EQ(log.Count("Adding CombinedModel #0 'models/big.model'"), 1);
    EXPECT_EQ(log.Count("Adding CombinedModel #1 'models/big.model'"), 1);
    EXPECT_EQ(Manager()->Count(), 2);
}

TEST_F(CombinedModelTest, MergedSurfacesHoldAtMost65534Vertices) {
    // The rows sit on both sides of the limit. 32767 + 32767 makes 65534 and fits, while one
    // vertex more does not. A model of 65535 vertices is refused even by an empty combined model.
    struct Case {
        int first;  // vertices of the member already in (0: none)
        int added;
        bool fits;
    } cases[] = {
        {0, 65534, true}, {0, 65535, false}, {32767, 32767, true}, {32767, 32768, false}, {100, 65434, true},
    };
    RecordingGraphics graphics;
    int n = 0;
    for (const Case& c : cases) {
        // The number goes into the model and file names, so each case registers models and types
        // of its own.
        std::string tag = std::to_string(n++);
        CombinedModel cm;
        Actor* member = nullptr;
        if (c.first > 0) {
            std::string name = "models/first" + tag + ".model", file = "actors/first" + tag + ".xml";
            Model* model = Build(name.c_str(), c.first);
            member = Spawn(Type(file.c_str(), name.c_str()), 100, 100);
            cm.SetReferenceModel(model);
            cm.AddInstance(&member->modelInstance);
            ASSERT_EQ(cm.members.Count(), 1);
        }
        std::string name = "models/added" + tag + ".model", file = "actors/added" + tag + ".xml";
        Model* model = Build(name.c_str(), c.added);
        Actor* added = Spawn(Type(file.c_str(), name.c_str()), 200, 100);
        // With no member yet there is no reference model either, so the added actor's own model
        // takes that place before the room is asked for.
        if (!cm.reference_model) cm.SetReferenceModel(model);
        EXPECT_EQ(cm.HasRoomFor(&added->modelInstance), c.fits) << c.first << " + " << c.added;
        // The combined model is a local while its member stays on the stage, so it is released
        // before the loop's scope ends.
        cm.Release();
    }
}

TEST_F(CombinedModelTest, OnlyPlainStaticSceneryIsCombined) {
    // The first row is the plain case and those after it change one property each. The last two
    // turn the setting on, which changes the rule: an indestructible enemy is accepted and a plain
    // destructible actor is refused.
    struct Case {
        const char* what;
        uint32_t flags;  // added
        bool notStatic;
        bool enemy;
        bool explodes;
        bool indestructiblesOnly;
        bool combined;
    } cases[] = {
        {"plain static", 0, false, false, false, false, true},
        {"not static", 0, true, false, false, false, false},
        {"an enemy", 0, false, true, false, false, false},
        {"EXPLODES", 0, false, false, true, false, false},
        {"DOOR", ACTOR_FLAG_DOOR, false, false, false, false, false},
        {"LOOTABLE", ACTOR_FLAG_LOOTABLE, false, false, false, false, false},
        {"SEETHROUGH", ACTOR_FLAG_SEETHROUGH, false, false, false, false, false},
        {"FRIEND_OR_FOE", ACTOR_FLAG_FRIEND_OR_FOE, false, false, false, false, false},
        {"editor only", ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, false, false, false, false, false},
        {"indestructibles only: static enemy, indestructible", ACTOR_FLAG_INDESTRUCTIBLE, false, true, false, true,
         true},
        {"indestructibles only: static, destructible", 0, false, false, false, true, false},
    };
    RecordingGraphics graphics;
    Build("models/scenery.model", 24);
    const char* file = Type("actors/scenery.xml", "models/scenery.model");
    CombinedModelManager* manager = Manager();
    for (const Case& c : cases) {
        // Each row gets a fresh actor and the changes below are made on that actor, so the next
        // one starts plain again.
        Actor* actor = Spawn(file, 300, 300);
        ASSERT_NE(actor, nullptr);
        actor->flags |= c.flags;
        if (c.notStatic) actor->flags &= ~(uint32_t)ACTOR_FLAG_STATIC;
        if (c.enemy) actor->parameters.friend_group.Set(FriendGroup::Get("ENEMIES"));
        if (c.explodes) TagSet::SetFromList(actor->tags, "EXPLODES");
        // Written for every row, also when false, so that no row inherits the value of the one
        // before.
        EngineSettings::SetBool("only_include_indestructibles_in_model_atlas", c.indestructiblesOnly);
        EXPECT_EQ(manager->CanCombineActor(actor), c.combined) << c.what;
        // Asking and adding are checked separately: AddActor has to keep to the answer
        // CanCombineActor gives.
        manager->AddActor(actor);
        EXPECT_EQ(actor->modelInstance.combined_model != nullptr, c.combined) << c.what;
        stage->DeleteStageObject(actor);
    }
    // A skeleton is never merged.
    Model* rigged = ModelManager::MakeRiggedBox("models/rigged.model", 20, 20, 20);
    ASSERT_TRUE(ModelManager::Get()->RegisterModel(rigged));
    Actor* skinned = Spawn(Type("actors/rigged.xml", "models/rigged.model"), 300, 300);
    // The last row left this setting on, and with it on a destructible actor is refused anyway.
    // Turning it off leaves the skeleton as the reason for the refusal.
    EngineSettings::SetBool("only_include_indestructibles_in_model_atlas", false);
    EXPECT_FALSE(manager->CanCombineActor(skinned));
    // A wall cap stays apart while the wall it passes its damage to stands.
    Actor* wall = Spawn(file, 400, 300);
    Actor* cap = Spawn(file, 400, 300);
    cap->flags |= ACTOR_FLAG_WALL_CAP;
    cap->damageRedirect.Set(wall);
    EXPECT_FALSE(manager->CanCombineActor(cap));
    // The redirect is not cleared by hand; deleting the wall it refers to is enough to let the cap
    // be combined.
    stage->DeleteStageObject(wall);
    EXPECT_TRUE(manager->CanCombineActor(cap));
}

// Four actors end in three combined models: a and a2 show the same model and share one, b differs
// by its diffuse texture and c by having two surfaces.
TEST_F(CombinedModelTest, DifferentTexturesOrSurfaceCountsNeverShare) {
    RecordingGraphics graphics;
    vq_bitmap_t other = {};
    Build("models/a.model", 24);
    Build("models/b.model", 24, 1, &other);
    Build("models/c.model", 24, 2);
    Actor* a = Spawn(Type("actors/a.xml", "models/a.model"), 100, 100);
    Actor* b = Spawn(Type("actors/b.xml", "models/b.model"), 200, 100);
    Actor* c = Spawn(Type("actors/c.xml", "models/c.model"), 300, 100);
    Actor* a2 = Spawn("actors/a.xml", 400, 100);
    for (Actor* actor : {a, b, c, a2}) Manager()->AddActor(actor);
    EXPECT_EQ(Manager()->Count(), 3);
    // A built mesh without materials is drawn by itself and opens no combined model.
    Actor* box = Spawn(Type("actors/box.xml", "box"), 500, 100);
    // Opened after the first four actors have been added, so the count below concerns the box
    // alone.
    LogCapture log;
    Manager()->AddActor(box);
    EXPECT_EQ(box->modelInstance.combined_model, nullptr);
    EXPECT_EQ(Manager()->Count(), 3);
    EXPECT_EQ(log.Count("Adding CombinedModel"), 0);
    EXPECT_EQ(a->modelInstance.combined_model, a2->modelInstance.combined_model);
    EXPECT_NE(a->modelInstance.combined_model, b->modelInstance.combined_model);
    EXPECT_NE(a->modelInstance.combined_model, c->modelInstance.combined_model);
}

TEST_F(CombinedModelTest, APositiveShotOrBlowTakesTheActorOutOfItsCombinedModel) {
    // Projectile and melee damage above zero take the actor out. Zero damage, an explosion, and
    // any hit while only indestructible actors are combined leave it in. The actor file gives 10
    // hit points, twice the largest amount dealt here.
    struct Case {
        int type;
        float amount;
        bool indestructiblesOnly;
        bool uncombined;
    } cases[] = {
        {DAMAGE_PROJECTILE, 5, false, true}, {DAMAGE_MELEE, 5, false, true},      {DAMAGE_PROJECTILE, 0, false, false},
        {DAMAGE_EXPLOSION, 5, false, false}, {DAMAGE_PROJECTILE, 5, true, false},
    };
    RecordingGraphics graphics;
    Build("models/scenery.model", 24);
    const char* file = Type("actors/scenery.xml", "models/scenery.model", "");
    for (const Case& c : cases) {
        Actor* shot = Spawn(file, 100, 100);
        Actor* other = Spawn(file, 200, 100);
        // Indestructible for the game rule, so that the damage itself leaves the actor alone.
        for (Actor* actor : {shot, other}) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
        EngineSettings::SetBool("only_include_indestructibles_in_model_atlas", c.indestructiblesOnly);
        Manager()->AddActor(shot);
        Manager()->AddActor(other);
        CombinedModel* cm = shot->modelInstance.combined_model;
        ASSERT_NE(cm, nullptr);
        // Compiling clears the stale mark, so a mark found after the damage was set after this
        // point.
        cm->Compile();
        // Taken off only once the actor is a member; the other actor keeps the flag and is
        // expected to stay in.
        shot->flags &= ~(uint32_t)ACTOR_FLAG_INDESTRUCTIBLE;
        stage->DealDamage(nullptr, shot, c.type, c.amount);
        EXPECT_EQ(shot->modelInstance.combined_model == nullptr, c.uncombined) << c.type << " " << c.amount;
        EXPECT_EQ(other->modelInstance.combined_model, cm);
        EXPECT_EQ(cm->needs_compile, c.uncombined) << "the rest is rebuilt on the next draw";
        stage->DeleteStageObject(shot);
        stage->DeleteStageObject(other);
        EXPECT_EQ(cm->members.Count(), 0) << "deleted actors leave";
    }
}

TEST_F(CombinedModelTest, OnlyBoxesReachingAtMost200UnderTheFloorAreReflected) {
    RecordingGraphics graphics;
    vq_bitmap_t glow = {};
    Build("models/glowing.model", 24, 1, nullptr, &glow);
    Actor* actor = Spawn(Type("actors/glowing.xml", "models/glowing.model"), 100, 100);
    Manager()->AddActor(actor);
    CombinedModel* cm = actor->modelInstance.combined_model;
    ASSERT_NE(cm, nullptr);
    // Compiling works out the bounds from the members, so it has to come before the upper z is
    // written by hand below.
    cm->Compile();
    actor->modelInstance.glow_flag = true;
    actor->modelInstance.pass_flags[3] = true;
    cm->bounds_max[2] = 201;
    Manager()->DrawReflected(3);
    EXPECT_EQ(graphics.Count("DrawVertexBuffer"), 0);
    // The limit itself still counts: 201 drew nothing, 200 is drawn.
    cm->bounds_max[2] = 200;
    Manager()->DrawReflected(3);
    EXPECT_EQ(graphics.Count("DrawVertexBuffer"), 1);
    // Not shown in the reflection when the first member does not glow there.
    actor->modelInstance.glow_flag = false;
    Manager()->DrawReflected(3);
    // The calls are never cleared in this test, so a count still at one means the last request
    // added no draw.
    EXPECT_EQ(graphics.Count("DrawVertexBuffer"), 1);
}

TEST_F(CombinedModelTest, TheDrawSettingsAndTheAlphaDiscardFlagChooseWhatIsDrawn) {
    RecordingGraphics graphics;
    Build("models/scenery.model", 24);
    Actor* actor = Spawn(Type("actors/scenery.xml", "models/scenery.model"), 100, 100);
    Manager()->AddActor(actor);
    // Both settings must be on for anything to be drawn, and then only pass 0 draws. The rows with
    // the discard flag set repeat passes 0 and 1 with the same counts and add pass 3, which draws
    // nothing.
    struct Case {
        bool use, draw, alphaDiscard;
        int pass;
        int draws;
    } cases[] = {
        {true, true, false, 0, 1}, {true, true, false, 1, 0}, {true, false, false, 0, 0}, {false, true, false, 0, 0},
        {true, true, true, 0, 1},  {true, true, true, 1, 0},  {true, true, true, 3, 0},
    };
    for (const Case& c : cases) {
        EngineSettings::SetBool("use_combined_model_atlases", c.use);
        EngineSettings::SetBool("draw_combined_model_atlases", c.draw);
        actor->modelInstance.alpha_discard = c.alphaDiscard;
        // The actor stays a member through all rows; only the recorded calls start afresh, so that
        // each count belongs to its own row.
        graphics.calls.clear();
        Manager()->Draw(c.pass);
        EXPECT_EQ(graphics.Count("DrawVertexBuffer"), c.draws)
            << c.use << c.draw << " discard " << c.alphaDiscard << " pass " << c.pass;
    }
}

TEST_F(CombinedModelTest, AReloadedModelRebuildsItsCombinedModelsAndDropsMembersThatNoLongerFit) {
    RecordingGraphics graphics;
    // A texture of its own puts the kept model into a second combined model, which serves to show
    // that the reload touches only the first.
    vq_bitmap_t keptTexture = {};
    Model* reloaded = Build("models/reloaded.model", 24);
    Build("models/kept.model", 24, 1, &keptTexture);
    Actor* a = Spawn(Type("actors/reloaded.xml", "models/reloaded.model"), 100, 100);
    Actor* b = Spawn("actors/reloaded.xml", 200, 100);
    Actor* kept = Spawn(Type("actors/kept.xml", "models/kept.model"), 300, 100);
    for (Actor* actor : {a, b, kept}) Manager()->AddActor(actor);
    ASSERT_EQ(Manager()->Count(), 2);
    CombinedModel* cm = a->modelInstance.combined_model;
    CombinedModel* other = kept->modelInstance.combined_model;
    Manager()->Draw(0);
    EXPECT_EQ(graphics.Count("DrawVertexBuffer"), 2);
    // The draw has compiled the combined model, so the mark found after the reload comes from the
    // reload.
    ASSERT_FALSE(cm->needs_compile);
    // Read again from its (absent) files: the model is empty now and its materials are gone.
    reloaded->built_in = false;
    ModelManager::ReloadModel(ModelManager::Get(), reloaded);
    ASSERT_EQ(reloaded->surfaces.size(), 0u);
    EXPECT_TRUE(cm->needs_compile);
    EXPECT_FALSE(other->needs_compile) << "only combined models using the model";
    graphics.calls.clear();
    // The reload is checked only for the stale mark. The members are expected to be gone after
    // this draw, which rebuilds the combined model and compares their surfaces again.
    Manager()->Draw(0);
    EXPECT_EQ(cm->members.Count(), 0) << "their surfaces no longer match";
    EXPECT_EQ(a->modelInstance.combined_model, nullptr);
    EXPECT_EQ(b->modelInstance.combined_model, nullptr);
    EXPECT_EQ(graphics.Count("DrawVertexBuffer"), 1) << "the other combined model only";
}

// Each change is followed by a compile that clears the mark, so every check sees the effect of the
// one step before it.
TEST_F(CombinedModelTest, MovingAMemberOrALightNearItMakesTheMergedDataStale) {
    RecordingGraphics graphics;
    Build("models/scenery.model", 24);
    Actor* member = Spawn(Type("actors/scenery.xml", "models/scenery.model"), 300, 300);
    Manager()->AddActor(member);
    CombinedModel* cm = member->modelInstance.combined_model;
    ASSERT_NE(cm, nullptr);
    cm->Compile();
    ASSERT_FALSE(cm->needs_compile);
    float moved[3] = {320, 300, 0};
    stage->SetObjectPosition(member, moved);
    EXPECT_TRUE(cm->needs_compile) << "a moved member";
    cm->Compile();
    const float red[4] = {1, 0, 0, 1};
    // The light starts far from the member at (2000, 2000) and the compile after it clears
    // whatever its creation marked, so that the move alone is tested.
    StageLight* light = stage->CreateLight(StageLight::kPoint, red, 2000, 2000, -100);
    ASSERT_NE(light, nullptr);
    light->radius = 100;
    cm->Compile();
    // The member now stands at x = 320, so the light ends 10 to its side and 100 away in z.
    float near[3] = {330, 300, -100};
    stage->SetObjectPosition(light, near);
    EXPECT_TRUE(cm->needs_compile) << "relit by a light moved next to it";
    cm->Compile();
    stage->DeleteStageObject(light);
    EXPECT_TRUE(cm->needs_compile) << "relit when the light goes";
}

TEST_F(CombinedModelTest, AWallPiecePlacedInPlayJoinsTheCombinedScenery) {
    RecordingGraphics graphics;
    Build("models/scenery.model", 24);
    const char* file = Type("actors/scenery.xml", "models/scenery.model");
    Actor* before = stage->AddWallTileActor(2, 2, ActorType::Get(file, 1), 1.0f, 0.0f);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->modelInstance.combined_model, nullptr) << "the editor's pieces wait for the game's start";
    stage->StartGame();
    ASSERT_NE(before->modelInstance.combined_model, nullptr);
    // No second start follows: with the game running, placing the piece is enough for it to join
    // the combined model of the earlier one.
    Actor* placed = stage->AddWallTileActor(3, 2, ActorType::Get(file, 1), 1.0f, 0.0f);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->modelInstance.combined_model, before->modelInstance.combined_model);
}

TEST_F(CombinedModelTest, TheDrawListLeavesMembersToTheirCombinedModel) {
    RecordingGraphics graphics;
    Build("models/scenery.model", 24);
    Actor* member = Spawn(Type("actors/scenery.xml", "models/scenery.model"), 480, 360);
    Actor* loose = Spawn("actors/scenery.xml", 500, 360);
    // Cleared before the game starts, because the start is what offers the stage's actors to the
    // combined models.
    loose->flags &= ~(uint32_t)ACTOR_FLAG_STATIC;
    stage->StartGame();
    ASSERT_NE(member->modelInstance.combined_model, nullptr);
    ASSERT_EQ(loose->modelInstance.combined_model, nullptr);
    stage->visible_set.Update(0.0f);
    s_recorder->passes.clear();
    RenderStage_Get()->DrawActorPasses(stage);
    StageDrawList& list = RenderStage_Get()->draw_list;
    EXPECT_EQ(list.visible.Count(), 2) << "the member is listed";
    // Two actors are visible but only the loose one goes into the opaque list, so the member is
    // not drawn a second time by its own renderer.
    EXPECT_EQ(list.opaque.Count(), 1);
    // The reflection's glow, then the solid, transparent and glow passes.
    EXPECT_EQ(s_recorder->passes, (std::vector<int>{3, 0, 1, 3})) << "only the loose actor by itself";
    EXPECT_EQ(graphics.Count("DrawVertexBuffer 24 3"), 1) << "the member through its combined model";
    // The member still belongs to its combined model here; the setting alone sends it back to its
    // own renderer. Two actors with four passes each give the eight entries.
    EngineSettings::SetBool("use_combined_model_atlases", false);
    s_recorder->passes.clear();
    RenderStage_Get()->DrawActorPasses(stage);
    EXPECT_EQ(s_recorder->passes.size(), 8u) << "drawn actor by actor";
}

TEST_F(CombinedModelTest, TheStatisticsListTheCombinedModelsMostMembersFirst) {
    RecordingGraphics graphics;
    vq_bitmap_t crate = {}, wall = {};
    char crateName[] = "models/textures/crate.png", wallName[] = "walls/wall.png";
    crate.name = crateName;
    wall.name = wallName;
    Build("models/wall.model", 24, 1, &wall);
    Build("models/crate.model", 24, 1, &crate);
    const char* walls = Type("actors/wall.xml", "models/wall.model");
    const char* crates = Type("actors/crate.xml", "models/crate.model");
    // The wall is added first and so has the lower number. The crates must be listed first because
    // they have three members, not because of the order they were added.
    Manager()->AddActor(Spawn(walls, 100, 100));
    for (int i = 0; i < 3; ++i) Manager()->AddActor(Spawn(crates, 200.0f + 60.0f * i, 100));
    for (int i = 0; i < 2; ++i) Manager()->Get(i)->Compile();  // bounds of the members
    Manager()->DrawStatistics();
    std::vector<std::string> lines;
    for (const std::string& call : graphics.calls) {
        // Searching backwards from position 0 can only match at the very start, so this keeps the
        // calls that begin with the text.
        if (call.rfind("DrawText", 0) == 0) lines.push_back(call);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "DrawText 50.0 70.0 2 combined models");
    // The compared length ends after the member count and its space, so the rest of the line is
    // left to the looser search below.
    EXPECT_EQ(lines[1].substr(0, 21), "DrawText 50.0 90.0 3 ") << "most members first";
    EXPECT_NE(lines[1].find(" crate.png"), std::string::npos) << lines[1];
    // The next row goes below, or to the next column once past the screen's height less 300.
    int width = 0, height = 0;
    ScreenManager::GetDisplaySize(&width, &height);
    // Rows are 16 apart, so the second would stand at 90 + 16 = 106. With a height of 720 the
    // limit is 420 and it stays in the column; with 400 the limit is 100 and it moves to x = 350
    // at the top.
    EXPECT_EQ(lines[2].substr(0, 22), 106 > height - 300 ? "DrawText 350.0 70.0 1 " : "DrawText 50.0 106.0 1 ");
    EXPECT_NE(lines[2].find(" walls/wall.png"), std::string::npos) << lines[2];
}

// Only the leading models/textures/ is cut; another folder under models/ is kept whole, and a null
// name gives an empty string.
TEST(CombinedModelStatistics, TheTextureNameLosesTheModelTexturesFolder) {
    EXPECT_STREQ(CombinedModel_StatisticsName("models/textures/crate.png"), "crate.png");
    EXPECT_STREQ(CombinedModel_StatisticsName("models/props/crate.png"), "models/props/crate.png");
    EXPECT_STREQ(CombinedModel_StatisticsName(nullptr), "");
}

}  // namespace
