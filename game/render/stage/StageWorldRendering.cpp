/*
 * Draws a stage's actors each frame, together with their shadows, floor reflection and developer
 * overlays. Actors in view are culled into one visible list and split into opaque and transparent
 * lists, which the later passes walk with pass numbers 0, 1 and 3. The solid pass can run early,
 * before the ground: DrawOpaqueActorsFirst then prepares the lists, and DrawActorPasses reuses
 * them instead of preparing its own. Two flags carry that between the calls: prepared_ for the
 * lists and opaque_drawn for the solid pass. Installing registers the actor renderers and hands
 * the stage code the one shared instance.
 */
#include "render/stage/StageWorldRendering.h"

#include <atomic>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "render/stage/CombinedModelManager.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"

namespace {

StageWorldRendering s_rendering;

// Looked up at each use rather than kept, so a replaced graphics service is noticed; callers must
// handle null.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

bool Setting(const char* key) { return EngineSettings::GetBool(key); }

// Every member in the pass, then (with props on) every member's props.
void DrawList(const nArray<Actor*>& list, int pass) {
    for (int i = 0; i < list.Count(); ++i) {
        Actor* actor = list[i];
        if (actor->type && actor->type->renderer) actor->type->renderer->Draw(actor, pass);
    }
    if (!Setting("draw_props")) return;
    for (int i = 0; i < list.Count(); ++i) {
        Actor* actor = list[i];
        for (int p = 0; p < actor->props.Count(); ++p) {
            if (actor->props[p]->renderer) actor->props[p]->renderer->Draw(actor->props[p], pass);
        }
    }
}

// Called after a run of actor draws, so that a shader set by a renderer does not carry over into
// what is drawn next.
void DefaultShader(vq_graphics_api_t* g) { g->SetShader(nullptr); }

// The stage's combined scenery when world rendering made it.
CombinedModelManager* Combined(Stage* stage) { return dynamic_cast<CombinedModelManager*>(stage->combined_models); }

// Draws nothing when the stage has no combined models or has another implementation of them, since
// the cast then gives null.
void DrawCombined(Stage* stage, int pass) {
    if (CombinedModelManager* combined = Combined(stage)) combined->Draw(pass);
}

void DrawCombinedReflected(Stage* stage, int pass) {
    if (CombinedModelManager* combined = Combined(stage)) combined->DrawReflected(pass);
}

// The exchange returns the old value, so just the first caller logs, even if several threads get
// here together. The caller owns the flag, one per message.
void ReportOnce(std::atomic<bool>& said, const char* text) {
    if (!said.exchange(true)) VQ_Log(0, "%s", text);
}

std::atomic<bool> s_saidBlur(false);

}  // namespace

// ---- the draw list ----

void StageDrawList::Reset() {
    opaque.Clear();
    transparent.Clear();
    visible.Clear();
    opaque_drawn = false;
}

