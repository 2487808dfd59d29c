/*
 * Turns a shader's syntax tree into GLSL 1.40, OpenGL ES 3.00 or ES 1.00 text, the two ES classes
 * overriding what differs in their dialect. Member access on input, output, constants and texture
 * becomes a prefixed global or a gl_ variable, while intrinsics are renamed, rewritten or refused
 * through Fail. Writing the body also leaves notes in viewportFlag_ and depthComparisons_.
 * EmitStageInterface reads these notes when it declares the globals, so it has to run after the
 * body. The prefixes _in_, _vary_, _out_, _tex_ and _const must agree between uses and
 * declarations.
 */
#include "shadertool/translators/GLSLTranslator.h"

#include <stdlib.h>
#include <string.h>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/IntrinsicIds.h"
#include "shadertool/translators/ReservedNames.h"

namespace ShaderTool {

namespace {

// Indexed by base type, so the entries have to follow the order bool, float, int, uint of the
// BASE_ values. Float has an empty prefix because GLSL calls its vectors plain vec.
const char* const kVectorPrefix[] = {"b", "", "i", "u"};

// "bool", "bvec3", "float", "vec2", "ivec4" ... for a base type and size.
nString VectorTypeText(int32_t baseType, int32_t size) {
    static const char* const kScalars[] = {"bool", "float", "int", "uint"};
    // Anything but the four basic types gives an empty string; the check also keeps both table
    // lookups in range.
    if (baseType < BASE_BOOL || baseType > BASE_UINT) return nString();
    // Sizes 0 and 1 both mean a scalar: BASE_INT with size 1 gives "int", with size 3 it goes on
    // to "ivec3".
    if (size <= 1) return nString(kScalars[baseType]);
    return nString::CreateFormatted("%svec%i", kVectorPrefix[baseType], size);
}

}  // namespace

// Pairs intrinsic names with their GLSL spelling. The ES classes inherit these pairs through their
// constructors; ESSL20Translator then replaces or refuses the ones its dialect lacks.
GLSLTranslator::GLSLTranslator(CompilerLog* log) : Translator(log) {
    AddName("atan2", "atan");
    AddName("frac", "fract");
    AddName("lerp", "mix");
    // GLSL leaves it to the implementation which way round() takes a half, while roundEven is
    // fixed: 2.5 gives 2 and 3.5 gives 4.
    AddName("round", "roundEven");
    AddName("rsqrt", "inversesqrt");
    AddName("sampleTexture", "texture");
    // The level of detail that textureLod needs is not in the intrinsic's arguments; EmitGLSLCall
    // adds it as 0.0f.
    AddName("sampleTextureCompareLodZero", "textureLod");
    AddName("sampleTextureCompareLodZeroOffset", "textureLodOffset");
    AddName("sampleTextureGrad", "textureGrad");
    AddName("sampleTextureLod", "textureLod");
    AddName("sampleTextureLodOffset", "textureLodOffset");
}

// Clears what one translation leaves behind. A viewportFlag_ still set would make the next
// shader's constants block declare viewport_dimensions without a use for it.
void GLSLTranslator::Reset() {
    Translator::Reset();
    positionName_.Set("");
    extensions_.Clear();
    viewportFlag_ = false;
}

bool GLSLTranslator::IsReservedName(const char* name) const { return IsReservedForTarget(target_, name); }

nString GLSLTranslator::GetTypeName(const TypeInfo& type) {
    if (type.baseType >= BASE_BOOL && type.baseType <= BASE_UINT) {
        // The matrix test comes before the vector one and looks at matrixSize alone, so a size of
        // 4 gives "mat4" whatever vectorSize holds.
        if (type.matrixSize > 0) return nString::CreateFormatted("mat%i", type.matrixSize);
        return VectorTypeText(type.baseType, type.vectorSize);
    }
    return Translator::GetTypeName(type);
}

// Finds the name of the position output, which both stages need: the vertex stage writes it as
// gl_Position and the pixel stage reads it as gl_FragCoord. The first output marked isPosition
// wins. For other stages, or without such an output, the name set by Reset stays empty and
// IsPositionName answers false.
void GLSLTranslator::PrepareStage(const ShaderDescription* description) {
    if (!description || (stage_ != STAGE_VERTEX && stage_ != STAGE_PIXEL)) return;
    for (int32_t i = 0; i < description->vertexOutputs.Count(); ++i) {
        if (description->vertexOutputs[i].isPosition) {
            positionName_ = description->vertexOutputs[i].id;
            return;
        }
    }
}

// GLSL wants #extension lines ahead of any other program text, which is why they are prepended to
// the header instead of being added at its end.
void GLSLTranslator::EmitHeader() {
    if (extensions_.Count() == 0) return;
    nString lines;
    for (int32_t i = 0; i < extensions_.Count(); ++i) {
        lines.AppendFormat("#extension %s : require\n", extensions_[i].Get());
    }
    lines.Append("\n");
    PrependHeader(lines.Get());
}

// Picks the letter in the names of constants, "_constv_" or "_constf_", so the vertex and pixel
// constants of one program cannot clash when they share an id. Declarations and uses both get it
// here and must go on doing so.
char GLSLTranslator::StageLetter() const {
    if (stage_ == STAGE_VERTEX) return 'v';
    if (stage_ == STAGE_PIXEL) return 'f';
    return '_';
}

bool GLSLTranslator::IsPositionName(const char* name) const {
    // The test for an empty name keeps a shader without a position output from matching an empty
    // member name.
    return !positionName_.IsEmpty() && positionName_ == name;
}

// Declares the globals of the current stage. The constant list comes from the parameter, but the
// helpers for inputs, outputs and textures read description_, so that member has to be set as
// well. Outside the vertex and pixel stages the general constant list is used and textures go to
// EmitTextureArrayDeclarations, which is empty in this class.
void GLSLTranslator::EmitStageInterface(const ShaderDescription* description) {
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
            break;
    }
}

