// The lit stage through the world rendering on the Vulkan renderer (software device), frames read
// back through the renderer's capture: stages/render-lighting.xml's red shadowing light, the
// wall's shadow and the dummy's blob shadow, read at the stage's probe markers. Skipped, with the
// reason, while the renderer cannot make the front end's buffers or shader programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "StageVulkanFixture.h"
#include "graphics/GraphicsService.h"
#include "render/ShaderEffect.h"
#include "render/stage/StageProbe.h"
#include "stage/GroundTile.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"

namespace {

const char* const kTile = "ground-tiles/ground-light.png";

struct Rgb {
    int r, g, b;
};

class RenderStageVulkanTest : public StageVulkanFixture {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        StartVulkan("tests_render_stage_vulkan");
        if (IsSkipped() || HasFatalFailure()) return;
        // The stage's one tile, its picture through the front end.
        GroundTileType::Add(kTile, table_.LoadBitmap(kTile, 4), nullptr);
        ASSERT_TRUE(RenderStage_ProbeStage("stages/render-lighting.xml"));
    }

    // The colour under a marker, as the camera above the stage's centre sees it.
    Rgb At(const std::vector<uint8_t>& rgba, const char* marker) {
        int x = -1, y = -1;
        EXPECT_TRUE(RenderStage_ProbeMark(marker, &x, &y)) << marker;
        EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << marker;
        if (rgba.empty() || x < 0 || x >= 640 || y < 0 || y >= 480) return Rgb{-1, -1, -1};
        const uint8_t* px = &rgba[((size_t)y * 640 + x) * 4];
        return Rgb{px[0], px[1], px[2]};
    }

    Actor* Find(const char* type) {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (a->type && a->type->name == type) return a;
        }
        return nullptr;
    }
};

TEST_F(RenderStageVulkanTest, TheRedLightLightsTheFloorAndTheWallShadowsIt) {
    LogCapture log;
    std::vector<uint8_t> rgba = Frame();
    Rgb dark = At(rgba, "dark_probe"), lit = At(rgba, "lit_probe"), shadow = At(rgba, "shadow_probe");
    EXPECT_GT(dark.r, 20) << "the ambient floor";
    EXPECT_GE(lit.r, 180);
    EXPECT_NEAR(lit.g, dark.g, 4);
    EXPECT_NEAR(lit.b, dark.b, 4);
    EXPECT_NEAR(shadow.r, dark.r, 4) << "behind the wall";
    EXPECT_NEAR(shadow.g, dark.g, 4);
    EXPECT_NEAR(shadow.b, dark.b, 4);
    EXPECT_EQ(log.Count("Probe program: marker 'lit_probe' at 320,240"), 1) << "the stage's centre";
    int x, y;
    EXPECT_FALSE(RenderStage_ProbeMark("nowhere", &x, &y));
    EXPECT_EQ(log.Count("Probe program: marker 'nowhere' not found"), 1);
    // Without the light's shadows the same place is lit.
    stage->lights[0]->cast_shadows = false;
    stage->RefreshLighting();
    std::vector<uint8_t> open = Frame();
    EXPECT_GE(At(open, "shadow_probe").r, At(open, "dark_probe").r + 40);
}

TEST_F(RenderStageVulkanTest, TheDummyCastsItsBlobOnTheFloorOnlyNearIt) {
    Actor* dummy = Find("actors/dummy.xml");
    ASSERT_NE(dummy, nullptr);
    std::vector<uint8_t> rgba = Frame();
    Rgb dark = At(rgba, "dark_probe"), blob = At(rgba, "blob_probe");
    EXPECT_LT(blob.r + blob.g + blob.b, dark.r + dark.g + dark.b - 6) << "the shadow darkens the floor";
    float high[3] = {200, 600, -100};
    stage->SetObjectPosition(dummy, high);
    rgba = Frame();
    dark = At(rgba, "dark_probe");
    blob = At(rgba, "blob_probe");
    EXPECT_NEAR(blob.r, dark.r, 4) << "100 above the floor the shadow has faded";
    EXPECT_NEAR(blob.g, dark.g, 4);
    EXPECT_NEAR(blob.b, dark.b, 4);
}

}  // namespace
