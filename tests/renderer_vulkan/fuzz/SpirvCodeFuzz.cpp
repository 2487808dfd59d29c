// The check in front of vkCreateShaderModule over arbitrary bytes: it must answer, never crash,
// and stay within libFuzzer's per-input time limit. Seeds are the compiled test shaders.
#include "renderer_vulkan/RendererVulkanShaderCode.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VQ_Vulkan_CheckShaderCode(data, size);
    return 0;
}
