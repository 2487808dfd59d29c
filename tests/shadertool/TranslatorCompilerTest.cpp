// The translated corpus through Debian's compilers: every OpenGL text compiles and each
// vertex/pixel pair links; every Vulkan text compiles to SPIR-V that validates and whose
// reflection shows the engine's resource layout. Skipped when the tools are missing.
#include <gtest/gtest.h>

#include <map>

#include "CompilerCheckSupport.h"
#include "ShaderToolTestSupport.h"
#include "TranslatorTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"

using namespace ShaderTool;

namespace {

class TranslatorCompilerTest : public ShaderToolFileTest {
protected:
    void SetUp() override {
        ShaderToolFileTest::SetUp();
        if (!CompilerCheck::ToolsPresent()) GTEST_SKIP() << "glslangValidator, spirv-val or spirv-cross missing";
    }

    // Adds every corpus stage translated for the target; texts by file name.
    void AddCorpus(uint32_t target, CompilerCheck* check, std::map<std::string, std::string>* texts) {
        for (const std::string& file : CorpusFiles()) {
            TranslationRun run;
            ASSERT_TRUE(run.ReadXml(ReadTextFile(FixturePath("corpus/" + file)))) << file;
            std::string base = file.substr(0, file.size() - 4) + "_" + TargetName(target);
            std::string vertex, pixel;
            for (const TranslatedStage& stage : run.TranslateAll(target)) {
                EXPECT_TRUE(stage.ok) << file << " " << StageName(stage.stage) << "\n" << stage.log;
                std::string name = base + "." + CompilerCheck::Extension(stage.stage);
                check->Add(name, TargetVersionPrefix(target, stage.stage) + stage.text);
                (*texts)[name] = stage.text;
                if (stage.stage == STAGE_VERTEX) vertex = name;
                if (stage.stage == STAGE_PIXEL) pixel = name;
            }
            if (!vertex.empty() && !pixel.empty()) {
                check->AddLinkPair(vertex, pixel);
                bool es2 = target == TARGET_ESSL20;
                EXPECT_EQ(InterfaceVariables((*texts)[vertex], es2 ? "varying" : "out", "_vary_"),
                          InterfaceVariables((*texts)[pixel], es2 ? "varying" : "in", "_vary_"))
                    << "vertex outputs and pixel inputs differ in " << base;
            }
        }
    }
};

TEST_F(TranslatorCompilerTest, OpenGLTextsCompileAndLink) {
    for (uint32_t target : {TARGET_ESSL20, TARGET_ESSL30, TARGET_GLSL31}) {
        CompilerCheck check;
        std::map<std::string, std::string> texts;
        AddCorpus(target, &check, &texts);
        EXPECT_FALSE(texts.empty());
        EXPECT_EQ("", check.CheckOpenGL()) << TargetName(target);
    }
}

TEST_F(TranslatorCompilerTest, VulkanTextsCompileValidateAndReflectTheLayout) {
    CompilerCheck check;
    std::map<std::string, std::string> texts;
    AddCorpus(TARGET_SPIRV, &check, &texts);
    // The lit stages again with push constants at offset 16.
    TranslationRun run;
    ASSERT_TRUE(run.ReadXml(ReadTextFile(FixturePath("corpus/lit.xml"))));
    run.Description().vertexConstants.pushConstantOffset = 16;
    for (const TranslatedStage& stage : run.TranslateAll(TARGET_SPIRV)) {
        ASSERT_TRUE(stage.ok) << stage.log;
        check.Add(std::string("push.") + CompilerCheck::Extension(stage.stage),
                  TargetVersionPrefix(TARGET_SPIRV, stage.stage) + stage.text);
    }
    ASSERT_EQ("", check.CheckVulkan());

    struct Row {
        const char* file;
        const char* name;
        const char* field;
        int32_t value;
    };
    const Row rows[] = {
        // Vertex inputs at their index, varyings numbered without the position.
        {"lit_SPIRV.vert", "_in_position", "location", 0},
        {"lit_SPIRV.vert", "_in_normal", "location", 3},
        {"position_SPIRV.vert", "_vary_depth", "location", 0},
        {"position_SPIRV.vert", "_vary_tone", "location", 1},
        {"position_SPIRV.frag", "_vary_tone", "location", 1},
        // Set 0: the vertex block at 6 beside pixel constants, else 7; the pixel block at 7.
        {"lit_SPIRV.vert", "Uniforms", "binding", 6},
        {"lit_SPIRV.frag", "Uniforms", "binding", 7},
        {"bones_SPIRV.vert", "Uniforms", "binding", 7},
        {"buffers_SPIRV.vert", "frame", "binding", 0},
        {"buffers_SPIRV.frag", "material", "binding", 2},
        // Samplers in set 1 and textures in set 2 at the texture's index, with gaps.
        {"sampling_SPIRV.frag", "_smp_diffuse", "set", 1},
        {"sampling_SPIRV.frag", "_smp_diffuse", "binding", 1},
        {"sampling_SPIRV.frag", "_tex_shadow", "set", 2},
        {"sampling_SPIRV.frag", "_tex_shadow", "binding", 4},
        {"sampling_SPIRV.vert", "_tex_height", "binding", 0},
        // 3x3 and 2x2 constants take 64 bytes, as the engine's constant block lays them out.
        {"matrices_SPIRV.vert", "_const_rotation", "offset", 0},
        {"matrices_SPIRV.vert", "_const_scale", "offset", 64},
        {"matrices_SPIRV.vert", "_const_offset", "offset", 128},
        {"matrices_SPIRV.vert", "_const_frames", "array_stride", 64},
        {"raygen_SPIRV.rgen", "_acceleration_structure", "binding", 1},
        {"raygen_SPIRV.rgen", "_tex_noise", "binding", 3},
        {"push.vert", "_const_transform", "offset", 16},
    };
    std::map<std::string, std::string> reflections;
    for (const Row& row : rows) {
        if (!reflections.count(row.file)) reflections[row.file] = check.Reflect(row.file);
        EXPECT_EQ(row.value, ReflectedField(reflections[row.file], row.name, row.field))
            << row.file << " " << row.name << " " << row.field;
    }
}

// The members of a structure of an HLSL text as "type name : semantic" lines, without the
// facing member only a pixel input has.
std::vector<std::string> StructMembers(const std::string& text, const std::string& name) {
    std::vector<std::string> members;
    size_t at = text.find("struct " + name + "\n{\n");
    if (at == std::string::npos) return members;
    size_t end = text.find("};", at);
    std::string block = text.substr(at, end - at);
    size_t line = block.find("{\n") + 2;
    while (line < block.size()) {
        size_t next = block.find('\n', line);
        std::string member = block.substr(line, next - line);
        if (member.find("_facing") == std::string::npos) members.push_back(member);
        line = next + 1;
    }
    return members;
}

// PSSL goes through glslang's HLSL front end with its names defined to HLSL's: an
// approximate check of the PSSL texts (no PSSL compiler is packaged).
const char kPsslShims[] =
    "-DConstantBuffer=cbuffer -DS_POSITION=SV_POSITION -DS_TARGET_OUTPUT0=SV_TARGET0 -DS_TARGET_OUTPUT1=SV_TARGET1 "
    "-DS_FRONT_FACE=SV_IsFrontFace -DS_VERTEX_ID=SV_VertexID -DS_INSTANCE_ID=SV_InstanceID -DSampleLOD=SampleLevel "
    "-DSampleGradient=SampleGrad -DSampleCmpLOD0=SampleCmpLevelZero";

TEST_F(TranslatorCompilerTest, HLSLFamilyTextsCompileThroughGlslangsHLSLFrontEnd) {
    struct Run {
        uint32_t target;
        std::string definitions;
    } runs[] = {
        {TARGET_HLSL11, ""},
        {TARGET_HLSL12, ""},
        {TARGET_PSSL, kPsslShims},
        {TARGET_PSSL, std::string(kPsslShims) + " -D__PROSPERO__"},
    };
    for (const Run& run : runs) {
        CompilerCheck check;
        int files = 0;
        for (const std::string& file : CorpusFiles()) {
            TranslationRun translation;
            ASSERT_TRUE(translation.ReadXml(ReadTextFile(FixturePath("corpus/" + file)))) << file;
            std::string base = file.substr(0, file.size() - 4) + "_" + TargetName(run.target);
            std::string vertex, pixel;
            for (const TranslatedStage& stage : translation.TranslateAll(run.target)) {
                EXPECT_TRUE(stage.ok) << file << " " << StageName(stage.stage) << "\n" << stage.log;
                // Ray-tracing stages need DXR, which glslang's HLSL front end does not read.
                if (IsRayTracingStage(stage.stage)) continue;
                check.Add(base + "." + CompilerCheck::Extension(stage.stage), stage.text);
                ++files;
                if (stage.stage == STAGE_VERTEX) vertex = stage.text;
                if (stage.stage == STAGE_PIXEL) pixel = stage.text;
            }
            if (!vertex.empty() && !pixel.empty()) {
                EXPECT_EQ(StructMembers(vertex, "VertexOutput"), StructMembers(pixel, "PixelInput")) << base;
                EXPECT_FALSE(StructMembers(pixel, "PixelInput").empty()) << base;
            }
        }
        EXPECT_GT(files, 0);
        EXPECT_EQ("", check.CheckHLSL(run.definitions)) << TargetName(run.target) << " " << run.definitions;
    }
}

// The harness itself must catch what it is there to catch.
TEST_F(TranslatorCompilerTest, NegativeControlsFailTheHarness) {
    CompilerCheck suffix;
    suffix.Add("suffix.frag", "#version 100\nvoid main()\n{\n\tgl_FragColor = vec4(1.0f);\n}\n");
    EXPECT_NE("", suffix.CheckOpenGL());

    CompilerCheck hit;
    hit.Add("hit.rchit",
            "#version 460\n#extension GL_NV_ray_tracing : require\nhitAttributeNV vec3 _hit_attribute;\n"
            "void main()\n{\n\tvec2 b = _hit_attribute;\n}\n");
    EXPECT_NE("", hit.CheckVulkan());

    CompilerCheck varying;
    varying.Add("v.vert", "#version 300 es\nout vec3 _vary_a;\nvoid main()\n{\n\t_vary_a = vec3(1.0);\n}\n");
    varying.Add("v.frag",
                "#version 300 es\nprecision highp float;\nin vec2 _vary_a;\nout vec4 c;\nvoid main()\n{\n"
                "\tc = vec4(_vary_a, 0.0, 1.0);\n}\n");
    varying.AddLinkPair("v.vert", "v.frag");
    EXPECT_NE("", varying.CheckOpenGL());
}

}  // namespace
