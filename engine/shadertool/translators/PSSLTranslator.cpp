/*
 * Adapts the HLSL output to PSSL by replacing keywords, semantics and sampling names and by
 * rewriting a few input references and calls; the rest comes from HLSLTranslator. PrepareStage has
 * to run before the body is written, because it finds the vertex colour input that
 * EmitInputReference treats specially.
 */
#include "shadertool/translators/PSSLTranslator.h"

#include <string.h>

#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/IntrinsicIds.h"

namespace ShaderTool {

// The base constructor has already run, so only what differs is set again. Plain sampleTexture
// keeps the name Sample.
PSSLTranslator::PSSLTranslator(CompilerLog* log) : HLSLTranslator(log) {
    constantBufferKeyword_ = "ConstantBuffer";
    pixelInputPositionSemantic_ = "S_POSITION";
    vertexOutputPositionSemantic_ = "S_POSITION";
    pixelOutputSemantic_ = "S_TARGET_OUTPUT";
    AddName("sampleTextureCompareLodZero", "SampleCmpLOD0");
    AddName("sampleTextureCompareLodZeroOffset", "SampleCmpLOD0");
    AddName("sampleTextureGrad", "SampleGradient");
    AddName("sampleTextureLod", "SampleLOD");
    AddName("sampleTextureLodOffset", "SampleLOD");
}

void PSSLTranslator::Reset() {
    HLSLTranslator::Reset();
    colorInput_.Set("");
}

// Only the first input with the colour semantic is remembered. In other stages the name stays as
// Reset left it, empty.
void PSSLTranslator::PrepareStage(const ShaderDescription* description) {
    if (!description || stage_ != STAGE_VERTEX) return;
    for (int32_t i = 0; i < description->vertexInputs.Count(); ++i) {
        if (description->vertexInputs[i].semantic == VERTEX_COLOR) {
            colorInput_ = description->vertexInputs[i].id;
            return;
        }
    }
}

bool PSSLTranslator::EmitInputReference(const char* member) {
    if (stage_ == STAGE_VERTEX && !colorInput_.IsEmpty() && colorInput_ == member) {
        // Preprocessor directives need lines of their own, so the expression is split: where
        // __PROSPERO__ is defined it reads input.NAME.bgra, with red and blue exchanged, and
        // elsewhere just input.NAME. The rest of the statement continues after the #endif.
        WriteFormat("input.%s\n\n#if defined(__PROSPERO__)\n\n", UserName(member).Get());
        WriteIndent();
        Write(".bgra\n\n#endif\n\n");
        WriteIndent();
        return true;
    }
    // Facing is a signed float here, not a bool. The direction is used as it is and the front test
    // compares it with zero, so both names can share one declaration.
    if (strcmp(member, "face_direction") == 0) {
        Write("input._facing");
        facingMember_ = "float _facing : S_FRONT_FACE";
        return true;
    }
    if (strcmp(member, "is_front_facing") == 0) {
        Write("(input._facing > 0.0f)");
        facingMember_ = "float _facing : S_FRONT_FACE";
        return true;
    }
    if (strcmp(member, "instance_id") == 0) {
        Write("input._instance_id");
        instanceIdMember_ = "uint _instance_id : S_INSTANCE_ID";
        return true;
    }
    if (strcmp(member, "vertex_id") == 0) {
        Write("input._vertex_id");
        vertexIdMember_ = "uint _vertex_id : S_VERTEX_ID";
        return true;
    }
    // The names handled above must not reach the base method, which would store the Direct3D
    // semantics in the same members.
    return HLSLTranslator::EmitInputReference(member);
}

void PSSLTranslator::EmitFunctionCall(const FunctionNode* call) {
    const nArray<Node*>* arguments = Arguments(call);
    if (call->builtin && (call->op == INTRINSIC_ANY || call->op == INTRINSIC_ALL) && arguments &&
        arguments->Count() == 1) {
        // The argument is cast to a bool vector of its own size, so any(v) with three components
        // becomes any((bool3)(v)).
        WriteFormat("%s((bool%i)(", call->name.Get(), TypeOfNode((*arguments)[0]).vectorSize);
        Emit((*arguments)[0]);
        Write("))");
        return;
    }
    HLSLTranslator::EmitFunctionCall(call);
}

void PSSLTranslator::EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) {
    // The error does not end the method: the declaration still goes to the base writer.
    if (bufferInstance) Fail("variable semantics are not supported.");
    HLSLTranslator::EmitVariableDeclaration(declaration, bufferInstance);
}

}  // namespace ShaderTool
