// The type descriptor every expression, variable, parameter and function result carries.
#pragma once

#include <stdint.h>

#include "core/nString.h"

namespace ShaderTool {

enum BaseType : int32_t {
    BASE_BOOL = 0,
    BASE_FLOAT = 1,
    BASE_INT = 2,
    BASE_UINT = 3,
    BASE_VOID = 4,
    BASE_STRUCT = 5,
    BASE_TEXTURE = 6,
    BASE_NONE = 7,
};

enum TextureKind : int32_t {
    TEXTURE_KIND_2D = 0,
    TEXTURE_KIND_3D = 1,
    TEXTURE_KIND_CUBE = 2,
    TEXTURE_KIND_NONE = 3,
};

enum Qualifier : int32_t {
    QUALIFIER_CONST = 1,
    QUALIFIER_INOUT = 2,
    QUALIFIER_OUT = 4,
};

// Type codes of the grammar's type keywords; a constructor call carries its type's code.
enum TypeCode : int32_t {
    TYPE_CODE_BOOL = 100,
    TYPE_CODE_FLOAT = 101,
    TYPE_CODE_FLOAT2 = 102,
    TYPE_CODE_FLOAT3 = 103,
    TYPE_CODE_FLOAT4 = 104,
    TYPE_CODE_FLOAT2X2 = 105,
    TYPE_CODE_FLOAT3X3 = 106,
    TYPE_CODE_FLOAT4X4 = 107,
    TYPE_CODE_INT = 108,
    TYPE_CODE_INT2 = 109,
    TYPE_CODE_INT3 = 110,
    TYPE_CODE_INT4 = 111,
    TYPE_CODE_UINT = 112,
    TYPE_CODE_UINT2 = 113,
    TYPE_CODE_UINT3 = 114,
    TYPE_CODE_UINT4 = 115,
    TYPE_CODE_OTHER = 116,
};

struct TypeInfo {
    nString name;           // struct name for struct types, empty otherwise
    int32_t arraySize = 0;  // 0 not an array, -1 unspecified size, N > 0 array of N
    int32_t baseType = BASE_NONE;
    int32_t vectorSize = 0;  // 1 scalars and void, 2..4 vectors, 0 matrices, textures, structs
    int32_t matrixSize = 0;  // N for a float NxN matrix
    int32_t qualifier = 0;   // Qualifier bits
    int32_t textureKind = TEXTURE_KIND_NONE;
    bool isConstant = false;
};

// The same record under the name the built-in tables use.
typedef TypeInfo TypeDescriptor;

// A scalar or vector of a base type (vectorSize 1 for scalars).
TypeInfo MakeVectorType(int32_t baseType, int32_t vectorSize);
// A float NxN matrix.
TypeInfo MakeMatrixType(int32_t size);
TypeInfo MakeTextureType(int32_t textureKind);
TypeInfo MakeStructType(const char* name);
// The type of one of the sixteen numeric type codes (100..115); none for anything else.
TypeInfo TypeFromCode(int32_t typeCode);
// The code 100..115 of a numeric type, 116 for any other type.
int32_t TypeCodeOf(const TypeInfo& type);

// Base name of a type ("float", the struct name, "Texture2D"...); with shortForm the
// signature letters ("f", "_Name", "t2"...). Empty for none and invalid texture kinds.
nString GetTypeName(const TypeInfo& type, bool shortForm);
// Full type text used in messages and as constructor names: "float3", "float4x4", "bool".
nString GetTypeText(const TypeInfo& type);
// Signature text of one parameter type: "f3", "fx4", "_Light[4", "t2".
nString GetShortTypeText(const TypeInfo& type);

bool SameType(const TypeInfo& a, const TypeInfo& b);

}  // namespace ShaderTool
