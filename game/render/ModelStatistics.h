#pragma once
// Developer statistics of the model instances and combined models. They count into the engine's
// statistics service under these names; the developer overlay's record (stage/WorldServices.h),
// which sits above this library, reads and clears the same counters by the same names.
#include <stdint.h>

#include "core/StatCounters.h"

constexpr const char* kDebugCounterCpuSkinned = "cpu_skinned";
constexpr const char* kDebugCounterGpuSkinned = "gpu_skinned";
constexpr const char* kDebugCounterVertexUploads = "vertex_uploads";

struct ModelInstanceStatistics {
    vq_stat_counter_t<int32_t> cpu_skinned_updates{kDebugCounterCpuSkinned};
    vq_stat_counter_t<int32_t> gpu_skinned_updates{kDebugCounterGpuSkinned};
    // Per-surface buffers made by an instance's upload or a combined model's compilation.
    vq_stat_counter_t<int32_t> buffer_creations{kDebugCounterVertexUploads};
};
