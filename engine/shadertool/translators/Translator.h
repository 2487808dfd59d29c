// The base of every target translator: walks a checked syntax tree and writes the text the
// target languages share (braces, semicolons, infix operators, calls), with tab indentation
// and blank lines between block-like statements. A target overrides the spellings that
// differ and supplies its stage interface and the text in front of the program.
#pragma once

#include <stdint.h>

#include "core/TextBuffer.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/SyntaxTree.h"

namespace ShaderTool {

struct CompilerLog;
struct ShaderDescription;

class Translator {
public:
    explicit Translator(CompilerLog* log);
    virtual ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Writes one stage; true when it was written, the text is then Text(). On false the
    // log holds the reason and the text is incomplete.
    bool Translate(const ShaderDescription* description, uint32_t target, uint32_t levels, int32_t stage,
                   const DeclarationNode* root);

    virtual void Reset();
    const char* Text() const { return body_.length > 0 ? body_.data : ""; }
    int32_t TextLength() const { return body_.length; }

    // The description's constantBuffers slot of the named buffer plus this target's base
    // register; -1 (and an error) for a buffer the description does not define.
    int32_t GetConstantBufferRegister(const char* name);

protected:
    struct NameMapEntry {
        nString key;
        const char* value = nullptr;
    };

    virtual nString GetBuiltinName(const FunctionNode* call);
    virtual nString GetTypeName(const TypeInfo& type);
    virtual void EmitHeader() {}
    virtual void PrepareStage(const ShaderDescription*) {}
    virtual void EmitInitializerList(const OperatorNode* assignment);
    virtual void EmitConstantBuffer(const DeclarationNode* declaration);
    virtual void EmitFunctionCall(const FunctionNode* call);
    virtual void EmitFunctionDefinition(const FunctionNode* function);
    virtual void EmitLoop(const LoopNode* loop);
    virtual void EmitJumpStatement(const JumpNode* jump);
    virtual void EmitLiteral(const LiteralNode* literal);
    virtual void EmitOperator(const OperatorNode* op);
    virtual void EmitIf(const IfNode* ifNode);
    virtual void EmitStageInterface(const ShaderDescription*) {}
    virtual void EmitStructDeclaration(const DeclarationNode* declaration);
    virtual void EmitIdentifier(const VariableNode* variable);
    virtual void EmitFor(const LoopNode* loop);
    virtual void EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance);
    virtual void EmitArrayDeclarator(const DeclarationNode* declaration);
    virtual void EmitWhile(const LoopNode* loop);
    // True when the target reserves the name (its table in ReservedNames).
    virtual bool IsReservedName(const char*) const { return false; }

    void Emit(const Node* node);
    void EmitBlock(const DeclarationNode* block, bool withBraces);
    void EmitStatement(const Node* node, bool indentFirst, bool newlineAfter);
    void EmitBranch(const Node* branch);
    void WriteIndent();
    void JoinOutput();
    const char** NameMapFind(const char* key);
    void AddName(const char* key, const char* value) { *NameMapFind(key) = value; }

    // A user name as the target must spell it: ReservedUserName when the target reserves it.
    nString UserName(const char* name) const;
    // A variable's name in the text: the stage's own objects (input, output, texture... of
    // structure types named with a leading "_", which no user type has) keep theirs; a user
    // variable goes through UserName.
    nString VariableName(const VariableNode* variable) const;
    void Write(const char* text) { AppendText(&body_, text); }
    void WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteHeader(const char* text) { AppendText(&header_, text); }
    void HeaderFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Puts the text in front of the header written so far.
    void PrependHeader(const char* text);
    // One line break before a declaration group when the header already holds text.
    void HeaderGroupBreak();
    // Writes the message as an error line and fails the translation.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static const char* QualifierPrefix(int32_t qualifier);
    static bool NeedsTerminator(const Node* node);
    static bool IsBlockLike(const Node* node);
    static const TypeInfo& TypeOfNode(const Node* node);
    // The arguments of a call (its parameter block's children), or null.
    static const nArray<Node*>* Arguments(const FunctionNode* call);
    // The member name of a texture.NAME argument, or null.
    static const char* TextureArgumentName(const Node* argument);
    const char* TextureKindSuffix(const char* textureName) const;

    // The texts grow by doubling: a large shader's text is written in many small pieces.
    static void AppendText(TextBuffer* text, const char* piece);

    nArray<NameMapEntry*> nameMap_;
    TextBuffer header_;
    CompilerLog* log_;
    const ShaderDescription* description_ = nullptr;
    TextBuffer body_;
    nArray<const DeclarationNode*> declaredStructs_;
    int32_t depth_ = 0;
    int32_t version_ = 0;
    uint32_t levels_ = 0;
    uint32_t target_ = 0;
    int32_t stage_ = 6;
    bool inFunctionBody_ = false;
    bool success_ = true;
    int32_t constantBufferBaseRegister_ = 0;
};

}  // namespace ShaderTool
