// The outside check of translated texts: Debian's glslangValidator, spirv-val and
// spirv-cross run over a batch of files in a temporary folder, one shell per batch.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace ShaderTool {

struct CheckFile {
    std::string name;  // file name with the stage extension (.vert, .frag, .rgen ...)
    std::string text;  // complete text, version line included
};

class CompilerCheck {
public:
    CompilerCheck();
    ~CompilerCheck();
    static bool ToolsPresent();
    // The file name extension of a stage: vert, frag, rchit, rgen, rmiss.
    static const char* Extension(int32_t stage);

    void Add(const std::string& name, const std::string& text);
    // Link pairs for the OpenGL texts (vertex file, pixel file).
    void AddLinkPair(const std::string& vertex, const std::string& pixel) { pairs_.push_back({vertex, pixel}); }
    // Compiles every file as OpenGL GLSL/ESSL and links the pairs; "" when all passed, else
    // the tools' output.
    std::string CheckOpenGL();
    // Compiles every file for Vulkan 1.0 into SPIR-V and validates it; "" when all passed.
    std::string CheckVulkan();
    // spirv-cross reflection (JSON) of a file compiled by CheckVulkan.
    std::string Reflect(const std::string& name);
    // Compiles through glslang's HLSL front end with the definitions and validates.
    std::string CheckHLSL(const std::string& definitions);

private:
    std::string Run(const std::string& script);
    std::string RunJobs(const std::vector<std::string>& jobs);

    std::string folder_;
    std::vector<std::string> files_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// The value of a number field ("offset", "location", "set", "binding") of the reflected
// entry named name, or -1.
int32_t ReflectedField(const std::string& json, const std::string& name, const std::string& field);
// The interface lines of a text whose variables start with the prefix, as
// "location type name" strings (location -1 without a layout), sorted.
std::vector<std::string> InterfaceVariables(const std::string& text, const char* direction, const char* prefix);

}  // namespace ShaderTool
