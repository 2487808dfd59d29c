#pragma once
// Model particles drawn in batches: each particle's transformed, lit vertices appended to shared
// dynamic buffers grouped by blend mode and material, one draw call per chunk.
#include <cstdint>

#include "core/nArray.h"

class ModelInstance;
class ModelSurfaceMaterial;
struct vq_vertex_buffer_t;
struct vq_index_buffer_t;

class ModelParticleBatcher {
public:
    // A chunk's buffers hold at most this many vertices: indices are 16-bit offsets.
    static constexpr int kMaximumChunkVertices = 65536;
    static constexpr int kChunkVertices = 1024;
    static constexpr int kChunkIndices = 1792;

    struct Chunk {
        uint8_t locked;
        vq_vertex_buffer_t* vertex_buffer;
        vq_index_buffer_t* index_buffer;
        int32_t vertex_count;
        int32_t index_count;
        int32_t vertex_capacity;
        int32_t index_capacity;
        void* vertex_data;  // locked mappings
        uint16_t* index_data;
    };
    struct Batch {
        ModelSurfaceMaterial* material;
        int32_t blend_mode;
        nArray<Chunk*> chunks;
    };

    ModelParticleBatcher() {}
    ~ModelParticleBatcher() { Clear(); }

    // Every chunk's counts to 0; buffers and batches remain.
    void BeginFrame();
    // Appends the instance's surfaces (already transformed and lit).
    void AddModel(ModelInstance* instance, int32_t blendMode);
    // Pass 0 the batches of opaque materials, pass 1 the transparent ones.
    void Draw(int pass);
    // Every batch destroyed, buffers freed.
    void Clear();

    // Whether two materials batch together: equal tag sets and, in every texture slot, the same
    // bitmap and slot values.
    static bool CanBatchWith(const ModelSurfaceMaterial* a, const ModelSurfaceMaterial* b);

    nArray<Batch*> batches;

private:
    ModelParticleBatcher(const ModelParticleBatcher&) = delete;
    ModelParticleBatcher& operator=(const ModelParticleBatcher&) = delete;
    Chunk* FindChunk(Batch* batch, int vertices, int indices);
};