// Sorts one actor into the frame's lists, or turns it away. Whatever gets into the visible list
// has a model, a type and a renderer, and later loops rely on that without checking again.
void StageDrawList::AddActor(Stage* stage, Actor* actor) {
    ModelInstance& instance = actor->modelInstance;
    if (!instance.model || !actor->type || !actor->type->renderer) return;
    if ((actor->flags & ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR) && !stage->editor_open) return;
    if (!Setting((actor->flags & ACTOR_FLAG_STATIC) ? "draw_static_actors" : "draw_dynamic_actors")) return;
    // Done before the view tests, so the instance's transform is current even for an actor that is
    // then culled.
    instance.SetTransform(actor->transform.node.world_matrix);
    DebugStats* stats = DebugStats::Get();
    ++stats->culling_broad;
    float centre[3];
    ActorRenderer* renderer = actor->type->renderer;
    renderer->GetVisualCenter(actor, centre);
    float radius = renderer->GetVisualRadius(actor);
    if (!stage->view_camera.IsSphereInView(centre, radius)) {
        // Out of view, its mirror image in the floor may still show.
        if (!actor->type->rendererData.has_reflection || !Setting("draw_reflections")) return;
        // The floor is the plane z = 0, so the mirror image of a centre at z = -80 is tested at z
        // = 80. An actor kept for its reflection alone still joins the normal lists.
        centre[2] = -centre[2];
        if (!stage->view_camera.IsSphereInView(centre, radius)) return;
    }
    ++stats->culling_narrow;
    visible.Add(actor);
    // The combined model draws this actor's geometry, so listing it here too would draw it twice.
    // It stays in the visible list for animation, shadow and extras.
    if (instance.combined_model && Setting("use_combined_model_atlases")) return;
    // One transparent surface puts the whole actor in the transparent list; its solid parts are
    // then drawn by that list's own pass 0.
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
        // The stamp keeps an actor from being animated twice under the same draw counter, for
        // instance when the lists are prepared again. It is set even with skinning off, while
        // animatedStamp is not.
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

// Orders the transparent list by screen depth, largest first, moving the depths along with the
// actors. Depths 0.2, 0.9, 0.5 become 0.9, 0.2, 0.5 after j = 1 and 0.9, 0.5, 0.2 after j = 2.
void StageDrawList::SortTransparent(Stage* stage) {
    int n = transparent.Count();
    depths.Clear();
    for (int i = 0; i < n; ++i) {
        float centre[3], screen[3];
        transparent[i]->type->renderer->GetVisualCenter(transparent[i], centre);
        stage->view_camera.WorldToScreen(centre, screen);
        depths.Add(screen[2]);
    }
    // An exchange sort: tens of actors, and equal depths never trade places.
    for (int j = 1; j < n; ++j) {
        for (int k = 0; k < j; ++k) {
            if (depths[j] > depths[k]) {
                float d = depths[j];
                depths[j] = depths[k];
                depths[k] = d;
                Actor* a = transparent[j];
                transparent[j] = transparent[k];
                transparent[k] = a;
            }
        }
    }
}

// The reflection is 360 high and keeps the screen's aspect: 1920 by 1080 gives 360 * 1920 / 1080 =
// 640. The result is at least 1, and an unknown screen size gives a square target.
int StageDrawList_ReflectionWidth(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return 360;
    int width = (int)(360.0 * screenWidth / screenHeight);
    return width < 1 ? 1 : width;
}

void StageDrawList::GetReflectionTargets(int screenWidth, int screenHeight) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    if (reflection_owner != g) {
        // Another graphics service: what the previous one made is gone with it.
        reflection_color = reflection_depth = nullptr;
        reflection_owner = g;
    }
    int width = StageDrawList_ReflectionWidth(screenWidth, screenHeight);
    // The height is fixed, so the width alone decides whether the pair still fits. If either
    // target is missing both are made again, so a failed creation is retried on the next call.
    if (reflection_color && reflection_depth && width == reflection_width) return;
    ReleaseReflectionTargets();
    reflection_owner = g;
    vq_bitmap_desc_t desc = {};
    desc.type = VQ_TEXTURE_TYPE_2D;
    desc.mip_levels = 1;
    desc.width = width;
    desc.height = 360;
    desc.depth = 1;
    desc.render_target = 1;
    desc.format = VQ_TEXTURE_FORMAT_RGBA8;
    reflection_color = g->CreateBitmap("Refl_color", &desc);
    desc.format = VQ_TEXTURE_FORMAT_D32_FLOAT;
    reflection_depth = g->CreateBitmap("Refl_depth", &desc);
    reflection_width = width;
}

// Bitmaps are released only through the service that made them; with another service, or none, the
// pointers are just dropped. Calling it twice does no harm because they are null afterwards.
void StageDrawList::ReleaseReflectionTargets() {
    vq_graphics_api_t* g = G();
    if (g && reflection_owner == g) {
        if (reflection_color) g->ReleaseBitmap(reflection_color);
        if (reflection_depth) g->ReleaseBitmap(reflection_depth);
    }
    reflection_color = reflection_depth = nullptr;
    reflection_width = 0;
}

