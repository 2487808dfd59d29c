/*
 * Writes one shader stage as Vulkan GLSL through hooks that the base translators call.
 * Translator::Translate fills the body first and only then asks for the stage interface, which
 * goes into the header; depth comparisons noted while sampling calls are written thus decide how
 * samplers are declared. Declarations and references come from separate methods that meet only
 * through name prefixes such as _in_, _vary_, _const_ and _cb_, so a prefix must change on both
 * sides together. Ray payloads and constant buffers are declared in the body, after the structs
 * they use.
 */
#include "shadertool/translators/SPIRVTranslator.h"

#include <string.h>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/IntrinsicIds.h"

namespace ShaderTool {

namespace {

struct BuiltinInput {
    const char* member;
    const char* text;
};

// The text is pasted into larger expressions, which is why the face_direction choice carries its
// own parentheses. _hit_attribute is no GLSL built-in: EmitStageInterface declares it, for
// STAGE_RCHIT only.
const BuiltinInput kBuiltinInputs[] = {
    {"dispatch_id", "gl_LaunchIDNV"},
    {"dispatch_size", "gl_LaunchSizeNV"},
    {"face_direction", "(gl_FrontFacing ? 1.0f : -1.0f)"},
    {"hit_attribute", "_hit_attribute"},
    {"instance_custom_id", "gl_InstanceCustomIndexNV"},
    {"instance_id", "gl_InstanceIndex"},
    {"is_front_facing", "gl_FrontFacing"},
    {"primitive_id", "gl_PrimitiveID"},
    {"ray_length", "gl_RayTmaxNV"},
    {"vertex_id", "gl_VertexIndex"},
    {"world_ray_direction", "gl_WorldRayDirectionNV"},
    {"world_ray_origin", "gl_WorldRayOriginNV"},
};

}  // namespace

// Translator::Reset leaves the name map alone, so the mapping entered here serves the later stages
// too.
SPIRVTranslator::SPIRVTranslator(CompilerLog* log) : GLSLTranslator(log) {
    AddName("unpackUnorm4ToFloat4", "unpackUnorm4x8");
}

// Translate calls this before each stage; with the flag left set, the next stage would get no
// payload declarations.
void SPIRVTranslator::Reset() {
    GLSLTranslator::Reset();
    payloadsDeclared_ = false;
}

void SPIRVTranslator::PrepareStage(const ShaderDescription* description) {
    GLSLTranslator::PrepareStage(description);
    if (!IsRayTracingStage(stage_)) return;
    for (int32_t i = 0; i < extensions_.Count(); ++i) {
        if (extensions_[i] == "GL_NV_ray_tracing") return;
    }
    extensions_.Add(nString("GL_NV_ray_tracing"));
}

// Ignores arraySize, so callers that convert a whole value test it themselves. A 4x4 matrix
// already fills the slot and needs no conversion.
bool SPIRVTranslator::IsWidenedMatrix(const TypeInfo& type) {
    return type.baseType == BASE_FLOAT && (type.matrixSize == 2 || type.matrixSize == 3);
}

bool SPIRVTranslator::IsConstantReference(const Node* node) {
    if (!node) return false;
    if (node->kind == NODE_VARIABLE) return static_cast<const VariableNode*>(node)->isDescriptionConstant;
    if (node->kind != NODE_OPERATOR) return false;
    const OperatorNode* access = static_cast<const OperatorNode*>(node);
    return access->op == OP_MEMBER && access->left && access->left->kind == NODE_VARIABLE &&
           static_cast<const VariableNode*>(access->left)->name == "constants";
}

// Runs after the body is complete, when depthComparisons_ holds this stage's comparison samples.
// The null check here covers the emitters below, which read description_ unchecked.
void SPIRVTranslator::EmitStageInterface(const ShaderDescription* description) {
    if (!description) return;
    switch (stage_) {
        case STAGE_VERTEX:
            EmitVertexInputs();
            EmitConstantDeclarations(description->vertexConstants);
            EmitTextureDeclarations();
            EmitVaryingOutputs();
            break;
        case STAGE_PIXEL:
            EmitVaryingInputs();
            EmitConstantDeclarations(description->pixelConstants);
            EmitTextureDeclarations();
            EmitPixelOutputs();
            break;
        default:
            EmitConstantDeclarations(description->constants);
            EmitTextureArrayDeclarations();
            HeaderGroupBreak();
            HeaderFormat("layout(set = %i, binding = %i", 0, 1);
            HeaderFormat(")%s uniform accelerationStructureNV _acceleration_structure;\n", "");
            // The language's hit attribute is a float2 (the barycentrics).
            if (stage_ == STAGE_RCHIT) WriteHeader("hitAttributeNV vec2 _hit_attribute;\n");
            break;
    }
}

void SPIRVTranslator::EmitVertexInputs() {
    for (int32_t i = 0; i < description_->vertexInputs.Count(); ++i) {
        const VertexInputEntry& input = description_->vertexInputs[i];
        // Bone indices are read as unsigned integers whatever type the entry declares.
        nString type = input.semantic == VERTEX_4_BONE_INDICES ? nString("uvec4") : GetTypeName(input.type);
        HeaderFormat("layout(location = %i) in %s _in_%s;\n", i, type.Get(), input.id.Get());
    }
}

// The vertex outputs and pixel inputs both come from this loop, so their locations agree. The
// position uses up no number: for position, uv and colour, uv gets location 0 and colour 1.
void SPIRVTranslator::EmitVaryings(const char* direction) {
    int32_t location = 0;
    for (int32_t i = 0; i < description_->vertexOutputs.Count(); ++i) {
        const VertexOutputEntry& output = description_->vertexOutputs[i];
        if (output.isPosition) continue;
        HeaderFormat("layout(location = %i) %s %s _vary_%s;\n", location++, direction, GetTypeName(output.type).Get(),
                     output.id.Get());
    }
}

void SPIRVTranslator::EmitVaryingOutputs() {
    HeaderGroupBreak();
    EmitVaryings("out");
}

void SPIRVTranslator::EmitVaryingInputs() { EmitVaryings("in"); }

void SPIRVTranslator::EmitPixelOutputs() {
    HeaderGroupBreak();
    for (int32_t i = 0; i < description_->pixelOutputs.Count(); ++i) {
        HeaderFormat("layout(location = %i) out vec4 _out_%s;\n", i, description_->pixelOutputs[i].Get());
    }
}

// Both blocks sit in set 0 and must not share a number: the pixel block has 7, and the vertex
// block takes 6 when pixel constants exist, otherwise 7. Stages with no number here give -1.
int32_t SPIRVTranslator::ConstantBinding() const {
    switch (stage_) {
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

// An offset of -1 selects a uniform buffer, any other value push constants. The block has no
// instance name, so members are reached directly as _const_NAME.
void SPIRVTranslator::EmitConstantDeclarations(const ConstantList& constants) {
    if (constants.entries.Count() == 0) return;
    HeaderGroupBreak();
    if (constants.pushConstantOffset == -1) {
        HeaderFormat("layout(set = %i, binding = %i)", 0, ConstantBinding());
    } else {
        WriteHeader("layout(push_constant)");
    }
    WriteHeader(" uniform Uniforms\n{\n");
    nString prefix;
    // Only the first member carries the offset and the others follow on from it: with 64 the block
    // opens with layout(offset = 64), and 0 needs no prefix.
    if (constants.pushConstantOffset > 0)
        prefix = nString::CreateFormatted("layout(offset = %i) ", constants.pushConstantOffset);
    for (int32_t i = 0; i < constants.entries.Count(); ++i) {
        const ConstantEntry& constant = constants.entries[i];
        TypeInfo elementType = constant.type;
        elementType.arraySize = 0;
        // 2x2 and 3x3 matrices take a 4x4 slot in the engine's constant block.
        nString type = IsWidenedMatrix(elementType) ? nString("mat4") : GetTypeName(elementType);
        if (constant.type.arraySize > 0) {
            HeaderFormat("\t%s%s _const_%s[%i];\n", prefix.Get(), type.Get(), constant.id.Get(),
                         constant.type.arraySize);
        } else {
            HeaderFormat("\t%s%s _const_%s;\n", prefix.Get(), type.Get(), constant.id.Get());
        }
        prefix.Set("");
    }
    WriteHeader("};\n");
}

// A texture becomes a sampler in set 1 and an image in set 2 with the same binding, its index in
// the full list. An entry this stage skips still counts, so the vertex and pixel stages number a
// texture alike.
void SPIRVTranslator::EmitTextureDeclarations() {
    if (description_->textures.Count() == 0) return;
    HeaderGroupBreak();
    uint32_t stageBit = 1u << stage_;
    for (int32_t i = 0; i < description_->textures.Count(); ++i) {
        const TextureEntry& texture = description_->textures[i];
        if (!(texture.stages & stageBit)) continue;
        HeaderFormat("layout(set = %i, binding = %i) uniform sampler%s _smp_%s;\n", 1, i,
                     IsDepthComparison(texture.id.Get()) ? "Shadow" : "", texture.id.Get());
        HeaderFormat("layout(set = %i, binding = %i) uniform texture%s _tex_%s;\n", 2, i, TextureSuffix(texture),
                     texture.id.Get());
    }
    depthComparisons_.Clear();
}

// The binding is the texture's slot here, not its index, and the stage mask is not applied. An
// array is declared unsized, whatever its size.
void SPIRVTranslator::EmitTextureArrayDeclarations() {
    if (description_->textures.Count() == 0) return;
    HeaderGroupBreak();
    for (int32_t i = 0; i < description_->textures.Count(); ++i) {
        const TextureEntry& texture = description_->textures[i];
        // A texture sampled with a depth comparison is a shadow sampler here too.
        const char* shadow = IsDepthComparison(texture.id.Get()) ? "Shadow" : "";
        HeaderFormat("layout(set = %i, binding = %i) uniform sampler%s%s _tex_%s%s;\n", 2, texture.slot,
                     TextureSuffix(texture), shadow, texture.id.Get(), texture.type.arraySize != 0 ? "[]" : "");
    }
    depthComparisons_.Clear();
}

bool SPIRVTranslator::EmitInputReference(const char* member) {
    for (const BuiltinInput& input : kBuiltinInputs) {
        if (strcmp(member, input.member) == 0) {
            Write(input.text);
            return true;
        }
    }
    return false;
}

// The table is tried first, so its names win over inputs of the same name. EmitVaryings declares
// nothing for the position, which is why a pixel shader reads gl_FragCoord for it.
bool SPIRVTranslator::EmitInputVariable(const char* member, const TypeInfo&) {
    if (EmitInputReference(member)) return true;
    if (stage_ == STAGE_VERTEX || IsRayTracingStage(stage_)) {
        WriteFormat("_in_%s", member);
        return true;
    }
    if (stage_ == STAGE_PIXEL) {
        if (IsPositionName(member)) {
            Write("gl_FragCoord");
        } else {
            WriteFormat("_vary_%s", member);
        }
        return true;
    }
    return false;
}

// The block holds a mat4, so mat3(_const_NAME) cuts out its upper-left 3x3 part. An array cannot
// be converted whole: its name stays bare and EmitOperator converts the chosen element.
bool SPIRVTranslator::GetConstantName(const char* member, const TypeInfo& type) {
    if (IsWidenedMatrix(type) && type.arraySize == 0) {
        WriteFormat("mat%i(_const_%s)", type.matrixSize, member);
    } else {
        WriteFormat("_const_%s", member);
    }
    return true;
}

void SPIRVTranslator::EmitIdentifier(const VariableNode* variable) {
    if (!variable->isDescriptionConstant) {
        Write(VariableName(variable).Get());
    } else if (IsWidenedMatrix(variable->type) && variable->type.arraySize == 0) {
        WriteFormat("mat%i(_const_%s)", variable->type.matrixSize, variable->name.Get());
    } else {
        WriteFormat("_const_%s", variable->name.Get());
    }
}

// False, with nothing written, makes EmitOperator fall back to the plain left.right form. A buffer
// has no object in the GLSL text, so object and member merge: lights.count becomes
// _cb_lights_count, the name EmitConstantBuffer declares.
bool SPIRVTranslator::EmitMemberAccess(const OperatorNode* access) {
    if (!access->left || access->left->kind != NODE_VARIABLE || !access->right ||
        access->right->kind != NODE_VARIABLE) {
        return false;
    }
    const nString& object = static_cast<const VariableNode*>(access->left)->name;
    const char* member = static_cast<const VariableNode*>(access->right)->name.Get();
    if (object == "ray_payloads") {
        WriteFormat("_pay_%s", member);
        return true;
    }
    for (int32_t i = 0; description_ && i < description_->constantBuffers.Count(); ++i) {
        if (description_->constantBuffers[i].id == object) {
            WriteFormat("_cb_%s_%s", object.Get(), member);
            return true;
        }
    }
    return GLSLTranslator::EmitMemberAccess(access);
}

void SPIRVTranslator::EmitOperator(const OperatorNode* op) {
    if (op->op == OP_MEMBER && EmitMemberAccess(op)) return;
    // An element of a widened matrix array is read back at its own size.
    const TypeInfo& element = op->type;
    // A float3x3 array constant bones read as bones[2] becomes mat3(_const_bones[2]). Calling
    // Translator's version directly keeps this override from being entered again for the same
    // node.
    if (op->op == OP_SUBSCRIPT && IsWidenedMatrix(element) && IsConstantReference(op->left)) {
        WriteFormat("mat%i(", element.matrixSize);
        Translator::EmitOperator(op);
        Write(")");
        return;
    }
    Translator::EmitOperator(op);
}

void SPIRVTranslator::EmitFunctionCall(const FunctionNode* call) {
    if (!call->builtin) {
        Translator::EmitFunctionCall(call);
        return;
    }
    const nArray<Node*>* arguments = Arguments(call);
    switch (call->op) {
        case INTRINSIC_FLOAT_BITS_TO_UINT:
        case INTRINSIC_UNPACK_UNORM4:
            Translator::EmitFunctionCall(call);
            return;
        case INTRINSIC_OBJECT_SPACE_TO_WORLD:
            Write("(gl_ObjectToWorldNV * (");
            EmitArguments(arguments, 0);
            Write("))");
            return;
        case INTRINSIC_SAMPLE:
        case INTRINSIC_SAMPLE_GRAD:
        case INTRINSIC_SAMPLE_LOD:
        case INTRINSIC_SAMPLE_LOD_OFFSET:
        case INTRINSIC_SAMPLE_COMPARE:
        case INTRINSIC_SAMPLE_COMPARE_OFFSET:
            // EmitSampling reads the first argument unchecked, so an empty call must not reach it.
            if (arguments && arguments->Count() > 0) {
                EmitSampling(call);
                return;
            }
            break;
        case INTRINSIC_TRACE:
            EmitTrace(call);
            return;
        default:
            break;
    }
    EmitGLSLCall(call);
}

// Vertex and pixel stages combine the texture and its sampler at the call; ray-tracing
// stages declare combined samplers and sample them directly.
void SPIRVTranslator::EmitSampling(const FunctionNode* call) {
    const nArray<Node*>& arguments = *Arguments(call);
    const char* name = TextureArgumentName(arguments[0]);
    bool combined = IsRayTracingStage(stage_);
    bool compare = call->op == INTRINSIC_SAMPLE_COMPARE || call->op == INTRINSIC_SAMPLE_COMPARE_OFFSET;
    WriteFormat("%s(", GetBuiltinName(call).Get());
    if (compare) {
        // Remembered for the declarations written after the body, which then make this a shadow
        // sampler.
        AddDepthComparison(name);
        if (!combined) Write("sampler2DShadow(");
        Emit(arguments[0]);
        if (!combined) WriteFormat(", _smp_%s)", name ? name : "");
        // GLSL shadow lookups take coordinates and reference depth in one vec3, so uv and d are
        // joined as vec3(uv, d).
        Write(", vec3(");
        if (arguments.Count() > 1) Emit(arguments[1]);
        Write(", ");
        if (arguments.Count() > 2) Emit(arguments[2]);
        Write("), 0.0f");
        if (call->op == INTRINSIC_SAMPLE_COMPARE_OFFSET && arguments.Count() > 3) {
            Write(", ");
            Emit(arguments[3]);
        }
        Write(")");
        return;
    }
    // A cube texture opens samplerCube( here and its sampler object closes it below; ray-tracing
    // stages pass the combined sampler as it stands.
    if (!combined) WriteFormat("sampler%s(", TextureKindSuffix(name));
    Emit(arguments[0]);
    if (!combined) WriteFormat(", _smp_%s)", name ? name : "");
    for (int32_t i = 1; i < arguments.Count(); ++i) {
        Write(", ");
        Emit(arguments[i]);
    }
    Write(")");
}

// The language's call lacks the acceleration structure and the record stride, so the structure
// goes in first and the stride ahead of argument 3; the rest keep their order.
void SPIRVTranslator::EmitTrace(const FunctionNode* call) {
    const nArray<Node*>* arguments = Arguments(call);
    Write("traceNV(_acceleration_structure");
    for (int32_t i = 0; arguments && i < arguments->Count(); ++i) {
        Write(", ");
        if (i == 3) Write("0, ");  // the shader-binding-table record stride
        const Node* argument = (*arguments)[i];
        // traceNV takes the payload location as an int constant: the literal without its "u".
        if (i == 8 && argument->kind == NODE_LITERAL) {
            const nString& text = static_cast<const LiteralNode*>(argument)->text;
            int32_t length = text.Length();
            // 0u has length 2 and is cut to 0; a one-character text is never cut.
            if (length > 1 && (text.Get()[length - 1] == 'u' || text.Get()[length - 1] == 'U')) --length;
            WriteFormat("%.*s", length, text.Get());
            continue;
        }
        Emit(argument);
    }
    Write(")");
}

// These go into the body because the header ends up ahead of it, and so ahead of structs the
// payload types may name. Setting the flag before the early exit means a stage without payloads is
// checked once.
void SPIRVTranslator::EmitPayloads() {
    payloadsDeclared_ = true;
    if (!description_ || description_->rayPayloads.Count() == 0) return;
    for (int32_t i = 0; i < description_->rayPayloads.Count(); ++i) {
        const RayPayloadEntry& payload = description_->rayPayloads[i];
        nString layout = nString::CreateFormatted("layout(location = %i)", payload.slot);
        WriteFormat("%s %s %s _pay_%s;\n", layout.Get(), payload.input ? "rayPayloadInNV" : "rayPayloadNV",
                    GetTypeName(payload.type).Get(), payload.id.Get());
    }
    Write("\n");
}

void SPIRVTranslator::EmitFunctionDefinition(const FunctionNode* function) {
    bool hasBody = function->children.Count() >= 2 && function->children[1];
    if (!hasBody) {
        Translator::EmitFunctionDefinition(function);
        return;
    }
    if (!payloadsDeclared_) EmitPayloads();
    if (stage_ == STAGE_VERTEX && function->name == "main") {
        EmitVertexMain(function);
        return;
    }
    Translator::EmitFunctionDefinition(function);
}

// The engine's projection is Direct3D's: Vulkan's clip space runs y downwards.
void SPIRVTranslator::EmitVertexMain(const FunctionNode* function) {
    Write("void main()\n");
    WriteIndent();
    Write("{\n");
    ++depth_;
    inFunctionBody_ = true;
    // Written without its own braces, so that the block's statements and the line added below
    // share the pair written here.
    EmitBlock(static_cast<const DeclarationNode*>(function->children[1]), false);
    inFunctionBody_ = false;
    WriteIndent();
    Write("gl_Position.y = -gl_Position.y;\n");
    --depth_;
    WriteIndent();
    Write("}");
}

void SPIRVTranslator::EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) {
    if (!bufferInstance) {
        Translator::EmitVariableDeclaration(declaration, false);
        return;
    }
    const VariableNode* buffer = static_cast<const VariableNode*>(declaration->children[0]);
    int32_t length = TextLength();
    const char* text = Text();
    // Adds a blank line unless one is there: text ending in one newline gets another, text ending
    // in two is left alone.
    if (length >= 1 && text[length - 1] == '\n' && (length < 2 || text[length - 2] != '\n')) Write("\n");
    // An unknown buffer gives -1 and fails the translation, yet writing goes on and the text is
    // simply never joined.
    int32_t binding = GetConstantBufferRegister(buffer->name.Get());
    nString layout = nString::CreateFormatted("layout(set = %i, binding = %i)", 0, binding);
    WriteFormat("%s uniform %s\n", layout.Get(), buffer->name.Get());
    EmitConstantBuffer(declaration);
}

}  // namespace ShaderTool
