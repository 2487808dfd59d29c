// The overlays over one actor on the recording renderer: the enemy health bar and its thresholds,
// the shield arc, name tags, the conversion countdown ring, the hero's reload pie and aim dot, the
// player rings with the booster arcs; and the numbers they are drawn from.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>

#include "HudTestSupport.h"
#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "framework/CindervaleGame.h"
#include "framework/GameRulesCalls.h"
#include "screens/InteractionTipsGame.h"
#include "framework/CindervaleMirefallowListener.h"
#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "player/ActorAIPlayerControlled.h"
#include "missions/KvornGame.h"
#include "missions/MissionTutorial.h"
#include "player/CindervalePlayer.h"
#include "screens/GameHUD.h"
#include "screens/HudValues.h"
#include "screens/Indicators.h"
#include "stage/WorldServices.h"

namespace {

// The rows fit alpha = 112 * (1 - (1 - s)^2) for the share s, cut to an integer: s = 0.5 gives 112
// * 0.75 = 84, s = 0.022 gives 4.87 and so 4. At s = 0.02 that curve would still give 4, so the
// expected 0 pins a cut-off at two percent. Shares above 1 count as 1, and a zero maximum or NaN
// gives 0 instead of a division result.
TEST(HudOverlayValuesTest, ShieldArcAlphaFollowsTheShieldShare) {
    struct Row {
        float shield, maximum;
        int alpha;
    } rows[] = {
        {100, 100, 112}, {50, 100, 84}, {2, 100, 0}, {2.2f, 100, 4}, {150, 100, 112}, {50, 0, 0}, {NAN, 100, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HudValues::ShieldArcAlpha(row.shield, row.maximum), row.alpha) << row.shield << "/" << row.maximum;
}

// The argument is in milliseconds: 1000 of 2000 is 0.5. Later times stay at 1, and NaN must come
// out as 0 so that it can't reach a drawn alpha.
TEST(HudOverlayValuesTest, PlayerRingsFadeInOverTheFirstTwoSeconds) {
    EXPECT_FLOAT_EQ(HudValues::LevelFadeIn(0), 0.0f);
    EXPECT_FLOAT_EQ(HudValues::LevelFadeIn(1000), 0.5f);
    EXPECT_FLOAT_EQ(HudValues::LevelFadeIn(2000), 1.0f);
    EXPECT_FLOAT_EQ(HudValues::LevelFadeIn(9000), 1.0f);
    EXPECT_FLOAT_EQ(HudValues::LevelFadeIn(NAN), 0.0f);
}

TEST(HudOverlayValuesTest, TheAimConeWidensWithItsProgressAndStopsAtTheLimit) {
    // The ray runs 100 units along x from o to e, so the cone's width shows up purely in y. The
    // point q halfway along it matters only to the calls that pass true.
    const float o[2] = {0, 0}, e[2] = {100, 0}, q[2] = {50, 0};
    HudValues::AimCone cone;
    // With the flag false, q is ignored: k stays 1 and the d corner lies at the full 100 units.
    ASSERT_TRUE(HudValues::GetAimCone(o, e, 1.0f, 10.0f, false, q, &cone));
    EXPECT_FLOAT_EQ(cone.c1[0], 100);
    EXPECT_FLOAT_EQ(cone.c1[1], 10);
    EXPECT_FLOAT_EQ(cone.c2[1], -10);
    EXPECT_FLOAT_EQ(cone.k, 1);
    EXPECT_FLOAT_EQ(cone.d1[0], 100);
    // With the flag true the cone is also cut at q. That point is 50 of 100 units along, so k =
    // 0.5, and d1 is c1 scaled by k from the origin: (100, 5) becomes (50, 2.5).
    ASSERT_TRUE(HudValues::GetAimCone(o, e, 0.5f, 10.0f, true, q, &cone));
    EXPECT_FLOAT_EQ(cone.c1[1], 5) << "half the progress, half the width";
    EXPECT_FLOAT_EQ(cone.k, 0.5f);
    EXPECT_FLOAT_EQ(cone.d1[0], 50);
    EXPECT_FLOAT_EQ(cone.d1[1], 2.5f);
    EXPECT_FALSE(HudValues::GetAimCone(o, e, 0.0f, 10.0f, false, q, &cone)) << "no progress, no cone";
    EXPECT_FALSE(HudValues::GetAimCone(o, o, 1.0f, 10.0f, false, q, &cone)) << "no length";
}

TEST(HudOverlayValuesTest, SmallValuesOfTheOverlays) {
    // The size is a diameter, twice the distance times the sine of the spread: 200 * sin(0.1) is
    // about 19.97. The next line would give about 1.68 million without its cap.
    EXPECT_NEAR(HudValues::SpreadRingSize(100, 0.1f), 200 * sinf(0.1f), 1e-3);
    EXPECT_FLOAT_EQ(HudValues::SpreadRingSize(1e6f, 1.0f), 5000) << "capped";
    EXPECT_FLOAT_EQ(HudValues::SpreadRingSize(NAN, 1.0f), 0);
    // True as the first argument overrides the blink, since 0.15 s lies in the dark half of the
    // 0.2 s period. The time 0.25 s is 0.05 s into the second period, so the icon is lit again.
    EXPECT_TRUE(HudValues::EyeIconShown(true, 0.15f));
    EXPECT_TRUE(HudValues::EyeIconShown(false, 0.05f));
    EXPECT_FALSE(HudValues::EyeIconShown(false, 0.15f)) << "5 Hz blink: off in the second half";
    EXPECT_TRUE(HudValues::EyeIconShown(false, 0.25f));
    // The share is limited to 1 before it scales the full width of 80, so 3 gives 80 and not 240.
    EXPECT_FLOAT_EQ(HudValues::TimerBarWidth(0.5f), 40);
    EXPECT_FLOAT_EQ(HudValues::TimerBarWidth(3), 80);
    EXPECT_FLOAT_EQ(HudValues::TimerBarWidth(NAN), 0);
    EXPECT_FLOAT_EQ(HudValues::BossBarWidth(2, 1.5f), 750);
    EXPECT_FLOAT_EQ(HudValues::BossBarWidth(3, 1.0f), 250);
    // The flash falls linearly over 200 ms and scales with the bar's alpha: 0.8 * (1 - 100 / 200)
    // = 0.4. A negative age, a hit later than the clock, gives no flash.
    EXPECT_FLOAT_EQ(HudValues::BossHitFlashAlpha(0.8f, 100), 0.4f);
    EXPECT_FLOAT_EQ(HudValues::BossHitFlashAlpha(1, 200), 0) << "gone after 0.2 s";
    EXPECT_FLOAT_EQ(HudValues::BossHitFlashAlpha(1, -5), 0);
    // A burst needs a rise of more than 40 since the last burst. The refused call at 40 has to
    // leave last at 0, or 41 would be a rise of only 1. After the burst last is 41, so 60 is a
    // rise of 19 and is refused.
    int32_t last = 0;
    EXPECT_FALSE(HudValues::ShouldBurstMoney(40, &last));
    EXPECT_TRUE(HudValues::ShouldBurstMoney(41, &last));
    EXPECT_EQ(last, 41);
    EXPECT_FALSE(HudValues::ShouldBurstMoney(60, &last));
    float cut[2];
    const float from[2] = {0, 0}, to[2] = {200, 100};
    // False cuts the ray where x reaches the limit, true where y does. The ray climbs 1 for every
    // 2 across, so x = 100 gives y = 50 and y = 25 gives x = 50. A ray that doesn't move along the
    // tested axis has no crossing, hence the failure for the flat one.
    ASSERT_TRUE(HudValues::CutRay(from, to, 100, false, cut));
    EXPECT_FLOAT_EQ(cut[1], 50);
    ASSERT_TRUE(HudValues::CutRay(from, to, 25, true, cut));
    EXPECT_FLOAT_EQ(cut[0], 50);
    const float flat[2] = {200, 0};
    EXPECT_FALSE(HudValues::CutRay(from, flat, 25, true, cut)) << "parallel";
}

// Fixture with one enemy at half health, drawn alone so that the tests can compare quad counts. A
// test turns the actor into a hero by giving its state a player, and switches off the health bar
// by raising hitPoints to the maximum of 200.
class GameHudActorOverlaysTest : public HudDataTest {
protected:
    void SetUp() override {
        HudDataTest::SetUp();
        // Needs caps_ from the base set-up, so it comes after that call.
        table_.reset(new HudServiceTable(caps_.rgba_byte_order));
        // The grey bitmap is a global; the old pointer is kept so that TearDown can put it back
        // for later tests.
        saved_grey_ = g_grey_bitmap;
        g_grey_bitmap = MakeBitmap(8, 8);
        for (int i = 0; i < 24; ++i)
            if (GameHud_Bitmap(i)) VQ_Graphics_SetBitmapCacheMode(GameHud_Bitmap(i), VQ_CACHE_HW_DATA);
        state_ = new CindervaleAIState();
        state_->kind = ActorAIState::KIND_CINDERVALE;
        actor_.aiState = state_;
        actor_.hitPoints = 100;
        actor_.parameters.hit_points = 200;
        actor_.transform.node.world_position[0] = 300;
        actor_.transform.node.world_position[1] = 200;
        // The game object outlives the test, which is why TearDown sets this timer back to 0.
        GetCindervaleGame().level_run_timer = 5.0f;
    }
    void TearDown() override {
        // The weapon goes through Weapon::Destroy here and the pointer is cleared, so the actor,
        // which is destroyed after TearDown, no longer refers to it.
        if (actor_.weapon) {
            Weapon::Destroy(actor_.weapon);
            actor_.weapon = nullptr;
        }
        // The tests point this at a player on their own stack, which is already gone by now. The
        // state lives until the actor is destroyed, so the stale pointer must be dropped first. It
        // also means state_ has to name the actor's current state at this point.
        state_->player = nullptr;
        g_grey_bitmap = saved_grey_;
        table_.reset();
        EngineSettings::Reset();
        GetCindervaleGame().level_run_timer = 0.0f;
        HudTest::TearDown();
    }
    // Closes the open batch before clearing the record, so that quads queued earlier don't fall
    // into this count. The result covers one DrawActorOverlay call.
    int OverlayQuads() {
        CloseBatch();
        renderer_->ClearCalls();
        GameHUD::DrawActorOverlay(&actor_);
        return QuadsDrawn();
    }
    int ExtrasQuads() {
        CloseBatch();
        renderer_->ClearCalls();
        GameHUD::DrawPlayerExtras(&actor_, 0);
        return QuadsDrawn();
    }

    Actor actor_;
    CindervaleAIState* state_ = nullptr;  // the actor owns it
    vq_bitmap_t* saved_grey_ = nullptr;
    std::unique_ptr<HudServiceTable> table_;
};

TEST_F(GameHudActorOverlaysTest, AnEnemysHealthBarShowsOnlyBelowFullHealthAndAboveTheThreshold) {
    // The bar is the rest and the fill of the bitmap-sized bar: two quads.
    EXPECT_EQ(OverlayQuads(), 2) << "at 50 %";
    // Health equal to the maximum is the limit case: the bar needs health strictly below it,
    // unless the actor is regenerating.
    actor_.hitPoints = 200;
    EXPECT_EQ(OverlayQuads(), 0) << "full health: no bar";
    state_->regenerating = 1;
    EXPECT_EQ(OverlayQuads(), 2) << "healing back: always drawn";
    state_->regenerating = 0;
    // 40 of 99 is well below full, so only the maximum being under 100 can hide the bar here. The
    // multiplier is therefore 1 in this test.
    actor_.hitPoints = 40;
    actor_.parameters.hit_points = 99;
    EXPECT_EQ(OverlayQuads(), 0) << "below 100 x the enemy health multiplier";
    actor_.parameters.hit_points = NAN;
    EXPECT_EQ(OverlayQuads(), 0);
    // Back to 40 of 200, which would show the bar, so the zero that follows is due to the setting
    // alone.
    actor_.parameters.hit_points = 200;
    EngineSettings::SetBool("draw_game_ui_enemy_health_bars", false);
    EXPECT_EQ(OverlayQuads(), 0);
}

TEST_F(GameHudActorOverlaysTest, AnEnemysShieldArcFollowsItsShield) {
    actor_.hitPoints = 200;  // no health bar
    EXPECT_EQ(OverlayQuads(), 0);
    state_->enhancements.maxShield = 100;
    state_->enhancements.shield = 100;
    const int full = OverlayQuads();
    EXPECT_GT(full, 0);
    // The arc is built from a number of quads that shrinks with the shield share, so a quarter
    // shield must give fewer than a full one but still some.
    state_->enhancements.shield = 25;
    const int quarter = OverlayQuads();
    EXPECT_GT(quarter, 0);
    EXPECT_LT(quarter, full);
    state_->enhancements.shield = 0;
    EXPECT_EQ(OverlayQuads(), 0);
}

TEST_F(GameHudActorOverlaysTest, ANameTagIsDrawnTwiceAsTextWhateverItHolds) {
    actor_.hitPoints = 200;
    state_->displayName = "AB";
    const int two = OverlayQuads();
    EXPECT_EQ(two, 4) << "two letters, in shadow and in colour";
    // Four characters, each drawn in shadow and in colour, make 8 quads. Handled as a printf
    // format, the same name would read and write through arguments that don't exist.
    state_->displayName = "%s%n";
    EXPECT_EQ(OverlayQuads(), 8) << "drawn as text, never as a format";
    state_->displayName = "";
    EXPECT_EQ(OverlayQuads(), 0);
}

TEST_F(GameHudActorOverlaysTest, AConversionAboutToEndAddsTheCountdownRingOfItsExplosionRange) {
    actor_.hitPoints = 200;
    state_->converted = 1;
    state_->conversionLifetime = 10;
    // 10 - 8.5 leaves 1.5 s, close enough to the end for the ring. The actor has no attributes
    // yet, so this first count is the overlay without any explosion range.
    state_->conversionElapsed = 8.5f;
    const int withoutRange = OverlayQuads();
    ASSERT_GT(withoutRange, 0);
    CindervaleActorAttributesData* data = new CindervaleActorAttributesData();
    data->explosion_range = 120;
    actor_.customData = data;  // the actor owns it
    EXPECT_GT(OverlayQuads(), withoutRange);
    // With 5 s left the count must be the same for a range of 120 and of 0, which shows that the
    // ring is absent rather than merely small.
    state_->conversionElapsed = 5;
    const int early = OverlayQuads();
    data->explosion_range = 0;
    EXPECT_EQ(OverlayQuads(), early) << "no countdown with 5 s left";
}

TEST_F(GameHudActorOverlaysTest, AReloadingHeroShowsTheReloadPieAndNothingElse) {
    CindervalePlayer player(0);
    player.hud_alpha = 1;
    player.last_device_kind = 1;  // gamepad: above the hero
    state_->player = &player;
    actor_.weapon = new Weapon();
    ASSERT_NE(actor_.weapon, nullptr);
    actor_.weapon->reloading = true;
    actor_.weapon->parameters.reload_time = 2;
    // One of two seconds has passed, so the pie is half filled.
    actor_.weapon->reloadTimer = 1;
    vq_bitmap_t* pie = GameHud_Bitmap(kHudReloadPie);
    ASSERT_NE(pie, nullptr);
    // A full turn takes the mean of width and height plus 5 quads, and a part of a turn scales
    // only the mean. A 64 by 64 pie would give 69 for the turn, 37 for the half and 1 for the
    // icon, 107 in all; the tolerance of 1 allows for rounding.
    const int turn = (int)((pie->width + pie->height) * 0.5f + 5.0f);
    const int half = (int)(0.5f * (pie->width + pie->height) * 0.5f + 5.0f);
    EXPECT_NEAR(OverlayQuads(), turn + half + 1, 1) << "the faint turn, half filled, and the ammunition icon";
    actor_.weapon->reloading = false;
    EXPECT_EQ(OverlayQuads(), 0) << "with a gamepad and no reload there is no aim dot";
    player.last_device_kind = 0;
    EXPECT_EQ(OverlayQuads(), 2) << "keys and mouse: the aim dot and its glow";
    player.control_enabled = false;
    EXPECT_EQ(OverlayQuads(), 0);
}

TEST_F(GameHudActorOverlaysTest, TheSpecialsReticleShowsWhileTheHerosAimIndicatorIsOn) {
    // The hero's own state, whose controller sets the indicator while a special is aimed.
    delete actor_.aiState;
    PlayerState* hero = new PlayerState();
    hero->kind = ActorAIState::KIND_CINDERVALE;
    // Both pointers move together: the old state has been deleted, and the test and TearDown go on
    // writing through state_.
    actor_.aiState = state_ = hero;
    CindervalePlayer player(0);
    player.hud_alpha = 1;
    player.last_device_kind = 1;  // gamepad: no aim dot
    state_->player = &player;
    actor_.weapon = new Weapon();
    ASSERT_NE(actor_.weapon, nullptr);
    hero->abilityHeld = true;
    EXPECT_EQ(OverlayQuads(), 0) << "a special held without its indicator";
    hero->aimIndicator = true;
    EXPECT_EQ(OverlayQuads(), 2) << "the reticle and its glow";
    hero->abilityHeld = false;
    EXPECT_EQ(OverlayQuads(), 2) << "the indicator alone decides";
}

// The aim dot and the reticles sit where the hero aims (under the pointer with the mouse: his
// controller keeps the offset from him to where the pointer's ray meets the aim height), not on him.
TEST_F(GameHudActorOverlaysTest, TheAimDotSitsAtTheHerosAimNotOnTheHero) {
    delete actor_.aiState;
    PlayerState* hero = new PlayerState();
    hero->kind = ActorAIState::KIND_CINDERVALE;
    actor_.aiState = state_ = hero;
    struct Row {
        float offset[2], height;
        // The offset is added to the actor's position at (300, 200), so {120, -40} gives (420,
        // 160). The height is taken over as the third coordinate.
        float expected[3];
    } rows[] = {{{120, -40}, 30, {420, 160, 30}}, {{0, 0}, 0, {300, 200, 0}}, {{-250, 90}, 12, {50, 290, 12}}};
    for (const Row& row : rows) {
        hero->aimOffset[0] = row.offset[0];
        hero->aimOffset[1] = row.offset[1];
        hero->aimHeight = row.height;
        float at[3];
        GameHud_AimPoint(&actor_, at);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(at[i], row.expected[i]) << row.offset[0] << " axis " << i;
    }
    // Starts at ones so that the zeros checked below must have been written by the call.
    float none[3] = {1, 1, 1};
    GameHud_AimPoint(nullptr, none);
    EXPECT_FLOAT_EQ(none[0] + none[1] + none[2], 0.0f) << "no actor: the origin";
}

// The training step's bubble shows the controls its action asks for: the keys and mouse, the pad's
// control once the player last used a pad, nothing for touch.
TEST_F(GameHudActorOverlaysTest, TheTrainingBubbleShowsTheStepsControlsAsPictures) {
    // The tutorial belongs to the game singleton and would carry its step into later tests, hence
    // the Clear at the end.
    MissionTutorial& tutorial = KvornGame::Get().mission.run.tutorial;
    MissionTutorial::Step step;
    step.id = "Move";
    step.action = MissionTutorial::MOVE;
    step.text = "TUTORIAL_MOVE";
    tutorial.SetSteps({step});
    TutorialObservation seen;
    seen.hero = true;
    tutorial.Update(seen);
    ASSERT_NE(tutorial.Current(), nullptr);
    CindervalePlayer player(0);
    state_->player = &player;
    // Touch adds no pictures, so this count is the bare bubble that the other two devices are
    // measured against: four more quads for the keys, one more for the pad.
    player.last_device_kind = 2;  // touch
    const int plain = ExtrasQuads();
    EXPECT_GT(plain, 0) << "the bubble and its text";
    player.last_device_kind = 0;
    EXPECT_EQ(ExtrasQuads(), plain + 4) << "W, A, S and D";
    player.last_device_kind = 1;
    EXPECT_EQ(ExtrasQuads(), plain + 1) << "the left stick";
    tutorial.Clear();
}

TEST_F(GameHudActorOverlaysTest, ThePlayersRingsFadeInAndTurnWhiteWhileProtected) {
    CindervalePlayer player(0);
    player.hud_alpha = 1;
    state_->player = &player;
    const HudPlayerIndicators* indicators = GameHud_Indicators(0);
    ASSERT_NE(indicators, nullptr);
    // An index past the players' indicators gives null, so callers have to check the result.
    EXPECT_EQ(GameHud_Indicators(4), nullptr);
    EXPECT_EQ(ExtrasQuads(), 0) << "nothing before the first update";
    // The ring is drawn from values the indicator keeps, not straight from the actor's health, so
    // it stays empty until Update has run.
    indicators->health->Update(1.0f, 100, 200);
    const int health = ExtrasQuads();
    EXPECT_GT(health, 0);
    state_->invulnerableTime = 1;
    const int white = ExtrasQuads();
    EXPECT_GT(white, 0);
    EXPECT_NE(white, health);
    state_->invulnerableTime = 0;
    state_->enhancements.shield = 50;
    state_->enhancements.maxShield = 100;
    indicators->shield->Update(1.0f, 50, 100);
    EXPECT_GT(ExtrasQuads(), health) << "the shield ring joins";
    EngineSettings::SetBool("draw_game_ui_player_base_plate", false);
    EXPECT_EQ(ExtrasQuads(), 0);
    // Each switch is undone before the next is tried, so that every zero has just one cause.
    EngineSettings::Reset();
    player.hud_alpha = 0;
    EXPECT_EQ(ExtrasQuads(), 0);
    player.hud_alpha = 1;
    actor_.transform.node.world_position[0] = NAN;
    EXPECT_EQ(ExtrasQuads(), 0) << "nothing at NaN";
}

TEST_F(GameHudActorOverlaysTest, TheShieldIndicatorIsTheBlueOneOfTwelveAndAHalfPointsADash) {
    const HudPlayerIndicators* indicators = GameHud_Indicators(1);
    ASSERT_NE(indicators, nullptr);
    EXPECT_EQ(indicators->shield->high_colour, 0xff00c6ffu);
    EXPECT_FLOAT_EQ(indicators->shield->value_per_dash, 12.5f);
    EXPECT_FLOAT_EQ(indicators->shield->inner_diameter, 65.0f);
    // 1000 points at 12.5 a dash come to 80 dashes, of which the first ring holds 40.
    indicators->shield->Update(0.1f, 1000, 1000);
    IndicatorRing rings[4];
    ASSERT_GT(indicators->shield->PlanRings(nullptr, 1.0f, 1.0f, rings), 0);
    EXPECT_EQ(rings[0].dashes, 40);
}

}  // namespace

// The tips over a usable object for the one player: a prompt within 340 units, the detailed text
// with its button picture for the object the player uses, nothing further away.
class GameHudTipsTest : public GameHudActorOverlaysTest {
protected:
    void SetUp() override {
        GameHudActorOverlaysTest::SetUp();
        GameHud_SetUpTips();
        // Player 0 exists only after this call, so the lines below that fetch him must follow it.
        GetCindervaleGame().SetupPlayers(1);
        hero_.type = &hero_type_;
        hero_.serial_number = 11;
        hero_.hitPoints = 100;
        // This has to be a PlayerState: the tests cast the hero's aiState to that type to set
        // useTarget.
        PlayerState* state = new PlayerState();
        state->kind = ActorAIState::KIND_CINDERVALE;
        hero_.aiState = state;
        GetCindervaleGame().GetPlayer(0)->actor.Set(&hero_);
        GetCindervaleGame().GetPlayer(0)->last_device_kind = 0;
        terminal_.type = &terminal_type_;
        terminal_.hitPoints = 10;
        terminal_.serial_number = 12;
        data_ = new CindervaleActorAttributesData();
        data_->interaction_type = 5;
        terminal_.customData = data_;
        Place(200);
    }
    void TearDown() override {
        // Player 0 refers to hero_, a member of this fixture, so the players are dropped while the
        // hero still exists.
        GetCindervaleGame().SetupPlayers(0);
        hero_.type = nullptr;
        terminal_.type = nullptr;
        GameHudActorOverlaysTest::TearDown();
    }
    // Both actors share y = 100 and the hero stands at x = 100, so the argument is exactly the
    // distance between them.
    void Place(float distance) {
        terminal_.transform.node.world_position[0] = 100 + distance;
        terminal_.transform.node.world_position[1] = 100;
        hero_.transform.node.world_position[0] = 100;
        hero_.transform.node.world_position[1] = 100;
    }
    int TipQuads() {
        CloseBatch();
        renderer_->ClearCalls();
        GameHud_DrawActorTip(&terminal_);
        return QuadsDrawn();
    }

