#include "shadertool/frontend/SyntaxTree.h"

#include <string.h>

namespace ShaderTool {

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

StructMemberList* StructTable::Add(const char* name) {
    std::string key(name ? name : "");
    auto it = map_.find(key);
    if (it != map_.end()) return it->second;
    StructMemberList* list = new StructMemberList();
    map_.emplace(key, list);
    return list;
}

void StructTable::Clear() {
    for (auto& entry : map_) delete entry.second;
    map_.clear();
}

FunctionTable::FunctionTable() { map_.max_load_factor(1.0f); }

bool FunctionTable::Insert(const char* signature, const FunctionEntry& entry) {
    return map_.emplace(signature ? signature : "", entry).second;
}

FunctionEntry* FunctionTable::Find(const char* signature) {
    auto it = map_.find(signature ? signature : "");
    return it == map_.end() ? nullptr : &it->second;
}

nArray<FunctionEntry*> FunctionTable::FindOverloads(const char* name) {
    nArray<FunctionEntry*> result;
    size_t length = strlen(name ? name : "");
    for (auto& entry : map_) {
        const std::string& key = entry.first;
        if (key.size() > length && key.compare(0, length, name) == 0 && key[length] == ',') {
            result.Add(&entry.second);
        }
    }
    return result;
}

nArray<nString> FunctionTable::ListReferencedUndefined() const {
    nArray<nString> names;
    for (const auto& entry : map_) {
        if (entry.second.referenced && !entry.second.defined && entry.second.function) {
            names.Add(entry.second.function->name);
        }
    }
    return names;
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
    if (count == 0) text.Append(",");
    return text;
}

}  // namespace ShaderTool
