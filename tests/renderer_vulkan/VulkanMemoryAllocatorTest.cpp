/*
 * Tests the allocator at two levels: the choice of a memory type as a plain function over a
 * hand-made table, and buffers created, mapped and destroyed on a real device. The device tests
 * borrow their allocator from a renderer that the fixture creates and deletes, so whatever they
 * create has to be destroyed before the test body ends. Two of them compare the live allocation
 * count before and after the work, which catches both leaks and half-finished failures.
 */
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "renderer_vulkan/VulkanMemoryAllocator.h"
#include "VulkanTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string.h>
#include <thread>
#include <vector>

namespace {

const VkMemoryPropertyFlags DL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
const VkMemoryPropertyFlags HV = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
const VkMemoryPropertyFlags HC = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
const VkMemoryPropertyFlags CA = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;

TEST(MemoryAllocator, MemoryTypeChoice) {
    // A discrete-card-like table: device memory, plain host memory, a small shared window and
    // cached host memory.
    VkPhysicalDeviceMemoryProperties props = {};
    // Bit i of a case's bits stands for types[i], so 0x9 allows only types 0 and 3.
    const VkMemoryPropertyFlags types[] = {DL, HV | HC, DL | HV | HC, HV | CA};
    props.memoryTypeCount = 4;
    for (uint32_t i = 0; i < 4; i++) props.memoryTypes[i].propertyFlags = types[i];
    struct Case {
        uint32_t bits;
        VkMemoryPropertyFlags required, preferred;
        uint32_t expected;
    } cases[] = {
        {0xF, HV | HC, DL, 2},  // staging that the GPU reads fast
        {0xF, HV | HC, 0, 1},   // lowest type that qualifies
        {0xF, DL, 0, 0},
        {0xF, 0, DL | HV, 2},  // most preferred flags
        {0x9, HV, 0, 3},       // only types the resource allows
        {0xF, HC | CA, 0, UINT32_MAX},
        {0x0, 0, 0, UINT32_MAX},
        {0x2, DL, 0, UINT32_MAX},
    };
    // In the first case types 1 and 2 both hold HV | HC, and type 2 wins because it also has the
    // preferred DL. Without a preference the tie goes to the lower index, 1. When no allowed type
    // holds all required flags, the answer is UINT32_MAX.
    for (const Case& c : cases)
        EXPECT_EQ(VmaChooseMemoryType(&props, c.bits, c.required, c.preferred), c.expected)
            << "bits " << c.bits << " required " << c.required << " preferred " << c.preferred;
}

struct AllocatorOnDevice : ::testing::Test {
    vqtest::ValidationLog validation;
    RendererImplementationVulkan* renderer = nullptr;
    VmaAllocator allocator = nullptr;
    void SetUp() override {
        renderer = new RendererImplementationVulkan(nullptr, "tests_renderer_vulkan");
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {32, 32, 1};
        ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
        allocator = renderer->GetAllocator();
        ASSERT_NE(allocator, nullptr);
    }
    void TearDown() override {
        // The renderer goes first, so that messages logged while it shuts down are in the log
        // before it is compared.
        delete renderer;
        EXPECT_EQ(validation.Contents(), "");
    }
};

TEST_F(AllocatorOnDevice, NestedMapsShareOneMapping) {
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = 4096;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    VkBuffer buffer;
    VmaAllocation allocation;
    VmaAllocationInfo details;
    ASSERT_EQ(vmaCreateBuffer(allocator, &info, &memory, &buffer, &allocation, &details), VK_SUCCESS);
    EXPECT_GE(details.size, 4096u);
    // Without the mapped flag, creation leaves the memory unmapped and reports no pointer.
    EXPECT_EQ(details.pMappedData, nullptr);
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(vmaMapMemory(allocator, allocation, &a), VK_SUCCESS);
    ASSERT_EQ(vmaMapMemory(allocator, allocation, &b), VK_SUCCESS);
    EXPECT_EQ(a, b);
    vmaUnmapMemory(allocator, allocation);
    memset(a, 0x5a, 4096);  // still mapped by the outer map
    vmaUnmapMemory(allocator, allocation);
    vmaUnmapMemory(allocator, allocation);  // unbalanced: ignored
    // The surplus unmap must not push the map count below zero, or this map would no longer pair
    // with its unmap.
    ASSERT_EQ(vmaMapMemory(allocator, allocation, &a), VK_SUCCESS);
    EXPECT_EQ(static_cast<uint8_t*>(a)[4095], 0x5a);
    vmaUnmapMemory(allocator, allocation);
    vmaDestroyBuffer(allocator, buffer, allocation);

    // A buffer created with this flag arrives mapped, and it is destroyed below without an unmap
    // call.
    memory.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT;
    ASSERT_EQ(vmaCreateBuffer(allocator, &info, &memory, &buffer, &allocation, &details), VK_SUCCESS);
    EXPECT_NE(details.pMappedData, nullptr);
    vmaDestroyBuffer(allocator, buffer, allocation);
}

TEST_F(AllocatorOnDevice, EightThreadsCreateMapAndDestroyWithNoAllocationLeft) {
    uint32_t before = vmaGetLiveAllocationCount(allocator);
    // The threads only count their failures here; the one check after the join reports them.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        // The thread number is copied because the loop changes it. The rest is taken by reference,
        // which holds because the threads are joined before those locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; i++) {
                VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
                // Sizes run from 256 to 4096 in steps of 64. For t = 1 and i = 0, 1000 % 61 is 24,
                // which gives 256 + 64 * 24 = 1792.
                info.size = 256 + 64 * ((t * 1000 + i) % 61);
                info.usage = (i & 1) ? VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT : VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
                VmaAllocationCreateInfo memory = {};
                memory.usage = (i % 3 == 0) ? VMA_MEMORY_USAGE_CPU_TO_GPU : VMA_MEMORY_USAGE_CPU_ONLY;
                VkBuffer buffer;
                VmaAllocation allocation;
                if (vmaCreateBuffer(allocator, &info, &memory, &buffer, &allocation, nullptr) != VK_SUCCESS) {
                    failures++;
                    continue;
                }
                void* data = nullptr;
                if (vmaMapMemory(allocator, allocation, &data) != VK_SUCCESS || !data) {
                    failures++;
                } else {
                    // Each thread fills its memory with its own number, so buffers of two threads
                    // that overlapped could show up as a wrong last byte below.
                    memset(data, t, info.size);
                    void* again = nullptr;
                    if (vmaMapMemory(allocator, allocation, &again) != VK_SUCCESS || again != data)
                        failures++;
                    else
                        vmaUnmapMemory(allocator, allocation);
                    // Read after the inner unmap, while the outer map still keeps the pointer
                    // valid.
                    if (static_cast<uint8_t*>(data)[info.size - 1] != t) failures++;
                    vmaUnmapMemory(allocator, allocation);
                }
                vmaDestroyBuffer(allocator, buffer, allocation);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(vmaGetLiveAllocationCount(allocator), before);
}

TEST_F(AllocatorOnDevice, ImpossibleRequirementsFailWithoutAnAllocation) {
    uint32_t before = vmaGetLiveAllocationCount(allocator);
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = 1024;
    info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    VmaAllocationCreateInfo memory = {};
    // No memory type is expected to offer protected and lazily allocated memory together, so the
    // request has to fail.
    memory.requiredFlags = VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;
    // Both handles start as non-null junk, so the null checks below prove that the failing call
    // cleared them.
    VkBuffer buffer = reinterpret_cast<VkBuffer>(1);
    VmaAllocation allocation = reinterpret_cast<VmaAllocation>(1);
    EXPECT_EQ(vmaCreateBuffer(allocator, &info, &memory, &buffer, &allocation, nullptr), VK_ERROR_FEATURE_NOT_PRESENT);
    EXPECT_EQ(buffer, VK_NULL_HANDLE);
    EXPECT_EQ(allocation, nullptr);
    EXPECT_EQ(vmaGetLiveAllocationCount(allocator), before);
}

}  // namespace
