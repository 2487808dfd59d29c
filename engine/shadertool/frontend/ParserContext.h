// The front end of the shader compiler: owns the lexer, the built-in tables, the function
// and struct tables, the symbol stack and the syntax tree of one stage. The Driver keeps
// one context and reuses it for every stage.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/GrammarValue.h"
#include "shadertool/frontend/SyntaxTree.h"
#include "shadertool/frontend/Tokenizer.h"
#include "shadertool/tables/BuiltinTables.h"
#include "shadertool/tables/OperatorTable.h"

namespace ShaderTool {

struct CompilerLog;
struct ShaderDescription;
struct VertexOutputEntry;
struct ShaderSource;

class ParserContext {
public:
    explicit ParserContext(CompilerLog* log);
    ~ParserContext();
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;

    // Clears the previous program, enters the built-in functions and stage objects, parses
    // the stage text and runs the final checks. False after any error of this parse (final
    // checks included) or an error already in the log. The pixel stage marks the vertex
    // outputs it reads in the description.
    bool Parse(ShaderDescription* description, const ShaderSource* source);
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

    // Declaration checks.
    void DeclareFunction(FunctionNode* function, bool isDefinition);
    void CheckFunctionHeaderOrParameter(Node* node, bool isFunction);
    void BeginFunctionDefinition(FunctionNode* function);
    void EndFunctionDefinition();
    TypeInfo DefineStruct(const Token& nameToken, const StructDeclaratorList* members);
    DeclarationNode* DeclareStruct(const TypeInfo& type);
    DeclarationNode* AddDeclarator(DeclarationNode* declaration, const TypeInfo& type, const Token& nameToken,
                                   Node* initializer, uint64_t location, bool hasSemantic);
    void CheckArraySize(TypeInfo* type, DeclarationNode* initializerList, uint64_t location);
    void DeclareBufferInstance(DeclarationNode* declaration, const Token& semanticToken);
    // Size of a struct laid out as a constant buffer, 0 after an error.
    int32_t CheckConstantBufferLayout(const char* structName, uint64_t location);
    void CheckReturn(JumpNode* jump);
    void CheckProgram();

    // Expression typing.
    Node* ConvertExpression(Node* expression, const TypeInfo& target);
    void ResolveOperator(OperatorNode* node, Node* left, Node* right, bool isAssignment, bool allowArray);
    Node* ResolveOperation(OperatorNode* node, Node* left, Node* right);
    Node* ResolveMemberAccess(OperatorNode* node, Node* object, const Token& memberToken);
    Node* ResolveSubscript(OperatorNode* node, Node* array, Node* index);
    Node* ResolveFunctionCall(FunctionNode* call);
    void CheckCondition(Node* expression);
    void CheckStageOnly(int32_t stage, uint64_t location);
    // The type of an expression node; a none type for nodes without one.
    static const TypeInfo& TypeOf(const Node* node);

    // Stage interfaces.
    void AddStageMembers();
    void CreateStageObjects(const ShaderDescription* description);
    void DeclareStageVariables(uint64_t location);
    void DeclareUnusedOutputLocals();
    void MarkOutputWritten(Node* target);
    void MarkReadVertexOutputs();
    void ReportUnsetOutputs();
    void AddInterfaceMembers(const char* structName, const nArray<VertexOutputEntry>& entries, bool isInput);

    // Helpers of the grammar actions.
    void GrammarError(const char* message);
    TypeInfo* NewType(const TypeInfo& type);
    StructDeclaratorList* NewDeclaratorList();
    void KeywordType(GrammarValue* value, const Token& token, const TypeInfo& type);
    void AddStructDeclarator(StructDeclaratorList* list, const GrammarValue& declarator);
    int32_t ArraySizeOf(const Token& literal);
    Node* Binary(int32_t op, uint64_t location, Node* left, Node* right);
    // Appends an argument to a call or a parameter to a function.
    void AddArgument(FunctionNode* function, Node* node);
    // Appends a statement to a block unless there is none.
    void AddStatement(DeclarationNode* block, Node* statement);
    // A first declarator written with a struct definition gets the struct declaration too.
    void FinishSingleDeclaration(GrammarValue* value, DeclarationNode* declaration);
    void AddListDeclarator(GrammarValue* list, const Token& nameToken, Node* initializer, uint64_t location);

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

    // Deepest nesting of a tree a recursive walk may meet.
    enum { MAX_NESTING = 512 };
    // Largest array size; sizes and layout sums stay far from overflowing.
    enum { MAX_ARRAY_SIZE = 65535 };

private:
    template <typename T>
    T* Track(T* node, int32_t kind);
    void ReportFormatted(uint64_t location, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool IsModifiable(Node* target);
    int32_t LayoutOf(const char* structName, uint64_t location, int32_t depth);
    void CheckNesting();

    BuiltinTables builtins_;
    OperatorTable operatorTable_;
    VariableNode* placeholder_ = nullptr;
    FunctionTable functions_;
    CompilerLog* log_;
    nArray<Node*> nodes_;
    DeclarationNode* root_ = nullptr;
    ShaderDescription* description_ = nullptr;
    StructTable structs_;
    nArray<VariableNode*> symbols_;
    nArray<int32_t> scopeCounts_;
    Tokenizer tokenizer_;
    int32_t stage_ = 0;
    bool success_ = true;
    nArray<TypeInfo*> typePool_;
    nArray<StructDeclaratorList*> declaratorPool_;
    nArray<VariableNode*> unusedOutputLocals_;
};

}  // namespace ShaderTool
