// HLSL for Direct3D 12: constants at the Vulkan binding numbers, a root signature for the
// console levels, the ray-tracing stages for DXR (payload structures, TraceRay with a
// RayDesc, the ray-tracing system values) and a support function for unpacking colours.
#pragma once

#include "shadertool/translators/HLSLTranslator.h"

namespace ShaderTool {

struct RayPayloadEntry;

class HLSL12Translator : public HLSLTranslator {
public:
    explicit HLSL12Translator(CompilerLog* log);
    void Reset() override;

protected:
    void EmitHeader() override;
    void PrepareStage(const ShaderDescription* description) override;
    void EmitFunctionCall(const FunctionNode* call) override;
    void EmitFunctionDefinition(const FunctionNode* function) override;
    void EmitStageInterface(const ShaderDescription* description) override;
    int32_t GetConstantsRegister(int32_t stage) override;
    void EmitTextureArrayDeclarations() override;
    bool EmitInputReference(const char* member) override;
    void EmitMainFunction(const FunctionNode* function) override;
    bool EmitMemberAccess(const OperatorNode* access) override;

private:
    struct PayloadSlot {
        const RayPayloadEntry* payload = nullptr;
        bool declared = false;
    };

    bool WantsRootSignature() const;
    void EmitTrace(const FunctionNode* call);
    void EmitPayloadStructures();
    // "_Pay_NAME" for a wrapped payload, the struct's name for a struct payload.
    nString PayloadTypeText(const RayPayloadEntry& payload);
    PayloadSlot* PayloadOfSlot(int32_t slot);

    nArray<PayloadSlot> payloads_;
    bool unpackSupport_ = false;
    bool rayDescriptionDeclared_ = false;
    bool payloadStructuresWritten_ = false;
};

}  // namespace ShaderTool
