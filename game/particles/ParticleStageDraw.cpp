// The stage's particle passes and the particle bitmap batches the quads of bitmap particles go to.
#include "particles/ParticleStageDraw.h"

#include <cstring>

#include "core/vq_api.h"
#include "particles/ModelParticleBatcher.h"
#include "particles/Particle.h"
#include "particles/ParticleDraw.h"
#include "render/StageRenderLists.h"
#include "stage/StageObject.h"

namespace {

static_assert(sizeof(BitmapBatchQuad) == 4 * sizeof(ParticleQuadCorner), "a particle quad is a batch quad");

void QueueQuad(int batch, vq_bitmap_t* bitmap, const ParticleQuadCorner corners[4], int layer) {
    Stage* stage = Stage::Get();
    if (!stage || batch < 0 || batch > 2) return;
    BitmapBatchQuad quad;
    memcpy(&quad, corners, sizeof(quad));
    stage->bitmap_batches[Stage::BITMAP_BATCH_PARTICLES_LOW + batch].AddQuad(bitmap, quad, layer);
}

void DrawSystem(ParticleSystem* system) {
    system->Draw(0);
    system->Draw(1);
}

}  // namespace

void Particles_InstallStageBatches() { Particles_SetQuadSink(QueueQuad); }

void Particles_OnStageFreed(Stage* stage) {
    (void)stage;
    Particles_GetStageBatcher()->Clear();
}

void Particles_DrawStage(Stage* stage) {
    if (!stage) return;
    ModelParticleBatcher* batcher = Particles_GetStageBatcher();
    batcher->BeginFrame();
    // The particle batches are not cleared here: the stage's frame draw empties them when it starts,
    // and the projectile renderers have queued their heads and trails into them since.
    DrawSystem(&stage->particles);
    const nArray<StageObject*>& emitters = stage->kind_lists[STAGE_OBJECT_PARTICLE_EMITTER];
    for (int i = 0; i < emitters.Count(); ++i) {
        StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(emitters[i]);
        float p[3];
        emitter->GetWorldPosition(p);
        if (emitter->GetEffect() && stage->view_camera.IsSphereInView(p, emitter->visual_radius * 1.3f))
            DrawSystem(&emitter->particles);
    }
    vq_graphics_api_t* g = vq && vq->graphics ? vq->graphics : nullptr;
    if (g && g->SetRenderStateInt && g->SetRenderStateBool) {
        g->SetRenderStateInt(1, 2);
        g->SetRenderStateBool(4, 1);
        batcher->Draw(0);
        g->SetRenderStateBool(2, 1);
        g->SetRenderStateBool(4, 0);
        batcher->Draw(1);
        g->SetRenderStateInt(1, 0);
    }
    for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i)
        stage->bitmap_batches[i].Flush();
}
