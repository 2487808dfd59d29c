// The HUD's drawing in the stage's world space: rings and countdown rings for the actor renderers
// and the camera, bitmap wipes (pies) and the ammunition count. One instance is the game's HUD.
#include <math.h>

#include <vector>

#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/SkinnedActorStates.h"
#include "actors/Weapon.h"
#include "core/Log.h"
#include "framework/CindervaleGame.h"
#include "framework/CindervaleMirefallowListener.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/MetaText.h"
#include "ui/components/NinePatch.h"
#include "graphics/Bitmaps.h"
#include "screens/GameHUD.h"
#include "screens/HudValues.h"
#include "screens/Indicators.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/components/UIWidget.h"
#include "ui/fx/ArcRenderer.h"

namespace {

const float kTwoPi = 6.28318530718f;
const float kPi = 3.14159265359f;
// A wipe of a huge bitmap or scale would otherwise ask for millions of slices.
const int kMaxArcSlices = 4096;
// Ring sizes beyond this are not drawn: a diameter must fit the ArcRenderer's integers.
const float kMaxRingSize = 100000.0f;

// One NaN or infinite coordinate makes this false; the callers then skip the drawing, so such a
// value reaches neither a vertex nor a cast to an integer.
bool Finite3(float x, float y, float z) { return isfinite(x) && isfinite(y) && isfinite(z); }

// The factor scales the colour's own alpha, so a translucent colour stays proportionally fainter:
// alpha 0.5 with factor 0.12 packs as 0.06.
uint32_t Pack(const float colour[4], float alphaFactor) {
    return VQG_PackColor(colour[0], colour[1], colour[2], colour[3] * alphaFactor, false);
}

// Supplies GameHUD's two ring drawings. Both go through the one arcs_ member, whose bitmap stays
// set between calls, so each path sets the grey bitmap before it draws.
class WorldHud : public GameHUD {
public:
    // `radius` is the ring's size: the disc's diameter, the ring's inner diameter.
    void DrawRing(const float colour[4], int kind, float x, float y, float z, float radius) override {
        // Written as !(radius >= 0) so that a NaN size is refused too. Zero passes; the upper
        // limit keeps the cast to int32_t below in range.
        if (!colour || !Finite3(x, y, z) || !(radius >= 0.0f) || radius > kMaxRingSize) return;
        if (!g_grey_bitmap) return;
        arcs_.SetBitmap(g_grey_bitmap);
        const float one = 1.0f;
        VQ_Graphics_SetColor(&colour[0], &colour[1], &colour[2]);
        VQ_Graphics_SetAlpha(&colour[3]);
        const uint32_t packed = Pack(colour, 1.0f);
        // The fraction is cut off, so a ring of 99.9 is drawn at 99.
        const int32_t size = static_cast<int32_t>(radius);
        // Kind 0 is a filled disc, 1 a ring drawn as a full-turn arc with a step fitted to its
        // size, 2 an outline. Another kind draws nothing but still passes through the colour reset
        // below.
        switch (kind) {
            case 0:
                arcs_.DrawCircle(size, packed, nullptr, x, y, z, 1.0f);
                break;
            case 1:
                arcs_.DrawArc(size, 5, 1, -1, packed, nullptr, x, y, z, 0.0f, kTwoPi, ArcRenderer::FineStep(size));
                break;
            case 2:
                arcs_.DrawCircleOutline(size, 5, packed, x, y, z);
                break;
            default:
                break;
        }
        // Leaves opaque white behind, so a caller's own colour or alpha does not survive this call
        // and must be set again if it is still needed.
        VQ_Graphics_SetAlpha(&one);
        VQ_Graphics_SetColor(&one, &one, &one);
    }

