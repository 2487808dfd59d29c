/*
 * Renders a top-down plan of a stage into an off-screen image and lays objective icons over it on
 * screen. The plan comes from a stage database or from a live stage; both paths run
 * BeginGeneration, draw outlines with DrawWall while collecting markers, and finish with
 * EndGeneration. The world_to_image matrix set at the start serves the outlines drawn into the
 * image and, later, Draw, which uses it to place markers kept in world units. DrawReveal paints
 * the plan and Draw just the icons, so a complete map needs both.
 */
#include "stage/StageMinimap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "graphics/GraphicsTypes.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/Stage.h"

namespace {

const float kCellUnits = 60.0f;
const float kMargin = 240.0f;  // 4 cells of 60 units on each side

// Indexed by marker kind through IconName, so reordering gives kinds other icons; a longer table
// needs the 9 raised in both places.
const char* const kIcons[9] = {
    "kvorn/minimap-icons/icon-friend-or-foe.png", "kvorn/minimap-icons/icon-eliminate.png",
    "kvorn/minimap-icons/icon-defuse.png",        "kvorn/minimap-icons/icon-rescue.png",
    "kvorn/minimap-icons/icon-collect.png",       "kvorn/minimap-icons/icon-hack.png",
    "kvorn/minimap-icons/icon-player-start.png",  "kvorn/minimap-icons/icon-player-position.png",
    "kvorn/minimap-icons/icon-exit.png",
};

// Null while the engine interface is missing. DrawWall and EndGeneration use the result unchecked,
// which holds because they run after BeginGeneration has returned true.
vq_graphics_api_t* Gfx() { return vq ? vq->graphics : nullptr; }

// Accepts exactly these three spellings; null, "True" or "yes" count as false.
bool IsTrue(const char* value) {
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

// The fallback covers a missing key and text that parses to infinity or NaN. Text that is no
// number at all gives 0, not the fallback.
float NodeFloat(const DMNode* node, const char* key, float fallback) {
    const char* value = node->GetValue(key);
    if (!value) return fallback;
    float v = strtof(value, nullptr);
    return std::isfinite(v) ? v : fallback;
}

int NodeInt(const DMNode* node, const char* key, int fallback) {
    const char* value = node->GetValue(key);
    return value ? (int)strtol(value, nullptr, 10) : fallback;
}

bool KeyTrue(const StageObject* object, const char* name) {
    if (!object->key_values) return false;
    KeyValueBoolean* value = object->key_values->FindBoolean(name);
    return value && value->value;
}

// The quad carries its colour per vertex, so the current draw colour has to be packed as
// 0xAARRGGBB. The colour's own alpha is multiplied by the global alpha: opaque white at global
// alpha 0.5 gives 127.5, rounded to 128, so 0x80FFFFFF.
uint32_t PackCurrentColour(vq_graphics_api_t* g) {
    vq_color_t c = g->GetColor ? g->GetColor() : vq_color_t{1, 1, 1, 1};
    float alpha = g->GetAlpha ? g->GetAlpha() : 1.0f;
    auto byte = [](float v) -> uint32_t {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return (uint32_t)lrintf(v * 255.0f);
    };
    return byte(c.a * alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The plan as one quad centred at (x, y), scaled vertically.
void DrawPlan(vq_graphics_api_t* g, vq_bitmap_t* plan, float x, float y, float verticalScale) {
    // Only the half height is scaled, so the plan opens and closes around its horizontal centre
    // line; a scale of 0 collapses it to nothing.
    float hw = (float)plan->width * 0.5f, hh = (float)plan->height * 0.5f * verticalScale;
    float z = g->GetDepth ? g->GetDepth() : 0.0f;
    uint32_t colour = PackCurrentColour(g);
    vq_vertex_t v[4] = {{x - hw, y - hh, z, colour, 0, 0},
                        {x + hw, y - hh, z, colour, 1, 0},
                        {x - hw, y + hh, z, colour, 0, 1},
                        {x + hw, y + hh, z, colour, 1, 1}};
    g->DrawBitmapQuad(plan, v);
}

// The graphics calls take pointers, so these wrappers lend the addresses of their own by-value
// arguments.
void SetColour(vq_graphics_api_t* g, float r, float gr, float b) { g->SetColor(&r, &gr, &b); }
void SetAlpha(vq_graphics_api_t* g, float a) { g->SetAlpha(&a); }

}  // namespace

StageMinimap::StageMinimap()
    : bitmap(nullptr),
      scale(1.0f),
      requested_width(0),
      requested_height(0),
      cells_wide(0),
      cells_high(0),
      info_retry_ms(100),
      start_time_(0),
      line_bitmap_(nullptr) {
    memset(world_to_image, 0, sizeof world_to_image);
    // Identity until BeginGeneration stores the real mapping.
    world_to_image[0] = world_to_image[5] = world_to_image[10] = world_to_image[15] = 1.0f;
}

StageMinimap::~StageMinimap() { Release(); }

const char* StageMinimap::IconName(int kind) { return kind >= 0 && kind < 9 ? kIcons[kind] : nullptr; }

// Drops the markers together with the image they belong to. The Create functions return this same
// bitmap, so a caller's pointer must not be used after a release or another generation.
void StageMinimap::Release() {
    markers.clear();
    vq_graphics_api_t* g = Gfx();
    if (bitmap && g && g->ReleaseBitmap) g->ReleaseBitmap(bitmap);
    bitmap = nullptr;
}

// Position is in world units and the difficulty range is inclusive at both ends; Draw applies
// both, so a marker can be added before the image is finished.
void StageMinimap::AddMarker(int kind, float x, float y, int required, int highest) {
    if (markers.empty()) markers.reserve(32);
    markers.push_back(MinimapMarker{kind, required, highest, x, y, 0.0f});
}

// On success the image is the render target and the world transform is pushed, so EndGeneration
// must follow on every path. On failure nothing has been pushed, the old image is already gone and
// bitmap is null.
bool StageMinimap::BeginGeneration(const char* name, int cellsWidth, int cellsHeight) {
    vq_graphics_api_t* g = Gfx();
    if (bitmap && g) g->ReleaseBitmap(bitmap);
    bitmap = nullptr;
    start_time_ = VQ_GetTime();
    if (!g) return false;
    // Four extra cells on each side, matching kMargin.
    cells_wide = cellsWidth + 8;
    cells_high = cellsHeight + 8;
    // The smaller ratio keeps the proportions, so one side may come out shorter than requested. A
    // 16 x 8 stage becomes 24 x 16 cells, or 1440 x 960 units; for a 480 x 480 request the ratios
    // are 1/3 and 1/2, so the image is 480 x 320.
    scale = fminf((float)requested_width / ((float)cells_wide * kCellUnits),
                  (float)requested_height / ((float)cells_high * kCellUnits));
    int w = (int)((float)cells_wide * kCellUnits * scale), h = (int)((float)cells_high * kCellUnits * scale);
    int maximum = g->GetMaximumTextureSize ? (int)g->GetMaximumTextureSize() : 0;
    // Written as a negated comparison so that a NaN scale is refused too; a requested size of 0
    // ends here with scale 0.
    if (!(scale > 0.0f) || w < 1 || h < 1 || (maximum > 0 && (w > maximum || h > maximum))) {
        VQ_Log(1, "Minimap of %d x %d cells does not fit a %d x %d image.", cellsWidth, cellsHeight, requested_width,
               requested_height);
        return false;
    }
    char targetName[300];
    snprintf(targetName, sizeof targetName, "STAGE_MINIMAP_%s", name ? name : "");
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, w, h, 1, 1, 0, 0};
    bitmap = g->CreateBitmap(targetName, &desc);
    if (!bitmap) {
        VQ_Log(1, "Unable to create the minimap image '%s'.", targetName);
        return false;
    }
    // Row-major, with the translation in elements 3 and 7. At scale 1/3 the margin is 80 pixels,
    // so world (0, 0) lands on pixel (80, 80).
    memset(world_to_image, 0, sizeof world_to_image);
    world_to_image[0] = world_to_image[5] = scale;
    world_to_image[3] = world_to_image[7] = kMargin * scale;
    world_to_image[10] = world_to_image[15] = 1.0f;

    float one = 1.0f, zero = 0.0f;
    int32_t align = 0;
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&align);
    SetAlpha(g, 1.0f);
    SetColour(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    // The target must be pushed before the clear, or the clear would hit whatever was being drawn
    // to until now.
    g->PushRenderTarget(bitmap);
    g->ClearScreenRGBA(0, 0, 0, 1);
    g->PushWorldTransform(world_to_image);
    line_bitmap_ = g->GetBitmap ? g->GetBitmap("ui/gfx/tripatch-line.png") : nullptr;
    return true;
}

// Undoes the two pushes of BeginGeneration in reverse order; call it once for each successful
// start.
void StageMinimap::EndGeneration() {
    vq_graphics_api_t* g = Gfx();
    g->PopWorldTransform();
    g->PopRenderTargets();
    SetColour(g, 1, 1, 1);
    VQ_Print("Minimap generation took %d msecs.", (int)(VQ_GetTime() - start_time_));
}

// Draws the type's collider outline into the open image. The angle is in radians, and the
// placement is pushed on top of the world-to-image transform, so x and y stay in world units.
void StageMinimap::DrawWall(ActorType* type, float x, float y, float angle, float scaleValue, float grey) {
    // Returns before anything is pushed, so a type that is not loaded costs its outline but leaves
    // the transform stack balanced.
    if (!type->IsReady()) {
        VQ_Log(1, "Actor type '%s' not loaded, unable to generate preview.", type->name.Get());
        return;
    }
    vq_graphics_api_t* g = Gfx();
    float c = cosf(angle) * scaleValue, s = sinf(angle) * scaleValue;
    // Scaled in the plane only: the drawing depth stays as it is.
    float placement[16] = {c, -s, 0, x, s, c, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
    g->PushWorldTransform(placement);
    SetColour(g, grey, grey, grey);
    type->collider.DrawOutline(line_bitmap_, 1.0f);
    g->PopWorldTransform();
}

vq_bitmap_t* StageMinimap::CreateFromFile(const char* path, int width, int height) {
    // A null path leaves the present image, markers and requested size as they are.
    if (!path) return nullptr;
    SetRequestedSize(width, height);
    return CreateFromDatabase(DataManager::GetDatabase(path));
}

vq_bitmap_t* StageMinimap::CreateFromDatabase(DMDatabase* database) {
    markers.clear();
    if (!database) return nullptr;
    DMArray* info = database->GetArray("info");
    if (!info) {
        // Blocks the calling thread once, for info_retry_ms, before a second look at the array;
        // with 0 or less the second look follows at once.
        if (info_retry_ms > 0) VQ_Threading_Sleep(info_retry_ms);
        info = database->GetArray("info");
        if (!info) {
            Release();
            return nullptr;
        }
    }
    int cw = 16, ch = 16;
    if (const char* v = info->GetValue("cells_width", "value")) cw = (int)strtol(v, nullptr, 10);
    if (const char* v = info->GetValue("cells_height", "value")) ch = (int)strtol(v, nullptr, 10);
    // Checked before any image is created. Cell counts that are absent stay at 16, while text that
    // is no number parses as 0 and is held against the same limits.
    if (cw < Stage::kMinimumSide || cw > Stage::kMaximumSide || ch < Stage::kMinimumSide || ch > Stage::kMaximumSide) {
        VQ_Log(1, "Stage '%s' has %d x %d cells; no minimap is made.", database->GetPath(), cw, ch);
        Release();
        return nullptr;
    }
    if (!BeginGeneration(database->GetPath(), cw, ch)) return nullptr;

    ActorAI* wall = ActorAI::GetByName("Wall");
    ActorAI* door = ActorAI::GetByName("Door");
    if (DMArray* actors = database->GetArray("actors")) {
        // Order is priority: the first key that is true decides the kind and ends the search, so
        // an actor that is both rescue and elimination target gets one RESCUE marker.
        static const struct {
            const char* key;
            int kind;
        } kTargets[] = {
            {"key_BOOLEAN_can_be_rescued", RESCUE},           {"key_BOOLEAN_elimination_target", ELIMINATE},
            {"key_BOOLEAN_is_mission_defuse_target", DEFUSE}, {"key_BOOLEAN_is_mission_collect_target", COLLECT},
            {"key_BOOLEAN_is_mission_hack_target", HACK},
        };
        for (int i = 0; i < actors->GetNumberOfNodes(); ++i) {
            const DMNode* node = actors->GetNodeByIndex(i);
            const char* typeName = node ? node->GetValue("type") : nullptr;
            if (!typeName || !*typeName) continue;
            ActorType* type = ActorType::Get(typeName, strstr(typeName, "wall") != nullptr);
            float x = NodeFloat(node, "x", 0.0f), y = NodeFloat(node, "y", 0.0f);
            ActorAI* ai = type ? type->parameters.ai : nullptr;
            // The test for a null ai comes first because wall or door may be null as well, and two
            // nulls would compare equal.
            if (ai && (ai == wall || ai == door)) {
                float grey = (type->parameters.flags & ACTOR_FLAG_INDESTRUCTIBLE) ? 1.0f : 0.35f;
                // The database stores degrees and DrawWall wants radians: 90 becomes about 1.5708.
                DrawWall(type, x, y, NodeFloat(node, "angle_z", 0.0f) * 0.017453292f, NodeFloat(node, "scale", 1.0f),
                         grey);
                continue;
            }
            for (const auto& target : kTargets) {
                if (IsTrue(node->GetValue(target.key))) {
                    // Without difficulty keys the range is 0 to 999.
                    AddMarker(target.kind, x, y, NodeInt(node, "key_INTEGER_required_difficulty", 0),
                              NodeInt(node, "key_INTEGER_highest_allowed_difficulty", 999));
                    break;
                }
            }
        }
    }
    if (DMArray* list = database->GetArray("markers")) {
        for (int i = 0; i < list->GetNumberOfNodes(); ++i) {
            const DMNode* node = list->GetNodeByIndex(i);
            const char* id = node ? node->GetValue("id") : nullptr;
            if (!id) continue;
            int kind = -1;
            if (strcmp(id, "entry_point") == 0 || strcmp(id, "player_1") == 0) kind = PLAYER_START;
            if (strcmp(id, "civ_exit") == 0) kind = EXIT;
            if (kind < 0) continue;
            AddMarker(kind, NodeFloat(node, "x", 0.0f), NodeFloat(node, "y", 0.0f),
                      NodeInt(node, "key_INTEGER_required_difficulty", 0),
                      NodeInt(node, "key_INTEGER_highest_allowed_difficulty", 999));
        }
    }
    EndGeneration();
    return bitmap;
}

vq_bitmap_t* StageMinimap::CreateFromStage(Stage* stage, int width, int height) {
    markers.clear();
    // Runs before the stage is checked, so a null stage or one without cells also clears the
    // previous map.
    Release();
    SetRequestedSize(width, height);
    if (!stage || !stage->cells) return nullptr;
    if (!BeginGeneration(stage->file_name.Get(), stage->width, stage->height)) return nullptr;
    ActorAI* wall = ActorAI::GetByName("Wall");
    ActorAI* door = ActorAI::GetByName("Door");
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (!actor || actor->serial_number == 0 || !(actor->hitPoints > 0.0f) || !actor->type) continue;
        const float* p = actor->transform.node.world_position;
        // Keeps outlines of dying actors off the plan; it does not suppress markers.
        bool dying = actor->lifeState == 2;
        ActorAI* ai = actor->type->parameters.ai;
        bool indestructible = (actor->type->parameters.flags & ACTOR_FLAG_INDESTRUCTIBLE) != 0;
        int kind = -1;
        // Tested ahead of the wall and door branch, so a wall that is a defuse target gets a
        // marker instead of an outline. The other target keys come after that branch and have no
        // effect on walls and doors.
        if (KeyTrue(actor, "is_mission_defuse_target")) {
            kind = DEFUSE;
        } else if (ai && (ai == wall || ai == door)) {
            if (!dying)
                DrawWall(actor->type, p[0], p[1], actor->transform.node.GetWorldAngle(),
                         actor->transform.node.GetWorldScale(), indestructible ? 1.0f : 0.4f);
            continue;
        } else if (KeyTrue(actor, "can_be_rescued")) {
            kind = RESCUE;
        } else if (KeyTrue(actor, "elimination_target")) {
            kind = ELIMINATE;
        } else if (KeyTrue(actor, "is_mission_collect_target")) {
            kind = COLLECT;
        } else if (KeyTrue(actor, "is_mission_hack_target")) {
            kind = HACK;
        } else if ((actor->flags & ACTOR_FLAG_STATIC) && (actor->flags & ACTOR_FLAG_SOLID)) {
            if (!dying)
                DrawWall(actor->type, p[0], p[1], actor->transform.node.GetWorldAngle(),
                         actor->transform.node.GetWorldScale(), indestructible ? 1.0f : 0.15f);
            continue;
        } else if (actor->flags & ACTOR_FLAG_FRIEND_OR_FOE) {
            kind = FRIEND_OR_FOE;
        }
        if (kind >= 0) AddMarker(kind, p[0], p[1], 0, 999);
    }
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER); ++i) {
        StageObject* marker = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, i);
        int kind = -1;
        if (marker->id == "entry_point" || marker->id == "player_1") kind = PLAYER_START;
        if (marker->id == "civ_exit") kind = EXIT;
        if (kind < 0) continue;
        float p[3];
        marker->GetWorldPosition(p);
        AddMarker(kind, p[0], p[1], 0, 999);
    }
    EndGeneration();
    return bitmap;
}

