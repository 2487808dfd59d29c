#pragma once
// One fixed pool per kind, made once at game start: creation and deletion during play never
// allocate objects. Objects are handed out last-in, first-out.
#include <cstdint>

#include "stage/StageObject.h"

class StageObjectPools {
public:
    static const int kNumberOfKinds = 8;
    static int PoolSize(int32_t kind);

    // Builds the eight pools (once) and logs the time it took.
    static void Init();
    // Destroys every pool (shutdown, tests).
    static void Free();
    static bool IsInitialized();
    // A reset object of the kind; null silently for a kind outside 1..8, null with a report when
    // the pool is empty.
    static StageObject* Get(int32_t kind);
    // Back to its pool; null, foreign objects and objects outside their pool are ignored.
    static void Release(StageObject* object);
    static int GetFreeCount(int32_t kind);
    // Whether the object lies in its kind's pool array.
    static bool Owns(const StageObject* object);
};
