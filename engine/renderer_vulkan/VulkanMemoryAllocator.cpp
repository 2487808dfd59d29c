/*
 * Creates buffers and images together with the memory behind them, and tracks how that memory is
 * mapped. Creation runs in a fixed order: make the resource, ask for its requirements, pick a
 * memory type, allocate, map if requested, then bind; a failing step undoes the earlier ones. The
 * allocator object holds the device, the copied entry points and the cached memory properties that
 * the other functions read. One mutex covers the map counts and the live count, and it is not
 * recursive, so code holding it must not call a function that takes it.
 */
#include "renderer_vulkan/VulkanMemoryAllocator.h"

#include <mutex>
#include <new>
#include <stdio.h>

// One device memory block and its mapping state. It is created in Allocate and deleted in Free, so
// a handle is dead once its buffer or image has been destroyed.
struct VmaAllocation_T {
    VkDeviceMemory memory;
    VkDeviceSize size;
    // Index into the allocator's memoryTypes; flushing uses it to find out whether the memory is
    // host-coherent.
    uint32_t memory_type;
    uint32_t map_count;  // guarded by the allocator's lock
    void* mapped;        // valid while map_count > 0
    bool persistent;     // made mapped; holds one map for its whole life
};

// The device must outlive this object, since every later call goes through it. The device, entry
// points, memory properties and atom size are set at creation and only read afterwards, so they
// are used without the lock.
struct VmaAllocator_T {
    VkDevice device;
    VmaVulkanFunctions fn;
    VkPhysicalDeviceMemoryProperties memory;
    VkDeviceSize non_coherent_atom;
    std::mutex lock;
    uint32_t live;
};

