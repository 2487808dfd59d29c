#include "shadertool/tables/OperatorTable.h"

#include <string.h>

#include "shadertool/frontend/SyntaxTree.h"

namespace ShaderTool {

namespace {

TypeInfo Scalar(int32_t base) { return MakeVectorType(base, 1); }
TypeInfo Vector(int32_t base, int32_t size) { return MakeVectorType(base, size); }
TypeInfo Matrix(int32_t size) { return MakeMatrixType(size); }

// The type sets of the rules, in their binding order.
nArray<TypeInfo> IntegerTypes() {
    nArray<TypeInfo> types;
    types.Add(Scalar(BASE_INT));
    types.Add(Scalar(BASE_UINT));
    for (int32_t n = 2; n <= 4; ++n) types.Add(Vector(BASE_INT, n));
    for (int32_t n = 2; n <= 4; ++n) types.Add(Vector(BASE_UINT, n));
    return types;
}

nArray<TypeInfo> NumericTypes() {
    nArray<TypeInfo> types;
    types.Add(Scalar(BASE_INT));
    types.Add(Scalar(BASE_UINT));
    types.Add(Scalar(BASE_FLOAT));
    for (int32_t n = 2; n <= 4; ++n) types.Add(Vector(BASE_INT, n));
    for (int32_t n = 2; n <= 4; ++n) types.Add(Vector(BASE_UINT, n));
    for (int32_t n = 2; n <= 4; ++n) types.Add(Vector(BASE_FLOAT, n));
    for (int32_t n = 2; n <= 4; ++n) types.Add(Matrix(n));
    return types;
}

nArray<TypeInfo> AllTypes() {
    nArray<TypeInfo> types;
    types.Add(Scalar(BASE_BOOL));
    nArray<TypeInfo> numeric = NumericTypes();
    for (int32_t i = 0; i < numeric.Count(); ++i) types.Add(numeric[i]);
    return types;
}

class Filler {
public:
    explicit Filler(OperatorTable* table) : table_(table) {}

    void Add(int32_t code, const TypeInfo& left, const TypeInfo& right, const TypeInfo& result) {
        OperatorSignature signature;
        signature.left = left;
        signature.right = right;
        signature.result = result;
        (*table_)[code].Add(signature);
    }
    void Unary(int32_t code, const TypeInfo& type) { Add(code, type, Scalar(BASE_VOID), type); }
    void Same(int32_t code, const TypeInfo& type) { Add(code, type, type, type); }
    void Compare(int32_t code, const TypeInfo& type) { Add(code, type, type, Scalar(BASE_BOOL)); }

    // "+=", "-=", "/=", "*=": scalars with themselves, then every vector and matrix with its
    // scalar and with itself; the multiplying form also takes floatN by floatNxN.
    void CompoundAssignment(int32_t code, bool withMatrixProduct) {
        Same(code, Scalar(BASE_INT));
        Same(code, Scalar(BASE_UINT));
        Same(code, Scalar(BASE_FLOAT));
        static const int32_t kBases[] = {BASE_INT, BASE_UINT, BASE_FLOAT};
        for (int32_t base : kBases) {
            for (int32_t n = 2; n <= 4; ++n) {
                TypeInfo vector = Vector(base, n);
                Add(code, vector, Scalar(base), vector);
                Same(code, vector);
                if (withMatrixProduct && base == BASE_FLOAT) Add(code, vector, Matrix(n), vector);
            }
        }
        for (int32_t n = 2; n <= 4; ++n) {
            Add(code, Matrix(n), Scalar(BASE_FLOAT), Matrix(n));
            Same(code, Matrix(n));
        }
    }

    // "%" and "%=": integer scalars, then integer vectors with their scalar and themselves.
    void Remainder(int32_t code) {
        Same(code, Scalar(BASE_INT));
        Same(code, Scalar(BASE_UINT));
        static const int32_t kBases[] = {BASE_INT, BASE_UINT};
        for (int32_t base : kBases) {
            for (int32_t n = 2; n <= 4; ++n) {
                Add(code, Vector(base, n), Scalar(base), Vector(base, n));
                Same(code, Vector(base, n));
            }
        }
    }

    // "+" and "*": integer forms grouped by scalar, then float vectors, then matrices.
    void ScalarEitherSide(int32_t code, bool withMatrixProduct) {
        Same(code, Scalar(BASE_INT));
        Same(code, Scalar(BASE_UINT));
        Same(code, Scalar(BASE_FLOAT));
        static const int32_t kIntegers[] = {BASE_INT, BASE_UINT};
        for (int32_t base : kIntegers) {
            TypeInfo s = Scalar(base);
            for (int32_t n = 2; n <= 4; ++n) Add(code, s, Vector(base, n), Vector(base, n));
            for (int32_t n = 2; n <= 4; ++n) {
                Add(code, Vector(base, n), s, Vector(base, n));
                Same(code, Vector(base, n));
            }
        }
        TypeInfo f = Scalar(BASE_FLOAT);
        for (int32_t n = 2; n <= 4; ++n) {
            TypeInfo vector = Vector(BASE_FLOAT, n);
            Add(code, f, vector, vector);
            Add(code, vector, f, vector);
            Same(code, vector);
            if (withMatrixProduct) Add(code, vector, Matrix(n), vector);
        }
        Matrices(code, true);
    }

