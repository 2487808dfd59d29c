// The HUD's drawing in the stage's world space: rings and countdown rings for the actor renderers
// and the camera, bitmap wipes (pies) and the ammunition count. One instance is the game's HUD.
#include <math.h>

#include <vector>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "core/Log.h"
#include "framework/CindervaleMirefallowListener.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "screens/GameHUD.h"
#include "screens/HudValues.h"
#include "stage/WorldServices.h"
#include "ui/fx/ArcRenderer.h"

namespace {

const float kTwoPi = 6.28318530718f;
const float kPi = 3.14159265359f;
// A wipe of a huge bitmap or scale would otherwise ask for millions of slices.
const int kMaxArcSlices = 4096;
// Ring sizes beyond this are not drawn: a diameter must fit the ArcRenderer's integers.
const float kMaxRingSize = 100000.0f;

bool Finite3(float x, float y, float z) { return isfinite(x) && isfinite(y) && isfinite(z); }

uint32_t Pack(const float colour[4], float alphaFactor) {
    return VQG_PackColor(colour[0], colour[1], colour[2], colour[3] * alphaFactor, false);
}

class WorldHud : public GameHUD {
public:
    // `radius` is the ring's size: the disc's diameter, the ring's inner diameter.
    void DrawRing(const float colour[4], int kind, float x, float y, float z, float radius) override {
        if (!colour || !Finite3(x, y, z) || !(radius >= 0.0f) || radius > kMaxRingSize) return;
        if (!g_grey_bitmap) return;
        arcs_.SetBitmap(g_grey_bitmap);
        const float one = 1.0f;
        VQ_Graphics_SetColor(&colour[0], &colour[1], &colour[2]);
        VQ_Graphics_SetAlpha(&colour[3]);
        const uint32_t packed = Pack(colour, 1.0f);
        const int32_t size = static_cast<int32_t>(radius);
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
        VQ_Graphics_SetAlpha(&one);
        VQ_Graphics_SetColor(&one, &one, &one);
    }

    // `radius` is the countdown's range; the height above the ground (|z|, at least 1) comes off it.
    void DrawCountdownRing(const float colour[4], float x, float y, float z, float radius, float fraction) override {
        if (!colour || !(radius > 0.0f) || !Finite3(x, y, z) || radius > kMaxRingSize) return;
        const float r = radius - fmaxf(fabsf(z), 1.0f);
        if (!(r > 0.0f)) return;  // a range at or below the height leaves no ring
        const float depth = -1.0f, ringDepth = -5.0f;
        VQ_Graphics_SetDepth(&depth);
        VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
        const float R = 2.0f * r;
        vq_bitmap_t* filled = GameHud_Bitmap(kHudGreyFilled);
        if (filled && g_grey_bitmap) {
            arcs_.SetBitmap(g_grey_bitmap);
            arcs_.DrawCircle(static_cast<int32_t>(R + 4.0f), Pack(colour, 0.12f), filled, x, y, ringDepth, 2.8f);
        }
        DrawRing(colour, 1, x, y, ringDepth, R);
        if (fraction > 0.02f) {
            const float f = fminf(fraction, 1.0f);
            if (filled && g_grey_bitmap)
                arcs_.DrawCircle(static_cast<int32_t>(ceilf((R + 4.0f) * f)), Pack(colour, 0.12f), filled, x, y,
                                 ringDepth, 2.8f);
            const float faded[4] = {colour[0], colour[1], colour[2], colour[3] * 0.77f};
            DrawRing(faded, 1, x, y, ringDepth, ceilf(R * f));
        }
        VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    }

private:
    ArcRenderer arcs_;
};

WorldHud g_world_hud;
ArcRenderer g_health_arcs;
bool g_overlay_rest_reported = false;

// A bitmap arc over the full turn faintly, then the part up to `fraction` brighter.
void DrawPiePair(vq_bitmap_t* bitmap, uint32_t colour, float x, float y, float from, float fraction) {
    const uint32_t alpha = colour >> 24, rgb = colour & 0x00ffffffu;
    GameHUD::DrawBitmapArc(bitmap, (static_cast<uint32_t>(alpha * 0.11f) << 24) | rgb, x, y, 1.0f, from, from + kTwoPi);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    if (fraction > 0.0f)
        GameHUD::DrawBitmapArc(bitmap, (static_cast<uint32_t>(alpha * 0.5f) << 24) | rgb, x, y, 1.0f, from,
                               from + fminf(fraction, 1.0f) * kTwoPi);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    const float one = 1.0f;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
}

// A timer on the actor's base plate, emptying as `fraction` falls.
void DrawBasePlateTimer(const float p[3], uint32_t colour, float fraction) {
    const float alpha = 0.75f, depth = p[2] - 14.0f;
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    VQ_Graphics_SetDepth(&depth);
    if (EngineSettings::GetBool("draw_game_ui_player_base_plate"))
        DrawPiePair(GameHud_Bitmap(kHudStunRing), colour, p[0], p[1], -kPi / 2.0f, fraction);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// The skull over a converted actor about to expire: pulsing faster, solid at the end.
void DrawSkullPulse(const float p[3], float radius, float r) {
    const float depth = p[2] - 20.0f - 2.0f * radius;
    VQ_Graphics_SetDepth(&depth);
    const uint32_t colour = (static_cast<uint32_t>(HudValues::SkullPulseAlpha(r)) << 24) | 0xff0000u;
    DrawPiePair(GameHud_Bitmap(kHudSkull), colour, p[0], p[1] - 30.0f, -1.7647964f, r);
}

}  // namespace

// Of the overlays over an actor, the stun and conversion timers are drawn here; the rest (tips,
// progress and health bars, name tags, aim aids) report once until they are built.
void GameHUD::DrawActorOverlay(Actor* actor) {
    if (!actor || !(actor->hitPoints > 0.0f)) return;
    if (!g_overlay_rest_reported) {
        g_overlay_rest_reported = true;
        VQ_Log(1, "GameHUD: interaction tips, health bars, name tags and aim aids over actors are not drawn yet.");
    }
    CindervaleAIState* state = actor->GetCindervaleState();
    if (!state || state->player) return;
    float p[3];
    actor->GetWorldPosition(p);
    if (!Finite3(p[0], p[1], p[2])) return;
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
        const float d = HudValues::ConversionPulse(state->conversionLifetime - state->conversionElapsed);
        if (d >= 0.0f) DrawSkullPulse(p, actor->sphereRadius, d);
    }
}