// Example: type 0 is device-local, type 1 host-visible, type 2 both. With host-visible required
// and device-local preferred, type 0 is skipped, type 1 scores 0 and type 2 scores 1, so 2 is
// returned. If memoryTypeBits is 0b011, type 2 is not allowed and the result is 1.
uint32_t VmaChooseMemoryType(const VkPhysicalDeviceMemoryProperties* properties, uint32_t memoryTypeBits,
                             VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) {
    uint32_t best = UINT32_MAX;
    // Starts below zero so that a type with none of the preferred flags, scoring 0, still beats
    // having no type at all.
    int best_score = -1;
    // The mask has 32 bits, and shifting by 32 or more would be undefined.
    for (uint32_t i = 0; i < properties->memoryTypeCount && i < 32; i++) {
        if (!(memoryTypeBits & (1u << i))) continue;
        VkMemoryPropertyFlags flags = properties->memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        int score = __builtin_popcount(flags & preferred);
        // Strictly greater keeps the lowest index on a tie; Vulkan orders otherwise equal types
        // with the better performing one first.
        if (score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

// Starts from the caller's own flags and only adds to them, so a usage never weakens an explicit
// request. A missing required flag rules a type out, while a missing preferred flag only lowers
// its score.
static void TranslateUsage(const VmaAllocationCreateInfo* info, VkMemoryPropertyFlags* required,
                           VkMemoryPropertyFlags* preferred) {
    *required = info->requiredFlags;
    *preferred = info->preferredFlags;
    switch (info->usage) {
        case VMA_MEMORY_USAGE_GPU_ONLY:
            *preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
            break;
        case VMA_MEMORY_USAGE_CPU_ONLY:
            *required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            break;
        // Coherence is not required here, so the chosen type may need vmaFlushAllocation after CPU
        // writes before the GPU sees them.
        case VMA_MEMORY_USAGE_CPU_TO_GPU:
            *required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
            *preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
            break;
        // VMA_MEMORY_USAGE_UNKNOWN lands here and leaves the choice to the caller's flags.
        default:
            break;
    }
    // Mapped for its life means the memory must be mappable.
    if (info->flags & VMA_ALLOCATION_CREATE_MAPPED_BIT) *required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
}

VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator) {
    if (!pCreateInfo || !pAllocator || !pCreateInfo->pVulkanFunctions || !pCreateInfo->device)
        return VK_ERROR_INITIALIZATION_FAILED;
    const VmaVulkanFunctions& f = *pCreateInfo->pVulkanFunctions;
    // The flush and invalidate pointers are not demanded here; FlushOrInvalidate tests them when
    // non-coherent memory needs them.
    if (!f.vkGetPhysicalDeviceProperties || !f.vkGetPhysicalDeviceMemoryProperties || !f.vkAllocateMemory ||
        !f.vkFreeMemory || !f.vkMapMemory || !f.vkUnmapMemory || !f.vkBindBufferMemory || !f.vkBindImageMemory ||
        !f.vkGetBufferMemoryRequirements || !f.vkGetImageMemoryRequirements || !f.vkCreateBuffer ||
        !f.vkDestroyBuffer || !f.vkCreateImage || !f.vkDestroyImage)
        return VK_ERROR_INITIALIZATION_FAILED;
    VmaAllocator allocator = new (std::nothrow) VmaAllocator_T();
    if (!allocator) return VK_ERROR_OUT_OF_HOST_MEMORY;
    allocator->device = pCreateInfo->device;
    // Copies the whole table, so the caller's one need not outlive this call.
    allocator->fn = f;
    allocator->live = 0;
    f.vkGetPhysicalDeviceMemoryProperties(pCreateInfo->physicalDevice, &allocator->memory);
    VkPhysicalDeviceProperties properties;
    f.vkGetPhysicalDeviceProperties(pCreateInfo->physicalDevice, &properties);
    // Flushing divides by this value, so a reported 0 becomes 1, which makes the rounding a no-op.
    allocator->non_coherent_atom = properties.limits.nonCoherentAtomSize ? properties.limits.nonCoherentAtomSize : 1;
    *pAllocator = allocator;
    return VK_SUCCESS;
}

// Null is accepted. Allocations still alive are only counted in the message; their memory is not
// released here.
void vmaDestroyAllocator(VmaAllocator allocator) {
    if (!allocator) return;
    if (allocator->live)
        fprintf(stderr, "VulkanMemoryAllocator: %u allocations still alive at destruction\n", allocator->live);
    delete allocator;
}

VkResult vmaFindMemoryTypeIndex(VmaAllocator allocator, uint32_t memoryTypeBits,
                                const VmaAllocationCreateInfo* pAllocationCreateInfo, uint32_t* pMemoryTypeIndex) {
    VkMemoryPropertyFlags required, preferred;
    TranslateUsage(pAllocationCreateInfo, &required, &preferred);
    // The caller's mask can only narrow what the resource allows; 0 means no extra limit.
    if (pAllocationCreateInfo->memoryTypeBits) memoryTypeBits &= pAllocationCreateInfo->memoryTypeBits;
    uint32_t type = VmaChooseMemoryType(&allocator->memory, memoryTypeBits, required, preferred);
    if (type == UINT32_MAX) return VK_ERROR_FEATURE_NOT_PRESENT;
    *pMemoryTypeIndex = type;
    return VK_SUCCESS;
}

// Allocates memory for the requirements and, for persistent maps, maps it.
static VkResult Allocate(VmaAllocator allocator, const VkMemoryRequirements& requirements,
                         const VmaAllocationCreateInfo* info, VmaAllocation* out) {
    uint32_t type;
    VkResult result = vmaFindMemoryTypeIndex(allocator, requirements.memoryTypeBits, info, &type);
    if (result != VK_SUCCESS) return result;
    VkMemoryAllocateInfo allocate = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = type;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Each call counts against the device's maxMemoryAllocationCount, one for every live buffer or
    // image.
    result = allocator->fn.vkAllocateMemory(allocator->device, &allocate, nullptr, &memory);
    if (result != VK_SUCCESS) return result;
    VmaAllocation allocation = new (std::nothrow) VmaAllocation_T();
    if (!allocation) {
        allocator->fn.vkFreeMemory(allocator->device, memory, nullptr);
        return VK_ERROR_OUT_OF_HOST_MEMORY;
    }
    allocation->memory = memory;
    allocation->size = requirements.size;
    allocation->memory_type = type;
    allocation->map_count = 0;
    allocation->mapped = nullptr;
    allocation->persistent = false;
    if (info->flags & VMA_ALLOCATION_CREATE_MAPPED_BIT) {
        void* data = nullptr;
        // vmaMapMemory takes the lock itself, so this call must stay outside any guard. The map it
        // counts is the one a persistent allocation keeps.
        result = vmaMapMemory(allocator, allocation, &data);
        if (result != VK_SUCCESS) {
            // Free is not used here because it would decrement live, which has not been
            // incremented yet.
            allocator->fn.vkFreeMemory(allocator->device, memory, nullptr);
            delete allocation;
            return result;
        }
        allocation->persistent = true;
    }
    {
        std::lock_guard<std::mutex> guard(allocator->lock);
        allocator->live++;
    }
    *out = allocation;
    return VK_SUCCESS;
}

// Takes back one count from live, so it may only be given allocations that Allocate returned
// successfully. The GPU must have finished using the memory.
static void Free(VmaAllocator allocator, VmaAllocation allocation) {
    {
        std::lock_guard<std::mutex> guard(allocator->lock);
        // Unmapping is implicit in vkFreeMemory; forget the count either way.
        allocation->map_count = 0;
        allocator->live--;
    }
    allocator->fn.vkFreeMemory(allocator->device, allocation->memory, nullptr);
    delete allocation;
}

static void FillInfo(VmaAllocator allocator, VmaAllocation allocation, VmaAllocationInfo* info) {
    if (!info) return;
    std::lock_guard<std::mutex> guard(allocator->lock);
    info->memoryType = allocation->memory_type;
    info->deviceMemory = allocation->memory;
    info->offset = 0;
    info->size = allocation->size;
    // A pointer from a temporary vmaMapMemory is not reported, since a later unmap can end it.
    info->pMappedData = allocation->persistent ? allocation->mapped : nullptr;
}

VkResult vmaCreateBuffer(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                         const VmaAllocationCreateInfo* pAllocationCreateInfo, VkBuffer* pBuffer,
                         VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo) {
    *pBuffer = VK_NULL_HANDLE;
    *pAllocation = nullptr;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkResult result = allocator->fn.vkCreateBuffer(allocator->device, pBufferCreateInfo, nullptr, &buffer);
    if (result != VK_SUCCESS) return result;
    VkMemoryRequirements requirements;
    allocator->fn.vkGetBufferMemoryRequirements(allocator->device, buffer, &requirements);
    VmaAllocation allocation = nullptr;
    result = Allocate(allocator, requirements, pAllocationCreateInfo, &allocation);
    if (result == VK_SUCCESS) {
        // The resource has the block to itself and sits at offset 0, which satisfies any
        // alignment, so requirements.alignment is not consulted.
        result = allocator->fn.vkBindBufferMemory(allocator->device, buffer, allocation->memory, 0);
        if (result != VK_SUCCESS) Free(allocator, allocation);
    }
    if (result != VK_SUCCESS) {
        allocator->fn.vkDestroyBuffer(allocator->device, buffer, nullptr);
        return result;
    }
    *pBuffer = buffer;
    *pAllocation = allocation;
    FillInfo(allocator, allocation, pAllocationInfo);
    return VK_SUCCESS;
}

// Either handle may be null, so the null pair left by a failed vmaCreateBuffer can be passed in.
// The buffer goes first, while its memory still exists.
void vmaDestroyBuffer(VmaAllocator allocator, VkBuffer buffer, VmaAllocation allocation) {
    if (buffer != VK_NULL_HANDLE) allocator->fn.vkDestroyBuffer(allocator->device, buffer, nullptr);
    if (allocation) Free(allocator, allocation);
}

// Follows the same steps as vmaCreateBuffer. Both outputs are cleared first and set only after the
// bind succeeds, so on failure the caller owns nothing.
VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo) {
    *pImage = VK_NULL_HANDLE;
    *pAllocation = nullptr;
    VkImage image = VK_NULL_HANDLE;
    VkResult result = allocator->fn.vkCreateImage(allocator->device, pImageCreateInfo, nullptr, &image);
    if (result != VK_SUCCESS) return result;
    VkMemoryRequirements requirements;
    allocator->fn.vkGetImageMemoryRequirements(allocator->device, image, &requirements);
    VmaAllocation allocation = nullptr;
    result = Allocate(allocator, requirements, pAllocationCreateInfo, &allocation);
    if (result == VK_SUCCESS) {
        result = allocator->fn.vkBindImageMemory(allocator->device, image, allocation->memory, 0);
        if (result != VK_SUCCESS) Free(allocator, allocation);
    }
    if (result != VK_SUCCESS) {
        allocator->fn.vkDestroyImage(allocator->device, image, nullptr);
        return result;
    }
    *pImage = image;
    *pAllocation = allocation;
    FillInfo(allocator, allocation, pAllocationInfo);
    return VK_SUCCESS;
}

void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation) {
    if (image != VK_NULL_HANDLE) allocator->fn.vkDestroyImage(allocator->device, image, nullptr);
    if (allocation) Free(allocator, allocation);
}