void GLSLTranslator::EmitVertexInputs() {
    for (int32_t i = 0; i < description_->vertexInputs.Count(); ++i) {
        const VertexInputEntry& input = description_->vertexInputs[i];
        HeaderFormat("in %s _in_%s;\n", GetTypeName(input.type).Get(), input.id.Get());
    }
}

void GLSLTranslator::EmitVaryingOutputs() {
    HeaderGroupBreak();
    for (int32_t i = 0; i < description_->vertexOutputs.Count(); ++i) {
        const VertexOutputEntry& output = description_->vertexOutputs[i];
        // The position travels through the built-in gl_Position, so it gets no varying of its own.
        // EmitVaryingInputs must skip the same entry to keep both interfaces equal.
        if (output.isPosition) continue;
        HeaderFormat("out %s _vary_%s;\n", GetTypeName(output.type).Get(), output.id.Get());
    }
}

// Reads the list of vertex outputs, not one of its own: an "out vec2 _vary_uv" of the vertex stage
// needs an "in vec2 _vary_uv" of the same type and name here.
void GLSLTranslator::EmitVaryingInputs() {
    for (int32_t i = 0; i < description_->vertexOutputs.Count(); ++i) {
        const VertexOutputEntry& output = description_->vertexOutputs[i];
        if (output.isPosition) continue;
        HeaderFormat("in %s _vary_%s;\n", GetTypeName(output.type).Get(), output.id.Get());
    }
}

void GLSLTranslator::EmitPixelOutputs() {
    HeaderGroupBreak();
    for (int32_t i = 0; i < description_->pixelOutputs.Count(); ++i) {
        HeaderFormat("out vec4 _out_%s;\n", description_->pixelOutputs[i].Get());
    }
}