// A companion's health ring: the faint full turn and its health share, red to green as it heals.
void GameHUD::DrawIndicatorRing(Actor* actor) {
    if (!actor || !g_grey_bitmap || !EngineSettings::GetBool("draw_game_ui_player_base_plate")) return;
    const float maximum = actor->parameters.hit_points;
    if (!(maximum > 0.0f) || !isfinite(maximum) || !isfinite(actor->hitPoints)) return;
    float p[3];
    actor->GetWorldPosition(p);
    if (!Finite3(p[0], p[1], p[2])) return;
    // Above the maximum (a healing boost) the ring is simply full.
    const float f = fminf(fmaxf(actor->hitPoints / maximum, 0.0f), 1.0f);
    const uint32_t rgb = (static_cast<uint32_t>(255.0f - 255.0f * f) << 16) | (static_cast<uint32_t>(255.0f * f) << 8);
    g_health_arcs.SetBitmap(g_grey_bitmap);
    const uint32_t faint = 0x33000000u | rgb, strong = 0x99000000u | rgb;
    g_health_arcs.DrawArcDashed(45, 15, faint, 2, nullptr, p[0], p[1], -60.0f, kPi / 4.0f, kTwoPi, kPi / 32.0f);
    if (f > 0.0f)
        g_health_arcs.DrawArcDashed(45, 15, strong, 2, nullptr, p[0], p[1], -60.0f, kPi / 4.0f, f * kTwoPi,
                                    kPi / 32.0f);
}

GameHUD* GameHud_WorldHud() { return &g_world_hud; }

void GameHUD::DrawBitmapArc(vq_bitmap_t* bitmap, uint32_t colour, float cx, float cy, float scale, float from,
                            float to) {
    if (!bitmap || !isfinite(cx) || !isfinite(cy) || !isfinite(scale) || !isfinite(from) || !isfinite(to)) return;
    const float rx = static_cast<float>(bitmap->width) * scale * 0.5f;
    const float ry = static_cast<float>(bitmap->height) * scale * 0.5f;
    const float count = (to - from) / kTwoPi * (rx + ry) + 5.0f;
    if (!(count >= 1.0f)) return;
    const int n = count > kMaxArcSlices ? kMaxArcSlices : static_cast<int>(count);
    // An odd size has no middle pixel edge: shift half a pixel so the wipe stays on the texels.
    if (bitmap->width & 1) cx -= 0.5f;
    if (bitmap->height & 1) cy -= 0.5f;
    const float z = VQ_Graphics_GetDepth();
    const float step = (to - from) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const float a0 = from + step * static_cast<float>(i), a1 = a0 + step;
        const float c0 = cosf(a0), s0 = sinf(a0), c1 = cosf(a1), s1 = sinf(a1);
        vq_vertex_t quad[4] = {{cx, cy, z, colour, 0.5f, 0.5f},
                               {cx, cy, z, colour, 0.5f, 0.5f},
                               {cx + rx * c0, cy + ry * s0, z, colour, 0.5f + 0.5f * c0, 0.5f + 0.5f * s0},
                               {cx + rx * c1, cy + ry * s1, z, colour, 0.5f + 0.5f * c1, 0.5f + 0.5f * s1}};
        VQ_Graphics_DrawBitmapQuad(bitmap, quad);
    }
}

void GameHUD::DrawAmmoDigits(int ammunition, int clipSize, float x, float y) {
    vq_font_t* font = GameHud_AmmoFont();
    if (!font || !isfinite(x) || !isfinite(y)) return;
    for (const HudValues::AmmoDigit& digit : HudValues::AmmoDigits(ammunition, clipSize, x)) {
        float dx = digit.x, dy = y;
        VQ_Graphics_DrawText(font, &dx, &dy, "%d", digit.digit);
    }
}
