/*
 * Takes one bitmap particle from the system's pool and sets its turn, opacity and scale once the
 * spawn has succeeded. The scale multiplies the size the spawn gave, so 0.5 halves it.
 */
#include "particles/LaneBitmaps.h"

#include "particles/Particle.h"
#include "stage/ParticleSystem.h"

bool SpawnLaneBitmap(ParticleSystem* system, vq_bitmap_t* bitmap, const float position[3], const float velocity[3],
                     float life, float rotation, float fade, float scale) {
    if (!system || !bitmap) return false;
    BitmapParticle* particle = system->SpawnBitmapParticle(life, bitmap, position[0], position[1], position[2],
                                                           velocity[0], velocity[1], velocity[2]);
    if (!particle) return false;
    particle->rotation[2] = rotation;
    particle->opacity = fade;
    particle->size *= scale;
    return true;
}
