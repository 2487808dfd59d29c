/*
 * Merges static actors' models into shared combined models and draws those in place of single
 * ones. AddActor filters an actor through CanCombineActor, then FindOrCreate picks a combined
 * model with the same renderer, matching materials and room left, or opens a new one. The
 * instance's combined_model pointer records the membership: AddActor uses it to avoid listing an
 * actor twice, RemoveActor to find where to take it out. The manager owns the combined models
 * until Clear, and Init must run before actors are added so that the tag for exploding actors is
 * known.
 */
#include "render/stage/CombinedModelManager.h"

#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/Log.h"
#include "core/TagSet.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/ModelInstance.h"
#include "render/RenderSettings.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"

namespace {

// Side of the cube that a new combined model starts with, centred on a multiple of this value.
const float kCellSize = 1536.0f;

vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// LOOTABLE, DOOR, SEETHROUGH and FRIEND_OR_FOE actors change or are seen through: never merged.
const uint32_t kRefusedFlags = ACTOR_FLAG_LOOTABLE | ACTOR_FLAG_DOOR | ACTOR_FLAG_SEETHROUGH | ACTOR_FLAG_FRIEND_OR_FOE;

// The centre of the 1536-unit cell holding p, rounding half away from zero.
float CellCentre(float p) { return roundf(p / kCellSize) * kCellSize; }

}  // namespace

// Returns a pointer into the given name, not a copy, so it lasts only as long as that name.
// "models/textures/crate" gives "crate"; other names come back whole, and null gives an empty
// string. The prefix length leaves out the array's terminating zero.
const char* CombinedModel_StatisticsName(const char* textureName) {
    if (!textureName) return "";
    static const char kPrefix[] = "models/textures/";
    return strncmp(textureName, kPrefix, sizeof kPrefix - 1) == 0 ? textureName + sizeof kPrefix - 1 : textureName;
}

CombinedModelManager::~CombinedModelManager() { Clear(); }

void CombinedModelManager::Init() {
    // The id is looked up once here, so that testing an actor compares numbers rather than names.
    explodes_tag_ = TagSet::RegisterTag("EXPLODES");
    Clear();
}

void CombinedModelManager::Clear() {
    for (int i = 0; i < models.Count(); ++i) delete models[i];  // releases the members
    models.Clear();
}

// All tests must pass; the pointers to type, renderer and model are checked before the steps that
// follow them. AddActor and FindOrCreate rely on this and use them unchecked.
bool CombinedModelManager::CanCombineActor(Actor* actor) const {
    if (!actor || !actor->type || !actor->type->renderer) return false;
    if (!actor->type->renderer->CanCombineModel(actor)) return false;
    // Without a stage the editor counts as closed, so editor-only actors stay out.
    if ((actor->flags & ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR) && !(stage_ && stage_->editor_open)) return false;
    if (EngineSettings::GetBool("only_include_indestructibles_in_model_atlas")) {
        const uint32_t both = ACTOR_FLAG_STATIC | ACTOR_FLAG_INDESTRUCTIBLE;
        // Comparing with the whole mask demands both flags; a test for non-zero would accept
        // either one.
        if ((actor->flags & both) != both) return false;
    } else {
        if (!(actor->flags & ACTOR_FLAG_STATIC)) return false;
        FriendGroup* enemies = FriendGroup::Get("ENEMIES");
        // Applies only in this less strict mode, and only if a group called ENEMIES exists.
        if (enemies && actor->parameters.friend_group.group == enemies) return false;
    }
    // A wall cap takes its wall's damage while that wall stands.
    if ((actor->flags & ACTOR_FLAG_WALL_CAP) && actor->damageRedirect.Get()) return false;
    if (actor->flags & kRefusedFlags) return false;
    const Model* model = actor->modelInstance.model;
    if (!model || model->skeleton) return false;
    // A negative id means that no tag is registered, and the test is then skipped.
    if (explodes_tag_ >= 0 && TagSet::HasTagId(actor->tags, explodes_tag_)) return false;
    return true;
}

// Takes the first combined model that fits, so the order of the list decides where an actor lands.
// The actor must have passed CanCombineActor, and null means its model cannot be merged.
CombinedModel* CombinedModelManager::FindOrCreate(Actor* actor) {
    ModelInstance* instance = &actor->modelInstance;
    ActorRenderer* renderer = actor->type->renderer;
    for (int i = 0; i < models.Count(); ++i) {
        CombinedModel* cm = models[i];
        if (cm->renderer == renderer && cm->MaterialsMatch(instance) && cm->HasRoomFor(instance)) return cm;
    }
    // A new combined model would refuse it as well: none is opened for nothing.
    if (!CombinedModel::CanMerge(instance->model)) return nullptr;
    // Printed before the new one is listed, so the number is its index: the first is #0.
    VQ_Print("Adding CombinedModel #%d '%s'", models.Count(), instance->model->name.Get());
    CombinedModel* cm = new CombinedModel();
    cm->renderer = renderer;
    float at[3];
    actor->GetWorldPosition(at);
    for (int k = 0; k < 3; ++k) {
        // For x = 1000 the quotient 0.65 rounds to 1, so the centre is 1536 and the bounds are 768
        // to 2304. For x = 700 it rounds to 0, giving -768 to 768.
        float c = CellCentre(at[k]);
        cm->bounds_min[k] = c - kCellSize * 0.5f;
        cm->bounds_max[k] = c + kCellSize * 0.5f;
    }
    cm->SetReferenceModel(instance->model);
    models.Add(cm);
    return cm;
}

