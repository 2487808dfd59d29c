/*
 * Decides whether an identifier would clash with a word the target shading language already owns,
 * and builds a replacement spelling for user names. Each target index selects a row of one or two
 * sorted string tables, the second holding only what the language adds to the first.
 * IsReservedForTarget gets that row from ReservedNameTables, applies two spelling rules and then
 * searches the tables. ReservedUserName works on its own: it takes no target and looks nothing up,
 * so the same input gives the same output for every language. All shared data is constant, so
 * calls need no set-up and no particular order.
 */
#include "shadertool/translators/ReservedNames.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {

namespace {

// Sorted by strcmp, several to a line.
// clang-format off
// GLSL ES 1.00 (ESSL20): keywords, words reserved for later, built-in types and functions (with the
// texture LOD and shadow extensions).
const char* const kESSL20[] = {
    "Uniforms", "abs", "acos", "acosh", "active", "all", "any", "asin", "asinh", "asm", "atan", "atanh", "atomic_uint",
    "attribute", "barrier", "bitCount", "bitfieldExtract", "bitfieldInsert", "bitfieldReverse", "bool", "break",
    "buffer", "bvec2", "bvec3", "bvec4", "case", "cast", "ceil", "centroid", "clamp", "class", "coherent", "common",
    "const", "continue", "cos", "cosh", "cross", "dFdx", "dFdy", "default", "degrees", "determinant", "discard",
    "distance", "dmat2", "dmat2x2", "dmat2x3", "dmat2x4", "dmat3", "dmat3x2", "dmat3x3", "dmat3x4", "dmat4", "dmat4x2",
    "dmat4x3", "dmat4x4", "do", "dot", "double", "dvec2", "dvec3", "dvec4", "else", "enum", "equal", "exp", "exp2",
    "extern", "external", "faceforward", "false", "filter", "findLSB", "findMSB", "fixed", "flat", "float", "float16_t",
    "float32_t", "float64_t", "floatBitsToInt", "floatBitsToUint", "floor", "fma", "for", "fract", "frexp", "fvec2",
    "fvec3", "fvec4", "fwidth", "goto", "greaterThan", "greaterThanEqual", "half", "highp", "hvec2", "hvec3", "hvec4",
    "if", "iimage1D", "iimage1DArray", "iimage2D", "iimage2DArray", "iimage2DMS", "iimage2DMSArray", "iimage2DRect",
    "iimage3D", "iimageBuffer", "iimageCube", "iimageCubeArray", "image1D", "image1DArray", "image2D", "image2DArray",
    "image2DMS", "image2DMSArray", "image2DRect", "image3D", "imageBuffer", "imageCube", "imageCubeArray", "in",
    "inline", "inout", "input", "int", "int16_t", "int32_t", "int64_t", "intBitsToFloat", "interface", "invariant",
    "inverse", "inversesqrt", "isampler1D", "isampler1DArray", "isampler2D", "isampler2DArray", "isampler2DMS",
    "isampler2DMSArray", "isampler2DRect", "isampler3D", "isamplerBuffer", "isamplerCube", "isamplerCubeArray", "isinf",
    "isnan", "ivec2", "ivec3", "ivec4", "layout", "ldexp", "length", "lessThan", "lessThanEqual", "log", "log2", "long",
    "lowp", "mat2", "mat2x2", "mat2x3", "mat2x4", "mat3", "mat3x2", "mat3x3", "mat3x4", "mat4", "mat4x2", "mat4x3",
    "mat4x4", "matrixCompMult", "max", "mediump", "min", "mix", "mod", "modf", "namespace", "noinline", "noise1",
    "noise2", "noise3", "noise4", "noperspective", "normalize", "not", "notEqual", "out", "outerProduct", "output",
    "packHalf2x16", "packSnorm2x16", "packSnorm4x8", "packUnorm2x16", "packUnorm4x8", "packed", "partition", "patch",
    "pow", "precise", "precision", "public", "radians", "readonly", "reflect", "refract", "resource", "restrict",
    "return", "round", "roundEven", "sample", "sampler", "sampler1D", "sampler1DArray", "sampler1DArrayShadow",
    "sampler1DShadow", "sampler2D", "sampler2DArray", "sampler2DArrayShadow", "sampler2DMS", "sampler2DMSArray",
    "sampler2DRect", "sampler2DRectShadow", "sampler2DShadow", "sampler3D", "sampler3DRect", "samplerBuffer",
    "samplerCube", "samplerCubeArray", "samplerCubeArrayShadow", "samplerCubeShadow", "samplerShadow", "shadow2D",
    "shadow2DEXT", "shadow2DProj", "shadow2DProjEXT", "shared", "short", "sign", "sin", "sinh", "sizeof", "smooth",
    "smoothstep", "sqrt", "static", "step", "struct", "subroutine", "superp", "switch", "tan", "tanh", "template",
    "texelFetch", "texelFetchOffset", "texture", "texture1D", "texture2D", "texture2DGradEXT", "texture2DLod",
    "texture2DLodEXT", "texture2DProj", "texture2DProjGradEXT", "texture2DProjLod", "texture2DProjLodEXT", "texture3D",
    "texture3DLod", "textureCube", "textureCubeGradEXT", "textureCubeLod", "textureCubeLodEXT", "textureGather",
    "textureGrad", "textureGradOffset", "textureLod", "textureLodOffset", "textureOffset", "textureProj",
    "textureProjGrad", "textureProjLod", "textureProjOffset", "textureSize", "this", "traceNV", "transpose", "true",
    "trunc", "typedef", "uimage1D", "uimage1DArray", "uimage2D", "uimage2DArray", "uimage2DMS", "uimage2DMSArray",
    "uimage2DRect", "uimage3D", "uimageBuffer", "uimageCube", "uimageCubeArray", "uint", "uint16_t", "uint32_t",
    "uint64_t", "uintBitsToFloat", "umulExtended", "uniform", "union", "unpackHalf2x16", "unpackSnorm2x16",
    "unpackSnorm4x8", "unpackUnorm2x16", "unpackUnorm4x8", "unsigned", "usampler1D", "usampler1DArray", "usampler2D",
    "usampler2DArray", "usampler2DMS", "usampler2DMSArray", "usampler2DRect", "usampler3D", "usamplerBuffer",
    "usamplerCube", "usamplerCubeArray", "using", "uvec2", "uvec3", "uvec4", "varying", "vec2", "vec3", "vec4", "void",
    "volatile", "while", "writeonly",
};

// GLSL ES 3.00 (ESSL30): keywords, reserved words, built-in types and functions.
const char* const kESSL30[] = {
    "Uniforms", "abs", "acos", "acosh", "active", "all", "any", "asin", "asinh", "asm", "atan", "atanh", "atomic_uint",
    "attribute", "barrier", "bitCount", "bitfieldExtract", "bitfieldInsert", "bitfieldReverse", "bool", "break",
    "buffer", "bvec2", "bvec3", "bvec4", "case", "cast", "ceil", "centroid", "clamp", "class", "coherent",
    "column_major", "common", "const", "continue", "cos", "cosh", "cross", "dFdx", "dFdy", "default", "degrees",
    "determinant", "discard", "distance", "dmat2", "dmat2x2", "dmat2x3", "dmat2x4", "dmat3", "dmat3x2", "dmat3x3",
    "dmat3x4", "dmat4", "dmat4x2", "dmat4x3", "dmat4x4", "do", "dot", "double", "dvec2", "dvec3", "dvec4", "else",
    "enum", "equal", "exp", "exp2", "extern", "external", "faceforward", "false", "filter", "findLSB", "findMSB",
    "fixed", "flat", "float", "float16_t", "float32_t", "float64_t", "floatBitsToInt", "floatBitsToUint", "floor",
    "fma", "for", "fract", "frexp", "fvec2", "fvec3", "fvec4", "fwidth", "goto", "greaterThan", "greaterThanEqual",
    "half", "highp", "hvec2", "hvec3", "hvec4", "if", "iimage1D", "iimage1DArray", "iimage2D", "iimage2DArray",
    "iimage2DMS", "iimage2DMSArray", "iimage2DRect", "iimage3D", "iimageBuffer", "iimageCube", "iimageCubeArray",
    "image1D", "image1DArray", "image1DArrayShadow", "image1DShadow", "image2D", "image2DArray", "image2DArrayShadow",
    "image2DMS", "image2DMSArray", "image2DRect", "image2DShadow", "image3D", "imageBuffer", "imageCube",
    "imageCubeArray", "imageLoad", "imageStore", "in", "inline", "inout", "input", "int", "int16_t", "int32_t",
    "int64_t", "intBitsToFloat", "interface", "invariant", "inverse", "inversesqrt", "isampler1D", "isampler1DArray",
    "isampler2D", "isampler2DArray", "isampler2DMS", "isampler2DMSArray", "isampler2DRect", "isampler3D",
    "isamplerBuffer", "isamplerCube", "isamplerCubeArray", "isinf", "isnan", "ivec2", "ivec3", "ivec4", "layout",
    "ldexp", "length", "lessThan", "lessThanEqual", "log", "log2", "long", "lowp", "mat2", "mat2x2", "mat2x3", "mat2x4",
    "mat3", "mat3x2", "mat3x3", "mat3x4", "mat4", "mat4x2", "mat4x3", "mat4x4", "matrixCompMult", "max", "mediump",
    "memoryBarrier", "min", "mix", "mod", "modf", "namespace", "noinline", "noise1", "noise2", "noise3", "noise4",
    "noperspective", "normalize", "not", "notEqual", "out", "outerProduct", "output", "packHalf2x16", "packSnorm2x16",
    "packSnorm4x8", "packUnorm2x16", "packUnorm4x8", "packed", "partition", "patch", "pow", "precise", "precision",
    "public", "radians", "readonly", "reflect", "refract", "resource", "restrict", "return", "round", "roundEven",
    "row_major", "sample", "sampler", "sampler1D", "sampler1DArray", "sampler1DArrayShadow", "sampler1DShadow",
    "sampler2D", "sampler2DArray", "sampler2DArrayShadow", "sampler2DMS", "sampler2DMSArray", "sampler2DRect",
    "sampler2DRectShadow", "sampler2DShadow", "sampler3D", "sampler3DRect", "samplerBuffer", "samplerCube",
    "samplerCubeArray", "samplerCubeArrayShadow", "samplerCubeShadow", "samplerShadow", "shadow2D", "shadow2DEXT",
    "shadow2DProj", "shadow2DProjEXT", "shared", "short", "sign", "sin", "sinh", "sizeof", "smooth", "smoothstep",
    "sqrt", "static", "std140", "std430", "step", "struct", "subroutine", "superp", "switch", "tan", "tanh", "template",
    "texelFetch", "texelFetchOffset", "texture", "texture1D", "texture2D", "texture2DGradEXT", "texture2DLod",
    "texture2DLodEXT", "texture2DProj", "texture2DProjGradEXT", "texture2DProjLod", "texture2DProjLodEXT", "texture3D",
    "texture3DLod", "textureCube", "textureCubeGradEXT", "textureCubeLod", "textureCubeLodEXT", "textureGather",
    "textureGatherOffset", "textureGatherOffsets", "textureGrad", "textureGradOffset", "textureLod", "textureLodOffset",
    "textureOffset", "textureProj", "textureProjGrad", "textureProjGradOffset", "textureProjLod",
    "textureProjLodOffset", "textureProjOffset", "textureSize", "this", "traceNV", "transpose", "true", "trunc",
    "typedef", "uimage1D", "uimage1DArray", "uimage2D", "uimage2DArray", "uimage2DMS", "uimage2DMSArray",
    "uimage2DRect", "uimage3D", "uimageBuffer", "uimageCube", "uimageCubeArray", "uint", "uint16_t", "uint32_t",
    "uint64_t", "uintBitsToFloat", "umulExtended", "uniform", "union", "unpackHalf2x16", "unpackSnorm2x16",
    "unpackSnorm4x8", "unpackUnorm2x16", "unpackUnorm4x8", "unsigned", "usampler1D", "usampler1DArray", "usampler2D",
    "usampler2DArray", "usampler2DMS", "usampler2DMSArray", "usampler2DRect", "usampler3D", "usamplerBuffer",
    "usamplerCube", "usamplerCubeArray", "using", "uvec2", "uvec3", "uvec4", "varying", "vec2", "vec3", "vec4", "void",
    "volatile", "while", "writeonly",
};

// GLSL 1.40 (GLSL31): keywords, reserved words, built-in types and functions, the deprecated
// texture functions included.
const char* const kGLSL31[] = {
    "Uniforms", "abs", "acos", "acosh", "active", "all", "any", "asin", "asinh", "asm", "atan", "atanh", "atomic_uint",
    "attribute", "barrier", "bitCount", "bitfieldExtract", "bitfieldInsert", "bitfieldReverse", "bool", "break",
    "buffer", "bvec2", "bvec3", "bvec4", "case", "cast", "ceil", "centroid", "clamp", "class", "coherent",
    "column_major", "common", "const", "continue", "cos", "cosh", "cross", "dFdx", "dFdy", "default", "degrees",
    "determinant", "discard", "distance", "dmat2", "dmat2x2", "dmat2x3", "dmat2x4", "dmat3", "dmat3x2", "dmat3x3",
    "dmat3x4", "dmat4", "dmat4x2", "dmat4x3", "dmat4x4", "do", "dot", "double", "dvec2", "dvec3", "dvec4", "else",
    "enum", "equal", "exp", "exp2", "extern", "external", "faceforward", "false", "filter", "findLSB", "findMSB",
    "fixed", "flat", "float", "float16_t", "float32_t", "float64_t", "floatBitsToInt", "floatBitsToUint", "floor",
    "fma", "for", "fract", "frexp", "ftransform", "fvec2", "fvec3", "fvec4", "fwidth", "goto", "greaterThan",
    "greaterThanEqual", "half", "highp", "hvec2", "hvec3", "hvec4", "if", "iimage1D", "iimage1DArray", "iimage2D",
    "iimage2DArray", "iimage2DMS", "iimage2DMSArray", "iimage2DRect", "iimage3D", "iimageBuffer", "iimageCube",
    "iimageCubeArray", "image1D", "image1DArray", "image1DArrayShadow", "image1DShadow", "image2D", "image2DArray",
    "image2DArrayShadow", "image2DMS", "image2DMSArray", "image2DRect", "image2DShadow", "image3D", "imageBuffer",
    "imageCube", "imageCubeArray", "in", "inline", "inout", "input", "int", "int16_t", "int32_t", "int64_t",
    "intBitsToFloat", "interface", "invariant", "inverse", "inversesqrt", "isampler1D", "isampler1DArray", "isampler2D",
    "isampler2DArray", "isampler2DMS", "isampler2DMSArray", "isampler2DRect", "isampler3D", "isamplerBuffer",
    "isamplerCube", "isamplerCubeArray", "isinf", "isnan", "ivec2", "ivec3", "ivec4", "layout", "ldexp", "length",
    "lessThan", "lessThanEqual", "log", "log2", "long", "lowp", "mat2", "mat2x2", "mat2x3", "mat2x4", "mat3", "mat3x2",
    "mat3x3", "mat3x4", "mat4", "mat4x2", "mat4x3", "mat4x4", "matrixCompMult", "max", "mediump", "min", "mix", "mod",
    "modf", "namespace", "noinline", "noise1", "noise2", "noise3", "noise4", "noperspective", "normalize", "not",
    "notEqual", "out", "outerProduct", "output", "packHalf2x16", "packSnorm2x16", "packSnorm4x8", "packUnorm2x16",
    "packUnorm4x8", "packed", "partition", "patch", "pow", "precise", "precision", "public", "radians", "readonly",
    "reflect", "refract", "resource", "restrict", "return", "round", "roundEven", "row_major", "sample", "sampler",
    "sampler1D", "sampler1DArray", "sampler1DArrayShadow", "sampler1DShadow", "sampler2D", "sampler2DArray",
    "sampler2DArrayShadow", "sampler2DMS", "sampler2DMSArray", "sampler2DRect", "sampler2DRectShadow",
    "sampler2DShadow", "sampler3D", "sampler3DRect", "samplerBuffer", "samplerCube", "samplerCubeArray",
    "samplerCubeArrayShadow", "samplerCubeShadow", "samplerShadow", "shadow1D", "shadow1DLod", "shadow1DProj",
    "shadow1DProjLod", "shadow2D", "shadow2DLod", "shadow2DProj", "shadow2DProjLod", "shadow2DRect", "shadow2DRectProj",
    "shared", "short", "sign", "sin", "sinh", "sizeof", "smooth", "smoothstep", "sqrt", "static", "std140", "std430",
    "step", "struct", "subroutine", "superp", "switch", "tan", "tanh", "template", "texelFetch", "texelFetchOffset",
    "texture", "texture1D", "texture1DLod", "texture1DProj", "texture1DProjLod", "texture2D", "texture2DLod",
    "texture2DProj", "texture2DProjLod", "texture2DRect", "texture2DRectProj", "texture3D", "texture3DLod",
    "texture3DProj", "texture3DProjLod", "textureCube", "textureCubeLod", "textureGather", "textureGrad",
    "textureGradOffset", "textureLod", "textureLodOffset", "textureOffset", "textureProj", "textureProjGrad",
    "textureProjGradOffset", "textureProjLod", "textureProjLodOffset", "textureProjOffset", "textureSize", "this",
    "traceNV", "transpose", "true", "trunc", "typedef", "uimage1D", "uimage1DArray", "uimage2D", "uimage2DArray",
    "uimage2DMS", "uimage2DMSArray", "uimage2DRect", "uimage3D", "uimageBuffer", "uimageCube", "uimageCubeArray",
    "uint", "uint16_t", "uint32_t", "uint64_t", "uintBitsToFloat", "umulExtended", "uniform", "union", "unpackHalf2x16",
    "unpackSnorm2x16", "unpackSnorm4x8", "unpackUnorm2x16", "unpackUnorm4x8", "unsigned", "usampler1D",
    "usampler1DArray", "usampler2D", "usampler2DArray", "usampler2DMS", "usampler2DMSArray", "usampler2DRect",
    "usampler3D", "usamplerBuffer", "usamplerCube", "usamplerCubeArray", "using", "uvec2", "uvec3", "uvec4", "varying",
    "vec2", "vec3", "vec4", "void", "volatile", "while", "writeonly",
};

// GLSL 4.50 for Vulkan (SPIRV), beyond GLSL 1.40's names: those of 4.50, Vulkan's texture and
// subpass types and the ray-tracing extensions.
const char* const kSPIRV[] = {
    "EmitStreamVertex", "EmitVertex", "EndPrimitive", "EndStreamPrimitive", "accelerationStructureEXT",
    "accelerationStructureNV", "allInvocations", "allInvocationsEqual", "anyInvocation", "atomicAdd", "atomicAnd",
    "atomicCompSwap", "atomicCounter", "atomicCounterAdd", "atomicCounterAnd", "atomicCounterCompSwap",
    "atomicCounterDecrement", "atomicCounterExchange", "atomicCounterIncrement", "atomicCounterMax", "atomicCounterMin",
    "atomicCounterOr", "atomicCounterSubtract", "atomicCounterXor", "atomicExchange", "atomicMax", "atomicMin",
    "atomicOr", "atomicXor", "callableDataEXT", "callableDataInEXT", "callableDataInNV", "callableDataNV", "dFdxCoarse",
    "dFdxFine", "dFdyCoarse", "dFdyFine", "demote", "executeCallableEXT", "executeCallableNV", "fwidthCoarse",
    "fwidthFine", "groupMemoryBarrier", "hitAttributeEXT", "hitAttributeNV", "ignoreIntersectionEXT",
    "ignoreIntersectionNV", "imageAtomicAdd", "imageAtomicAnd", "imageAtomicCompSwap", "imageAtomicExchange",
    "imageAtomicMax", "imageAtomicMin", "imageAtomicOr", "imageAtomicXor", "imageLoad", "imageSamples", "imageSize",
    "imageStore", "imulExtended", "interpolateAtCentroid", "interpolateAtOffset", "interpolateAtSample",
    "isubpassInput", "isubpassInputMS", "itexture1D", "itexture1DArray", "itexture2D", "itexture2DArray",
    "itexture2DMS", "itexture2DMSArray", "itexture2DRect", "itexture3D", "itextureBuffer", "itextureCube",
    "itextureCubeArray", "memoryBarrier", "memoryBarrierAtomicCounter", "memoryBarrierBuffer", "memoryBarrierImage",
    "memoryBarrierShared", "nonuniformEXT", "packDouble2x32", "rayPayloadEXT", "rayPayloadInEXT", "rayPayloadInNV",
    "rayPayloadNV", "reportIntersectionEXT", "reportIntersectionNV", "shaderRecordEXT", "shaderRecordNV",
    "subpassInput", "subpassInputMS", "subpassLoad", "terminateRayEXT", "terminateRayNV", "texture1DArray",
    "texture2DArray", "texture2DMS", "texture2DMSArray", "textureBuffer", "textureCubeArray", "textureGatherOffset",
    "textureGatherOffsets", "textureQueryLevels", "textureQueryLod", "textureSamples", "textureSparseLod",
    "traceRayEXT", "uaddCarry", "unpackDouble2x32", "usubBorrow", "usubpassInput", "usubpassInputMS", "utexture1D",
    "utexture1DArray", "utexture2D", "utexture2DArray", "utexture2DMS", "utexture2DMSArray", "utexture2DRect",
    "utexture3D", "utextureBuffer", "utextureCube", "utextureCubeArray",
};

// HLSL of shader model 5 (HLSL11): keywords, reserved words, vector and matrix type names and
// intrinsics.
const char* const kHLSL11[] = {
    "AllMemoryBarrier", "AllMemoryBarrierWithGroupSync", "AppendStructuredBuffer", "BlendState", "Buffer",
    "ByteAddressBuffer", "CheckAccessFullyMapped", "CompileShader", "ComputeShader", "ConstantBuffer", "Constants",
    "ConsumeStructuredBuffer", "D3DCOLORtoUBYTE4", "DepthStencilState", "DepthStencilView", "DeviceMemoryBarrier",
    "DeviceMemoryBarrierWithGroupSync", "DomainShader", "EvaluateAttributeAtCentroid", "EvaluateAttributeAtSample",
    "EvaluateAttributeSnapped", "GeometryShader", "GetRenderTargetSampleCount", "GetRenderTargetSamplePosition",
    "GroupMemoryBarrier", "GroupMemoryBarrierWithGroupSync", "HullShader", "Hullshader", "InputPatch", "InterlockedAdd",
    "InterlockedAnd", "InterlockedCompareExchange", "InterlockedCompareStore", "InterlockedExchange", "InterlockedMax",
    "InterlockedMin", "InterlockedOr", "InterlockedXor", "LineStream", "NULL", "OutputPatch", "PixelInput",
    "PixelOutput", "PixelShader", "PointStream", "Process2DQuadTessFactorsAvg", "Process2DQuadTessFactorsMax",
    "Process2DQuadTessFactorsMin", "ProcessIsolineTessFactors", "ProcessQuadTessFactorsAvg",
    "ProcessQuadTessFactorsMax", "ProcessQuadTessFactorsMin", "ProcessTriTessFactorsAvg", "ProcessTriTessFactorsMax",
    "ProcessTriTessFactorsMin", "RWBuffer", "RWByteAddressBuffer", "RWStructuredBuffer", "RWTexture1D",
    "RWTexture1DArray", "RWTexture2D", "RWTexture2DArray", "RWTexture3D", "RasterizerState", "RenderTargetView",
    "SamplerComparisonState", "SamplerState", "StructuredBuffer", "SubpassInput", "SubpassInputMS", "Texture1D",
    "Texture1DArray", "Texture2D", "Texture2DArray", "Texture2DMS", "Texture2DMSArray", "Texture3D", "TextureBuffer",
    "TextureCube", "TextureCubeArray", "TriangleStream", "VertexInput", "VertexOutput", "VertexShader", "abort", "abs",
    "acos", "all", "any", "asdouble", "asfloat", "asin", "asint", "asm", "asm_fragment", "asuint", "atan", "atan2",
    "auto", "bool", "bool1", "bool1x1", "bool1x2", "bool1x3", "bool1x4", "bool2", "bool2x1", "bool2x2", "bool2x3",
    "bool2x4", "bool3", "bool3x1", "bool3x2", "bool3x3", "bool3x4", "bool4", "bool4x1", "bool4x2", "bool4x3", "bool4x4",
    "break", "case", "catch", "cbuffer", "ceil", "centroid", "char", "clamp", "class", "clip", "column_major",
    "compile", "compile_fragment", "const", "const_cast", "continue", "cos", "cosh", "countbits", "cross", "ddx",
    "ddx_coarse", "ddx_fine", "ddy", "ddy_coarse", "ddy_fine", "default", "degrees", "delete", "determinant", "discard",
    "distance", "do", "dot", "double", "double1", "double1x1", "double1x2", "double1x3", "double1x4", "double2",
    "double2x1", "double2x2", "double2x3", "double2x4", "double3", "double3x1", "double3x2", "double3x3", "double3x4",
    "double4", "double4x1", "double4x2", "double4x3", "double4x4", "dst", "dword", "dword1", "dword1x1", "dword1x2",
    "dword1x3", "dword1x4", "dword2", "dword2x1", "dword2x2", "dword2x3", "dword2x4", "dword3", "dword3x1", "dword3x2",
    "dword3x3", "dword3x4", "dword4", "dword4x1", "dword4x2", "dword4x3", "dword4x4", "dynamic_cast", "else", "enum",
    "errorf", "exp", "exp2", "explicit", "export", "extern", "f16tof32", "f32tof16", "faceforward", "false",
    "firstbithigh", "firstbitlow", "float", "float1", "float1x1", "float1x2", "float1x3", "float1x4", "float2",
    "float2x1", "float2x2", "float2x3", "float2x4", "float3", "float3x1", "float3x2", "float3x3", "float3x4", "float4",
    "float4x1", "float4x2", "float4x3", "float4x4", "floor", "fma", "fmod", "for", "frac", "frexp", "friend", "fwidth",
    "fxgroup", "globallycoherent", "goto", "groupshared", "half", "half1", "half1x1", "half1x2", "half1x3", "half1x4",
    "half2", "half2x1", "half2x2", "half2x3", "half2x4", "half3", "half3x1", "half3x2", "half3x3", "half3x4", "half4",
    "half4x1", "half4x2", "half4x3", "half4x4", "if", "in", "inline", "inout", "input", "int", "int1", "int1x1",
    "int1x2", "int1x3", "int1x4", "int2", "int2x1", "int2x2", "int2x3", "int2x4", "int3", "int3x1", "int3x2", "int3x3",
    "int3x4", "int4", "int4x1", "int4x2", "int4x3", "int4x4", "interface", "isfinite", "isinf", "isnan", "layout",
    "ldexp", "length", "lerp", "line", "lineadj", "linear", "lit", "log", "log10", "log2", "long", "mad", "matrix",
    "max", "min", "min10float", "min10float1", "min10float1x1", "min10float1x2", "min10float1x3", "min10float1x4",
    "min10float2", "min10float2x1", "min10float2x2", "min10float2x3", "min10float2x4", "min10float3", "min10float3x1",
    "min10float3x2", "min10float3x3", "min10float3x4", "min10float4", "min10float4x1", "min10float4x2", "min10float4x3",
    "min10float4x4", "min12int", "min12int1", "min12int1x1", "min12int1x2", "min12int1x3", "min12int1x4", "min12int2",
    "min12int2x1", "min12int2x2", "min12int2x3", "min12int2x4", "min12int3", "min12int3x1", "min12int3x2",
    "min12int3x3", "min12int3x4", "min12int4", "min12int4x1", "min12int4x2", "min12int4x3", "min12int4x4", "min16float",
    "min16float1", "min16float1x1", "min16float1x2", "min16float1x3", "min16float1x4", "min16float2", "min16float2x1",
    "min16float2x2", "min16float2x3", "min16float2x4", "min16float3", "min16float3x1", "min16float3x2", "min16float3x3",
    "min16float3x4", "min16float4", "min16float4x1", "min16float4x2", "min16float4x3", "min16float4x4", "min16int",
    "min16int1", "min16int1x1", "min16int1x2", "min16int1x3", "min16int1x4", "min16int2", "min16int2x1", "min16int2x2",
    "min16int2x3", "min16int2x4", "min16int3", "min16int3x1", "min16int3x2", "min16int3x3", "min16int3x4", "min16int4",
    "min16int4x1", "min16int4x2", "min16int4x3", "min16int4x4", "min16uint", "min16uint1", "min16uint1x1",
    "min16uint1x2", "min16uint1x3", "min16uint1x4", "min16uint2", "min16uint2x1", "min16uint2x2", "min16uint2x3",
    "min16uint2x4", "min16uint3", "min16uint3x1", "min16uint3x2", "min16uint3x3", "min16uint3x4", "min16uint4",
    "min16uint4x1", "min16uint4x2", "min16uint4x3", "min16uint4x4", "modf", "msad4", "mul", "mutable", "namespace",
    "new", "nointerpolation", "noise", "noperspective", "normalize", "operator", "out", "output", "packoffset", "pass",
    "pixelfragment", "point", "pow", "precise", "printf", "private", "protected", "public", "radians", "rcp", "reflect",
    "refract", "register", "reinterpret_cast", "return", "reversebits", "round", "row_major", "rsqrt", "sample",
    "sampler", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE", "sampler_state", "saturate", "shared", "short",
    "sign", "signed", "sin", "sincos", "sinh", "sizeof", "smoothstep", "snorm", "sqrt", "stateblock",
    "stateblock_state", "static", "static_cast", "step", "string", "struct", "switch", "tan", "tanh", "tbuffer",
    "technique", "technique10", "technique11", "template", "tex1D", "tex1Dbias", "tex1Dgrad", "tex1Dlod", "tex1Dproj",
    "tex2D", "tex2Dbias", "tex2Dgrad", "tex2Dlod", "tex2Dproj", "tex3D", "tex3Dbias", "tex3Dgrad", "tex3Dlod",
    "tex3Dproj", "texCUBE", "texCUBEbias", "texCUBEgrad", "texCUBElod", "texCUBEproj", "texture", "this", "throw",
    "transpose", "triangle", "triangleadj", "true", "trunc", "try", "typedef", "typename", "uint", "uint1", "uint1x1",
    "uint1x2", "uint1x3", "uint1x4", "uint2", "uint2x1", "uint2x2", "uint2x3", "uint2x4", "uint3", "uint3x1", "uint3x2",
    "uint3x3", "uint3x4", "uint4", "uint4x1", "uint4x2", "uint4x3", "uint4x4", "uint64_t", "uniform", "union", "unorm",
    "unsigned", "using", "vector", "vertexfragment", "virtual", "void", "volatile", "while",
};

// HLSL of shader model 6 (HLSL12), beyond shader model 5's names: the sized types, wave, quad
// and ray-tracing intrinsics and their objects.
const char* const kHLSL12[] = {
    "AcceptHitAndEndSearch", "BuiltInTriangleIntersectionAttributes", "CallShader", "DispatchRaysDimensions",
    "DispatchRaysIndex", "FeedbackTexture2D", "FeedbackTexture2DArray", "GeometryIndex", "HitKind", "IgnoreHit",
    "InstanceID", "InstanceIndex", "ObjectRayDirection", "ObjectRayOrigin", "ObjectToWorld", "ObjectToWorld3x4",
    "ObjectToWorld4x3", "PrimitiveIndex", "QuadReadAcrossDiagonal", "QuadReadAcrossX", "QuadReadAcrossY",
    "QuadReadLaneAt", "ROOT_SIGNATURE", "RWTexture2DMS", "RWTexture2DMSArray", "RasterizerOrderedBuffer",
    "RasterizerOrderedByteAddressBuffer", "RasterizerOrderedStructuredBuffer", "RasterizerOrderedTexture1D",
    "RasterizerOrderedTexture2D", "RasterizerOrderedTexture3D", "RayDesc", "RayFlags", "RayQuery", "RayTCurrent",
    "RayTMin", "RaytracingAccelerationStructure", "ReportHit", "RootSignature", "TraceRay", "WaveActiveAllEqual",
    "WaveActiveAllTrue", "WaveActiveAnyTrue", "WaveActiveBallot", "WaveActiveBitAnd", "WaveActiveBitOr",
    "WaveActiveBitXor", "WaveActiveCountBits", "WaveActiveMax", "WaveActiveMin", "WaveActiveProduct", "WaveActiveSum",
    "WaveGetLaneCount", "WaveGetLaneIndex", "WaveIsFirstLane", "WaveMatch", "WaveMultiPrefixSum", "WavePrefixCountBits",
    "WavePrefixProduct", "WavePrefixSum", "WaveReadLaneAt", "WaveReadLaneFirst", "WorldRayDirection", "WorldRayOrigin",
    "WorldToObject", "WorldToObject3x4", "WorldToObject4x3", "and", "dot2add", "dot4add_i8packed", "dot4add_u8packed",
    "float16_t", "float16_t1", "float16_t1x1", "float16_t1x2", "float16_t1x3", "float16_t1x4", "float16_t2",
    "float16_t2x1", "float16_t2x2", "float16_t2x3", "float16_t2x4", "float16_t3", "float16_t3x1", "float16_t3x2",
    "float16_t3x3", "float16_t3x4", "float16_t4", "float16_t4x1", "float16_t4x2", "float16_t4x3", "float16_t4x4",
    "float32_t", "float32_t1", "float32_t1x1", "float32_t1x2", "float32_t1x3", "float32_t1x4", "float32_t2",
    "float32_t2x1", "float32_t2x2", "float32_t2x3", "float32_t2x4", "float32_t3", "float32_t3x1", "float32_t3x2",
    "float32_t3x3", "float32_t3x4", "float32_t4", "float32_t4x1", "float32_t4x2", "float32_t4x3", "float32_t4x4",
    "float64_t", "float64_t1", "float64_t1x1", "float64_t1x2", "float64_t1x3", "float64_t1x4", "float64_t2",
    "float64_t2x1", "float64_t2x2", "float64_t2x3", "float64_t2x4", "float64_t3", "float64_t3x1", "float64_t3x2",
    "float64_t3x3", "float64_t3x4", "float64_t4", "float64_t4x1", "float64_t4x2", "float64_t4x3", "float64_t4x4",
    "int16_t", "int16_t1", "int16_t1x1", "int16_t1x2", "int16_t1x3", "int16_t1x4", "int16_t2", "int16_t2x1",
    "int16_t2x2", "int16_t2x3", "int16_t2x4", "int16_t3", "int16_t3x1", "int16_t3x2", "int16_t3x3", "int16_t3x4",
    "int16_t4", "int16_t4x1", "int16_t4x2", "int16_t4x3", "int16_t4x4", "int32_t", "int32_t1", "int32_t1x1",
    "int32_t1x2", "int32_t1x3", "int32_t1x4", "int32_t2", "int32_t2x1", "int32_t2x2", "int32_t2x3", "int32_t2x4",
    "int32_t3", "int32_t3x1", "int32_t3x2", "int32_t3x3", "int32_t3x4", "int32_t4", "int32_t4x1", "int32_t4x2",
    "int32_t4x3", "int32_t4x4", "int64_t", "int64_t1", "int64_t1x1", "int64_t1x2", "int64_t1x3", "int64_t1x4",
    "int64_t2", "int64_t2x1", "int64_t2x2", "int64_t2x3", "int64_t2x4", "int64_t3", "int64_t3x1", "int64_t3x2",
    "int64_t3x3", "int64_t3x4", "int64_t4", "int64_t4x1", "int64_t4x2", "int64_t4x3", "int64_t4x4", "int8_t4_packed",
    "or", "payload", "select", "uint16_t", "uint16_t1", "uint16_t1x1", "uint16_t1x2", "uint16_t1x3", "uint16_t1x4",
    "uint16_t2", "uint16_t2x1", "uint16_t2x2", "uint16_t2x3", "uint16_t2x4", "uint16_t3", "uint16_t3x1", "uint16_t3x2",
    "uint16_t3x3", "uint16_t3x4", "uint16_t4", "uint16_t4x1", "uint16_t4x2", "uint16_t4x3", "uint16_t4x4", "uint32_t",
    "uint32_t1", "uint32_t1x1", "uint32_t1x2", "uint32_t1x3", "uint32_t1x4", "uint32_t2", "uint32_t2x1", "uint32_t2x2",
    "uint32_t2x3", "uint32_t2x4", "uint32_t3", "uint32_t3x1", "uint32_t3x2", "uint32_t3x3", "uint32_t3x4", "uint32_t4",
    "uint32_t4x1", "uint32_t4x2", "uint32_t4x3", "uint32_t4x4", "uint64_t1", "uint64_t1x1", "uint64_t1x2",
    "uint64_t1x3", "uint64_t1x4", "uint64_t2", "uint64_t2x1", "uint64_t2x2", "uint64_t2x3", "uint64_t2x4", "uint64_t3",
    "uint64_t3x1", "uint64_t3x2", "uint64_t3x3", "uint64_t3x4", "uint64_t4", "uint64_t4x1", "uint64_t4x2",
    "uint64_t4x3", "uint64_t4x4", "uint8_t4_packed",
};

// PSSL, beyond shader model 5's names: its own buffer and texture types, intrinsics and
// semantics.
const char* const kPSSL[] = {
    "AppendRegularBuffer", "AtomicAdd", "AtomicAnd", "AtomicCmpExchange", "AtomicExchange", "AtomicMax", "AtomicMin",
    "AtomicOr", "AtomicXor", "ByteBuffer", "ConsumeRegularBuffer", "DataBuffer", "GetDimensions", "MS_Texture2D",
    "MS_Texture2D_Array", "MemoryBarrier", "RW_ByteBuffer", "RW_DataBuffer", "RW_RegularBuffer", "RW_Texture1D",
    "RW_Texture1D_Array", "RW_Texture2D", "RW_Texture2D_Array", "RW_Texture3D", "RegularBuffer", "S_FRONT_FACE",
    "S_INSTANCE_ID", "S_POSITION", "S_TARGET_OUTPUT", "S_TARGET_OUTPUT0", "S_TARGET_OUTPUT1", "S_VERTEX_ID",
    "SampleBias", "SampleCmpLOD", "SampleCmpLOD0", "SampleGradient", "SampleLOD", "SharedMemoryBarrier",
    "Texture1D_Array", "Texture2D_Array", "TextureCube_Array", "ThreadGroupMemoryBarrier",
    "ThreadGroupMemoryBarrierSync", "__PROSPERO__", "__PSSL__", "byte", "pack_matrix", "schar", "thread_group_memory",
    "uchar", "ulong", "ushort",
};
// clang-format on

#define VQ_TABLE(array) \
    { array, (int32_t)(sizeof(array) / sizeof(array[0])) }

// Per target in target-index order (ESSL20, ESSL30, GLSL31, HLSL11, HLSL12, PSSL, SPIRV): its own
// table, after the table of the language it extends.
const ReservedNameTable kTables[TARGET_COUNT][2] = {
    {VQ_TABLE(kESSL20), {nullptr, 0}},    {VQ_TABLE(kESSL30), {nullptr, 0}},      {VQ_TABLE(kGLSL31), {nullptr, 0}},
    {VQ_TABLE(kHLSL11), {nullptr, 0}},    {VQ_TABLE(kHLSL11), VQ_TABLE(kHLSL12)}, {VQ_TABLE(kHLSL11), VQ_TABLE(kPSSL)},
    {VQ_TABLE(kGLSL31), VQ_TABLE(kSPIRV)}};

#undef VQ_TABLE

// Comparison callback for bsearch whose two arguments have different types. bsearch passes the key
// first and the address of an array element second; here the key is the text itself, while an
// element is a pointer to text. The callback therefore can't be handed to qsort, which passes two
// element addresses. Its order must be the one the tables are sorted in, otherwise the search
// walks into the wrong half and misses names that are present.
int CompareName(const void* key, const void* entry) {
    // Only the second argument is dereferenced, because the tables store pointers and bsearch
    // gives the address of one of them. strcmp orders by byte value, so digits come before
    // capitals, capitals before the underscore, and the underscore before small letters. That is
    // why MS_Texture2D stands ahead of MemoryBarrier and dFdx ahead of default; a new entry placed
    // in dictionary order that ignores case could become impossible to find.
    return strcmp(static_cast<const char*>(key), *static_cast<const char* const*>(entry));
}

// Tells whether the gl_ prefix rule applies to a target. It must agree with the table rows: the
// four targets named here are the ones whose first table is a GLSL one. A new GLSL-based target
// needs adding here as well as in the tables, or names such as gl_Position would pass as free for
// it.
bool IsGLSLFamily(uint32_t targetBit) {
    // The tests use equality and not a bit mask, so the argument has to be one single target. Two
    // targets combined into one value would match none of these and be treated as not GLSL.
    // TARGET_SPIRV belongs here because its source text is GLSL for Vulkan, even though the target
    // is named after the binary format.
    return targetBit == TARGET_ESSL20 || targetBit == TARGET_ESSL30 || targetBit == TARGET_GLSL31 ||
           targetBit == TARGET_SPIRV;
}

}  // namespace

