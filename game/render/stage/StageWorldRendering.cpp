#include "render/stage/StageWorldRendering.h"

#include <atomic>

#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

StageWorldRendering s_rendering;

vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

bool Setting(const char* key) { return EngineSettings::GetBool(key); }

void DrawList(const nArray<Actor*>& list, int pass) {
    for (int i = 0; i < list.Count(); ++i) list[i]->Draw(pass);
}

void DefaultShader(vq_graphics_api_t* g) { g->SetShader(nullptr); }

void ReportReflectionsOnce() {
    static std::atomic<bool> said(false);
    if (!said.exchange(true))
        VQ_Log(0,
               "World rendering: the floor reflection and combined models are not available yet; actors are "
               "drawn without them.");
}

}  // namespace

// ---- the draw list ----

void StageDrawList::Reset() {
    opaque.Clear();
    transparent.Clear();
    visible.Clear();
}

void StageDrawList::AddActor(Stage* stage, Actor* actor) {
    ModelInstance& instance = actor->modelInstance;
    if (!instance.model || !actor->type || !actor->type->renderer) return;
    if ((actor->flags & ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR) && !stage->editor_open) return;
    if (!Setting((actor->flags & ACTOR_FLAG_STATIC) ? "draw_static_actors" : "draw_dynamic_actors")) return;
    instance.SetTransform(actor->transform.node.world_matrix);
    float centre[3];
    ActorRenderer* renderer = actor->type->renderer;
    renderer->GetVisualCenter(actor, centre);
    float radius = renderer->GetVisualRadius(actor);
    if (!stage->view_camera.IsSphereInView(centre, radius)) return;
    visible.Add(actor);
    if (instance.model->HasTransparentSurface())
        transparent.Add(actor);
    else
        opaque.Add(actor);
}

void StageDrawList::UpdateActorAnimations(Stage* stage) {
    uint32_t counter = (uint32_t)stage->draw_counter;
    bool skinning = Setting("enabled_skinning");
    for (int i = 0; i < visible.Count(); ++i) {
        Actor* actor = visible[i];
        if (actor->seenStamp == counter) continue;
        actor->seenStamp = counter;
        if (!skinning) continue;
        actor->animatedStamp = counter;
        actor->type->renderer->UpdateAnimation(actor);
        for (int p = 0; p < actor->props.Count(); ++p) {
            if (actor->props[p]->renderer) actor->props[p]->renderer->UpdateTransform(actor->props[p]);
        }
    }
}

void StageDrawList::DrawActors(Stage* stage) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    g->SetPixelFilter(3);
    if (Setting("draw_reflections")) ReportReflectionsOnce();
    float one = 1.0f, zero = 0.0f;
    if (Setting("draw_actors")) {
        g->SetBlend(VQ_BLEND_REPLACE);
        DrawList(opaque, 0);
        DefaultShader(g);
        g->SetBlend(VQ_BLEND_NORMAL);
        DrawList(transparent, 0);
        DefaultShader(g);
    }
    DefaultShader(g);
    g->SetColor(&one, &one, &one);
    g->SetAlpha(&one);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->SetDepth(&zero);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 0);
    if (Setting("draw_transparent_actors")) {
        DrawList(opaque, 1);
        DefaultShader(g);
        DrawList(transparent, 1);
        DefaultShader(g);
    }
    stage->view_camera.UpdateProjection(0.1f);
    g->PushProjectionTransform(stage->view_camera.GetProjectionMatrix());
    if (g_mirefallow_listener) {
        for (int i = 0; i < visible.Count(); ++i) g_mirefallow_listener->DrawActorExtras(visible[i]);
    }
    g->PopProjectionTransform();
    stage->view_camera.UpdateProjection(0.01f);
    g->PushProjectionTransform(stage->view_camera.GetProjectionMatrix());
    if (Setting("draw_glow_pass")) {
        DrawList(opaque, 3);
        DefaultShader(g);
        DrawList(transparent, 3);
        DefaultShader(g);
    }
    if (VQ_IsDeveloperModeEnabled()) {
        for (int i = 0; i < visible.Count(); ++i) visible[i]->type->renderer->DrawDebugText(visible[i]);
    }
    g->PopProjectionTransform();
    stage->view_camera.UpdateProjection(0.0f);
    DefaultShader(g);
    g->SetPixelFilter(2);
}

