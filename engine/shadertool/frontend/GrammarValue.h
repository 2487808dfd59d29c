// The semantic value of the shading-language grammar and the entry point of its parser. The
// value is plain data (bison moves its stack with memcpy when it grows): types and member
// declarator lists live in pools of the parser context and are referenced by pointer.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/Token.h"
#include "shadertool/frontend/TypeInfo.h"

namespace ShaderTool {

struct Node;
class ParserContext;

// One member declarator of a struct definition.
struct StructDeclarator {
    nString name;
    uint64_t location = 0;
    int32_t arraySize = 0;
    TypeInfo type;
};

typedef nArray<StructDeclarator> StructDeclaratorList;

struct GrammarValue {
    Token token;                        // terminals; the keyword or name of a type specifier
    Node* node;                         // the built node (a declaration list: its result)
    Node* node2;                        // the second node (a declaration list: its variable declaration)
    TypeInfo* type;                     // type specifiers, owned by the context's type pool
    StructDeclaratorList* declarators;  // struct member lists, owned by the context
    uint64_t location;                  // of an operator token
    int32_t op;                         // operator code, qualifier bits
    int32_t typeCode;                   // type keyword code, 116 for any other type
    int32_t arraySize;
    bool fromStruct;  // the type came from a struct specifier
};

// Runs the grammar over the context's tokenizer: 0 accepted, 1 syntax error, 2 stack exhausted.
int RunShaderParser(ParserContext* context);

}  // namespace ShaderTool