void GLSLTranslator::EmitConstantDeclarations(const ConstantList& constants) {
    // The flag counts as a constant: a pixel shader that has none of its own but reads the window
    // position still needs the viewport uniform below.
    if (constants.entries.Count() == 0 && !viewportFlag_) return;
    HeaderGroupBreak();
    char letter = StageLetter();
    for (int32_t i = 0; i < constants.entries.Count(); ++i) {
        const ConstantEntry& constant = constants.entries[i];
        // GLSL accepts the array size after the name, so the type text is made from a copy without
        // it. A vec4 array "bones" of 32 in the vertex stage becomes "uniform vec4
        // _constv_bones[32];".
        TypeInfo elementType = constant.type;
        elementType.arraySize = 0;
        if (constant.type.arraySize > 0) {
            HeaderFormat("uniform %s _const%c_%s[%i];\n", GetTypeName(elementType).Get(), letter, constant.id.Get(),
                         constant.type.arraySize);
        } else {
            HeaderFormat("uniform %s _const%c_%s;\n", GetTypeName(elementType).Get(), letter, constant.id.Get());
        }
    }
    // The name has to match the "_constf_viewport_dimensions" that EmitInputVariable writes. The
    // letter fits because that method sets the flag in the pixel stage.
    if (viewportFlag_) HeaderFormat("uniform %s _const%c_%s;\n", "vec4", letter, "viewport_dimensions");
}

// Gives the ending shared by GLSL's sampler types; a kind outside 0 to 2 is treated as a 2D
// texture.
const char* GLSLTranslator::TextureSuffix(const TextureEntry& texture) const {
    static const char* const kSuffixes[] = {"2D", "3D", "Cube"};
    int32_t kind = texture.type.textureKind;
    return kind >= 0 && kind <= 2 ? kSuffixes[kind] : "2D";
}

void GLSLTranslator::EmitTextureDeclarations() {
    if (description_->textures.Count() == 0) return;
    HeaderGroupBreak();
    // The stages member holds one bit per stage number, so stage 1 tests the value 2. Textures
    // that the current stage does not use are left out.
    uint32_t stageBit = 1u << stage_;
    for (int32_t i = 0; i < description_->textures.Count(); ++i) {
        const TextureEntry& texture = description_->textures[i];
        if (!(texture.stages & stageBit)) continue;
        HeaderFormat("uniform sampler%s%s _tex_%s;\n", TextureSuffix(texture),
                     IsDepthComparison(texture.id.Get()) ? "Shadow" : "", texture.id.Get());
    }
    // Reset does not touch this list, so it is emptied here, once the declarations have picked
    // between "sampler2D" and "sampler2DShadow". Clearing it sooner would lose the Shadow ending.
    depthComparisons_.Clear();
}

// Notes a texture that the body samples with a comparison, since GLSL needs a shadow sampler type
// for it. A null name is ignored, and a repeated one is stored once.
void GLSLTranslator::AddDepthComparison(const char* textureName) {
    if (!textureName || IsDepthComparison(textureName)) return;
    depthComparisons_.Add(nString(textureName));
}

bool GLSLTranslator::IsDepthComparison(const char* textureName) const {
    for (int32_t i = 0; i < depthComparisons_.Count(); ++i) {
        if (depthComparisons_[i] == textureName) return true;
    }
    return false;
}

void GLSLTranslator::EmitIdentifier(const VariableNode* variable) {
    // A description constant used by its bare name gets the same text as "constants.name", so both
    // spellings reach one uniform.
    if (variable->isDescriptionConstant) {
        WriteFormat("_const%c_%s", StageLetter(), variable->name.Get());
    } else {
        Write(VariableName(variable).Get());
    }
}

void GLSLTranslator::EmitVariableDeclaration(const DeclarationNode* declaration, bool bufferInstance) {
    // After reporting the error, the declaration is still written, as an ordinary one without the
    // buffer semantic.
    if (bufferInstance) Fail("variable semantics are not supported.");
    Translator::EmitVariableDeclaration(declaration, false);
}

// Writes the list as a GLSL array constructor, for example " = vec2[]" followed by the items in
// parentheses. The brackets stay empty because GLSL counts the items itself, and the element type
// comes from the assigned variable with its array size taken off.
void GLSLTranslator::EmitInitializerList(const OperatorNode* assignment) {
    TypeInfo elementType = TypeOfNode(assignment->left);
    elementType.arraySize = 0;
    WriteFormat(" = %s[]\n", GetTypeName(elementType).Get());
    WriteIndent();
    Write("(\n");
    ++depth_;
    const Node* list = assignment->right;
    if (list && list->kind == NODE_DECLARATION) {
        const DeclarationNode* items = static_cast<const DeclarationNode*>(list);
        for (int32_t i = 0; i < items->children.Count(); ++i) {
            if (i > 0) Write(",\n");
            WriteIndent();
            Emit(items->children[i]);
        }
    }
    --depth_;
    Write("\n");
    WriteIndent();
    Write(")");
}

