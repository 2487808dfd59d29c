// The HUD's world drawing on the recording renderer: bitmap wipes sliced by their size and sweep,
// the ring kinds, countdown rings that need room above their height, the ammunition digits, and
// the HUD installed for the actor renderers.
#include <gtest/gtest.h>

#include <math.h>

#include "HudTestSupport.h"
#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "framework/CindervaleMirefallowListener.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsTypes.h"
#include "screens/GameHUD.h"
#include "screens/HudTables.h"
#include "stage/WorldServices.h"

namespace {

// Measures the HUD's world drawing by the number of quads it leaves on the recording renderer. The
// fixture's helpers empty the recording, make one drawing call and return the count, so one
// measurement does not leak into the next. Expected values are either worked out from bitmap size
// and sweep, or compared with another measured count where the tests do not fix the geometry
// itself. The fixture replaces a global bitmap during a test and clears the global HUD pointer
// afterwards, because both outlive the fixture.
const float kTwoPi = 6.28318530718f;
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

class GameHudOverlaysTest : public HudDataTest {
protected:
    void SetUp() override {
        HudDataTest::SetUp();
        // The grey bitmap is a global, so the old pointer is kept for TearDown and an 8 x 8 one
        // stands in during the test.
        saved_grey_ = g_grey_bitmap;
        g_grey_bitmap = MakeBitmap(8, 8);
        Reset();
    }
    void TearDown() override {
        g_grey_bitmap = saved_grey_;
        // The installation test sets this global; clearing it keeps an installed HUD from reaching
        // the next test.
        g_game_hud = nullptr;
        HudTest::TearDown();
    }
    // Starts counting quads afresh.
    void Reset() {
        // The batch is closed before the recording is cleared, so quads still waiting from earlier
        // drawing are dropped here and not counted in the next measurement.
        CloseBatch();
        renderer_->ClearCalls();
    }
    int RingQuads(int kind, float x, float size) {
        Reset();
        // The height is fixed at z = -5, so results differ just by kind, x and size.
        GameHud_WorldHud()->DrawRing(kRed, kind, x, 10.0f, -5.0f, size);
        return QuadsDrawn();
    }
    int CountdownQuads(float z, float range, float fraction) {
        Reset();
        GameHud_WorldHud()->DrawCountdownRing(kRed, 100.0f, 100.0f, z, range, fraction);
        return QuadsDrawn();
    }
    int DigitQuads(int ammunition, int clip) {
        Reset();
        GameHUD::DrawAmmoDigits(ammunition, clip, 320.0f, 240.0f);
        return QuadsDrawn();
    }

