// Shaders: the table of 256 named records, loading from precompiled code or the shader
// compiler, constants, texture slots and tags, the queue of programs waiting for the main
// thread, and the two built-in shaders. Any thread may get a shader and look names up;
// constant setters and reloads run on the main thread.
#pragma once

#include <stdint.h>

#include "graphics/HighLevelRenderer.h"

struct vq_shader_t;
class RendererImplementation;
namespace ShaderTool {
struct ShaderCodeSet;
}

enum { VQ_CONSTANT_BUFFER_SLOTS = 8 };

// Named records in the table (the developer information panel).
int32_t VQG_CountShaders(void);

// ---- Service operations ----
vq_shader_t* VQ_Graphics_GetShader(const char* path);
int VQ_Graphics_ReloadShader(vq_shader_t* shader);
int VQ_Graphics_IsShaderReady(vq_shader_t* shader);
int32_t VQ_Graphics_GetShaderConstantIndex(vq_shader_t* shader, const char* name);
int32_t VQ_Graphics_GetShaderVertexConstantIndex(vq_shader_t* shader, const char* name);
int32_t VQ_Graphics_GetShaderPixelConstantIndex(vq_shader_t* shader, const char* name);
void* VQ_Graphics_GetShaderConstant(vq_shader_t* shader, int32_t index);
void* VQ_Graphics_GetShaderVertexConstant(vq_shader_t* shader, int32_t index);
void* VQ_Graphics_GetShaderPixelConstant(vq_shader_t* shader, int32_t index);
void VQ_Graphics_SetShaderConstant(vq_shader_t* shader, int32_t index, intptr_t ignored, const void* value);
void VQ_Graphics_SetShaderVertexConstant(vq_shader_t* shader, int32_t index, intptr_t ignored, const void* value);
void VQ_Graphics_SetShaderPixelConstant(vq_shader_t* shader, int32_t index, intptr_t ignored, const void* value);
int32_t VQ_Graphics_GetShaderConstantBufferSlot(vq_shader_t* shader, const char* name);
int32_t VQ_Graphics_GetShaderTextureSlot(vq_shader_t* shader, const char* name);
const char* VQ_Graphics_GetShaderTags(vq_shader_t* shader);
int VQ_Graphics_ShaderHasTag(vq_shader_t* shader, const char* tag);
const char* VQ_Graphics_GetShaderUserParameter(vq_shader_t* shader, const char* name);
void VQ_Graphics_SetFontShader(vq_shader_t* shader);
void* VQ_Graphics_LockTemporaryConstantBuffer(uint32_t size, uint32_t slot, intptr_t value);
void VQ_Graphics_SetConstantBuffer(vq_constant_buffer_t* buffer, uint32_t slot);
uint32_t VQ_Graphics_GetMaximumConstantBufferSize(void);
uint32_t VQ_Graphics_GetMaximumConstantBufferSlots(void);

// ---- For the front end ----
bool VQG_IsShaderLoaded(const vq_shader_t* shader);
// The shader's texture slots over the stages (ApplyShaderTextures); sets the flags of the groups
// that changed.
void VQG_ApplyShaderTextureSlots(const vq_shader_t* shader, vq_texture_stage_t* stages, bool* textures_changed,
                                 bool* address_changed, bool* filters_changed);
// Refreshes the automatic transform constants of the vertex-stage list, then the pixel-stage list.
void VQG_UpdateAutomaticConstants(vq_shader_t* shader, const float* world, const float* view, const float* projection,
                                  const float* view_world);

// Renderer start-up and shutdown: the "ShaderTranslator" mutex and the shader compiler; every
// claimed ".xml" shader reloaded (constants kept); every program destroyed (records kept).
void VQG_StartShaderTranslator(RendererImplementation* renderer, bool developer);
void VQG_StopShaderTranslator(void);
void VQG_ReloadShadersAfterRendererStart(void);
void VQG_DestroyShaderPrograms(void);
// Programs made by loading threads, created on the main thread (the frame's upload step).
void VQI_ProcessQueuedShaders(void);
// Built-in shaders for a renderer's target and level; null when there is no code for the pair.
vq_shader_t* CreateInternalDefaultShader(uint32_t target, uint32_t level);
vq_shader_t* CreateInternalDistanceFieldShader(uint32_t target, uint32_t level);
// The vertex colour alone, no texture: what the default shader gives over WHITE_TEXTURE.
vq_shader_t* CreateInternalFlatShader(uint32_t target, uint32_t level);
// A built-in shader from its Shader XML text and code; null when no program came about.
vq_shader_t* VQG_CreateShaderFromXmlText(const char* name, const char* xml, const ShaderTool::ShaderCodeSet& code);
// The target, level and code of a built-in text entry ("ESSL30,NONE,\n..."); null when malformed.
const char* VQI_ExtractShaderCode(const char* text, uint32_t* target, uint32_t* level);
// Frees a built-in shader with its program; its record becomes free.
void VQG_FreeBuiltinShader(vq_shader_t* shader);
// Tests: every record freed, the table empty (no renderer calls).
void VQG_ResetShaderTable(void);
