#include "renderer_vulkan/RendererVulkanShaderCode.h"

#include <spirv-tools/libspirv.h>

#include <stdint.h>
#include <string.h>
#include <vector>

namespace {

const uint32_t kSpirvMagic = 0x07230203u;

// One validator context for the program: it holds only the target environment's tables.
spv_context ValidatorContext() {
    static spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_0);
    return context;
}

}  // namespace

bool VQ_Vulkan_CheckShaderCode(const void* code, size_t size) {
    if (!code || size < 20 || size % 4 != 0 || size > VQ_VK_MAX_SHADER_CODE) return false;
    uint32_t magic;
    memcpy(&magic, code, 4);
    if (magic != kSpirvMagic) return false;
    // The words may sit at any address in the caller's buffer.
    std::vector<uint32_t> words(size / 4);
    memcpy(words.data(), code, size);
    spv_context context = ValidatorContext();
    if (!context) return false;
    spv_diagnostic diagnostic = nullptr;
    spv_result_t result = spvValidateBinary(context, words.data(), words.size(), &diagnostic);
    spvDiagnosticDestroy(diagnostic);
    return result == SPV_SUCCESS;
}
