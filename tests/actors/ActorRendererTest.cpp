// Actor renderers: the registry, the per-type block read from type files, the base renderer's
// marker and shadow, and the model renderers' props, shake, bone shadows and idle animations.
#include <cmath>
#include <string>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "actors/ActorRendererModels.h"
#include "data/DataManager.h"
#include "render/Skeleton.h"
#include "stage/Stage.h"

namespace {

class ActorRendererTest : public ActorWorld {
protected:
    // Registration comes before any type is loaded, since a type finds its renderer by name at
    // that moment.
    void SetUp() override {
        ActorWorld::SetUp();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ASSERT_TRUE(stage->Init(20, 20, 60));
    }
    // The given parameters are added after a fixed set of attributes, so they must not repeat ai,
    // friend_group or hit_points, as XML forbids an attribute twice in one element.
    ActorType* Type(const std::string& file, const std::string& parameters, const std::string& arrays = "") {
        Write(file, ActorFile("ai=\"Null\" friend_group=\"ENVIRONMENT\" hit_points=\"10\" " + parameters, "", arrays));
        return ActorType::Get(file.c_str(), 1);
    }
    Actor* Spawn(ActorType* type, float x, float y, float z = 0.0f) {
        float at[3] = {x, y, z};
        return stage->CreateActor(type, at, 1, 0.0f);
    }
    // The data block as a renderer reads it from a file.
    void Load(ActorRenderer* renderer, const std::string& file, const std::string& text, ActorRendererData* data) {
        // This feeds a renderer directly, without an ActorType, so a test can look at the data
        // block alone. A failed ASSERT in here returns only from this helper, and the calling test
        // goes on with a block that was never filled.
        Write(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text);
        DMDatabase* database = DataManager::GetDatabase(file.c_str());
        ASSERT_NE(database, nullptr) << file;
        renderer->LoadActorTypeData(data, database);
    }
};

TEST_F(ActorRendererTest, ASecondRendererOfANameLeavesFindOnTheFirst) {
    ActorRenderer* first = ActorRenderer::Find("Model");
    ASSERT_NE(first, nullptr);
    int count = ActorRenderer::GetCount();
    // The list accepts a second entry of the same name and the count goes up by one, but a lookup
    // stops at the first, so registering a name again does not replace its renderer.
    ActorRenderer::Register(new ActorRenderer("Model"));
    EXPECT_EQ(ActorRenderer::GetCount(), count + 1);
    EXPECT_EQ(ActorRenderer::Find("Model"), first);
    // The core's five come first, in the table's order.
    const char* core[5] = {"Default", "Bitmap", "Model", "SkinnedModel", "ModelWater"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ActorRenderer::GetAt(i)->name, core[i]) << i;
    EXPECT_NE(ActorRenderer::Find("CindervaleModel"), nullptr);
}

TEST_F(ActorRendererTest, ATypeWithoutARendererWarnsTwiceAndDrawsItsSerialNumber) {
    RecordingGraphics graphics;
    LogCapture log;
    ActorType* type = Type("actors/nameless.xml", "");
    ASSERT_NE(type, nullptr);
    // Two messages appear for one type: the lookup reports the unknown name, then the loading of
    // the type reports that it reverts to "Default" and for which file.
    EXPECT_EQ(log.Count("Unknown Actor Renderer ''."), 1);
    EXPECT_EQ(log.Count("Unknown ActorRenderer '' for 'actors/nameless.xml'. Reverting to 'Default'"), 1);
    EXPECT_EQ(type->renderer, ActorRenderer::Find("Default"));
    Actor* actor = Spawn(type, 120, 60);
    ASSERT_NE(actor, nullptr);
    // Clearing the record leaves only what the two Draw calls below add, not what loading or
    // spawning may have drawn.
    graphics.calls.clear();
    type->renderer->Draw(actor, 1);
    EXPECT_TRUE(graphics.calls.empty()) << "only the solid pass draws";
    type->renderer->Draw(actor, 0);
    EXPECT_EQ(graphics.Count("DrawText 120.0 60.0 #" + std::to_string(actor->serial_number)), 1);
    // The marker is 3 by 3 and starts one unit before the actor on both axes, so it covers 119 to
    // 122 around the actor at 120.
    EXPECT_EQ(graphics.Count("DrawRect 119.0 59.0 3.0 3.0"), 1);
}

// The file name and the attribute work as an either-or: a name starting with "wall-" blocks unless
// it starts with "wall-outside", and blocks_reflection can switch blocking on but not off. So
// wall-brick2 blocks in spite of its 0, and wall-outside-b blocks because of its "true".
TEST_F(ActorRendererTest, WallFilesBlockTheReflectionExceptOutsideWalls) {
    RecordingGraphics graphics;
    ActorRenderer* base = ActorRenderer::Find("Default");
    const struct {
        const char* file;
        const char* rendererData;
        bool blocks;
    } cases[] = {
        {"actors/wall-brick.xml", "", true},
        {"actors/wall-brick2.xml", "<node id=\"RENDERER_DATA\" blocks_reflection=\"0\" />", true},
        {"actors/wall-outside-a.xml", "", false},
        {"actors/wall-outside-b.xml", "<node id=\"RENDERER_DATA\" blocks_reflection=\"true\" />", true},
        {"actors/crate.xml", "", false},
    };
    for (const auto& c : cases) {
        std::string text = "<root><array id=\"ACTOR\"><node id=\"PARAMETERS\" has_reflection=\"0\" />" +
                           std::string(c.rendererData) + "</array></root>";
        ActorRendererData data;
        Load(base, c.file, text, &data);
        EXPECT_EQ(data.blocks_reflection != 0, c.blocks) << c.file;
        EXPECT_EQ(data.has_reflection, 0) << c.file;
    }
    ActorRendererData data;
    // Both nodes are read into one block, and RENDERER_DATA has the last word: has_reflection is 0
    // in PARAMETERS and 1 here, and 1 stays. An unknown key does not disturb the rest.
    Load(base, "actors/lamp.xml",
         "<root><array id=\"ACTOR\"><node id=\"PARAMETERS\" has_reflection=\"0\" shadow_angle=\"90\" "
         "bitmap_shadow=\"fxs/shadow.png\" shadow_scale=\"nan\" shadow_alpha=\"1e999\" unknown=\"x\" />"
         "<node id=\"RENDERER_DATA\" has_reflection=\"1\" /></array></root>",
         &data);
    EXPECT_EQ(data.has_reflection, 1);
    // The file's 90 degrees are kept as radians.
    EXPECT_EQ(data.shadow_angle, 1.5707964f);
    EXPECT_EQ(data.shadow_scale, 1.0f) << "NaN takes the default";
    // 1e999 is too large for a float and reads as infinity, which is refused just like NaN.
    EXPECT_EQ(data.shadow_alpha, 1.0f) << "infinity takes the default";
}

TEST_F(ActorRendererTest, TheBaseShadowShrinksAndFadesWithHeightAndGrowsInAtBirth) {
    RecordingGraphics graphics;
    ActorType* type = Type("actors/dummy.xml", "renderer=\"Default\" bitmap_shadow=\"fxs/shadow.png\"");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->rendererData.shadow_bitmap, nullptr);
    Actor* actor = Spawn(type, 100, 100);
    ASSERT_NE(actor, nullptr);
    // State 1 keeps the growth of a newborn actor's shadow, tested in state 0 below, out of these
    // numbers.
    actor->lifeState = 1;
    const struct {
        float z;
        int shadows;
        float size, alpha;
    } cases[] = {
        {0, 1, 1.0f, 0.5f}, {-100, 1, 1.25f, 0.0f}, {-300, 1, 1.25f, 0.0f}, {10, 1, 1.0f, 0.5f}, {10.5f, 0, 0, 0}};
    for (const auto& c : cases) {
        stage->shadow_queue.Clear();
        float p[3] = {100, 100, c.z};
        stage->SetObjectPosition(actor, p);
        actor->type->renderer->DrawShadow(actor);
        // When nothing was queued there may be no bucket at all, so the bucket count is checked
        // before the first bucket is read.
        int n = stage->shadow_queue.GetBucketCount() ? stage->shadow_queue.GetBucket(0)->entries.Count() : 0;
        ASSERT_EQ(n, c.shadows) << c.z;
        if (!n) continue;
        const ActorShadowEntry& e = stage->shadow_queue.GetBucket(0)->entries[0];
        EXPECT_NEAR(e.scale, c.size, 1e-6) << c.z;
        EXPECT_NEAR(e.alpha, c.alpha, 1e-6) << c.z;
    }
    float floor[3] = {100, 100, 0};
    stage->SetObjectPosition(actor, floor);
    actor->lifeState = 0;
    for (float progress : {0.25f, 0.5f}) {
        stage->shadow_queue.Clear();
        actor->stateProgress = progress;
        actor->type->renderer->DrawShadow(actor);
        // At birth the scale is twice the progress, 0.25 giving 0.5, so the shadow has its full
        // size halfway through.
        EXPECT_NEAR(stage->shadow_queue.GetBucket(0)->entries[0].scale, progress == 0.25f ? 0.5f : 1.0f, 1e-6);
    }
}

