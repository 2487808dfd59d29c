// stages/render-particles.xml through the world rendering on the Vulkan renderer (software device),
// frames read back through the renderer's capture: the test-sparks emitter's additive particles
// brighten the floor around its marker; with draw_particles off the same frame is dark there.
// Skipped, with the reason, while the renderer cannot make the front end's buffers or programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../render_stage/StageVulkanFixture.h"
#include "graphics/GraphicsService.h"
#include "render/stage/StageProbe.h"
#include "stage/GroundTile.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"

namespace {

class RenderParticlesVulkanTest : public StageVulkanFixture {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        StartVulkan("tests_particles_vulkan");
        if (IsSkipped() || HasFatalFailure()) return;
        World_SeedVisualRandom(3);
        ParticleEffectLibrary::Init();
        ASSERT_TRUE(RenderStage_ProbeStage("stages/render-particles.xml"));
    }

    void ResetAfterStage() override { EngineSettings::Reset(); }
};

TEST_F(RenderParticlesVulkanTest, SparksBrightenTheFloorAroundTheEmitter) {
    for (int frame = 0; frame < 60; ++frame) Frame(false);
    std::vector<uint8_t> on = Frame(true);
    ASSERT_EQ(stage->kind_lists[STAGE_OBJECT_PARTICLE_EMITTER].Count(), 1);
    StageParticleEmitter* emitter =
        static_cast<StageParticleEmitter*>(stage->kind_lists[STAGE_OBJECT_PARTICLE_EMITTER][0]);
    EXPECT_GT(emitter->particles.GetParticleCount(), 0) << "the emitter's particles live";
    EngineSettings::SetBool("draw_particles", false);
    std::vector<uint8_t> off = Frame(true);
    int x = -1, y = -1;
    ASSERT_TRUE(RenderStage_ProbeMark("emitter_marker", &x, &y));
    ASSERT_EQ(on.size(), off.size());
    ASSERT_EQ(on.size(), (size_t)640 * 480 * 4);
    int brighter = 0;
    for (int py = std::max(0, y - 40); py <= std::min(479, y + 40); ++py)
        for (int px = std::max(0, x - 40); px <= std::min(639, x + 40); ++px) {
            if ((px - x) * (px - x) + (py - y) * (py - y) > 40 * 40) continue;
            const uint8_t* a = &on[((size_t)py * 640 + px) * 4];
            const uint8_t* b = &off[((size_t)py * 640 + px) * 4];
            if (a[0] >= b[0] + 100 && a[1] >= b[1] + 100 && a[2] >= b[2] + 100) ++brighter;
        }
    EXPECT_GT(brighter, 0) << "no pixel within 40 of the marker at " << x << "," << y << " is 100 brighter";
}

}  // namespace