// Serves two uses, told apart by render state 0. With it off, actors that block reflections are
// drawn; with it on, those that have one. The caller must have set the state and pushed the mirror
// transform.
void StageDrawList::DrawReflectedActors(const nArray<Actor*>& list, int pass) {
    vq_graphics_api_t* g = G();
    bool colour = g->GetRenderStateBool(0) != 0;
    for (int i = 0; i < list.Count(); ++i) {
        Actor* actor = list[i];
        ActorRenderer* renderer = actor->type->renderer;
        float at[3];
        actor->GetWorldPosition(at);
        if (at[2] > 10.0f) continue;  // too far under the floor
        // Very large walls and background actors are left out in both uses.
        if ((actor->flags & (ACTOR_FLAG_BACKGROUND_ACTOR | ACTOR_FLAG_WALL)) &&
            renderer->GetVisualRadius(actor) > 500.0f)
            continue;
        const ActorRendererData& data = actor->type->rendererData;
        if (colour ? data.has_reflection : data.blocks_reflection) renderer->Draw(actor, pass);
    }
    // Props are drawn only in the colour use. The height and radius limits above do not apply to
    // them; just background actors' props are skipped.
    if (colour && Setting("draw_props")) {
        for (int i = 0; i < list.Count(); ++i) {
            Actor* actor = list[i];
            if (actor->flags & ACTOR_FLAG_BACKGROUND_ACTOR) continue;
            for (int p = 0; p < actor->props.Count(); ++p) {
                if (actor->props[p]->renderer) actor->props[p]->renderer->Draw(actor->props[p], pass);
            }
        }
    }
    DefaultShader(g);
}

// Draws the mirrored scene into a small off-screen target, then adds it over the frame. The
// transform and target pushes must stay matched with the pops in both quality branches.
void StageDrawList::DrawReflection(Stage* stage) {
    vq_graphics_api_t* g = G();
    int screenWidth = screen_size[0], screenHeight = screen_size[1];
    // A size given in screen_size wins; otherwise the display's size is used.
    if (screenWidth <= 0 || screenHeight <= 0) ScreenManager::GetDisplaySize(&screenWidth, &screenHeight);
    GetReflectionTargets(screenWidth, screenHeight);
    // Without its targets the reflection's clear would wipe the frame drawn so far: skipped.
    if (!reflection_color || !reflection_depth) return;
    g->PushRenderTargetWithDepth(reflection_color, reflection_depth);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 1);
    g->ClearColorAndDepth(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    g->SetRenderStateInt(1, 1);
    StageCamera& camera = stage->view_camera;
    camera.Apply();
    camera.UpdateProjection(-0.5f);
    g->PushProjectionTransform(camera.GetProjectionMatrix());
    // Negates z, so a point at (10, 20, -80) is drawn at (10, 20, 80), on the other side of the
    // floor.
    static const float mirror[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    g->PushWorldTransform(mirror);
    float one = 1.0f, zero = 0.0f;
    // The better quality first draws the blocking actors with state 0 off, then lays a black
    // rectangle at 0.6 alpha over the target before the reflected actors are drawn.
    if (Setting("high_quality_reflections")) {
        g->SetRenderStateBool(0, 0);
        DrawCombinedReflected(stage, 0);
        DrawReflectedActors(opaque, 0);
        g->SetRenderStateBool(0, 1);
        g->PopProjectionTransform();
        camera.UpdateProjection(0.0f);
        g->SetRenderStateBool(2, 0);
        g->SetRenderStateBool(4, 0);
        g->SetBlend(VQ_BLEND_NORMAL);
        g->SetColor(&zero, &zero, &zero);
        float alpha = 0.6f;
        g->SetAlpha(&alpha);
        g->SetRenderStateInt(1, 0);
        float w = (float)stage->world_width, h = (float)stage->world_height;
        // The rectangle runs from (-w, -h) to (w, h), so it covers the stage and a margin of one
        // stage size before its origin.
        float x = -w, y = -h, ww = 2 * w, hh = 2 * h;
        g->DrawRect(&x, &y, &ww, &hh);
        g->SetRenderStateInt(1, 1);
        g->SetRenderStateBool(2, 1);
        g->SetRenderStateBool(4, 1);
    } else {
        // Both branches pop the first projection and put the camera back to 0, so the push below
        // finds the same stack either way.
        g->PopProjectionTransform();
        camera.UpdateProjection(0.0f);
    }
    g->PushProjectionTransform(camera.GetProjectionMatrix());
    DrawCombinedReflected(stage, 3);
    DrawReflectedActors(opaque, 3);
    DrawReflectedActors(transparent, 3);
    g->SetRenderStateInt(1, 0);
    stage->DrawScriptableSurfaces();
    camera.RestoreScreenProjection();
    g->PopWorldTransform();
    g->PopRenderTargets();
    g->SetRenderStateInt(1, 2);
    g->SetRenderStateBool(2, 0);
    g->SetRenderStateBool(4, 0);
    g->PushProjectionTransform(nullptr);
    g->PushWorldTransform(nullptr);
    g->PushViewTransform(nullptr);
    g->SetDepth(&zero);
    ScreenManager::ResetDrawDepth();
    {
        // Adding means that the target's black clear colour changes nothing: just the places where
        // something was reflected get brighter.
        g->SetBlend(VQ_BLEND_ADDITIVE);
        float alpha = 0.3f;
        g->SetAlpha(&alpha);
        g->SetColor(&one, &one, &one);
        // Covers the stage's render target, which is the screen's size times the render scale.
        float renderScale = stage->render_scale > 0.0f ? stage->render_scale : 1.0f;
        // Scales the 360-high target up to the render target. At 1080 high and render scale 1 it
        // is 3, and at render scale 0.5 it is 1.5.
        float scale = renderScale * (screenHeight > 0 ? (float)screenHeight : 360.0f) / 360.0f;
        StageBlurredTargetDraw blurred = Stage_GetBlurredTargetDraw();
        bool blur = Setting("blurred_reflections");
        if (blur && blurred) {
            blurred(reflection_color, 0.3f, scale);
        } else {
            // Without the game stage (tools, tests) there is nothing to blur with.
            if (blur) ReportOnce(s_saidBlur, "World rendering: no game stage to blur the reflection; drawn sharp.");
            // The position is half the scaled size: width 640 at scale 3 gives x = 960 and y =
            // 540. An odd width gets half a pixel more, so 641 gives 961.5 + 0.5 = 962.
            float x = scale * 0.5f * (float)reflection_width + ((reflection_width & 1) ? 0.5f : 0.0f);
            float y = scale * 0.5f * 360.0f;
            float angle = 0.0f;
            g->DrawBitmapRS(reflection_color, &x, &y, &angle, &scale);
        }
    }
    g->SetBlend(VQ_BLEND_ADDITIVE);
    g->PopWorldTransform();
    g->PopViewTransform();
    g->PopProjectionTransform();
    // The pop before this one removes the null projection; this one removes the camera projection
    // pushed for the reflected actors, which lay beneath it.
    g->PopProjectionTransform();
    camera.UpdateProjection(0.0f);
    // The same three states that DrawActorPasses sets before DrawActors, so the solid pass finds
    // them whether or not a reflection was drawn.
    g->SetRenderStateInt(1, 2);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 1);
}

