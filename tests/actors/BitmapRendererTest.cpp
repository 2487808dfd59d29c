// The bitmap renderers: sprite sheets by life state, single icons, the palette icon, the fire's
// particle spawns, editor-only actors and the weapon pickup's glow.
#include <cmath>
#include <string>

#include "RendererTestSupport.h"
#include "actors/ActorRendererBitmaps.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatStates.h"
#include "data/DataManager.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

// Writes small actor types as XML, spawns actors from them and calls their renderers directly,
// then compares what the fixture recorded with tables of expected values. Loading a type fills the
// list of bitmap names; Draw fills the list of drawn bitmaps with their scale, alpha, depth, angle
// and blend, which the tests clear before each case. The renderer is reached through the type or
// by name, while life state, phase, position and clock are set on the actor by hand. Bitmap(name)
// gives the same object the loader got, which lets a test compare pointers or change a size.
class BitmapRendererTest : public RendererWorld {};

// A base fills the move, attack and death slots but not the upper one, and an explicit bitmap_move
// replaces that slot alone. The recorded order is move, upper move, attack, death, and it counts
// since the lists are compared whole.
TEST_F(BitmapRendererTest, TheBaseNamesTheSequencesAndAnOwnMoveBitmapWins) {
    const struct {
        const char* parameters;
        std::vector<std::string> loads;
    } cases[] = {
        {"base=\"walker\"",
         {"actors/walker/walker-move.bms", "actors/walker/walker-attack.bms", "actors/walker/walker-death.bms"}},
        {"base=\"walker\" bitmap_move=\"actors/walker/own.png\"",
         {"actors/walker/own.png", "actors/walker/walker-attack.bms", "actors/walker/walker-death.bms"}},
        {"bitmap_move=\"a.png\" bitmap_move_upper=\"b.png\" bitmap_attack=\"c.png\" bitmap_death=\"d.png\"",
         {"a.png", "b.png", "c.png", "d.png"}},
        {"", {}},
    };
    // Each case gets its own file name, walker-0 to walker-3. The radius checks at the end fetch
    // the last and the first by these numbers, so a case put in between shifts them.
    int n = 0;
    for (const auto& c : cases) {
        loaded.clear();
        ActorType* type =
            Type("actors/walker-" + std::to_string(n++) + ".xml", std::string("renderer=\"Bitmap\" ") + c.parameters);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(loaded, c.loads) << c.parameters;
        const ActorRendererData& d = type->rendererData;
        EXPECT_EQ(d.move_bitmap, c.loads.empty() ? nullptr : Bitmap(c.loads[0])) << c.parameters;
        EXPECT_EQ(d.move_upper_bitmap != nullptr, c.loads.size() == 4 && c.loads[1] == "b.png") << c.parameters;
    }
    // Without a move bitmap the actor keeps the base renderer's radius.
    Actor* bare = Spawn(ActorType::Get("actors/walker-3.xml", 1), 10, 10);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->type->renderer->GetVisualRadius(bare), 16.0f);
    Actor* walker = Spawn(ActorType::Get("actors/walker-0.xml", 1), 10, 10);
    EXPECT_EQ(walker->type->renderer->GetVisualRadius(walker), 64.0f);
}