    // "-" and "/": scalars, then per scalar type and size the three vector forms, then
    // matrices (a scalar is never divided by a matrix).
    void Subtractive(int32_t code, bool scalarByMatrix) {
        Same(code, Scalar(BASE_INT));
        Same(code, Scalar(BASE_UINT));
        Same(code, Scalar(BASE_FLOAT));
        static const int32_t kBases[] = {BASE_INT, BASE_UINT, BASE_FLOAT};
        for (int32_t base : kBases) {
            TypeInfo s = Scalar(base);
            for (int32_t n = 2; n <= 4; ++n) {
                Add(code, s, Vector(base, n), Vector(base, n));
                Add(code, Vector(base, n), s, Vector(base, n));
                Same(code, Vector(base, n));
            }
        }
        Matrices(code, scalarByMatrix);
    }

    void Matrices(int32_t code, bool scalarFirst) {
        TypeInfo f = Scalar(BASE_FLOAT);
        for (int32_t n = 2; n <= 4; ++n) {
            if (scalarFirst) Add(code, f, Matrix(n), Matrix(n));
            Add(code, Matrix(n), f, Matrix(n));
            Same(code, Matrix(n));
        }
    }

private:
    OperatorTable* table_;
};

}  // namespace

void FillOperatorSignatures(OperatorTable* table) {
    if (table->Count() < OPERATOR_SIGNATURE_LISTS) return;
    Filler fill(table);
    nArray<TypeInfo> integer = IntegerTypes();
    nArray<TypeInfo> numeric = NumericTypes();
    nArray<TypeInfo> all = AllTypes();

    // One-operand operators.
    for (int32_t i = 0; i < integer.Count(); ++i) fill.Unary(OP_BITWISE_NOT, integer[i]);
    fill.Unary(OP_LOGICAL_NOT, Scalar(BASE_BOOL));
    fill.Unary(OP_NEGATE, Scalar(BASE_INT));
    fill.Unary(OP_NEGATE, Scalar(BASE_FLOAT));
    for (int32_t n = 2; n <= 4; ++n) fill.Unary(OP_NEGATE, Vector(BASE_INT, n));
    for (int32_t n = 2; n <= 4; ++n) fill.Unary(OP_NEGATE, Vector(BASE_FLOAT, n));
    for (int32_t n = 2; n <= 4; ++n) fill.Unary(OP_NEGATE, Matrix(n));
    fill.Unary(OP_UNARY_PLUS, Scalar(BASE_INT));
    for (int32_t n = 2; n <= 4; ++n) fill.Unary(OP_UNARY_PLUS, Vector(BASE_INT, n));
    static const int32_t kSteps[] = {OP_POST_DECREMENT, OP_POST_INCREMENT, OP_PRE_DECREMENT, OP_PRE_INCREMENT};
    for (int32_t code : kSteps) {
        for (int32_t i = 0; i < numeric.Count(); ++i) fill.Unary(code, numeric[i]);
    }

    // Same-type operators.
    for (int32_t i = 0; i < all.Count(); ++i) {
        fill.Same(OP_ASSIGN, all[i]);
        fill.Same(OP_BRANCHES, all[i]);
    }
    static const int32_t kBitwise[] = {OP_ASSIGN_AND, OP_ASSIGN_LEFT_SHIFT, OP_ASSIGN_OR,  OP_ASSIGN_RIGHT_SHIFT,
                                       OP_ASSIGN_XOR, OP_BITWISE_AND,       OP_BITWISE_OR, OP_BITWISE_XOR,
                                       OP_LEFT_SHIFT, OP_RIGHT_SHIFT};
    for (int32_t code : kBitwise) {
        for (int32_t i = 0; i < integer.Count(); ++i) fill.Same(code, integer[i]);
    }

    // Comparisons and logic.
    for (int32_t i = 0; i < all.Count(); ++i) {
        fill.Compare(OP_EQUAL, all[i]);
        fill.Compare(OP_NOT_EQUAL, all[i]);
    }
    static const int32_t kOrdered[] = {OP_GREATER, OP_GREATER_EQUAL, OP_LESS, OP_LESS_EQUAL};
    static const int32_t kOrderedBases[] = {BASE_INT, BASE_UINT, BASE_FLOAT};
    for (int32_t code : kOrdered) {
        for (int32_t base : kOrderedBases) fill.Compare(code, Scalar(base));
    }
    fill.Same(OP_LOGICAL_AND, Scalar(BASE_BOOL));
    fill.Same(OP_LOGICAL_OR, Scalar(BASE_BOOL));

    // Compound assignment.
    fill.CompoundAssignment(OP_ASSIGN_ADD, false);
    fill.CompoundAssignment(OP_ASSIGN_DIVIDE, false);
    fill.CompoundAssignment(OP_ASSIGN_SUBTRACT, false);
    fill.CompoundAssignment(OP_ASSIGN_MULTIPLY, true);
    fill.Remainder(OP_ASSIGN_MODULO);
    fill.Remainder(OP_MODULO);

    // Arithmetic.
    fill.ScalarEitherSide(OP_ADD, false);
    fill.ScalarEitherSide(OP_MULTIPLY, true);
    fill.Subtractive(OP_SUBTRACT, true);
    fill.Subtractive(OP_DIVIDE, false);

    // Indexing of vectors and matrices.
    static const int32_t kIndexedBases[] = {BASE_INT, BASE_UINT, BASE_FLOAT};
    for (int32_t base : kIndexedBases) {
        for (int32_t n = 2; n <= 4; ++n) {
            fill.Add(OP_SUBSCRIPT, Vector(base, n), Scalar(BASE_INT), Scalar(base));
            fill.Add(OP_SUBSCRIPT, Vector(base, n), Scalar(BASE_UINT), Scalar(base));
        }
    }
    for (int32_t n = 2; n <= 4; ++n) {
        fill.Add(OP_SUBSCRIPT, Matrix(n), Scalar(BASE_INT), Vector(BASE_FLOAT, n));
        fill.Add(OP_SUBSCRIPT, Matrix(n), Scalar(BASE_UINT), Vector(BASE_FLOAT, n));
    }

    // The condition of "c ? a : b" combines with the type ":" gave the alternatives.
    for (int32_t i = 0; i < all.Count(); ++i) fill.Add(OP_CONDITIONAL, Scalar(BASE_BOOL), all[i], all[i]);
}

void BuildOperatorTable(OperatorTable* table) {
    FreeOperatorTable(table);
    for (int32_t i = 0; i < OPERATOR_SIGNATURE_LISTS; ++i) table->Add(OperatorSignatureList());
    FillOperatorSignatures(table);
}

void FreeOperatorTable(OperatorTable* table) {
    for (int32_t i = table->Count() - 1; i >= 0; --i) (*table)[i] = OperatorSignatureList();
    *table = OperatorTable();
}

bool TypesMatch(const TypeInfo& expected, const TypeInfo& given, bool allowConversion, bool allowArrays) {
    if (expected.vectorSize != given.vectorSize || expected.matrixSize != given.matrixSize ||
        expected.textureKind != given.textureKind) {
        return false;
    }
    if ((given.qualifier & QUALIFIER_CONST) && (expected.qualifier & (QUALIFIER_INOUT | QUALIFIER_OUT))) return false;
    if (given.arraySize != 0 && !allowArrays) return false;
    if (expected.name.Length() > 0 || given.name.Length() > 0) {
        if (expected.name.Length() != given.name.Length()) return false;
        if (strcmp(expected.name.Get(), given.name.Get()) != 0) return false;
    }
    if (expected.baseType == given.baseType) return true;
    if (!allowConversion) return false;
    if (expected.baseType == BASE_FLOAT) return given.baseType == BASE_INT || given.baseType == BASE_UINT;
    if (expected.baseType == BASE_UINT) return given.baseType == BASE_INT;
    return false;
}

OperatorMatch FindOperatorSignature(const OperatorTable& table, int32_t code, const TypeInfo& left,
                                    const TypeInfo* right, bool leftExact, bool allowArrays) {
    OperatorMatch match;
    if (code < 0 || code >= table.Count()) return match;
    TypeInfo voidScalar = MakeVectorType(BASE_VOID, 1);
    const TypeInfo& rightType = right ? *right : voidScalar;
    const OperatorSignatureList& list = table[code];
    for (int32_t i = 0; i < list.Count(); ++i) {
        const OperatorSignature& signature = list[i];
        if (!TypesMatch(signature.left, left, !leftExact, allowArrays)) continue;
        if (!TypesMatch(signature.right, rightType, true, allowArrays)) continue;
        if (left.arraySize != rightType.arraySize) continue;
        match.signature = &signature;
        match.convertLeft = signature.left.baseType != left.baseType;
        match.convertRight = signature.right.baseType != rightType.baseType;
        return match;
    }
    return match;
}

}  // namespace ShaderTool
