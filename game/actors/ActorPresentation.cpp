/*
 * Draws and spawns the visual feedback around actors and the HUD, going through the vq graphics
 * interface for drawing and an installed hook for floating texts. The text helpers obtain a record
 * from the hook and fill in its start, drift, life and colour. Beams are built in layers: a
 * segment splits into up to three quads whose vertex colours make the fading ends, and the public
 * beam functions choose the bitmap. The actor setters pass one value to an actor's own model and
 * to its props, and the activation fade drives them from the model's current add colour. The
 * spawner hook, the scattering angle and the cached beam bitmaps persist between calls, so the
 * hook has to be installed before texts can appear.
 */
#include "actors/ActorPresentation.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/CindervaleAIState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "graphics/GraphicsTypes.h"

namespace {

const float kTwoPi = 6.2831853f;

// Null until the particle library installs its hook; Spawn checks it on each call, so it may be
// installed late.
TextParticleSpawner s_spawner = nullptr;
// Set by the first text that finds no hook and not cleared again, so the log gets one line instead
// of one per text.
std::atomic<bool> s_particlesReported{false};
// In radians and shared by all actors, so texts shown one after another drift apart even when they
// start at the same actor.
float s_floatingAngle = 0.0f;

// Looked up anew at each use because the interface may not exist yet; callers must handle null.
vq_graphics_api_t* Gfx() { return vq ? vq->graphics : nullptr; }

FloatingText* Spawn(const char* text) {
    if (!s_spawner) {
        // exchange returns the old value, so just the first caller sees false and logs.
        if (!s_particlesReported.exchange(true))
            VQ_Log(1, "Text particles are not available yet; '%s' is not shown.", text);
        return nullptr;
    }
    // The record belongs to the hook's side; callers fill it in but do not free it. A null record
    // passes through to them as "no text".
    FloatingText* particle = s_spawner("fonts/medium.mft", text);
    if (particle) particle->text = text;
    return particle;
}

// The start point of a floating text: above the actor by twice its visual radius, at most 120.
void FloatingStart(Actor* actor, float out[3]) {
    // Up is negative z here, so the offset is subtracted. An actor without a renderer counts as
    // radius 16 and its text starts 32 above it; a radius of 80 would give 160 and is held to 120.
    actor->GetWorldPosition(out);
    float radius = 16.0f;
    if (actor->type && actor->type->renderer) radius = actor->type->renderer->GetVisualRadius(actor);
    out[2] -= fminf(2.0f * radius, 120.0f);
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Takes channels as 0..1 in the order r, g, b, a but packs alpha highest. Values outside the range
// are clamped first, since a larger one would spill into the neighbouring channel's bits. Rounding
// to nearest lets a byte divided by 255 come back unchanged.
uint32_t Pack(float r, float g, float b, float a) {
    auto byte = [](float v) -> uint32_t {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return (uint32_t)lrintf(v * 255.0f);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The alpha bits are ignored; callers set the alpha separately through SetAlpha.
void SetColourPacked(vq_graphics_api_t* g, uint32_t colour) {
    float r = (float)((colour >> 16) & 255) / 255.0f, gr = (float)((colour >> 8) & 255) / 255.0f,
          b = (float)(colour & 255) / 255.0f;
    g->SetColor(&r, &gr, &b);
}

void SetWhite(vq_graphics_api_t* g) {
    float one = 1.0f;
    g->SetColor(&one, &one, &one);
}

// Corners go in strip order, two along y0 and then two along y1, with u following x and v
// following y. The quad lies at the interface's current depth, or at 0 if that cannot be asked.
void Quad(vq_graphics_api_t* g, vq_bitmap_t* bitmap, float x0, float y0, float x1, float y1, float u0, float u1,
          float v0, float v1, uint32_t colour) {
    float z = g->GetDepth ? g->GetDepth() : 0.0f;
    vq_vertex_t v[4] = {{x0, y0, z, colour, u0, v0},
                        {x1, y0, z, colour, u1, v0},
                        {x0, y1, z, colour, u0, v1},
                        {x1, y1, z, colour, u1, v1}};
    g->DrawBitmapQuad(bitmap, v);
}

// Gives every prop and then the actor's own model the same value, so they change together. Empty
// prop slots are skipped; the actor itself must not be null, which the public setters check.
void ApplyToModels(Actor* actor, void (*apply)(ModelInstance* instance, float v), float v) {
    for (int i = 0; i < actor->props.Count(); ++i) {
        if (actor->props[i]) apply(&actor->props[i]->modelInstance, v);
    }
    apply(&actor->modelInstance, v);
}

void ApplyTint(ModelInstance* m, float v) { m->SetAddColor(v, v, v, 1.0f); }
void ApplyColour(ModelInstance* m, float v) { m->SetColor(v, v, v, 1.0f); }
void ApplyScale(ModelInstance* m, float v) {
    m->scale[0] = m->scale[1] = m->scale[2] = v;
    m->scale[3] = 1.0f;
}

}  // namespace

void ParticleSystem_SetTextParticleSpawner(TextParticleSpawner spawner) { s_spawner = spawner; }
void ResetFloatingTextAngle() { s_floatingAngle = 0.0f; }

// Throws the text upwards at 300 and sideways at 200 in a direction that turns by 0.5 radians per
// call. The first text uses angle 0 and the thirteenth 6.0; the next step reaches 6.5 and wraps to
// about 0.217. The angle advances even if no text can be spawned.
FloatingText* ShowFloatingText(Actor* actor, const char* text, float r, float g, float b, float a, float scale) {
    if (!actor || !text) return nullptr;
    float t = s_floatingAngle;
    s_floatingAngle += 0.5f;
    if (s_floatingAngle > kTwoPi) s_floatingAngle -= kTwoPi;
    FloatingText* particle = Spawn(text);
    if (!particle) return nullptr;
    FloatingStart(actor, particle->position);
    particle->velocity[0] = 200.0f * cosf(t);
    particle->velocity[1] = 200.0f * sinf(t);
    particle->velocity[2] = -300.0f;
    particle->life = 2.0f;
    particle->colour[0] = r;
    particle->colour[1] = g;
    particle->colour[2] = b;
    particle->colour[3] = a;
    particle->scale = scale;
    particle->motion_set = 2;
    return particle;
}

// Unlike ShowFloatingText, this drifts in one fixed direction and leaves the shared angle alone,
// so it does not disturb the scattering of other texts.
FloatingText* ShowFloatingTextLimited(Actor* actor, const char* text) {
    if (!actor || !text) return nullptr;
    FloatingText* particle = Spawn(text);
    if (!particle) return nullptr;
    FloatingStart(actor, particle->position);
    particle->velocity[0] = 0.0f;
    particle->velocity[1] = 200.0f;
    particle->velocity[2] = -300.0f;
    particle->life = 1.0f;
    for (float& c : particle->colour) c = 1.0f;
    particle->scale = 1.6f;
    particle->motion_set = 0;
    return particle;
}

// Reuses the scattering throw, including its angle step, then overrides the life of 2 seconds and
// the scale of 0.9 that it was given.
FloatingText* ShowConfusedText(Actor* actor) {
    FloatingText* particle = ShowFloatingText(actor, "?!?", 1.0f, 0.0f, 0.0f, 1.0f, 0.9f);
    if (particle) {
        particle->life = 0.6f;
        particle->scale = 1.0f;
    }
    return particle;
}

void DrawLaserQuad(const float from[3], const float to[3], vq_bitmap_t* bitmap, uint32_t colourTo, uint32_t colourFrom,
                   float widthScale) {
    vq_graphics_api_t* g = Gfx();
    if (!g || !bitmap) return;
    SetWhite(g);
    g->SetBlend(VQ_BLEND_ADDITIVE);
    // The direction is normalised in 3D, but the quad is widened in x and y only. For a beam from
    // (0, 0, 0) to (10, 0, 0) with a 32 wide bitmap and scale 1, h is 16 and o is (0, 16), so the
    // corners lie at y -16 and 16.
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // DrawLaserSegment can pass two equal points when its fades meet; d then stays zero and the
    // quad collapses instead of dividing by zero.
    if (length > 0.0f) {
        for (float& v : d) v /= length;
    }
    float h = widthScale * 0.5f * (float)bitmap->width;
    float o[2] = {-d[1] * h, d[0] * h};
    float z = g->GetDepth ? g->GetDepth() : 0.0f;
    // v runs from 0 at the far end to 1 at the start, and the two end colours are blended along
    // the beam, which is what makes a fade.
    vq_vertex_t v[4] = {{to[0] - o[0], to[1] - o[1], z, colourTo, 0.0f, 0.0f},
                        {to[0] + o[0], to[1] + o[1], z, colourTo, 1.0f, 0.0f},
                        {from[0] - o[0], from[1] - o[1], z, colourFrom, 0.0f, 1.0f},
                        {from[0] + o[0], from[1] + o[1], z, colourFrom, 1.0f, 1.0f}};
    g->DrawBitmapQuad(bitmap, v);
    g->SetBlend(VQ_BLEND_NORMAL);
}

// Splits the beam into a fade-in of length b, a lit middle and a fade-out of length c. The early
// returns leave out at (0, 0) even with a hit; past them, out receives the hit even if there is no
// bitmap or graphics to draw with.
void DrawLaserSegment(const float s[3], const float e[3], uint32_t colour, bool useHit, const float hit[3],
                      vq_bitmap_t* bitmap, float b, float c, float out[2]) {
    out[0] = out[1] = 0.0f;
    float span[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    float length = sqrtf(span[0] * span[0] + span[1] * span[1] + span[2] * span[2]);
    if (length < 1e-6f || fabsf(b + c) < 1e-6f) return;
    float d[3];
    // Dividing by the full length makes s + length * d land on the hit, or on the end without one.
    // So d is a unit vector only without a hit: with length 100 and a hit at 50 it has length 0.5,
    // and b = 20 puts p1 10 from the start.
    for (int k = 0; k < 3; ++k) d[k] = ((useHit && hit ? hit[k] : e[k]) - s[k]) / length;
    // Reached when the hit practically coincides with the start, which leaves no direction to draw
    // in.
    if (fabsf(d[0]) < 1e-6f && fabsf(d[1]) < 1e-6f && fabsf(d[2]) < 1e-6f) return;
    // Fades longer than the beam are shrunk in proportion so that they just meet: length 30 with b
    // 20 and c 40 gives 10 and 20, and the middle part becomes empty.
    if (length < b + c) {
        float total = b + c;
        b = length * b / total;
        c = length * c / total;
    }
    float p1[3], p2[3], p3[3];
    for (int k = 0; k < 3; ++k) {
        // Without a hit, a beam of length 100 with b 20 and c 30 has its joints at 20, 70 and 100.
        p1[k] = s[k] + b * d[k];
        p2[k] = s[k] + (length - c) * d[k];
        p3[k] = s[k] + length * d[k];
    }
    uint32_t clear = WithAlpha(colour, 0), lit = WithAlpha(colour, 155);
    if (!useHit || !hit) {
        DrawLaserQuad(s, p1, bitmap, lit, clear, 1.0f);
        DrawLaserQuad(p1, p2, bitmap, lit, lit, 1.0f);
        DrawLaserQuad(p2, p3, bitmap, clear, lit, 1.0f);
        return;
    }
    float he[3] = {s[0] - hit[0], s[1] - hit[1], s[2] - hit[2]};
    float toHit = sqrtf(he[0] * he[0] + he[1] * he[1] + he[2] * he[2]);
    // The distance to the hit decides which parts remain. With length 100, b 20 and c 30, a hit at
    // 10 leaves one quad that brightens up to the hit, a hit at 80 keeps all three parts, and a
    // hit at 50 drops the fade-out so that the beam ends fully lit.
    if (toHit < b) {
        DrawLaserQuad(s, hit, bitmap, lit, clear, 1.0f);
    } else if (toHit >= length - c) {
        DrawLaserQuad(s, p1, bitmap, lit, clear, 1.0f);
        DrawLaserQuad(p1, p2, bitmap, lit, lit, 1.0f);
        DrawLaserQuad(p2, hit, bitmap, clear, lit, 1.0f);
    } else {
        DrawLaserQuad(s, p1, bitmap, lit, clear, 1.0f);
        DrawLaserQuad(p1, hit, bitmap, lit, lit, 1.0f);
    }
    out[0] = hit[0];
    out[1] = hit[1];
}

namespace {
// The beam bitmaps are got once and kept.
vq_bitmap_t* LaserBitmap(bool burning) {
    static std::once_flag once;
    static vq_bitmap_t* plain = nullptr;
    static vq_bitmap_t* burn = nullptr;
    // The result of the first call is kept, null included, so graphics must be available before
    // the first beam is drawn.
    std::call_once(once, [] {
        vq_graphics_api_t* g = Gfx();
        if (!g || !g->GetBitmap) return;
        plain = g->GetBitmap("ui/gfx/laser.png");
        burn = g->GetBitmap("ui/gfx/laser-burn.png");
    });
    return burning ? burn : plain;
}
}  // namespace

void DrawLaserBeam(const float start[3], const float end[3], uint32_t colour, bool useHit, const float hit[3],
                   float fadeIn, float fadeOut, float out[2]) {
    DrawLaserSegment(start, end, colour, useHit, hit, LaserBitmap(false), fadeIn, fadeOut, out);
}

void DrawBurningLaser(const float start[3], const float end[3], uint32_t colour, bool useHit, const float hit[3],
                      float fadeIn, float fadeOut, float out[2]) {
    vq_graphics_api_t* g = Gfx();
    vq_bitmap_t* bitmap = LaserBitmap(true);
    // Drawn twice on purpose of brightness: the blend is additive, so the second pass adds its
    // light to the first. Both passes write the same hit point to out.
    DrawLaserSegment(start, end, colour, useHit, hit, bitmap, fadeIn, fadeOut, out);
    DrawLaserSegment(start, end, colour, useHit, hit, bitmap, fadeIn, fadeOut, out);
    if (!g) return;
    int32_t saved = g->GetBlend ? g->GetBlend() : VQ_BLEND_NORMAL;
    // The burn mark is meant for hits on the plane z = 0; a hit at another height gets the beam
    // alone.
    if (useHit && hit && fabsf(hit[2]) < 1e-6f) {
        float q = atan2f(start[1] - end[1], start[0] - end[0]);
        float depth = 2.0f, alpha = 0.5f, angle = -2.0f * q, scale = 0.6f;
        g->SetDepth(&depth);
        g->SetBlend(VQ_BLEND_ADDITIVE);
        g->SetAlpha(&alpha);
        vq_bitmap_t* mark = g->GetBitmap ? g->GetBitmap("ui/gfx/burning_laser.png") : nullptr;
        if (mark) g->DrawBitmapRS(mark, &hit[0], &hit[1], &angle, &scale);
    }
    g->SetBlend(saved);
}

void Actor::SetPropsTint(Actor* actor, float v) {
    if (actor) ApplyToModels(actor, ApplyTint, v);
}

void Actor::SetPropsColor(Actor* actor, float v) {
    if (actor) ApplyToModels(actor, ApplyColour, v);
}

void Actor::SetModelScale(Actor* actor, float s) {
    if (actor) ApplyToModels(actor, ApplyScale, s);
}

// Tests the other actor's position as a point, not its extents, and ignores z. With centre 100,
// half extent 20 and m 5, x must lie strictly between 75 and 125; points on the edge are outside.
bool Actor::ContainsActorInBox(const Actor* actor, const Actor* other, float m) {
    if (!actor || !other) return false;
    const float* p = other->transform.node.world_position;
    float cx = actor->boundsCenter[0], cy = actor->boundsCenter[1];
    float hx = actor->boundsHalfExtents[0], hy = actor->boundsHalfExtents[1];
    return cx - (hx + m) < p[0] && p[0] < cx + hx + m && cy - (hy + m) < p[1] && p[1] < cy + hy + m;
}

void UpdateActivationColorFade(Actor* actor, float dt) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    if (!state) return;
    // The fade keeps no timer: its progress is the model's current add colour, so changing that
    // colour elsewhere moves the fade.
    float a = actor->modelInstance.add_colour[0];
    float base = state->baseColorValue;
    float v;
    if (state->fadingOut) {
        // Once the target is reached nothing more is written, which leaves the tint and scale free
        // for other code.
        if (a <= 0.0f) return;
        v = fmaxf(a - 2.0f * dt, 0.0f);
    } else {
        if (a >= base) return;
        v = fminf(base, a + 2.0f * dt);
    }
    Actor::SetPropsTint(actor, v);
    // The scale follows the brightness as a share of base. With base 0.5, a 0.2 and dt 0.05, v
    // becomes 0.3 and the scale 0.6. A base of 0 has no such share, so the scale is left as it is.
    if (base > 0.0f) Actor::SetModelScale(actor, v / base);
}

void DrawHudBar(vq_bitmap_t* background, vq_bitmap_t* fill, uint32_t colour, float x, float y, float fraction,
                float alpha, float width, float height) {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    g->SetAlpha(&alpha);
    SetColourPacked(g, colour);
    // The colour's own alpha and the alpha argument multiply: 128 in the top byte with alpha 0.5
    // packs to 64.
    float a = (float)(colour >> 24) / 255.0f * alpha;
    uint32_t vertex = Pack((float)((colour >> 16) & 255) / 255.0f, (float)((colour >> 8) & 255) / 255.0f,
                           (float)(colour & 255) / 255.0f, a);
    if (background) Quad(g, background, x, y, x + width, y + height, 0.0f, 1.0f, 0.0f, 1.0f, vertex);
    // u is cut at the same fraction as the width, so the fill is uncovered rather than squeezed:
    // 0.25 of a 200 wide bar shows the bitmap's first quarter over 50 units. The fraction is not
    // clamped, so callers keep it within 0..1.
    if (fill) Quad(g, fill, x, y, x + fraction * width, y + height, 0.0f, fraction, 0.0f, 1.0f, vertex);
    SetWhite(g);
}

void DrawHudBitmapBar(vq_bitmap_t* rest, vq_bitmap_t* fill, uint32_t colour, float x, float y, float fraction,
                      float alpha, float s) {
    vq_graphics_api_t* g = Gfx();
    if (!g || !rest) return;
    g->SetAlpha(&alpha);
    g->SetBlend(VQ_BLEND_ADDITIVE);
    SetColourPacked(g, colour);
    vq_color_t current = g->GetColor
                             ? g->GetColor()
                             : vq_color_t{(float)((colour >> 16) & 255) / 255.0f, (float)((colour >> 8) & 255) / 255.0f,
                                          (float)(colour & 255) / 255.0f, 1.0f};
    // Uses the colour as the interface reports it after setting. The alpha bits of the packed
    // colour play no part; the alpha argument replaces them.
    uint32_t vertex = Pack(current.r, current.g, current.b, alpha);
    float w = (float)rest->width, h = (float)rest->height;
    float t = fraction * w;
    // The rest bitmap covers just the part the fill leaves free, because additive blending would
    // brighten any overlap. With width 200, s 0.5 and fraction 0.25, t is 50 and the rest runs
    // from x + 25 to x + 100 with u from 0.25 to 1.
    if (w > 0.0f) Quad(g, rest, x + t * s, y, x + w * s, y + h * s, t / w, 1.0f, 0.0f, 1.0f, vertex);
    if (fill && fill->width > 0) {
        float fh = fill->height > 0 ? h / (float)fill->height : 1.0f;
        // t and h are in the rest bitmap's pixels, so dividing by the fill's own size keeps its
        // pixels at the same scale even when the two bitmaps differ in size.
        Quad(g, fill, x, y, x + t * s, y + h * s, 0.0f, t / (float)fill->width, 0.0f, fh, vertex);
    }
    SetWhite(g);
}

vq_bitmap_t* GetAbilityIcon(const char* abilityId) {
    if (!abilityId) return nullptr;
    DMDatabase* database = DataManager::GetDatabase("abilities/abilities.xml");
    // A missing database or icon entry ends in null, so callers must be ready to draw no icon.
    const char* icon = database ? database->GetValue("ABILITIES", abilityId, "icon") : nullptr;
    vq_graphics_api_t* g = Gfx();
    if (!icon || !g || !g->GetBitmap) return nullptr;
    return g->GetBitmap(icon);
}

bool WriteIconImages(int width, int height, const char* text, const char* path) {
    vq_graphics_api_t* g = Gfx();
    if (!g || !text || !path) return false;
    // 0 means the limit is unknown, and then only the lower bound is checked.
    int maximum = g->GetMaximumTextureSize ? (int)g->GetMaximumTextureSize() : 0;
    if (width < 1 || height < 1 || (maximum > 0 && (width > maximum || height > maximum))) {
        VQ_Log(1, "Unable to write icon '%s': size %d x %d is not a valid texture size.", path, width, height);
        return false;
    }
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, width, height, 1, 1, 0, 0};
    vq_bitmap_t* target = g->CreateBitmap("ICONGEN", &desc);
    if (!target) {
        VQ_Log(1, "Unable to write icon '%s': the render target was not made.", path);
        return false;
    }
    g->PushRenderTarget(target);
    g->ClearScreen(1.0f, 0.0f, 0.0f);
    float one = 1.0f, zero = 0.0f, boxWidth = (float)width - 10.0f;
    int32_t align = 12;
    // The text is measured at scale 1, since the shrink factor below is derived from that size.
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&align);
    g->SetAlpha(&one);
    SetWhite(g);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->SetTextboxWidth(&boxWidth);
    float tw = 0.0f, th = 0.0f;
    g->GetTextSize(nullptr, &tw, &th, "%s", text);
    // Shrinks text that is too wide but does not enlarge short text. On a 200 wide label boxWidth
    // is 190, so text measuring 380 gets 0.5; below 0.1 it stops shrinking. Empty text has no
    // width to divide by and keeps 1.
    float k = tw > 0.0f ? boxWidth / tw : 1.0f;
    k = k < 0.1f ? 0.1f : (k > 1.0f ? 1.0f : k);
    g->SetTextTransform(&k, &k, &zero);
    float rw = k * tw + 4.0f, rh = k * th + 4.0f;
    float rx = (float)width * 0.5f - rw * 0.5f, ry = (float)height * 0.5f - rh * 0.5f;
    // The dark box reaches 2 units past the scaled text on each side, so the letters' edges blend
    // with grey rather than red. Its green and blue are not 0, which keeps it from being cleared
    // as background.
    float grey = 0.1f;
    g->SetColor(&grey, &grey, &grey);
    g->DrawRect(&rx, &ry, &rw, &rh);
    SetWhite(g);
    float cx = (float)width * 0.5f, cy = (float)height * 0.5f;
    g->DrawText(nullptr, &cx, &cy, "%s", text);
    // Drawing must be finished and the target popped before its pixels are read back.
    g->PopRenderTargets();

    bool written = false;
    if (!g->CopyBitmapRenderTargetDataToPixels || !g->CopyBitmapRenderTargetDataToPixels(target) || !target->pixels) {
        VQ_Log(1, "Unable to write icon '%s': the label's pixels could not be read back.", path);
    } else {
        // Pixels are R, G, B, A: the pure red background becomes transparent, and red takes the
        // green value so that red fringes of the antialiased text vanish.
        uint8_t* p = target->pixels;
        for (size_t i = 0; i < (size_t)target->pixel_width * (size_t)target->pixel_height; ++i, p += 4) {
            if (p[0] > 249 && p[1] == 0 && p[2] == 0) p[0] = p[1] = p[2] = p[3] = 0;
            p[0] = p[1];
        }
        target->flags |= VQ_BITMAP_FLAG_ALPHA;  // the writer keeps the alpha channel only when told
        VQ_Print("Saving to file '%s'...", path);
        written = g->SaveBitmap(target, path, 100) != 0;
    }
    // Reached after a failed read-back too, so the target is released on both paths.
    g->ReleaseBitmap(target);
    return written;
}