// In state 0 the body reaches half size at phase 0.25 and full size at 0.5, while the upper
// bitmap's alpha drops from 0.5 to 0. State 1 shows both in full. State 2 swaps in the death
// bitmap, which lies 20 above the actor's z of -4 at phase 0.5 and then sinks: -24, then -14 at
// 0.75 and -4 at 1.
TEST_F(BitmapRendererTest, LifeStatesScaleFadeAndSinkTheBody) {
    ActorType* type = Type("actors/sprite.xml",
                           "renderer=\"Bitmap\" bitmap_move=\"m.bms\" bitmap_move_upper=\"u.bms\" "
                           "bitmap_death=\"d.bms\"");
    Actor* actor = Spawn(type, 100, 50, -4);
    ASSERT_NE(actor, nullptr);
    const struct {
        int state;
        float phase;
        int draws;
        float scale, upperAlpha, depth;
    } cases[] = {
        {0, 0.5f, 2, 1.0f, 0.0f, -24.0f}, {0, 0.25f, 2, 0.5f, 0.5f, -24.0f}, {1, 0.3f, 2, 1.0f, 1.0f, -24.0f},
        {2, 0.5f, 1, 1.0f, 0.0f, -24.0f}, {2, 1.0f, 1, 1.0f, 0.0f, -4.0f},   {2, 0.75f, 1, 1.0f, 0.0f, -14.0f},
        {7, 0.5f, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        ClearDrawn();
        actor->lifeState = c.state;
        actor->stateProgress = c.phase;
        actor->type->renderer->Draw(actor, 1);
        ASSERT_EQ((int)drawn.size(), c.draws) << c.state << " " << c.phase;
        if (!c.draws) continue;
        EXPECT_EQ(drawn[0].bitmap, Bitmap(c.state == 2 ? "d.bms" : "m.bms"));
        EXPECT_FLOAT_EQ(drawn[0].scale, c.scale) << c.state << " " << c.phase;
        EXPECT_FLOAT_EQ(drawn[0].depth, c.depth) << c.state << " " << c.phase;
        EXPECT_FLOAT_EQ(drawn[0].alpha, 1.0f);
        if (c.draws == 2) {
            EXPECT_FLOAT_EQ(drawn[1].alpha, c.upperAlpha) << c.state << " " << c.phase;
        }
        // Colour is shared graphics state, and a tint left behind would colour whatever is drawn
        // next.
        EXPECT_EQ(colour[0], 1.0f) << "white again afterwards";
    }
    // Passes other than 1 draw nothing, for every bitmap renderer.
    for (const char* name : {"Bitmap", "SingleBitmap", "SingleBitmapCollectible"}) {
        // State 1 draws in pass 1, so an empty list here is due to the pass.
        actor->lifeState = 1;
        for (int pass : {0, 2, 3}) {
            ClearDrawn();
            ActorRenderer::Find(name)->Draw(actor, pass);
            EXPECT_TRUE(drawn.empty()) << name << " " << pass;
        }
    }
}

TEST_F(BitmapRendererTest, SingleBitmapsFadeOutBelowTheFloor) {
    ActorType* type = Type("actors/icon.xml", "renderer=\"SingleBitmap\" bitmap_move=\"icon.png\"");
    Actor* actor = Spawn(type, 10, 20);
    // Alpha falls with depth below z 0, as 1 - z / 10000 held between 0 and 1: 5000 gives 0.5, and
    // 20000 stays at 0. At or above the floor it is 1. A fully faded icon is still submitted, as
    // the size check shows.
    const struct { float z, alpha; } cases[] = {{-100, 1.0f}, {0, 1.0f}, {5000, 0.5f}, {10000, 0.0f}, {20000, 0.0f}};
    for (const auto& c : cases) {
        ClearDrawn();
        float p[3] = {10, 20, c.z};
        stage->SetObjectPosition(actor, p);
        actor->type->renderer->Draw(actor, 1);
        ASSERT_EQ(drawn.size(), 1u) << c.z;
        EXPECT_FLOAT_EQ(drawn[0].alpha, c.alpha) << c.z;
        EXPECT_EQ(drawn[0].blend, VQ_BLEND_ADDITIVE) << c.z;
        EXPECT_FLOAT_EQ(drawn[0].depth, c.z);
        EXPECT_NEAR(drawn[0].angle, 1.5707963f, 1e-6);
        EXPECT_EQ(graphics->blend, VQ_BLEND_NORMAL);
    }
    // The collectible rocks around 15 degrees at 0.65 of its scale; unknown ids keep the type's bitmap.
    ActorType* collectible = Type("actors/pickup.xml", "renderer=\"SingleBitmapCollectible\" bitmap_move=\"p.png\"");
    Actor* pickup = Spawn(collectible, 0, 0);
    ClearDrawn();
    pickup->type->renderer->Draw(pickup, 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].bitmap, Bitmap("p.png"));
    // 15 degrees are 0.2618 rad. The rocking may be at any point when drawn, so the check allows
    // 0.1 rad either way plus a little rounding.
    EXPECT_NEAR(drawn[0].angle, 0.2617994f, 0.1001f);
    EXPECT_FLOAT_EQ(drawn[0].scale, 0.65f);
    EXPECT_EQ(ActorRenderer::Find("SingleBitmap")->GetVisualRadius(actor), 64.0f);
}

