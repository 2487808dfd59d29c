/*
 * Draws actors that are shown as flat images, along with a few special cases: collectibles, fire
 * effects, actors visible only in the editor, and weapon pickups. LoadActorTypeData stores the
 * type's images in its ActorRendererData, and the draw methods pick from them by life state and
 * place them with the actor's transform. Images are drawn in pass 1 and the pickup glow in pass 3;
 * other passes are ignored or handed to the model renderer. Draws that change the blend mode put
 * the normal one back, which the plain bitmap draw relies on. Collectible images come from a
 * lookup function installed at run time.
 */
#include "actors/ActorRendererBitmaps.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "actors/ActorRendererDraw.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatStates.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "data/DataManager.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

using namespace ActorRendererDraw;

namespace {

const double kHalfPi = 1.5707963267948966;

// May still be null when the actor has no stage and there is no current one, so callers check.
Stage* StageOf(const Actor* actor) { return actor->stage ? actor->stage : Stage::Get(); }

// The node has to be non-null. A missing key, an empty value or absent graphics all give null,
// which is what lets LoadBaseBitmap fill the gap afterwards.
vq_bitmap_t* LoadKeyBitmap(vq_graphics_api_t* g, const DMNode* node, const char* key) {
    const char* file = node->GetValue(key);
    return file && *file && g && g->LoadBitmap ? g->LoadBitmap(file, 4) : nullptr;
}

// "actors/<base>/<base>-<what>.bms" when the bitmap has no file of its own yet.
void LoadBaseBitmap(vq_graphics_api_t* g, const char* base, const char* what, vq_bitmap_t** bitmap) {
    // A file named by its own key wins over the one derived from "base".
    if (*bitmap || !g || !g->LoadBitmap) return;
    char file[1024];
    int n = snprintf(file, sizeof file, "actors/%s/%s-%s.bms", base, base, what);
    // snprintf returns the length the full text would need, so a result of 1024 or more means the
    // name was cut; it is reported rather than loading some other file.
    if (n <= 0 || (size_t)n >= sizeof file) {
        VQ_Log(1, "Actor renderer 'Bitmap': the \"base\" value is too long; its %s bitmap is not loaded.", what);
        return;
    }
    *bitmap = g->LoadBitmap(file, 4);
}

float LargerSide(const vq_bitmap_t* bitmap) {
    return (float)(bitmap->width > bitmap->height ? bitmap->width : bitmap->height);
}

// Atomic so that the lookup can be installed while another thread is drawing, without a lock.
std::atomic<CollectibleCatalog::Lookup> s_collectibleLookup{nullptr};
std::atomic<bool> s_collectibleReported{false};

}  // namespace

// ---- ActorRendererBitmap ----

void ActorRendererBitmap::LoadActorTypeData(ActorRendererData* data, DMDatabase* database) {
    // Has to come first, because the base method resets the block and would clear the bitmaps
    // stored below.
    ActorRenderer::LoadActorTypeData(data, database);
    DMNode* node = data && database ? database->GetNode("ACTOR", "PARAMETERS") : nullptr;
    if (!node) return;
    vq_graphics_api_t* g = Graphics();
    data->move_bitmap = LoadKeyBitmap(g, node, "bitmap_move");
    data->move_upper_bitmap = LoadKeyBitmap(g, node, "bitmap_move_upper");
    data->attack_bitmap = LoadKeyBitmap(g, node, "bitmap_attack");
    data->death_bitmap = LoadKeyBitmap(g, node, "bitmap_death");
    // With "base" set to "crab", a missing move bitmap is taken from "actors/crab/crab-move.bms".
    // The upper bitmap has no such default and needs its own key.
    const char* base = node->GetValue("base");
    if (!base) return;
    LoadBaseBitmap(g, base, "move", &data->move_bitmap);
    LoadBaseBitmap(g, base, "attack", &data->attack_bitmap);
    LoadBaseBitmap(g, base, "death", &data->death_bitmap);
}

// Answers the whole longer side, not half of it: a 64 by 48 image gives 64.
float ActorRendererBitmap::GetVisualRadius(Actor* actor) {
    const vq_bitmap_t* move = actor && actor->type ? actor->type->rendererData.move_bitmap : nullptr;
    return move ? LargerSide(move) : 16.0f;
}

void ActorRendererBitmap::GetVisualCenter(Actor* actor, float out[3]) {
    // Reads the node's own position, where the base renderer asks for the world position.
    for (int k = 0; k < 3; ++k) out[k] = actor ? actor->transform.node.position[k] : 0.0f;
}

