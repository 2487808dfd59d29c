// Records of the syntax tree, the function and struct tables of a parse. The front-end
// context owns every node through its node list and frees them together.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/Token.h"
#include "shadertool/frontend/TypeInfo.h"

namespace ShaderTool {

enum NodeKind : int32_t {
    NODE_DECLARATION = 0,
    NODE_FUNCTION = 1,
    NODE_CALL = 2,
    NODE_LOOP = 3,
    NODE_JUMP = 4,
    NODE_LITERAL = 5,
    NODE_OPERATOR = 6,
    NODE_IF = 7,
    NODE_VARIABLE = 8,
};

// Operator codes; the same numbers index the operator signature lists. 43..50 continue the
// numbering for jumps, functions and declarations.
enum OperatorCode : int32_t {
    OP_BITWISE_NOT = 0,
    OP_PARENTHESES = 1,
    OP_LOGICAL_NOT = 2,
    OP_NEGATE = 3,
    OP_UNARY_PLUS = 4,
    OP_POST_DECREMENT = 5,
    OP_POST_INCREMENT = 6,
    OP_PRE_DECREMENT = 7,
    OP_PRE_INCREMENT = 8,
    OP_ADD = 9,
    OP_ASSIGN = 10,
    OP_ASSIGN_ADD = 11,
    OP_ASSIGN_AND = 12,
    OP_ASSIGN_DIVIDE = 13,
    OP_ASSIGN_LEFT_SHIFT = 14,
    OP_ASSIGN_MODULO = 15,
    OP_ASSIGN_MULTIPLY = 16,
    OP_ASSIGN_OR = 17,
    OP_ASSIGN_RIGHT_SHIFT = 18,
    OP_ASSIGN_SUBTRACT = 19,
    OP_ASSIGN_XOR = 20,
    OP_BITWISE_AND = 21,
    OP_BITWISE_OR = 22,
    OP_BITWISE_XOR = 23,
    OP_DIVIDE = 24,
    OP_EQUAL = 25,
    OP_GREATER = 26,
    OP_GREATER_EQUAL = 27,
    OP_LEFT_SHIFT = 28,
    OP_LESS = 29,
    OP_LESS_EQUAL = 30,
    OP_LOGICAL_AND = 31,
    OP_LOGICAL_OR = 32,
    OP_MEMBER = 33,
    OP_MODULO = 34,
    OP_MULTIPLY = 35,
    OP_NOT_EQUAL = 36,
    OP_RIGHT_SHIFT = 37,
    OP_SUBSCRIPT = 38,
    OP_SUBTRACT = 39,
    OP_CONDITIONAL = 40,
    OP_BRANCHES = 41,
    OP_UNUSED = 42,
    OP_BREAK = 43,
    OP_CONTINUE = 44,
    OP_DISCARD = 45,
    OP_RETURN = 46,
    OP_FUNCTION = 47,
    OP_BLOCK = 48,
    OP_STRUCT_DECLARATION = 49,
    OP_VARIABLE_DECLARATION = 50,
};

enum { OPERATOR_SIGNATURE_LISTS = 42 };

// Text of an operator code as messages print it; "" outside 0..46.
const char* OperatorText(int32_t op);

enum NodeFlags : int32_t {
    NODE_FLAG_REPEATED_SWIZZLE = 1,
    NODE_FLAG_DECLARATION_INITIALIZER = 2,
};

enum LoopKind : int32_t { LOOP_DO_WHILE = 0, LOOP_FOR = 1, LOOP_WHILE = 2 };

struct Node {
    int32_t flags = 0;
    int32_t column = 0;
    int32_t line = 0;
    int32_t kind = 0;

    uint64_t Location() const { return MakeLocation(line, column); }
    void SetLocation(uint64_t location) {
        line = LocationLine(location);
        column = LocationColumn(location);
    }
};

struct DeclarationNode : Node {
    TypeInfo type;
    int32_t op = OP_BLOCK;
    nArray<Node*> children;
    nString name;
    bool scoped = false;
};

// A function (definition or prototype, and every built-in overload) or a call.
struct FunctionNode : Node {
    TypeInfo type;                 // return type, or the call's result type
    int32_t op = TYPE_CODE_OTHER;  // 47, an intrinsic number or a constructor's type code
    nArray<Node*> children;        // [0] parameter or argument block, [1] body
    nString name;
    nString signature;
    bool builtin = false;
    bool defined = false;

    DeclarationNode* Parameters() const {
        return children.Count() > 0 ? static_cast<DeclarationNode*>(children[0]) : nullptr;
    }
};

struct LoopNode : Node {
    Node* body = nullptr;
    Node* init = nullptr;
    Node* step = nullptr;
    Node* condition = nullptr;
    int32_t loopKind = LOOP_FOR;
};

struct JumpNode : Node {
    Node* value = nullptr;
    int32_t code = OP_RETURN;
};

struct LiteralNode : Node {
    TypeInfo type;
    nString text;
};

struct OperatorNode : Node {
    TypeInfo type;
    Node* left = nullptr;
    Node* right = nullptr;
    int32_t op = 0;
};

struct IfNode : Node {
    Node* condition = nullptr;
    Node* elseBranch = nullptr;
    Node* thenBranch = nullptr;
};

struct VariableNode : Node {
    TypeInfo type;
    nString name;
    bool isBufferInstance = false;
    bool isDescriptionConstant = false;
};

// Releases one node by its kind (not the nodes it points to).
void FreeNode(Node* node);

struct FunctionEntry {
    FunctionNode* function = nullptr;
    bool defined = false;
    bool referenced = false;
};

struct StructMember {
    nString name;
    TypeInfo type;
    bool used = false;
    bool unusedOutput = false;
};

typedef nArray<StructMember> StructMemberList;

// Struct name -> member list; a bucket map with a load factor of at most 1.
class StructTable {
public:
    StructTable();
    ~StructTable();
    StructTable(const StructTable&) = delete;
    StructTable& operator=(const StructTable&) = delete;

    StructMemberList* Find(const char* name) const;
    // Inserts an empty member list unless the name is present; returns the list.
    StructMemberList* Add(const char* name);
    int32_t Count() const { return (int32_t)map_.size(); }
    void Clear();

private:
    std::unordered_map<std::string, StructMemberList*> map_;
};

// Signature text -> function entry; inserting a present key keeps the old entry. Entries
// keep their insertion order (built-ins, then the user's functions as declared), which
// decides between equally good overloads.
class FunctionTable {
public:
    FunctionTable();
    bool Insert(const char* signature, const FunctionEntry& entry);
    FunctionEntry* Find(const char* signature);
    // Every entry whose key begins with the name followed by ",", in insertion order.
    nArray<FunctionEntry*> FindOverloads(const char* name);
    // Names of the entries that are referenced and not defined.
    nArray<nString> ListReferencedUndefined() const;
    // The same entries themselves, in insertion order.
    nArray<FunctionEntry*> ReferencedUndefined();
    int32_t Count() const { return (int32_t)entries_.size(); }
    void Clear();

private:
    std::deque<FunctionEntry> entries_;  // stable addresses while the table grows
    std::unordered_map<std::string, FunctionEntry*> bySignature_;
    std::unordered_map<std::string, std::vector<FunctionEntry*>> byName_;
};

// The signature text of a function: the name, then "," and the short type text of every
// parameter, or the name and a single "," without parameters.
nString FormatSignature(const char* name, const FunctionNode* function);

}  // namespace ShaderTool