TEST_F(BitmapRendererTest, ThePaletteIconFitsTheCellAndIsNeverEnlarged) {
    // The longer side is fitted to the cell: 256 in 64 gives 0.25 whether it is the width or the
    // height. 32x16 would give 2 and is held at 1.
    const struct {
        int width, height;
        float cell, scale;
    } cases[] = {{256, 128, 64, 0.25f}, {32, 16, 64, 1.0f}, {128, 256, 64, 0.25f}, {64, 64, 64, 1.0f}};
    ActorType* type = Type("actors/palette.xml", "renderer=\"Bitmap\" bitmap_move=\"big.png\"");
    for (const auto& c : cases) {
        Bitmap("big.png")->width = c.width;
        Bitmap("big.png")->height = c.height;
        ClearDrawn();
        type->renderer->DrawPaletteIcon(type, c.cell);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_FLOAT_EQ(drawn[0].scale, c.scale) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(ActorRendererBitmap::PaletteIconScale(type->rendererData, c.cell), c.scale);
    }
}

TEST_F(BitmapRendererTest, AFireSpawnsAtItsFirstUpdateThenAboutOnceASecondUntilItsLastFifthOfASecond) {
    ActorType* type = Type("actors/fire.xml", "renderer=\"FireAndGas\"");
    Actor* actor = Spawn(type, 30, 30);
    FireState* fire = Give<FireState>(actor);
    int dummy = 0;
    fire->effect = reinterpret_cast<ParticleEffect*>(&dummy);
    fire->delay = 0.0f;
    fire->lifetime = 3.0f;
    // 1/64 is exact in binary, so clock and countdown gather no rounding error and the spawn times
    // can be compared for equality.
    const float dt = 1.0f / 64.0f;
    std::vector<float> spawnedAt;
    actor->clock = 0.0f;
    type->renderer->Update(actor, dt);
    EXPECT_EQ(fire->spawnCountdown, 0.0f) << "age 0 is outside the window";
    // The first spawn at step 1 starts a countdown of 64 steps, so the next ones come at 66 and
    // 131. Step 196 would be 3.06 s, past the window that closes 0.2 s before the lifetime of 3 s
    // ends.
    for (int step = 1; step <= 4 * 64; ++step) {
        actor->clock = step * dt;
        int before = ParticleEffectLibrary::GetSpawnCount();
        type->renderer->Update(actor, dt);
        if (ParticleEffectLibrary::GetSpawnCount() != before) spawnedAt.push_back(actor->clock);
    }
    // The countdown of one second runs out on the step after it reaches 0.
    EXPECT_EQ(spawnedAt, (std::vector<float>{1 * dt, 66 * dt, 131 * dt}));
    EXPECT_LE(spawnedAt.back(), 2.8f);
    ClearDrawn();
    type->renderer->Draw(actor, 1);
    EXPECT_TRUE(graphics->calls.empty()) << "fire is seen only through its particles";
    // A fire further out on a trail waits for its start delay.
    Actor* laterActor = Spawn(type, 60, 60);
    FireState* later = Give<FireState>(laterActor);
    later->effect = fire->effect;
    later->delay = 0.25f;
    later->lifetime = 3.0f;
    int first = 0;
    // The delay of 0.25 s is 16 steps. At step 16 the fire's age is exactly 0, still outside the
    // window, so step 17 is the first to spawn.
    for (int step = 1; step <= 64 && !first; ++step) {
        laterActor->clock = step * dt;
        int before = ParticleEffectLibrary::GetSpawnCount();
        type->renderer->Update(laterActor, dt);
        if (ParticleEffectLibrary::GetSpawnCount() != before) first = step;
    }
    EXPECT_EQ(first, 17);
}

