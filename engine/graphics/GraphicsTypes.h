// Records of the graphics service that callers hold: the 2D vertex, the vertex format mask and
// the vertex, index and constant buffer records. Layouts are part of the interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "renderer_vulkan/RendererRecords.h"

// 2D vertex: position in target pixels (y down), depth, packed colour, texture coordinate.
struct vq_vertex_t {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(vq_vertex_t) == 24, "vq_vertex_t is 24 bytes");

// Vertex format mask: one bit per vertex input semantic.
enum {
    VQ_VERTEX_POSITION = 1,
    VQ_VERTEX_COLOR = 2,
    VQ_VERTEX_TEXTURE_COORDINATE_0 = 4,
    VQ_VERTEX_NORMAL = 8,
    VQ_VERTEX_TEXTURE_COORDINATE_1 = 16,
    VQ_VERTEX_TANGENT = 32,
    VQ_VERTEX_BITANGENT = 64,
    VQ_VERTEX_4_BONE_INDICES = 128,
    VQ_VERTEX_4_BONE_WEIGHTS = 256,
    VQ_VERTEX_FORMAT_2D = 7,
};

// Bytes per vertex of a format mask, from the fixed table (24 for any mask it does not list).
uint32_t VQG_VertexStride(uint32_t format);

// Buffer records handed to callers; each owns one buffer of the renderer.
struct vq_vertex_buffer_t {
    void* mapped;  // null unless locked
    uint32_t count;
    uint32_t format;
    vq_renderer_buffer_t* buffer;
};

struct vq_index_buffer_t {
    void* mapped;
    uint32_t count;  // uint16 indices
    uint32_t reserved;
    vq_renderer_buffer_t* buffer;
};

struct vq_constant_buffer_t {
    void* mapped;
    uint64_t reserved;
    vq_renderer_buffer_t* buffer;
};

// Buffer usages the front end asks for.
enum {
    VQ_BUFFER_USAGE_DYNAMIC = 1,
    VQ_BUFFER_USAGE_STATIC = 4,
};

// The largest buffer the front end creates (count x stride is computed in 64 bits first).
enum : uint64_t { VQ_GRAPHICS_MAX_BUFFER_BYTES = 256ull << 20 };
