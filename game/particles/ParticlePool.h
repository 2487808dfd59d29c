#pragma once
// One fixed-size pool of particles of one class: every particle on the free list or the live list,
// both used as stacks (the newest live particle first).
#include <cstdint>

class Particle;

struct ParticlePool {
    Particle** particles;  // capacity entries, in array order
    void* storage;         // the array of the class's particles, allocated at once
    int32_t capacity;
    int32_t live_count;
    Particle* live_head;
    Particle* free_head;
    int32_t class_code;
};

// A pool of that many particles of the class (1 bitmap, 2 model, 3 text), every particle on the
// free list in array order; null for a size of 0 or less.
ParticlePool* ParticlePool_Create(int32_t classCode, int32_t capacity);
// Runs every particle's destructor.
void ParticlePool_Destroy(ParticlePool* pool);
// Every particle back on the free list in array order, without release or death handling.
void ParticlePool_Reset(ParticlePool* pool);
// The free head moved to the front of the live list, or null when none is free.
Particle* ParticlePool_Take(ParticlePool* pool);
// Unlinks a live particle and pushes it on the free list.
void ParticlePool_Return(ParticlePool* pool, Particle* particle);
