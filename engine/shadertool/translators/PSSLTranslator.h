// The PlayStation shading language: HLSL 11's structure with PSSL's semantics, keywords and
// sampling method names, a float front-face input, and a vertex colour read in BGRA order
// where the platform stores it so.
#pragma once

#include "shadertool/translators/HLSLTranslator.h"

namespace ShaderTool {

class PSSLTranslator : public HLSLTranslator {
public:
    explicit PSSLTranslator(CompilerLog* log);
    void Reset() override;

protected:
    void PrepareStage(const ShaderDescription* description) override;
    void EmitFunctionCall(const FunctionNode* call) override;
    void EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) override;
    bool EmitInputReference(const char* member) override;

private:
    nString colorInput_;
};

}  // namespace ShaderTool
