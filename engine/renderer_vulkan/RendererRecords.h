// Records shared by the graphics front end and every renderer back end.
// Plain C layouts: the front end, the buffer managers and the program hand them across the
// renderer boundary, so field order and widths are part of the interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "shadertool/driver/ShaderCodeSet.h"

// ---------------------------------------------------------------------------------------------
// Bitmaps and render targets
// ---------------------------------------------------------------------------------------------

enum vq_texture_format_t {
    VQ_TEXTURE_FORMAT_NONE = 0,
    VQ_TEXTURE_FORMAT_D16_FLOAT = 1,
    VQ_TEXTURE_FORMAT_D24_FLOAT = 2,
    VQ_TEXTURE_FORMAT_D32_FLOAT = 3,
    VQ_TEXTURE_FORMAT_R16_FLOAT = 4,
    VQ_TEXTURE_FORMAT_RGBA16_FLOAT = 5,
    VQ_TEXTURE_FORMAT_R32_FLOAT = 6,
    VQ_TEXTURE_FORMAT_RGBA8 = 7,
};

enum vq_texture_type_t {
    VQ_TEXTURE_TYPE_2D = 1,
    VQ_TEXTURE_TYPE_3D = 2,
    VQ_TEXTURE_TYPE_CUBE = 3,
};

enum {
    VQ_BITMAP_FLAG_ALPHA = 0x01,
    VQ_BITMAP_FLAG_RELOADABLE = 0x02,
    VQ_BITMAP_FLAG_RENDER_TARGET = 0x04,
    VQ_BITMAP_FLAG_READABLE_DEPTH = 0x08,
    VQ_BITMAP_FLAG_COUNTED_BY_GET = 0x10,
    VQ_BITMAP_FLAG_REMOVE_AT_ZERO = 0x20,
};

// One entry of the bitmap table (176 bytes). The renderer reads name, format, type, sizes,
// mip_levels, flags and pixels, and writes the texture part (has_texture .. texture).
struct vq_bitmap_t {
    char* name;
    uint32_t name_hash;
    uint32_t reserved0;
    int32_t index;
    int16_t ref_count;
    int8_t cache_mode;
    uint8_t busy;
    uint64_t reserved1;
    char* source_path;
    uint32_t reserved2;
    int32_t width, height;
    int32_t depth;
    uint8_t* pixels;
    int32_t pixel_width, pixel_height;
    int32_t format;
    int32_t type;
    uint8_t flags;
    uint8_t spare0;
    int16_t mip_levels;
    int16_t state;
    int16_t spare1;
    int32_t padding_mode;
    uint32_t reserved3;
    vq_bitmap_t* duplicate_of;
    vq_bitmap_t* frames;
    int32_t frame_count;
    uint32_t spare2;
    vq_bitmap_t* packed;
    int32_t frame_index;
    float frames_per_second;
    uint8_t has_texture;
    uint8_t spare3[3];
    float u_min, v_min, u_max, v_max;
    int32_t texture_width, texture_height;
    uint32_t spare4;
    void* texture;  // the renderer's texture object
};

// Description of a bitmap to create (28 bytes). IsFeatureSupported reads only its first field.
struct vq_bitmap_desc_t {
    int32_t format;
    int32_t type;
    int32_t mip_levels;
    int32_t width, height;
    int32_t depth;
    uint8_t render_target;
    uint8_t readable_depth;
    uint16_t spare;
};

// Render-target set: all colour targets and the depth target null means the back buffer.
struct vq_render_targets_t {
    vq_bitmap_t* color[4];
    vq_bitmap_t* depth;
    int32_t color_index[4];
    int32_t actions[5][2];  // per colour target, then depth; default (2, 1); first value 0 asks for a clear
};

enum vq_blend_mode_t {
    VQ_BLEND_NULL = 0,
    VQ_BLEND_NORMAL = 1,
    VQ_BLEND_ADDITIVE = 2,
    VQ_BLEND_REPLACE = 3,
    VQ_BLEND_SUBTRACTIVE = 4,
    VQ_BLEND_MULTIPLY = 5,
    VQ_BLEND_MULTIPLY_2X = 6,
    VQ_BLEND_MULTIPLY_ADD = 7,
    VQ_BLEND_MIX_ADD = 8,
};

