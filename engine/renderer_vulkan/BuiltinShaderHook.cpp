/*
 * Keeps three function pointers in file scope that the front end fills and the renderers call
 * through. Each create function hands its target and level unchanged to the matching pointer and
 * returns null while that pointer is unset, so asking before installation does no harm.
 */
#include "renderer_vulkan/BuiltinShaderHook.h"

namespace {
vq_builtin_shader_creator_t g_default = nullptr;
vq_builtin_shader_creator_t g_distance_field = nullptr;
vq_builtin_shader_creator_t g_flat = nullptr;
}  // namespace

// Replaces all three pointers together; a null argument puts the matching create function back to
// returning null.
void VQR_SetBuiltinShaderCreators(vq_builtin_shader_creator_t default_shader,
                                  vq_builtin_shader_creator_t distance_field_shader,
                                  vq_builtin_shader_creator_t flat_shader) {
    g_default = default_shader;
    g_distance_field = distance_field_shader;
    g_flat = flat_shader;
}

vq_shader_t* VQR_CreateBuiltinDefaultShader(uint32_t target, uint32_t level) {
    return g_default ? g_default(target, level) : nullptr;
}

vq_shader_t* VQR_CreateBuiltinDistanceFieldShader(uint32_t target, uint32_t level) {
    return g_distance_field ? g_distance_field(target, level) : nullptr;
}

vq_shader_t* VQR_CreateBuiltinFlatShader(uint32_t target, uint32_t level) {
    return g_flat ? g_flat(target, level) : nullptr;
}
