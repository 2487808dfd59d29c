// Drawing never moves the gameplay generator: 600 frames of the renderer gallery, stepped and
// drawn through the world rendering, leave rand() where it is whether the camera looks at the
// gallery's projectiles or away from every actor. The gallery's plasma and ion bolts are bullets at
// rest: their behaviour makes the state they are drawn from, and they stay on their markers. The
// lightning bolt is the shock arc its source throws at the dummy beside it.
#include <cmath>
#include <cstdlib>

#include "../actors/ActorsTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "actors/BeamStates.h"
#include "ai/BehaviourAIs.h"
#include "render/stage/StageWorldRendering.h"
#include "stage/StageCamera.h"
#include "stage/WorldServices.h"

namespace {

class RenderGallerySeedTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        RegisterBehaviourAIs();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        RenderStage_Install();
    }
    void TearDown() override {
        RenderStage_Uninstall();
        EngineSettings::Reset();
        ActorWorld::TearDown();
    }
    // The gameplay generator's next value after 600 frames with the camera over (x, y); the most
    // actors seen in a frame go to `seen`.
    int Run(float x, float y, int* seen) {
        srand(1);
        EXPECT_TRUE(stage->Load("stages/render-gallery.xml"));
        stage->active = true;
        const float* eye = stage->view_camera.GetPosition();
        float moved[3] = {x, y, eye[2]};
        stage->view_camera.SetPosition(moved);
        stage->view_camera.UpdateViewMatrix();
        *seen = 0;
        for (int frame = 0; frame < 600; ++frame) {
            stage->Update(1.0f / 60.0f);
            ++stage->draw_counter;
            stage->visible_set.Update(1.0f / 60.0f);
            int n = stage->visible_set.lists[STAGE_OBJECT_ACTOR].Count();
            if (n > *seen) *seen = n;
            RenderStage_Get()->DrawActorPasses(stage);
        }
        return rand();
    }
    // The actor of the given type file on the loaded stage, or null.
    Actor* ActorOfType(const char* file) {
        ActorType* type = ActorType::Get(file, 0);
        for (int i = 0; type && i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (actor && actor->type == type) return actor;
        }
        return nullptr;
    }
};

TEST_F(RenderGallerySeedTest, TheCameraOnTheProjectilesOrAwayLeavesTheGameplaySequenceAlone) {
    RecordingGraphics graphics;
    int seenOn = 0, seenAway = 0;
    // The projectile markers are the sixth to eighth of the first row.
    const int on = Run(780.0f, 60.0f, &seenOn);
    graphics.calls.clear();
    const int away = Run(60000.0f, 60000.0f, &seenAway);
    EXPECT_GT(seenOn, 0);
    EXPECT_EQ(seenAway, 0);
    EXPECT_EQ(on, away);
}

TEST_F(RenderGallerySeedTest, TheBoltsKeepTheirStateOnTheirMarkersFor600Frames) {
    int seen = 0;
    Run(780.0f, 60.0f, &seen);
    const struct {
        const char* file;
        float x, y;
    } bolts[] = {{"actors/gallery/projectile-plasma-bolt.xml", 780.0f, 60.0f},
                 {"actors/gallery/projectile-ion-bolt.xml", 900.0f, 60.0f}};
    for (const auto& bolt : bolts) {
        Actor* actor = ActorOfType(bolt.file);
        ASSERT_NE(actor, nullptr) << bolt.file;
        // Neither dying (2) nor dead: a bolt that ran out of range would leave its marker empty.
        EXPECT_LE(actor->lifeState, 1) << bolt.file;
        EXPECT_NE(ActorAIState::AsBulletState(actor->aiState), nullptr) << bolt.file;
        const float* p = actor->transform.node.position;
        EXPECT_LT(std::hypot(p[0] - bolt.x, p[1] - bolt.y), 1.0f) << bolt.file;
    }
}

// The gallery's lightning bolt is the game's own: its source throws the shipped shock arc at the
// dummy beside it, the arc's behaviour keeps its strands, and the arc runs across the marker.
TEST_F(RenderGallerySeedTest, TheLightningBoltStrikesFromItsSourceToItsTargetAcrossItsMarker) {
    int seen = 0;
    Run(300.0f, 420.0f, &seen);
    Actor* source = ActorOfType("actors/gallery/lightning-bolt-source.xml");
    Actor* target = ActorOfType("actors/gallery/lightning-bolt-target.xml");
    Actor* arc = ActorOfType("actors/ion-shock-arc.xml");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(arc, nullptr) << "the source threw no arc";
    EXPECT_EQ(arc->type->renderer, ActorRenderer::Find("LightningBolt"));
    EXPECT_EQ(arc->parameters.ai, ActorAI::FindByName("LightningBolt"));
    EXPECT_EQ(arc->targetHandle.Get(), target);
    LightningBoltState* bolt = ActorAIState::AsLightningBoltState(arc->aiState);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->active, 1);
    EXPECT_EQ(bolt->connected, 1);
    EXPECT_EQ(bolt->strands.Count(), 5) << "the main strand and four short-lived ones";
    // The arc sits on its source and ends at its target; the marker lies between them.
    const float* from = arc->transform.node.world_position;
    const float* s = source->transform.node.world_position;
    EXPECT_LT(std::hypot(from[0] - s[0], from[1] - s[1]), 1.0f);
    const float* t = target->transform.node.world_position;
    EXPECT_LT(std::hypot(bolt->target[0] - t[0], bolt->target[1] - t[1]), 1.0f);
    EXPECT_LT(from[0], 300.0f);
    EXPECT_GT(bolt->target[0], 300.0f);
    EXPECT_NEAR(from[1], 420.0f, 1.0f);
    EXPECT_NEAR(bolt->target[1], 420.0f, 1.0f);
    // Its damage is nothing: the target stands for as long as the gallery runs.
    EXPECT_EQ(target->hitPoints, target->parameters.hit_points);
}

}  // namespace
