/*
 * Keeps the named lists of actor and prop renderers, the per-type data block they read, and the
 * drawing an actor gets by default. Find gives a renderer by name, its LoadActorTypeData fills an
 * ActorRendererData from the type's database, and the draw methods later combine that block with
 * the actor's own transform and life state. Drawing goes through one shared graphics interface
 * whose colour, alpha, depth, blend and text settings carry over from call to call. One mutex
 * guards both lists. The core renderers have to be registered before the game's, or the positions
 * GetAt answers change.
 */
#include "actors/ActorRenderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorRendererBitmaps.h"
#include "actors/ActorRendererDevices.h"
#include "actors/ActorRendererExplosives.h"
#include "actors/ActorRendererModels.h"
#include "actors/ActorRendererProjectiles.h"
#include "actors/ActorRendererScenery.h"
#include "actors/ActorRendererSkinnedActors.h"
#include "actors/HumanoidRenderer.h"
#include "actors/ActorType.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "render/Skeleton.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GroundDecals.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// Recursive because Find holds it while calling RegisterBuiltIns, which locks it again; a plain
// mutex would deadlock there. It is declared before the lists, so at exit it is destroyed after
// them.
std::recursive_mutex s_mutex;
// The registries own their renderers until the end of the run.
template <class T>
struct Owned : std::vector<T*> {
    // Runs at static destruction. After DeleteAll the list is empty and nothing is deleted twice.
    ~Owned() {
        for (T* item : *this) delete item;
    }
};
Owned<ActorRenderer> s_renderers;
Owned<ActorPropRenderer> s_propRenderers;

// Null while the engine interface or its graphics part is not there, so callers test the result
// before drawing.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// The graphics interface takes its values by pointer; these wrappers let callers pass plain
// numbers and constants.
void SetColour(vq_graphics_api_t* g, float r, float gr, float b) { g->SetColor(&r, &gr, &b); }
void SetAlpha(vq_graphics_api_t* g, float a) { g->SetAlpha(&a); }
void SetDepth(vq_graphics_api_t* g, float d) { g->SetDepth(&d); }
void SetTextAlign(vq_graphics_api_t* g, int32_t a) { g->SetTextAlign(&a); }

}  // namespace

// ---- the per-type block ----

ActorRendererData::~ActorRendererData() { FreeAnimationsAndReset(); }

// Frees only the prop definitions; animations and custom_data are merely forgotten. On a block
// that owns any, FreeAnimationsAndReset has to be used instead, since after this call nothing
// points at them any more. The constructor also comes through here, so a new field needs its
// default in this method.
void ActorRendererData::Reset() {
    for (int i = 0; i < prop_definitions.Count(); ++i) delete prop_definitions[i];
    prop_definitions.Clear();
    has_reflection = 1;
    blocks_reflection = 0;
    shadow_bitmap = nullptr;
    shadow_angle = 0.0f;
    shadow_scale = 1.0f;
    shadow_alpha = 1.0f;
    move_bitmap = move_upper_bitmap = attack_bitmap = death_bitmap = nullptr;
    model = nullptr;
    death_animation = walk_forward_animation = walk_backward_animation = walk_left_animation = nullptr;
    walk_right_animation = rotate_animation = idle_animation = nullptr;
    hit_animation = recoil_animation = stunned_animation = melee_animation = hack_animation = nullptr;
    reload_animation = nullptr;
    death_animation_length = 0.0f;
    birth_animation_playback_speed = move_animation_playback_speed = idle_animation_playback_speed = 1.0f;
    death_animation_playback_speed = strafe_animation_playback_speed = 1.0f;
    trail_bitmap = nullptr;
    trail_length = 0.0f;
    trail_thickness = 0.0f;
    trail_alpha = 1.0f;
    allow_gpu_skinning = 1;
    image_offset[0] = image_offset[1] = image_offset[2] = 0.0f;
    image_scale = 1.0f;
    custom_data = nullptr;
}