// Rewrites "object.member" for the four stage objects. True means the text has been written or an
// error reported; false hands the node back to EmitOperator, which then writes it as a usual
// member access, such as a swizzle or a structure field.
bool GLSLTranslator::EmitMemberAccess(const OperatorNode* access) {
    if (!access->left || access->left->kind != NODE_VARIABLE || !access->right ||
        access->right->kind != NODE_VARIABLE) {
        return false;
    }
    const char* object = static_cast<const VariableNode*>(access->left)->name.Get();
    const char* member = static_cast<const VariableNode*>(access->right)->name.Get();
    if (strcmp(object, "input") == 0) return EmitInputVariable(member, access->type);
    if (strcmp(object, "output") == 0) return EmitOutputReference(member);
    if (strcmp(object, "constants") == 0) return GetConstantName(member, access->type);
    if (strcmp(object, "texture") == 0) return GetTextureName(member);
    return false;
}

void GLSLTranslator::EmitOperator(const OperatorNode* op) {
    if (op->op == OP_MEMBER && EmitMemberAccess(op)) return;
    Translator::EmitOperator(op);
}

// Handles the inputs that the system supplies. True tells the caller to write nothing more, and
// that holds for the refused names too: Fail has reported them, so they must not turn into a
// varying or an attribute as well.
bool GLSLTranslator::EmitInputReference(const char* member) {
    static const char* const kUnsupported[] = {"dispatch_id",         "dispatch_size",   "hit_attribute",
                                               "instance_custom_id",  "primitive_id",    "ray_length",
                                               "world_ray_direction", "world_ray_origin"};
    if (strcmp(member, "face_direction") == 0) {
        Write("(gl_FrontFacing ? 1.0f : -1.0f)");
        return true;
    }
    if (strcmp(member, "instance_id") == 0) {
        Write("gl_InstanceID");
        return true;
    }
    if (strcmp(member, "is_front_facing") == 0) {
        Write("gl_FrontFacing");
        return true;
    }
    if (strcmp(member, "vertex_id") == 0) {
        Write("gl_VertexID");
        return true;
    }
    for (const char* name : kUnsupported) {
        if (strcmp(member, name) == 0) {
            Fail("'input.%s' is not supported.", member);
            return true;
        }
    }
    return false;
}

// Built-in names are tried first, so they win over a declared input of the same name. What remains
// is an attribute in the vertex stage, a varying or the window position in the pixel stage, and
// false elsewhere.
bool GLSLTranslator::EmitInputVariable(const char* member, const TypeInfo&) {
    if (EmitInputReference(member)) return true;
    if (stage_ == STAGE_VERTEX) {
        WriteFormat("_in_%s", member);
        return true;
    }
    if (stage_ == STAGE_PIXEL) {
        if (IsPositionName(member)) {
            // OpenGL counts gl_FragCoord.y from the bottom edge by default, so it is subtracted
            // from the viewport height to run downwards: with a height of 720, 0.5 becomes 719.5.
            // The letter f is fixed because this branch belongs to the pixel stage.
            WriteFormat("vec4(gl_FragCoord.x, _constf_%s.y - gl_FragCoord.y, gl_FragCoord.zw)", "viewport_dimensions");
            // Tells EmitConstantDeclarations to declare the uniform used in this expression;
            // without it the shader would name an unknown variable.
            viewportFlag_ = true;
        } else {
            WriteFormat("_vary_%s", member);
        }
        return true;
    }
    return false;
}

// The vertex stage writes the names that the pixel stage reads in EmitInputVariable, so the
// "_vary_" form has to stay the same in both.
bool GLSLTranslator::EmitOutputReference(const char* member) {
    if (stage_ == STAGE_VERTEX) {
        if (IsPositionName(member)) {
            Write("gl_Position");
        } else {
            WriteFormat("_vary_%s", member);
        }
        return true;
    }
    if (stage_ == STAGE_PIXEL) {
        WriteFormat("_out_%s", member);
        return true;
    }
    return false;
}

