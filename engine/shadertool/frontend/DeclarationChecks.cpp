// Checks of declarations as the grammar builds them: functions, structs, variables with
// their initializers and array sizes, constant-buffer instances and their layout, return
// statements, and the checks once the whole source is read.
#include <string.h>

#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/ParserContext.h"

namespace ShaderTool {

namespace {

// Names of the stage objects; no variable may take them.
bool IsStageObjectName(const char* name) {
    static const char* const kNames[] = {"buffers", "constants",    "images", "input",
                                         "output",  "ray_payloads", "texture"};
    for (const char* stageName : kNames) {
        if (strcmp(name, stageName) == 0) return true;
    }
    return false;
}

// Null gives false, so callers can pass currentFunction unchecked and may dereference the function
// once the answer is true.
bool IsMain(const FunctionNode* function) { return function && strcmp(function->name.Get(), "main") == 0; }

}  // namespace

// Serves function headers and parameters alike. The types allowed differ in one point: void is
// fine as a return type and refused for a parameter.
void ParserContext::CheckFunctionHeaderOrParameter(Node* node, bool isFunction) {
    if (!node) return;
    const TypeInfo& type = TypeOf(node);
    uint64_t location = node->Location();
    if (type.baseType == BASE_TEXTURE || type.baseType == BASE_NONE || (!isFunction && type.baseType == BASE_VOID)) {
        ReportError(location, "invalid type specifier.");
    }
    if (type.qualifier & QUALIFIER_CONST) {
        // Textures carry const by nature; only a written const is refused.
        if (type.baseType != BASE_TEXTURE) ReportError(location, "'const' is not allowed in function declarations.");
    }
    if (!isFunction && node->kind == NODE_VARIABLE) {
        const char* name = static_cast<VariableNode*>(node)->name.Get();
        // Narrower than the IsStageObjectName test in AddDeclarator: a parameter called 'input'
        // passes here.
        if (strcmp(name, "texture") == 0) {
            ReportFormatted(location, "parameter can not have the same name as built-in variable '%s'.", name);
        }
    }
}

// Enters a function in the table under its signature. One declaration followed by one definition
// is the accepted pair; a second declaration, a second definition, or a declaration after the
// definition is reported.
void ParserContext::DeclareFunction(FunctionNode* function, bool isDefinition) {
    if (!function) return;
    if (isDefinition) function->defined = true;
    function->signature = FormatSignature(function->name.Get(), function);
    const char* signature = function->signature.Get();
    // A main without parameters has the signature 'main,', so this refuses a prototype, a return
    // type other than void, and parameters alike. The function is still entered below.
    if (IsMain(function) &&
        (!isDefinition || function->type.baseType != BASE_VOID || strcmp(signature, "main,") != 0)) {
        ReportError(function->Location(), "main() must be defined only and can not have overloads.");
    }
    FunctionEntry* entry = functions_.Find(signature);
    if (!entry) {
        FunctionEntry fresh;
        fresh.function = function;
        fresh.defined = isDefinition;
        functions_.Insert(signature, fresh);
        return;
    }
    if (isDefinition) {
        if (entry->defined) {
            ReportFormatted(function->Location(), "function '%s' already has a definition.", function->name.Get());
        }
        // The entry keeps the node of the earlier declaration, so ResolveFunctionCall goes on
        // matching and converting arguments against the parameters of that node.
        entry->defined = true;
        return;
    }
    ReportFormatted(function->Location(), "function '%s' already has a declaration.", function->name.Get());
}

// Opens the state that EndFunctionDefinition resets. The scope is pushed before the parameters are
// declared, so that they belong to the function and not to the surrounding scope.
void ParserContext::BeginFunctionDefinition(FunctionNode* function) {
    currentFunction = function;
    PushScope();
    DeclarationNode* parameters = function ? function->Parameters() : nullptr;
    for (int32_t i = 0; parameters && i < parameters->children.Count(); ++i) {
        Node* parameter = parameters->children[i];
        if (parameter && parameter->kind == NODE_VARIABLE) DeclareSymbol(static_cast<VariableNode*>(parameter));
    }
    if (IsMain(function)) DeclareStageVariables(function->Location());
    returnCount = 0;
}

void ParserContext::EndFunctionDefinition() {
    FunctionNode* function = currentFunction;
    if (function) {
        // Counts return statements without following control flow: a single return inside an if
        // satisfies it. CheckReturn also counts the returns it rejects, so a badly typed return
        // does not cause this second error.
        if (returnCount == 0 && function->type.baseType != BASE_VOID) {
            ReportFormatted(function->Location(), "function '%s' must return a value.", function->name.Get());
        }
        if (IsMain(function) && stage_ == STAGE_VERTEX) DeclareUnusedOutputLocals();
    }
    // From here on declarations count as global again; AddDeclarator, DeclareStruct and
    // DeclareBufferInstance test this pointer.
    currentFunction = nullptr;
    returnCount = 0;
}

// Checks a return against the function being defined. Where the base types differ but TypesMatch
// accepts the pair, the returned expression is replaced by a converted one: in a float function,
// an accepted 'return 1;' ends up holding 1.000000f.
void ParserContext::CheckReturn(JumpNode* jump) {
    if (!jump) return;
    ++returnCount;
    FunctionNode* function = currentFunction;
    if (!function) return;
    if (IsMain(function)) {
        ReportError(jump->Location(), "returning from main() is not allowed.");
        return;
    }
    if (jump->value) {
        const TypeInfo& valueType = TypeOf(jump->value);
        if (TypesMatch(function->type, valueType, true, false)) {
            if (valueType.baseType != function->type.baseType) {
                jump->value = ConvertExpression(jump->value, function->type);
            }
            return;
        }
    } else if (function->type.baseType == BASE_VOID) {
        return;
    }
    ReportError(jump->Location(), "return value type does not match the function type.");
}

// Registers the struct and returns a type that refers to it by name. Errors do not stop it: a
// duplicate member still enters the list, and a redefinition leaves the first member list in place
// for later uses of the name.
TypeInfo ParserContext::DefineStruct(const Token& nameToken, const StructDeclaratorList* members) {
    StructMemberList list;
    for (int32_t i = 0; members && i < members->Count(); ++i) {
        const StructDeclarator& declarator = (*members)[i];
        for (int32_t j = 0; j < i; ++j) {
            if ((*members)[j].name == declarator.name) {
                ReportFormatted(declarator.location, "struct '%s' already has member '%s'.", nameToken.text,
                                declarator.name.Get());
            }
        }
        StructMember member;
        member.name = declarator.name;
        // The type must already carry the array size: declarator.arraySize is not read here, and
        // LayoutOf takes the size from the member's type.
        member.type = declarator.type;
        list.Add(member);
    }
    if (structs_.Find(nameToken.text)) {
        ReportFormatted(nameToken.position, "struct '%s' already has a declaration.", nameToken.text);
    } else {
        *structs_.Add(nameToken.text) = list;
    }
    return MakeStructType(nameToken.text);
}

// Builds the declaration node of a struct, with a variable node per member as children. These
// variables are not passed to DeclareSymbol, so members do not become visible as variables. A
// failed check leaves the node without children.
DeclarationNode* ParserContext::DeclareStruct(const TypeInfo& type) {
    DeclarationNode* node = MakeDeclaration(OP_STRUCT_DECLARATION);
    node->type = type;
    uint64_t location = tokenizer_.TokenPosition();
    node->SetLocation(location);
    StructMemberList* members = type.baseType == BASE_STRUCT ? structs_.Find(type.name.Get()) : nullptr;
    if (!members) {
        ReportError(location, "invalid declaration.");
    } else if (type.qualifier != 0) {
        ReportError(location, "type qualifiers are not allowed in struct declarations.");
    } else if (currentFunction) {
        ReportError(location, "structs must be declared in global scope.");
    } else {
        for (int32_t i = 0; i < members->Count(); ++i) {
            node->children.Add(MakeVariable((*members)[i].type, (*members)[i].name.Get(), location));
        }
    }
    return node;
}

// Adds one variable to a declaration. Pass null for the first name and the returned node for the
// following ones, so that 'int a = 1, b = 2;' becomes one declaration with two children. A child
// is the bare variable, or the assignment node when there is an initializer.
DeclarationNode* ParserContext::AddDeclarator(DeclarationNode* declaration, const TypeInfo& declaredType,
                                              const Token& nameToken, Node* initializer, uint64_t location,
                                              bool hasSemantic) {
    TypeInfo type = declaredType;
    uint64_t nameLocation = nameToken.position;
    if (type.baseType == BASE_VOID || type.baseType == BASE_TEXTURE || type.baseType == BASE_NONE) {
        ReportError(nameLocation, "invalid type specifier.");
    }
    if (type.qualifier & (QUALIFIER_INOUT | QUALIFIER_OUT)) ReportError(nameLocation, "invalid type qualifier(s).");
    if (IsStageObjectName(nameToken.text)) {
        ReportFormatted(nameLocation, "variable can not have the same name as built-in variable '%s'.", nameToken.text);
    }
    // A declaration with a semantic skips these rules, so a buffer instance may stand without an
    // initializer. Otherwise a global needs a constant one, while a local without const may have
    // any or none.
    if (!hasSemantic) {
        bool constant = initializer && TypeOf(initializer).isConstant;
        if (!(type.qualifier & QUALIFIER_CONST)) {
            if (!currentFunction && !initializer) {
                ReportError(nameLocation,
                            "global variables must be initialized at declaration with a constant expression.");
            } else if (!currentFunction && !constant) {
                ReportError(nameLocation, "initializer of a global variable must be a constant expression.");
            }
        } else if (!initializer) {
            ReportError(nameLocation, "'const' variable must be initialized.");
        } else if (!constant) {
            ReportError(initializer->Location(), "initializer of 'const' variable must be a constant expression.");
        } else if (type.arraySize != 0) {
            ReportError(nameLocation, "'const' is not allowed in array declarations.");
        } else {
            // Lets the variable serve in later constant expressions: after 'const int a = 2;' the
            // initializer of 'const int b = a;' passes the same test. Must be set before
            // MakeVariable receives the type.
            type.isConstant = true;
        }
    }
    VariableNode* variable = MakeVariable(type, nameToken);
    DeclareSymbol(variable);
    Node* declarator = variable;
    if (initializer) {
        OperatorNode* assignment = MakeOperator(OP_ASSIGN, location);
        // Makes ResolveOperation skip its l-value check, which would otherwise refuse the first
        // write to a const variable.
        assignment->flags |= NODE_FLAG_DECLARATION_INITIALIZER;
        declarator = ResolveOperation(assignment, variable, initializer);
    }
    if (!declaration) {
        declaration = MakeDeclaration(OP_VARIABLE_DECLARATION);
        declaration->type = variable->type;
        declaration->SetLocation(nameLocation);
    }
    declaration->children.Add(declarator);
    return declaration;
}

// Settles the array size and types the initializer list. It has to run before AddDeclarator gets
// the list, because that reads the list's type and constness. A failed size check returns early
// and leaves the list's type as it was.
void ParserContext::CheckArraySize(TypeInfo* type, DeclarationNode* initializerList, uint64_t location) {
    int32_t items = initializerList ? initializerList->children.Count() : 0;
    // -1 marks an omitted size, which is then taken from the list: 'int a[] = {1, 2, 3}' sets
    // arraySize to 3.
    if (type->arraySize == -1) {
        if (!initializerList) {
            ReportError(location, "array size is required when the initializer list is omitted.");
            return;
        }
        if (items > MAX_ARRAY_SIZE) {
            ReportError(location, "array size is too large.");
            return;
        }
        type->arraySize = items;
    } else if (type->arraySize == 0) {
        ReportError(location, "array size must be larger than 0.");
        return;
    }
    if (!initializerList) return;
    if (items != type->arraySize) {
        ReportError(location, "array size does not match with the number of items in the initializer list.");
        return;
    }
    TypeInfo element = *type;
    element.arraySize = 0;
    bool constant = true;
    for (int32_t i = 0; i < items; ++i) {
        Node* item = initializerList->children[i];
        const TypeInfo& itemType = TypeOf(item);
        if (!TypesMatch(element, itemType, false, false)) {
            ReportError(item->Location(),
                        "member in initializer list does not match the list type. NOTE: implicit conversion is "
                        "not allowed.");
        }
        // One item that is not constant makes the whole list non-constant, and AddDeclarator then
        // refuses it for a global.
        if (!itemType.isConstant) constant = false;
    }
    initializerList->type = *type;
    initializerList->type.qualifier = 0;
    initializerList->type.isConstant = constant;
}

// Turns the variable just added into a constant-buffer instance. It looks at the declaration's
// last child, so call it before another name is added. A variable with an initializer is an
// operator node there and is left alone without an error.
void ParserContext::DeclareBufferInstance(DeclarationNode* declaration, const Token& semanticToken) {
    if (!declaration || declaration->children.Count() == 0) return;
    Node* last = declaration->children.Last();
    if (last->kind != NODE_VARIABLE) return;
    VariableNode* variable = static_cast<VariableNode*>(last);
    uint64_t location = semanticToken.position;
    if (currentFunction) {
        ReportError(location, "semantics can only be declared for global variables.");
        return;
    }
    if (variable->type.baseType != BASE_STRUCT) {
        ReportError(location, "semantics can only be declared for struct variables.");
        return;
    }
    if (strcmp(semanticToken.text, "cb") != 0) {
        ReportError(location, "invalid semantic.");
    } else {
        variable->isBufferInstance = true;
    }
    // AddDeclarator copied the variable's type into the declaration, so both copies are trimmed.
    variable->type.qualifier &= QUALIFIER_CONST;
    declaration->type.qualifier &= QUALIFIER_CONST;
    CheckConstantBufferLayout(variable->type.name.Get(), variable->Location());
}

// Returns the struct's size in bytes, or 0 when it is unknown, empty or cannot be laid out. Some
// errors let the layout continue, so a size other than 0 does not mean that nothing was reported.
int32_t ParserContext::CheckConstantBufferLayout(const char* structName, uint64_t location) {
    return LayoutOf(structName, location, 0);
}

// Keeps a running offset over the members and calls itself for nested structs. A misaligned member
// is reported, not moved, so the shader must spell out its padding. In {float3 a; float b;} b sits
// at 12 and the size is 16; in {float a; float3 b;} b sits at 4 and is reported, as 4 % 16 is not
// 0.
int32_t ParserContext::LayoutOf(const char* structName, uint64_t location, int32_t depth) {
    if (depth > MAX_NESTING) {
        ReportError(location, "nesting is too deep.");
        return 0;
    }
    StructMemberList* members = structs_.Find(structName);
    if (!members || members->Count() == 0) return 0;
    int64_t offset = 0;
    for (int32_t i = 0; i < members->Count(); ++i) {
        const StructMember& member = (*members)[i];
        const TypeInfo& type = member.type;
        int64_t size = 0;
        int64_t alignment = 0;
        bool scalarBase = type.baseType == BASE_BOOL || type.baseType == BASE_FLOAT || type.baseType == BASE_INT ||
                          type.baseType == BASE_UINT;
        if (scalarBase && type.matrixSize == 0 && type.vectorSize >= 1 && type.vectorSize <= 4) {
            static const int32_t kSizes[] = {4, 8, 12, 16};
            static const int32_t kAlignments[] = {4, 8, 16, 16};
            size = kSizes[type.vectorSize - 1];
            alignment = kAlignments[type.vectorSize - 1];
        } else if (type.baseType == BASE_FLOAT && type.matrixSize == 4) {
            size = 64;
            alignment = 16;
        } else if (type.baseType == BASE_STRUCT) {
            size = LayoutOf(type.name.Get(), location, depth + 1);
            if (size == 0) return 0;
            // The final check makes a nested size a multiple of 16, so the elements of a struct
            // array stay aligned.
            alignment = 16;
        } else {
            ReportFormatted(location, "type '%s' is not allowed in constant buffers.", GetTypeName(type, false).Get());
            return 0;
        }
        if (type.arraySize != 0) {
            // A size that is not positive counts as zero elements. The product needs 64 bits: a
            // nested size of up to 2^30 times a 32-bit count stays below 2^61.
            int64_t count = type.arraySize > 0 ? type.arraySize : 0;
            if (alignment == 16) {
                size *= count;
            } else {
                ReportFormatted(location, "'%s' array is not allowed in constant buffers.",
                                GetTypeName(type, false).Get());
            }
        }
        if (offset % alignment != 0) {
            ReportFormatted(location, "'%s::%s' must be aligned to %i bytes (currently aligned to %i bytes).",
                            structName, member.name.Get(), (int)alignment, (int)(offset % alignment));
        }
        offset += size;
        // Far beyond any device limit; keeps the sum and the returned size in range.
        if (offset > (int64_t)1 << 30) {
            ReportError(location, "array size is too large.");
            return 0;
        }
    }
    // {float4 a; float2 b;} ends at 24, and 24 % 16 = 8 is refused until the shader adds 8 bytes.
    if (offset % 16 != 0) {
        ReportFormatted(location, "size of struct '%s' must be a multiple of %i bytes.", structName, 16);
        return 0;
    }
    return (int32_t)offset;
}

// Has to wait for the end of the source, since a function may be called after its declaration and
// defined further down.
void ParserContext::CheckProgram() {
    // A main that was merely declared is found here too; DeclareFunction has reported that case.
    if (!functions_.Find("main,")) ReportError(0, "main() has no definition.");
    nArray<FunctionEntry*> missing = functions_.ReferencedUndefined();
    for (int32_t i = 0; i < missing.Count(); ++i) {
        FunctionNode* function = missing[i]->function;
        ReportFormatted(function->Location(), "function '%s' is referenced but has no definition.",
                        function->name.Get());
    }
}

}  // namespace ShaderTool