// Destroys what the block owns while the pointers are still known, then lets Reset clear them. The
// destructor relies on this method alone, prop definitions included, because Reset deletes those.
void ActorRendererData::FreeAnimationsAndReset() {
    // A new single animation field has to be added here as well as in Reset, and the array size
    // raised, or it is dropped without being destroyed.
    SkeletonAnimation* singles[13] = {
        death_animation,  walk_forward_animation, walk_backward_animation, walk_left_animation, walk_right_animation,
        rotate_animation, idle_animation,         hit_animation,           recoil_animation,    stunned_animation,
        melee_animation,  hack_animation,         reload_animation};
    for (SkeletonAnimation* a : singles) SkeletonAnimation::Destroy(a);
    for (int i = 0; i < idle_animations.Count(); ++i) SkeletonAnimation::Destroy(idle_animations[i]);
    // Reset leaves this list alone, so it has to be emptied here or it would keep pointers to
    // destroyed animations.
    idle_animations.Clear();
    // The renderer's own per-type block (the humanoid's animations) goes with the type's.
    delete custom_data;
    Reset();
}

// ---- reading ----

bool ActorRenderer::ReadBool(const DMNode* node, const char* key, bool fallback) {
    // The fallback covers only a missing node or key. With a fallback of true, the texts "yes",
    // "True", "1.0" and an empty value still give false.
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return fallback;
    if (text[0] == '0' || text[0] == 'f') return false;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

float ActorRenderer::ReadFloat(const DMNode* node, const char* key, float fallback, const char* typeName) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return fallback;
    // strtof reads the number at the start of the text: "12px" gives 12, and text without a number
    // gives 0. The report below is reached by values such as "nan", "inf" or "1e99", which
    // overflows a float.
    float v = strtof(text, nullptr);
    if (std::isfinite(v)) return v;
    VQ_Log(1, "Actor type '%s': '%s' of '%s' is not a finite number; %g is used.", typeName ? typeName : "", text, key,
           fallback);
    return fallback;
}

// ---- the base renderer, "Default" ----

ActorRenderer::ActorRenderer(const char* n) : name(n) {}

// Derived loaders call this before reading their own keys, because the reset would wipe whatever
// they had stored. Without a database or an ACTOR / PARAMETERS node the block simply keeps its
// defaults.
void ActorRenderer::LoadActorTypeData(ActorRendererData* data, DMDatabase* database) {
    if (!data) return;
    data->Reset();
    DMNode* node = database ? database->GetNode("ACTOR", "PARAMETERS") : nullptr;
    if (!node) return;
    const char* path = database->GetPath();
    const char* shadow = node->GetValue("bitmap_shadow");
    vq_graphics_api_t* g = G();
    data->shadow_bitmap = shadow && *shadow && g && g->LoadBitmap ? g->LoadBitmap(shadow, 4) : nullptr;
    // Files give degrees and the block holds radians: 90 becomes about 1.5708.
    data->shadow_angle = ReadFloat(node, "shadow_angle", 0.0f, path) * 0.017453292519943295f;
    data->shadow_scale = ReadFloat(node, "shadow_scale", 1.0f, path);
    data->shadow_alpha = ReadFloat(node, "shadow_alpha", 1.0f, path);
    data->has_reflection = ReadBool(node, "has_reflection", true) ? 1 : 0;
    bool blocks = false;
    if (DMNode* extra = database->GetNode("ACTOR", "RENDERER_DATA")) {
        // RENDERER_DATA has the last word on reflection; the value just read from PARAMETERS
        // serves as its fallback, so a node without the key changes nothing.
        data->has_reflection = ReadBool(extra, "has_reflection", data->has_reflection != 0) ? 1 : 0;
        blocks = ReadBool(extra, "blocks_reflection", false);
    }
    // The path can only switch blocking on. "actors/wall-brick" blocks without any key,
    // "actors/wall-outside-brick" needs the key, and an explicit false does not stop the path rule
    // from applying.
    if (!blocks) blocks = path && strstr(path, "/wall-") && !strstr(path, "/wall-outside");
    data->blocks_reflection = blocks ? 1 : 0;
}

void ActorRenderer::GetVisualCenter(Actor* actor, float out[3]) {
    if (actor) {
        actor->GetWorldPosition(out);
    } else {
        out[0] = out[1] = out[2] = 0.0f;
    }
}

void ActorRenderer::GetVisualExtents(Actor* actor, float out[3]) {
    // Goes through the virtual call, so a renderer that overrides only the radius gets matching
    // extents.
    float r = GetVisualRadius(actor);
    out[0] = out[1] = out[2] = r;
}

