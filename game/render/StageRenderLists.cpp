/*
 * Collects draw work during a frame and replays it grouped, so that surfaces or quads sharing
 * state are drawn together. Model surfaces go through AddModelInstance into batches and come out
 * layer by layer in DrawLayer; quads go into buckets per blend mode and bitmap until Flush;
 * shadows go into buckets per bitmap until Draw. Drawing consumes nothing: BeginFrame or the Clear
 * methods empty the collections, and without them the next frame would draw the old content again.
 * The pooled batches and buckets belong to their collector and are deleted in Free, while bitmaps,
 * effects, materials and surfaces are only pointed to.
 */
#include "render/StageRenderLists.h"

#include <atomic>
#include <cmath>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/TagSet.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/ModelDrawState.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// Null until the API table and its graphics part exist, which is why the drawing methods test the
// result before using it.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// Shared by all BitmapBatch objects, so a bad mode passed every frame logs once per run instead of
// flooding the log.
std::atomic<bool> s_blendReported(false);

// Guards the indexing of buckets_, which has one list per mode: 0 and 8 pass, -1 and 9 are
// refused.
bool ValidBlendMode(int32_t mode) {
    if (mode >= 0 && mode < BitmapBatch::BLEND_MODE_COUNT) return true;
    if (!s_blendReported.exchange(true)) VQ_Log(1, "BitmapBatch: blend mode %d is not one of 0..8; ignored.", mode);
    return false;
}

template <class T>
void FreeAll(nArray<T*>& array) {
    // The arrays hold owning pointers, so the elements are deleted before the pointers to them are
    // dropped.
    for (int i = 0; i < array.Count(); ++i) delete array[i];
    array.Clear();
    array.SetCapacity(0);
}

uint32_t PackClamped(const float c[4]) {
    return PackDrawColor(ClampUnit(c[0]), ClampUnit(c[1]), ClampUnit(c[2]), ClampUnit(c[3]));
}

}  // namespace

// The order of the arguments matters, since only a's first flag is tested. A material with that
// flag set in some slot fails even against itself, so its surface opens a new batch each time it
// is added.
bool ModelSurfaceMaterial_CanBatchWith(const ModelSurfaceMaterial* a, const ModelSurfaceMaterial* b) {
    if (!a || !b) return false;
    if (!TagSet::Equals(a->tags, b->tags)) return false;
    for (int s = 0; s < ModelSurfaceMaterial::SLOT_COUNT; ++s) {
        const ModelSurfaceMaterial::TextureSlotRecord& x = a->textures[s];
        const ModelSurfaceMaterial::TextureSlotRecord& y = b->textures[s];
        if (x.flag0 || x.bitmap != y.bitmap || x.flag1 != y.flag1) return false;
    }
    return true;
}

// ---- StageRenderLists ----

StageRenderLists::StageRenderLists() {
    // The counts have no initialiser of their own, and AddModelInstance reads them even if no
    // BeginFrame came before.
    for (Layer& layer : layers_) layer.used = 0;
}

StageRenderLists::~StageRenderLists() { Free(); }

void StageRenderLists::BeginFrame() {
    for (Layer& layer : layers_) {
        // Only the batches in use need resetting; those past the count were emptied by an earlier
        // BeginFrame.
        for (int i = 0; i < layer.used; ++i) {
            layer.batches[i]->items.Clear();
            layer.batches[i]->effect = nullptr;
            layer.batches[i]->material = nullptr;
        }
        layer.used = 0;
    }
}

// Stores pointers to the state's entries, not copies, so the draw state must stay alive and in
// place until its layers are drawn.
void StageRenderLists::AddModelInstance(const ModelDrawState* state) {
    if (!state) return;
    for (int e = 0; e < state->entry_count && e < ModelDrawState::MAX_ENTRIES; ++e) {
        const ModelDrawSurface* entry = &state->entries[e];
        const ModelSurfaceMaterial* material = entry->material;
        // A surface without a material goes to layer 0. Since the search below needs a material on
        // both sides, such a surface always gets a batch of its own.
        int index = material ? material->render_layer : 0;
        if (index < 0 || index >= LAYER_COUNT) continue;
        Layer& layer = layers_[index];
        Batch* batch = nullptr;
        for (int i = 0; i < layer.used && !batch; ++i) {
            Batch* b = layer.batches[i];
            if (b->material && b->effect == entry->effect && ModelSurfaceMaterial_CanBatchWith(material, b->material))
                batch = b;
        }
        if (!batch) {
            // The pool grows only when all its batches are taken. With three pooled and two used,
            // the third is reused; with three used, a fourth is allocated.
            if (layer.used == layer.batches.Count()) layer.batches.Add(new Batch());
            batch = layer.batches[layer.used++];
            batch->effect = entry->effect;
            batch->material = material;
        }
        batch->items.Add(entry);
    }
}