void ActorRendererBitmap::GetVisualExtents(Actor* actor, float out[3]) {
    if (!actor) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float half = actor->cylinderRadius + 5.0f;
    // An actor whose parameters name a weapon is measured by that weapon's trail instead of its
    // cylinder. A cylinder radius of 10 gives 30 x 30 x 10; a trail length of 40 gives 80 x 80 x
    // 10.
    if (const WeaponType* weapon = actor->parameters.weapon) half = weapon->parameters.trail_length;
    out[0] = out[1] = 2.0f * half;
    out[2] = 10.0f;
}

bool ActorRendererBitmap::LifeStateFactors(int lifeState, float p, float* scale, float* upperAlpha, float* sink) {
    *scale = *upperAlpha = *sink = 1.0f;
    if (lifeState == 0) {
        float k = ClampUnit(2.0f * p);
        *scale = k;
        *upperAlpha = 1.0f - k;
    } else if (lifeState == 2) {
        *sink = 1.0f - ClampUnit(2.0f * p - 1.0f);
    } else if (lifeState != 1) {
        return false;
    }
    return true;
}

void ActorRendererBitmap::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = Graphics();
    if (pass != 1 || !actor || !actor->type || !g) return;
    const ActorRendererData& data = actor->type->rendererData;
    float p = actor->stateProgress, k, upperAlpha, sink;
    if (!LifeStateFactors(actor->lifeState, p, &k, &upperAlpha, &sink)) return;
    vq_bitmap_t* body = actor->lifeState == 2 ? data.death_bitmap : data.move_bitmap;
    if (!body) return;
    TransformNode& node = actor->transform.node;
    float scale = k * node.scale, world[3];
    actor->GetWorldPosition(world);
    // White is kept when there is no stage to ask for light.
    float light[4] = {1, 1, 1, 1};
    if (Stage* stage = StageOf(actor)) stage->GetLightColorAt(world, light);
    SelectFrame(g, body, p);
    // Smaller z is nearer the viewer, so a living body lies 20 above its node. While it dies sink
    // takes that lift away: 10 is left at p 0.75 and none at the end.
    SetDepth(g, node.position[2] - 20.0f * sink);
    SetAlpha(g, 1.0f);
    SetColour(g, light[0], light[1], light[2]);
    DrawRS(g, body, world[0], world[1], node.GetWorldAngle(), scale);
    // The upper part turns to targetAngle while the body follows the node, so the two can face
    // different ways. Its lift of 24 against the body's 20 keeps it on top, and in state 2 it is
    // left out because the death bitmap replaces both.
    if (data.move_upper_bitmap && actor->lifeState != 2) {
        SetDepth(g, world[2] - 24.0f * sink);
        SelectFrame(g, data.move_upper_bitmap, p);
        SetAlpha(g, upperAlpha);
        SetColour(g, light[0], light[1], light[2]);
        DrawRS(g, data.move_upper_bitmap, world[0], world[1], actor->targetAngle, scale);
    }
    // Held I in developer mode shows the clip of armed walkers.
    if (actor->weapon && VQ_IsDeveloperModeEnabled() && VQ_GetKeyState(73) != 0 && g->GetFont && g->DrawText) {
        int32_t align = 12;
        g->SetTextAlign(&align);
        float x = world[0], y = world[1] + 20.0f;
        const Weapon* w = actor->weapon;
        g->DrawText(g->GetFont("core/console.mft"), &x, &y, "ammo %.0f / %0.f reloading %.2f", (double)w->ammo,
                    (double)w->parameters.clip_size, (double)w->reloadTimer);
    }
    // Colour and alpha are shared state; without this the next draw could inherit this actor's
    // light.
    SetAlpha(g, 1.0f);
    SetColour(g, 1, 1, 1);
}

// One scale for both images, taken from the larger, so they keep their proportions to each other.
// A 128 pixel image in a place of 64 is drawn at 0.5, while a 32 pixel one stays at 1 because
// icons are not enlarged.
float ActorRendererBitmap::PaletteIconScale(const ActorRendererData& data, float size) {
    float m = data.move_bitmap ? LargerSide(data.move_bitmap) : 1.0f;
    if (data.move_upper_bitmap && LargerSide(data.move_upper_bitmap) > m) m = LargerSide(data.move_upper_bitmap);
    float s = m > 0.0f ? size / m : 1.0f;
    return s < 1.0f ? s : 1.0f;
}