void vmaGetAllocationInfo(VmaAllocator allocator, VmaAllocation allocation, VmaAllocationInfo* pAllocationInfo) {
    FillInfo(allocator, allocation, pAllocationInfo);
}

// Vulkan forbids mapping memory that is already mapped, so later calls only raise the count and
// return the same pointer. The memory must be host-visible. Each success needs one vmaUnmapMemory;
// a failure leaves the count at 0 and needs none.
VkResult vmaMapMemory(VmaAllocator allocator, VmaAllocation allocation, void** ppData) {
    std::lock_guard<std::mutex> guard(allocator->lock);
    if (allocation->map_count == 0) {
        void* data = nullptr;
        VkResult result = allocator->fn.vkMapMemory(allocator->device, allocation->memory, 0, VK_WHOLE_SIZE, 0, &data);
        if (result != VK_SUCCESS) {
            *ppData = nullptr;
            return result;
        }
        allocation->mapped = data;
    }
    allocation->map_count++;
    *ppData = allocation->mapped;
    return VK_SUCCESS;
}

void vmaUnmapMemory(VmaAllocator allocator, VmaAllocation allocation) {
    std::lock_guard<std::mutex> guard(allocator->lock);
    if (allocation->map_count == 0) return;  // unbalanced unmap: keep the memory state sound
    if (--allocation->map_count == 0) {
        allocator->fn.vkUnmapMemory(allocator->device, allocation->memory);
        allocation->mapped = nullptr;
    }
}