// Paints the plan centred at (x, y) in up to three passes, with f as the reveal's progress from 0
// to 1. Blend mode and colour are put back at the end, but the alpha stays at colour[3].
void StageMinimap::DrawReveal(const float colour[4], float f, float x, float y) {
    vq_graphics_api_t* g = Gfx();
    if (!bitmap || !g) return;
    const float kTwoPi = 6.2831853f;
    // The UI image shader with its scrolling offsets comes with world rendering; the default
    // shader draws the plan meanwhile.
    g->SetBlend(VQ_BLEND_ADDITIVE);
    SetAlpha(g, colour[3] * 0.75f);
    SetColour(g, colour[0], colour[1], colour[2]);
    // Height of the plan: a ramp that is full at f = 0.5 plus a wobble that dies out towards f =
    // 1. At f = 0.25 the sine is 1, giving 0.75 + 0.5 = 1.25, clamped to 1; at f = 1 the wobble is
    // gone and the height is 1.
    float a1 = ClampUnit(sinf(9.0f * kTwoPi * f) * (1.0f - f) + ClampUnit(2.0f * f));
    DrawPlan(g, bitmap, x, y, a1);
    // Flickering ghost copy: visible during the positive half waves of five sine cycles, and
    // fading out as f nears 1.
    float a2 = ClampUnit((1.0f - f) * 10.0f * sinf(5.0f * kTwoPi * f));
    if (a2 > 0.0f) {
        SetAlpha(g, a2);
        g->SetBlend(VQ_BLEND_ADDITIVE);
        // With a RAND_MAX of 2^31 - 1 the factor maps rand() to 0..8, so the copy jumps up to 4
        // units either way on each call.
        float dx = (float)rand() * 3.7252903e-9f - 4.0f, dy = (float)rand() * 3.7252903e-9f - 4.0f;
        DrawPlan(g, bitmap, x + dx, y + dy, a1);
    }
    SetAlpha(g, colour[3]);
    g->SetBlend(VQ_BLEND_MULTIPLY_ADD);
    float t = (float)VQ_GetTime() * 0.001f;
    // The factor is 8 pi, so with t in seconds the glow pulses four times a second. It peaks at
    // 0.2 * 0.2 = 0.04 of colour[3] and is dark for the negative half of the cosine.
    float w = 0.2f * colour[3] * ClampUnit(0.2f * cosf(t * 25.132741228718345f));
    SetColour(g, w, w, w);
    DrawPlan(g, bitmap, x, y, a1);
    SetColour(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
}

void StageMinimap::Draw(float progress, float x, float y, float alpha) {
    vq_graphics_api_t* g = Gfx();
    if (!bitmap || !g) return;
    const float kTwoPi = 6.2831853f;
    int n = (int)markers.size();
    bool showFriends = LoadoutModifiers::IsOn("SHOW_NEAREST_FRIENDS_OR_FOES");
    int difficulty = GetCurrentDifficulty();
    uint32_t clock = VQ_GetTime();
    for (int i = 0; i < n; ++i) {
        const MinimapMarker& m = markers[i];
        if (m.kind == FRIEND_OR_FOE && !showFriends) continue;
        SetColour(g, 1, 1, 1);
        SetAlpha(g, alpha);
        vq_bitmap_t* icon = g->GetBitmap ? g->GetBitmap(IconName(m.kind)) : nullptr;
        if (!icon) continue;
        if (difficulty < m.required_difficulty || difficulty > m.highest_allowed_difficulty) continue;
        // Icons appear one after another in the second half of the progress: with four markers at
        // just over 0.5, 0.625, 0.75 and 0.875. The index counts hidden markers too, so they leave
        // a gap in the rhythm.
        if (progress <= 0.5f + 0.5f * (float)i / (float)n) continue;
        // From the image's top left corner, found from its centre (x, y), the marker goes through
        // the same scale and margin as the outlines, which keeps icons aligned with the plan.
        float px = x - (float)(bitmap->width / 2) + world_to_image[0] * m.x + world_to_image[3];
        float py = y - (float)(bitmap->height / 2) + world_to_image[5] * m.y + world_to_image[7];
        // Each icon pulses between 0.85 and 0.95 of its size over 2000 ms, shifted by one radian
        // per index so that neighbours do not move in step.
        float s = 0.9f + 0.05f * cosf((float)(clock % 2000) * 0.0005f * kTwoPi + (float)i);
        float angle = m.angle;
        g->DrawBitmapRS(icon, &px, &py, &angle, &s);
    }
    // Restores neutral text and colour state, since the loop leaves the caller's alpha set.
    float one = 1.0f, zero = 0.0f;
    int32_t align = 0;
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&align);
    SetAlpha(g, 1.0f);
    SetColour(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
}