void ActorRendererBitmap::DrawPaletteIcon(ActorType* type, float size) {
    vq_graphics_api_t* g = Graphics();
    if (!type || !g) return;
    const ActorRendererData& data = type->rendererData;
    SetColour(g, 1, 1, 1);
    if (data.shadow_bitmap) {
        SetDepth(g, 0.0f);
        // The same half strength DrawShadow gives an actor standing on the ground.
        SetAlpha(g, data.shadow_alpha * 0.5f);
        DrawRS(g, data.shadow_bitmap, 0.0f, 0.0f, data.shadow_angle, data.shadow_scale);
    }
    SetAlpha(g, 1.0f);
    float s = PaletteIconScale(data, size);
    if (data.move_bitmap) {
        SelectFrame(g, data.move_bitmap, 0.0f);
        SetDepth(g, 0.0f);
        DrawRS(g, data.move_bitmap, 0.0f, 0.0f, 0.0f, s);
    }
    if (data.move_upper_bitmap) {
        // Matches the upper part's full lift in Draw, so it covers the body here too.
        SetDepth(g, -24.0f);
        SelectFrame(g, data.move_upper_bitmap, 0.0f);
        DrawRS(g, data.move_upper_bitmap, 0.0f, 0.0f, 0.0f, s);
    }
}

// Opaque at z 0 and above the ground, fading with depth below it: 0.5 at z 5000, nothing left from
// 10000 on.
float ActorRendererBitmap::DepthFade(float z) { return 1.0f - ClampUnit(z * 0.0001f); }

// ---- single bitmaps ----

void ActorRendererSingleBitmap::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = Graphics();
    vq_bitmap_t* bitmap = actor && actor->type ? actor->type->rendererData.move_bitmap : nullptr;
    if (pass != 1 || !g || !bitmap) return;
    float p[3];
    actor->GetWorldPosition(p);
    SetAlpha(g, DepthFade(p[2]));
    g->SetBlend(VQ_BLEND_ADDITIVE);
    SetDepth(g, p[2]);
    const TransformNode& node = actor->transform.node;
    // The image is turned a quarter turn further than the node's angle.
    DrawRS(g, bitmap, p[0], p[1], (float)((double)node.GetAngle() + kHalfPi), node.scale);
    // ActorRendererBitmap::Draw sets no blend mode of its own, so leaving the additive one on
    // would change how it looks.
    g->SetBlend(VQ_BLEND_NORMAL);
}

// Passing null takes the catalogue away again, and FindCollectible then answers false.
void CollectibleCatalog::SetLookup(Lookup lookup) { s_collectibleLookup.store(lookup); }

bool CollectibleCatalog::FindCollectible(const char* id, nString* bitmapName, nString* displayName) {
    // Read once into a local, so the pointer tested is the one called even if SetLookup runs in
    // between.
    Lookup lookup = s_collectibleLookup.load();
    if (lookup) return id && lookup(id, bitmapName, displayName);
    // exchange lets exactly one caller see false, so the message appears once however many
    // collectibles are drawn.
    if (!s_collectibleReported.exchange(true))
        VQ_Log(0, "The collectible catalogue is not available yet; collectibles show their type's bitmap.");
    return false;
}

void ActorRendererSingleBitmapCollectible::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = Graphics();
    if (pass != 1 || !g || !actor || !actor->type) return;
    vq_bitmap_t* bitmap = actor->type->rendererData.move_bitmap;
    KeyValueString* id = actor->key_values ? actor->key_values->FindString("collectible_id") : nullptr;
    nString bitmapName;
    // The catalogue's image replaces the type's only when the actor has a collectible_id and the
    // lookup knows it. If the named bitmap then comes back null, nothing is drawn.
    if (id && CollectibleCatalog::FindCollectible(id->value.Get(), &bitmapName) && g->GetBitmap)
        bitmap = g->GetBitmap(bitmapName.Get());
    if (!bitmap) return;
    float p[3];
    actor->GetWorldPosition(p);
    SetAlpha(g, DepthFade(p[2]));
    SetDepth(g, p[2]);
    g->SetBlend(VQ_BLEND_NORMAL);
    // The icon rocks by 0.1 radians around 15 degrees once a second.
    double c = RenderSettings::GetUIPhase();
    // At phase 0 the angle is about 0.362 radians (20.7 degrees), at phase 0.5 about 0.162 (9.3
    // degrees). The phase is common to all icons, so they rock in step.
    float angle = (float)(0.2617993877991494 + 0.1 * cos(2.0 * 3.141592653589793 * c));
    DrawRS(g, bitmap, p[0], p[1], angle, 0.65f * actor->transform.node.scale);
    g->SetBlend(VQ_BLEND_NORMAL);
}

// ---- fire and gas ----

