// The built-in functions of the shading language: the permanent overloads (the constructors
// of the sixteen numeric types, then the intrinsic functions) and the per-stage ones (texture
// sampling and ray tracing), held by value in two tables. They are filled and freed by
// Tokenizer::AddBuiltinTypesAndFunctions, AddStageFunctions and FreeBuiltins.
//
// Names used across the compiler: the lexer/parser context whose members hold these tables
// is ParserContext (its Tokenizer only reads text), the type record is TypeInfo (also
// spelled TypeDescriptor), and the operand test and conversion of the operator lookup are
// the expression checker's TypesMatch and ConvertExpression.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "shadertool/frontend/SyntaxTree.h"
#include "shadertool/frontend/TypeInfo.h"

namespace ShaderTool {

// Identifier of a built-in function: 51..99 intrinsics, 100..115 constructors, 116 none.
typedef int32_t BuiltinId;
enum { BUILTIN_NONE = 116 };
// The intrinsic number of trace, whose last argument must be a literal.
enum { TRACE_INTRINSIC = 97 };

class FunctionTable;

// Sets the entry's signature from the name and its current parameter block.
void SetFunctionSignature(const char* name, FunctionNode* entry);

struct BuiltinTables {
    nArray<FunctionNode> functions;       // permanent entries
    nArray<FunctionNode> stageFunctions;  // entries of the stage being parsed

    // Appends a fresh entry (builtin, defined, an empty parameter block) and returns it;
    // the pointer is valid until the table next grows.
    static FunctionNode* NewFunction(const char* name, BuiltinId id, nArray<FunctionNode>* table);

    // Fills an entry made by NewFunction: return type, one parameter per argument (a BaseType
    // value gives the scalar of that base type, a TypeInfo is copied), then its signature.
    template <typename... Params>
    static void AddFunction(const char* name, const TypeInfo& returnType, FunctionNode* entry,
                            const Params&... params) {
        entry->type = returnType;
        int unused[] = {0, (AddParameter(entry, ParameterType(params)), 0)...};
        (void)unused;
        SetFunctionSignature(name, entry);
    }

    // One overload with count parameters of one type.
    static void AddRepeatedParameters(nArray<FunctionNode>* table, const char* name, BuiltinId id,
                                      const TypeInfo& returnType, const TypeInfo& parameterType, int32_t count);
    // Four overloads, vector sizes 1..4 of the base type, each with count parameters; the
    // return type is the given one when it is a complete type, else the parameter type.
    static void AddVectorFamily(nArray<FunctionNode>* table, int32_t baseType, const char* name, BuiltinId id,
                                int32_t count, const TypeInfo& returnType);
    // The sampling groups of a stage (implicit, compare, explicit) into stageFunctions: the
    // vertex stage gets the explicit group only for Shader XML versions above 2.4.
    void AddSamplingFunctions(int32_t stage, uint32_t version);
    // objectSpaceToWorld (closest hit) and trace (closest hit, ray generation).
    void AddRayTracingFunctions(int32_t stage);
    // Releases every entry's parameter nodes and block; the count becomes 0.
    static void ClearTable(nArray<FunctionNode>* table);

    static void AddParameter(FunctionNode* entry, const TypeInfo& type);
    static TypeInfo ParameterType(BaseType base) { return MakeVectorType(base, 1); }
    static TypeInfo ParameterType(const TypeInfo& type) { return type; }
};

// The constructors of the sixteen numeric types, in the order of their type codes.
void AddConstructors(BuiltinTables* tables);
// The 182 overloads of the 41 intrinsic functions, after the constructors.
void AddIntrinsics(BuiltinTables* tables);

}  // namespace ShaderTool
