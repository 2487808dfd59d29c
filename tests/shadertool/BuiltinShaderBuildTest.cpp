// The built-in shaders as the build made them with vqshader: the embedded arrays equal the
// compiled files, and the constant blocks spirv-cross reflects from the SPIR-V match the ones
// BuildConstantBlock makes from each description.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CompilerCheckSupport.h"
#include "ShaderToolTestSupport.h"
#include "internal_default_spirv_pixel.h"
#include "internal_default_spirv_vertex.h"
#include "internal_distance_field_spirv_pixel.h"
#include "internal_distance_field_spirv_vertex.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderCodeSet.h"
#include "shadertool/driver/ShaderXml.h"

using namespace ShaderTool;

namespace {

std::string ReadHostFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct BuiltShader {
    const char* name;
    const uint32_t* vertex;
    size_t vertexSize;
    const uint32_t* pixel;
    size_t pixelSize;
};

const BuiltShader kBuilt[] = {
    {"internal_default", internal_default_spirv_vertex, sizeof internal_default_spirv_vertex,
     internal_default_spirv_pixel, sizeof internal_default_spirv_pixel},
    {"internal_distance_field", internal_distance_field_spirv_vertex, sizeof internal_distance_field_spirv_vertex,
     internal_distance_field_spirv_pixel, sizeof internal_distance_field_spirv_pixel},
};

std::string ReflectionOf(const std::string& path) {
    std::string command = "spirv-cross '" + path + "' --reflect 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

std::string BinFile(const char* name, const char* stage) {
    return std::string(VQ_BUILTIN_SPIRV_DIR) + "/SPIRV/bin/" + name + "_DEFAULT." + stage;
}

}  // namespace

TEST(BuiltinShaderBuild, ArraysEqualTheCompiledFiles) {
    for (const BuiltShader& shader : kBuilt) {
        std::string vertex = ReadHostFile(BinFile(shader.name, "vertex"));
        std::string pixel = ReadHostFile(BinFile(shader.name, "pixel"));
        ASSERT_FALSE(vertex.empty()) << shader.name;
        EXPECT_EQ(vertex, std::string((const char*)shader.vertex, shader.vertexSize)) << shader.name;
        EXPECT_EQ(pixel, std::string((const char*)shader.pixel, shader.pixelSize)) << shader.name;
        EXPECT_EQ(0x07230203u, shader.vertex[0]);  // the SPIR-V magic number
    }
}

TEST(BuiltinShaderBuild, ReflectedConstantsMatchTheBuiltBlocks) {
    if (!CompilerCheck::ToolsPresent()) GTEST_SKIP() << "spirv-cross is not installed";
    for (const BuiltShader& shader : kBuilt) {
        CompilerLog log;
        ShaderXml reader(&log);
        std::string xml = ReadHostFile(std::string(VQ_BUILTIN_SOURCE_DIR) + "/" + shader.name + ".xml");
        ASSERT_TRUE(reader.ReadText(xml.c_str(), true)) << log.text.Get();
        const ShaderDescription& description = reader.Description();
        struct {
            const ConstantList* constants;
            const char* stage;
        } stages[] = {{&description.vertexConstants, "vertex"}, {&description.pixelConstants, "pixel"}};
        for (const auto& stage : stages) {
            ConstantBlock block;
            bool built = BuildConstantBlock(&block, *stage.constants);
            std::string reflection = ReflectionOf(BinFile(shader.name, stage.stage));
            if (!built) {
                EXPECT_EQ(std::string::npos, reflection.find("\"_const")) << shader.name << " " << stage.stage;
                continue;
            }
            ASSERT_GT(block.count, 0);
            for (int32_t i = 0; i < block.count; ++i) {
                const ConstantBlockEntry& entry = block.entries[i];
                std::string name = std::string("_const_") + entry.name.Get();
                int32_t offset = (int32_t)(entry.value - block.values);
                EXPECT_EQ(offset, ReflectedField(reflection, name, "offset")) << shader.name << " " << name;
            }
            EXPECT_EQ(block.totalSize, ReflectedField(reflection, "Uniforms", "block_size")) << shader.name;
            FreeConstantBlock(&block);
        }
    }
}
