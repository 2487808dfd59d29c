#pragma once
// The stage's draw collectors: prop surfaces grouped by layer, effect and batchable material; textured
// quads grouped by blend mode and bitmap; actor shadows grouped by bitmap. Each keeps its storage from
// frame to frame and only resets counts, so a steady frame allocates nothing. Main thread only.
#include <cstdint>

#include "core/nArray.h"

class ShaderEffect;
class ModelSurfaceMaterial;
struct ModelDrawState;
struct ModelDrawSurface;
struct vq_bitmap_t;

// True when b exists, both tag sets are equal and every texture slot holds the same bitmap with the
// same second flag while a's first flag is clear. Colours, effect, layer and blend are not compared.
bool ModelSurfaceMaterial_CanBatchWith(const ModelSurfaceMaterial* a, const ModelSurfaceMaterial* b);

class StageRenderLists {
public:
    enum { LAYER_COUNT = 5 };
    struct Batch {
        ShaderEffect* effect;
        const ModelSurfaceMaterial* material;
        nArray<const ModelDrawSurface*> items;
    };

    StageRenderLists();
    ~StageRenderLists();
    // Every layer starts the frame without batches: a batch lives only while it has surfaces, so no
    // empty batch binds its effect and none keeps the material of a model freed since.
    void BeginFrame();
    void AddModelInstance(const ModelDrawState* drawState);
    void DrawLayer(int layer);
    void Free();
    int GetBatchCount(int layer) const;
    const Batch* GetBatch(int layer, int index) const;

private:
    struct Layer {
        nArray<Batch*> batches;  // the first `used` are this frame's; the rest are kept for reuse
        int used;
    };
    Layer layers_[LAYER_COUNT];
};

// One vertex of a queued quad: position, colour 0xAARRGGBB, texture coordinates (as vq_vertex_t).
struct BitmapBatchVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Four vertices: top-left, top-right, bottom-left, bottom-right.
struct BitmapBatchQuad {
    BitmapBatchVertex v[4];
};

class BitmapBatch {
public:
    enum { BLEND_MODE_COUNT = 9 };
    struct Bucket {
        int32_t blend_mode;
        vq_bitmap_t* bitmap;
        nArray<BitmapBatchQuad> quads;
        uint8_t flags;
    };

    BitmapBatch();
    ~BitmapBatch();
    // Copies at most nine modes as the flush order; modes outside 0..8 are left out with one report.
    void SetLayerOrder(const int32_t* modes, int count);
    void AddQuad(vq_bitmap_t* bitmap, const BitmapBatchQuad& quad, int32_t blendMode);
    // Queues the bitmap centred at (x, y), rotated and scaled, in colour (components clamped to 0..1),
    // or draws it at once with the engine setting "use_bitmap_batchers" off (read when the batch is
    // made and at every Clear, so once a frame rather than once a bitmap).
    void AddBitmapRS(vq_bitmap_t* bitmap, float x, float y, float z, float angle, float scale, int32_t blendMode,
                     const float colour[4]);
    // Draws the queued quads by the flush order; they stay queued.
    void Flush();
    void Clear();
    // Quads queued under the modes of the flush order.
    int GetQuadCount() const;
    int GetBucketCount(int32_t blendMode) const;
    const Bucket* GetBucket(int32_t blendMode, int index) const;
    void Free();

private:
    Bucket* FindBucket(vq_bitmap_t* bitmap, int32_t blendMode);
    nArray<Bucket*> buckets_[BLEND_MODE_COUNT];
    int32_t order_[BLEND_MODE_COUNT];
    int order_count_;
    bool batching_;
};

struct ActorShadowEntry {
    float x, y, alpha, scale, angle;
};

class ActorShadowQueue {
public:
    struct Bucket {
        vq_bitmap_t* bitmap;
        nArray<ActorShadowEntry> entries;
        uint8_t flags;
    };

    ~ActorShadowQueue();
    void AddShadow(vq_bitmap_t* bitmap, float x, float y, float angle, float scale, float alpha);
    // Sets each entry's alpha and draws its bitmap; colour, blend and depth are the caller's.
    void Draw();
    void Clear();
    void Free();
    int GetBucketCount() const { return buckets_.Count(); }
    const Bucket* GetBucket(int index) const { return buckets_[index]; }

private:
    nArray<Bucket*> buckets_;
};
