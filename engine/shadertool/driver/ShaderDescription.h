// The description of one shader as read from its Shader XML: targets, vertex inputs and
// outputs, constants, textures, pixel outputs, constant buffers, ray payloads and the
// source of every stage. Copies are deep (texts and lists copied, bitmap handles shared).
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/TypeInfo.h"

struct vq_bitmap_t;

namespace ShaderTool {

enum ConstantSemantic : int32_t {
    CONSTANT_SEMANTIC_INVALID = 0,
    CONSTANT_SEMANTIC_NONE = 1,
    CONSTANT_SEMANTIC_WORLD_TRANSFORM = 2,
    CONSTANT_SEMANTIC_WORLD_VIEW_TRANSFORM = 3,
    CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION_TRANSFORM = 4,
    CONSTANT_SEMANTIC_VIEW_TRANSFORM = 5,
    CONSTANT_SEMANTIC_VIEW_PROJECTION_TRANSFORM = 6,
    CONSTANT_SEMANTIC_PROJECTION_TRANSFORM = 7,
};

enum VertexSemantic : int32_t {
    VERTEX_POSITION = 1,
    VERTEX_COLOR = 2,
    VERTEX_TEXTURE_COORDINATE_0 = 4,
    VERTEX_NORMAL = 8,
    VERTEX_TEXTURE_COORDINATE_1 = 16,
    VERTEX_TANGENT = 32,
    VERTEX_BITANGENT = 64,
    VERTEX_4_BONE_INDICES = 128,
    VERTEX_4_BONE_WEIGHTS = 256,
};

enum DefinitionType : int32_t {
    DEFINITION_BOOLEAN = 0,
    DEFINITION_FLOAT = 1,
    DEFINITION_INTEGER = 2,
    DEFINITION_OTHER = 5,
};

enum TextureAddress : int32_t { ADDRESS_NONE = 0, ADDRESS_CLAMP = 1, ADDRESS_WRAP = 2, ADDRESS_MIRROR = 3 };
enum TextureFilter : int32_t { FILTER_NONE = 0, FILTER_POINT = 1, FILTER_LINEAR = 2, FILTER_ANISOTROPIC = 3 };

enum {
    MAX_VERTEX_INPUTS = 9,
    MAX_TEXTURES = 8,
};

struct ConstantEntry {
    nString id;
    int32_t semantic = CONSTANT_SEMANTIC_NONE;
    int32_t size = 0;  // bytes: 64 per matrix, 16 otherwise, times the count
    TypeInfo type;
};

struct ConstantList {
    nArray<ConstantEntry> entries;
    int32_t pushConstantOffset = -1;
};

struct DefinitionEntry {
    nString id;
    nString value;
    int32_t type = DEFINITION_OTHER;
};

struct VertexInputEntry {
    nString id;
    TypeInfo type;
    int32_t semantic = 0;
};

struct VertexOutputEntry {
    nString id;
    TypeInfo type;
    bool used = false;
    bool isPosition = false;
};

struct TextureEntry {
    nString id;
    vq_bitmap_t* source = nullptr;
    TypeInfo type;
    int32_t addressU = ADDRESS_NONE;
    int32_t addressV = ADDRESS_NONE;
    int32_t addressW = ADDRESS_NONE;
    int32_t filterMag = FILTER_NONE;
    int32_t filterMin = FILTER_NONE;
    int32_t filterMip = FILTER_NONE;
    uint32_t stages = 0;  // 1 vertex, 2 pixel
    int32_t slot = -1;
    bool compare = false;
};

struct ConstantBufferEntry {
    nString id;
    int32_t slot = -1;
};

struct RayPayloadEntry {
    nString id;
    TypeInfo type;
    int32_t slot = -1;
    bool input = false;
};

struct ImageEntry {
    nString id;
    TypeInfo type;
};

// One stage's source; also the record handed to the preprocessor and the parser.
struct ShaderSource {
    nString file;  // code file, the Shader XML itself for CDATA code, empty without code
    nString code;
    int32_t number = 0;  // 1-based node position in "sources", for messages
    int32_t line = 1;    // line of the file on which the code begins
    uint32_t targets = 127;
    int32_t stage = 6;
};

struct ShaderDescription {
    nArray<VertexInputEntry> buffers;
    nArray<ConstantBufferEntry> constantBuffers;
    ConstantList constants;
    nArray<DefinitionEntry> definitions;
    nArray<ImageEntry> images;
    ConstantList pixelConstants;
    nArray<nString> pixelOutputs;
    nArray<RayPayloadEntry> rayPayloads;
    nArray<ShaderSource> sources;
    nString tags;
    nArray<TextureEntry> textures;
    ConstantList vertexConstants;
    nArray<VertexInputEntry> vertexInputs;
    nArray<VertexOutputEntry> vertexOutputs;
    int32_t rayTracingGroup = -1;
    uint32_t stages = 0;
    uint32_t targets = 0;
    uint32_t version = 0;  // major << 16 | revision; 0 without an "info" array
    uint32_t vertexFormat = 0;
};

// Version number of a major.revision pair.
inline uint32_t ShaderXmlVersion(uint32_t major, uint32_t revision) { return (major << 16) | revision; }

}  // namespace ShaderTool