// ---- the world rendering ----

void StageWorldRendering::SetSamplePositions(Stage* stage, int, int) {
    // The samples follow the cells; the ground texture's size does not move them.
    stage->lighting_grid.SetSamplePositions(stage->width, stage->height, 0.0f, 0.0f, 0.0f);
}

void StageWorldRendering::SetGroundTexture(Stage* stage, vq_bitmap_t* texture) {
    stage->lighting_grid.ground_texture = texture;
    stage->lighting_grid.MarkAllCellsDirty();
}

void StageWorldRendering::RefreshLighting(Stage* stage) {
    stage->lighting_grid.MarkAllCellsDirty();
    stage->RefreshLighting();
}

void StageWorldRendering::DrawGroundLighting(Stage* stage, int layer, int x0, int y0, int x1, int y1) {
    stage->lighting_grid.DrawGroundLighting(layer, x0, y0, x1, y1);
}

void StageWorldRendering::DrawActorPasses(Stage* stage) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    draw_list.Reset();
    stage->render_lists.BeginFrame();
    const nArray<StageObject*>& inView = stage->visible_set.lists[STAGE_OBJECT_ACTOR];
    for (int i = 0; i < inView.Count(); ++i) draw_list.AddActor(stage, static_cast<Actor*>(inView[i]));
    draw_list.UpdateActorAnimations(stage);
    float one = 1.0f, zero = 0.0f, black = 0.0f;
    if (Setting("draw_shadows")) {
        stage->shadow_queue.Clear();
        g->SetRenderStateBool(2, 1);
        g->SetColor(&black, &black, &black);
        g->SetBlend(VQ_BLEND_NORMAL);
        g->SetDepth(&zero);
        for (int i = 0; i < draw_list.visible.Count(); ++i) {
            Actor* actor = draw_list.visible[i];
            if (actor->IsVisible()) actor->type->renderer->DrawShadow(actor);
        }
        // Actors without a model cast their shadow too (the base renderer's bitmap).
        for (int i = 0; i < inView.Count(); ++i) {
            Actor* actor = static_cast<Actor*>(inView[i]);
            if (!actor->modelInstance.model && actor->type && actor->type->renderer && actor->IsVisible())
                actor->type->renderer->DrawShadow(actor);
        }
        stage->shadow_queue.Draw();
        g->SetColor(&one, &one, &one);
        g->SetAlpha(&one);
    }
    g->SetRenderStateInt(1, 2);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 1);
    draw_list.DrawActors(stage);
    g->SetRenderStateBool(4, 1);
    stage->render_lists.DrawLayer(1);
    g->SetRenderStateBool(4, 0);
    stage->render_lists.DrawLayer(3);
    g->SetRenderStateInt(1, 0);
    // Actors without a model: the base renderer draws them (as numbers) in its solid pass.
    for (int i = 0; i < inView.Count(); ++i) {
        Actor* actor = static_cast<Actor*>(inView[i]);
        if (!actor->modelInstance.model && actor->type && actor->type->renderer && actor->IsVisible())
            actor->type->renderer->Draw(actor, 0);
    }
    BitmapBatch& decals = stage->bitmap_batches[Stage::BITMAP_BATCH_DECALS];
    decals.Clear();
    for (int i = 0; i < draw_list.visible.Count(); ++i) draw_list.visible[i]->Draw(2);
    decals.Flush();
    g->SetColor(&one, &one, &one);
    g->SetAlpha(&one);
    g->SetBlend(VQ_BLEND_NORMAL);
}

void RenderStage_Install() {
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
    Stage_SetWorldRenderer(&s_rendering);
}

void RenderStage_Uninstall() { Stage_SetWorldRenderer(nullptr); }

StageWorldRendering* RenderStage_Get() { return &s_rendering; }