// Runs the frame's actor passes in order: reflection, solid, transparent, listener extras, glow,
// then developer drawing. The lists must be prepared for this frame.
void StageDrawList::DrawActors(Stage* stage) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    g->SetPixelFilter(3);
    if (Setting("sort_transparent_actors")) SortTransparent(stage);
    DebugStats::Get()->actors_drawn += visible.Count();
    if (Setting("draw_reflections")) DrawReflection(stage);
    float one = 1.0f, zero = 0.0f;
    if (Setting("draw_actors")) {
        // Skipped when DrawOpaqueSolid has already drawn this part before the ground. The
        // transparent list's pass 0 is not part of that early draw, so it always belongs here.
        if (!opaque_drawn) {
            g->SetBlend(VQ_BLEND_REPLACE);
            DrawCombined(stage, 0);
            DrawList(opaque, 0);
            DefaultShader(g);
        }
        g->SetBlend(VQ_BLEND_NORMAL);
        DrawList(transparent, 0);
        DefaultShader(g);
    }
    // Brings shader, colour, blend and depth back to known values, since the solid pass may have
    // been switched off or its renderers may have changed them.
    DefaultShader(g);
    g->SetColor(&one, &one, &one);
    g->SetAlpha(&one);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->SetDepth(&zero);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 0);
    if (Setting("draw_transparent_actors")) {
        g->SetBlend(VQ_BLEND_NORMAL);
        DrawCombined(stage, 1);
        // Opaque actors take part in pass 1 as well; being in the opaque list only settles when
        // their solid pass is drawn.
        DrawList(opaque, 1);
        DefaultShader(g);
        DrawList(transparent, 1);
        DefaultShader(g);
    }
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 0);
    // The extras and the glow pass each draw under a slightly different projection. Each push has
    // its pop, and the camera must be back at 0 when the function ends.
    stage->view_camera.UpdateProjection(0.1f);
    g->PushProjectionTransform(stage->view_camera.GetProjectionMatrix());
    if (g_mirefallow_listener) {
        for (int i = 0; i < visible.Count(); ++i) g_mirefallow_listener->DrawActorExtras(visible[i]);
    }
    g->PopProjectionTransform();
    stage->view_camera.UpdateProjection(0.0f);
    stage->view_camera.UpdateProjection(0.01f);
    g->PushProjectionTransform(stage->view_camera.GetProjectionMatrix());
    if (Setting("draw_glow_pass")) {
        DrawCombined(stage, 3);
        DrawList(opaque, 3);
        DefaultShader(g);
        DrawList(transparent, 3);
        DefaultShader(g);
    }
    if (VQ_IsDeveloperModeEnabled()) {
        for (int i = 0; i < visible.Count(); ++i) visible[i]->type->renderer->DrawDebugText(visible[i]);
        if (Setting("draw_skeletons")) {
            g->SetRenderStateBool(2, 0);
            for (int i = 0; i < visible.Count(); ++i) {
                ModelInstance& instance = visible[i]->modelInstance;
                // Instances without a pose have no skeleton to show. State 2 is off around this
                // loop and must come back on for what follows.
                if (instance.pose) instance.model->DrawSkeleton(instance.pose, visible[i]->transform.node.world_matrix);
            }
            g->SetRenderStateBool(2, 1);
        }
    }
    g->PopProjectionTransform();
    stage->view_camera.UpdateProjection(0.0f);
    DefaultShader(g);
    g->SetPixelFilter(2);
}

