// Placed ground decals (quads, drawing, creation) and the editor's picking.
#include <cmath>
#include <memory>

#include "StageDrawTestSupport.h"
#include "StageStepTestSupport.h"
#include "core/InputState.h"
#include "stage/GroundDecals.h"
#include "stage/StageDraw.h"

namespace {

// Checks placed decals by their quad corners and recorded draw calls, and picking by projecting a
// ground point to the screen and asking the stage what lies there. The recording graphics lends
// its bitmap to the decals and a texture to the stage's first cell, so teardown has to detach that
// texture and delete the decals before the recorder goes, and the recorder before the world.
// Height runs towards negative z: the eye at z = -1000 is above the ground and a wall at z = 200
// is below it.
class PlacedDecalTest : public StageWorld {
protected:
    void SetUp() override {
        StageWorld::SetUp();
        graphics.reset(new RecordingGraphics());
        Stage_SetWorldRenderer(nullptr);
        name = "decals/oil.png";
        // The bitmap points into this string, so the string must not be changed or destroyed while
        // the bitmap is in use.
        graphics->bitmap.name = &name[0];
        ActorAI::Register(new ActorAI("Blocking"));
        Write("actors/wall.xml", ActorFile("renderer=\"Default\" ai=\"Blocking\" friend_group=\"ENVIRONMENT\" "
                                           "additional_flags=\"STATIC,SOLID,WALL\" hit_points=\"100\"",
                                           "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\""));
        // Tilted: the colliders are outlines, which a vertical ray cannot meet.
        float eye[3] = {300, -300, -1000}, target[3] = {300, 300, 0}, up[3] = {0, -1, 0};
        // The field of view is in radians: 0.5235988 is 30 degrees.
        stage->view_camera.SetPerspective(100, 175000, 0.5235988f, 16.0f / 9.0f);
        stage->view_camera.LookAt(eye, target, up);
    }
    void TearDown() override {
        // Key state is global; a test that stops while the key is down would otherwise leave it
        // held for the next one.
        VQ_SetKeyState(18, 0);
        if (stage->cells) stage->cells[0].ground_texture = nullptr;  // owned by the recorder
        // There is no increment because a deletion shortens the list and brings the next decal to
        // index 0. The loop ends when the count reaches 0.
        for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_GROUND_DECAL);)
            stage->DeleteStageObject(stage->GetObjectOfKind(STAGE_OBJECT_GROUND_DECAL, i));
        graphics.reset();
        StageWorld::TearDown();
    }
    Actor* Wall(float x, float y, float z) {
        float at[3] = {x, y, z};
        return stage->CreateActor(ActorType::Get("actors/wall.xml", 1), at, 1, 0.0f);
    }
    // The screen point over a ground point.
    void ScreenOf(float x, float y, float out[2]) {
        float ground[2] = {x, y}, s[3];
        stage->WorldToScreenGround(ground, s);
        out[0] = s[0];
        out[1] = s[1];
    }
    // The mask holds one bit per kind, at the position of the kind's number, and the radius is in
    // pixels. The ground point is projected first, so callers can think in world units.
    StageObject* Pick(float x, float y, int32_t mask, float radius = 20.0f) {
        float s[2];
        ScreenOf(x, y, s);
        return stage->PickObjectAtScreenPosition(s, mask, radius);
    }
    std::unique_ptr<RecordingGraphics> graphics;
    std::string name;
    const float white[4] = {1, 1, 1, 1};
};

// Kind 3, for example, gives 1 << 3 = 8. Masks are joined with | to pick among several kinds.
const int32_t kActors = 1 << STAGE_OBJECT_ACTOR;
const int32_t kMarkers = 1 << STAGE_OBJECT_MARKER;
const int32_t kDecals = 1 << STAGE_OBJECT_GROUND_DECAL;

