/*
 * Supplies the UI with model views, blurs and antialiased bitmaps through a table of function
 * pointers. The UI sees models and views as untyped handles: a model from ModelGet is passed to
 * ModelViewCreate, the view is refreshed and drawn, then destroyed, and the model is given back
 * through ModelRelease. A view owns its pose and animation but only borrows the model, so the
 * model has to outlive it. The two filter hooks use the effects held by the shared
 * ShaderEffectManager and draw nothing while these do not exist.
 */
#include "render/UIRenderHooks.h"

#include <math.h>

#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "render/Model.h"
#include "render/ModelDrawState.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "render/Skeleton.h"
#include "ui/UIGameHooks.h"

namespace {

// What the model component draws: the model's draw state, its pose and animation.
struct UIModelView {
    // Borrowed: ModelViewDestroy still reads its surfaces but does not release it.
    Model* model = nullptr;
    ModelDrawState state;
    // Null for a model that is not skinned or was not ready at creation; the animation is loaded
    // only when this exists.
    SkeletonPose* pose = nullptr;
    SkeletonAnimation* animation = nullptr;
};

// Each texture bitmap of every surface's material, loaded again by name (enter) or released once.
void TakeTextures(Model* model, bool take) {
    // Called with true when a view is created and with false when it is destroyed, so the two
    // walks must visit the same slots. Surfaces, materials and bitmaps may be null and are passed
    // over.
    for (ModelSurface* surface : model->surfaces) {
        ModelSurfaceMaterial* material = surface ? surface->material : nullptr;
        if (!material) continue;
        for (auto& slot : material->textures) {
            vq_bitmap_t* bitmap = slot.bitmap;
            if (!bitmap) continue;
            if (take && bitmap->name)
                VQ_Graphics_LoadBitmap(bitmap->name, VQ_CACHE_HW_DATA);
            else if (!take)
                VQ_Graphics_ReleaseBitmap(bitmap);
        }
    }
}

void* ModelGet(const char* name) { return ModelManager::GetModel(ModelManager::Get(), name); }

void ModelRelease(void* model) { ModelManager::ReleaseModel(ModelManager::Get(), static_cast<Model*>(model)); }

const char* ModelName(void* model) { return static_cast<Model*>(model)->name.Get(); }

void ModelExtent(void* handle, float* width, float* height) {
    Model* model = static_cast<Model*>(handle);
    *width = model->bbox_max[0] - model->bbox_min[0];
    *height = model->bbox_max[1] - model->bbox_min[1];
    // The negated test also turns a not-a-number into 0. A box with minimum 5 and maximum -5 would
    // give -10 and is reported as 0.
    if (!(*width > 0)) *width = 0;
    if (!(*height > 0)) *height = 0;
}

// A model still loading, or one without surfaces, has nothing to pose yet.
bool IsReady(const Model* model) { return model && !model->loading && !model->surfaces.empty(); }

// Whether the view is posed is settled here once; ModelViewRefresh renews surfaces and effects but
// adds no pose later.
void* ModelViewCreate(void* handle, const char* animation) {
    Model* model = static_cast<Model*>(handle);
    UIModelView* view = new UIModelView();
    view->model = model;
    bool ready = IsReady(model);
    // Only a weighted model is posed: a rigid one whose bones only mark places (a gun's barrel)
    // has no skinning vertices, and a skinned effect would find no buffer to draw it from.
    if (ready && model->skeleton && model->GetVertexWeightCount() >= 1) view->pose = new SkeletonPose(model->skeleton);
    // Init takes the pose, so the pose has to be made first.
    ModelDrawState::Init(&view->state, model, view->pose);
    // An animation moves only a pose, so its name is ignored for an unposed model, as is a null or
    // empty name. A failed load leaves the view in its unanimated pose.
    if (view->pose && animation && *animation) {
        view->animation = SkeletonAnimation::LoadFromFile(animation);
        if (view->animation) view->animation->BindToSkeleton(model->skeleton);
    }
    TakeTextures(model, true);
    return view;
}

void ModelViewDestroy(void* handle) {
    UIModelView* view = static_cast<UIModelView*>(handle);
    // Goes first, while the view still leads to the model.
    TakeTextures(view->model, false);
    if (view->animation) SkeletonAnimation::Destroy(view->animation);
    delete view->pose;
    delete view;
}

void ModelViewRefresh(void* handle) {
    UIModelView* view = static_cast<UIModelView*>(handle);
    // Surfaces come before effects, so that the effects are bound to the refreshed entries.
    ModelDrawState::RefreshSurfaces(&view->state);
    ModelDrawState::BindShaderEffects(&view->state, true);
}

void ModelViewDraw(void* handle, const vq_ui_model_draw_t* d) {
    UIModelView* view = static_cast<UIModelView*>(handle);
    ModelDrawLighting& lighting = view->state.lighting;
    for (int i = 0; i < 3; ++i) lighting.multiply_color[i] = d->color[i];
    lighting.multiply_color[3] = d->alpha;
    // Held to 0..8 before it bounds the loop: -1 gives 0 and 12 gives 8. Slots past the count keep
    // old values, and the stored count marks them as unused.
    int count = d->light_count < 0 ? 0 : d->light_count > 8 ? 8 : d->light_count;
    lighting.light_count = count;
    for (int i = 0; i < count; ++i) {
        const vq_ui_light_t& l = d->lights[i];
        const float position[4] = {l.x, l.y, l.z, l.radius};
        const float colour[4] = {l.r, l.g, l.b, l.a};
        for (int k = 0; k < 4; ++k) {
            lighting.lights[i].position_radius[k] = position[k];
            lighting.lights[i].color[k] = colour[k];
        }
    }
    if (view->pose && view->animation) {
        // The animation sets the pose first, then the transforms are computed from it with the
        // view's world matrix; swapped, the model would be drawn one step behind.
        view->pose->ApplyAnimation(view->animation, 0,
                                   Render_UIAnimationTime(view->animation->duration, d->ui_clock_ms));
        view->pose->UpdateTransforms(view->state.world_matrix);
    }
    // The alpha is written into the entries as well as the lighting, and again on each draw,
    // because it may change between draws.
    for (int i = 0; i < view->state.entry_count; ++i) {
        view->state.entries[i].material_color[3] = d->alpha;
        view->state.entries[i].glow_color[3] = d->alpha;
    }
    if (d->edit_mode) view->model->DrawBoundingBox();
    view->model->Draw(&view->state);
}

void DrawBlurred(vq_bitmap_t* source, const vq_ui_blur_t* blur) {
    ShaderEffectManager* manager = ShaderEffectManager::Get();
    ShaderEffectGaussianBlur* effect = manager ? manager->gaussianBlur : nullptr;
    if (!effect) return;
    // The effect object is shared, so spacing, passes and strength are set before each use;
    // otherwise the values of the previous blur would apply.
    effect->spacing = blur->spread;
    effect->passes = blur->passes;
    effect->strength = blur->weight;
    if (blur->covers_screen)
        ShaderEffect::DrawPassesQuad(effect, source, blur->x, blur->y, blur->w, blur->h, blur->alpha);
    else
        ShaderEffect::DrawThroughRenderTarget(effect, source, blur->x, blur->y, blur->alpha, blur->scale);
}

void DrawAntialiased(vq_bitmap_t* source, float x, float y, float w, float h, float scale) {
    ShaderEffectManager* manager = ShaderEffectManager::Get();
    ShaderEffectPostProcessing* effect = manager ? manager->postProcessing : nullptr;
    if (!effect || !source) return;
    // A positive width selects an explicit size; otherwise the size comes from the bitmap and the
    // scale. A 200 by 100 bitmap at (10, 20) with scale 0.5 is then centred at (60, 45).
    if (w > 0) {
        ShaderEffectPostProcessing::DrawBitmapTinted(effect, source, x, y, w, h);
    } else {
        // Placed by its top-left corner: the helper centres.
        float cx = x + (float)source->width * scale * 0.5f, cy = y + (float)source->height * scale * 0.5f;
        ShaderEffectPostProcessing::DrawBitmap(effect, source, cx, cy, scale);
    }
}

bool BlursForLowPerf() { return RenderSettings::GetEngineSetting("ui_blurs_for_low_perf"); }

}  // namespace

