// Our memory allocator for the Vulkan renderer, with the interface of the usual Vulkan memory
// allocator library (the renderer calls only these functions). Every buffer or image gets its
// own device memory block; the memory type is the first one that has all required property
// flags, preferring one that also has the preferred flags. Thread-safe: every function may be
// called from any thread.
#pragma once

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

typedef struct VmaAllocator_T* VmaAllocator;
typedef struct VmaAllocation_T* VmaAllocation;

// The entry points the allocator calls, fetched by the renderer.
typedef struct VmaVulkanFunctions {
    PFN_vkGetPhysicalDeviceProperties vkGetPhysicalDeviceProperties;
    PFN_vkGetPhysicalDeviceMemoryProperties vkGetPhysicalDeviceMemoryProperties;
    PFN_vkAllocateMemory vkAllocateMemory;
    PFN_vkFreeMemory vkFreeMemory;
    PFN_vkMapMemory vkMapMemory;
    PFN_vkUnmapMemory vkUnmapMemory;
    PFN_vkFlushMappedMemoryRanges vkFlushMappedMemoryRanges;
    PFN_vkInvalidateMappedMemoryRanges vkInvalidateMappedMemoryRanges;
    PFN_vkBindBufferMemory vkBindBufferMemory;
    PFN_vkBindImageMemory vkBindImageMemory;
    PFN_vkGetBufferMemoryRequirements vkGetBufferMemoryRequirements;
    PFN_vkGetImageMemoryRequirements vkGetImageMemoryRequirements;
    PFN_vkCreateBuffer vkCreateBuffer;
    PFN_vkDestroyBuffer vkDestroyBuffer;
    PFN_vkCreateImage vkCreateImage;
    PFN_vkDestroyImage vkDestroyImage;
} VmaVulkanFunctions;

typedef struct VmaAllocatorCreateInfo {
    VkPhysicalDevice physicalDevice;
    VkDevice device;
    VkInstance instance;
    const VkAllocationCallbacks* pAllocationCallbacks;
    const VmaVulkanFunctions* pVulkanFunctions;
    uint32_t vulkanApiVersion;
} VmaAllocatorCreateInfo;

typedef enum VmaMemoryUsage {
    VMA_MEMORY_USAGE_UNKNOWN = 0,
    VMA_MEMORY_USAGE_GPU_ONLY = 1,    // prefers device-local
    VMA_MEMORY_USAGE_CPU_ONLY = 2,    // requires host-visible and host-coherent
    VMA_MEMORY_USAGE_CPU_TO_GPU = 3,  // requires host-visible, prefers device-local
} VmaMemoryUsage;

typedef enum VmaAllocationCreateFlagBits {
    VMA_ALLOCATION_CREATE_MAPPED_BIT = 0x00000004,  // mapped for the allocation's whole life
} VmaAllocationCreateFlagBits;
typedef VkFlags VmaAllocationCreateFlags;

typedef struct VmaAllocationCreateInfo {
    VmaAllocationCreateFlags flags;
    VmaMemoryUsage usage;
    VkMemoryPropertyFlags requiredFlags;
    VkMemoryPropertyFlags preferredFlags;
    uint32_t memoryTypeBits;  // 0 = any type the resource allows
} VmaAllocationCreateInfo;

typedef struct VmaAllocationInfo {
    uint32_t memoryType;
    VkDeviceMemory deviceMemory;
    VkDeviceSize offset;
    VkDeviceSize size;
    void* pMappedData;  // set for allocations made with VMA_ALLOCATION_CREATE_MAPPED_BIT
} VmaAllocationInfo;

VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator);
// Reports (to stderr) allocations still alive; the caller must have destroyed them.
void vmaDestroyAllocator(VmaAllocator allocator);

// The memory type for a resource: VK_ERROR_FEATURE_NOT_PRESENT when no allowed type has every
// required flag.
VkResult vmaFindMemoryTypeIndex(VmaAllocator allocator, uint32_t memoryTypeBits,
                                const VmaAllocationCreateInfo* pAllocationCreateInfo, uint32_t* pMemoryTypeIndex);

VkResult vmaCreateBuffer(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                         const VmaAllocationCreateInfo* pAllocationCreateInfo, VkBuffer* pBuffer,
                         VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo);
void vmaDestroyBuffer(VmaAllocator allocator, VkBuffer buffer, VmaAllocation allocation);

VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo);
void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation);

void vmaGetAllocationInfo(VmaAllocator allocator, VmaAllocation allocation, VmaAllocationInfo* pAllocationInfo);

// Maps are counted: the memory is mapped by the first map and unmapped by the last unmap.
VkResult vmaMapMemory(VmaAllocator allocator, VmaAllocation allocation, void** ppData);
void vmaUnmapMemory(VmaAllocator allocator, VmaAllocation allocation);

VkResult vmaFlushAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset, VkDeviceSize size);
VkResult vmaInvalidateAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                                 VkDeviceSize size);

// Number of allocations alive in the allocator (for leak checks).
uint32_t vmaGetLiveAllocationCount(VmaAllocator allocator);

// The pure choice behind vmaFindMemoryTypeIndex: the lowest type allowed by `memoryTypeBits`
// that has every `required` flag and the most of the `preferred` flags; UINT32_MAX when none.
uint32_t VmaChooseMemoryType(const VkPhysicalDeviceMemoryProperties* properties, uint32_t memoryTypeBits,
                             VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred);