TEST_F(ActorRendererTest, PropDefinitionsReadTheirColoursAndChooseOnePerGroup) {
    ActorRenderer* skinned = ActorRenderer::Find("SkinnedModel");
    std::string props =
        "<array id=\"PROPS\">"
        "<node id=\"belt\" bone_id=\"hips\" color=\"0.2,0.4\" mount_scale=\"2\" mount_offset_x=\"3\" />"
        "<node id=\"hat-a\" group=\"hat\" glow_color=\",0.5,,0.25\" />"
        "<node id=\"hat-b\" group=\"hat\" color=\"nan,1e999\" bogus=\"1\" />"
        "<node id=\"off\" enabled=\"false\" />";
    // Seventeen groups of one member are one more than the limit of 16, even before the "hat"
    // group is counted, so the cut-off is sure to be reached.
    for (int g = 0; g < 17; ++g)
        props += "<node id=\"g" + std::to_string(g) + "\" group=\"G" + std::to_string(g) + "\" />";
    props += "</array>";
    ActorRendererData data;
    // The model and the death animation named here do not exist, and the props must be read all
    // the same.
    Load(skinned, "actors/soldier.xml",
         "<root><array id=\"ACTOR\"><node id=\"PARAMETERS\" model_idle=\"missing.model\" "
         "death_animation=\"missing.anim\" /></array>" +
             props + "</root>",
         &data);
    // Four props written out and 17 generated ones make 21. The disabled one is counted here too,
    // as it is left out only when props are chosen.
    ASSERT_EQ(data.prop_definitions.Count(), 21);
    const ActorPropDefinition* belt = data.prop_definitions[0];
    EXPECT_EQ(belt->colour[0], 0.2f);
    // Colour components that are absent, empty or not finite become 1: "0.2,0.4" gives (0.2, 0.4,
    // 1, 1), and ",0.5,,0.25" keeps its places, so 0.5 is green and 0.25 is alpha.
    EXPECT_EQ(belt->colour[1], 0.4f);
    EXPECT_EQ(belt->colour[2], 1.0f);
    EXPECT_EQ(belt->colour[3], 1.0f);
    EXPECT_EQ(belt->mount[0], 2.0f);
    // The mount is a matrix stored row by row: the scale lands on the diagonal, and the x offset
    // in the last column of the first row.
    EXPECT_EQ(belt->mount[3], 3.0f);
    EXPECT_EQ(data.prop_definitions[1]->glow_colour[0], 1.0f);
    EXPECT_EQ(data.prop_definitions[1]->glow_colour[1], 0.5f);
    EXPECT_EQ(data.prop_definitions[1]->glow_colour[3], 0.25f);
    EXPECT_EQ(data.prop_definitions[2]->colour[0], 1.0f);
    EXPECT_EQ(data.prop_definitions[2]->colour[1], 1.0f);
    EXPECT_EQ(data.prop_definitions[3]->enabled, false);
    for (int index : {0, 1, 2, 7}) {
        // The chosen pointers refer to definitions held by the data block, so they are good only
        // until the block is released below.
        const ActorPropDefinition* chosen[64];
        int n = ActorRendererModelSkinned::ChooseProps(data, index, chosen, 64);
        // The belt, one hat, and the first 15 one-member groups: 16 groups in all.
        ASSERT_EQ(n, 17) << index;
        EXPECT_EQ(chosen[0]->name, "belt");
        // The index modulo the size of the group picks the member: 0 and 2 give hat-a, 1 and 7
        // give hat-b. A group of one gives the same prop for any index.
        EXPECT_EQ(chosen[1]->name, index % 2 ? "hat-b" : "hat-a") << index;
        // The hat group uses one of the 16 places, so g0 to g14 fill the others, and g15 and g16
        // are dropped.
        EXPECT_EQ(chosen[16]->name, "g14");
    }
    skinned->ReleaseActorTypeData(&data);
    EXPECT_EQ(data.prop_definitions.Count(), 0);
}

