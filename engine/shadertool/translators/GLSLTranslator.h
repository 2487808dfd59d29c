// The OpenGL shading-language translators: GLSL 1.40 (target GLSL31) and its two OpenGL ES
// variants. The stage objects input, output, constants and texture become prefixed globals
// declared in front of the program; intrinsics GLSL lacks are rewritten, and pixel shaders
// read a window position whose y axis runs downwards.
#pragma once

#include "shadertool/translators/Translator.h"

namespace ShaderTool {

struct ConstantList;
struct TextureEntry;

class GLSLTranslator : public Translator {
public:
    explicit GLSLTranslator(CompilerLog* log);
    void Reset() override;

protected:
    nString GetTypeName(const TypeInfo& type) override;
    void EmitHeader() override;
    void PrepareStage(const ShaderDescription* description) override;
    void EmitInitializerList(const OperatorNode* assignment) override;
    void EmitFunctionCall(const FunctionNode* call) override;
    void EmitOperator(const OperatorNode* op) override;
    void EmitStageInterface(const ShaderDescription* description) override;
    void EmitIdentifier(const VariableNode* variable) override;
    void EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) override;
    bool IsReservedName(const char* name) const override;

    virtual bool EmitInputReference(const char* member);
    virtual void EmitTextureArrayDeclarations() {}
    virtual void EmitConstantDeclarations(const ConstantList& constants);
    virtual bool GetConstantName(const char* member, const TypeInfo& type);
    virtual bool EmitInputVariable(const char* member, const TypeInfo& type);
    virtual bool EmitMemberAccess(const OperatorNode* access);
    virtual bool EmitOutputReference(const char* member);
    virtual void EmitVaryingInputs();
    virtual void EmitPixelOutputs();
    virtual bool GetTextureName(const char* member);
    virtual void EmitTextureDeclarations();
    virtual void EmitVertexInputs();
    virtual void EmitVaryingOutputs();

    // The GLSL call of an intrinsic (the rewrites shared with the Vulkan translator).
    void EmitGLSLCall(const FunctionNode* call);
    void EmitArguments(const nArray<Node*>* arguments, int32_t first);
    // A float literal of the target's spelling ("0.0f", or "0.0" in ES 1.00).
    void EmitFloatText(const char* text);
    void AddDepthComparison(const char* textureName);
    bool IsDepthComparison(const char* textureName) const;
    char StageLetter() const;
    bool IsPositionName(const char* name) const;
    const char* TextureSuffix(const TextureEntry& texture) const;

    nString positionName_;
    nArray<nString> depthComparisons_;
    nArray<nString> extensions_;
    bool viewportFlag_ = false;
};

class ESSL30Translator : public GLSLTranslator {
public:
    explicit ESSL30Translator(CompilerLog* log) : GLSLTranslator(log) {}

protected:
    void EmitHeader() override;
    void EmitPixelOutputs() override;
};

class ESSL20Translator : public GLSLTranslator {
public:
    explicit ESSL20Translator(CompilerLog* log) : GLSLTranslator(log) {}

protected:
    nString GetBuiltinName(const FunctionNode* call) override;
    nString GetTypeName(const TypeInfo& type) override;
    void EmitHeader() override;
    void EmitInitializerList(const OperatorNode* assignment) override;
    void EmitFunctionCall(const FunctionNode* call) override;
    void EmitLiteral(const LiteralNode* literal) override;
    void EmitOperator(const OperatorNode* op) override;
    bool EmitInputReference(const char* member) override;
    bool EmitInputVariable(const char* member, const TypeInfo& type) override;
    bool EmitOutputReference(const char* member) override;
    void EmitVaryingInputs() override;
    void EmitPixelOutputs() override {}
    void EmitVertexInputs() override;
    void EmitVaryingOutputs() override;

private:
    void EmitFloatIntrinsic(const FunctionNode* call);
    void EmitModulo(const OperatorNode* op);
};

}  // namespace ShaderTool
