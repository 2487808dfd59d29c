/*
 * Gathers the geometry of many model instances into shared dynamic buffers, so that surfaces with
 * matching blend mode and material are drawn with few calls. A frame runs BeginFrame to rewind the
 * chunks, AddModel for each instance, then Draw for the opaque and the transparent pass. The first
 * append to a chunk maps its buffers and Draw unmaps them before submitting. Batches and buffers
 * outlive the frame and are freed by Clear, which the destructor also runs.
 */
#include "particles/ModelParticleBatcher.h"

#include <cstring>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/ModelInstance.h"

namespace {

vq_graphics_api_t* G() { return vq && vq->graphics ? vq->graphics : nullptr; }

int Max(int a, int b) { return a > b ? a : b; }

// Maps both buffers or neither. A chunk that is already locked returns at once, so surfaces
// appended one after another share one mapping.
bool LockChunk(ModelParticleBatcher::Chunk* chunk) {
    if (chunk->locked) return true;
    vq_graphics_api_t* g = G();
    if (!g || !g->LockVertexBuffer || !g->LockIndexBuffer || !g->UnlockVertexBuffer) return false;
    if (!g->LockVertexBuffer(chunk->vertex_buffer) || !chunk->vertex_buffer->mapped) return false;
    if (!g->LockIndexBuffer(chunk->index_buffer) || !chunk->index_buffer->mapped) {
        // Give the first lock back: locked is still 0, so UnlockChunk would skip this chunk and
        // the vertex buffer would stay mapped.
        g->UnlockVertexBuffer(chunk->vertex_buffer);
        return false;
    }
    chunk->vertex_data = chunk->vertex_buffer->mapped;
    chunk->index_data = static_cast<uint16_t*>(chunk->index_buffer->mapped);
    chunk->locked = 1;
    return true;
}

void UnlockChunk(ModelParticleBatcher::Chunk* chunk) {
    if (!chunk->locked) return;
    vq_graphics_api_t* g = G();
    if (g && g->UnlockVertexBuffer && g->UnlockIndexBuffer) {
        g->UnlockVertexBuffer(chunk->vertex_buffer);
        g->UnlockIndexBuffer(chunk->index_buffer);
    }
    chunk->vertex_data = nullptr;
    chunk->index_data = nullptr;
    chunk->locked = 0;
}

// Also takes a chunk whose buffers were only partly created, as FindChunk hands over on failure; a
// null buffer is skipped.
void FreeChunk(ModelParticleBatcher::Chunk* chunk) {
    UnlockChunk(chunk);
    vq_graphics_api_t* g = G();
    if (g && chunk->vertex_buffer && g->FreeVertexBuffer) g->FreeVertexBuffer(chunk->vertex_buffer);
    if (g && chunk->index_buffer && g->FreeIndexBuffer) g->FreeIndexBuffer(chunk->index_buffer);
    delete chunk;
}

}  // namespace

// The same pointer matches at once, two nulls included; a null never matches a real material.
bool ModelParticleBatcher::CanBatchWith(const ModelSurfaceMaterial* a, const ModelSurfaceMaterial* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (!TagSet::Equals(a->tags, b->tags)) return false;
    for (int slot = 0; slot < ModelSurfaceMaterial::SLOT_COUNT; ++slot) {
        const ModelSurfaceMaterial::TextureSlotRecord& x = a->textures[slot];
        const ModelSurfaceMaterial::TextureSlotRecord& y = b->textures[slot];
        // The factors are compared as bytes, so 0.0 and -0.0 count as different; that only costs
        // an extra batch.
        if (x.bitmap != y.bitmap || memcmp(x.factors, y.factors, sizeof(x.factors)) != 0 || x.flag0 != y.flag0 ||
            x.words[0] != y.words[0] || x.words[1] != y.words[1] || x.flag1 != y.flag1)
            return false;
    }
    return true;
}

void ModelParticleBatcher::BeginFrame() {
    for (int b = 0; b < batches.Count(); ++b)
        for (int c = 0; c < batches[b]->chunks.Count(); ++c) {
            // Only the counts go back. A chunk that is still locked keeps its mapping, and the
            // next append overwrites it from the start.
            batches[b]->chunks[c]->vertex_count = 0;
            batches[b]->chunks[c]->index_count = 0;
        }
}

