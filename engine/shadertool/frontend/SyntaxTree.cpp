/*
 * Supplies the operations behind the syntax tree's records: operator texts, node release, and the
 * struct and function lookup tables. FormatSignature builds the keys that FunctionTable stores,
 * and Insert cuts the plain name back out of a key so overloads can be found together. Both tables
 * hand out pointers to their own storage, which stay valid while a table grows and end with Clear.
 */
#include "shadertool/frontend/SyntaxTree.h"

#include <string.h>

namespace ShaderTool {

// The texts are placed by OperatorCode value, so a new code must be added at the same position in
// both. Prefix and postfix forms share a text: codes 5 and 7 both give "--".
const char* OperatorText(int32_t op) {
    static const char* const kTexts[] = {
        "~",  "()", "!",   "-",  "+",  "--", "++",  "--",    "++",       "+",       "=",      "+=",
        "&=", "/=", "<<=", "%=", "*=", "|=", ">>=", "-=",    "^=",       "&",       "|",      "^",
        "/",  "==", ">",   ">=", "<<", "<",  "<=",  "&&",    "||",       ".",       "%",      "*",
        "!=", ">>", "[]",  "-",  "?",  ":",  "",    "break", "continue", "discard", "return",
    };
    if (op < 0 || op >= (int32_t)(sizeof(kTexts) / sizeof(kTexts[0]))) return "";
    return kTexts[op];
}

// Node has no virtual destructor, so deleting through the base pointer would not destroy the
// strings and arrays of the derived record. The kind must therefore match the type the node was
// allocated as.
void FreeNode(Node* node) {
    if (!node) return;
    switch (node->kind) {
        case NODE_DECLARATION:
            delete static_cast<DeclarationNode*>(node);
            return;
        case NODE_FUNCTION:
        case NODE_CALL:
            delete static_cast<FunctionNode*>(node);
            return;
        case NODE_LOOP:
            delete static_cast<LoopNode*>(node);
            return;
        case NODE_JUMP:
            delete static_cast<JumpNode*>(node);
            return;
        case NODE_LITERAL:
            delete static_cast<LiteralNode*>(node);
            return;
        case NODE_OPERATOR:
            delete static_cast<OperatorNode*>(node);
            return;
        case NODE_IF:
            delete static_cast<IfNode*>(node);
            return;
        case NODE_VARIABLE:
            delete static_cast<VariableNode*>(node);
            return;
        default:
            delete node;
            return;
    }
}

StructTable::StructTable() { map_.max_load_factor(1.0f); }

StructTable::~StructTable() { Clear(); }

StructMemberList* StructTable::Find(const char* name) const {
    auto it = map_.find(name ? name : "");
    return it == map_.end() ? nullptr : it->second;
}

// An existing list comes back with its members intact. Lists are allocated separately, so a
// returned pointer survives later insertions.
StructMemberList* StructTable::Add(const char* name) {
    std::string key(name ? name : "");
    auto it = map_.find(key);
    if (it != map_.end()) return it->second;
    StructMemberList* list = new StructMemberList();
    map_.emplace(key, list);
    return list;
}

// The table owns its lists, so pointers from Find and Add dangle after this.
void StructTable::Clear() {
    for (auto& entry : map_) delete entry.second;
    map_.clear();
}

FunctionTable::FunctionTable() {
    bySignature_.max_load_factor(1.0f);
    byName_.max_load_factor(1.0f);
}

// A duplicate signature returns false and leaves all three containers unchanged.
bool FunctionTable::Insert(const char* signature, const FunctionEntry& entry) {
    std::string key(signature ? signature : "");
    if (bySignature_.count(key) != 0) return false;
    entries_.push_back(entry);
    FunctionEntry* stored = &entries_.back();
    bySignature_.emplace(key, stored);
    // The key "max,float,float" is filed under "max". With no comma, find returns npos and the
    // whole key becomes the name.
    size_t comma = key.find(',');
    byName_[key.substr(0, comma)].push_back(stored);
    return true;
}

FunctionEntry* FunctionTable::Find(const char* signature) {
    auto it = bySignature_.find(signature ? signature : "");
    return it == bySignature_.end() ? nullptr : it->second;
}

nArray<FunctionEntry*> FunctionTable::FindOverloads(const char* name) {
    nArray<FunctionEntry*> result;
    auto it = byName_.find(name ? name : "");
    if (it == byName_.end()) return result;
    for (FunctionEntry* entry : it->second) result.Add(entry);
    return result;
}

// Two undefined overloads of one function list its name twice. Entries without a function node are
// skipped because the name is read from it.
nArray<nString> FunctionTable::ListReferencedUndefined() const {
    nArray<nString> names;
    for (const FunctionEntry& entry : entries_) {
        if (entry.referenced && !entry.defined && entry.function) names.Add(entry.function->name);
    }
    return names;
}

nArray<FunctionEntry*> FunctionTable::ReferencedUndefined() {
    nArray<FunctionEntry*> result;
    for (FunctionEntry& entry : entries_) {
        if (entry.referenced && !entry.defined && entry.function) result.Add(&entry);
    }
    return result;
}

// Both maps point into entries_, so the three are emptied together. The function nodes are not
// freed here.
void FunctionTable::Clear() {
    entries_.clear();
    bySignature_.clear();
    byName_.clear();
}

nString FormatSignature(const char* name, const FunctionNode* function) {
    nString text;
    text.Set(name);
    const DeclarationNode* parameters = function ? function->Parameters() : nullptr;
    int32_t count = parameters ? parameters->children.Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const Node* parameter = parameters->children[i];
        nString typeText;
        if (parameter && parameter->kind == NODE_VARIABLE) {
            typeText = GetShortTypeText(static_cast<const VariableNode*>(parameter)->type);
        }
        text.AppendFormat(",%s", typeText.Get());
    }
    // Keeps a comma in every key: f without parameters gives "f,", and with one float parameter
    // "f," plus that type's short text.
    if (count == 0) text.Append(",");
    return text;
}

}  // namespace ShaderTool
