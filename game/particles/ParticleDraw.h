#pragma once
// What the particle kinds draw into: the settings read once per update or draw of a system, the
// stage's three bitmap batches and its model particle batcher.
#include <cstdint>

class ModelInstance;
class ModelParticleBatcher;
struct ParticleQuadCorner;
struct vq_bitmap_t;

struct ParticleDrawContext {
    bool use_model_batchers;
    bool spawn_particles;
    bool collide_against_actors;
};
// Refreshed from the engine settings by every Update, Draw and emission.
void Particles_RefreshDrawContext();
const ParticleDrawContext& Particles_GetDrawContext();

// Queues a quad into one of the stage's bitmap batches (0, 1, 2 by height) with the blend mode as
// its layer. Installed by world rendering; without it the quad is drawn at once.
typedef void (*ParticleQuadSink)(int batch, vq_bitmap_t* bitmap, const ParticleQuadCorner corners[4], int layer);
void Particles_SetQuadSink(ParticleQuadSink sink);
void Particles_AddBitmapQuad(int batch, vq_bitmap_t* bitmap, const ParticleQuadCorner corners[4], int layer);

// The stage's model particle batcher (filled by model particles in pass 0, drawn right after).
ModelParticleBatcher* Particles_GetStageBatcher();
void Particles_AddModelToBatcher(ModelInstance* instance, int32_t blendMode);

// The instance's lighting switch follows the particle's IS_LIT flag.
void Particles_SetInstanceLit(ModelInstance* instance, bool lit);
