// Edge cases of the translators on hand-made stages: the base layout, the GLSL family's
// interface and rewrites, the Vulkan layout, and every construct a target refuses.
#include <gtest/gtest.h>

#include <string>

#include "ParserTestSupport.h"
#include "ShaderToolTestSupport.h"
#include "TranslatorTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"

using namespace ShaderTool;

namespace {

// Each test edits run_.Description() and then translates hand-written code against it. Edits stay
// in force for the rest of that test, so the order of edits and translations matters; googletest
// builds a new fixture for each test, so nothing carries over to the next.
class TranslatorTest : public ShaderToolFileTest {
protected:
    void SetUp() override {
        ShaderToolFileTest::SetUp();
        FillTestDescription(&run_.Description());
    }
    // The translated text, or "FAILED" and the log.
    std::string Translate(const char* code, int32_t stage, uint32_t target) {
        // A refusal comes back as text, so a search for an expected piece fails and prints the log
        // instead of an empty string.
        TranslatedStage result = run_.TranslateStage(code, stage, target);
        return result.ok ? result.text : "FAILED\n" + result.log;
    }
    // The text from the first line starting with "void main()" on.
    std::string Main(const char* code, int32_t stage, uint32_t target) {
        // Cuts off the declarations so that a test can compare the body alone. Without the marker
        // the whole text is returned, which lets a "FAILED" result with its log reach the
        // assertion message.
        std::string text = Translate(code, stage, target);
        size_t at = text.find("void main()");
        return at == std::string::npos ? text : text.substr(at);
    }