void ActorRenderer::DrawShadow(Actor* actor) {
    if (!actor || !actor->type) return;
    float s = actor->transform.node.GetWorldScale();
    float p[3];
    // Written as a negated comparison so that a NaN height is rejected too.
    actor->GetWorldPosition(p);
    // z points into the ground: an actor more than 10 below the floor casts nothing.
    if (!(p[2] <= 10.0f)) return;
    // In life state 0 the shadow grows to full size over the first half of the state: progress
    // 0.25 gives half size, 0.5 and above the full size.
    if (actor->lifeState == 0) s *= ClampUnit(2.0f * actor->stateProgress);
    const ActorRendererData& data = actor->type->rendererData;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (!data.shadow_bitmap || !stage) return;
    // Negative z is above the ground, and h falls from 1 on the ground to 0 at 100 above it. The
    // shadow gets wider and fainter with height: at z -50 with s 1, h is 0.5, the size is 1.125
    // times shadow_scale and the alpha 0.25 times shadow_alpha. On the ground those factors are 1
    // and 0.5.
    float h = ClampUnit(1.0f + 0.01f * p[2]);
    float size = data.shadow_scale * (s + 0.25f - 0.25f * h);
    float alpha = h * 0.5f * data.shadow_alpha;
    float angle = actor->transform.node.GetWorldAngle() + data.shadow_angle;
    stage->shadow_queue.AddShadow(data.shadow_bitmap, p[0], p[1], angle, size, alpha);
}

void ActorRenderer::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = G();
    if (pass != 0 || !actor || !g) return;
    float p[3];
    actor->GetWorldPosition(p);
    SetAlpha(g, 1.0f);
    SetColour(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    SetDepth(g, p[2]);
    SetTextAlign(g, 12);  // centred both ways
    // The calls take pointers, so the position is copied into locals of its own.
    float x = p[0], y = p[1];
    g->DrawText(RenderSettings::GetDefaultFont(), &x, &y, "#%d", actor->serial_number);
    float rx = p[0] - 1.0f, ry = p[1] - 1.0f, side = 3.0f;
    g->DrawRect(&rx, &ry, &side, &side);
}