// Batches are drawn in the order in which their first surface was added, and surfaces within a
// batch in the order of adding.
void StageRenderLists::DrawLayer(int index) {
    vq_graphics_api_t* g = G();
    if (!g || index < 0 || index >= LAYER_COUNT) return;
    Layer& layer = layers_[index];
    for (int i = 0; i < layer.used; ++i) {
        Batch* batch = layer.batches[i];
        if (!batch->effect || batch->items.IsEmpty()) continue;
        batch->effect->Bind();
        // The material that opened the batch supplies the textures for all its items, which works
        // because joining required equal bitmaps.
        batch->effect->BindMaterialTextures(batch->material);
        if (batch->material && g->SetBlend) g->SetBlend(batch->material->blend_mode);
        uint32_t format = batch->effect->shader ? batch->effect->GetVertexFormat() : 0;
        for (int k = 0; k < batch->items.Count(); ++k) {
            const ModelDrawSurface* entry = batch->items[k];
            // A vertex buffer laid out for another format than the shader reads would be
            // misinterpreted, so that surface is skipped. Without a shader or a vertex buffer
            // there is nothing to compare and the effect decides.
            if (batch->effect->shader && entry->vertex_buffer && entry->vertex_buffer->format != format) continue;
            batch->effect->SetInstanceConstants(entry);
            batch->effect->DrawSurface(entry);
        }
    }
}

void StageRenderLists::Free() {
    for (Layer& layer : layers_) {
        for (int i = 0; i < layer.batches.Count(); ++i) delete layer.batches[i];
        layer.batches.Clear();
        layer.batches.SetCapacity(0);
        layer.used = 0;
    }
}

// An invalid layer counts as empty, and GetBatch relies on that to reject a bad layer through its
// index test alone.
int StageRenderLists::GetBatchCount(int layer) const {
    return layer >= 0 && layer < LAYER_COUNT ? layers_[layer].used : 0;
}

const StageRenderLists::Batch* StageRenderLists::GetBatch(int layer, int index) const {
    if (index < 0 || index >= GetBatchCount(layer)) return nullptr;
    return layers_[layer].batches[index];
}

// ---- BitmapBatch ----

BitmapBatch::BitmapBatch() : order_count_(0), batching_(RenderSettings::GetEngineSetting("use_bitmap_batchers")) {
    // The order count starts at zero, so quads can be queued but Flush draws none until
    // SetLayerOrder is called.
    for (int32_t& mode : order_) mode = 0;
}

BitmapBatch::~BitmapBatch() { Free(); }

void BitmapBatch::SetLayerOrder(const int32_t* modes, int count) {
    order_count_ = 0;
    if (!modes || count <= 0) return;
    if (count > BLEND_MODE_COUNT) {
        VQ_Log(1, "BitmapBatch::SetLayerOrder: %d blend modes given; the first %d are taken.", count,
               (int)BLEND_MODE_COUNT);
        // The cut comes before the validity test: of ten modes with a bad first one, nine are
        // looked at and eight kept.
        count = BLEND_MODE_COUNT;
    }
    for (int i = 0; i < count; ++i) {
        if (ValidBlendMode(modes[i])) order_[order_count_++] = modes[i];
    }
}

// The mode indexes the array unchecked, so callers validate it first. A null bitmap is a key like
// any other and gets its own bucket.
BitmapBatch::Bucket* BitmapBatch::FindBucket(vq_bitmap_t* bitmap, int32_t blendMode) {
    nArray<Bucket*>& list = buckets_[blendMode];
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i]->bitmap == bitmap) return list[i];
    }
    Bucket* bucket = new Bucket();
    bucket->blend_mode = blendMode;
    bucket->bitmap = bitmap;
    bucket->flags = 0;
    list.Add(bucket);
    return bucket;
}

void BitmapBatch::AddQuad(vq_bitmap_t* bitmap, const BitmapBatchQuad& quad, int32_t blendMode) {
    if (!ValidBlendMode(blendMode)) return;
    FindBucket(bitmap, blendMode)->quads.Add(quad);
}

void BitmapBatch::AddBitmapRS(vq_bitmap_t* bitmap, float x, float y, float z, float angle, float scale,
                              int32_t blendMode, const float colour[4]) {
    if (!ValidBlendMode(blendMode)) return;
    // The immediate path draws in call order, ignores the flush order, and leaves its blend,
    // alpha, depth and colour set on the graphics API.
    if (!batching_) {
        vq_graphics_api_t* g = G();
        if (!g) return;
        float r = ClampUnit(colour[0]), gr = ClampUnit(colour[1]), b = ClampUnit(colour[2]), a = ClampUnit(colour[3]);
        g->SetBlend(blendMode);
        g->SetAlpha(&a);
        g->SetDepth(&z);
        g->SetColor(&r, &gr, &b);
        g->DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
        return;
    }
    uint32_t packed = PackClamped(colour);
    float w = bitmap ? (float)bitmap->width : 0.0f, h = bitmap ? (float)bitmap->height : 0.0f;
    // Half extents are rotated about the centre to give the corners. A 10 by 20 bitmap at (100,
    // 50) with scale 2 and angle 0 has half extents 10 and 20, so its corners run from (90, 30) to
    // (110, 70).
    float hw = scale * 0.5f * w, hh = scale * 0.5f * h;
    float s = sinf(angle), c = cosf(angle);
    BitmapBatchQuad q;
    q.v[0] = {x - c * hw + s * hh, y - s * hw - c * hh, z, packed, 0.0f, 0.0f};
    q.v[1] = {x + c * hw + s * hh, y + s * hw - c * hh, z, packed, 1.0f, 0.0f};
    q.v[2] = {x - c * hw - s * hh, y - s * hw + c * hh, z, packed, 0.0f, 1.0f};
    q.v[3] = {x + c * hw - s * hh, y + s * hw + c * hh, z, packed, 1.0f, 1.0f};
    FindBucket(bitmap, blendMode)->quads.Add(q);
}

