// Helpers of the front-end tests: a printer that writes a syntax tree as one line of text
// (so tests compare shapes as strings), a two-stage description and a parse of one source.
#pragma once

#include <string>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/frontend/ParserContext.h"

namespace ShaderTool {

// Blocks print as [a; b] (with braces {a; b} when scoped), operators as (op left right),
// calls as name(args), variable declarations as decl(declarators), struct declarations as
// struct(Name), functions as fn name(params) body, loops and ifs by their parts.
std::string PrintTree(const Node* node);

// Version 2.5: vertex inputs position (float3), uv (float2); vertex outputs position
// (float4, read by every pixel stage), color (float4), uv (float2); pixel output "color";
// textures diffuse (pixel only) and shadow (both stages); vertex constant world (float4x4),
// pixel constant tint (float4), general constant time (float); a ray payload hit (float4).
void FillTestDescription(ShaderDescription* description);

struct ParseRun {
    CompilerLog log;
    ShaderDescription description;
    ParserContext context{&log};
    bool ok = false;

    ParseRun() { FillTestDescription(&description); }
    // Parses the source as the stage (file "test.vqsl", first line 1).
    bool Parse(const char* code, int32_t stage, int32_t firstLine = 1);
    // The printed body of main (its block).
    std::string MainBody() const;
    std::string Log() const { return log.text.Get(); }
};

}  // namespace ShaderTool