    // `radius` is the countdown's range; the height above the ground (|z|, at least 1) comes off it.
    void DrawCountdownRing(const float colour[4], float x, float y, float z, float radius, float fraction) override {
        if (!colour || !(radius > 0.0f) || !Finite3(x, y, z) || radius > kMaxRingSize) return;
        // The height counts as at least 1, so a range of 200 gives 199 on the ground and 170 at z
        // = -30.
        const float r = radius - fmaxf(fabsf(z), 1.0f);
        if (!(r > 0.0f)) return;  // a range at or below the height leaves no ring
        const float depth = -1.0f, ringDepth = -5.0f;
        VQ_Graphics_SetDepth(&depth);
        VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
        // DrawRing and DrawCircle take diameters, so the reduced radius is doubled: 170 becomes
        // 340. The discs are drawn 4 larger than the ring they fill.
        const float R = 2.0f * r;
        vq_bitmap_t* filled = GameHud_Bitmap(kHudGreyFilled);
        if (filled && g_grey_bitmap) {
            arcs_.SetBitmap(g_grey_bitmap);
            arcs_.DrawCircle(static_cast<int32_t>(R + 4.0f), Pack(colour, 0.12f), filled, x, y, ringDepth, 2.8f);
        }
        DrawRing(colour, 1, x, y, ringDepth, R);
        // The inner disc and ring grow from the centre to the outer ring as the fraction rises.
        // With R = 340 and fraction 0.5 the disc is 172 and the ring 170. Up to 0.02 they are left
        // out, and the clamp to 1 keeps them from growing past the outer ring.
        if (fraction > 0.02f) {
            const float f = fminf(fraction, 1.0f);
            if (filled && g_grey_bitmap)
                arcs_.DrawCircle(static_cast<int32_t>(ceilf((R + 4.0f) * f)), Pack(colour, 0.12f), filled, x, y,
                                 ringDepth, 2.8f);
            // DrawRing takes its alpha from the colour array, so a fainter ring needs a copy with
            // the alpha scaled.
            const float faded[4] = {colour[0], colour[1], colour[2], colour[3] * 0.77f};
            DrawRing(faded, 1, x, y, ringDepth, ceilf(R * f));
        }
        // The blend mode must go back to normal here, or whatever is drawn next would be added to
        // the picture. Colour and alpha were already reset by DrawRing; the depth stays at -1.
        VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    }

private:
    ArcRenderer arcs_;
};

// The one instance that GameHud_WorldHud hands out; DrawActorOverlay also uses it directly for the
// countdown ring of a converted actor.
WorldHud g_world_hud;
ArcRenderer g_health_arcs;

// A bitmap arc over the full turn faintly, then the part up to `fraction` brighter.
void DrawPiePair(vq_bitmap_t* bitmap, uint32_t colour, float x, float y, float from, float fraction) {
    // Both parts take their alpha from the colour's top byte and share its RGB. An alpha of 255
    // gives 28 for the faint turn and 127 for the bright part.
    const uint32_t alpha = colour >> 24, rgb = colour & 0x00ffffffu;
    // The faint turn uses whatever blend mode the caller has set, while the bright part below
    // switches to additive itself. DrawBasePlateTimer sets additive beforehand, so there both
    // parts add.
    GameHUD::DrawBitmapArc(bitmap, (static_cast<uint32_t>(alpha * 0.11f) << 24) | rgb, x, y, 1.0f, from, from + kTwoPi);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    // At zero or less just the faint turn shows; above 1 the sweep stops at a full turn, so the
    // bright part cannot overlap itself.
    if (fraction > 0.0f)
        GameHUD::DrawBitmapArc(bitmap, (static_cast<uint32_t>(alpha * 0.5f) << 24) | rgb, x, y, 1.0f, from,
                               from + fminf(fraction, 1.0f) * kTwoPi);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    const float one = 1.0f;
    // The pair ends with normal blending and opaque white, so a caller that wants to go on in its
    // own colour has to set it after this call.
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
}

// A timer on the actor's base plate, emptying as `fraction` falls.
void DrawBasePlateTimer(const float p[3], uint32_t colour, float fraction) {
    const float alpha = 0.75f, depth = p[2] - 14.0f;
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    VQ_Graphics_SetDepth(&depth);
    // The wipe starts at -pi/2, the top of the plate, since y grows downwards here, and runs
    // clockwise as the angle increases.
    if (EngineSettings::GetBool("draw_game_ui_player_base_plate"))
        DrawPiePair(GameHud_Bitmap(kHudStunRing), colour, p[0], p[1], -kPi / 2.0f, fraction);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// The skull over a converted actor about to expire: pulsing faster, solid at the end.
void DrawSkullPulse(const float p[3], float radius, float r) {
    // The offset grows with the actor's size: a radius of 15 puts the skull at p[2] - 50.
    const float depth = p[2] - 20.0f - 2.0f * radius;
    VQ_Graphics_SetDepth(&depth);
    // r does two jobs: it sets the pulse's alpha through SkullPulseAlpha and, below, how much of
    // the skull is filled brightly.
    const uint32_t colour = (static_cast<uint32_t>(HudValues::SkullPulseAlpha(r)) << 24) | 0xff0000u;
    DrawPiePair(GameHud_Bitmap(kHudSkull), colour, p[0], p[1] - 30.0f, -1.7647964f, r);
}

}  // namespace

namespace {

// Shared by the actor overlays and the player extras. It keeps the last bitmap it was given, so
// every use sets the bitmap first.
ArcRenderer g_overlay_arcs;
const uint32_t kPlayerRed = 0xffff1919u;  // the reload pie's colour outside co-op
const uint32_t kShieldBlue = 0xff00c6ffu;
const float kConversionRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

bool IsCoop() { return GetCindervaleGame().GetNumPlayers() > 1; }
// The level's run time is kept in seconds; the HUD's fade-in takes milliseconds.
float LevelMilliseconds() { return GetCindervaleGame().level_run_timer * 1000.0f; }

// The drawing colour from a packed colour's RGB (its alpha is left alone).
void SetRgb(uint32_t argb) {
    // Each byte is divided by 255, so kPlayerRed, 0xffff1919, becomes 1.0, 0.098, 0.098.
    const float r = ((argb >> 16) & 255) / 255.0f, g = ((argb >> 8) & 255) / 255.0f, b = (argb & 255) / 255.0f;
    VQ_Graphics_SetColor(&r, &g, &b);
}

// Ends a tinted drawing so the next one starts in opaque white. Blend mode, depth and render
// states are not touched and have to be restored separately.
void SetWhite() {
    const float one = 1.0f;
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
}

// The colour of a player's aim aids: the player's own in co-op, else red.
uint32_t AimColour(const CindervalePlayer* player) {
    // Enemies and the developer display pass a null player and so get red. The OR forces full
    // alpha onto the player's packed colour.
    return player && IsCoop() ? (player->GetPackedColor() | 0xff000000u) : 0xffff0000u;
}

// Where the aim aids sit (GameHud_AimPoint). An enemy's developer aim display points ahead of it
// instead.
const float* g_aim_override = nullptr;
// The override wins over the actor's own aim, so the same aid functions serve both the player's
// aim and the enemy's developer display without an extra parameter.
void AimPoint(Actor* actor, float out[3]) {
    if (g_aim_override) {
        for (int i = 0; i < 3; ++i) out[i] = g_aim_override[i];
        return;
    }
    GameHud_AimPoint(actor, out);
}

// Accepts a null bitmap, so callers can pass a lookup's result straight in. The values are taken
// by copy because the graphics call wants pointers to them.
void DrawBitmapAt(vq_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    if (!bitmap) return;
    VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

// The bitmap normally and once more added on top, as the reticles glow.
void DrawGlowing(vq_bitmap_t* bitmap, float x, float y) {
    if (!bitmap) return;
    const float one = 1.0f, glow = 0.6f;
    // The tint is the caller's, set beforehand with SetRgb. The second pass leaves the alpha at
    // 0.6, which is why the callers finish with SetWhite.
    VQ_Graphics_SetAlpha(&one);
    DrawBitmapAt(bitmap, x, y, 0.0f, 1.0f);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    VQ_Graphics_SetAlpha(&glow);
    DrawBitmapAt(bitmap, x, y, 0.0f, 1.0f);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

void DrawAimDot(Actor* actor, CindervalePlayer* player) {
    // A null player is let through, as the developer display draws for enemies; a real player
    // loses the dot while control is disabled.
    if (player && !player->IsControlEnabled()) return;
    float aim[3];
    AimPoint(actor, aim);
    if (!Finite3(aim[0], aim[1], aim[2])) return;
    // The depth follows the aim's height, and DrawSpreadRing reads it back when it is drawn right
    // after the dot.
    VQ_Graphics_SetDepth(&aim[2]);
    SetRgb(AimColour(player));
    DrawGlowing(GameHud_Bitmap(kHudAimDot), aim[0], aim[1]);
    SetWhite();
}

void DrawAbilityReticle(Actor* actor, CindervalePlayer* player, bool abilityAim) {
    // The flag is the player state's aimIndicator, so the reticle shows while that is set.
    if (!abilityAim) return;
    float aim[3];
    AimPoint(actor, aim);
    if (!Finite3(aim[0], aim[1], aim[2])) return;
    VQ_Graphics_SetDepth(&aim[2]);
    SetRgb(AimColour(player));
    DrawGlowing(GameHud_Bitmap(kHudAbilityReticle), aim[0], aim[1]);
    SetWhite();
}

void DrawSpreadRing(Actor* actor, CindervaleAIState* state, CindervalePlayer* player, ArcRenderer* arcs) {
    Weapon* weapon = actor->weapon;
    if (!weapon) return;
    float p[3], aim[3];
    actor->GetWorldPosition(p);
    AimPoint(actor, aim);
    if (!Finite3(aim[0], aim[1], aim[2])) return;
    const float dx = aim[0] - p[0], dy = aim[1] - p[1];
    // The distance is measured flat, without height, and turned into a ring size together with the
    // fire controller's current spread.
    const float h =
        HudValues::SpreadRingSize(sqrtf(dx * dx + dy * dy), state->fireController.GetCurrentSpread(actor, weapon));
    const uint32_t ring = AimColour(player);
    // A size of 1 or less draws no ring, but the ammunition count below is still drawn at the aim
    // point.
    if (h > 1.0f && g_grey_bitmap) {
        arcs->SetBitmap(g_grey_bitmap);
        const int32_t size = static_cast<int32_t>(h);
        // The ring takes the depth set last. Both callers run DrawAimDot first, which sets it to
        // the aim's height when it draws, so the order of those calls matters.
        arcs->DrawArc(size, 4, 1, -1, ring, nullptr, aim[0], aim[1], VQ_Graphics_GetDepth(), 0.0f, kTwoPi,
                      ArcRenderer::FineStep(size));
    }
    SetRgb(ring);
    const int32_t align = VQ_ALIGN_BOTTOM | VQ_ALIGN_CENTER;
    const float scale = 1.4f, zero = 0.0f, one = 1.0f;
    VQ_Graphics_SetTextAlign(&align);
    VQ_Graphics_SetTextTransform(&scale, &scale, &zero);
    // The digits sit 3 units above the ring's top edge: a ring of 60 puts them 33 above the aim
    // point.
    GameHUD::DrawAmmoDigits(static_cast<int>(weapon->ammo), static_cast<int>(weapon->parameters.clip_size), aim[0],
                            aim[1] - h * 0.5f - 3.0f);
    // The text transform is renderer state, so without this reset later text would also come out
    // 1.4 times as large.
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    SetWhite();
}

void DrawDeveloperAim(Actor* actor, CindervaleAIState* state) {
    float p[3];
    actor->GetWorldPosition(p);
    const float facing = actor->transform.node.GetAngle();
    // The point lies 150 units along the facing angle, in radians: facing 0 gives p[0] + 150 with
    // p[1] unchanged.
    const float ahead[3] = {p[0] + 150.0f * cosf(facing), p[1] + 150.0f * sinf(facing), p[2]};
    // The override points at a local array, so it must be cleared again before this function
    // returns; until then AimPoint gives this spot for any actor.
    g_aim_override = ahead;
    DrawAimDot(actor, nullptr);
    DrawSpreadRing(actor, state, nullptr, &g_overlay_arcs);
    g_aim_override = nullptr;
}

// The sniper's telegraph: a fading triangle from the muzzle towards the aim and its two edges.
void DrawAimCone(Actor* actor, CindervaleAIState* state, CindervalePlayer* player) {
    if (!state->laserConeActive) return;
    const uint32_t c = AimColour(player);
    const float* o = state->aimOrigin;
    const float* e = state->aimEndPoint;
    if (!Finite3(o[0], o[1], o[2]) || !Finite3(e[0], e[1], e[2])) return;
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    const float coneTime = data ? data->laser_cone_time : 0.0f;
    // The cone's progress runs from 0 to 1: a timer of 0.5 against a laser_cone_time of 2 gives
    // 0.25. Without attributes or with no cone time it counts as complete, which also avoids
    // dividing by zero.
    const float t = coneTime > 0.0f ? fminf(state->laserConeTimer / coneTime, 1.0f) : 1.0f;
    const bool limited = state->aimObstructed != 0;
    HudValues::AimCone cone;
    float out[2];
    // Where no cone can be built, the branch below draws a single beam along the aim instead,
    // unless the origin is exactly (0, 0, 0).
    if (HudValues::GetAimCone(o, e, t, state->aimConeHalfWidth, limited, state->aimHitPoint, &cone)) {
        vq_bitmap_t* laser = GameHud_Bitmap(kHudLaser);
        if (laser) {
            // The far edge fades as k rises: k = 0 keeps alpha 255, k = 1 leaves 63. The near
            // corners keep the full colour, so the triangle fades outwards.
            const uint32_t far = (static_cast<uint32_t>(255.0f - 191.25f * cone.k) << 24) | (c & 0x00ffffffu);
            // The first two corners coincide at the muzzle, which folds the quad into a triangle.
            // All four sample the bitmap's centre, so the shading comes from the vertex colours.
            vq_vertex_t tri[4] = {{o[0], o[1], o[2], c, 0.5f, 0.5f},
                                  {o[0], o[1], o[2], c, 0.5f, 0.5f},
                                  {cone.d1[0], cone.d1[1], o[2], far, 0.5f, 0.5f},
                                  {cone.d2[0], cone.d2[1], o[2], far, 0.5f, 0.5f}};
            VQ_Graphics_DrawBitmapQuad(laser, tri);
        }
        // The edges get the origin's z, which keeps the cone and both beams level whatever the end
        // point's height.
        const float c1[3] = {cone.c1[0], cone.c1[1], o[2]}, c2[3] = {cone.c2[0], cone.c2[1], o[2]};
        const float d1[3] = {cone.d1[0], cone.d1[1], o[2]}, d2[3] = {cone.d2[0], cone.d2[1], o[2]};
        DrawLaserBeam(o, c1, c, limited, d1, 50.0f, 50.0f, out);
        DrawLaserBeam(o, c2, c, limited, d2, 50.0f, 50.0f, out);
    } else if (o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f) {
        DrawLaserBeam(o, e, c, limited, state->aimHitPoint, 50.0f, 50.0f, out);
    }
}

void DrawActorHealthBar(Actor* actor, const float p[3], CindervaleAIState* state) {
    // Most enemies are unhurt: they are passed over before any setting is looked up.
    if (!(actor->hitPoints > 0.0f)) return;
    // An actor at full health gets a bar just while it regenerates. The state may be null: actors
    // without one come here through has_damage_indicator.
    if (!(actor->hitPoints < actor->parameters.hit_points) && !(state && state->regenerating)) return;
    if (!EngineSettings::GetBool("draw_game_ui_enemy_health_bars")) return;
    const float multiplier =
        g_cindervale_game ? g_cindervale_game->GetDifficultyValue("enemy_health_multiplier") : 1.0f;
    uint32_t argb = 0;
    // The helper both decides whether the bar is shown and fills in its colour; argb is used only
    // after it returns true.
    if (!HudValues::GetEnemyHealthBar(actor->hitPoints, actor->parameters.hit_points, 100.0f * multiplier,
                                      state && state->regenerating, &argb))
        return;
    vq_bitmap_t* empty = GameHud_Bitmap(kHudEnemyHealthEmpty);
    if (!empty) return;
    const float f = fminf(fmaxf(actor->hitPoints / actor->parameters.hit_points, 0.0f), 1.0f);
    const float depth = p[2] - 20.0f - 2.0f * actor->sphereRadius;
    VQ_Graphics_SetDepth(&depth);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    // Render state 2 is off just for the bar and is switched on again below, as for the eye in
    // DrawPlayerExtras.
    VQ_Graphics_SetRenderStateBool(2, 0);
    // The pulse swings between one third and full alpha, once in about 880 units of the UI clock
    // (2 pi times 140).
    const float alpha = 0.6666666f + 0.33333334f * sinf(-static_cast<float>(UIWidget_UIClock()) / 140.0f);
    // The bar is drawn at scale 0.66, so starting 0.33 of the width to the left centres it: a
    // bitmap 100 wide covers 33 either side of the actor.
    DrawHudBitmapBar(empty, GameHud_Bitmap(kHudEnemyHealthFull), argb, p[0] - 0.33f * empty->width, p[1] - 32.0f, f,
                     alpha, 0.66f);
    VQ_Graphics_SetRenderStateBool(2, 1);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    SetWhite();
}

void DrawShieldRing(Actor* actor, const float p[3], CindervaleAIState* state, CindervalePlayer* player,
                    ArcRenderer* arcs) {
    const float shield = state->enhancements.shield, maximum = state->enhancements.maxShield;
    if (!(shield > 0.0f) || !EngineSettings::GetBool("draw_game_ui_player_base_plate")) return;
    // Players use their own indicator object, in their packed colour in co-op and blue otherwise,
    // faded in with the level and out with their HUD. Other actors get the dashed arc further
    // down.
    if (player) {
        const HudPlayerIndicators* ind = GameHud_Indicators(player->index);
        if (!ind) return;
        const uint32_t colour = IsCoop() ? (player->GetPackedColor() | 0xff000000u) : kShieldBlue;
        ind->shield->Draw(&colour, p[0], p[1], player->GetScale(),
                          HudValues::LevelFadeIn(LevelMilliseconds()) * player->GetHudAlpha());
        return;
    }
    if (!(maximum > 0.0f) || !g_grey_bitmap) return;
    // The arc's length is the shield's share of its maximum, from the top: 30 of 60 is half a
    // turn. A shield above the maximum is held at one full turn.
    const float f = fminf(fmaxf(shield / maximum, 0.0f), 1.0f);
    const uint32_t colour = (static_cast<uint32_t>(HudValues::ShieldArcAlpha(shield, maximum)) << 24) | 0x00c6ffu;
    arcs->SetBitmap(g_grey_bitmap);
    arcs->DrawArcDashed(65, 15, colour, 2, nullptr, p[0], p[1], -10.0f, -kPi / 2.0f, f * kTwoPi, kPi / 64.0f);
}

void DrawNameTag(Actor* actor, const float p[3], CindervaleAIState* state) {
    vq_font_t* font = GameHud_SmallFont();
    const char* name = state->displayName.Get();
    // An empty string stands in for a missing name, so name[0] can be tested below without a null
    // check.
    if (!name) name = "";
    vq_bitmap_t* icon = state->nameTagBitmap;
    // A bitmap set on the state takes precedence; otherwise the actor's key values choose one, and
    // spawn_id wins over elimination_target if both are there.
    if (!icon && actor->key_values) {
        if (actor->key_values->Find("spawn_id"))
            icon = GameHud_OptionalBitmap("ui/gfx/hud-once-spawned.png");
        else if (actor->key_values->GetBoolean("elimination_target", false))
            icon = GameHud_OptionalBitmap("ui/gfx/hud-mission-target.png");
    }
    if (!name[0] && !icon) return;
    float x = p[0], y = p[1];
    // The text moves right by half the icon's width to make room for the icon on its left, which
    // keeps the pair roughly centred over the actor.
    if (icon) x += icon->width * 0.5f;
    const float one = 1.0f, zero = 0.0f;
    GameHud_BeginPlainText(-120.0f);
    float width = 0.0f;
    if (font && name[0]) {
        // Names come from data and scripts: drawn as text, never as a format.
        float sx = x + 2.0f, sy = y + 2.0f;
        VQ_Graphics_SetColor(&zero, &zero, &zero);
        VQ_Graphics_DrawText(font, &sx, &sy, "%s", name);
        VQ_Graphics_SetColor(&state->nameTagColor[0], &state->nameTagColor[1], &state->nameTagColor[2]);
        sx = x;
        sy = y;
        VQ_Graphics_DrawText(font, &sx, &sy, "%s", name);
        width = VQ_Graphics_GetTextWidth(font, "%s", name);
    }
    if (icon) {
        const float alpha = 0.6f + 0.2f * sinf(8.0f * actor->clock);
        VQ_Graphics_SetAlpha(&alpha);
        VQ_Graphics_SetColor(&one, &one, &one);
        // The icon's right edge ends up 4 units left of the text's. With an icon 20 wide and text
        // 60 wide, its centre is 44 left of x. With no name the width is 0, and the icon is placed
        // from x alone.
        DrawBitmapAt(icon, x - 4.0f - width * 0.5f - icon->width * 0.5f, y + 2.0f, 0.0f, 1.0f);
    }
    SetWhite();
}

// The interaction progress (hacking a terminal) of an actor some player uses.
void DrawActorTimerBar(const float p[3], float value) {
    const float alpha = 0.75f, depth = p[2] - 130.0f;
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    VQ_Graphics_SetDepth(&depth);
    const float zero = 0.0f, green = 0.8f;
    VQ_Graphics_SetColor(&zero, &zero, &zero);
    // A black backing of 84 by 12 goes down first; the green bar starts 2 units inside it and is 8
    // high, which leaves a border above, below and at the left.
    float x = p[0] - 42.0f, y = p[1] - 6.0f, w = 84.0f, h = 12.0f;
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    VQ_Graphics_SetColor(&zero, &green, &zero);
    x = p[0] - 40.0f;
    y = p[1] - 4.0f;
    w = HudValues::TimerBarWidth(value);
    h = 8.0f;
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    SetWhite();
}

void DrawUseProgress(Actor* actor, const float p[3]) {
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    if (!data || data->interaction_type != 5) return;  // terminals show their hacking progress
    CindervaleGame& game = GetCindervaleGame();
    // Several players can use the same terminal, so the search goes through all of them; a player
    // who is missing or uses something else is passed over.
    for (int i = 0; i < game.GetNumPlayers(); ++i) {
        CindervalePlayer* player = game.GetPlayer(i);
        PlayerState* ps = player ? ActorAIPlayerControlled::StateOf(player->GetActor()) : nullptr;
        if (!ps || ps->useTarget.Get() != actor) continue;
        if (actor->stateProgress > 0.0f) DrawActorTimerBar(p, actor->stateProgress);
    }
}

// Needs a weapon and a player: DrawPlayerAimOverlays calls it for a player whose weapon is
// reloading.
void DrawReloadPie(Actor* actor, const float p[3], CindervalePlayer* player, int device) {
    Weapon* weapon = actor->weapon;
    const uint32_t c = IsCoop() ? (player->GetPackedColor() | 0xff000000u) : kPlayerRed;
    float x = p[0], y = p[1] - 50.0f, depth = p[2] - 20.0f - 2.0f * actor->sphereRadius;
    // Device kind 0, keyboard and mouse, has the pie at the aim point, where the player is
    // looking; otherwise it stays 50 units above the actor.
    if (device == 0) {
        float aim[3];
        AimPoint(actor, aim);
        x = aim[0];
        y = aim[1];
        depth = aim[2];
    }
    if (!Finite3(x, y, depth)) return;
    VQ_Graphics_SetDepth(&depth);
    const float duration = weapon->parameters.reload_time;
    // A weapon without a reload time gets fraction 0 rather than a division by zero: just the
    // faint turn is drawn.
    const float fraction = duration > 0.0f ? weapon->reloadTimer / duration : 0.0f;
    DrawPiePair(GameHud_Bitmap(kHudReloadPie), c, x, y, -1.9707963f, fraction);
    // DrawPiePair resets the colour to white, so the icon's tint has to be set after it.
    SetRgb(c);
    DrawBitmapAt(GameHud_Bitmap(kHudReloadAmmoIcon), x, y, 0.0f, 1.0f);
    SetWhite();
}

void DrawPlayerAimOverlays(Actor* actor, const float p[3], CindervaleAIState* state, CindervalePlayer* player) {
    const int device = player->last_device_kind;
    // The reload pie replaces the cone, reticle, dot and spread ring until the weapon is ready
    // again.
    if (actor->weapon && actor->weapon->reloading) {
        DrawReloadPie(actor, p, player, device);
        return;
    }
    if (actor->weapon) {
        DrawAimCone(actor, state, player);
        PlayerState* ps = ActorAIPlayerControlled::StateOf(actor);
        DrawAbilityReticle(actor, player, ps && ps->aimIndicator);
    }
    // The developer aim display is the game's debug overlay.
    if (GetCindervaleGame().IsDebugOverlayOn()) {
        DrawAimDot(actor, player);
        DrawSpreadRing(actor, state, player, &g_overlay_arcs);
    } else if (device == 0) {
        // Outside the debug overlay the dot is for keyboard and mouse, and it is shown even
        // without a weapon.
        DrawAimDot(actor, player);
    }
}

// These overlays are drawn again and again; the two flags let each notice into the log once per
// run of the program.
bool g_auras_reported = false;
bool g_boosters_reported = false;

// A booster's colour and full duration belong to the enhancement catalogue, which keeps neither
// yet: its arc is drawn white and without the part left.
uint32_t BoosterColour(const Enhancement*) { return 0xffffffu; }
float BoosterDuration(const Enhancement*) {
    if (!g_boosters_reported) {
        g_boosters_reported = true;
        VQ_Log(1,
               "GameHUD: the enhancement catalogue keeps no booster colour or duration yet; booster timers show "
               "their faint arc only.");
    }
    // DrawPlayerExtras takes a duration of 0 as no known length: it skips the bright part and
    // never divides by it.
    return 0.0f;
}

// The auras draw themselves once the area-effect behaviours can.
void DrawAreaEffects(CindervaleAIState* state) {
    const EnhancementEffects& e = state->enhancements;
    // The flag is tested first, so once the notice is out the effects are not looked at again.
    if (g_auras_reported || !(e.vampiricRingPower > 0.0f || e.healingPower > 0.0f || e.healthDrainPower > 0.0f ||
                              e.slowdownFieldRange > 0.0f))
        return;
    g_auras_reported = true;
    VQ_Log(1, "GameHUD: the aura systems cannot draw themselves yet; area effects are not drawn.");
}

}  // namespace

void GameHud_AimPoint(Actor* actor, float out[3]) {
    // Zeroed first, so a null actor yields the origin rather than whatever the caller's array
    // held.
    out[0] = out[1] = out[2] = 0.0f;
    if (!actor) return;
    // A hero's aim point (CindervaleActorAI's) is his eye; his aim is the offset his controller
    // keeps from where the pointer's ray meets the aim height (the stick's aim the same way).
    if (const PlayerState* s = ActorAIPlayerControlled::StateOf(actor)) {
        // The position is written to out and the offset added in place: position (100, 50, 0),
        // offset (30, -20) and aim height -40 give (130, 30, -40). A height that is not finite
        // leaves the actor's own z.
        actor->GetWorldPosition(out);
        out[0] += s->aimOffset[0];
        out[1] += s->aimOffset[1];
        if (isfinite(s->aimHeight)) out[2] = s->aimHeight;
        return;
    }
    CindervaleActorAI::AimPointOf(actor, out);
}

// Draws in three tiers: tip and use progress for any living actor, aim aids for a player, and bar,
// shield, timers, name and cone for the others. The player branch returns early, so anything meant
// for players too must come before it.
void GameHUD::DrawActorOverlay(Actor* actor) {
    if (!actor || !(actor->hitPoints > 0.0f)) return;
    float p[3];
    actor->GetWorldPosition(p);
    // The helpers below use p without testing it again, so this check has to stay ahead of them.
    if (!Finite3(p[0], p[1], p[2])) return;
    GameHud_DrawActorTip(actor);
    DrawUseProgress(actor, p);
    CindervaleAIState* state = actor->GetCindervaleState();
    if (!state) {
        CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
        if (data && data->has_damage_indicator) DrawActorHealthBar(actor, p, nullptr);
        return;
    }
    DrawAreaEffects(state);
    CindervalePlayer* player = state->player;
    if (player) {
        if (GetCindervaleGame().IsAutoTestRun()) {
            // DrawPlayerExtras, which normally draws a player's shield, stops early in an
            // automatic test run, so the shield is drawn here instead.
            DrawShieldRing(actor, p, state, player, &g_overlay_arcs);
        } else if (player->GetHudAlpha() > 0.0f) {
            DrawPlayerAimOverlays(actor, p, state, player);
        } else if (player->last_device_kind == 0) {
            // With the HUD faded out, a keyboard and mouse player still keeps the dot that shows
            // where the pointer aims.
            DrawAimDot(actor, player);
        }
        return;
    }
    DrawActorHealthBar(actor, p, state);
    DrawShieldRing(actor, p, state, nullptr, &g_overlay_arcs);
    // The duration is tested first because it is divided by below. After 1 second of a 4 second
    // stun, 0.75 of the ring is left.
    if (state->stunned && state->stunDuration > 0.0f) {
        const float a = fmaxf(1.0f - state->stunElapsed / state->stunDuration, 0.0f);
        const uint32_t alpha =
            static_cast<uint32_t>(HudValues::PlateTimerAlpha(state->stunElapsed, state->stunDuration));
        DrawBasePlateTimer(p, (alpha << 24) | 0xffffffu, a);
    }
    if (state->converted && state->conversionLifetime > 0.0f) {
        const float a = fmaxf(1.0f - state->conversionElapsed / state->conversionLifetime, 0.0f);
        const uint32_t alpha =
            static_cast<uint32_t>(HudValues::PlateTimerAlpha(state->conversionElapsed, state->conversionLifetime));
        DrawBasePlateTimer(p, (alpha << 24) | 0x00ff00u, a);
        // The pulse takes the time left, not the time elapsed; a negative result means the actor
        // is not yet near its end, and neither skull nor ring is drawn.
        const float d = HudValues::ConversionPulse(state->conversionLifetime - state->conversionElapsed);
        if (d >= 0.0f) {
            DrawSkullPulse(p, actor->sphereRadius, d);
            CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
            // d also drives the ring, which thus fills towards the explosion range in step with
            // the skull.
            if (data) g_world_hud.DrawCountdownRing(kConversionRed, p[0], p[1], p[2], data->explosion_range, d);
        }
    }
    DrawNameTag(actor, p, state);
    if (GetCindervaleGame().IsDebugOverlayOn() && actor->weapon) {
        // The aim display of an enemy points 150 units ahead of it.
        DrawDeveloperAim(actor, state);
    }
    // A self-destruct countdown pulses the skull as it runs out.
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    // The skull fills as time runs out: 1 second left of 5 gives 0.8. Testing the total first
    // keeps the division valid.
    if (state->selfDestructPending && data && data->self_destruct_time_in_seconds > 0.0f &&
        state->selfDestructTimeLeft > 0.0f)
        DrawSkullPulse(p, actor->sphereRadius,
                       1.0f - state->selfDestructTimeLeft / data->self_destruct_time_in_seconds);
    DrawAimCone(actor, state, nullptr);
}

// Where the training step's action is done, when it names a place: the nearest container still
// closed for "use", the mission's exit for "exit". False for the other steps.
static bool TrainingStepTarget(Actor* hero, int action, float out[2]) {
    if (action == MissionTutorial::EXIT) {
        const nArray<StageObject*>& exits = KvornGame::Get().mission.run.mission_exits;
        // The first exit in the list is the one pointed at; with none there is no arrow.
        if (exits.Count() == 0 || !exits[0]) return false;
        float p[3];
        exits[0]->GetWorldPosition(p);
        out[0] = p[0];
        out[1] = p[1];
        return isfinite(out[0]) && isfinite(out[1]);
    }
    if (action != MissionTutorial::USE || !hero->stage) return false;
    float h[3];
    hero->GetWorldPosition(h);
    Actor* found[64];
    const int n = hero->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_LOOTABLE, h[0], h[1], 2000.0f);
    // Negative means nothing found yet. The distances stay squared, as they are just compared with
    // each other, and on a tie the first container found is kept.
    float best = -1.0f;
    // The count is held to the array's size as well, so a larger result from the query could not
    // read past found.
    for (int i = 0; i < n && i < 64; ++i) {
        LootableState* ls = ActorAIState::AsLootableState(found[i]->aiState);
        if (!ls || ls->looted) continue;
        float p[3];
        found[i]->GetWorldPosition(p);
        const float d = (p[0] - h[0]) * (p[0] - h[0]) + (p[1] - h[1]) * (p[1] - h[1]);
        if (best >= 0.0f && d >= best) continue;
        best = d;
        out[0] = p[0];
        out[1] = p[1];
    }
    return best >= 0.0f;
}

// The training step's bubble above the first hero: its text in the tutorial's nine-patch, bobbing
// gently; a step that names a place (the box to open, the exit) gets the target arrow bobbing over it. Each new step's first drawing is logged, so a run's log shows what the player was told.
static void DrawTrainingBubble(Actor* hero) {
    const MissionTutorial& tutorial = KvornGame::Get().mission.run.tutorial;
    const MissionTutorial::Step* step = tutorial.Current();
    vq_font_t* font = GameHud_SmallFont();
    if (!step || !font) return;
    float p[3];
    hero->GetWorldPosition(p);
    if (!Finite3(p[0], p[1], p[2])) return;
    const std::string text = MetaText::Translated(step->text.c_str());
    static uint32_t logged = 0;  // main thread
    // The same step is drawn over and over; comparing serials logs it when it first appears and
    // not on later drawings.
    if (logged != tutorial.CurrentSerial()) {
        logged = tutorial.CurrentSerial();
        // Texts come from data: logged as an argument, never as a format.
        VQ_Log(0, "Tutorial bubble: '%s'.", text.c_str());
    }
    static vq_bitmap_t* bubble = nullptr;
    static vq_bitmap_t* pointer = nullptr;
    // Loaded at the first drawing and kept for later ones; a bitmap that is still null is asked
    // for again next time.
    if (!bubble) bubble = VQ_Graphics_LoadBitmap("ui/gfx/ninepatch-tutorial.png", VQ_CACHE_FULL_DATA);
    if (!pointer) pointer = VQ_Graphics_LoadBitmap("ui/gfx/tutorial-pointer.png", VQ_CACHE_FULL_DATA);
    // The controls the step asks for, in a row of pictures above its text: the keys and mouse, or
    // the pad's controls once the player last used a pad (none for touch).
    const CindervaleAIState* state = hero->GetCindervaleState();
    const int device = state && state->player ? state->player->last_device_kind : 0;
    std::vector<vq_bitmap_t*> keys;
    float keysWidth = 0.0f, keysHeight = 0.0f;
    if (device == 0 || device == 1) {
        for (const std::string& name : HudValues::TrainingStepPictures(step->action, device == 1)) {
            vq_bitmap_t* picture = GameHud_OptionalBitmap(name.c_str());
            // A picture that cannot be found is left out of the row and takes up no width.
            if (!picture) continue;
            keys.push_back(picture);
            // The gap of 4 comes before each picture but the first, as the list already holds the
            // current one: widths 30, 30 and 40 make 108.
            keysWidth += (float)picture->width + (keys.size() > 1 ? 4.0f : 0.0f);
            keysHeight = fmaxf(keysHeight, (float)picture->height);
        }
    }
    const float keysRow = keys.empty() ? 0.0f : keysHeight + 8.0f;
    const float box = 260.0f, no_box = 0.0f;
    // The wrapping width must be set before the text is measured and stay until it is drawn, or
    // the box would not fit its lines. It is cleared afterwards for other text.
    VQ_Graphics_SetTextboxWidth(&box);
    float w = 0.0f, h = 0.0f;
    VQ_Graphics_GetTextSize(font, &w, &h, "%s", text.c_str());
    // Adds 20 units at either side and, with the next line, 15 above and below. Text of 200 by 40
    // with a key row 108 by 32 makes a box of 240 by 110.
    w = fmaxf(w, keysWidth) + 40.0f;
    h += 30.0f + keysRow;
    // Taking the time modulo 2 pi keeps the sine's argument small, so the motion stays smooth in a
    // long level. Four times that period is a whole number of turns, so the bob does not jump at
    // the wrap.
    const float bob = 5.0f * sinf(4.0f * (float)fmod(LevelMilliseconds() * 0.001, 6.283185307));
    // The bottom edge is fixed to the hero and the box grows upwards, so longer text does not come
    // down over him.
    const float x = p[0], bottom = p[1] - 110.0f + bob;
    GameHud_BeginPlainText(-130.0f);
    if (bubble) DrawNinePatchBitmap(bubble, x - w * 0.5f, bottom - h, w, h, 20.0f, 20.0f, 20.0f, 20.0f);
    // The pointer hangs below the bubble, towards the hero.
    if (pointer) DrawBitmapAt(pointer, x, bottom + 0.5f * (float)pointer->height, 0.0f, 1.0f);
    SetWhite();
    float kx = x - keysWidth * 0.5f;
    for (vq_bitmap_t* picture : keys) {
        // Bitmaps are placed by their centre, while kx tracks the left edge. Pictures of different
        // heights share one middle line.
        DrawBitmapAt(picture, kx + 0.5f * (float)picture->width, bottom - h + 15.0f + 0.5f * keysHeight, 0.0f, 1.0f);
        kx += (float)picture->width + 4.0f;
    }
    float tx = x, ty = bottom - h + 15.0f + keysRow;
    VQ_Graphics_DrawText(font, &tx, &ty, "%s", text.c_str());
    VQ_Graphics_SetTextboxWidth(&no_box);
    float target[2] = {0.0f, 0.0f};
    vq_bitmap_t* arrow = GameHud_Bitmap(kHudTargetArrow);
    if (arrow && TrainingStepTarget(hero, step->action, target)) {
        // Near, the arrow hangs over the place pointing down; far (perhaps off the screen), it
        // stands beside the hero pointing the way. The arrow bitmap points along +x.
        const float dx = target[0] - p[0], dy = target[1] - p[1], d = sqrtf(dx * dx + dy * dy);
        // An angle of pi/2 turns the arrow to +y, which is down. Doubling the bob lets it swing 10
        // units either way.
        float ax = target[0], ay = target[1] - 70.0f + 2.0f * bob, angle = 0.5f * kPi;
        if (d > 300.0f) {
            const float reach = 130.0f + 2.0f * bob;
            // The offset is scaled to unit length, then to the reach: a target at (300, 400) is
            // 500 away, and a reach of 130 puts the arrow at (78, 104) from the hero. d is above
            // 300 here, so the division is valid.
            ax = p[0] + dx / d * reach;
            ay = p[1] + dy / d * reach;
            angle = atan2f(dy, dx);
        }
        const float r = 1.0f, g = 0.5f, b = 0.1f;
        VQ_Graphics_SetColor(&r, &g, &b);
        DrawBitmapAt(arrow, ax, ay, angle, 1.5f);
    }
    SetWhite();
}

void GameHUD::DrawPlayerExtras(Actor* actor, int playerIndex) {
    if (!actor || !(actor->hitPoints > 0.0f)) return;
    // Comes before the HUD checks below, so the first player sees the training text even while the
    // HUD is faded out.
    if (playerIndex == 0) DrawTrainingBubble(actor);
    CindervaleAIState* state = actor->GetCindervaleState();
    CindervalePlayer* player = state ? state->player : nullptr;
    const HudPlayerIndicators* ind = GameHud_Indicators(playerIndex);
    // A player needs a state, indicators and a visible HUD for the rest; in an automatic test run
    // DrawActorOverlay draws the shield itself.
    if (!player || !ind || GetCindervaleGame().IsAutoTestRun() || !(player->GetHudAlpha() > 0.0f)) return;
    float p[3];
    actor->GetWorldPosition(p);
    if (!Finite3(p[0], p[1], p[2])) return;
    const float alpha = HudValues::LevelFadeIn(LevelMilliseconds()) * player->GetHudAlpha();
    // The player's ring: health, or a white dashed ring while protected.
    if (EngineSettings::GetBool("draw_game_ui_player_base_plate")) {
        if (state->invulnerableTime > 0.0f) {
            if (g_grey_bitmap) {
                g_overlay_arcs.SetBitmap(g_grey_bitmap);
                const uint32_t white = (static_cast<uint32_t>(alpha * 255.0f) << 24) | 0xffffffu;
                g_overlay_arcs.DrawArcDashed(65, 15, white, 2, nullptr, p[0], p[1], -10.0f, -kPi / 2.0f, kTwoPi,
                                             kPi / 64.0f);
            }
        } else {
            const uint32_t colour = player->GetPackedColor() | 0xff000000u;
            // The colour is passed in co-op alone, so players can be told apart; otherwise null
            // leaves the choice to the indicator.
            ind->health->Draw(IsCoop() ? &colour : nullptr, p[0], p[1], player->GetScale(), alpha);
        }
    }
    DrawShieldRing(actor, p, state, player, &g_overlay_arcs);
    // Timed boosters: a faint quarter arc each, filled as far as its time is left.
    const nArray<TimedBooster>& boosters = state->enhancements.boosters;
    for (int i = 0; i < boosters.Count() && g_grey_bitmap; ++i) {
        const float duration = BoosterDuration(boosters[i].enhancement);
        const uint32_t rgb = BoosterColour(boosters[i].enhancement) & 0x00ffffffu;
        // Each further booster moves its arc outwards: 80, 105, 130 and so on.
        const int32_t inner = 80 + 25 * i;
        g_overlay_arcs.SetBitmap(g_grey_bitmap);
        g_overlay_arcs.DrawArc(inner, 20, 1, -1, 0x50000000u | rgb, nullptr, p[0], p[1], -10.0f, kPi / 4.0f, kPi / 2.0f,
                               ArcRenderer::FineStep(inner));
        if (duration > 0.0f && boosters[i].remaining > 0.0f) {
            VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
            // The sweep is the quarter turn scaled by the time left: 5 of 20 seconds gives pi/8.
            // The clamp keeps it on top of the faint arc.
            g_overlay_arcs.DrawArc(inner, 20, 1, -1, 0xa0000000u | rgb, nullptr, p[0], p[1], -10.0f, kPi / 4.0f,
                                   fminf(boosters[i].remaining / duration, 1.0f) * kPi / 2.0f,
                                   ArcRenderer::FineStep(inner));
            VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
        }
    }
    // The eye: hidden from enemies while the player is concealed.
    const float scale = player->GetScale();
    // The player's scale departs from 1 while he fades from view, and the eye grows stronger as it
    // falls: scale 0.4 with a full HUD gives alpha 0.6.
    if (fabsf(scale - 1.0f) >= 1e-6f && player->IsHiddenOrBlinking()) {
        const float depth = -1.0f, grey = 0.9f, eyeAlpha = player->GetHudAlpha() * (1.0f - scale);
        VQ_Graphics_SetDepth(&depth);
        VQ_Graphics_SetAlpha(&eyeAlpha);
        VQ_Graphics_SetColor(&grey, &grey, &grey);
        VQ_Graphics_SetRenderStateBool(2, 0);
        // The closed eye means hidden; the open one remains for a player who is blinking.
        DrawBitmapAt(GameHud_Bitmap(player->IsHidden() ? kHudEyeClosed : kHudEyeOpen), p[0], p[1] - 50.0f, 0.0f, 1.0f);
        VQ_Graphics_SetRenderStateBool(2, 1);
        SetWhite();
    }
}

// A companion's health ring: the faint full turn and its health share, red to green as it heals.
void GameHUD::DrawIndicatorRing(Actor* actor) {
    if (!actor || !g_grey_bitmap || !EngineSettings::GetBool("draw_game_ui_player_base_plate")) return;
    const float maximum = actor->parameters.hit_points;
    // A maximum that is zero, negative or not finite would spoil the share computed below, so no
    // ring is drawn.
    if (!(maximum > 0.0f) || !isfinite(maximum) || !isfinite(actor->hitPoints)) return;
    float p[3];
    actor->GetWorldPosition(p);
    if (!Finite3(p[0], p[1], p[2])) return;
    // Above the maximum (a healing boost) the ring is simply full.
    const float f = fminf(fmaxf(actor->hitPoints / maximum, 0.0f), 1.0f);
    // Red falls as green rises: a quarter of the health gives red 191 and green 63.
    const uint32_t rgb = (static_cast<uint32_t>(255.0f - 255.0f * f) << 16) | (static_cast<uint32_t>(255.0f * f) << 8);
    g_health_arcs.SetBitmap(g_grey_bitmap);
    const uint32_t faint = 0x33000000u | rgb, strong = 0x99000000u | rgb;
    // Both arcs start at pi/4 with the same dash step, so the strong one lies on the faint one's
    // dashes.
    g_health_arcs.DrawArcDashed(45, 15, faint, 2, nullptr, p[0], p[1], -60.0f, kPi / 4.0f, kTwoPi, kPi / 32.0f);
    if (f > 0.0f)
        g_health_arcs.DrawArcDashed(45, 15, strong, 2, nullptr, p[0], p[1], -60.0f, kPi / 4.0f, f * kTwoPi,
                                    kPi / 32.0f);
}

// The object is a global of this program, so callers must not delete it.
GameHUD* GameHud_WorldHud() { return &g_world_hud; }

void GameHUD::DrawBitmapArc(vq_bitmap_t* bitmap, uint32_t colour, float cx, float cy, float scale, float from,
                            float to) {
    if (!bitmap || !isfinite(cx) || !isfinite(cy) || !isfinite(scale) || !isfinite(from) || !isfinite(to)) return;
    // Half the scaled width and height are the radii, so the wipe covers the ellipse that fits in
    // the bitmap; what lies in the corners is not drawn.
    const float rx = static_cast<float>(bitmap->width) * scale * 0.5f;
    const float ry = static_cast<float>(bitmap->height) * scale * 0.5f;
    // The slice count follows the outline's length, with 5 extra for short sweeps: a full turn of
    // a 64 by 64 bitmap at scale 1 takes 69.
    const float count = (to - from) / kTwoPi * (rx + ry) + 5.0f;
    if (!(count >= 1.0f)) return;
    // Compared as a float before the cast, so a huge count is capped instead of overflowing the
    // int.
    const int n = count > kMaxArcSlices ? kMaxArcSlices : static_cast<int>(count);
    // An odd size has no middle pixel edge: shift half a pixel so the wipe stays on the texels.
    if (bitmap->width & 1) cx -= 0.5f;
    if (bitmap->height & 1) cy -= 0.5f;
    const float z = VQ_Graphics_GetDepth();
    const float step = (to - from) / static_cast<float>(n);
    // Each slice starts where the last ended; the edge turns by one step (a rotation), so the
    // wipe costs one sine and cosine pair however many slices it has.
    const float cs = cosf(step), ss = sinf(step);
    float c0 = cosf(from), s0 = sinf(from);
    for (int i = 0; i < n; ++i) {
        // The angle sum formulas for sine and cosine: the edge (c0, s0) turned by one step gives
        // the next edge.
        const float c1 = c0 * cs - s0 * ss, s1 = s0 * cs + c0 * ss;
        // The centre is given twice, making each quad a triangle. The texture coordinates follow
        // the same circle around 0.5, so every point shows the part of the bitmap that belongs
        // there.
        vq_vertex_t quad[4] = {{cx, cy, z, colour, 0.5f, 0.5f},
                               {cx, cy, z, colour, 0.5f, 0.5f},
                               {cx + rx * c0, cy + ry * s0, z, colour, 0.5f + 0.5f * c0, 0.5f + 0.5f * s0},
                               {cx + rx * c1, cy + ry * s1, z, colour, 0.5f + 0.5f * c1, 0.5f + 0.5f * s1}};
        VQ_Graphics_DrawBitmapQuad(bitmap, quad);
        c0 = c1;
        s0 = s1;
    }
}

void GameHUD::DrawAmmoDigits(int ammunition, int clipSize, float x, float y) {
    vq_font_t* font = GameHud_AmmoFont();
    if (!font || !isfinite(x) || !isfinite(y)) return;
    // The helper lays out the digits around x; this loop draws them one by one, all at the same y.
    for (const HudValues::AmmoDigit& digit : HudValues::AmmoDigits(ammunition, clipSize, x)) {
        float dx = digit.x, dy = y;
        VQ_Graphics_DrawText(font, &dx, &dy, "%d", digit.digit);
    }
}
