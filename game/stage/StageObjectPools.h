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
    // A reset object of the kind; null silently for a kind outside 1..8, null when the pool is
    // empty. The first refusal of a kind is reported; later ones are only counted until
    // ReportRefusals, so a loop asking for thousands of objects makes one report, not thousands.
    static StageObject* Get(int32_t kind);
    // Requests of the kind refused since the last ReportRefusals.
    static int GetRefusedCount(int32_t kind);
    // Logs, once per kind, how many requests were refused beyond the first report, and starts
    // counting afresh (the stage calls it when it is freed and its objects are back).
    static void ReportRefusals();
    // Back to its pool; null, foreign objects and objects outside their pool are ignored.
    static void Release(StageObject* object);
    static int GetFreeCount(int32_t kind);
    // Whether the object lies in its kind's pool array.
    static bool Owns(const StageObject* object);
};
