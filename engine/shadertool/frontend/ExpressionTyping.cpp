// Typing of expressions as the grammar builds them: operators through the operator table,
// calls through overload resolution, member accesses and swizzles, subscripts. Implicit
// conversions are inserted here, so the translators never convert anything themselves.
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/ParserContext.h"

namespace ShaderTool {

namespace {

// This range test and the next rely on the order of the operator codes: a new assignment operator
// has to be placed inside the range.
bool IsAssignment(int32_t op) { return op >= OP_ASSIGN && op <= OP_ASSIGN_XOR; }

bool IsIncrementOrDecrement(int32_t op) { return op >= OP_POST_DECREMENT && op <= OP_PRE_INCREMENT; }

// A struct without a name or a texture without a kind cannot be used as anything.
bool IsMalformed(const TypeInfo& type) {
    if (type.baseType == BASE_NONE) return true;
    if (type.baseType == BASE_STRUCT && type.name.Length() == 0) return true;
    if (type.baseType == BASE_TEXTURE && (type.textureKind < 0 || type.textureKind > 2)) return true;
    return false;
}

// The position of a swizzle letter (1..4) and its set (0 xyzw, 1 rgba), 0 when none.
int32_t SwizzlePosition(char letter, int32_t* set) {
    static const char kPositions[] = "xyzw";
    static const char kColours[] = "rgba";
    for (int32_t i = 0; i < 4; ++i) {
        if (letter == kPositions[i]) {
            *set = 0;
            return i + 1;
        }
        if (letter == kColours[i]) {
            *set = 1;
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

// Returns a reference into the node, not a copy: retyping the node, as ConvertExpression does with
// literals, changes what the caller sees. Null and node kinds without a type yield a static
// default, which stays valid after the call.
const TypeInfo& ParserContext::TypeOf(const Node* node) {
    static const TypeInfo kNone;
    if (!node) return kNone;
    switch (node->kind) {
        case NODE_DECLARATION:
            return static_cast<const DeclarationNode*>(node)->type;
        case NODE_FUNCTION:
        case NODE_CALL:
            return static_cast<const FunctionNode*>(node)->type;
        case NODE_LITERAL:
            return static_cast<const LiteralNode*>(node)->type;
        case NODE_OPERATOR:
            return static_cast<const OperatorNode*>(node)->type;
        case NODE_VARIABLE:
            return static_cast<const VariableNode*>(node)->type;
        default:
            return kNone;
    }
}

// Gives an expression the target type. A literal is rewritten in place and anything else is
// wrapped in a constructor call, so callers must store the returned node. Constness comes from the
// expression, so a converted constant still counts as one.
Node* ParserContext::ConvertExpression(Node* expression, const TypeInfo& target) {
    if (!expression) return expression;
    TypeInfo type = target;
    type.qualifier = 0;
    type.isConstant = TypeOf(expression).isConstant;
    if (expression->kind == NODE_LITERAL) {
        LiteralNode* literal = static_cast<LiteralNode*>(expression);
        // Base 0 accepts decimal, 0x and leading-zero octal spelling. The new text is decimal:
        // 0x10 becomes 16u or 16.000000f.
        int64_t value = (int64_t)strtoull(literal->text.Get(), nullptr, 0);
        char text[64];
        if (type.baseType == BASE_UINT) {
            snprintf(text, sizeof(text), "%uu", (unsigned)(uint32_t)value);
        } else {
            snprintf(text, sizeof(text), "%ff", (double)(float)(int32_t)(uint32_t)value);
        }
        literal->text.Set(text);
        literal->type = type;
        return literal;
    }
    int32_t code = TYPE_CODE_OTHER;
    if (type.matrixSize == 0 && type.arraySize == 0 && type.vectorSize >= 1 && type.vectorSize <= 4) {
        // The codes are consecutive by vector size, so float3 gives TYPE_CODE_FLOAT + 2. Other
        // shapes keep TYPE_CODE_OTHER.
        if (type.baseType == BASE_FLOAT) code = TYPE_CODE_FLOAT + type.vectorSize - 1;
        if (type.baseType == BASE_UINT) code = TYPE_CODE_UINT + type.vectorSize - 1;
    }
    FunctionNode* call = MakeConstructorCall(type, code, expression->Location());
    call->type = type;
    call->Parameters()->children.Add(expression);
    return call;
}

// Looks the operator up by its operand types, converts the operands the match asks for and takes
// the node's type from the signature's result. A null right operand means a unary operator.
// Without a match the operands stay attached and the node gets a default type.
void ParserContext::ResolveOperator(OperatorNode* node, Node* left, Node* right, bool isAssignment, bool allowArray) {
    const TypeInfo& leftType = TypeOf(left);
    OperatorMatch match = FindOperatorSignature(operatorTable_, node->op, leftType, right ? &TypeOf(right) : nullptr,
                                                isAssignment, allowArray);
    node->left = left;
    node->right = right;
    if (!match.signature) {
        ReportFormatted(node->Location(), "no operator '%s' matches the operands.", OperatorText(node->op));
        node->type = TypeInfo();
        return;
    }
    // Saved before the conversions: leftType refers into the left node, and converting a literal
    // overwrites that type.
    bool leftConstant = leftType.isConstant;
    int32_t leftArray = leftType.arraySize;
    if (match.convertLeft) node->left = ConvertExpression(left, match.signature->left);
    if (right && match.convertRight) node->right = ConvertExpression(right, match.signature->right);
    node->type = match.signature->result;
    node->type.arraySize = leftArray;
    // Constant operands give a constant result, which lets 2 + 3 initialize a global or a const
    // variable.
    node->type.isConstant = leftConstant && (!right || TypeOf(node->right).isConstant);
}

// Follows the target through parentheses, subscripts and member accesses to its root, which must
// be a variable: (a)[1].x gets through, a + b does not. A swizzle such as v.xx is refused because
// two values would go to one component.
bool ParserContext::IsModifiable(Node* target) {
    const TypeInfo& targetType = TypeOf(target);
    if (IsMalformed(targetType)) return false;
    Node* node = target;
    while (node && node->kind == NODE_OPERATOR) {
        OperatorNode* op = static_cast<OperatorNode*>(node);
        if (op->op == OP_MEMBER && (op->flags & NODE_FLAG_REPEATED_SWIZZLE)) return false;
        if (op->op != OP_PARENTHESES && op->op != OP_SUBSCRIPT && op->op != OP_MEMBER) break;
        node = op->left;
    }
    if (!node || node->kind != NODE_VARIABLE) return false;
    return (targetType.qualifier & QUALIFIER_CONST) == 0;
}

// Attaches the operands and types the node. Parentheses and struct assignments are settled here;
// the rest goes to ResolveOperator. A null left operand returns the node untouched.
Node* ParserContext::ResolveOperation(OperatorNode* node, Node* left, Node* right) {
    if (!left) return node;
    int32_t op = node->op;
    if (op == OP_PARENTHESES) {
        node->left = left;
        // Qualifiers and constness are copied too, so an expression in parentheses stays as
        // assignable or constant as the bare one.
        node->type = TypeOf(left);
        return node;
    }
    bool initializer = (node->flags & NODE_FLAG_DECLARATION_INITIALIZER) != 0;
    // Comes before the l-value check, so an assignment refused below has been passed to
    // MarkOutputWritten as well.
    if (IsAssignment(op) && unsetOutputs.Count() > 0) MarkOutputWritten(left);
    if ((IsAssignment(op) || IsIncrementOrDecrement(op)) && !initializer && !IsModifiable(left)) {
        ReportError(node->Location(), "expression must be a modifiable l-value.");
        node->left = left;
        node->right = right;
        return node;
    }
    const TypeInfo& leftType = TypeOf(left);
    const TypeInfo& rightType = TypeOf(right);
    // Two structs are compared with each other directly and do not go through the operator table.
    if (op == OP_ASSIGN && leftType.baseType == BASE_STRUCT && rightType.baseType == BASE_STRUCT) {
        node->left = left;
        node->right = right;
        // Qualifiers do not take part: a const struct may be copied into a writable one.
        TypeInfo target = leftType;
        TypeInfo source = rightType;
        target.qualifier = 0;
        source.qualifier = 0;
        if (TypesMatch(target, source, false, initializer) && leftType.arraySize == rightType.arraySize) {
            node->type = leftType;
        } else {
            ReportFormatted(node->Location(), "no operator '%s' matches the operands.", OperatorText(op));
        }
        return node;
    }
    ResolveOperator(node, left, right, IsAssignment(op), initializer);
    return node;
}

// Resolves a struct member or a vector swizzle. The result need not be the node passed in: an
// access to an unused output returns the variable that replaces it, so callers must use the
// returned node.
Node* ParserContext::ResolveMemberAccess(OperatorNode* node, Node* object, const Token& memberToken) {
    const TypeInfo& objectType = TypeOf(object);
    node->left = object;
    if (IsMalformed(objectType)) {
        // The object's own error was reported already.
        node->right = MakeVariable(TypeInfo(), memberToken.text, memberToken.position);
        return node;
    }
    TypeInfo result;
    bool found = false;
    if (objectType.baseType == BASE_STRUCT && objectType.arraySize == 0) {
        StructMember* member = FindStructMember(objectType.name.Get(), memberToken.text);
        if (member) {
            if (member->unusedOutput) {
                // Writes to an output no later stage reads go to a local of main. The object
                // is followed through parentheses, so (output).x behaves as output.x.
                Node* base = object;
                while (base && base->kind == NODE_OPERATOR && static_cast<OperatorNode*>(base)->op == OP_PARENTHESES) {
                    base = static_cast<OperatorNode*>(base)->left;
                }
                if (base && base->kind == NODE_VARIABLE) {
                    // Member uv of a variable named output gives _unused_output_uv.
                    nString name = nString::CreateFormatted(
                        "_unused_%s_%s", static_cast<VariableNode*>(base)->name.Get(), memberToken.text);
                    // Searched from the newest symbol back, so a later declaration wins. If no
                    // such local exists, the access is typed below like that of an ordinary
                    // member.
                    for (int32_t i = symbols_.Count() - 1; i >= 0; --i) {
                        if (symbols_[i]->name == name) return symbols_[i];
                    }
                }
            }
            result = member->type;
            if (objectType.isConstant) result.isConstant = true;
            found = true;
        }
    } else if (objectType.arraySize == 0 && objectType.matrixSize == 0 && objectType.vectorSize >= 2 &&
               objectType.vectorSize <= 4 && objectType.baseType <= BASE_UINT) {
        int32_t length = (int32_t)strlen(memberToken.text);
        bool valid = length >= 1 && length <= 4;
        int32_t firstSet = -1;
        bool repeated = false;
        for (int32_t i = 0; valid && i < length; ++i) {
            int32_t set = 0;
            int32_t position = SwizzlePosition(memberToken.text[i], &set);
            // Letters must lie within the vector and come from one set: on a float2, yx and rg are
            // valid, z is position 3 of 2, and xg mixes the sets.
            if (position == 0 || position > objectType.vectorSize || (firstSet >= 0 && set != firstSet)) valid = false;
            firstSet = set;
            for (int32_t j = 0; j < i; ++j) {
                if (memberToken.text[j] == memberToken.text[i]) repeated = true;
            }
        }
        if (valid) {
            // The number of letters sets the size of the result: xy of a float4 is a float2.
            result = MakeVectorType(objectType.baseType, length);
            // Because the qualifiers carry over, IsModifiable refuses a write to v.x when v is
            // const.
            result.qualifier = objectType.qualifier;
            result.isConstant = objectType.isConstant;
            if (repeated) node->flags |= NODE_FLAG_REPEATED_SWIZZLE;
            found = true;
        }
    }
    if (!found) {
        ReportFormatted(node->Location(), "'%s' has no member '%s'.", GetTypeText(objectType).Get(), memberToken.text);
        // Both operands are replaced, so the failed access no longer holds the object.
        node->left = placeholder_;
        node->right = placeholder_;
        node->type = TypeInfo();
        return node;
    }
    node->right = MakeVariable(result, memberToken.text, memberToken.position);
    node->type = result;
    return node;
}

// Subscripting an array gives the array's type with arraySize cleared, so qualifiers and constness
// stay. A type without an array size is looked up in the operator table instead.
Node* ParserContext::ResolveSubscript(OperatorNode* node, Node* array, Node* index) {
    const TypeInfo& arrayType = TypeOf(array);
    if (arrayType.arraySize == 0) {
        ResolveOperator(node, array, index, false, false);
        return node;
    }
    node->left = array;
    node->right = index;
    node->type = arrayType;
    node->type.arraySize = 0;
    return node;
}

// Picks an overload, then converts the arguments to its parameter types. The first candidate with
// equal base types wins; failing that, the first one reachable by conversion is taken, without an
// ambiguity error. If f(float) is listed before f(uint) and TypesMatch accepts an int for both,
// the call goes to f(float).
Node* ParserContext::ResolveFunctionCall(FunctionNode* call) {
    if (!call) return call;
    const char* name = call->name.Get();
    nArray<FunctionEntry*> candidates = functions_.FindOverloads(name);
    if (candidates.Count() == 0) {
        ReportFormatted(call->Location(), "undeclared function '%s'.", name);
        call->type = TypeInfo();
        return call;
    }
    DeclarationNode* arguments = call->Parameters();
    int32_t argumentCount = arguments ? arguments->children.Count() : 0;
    FunctionEntry* chosen = nullptr;
    FunctionEntry* converting = nullptr;
    for (int32_t c = 0; c < candidates.Count() && !chosen; ++c) {
        FunctionNode* function = candidates[c]->function;
        DeclarationNode* parameters = function ? function->Parameters() : nullptr;
        int32_t parameterCount = parameters ? parameters->children.Count() : 0;
        if (parameterCount != argumentCount) continue;
        bool accepted = true;
        bool exact = true;
        for (int32_t i = 0; i < argumentCount && accepted; ++i) {
            const TypeInfo& parameter = TypeOf(parameters->children[i]);
            const TypeInfo& argument = TypeOf(arguments->children[i]);
            if (!TypesMatch(parameter, argument, true, true)) {
                accepted = false;
            } else if (parameter.baseType != argument.baseType) {
                // TypesMatch has accepted the pair already, so a different base type means a
                // conversion is needed.
                exact = false;
            }
        }
        if (!accepted) continue;
        if (exact) {
            chosen = candidates[c];
        } else if (!converting) {
            converting = candidates[c];
        }
    }
    if (!chosen) chosen = converting;
    if (!chosen) {
        ReportFormatted(call->Location(), "no instance of function '%s' matches the argument list.", name);
        call->type = TypeInfo();
        return call;
    }
    FunctionNode* function = chosen->function;
    // Must be read before call->op is overwritten with the chosen function's code below.
    bool scalarConstructor = call->builtin && call->op >= TYPE_CODE_BOOL && call->op <= TYPE_CODE_INT4;
    if (function->builtin) {
        call->op = function->op;
        call->builtin = true;
    } else {
        // CheckProgram relies on this mark to report called functions that have no definition.
        chosen->referenced = true;
    }
    call->type = function->type;
    // A call does not inherit constness from the declared type. The exception follows below: a
    // scalar constructor whose arguments are constant.
    call->type.isConstant = false;
    DeclarationNode* parameters = function->Parameters();
    bool allConstant = true;
    for (int32_t i = 0; i < argumentCount; ++i) {
        // A reference to the list slot, so that a converted argument replaces the original in the
        // tree.
        Node*& argument = arguments->children[i];
        const TypeInfo& parameter = TypeOf(parameters->children[i]);
        // Scalar constructors are conversions themselves, so their arguments keep the type they
        // came with.
        if (!scalarConstructor && parameter.baseType != TypeOf(argument).baseType) {
            argument = ConvertExpression(argument, parameter);
        }
        if (!TypeOf(argument).isConstant) allConstant = false;
    }
    if (scalarConstructor && allConstant) call->type.isConstant = true;
    // Tested after the conversions, which rewrite a literal in place and so leave it a literal. A
    // literal wrapped in an operator node, for example by parentheses, is refused.
    if (function->builtin && function->op == TRACE_INTRINSIC && argumentCount > 0 &&
        arguments->children[argumentCount - 1]->kind != NODE_LITERAL) {
        ReportError(call->Location(), "the last argument of trace() must be a literal.");
    }
    return call;
}

// Integers count as conditions just as bool does, while a float is refused. A null expression
// passes without an error.
void ParserContext::CheckCondition(Node* expression) {
    if (!expression) return;
    int32_t base = TypeOf(expression).baseType;
    if (base != BASE_BOOL && base != BASE_INT && base != BASE_UINT) {
        ReportError(expression->Location(), "expression must be a boolean expression.");
    }
}

void ParserContext::CheckStageOnly(int32_t stage, uint64_t location) {
    // Indexed by the stage value, so the names must stay in the order of the stage constants. A
    // value outside 0 to 4 is printed as an empty name.
    static const char* const kStageNames[] = {"vertex", "pixel", "rchit", "rgen", "rmiss"};
    if (stage_ == stage) return;
    ReportFormatted(location, "expression is only allowed in %s shader.",
                    (stage >= 0 && stage < 5) ? kStageNames[stage] : "");
}

}  // namespace ShaderTool