    // One run serves all translations of a test, so its translators are used again. Two tests
    // below rely on this to see that nothing of an earlier stage remains.
    TranslationRun run_;
};

const char* const kPixelMain = "void main()\n{\n%s\n}\n";

// The body is an argument and not the format, so percent signs in it are copied as they are. The
// frame takes 17 characters and the terminator one, so a body may have up to 2030 characters;
// snprintf would cut a longer one and the closing brace would be lost.
std::string PixelCode(const std::string& body) {
    char buffer[2048];
    snprintf(buffer, sizeof(buffer), kPixelMain, body.c_str());
    return buffer;
}

// The sources stand on one line, so the breaks, tabs and empty lines in the expected texts come
// from the translator alone. The bodies also pass through the GLSL rewrites: 0.0 becomes 0.0f,
// float4 becomes vec4 and output.color becomes _out_color.
TEST_F(TranslatorTest, BaseLayoutOfStatements) {
    struct Case {
        const char* body;
        const char* expected;
    } cases[] = {
        // An assignment and a for loop are separated by an empty line.
        {"float a = 0.0; a = 1.0; for (int i = 0; i < 2; i++) a += 1.0; output.color = float4(a, a, a, a);",
         "\tfloat a = 0.0f;\n\ta = 1.0f;\n\n\tfor (int i = 0; i < 2; i++)\n\t\ta += 1.0f;\n\n"
         "\t_out_color = vec4(a, a, a, a);\n"},
        // else if on one line, single statements one level deeper.
        {"float a = 0.0; if (a > 1.0) a = 1.0; else if (a < 0.0) a = 2.0; else a = 3.0; output.color = float4(a, a, a, "
         "a);",
         "\tfloat a = 0.0f;\n\n\tif (a > 1.0f)\n\t\ta = 1.0f;\n\telse if (a < 0.0f)\n\t\ta = 2.0f;\n\telse\n"
         "\t\ta = 3.0f;\n\n\t_out_color = vec4(a, a, a, a);\n"},
        // A do-while with a block body.
        {"float a = 0.0; do { a += 1.0; } while (a < 3.0); output.color = float4(a, a, a, a);",
         "\tfloat a = 0.0f;\n\n\tdo\n\t{\n\t\ta += 1.0f;\n\t}\t\n\twhile (a < 3.0f);\n\n"
         "\t_out_color = vec4(a, a, a, a);\n"},
    };
    for (const Case& c : cases) {
        std::string text = Main(PixelCode(c.body).c_str(), STAGE_PIXEL, TARGET_GLSL31);
        // The expected piece sits between main's braces and the comparison is for equality, so
        // anything written after main would fail too.
        EXPECT_EQ(std::string("void main()\n{\n") + c.expected + "}\n", text) << c.body;
    }
}

// Drives a plain Translator without a target's rewrites: although TARGET_GLSL31 is passed, float3
// and output.color keep their source spelling. What remains is the shared layout: f suffixes, an
// empty line between functions, and an array initializer spread over lines with an empty line
// after it.
TEST_F(TranslatorTest, BaseTranslatorWritesTheNeutralText) {
    CompilerLog log;
    Translator base(&log);
    ParserContext parser(&log);
    ShaderSource source;
    source.file.Set("test.vqsl");
    source.code.Set(
        "float Half(float x);\nfloat Twice(float x)\n{\n    return x * 2.0;\n}\nfloat Half(float x)\n{\n    return x * "
        "0.5;\n}\nvoid main()\n{\n    float pair[2] = {1.0, 2.0};\n    float3 v = float3(pair[0], pair[1], "
        "Half(Twice(1.0)));\n    output.color = float4(v, 1.0);\n}\n");
    source.stage = STAGE_PIXEL;
    ShaderDescription description;
    FillTestDescription(&description);
    // The base translator walks the tree this parser holds, so the parse must succeed first, and
    // both get the same description.
    ASSERT_TRUE(parser.Parse(&description, &source)) << log.text.Get();
    ASSERT_TRUE(base.Translate(&description, TARGET_GLSL31, 0, STAGE_PIXEL, parser.Root()));
    EXPECT_STREQ(
        "float Half(float x);\n\nfloat Twice(float x)\n{\n\treturn x * 2.0f;\n}\n\nfloat Half(float x)\n{\n\treturn x "
        "* "
        "0.5f;\n}\n\nvoid main()\n{\n\tfloat pair[2] =\n\t{\n\t\t1.0f,\n\t\t2.0f\n\t};\n\n\tfloat3 v = float3(pair[0], "
        "pair[1], Half(Twice(1.0f)));\n\toutput.color = float4(v, 1.0f);\n}\n",
        base.Text());
}

// GLSL's any and all take boolean vectors only, so a call on a scalar has to become a conversion.
// The case covers a float variable and an int literal.
TEST_F(TranslatorTest, AnyAndAllOfAScalarBecomeABoolConversion) {
    std::string text =
        Main(PixelCode("float x = 1.0; if (all(x) || any(2)) x = 0.0; output.color = float4(x, x, x, x);").c_str(),
             STAGE_PIXEL, TARGET_GLSL31);
    EXPECT_NE(std::string::npos, text.find("if (bool(x) || bool(2))")) << text;
}

TEST_F(TranslatorTest, BareDescriptionConstantsOfOlderVersions) {
    ShaderDescription& description = run_.Description();
    // With version 2.2 the code may name a constant without the "constants." prefix, as turn and
    // tint do here. The bare name must still resolve to the pixel constant and get the target's
    // prefix: _constf_ in GLSL 3.1, _const_ in Vulkan GLSL and HLSL.
    description.version = ShaderXmlVersion(2, 2);
    ConstantEntry turn;
    turn.id.Set("turn");
    // A 3x3 matrix shows the conversion at the point of use: Vulkan wraps the constant in mat3()
    // and HLSL casts it to float3x3, while GLSL 3.1 uses the uniform directly. HLSL also needs
    // mul, because its * works component by component; the product with the vector tint stays a
    // plain *.
    turn.type = MakeMatrixType(3);
    description.pixelConstants.entries.Add(turn);
    const char* code = "void main()\n{\n    output.color = float4(float3(1.0, 0.0, 0.0) * turn, 1.0) * tint;\n}\n";
    struct Row {
        uint32_t target;
        const char* expected;
    } rows[] = {
        {TARGET_GLSL31, "_out_color = vec4(vec3(1.0f, 0.0f, 0.0f) * _constf_turn, 1.0f) * _constf_tint;"},
        {TARGET_SPIRV, "_out_color = vec4(vec3(1.0f, 0.0f, 0.0f) * mat3(_const_turn), 1.0f) * _const_tint;"},
        {TARGET_HLSL11,
         "output.color = float4(mul(float3(1.0f, 0.0f, 0.0f), (float3x3)(_const_turn)), 1.0f) * _const_tint;"},
    };
    for (const Row& row : rows) {
        std::string text = Translate(code, STAGE_PIXEL, row.target);
        EXPECT_NE(std::string::npos, text.find(row.expected)) << TargetName(row.target) << "\n" << text;
    }
}

TEST_F(TranslatorTest, ReservedUserNamesGetAPrefix) {
    // mix and vec3 are ordinary names in the source language but taken in GLSL. The declaration
    // and each later use must get the same prefix, or the text would refer to a name that does not
    // exist.
    std::string text = Main(
        PixelCode("float mix = 1.0; float3 vec3 = float3(mix, mix, mix); output.color = float4(vec3, mix);").c_str(),
        STAGE_PIXEL, TARGET_SPIRV);
    EXPECT_NE(std::string::npos, text.find("float _u_mix = 1.0f;")) << text;
    // Both meanings of vec3 meet in this line: the type written for float3 stays bare, and only
    // the user's variable becomes _u_vec3.
    EXPECT_NE(std::string::npos, text.find("vec3 _u_vec3 = vec3(_u_mix, _u_mix, _u_mix);")) << text;
    // Across the whole reserved list, upper case first.
    for (const char* name : {"Uniforms", "abs", "flat", "mod", "texture2D", "uvec4", "writeonly"}) {
        // Uniforms is the block name the Vulkan text uses, not a GLSL keyword, yet it is prefixed
        // for GLSL 3.1 as well.
        std::string code = std::string("float ") + name + " = 1.0; output.color = float4(" + name + ", 0.0, 0.0, 1.0);";
        std::string body = Main(PixelCode(code).c_str(), STAGE_PIXEL, TARGET_GLSL31);
        EXPECT_NE(std::string::npos, body.find(std::string("float _u_") + name + " = 1.0f;")) << name << "\n" << body;
    }
    // The counter-check: a name that is not reserved passes through unchanged, so prefixing every
    // name would fail here.
    std::string plain = Main(PixelCode("float shade = 1.0; output.color = float4(shade, 0.0, 0.0, 1.0);").c_str(),
                             STAGE_PIXEL, TARGET_GLSL31);
    EXPECT_NE(std::string::npos, plain.find("float shade = 1.0f;")) << plain;
}

TEST_F(TranslatorTest, HLSLInterfaceMembersWithReservedNamesMatchTheirUses) {
    ShaderDescription& description = run_.Description();
    // line and point are HLSL keywords for geometry primitives. Here they name interface members,
    // so the structure's declaration and the access through input or output must both be renamed.
    description.vertexOutputs[2].id.Set("line");
    description.vertexOutputs[2].used = true;
    description.vertexInputs[1].id.Set("point");
    std::string vertex = Translate(
        "void main()\n{\n    output.position = float4(input.position, 1.0);\n    output.line = input.point;\n}\n",
        STAGE_VERTEX, TARGET_HLSL11);
    EXPECT_NE(std::string::npos, vertex.find("\tfloat2 _u_point : VI1;")) << vertex;
    // Output 2 gets VO1, one below its index, while input 1 gets VI1, its own index. The semantics
    // do not depend on the renamed identifiers.
    EXPECT_NE(std::string::npos, vertex.find("\tfloat2 _u_line : VO1;")) << vertex;
    EXPECT_NE(std::string::npos, vertex.find("output._u_line = input._u_point;")) << vertex;
}

TEST_F(TranslatorTest, PixelPositionReadDeclaresTheViewportWithoutPixelConstants) {
    // With no pixel constants left, the read of input.position is the only reason for the viewport
    // uniform to be declared.
    run_.Description().pixelConstants.entries.Clear();
    std::string text = Translate("void main()\n{\n    output.color = input.position;\n}\n", STAGE_PIXEL, TARGET_GLSL31);
    EXPECT_NE(std::string::npos, text.find("uniform vec4 _constf_viewport_dimensions;\n")) << text;
    // OpenGL counts gl_FragCoord.y from the bottom, so the text subtracts it from the viewport
    // height: at height 720, a y of 0.5 becomes 719.5. The x, z and w components pass through as
    // they are.
    EXPECT_NE(std::string::npos,
              text.find("_out_color = vec4(gl_FragCoord.x, _constf_viewport_dimensions.y - gl_FragCoord.y, "
                        "gl_FragCoord.zw);"))
        << text;
    // Vulkan's gl_FragCoord already starts at the top by default, so the position is used directly
    // and the viewport must not appear at all.
    std::string vulkan =
        Translate("void main()\n{\n    output.color = input.position;\n}\n", STAGE_PIXEL, TARGET_SPIRV);
    EXPECT_NE(std::string::npos, vulkan.find("_out_color = gl_FragCoord;")) << vulkan;
    EXPECT_EQ(std::string::npos, vulkan.find("viewport")) << vulkan;
}

TEST_F(TranslatorTest, VertexStageWithoutConstantsWritesNoConstantsGroup) {
    // Constants and textures are both cleared, so no uniform should remain between the inputs and
    // main.
    run_.Description().vertexConstants.entries.Clear();
    run_.Description().textures.Clear();
    std::string text = Translate("void main()\n{\n    output.position = float4(input.position, 1.0);\n}\n",
                                 STAGE_VERTEX, TARGET_GLSL31);
    // The whole text is compared, empty lines included. _in_uv is declared though never read,
    // while the two outputs the code does not write become locals in main and not interface
    // variables.
    EXPECT_EQ(
        "in vec3 _in_position;\nin vec2 _in_uv;\n\n\nvoid main()\n{\n\tvec4 _unused_output_color;\n"
        "\tvec2 _unused_output_uv;\n\tgl_Position = vec4(_in_position, 1.0f);\n}\n",
        text);
}

TEST_F(TranslatorTest, EssL20WritesEveryPixelOutputAsFragColor) {
    // GLSL ES 1.00 pixel code here has the single target gl_FragColor, so a second output maps to
    // the same variable. Reading output.color gives that name too, which turns the second
    // assignment into gl_FragColor = gl_FragColor.
    run_.Description().pixelOutputs.Add(nString("glow"));
    std::string text = Main(PixelCode("output.color = float4(1.5, 0.0, 0.0, 1.0); output.glow = output.color;").c_str(),
                            STAGE_PIXEL, TARGET_ESSL20);
    // The literals carry no f suffix, unlike the other GLSL texts, because GLSL ES 1.00 has none.
    EXPECT_EQ("void main()\n{\n\tgl_FragColor = vec4(1.5, 0.0, 0.0, 1.0);\n\tgl_FragColor = gl_FragColor;\n}\n", text);
}

TEST_F(TranslatorTest, VulkanConstantBlocks) {
    // One description is changed step by step, and each expectation builds on the edits before it;
    // moving a block would change what the later ones see.
    ShaderDescription& description = run_.Description();
    const char* vertex = "void main()\n{\n    output.position = float4(input.position, 1.0) * constants.world;\n}\n";
    // Vertex block at 6 beside pixel constants, at 7 without them.
    EXPECT_NE(std::string::npos, Translate(vertex, STAGE_VERTEX, TARGET_SPIRV).find("binding = 6) uniform Uniforms"));
    // Stays cleared for the rest of the test. From here the vertex block no longer shares the set
    // with a pixel block and takes binding 7 itself.
    description.pixelConstants.entries.Clear();
    EXPECT_NE(std::string::npos, Translate(vertex, STAGE_VERTEX, TARGET_SPIRV).find("binding = 7) uniform Uniforms"));
    // Push constants: the offset before the first member only; none for offset 0.
    ConstantEntry second;
    second.id.Set("tint");
    second.type = MakeVectorType(BASE_FLOAT, 4);
    description.vertexConstants.entries.Add(second);
    // The offset turns the block from a bound uniform buffer into push constants. Only the first
    // member needs the qualifier: the mat4 takes 64 bytes from 16 on, so the vec4 follows at 80 by
    // the layout rules.
    description.vertexConstants.pushConstantOffset = 16;
    EXPECT_NE(std::string::npos, Translate(vertex, STAGE_VERTEX, TARGET_SPIRV)
                                     .find("layout(push_constant) uniform Uniforms\n{\n\tlayout(offset = 16) mat4 "
                                           "_const_world;\n\tvec4 _const_tint;\n};\n"));
    // Offset 0 is a real value, not a sign for "no push constants": the block stays push_constant
    // and only the offset qualifier goes away.
    description.vertexConstants.pushConstantOffset = 0;
    EXPECT_NE(std::string::npos,
              Translate(vertex, STAGE_VERTEX, TARGET_SPIRV)
                  .find("layout(push_constant) uniform Uniforms\n{\n\tmat4 _const_world;\n\tvec4 _const_tint;\n};\n"));
    // No constants, no block.
    description.vertexConstants.entries.Clear();
    // The code no longer reads constants.world, which has just been removed. The push-constant
    // offset is still 0 here, so this also shows that an offset without entries writes no block.
    EXPECT_EQ(std::string::npos, Translate("void main()\n{\n    output.position = float4(input.position, 1.0);\n}\n",
                                           STAGE_VERTEX, TARGET_SPIRV)
                                     .find("Uniforms"));
}

TEST_F(TranslatorTest, VulkanRayTracingStages) {
    ShaderDescription& description = run_.Description();
    // A payload's slot becomes its location in the Vulkan text and is the number trace names as
    // its last argument.
    description.rayPayloads[0].slot = 0;
    RayPayloadEntry second;
    second.id.Set("shadow");
    // A vector of one component stands for a scalar, so the payload is declared as float.
    second.type = MakeVectorType(BASE_FLOAT, 1);
    second.slot = 1;
    description.rayPayloads.Add(second);
    // Marks the texture for the ray-generation stage; its slot 5 then appears as binding 5 in set
    // 2.
    description.textures[1].stages |= 1u << STAGE_RGEN;
    description.textures[1].slot = 5;
    std::string text = Translate(
        "float Helper(float x)\n{\n    return x;\n}\nvoid main()\n{\n    float4 s = sampleTextureLod(texture.shadow, "
        "float2(0.0, 0.0), 0.0);\n    ray_payloads.shadow = Helper(s.x);\n    trace(0u, 255u, 0u, 0u, float3(0.0, 0.0, "
        "0.0), 0.0, float3(0.0, 0.0, 1.0), 10.0, 1u);\n}\n",
        STAGE_RGEN, TARGET_SPIRV);
    // GLSL wants #extension before any other code, so the line must be the very start of the
    // translated text; the caller puts the version prefix before it.
    EXPECT_EQ(0u, text.find("#extension GL_NV_ray_tracing : require\n\n")) << text;
    // The payloads stand before the helper function because a GLSL global must be declared before
    // the functions that use it.
    EXPECT_NE(std::string::npos,
              text.find("layout(location = 0) rayPayloadNV vec4 _pay_hit;\nlayout(location = 1) rayPayloadNV float "
                        "_pay_shadow;\n\nfloat Helper"))
        << text;
    // The first and last occurrence being the same means there is exactly one; the expectation
    // above rules out that both searches found nothing.
    EXPECT_EQ(text.find("rayPayloadNV vec4"), text.rfind("rayPayloadNV vec4")) << "payloads written once";
    EXPECT_NE(std::string::npos, text.find("layout(set = 2, binding = 5) uniform sampler2D _tex_shadow;")) << text;
    EXPECT_NE(std::string::npos, text.find("textureLod(_tex_shadow, vec2(0.0f, 0.0f), 0.0f)")) << text;
    // The nine source arguments become eleven. The acceleration structure goes in front, a literal
    // 0 is put in as the record stride after the third number, and the payload number loses its u
    // because traceNV takes an int constant there.
    EXPECT_NE(std::string::npos,
              text.find("traceNV(_acceleration_structure, 0u, 255u, 0u, 0, 0u, vec3(0.0f, 0.0f, 0.0f), 0.0f, "
                        "vec3(0.0f, 0.0f, 1.0f), 10.0f, 1);"))
        << text;

    // Marking the payload as input makes the hit stage declare it with rayPayloadInNV, the form
    // for a payload that belongs to the calling trace.
    description.rayPayloads[0].input = true;
    std::string hit = Translate("void main()\n{\n    ray_payloads.hit = float4(input.hit_attribute, 0.0, 1.0);\n}\n",
                                STAGE_RCHIT, TARGET_SPIRV);
    EXPECT_NE(std::string::npos,
              hit.find("layout(set = 0, binding = 1) uniform accelerationStructureNV _acceleration_structure;\n"
                       "hitAttributeNV vec2 _hit_attribute;\n"))
        << hit;
    EXPECT_NE(std::string::npos, hit.find("rayPayloadInNV vec4 _pay_hit;")) << hit;
}

TEST_F(TranslatorTest, HLSLInterfaceAndRewrites) {
    // One shader gathers the rewrites whose choice depends on operand types: matrix products
    // against scalar products, and a constructor fed with a scalar against one fed with a vector.
    const char* vertex =
        "float scale = 2.0;\nvoid main()\n{\n    float4x4 m = constants.world;\n    m *= constants.world;\n"
        "    float4 v = float4(1.0);\n    float4 same = float4(v);\n    v = v * 2.0;\n"
        "    output.position = float4(input.position, float(input.vertex_id)) * m * scale;\n}\n";
    std::string text = Translate(vertex, STAGE_VERTEX, TARGET_HLSL11);
    EXPECT_NE(std::string::npos, text.find("\tfloat2 uv : VI1;\n\tuint _vertex_id : SV_VertexID;\n};")) << text;
    // In HLSL a plain global belongs to the constants and its initializer does not take effect, so
    // static is needed to keep the value 2.0.
    EXPECT_NE(std::string::npos, text.find("static float scale = 2.0f;")) << text;
    // The compound m *= world has to be opened into an assignment, since mul is a function and has
    // no assigning form.
    EXPECT_NE(std::string::npos, text.find("m = mul(m, _const_world);")) << text;
    // HLSL's float4 constructor needs four components, so spreading one scalar is written as a
    // cast. The next line, float4(v), already has four and stays a constructor.
    EXPECT_NE(std::string::npos, text.find("float4 v = (float4)(1.0f);")) << text;
    EXPECT_NE(std::string::npos, text.find("float4 same = float4(v);")) << text;
    EXPECT_NE(std::string::npos, text.find("v = v * 2.0f;")) << text;
    // The chain is read from left to right: vector times matrix becomes mul with the vector first,
    // and that result times the scalar keeps its *.
    EXPECT_NE(std::string::npos,
              text.find("output.position = mul(float4(input.position, float(input._vertex_id)), m) * scale;"))
        << text;
    std::string plain = Translate("void main()\n{\n    output.position = float4(input.position, 1.0);\n}\n",
                                  STAGE_VERTEX, TARGET_HLSL11);
    // The vertex index is a member of the input structure only if the code reads it, as the first
    // text did and this one does not.
    EXPECT_EQ(std::string::npos, plain.find("_vertex_id")) << plain;

    // face_direction and is_front_facing are two views of the same member, so reading both must
    // still declare _facing once. The direction is derived from the bool as 1.0 or -1.0.
    std::string pixel = Translate(
        "void main()\n{\n    float side = input.face_direction;\n    if (input.is_front_facing)\n        side = 2.0;\n"
        "    output.color = float4(side, side, side, side);\n}\n",
        STAGE_PIXEL, TARGET_HLSL11);
    EXPECT_NE(std::string::npos, pixel.find("\tbool _facing : SV_IsFrontFace;\n};")) << pixel;
    EXPECT_EQ(pixel.find("_facing : "), pixel.rfind("_facing : ")) << "declared once";
    EXPECT_NE(std::string::npos, pixel.find("float side = (input._facing ? 1.0f : -1.0f);")) << pixel;
}

TEST_F(TranslatorTest, HLSL12RegistersAndRootSignature) {
    const char* vertex = "void main()\n{\n    output.position = float4(input.position, 1.0) * constants.world;\n}\n";
    const char* pixel = "void main()\n{\n    output.color = constants.tint;\n}\n";
    // The same numbering as in Vulkan: the vertex block moves to b6 because the test description
    // has pixel constants, which take b7.
    EXPECT_NE(std::string::npos,
              Translate(vertex, STAGE_VERTEX, TARGET_HLSL12).find("cbuffer Constants : register(b6)"));
    EXPECT_NE(std::string::npos, Translate(pixel, STAGE_PIXEL, TARGET_HLSL12).find("cbuffer Constants : register(b7)"));
    TranslatedStage plain = run_.TranslateStage(pixel, STAGE_PIXEL, TARGET_HLSL12, LEVEL_HLSL12_DEFAULT);
    EXPECT_EQ(std::string::npos, plain.text.find("ROOT_SIGNATURE")) << plain.text;
    EXPECT_EQ(std::string::npos, plain.text.find("#pragma")) << plain.text;
    TranslatedStage console =
        run_.TranslateStage(pixel, STAGE_PIXEL, TARGET_HLSL12, LEVEL_HLSL12_DEFAULT | LEVEL_HLSL12_XBOX_SX);
    // The macro has to open the text, and the attribute that uses it stands directly before main
    // inside an #if, so compilers without those definitions never see the attribute.
    EXPECT_EQ(0u, console.text.find("#define ROOT_SIGNATURE \\\n\t\"RootFlags(\" \\\n")) << console.text;
    EXPECT_NE(std::string::npos, console.text.find("\t\"CBV(b7, flags = DATA_STATIC_WHILE_SET_AT_EXECUTE, visibility = "
                                                   "SHADER_VISIBILITY_ALL),\" \\\n\t\"DescriptorTable(Sampler(s0"))
        << console.text;
    EXPECT_NE(std::string::npos,
              console.text.find("#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)\n\n[RootSignature(ROOT_SIGNATURE)]"
                                "\n\n#endif\n\nPixelOutput main(PixelInput input)"))
        << console.text;
    // The unpack support function once, after the declarations.
    std::string unpack = Translate(
        "void main()\n{\n    float4 a = unpackUnorm4ToFloat4(1u);\n    float4 b = unpackUnorm4ToFloat4(2u);\n"
        "    output.color = a + b;\n}\n",
        STAGE_PIXEL, TARGET_HLSL12);
    // Two calls need the function but it may be defined only once, or the second definition would
    // not compile.
    size_t support = unpack.find("float4 _unpackUnorm4ToFloat4(uint value)");
    EXPECT_NE(std::string::npos, support) << unpack;
    EXPECT_EQ(support, unpack.rfind("float4 _unpackUnorm4ToFloat4(uint value)"));
    // If the structure were missing, find would return npos, the largest size_t, and this
    // comparison would fail as well.
    EXPECT_LT(unpack.find("struct PixelOutput"), support);
    EXPECT_NE(std::string::npos, unpack.find("float4 a = _unpackUnorm4ToFloat4(1u);")) << unpack;
}

TEST_F(TranslatorTest, RayTracingTextureArraysUseTheirSlot) {
    ShaderDescription& description = run_.Description();
    description.rayPayloads[0].slot = 0;
    description.textures[1].slot = 2;
    // A size of -1 stands for an array without a bound, written as empty brackets in both targets.
    description.textures[1].type.arraySize = -1;
    description.textures[0].slot = 0;
    const char* code = "void main()\n{\n    ray_payloads.hit = float4(0.0, 0.0, 0.0, 0.0);\n}\n";
    std::string hlsl = Translate(code, STAGE_RGEN, TARGET_HLSL12);
    // An unbounded array claims all registers from its first one on, so it needs a register space
    // of its own. With slot 2 the samplers start at s0 in space2 and the textures at t0 in space3,
    // and the plain texture with slot 0 sits apart in space1.
    EXPECT_NE(std::string::npos, hlsl.find("SamplerState _smp_shadow[] : register(s0, space2);\n"
                                           "Texture2D _tex_shadow[] : register(t0, space3);\n"))
        << hlsl;
    EXPECT_NE(std::string::npos, hlsl.find("Texture2D _tex_diffuse : register(t0, space1);")) << hlsl;
    // The ray-generation stage owns its payload, so HLSL gets a local structure variable in main,
    // and ray_payloads.hit turns into a member access on it.
    EXPECT_NE(std::string::npos, hlsl.find("void main()\n{\n\t_Pay_hit _pay_hit;\n\t_pay_hit.hit = ")) << hlsl;
    std::string vulkan = Translate(code, STAGE_RGEN, TARGET_SPIRV);
    // Vulkan has a binding for the whole array, so slot 2 is used directly as binding 2 beside the
    // other textures of set 2.
    EXPECT_NE(std::string::npos, vulkan.find("layout(set = 2, binding = 2) uniform sampler2D _tex_shadow[];"))
        << vulkan;
}

TEST_F(TranslatorTest, HLSL12PayloadSlotsOutsideTheTableAreRefused) {
    ShaderDescription& description = run_.Description();
    description.rayPayloads[0].slot = 3;
    // main is empty, so the refusal comes from declaring the payload alone.
    TranslatedStage declared = run_.TranslateStage("void main()\n{\n}\n", STAGE_RGEN, TARGET_HLSL12);
    EXPECT_FALSE(declared.ok);
    EXPECT_NE(std::string::npos, declared.log.find("Error: invalid ray payload slot 3.")) << declared.log;
    // Puts the declaration back into range. Otherwise it would fail again, and the test could not
    // tell whether the slot given to trace, 2 here, is looked at too.
    description.rayPayloads[0].slot = 0;
    TranslatedStage traced = run_.TranslateStage(
        "void main()\n{\n    trace(0u, 255u, 0u, 0u, float3(0.0, 0.0, 0.0), 0.0, float3(0.0, 0.0, 1.0), 10.0, "
        "2u);\n}\n",
        STAGE_RGEN, TARGET_HLSL12);
    EXPECT_FALSE(traced.ok);
    EXPECT_NE(std::string::npos, traced.log.find("Error: invalid ray payload slot 2.")) << traced.log;
}

TEST_F(TranslatorTest, PSSLColourSwizzleFacingAndBooleanCasts) {
    ShaderDescription& description = run_.Description();
    VertexInputEntry color;
    color.id.Set("tone");
    color.type = MakeVectorType(BASE_FLOAT, 4);
    // The semantic marks the input as a colour; its name, tone, gives no hint, so the swizzle
    // cannot depend on the name.
    color.semantic = VERTEX_COLOR;
    description.vertexInputs.Add(color);
    std::string vertex =
        Translate("void main()\n{\n    output.position = input.tone;\n    output.position.xy = input.uv;\n}\n",
                  STAGE_VERTEX, TARGET_PSSL);
    // Preprocessor lines need lines of their own, which splits the statement and leaves the
    // semicolon alone at the end. Without __PROSPERO__ the pieces join to a plain assignment; with
    // it the colour's red and blue are exchanged.
    EXPECT_NE(std::string::npos,
              vertex.find("output.position = input.tone\n\n#if defined(__PROSPERO__)\n\n\t.bgra\n\n#endif\n\n\t;"))
        << vertex;
    // An input without the colour semantic keeps its one-line form.
    EXPECT_NE(std::string::npos, vertex.find("output.position.xy = input.uv;")) << vertex;
    std::string pixel = Translate(
        "void main()\n{\n    float2 v = float2(1.0, 0.0);\n    if (all(v) && input.is_front_facing)\n"
        "        v.x = 2.0;\n    output.color = float4(v, 0.0, 1.0);\n}\n",
        STAGE_PIXEL, TARGET_PSSL);
    // The facing value is a float here and a bool in HLSL 11, so the test for a front face becomes
    // a comparison with zero.
    EXPECT_NE(std::string::npos, pixel.find("\tfloat _facing : S_FRONT_FACE;\n};")) << pixel;
    // all is given an explicit bool2, the size following the argument's two components.
    EXPECT_NE(std::string::npos, pixel.find("if (all((bool2)(v)) && (input._facing > 0.0f))")) << pixel;
    EXPECT_NE(std::string::npos, pixel.find("ConstantBuffer Constants : register(b0)")) << pixel;
    EXPECT_NE(std::string::npos, pixel.find("float4 color : S_TARGET_OUTPUT0;")) << pixel;
}

// A row is put together to one shader: globals go before main and body inside it. The message is
// given without the "Error: " that the test puts in front.
struct FailureCase {
    uint32_t target;
    int32_t stage;
    const char* globals;
    const char* body;
    const char* message;
};

TEST_F(TranslatorTest, RefusedConstructsReportAndFail) {
    // Makes frame known to the description, so the rows with Frame are refused for the target's
    // sake. The rows with Other use a name the description lacks, and so reach the "not defined"
    // message instead.
    run_.Description().constantBuffers.Add(ConstantBufferEntry{nString("frame"), 0});
    const FailureCase cases[] = {
        {TARGET_GLSL31, STAGE_PIXEL, "", "uint u = floatBitsToUint(1.0);",
         "function 'floatBitsToUint' is not supported."},
        {TARGET_ESSL30, STAGE_PIXEL, "", "float4 c = unpackUnorm4ToFloat4(3u);",
         "function 'unpackUnorm4ToFloat4' is not supported."},
        {TARGET_GLSL31, STAGE_RGEN, "", "uint3 id = input.dispatch_id;", "'input.dispatch_id' is not supported."},
        {TARGET_ESSL30, STAGE_RCHIT, "", "float3 w = objectSpaceToWorld(float4(0.0, 0.0, 0.0, 1.0));",
         "function 'objectSpaceToWorld' is not supported."},
        {TARGET_ESSL20, STAGE_VERTEX, "", "int id = input.vertex_id;", "'input.vertex_id' is not supported."},
        {TARGET_ESSL20, STAGE_VERTEX, "", "int id = input.instance_id;", "'input.instance_id' is not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "", "uint u = 1u;", "unsigned integers are not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "", "int i = int(2u);", "unsigned integers are not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "", "int a = 5 & 3;", "bit-wise operations are not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "", "int a = 5; a <<= 1;", "bit-wise operations are not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "", "float r = round(1.5);", "function 'round' is not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "", "float2x2 m = transpose(float2x2(1.0, 2.0, 3.0, 4.0));",
         "function 'transpose' is not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "", "float4 c = sampleTextureLod(texture.diffuse, float2(0.0, 0.0), 0.0);",
         "function 'sampleTextureLod' is not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "",
         "float c = sampleTextureCompareLodZero(texture.shadow, float2(0.0, 0.0), 0.0);",
         "function 'sampleTextureCompareLodZero' is not supported."},
        {TARGET_ESSL20, STAGE_PIXEL, "float table[2] = {1.0, 2.0};\n", "float a = table[0];",
         "array declarations in global scope are not supported."},
        {TARGET_GLSL31, STAGE_PIXEL, "struct Frame\n{\n    float4 tint;\n};\nFrame frame : cb;\n",
         "float4 t = frame.tint;", "variable semantics are not supported."},
        {TARGET_HLSL11, STAGE_PIXEL, "", "uint u = floatBitsToUint(1.0);",
         "function 'floatBitsToUint' is not supported."},
        {TARGET_HLSL11, STAGE_RMISS, "", "float r = input.ray_length;", "'input.ray_length' is not supported."},
        {TARGET_HLSL11, STAGE_PIXEL, "struct Other\n{\n    float4 tint;\n};\nOther other : cb;\n",
         "float4 t = other.tint;", "constant buffer 'other' is not defined in Shader XML."},
        {TARGET_PSSL, STAGE_PIXEL, "struct Frame\n{\n    float4 tint;\n};\nFrame frame : cb;\n",
         "float4 t = frame.tint;", "variable semantics are not supported."},
        {TARGET_PSSL, STAGE_PIXEL, "", "uint u = floatBitsToUint(1.0);",
         "function 'floatBitsToUint' is not supported."},
        {TARGET_SPIRV, STAGE_PIXEL, "struct Other\n{\n    float4 tint;\n};\nOther other : cb;\n",
         "float4 t = other.tint;", "constant buffer 'other' is not defined in Shader XML."},
    };
    for (const FailureCase& c : cases) {
        // Vertex rows also write output.position, so the construct in the row's body stays the
        // only reason for a refusal.
        std::string code = std::string(c.globals) + "void main()\n{\n    " + c.body + "\n" +
                           (c.stage == STAGE_VERTEX ? "    output.position = float4(input.position, 1.0);\n" : "") +
                           "}\n";
        TranslatedStage result = run_.TranslateStage(code.c_str(), c.stage, c.target);
        EXPECT_FALSE(result.ok) << code;
        // The front end writes " error: " in lower case and the translators "Error: ". Code
        // refused by the parser would never reach the translator, and the row would then prove
        // nothing about the target.
        EXPECT_EQ(std::string::npos, result.log.find(" error: ")) << "the front end refused it:\n" << result.log;
        EXPECT_NE(std::string::npos, result.log.find(std::string("Error: ") + c.message)) << code << "\n" << result.log;

        // The translator is whole again for the next stage: the same text as a fresh one's.
        const char* plain = "void main()\n{\n    output.color = float4(1.0, 0.0, 0.0, 1.0);\n}\n";
        // Goes through the same run and target as the refused stage, so state left behind by the
        // failure would show. It is a pixel stage even after a vertex or ray-tracing row.
        TranslatedStage next = run_.TranslateStage(plain, STAGE_PIXEL, c.target);
        TranslationRun fresh;
        FillTestDescription(&fresh.Description());
        // The fresh run needs the same extra constant buffer, since both texts must come from
        // equal descriptions for the comparison to mean anything.
        fresh.Description().constantBuffers.Add(ConstantBufferEntry{nString("frame"), 0});
        TranslatedStage expected = fresh.TranslateStage(plain, STAGE_PIXEL, c.target);
        EXPECT_TRUE(next.ok) << next.log;
        EXPECT_EQ(expected.text, next.text);
    }
}

// A translator used again writes a stage as a new one would: nothing of a longer text written
// before stays, the header's lines come first once, and the text ends at its length.
TEST_F(TranslatorTest, ATranslatorUsedAgainWritesAsANewOne) {
    std::string longCode = "void main()\n{\n    float total = 0.0;\n";
    // Each round adds a declaration and an if statement, at least some 60 characters of output, so
    // 300 rounds give about 18000, well past the 8000 checked below. Numbered names keep the
    // declarations distinct.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "value" + std::to_string(i);
        longCode += "    float " + name + " = 1.0;\n    if (" + name + " > total)\n        total += " + name + ";\n";
    }
    longCode += "    output.color = float4(total, 0.0, 0.0, 1.0);\n}\n";
    const std::string shortCode = PixelCode("output.color = float4(1.0, 0.0, 0.0, 1.0);");
    for (uint32_t target :
         {TARGET_ESSL20, TARGET_ESSL30, TARGET_GLSL31, TARGET_HLSL11, TARGET_HLSL12, TARGET_PSSL, TARGET_SPIRV}) {
        TranslationRun fresh;
        // Both runs work from the same description, so a difference in the texts can only come
        // from the earlier use.
        fresh.SetDescription(run_.Description());
        TranslatedStage expected = fresh.TranslateStage(shortCode.c_str(), STAGE_PIXEL, target);
        ASSERT_TRUE(expected.ok) << TargetName(target) << expected.log;
        // The long text must come between the two short ones: it leaves the translator with far
        // more written than the next stage needs, and any rest of it would follow the short text.
        TranslatedStage longer = run_.TranslateStage(longCode.c_str(), STAGE_PIXEL, target);
        ASSERT_TRUE(longer.ok) << TargetName(target) << longer.log;
        EXPECT_GT(longer.text.size(), 8000u) << TargetName(target);
        TranslatedStage again = run_.TranslateStage(shortCode.c_str(), STAGE_PIXEL, target);
        EXPECT_EQ(expected.text, again.text) << TargetName(target);
        const Translator* translator = run_.TranslatorOf(target);
        // The string comparison above sees the text as the run hands it out; this checks the
        // length the translator itself keeps, which must have shrunk again after the long stage.
        EXPECT_EQ(expected.text.size(), (size_t)translator->TextLength()) << TargetName(target);
    }
}

}  // namespace