// Writes the name into the output instead of returning it; the result says that the access is
// dealt with. The type is unused here, but an override receives it.
bool GLSLTranslator::GetConstantName(const char* member, const TypeInfo&) {
    WriteFormat("_const%c_%s", StageLetter(), member);
    return true;
}

bool GLSLTranslator::GetTextureName(const char* member) {
    WriteFormat("_tex_%s", member);
    return true;
}

// Writes the arguments from index first onwards, with commas between them and none in front. A
// null list or a start past its end writes nothing.
void GLSLTranslator::EmitArguments(const nArray<Node*>* arguments, int32_t first) {
    for (int32_t i = first; arguments && i < arguments->Count(); ++i) {
        if (i > first) Write(", ");
        Emit((*arguments)[i]);
    }
}

// Wraps the text in a temporary literal node and sends it through the virtual EmitLiteral. That
// lets ES 1.00 drop the suffix, turning "0.0f" into "0.0", so shared rewrites need not know the
// dialect.
void GLSLTranslator::EmitFloatText(const char* text) {
    LiteralNode literal;
    literal.kind = NODE_LITERAL;
    literal.type = MakeVectorType(BASE_FLOAT, 1);
    literal.text.Set(text);
    EmitLiteral(&literal);
}

// Refuses the builtins this target cannot express. The call is still written after Fail, so the
// surrounding text keeps its form.
void GLSLTranslator::EmitFunctionCall(const FunctionNode* call) {
    if (call->builtin) {
        switch (call->op) {
            case INTRINSIC_FLOAT_BITS_TO_UINT:
            case INTRINSIC_OBJECT_SPACE_TO_WORLD:
            case INTRINSIC_TRACE:
            case INTRINSIC_UNPACK_UNORM4:
                Fail("function '%s' is not supported.", call->name.Get());
                Translator::EmitFunctionCall(call);
                return;
            default:
                break;
        }
    }
    EmitGLSLCall(call);
}

void GLSLTranslator::EmitGLSLCall(const FunctionNode* call) {
    const nArray<Node*>* arguments = Arguments(call);
    int32_t count = arguments ? arguments->Count() : 0;
    // User functions and builtins without arguments need no rewriting; from here on the first
    // argument is known to exist.
    if (!call->builtin || count == 0) {
        Translator::EmitFunctionCall(call);
        return;
    }
    const Node* first = (*arguments)[0];
    switch (call->op) {
        case INTRINSIC_ANY:
        case INTRINSIC_ALL: {
            // GLSL's any and all take boolean vectors only, so the operand is converted first: a
            // vec3 gives "any(bvec3(v))". A scalar has no such overload and becomes "bool(x)".
            int32_t size = TypeOfNode(first).vectorSize;
            if (size <= 1) {
                Write("bool(");
                Emit(first);
                Write(")");
            } else {
                WriteFormat("%s(bvec%i(", call->name.Get(), size);
                Emit(first);
                Write("))");
            }
            return;
        }
        case INTRINSIC_SAMPLE_COMPARE:
        case INTRINSIC_SAMPLE_COMPARE_OFFSET:
            // With too few arguments for the rewrite, the case falls out of the switch to the
            // plain call at the end.
            if (count < 3) break;
            // Has to happen while the body is written, because the declaration of this sampler
            // picks its type from the list afterwards.
            AddDepthComparison(TextureArgumentName(first));
            WriteFormat("%s(", GetBuiltinName(call).Get());
            Emit(first);
            // A 2D shadow lookup takes the coordinates and the reference depth in one vec3. The
            // depth is mapped from -1..1 to 0..1: -1 becomes 0, 0 becomes 0.5 and 1 stays 1. The
            // plain "0.5f" spelling is fine because ES 1.00 refuses these intrinsics before
            // reaching this point.
            Write(", vec3(");
            Emit((*arguments)[1]);
            Write(", 0.5f * (");
            Emit((*arguments)[2]);
            Write(") + 0.5f), 0.0f");
            if (call->op == INTRINSIC_SAMPLE_COMPARE_OFFSET && count > 3) {
                Write(", ");
                Emit((*arguments)[3]);
            }
            Write(")");
            return;
        case INTRINSIC_SATURATE:
            Write("clamp(");
            Emit(first);
            Write(", ");
            // Goes through EmitFloatText because ES 1.00 also uses this rewrite and has no "f"
            // suffix.
            EmitFloatText("0.0f");
            Write(", ");
            EmitFloatText("1.0f");
            Write(")");
            return;
        case INTRINSIC_SIGN:
            // GLSL's sign returns the type of its operand, but the intrinsic yields integers, so a
            // vec3 operand gives "ivec3(sign(v))".
            WriteFormat("%s(sign(", VectorTypeText(BASE_INT, call->type.vectorSize).Get());
            Emit(first);
            Write("))");
            return;
        case INTRINSIC_SINCOS:
            if (count < 3) break;
            // GLSL has no sincos, so it becomes two assignments, "s = sin(x); c = cos(x)", and the
            // caller ends the second. The angle is written twice and so evaluated twice.
            Emit((*arguments)[1]);
            Write(" = sin(");
            Emit(first);
            Write("); ");
            Emit((*arguments)[2]);
            Write(" = cos(");
            Emit(first);
            Write(")");
            return;
        default:
            break;
    }
    Translator::EmitFunctionCall(call);
}