// Gives the name tables to search for one target, as a pointer to the first of them and the number
// in use through count. The number is 1 for a language that stands alone and 2 for one that
// extends another, so HLSL11 yields its own table and HLSL12 yields the HLSL11 table followed by
// the additions. The count pointer is written on both paths without a test, so it must not be
// null. The tables are static constants: the caller neither frees them nor has to copy them.
const ReservedNameTable* ReservedNameTables(uint32_t targetBit, int32_t* count) {
    // The index picks the row directly, so the rows must stay in the same order as the numbering
    // TargetIndex uses, and its result must stay below TARGET_COUNT. If TARGET_COUNT grows and no
    // row is added, the language fills the last row with zeros: the build still succeeds, but that
    // target gets one empty table and no word is found in it.
    int32_t index = TargetIndex(targetBit);
    // A negative index means the value isn't a known target. It has to be caught before the array
    // access below, which would otherwise read in front of the first row. The count is set to zero
    // as well, so a caller that only loops up to the count does nothing, even without looking at
    // the pointer.
    if (index < 0) {
        *count = 0;
        // Null is returned for an unknown target only. A known target gets a pointer to its row
        // even if a table in it is empty, so callers can use null to tell the two cases apart.
        return nullptr;
    }
    *count = kTables[index][1].names ? 2 : 1;
    // The row of two entries turns into a pointer to its first entry. For a target with one table
    // the second entry still exists, with null names and a length of 0, and the count keeps
    // callers away from it. The number is read from that null, so a language's only table must sit
    // in the first slot; placed in the second, it would make the count 2 with an empty table ahead
    // of it.
    return kTables[index];
}

