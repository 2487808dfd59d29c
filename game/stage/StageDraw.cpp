/*
 * Draws a stage's world in ordered passes and keeps a picture of its ground in a texture. Draw
 * empties the batches, updates the lighting and calls DrawScene, which sends most of the work
 * through the current StageWorldRenderer; the default one forwards to stage routines or logs what
 * it cannot draw. DrawScene shifts the camera's projection for the ground passes and sets it back
 * afterwards. RebuildGroundTexture and BakeGroundDecals draw into cells[0].ground_texture instead
 * of the screen and then mark it valid. The passes share one graphics state, which is why colour,
 * blend and depth are set again between them.
 */
#include "stage/StageDraw.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundDecals.h"
#include "stage/Stage.h"

namespace {

// Indexed by the same piece number as kPieces. Ground lighting has two entries with the same words
// because refreshing it and drawing it are reported separately.
std::atomic<bool> s_reported[9];
const char* const kPieces[9] = {"ground sample positions",
                                "the ground texture of the lighting grid",
                                "ground lighting",
                                "ground lighting",
                                "ground tiles",
                                "placed ground decals",
                                "transient ground decals",
                                "actors",
                                "particles"};

void ReportOnce(int piece) {
    if (!s_reported[piece].exchange(true))
        VQ_Log(1, "World rendering is not available yet: %s are not drawn.", kPieces[piece]);
}

StageWorldRenderer s_defaultRenderer;
// Never null: Stage_SetWorldRenderer puts the default object back when given null. The pointer
// does not own the renderer.
StageWorldRenderer* s_renderer = &s_defaultRenderer;
StageBlurredTargetDraw s_blurredTargetDraw = nullptr;
std::atomic<bool> s_reportedCombined(false);

vq_graphics_api_t* Gfx() { return vq ? vq->graphics : nullptr; }

// Without a current program this is false, so drawing is not held back.
bool ShuttingDown() {
    vq_program_t* program = VQI_GetCurrentProgram();
    return program && program->shutdown_requested;
}

bool OnMainThread() { return VQ_Threading_IsMainThread() != 0; }

// The graphics table takes these values by address; the wrappers let callers pass plain numbers.
void SetDepth(vq_graphics_api_t* g, float depth) { g->SetDepth(&depth); }
void SetColor(vq_graphics_api_t* g, float r, float gr, float b) { g->SetColor(&r, &gr, &b); }
void SetAlpha(vq_graphics_api_t* g, float a) { g->SetAlpha(&a); }
void SetTextAlign(vq_graphics_api_t* g, int32_t align) { g->SetTextAlign(&align); }

// Colour (1, 1, 1), blend NORMAL, text alignment 0 and alpha 1: the state each pass leaves.
void NeutralState(vq_graphics_api_t* g) {
    SetColor(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    SetTextAlign(g, 0);
    SetAlpha(g, 1);
}

void OutlineRect(vq_graphics_api_t* g, float x0, float y0, float x1, float y1) {
    g->DrawLine(&x0, &y0, &x1, &y0);
    g->DrawLine(&x1, &y0, &x1, &y1);
    g->DrawLine(&x1, &y1, &x0, &y1);
    g->DrawLine(&x0, &y1, &x0, &y0);
}

// The ground texture's transforms: identity with the UI depth term, then world -> texture scale.
void PushGroundTransforms(vq_graphics_api_t* g, Stage* stage, vq_bitmap_t* texture) {
    // Two world transforms are pushed in this function, so each caller must pop twice.
    float depth[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.3f * ScreenManager::GetDepthScale(), 0, 0, 0, 1};
    g->PushWorldTransform(depth);
    // A world 8192 wide on a texture 2048 wide gives sx = 0.25, so tiles and decals can keep their
    // world coordinates while they draw into the texture. A world size of 0 falls back to a scale
    // of 1.
    float sx = stage->world_width > 0 ? (float)texture->width / (float)stage->world_width : 1.0f;
    float sy = stage->world_height > 0 ? (float)texture->height / (float)stage->world_height : 1.0f;
    float scale[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    g->PushWorldTransform(scale);
}

// The light highlight's picture is a round glow, black from 27.3 of its 32 texels' half-size out,
// where its multiply-add blend leaves the floor as it was: only the octagon around the glow's
// circle (with a texel's margin for the filter) is drawn, about two thirds of the square's pixels.
const float kHighlightGlowRadius = 28.5f / 32.0f;

// Bytes of a colour as the graphics table packs the current colour (truncated, alpha first).
uint32_t PackCurrentColour(const float colour[3], float alpha) {
    auto byte = [](float v) -> uint32_t {
        // Written as a negated test so that NaN also becomes 0. Truncation turns 0.5 into 127 and
        // the highlights' alpha of 0.2 into 51; values from 1 up give 255 and cannot spill into
        // the neighbouring byte.
        if (!(v > 0.0f)) return 0;
        return v >= 1.0f ? 255u : (uint32_t)(int)(v * 255.0f);
    };
    return byte(alpha) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

// The highlight's picture centred on (cx, cy) at `scale`, as DrawBitmapRS draws it unturned, cut to
// the octagon around its glow: a band across the middle and the trapezoids above and below it.
void DrawHighlightOctagon(vq_graphics_api_t* g, vq_bitmap_t* bitmap, float cx, float cy, float scale, uint32_t colour,
                          float z) {
    // The octagon whose sides touch the circle of the glow's radius: its corners at 22.5 degrees
    // from the axes, in halves of the picture (-1..1).
    const float r = kHighlightGlowRadius, t = kHighlightGlowRadius * 0.41421356f;
    const float hw = 0.5f * scale * (float)bitmap->width, hh = 0.5f * scale * (float)bitmap->height;
    // The factor 0.41421356 is the tangent of 22.5 degrees, so r = 0.891 gives t = 0.369. Each
    // quad lists the pair of corners with the smaller y first, then the other pair, both from left
    // to right.
    const float quads[3][4][2] = {{{-t, -r}, {t, -r}, {-r, -t}, {r, -t}},
                                  {{-r, -t}, {r, -t}, {-r, t}, {r, t}},
                                  {{-r, t}, {r, t}, {-t, r}, {t, r}}};
    for (const auto& quad : quads) {
        vq_vertex_t v[4];
        for (int i = 0; i < 4; ++i) {
            v[i].x = cx + quad[i][0] * hw;
            v[i].y = cy + quad[i][1] * hh;
            v[i].z = z;
            v[i].color = colour;
            // Texture coordinates follow the corner, so the picture is cut and not squeezed: -1..1
            // maps to 0..1, and -0.891 to about 0.055.
            v[i].u = 0.5f + 0.5f * quad[i][0];
            v[i].v = 0.5f + 0.5f * quad[i][1];
        }
        g->DrawBitmapQuad(bitmap, v);
    }
}

}  // namespace

void Stage_DrawCircle(float cx, float cy, float r) {
    vq_graphics_api_t* g = Gfx();
    if (!g || !g->DrawLine) return;
    // Larger circles get more segments: radius 100 gives 60, and from radius 1004 on the cap of
    // 512 holds. The lower bound of 3 catches negative radii.
    int n = (int)(r * 0.5f + 10.0f);
    if (n > 512) n = 512;
    if (n < 3) n = 3;
    const float kTwoPi = 6.2831853f;
    for (int i = 0; i < n; ++i) {
        float x0 = cx + r * cosf(kTwoPi * i / n), y0 = cy + r * sinf(kTwoPi * i / n);
        float x1 = cx + r * cosf(kTwoPi * (i + 1) / n), y1 = cy + r * sinf(kTwoPi * (i + 1) / n);
        g->DrawLine(&x0, &y0, &x1, &y1);
    }
}

// The default renderer's pieces that end in ReportOnce draw nothing and log one line each, so a
// stage can run before a full renderer is set.
void StageWorldRenderer::SetSamplePositions(Stage*, int, int) { ReportOnce(0); }
void StageWorldRenderer::SetGroundTexture(Stage*, vq_bitmap_t*) { ReportOnce(1); }
void StageWorldRenderer::RefreshLighting(Stage*) { ReportOnce(2); }
void StageWorldRenderer::DrawGroundLighting(Stage*, int, int, int, int, int) { ReportOnce(3); }
void StageWorldRenderer::DrawCellGroundTile(Stage* stage, StageCell* cell) { stage->DrawCellGroundTile(cell); }
void StageWorldRenderer::DrawPlacedGroundDecals(Stage* stage) { Stage_DrawPlacedGroundDecals(stage); }
void StageWorldRenderer::DrawGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask) {
    Stage_DrawGroundDecalNodes(stage, cell, mask);
}
void StageWorldRenderer::SweepGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask) {
    Stage_SweepGroundDecalNodes(stage, cell, mask);
}
void StageWorldRenderer::DrawActorPasses(Stage*) { ReportOnce(7); }
// False tells DrawScene that no actors were drawn here, so it takes back its draw_counter step and
// leaves them to DrawActorPasses.
bool StageWorldRenderer::DrawOpaqueActorsFirst(Stage*) { return false; }
void StageWorldRenderer::DrawParticles(Stage* stage) {
    const ParticleSubsystem* particles = World_GetParticleSubsystem();
    // The subsystem may be absent or have no stage hook; the report is made just in those cases.
    if (particles && particles->draw_stage) {
        particles->draw_stage(stage);
        return;
    }
    ReportOnce(8);
}

// Draws white outlines at ground coordinates for the actors in view: a circle of the cylinder
// radius for those that are not static, and a bounds rectangle for these and for static ones with
// a model. A static actor without a model gets neither.
void StageWorldRenderer::DrawDeveloperBoxes(Stage* stage) {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    const nArray<StageObject*>& inView = stage->visible_set.lists[STAGE_OBJECT_ACTOR];
    for (int i = 0; i < inView.Count(); ++i) {
        Actor* actor = static_cast<Actor*>(inView[i]);
        SetColor(g, 1, 1, 1);
        const float* p = actor->transform.node.world_position;
        if (!(actor->flags & ACTOR_FLAG_STATIC)) Stage_DrawCircle(p[0], p[1], actor->cylinderRadius);
        if (!(actor->flags & ACTOR_FLAG_STATIC) || actor->modelInstance.model)
            OutlineRect(g, actor->bounds.min[0], actor->bounds.min[1], actor->bounds.max[0], actor->bounds.max[1]);
    }
}

// Callers must accept null, which here means that nothing was combined.
StageCombinedModels* StageWorldRenderer::CreateCombinedModels(Stage*) {
    if (!s_reportedCombined.exchange(true))
        VQ_Log(1, "World rendering is not available yet: static scenery is not combined.");
    return nullptr;
}

void Stage_SetBlurredTargetDraw(StageBlurredTargetDraw draw) { s_blurredTargetDraw = draw; }
// Null until a draw function is set, and again after null is set, so callers must test the result.
StageBlurredTargetDraw Stage_GetBlurredTargetDraw() { return s_blurredTargetDraw; }

StageWorldRenderer* Stage_GetWorldRenderer() { return s_renderer; }
void Stage_SetWorldRenderer(StageWorldRenderer* renderer) { s_renderer = renderer ? renderer : &s_defaultRenderer; }

// Halves both sides until they fit, which keeps the proportions up to rounding. A 10000 x 6000
// world with divisor 2 and maximum 4096 goes from 5000 x 3000 to 2500 x 1500. A maximum below 1
// means no limit, and neither side ends below 1.
void Stage_GroundTextureSize(int worldWidth, int worldHeight, int divisor, int maximum, int* width, int* height) {
    // A divisor below 1 would divide by zero or flip the size: it counts as 1.
    if (divisor < 1) divisor = 1;
    int w = worldWidth / divisor, h = worldHeight / divisor;
    if (maximum >= 1) {
        while (w > maximum || h > maximum) {
            w /= 2;
            h /= 2;
        }
    }
    *width = w < 1 ? 1 : w;
    *height = h < 1 ? 1 : h;
}

// Writes first x, first y, end x and end y in cells, with the ends exclusive. The range encloses
// the points where the rays through the four screen corners meet the ground plane z = 0, so for a
// tilted view it may hold more cells than are visible.
void Stage_VisibleCellRange(Stage* stage, int range[4]) {
    StageCamera* camera = &stage->view_camera;
    const float* eye = camera->GetPosition();
    float lo[2], hi[2];
    // Negative z is above the ground. From an eye 1 or more below it no rays are traced and the
    // whole world counts as visible.
    if (eye[2] >= 1.0f) {
        lo[0] = lo[1] = 0.0f;
        hi[0] = (float)stage->world_width;
        hi[1] = (float)stage->world_height;
    } else {
        vq_program_t* program = VQI_GetCurrentProgram();
        float w = program ? (float)program->width : 0.0f, h = program ? (float)program->height : 0.0f;
        const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        for (int i = 0; i < 4; ++i) {
            float point[3];
            camera->ScreenToRay(corners[i], point);
            // ScreenToRay returns a point close to the eye, so the ray's direction is the
            // difference between the two.
            float d[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
            float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            float ground[2] = {0.0f, 0.0f};
            if (length > 0.0f) {
                for (float& v : d) v /= length;
                // A ray that runs level or upwards does not come down to the ground, and dividing
                // by a z near 0 would give a huge t. Such a corner keeps (0, 0), which stretches
                // the range to the world origin. Otherwise an eye at z = -1000 and a direction z
                // of 0.8 give t = 1250.
                if (d[2] > 1e-6f) {
                    float t = -eye[2] / d[2];
                    if (t >= 0.0f) {
                        ground[0] = eye[0] + t * d[0];
                        ground[1] = eye[1] + t * d[1];
                    }
                }
            }
            // The first corner starts the box; starting from zeros would pull the origin into the
            // range.
            if (i == 0) {
                lo[0] = hi[0] = ground[0];
                lo[1] = hi[1] = ground[1];
            } else {
                lo[0] = fminf(lo[0], ground[0]);
                lo[1] = fminf(lo[1], ground[1]);
                hi[0] = fmaxf(hi[0], ground[0]);
                hi[1] = fmaxf(hi[1], ground[1]);
            }
        }
    }
    float cell = stage->cell_size > 0 ? (float)stage->cell_size : 1.0f;
    // With cells of 100 units, a box from 250 to 510 gives first cell 2 and end 6, that is cells 2
    // to 5.
    int x0 = (int)(lo[0] / cell), y0 = (int)(lo[1] / cell);
    // The cell holding the far edge is partly visible: it is included.
    int x1 = (int)floorf(hi[0] / cell) + 1, y1 = (int)floorf(hi[1] / cell) + 1;
    // The clamps keep loops that use GetCellUnchecked inside the grid. A start beyond the grid
    // needs no upper clamp: the end is then not larger, and the loop is empty.
    range[0] = x0 < 0 ? 0 : x0;
    range[1] = y0 < 0 ? 0 : y0;
    range[2] = x1 > stage->width ? stage->width : (x1 < 0 ? 0 : x1);
    range[3] = y1 > stage->height ? stage->height : (y1 < 0 ? 0 : y1);
}

void Stage::Draw() {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    // An inactive stage clears the screen to one colour and adds nothing to the draw time.
    if (!active) {
        g->ClearScreen(0.5f, 0.3f, 0.1f);
        return;
    }
    clock_t start = clock();
    // The glow and particle batches are filled during the scene draw (actor renderers queue heads,
    // trails and glows into them) and flushed at its end; start each frame empty.
    for (int i = BITMAP_BATCH_GLOWS; i <= BITMAP_BATCH_PARTICLES_HIGH; ++i) bitmap_batches[i].Clear();
    // Done before DrawScene so that this frame's passes work with the updated lighting.
    RecalculateLighting();
    DrawScene(STAGE_DRAW_GROUND | STAGE_DRAW_GROUND_DECALS | STAGE_DRAW_ACTORS | STAGE_DRAW_SCRIPTS_AND_PARTICLES,
              0x0FFFFFFFu);
    DebugStats::Get()->draw_ticks += (int64_t)(clock() - start);
}

// flags chooses the passes, and nodeMask is handed to the first decal pass alone. Without graphics
// or cells, or once shutdown is requested, it returns before touching any graphics state.
void Stage::DrawScene(uint32_t flags, uint32_t nodeMask) {
    vq_graphics_api_t* g = Gfx();
    if (!g || ShuttingDown() || !cells) return;
    StageWorldRenderer* world = Stage_GetWorldRenderer();
    SetDepth(g, 0);
    // The settings can switch a pass off but cannot add one the caller left out. Turning
    // draw_particles off clears the bit shared with scripts, so scriptable surfaces are skipped
    // too.
    if (!EngineSettings::GetBool("draw_actors")) flags &= ~(uint32_t)STAGE_DRAW_ACTORS;
    if (!EngineSettings::GetBool("draw_ground_grid")) flags &= ~(uint32_t)STAGE_DRAW_GROUND;
    if (!EngineSettings::GetBool("draw_particles")) flags &= ~(uint32_t)STAGE_DRAW_SCRIPTS_AND_PARTICLES;
    if (!EngineSettings::GetBool("draw_decals")) flags &= ~(uint32_t)STAGE_DRAW_GROUND_DECALS;

    int range[4];
    Stage_VisibleCellRange(this, range);

    // Front to back: with the ground drawn, the opaque models go first (the ground under them then
    // fails the depth test); the floor reflection, composited onto the ground before the models,
    // keeps the order.
    bool opaqueFirst = false;
    if (flags & STAGE_DRAW_GROUND) {
        // Offset -0.5 gives the ground a slightly larger depth than the plain projection, so
        // models standing on it can hide it. With near distance 1, a point 1000 away gets about
        // 0.9995 instead of 0.9990; the later passes with +0.5 get about 0.9985 and lie in front.
        view_camera.UpdateProjection(-0.5f);
        g->PushProjectionTransform(view_camera.GetProjectionMatrix());
        if (g_mirefallow_listener) g_mirefallow_listener->DrawBeforeWorld(this);
        g->PopProjectionTransform();
        if ((flags & STAGE_DRAW_ACTORS) && !EngineSettings::GetBool("draw_reflections")) {
            // Raised before the opaque pass so that the pass already sees the new value. If it
            // declines, the step is undone here and made again before DrawActorPasses, so a scene
            // with actors raises the counter by one either way.
            ++draw_counter;
            opaqueFirst = world->DrawOpaqueActorsFirst(this);
            if (!opaqueFirst) --draw_counter;
            NeutralState(g);
            SetDepth(g, 0);
        }
        view_camera.UpdateProjection(-0.5f);
        g->PushProjectionTransform(view_camera.GetProjectionMatrix());
        // Lighting pass 0 goes under the decals and the actor passes; pass 1 follows after them.
        world->DrawGroundLighting(this, 0, range[0], range[1], range[2], range[3]);
        g->PopProjectionTransform();
    }
    g->SetPixelFilter(2);

    if (flags & STAGE_DRAW_GROUND_DECALS) {
        SetDepth(g, 0);
        for (int y = range[1]; y < range[3]; ++y) {
            for (int x = range[0]; x < range[2]; ++x)
                world->DrawGroundDecalNodes(this, GetCellUnchecked(x, y), nodeMask);
        }
        SetColor(g, 1, 1, 1);
        g->SetBlend(VQ_BLEND_NORMAL);
    }

    // Actor selection, shadows, models and attached decals belong to world rendering.
    if (flags & STAGE_DRAW_ACTORS) {
        if (!opaqueFirst) ++draw_counter;
        world->DrawActorPasses(this);
        NeutralState(g);
    }
    g->SetRenderStateBool(2, 1);
    SetDepth(g, 0);

    if (flags & STAGE_DRAW_GROUND) {
        // This block tests the same flag as the first ground block, so whenever the projection was
        // left at -0.5 this one runs and ends by setting offset 0. Leaving it out would keep the
        // camera's frustum and projection shifted.
        view_camera.UpdateProjection(0.5f);
        g->PushProjectionTransform(view_camera.GetProjectionMatrix());
        g->SetRenderStateBool(2, 1);
        g->SetRenderStateBool(4, 0);
        SetDepth(g, 0);
        world->DrawGroundLighting(this, 1, range[0], range[1], range[2], range[3]);
        SetDepth(g, 0);
        for (int y = range[1]; y < range[3]; ++y) {
            // The mask ~2u is the complement of the mask 2 used for drawing into the ground
            // texture, so the two share no bit.
            for (int x = range[0]; x < range[2]; ++x) world->DrawGroundDecalNodes(this, GetCellUnchecked(x, y), ~2u);
        }
        SetColor(g, 1, 1, 1);
        g->SetBlend(VQ_BLEND_NORMAL);
        if (EngineSettings::GetBool("draw_specular_highlights")) DrawLightHighlights();
        // DrawLightHighlights ends with additive blending and an alpha of 0.2, which would carry
        // over into the actors drawn next.
        NeutralState(g);
        DrawActorsWithoutModel();
        NeutralState(g);
        view_camera.UpdateProjection(0.0f);
        g->PopProjectionTransform();
    }
    g->SetRenderStateBool(2, 0);

    if (EngineSettings::GetBool("draw_aabbs")) {
        SetDepth(g, 0);
        world->DrawDeveloperBoxes(this);
    }
    if (EngineSettings::GetBool("draw_stage_object_bounds")) {
        SetDepth(g, 0);
        float one = 1.0f, zero = 0.0f;
        g->SetTextTransform(&one, &one, &zero);
        NeutralState(g);
        for (int kind = 1; kind <= 8; ++kind) {
            // Walks kind_lists and not the visible set, so the circles do not depend on what was
            // selected for this view.
            for (int i = 0; i < kind_lists[kind].Count(); ++i) {
                const StageObjectBounds& b = kind_lists[kind][i]->bounds;
                SetDepth(g, b.centre[2]);
                Stage_DrawCircle(b.centre[0], b.centre[1], b.extent);
            }
        }
    }

    if (flags & STAGE_DRAW_SCRIPTS_AND_PARTICLES) {
        DrawScriptableSurfaces();
        if (EngineSettings::GetBool("draw_particles")) {
            SetDepth(g, 0);
            g->SetRenderStateBool(2, 1);
            g->SetRenderStateBool(4, 0);
            world->DrawParticles(this);
            g->SetRenderStateInt(1, 0);
        }
    }
    // Puts the state back whichever passes ran, so that what is drawn next does not depend on the
    // flags or settings.
    g->SetRenderStateBool(2, 0);
    g->SetRenderStateBool(4, 0);
    SetColor(g, 1, 1, 1);
    SetAlpha(g, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    ScreenManager::ResetDrawDepth();
}

// Actors whose type has no model (bitmaps, projectiles, beams) draw in the transparent pass on the
// floor, after the lit ground; what they queue into the glow batch is drawn here, what they queue
// into the particle batches with the particles.
void Stage::DrawActorsWithoutModel() {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    const nArray<StageObject*>& inView = visible_set.lists[STAGE_OBJECT_ACTOR];
    for (int i = 0; i < inView.Count(); ++i) {
        Actor* actor = static_cast<Actor*>(inView[i]);
        // An actor with a model is left to the actor passes; one without a type or a renderer has
        // nothing to draw it.
        if (!actor->modelInstance.model && actor->type && actor->type->renderer && actor->IsVisible())
            actor->type->renderer->Draw(actor, 1);
    }
    BitmapBatch& glows = bitmap_batches[BITMAP_BATCH_GLOWS];
    // Flushed while the ground block's projection is still pushed, then cleared so that these
    // glows are not drawn a second time by a later flush.
    glows.Flush();
    glows.Clear();
}

// Specular highlights of lights on or near the ground, drawn where the eye sees their reflection.
void Stage::DrawLightHighlights() {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    g->SetBlend(VQ_BLEND_MULTIPLY_ADD);
    SetDepth(g, 0);
    SetAlpha(g, 0.2f);
    // Loaded on first use and kept. While it is null the loop skips each light, and the next call
    // tries again.
    if (!highlight_bitmap && g->GetBitmapWithCacheMode)
        highlight_bitmap = g->GetBitmapWithCacheMode("lights/light-white.png", 4);
    const float* eye = view_camera.GetPosition();
    for (int i = 0; i < lights.Count(); ++i) {
        StageLight* light = lights[i];
        const float* p = light->transform.node.world_position;
        // Since z grows downwards, a value above 0.2 means the light is sunk below the floor, and
        // it gets no highlight.
        if (!highlight_bitmap || !light->draw_hilight || p[2] > 0.2f) continue;
        // The line from the eye to the light's mirror image crosses the floor at fraction t of the
        // way from light to eye. An eye at z = -1000 and a light at z = -250 give t = 250 / 1250 =
        // 0.2, so the glow sits a fifth of the way towards the eye. If the two heights sum to
        // almost 0, t = 0 keeps it at the light's own x and y.
        float denominator = eye[2] + p[2];
        float t = fabsf(denominator) > 1e-6f ? p[2] / denominator : 0.0f;
        float centre[3] = {t * eye[0] + (1.0f - t) * p[0], t * eye[1] + (1.0f - t) * p[1], 0.0f};
        // One sixtieth of the radius: a light of radius 60 shows the picture at its own size, one
        // of 120 at double size.
        float s = light->radius * 0.016666668f;
        // The test radius is the full drawn width, more than half the diagonal of a square
        // picture, so a glow that is partly on screen is kept.
        if (!view_camera.IsSphereInView(centre, s * (float)highlight_bitmap->width)) continue;
        // A picture of odd size is drawn by DrawBitmapRS half a texel off its centre: whole.
        if ((highlight_bitmap->width & 1) || (highlight_bitmap->height & 1)) {
            g->SetColor(&light->colour[0], &light->colour[1], &light->colour[2]);
            float angle = 0.0f;
            g->DrawBitmapRS(highlight_bitmap, &centre[0], &centre[1], &angle, &s);
            continue;
        }
        // The vertices carry their own colour, so the alpha of 0.2 is packed here. It must match
        // the SetAlpha call above, which the whole-picture branch depends on, or odd and even
        // sized pictures would differ in strength.
        DrawHighlightOctagon(g, highlight_bitmap, centre[0], centre[1], s, PackCurrentColour(light->colour, 0.2f),
                             0.0f);
    }
    SetDepth(g, 0);
    g->SetBlend(VQ_BLEND_ADDITIVE);
}

void Stage::DrawScriptableSurfaces() {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    SetDepth(g, 0);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 0);
    // A surface calls its script's "OnDraw" only when the script defines it (learnt when the
    // script is set). A script may delete surfaces while drawing: each is held by its handle.
    const nArray<StageObject*>& surfaces = visible_set.lists[STAGE_OBJECT_SCRIPTABLE_SURFACE];
    std::vector<StageObjectHandle> drawn(surfaces.Count());
    for (int i = 0; i < surfaces.Count(); ++i) drawn[i].Set(surfaces[i]);
    for (const StageObjectHandle& handle : drawn) {
        StageObject* surface = handle.Get();
        // Tested just before drawing and not when the handles are collected, because a script that
        // ran earlier in this loop may have hidden or deleted the surface.
        if (!surface || !surface->IsVisible()) continue;
        g->PushWorldTransform(surface->transform.node.world_matrix);
        static_cast<StageScriptableSurface*>(surface)->DrawScript();
        g->PopWorldTransform();
    }
    g->SetRenderStateBool(2, 0);
    g->SetRenderStateBool(4, 0);
}

// Covers the whole grid instead of the visible range, because the result goes into a texture that
// outlasts the current view. Placed decals follow the tiles so that they lie on top.
void Stage::DrawGroundLayer() {
    vq_graphics_api_t* g = Gfx();
    if (!g || !cells) return;
    StageWorldRenderer* world = Stage_GetWorldRenderer();
    SetDepth(g, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) world->DrawCellGroundTile(this, GetCellUnchecked(x, y));
    }
    world->DrawPlacedGroundDecals(this);
    SetColor(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
}

// Off the main thread this sets the sample positions and raises ground_rebuild_pending; a later
// call on the main thread creates the texture and draws. The flag is lowered first, so it stays
// set only when the work was really put off.
void Stage::RebuildGroundTexture() {
    ground_rebuild_pending = false;
    vq_graphics_api_t* g = Gfx();
    if (!cells || !g) return;
    StageWorldRenderer* world = Stage_GetWorldRenderer();
    int maximum = EngineSettings::GetInt("floor_texture_max_size");
    // A setting of 0 means the device's own limit. If the device cannot be asked it stays 0, which
    // Stage_GroundTextureSize takes as no limit.
    if (maximum == 0 && g->GetMaximumTextureSize) maximum = (int)g->GetMaximumTextureSize();
    int w, h;
    Stage_GroundTextureSize(world_width, world_height, EngineSettings::GetInt("floor_texture_size_divisor"), maximum,
                            &w, &h);
    vq_bitmap_t* texture = cells[0].ground_texture;
    // A texture of the right size is kept along with its sample positions, and just its content is
    // drawn again.
    bool reuse = texture && texture->width == w && texture->height == h;
    if (!reuse) world->SetSamplePositions(this, w, h);
    if (!OnMainThread()) {
        // The loading thread may not touch render targets: the next frame finishes the rebuild.
        ground_rebuild_pending = true;
        return;
    }
    if (!reuse) {
        if (texture) g->ReleaseBitmap(texture);
        vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, w, h, 1, 1, 0, 0};
        texture = g->CreateBitmap("CELL_0", &desc);
        // Stored before the test, so after a failed creation cells[0] holds null and not the
        // released bitmap, and BakeGroundDecals returns early.
        cells[0].ground_texture = texture;
        if (!texture) {
            VQ_Log(1, "Unable to create the %d x %d ground texture.", w, h);
            return;
        }
        world->SetGroundTexture(this, texture);
    }
    world->RefreshLighting(this);

    // From here pushes and pops must balance: one render target, two world transforms from
    // PushGroundTransforms and one projection.
    g->PushRenderTarget(texture);
    g->ClearScreen(0, 0, 0);
    g->SetRenderStateBool(2, 0);
    g->SetRenderStateBool(4, 0);
    SetDepth(g, 0);
    PushGroundTransforms(g, this, texture);
    g->PushProjectionTransform(nullptr);
    DrawGroundLayer();
    SetDepth(g, 0);
    for (int i = 0; i < width * height; ++i) world->DrawGroundDecalNodes(this, &cells[i], 2);
    SetColor(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->PopProjectionTransform();
    g->PopWorldTransform();
    g->PopWorldTransform();
    g->PopRenderTargets();
    // Uses the same mask as the drawing loop above and runs after it, so that nodes are swept once
    // they are in the texture. Changing one mask without the other would sweep nodes that were not
    // drawn.
    for (int i = 0; i < width * height; ++i) world->SweepGroundDecalNodes(this, &cells[i], 2);
    ground_texture_valid = true;
}

// Adds the decals of mask 2 to the existing ground texture without clearing it or redrawing the
// tiles, so its earlier content stays. It returns at once while ground_texture_valid is true, so
// lowering that flag is what asks for a bake.
void Stage::BakeGroundDecals() {
    if (ground_texture_valid || ShuttingDown()) return;
    vq_graphics_api_t* g = Gfx();
    if (!g || !cells || !cells[0].ground_texture) return;
    StageWorldRenderer* world = Stage_GetWorldRenderer();
    vq_bitmap_t* texture = cells[0].ground_texture;
    g->PushRenderTarget(texture);
    g->SetRenderStateBool(2, 0);
    g->SetRenderStateBool(4, 0);
    PushGroundTransforms(g, this, texture);
    SetDepth(g, 0);
    for (int i = 0; i < width * height; ++i) world->DrawGroundDecalNodes(this, &cells[i], 2);
    SetColor(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->PopWorldTransform();
    g->PopWorldTransform();
    g->PopRenderTargets();
    for (int i = 0; i < width * height; ++i) world->SweepGroundDecalNodes(this, &cells[i], 2);
    ground_texture_valid = true;
}

void Stage::DrawDebugLines() {
    // The debug shapes are recorded by the AI line-of-sight test, which keeps no record list yet.
    static std::atomic<bool> reported{false};
    // The flag is static in the function, so the notice appears once for the program and not once
    // for each stage.
    if (!reported.exchange(true)) VQ_Log(1, "Stage debug lines are not recorded yet; nothing is drawn.");
}
