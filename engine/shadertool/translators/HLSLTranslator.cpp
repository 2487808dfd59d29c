/*
 * Writes HLSL text from the shader tree, taking over those node writers of the base Translator
 * where HLSL differs and passing the rest on. Text goes to two places, the shader body and a
 * header with the structures and registers. Writing the body also records what the header must
 * declare: textures sampled with comparison and the system values read through input.
 * EmitStageInterface therefore has to run after the body of the same stage, or those declarations
 * would be incomplete. Derived translators change the keywords, semantics and virtual hooks used
 * here.
 */
#include "shadertool/translators/HLSLTranslator.h"

#include <stdlib.h>
#include <string.h>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/IntrinsicIds.h"
#include "shadertool/translators/ReservedNames.h"

namespace ShaderTool {

namespace {

// Scalar constructors are left out on purpose: float(x) is valid HLSL as it stands and needs no
// cast form.
bool IsVectorOrMatrixConstructor(int32_t code) {
    switch (code) {
        case TYPE_CODE_FLOAT2:
        case TYPE_CODE_FLOAT3:
        case TYPE_CODE_FLOAT4:
        case TYPE_CODE_FLOAT2X2:
        case TYPE_CODE_FLOAT3X3:
        case TYPE_CODE_FLOAT4X4:
        case TYPE_CODE_INT2:
        case TYPE_CODE_INT3:
        case TYPE_CODE_INT4:
        case TYPE_CODE_UINT2:
        case TYPE_CODE_UINT3:
        case TYPE_CODE_UINT4:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The offset variants share a name with the plain ones because the HLSL methods take the offset as
// an optional last argument.
HLSLTranslator::HLSLTranslator(CompilerLog* log) : Translator(log) {
    constantBufferBaseRegister_ = 1;  // b0 holds the stage's Constants
    AddName("sampleTexture", "Sample");
    AddName("sampleTextureCompareLodZero", "SampleCmpLevelZero");
    AddName("sampleTextureCompareLodZeroOffset", "SampleCmpLevelZero");
    AddName("sampleTextureGrad", "SampleGrad");
    AddName("sampleTextureLod", "SampleLevel");
    AddName("sampleTextureLodOffset", "SampleLevel");
}

// The three members point at string literals, so nothing is freed. Left set, they would make the
// next shader declare a system value it never reads.
void HLSLTranslator::Reset() {
    Translator::Reset();
    facingMember_ = "";
    instanceIdMember_ = "";
    vertexIdMember_ = "";
}

bool HLSLTranslator::IsReservedName(const char* name) const { return IsReservedForTarget(target_, name); }

// The array size is not looked at, so callers that cast a whole value must test it themselves. A
// 4x4 matrix already fills its slot and is not widened.
bool HLSLTranslator::IsWidenedMatrix(const TypeInfo& type) {
    return type.baseType == BASE_FLOAT && (type.matrixSize == 2 || type.matrixSize == 3);
}

// A constant can be written in two ways, as a bare identifier flagged by the description or as
// constants.NAME, and both must be recognised for the subscript cast in EmitOperator. A null node
// gives false.
bool HLSLTranslator::IsConstantReference(const Node* node) {
    if (!node) return false;
    if (node->kind == NODE_VARIABLE) return static_cast<const VariableNode*>(node)->isDescriptionConstant;
    if (node->kind != NODE_OPERATOR) return false;
    const OperatorNode* access = static_cast<const OperatorNode*>(node);
    return access->op == OP_MEMBER && access->left && access->left->kind == NODE_VARIABLE &&
           static_cast<const VariableNode*>(access->left)->name == "constants";
}

int32_t HLSLTranslator::GetConstantsRegister(int32_t) { return 0; }

void HLSLTranslator::EmitHeader() {
    if (target_ != TARGET_HLSL11 && target_ != TARGET_HLSL12) return;
    PrependHeader("#pragma warning(disable : 3078)\n\n");
}

// Vertex and pixel stages get structures around their constants and textures. Any other stage gets
// no structures, only constants and whatever the texture array hook writes, which is nothing in
// this class.
void HLSLTranslator::EmitStageInterface(const ShaderDescription* description) {
    if (!description) return;
    HeaderGroupBreak();
    switch (stage_) {
        case STAGE_VERTEX:
            EmitVertexInputStruct();
            EmitConstantDeclarations(description->vertexConstants);
            EmitTextureDeclarations();
            EmitVaryingStruct("VertexOutput", false);
            break;
        case STAGE_PIXEL:
            EmitVaryingStruct("PixelInput", true);
            EmitConstantDeclarations(description->pixelConstants);
            EmitTextureDeclarations();
            EmitPixelOutputStruct();
            break;
        default:
            EmitConstantDeclarations(description->constants);
            EmitTextureArrayDeclarations();
            break;
    }
}

void HLSLTranslator::EmitVertexInputStruct() {
    WriteHeader("struct VertexInput\n{\n");
    for (int32_t i = 0; i < description_->vertexInputs.Count(); ++i) {
        const VertexInputEntry& input = description_->vertexInputs[i];
        // The semantic is the index in vertexInputs, so the third input is always VI2 and
        // reordering the description changes the binding.
        HeaderFormat("\t%s %s : VI%i;\n", GetTypeName(input.type).Get(), UserName(input.id.Get()).Get(), i);
    }
    // These hold a complete member declaration once EmitInputReference has met the system value in
    // the body, and are empty otherwise.
    if (*instanceIdMember_) HeaderFormat("\t%s;\n", instanceIdMember_);
    if (*vertexIdMember_) HeaderFormat("\t%s;\n", vertexIdMember_);
    WriteHeader("};\n");
}

// Both sides of the vertex to pixel link are built from vertexOutputs, which keeps their order and
// semantics equal. The index also counts the position: with outputs position and uv, uv gets VO1,
// not VO0.
void HLSLTranslator::EmitVaryingStruct(const char* name, bool pixelInput) {
    const nArray<VertexOutputEntry>& outputs = description_->vertexOutputs;
    if (!pixelInput && outputs.Count() > 0) WriteHeader("\n");
    HeaderFormat("struct %s\n{\n", name);
    for (int32_t i = 0; i < outputs.Count(); ++i) {
        const VertexOutputEntry& output = outputs[i];
        nString semantic = output.isPosition
                               ? nString(pixelInput ? pixelInputPositionSemantic_ : vertexOutputPositionSemantic_)
                               : nString::CreateFormatted("VO%i", i);
        HeaderFormat("\t%s %s : %s;\n", GetTypeName(output.type).Get(), UserName(output.id.Get()).Get(),
                     semantic.Get());
    }
    // Facing has no counterpart in the vertex output, so it comes after the shared members and
    // leaves their layout matching.
    if (pixelInput && *facingMember_) HeaderFormat("\t%s;\n", facingMember_);
    WriteHeader("};\n");
}

void HLSLTranslator::EmitPixelOutputStruct() {
    if (description_->pixelOutputs.Count() > 0) WriteHeader("\n");
    WriteHeader("struct PixelOutput\n{\n");
    for (int32_t i = 0; i < description_->pixelOutputs.Count(); ++i) {
        HeaderFormat("\tfloat4 %s : %s%i;\n", UserName(description_->pixelOutputs[i].Get()).Get(), pixelOutputSemantic_,
                     i);
    }
    WriteHeader("};\n");
}

// An empty list writes nothing, so no empty buffer takes up the register.
void HLSLTranslator::EmitConstantDeclarations(const ConstantList& constants) {
    if (constants.entries.Count() == 0) return;
    HeaderGroupBreak();
    HeaderFormat("%s Constants : register(b%i)\n{\n", constantBufferKeyword_, GetConstantsRegister(stage_));
    for (int32_t i = 0; i < constants.entries.Count(); ++i) {
        const ConstantEntry& constant = constants.entries[i];
        TypeInfo elementType = constant.type;
        // The length belongs after the name in HLSL, so the type name is taken from a single
        // element. A float3x3 array of 4 named bones becomes float4x4 _const_bones[4].
        elementType.arraySize = 0;
        // 2x2 and 3x3 matrices take a 4x4 slot in the engine's constant block.
        nString type = IsWidenedMatrix(elementType) ? nString("float4x4") : GetTypeName(elementType);
        if (constant.type.arraySize > 0) {
            HeaderFormat("\t%s _const_%s[%i];\n", type.Get(), constant.id.Get(), constant.type.arraySize);
        } else {
            HeaderFormat("\t%s _const_%s;\n", type.Get(), constant.id.Get());
        }
    }
    WriteHeader("};\n");
}

bool HLSLTranslator::IsComparisonTexture(const char* name) const {
    for (int32_t i = 0; i < comparisonTextures_.Count(); ++i) {
        if (comparisonTextures_[i] == name) return true;
    }
    return false;
}

void HLSLTranslator::EmitTextureDeclarations() {
    static const char* const kSuffixes[] = {"2D", "3D", "Cube"};
    if (description_->textures.Count() > 0) {
        WriteHeader("\n");
        // Registers use the index in the full texture list, not a count per stage. If texture 0 is
        // for the vertex stage only and texture 1 for the pixel stage, the pixel shader declares
        // just s1 and t1.
        uint32_t stageBit = 1u << stage_;
        for (int32_t i = 0; i < description_->textures.Count(); ++i) {
            const TextureEntry& texture = description_->textures[i];
            if (!(texture.stages & stageBit)) continue;
            int32_t kind = texture.type.textureKind;
            HeaderFormat("%s _smp_%s : register(s%i);\n",
                         IsComparisonTexture(texture.id.Get()) ? "SamplerComparisonState" : "SamplerState",
                         texture.id.Get(), i);
            // A kind outside 0 to 2 is declared as a 2D texture, which also keeps the table lookup
            // in range.
            HeaderFormat("Texture%s _tex_%s : register(t%i);\n", kind >= 0 && kind <= 2 ? kSuffixes[kind] : "2D",
                         texture.id.Get(), i);
        }
    }
    // The list describes one stage only. Emptying it after use lets the same texture have an
    // ordinary sampler in the next stage.
    comparisonTextures_.Clear();
}

void HLSLTranslator::EmitFunctionDefinition(const FunctionNode* function) {
    // The second child is the body. A prototype lacks it or has null there and goes to the base
    // writer, even when it is named main.
    bool hasBody = function->children.Count() >= 2 && function->children[1];
    if (hasBody && function->name == "main") {
        EmitMainFunction(function);
        return;
    }
    Translator::EmitFunctionDefinition(function);
}

// The entry point becomes a function from the input structure to the output structure. The braces
// are written here because the output variable must be declared before the first statement and
// returned after the last. Stages without such structures use the ordinary function form.
void HLSLTranslator::EmitMainFunction(const FunctionNode* function) {
    const char* output = nullptr;
    const char* input = nullptr;
    if (stage_ == STAGE_VERTEX) {
        output = "VertexOutput";
        input = "VertexInput";
    } else if (stage_ == STAGE_PIXEL) {
        output = "PixelOutput";
        input = "PixelInput";
    }
    if (!output) {
        Translator::EmitFunctionDefinition(function);
        return;
    }
    const DeclarationNode* body = static_cast<const DeclarationNode*>(function->children[1]);
    WriteFormat("%s main(%s input)\n", output, input);
    WriteIndent();
    Write("{\n");
    ++depth_;
    WriteIndent();
    WriteFormat("%s output;\n", output);
    // EmitVariableDeclaration reads this flag and would otherwise mark the locals of main as
    // static.
    inFunctionBody_ = true;
    EmitBlock(body, false);
    inFunctionBody_ = false;
    if (body->children.Count() > 0) Write("\n");
    WriteIndent();
    Write("return output;\n");
    --depth_;
    WriteIndent();
    Write("}");
}

// True means the reference is dealt with, false that the caller should write it as an ordinary
// member access. Reading a system value also stores its declaration for the input structure.
bool HLSLTranslator::EmitInputReference(const char* member) {
    static const char* const kUnsupported[] = {"dispatch_id",         "dispatch_size",   "hit_attribute",
                                               "instance_custom_id",  "primitive_id",    "ray_length",
                                               "world_ray_direction", "world_ray_origin"};
    // HLSL gives facing as a bool, so the direction is turned into 1 or -1 here. Both facing names
    // share one member, so using both still declares it once.
    if (strcmp(member, "face_direction") == 0) {
        Write("(input._facing ? 1.0f : -1.0f)");
        facingMember_ = "bool _facing : SV_IsFrontFace";
        return true;
    }
    if (strcmp(member, "is_front_facing") == 0) {
        Write("input._facing");
        facingMember_ = "bool _facing : SV_IsFrontFace";
        return true;
    }
    if (strcmp(member, "instance_id") == 0) {
        Write("input._instance_id");
        instanceIdMember_ = "uint _instance_id : SV_InstanceID";
        return true;
    }
    if (strcmp(member, "vertex_id") == 0) {
        Write("input._vertex_id");
        vertexIdMember_ = "uint _vertex_id : SV_VertexID";
        return true;
    }
    for (const char* name : kUnsupported) {
        if (strcmp(member, name) == 0) {
            Fail("'input.%s' is not supported.", member);
            // Returning true after the error stops the ordinary member writer from adding text for
            // this name.
            return true;
        }
    }
    return false;
}

// Handles the objects that exist in the shader source but not in the HLSL output. On false,
// EmitOperator falls back to the base writer.
bool HLSLTranslator::EmitMemberAccess(const OperatorNode* access) {
    if (!access->left || access->left->kind != NODE_VARIABLE || !access->right ||
        access->right->kind != NODE_VARIABLE) {
        return false;
    }
    const nString& object = static_cast<const VariableNode*>(access->left)->name;
    const char* member = static_cast<const VariableNode*>(access->right)->name.Get();
    if (object == "input") return EmitInputReference(member);
    if (object == "constants") {
        // Only a single matrix is cast back to its own size here. A whole array cannot be, so its
        // elements are cast in EmitOperator when subscripted.
        if (IsWidenedMatrix(access->type) && access->type.arraySize == 0) {
            WriteFormat("(float%ix%i)(_const_%s)", access->type.matrixSize, access->type.matrixSize, member);
        } else {
            WriteFormat("_const_%s", member);
        }
        return true;
    }
    if (object == "texture") {
        // The bare name is enough because EmitSampling puts the _tex_ and _smp_ prefixes in front
        // of it.
        Write(member);
        return true;
    }
    for (int32_t i = 0; description_ && i < description_->constantBuffers.Count(); ++i) {
        if (description_->constantBuffers[i].id == object) {
            // Members of an HLSL constant buffer are global names, so the buffer's name is built
            // in to keep equal members of two buffers apart. Member color of buffer lights becomes
            // _cb_lights_color.
            WriteFormat("_cb_%s_%s", object.Get(), member);
            return true;
        }
    }
    return false;
}

// Matrix by matrix, matrix by vector and vector by matrix need mul(). A scalar with a matrix, or
// two vectors, stay with the * operator, which works per component.
bool HLSLTranslator::IsMatrixProduct(const TypeInfo& left, const TypeInfo& right) {
    bool leftMatrix = left.matrixSize > 0;
    bool rightMatrix = right.matrixSize > 0;
    if (leftMatrix) return rightMatrix || right.vectorSize >= 2;
    return left.vectorSize >= 2 && rightMatrix;
}

void HLSLTranslator::EmitOperator(const OperatorNode* op) {
    if (op->op == OP_MEMBER && EmitMemberAccess(op)) return;
    if ((op->op == OP_MULTIPLY || op->op == OP_ASSIGN_MULTIPLY) &&
        IsMatrixProduct(TypeOfNode(op->left), TypeOfNode(op->right))) {
        // There is no assigning form of mul(), so v *= m is written as v = mul(v, m). The operand
        // order is kept, since swapping it would transpose the product.
        if (op->op == OP_ASSIGN_MULTIPLY) {
            Emit(op->left);
            Write(" = ");
        }
        Write("mul(");
        Emit(op->left);
        Write(", ");
        Emit(op->right);
        Write(")");
        return;
    }
    // An element of a widened matrix array is read back at its own size.
    if (op->op == OP_SUBSCRIPT && IsWidenedMatrix(op->type) && IsConstantReference(op->left)) {
        // For a float3x3 array this gives (float3x3)(_const_bones[i]). The array name inside comes
        // out without a cast because its array size is above zero.
        WriteFormat("(float%ix%i)(", op->type.matrixSize, op->type.matrixSize);
        Translator::EmitOperator(op);
        Write(")");
        return;
    }
    Translator::EmitOperator(op);
}

void HLSLTranslator::EmitIdentifier(const VariableNode* variable) {
    if (!variable->isDescriptionConstant) {
        Write(VariableName(variable).Get());
    } else if (IsWidenedMatrix(variable->type) && variable->type.arraySize == 0) {
        // Casting float4x4 to a smaller matrix keeps the upper left part, which is where the
        // constant's own values are expected.
        WriteFormat("(float%ix%i)(_const_%s)", variable->type.matrixSize, variable->type.matrixSize,
                    variable->name.Get());
    } else {
        WriteFormat("_const_%s", variable->name.Get());
    }
}

// Expects at least one argument, the texture, which EmitFunctionCall checks first. The texture is
// written twice, as the object and as the end of the sampler's name: sampleTexture(albedo, uv)
// becomes _tex_albedo.Sample(_smp_albedo, uv).
void HLSLTranslator::EmitSampling(const FunctionNode* call) {
    const nArray<Node*>& arguments = *Arguments(call);
    if (call->op == INTRINSIC_SAMPLE_COMPARE || call->op == INTRINSIC_SAMPLE_COMPARE_OFFSET) {
        const char* name = TextureArgumentName(arguments[0]);
        // EmitTextureDeclarations looks this name up later to declare a SamplerComparisonState,
        // which the SampleCmp methods require.
        if (name && !IsComparisonTexture(name)) comparisonTextures_.Add(nString(name));
    }
    Write("_tex_");
    Emit(arguments[0]);
    WriteFormat(".%s(_smp_", GetBuiltinName(call).Get());
    for (int32_t i = 0; i < arguments.Count(); ++i) {
        if (i > 0) Write(", ");
        Emit(arguments[i]);
    }
    Write(")");
}

void HLSLTranslator::EmitFunctionCall(const FunctionNode* call) {
    if (!call->builtin) {
        Translator::EmitFunctionCall(call);
        return;
    }
    const nArray<Node*>* arguments = Arguments(call);
    int32_t count = arguments ? arguments->Count() : 0;
    // HLSL has no constructor that spreads one scalar over a vector or cuts a larger matrix down,
    // but a cast does both: float3(1.0) becomes (float3)(1.0). When the size already matches, the
    // constructor form stays.
    if (IsVectorOrMatrixConstructor(call->op) && count == 1) {
        const TypeInfo& argument = TypeOfNode((*arguments)[0]);
        bool sameShape = (call->type.vectorSize >= 2 && call->type.vectorSize == argument.vectorSize) ||
                         (call->type.matrixSize > 0 && call->type.matrixSize == argument.matrixSize);
        if (!sameShape) {
            WriteFormat("(%s)(", GetTypeName(call->type).Get());
            Emit((*arguments)[0]);
            Write(")");
            return;
        }
    }
    switch (call->op) {
        case INTRINSIC_SAMPLE:
        case INTRINSIC_SAMPLE_COMPARE:
        case INTRINSIC_SAMPLE_COMPARE_OFFSET:
        case INTRINSIC_SAMPLE_GRAD:
        case INTRINSIC_SAMPLE_LOD:
        case INTRINSIC_SAMPLE_LOD_OFFSET:
            if (count > 0) {
                EmitSampling(call);
                return;
            }
            break;
        // A derived translator that supports one of these must write it itself and not pass the
        // call on to this method.
        case INTRINSIC_FLOAT_BITS_TO_UINT:
        case INTRINSIC_OBJECT_SPACE_TO_WORLD:
        case INTRINSIC_TRACE:
        case INTRINSIC_UNPACK_UNORM4:
            Fail("function '%s' is not supported.", call->name.Get());
            break;
        default:
            break;
    }
    Translator::EmitFunctionCall(call);
}

void HLSLTranslator::EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) {
    if (!bufferInstance) {
        // A global without static would be taken by HLSL as a uniform in the implicit constant
        // buffer, and its initial value would not be used.
        if (!inFunctionBody_) Write("static ");
        Translator::EmitVariableDeclaration(declaration, false);
        return;
    }
    const VariableNode* buffer = static_cast<const VariableNode*>(declaration->children[0]);
    int32_t length = TextLength();
    const char* text = Text();
    // Sets the buffer off with one blank line. Text ending in a single newline gets a second,
    // while text already ending in two, or empty text, is left alone.
    if (length >= 1 && text[length - 1] == '\n' && (length < 2 || text[length - 2] != '\n')) Write("\n");
    WriteFormat("%s %s : register(b%i)\n", constantBufferKeyword_, buffer->name.Get(),
                GetConstantBufferRegister(buffer->name.Get()));
    EmitConstantBuffer(declaration);
}

}  // namespace ShaderTool
