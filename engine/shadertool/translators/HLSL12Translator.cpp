/*
 * Adds to the HLSL translator what Direct3D 12 needs: a root signature for the Xbox levels,
 * texture arrays in register spaces, and the ray tracing stages. PrepareStage sorts the ray
 * payloads by slot, and the functions that write the body use that table to name, declare and pass
 * them, with a declared flag per slot to avoid a second declaration. Calls met in the body also
 * set unpackSupport_, which EmitHeader reads, so the header has to be written after the body.
 */
#include "shadertool/translators/HLSL12Translator.h"

#include <stdlib.h>
#include <string.h>

#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/IntrinsicIds.h"

namespace ShaderTool {

namespace {

// Takes the highest byte as x and the lowest as w, each scaled from 0..255 to 0..1: 0xFF000080
// gives x = 1, y = z = 0 and w = 128 / 255. The function name must equal the one the constructor
// registers.
const char kUnpackSupport[] =
    "float4 _unpackUnorm4ToFloat4(uint value)\n{\n\treturn float4\n\t(\n\t\t value             >> 24,\n\t\t(value & "
    "0xFF0000) >> 16,\n\t\t(value & 0xFF00)   >> 8,\n\t\t value & 0xFF\n\t) / 255.0f;\n}\n";

// Refers to the ROOT_SIGNATURE macro that EmitStageInterface defines. Both are written under
// WantsRootSignature, and the attribute has to stand directly before main.
const char kRootSignatureGuard[] =
    "#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)\n\n[RootSignature(ROOT_SIGNATURE)]\n\n#endif\n\n";

}  // namespace

HLSL12Translator::HLSL12Translator(CompilerLog* log) : HLSLTranslator(log) {
    constantBufferBaseRegister_ = 0;
    AddName("floatBitsToUint", "asuint");
    AddName("loadIndices", "_loadIndices");
    AddName("unpackUnorm4ToFloat4", "_unpackUnorm4ToFloat4");
}

// The payload slots point into the last shader's description, so they are dropped here along with
// the flags that say what has already been written.
void HLSL12Translator::Reset() {
    HLSLTranslator::Reset();
    payloads_.Clear();
    unpackSupport_ = false;
    rayDescriptionDeclared_ = false;
    payloadStructuresWritten_ = false;
}

bool HLSL12Translator::WantsRootSignature() const {
    return (levels_ & (LEVEL_HLSL12_XBOX_ONE | LEVEL_HLSL12_XBOX_SX)) != 0;
}

// Builds the table that is indexed by payload slot. The slots may come in any order but must lie
// between 0 and the payload count minus one; others are reported and skipped, and of two entries
// with one slot the later stays. The table keeps pointers into the description, which therefore
// has to outlive the translation.
void HLSL12Translator::PrepareStage(const ShaderDescription* description) {
    payloads_.Clear();
    if (!description || !IsRayTracingStage(stage_)) return;
    int32_t count = description->rayPayloads.Count();
    // All slots are made first, empty, so the loop below can fill them in any order.
    for (int32_t i = 0; i < count; ++i) payloads_.Add(PayloadSlot());
    for (int32_t i = 0; i < count; ++i) {
        const RayPayloadEntry& payload = description->rayPayloads[i];
        if (payload.slot < 0 || payload.slot >= count) {
            Fail("invalid ray payload slot %i.", payload.slot);
            continue;
        }
        payloads_[payload.slot].payload = &payload;
    }
}

// Gives null both for a number outside the table and for a slot that no payload claimed, so a
// non-null result has a payload to use.
HLSL12Translator::PayloadSlot* HLSL12Translator::PayloadOfSlot(int32_t slot) {
    if (slot < 0 || slot >= payloads_.Count() || !payloads_[slot].payload) return nullptr;
    return &payloads_[slot];
}

// Pixel constants take register 7. Vertex constants move to 6 when the pixel stage has constants
// of its own and otherwise use 7 themselves. Both lie within the b0 to b7 range of the root
// signature.
int32_t HLSL12Translator::GetConstantsRegister(int32_t stage) {
    switch (stage) {
        case STAGE_VERTEX:
            return description_->pixelConstants.entries.Count() > 0 ? 6 : 7;
        case STAGE_PIXEL:
            return 7;
        case STAGE_RGEN:
            return 0;
        default:
            return -1;
    }
}

void HLSL12Translator::EmitHeader() {
    // Writes the helper function just for shaders that call it; EmitFunctionCall sets the flag.
    if (unpackSupport_) HeaderFormat("\n%s", kUnpackSupport);
}

void HLSL12Translator::EmitStageInterface(const ShaderDescription* description) {
    if (WantsRootSignature()) {
        // The macro runs over many lines, so each one ends in a backslash except the last, the
        // texture table, which also has no comma after it.
        nString signature(
            "#define ROOT_SIGNATURE \\\n"
            "\t\"RootFlags(\" \\\n"
            "\t\t\"ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |\" \\\n"
            "\t\t\"DENY_DOMAIN_SHADER_ROOT_ACCESS |\" \\\n"
            "\t\t\"DENY_GEOMETRY_SHADER_ROOT_ACCESS |\" \\\n"
            "\t\t\"DENY_HULL_SHADER_ROOT_ACCESS),\" \\\n");
        // One root constant buffer per register, b0 to b7; GetConstantsRegister must stay within
        // these eight.
        for (int32_t i = 0; i < 8; ++i) {
            signature.AppendFormat("\t\"CBV(b%i, %s, visibility = SHADER_VISIBILITY_ALL),\" \\\n", i,
                                   "flags = DATA_STATIC_WHILE_SET_AT_EXECUTE");
        }
        signature.AppendFormat(
            "\t\"DescriptorTable(Sampler(s0, %s, numDescriptors = %i), visibility = SHADER_VISIBILITY_ALL),\" \\\n",
            "flags = DESCRIPTORS_VOLATILE", 8);
        signature.AppendFormat(
            "\t\"DescriptorTable(SRV(t0, %s, numDescriptors = %i), visibility = SHADER_VISIBILITY_ALL)\"\n",
            "flags = DESCRIPTORS_VOLATILE | DATA_STATIC_WHILE_SET_AT_EXECUTE", 8);
        PrependHeader(signature.Get());
    }
    HLSLTranslator::EmitStageInterface(description);
    if (IsRayTracingStage(stage_)) {
        HeaderGroupBreak();
        // Takes t0 in space0. Textures start at space1, so the two cannot collide.
        HeaderFormat("RaytracingAccelerationStructure _acceleration_structure : register(%c%i, space%i);\n", 't', 0, 0);
    }
}

// Every texture sits at register 0 of a space of its own, because an unbounded array "[]" claims
// all the registers that follow it in its space. The texture in slot 2 gets s0 in space2 and t0 in
// space3. The extra one leaves space0 of the t registers to the acceleration structure; samplers
// use separate registers and need no such shift.
void HLSL12Translator::EmitTextureArrayDeclarations() {
    static const char* const kSuffixes[] = {"2D", "3D", "Cube"};
    if (description_->textures.Count() == 0) return;
    HeaderGroupBreak();
    for (int32_t i = 0; i < description_->textures.Count(); ++i) {
        const TextureEntry& texture = description_->textures[i];
        const char* array = texture.type.arraySize != 0 ? "[]" : "";
        int32_t kind = texture.type.textureKind;
        HeaderFormat("SamplerState _smp_%s%s : register(%c%i, space%i);\n", texture.id.Get(), array, 's', 0,
                     texture.slot);
        HeaderFormat("Texture%s _tex_%s%s : register(%c%i, space%i);\n",
                     kind >= 0 && kind <= 2 ? kSuffixes[kind] : "2D", texture.id.Get(), array, 't', 0,
                     texture.slot + 1);
    }
}

// A ray payload has to be a structure in HLSL. A structure payload keeps its own type, and any
// other is wrapped in the "_Pay_" structure that EmitPayloadStructures writes.
nString HLSL12Translator::PayloadTypeText(const RayPayloadEntry& payload) {
    if (payload.type.baseType == BASE_STRUCT) return GetTypeName(payload.type);
    return nString::CreateFormatted("_Pay_%s", payload.id.Get());
}

// Wraps a plain payload in a structure with one member of the same name: a float4 "color" gives
// "struct _Pay_color" with "float4 color". EmitMemberAccess relies on that member name.
void HLSL12Translator::EmitPayloadStructures() {
    payloadStructuresWritten_ = true;
    for (int32_t i = 0; i < payloads_.Count(); ++i) {
        const RayPayloadEntry* payload = payloads_[i].payload;
        if (!payload || payload->type.baseType == BASE_STRUCT) continue;
        WriteFormat("struct _Pay_%s\n{\n\t%s %s;\n};\n\n", payload->id.Get(), GetTypeName(payload->type).Get(),
                    payload->id.Get());
    }
}

void HLSL12Translator::EmitFunctionDefinition(const FunctionNode* function) {
    // The RayDesc variable is local to a function, so each function that traces has to declare it
    // anew.
    rayDescriptionDeclared_ = false;
    bool hasBody = function->children.Count() >= 2 && function->children[1];
    // Comes before the first function with a body, so helper functions can use the wrapper types
    // as well as main. In stages without ray tracing the table is empty and nothing is written.
    if (hasBody && !payloadStructuresWritten_) EmitPayloadStructures();
    if (hasBody && function->name == "main") {
        EmitMainFunction(function);
        return;
    }
    Translator::EmitFunctionDefinition(function);
}

void HLSL12Translator::EmitMainFunction(const FunctionNode* function) {
    if (WantsRootSignature()) Write(kRootSignatureGuard);
    if (!IsRayTracingStage(stage_)) {
        HLSLTranslator::EmitMainFunction(function);
        return;
    }
    // Indexed by the distance from STAGE_RCHIT, so the names must follow the order of the stage
    // values: closest hit, ray generation, miss.
    static const char* const kShaderNames[] = {"closesthit", "raygeneration", "miss"};
    WriteFormat("[shader(\"%s\")]\nvoid main(", kShaderNames[stage_ - STAGE_RCHIT]);
    if (stage_ == STAGE_RCHIT || stage_ == STAGE_RMISS) {
        // Hit and miss shaders receive the caller's payload as a parameter. The first slot marked
        // as input is taken, and its declared flag keeps the loop below from making a local of the
        // same name.
        for (int32_t i = 0; i < payloads_.Count(); ++i) {
            const RayPayloadEntry* payload = payloads_[i].payload;
            if (!payload || !payload->input) continue;
            WriteFormat("inout %s _pay_%s", PayloadTypeText(*payload).Get(), payload->id.Get());
            payloads_[i].declared = true;
            break;
        }
        if (stage_ == STAGE_RCHIT) Write(", BuiltInTriangleIntersectionAttributes _hit_attributes");
    }
    Write(")\n");
    // The braces are written here, not left to the block, because the payload variables have to
    // come between the opening brace and the first statement.
    WriteIndent();
    Write("{\n");
    ++depth_;
    // Every other payload is declared at the top, so any first use is valid.
    for (int32_t i = 0; i < payloads_.Count(); ++i) {
        const RayPayloadEntry* payload = payloads_[i].payload;
        if (!payload || payloads_[i].declared) continue;
        WriteIndent();
        WriteFormat("%s _pay_%s;\n", PayloadTypeText(*payload).Get(), payload->id.Get());
        payloads_[i].declared = true;
    }
    inFunctionBody_ = true;
    EmitBlock(static_cast<const DeclarationNode*>(function->children[1]), false);
    inFunctionBody_ = false;
    --depth_;
    WriteIndent();
    Write("}");
}

// Ray inputs map to the functions of DirectX Raytracing, except hit_attribute, which reads the
// _hit_attributes parameter that EmitMainFunction adds for the closest hit stage. Other names go
// to the base class.
bool HLSL12Translator::EmitInputReference(const char* member) {
    static const struct {
        const char* member;
        const char* text;
    } kRayInputs[] = {
        {"dispatch_id", "DispatchRaysIndex()"},
        {"dispatch_size", "DispatchRaysDimensions()"},
        {"hit_attribute", "_hit_attributes.barycentrics"},
        {"instance_custom_id", "InstanceID()"},
        {"primitive_id", "PrimitiveIndex()"},
        {"ray_length", "RayTCurrent()"},
        {"world_ray_direction", "WorldRayDirection()"},
        {"world_ray_origin", "WorldRayOrigin()"},
    };
    for (const auto& input : kRayInputs) {
        if (strcmp(member, input.member) == 0) {
            Write(input.text);
            return true;
        }
    }
    return HLSLTranslator::EmitInputReference(member);
}

bool HLSL12Translator::EmitMemberAccess(const OperatorNode* access) {
    if (access->left && access->left->kind == NODE_VARIABLE && access->right && access->right->kind == NODE_VARIABLE &&
        static_cast<const VariableNode*>(access->left)->name == "ray_payloads") {
        const char* name = static_cast<const VariableNode*>(access->right)->name.Get();
        for (int32_t i = 0; i < payloads_.Count(); ++i) {
            const RayPayloadEntry* payload = payloads_[i].payload;
            if (!payload || payload->id != name) continue;
            if (!payloads_[i].declared) {
                // Only a use outside main can get here: declared where it is met.
                WriteFormat("%s _pay_%s;\n", PayloadTypeText(*payload).Get(), name);
                WriteIndent();
                payloads_[i].declared = true;
            }
            WriteFormat("_pay_%s", name);
            // Steps into the wrapper: a float4 payload "color" is read as "_pay_color.color",
            // while a structure payload is used directly as "_pay_hit".
            if (payload->type.baseType != BASE_STRUCT) WriteFormat(".%s", name);
            return true;
        }
        WriteFormat("_pay_%s", name);
        return true;
    }
    return HLSLTranslator::EmitMemberAccess(access);
}

// Turns the intrinsic into several statements that fill _ray_description, followed by the TraceRay
// call. Arguments 0 to 3 go to TraceRay itself, 4 to 7 are the ray's fields in the order of
// kFields, and 8 is the payload slot. With fewer than nine nothing is written.
void HLSL12Translator::EmitTrace(const FunctionNode* call) {
    const nArray<Node*>& arguments = *Arguments(call);
    if (arguments.Count() < 9) return;
    if (!rayDescriptionDeclared_) {
        Write("RayDesc _ray_description;\n");
        WriteIndent();
        rayDescriptionDeclared_ = true;
    }
    static const char* const kFields[] = {"Origin", "TMin", "Direction", "TMax"};
    for (int32_t i = 0; i < 4; ++i) {
        WriteFormat("_ray_description.%s = ", kFields[i]);
        Emit(arguments[4 + i]);
        Write(";\n");
        WriteIndent();
    }
    int32_t slot = -1;
    // The slot picks a variable by name while translating, so it has to be a literal. Anything
    // else leaves -1, which PayloadOfSlot turns down, and the error below is reported.
    if (arguments[8]->kind == NODE_LITERAL) slot = atoi(static_cast<const LiteralNode*>(arguments[8])->text.Get());
    PayloadSlot* entry = PayloadOfSlot(slot);
    if (!entry) {
        Fail("invalid ray payload slot %i.", slot);
        return;
    }
    if (!entry->declared) {
        WriteFormat("%s _pay_%s;\n", PayloadTypeText(*entry->payload).Get(), entry->payload->id.Get());
        WriteIndent();
        entry->declared = true;
    }
    Write("TraceRay(_acceleration_structure");
    for (int32_t i = 0; i < 4; ++i) {
        Write(", ");
        if (i == 3) Write("0, ");  // the geometry multiplier of the hit-group index
        Emit(arguments[i]);
    }
    WriteFormat(", _ray_description, _pay_%s)", entry->payload->id.Get());
}

// Handles the intrinsics that the OpenGL classes refuse. Their two renamed ones go straight to
// Translator, past HLSLTranslator, and the rest of the calls take the usual path.
void HLSL12Translator::EmitFunctionCall(const FunctionNode* call) {
    if (call->builtin) {
        switch (call->op) {
            case INTRINSIC_OBJECT_SPACE_TO_WORLD: {
                const nArray<Node*>* arguments = Arguments(call);
                // The matrix has three rows and four columns, so it stands on the left and a
                // four-component vector gives a three-component result. The inner parentheses keep
                // a compound argument together.
                Write("mul(ObjectToWorld3x4(), (");
                if (arguments && arguments->Count() > 0) Emit((*arguments)[0]);
                Write("))");
                return;
            }
            case INTRINSIC_TRACE:
                EmitTrace(call);
                return;
            case INTRINSIC_UNPACK_UNORM4:
                unpackSupport_ = true;
                Translator::EmitFunctionCall(call);
                return;
            case INTRINSIC_FLOAT_BITS_TO_UINT:
                Translator::EmitFunctionCall(call);
                return;
            default:
                break;
        }
    }
    HLSLTranslator::EmitFunctionCall(call);
}

}  // namespace ShaderTool