// The solid pass on its own, for drawing before the ground. It leaves states 1 and 4 at 0 and the
// pixel filter at 2, whatever they were before.
void StageDrawList::DrawOpaqueSolid(Stage* stage) {
    vq_graphics_api_t* g = G();
    if (!g || !Setting("draw_actors")) return;
    g->SetPixelFilter(3);
    g->SetRenderStateInt(1, 2);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 1);
    g->SetBlend(VQ_BLEND_REPLACE);
    DrawCombined(stage, 0);
    DrawList(opaque, 0);
    DefaultShader(g);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->SetRenderStateInt(1, 0);
    g->SetRenderStateBool(4, 0);
    g->SetPixelFilter(2);
    // Tells DrawActors not to repeat the solid pass; Reset clears it at the next preparation.
    opaque_drawn = true;
}

// Takes the box as minimum x, y, z followed by maximum x, y, z, and draws its edges in white.
void DrawBoxEdges(const float box[6]) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    g->SetRenderStateInt(1, 0);
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose minimum or maximum per axis: i = 5 has bits 1 and 4 set, giving
        // maximum x, minimum y and maximum z.
        corners[i][0] = box[(i & 1) ? 3 : 0];
        corners[i][1] = box[(i & 2) ? 4 : 1];
        corners[i][2] = box[(i & 4) ? 5 : 2];
    }
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            if (a == b) continue;
            int same = 0;
            for (int c = 0; c < 3; ++c) same += fabsf(corners[a][c] - corners[b][c]) <= 1e-6f;
            // An edge joins two corners that differ along exactly one axis. Diagonals share fewer
            // than two coordinates, and in a flat box corners that coincide share three, so
            // neither gives a line.
            if (same != 2) continue;
            vq_vertex_t line[2] = {};
            line[0].x = corners[a][0], line[0].y = corners[a][1], line[0].z = corners[a][2];
            line[1].x = corners[b][0], line[1].y = corners[b][1], line[1].z = corners[b][2];
            line[0].color = line[1].color = 0xFFFFFFFFu;
            g->DrawLineVertices(line);
        }
    }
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
    // Marked before the refresh, so that the refresh finds the whole grid dirty.
    stage->lighting_grid.MarkAllCellsDirty();
    stage->RefreshLighting();
}

