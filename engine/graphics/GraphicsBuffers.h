// GPU buffers of the front end: the buffer manager's life, and the vertex, index and constant
// buffer records of the graphics service. Create, lock, unlock, set data and free may be called
// from any thread; lock, unlock, set data and release hold the manager's mutex.
#pragma once

#include <stdint.h>

#include "graphics/GraphicsTypes.h"

class RendererImplementation;

// Buffer manager: made by renderer start-up from the renderer's threading capabilities and
// destroyed by its shutdown.
void VQG_CreateBufferManager(RendererImplementation* renderer);
void VQG_DestroyBufferManager(void);
// The manager's per-frame work (the frame's upload step).
void VQG_BufferManagerFrame(void);
// The manager's mutex, for callers that lock or release several buffers.
void VQG_LockBufferManager(void);
void VQG_UnlockBufferManager(void);

// A buffer of `size` bytes (refused above VQ_GRAPHICS_MAX_BUFFER_BYTES or without a manager).
vq_renderer_buffer_t* VQG_CreateBuffer(uint64_t size, uint32_t kind, uint32_t usage, const void* data, uint32_t format);
// These expect the manager's mutex held.
void VQG_ReleaseBuffer(vq_renderer_buffer_t* buffer);
void* VQG_LockBuffer(vq_renderer_buffer_t* buffer);
void VQG_UnlockBuffer(vq_renderer_buffer_t* buffer);
// True when both can be drawn this frame (null counts as ready).
bool VQG_BuffersReadyForDrawing(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices);

// Service operations.
vq_vertex_buffer_t* VQ_Graphics_CreateVertexBuffer(uint32_t format, const void* data, uint32_t count, uint32_t usage);
vq_index_buffer_t* VQ_Graphics_CreateIndexBuffer(const void* data, uint32_t count, uint32_t usage);
int VQ_Graphics_LockVertexBuffer(vq_vertex_buffer_t* buffer);
int VQ_Graphics_LockIndexBuffer(vq_index_buffer_t* buffer);
void VQ_Graphics_UnlockVertexBuffer(vq_vertex_buffer_t* buffer);
void VQ_Graphics_UnlockIndexBuffer(vq_index_buffer_t* buffer);
int VQ_Graphics_SetVertexBufferData(vq_vertex_buffer_t* buffer, const void* data, uint32_t bytes);
int VQ_Graphics_SetIndexBufferData(vq_index_buffer_t* buffer, const void* data, uint32_t bytes);
void VQ_Graphics_FreeVertexBuffer(vq_vertex_buffer_t* buffer);
void VQ_Graphics_FreeIndexBuffer(vq_index_buffer_t* buffer);

vq_constant_buffer_t* VQ_Graphics_CreateConstantBuffer(uint32_t size, uint32_t usage, const void* data);
int VQ_Graphics_LockConstantBuffer(vq_constant_buffer_t* buffer);
void VQ_Graphics_UnlockConstantBuffer(vq_constant_buffer_t* buffer);
int VQ_Graphics_SetConstantBufferData(vq_constant_buffer_t* buffer, const void* data, uint32_t bytes);
void VQ_Graphics_FreeConstantBuffer(vq_constant_buffer_t* buffer);