void CombinedModelManager::AddActor(Actor* actor) {
    // Offered again (a second game start): it stays where it is, listed once.
    if (!actor || actor->modelInstance.combined_model || !CanCombineActor(actor)) return;
    CombinedModel* cm = FindOrCreate(actor);
    if (!cm) return;
    cm->SetReferenceModel(actor->modelInstance.model);
    cm->AddInstance(&actor->modelInstance);
}

// Goes by the recorded membership and not by CanCombineActor, because the actor's flags may have
// changed since it was added. The combined model stays listed even if this was its last member.
void CombinedModelManager::RemoveActor(Actor* actor) {
    if (!actor) return;
    ModelInstance& instance = actor->modelInstance;
    if (instance.model && instance.combined_model) instance.combined_model->RemoveInstance(&instance);
}

// Both settings are needed. They are read at drawing time and not in AddActor, so members are
// collected even while drawing is off.
bool CombinedModelManager::Enabled() const {
    return EngineSettings::GetBool("use_combined_model_atlases") &&
           EngineSettings::GetBool("draw_combined_model_atlases");
}

void CombinedModelManager::Draw(int pass) {
    vq_graphics_api_t* g = G();
    if (!g || !Enabled()) return;
    for (int i = 0; i < models.Count(); ++i) models[i]->Draw(pass);
    // Unbinds whatever shader the combined models left set, so that later drawing does not inherit
    // it.
    g->SetShader(nullptr);
}

void CombinedModelManager::DrawReflected(int pass) {
    vq_graphics_api_t* g = G();
    if (!g || !Enabled()) return;
    for (int i = 0; i < models.Count(); ++i) {
        CombinedModel* cm = models[i];
        // A height of exactly 200 is still drawn.
        if (cm->bounds_max[2] > 200.0f) continue;  // reaches too far under the floor
        if (cm->ShowsInReflection() && cm->DrawsPass(pass)) cm->Draw(pass);
    }
    g->SetShader(nullptr);
}

// Lists the combined models even when the settings keep them from being drawn.
void CombinedModelManager::DrawStatistics() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    float sx = 0.6f, sy = 0.75f, zero = 0.0f, one = 1.0f;
    g->SetTextTransform(&sx, &sy, &zero);
    float x = 50.0f, y = 70.0f;
    vq_font_t* font = RenderSettings::GetDefaultFont();
    g->DrawText(font, &x, &y, "%d combined models", models.Count());
    y += 20.0f;
    struct Row {
        int members;
        const char* name;
        const CombinedModel* cm;
    };
    // Sorting works on these copies. Reordering the models themselves would change which one
    // FindOrCreate finds first.
    nArray<Row> rows;
    for (int i = 0; i < models.Count(); ++i) {
        const CombinedModel* cm = models[i];
        // Stays null without a reference material, and the row then shows an empty name.
        const char* texture = nullptr;
        const Model* reference = cm->reference_model;
        if (reference && !reference->materials.empty() && reference->materials[0])
            texture =
                World_GetBitmapName(reference->materials[0]->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap);
        rows.Add(Row{cm->members.Count(), CombinedModel_StatisticsName(texture), cm});
    }
    // Most members first; equal counts keep their order.
    for (int i = 0; i < rows.Count(); ++i) {
        for (int j = i + 1; j < rows.Count(); ++j) {
            if (rows[i].members < rows[j].members) {
                Row r = rows[i];
                rows[i] = rows[j];
                rows[j] = r;
            }
        }
    }
    int screenWidth = 0, screenHeight = 0;
    ScreenManager::GetDisplaySize(&screenWidth, &screenHeight);
    for (int i = 0; i < rows.Count(); ++i) {
        const CombinedModel* cm = rows[i].cm;
        int cx = (int)((cm->bounds_min[0] + cm->bounds_max[0]) * 0.5f);
        int cy = (int)((cm->bounds_min[1] + cm->bounds_max[1]) * 0.5f);
        g->DrawText(font, &x, &y, "%d x (%d,%d) %s", rows[i].members, cx, cy, rows[i].name);
        y += 16.0f;
        // Starts a new column 300 units to the right. At a screen height of 1080 the limit is 780:
        // the first column starts at 90 and holds 44 rows, the later ones start at 70 and hold 45.
        if (y > (float)(screenHeight - 300)) {
            x += 300.0f;
            y = 70.0f;
        }
    }
    // Undoes the narrowed text transform set above and leaves neutral alignment, alpha, colour and
    // blend for whatever is drawn next.
    int32_t align = 0;
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&align);
    g->SetAlpha(&one);
    g->SetColor(&one, &one, &one);
    g->SetBlend(VQ_BLEND_NORMAL);
}
