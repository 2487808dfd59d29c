// HLSL for Direct3D 11: the stage interface as structures with semantics, the stage's
// constants as one cbuffer, registers for textures, samplers and constant buffers, the
// entry point, matrix products through mul() and sampling through texture objects. The
// base of the HLSL 12 and PSSL translators, which change its keywords and semantics.
#pragma once

#include "shadertool/translators/Translator.h"

namespace ShaderTool {

struct ConstantList;

class HLSLTranslator : public Translator {
public:
    explicit HLSLTranslator(CompilerLog* log);
    void Reset() override;

protected:
    void EmitHeader() override;
    void EmitFunctionCall(const FunctionNode* call) override;
    void EmitFunctionDefinition(const FunctionNode* function) override;
    void EmitOperator(const OperatorNode* op) override;
    void EmitStageInterface(const ShaderDescription* description) override;
    void EmitIdentifier(const VariableNode* variable) override;
    void EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) override;
    bool IsReservedName(const char* name) const override;

    virtual int32_t GetConstantsRegister(int32_t stage);
    virtual void EmitTextureArrayDeclarations() {}
    virtual void EmitConstantDeclarations(const ConstantList& constants);
    virtual bool EmitInputReference(const char* member);
    virtual void EmitMainFunction(const FunctionNode* function);
    virtual bool EmitMemberAccess(const OperatorNode* access);
    virtual void EmitTextureDeclarations();

    void EmitVertexInputStruct();
    void EmitVaryingStruct(const char* name, bool pixelInput);
    void EmitPixelOutputStruct();
    void EmitSampling(const FunctionNode* call);
    // True when the product of the two operand types is a matrix product.
    static bool IsMatrixProduct(const TypeInfo& left, const TypeInfo& right);
    // A 2x2 or 3x3 description constant lives in a 4x4 slot.
    static bool IsWidenedMatrix(const TypeInfo& type);
    static bool IsConstantReference(const Node* node);
    bool IsComparisonTexture(const char* name) const;

    nArray<nString> comparisonTextures_;
    const char* constantBufferKeyword_ = "cbuffer";
    const char* pixelInputPositionSemantic_ = "SV_POSITION";
    const char* vertexOutputPositionSemantic_ = "SV_POSITION";
    const char* pixelOutputSemantic_ = "SV_TARGET";
    const char* facingMember_ = "";
    const char* instanceIdMember_ = "";
    const char* vertexIdMember_ = "";
};

}  // namespace ShaderTool