    ActorType hero_type_{"actors/hero.xml"};
    ActorType terminal_type_{"actors/hack-terminal.xml"};
    Actor hero_, terminal_;
    CindervaleActorAttributesData* data_ = nullptr;  // the terminal owns it
};

TEST_F(GameHudTipsTest, APromptWithinReachTheDetailedTextForTheUseTargetNothingBeyond) {
    EXPECT_EQ(TipQuads(), 2) << "the bouncing button picture and its glow";
    // 339 and 341 lie on either side of the 340 limit.
    Place(339);
    EXPECT_EQ(TipQuads(), 2) << "faint, but there";
    Place(341);
    EXPECT_EQ(TipQuads(), 0);
    Place(50);
    static_cast<PlayerState*>(hero_.aiState)->useTarget.Set(&terminal_);
    const int detailed = TipQuads();
    // "|#ffba00|" + the button picture + " HACK TERMINAL": the plate, the picture and the letters.
    EXPECT_GT(detailed, 10);
    GetCindervaleGame().GetPlayer(0)->last_device_kind = 4;
    EXPECT_GT(TipQuads(), 10) << "without a device the keyboard's picture is shown";
    // The terminal is still the use target at 50 units, so only the hero's death can remove the
    // tip.
    hero_.hitPoints = 0;
    EXPECT_EQ(TipQuads(), 0) << "a dead player scores nothing";
}

// Each call lacks something different: the stage, a finite position, the player, the actor. All
// four must return without a crash and without a quad.
TEST_F(GameHudTipsTest, ThePulseUpdateNeedsAStageAndAPlaceAndNeverDraws) {
    CindervalePlayer* player = GetCindervaleGame().GetPlayer(0);
    CloseBatch();
    renderer_->ClearCalls();
    InteractionTips::UpdateActorTip(&terminal_, player);  // no stage: nothing to spawn into
    terminal_.transform.node.world_position[0] = NAN;
    InteractionTips::UpdateActorTip(&terminal_, player);
    InteractionTips::UpdateActorTip(&terminal_, nullptr);
    InteractionTips::UpdateActorTip(nullptr, player);
    EXPECT_EQ(QuadsDrawn(), 0);
}

TEST_F(GameHudTipsTest, AnObjectWithoutATipShowsNothing) {
    terminal_.type = &hero_type_;
    EXPECT_EQ(TipQuads(), 0);
    // The type with a tip is put back first, so that the second zero comes from the interaction
    // type alone.
    terminal_.type = &terminal_type_;
    data_->interaction_type = 19;
    EXPECT_EQ(TipQuads(), 0) << "no interaction, not a pick-up";
}

TEST_F(GameHudTipsTest, ALockedDoorShowsItsKeycardLineWhichChangesOnceTheCardIsHeld) {
    data_->interaction_type = 11;  // locked door
    data_->color = 1;              // red
    // The key picture in the line comes from these icons, so they are loaded before the first
    // draw.
    LevelInventory::LoadIcons();
    Place(50);
    static_cast<PlayerState*>(hero_.aiState)->useTarget.Set(&terminal_);
    const int required = TipQuads();
    EXPECT_GT(required, 5) << "the key picture and \" required\"";
    // The card's number matches the door's color of 1. Nothing else changes between the two
    // counts, so the different line is due to the card.
    GetCindervaleGame().AddKeycard(1);
    const int use = TipQuads();
    EXPECT_GT(use, 5);
    EXPECT_NE(use, required) << "the use form with the button picture";
}
