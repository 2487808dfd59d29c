/*
 * Allocates a fixed array of objects for each kind once and lends them out through a stack of free
 * pointers. Init must run before Get, which returns null until then. Get pops an object and resets
 * it; Release checks that the address belongs to a pool, ends the object's life and pushes it
 * back. Requests that find their pool empty are counted until ReportRefusals sums them up. Free
 * destroys the arrays, so pointers to pooled objects die with them.
 */
#include "stage/StageObjectPools.h"

#include "actors/Actor.h"

#include "core/CoreServices.h"
#include "core/Log.h"
#include "stage/StageCamera.h"

namespace {

const int kPoolSizes[9] = {0, 1024, 512, 12288, 128, 4096, 128, 1024, 32};

// One kind's objects, constructed in place in one array, and the free stack.
struct Pool {
    char* begin = nullptr;
    // Bytes from one object to the next: the size of the concrete class, since stepping by the
    // size of StageObject would land inside objects.
    size_t stride = 0;
    int size = 0;
    // Entries 0 to free_count - 1 are the free objects; the last one is handed out first.
    StageObject** free_stack = nullptr;
    int free_count = 0;
    int refused = 0;  // requests refused since the last report
    void (*destroy)(char* begin) = nullptr;

    StageObject* At(int i) const { return reinterpret_cast<StageObject*>(begin + (size_t)i * stride); }
};

Pool s_pools[9];
bool s_initialized = false;

template <class T>
void MakePool(Pool* pool, int32_t kind) {
    int n = kPoolSizes[kind];
    T* objects = new T[n];
    pool->begin = reinterpret_cast<char*>(objects);
    pool->stride = sizeof(T);
    pool->size = n;
    // The lambda keeps the concrete type that the char pointer has lost, so delete[] runs on the
    // type the array was made with.
    pool->destroy = [](char* begin) { delete[] reinterpret_cast<T*>(begin); };
    pool->free_stack = new StageObject*[n];
    pool->free_count = 0;
    for (int i = 0; i < n; ++i) {
        objects[i].serial_number = 0;
        pool->free_stack[pool->free_count++] = &objects[i];
    }
}

}  // namespace

int StageObjectPools::PoolSize(int32_t kind) { return kind >= 1 && kind <= 8 ? kPoolSizes[kind] : 0; }

void StageObjectPools::Init() {
    if (s_initialized) return;
    uint32_t start = VQ_GetTime();
    MakePool<StageLight>(&s_pools[STAGE_OBJECT_LIGHT], STAGE_OBJECT_LIGHT);
    MakePool<StageMarker>(&s_pools[STAGE_OBJECT_MARKER], STAGE_OBJECT_MARKER);
    MakePool<Actor>(&s_pools[STAGE_OBJECT_ACTOR], STAGE_OBJECT_ACTOR);
    MakePool<StageSoundSource>(&s_pools[STAGE_OBJECT_SOUND_SOURCE], STAGE_OBJECT_SOUND_SOURCE);
    MakePool<StageGroundDecal>(&s_pools[STAGE_OBJECT_GROUND_DECAL], STAGE_OBJECT_GROUND_DECAL);
    MakePool<StageParticleEmitter>(&s_pools[STAGE_OBJECT_PARTICLE_EMITTER], STAGE_OBJECT_PARTICLE_EMITTER);
    MakePool<StageScriptableSurface>(&s_pools[STAGE_OBJECT_SCRIPTABLE_SURFACE], STAGE_OBJECT_SCRIPTABLE_SURFACE);
    MakePool<StageCamera>(&s_pools[STAGE_OBJECT_CAMERA], STAGE_OBJECT_CAMERA);
    s_initialized = true;
    VQ_Print("Initializing Stage Object pools took %d msecs.", (int)(VQ_GetTime() - start));
}

void StageObjectPools::Free() {
    // Must come before the pools are overwritten below, which clears the refusal counts.
    ReportRefusals();
    for (Pool& pool : s_pools) {
        if (pool.destroy) pool.destroy(pool.begin);
        delete[] pool.free_stack;
        pool = Pool();
    }
    s_initialized = false;
}

bool StageObjectPools::IsInitialized() { return s_initialized; }

StageObject* StageObjectPools::Get(int32_t kind) {
    if (kind < 1 || kind > 8 || !s_initialized) return nullptr;
    Pool& pool = s_pools[kind];
    if (pool.free_count == 0) {
        // Only the first refusal since the last report pops up. After five, ReportRefusals logs a
        // total of 5; after just one it logs nothing more.
        if (pool.refused++ == 0)
            VQ_Popup(1, "Out of free Stage Objects of type %s. Maximum is %d.", StageObject::KindToString(kind),
                     pool.size);
        return nullptr;
    }
    StageObject* object = pool.free_stack[--pool.free_count];
    object->Reset();
    return object;
}

bool StageObjectPools::Owns(const StageObject* object) {
    if (!object || object->kind < 1 || object->kind > 8) return false;
    const Pool& pool = s_pools[object->kind];
    const char* address = reinterpret_cast<const char*>(object);
    if (!pool.begin || address < pool.begin || address >= pool.begin + (size_t)pool.size * pool.stride) return false;
    // An address within the array must also be the start of a slot: with a stride of 400, offset
    // 800 is slot 2, but 810 is refused.
    return (size_t)(address - pool.begin) % pool.stride == 0;
}

void StageObjectPools::Release(StageObject* object) {
    if (!Owns(object)) return;
    Pool& pool = s_pools[object->kind];
    object->Release();
    if (pool.free_count < pool.size) pool.free_stack[pool.free_count++] = object;
}

int StageObjectPools::GetFreeCount(int32_t kind) { return kind >= 1 && kind <= 8 ? s_pools[kind].free_count : 0; }

int StageObjectPools::GetRefusedCount(int32_t kind) { return kind >= 1 && kind <= 8 ? s_pools[kind].refused : 0; }

void StageObjectPools::ReportRefusals() {
    for (int kind = 1; kind <= 8; ++kind) {
        Pool& pool = s_pools[kind];
        if (pool.refused > 1)
            VQ_Log(1, "Out of free Stage Objects of type %s: %d requests were refused in all (maximum %d).",
                   StageObject::KindToString(kind), pool.refused, pool.size);
        pool.refused = 0;
    }
}