void ActorRendererFire::Update(Actor* actor, float dt) {
    FireState* fire = actor ? ActorAIState::AsFireState(actor->aiState) : nullptr;
    if (!fire) return;
    float age = actor->clock;
    // Effects start only after the delay and stop 0.2 before the end of the lifetime: with a delay
    // of 1 and a lifetime of 5, from just after 1 up to 4.8.
    if (age > fire->lifetime - 0.2f || age <= fire->delay) return;
    fire->spawnCountdown -= dt;
    if (fire->spawnCountdown >= 0.0f) return;
    // Set to a full interval instead of adding to the remainder, so one long frame yields a single
    // effect and not a burst. This happens before the stage check, so without a stage the turn is
    // used up.
    fire->spawnCountdown = 1.0f;
    Stage* stage = StageOf(actor);
    if (!stage) return;
    // Filled by position, so the values have to follow the field order of the struct. The zero
    // position is only a placeholder, overwritten on the next line.
    ParticleEffectSpawnParameters record = {&stage->particles, {0, 0, 0}, {1, 0, 0, 0}, 1.0f, 1.0f, actor, true, 0.0f};
    actor->GetWorldPosition(record.position);
    ParticleEffectLibrary::SpawnEffectWithParameters(fire->effect, record);
}

// ---- shown only in the editor ----

void ActorRendererInvisible::Draw(Actor* actor, int pass) {
    Stage* stage = actor ? StageOf(actor) : nullptr;
    if (stage && stage->editor_open) ActorRendererModel::Draw(actor, pass);
}

// Needs the same condition as Draw, or an actor hidden in play would still cast its shadow.
void ActorRendererInvisible::DrawShadow(Actor* actor) {
    Stage* stage = actor ? StageOf(actor) : nullptr;
    if (stage && stage->editor_open) ActorRenderer::DrawShadow(actor);
}

// ---- weapon pickups ----

void ActorRendererWeapon::InitActor(Actor* actor) {
    if (!actor) return;
    // The pickup shows its type's model; an instance still without one takes it here.
    if (!actor->modelInstance.model) ActorRendererModel::InitActor(actor);
    if (const CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor)) {
        // The model instance takes the same colour that tints the glow image in Draw, so the two
        // agree.
        for (int c = 0; c < 4; ++c) actor->modelInstance.glow_colour[c] = a->glow_color[c];
    }
    vq_graphics_api_t* g = Graphics();
    // Held by the renderer, not the actor, so all pickups drawn by it share the image. It can be
    // null, and Draw then leaves the glow out.
    glow_ = g && g->GetBitmap ? g->GetBitmap("fxs/gun_glow.png") : nullptr;
}

void ActorRendererWeapon::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = Graphics();
    const CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    // The glow needs attributes whose related_weapon names a known weapon type; other pickups show
    // only their model.
    if (pass == 3 && g && a && !a->related_weapon.IsEmpty() && WeaponType::Get(a->related_weapon.Get())) {
        SetColour(g, a->glow_color[0], a->glow_color[1], a->glow_color[2]);
        SetAlpha(g, 1.0f);
        g->SetBlend(VQ_BLEND_ADDITIVE);
        int32_t align = 12;
        g->SetTextAlign(&align);
        const TransformNode& node = actor->transform.node;
        // Half a unit above the node's own depth.
        SetDepth(g, node.position[2] - 0.5f);
        float textScale = 0.65f, zero = 0.0f;
        g->SetTextTransform(&textScale, &textScale, &zero);
        // The size pulses between 1.2 and 1.8, completing a cycle about every 0.9 units of the
        // actor's clock.
        float s = 1.5f + 0.3f * sinf(7.0f * actor->clock);
        const Model* model = actor->modelInstance.model;
        if (glow_ && model) {
            const float *lo = model->bbox_min, *hi = model->bbox_max;
            float cx = node.position[0] + (hi[0] - lo[0]) / 2.0f, cy = node.position[1] + (hi[1] - lo[1]) / 2.0f;
            g->SetBlend(VQ_BLEND_ADDITIVE);
            SetAlpha(g, 0.301f);
            DrawRS(g, glow_, cx, cy, node.GetAngle(), s);
            // A second layer of the same image at the same place and size, in another blend mode.
            g->SetBlend(VQ_BLEND_MULTIPLY_ADD);
            SetAlpha(g, 0.559f);
            DrawRS(g, glow_, cx, cy, node.GetAngle(), s);
        }
        // Restored before the model is drawn below, which would otherwise start in the glow's
        // blend mode.
        g->SetBlend(VQ_BLEND_NORMAL);
    }
    // Outside the condition on purpose of order: the model gets every pass, after the glow in pass
    // 3.
    ActorRendererModel::Draw(actor, pass);
}
