// The world rendering's actor step on the recording graphics table: which actors are accepted,
// when they are animated, and the order of shadows, models and numbered markers.
#include <string>

#include "../actors/ActorsTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "actors/ActorRendererModels.h"
#include "render/stage/StageWorldRendering.h"
#include "stage/WorldServices.h"

namespace {

// A model renderer that counts its animation updates and marks its solid pass in the log.
class CountingRenderer : public ActorRendererModel {
public:
    CountingRenderer() : ActorRendererModel("Counting") {}
    void UpdateAnimation(Actor* actor) override {
        ++animations;
        ActorRendererModel::UpdateAnimation(actor);
    }
    void Draw(Actor* actor, int pass) override {
        if (pass == 0) drawn += 1;
    }
    int animations = 0;
    int drawn = 0;
};

CountingRenderer* s_counting = nullptr;

class StageWorldRenderingTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        if (!s_counting) {
            s_counting = new CountingRenderer();
            ActorRenderer::Register(s_counting);
        }
        s_counting->animations = s_counting->drawn = 0;
        RenderStage_Install();
        ASSERT_TRUE(stage->Init(16, 12, 60));
        stage->active = true;
        Write("actors/counted.xml", ActorFile("renderer=\"Counting\" model_idle=\"box\" ai=\"Null\" "
                                              "friend_group=\"ENVIRONMENT\" hit_points=\"10\""));
        Write("actors/marker.xml", ActorFile("renderer=\"Default\" ai=\"Null\" friend_group=\"ENVIRONMENT\" "
                                             "hit_points=\"10\" bitmap_shadow=\"fxs/shadow.png\""));
    }
    void TearDown() override {
        RenderStage_Uninstall();
        EngineSettings::Reset();
        ActorWorld::TearDown();
    }
    Actor* Spawn(const char* file, float x, float y) {
        float at[3] = {x, y, 0};
        return stage->CreateActor(ActorType::Get(file, 1), at, 1, 0.0f);
    }
    void Pass() {
        stage->visible_set.Update(0.0f);
        RenderStage_Get()->DrawActorPasses(stage);
    }
};

TEST_F(StageWorldRenderingTest, ActorsAreAnimatedOncePerDrawCounterValue) {
    RecordingGraphics graphics;
    Actor* actor = Spawn("actors/counted.xml", 480, 360);
    ASSERT_NE(actor, nullptr);
    s_counting->animations = 0;  // the actor's creation refreshed it once
    Pass();
    Pass();
    EXPECT_EQ(s_counting->animations, 1) << "the same counter value";
    EXPECT_EQ(s_counting->drawn, 2) << "drawn in every scene draw";
    ++stage->draw_counter;
    Pass();
    EXPECT_EQ(s_counting->animations, 2);
    // With skinning off the stamps still advance but nothing is animated.
    EngineSettings::SetBool("enabled_skinning", false);
    ++stage->draw_counter;
    Pass();
    EXPECT_EQ(s_counting->animations, 2);
    EXPECT_EQ(actor->seenStamp, (uint32_t)stage->draw_counter);
}

TEST_F(StageWorldRenderingTest, EditorOnlyActorsAndSwitchedOffKindsAreNotDrawn) {
    RecordingGraphics graphics;
    Actor* actor = Spawn("actors/counted.xml", 480, 360);
    ASSERT_NE(actor, nullptr);
    actor->flags |= ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR;
    Pass();
    EXPECT_EQ(s_counting->drawn, 0);
    actor->flags &= ~(uint32_t)ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR;
    EngineSettings::SetBool("draw_dynamic_actors", false);
    Pass();
    EXPECT_EQ(s_counting->drawn, 0);
    EngineSettings::SetBool("draw_dynamic_actors", true);
    Pass();
    EXPECT_EQ(s_counting->drawn, 1);
}

TEST_F(StageWorldRenderingTest, ShadowsComeBeforeTheNumberedMarkersOfModellessActors) {
    RecordingGraphics graphics;
    Actor* actor = Spawn("actors/marker.xml", 300, 240);
    ASSERT_NE(actor, nullptr);
    Pass();
    int shadow = -1, number = -1;
    for (int i = 0; i < (int)graphics.calls.size(); ++i) {
        if (shadow < 0 && graphics.calls[i].rfind("DrawBitmapRS 300.0 240.0", 0) == 0) shadow = i;
        if (number < 0 && graphics.calls[i] == "DrawText 300.0 240.0 #" + std::to_string(actor->serial_number))
            number = i;
    }
    ASSERT_GE(shadow, 0);
    ASSERT_GE(number, 0);
    EXPECT_LT(shadow, number);
    // Without shadows only the marker.
    graphics.calls.clear();
    EngineSettings::SetBool("draw_shadows", false);
    Pass();
    EXPECT_EQ(graphics.Count("DrawBitmapRS"), 0);
    EXPECT_EQ(graphics.Count("DrawText 300.0 240.0 #"), 1);
}

}  // namespace