// ---- OpenGL ES 3.00 ----

void ESSL30Translator::EmitHeader() {
    const char* precision = nullptr;
    if (stage_ == STAGE_PIXEL) {
        precision = "precision highp float;\nprecision lowp sampler2DShadow;\nprecision lowp sampler3D;\n\n";
    } else if (stage_ == STAGE_VERTEX) {
        precision = "precision lowp sampler3D;\n\n";
    }
    if (!precision) return;
    PrependHeader(precision);
}

// The location is the output's place in the description, so reordering pixelOutputs moves the
// outputs to other render targets.
void ESSL30Translator::EmitPixelOutputs() {
    HeaderGroupBreak();
    for (int32_t i = 0; i < description_->pixelOutputs.Count(); ++i) {
        HeaderFormat("layout(location = %i) out vec4 _out_%s;\n", i, description_->pixelOutputs[i].Get());
    }
}

// ---- OpenGL ES 1.00 ----

void ESSL20Translator::EmitHeader() {
    if (stage_ != STAGE_PIXEL) return;
    PrependHeader(
        "#if defined(GL_FRAGMENT_PRECISION_HIGH)\n\nprecision highp float;\n\n#else\n\nprecision mediump "
        "float;\n\n#endif\n\n");
}

// ES 1.00 has no overloaded texture(): the function name carries the sampler kind, taken from the
// first argument. An unknown kind or a missing argument gives texture2D.
nString ESSL20Translator::GetBuiltinName(const FunctionNode* call) {
    if (call->builtin && call->op == INTRINSIC_SAMPLE) {
        const nArray<Node*>* arguments = Arguments(call);
        int32_t kind = arguments && arguments->Count() > 0 ? TypeOfNode((*arguments)[0]).textureKind : 0;
        static const char* const kNames[] = {"texture2D", "texture3D", "textureCube"};
        return nString(kind >= 0 && kind <= 2 ? kNames[kind] : kNames[0]);
    }
    return Translator::GetBuiltinName(call);
}

// Types pass through here for declarations and casts alike, so an unsigned type is reported
// wherever its name is needed.
nString ESSL20Translator::GetTypeName(const TypeInfo& type) {
    if (type.baseType == BASE_UINT) Fail("unsigned integers are not supported.");
    return GLSLTranslator::GetTypeName(type);
}

void ESSL20Translator::EmitLiteral(const LiteralNode* literal) {
    const nString& text = literal->text;
    // ES 1.00 does not know the float suffix, so "1.0f" is written as "1.0". The length test
    // guards the look at the last character.
    if (literal->type.baseType == BASE_FLOAT && text.Length() > 0 &&
        (text.Get()[text.Length() - 1] == 'f' || text.Get()[text.Length() - 1] == 'F')) {
        WriteFormat("%.*s", text.Length() - 1, text.Get());
        return;
    }
    // A uint literal is written with its "u", which ES 1.00 has no form for.
    if (literal->type.baseType == BASE_UINT) Fail("unsigned integers are not supported.");
    Write(text.Get());
}

