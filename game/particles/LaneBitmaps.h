#pragma once
// Bitmap particles that travel a lane (the traffic spawners' flat traffic): one particle from the
// system's pool, turned, faded with height and scaled.
class ParticleSystem;
struct vq_bitmap_t;

// False when the pool has no particle left (or the bitmap or system is missing).
bool SpawnLaneBitmap(ParticleSystem* system, vq_bitmap_t* bitmap, const float position[3], const float velocity[3],
                     float life, float rotation, float fade, float scale);
