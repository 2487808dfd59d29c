// The operator signature table of the shading language: for each of the 42 operator codes an
// ordered list of (left, right, result) types. The front-end context builds it once and the
// expression checker takes the first signature that fits an operator's operands, converting
// an operand implicitly (int to uint, int or uint to float) where the signature asks.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "shadertool/frontend/TypeInfo.h"

namespace ShaderTool {

struct OperatorSignature {
    TypeInfo left;
    TypeInfo right;  // void scalar for one-operand operators
    TypeInfo result;
};

typedef nArray<OperatorSignature> OperatorSignatureList;
// Exactly OPERATOR_SIGNATURE_LISTS lists, list i holding the signatures of operator code i.
typedef nArray<OperatorSignatureList> OperatorTable;

// Makes the 42 empty lists and fills them. The lists own their signatures, so no cleanup
// guard is needed.
void BuildOperatorTable(OperatorTable* table);
// Appends the 577 signatures to a table that holds its 42 empty lists.
void FillOperatorSignatures(OperatorTable* table);
// Releases the lists from the last to the first, then the list array.
void FreeOperatorTable(OperatorTable* table);

// The operand test of the lookup: sizes and texture kind equal, a const given type never
// meets an output parameter, no array unless arrays are allowed, equal names, and equal base
// types or (with conversion) float taking int or uint and uint taking int.
bool TypesMatch(const TypeInfo& expected, const TypeInfo& given, bool allowConversion, bool allowArrays);

struct OperatorMatch {
    const OperatorSignature* signature = nullptr;  // null when nothing fits
    bool convertLeft = false;                      // the left operand converts to signature->left
    bool convertRight = false;                     // the right operand converts to signature->right
};

// The first signature of the code's list that fits the operands (right null for one-operand
// operators): the left fits with conversion unless leftExact, the right always with
// conversion, and both operands have the same array size. Arrays fit only with allowArrays.
OperatorMatch FindOperatorSignature(const OperatorTable& table, int32_t code, const TypeInfo& left,
                                    const TypeInfo* right, bool leftExact, bool allowArrays);

}  // namespace ShaderTool
