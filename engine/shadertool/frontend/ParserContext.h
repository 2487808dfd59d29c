// The front end of the shader compiler: owns the lexer, the built-in tables, the function
// and struct tables, the symbol stack and the syntax tree of one stage. The Driver keeps
// one context and reuses it for every stage.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/SyntaxTree.h"
#include "shadertool/frontend/Tokenizer.h"
#include "shadertool/tables/BuiltinTables.h"
#include "shadertool/tables/OperatorTable.h"

namespace ShaderTool {

struct CompilerLog;
struct ShaderDescription;
struct ShaderSource;

class ParserContext {
public:
    explicit ParserContext(CompilerLog* log);
    ~ParserContext();
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;

    // Clears the previous program, enters the built-in functions, points the lexer at the
    // stage text and reads it. Until the grammar is part of the compiler no tree can be
    // built, so a parse reports the lexer's errors and returns false.
    bool Parse(const ShaderDescription* description, const ShaderSource* source);
    // Frees the tree and the per-parse tables.
    void ClearProgram();
    // "%*s%s(%i:%i) error: %s\n" into the log with the lexer's file name; clears success.
    void ReportError(uint64_t location, const char* message);

    // Builders: each node is appended to the node list, which owns it.
    DeclarationNode* MakeDeclaration(int32_t op);
    VariableNode* MakeVariable(const TypeInfo& type, const Token& nameToken);
    VariableNode* MakeVariable(const TypeInfo& type, const char* name, uint64_t location);
    OperatorNode* MakeOperator(int32_t op, uint64_t location);
    // literalType: 0 bool, 1 float, 2 int, 3 uint.
    LiteralNode* MakeLiteral(int32_t literalType, const Token& token, uint64_t location);
    // kind NODE_FUNCTION or NODE_CALL.
    FunctionNode* MakeFunction(int32_t kind, const Token& nameToken, uint64_t location);
    FunctionNode* MakeConstructorCall(const TypeInfo& type, int32_t typeCode, uint64_t location);
    // A constructor call when the identifier is a numeric type keyword, else a call.
    FunctionNode* MakeCall(const Token& functionIdentifier, uint64_t location);
    LoopNode* MakeLoop(int32_t loopKind, Node* init, Node* condition, Node* step, Node* body);
    JumpNode* MakeJump(int32_t code, Node* value, uint64_t location);
    IfNode* MakeIf(Node* condition, Node* thenBranch, Node* elseBranch);

    // Symbols: no shadowing, every visible name is unique.
    bool DeclareSymbol(VariableNode* variable);
    VariableNode* LookupSymbol(const char* name, uint64_t location);
    void PushScope();
    void PopScope();
    int32_t SymbolCount() const { return symbols_.Count(); }
    int32_t ScopeDepth() const { return scopeCounts_.Count(); }

    StructMemberList* FindStruct(const char* name) { return structs_.Find(name); }
    StructMember* FindStructMember(const char* structName, const char* memberName);
    StructMemberList* AddStruct(const char* name) { return structs_.Add(name); }

    FunctionTable& Functions() { return functions_; }
    StructTable& Structs() { return structs_; }
    BuiltinTables& Builtins() { return builtins_; }
    const OperatorTable& Operators() const { return operatorTable_; }
    Tokenizer& GetTokenizer() { return tokenizer_; }
    DeclarationNode* Root() const { return root_; }
    VariableNode* Placeholder() const { return placeholder_; }
    const ShaderDescription* Description() const { return description_; }
    int32_t NodeCount() const { return nodes_.Count(); }
    int32_t StageNumber() const { return stage_; }
    bool Succeeded() const { return success_; }

    FunctionNode* currentFunction = nullptr;
    int32_t returnCount = 0;
    nArray<const nString*> unsetOutputs;

private:
    template <typename T>
    T* Track(T* node, int32_t kind);

    BuiltinTables builtins_;
    OperatorTable operatorTable_;
    VariableNode* placeholder_ = nullptr;
    FunctionTable functions_;
    CompilerLog* log_;
    nArray<Node*> nodes_;
    DeclarationNode* root_ = nullptr;
    const ShaderDescription* description_ = nullptr;
    StructTable structs_;
    nArray<VariableNode*> symbols_;
    nArray<int32_t> scopeCounts_;
    Tokenizer tokenizer_;
    int32_t stage_ = 0;
    bool success_ = true;
};

}  // namespace ShaderTool
