// The renderers' way to the front end's built-in shaders: the graphics front end installs its
// creators here (the renderer libraries cannot link it), and each renderer's CreateDefaultShader,
// CreateDistanceFieldShader and CreateFlatShader call them with the renderer's own target and level.
#pragma once

#include <stdint.h>

struct vq_shader_t;

typedef vq_shader_t* (*vq_builtin_shader_creator_t)(uint32_t target, uint32_t level);

void VQR_SetBuiltinShaderCreators(vq_builtin_shader_creator_t default_shader,
                                  vq_builtin_shader_creator_t distance_field_shader,
                                  vq_builtin_shader_creator_t flat_shader);
// Null without an installed creator or without code for the pair.
vq_shader_t* VQR_CreateBuiltinDefaultShader(uint32_t target, uint32_t level);
vq_shader_t* VQR_CreateBuiltinDistanceFieldShader(uint32_t target, uint32_t level);
vq_shader_t* VQR_CreateBuiltinFlatShader(uint32_t target, uint32_t level);