void BitmapBatch::Flush() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    // Backs the cast in the loop below. It compares sizes only, so a change in the order of the
    // fields would still compile and must be matched by hand.
    static_assert(sizeof(BitmapBatchVertex) == sizeof(vq_vertex_t), "a batch vertex is a graphics vertex");
    float one = 1.0f, zero = 0.0f, white = 1.0f;
    int32_t align = 0;
    // Starts from neutral state, because earlier drawing, such as the immediate path of
    // AddBitmapRS, leaves its own alpha and colour behind.
    g->SetShader(nullptr);
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&align);
    g->SetAlpha(&one);
    g->SetColor(&white, &white, &white);
    g->SetBlend(VQ_BLEND_NORMAL);
    for (int o = 0; o < order_count_; ++o) {
        nArray<Bucket*>& list = buckets_[order_[o]];
        for (int i = 0; i < list.Count(); ++i) {
            Bucket* bucket = list[i];
            // Buckets outlive their quads, so an empty one may name a bitmap no longer in use; it
            // is passed over without touching that pointer.
            if (bucket->quads.IsEmpty()) continue;
            g->SetBlend(bucket->blend_mode);
            for (int k = 0; k < bucket->quads.Count(); ++k)
                g->DrawBitmapQuad(bucket->bitmap, reinterpret_cast<const vq_vertex_t*>(bucket->quads[k].v));
        }
    }
}

void BitmapBatch::Clear() {
    // Reading the setting here keeps one mode of drawing for the whole span between two calls.
    batching_ = RenderSettings::GetEngineSetting("use_bitmap_batchers");
    for (nArray<Bucket*>& list : buckets_) {
        for (int i = 0; i < list.Count(); ++i) list[i]->quads.Clear();
    }
}

int BitmapBatch::GetQuadCount() const {
    int n = 0;
    for (int o = 0; o < order_count_; ++o) {
        const nArray<Bucket*>& list = buckets_[order_[o]];
        for (int i = 0; i < list.Count(); ++i) n += list[i]->quads.Count();
    }
    return n;
}

// Counts buckets kept from earlier frames too, including those without quads now.
int BitmapBatch::GetBucketCount(int32_t blendMode) const {
    return blendMode >= 0 && blendMode < BLEND_MODE_COUNT ? buckets_[blendMode].Count() : 0;
}

const BitmapBatch::Bucket* BitmapBatch::GetBucket(int32_t blendMode, int index) const {
    if (index < 0 || index >= GetBucketCount(blendMode)) return nullptr;
    return buckets_[blendMode][index];
}

void BitmapBatch::Free() {
    for (nArray<Bucket*>& list : buckets_) FreeAll(list);
}

// ---- ActorShadowQueue ----

ActorShadowQueue::~ActorShadowQueue() { Free(); }

// The first shadow with a given bitmap fixes that bucket's place in the drawing order; later ones
// join it.
void ActorShadowQueue::AddShadow(vq_bitmap_t* bitmap, float x, float y, float angle, float scale, float alpha) {
    Bucket* bucket = nullptr;
    for (int i = 0; i < buckets_.Count() && !bucket; ++i) {
        if (buckets_[i]->bitmap == bitmap) bucket = buckets_[i];
    }
    if (!bucket) {
        bucket = new Bucket();
        bucket->bitmap = bitmap;
        bucket->flags = 0;
        buckets_.Add(bucket);
    }
    // The entry's fields are ordered x, y, alpha, scale, angle, unlike the parameters, so this
    // initialiser must follow the struct.
    bucket->entries.Add(ActorShadowEntry{x, y, alpha, scale, angle});
}

void ActorShadowQueue::Draw() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    for (int i = 0; i < buckets_.Count(); ++i) {
        Bucket* bucket = buckets_[i];
        for (int k = 0; k < bucket->entries.Count(); ++k) {
            ActorShadowEntry& e = bucket->entries[k];
            g->SetAlpha(&e.alpha);
            g->DrawBitmapRS(bucket->bitmap, &e.x, &e.y, &e.angle, &e.scale);
        }
    }
}

void ActorShadowQueue::Clear() {
    for (int i = 0; i < buckets_.Count(); ++i) buckets_[i]->entries.Clear();
}

void ActorShadowQueue::Free() { FreeAll(buckets_); }