// Bit operators are reported and then still written by the base class. Modulo is different: it can
// be replaced, so it returns without reaching the base class.
void ESSL20Translator::EmitOperator(const OperatorNode* op) {
    switch (op->op) {
        case OP_BITWISE_NOT:
        case OP_BITWISE_AND:
        case OP_BITWISE_OR:
        case OP_BITWISE_XOR:
        case OP_LEFT_SHIFT:
        case OP_RIGHT_SHIFT:
        case OP_ASSIGN_AND:
        case OP_ASSIGN_OR:
        case OP_ASSIGN_XOR:
        case OP_ASSIGN_LEFT_SHIFT:
        case OP_ASSIGN_RIGHT_SHIFT:
            Fail("bit-wise operations are not supported.");
            break;
        case OP_MODULO:
        case OP_ASSIGN_MODULO:
            EmitModulo(op);
            return;
        default:
            break;
    }
    GLSLTranslator::EmitOperator(op);
}

// Builds the integer remainder from the float function mod, so "a % b" on ints becomes
// "int(mod(float(a), float(b)))". An assignment such as "a %= b" first writes "a = ", which puts
// the left operand in the text twice.
void ESSL20Translator::EmitModulo(const OperatorNode* op) {
    if (op->op == OP_ASSIGN_MODULO) {
        Emit(op->left);
        Write(" = ");
    }
    TypeInfo floatType = MakeVectorType(BASE_FLOAT, TypeOfNode(op->left).vectorSize);
    nString floatName = GetTypeName(floatType);
    WriteFormat("%s(mod(%s(", GetTypeName(op->type).Get(), floatName.Get());
    Emit(op->left);
    WriteFormat("), %s(", floatName.Get());
    Emit(op->right);
    Write(")))");
}

void ESSL20Translator::EmitFunctionCall(const FunctionNode* call) {
    if (call->builtin) {
        switch (call->op) {
            case INTRINSIC_ROUND:
            case INTRINSIC_SAMPLE_COMPARE:
            case INTRINSIC_SAMPLE_COMPARE_OFFSET:
            case INTRINSIC_SAMPLE_GRAD:
            case INTRINSIC_SAMPLE_LOD:
            case INTRINSIC_SAMPLE_LOD_OFFSET:
            case INTRINSIC_TRANSPOSE:
                Fail("function '%s' is not supported.", call->name.Get());
                return;
            case INTRINSIC_ABS:
            case INTRINSIC_CLAMP:
            case INTRINSIC_MAX:
            case INTRINSIC_MIN:
            case INTRINSIC_SIGN:
                // The float versions of these five exist in ES 1.00 and go on to the base class;
                // an integer result takes the detour through floats.
                if (call->type.baseType != BASE_FLOAT) {
                    EmitFloatIntrinsic(call);
                    return;
                }
                break;
            default:
                break;
        }
    }
    GLSLTranslator::EmitFunctionCall(call);
}

// ES 1.00 has these intrinsics for floats only: compute in floats, convert the result back.
void ESSL20Translator::EmitFloatIntrinsic(const FunctionNode* call) {
    int32_t size = call->type.vectorSize;
    nString floatName = GetTypeName(MakeVectorType(BASE_FLOAT, size));
    // The arguments are converted one by one to the float type of the result's size: max on two
    // ivec2 values becomes "ivec2(max(vec2(a), vec2(b)))". The size is shared, so a scalar
    // argument is widened to the vector.
    WriteFormat("%s(%s(", GetTypeName(MakeVectorType(BASE_INT, size)).Get(), call->name.Get());
    const nArray<Node*>* arguments = Arguments(call);
    for (int32_t i = 0; arguments && i < arguments->Count(); ++i) {
        if (i > 0) Write(", ");
        WriteFormat("%s(", floatName.Get());
        Emit((*arguments)[i]);
        Write(")");
    }
    Write("))");
}