TEST_F(ActorRendererTest, IdleListsCountOneMoreEntryThanCommas) {
    // An empty piece still makes an entry, so the empty list gives 1 and a single comma gives 2.
    // Code that walks the list therefore finds at least one animation for these inputs, though it
    // may hold no frames.
    const struct {
        const char* list;
        int count;
    } cases[] = {{"a.anim,b.anim", 2}, {"a.anim,b.anim,", 3}, {"", 1}, {",", 2}};
    for (const auto& c : cases) {
        ActorRendererData data;
        ActorRendererModel::ReadIdleAnimations(&data, c.list);
        EXPECT_EQ(data.idle_animations.Count(), c.count) << c.list;
        // The last entry has no frames whether its name is empty or names an animation that this
        // test does not write.
        EXPECT_TRUE(data.idle_animations[data.idle_animations.Count() - 1]->frames.empty());
    }
    std::string longEntry(600, 'x');
    ActorRendererData data;
    ActorRendererModel::ReadIdleAnimations(&data, (longEntry + ",a.anim").c_str());
    EXPECT_EQ(data.idle_animations.Count(), 1) << "an entry of 512 characters or more is skipped";
}

TEST_F(ActorRendererTest, HitShakeAndBoneShadowsFollowTheirCurves) {
    // The points fit 1.5 times the square of twice the shake, held at 1.5 from 0.5 on: a shake of
    // 0.25 gives 1.5 * 0.25 = 0.375, where a straight line would give 0.75.
    const float shake[][2] = {{0, 0}, {0.25f, 0.375f}, {0.5f, 1.5f}, {0.9f, 1.5f}};
    for (const auto& s : shake) EXPECT_NEAR(ActorRendererModel::HitShakeAmplitude(s[0]), s[1], 1e-6) << s[0];
    // The first argument is the bone's z and the second the floor's. A bone 4 units up still gets
    // the full 0.9, one 50 units up gets 0, and a floor at 50000 lies so far down that no shadow
    // falls on it.
    EXPECT_NEAR(ActorRendererModelSkinned::BoneShadowHeight(-4.0f, 0.0f), 0.9f, 1e-6);
    EXPECT_NEAR(ActorRendererModelSkinned::BoneShadowHeight(0.0f, 0.0f), 0.9f, 1e-6);
    EXPECT_EQ(ActorRendererModelSkinned::BoneShadowHeight(-50.0f, 0.0f), 0.0f);
    EXPECT_EQ(ActorRendererModelSkinned::BoneShadowHeight(0.0f, 50000.0f), 0.0f) << "over a hole";
}