TEST_F(PlacedDecalTest, ABitmapDecalHasHalfItsLargerSideAndCornersAroundItsPosition) {
    StageGroundDecal* decal = stage->CreateDecalOnGround(&graphics->bitmap, 200, 100, white, 0.0f, 1.0f);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->half_size, 32.0f);
    EXPECT_EQ(decal->bitmap, "decals/oil.png");
    // The corners lie 32 and 16 away from (200, 100), in the order left-top, right-top,
    // left-bottom, right-bottom, with u and v following the same order.
    const float corners[4][4] = {{168, 84, 0, 0}, {232, 84, 1, 0}, {168, 116, 0, 1}, {232, 116, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(decal->quad[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(decal->quad[i].y, corners[i][1]) << i;
        EXPECT_EQ(decal->quad[i].u, corners[i][2]);
        EXPECT_EQ(decal->quad[i].v, corners[i][3]);
        EXPECT_EQ(decal->quad[i].colour, 0xFFFFFFFFu);
    }
    // The decal is part of the ground picture, so placing one marks the cached ground texture as
    // out of date.
    EXPECT_FALSE(stage->ground_texture_valid);
    // Turned a quarter and doubled: the long side runs along y.
    const float orange[4] = {1.0f, 0.5f, 0.0f, 0.5f};
    float p[3] = {0, 0, 0};
    decal->SetBitmapDecal(&graphics->bitmap, p, orange, false, 1.5707964f, 2.0f);
    EXPECT_EQ(decal->half_size, 64.0f);
    // Doubled, corner 0 starts at (-64, -32); a quarter turn maps (x, y) to (-y, x), which gives
    // (32, -64).
    EXPECT_NEAR(decal->quad[0].x, 32.0f, 1e-3f);
    EXPECT_NEAR(decal->quad[0].y, -64.0f, 1e-3f);
    // The colour is packed as alpha, red, green, blue. 0.5 x 255 = 127.5 is cut to 127, or 7F.
    EXPECT_EQ(decal->quad[0].colour, 0x7FFF7F00u);
}

TEST_F(PlacedDecalTest, ALitDecalTakesTheLightColourAtItsPosition) {
    stage->ambient[0] = 0.5f;
    stage->ambient[1] = 0.5f;
    stage->ambient[2] = 0.5f;
    float p[3] = {100, 100, 0};
    StageGroundDecal* decal = stage->CreateDecalOnGround(&graphics->bitmap, 100, 100, white, 0.0f, 1.0f);
    // The fourth argument turns lighting on: white times 0.5 gives 7F in the colour channels,
    // while alpha stays FF.
    decal->SetBitmapDecal(&graphics->bitmap, p, white, true, 0.0f, 1.0f);
    EXPECT_EQ(decal->quad[3].colour, 0xFF7F7F7Fu);
}

TEST_F(PlacedDecalTest, TheGroundRebuildDrawsPlacedDecalsAndTextDecalsDrawNothingAttached) {
    stage->CreateDecalOnGround(&graphics->bitmap, 200, 100, white, 0.0f, 1.0f);
    StageGroundDecal* text = stage->CreateTextDecalOnGround(nullptr, "YARD 7", 300, 300, white, 0.0f, 1.0f);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->decal_type, StageGroundDecal::kTextDecal);
    int quads = graphics->Count("DrawBitmapQuad");
    stage->RebuildGroundTexture();
    // Two decals are on the ground but one quad is added: the bitmap decal's.
    EXPECT_EQ(graphics->Count("DrawBitmapQuad"), quads + 1);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    text->DrawAttached(identity);
    EXPECT_EQ(graphics->Count("DrawBitmapQuad"), quads + 1);
}

TEST_F(PlacedDecalTest, AnImpactDecalLiesAcrossTheNormalAndTheHolderCarriesIt) {
    Actor* wall = Wall(300, 300, 0);
    // The position is in the wall's own frame: x = -30 is the face of its 60 wide box.
    float p[3] = {-30, 0, -20}, n[3] = {-1, 0, 0}, t[3] = {0, 1, 0};
    StageGroundDecal* decal = static_cast<StageGroundDecal*>(StageObjectPools::Get(STAGE_OBJECT_GROUND_DECAL));
    ASSERT_NE(decal, nullptr);
    decal->holder = wall;
    decal->SetupImpactDecal(&graphics->bitmap, p, n, t, white, false, 0.5f);
    // T = t x 16, B = (n x t) x 8 = (0, 0, -8).
    EXPECT_NEAR(decal->quad[0].x, -30.0f, 1e-4f);
    EXPECT_NEAR(decal->quad[0].y, -16.0f, 1e-4f);
    EXPECT_NEAR(decal->quad[0].z, -12.0f, 1e-4f);
    wall->AttachDecal(decal);
    int quads = graphics->Count("DrawBitmapQuad");
    wall->DrawAttachedDecals();
    ASSERT_EQ(graphics->Count("DrawBitmapQuad"), quads + 1);
    // Drawing moves the quad into the world with its holder: 300 - 30 = 270.
    EXPECT_NEAR(graphics->quads.back().vertices[0].x, 270.0f, 1e-3f);
}

TEST_F(PlacedDecalTest, PickingAMaskWithoutActorsIgnoresActors) {
    Wall(300, 300, 0);
    EXPECT_EQ(Pick(300, 300, kMarkers), nullptr);
    // The same point with the actor bit set finds the wall, which shows that the mask, and not a
    // miss, gave the null above.
    EXPECT_NE(Pick(300, 300, kActors), nullptr);
}

TEST_F(PlacedDecalTest, PickingPrefersNearerObjectsButALaterOneWithin4UnitsWins) {
    Actor* wall = Wall(300, 300, 0);
    ASSERT_EQ(Pick(300, 300, kActors | kMarkers), wall);
    // Markers on the camera ray through the wall's hit point, at distances around the hit's.
    const float* eye = stage->view_camera.GetPosition();
    float ground[3] = {300, 300, 0};
    Stage::RayCastResult hit = stage->RayCast(eye, ground, 0);
    ASSERT_TRUE(hit.hit);
    float d[3] = {hit.point[0] - eye[0], hit.point[1] - eye[1], hit.point[2] - eye[2]};
    float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    struct Case {
        float beyond;
        bool markerWins;
    } cases[] = {{-10.0f, true}, {3.0f, true}, {5.0f, false}, {50.0f, false}};
    for (const Case& c : cases) {
        // Stretches the eye-to-hit vector so that the marker lies c.beyond units past the hit, or
        // in front of it when negative. It stays on the same ray and so under the same pixel.
        float f = (length + c.beyond) / length;
        StageMarker* marker = stage->CreateMarker(eye[0] + d[0] * f, eye[1] + d[1] * f, eye[2] + d[2] * f, 30);
        StageObject* picked = Pick(300, 300, kActors | kMarkers);
        // The marker wins 10 in front and even 3 behind, within the margin of 4, but loses at 5
        // behind.
        EXPECT_EQ(picked == marker, c.markerWins) << c.beyond;
        // Removed so that the next case has a single marker on the ray.
        stage->DeleteStageObject(marker);
    }
    // Out of the pick radius in pixels.
    stage->CreateMarker(500, 300, -60.0f, 30);
    EXPECT_EQ(Pick(300, 300, kMarkers), nullptr);
}

TEST_F(PlacedDecalTest, DecalsArePickedInsideTheirRectangleInTheirOwnFrame) {
    StageGroundDecal* flat = stage->CreateDecalOnGround(&graphics->bitmap, 300, 300, white, 0.0f, 1.0f);
    // The decal reaches 32 along x and 16 along y from its centre: 25 along x is inside, 17 along
    // y is outside.
    EXPECT_EQ(Pick(325, 300, kDecals), flat);
    EXPECT_EQ(Pick(300, 317, kDecals), nullptr);
    float p[3] = {300, 300, 0};
    // After a quarter turn the long side runs along y, so the same offset of 25 now misses along x
    // and hits along y.
    stage->SetObjectTransform(flat, p, 1.5707964f, 1.0f);
    EXPECT_EQ(Pick(325, 300, kDecals), nullptr);
    EXPECT_EQ(Pick(300, 325, kDecals), flat);
}

TEST_F(PlacedDecalTest, AnActorUnderATiledFloorIsNotPickedUnlessKey18IsHeld) {
    // Where the camera ray through the ground point (300, 300) runs 200 below the floor.
    Actor* buried = Wall(300, 420, 200);
    EXPECT_EQ(Pick(300, 300, kActors), buried);
    // Only the address is used, as a tile pointer that is not null. No tile data lies behind it,
    // so the cell must be set back to null before anything reads the tile.
    static int tile;
    stage->GetCellAtPosition(300, 300)->tile.tile = reinterpret_cast<GroundTileType*>(&tile);
    EXPECT_EQ(Pick(300, 300, kActors), nullptr);
    VQ_SetKeyState(18, 1);
    EXPECT_EQ(Pick(300, 300, kActors), buried);
    stage->GetCellAtPosition(300, 300)->tile.tile = nullptr;
}

}  // namespace