// The memory must be mapped when its type is not coherent. Coherent memory returns early, before
// the entry point is even checked.
static VkResult FlushOrInvalidate(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                                  VkDeviceSize size, bool flush) {
    VkMemoryPropertyFlags flags = allocator->memory.memoryTypes[allocation->memory_type].propertyFlags;
    if (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) return VK_SUCCESS;
    PFN_vkFlushMappedMemoryRanges call =
        flush ? allocator->fn.vkFlushMappedMemoryRanges : allocator->fn.vkInvalidateMappedMemoryRanges;
    if (!call) return VK_ERROR_INITIALIZATION_FAILED;
    VkDeviceSize atom = allocator->non_coherent_atom;
    VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
    range.memory = allocation->memory;
    // Vulkan wants the range aligned to the atom, so the start is rounded down and the end up.
    // With atom 64, offset 100 and size 50 in a 1024-byte allocation, the start becomes 64 and the
    // size (150 - 64 + 63) / 64 * 64 = 128, covering bytes 64 to 191.
    range.offset = offset / atom * atom;
    // A range reaching the end uses VK_WHOLE_SIZE, because the allocation's size need not be a
    // multiple of the atom.
    if (size == VK_WHOLE_SIZE || offset + size >= allocation->size)
        range.size = VK_WHOLE_SIZE;
    else
        range.size = (offset + size - range.offset + atom - 1) / atom * atom;
    return call(allocator->device, 1, &range);
}

VkResult vmaFlushAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset, VkDeviceSize size) {
    return FlushOrInvalidate(allocator, allocation, offset, size, true);
}

// Call it after the GPU has written and before the CPU reads; vmaFlushAllocation serves the
// opposite direction.
VkResult vmaInvalidateAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                                 VkDeviceSize size) {
    return FlushOrInvalidate(allocator, allocation, offset, size, false);
}

uint32_t vmaGetLiveAllocationCount(VmaAllocator allocator) {
    std::lock_guard<std::mutex> guard(allocator->lock);
    return allocator->live;
}