// ES 1.00 has no array constructors, so the list becomes one assignment per element after the
// declaration. That needs statements, which cannot stand outside a function, hence the error in
// global scope.
void ESSL20Translator::EmitInitializerList(const OperatorNode* assignment) {
    if (!inFunctionBody_) {
        Fail("array declarations in global scope are not supported.");
        return;
    }
    const Node* list = assignment->right;
    if (!list || list->kind != NODE_DECLARATION || !assignment->left || assignment->left->kind != NODE_VARIABLE) {
        return;
    }
    nString name = UserName(static_cast<const VariableNode*>(assignment->left)->name.Get());
    const DeclarationNode* items = static_cast<const DeclarationNode*>(list);
    for (int32_t i = 0; i < items->children.Count(); ++i) {
        // Ends the statement before it, at first the declaration itself. The last assignment is
        // left open for the caller to end: "float a[2]; a[0] = x; a[1] = y".
        Write(";\n");
        WriteIndent();
        WriteFormat("%s[%i] = ", name.Get(), i);
        Emit(items->children[i]);
    }
}

// Overrides the inputs that ES 1.00 spells differently or lacks; is_front_facing and the names
// refused by all the GL targets are left to the base class.
bool ESSL20Translator::EmitInputReference(const char* member) {
    if (strcmp(member, "face_direction") == 0) {
        Write("(gl_FrontFacing ? 1.0 : -1.0)");
        return true;
    }
    if (strcmp(member, "instance_id") == 0 || strcmp(member, "vertex_id") == 0) {
        Fail("'input.%s' is not supported.", member);
        return true;
    }
    return GLSLTranslator::EmitInputReference(member);
}

bool ESSL20Translator::EmitInputVariable(const char* member, const TypeInfo& type) {
    // Attributes are floats in ES 1.00: a non-float input is read through the int type.
    for (int32_t i = 0; stage_ == STAGE_VERTEX && i < description_->vertexInputs.Count(); ++i) {
        const VertexInputEntry& input = description_->vertexInputs[i];
        if (input.id == member && input.type.baseType != BASE_FLOAT) {
            // Undoes the change made in EmitVertexInputs: an ivec4 input "bones" is declared as
            // "attribute vec4 _in_bones" and read as "ivec4(_in_bones)". Both places test for
            // BASE_FLOAT and must keep doing so.
            WriteFormat("%s(_in_%s)", VectorTypeText(BASE_INT, input.type.vectorSize).Get(), member);
            return true;
        }
    }
    return GLSLTranslator::EmitInputVariable(member, type);
}

bool ESSL20Translator::EmitOutputReference(const char* member) {
    if (stage_ == STAGE_PIXEL) {
        // ES 1.00 has a built-in colour output instead of declared ones, so the member name is
        // dropped and EmitPixelOutputs is empty in this class.
        Write("gl_FragColor");
        return true;
    }
    return GLSLTranslator::EmitOutputReference(member);
}

void ESSL20Translator::EmitVertexInputs() {
    for (int32_t i = 0; i < description_->vertexInputs.Count(); ++i) {
        const VertexInputEntry& input = description_->vertexInputs[i];
        TypeInfo type = input.type;
        if (type.baseType != BASE_FLOAT) type = MakeVectorType(BASE_FLOAT, type.vectorSize);
        HeaderFormat("attribute %s _in_%s;\n", GetTypeName(type).Get(), input.id.Get());
    }
}

// ES 1.00 uses the word varying on both sides, so the vertex stage reuses the pixel stage's
// declarations and adds just the group break.
void ESSL20Translator::EmitVaryingOutputs() {
    HeaderGroupBreak();
    EmitVaryingInputs();
}

void ESSL20Translator::EmitVaryingInputs() {
    for (int32_t i = 0; i < description_->vertexOutputs.Count(); ++i) {
        const VertexOutputEntry& output = description_->vertexOutputs[i];
        if (output.isPosition) continue;
        HeaderFormat("varying %s _vary_%s;\n", GetTypeName(output.type).Get(), output.id.Get());
    }
}

}  // namespace ShaderTool
