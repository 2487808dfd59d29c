// The check every piece of shader code passes before it reaches the driver: code from packages
// and mods is outside input, and drivers are not required to survive invalid SPIR-V.
#pragma once

#include <stddef.h>

// Largest code accepted (bytes).
static const size_t VQ_VK_MAX_SHADER_CODE = 2u << 20;

// True when `size` bytes at `code` are a whole SPIR-V module (non-empty, a multiple of 4 bytes,
// the SPIR-V magic number, at most VQ_VK_MAX_SHADER_CODE) that the SPIR-V validator accepts for
// Vulkan 1.0. Any thread.
bool VQ_Vulkan_CheckShaderCode(const void* code, size_t size);