// Answers whether a name may not be used as an identifier in the target language. The checks go
// from general to specific: double underscore for every known target, the gl_ prefix for the GLSL
// ones, then exact matches in the tables. Case matters throughout, so for HLSL11 Texture2D is
// reserved and texture2D is not, while for ESSL20 it is the other way round. The tables also hold
// names the languages themselves don't define, such as Uniforms and Constants, and these count as
// reserved too.
bool IsReservedForTarget(uint32_t targetBit, const char* name) {
    int32_t count = 0;
    // The lookup comes first so that an unknown target is recognised before any spelling rule
    // runs. It also fixes how many tables the loop at the end visits, so this function needs no
    // knowledge of which languages build on others.
    const ReservedNameTable* tables = ReservedNameTables(targetBit, &count);
    // Both an unknown target and a null name give false, meaning not reserved. For an unknown
    // target this holds for any name, even one with a double underscore, so false is an answer
    // about the name only when the target is valid. The null test must stay ahead of the string
    // functions below, which need a real string. An empty name passes this line and ends up as
    // false, since it matches neither rule and no table entry is empty.
    if (!tables || !name) return false;
    // GLSL sets aside identifiers with two underscores in a row, and this line applies the rule to
    // the other languages as well. The pair may stand anywhere: a__b and __x match, while a_b_c
    // does not, because its underscores are apart. It also covers predefined macros, so __PSSL__
    // is refused for HLSL11 too, where no table lists it.
    if (strstr(name, "__")) return true;
    // GLSL keeps the gl_ prefix for its built-in variables, so the whole prefix is blocked and the
    // tables don't have to list gl_Position and the like. Only the first three characters are
    // compared: gl_ alone matches, but glow and my_gl_x do not. The family test is needed because
    // HLSL and PSSL have no such rule, and there gl_Position is an ordinary name that goes on to
    // the table search.
    if (IsGLSLFamily(targetBit) && strncmp(name, "gl_", 3) == 0) return true;
    // The base language and the additions are searched one after the other, because each table is
    // sorted only within itself and the two can't be treated as one long array. For HLSL12, lerp
    // is found in the first pass and WaveActiveSum in the second. For HLSL11 there is just one
    // pass, so WaveActiveSum remains usable there.
    for (int32_t i = 0; i < count; ++i) {
        // Binary search for an exact, whole-word match: sample is found for HLSL11, but samples is
        // not. The name is passed as it is and not by address, which is what CompareName expects
        // of its first argument. The element size is that of a pointer, since the tables hold
        // pointers and not the characters. The search relies on the table being sorted; an entry
        // out of place raises no error, it just makes some words look free. A table of length 0
        // gives no match.
        if (bsearch(name, tables[i].names, (size_t)tables[i].count, sizeof(tables[i].names[0]), CompareName)) {
            return true;
        }
    }
    // Reached when neither spelling rule applied and no table held the word. The answer is valid
    // for this target alone: mix gets here for HLSL11 but is reserved for GLSL31, and lerp is the
    // reverse. A name meant for several targets has to be tested against each of them.
    return false;
}

