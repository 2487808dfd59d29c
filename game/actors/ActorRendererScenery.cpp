/*
 * Draws water, fog volumes and mines on top of the general model renderer. Water rebuilds its
 * instance's vertices in world space on each animation update, adds the wave, then has them lit
 * and uploaded. Fog passes the global fog colour into its instance before drawing, and mines add a
 * ring whose size also enters their visual radius.
 */
#include "actors/ActorRendererScenery.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "render/Model.h"
#include "render/ModelInstance.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

uint32_t StageTime(Actor* actor) {
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    return stage ? stage->GetTime() : 0u;
}
}  // namespace

// The time is cut to one second before the conversion, which keeps the phase small and exact. At x
// = -7 and y = 0 both inner sines are 0, so 250 ms give a phase of a quarter turn and an offset of
// 2.5.
float ActorRendererModelWater::WaveOffset(float x, float y, uint32_t milliseconds) {
    const double phase = 2.0 * 3.14159265358979323846 * ((double)(milliseconds % 1000u) * 0.001);
    return 2.5f * sinf((float)phase + sinf(x + 7.0f) + sinf(y));
}

void ActorRendererModelWater::UpdateAnimation(Actor* actor) {
    if (!actor) return;
    ModelInstance& instance = actor->modelInstance;
    if (!instance.model) return;
    const uint32_t t = StageTime(actor);
    const float* M = instance.world_matrix;
    for (ModelInstanceSurface& is : instance.surfaces) {
        const ModelSurface* s = is.surface;
        if (!s || !s->positions || !is.vertices || s->vertex_count <= 0) continue;
        for (int v = 0; v < s->vertex_count; ++v) {
            const float* p = s->positions + v * 3;
            float w[3];
            // The matrix is stored by rows with the translation in the fourth column.
            for (int row = 0; row < 3; ++row)
                w[row] = M[row * 4] * p[0] + M[row * 4 + 1] * p[1] + M[row * 4 + 2] * p[2] + M[row * 4 + 3];
            is.vertices[v].x = w[0];
            is.vertices[v].y = w[1];
            // The wave is taken from the world position, so neighbouring water actors move alike
            // where their edges meet.
            is.vertices[v].z = w[2] + WaveOffset(w[0], w[1], t);
            if (s->normals && is.normals) {
                const float* n = s->normals + v * 3;
                for (int row = 0; row < 3; ++row)
                    is.normals[v * 3 + row] = M[row * 4] * n[0] + M[row * 4 + 1] * n[1] + M[row * 4 + 2] * n[2];
            }
        }
    }
    // Lighting needs the finished positions and normals, and the upload needs the lit vertices.
    // Off the main thread the upload is skipped here.
    instance.ComputeVertexLighting();
    if (VQ_Threading_IsMainThread()) instance.UploadVertexData();
}

void ActorRendererModelFog::InitActor(Actor* actor) {
    ActorRendererModel::InitActor(actor);
    if (!actor) return;
    ModelInstance& instance = actor->modelInstance;
    instance.fog = true;
    instance.fog_range[0] = 0.0f;
    instance.fog_range[1] = 2350.0f;
    for (int k = 0; k < 4; ++k) instance.fog_colour[k] = FogColor[k];
}

void ActorRendererModelFog::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = G();
    if (!actor || !actor->type || !actor->type->rendererData.model || !actor->modelInstance.model) return;
    // A colour a script set since the last frame shows now.
    for (int k = 0; k < 4; ++k) actor->modelInstance.fog_colour[k] = FogColor[k];
    actor->modelInstance.DrawFogged(pass);
    // Clears the shader so that later draws do not inherit the fog's.
    if (g && g->SetShader) g->SetShader(nullptr);
}

// Covers the ring that Draw puts around the mine, so both must use twice the aggro radius: a
// sphere of 10 and an aggro radius of 50 give 110.
float ActorRendererModelMine::GetVisualRadius(Actor* actor) {
    if (!actor) return 0.0f;
    float aggro = actor->parameters.aggro_radius;
    return actor->modelInstance.sphere_radius + (std::isfinite(aggro) ? 2.0f * aggro : 0.0f);
}

void ActorRendererModelMine::Draw(Actor* actor, int pass) {
    ActorRendererModel::Draw(actor, pass);
    vq_graphics_api_t* g = G();
    if (pass != 0 || !actor || !g) return;
    float radius = 2.0f * actor->parameters.aggro_radius;
    if (!std::isfinite(radius)) return;
    FriendGroupRef players;
    FriendGroup* group = CindervaleGameServices::GetPlayersGroup();
    if (group) players.Set(group);
    // Without a players' group the ring is red.
    const bool friendly = group && actor->parameters.friend_group.IsFriendOf(players);
    const float green[4] = {0, 1, 0, 0.3f}, red[4] = {1, 0, 0, 0.3f};
    // Negative z is up, so this lifts the ring just above the floor.
    float depth = -1.0f;
    g->SetDepth(&depth);
    g->SetBlend(VQ_BLEND_ADDITIVE);
    float p[3];
    actor->GetWorldPosition(p);
    GameHUD::DrawRingAt(friendly ? green : red, 2, p[0], p[1], -1.0f, radius);
    g->SetBlend(VQ_BLEND_NORMAL);
}