void ActorRenderer::DrawDebugText(Actor* actor) {
    vq_graphics_api_t* g = G();
    if (!actor || !g || actor->debugText.IsEmpty()) return;
    float one = 1.0f, zero = 0.0f;
    // The text scale is shared state and another draw may have left a smaller one, so full size is
    // set here first.
    g->SetTextTransform(&one, &one, &zero);
    SetTextAlign(g, 0);
    SetAlpha(g, 1.0f);
    SetColour(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    float p[3];
    actor->GetWorldPosition(p);
    const Model* model = actor->modelInstance.model;
    // Lifts the text by the diameter of the model's bounding sphere, towards negative z, so that
    // the model does not cover it. A radius of 20 at scale 1 gives 40; an actor without a model
    // gets no lift.
    float lift = model ? 2.0f * actor->transform.node.GetWorldScale() * model->sphere_radius : 0.0f;
    SetDepth(g, p[2] - lift);
    g->DrawText(RenderSettings::GetDefaultFont(), &p[0], &p[1], "%s", actor->debugText.Get());
}

// Draws centred on (0, 0) at depth 0 rather than at any actor's place, since a type has no
// position.
void ActorRenderer::DrawPaletteIcon(ActorType* type, float size) {
    vq_graphics_api_t* g = G();
    if (!type || !g) return;
    SetAlpha(g, 1.0f);
    SetColour(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    SetTextAlign(g, 12);
    SetDepth(g, 0.0f);
    // A type with no picture shows its name as a player reads it (no folder, no extension), as wide
    // as the icon's place at most: the file path in the big font ran over the next buttons.
    std::string label = type->name.Get() ? type->name.Get() : "";
    if (label.compare(0, 7, "actors/") == 0) label.erase(0, 7);
    // The last dot counts as an extension only when no slash follows it: "actors/guard.act"
    // becomes "guard", while the dot in "actors/v1.2/guard" belongs to a folder and stays.
    const size_t dot = label.rfind('.');
    if (dot != std::string::npos && label.find('/', dot) == std::string::npos) label.erase(dot);
    vq_font_t* font = RenderSettings::GetDefaultFont();
    const float width = g->GetTextWidth && font ? g->GetTextWidth(font, "%s", label.c_str()) : 0.0f;
    // Shrinks but never enlarges: a label 200 wide in a place of 50 is drawn at 0.25, one 30 wide
    // at 1. If the width cannot be measured it counts as 0 and the scale stays 1.
    float scale = width > size && size > 0.0f ? size / width : 1.0f;
    float zero = 0.0f, one = 1.0f;
    g->SetTextTransform(&scale, &scale, &zero);
    float x = 0.0f, y = 0.0f;
    g->DrawText(font, &x, &y, "%s", label.c_str());
    // Puts the text scale back, or text drawn later without its own transform would come out
    // shrunk.
    g->SetTextTransform(&one, &one, &zero);
}

void ActorRenderer::OnActorRemoved(Actor* actor) {
    if (!actor || !actor->type) return;
    vq_bitmap_t* bitmap = actor->type->rendererData.death_bitmap;
    if (!bitmap) return;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    // The pool is asked only once a stage is known, so no node is taken that could not be
    // attached. When it has none to give, the actor goes without leaving a mark.
    GroundDecalNode* node = stage ? GroundDecalNodePool::Allocate() : nullptr;
    if (!node) return;
    node->flags = 2;
    // An animated death bitmap stays on its last frame, with 8 frames that is frames[7]; a bitmap
    // without frames is used as it is.
    node->bitmap = bitmap->frames && bitmap->frame_count > 0 ? &bitmap->frames[bitmap->frame_count - 1] : bitmap;
    actor->GetWorldPosition(node->position);
    node->angle = actor->transform.node.GetWorldAngle();
    node->scale = actor->transform.node.GetWorldScale();
    for (int c = 0; c < 4; ++c) node->colour[c] = actor->type->parameters.color[c];
    node->blend_mode = VQ_BLEND_NORMAL;
    // Attached last, when all the fields above are filled in.
    stage->AttachGroundDecalNode(node);
}

// ---- the registry ----

ActorRenderer* ActorRenderer::Find(const char* n) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    // Fills the list on first use, but only when it is completely empty. If anything was
    // registered earlier, the core renderers are not added here and RegisterBuiltIns has to be
    // called explicitly.
    if (s_renderers.empty()) RegisterBuiltIns();
    for (ActorRenderer* renderer : s_renderers) {
        // A null name matches nothing and ends in the popup. The pointer returned stays owned by
        // the list and is valid until DeleteAll or the end of the run.
        if (n && !renderer->name.IsEmpty() && strcmp(renderer->name.Get(), n) == 0) return renderer;
    }
    VQ_Popup(1, "Unknown Actor Renderer '%s'.", n ? n : "");
    return nullptr;
}

// The list takes ownership and later deletes the object, so it has to come from new and be
// registered only once.
void ActorRenderer::Register(ActorRenderer* renderer) {
    if (!renderer) return;
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    s_renderers.push_back(renderer);
}

// Counts what is registered so far; unlike Find, it does not add the core renderers to an empty
// list.
int ActorRenderer::GetCount() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    return (int)s_renderers.size();
}

ActorRenderer* ActorRenderer::GetAt(int index) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    return index >= 0 && index < (int)s_renderers.size() ? s_renderers[(size_t)index] : nullptr;
}

namespace {
// Takes no lock itself; the callers already hold s_mutex.
bool IsRegistered(const char* n) {
    for (ActorRenderer* renderer : s_renderers) {
        if (renderer->name == n) return true;
    }
    return false;
}
}  // namespace

void ActorRenderer::RegisterBuiltIns() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    // "Default" stands for the whole group: if that name is present, none of the five is added.
    if (IsRegistered("Default")) return;
    s_renderers.push_back(new ActorRenderer("Default"));
    s_renderers.push_back(new ActorRendererBitmap("Bitmap"));
    s_renderers.push_back(new ActorRendererModel("Model"));
    s_renderers.push_back(new ActorRendererModelSkinned("SkinnedModel"));
    s_renderers.push_back(new ActorRendererModelWater("ModelWater"));
}

