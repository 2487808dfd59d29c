/*
 * Holds the settings snapshot, the quad sink and the shared model batcher that particles are drawn
 * through. A quad goes to the installed sink; without one it goes straight to the graphics
 * service, and is dropped when that service or its quad calls are absent. The snapshot and the
 * sink are plain globals without a lock; only the flag for the log message is atomic.
 */
#include "particles/ParticleDraw.h"

#include <atomic>
#include <cstring>

#include "core/Log.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "particles/ModelParticleBatcher.h"
#include "particles/Particle.h"
#include "render/ModelInstance.h"
#include "stage/WorldServices.h"

namespace {
ParticleDrawContext s_context = {false, true, true};
ParticleQuadSink s_sink = nullptr;
std::atomic<bool> s_sinkReported{false};
}  // namespace

void Particles_RefreshDrawContext() {
    s_context.use_model_batchers = EngineSettings::GetBool("use_model_batchers");
    s_context.spawn_particles = EngineSettings::GetBool("spawn_particles");
    s_context.collide_against_actors = EngineSettings::GetBool("particles_collide_against_actors");
}

const ParticleDrawContext& Particles_GetDrawContext() { return s_context; }

void Particles_SetQuadSink(ParticleQuadSink sink) { s_sink = sink; }

void Particles_AddBitmapQuad(int batch, vq_bitmap_t* bitmap, const ParticleQuadCorner corners[4], int layer) {
    if (s_sink) {
        s_sink(batch, bitmap, corners, layer);
        return;
    }
    // The exchange returns the old value, so the message is logged once even if several threads
    // get here together.
    if (!s_sinkReported.exchange(true))
        VQ_Log(0, "Stage bitmap batches are not available yet: particle quads are drawn one by one.");
    vq_graphics_api_t* g = vq && vq->graphics ? vq->graphics : nullptr;
    if (!g || !g->DrawBitmapQuad || !g->SetBlend) return;
    vq_vertex_t vertices[4];
    // The corners are copied as raw bytes, so ParticleQuadCorner and vq_vertex_t must keep the
    // same size and field order.
    memcpy(vertices, corners, sizeof(vertices));
    g->SetBlend(layer);
    g->DrawBitmapQuad(bitmap, vertices);
}

ModelParticleBatcher* Particles_GetStageBatcher() {
    // Its buffers belong to the graphics service, which is gone at static destruction.
    static ModelParticleBatcher* s_batcher = new ModelParticleBatcher();
    return s_batcher;
}

void Particles_AddModelToBatcher(ModelInstance* instance, int32_t blendMode) {
    Particles_GetStageBatcher()->AddModel(instance, blendMode);
}

void Particles_SetInstanceLit(ModelInstance* instance, bool lit) {
    if (instance) instance->SetLit(lit);
}