TEST_F(ActorRendererTest, ModelTypesTakeTheirModelAndDrawItsPasses) {
    RecordingGraphics graphics;
    ActorType* type = Type("actors/box.xml",
                           "renderer=\"CindervaleModel\" model_idle=\"box\" "
                           "allow_gpu_skinning=\"false\"");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->rendererData.model, nullptr);
    EXPECT_EQ(type->rendererData.allow_gpu_skinning, 0);
    Actor* actor = Spawn(type, 300, 300);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->modelInstance.model, type->rendererData.model);
    // The instance points back to its actor, while the model itself is shared with the type and is
    // the same pointer in both.
    EXPECT_EQ(actor->modelInstance.owner, actor);
    EXPECT_TRUE(type->renderer->CanCombineModel(actor));
    EXPECT_GT(type->renderer->GetVisualRadius(actor), 0.0f);
    graphics.calls.clear();
    // A shake above 0 makes the renderer draw under an extra world transform. Pushes and pops have
    // to balance, or later drawing would inherit the shifted transform.
    actor->shake = 0.25f;
    type->renderer->Draw(actor, 0);
    EXPECT_EQ(graphics.Count("PushWorldTransform"), graphics.Count("PopWorldTransform"));
    EXPECT_GE(graphics.Count("PushWorldTransform"), 1) << "the hit shake";
}

}  // namespace