// First fit: a chunk must have room for the vertices and the indices together. With 1000 of 1024
// vertices used, it still takes a surface of 24 but not one of 25.
ModelParticleBatcher::Chunk* ModelParticleBatcher::FindChunk(Batch* batch, int n, int m) {
    for (int c = 0; c < batch->chunks.Count(); ++c) {
        Chunk* chunk = batch->chunks[c];
        if (chunk->vertex_capacity - chunk->vertex_count >= n && chunk->index_capacity - chunk->index_count >= m)
            return chunk;
    }
    vq_graphics_api_t* g = G();
    if (!g || !g->CreateVertexBuffer || !g->CreateIndexBuffer) return nullptr;
    Chunk* chunk = new Chunk();
    memset(chunk, 0, sizeof(*chunk));
    // A large surface gets a chunk of its own size: 3000 vertices and 1200 indices make one of
    // 3000 by 1792.
    chunk->vertex_capacity = Max(n, kChunkVertices);
    chunk->index_capacity = Max(m, kChunkIndices);
    chunk->vertex_buffer = g->CreateVertexBuffer(7, nullptr, (uint32_t)chunk->vertex_capacity, VQ_BUFFER_USAGE_DYNAMIC);
    chunk->index_buffer = g->CreateIndexBuffer(nullptr, (uint32_t)chunk->index_capacity, VQ_BUFFER_USAGE_DYNAMIC);
    if (!chunk->vertex_buffer || !chunk->index_buffer) {
        FreeChunk(chunk);
        return nullptr;
    }
    batch->chunks.Add(chunk);
    return chunk;
}

void ModelParticleBatcher::AddModel(ModelInstance* instance, int32_t blendMode) {
    if (!instance || !instance->model) return;
    for (size_t s = 0; s < instance->surfaces.size(); ++s) {
        const ModelInstanceSurface& is = instance->surfaces[s];
        const ModelSurface* surface = is.surface;
        if (!surface || !is.vertices || !surface->indices) continue;
        int n = surface->vertex_count, m = surface->index_count;
        // A surface past 16-bit offsets cannot be indexed from one chunk.
        if (n <= 0 || m <= 0 || n > kMaximumChunkVertices) continue;
        Batch* batch = nullptr;
        for (int b = 0; b < batches.Count() && !batch; ++b)
            if (batches[b]->blend_mode == blendMode && CanBatchWith(batches[b]->material, surface->material))
                batch = batches[b];
        if (!batch) {
            batch = new Batch();
            // The batch keeps the first surface's material pointer, not a copy, and later matching
            // and drawing read through it. The material must therefore outlive the batch, or Clear
            // must run first.
            batch->material = surface->material;
            batch->blend_mode = blendMode;
            batches.Add(batch);
        }
        Chunk* chunk = FindChunk(batch, n, m);
        // On failure only this surface is dropped; the counts have not moved yet, so the chunk
        // stays consistent.
        if (!chunk || !LockChunk(chunk)) continue;
        memcpy(static_cast<uint8_t*>(chunk->vertex_data) + (size_t)chunk->vertex_count * sizeof(ModelSimpleVertex),
               is.vertices, (size_t)n * sizeof(ModelSimpleVertex));
        // Indices are relative to the surface, so they move up by the vertices already in the
        // chunk: after 100 vertices, index 5 becomes 105. The base fits 16 bits because no chunk's
        // capacity exceeds 65536 and this surface adds at least one vertex.
        uint16_t base = (uint16_t)chunk->vertex_count;
        uint16_t* out = chunk->index_data + chunk->index_count;
        for (int i = 0; i < m; ++i) out[i] = (uint16_t)(surface->indices[i] + base);
        chunk->vertex_count += n;
        chunk->index_count += m;
    }
}

void ModelParticleBatcher::Draw(int pass) {
    if (pass != 0 && pass != 1) return;
    vq_graphics_api_t* g = G();
    if (!g || !g->SetBlend || !g->SetTexture || !g->DrawVertexBufferCount) return;
    for (int b = 0; b < batches.Count(); ++b) {
        Batch* batch = batches[b];
        bool transparent = batch->material && batch->material->transparent;
        if (transparent != (pass == 1)) continue;
        vq_bitmap_t* texture =
            batch->material ? batch->material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap : nullptr;
        if (!texture) continue;
        g->SetBlend(batch->blend_mode);
        g->SetTexture(0, texture);
        for (int c = 0; c < batch->chunks.Count(); ++c) {
            Chunk* chunk = batch->chunks[c];
            // Unlock before the empty test, so that a mapped chunk without indices is released too
            // and no buffer is drawn while mapped.
            UnlockChunk(chunk);
            if (chunk->index_count == 0) continue;
            uint32_t count = (uint32_t)chunk->index_count;
            g->DrawVertexBufferCount(chunk->vertex_buffer, chunk->index_buffer, 0, &count);
        }
    }
}

void ModelParticleBatcher::Clear() {
    for (int b = 0; b < batches.Count(); ++b) {
        for (int c = 0; c < batches[b]->chunks.Count(); ++c) FreeChunk(batches[b]->chunks[c]);
        delete batches[b];
    }
    batches.Clear();
}