// Render states as the graphics service numbers them, and the renderer operation each one
// reaches (the front end hands over only these five):
//   0 colour writes (flag, default 1)        -> SetColorWriteEnable
//   1 cull mode (2-bit value, default 0)     -> SetCullMode
//   2 depth test (flag, default 0)           -> SetDepthTestEnable
//   3 depth compare (3-bit value, default 3) -> SetDepthCompareFunction
//   4 depth writes (flag, default 0)         -> SetDepthWriteEnable
enum vq_render_state_t {
    VQ_RENDER_STATE_COLOR_WRITE = 0,
    VQ_RENDER_STATE_CULL_MODE = 1,
    VQ_RENDER_STATE_DEPTH_TEST = 2,
    VQ_RENDER_STATE_DEPTH_COMPARE = 3,
    VQ_RENDER_STATE_DEPTH_WRITE = 4,
};

// ---------------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------------

enum vq_buffer_kind_t {
    VQ_BUFFER_CONSTANT = 0,
    VQ_BUFFER_INDEX = 1,
    VQ_BUFFER_VERTEX = 2,
};

// A GPU buffer handle. The first fields belong to the front end and the buffer managers;
// `backend` is the renderer's own state.
struct vq_renderer_buffer_t {
    void* data;  // mapped pointer while locked, or the managers' CPU copy
    uint32_t size;
    uint32_t kind;          // vq_buffer_kind_t
    uint32_t user0, user1;  // front-end values (vertex-format mask for vertex buffers)
    uint8_t locked;
    uint8_t created;
    volatile uint8_t upload_pending;
    uint8_t spare;
    void* backend;
};

// ---------------------------------------------------------------------------------------------
// Displays and start-up parameters
// ---------------------------------------------------------------------------------------------

struct vq_display_info_t {
    const char* name;  // "" for a display that does not exist
    int32_t width, height;
};

struct vq_display_mode_t {
    int32_t width, height;
};

// Result of LockTexturePixels: where to write the pixels (RGBA rows) and the row pitch.
struct vq_texture_lock_t {
    void* pixels;
    int32_t pitch;
};

// What renderer start-up hands to Init about the back buffer.
struct vq_display_parameters_t {
    int32_t width, height;
    uint8_t windowed;
};

struct vq_host_window_t;

// The part of the engine's platform record the renderer reads at Init.
struct vq_renderer_platform_t {
    const vq_host_window_t* window;  // null: draw offscreen (no display)
    int32_t present_interval;        // 1 at start-up, 0 with vsync disabled
};

// ---------------------------------------------------------------------------------------------
// Shaders
// ---------------------------------------------------------------------------------------------

enum {
    VQ_SHADER_TABLE_SIZE = 256,
    VQ_SHADER_TEXTURE_SLOTS = 8,
    VQ_SHADER_FIXED_VALUE = 4,  // `fixed` of every claimed record
};

enum {
    VQ_SHADER_FLAG_CONSTANTS_CLEAN = 0x01,  // no constant changed since the renderer last uploaded them
    VQ_SHADER_FLAG_LOADED = 0x02,           // a renderer program exists
};

// One texture slot of a shader: its name and bound bitmap, and the sampler settings of its
// declaration (address modes 1 clamp, 2 repeat, 3 mirror; filters 1 nearest, 2 linear,
// 3 anisotropic; order mag, min, mip).
struct vq_shader_texture_slot_t {
    char* name;
    vq_bitmap_t* bitmap;
    int32_t address[3];  // u, v, w
    int32_t filter[3];   // mag, min, mip
    int32_t stages;      // 1 vertex, 2 pixel
    uint8_t compare;     // comparison sampling
};

// A named constant buffer of a shader and the slot (0..7) it binds to.
struct vq_shader_constant_buffer_slot_t {
    char* name;
    int32_t slot;
};

// One record of the shader table. The constant lists are the shader tool's constant blocks
// (values back to back, one entry per constant with its value pointer and uploaded flag).
struct vq_shader_t {
    char* name;  // owned copy of the path; null = free record
    uint32_t reserved0;
    int32_t fixed;  // VQ_SHADER_FIXED_VALUE in every claimed record
    int32_t index;  // position in the table
    uint32_t reserved1[5];
    int32_t dependency_time;  // newest modification time of the files last translated from
    int32_t reserved2;
    vq_shader_texture_slot_t textures[VQ_SHADER_TEXTURE_SLOTS];
    vq_shader_constant_buffer_slot_t* constant_buffers;
    void* program;  // the renderer's program (CreateShaderProgram); null when none
    ShaderTool::ConstantBlock pixel_constants;
    ShaderTool::ConstantBlock constants;
    ShaderTool::ConstantBlock vertex_constants;
    char* tags;
    uint8_t texture_count;
    uint8_t constant_buffer_count;
    uint8_t flags;  // VQ_SHADER_FLAG_*
};

class ImageLoaderImplementation;
