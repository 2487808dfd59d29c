// The Vulkan form of GLSL, the source of the SPIR-V code: explicit locations, descriptor
// sets and bindings, separate texture and sampler objects combined at each sampling call,
// push constants, the NV ray-tracing stages, and a vertex main that flips gl_Position.y.
#pragma once

#include "shadertool/translators/GLSLTranslator.h"

namespace ShaderTool {

class SPIRVTranslator : public GLSLTranslator {
public:
    explicit SPIRVTranslator(CompilerLog* log);
    void Reset() override;

protected:
    void PrepareStage(const ShaderDescription* description) override;
    void EmitFunctionCall(const FunctionNode* call) override;
    void EmitFunctionDefinition(const FunctionNode* function) override;
    void EmitOperator(const OperatorNode* op) override;
    void EmitStageInterface(const ShaderDescription* description) override;
    void EmitIdentifier(const VariableNode* variable) override;
    void EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) override;
    bool EmitInputReference(const char* member) override;
    void EmitTextureArrayDeclarations() override;
    void EmitConstantDeclarations(const ConstantList& constants) override;
    bool GetConstantName(const char* member, const TypeInfo& type) override;
    bool EmitInputVariable(const char* member, const TypeInfo& type) override;
    bool EmitMemberAccess(const OperatorNode* access) override;
    void EmitVaryingInputs() override;
    void EmitPixelOutputs() override;
    void EmitTextureDeclarations() override;
    void EmitVertexInputs() override;
    void EmitVaryingOutputs() override;

private:
    void EmitVaryings(const char* direction);
    void EmitSampling(const FunctionNode* call);
    void EmitTrace(const FunctionNode* call);
    void EmitPayloads();
    void EmitVertexMain(const FunctionNode* function);
    int32_t ConstantBinding() const;
    // A 2x2 or 3x3 description constant lives in a 4x4 slot; true when this one does.
    static bool IsWidenedMatrix(const TypeInfo& type);
    // True when the node reads a description constant (constants.NAME or a marked variable).
    static bool IsConstantReference(const Node* node);

    bool payloadsDeclared_ = false;
};

}  // namespace ShaderTool