// The remainder is taken in whole milliseconds before the conversion to float, so a long-running
// clock loses no precision. A duration of 1.5 gives a period of 1500; a clock of 4000 leaves 1000,
// which is 1.0 second.
float Render_UIAnimationTime(float duration, int64_t ui_clock_ms) {
    double period = trunc((double)duration * 1000.0);
    // Written as a negation so that a not-a-number duration also ends here. It keeps the period at
    // 1 or more, since a zero would make the modulo below divide by zero.
    if (!(period >= 1) || ui_clock_ms < 0) return 0;
    // A period this large might not fit in 64 bits, where the cast would be undefined; the clock
    // is returned without looping.
    if (period > 9.2e18) return (float)(0.001 * (double)ui_clock_ms);
    return (float)(0.001 * (double)(ui_clock_ms % (int64_t)period));
}

// The functions above are local to this unit, so the UI reaches them only through these slots.
void Render_ConnectUIHooks() {
    vq_ui_game_hooks_t* hooks = VQI_GetUIGameHooks();
    hooks->ModelGet = ModelGet;
    hooks->ModelRelease = ModelRelease;
    hooks->ModelName = ModelName;
    hooks->ModelExtent = ModelExtent;
    hooks->ModelViewCreate = ModelViewCreate;
    hooks->ModelViewDestroy = ModelViewDestroy;
    hooks->ModelViewRefresh = ModelViewRefresh;
    hooks->ModelViewDraw = ModelViewDraw;
    hooks->DrawBlurred = DrawBlurred;
    hooks->DrawAntialiased = DrawAntialiased;
    hooks->BlursForLowPerf = BlursForLowPerf;
}