    vq_bitmap_t* saved_grey_ = nullptr;
};

TEST_F(GameHudOverlaysTest, ABitmapArcHasOneSlicePerPixelOfTheSweptHalfPerimeterPlusFive) {
    vq_bitmap_t* pie = MakeBitmap(64, 32);
    // The expected count is (width + height) * scale / 2, times the swept part of a turn, plus 5.
    // At scale 2 that is 96 + 5 = 101. That row starts away from zero, which shows that the
    // difference of the angles counts and not the end angle. The backwards turn gives -48 + 5 =
    // -43, hence no quads.
    struct Row {
        float scale, from, to;
        int slices;
    } rows[] = {
        {1.0f, 0.0f, kTwoPi, 53},         // (32 + 16) + 5
        {1.0f, 0.0f, kTwoPi * 0.5f, 29},  // 24 + 5
        {2.0f, -1.9707963f, -1.9707963f + kTwoPi, 101},
        {1.0f, 0.0f, -kTwoPi, 0},  // a backwards sweep asks for fewer than one slice
        {1.0f, 0.0f, NAN, 0},
    };
    for (const Row& row : rows) {
        Reset();
        GameHUD::DrawBitmapArc(pie, 0xffff0000u, 100.0f, 100.0f, row.scale, row.from, row.to);
        EXPECT_EQ(QuadsDrawn(), row.slices) << row.scale << " " << row.to;
    }
    Reset();
    // A null bitmap must draw nothing and must not be dereferenced for its size.
    GameHUD::DrawBitmapArc(nullptr, 0xffff0000u, 100.0f, 100.0f, 1.0f, 0.0f, kTwoPi);
    EXPECT_EQ(QuadsDrawn(), 0);
}

TEST_F(GameHudOverlaysTest, AHugeBitmapArcIsCappedInSlices) {
    vq_bitmap_t* pie = MakeBitmap(64, 64);
    Reset();
    // Uncapped, this would ask for (64 + 64) * 100 / 2 + 5 = 6405 slices, well above the limit of
    // 4096.
    GameHUD::DrawBitmapArc(pie, 0xffffffffu, 320.0f, 240.0f, 100.0f, 0.0f, kTwoPi);
    EXPECT_EQ(QuadsDrawn(), 4096);
}

TEST_F(GameHudOverlaysTest, RingKindsDrawDiscRingAndOutlineAndNothingElse) {
    EXPECT_GT(RingQuads(0, 10.0f, 40.0f), 0);
    EXPECT_GT(RingQuads(1, 10.0f, 40.0f), 0);
    // The outline's count is kept because it is compared with the solid ring of the same size,
    // which must need more quads.
    const int outline = RingQuads(2, 10.0f, 40.0f);
    EXPECT_GT(outline, 0);
    EXPECT_LT(outline, RingQuads(1, 10.0f, 40.0f)) << "the outline is dashed";
    // Kinds outside 0 to 2 draw nothing, on either side of the range.
    EXPECT_EQ(RingQuads(3, 10.0f, 40.0f), 0);
    EXPECT_EQ(RingQuads(-1, 10.0f, 40.0f), 0);
    EXPECT_EQ(RingQuads(1, NAN, 40.0f), 0) << "nothing at NaN";
    EXPECT_EQ(RingQuads(1, 10.0f, NAN), 0);
    EXPECT_EQ(RingQuads(1, 10.0f, -4.0f), 0);
}

TEST_F(GameHudOverlaysTest, ACountdownRingNeedsARangeAboveItsHeight) {
    // With z = 0 the height is raised to 1, which uses up the whole range of 1 and leaves no room
    // for a ring.
    EXPECT_EQ(CountdownQuads(0.0f, 1.0f, 0.0f), 0) << "the height counts as at least 1";
    // Height is measured against negative z: -30 is a height of 30, equal to the range, and
    // equality is already too little.
    EXPECT_EQ(CountdownQuads(-30.0f, 30.0f, 0.5f), 0);
    EXPECT_EQ(CountdownQuads(0.0f, 0.0f, 0.5f), 0);
    EXPECT_EQ(CountdownQuads(0.0f, NAN, 0.5f), 0);
    // At fraction 0 the unfilled ring is still drawn. Its count is the base that the filled cases
    // are compared with.
    const int empty = CountdownQuads(-1.0f, 80.0f, 0.0f);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(CountdownQuads(-1.0f, 80.0f, 0.02f), empty) << "fill starts above 0.02";
    EXPECT_GT(CountdownQuads(-1.0f, 80.0f, 0.25f), empty);
}

TEST_F(GameHudOverlaysTest, AmmoDigitsKeepTheClipsDigitCount) {
    // A one-digit clip gives the cost of a single digit. The later counts are multiples of it, so
    // the test does not depend on how many quads a digit takes.
    const int one = DigitQuads(7, 9);
    ASSERT_GT(one, 0) << "the ammunition font is loaded";
    EXPECT_EQ(DigitQuads(7, 100), 3 * one) << "0, 0, 7";
    EXPECT_EQ(DigitQuads(5, 30), 2 * one);
    EXPECT_EQ(DigitQuads(5, 0), 0) << "no clip, no digits";
}

TEST_F(GameHudOverlaysTest, ACompanionsHealthRingAddsItsShareToTheFaintTurn) {
    Actor actor;
    actor.transform.node.world_position[0] = 100;
    actor.transform.node.world_position[1] = 120;
    actor.parameters.hit_points = 100;
    // The actor is captured by reference, so changes made to its maximum and position further down
    // take effect in later calls.
    auto ringQuads = [&](float health) {
        actor.hitPoints = health;
        Reset();
        GameHUD::DrawIndicatorRing(&actor);
        return QuadsDrawn();
    };
    // With no health left only the faint full turn remains, which makes it the unit for the other
    // counts.
    const int faint = ringQuads(0);
    ASSERT_GT(faint, 0);
    EXPECT_EQ(ringQuads(100), 2 * faint) << "full health: the share is the whole turn";
    EXPECT_EQ(ringQuads(250), 2 * faint) << "above the maximum the ring is full";
    const int half = ringQuads(50);
    EXPECT_GT(half, faint);
    EXPECT_LT(half, 2 * faint);
    EXPECT_EQ(ringQuads(NAN), 0);
    actor.parameters.hit_points = 0;
    EXPECT_EQ(ringQuads(50), 0) << "no maximum, no ring";
    actor.parameters.hit_points = 100;
    actor.transform.node.world_position[0] = NAN;
    EXPECT_EQ(ringQuads(50), 0) << "nothing at NaN";
    actor.transform.node.world_position[0] = 100;
    EngineSettings::SetBool("draw_game_ui_player_base_plate", false);
    EXPECT_EQ(ringQuads(50), 0);
    // Restores the settings so the plate is drawn again; the repeated count for 50 health shows
    // that nothing else had changed.
    EngineSettings::Reset();
    EXPECT_EQ(ringQuads(50), half);
}

// Slices of a wipe of a w x h bitmap at scale 1 over `fraction` of the turn.
int Slices(float fraction, int w, int h) { return (int)(fraction * (w + h) * 0.5f + 5.0f); }

TEST_F(GameHudOverlaysTest, StunAndConversionTimersEmptyOnTheBasePlate) {
    // The data's stun ring is 64 x 64 and its skull 32 x 32.
    for (int index : {kHudStunRing, kHudSkull}) VQ_Graphics_SetBitmapCacheMode(GameHud_Bitmap(index), VQ_CACHE_HW_DATA);
    // The expected counts below are computed from these sizes, so a changed picture stops the test
    // here instead of failing in the sums.
    ASSERT_EQ(GameHud_Bitmap(kHudStunRing)->width, 64);
    ASSERT_EQ(GameHud_Bitmap(kHudSkull)->width, 32);
    Actor actor;  // owns its state
    CindervaleAIState& state = *new CindervaleAIState();
    state.kind = ActorAIState::KIND_CINDERVALE;
    actor.aiState = &state;
    ASSERT_EQ(state.player, nullptr);
    actor.hitPoints = 50;
    actor.transform.node.world_position[0] = 200;
    actor.transform.node.world_position[1] = 200;
    auto overlayQuads = [&]() {
        Reset();
        GameHUD::DrawActorOverlay(&actor);
        return QuadsDrawn();
    };
    // A running stun draws a faint full turn plus the part of the time that is left. At 1 s of 2 s
    // that is 69 + 37 = 106 quads. A duration of zero draws nothing, not even the faint turn.
    struct Row {
        float elapsed, duration;
        int quads;
    } stuns[] = {
        {0.0f, 2.0f, 2 * Slices(1, 64, 64)},
        {1.0f, 2.0f, Slices(1, 64, 64) + Slices(0.5f, 64, 64)},
        {3.0f, 2.0f, Slices(1, 64, 64)},  // run out: only the faint turn
        {1.0f, 0.0f, 0},
    };
    for (const Row& row : stuns) {
        state.stunned = 1;
        state.stunElapsed = row.elapsed;
        state.stunDuration = row.duration;
        // A tolerance of one slice absorbs float rounding just before the slice count is
        // truncated.
        EXPECT_NEAR(overlayQuads(), row.quads, 1) << row.elapsed << " of " << row.duration;
    }
    state.stunned = 0;
    EXPECT_EQ(overlayQuads(), 0);

    // A conversion with 1.5 s left: the green plate at 0.15 and the skull filled to a quarter.
    state.converted = 1;
    state.conversionLifetime = 10;
    state.conversionElapsed = 8.5f;
    // The sum is 69 + 14 for the plate and 37 + 13 for the skull, 133 in total. Two partial wipes
    // can each be off by one slice, hence the tolerance of 2.
    EXPECT_NEAR(overlayQuads(), Slices(1, 64, 64) + Slices(0.15f, 64, 64) + Slices(1, 32, 32) + Slices(0.25f, 32, 32),
                2);
    state.conversionElapsed = 5;
    EXPECT_NEAR(overlayQuads(), Slices(1, 64, 64) + Slices(0.5f, 64, 64), 1) << "no skull with 5 s left";

    actor.transform.node.world_position[1] = NAN;
    EXPECT_EQ(overlayQuads(), 0) << "nothing at NaN";
    actor.transform.node.world_position[1] = 200;
    actor.hitPoints = 0;
    EXPECT_EQ(overlayQuads(), 0) << "nothing over the dead";
}

TEST_F(GameHudOverlaysTest, EveryHudBitmapIsInTheData) {
    // Valid indices run from 0 to 23; the calls after the loop check that the neighbours on both
    // sides give null.
    for (int i = 0; i < 24; ++i) {
        vq_bitmap_t* bitmap = GameHud_Bitmap(i);
        ASSERT_NE(bitmap, nullptr) << "bitmap " << i;
        EXPECT_TRUE(VQ_FileSystem_FileExists(bitmap->name)) << bitmap->name;
    }
    EXPECT_EQ(GameHud_Bitmap(24), nullptr);
    EXPECT_EQ(GameHud_Bitmap(-1), nullptr);
}

TEST_F(GameHudOverlaysTest, TheHudIsInstalledForTheActorRenderers) {
    HudTables::Install();
    ASSERT_EQ(g_game_hud, GameHud_WorldHud());
    Reset();
    // These static calls take no HUD object, so they are tried after the installation has set the
    // global one.
    GameHUD::DrawRingAt(kRed, 1, 50.0f, 50.0f, -1.0f, 40.0f);
    EXPECT_GT(QuadsDrawn(), 0);
    Reset();
    GameHUD::DrawCountdownRingAt(kRed, 50.0f, 50.0f, -1.0f, 80.0f, 0.5f);
    EXPECT_GT(QuadsDrawn(), 0);
}

}  // namespace