TEST_F(BitmapRendererTest, InvisibleActorsShowOnlyInTheEditorAndWeaponsGlowOnlyInTheGlowPass) {
    ActorType* hidden = Type("actors/hidden.xml", "renderer=\"Invisible\" model_idle=\"box\" bitmap_shadow=\"s.png\"");
    Actor* actor = Spawn(hidden, 40, 40);
    // Without a model the closed-editor case would pass for the wrong reason.
    ASSERT_NE(actor->modelInstance.model, nullptr);
    for (bool editor : {false, true}) {
        stage->editor_open = editor;
        ClearDrawn();
        stage->shadow_queue.Clear();
        for (int pass : {0, 1, 3}) hidden->renderer->Draw(actor, pass);
        hidden->renderer->DrawShadow(actor);
        EXPECT_EQ(!graphics->calls.empty(), editor);
        EXPECT_EQ(stage->shadow_queue.GetBucketCount() > 0, editor);
    }
    stage->editor_open = false;
    EXPECT_FALSE(hidden->renderer->CanCombineModel(actor));

    // The glow colour is read in both cases, but the two glow draws need a weapon pickup with a
    // related weapon and pass 3. The additive draw comes first, then the multiply-add one.
    for (bool related : {false, true}) {
        std::string custom = "glow_r=\"0.2\" glow_g=\"0.4\" glow_b=\"0.6\"";
        if (related) custom += " collectible_type=\"weapon\" related_weapon=\"weapons/pistol.xml\"";
        ActorType* type = Type(std::string("actors/pickup-") + (related ? "a" : "b") + ".xml",
                               "renderer=\"Weapon\" model_idle=\"box\"", custom);
        Actor* pickup = Spawn(type, 0, 0);
        ASSERT_NE(pickup, nullptr);
        EXPECT_FLOAT_EQ(pickup->modelInstance.glow_colour[1], 0.4f);
        for (int pass : {0, 1, 3}) {
            ClearDrawn();
            type->renderer->Draw(pickup, pass);
            int glows = pass == 3 && related ? 2 : 0;
            ASSERT_EQ((int)drawn.size(), glows) << related << " " << pass;
            if (glows) {
                EXPECT_EQ(drawn[0].blend, VQ_BLEND_ADDITIVE);
                EXPECT_FLOAT_EQ(drawn[0].alpha, 0.301f);
                EXPECT_EQ(drawn[1].blend, VQ_BLEND_MULTIPLY_ADD);
                EXPECT_FLOAT_EQ(drawn[0].colour[2], 0.6f);
            }
        }
    }
}

// Broken input draws what is there and nothing for the rest.
TEST_F(BitmapRendererTest, BadStatesAndMissingBitmapsDrawNothingForTheMissingPiece) {
    ActorType* noDeath = Type("actors/nodeath.xml", "renderer=\"Bitmap\" bitmap_move=\"m.png\"");
    Actor* actor = Spawn(noDeath, 10, 10);
    // The type has neither a death nor an upper bitmap. State 2 thus draws nothing, states 0 and 1
    // draw their one bitmap even at a broken phase, and the unknown state -3 draws nothing.
    const struct {
        int state;
        float phase;
        size_t draws;
    } cases[] = {{2, 0.5f, 0}, {1, NAN, 1}, {0, INFINITY, 1}, {1, -1e30f, 1}, {1, 1e30f, 1}, {-3, 0.5f, 0}};
    for (const auto& c : cases) {
        ClearDrawn();
        actor->lifeState = c.state;
        actor->stateProgress = c.phase;
        noDeath->renderer->Draw(actor, 1);
        EXPECT_EQ(drawn.size(), c.draws) << c.state << " " << c.phase;
        // A NaN or hugely negative phase must not turn into a negative frame index.
        for (const auto& f : frames) EXPECT_GE(f.second, 0) << c.phase;
    }
    // A type without PARAMETERS keeps no bitmaps.
    Write("actors/empty.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\" /></root>\n");
    ActorRendererData data;
    // Preset so that the null below proves the loader clears the slot rather than leaving it
    // alone.
    data.move_bitmap = Bitmap("stale");
    ActorRenderer::Find("Bitmap")->LoadActorTypeData(&data, DataManager::GetDatabase("actors/empty.xml"));
    EXPECT_EQ(data.move_bitmap, nullptr);
    // A fire state with broken times spawns at most once a step and never keeps a NaN countdown.
    ActorType* fireType = Type("actors/fire-bad.xml", "renderer=\"FireAndGas\"");
    Actor* fireActor = Spawn(fireType, 0, 0);
    FireState* fire = Give<FireState>(fireActor);
    fire->lifetime = INFINITY;
    fireActor->clock = 1.0f;
    fireType->renderer->Update(fireActor, NAN);
    EXPECT_FALSE(std::isnan(fire->spawnCountdown));
}

}  // namespace
