// The SPIR-V compiler of the vqshader tool: glslang turns the SPIRV translator's text into
// SPIR-V words. The game has no compiler; its shaders load from the files this one wrote.
#pragma once

#include "shadertool/driver/Driver.h"

namespace ShaderTool {

class GlslangCompiler : public Compiler {
public:
    GlslangCompiler();
    ~GlslangCompiler() override;
    // Prepends the target's version line; compiles SPIRV_DEFAULT (and level 0) only.
    bool Compile(uint32_t targetBit, uint32_t levelBit, int32_t stage, const char* text, uint32_t options,
                 CompileResult* result) override;
};

}  // namespace ShaderTool