// Builds a replacement for a user's identifier by adding a prefix and marking each underscore with
// a following zero. For example my_var becomes _u_my_0var, ten characters: three for the prefix,
// six copied and one zero. Different names give different results, because dropping the prefix and
// the zero after each underscore brings back the original. The function doesn't test whether the
// name is reserved, and applying it twice changes the text again, so it should be run once on the
// original spelling.
nString ReservedUserName(const char* name) {
    // No table entry starts with this prefix, so a renamed word can't equal a listed one: float
    // becomes _u_float. The prefix also moves a leading gl_ away from the front, where the GLSL
    // rule looks for it. An entry beginning with the same characters would end that guarantee, so
    // keep it in mind when the tables grow.
    std::string text = "_u_";
    // A null name is treated like an empty one, so the loop body doesn't run and the result is the
    // bare prefix. Both inputs therefore share one result, and callers that need distinct
    // identifiers must supply names that aren't empty. The walk goes byte by byte and copies
    // whatever isn't an underscore unchanged.
    for (const char* p = name ? name : ""; *p; ++p) {
        text += *p;
        // The zero separates underscores that were next to each other in the name, so a__b becomes
        // _u_a_0_0b and the pair inside it is gone. It is added after single underscores too,
        // which keeps the results distinct: a_b gives _u_a_0b, while a user name that is already
        // a_0b gives _u_a_00b. Adding the zero only for pairs would let two different names end up
        // the same.
        if (*p == '_') text += '0';
    }
    // Passing the text as a plain C string loses nothing: the loop stops at the first zero byte of
    // the input, so no zero byte can be inside the text. The zeros added above are the digit
    // character, not a terminator.
    return nString(text.c_str());
}

}  // namespace ShaderTool