void StageWorldRendering::DrawGroundLighting(Stage* stage, int layer, int x0, int y0, int x1, int y1) {
    stage->lighting_grid.DrawGroundLighting(layer, x0, y0, x1, y1);
}

// Builds the frame's lists from the stage's visible set, which must be up to date by now.
// Animation runs last, once it is known which actors are in view.
void StageWorldRendering::PrepareDrawList(Stage* stage) {
    draw_list.Reset();
    stage->render_lists.BeginFrame();
    const nArray<StageObject*>& inView = stage->visible_set.lists[STAGE_OBJECT_ACTOR];
    for (int i = 0; i < inView.Count(); ++i) draw_list.AddActor(stage, static_cast<Actor*>(inView[i]));
    draw_list.UpdateActorAnimations(stage);
    prepared_ = true;
}

// True means that the lists are prepared, even if "draw_actors" is off and nothing was drawn. On
// false nothing has been prepared.
bool StageWorldRendering::DrawOpaqueActorsFirst(Stage* stage) {
    if (!G()) return false;
    PrepareDrawList(stage);
    draw_list.DrawOpaqueSolid(stage);
    return true;
}

void StageWorldRendering::DrawActorPasses(Stage* stage) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    // Prepared (and the solid pass drawn) before the ground this frame, or now.
    if (!prepared_) PrepareDrawList(stage);
    // Cleared at once, so the next frame prepares its own lists instead of drawing these again.
    prepared_ = false;
    const nArray<StageObject*>& inView = stage->visible_set.lists[STAGE_OBJECT_ACTOR];
    float one = 1.0f, zero = 0.0f, black = 0.0f;
    if (Setting("draw_shadows")) {
        // Emptied before the renderers run, so the draw below shows nothing left from an earlier
        // frame.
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
            // AddActor turns away actors without a model, so none of these had its shadow drawn in
            // the loop above.
            if (!actor->modelInstance.model && actor->type && actor->type->renderer && actor->IsVisible())
                actor->type->renderer->DrawShadow(actor);
        }
        stage->shadow_queue.Draw();
        // Shadows are drawn in black; without this reset the colour would carry over into the
        // passes below.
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
    // Actors without a model are drawn after the lit floor, in the stage's ground step.
    BitmapBatch& decals = stage->bitmap_batches[Stage::BITMAP_BATCH_DECALS];
    // Cleared before the visible actors' Draw(2) and flushed after it, so old decals are not drawn
    // again.
    decals.Clear();
    for (int i = 0; i < draw_list.visible.Count(); ++i) draw_list.visible[i]->Draw(2);
    decals.Flush();
    g->SetColor(&one, &one, &one);
    g->SetAlpha(&one);
    g->SetBlend(VQ_BLEND_NORMAL);
}

// Works from the visible list of the last preparation, so it belongs after the actor passes.
// Actors that are not static also get a circle of their collision radius.
void StageWorldRendering::DrawDeveloperBoxes(Stage* stage) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    float one = 1.0f;
    for (int i = 0; i < draw_list.visible.Count(); ++i) {
        Actor* actor = draw_list.visible[i];
        g->SetColor(&one, &one, &one);
        bool isStatic = (actor->flags & ACTOR_FLAG_STATIC) != 0;
        if (!isStatic) {
            const float* p = actor->transform.node.world_position;
            Stage_DrawCircle(p[0], p[1], actor->cylinderRadius);
        }
        if (!isStatic || actor->modelInstance.model) {
            const float box[6] = {actor->bounds.min[0], actor->bounds.min[1], actor->bounds.min[2],
                                  actor->bounds.max[0], actor->bounds.max[1], actor->bounds.max[2]};
            DrawBoxEdges(box);
        }
    }
}

// The stage code receives a new object through the base type; the draw helpers above get the
// concrete type back with a cast.
StageCombinedModels* StageWorldRendering::CreateCombinedModels(Stage* stage) { return new CombinedModelManager(stage); }

// Also called for each probed stage load, so the registrations must bear being repeated.
void RenderStage_Install() {
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
    Stage_SetWorldRenderer(&s_rendering);
}

// Only detaches the shared instance; its lists and targets stay, and installing again puts it
// back.
void RenderStage_Uninstall() { Stage_SetWorldRenderer(nullptr); }

StageWorldRendering* RenderStage_Get() { return &s_rendering; }