namespace {
// The address of a constructor cannot be taken, so this wraps each one in a plain function the
// table can point to.
template <class T>
ActorRenderer* Make(const char* n) {
    return new T(n);
}

// The game's renderers in the order of its table (numbers 6 to 41; the core's five come first).
const struct {
    // Used both as the name Find compares and as the argument of the constructor.
    const char* name;
    ActorRenderer* (*make)(const char* name);
} kGameRenderers[] = {
    {"Projectile", Make<ActorRendererProjectile>},
    {"ProjectilePlasmaBolt", Make<ActorRendererProjectilePlasmaBolt>},
    {"ProjectileIonBolt", Make<ActorRendererProjectileIonBolt>},
    {"Bolt", Make<ActorRendererBolt>},
    {"Grenade", Make<ActorRendererGrenade>},
    {"Humanoid", Make<ActorRendererModelSkinnedHumanoid>},
    {"LaserBarrier", Make<ActorRendererLaserBarrier>},
    {"AutoTurret", Make<ActorRendererModelSkinnedAutoTurret>},
    {"ShooterMine", Make<ActorRendererModelSkinnedShooterMine>},
    {"HackingDevice", Make<ActorRendererHackingDevice>},
    {"Drone", Make<ActorRendererModelSkinnedDrone>},
    {"WallTurret", Make<ActorRendererModelSkinnedWallTurret>},
    {"Kamikaze", Make<ActorRendererModelSkinnedKamikaze>},
    {"Mine", Make<ActorRendererModelMine>},
    {"Weapon", Make<ActorRendererWeapon>},
    {"Missile", Make<ActorRendererMissile>},
    {"Lootable", Make<ActorRendererModelSkinnedLootable>},
    {"FireAndGas", Make<ActorRendererFire>},
    {"DamageableObstacle", Make<ActorRendererDamageableObstacle>},
    {"Plasma", Make<ActorRendererPlasma>},
    {"Spider", Make<ActorRendererModelSkinnedSpider>},
    {"LightningBolt", Make<ActorRendererLightningBolt>},
    {"AnimatedObstacle", Make<ActorRendererAnimatedObstacle>},
    {"CindervaleModel", Make<ActorRendererCindervaleModel>},
    {"CindervaleModelAlphaDiscard", Make<ActorRendererCindervaleModelAlphaDiscard>},
    {"LogicDevice", Make<ActorRendererLogicDevice>},
    {"EnemyGenerator", Make<ActorRendererModelSkinnedEnemyGenerator>},
    {"Screen", Make<ActorRendererScreen>},
    {"ModelFog", Make<ActorRendererModelFog>},
    {"Invisible", Make<ActorRendererInvisible>},
    {"SingleBitmap", Make<ActorRendererSingleBitmap>},
    {"SingleBitmapCollectible", Make<ActorRendererSingleBitmapCollectible>},
    {"Cryocask", Make<ActorRendererModelSkinnedCryocask>},
    {"DoorFrame", Make<ActorRendererDoorFrame>},
    {"Bird", Make<ActorRendererModelSkinnedBird>},
    {"PoliceCar", Make<ActorRendererModelSkinnedPoliceCar>},
};
}  // namespace

void ActorRenderer::RegisterGameRenderers() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    // One entry of the table stands for all of it, so renaming that entry means changing this test
    // too, or a second call would add the table again.
    if (IsRegistered("CindervaleModel")) return;
    for (const auto& entry : kGameRenderers) s_renderers.push_back(entry.make(entry.name));
}

void ActorRenderer::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (ActorRenderer* renderer : s_renderers) delete renderer;
    // Emptying the list keeps Owned from deleting the objects again at exit and lets the
    // registration methods fill it anew. Pointers obtained earlier from Find or GetAt are dangling
    // from here on.
    s_renderers.clear();
}

ActorPropRenderer::ActorPropRenderer(const char* n) : name(n) {}

// Works like the actor lookup, but an unknown name is only logged, without a popup.
ActorPropRenderer* ActorPropRenderer::Find(const char* n) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    if (s_propRenderers.empty()) RegisterBuiltIns();
    for (ActorPropRenderer* renderer : s_propRenderers) {
        if (n && renderer->name == n) return renderer;
    }
    VQ_Log(1, "Unknown Actor Renderer '%s'.", n ? n : "");
    return nullptr;
}

void ActorPropRenderer::Register(ActorPropRenderer* renderer) {
    if (!renderer) return;
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    s_propRenderers.push_back(renderer);
}

void ActorPropRenderer::RegisterBuiltIns() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    // Finding "Model" counts as both entries being present, so a prop renderer registered earlier
    // under that name also keeps "PropWeapon" out.
    for (ActorPropRenderer* renderer : s_propRenderers) {
        if (renderer->name == "Model") return;
    }
    s_propRenderers.push_back(new ActorPropRendererModel("Model"));
    s_propRenderers.push_back(new ActorPropRendererWeapon("PropWeapon"));
}

void ActorPropRenderer::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (ActorPropRenderer* renderer : s_propRenderers) delete renderer;
    s_propRenderers.clear();
}