namespace {

// A hit wall sways along the hit's direction, its top the most, through one sine cycle as the
// timer runs from 1 to 0; an indestructible wall never sways.
TEST_F(ActorRendererTest, HitWallsSwayTheirTopsAlongTheHit) {
    RecordingGraphics graphics;
    ActorType* type = Type("actors/wall-test.xml",
                           "renderer=\"CindervaleModel\" model_idle=\"box\" "
                           "additional_flags=\"STATIC,SOLID,WALL\"");
    ASSERT_NE(type, nullptr);
    Actor* wall = Spawn(type, 300, 300);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->modelInstance.model, nullptr);
    // Updates the animation, then measures how far the top has moved in x. The wall stands at x
    // 300 with no turn, so a resting vertex lies at 300 plus its model x. Up is negative z, so the
    // top of the box is picked by z at or below -99. The result is 0 if no vertex qualifies.
    auto topShift = [&](Actor* a) {
        a->type->renderer->UpdateAnimation(a);
        const ModelInstanceSurface& s = a->modelInstance.surfaces[0];
        float shift = 0.0f;
        for (int v = 0; v < s.surface->vertex_count; ++v) {
            const float* p = s.surface->positions + v * 3;
            if (p[2] <= -99.0f) shift = s.vertices[v].x - (300.0f + p[0]);
        }
        return shift;
    };
    wall->wobbling = 1;
    // The sway follows the sine of -2 pi times the timer, so 0.75 is a peak, where the top moves
    // by the full 1 along the hit.
    wall->wobbleTimer = 0.75f;  // sin(-1.5 pi) = 1
    wall->lastHitDirection[0] = 1.0f;
    EXPECT_NEAR(topShift(wall), 1.0f, 1e-4);
    // The timer falls by 7 per unit of time: a step of 1/7 takes off 1, from 0.75 to -0.25. A
    // whole wobble from 1 to 0 thus lasts 1/7.
    type->renderer->Update(wall, 1.0f / 7.0f);
    EXPECT_NEAR(wall->wobbleTimer, -0.25f, 1e-5);
    // Called for its animation update, which is what clears the wobble once the timer has passed
    // 0; Update only moved the timer.
    topShift(wall);
    EXPECT_EQ(wall->wobbling, 0) << "a timer run out ends the wobble";
    wall->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    // The wobble is started again at its peak, so a shift of 0 can come only from the
    // indestructible flag and not from the phase of the sine.
    wall->wobbling = 1;
    wall->wobbleTimer = 0.75f;
    EXPECT_NEAR(topShift(wall), 0.0f, 1e-4);
}

}  // namespace

namespace {

// Skinned actors mount the ungrouped props and one of each group by their place in the stage.
TEST_F(ActorRendererTest, SkinnedActorsMountTheirPropsOnBones) {
    RecordingGraphics graphics;
    std::string props =
        "<array id=\"PROPS\">"
        "<node id=\"belt\" bone_id=\"root\" model=\"box\" color=\"0.2,0.4\" mount_offset_z=\"-5\" />"
        "<node id=\"hat-a\" bone_id=\"weapon\" group=\"hat\" model=\"box\" />"
        "<node id=\"hat-b\" bone_id=\"weapon\" group=\"hat\" model=\"box\" />"
        "<node id=\"lost\" bone_id=\"no-such-bone\" model=\"box\" />"
        "</array>";
    ActorType* type = Type("actors/skinned.xml", "renderer=\"SkinnedModel\" model_idle=\"box_rigged\"", props);
    ASSERT_NE(type, nullptr);
    // Four definitions are loaded, including the one whose bone does not exist: the bone is looked
    // up when an actor is spawned, not when the type is read.
    ASSERT_EQ(type->rendererData.prop_definitions.Count(), 4);
    // The capture starts after the type is loaded, so the two reports counted below come from the
    // two spawns, one for each actor.
    LogCapture log;
    Actor* first = Spawn(type, 200, 200);
    Actor* second = Spawn(type, 300, 200);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(log.Count("bone index not found"), 2) << "the missing bone is reported and skipped";
    for (Actor* a : {first, second}) {
        // Two of the four definitions are mounted: the belt, which has no group, and one of the
        // two hats. The other hat loses the choice and the lost prop has no bone.
        ASSERT_EQ(a->props.Count(), 2);
        EXPECT_EQ(a->props[0]->id, "belt");
        EXPECT_EQ(a->props[0]->modelInstance.colour[1], 0.4f);
        // Index 11 is the last column of the third row, the z offset, so -5 puts the belt 5 units
        // up from its bone.
        EXPECT_EQ(a->props[0]->placement[11], -5.0f);
    }
    // Two actors spawned one after the other get places of different parity, and the group of two
    // hats is chosen by place modulo 2.
    EXPECT_STRNE(first->props[1]->id.Get(), second->props[1]->id.Get()) << "neighbours wear the other hat";
    EXPECT_FALSE(type->renderer->IsRemovedAfterDeath(first));
    // Releasing the actor must empty its prop list, so that nothing keeps using props that are
    // gone.
    type->renderer->ReleaseActor(first);
    EXPECT_EQ(first->props.Count(), 0);
}

}  // namespace
