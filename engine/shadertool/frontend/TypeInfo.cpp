/*
 * Builds type descriptors and converts them to and from numeric type codes, message texts and
 * signature texts. The Make functions set just the fields that matter for their kind of type and
 * leave the rest at the defaults, on which TypeCodeOf, the text functions and SameType rely.
 * Nothing is shared between calls: each result is a value of its own.
 */
#include "shadertool/frontend/TypeInfo.h"

#include <string.h>

namespace ShaderTool {

TypeInfo MakeVectorType(int32_t baseType, int32_t vectorSize) {
    TypeInfo type;
    type.baseType = baseType;
    type.vectorSize = vectorSize;
    return type;
}

TypeInfo MakeMatrixType(int32_t size) {
    TypeInfo type;
    type.baseType = BASE_FLOAT;
    // A matrix must have vector size 0: TypeCodeOf gives a matrix code only then, and the text
    // functions look at the vector size before the matrix size.
    type.vectorSize = 0;
    type.matrixSize = size;
    return type;
}

TypeInfo MakeTextureType(int32_t textureKind) {
    TypeInfo type;
    type.baseType = BASE_TEXTURE;
    type.textureKind = textureKind;
    // SameType compares qualifiers, so a texture type built without this bit would not match one
    // made here.
    type.qualifier = QUALIFIER_CONST;
    return type;
}

TypeInfo MakeStructType(const char* name) {
    TypeInfo type;
    type.baseType = BASE_STRUCT;
    type.name.Set(name);
    return type;
}

// Relies on the codes of one base type being consecutive. TYPE_CODE_FLOAT3 gives 103 - 101 + 1 = 3
// components, TYPE_CODE_FLOAT4X4 gives 107 - 105 + 2 = a 4x4 matrix.
TypeInfo TypeFromCode(int32_t typeCode) {
    switch (typeCode) {
        case TYPE_CODE_BOOL:
            return MakeVectorType(BASE_BOOL, 1);
        case TYPE_CODE_FLOAT:
        case TYPE_CODE_FLOAT2:
        case TYPE_CODE_FLOAT3:
        case TYPE_CODE_FLOAT4:
            return MakeVectorType(BASE_FLOAT, typeCode - TYPE_CODE_FLOAT + 1);
        case TYPE_CODE_FLOAT2X2:
        case TYPE_CODE_FLOAT3X3:
        case TYPE_CODE_FLOAT4X4:
            return MakeMatrixType(typeCode - TYPE_CODE_FLOAT2X2 + 2);
        case TYPE_CODE_INT:
        case TYPE_CODE_INT2:
        case TYPE_CODE_INT3:
        case TYPE_CODE_INT4:
            return MakeVectorType(BASE_INT, typeCode - TYPE_CODE_INT + 1);
        case TYPE_CODE_UINT:
        case TYPE_CODE_UINT2:
        case TYPE_CODE_UINT3:
        case TYPE_CODE_UINT4:
            return MakeVectorType(BASE_UINT, typeCode - TYPE_CODE_UINT + 1);
        default:
            return TypeInfo();
    }
}

// The inverse of TypeFromCode: a float vector of size 3 gives 101 + 3 - 1 = 103. Qualifier and
// isConstant are ignored, while any array, even of a numeric type, gives TYPE_CODE_OTHER.
int32_t TypeCodeOf(const TypeInfo& type) {
    if (type.arraySize != 0) return TYPE_CODE_OTHER;
    bool vector = type.matrixSize == 0 && type.vectorSize >= 1 && type.vectorSize <= 4;
    switch (type.baseType) {
        case BASE_BOOL:
            // There is a code for the scalar only, so a bool vector gives TYPE_CODE_OTHER.
            return (vector && type.vectorSize == 1) ? TYPE_CODE_BOOL : TYPE_CODE_OTHER;
        case BASE_FLOAT:
            if (vector) return TYPE_CODE_FLOAT + type.vectorSize - 1;
            if (type.vectorSize == 0 && type.matrixSize >= 2 && type.matrixSize <= 4) {
                return TYPE_CODE_FLOAT2X2 + type.matrixSize - 2;
            }
            return TYPE_CODE_OTHER;
        case BASE_INT:
            return vector ? TYPE_CODE_INT + type.vectorSize - 1 : TYPE_CODE_OTHER;
        case BASE_UINT:
            return vector ? TYPE_CODE_UINT + type.vectorSize - 1 : TYPE_CODE_OTHER;
        default:
            return TYPE_CODE_OTHER;
    }
}

// The name tables are indexed by the enum values, so their order must follow BaseType and
// TextureKind.
nString GetTypeName(const TypeInfo& type, bool shortForm) {
    static const char* const kLong[] = {"bool", "float", "int", "uint", "void"};
    static const char* const kShort[] = {"b", "f", "i", "u", "v"};
    static const char* const kTextureLong[] = {"Texture2D", "Texture3D", "TextureCube"};
    static const char* const kTextureShort[] = {"t2", "t3", "tc"};
    nString name;
    if (type.baseType >= BASE_BOOL && type.baseType <= BASE_VOID) {
        name.Set(shortForm ? kShort[type.baseType] : kLong[type.baseType]);
    } else if (type.baseType == BASE_STRUCT) {
        // The underscore keeps a struct named "f3" apart from the vector signature "f3".
        name = shortForm ? nString::CreateFormatted("_%s", type.name.Get())
                         : nString::CreateFormatted("%s", type.name.Get());
    } else if (type.baseType == BASE_TEXTURE) {
        if (type.textureKind >= 0 && type.textureKind <= 2) {
            name.Set(shortForm ? kTextureShort[type.textureKind] : kTextureLong[type.textureKind]);
        }
    }
    return name;
}

// A scalar gets no number, so size 1 reads "float". An array size does not appear in the text.
nString GetTypeText(const TypeInfo& type) {
    nString text = GetTypeName(type, false);
    if (type.vectorSize >= 2) {
        text.AppendFormat("%i", type.vectorSize);
    } else if (type.matrixSize > 0) {
        text.AppendFormat("%ix%i", type.matrixSize, type.matrixSize);
    }
    return text;
}

nString GetShortTypeText(const TypeInfo& type) {
    nString text = GetTypeName(type, true);
    if (type.vectorSize > 1) {
        text.AppendFormat("%i", type.vectorSize);
    } else if (type.matrixSize >= 1) {
        text.AppendFormat("x%i", type.matrixSize);
    }
    // The bracket is left open, so a float3 array of 4 reads "f3[4" and one of unspecified size
    // "f3[-1".
    if (type.arraySize != 0) text.AppendFormat("[%i", type.arraySize);
    return text;
}

// Exact comparison: a const float differs from a plain float, and an array of unspecified size
// from one of 4. Names count for every type, so non-struct types must leave theirs empty to match.
bool SameType(const TypeInfo& a, const TypeInfo& b) {
    return a.arraySize == b.arraySize && a.baseType == b.baseType && a.vectorSize == b.vectorSize &&
           a.matrixSize == b.matrixSize && a.qualifier == b.qualifier && a.textureKind == b.textureKind &&
           a.isConstant == b.isConstant && strcmp(a.name.Get(), b.name.Get()) == 0;
}

}  // namespace ShaderTool
