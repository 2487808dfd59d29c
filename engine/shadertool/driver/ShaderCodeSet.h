// Records that carry a shader's code and description from the shader compiler to the
// renderer: the per-stage code set, the queue entry of a program still to be made, and the
// constant block built from a constant list.
#pragma once

#include <stdint.h>

#include "core/TextBuffer.h"
#include "core/nString.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"

struct vq_shader_t;

namespace ShaderTool {

// Appends the text and its terminating zero (a null text appends a single zero). A fixed
// buffer is borrowed storage and never grows: what does not fit is refused whole and the
// call returns false.
bool AppendString(TextBuffer* buffer, const char* text);
// Appends raw bytes (compiled or precompiled code) without terminator.
bool AppendCodeBytes(TextBuffer* buffer, const void* bytes, int32_t count);

struct ShaderCodeSet {
    TextBuffer code[STAGE_COUNT];  // one buffer per stage number
    uint32_t stages = 0;           // bit (1 << stage) for every stage that received code

    ShaderCodeSet() {}
    // Buffers are copied at their exact length; borrowed (fixed) buffers are shared.
    ShaderCodeSet(const ShaderCodeSet& other);
    ShaderCodeSet& operator=(const ShaderCodeSet& other);
    ~ShaderCodeSet() { Free(); }

    // Frees owned buffers (borrowed ones are only detached) and empties the stage set.
    void Free();
};

// One queued renderer program: the shader it is for, with deep copies of code and description.
struct CompiledShader {
    vq_shader_t* shader = nullptr;
    ShaderCodeSet code;
    ShaderDescription description;

    CompiledShader() {}
    CompiledShader(vq_shader_t* shader, const ShaderCodeSet& code, const ShaderDescription& description);
};

enum ConstantKind : int32_t {
    CONSTANT_KIND_OTHER = 0,
    CONSTANT_KIND_FLOAT4 = 1,
    CONSTANT_KIND_FLOAT4X4 = 2,
    CONSTANT_KIND_INT4 = 3,
};

struct ConstantBlockEntry {
    nString name;
    void* reserved = nullptr;  // left null
    uint8_t* value = nullptr;  // into the block's values
    uint16_t count = 1;
    int32_t semantic = 0;
    uint16_t size = 0;
    int32_t kind = CONSTANT_KIND_OTHER;
    bool dirty = false;
};

// One of a loaded shader's constant blocks (vertex, pixel, general).
struct ConstantBlock {
    uint8_t* values = nullptr;
    ConstantBlockEntry* entries = nullptr;
    int32_t totalSize = 0;
    int32_t count = 0;
};

// Builds the block from the constants; false (block untouched) without constants or when the
// block is not empty.
bool BuildConstantBlock(ConstantBlock* block, const ConstantList& constants);
void FreeConstantBlock(ConstantBlock* block);

}  // namespace ShaderTool
