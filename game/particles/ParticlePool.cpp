/*
 * Keeps a pool's particles in one array and threads them through their own previous and next
 * links, so taking or returning one moves it between two lists and allocates nothing.
 * ParticlePool_Create ends with a reset, which puts the whole array on the free list; after that,
 * take and return keep live_count in step with the live list. The class code picks the array's
 * type at creation and again at destruction, so it must not change in between.
 */
#include "particles/ParticlePool.h"

#include "particles/Particle.h"

namespace {

template <class T>
void MakeStorage(ParticlePool* pool) {
    T* array = new T[pool->capacity];
    pool->storage = array;
    for (int i = 0; i < pool->capacity; ++i) {
        pool->particles[i] = &array[i];
        array[i].class_code = pool->class_code;
    }
}

}  // namespace

ParticlePool* ParticlePool_Create(int32_t classCode, int32_t capacity) {
    if (capacity <= 0) return nullptr;
    ParticlePool* pool = new ParticlePool();
    pool->capacity = capacity;
    pool->class_code = classCode;
    pool->particles = new Particle*[capacity];
    if (classCode == PARTICLE_CLASS_MODEL)
        MakeStorage<ModelParticle>(pool);
    else if (classCode == PARTICLE_CLASS_TEXT)
        MakeStorage<TextParticle>(pool);
    else
        MakeStorage<BitmapParticle>(pool);
    ParticlePool_Reset(pool);
    return pool;
}

void ParticlePool_Destroy(ParticlePool* pool) {
    if (!pool) return;
    // Storage is a void pointer, so the cast must name the type MakeStorage allocated.
    if (pool->class_code == PARTICLE_CLASS_MODEL)
        delete[] static_cast<ModelParticle*>(pool->storage);
    else if (pool->class_code == PARTICLE_CLASS_TEXT)
        delete[] static_cast<TextParticle*>(pool->storage);
    else
        delete[] static_cast<BitmapParticle*>(pool->storage);
    delete[] pool->particles;
    delete pool;
}

void ParticlePool_Reset(ParticlePool* pool) {
    pool->live_count = 0;
    pool->live_head = nullptr;
    for (int i = 0; i < pool->capacity; ++i) {
        Particle* p = pool->particles[i];
        p->previous = i > 0 ? pool->particles[i - 1] : nullptr;
        p->next = i + 1 < pool->capacity ? pool->particles[i + 1] : nullptr;
    }
    // Needs no check: a pool is never created with a capacity below 1.
    pool->free_head = pool->particles[0];
}

Particle* ParticlePool_Take(ParticlePool* pool) {
    Particle* p = pool->free_head;
    if (!p) return nullptr;
    pool->free_head = p->next;
    if (pool->free_head) pool->free_head->previous = nullptr;
    p->previous = nullptr;
    p->next = pool->live_head;
    if (pool->live_head) pool->live_head->previous = p;
    pool->live_head = p;
    ++pool->live_count;
    return p;
}

void ParticlePool_Return(ParticlePool* pool, Particle* p) {
    // Without a previous particle, p is taken to be the live head, so p must really be live.
    if (p->previous)
        p->previous->next = p->next;
    else
        pool->live_head = p->next;
    if (p->next) p->next->previous = p->previous;
    p->previous = nullptr;
    p->next = pool->free_head;
    if (pool->free_head) pool->free_head->previous = p;
    pool->free_head = p;
    --pool->live_count;
}
