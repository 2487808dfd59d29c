#include <gtest/gtest.h>

#include <string>

#include "ParserTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {
namespace {

struct StageCase {
    char stage;        // V vertex, P pixel, G ray generation
    bool colorRead;    // the pixel stage reads the color output
    uint32_t version;  // 0: the fixture's 2.5
    const char* main;  // the body of main
    const char* body;  // main's body as printed ("" to skip)
    const char* log;
};

TEST(StageInterface, StageObjectsAndOutputBookkeeping) {
    static const StageCase kCases[] = {
        // Outputs no stage reads go to locals declared at the top of main.
        {'V', false, 0, "output.position = float4(0.0);\n  output.color = float4(1.0);",
         "{decl(_unused_output_color); decl(_unused_output_uv); (= (. output position) float4(0.0f)); "
         "(= _unused_output_color float4(1.0f))}",
         ""},
        // Parentheses around output lead to the same local.
        {'V', false, 0, "output.position = float4(0.0);\n  (output).color = float4(1.0);",
         "{decl(_unused_output_color); decl(_unused_output_uv); (= (. output position) float4(0.0f)); "
         "(= _unused_output_color float4(1.0f))}",
         ""},
        // Writing a part of a read output counts as writing it.
        {'V', true, 0, "output.position = float4(0.0);\n  output.color.xyz = float3(1.0);",
         "{decl(_unused_output_uv); (= (. output position) float4(0.0f)); (= (. (. output color) xyz) float3(1.0f))}",
         ""},
        // The unset output is reported last, at 0:0.
        {'V', true, 0, "output.position = float4(0.0);\n  later();", "",
         "test.vqsl(1:6) error: function 'later' is referenced but has no definition.\n"
         "test.vqsl(0:0) error: vertex shader output 'color' is not set.\n"},
        {'V', false, 0, "float4 c = texture.diffuse;\n  output.position = float4(0.0);", "",
         "test.vqsl(3:21) error: '_Texture' has no member 'diffuse'.\n"
         "test.vqsl(3:12) error: no operator '=' matches the operands.\n"},
        // Version 2.2: stage constants are globals of their own name, no constants object.
        {'V', false, ShaderXmlVersion(2, 2), "float4x4 m = world;\n  output.position = float4(0.0);", "", ""},
        {'V', false, ShaderXmlVersion(2, 2), "float4x4 m = constants.world;\n  output.position = float4(0.0);", "",
         "test.vqsl(3:16) error: undeclared identifier 'constants'.\n"
         "test.vqsl(3:14) error: no operator '=' matches the operands.\n"},
        {'V', false, 0, "float4x4 m = constants.world;\n  output.position = float4(0.0);", "", ""},
        // General constants are members of constants only where a translator declares them.
        {'P', false, 0, "float t = constants.time;", "",
         "test.vqsl(3:22) error: '_Constants' has no member 'time'.\n"
         "test.vqsl(3:11) error: no operator '=' matches the operands.\n"},
        {'G', false, 0, "float t = constants.time;\n  ray_payloads.hit = float4(t);\n  uint3 d = input.dispatch_id;",
         "", ""},
        {'P', false, 0, "output.color = float4(input.face_direction) + input.uv.xyxy;", "", ""},
    };
    for (const StageCase& row : kCases) {
        ParseRun run;
        if (row.version) run.description.version = row.version;
        run.description.vertexOutputs[1].used = row.colorRead;
        int32_t stage = row.stage == 'V' ? STAGE_VERTEX : row.stage == 'P' ? STAGE_PIXEL : STAGE_RGEN;
        std::string source = std::string("void later();\nvoid main() {\n  ") + row.main + "\n}\n";
        bool ok = run.Parse(source.c_str(), stage);
        EXPECT_EQ(row.log, run.Log()) << row.main;
        EXPECT_EQ(std::string(row.log).empty(), ok) << row.main;
        if (row.body[0]) {
            EXPECT_EQ(row.body, run.MainBody()) << row.main;
        }
    }
}

TEST(StageInterface, PixelReadsMarkVertexOutputs) {
    ParseRun run;
    EXPECT_TRUE(
        run.Parse("void main() {\n  output.color = float4(input.face_direction) + input.uv.xyxy;\n}", STAGE_PIXEL))
        << run.Log();
    EXPECT_TRUE(run.description.vertexOutputs[0].used);   // position, by the reader
    EXPECT_FALSE(run.description.vertexOutputs[1].used);  // color: face_direction marks nothing
    EXPECT_TRUE(run.description.vertexOutputs[2].used);   // uv
    // The same context then parses the vertex stage from empty tables, uv now needed.
    EXPECT_FALSE(run.Parse("void main() {\n  output.position = float4(pixelOnly());\n}", STAGE_VERTEX));
    EXPECT_EQ(
        "test.vqsl(2:28) error: undeclared function 'pixelOnly'.\n"
        "test.vqsl(2:21) error: no instance of function 'float4' matches the argument list.\n"
        "test.vqsl(2:19) error: no operator '=' matches the operands.\n",
        run.Log());
}

TEST(StageInterface, FunctionsOfOneStageAreUnknownInTheNext) {
    ParseRun run;
    EXPECT_TRUE(run.Parse("float helper() { return 1.0; }\nvoid main() {\n  output.position = float4(helper());\n}",
                          STAGE_VERTEX))
        << run.Log();
    EXPECT_FALSE(run.Parse("void main() {\n  output.color = float4(helper());\n}", STAGE_PIXEL));
    EXPECT_EQ(
        "test.vqsl(2:25) error: undeclared function 'helper'.\n"
        "test.vqsl(2:18) error: no instance of function 'float4' matches the argument list.\n"
        "test.vqsl(2:16) error: no operator '=' matches the operands.\n",
        run.Log());
}

TEST(StageInterface, MendedFailuresFailTheParse) {
    struct Case {
        const char* source;
        const char* log;
    } kCases[] = {
        // Final checks fail the parse.
        {"void f() {}", "test.vqsl(0:0) error: main() has no definition.\n"},
        // A struct of another type is not assignable.
        {"struct A { float x; };\nstruct B { float x; };\nvoid main() {\n  A a;\n  B b;\n  a = b;\n}",
         "test.vqsl(6:5) error: no operator '=' matches the operands.\n"},
    };
    for (const Case& row : kCases) {
        ParseRun run;
        EXPECT_FALSE(run.Parse(row.source, STAGE_PIXEL));
        EXPECT_EQ(row.log, run.Log());
    }
    // A struct written with an initialised variable is declared too.
    ParseRun run;
    EXPECT_FALSE(run.Parse("struct C { float4 x; } c = 1.0;\nvoid main() {}", STAGE_PIXEL));
    EXPECT_EQ("[[struct(C); decl((= c 1.0f))]; fn main() {}]", PrintTree(run.context.Root()));
    EXPECT_EQ("test.vqsl(1:26) error: no operator '=' matches the operands.\n", run.Log());
    // An error already in the log (the preprocessor's) fails an otherwise clean parse.
    ParseRun after;
    after.log.hasError = true;
    EXPECT_FALSE(after.Parse("void main() {}", STAGE_PIXEL));
}

TEST(StageInterface, ConstantBufferSizesFollowTheWrittenLayout) {
    struct LayoutCase {
        const char* members;
        int32_t size;
    } kCases[] = {
        {"float2 a; float2 b; float4 c;", 32},
        {"float3 a; float b;", 16},
        {"float4 a; float b; float3 c;", 32},  // misaligned, reported, still 32
        {"float a;", 0},
        {"float4x4 m; float4 a[3];", 112},
    };
    for (const LayoutCase& row : kCases) {
        ParseRun run;
        std::string source = std::string("struct S { ") + row.members + " };\nvoid main() {}";
        run.Parse(source.c_str(), STAGE_PIXEL);
        EXPECT_EQ(row.size, run.context.CheckConstantBufferLayout("S", 0)) << row.members;
    }
}

TEST(StageInterface, LinesCountFromTheSourcesFirstLine) {
    ParseRun run;
    EXPECT_FALSE(run.Parse("void main() { x; }", STAGE_PIXEL, 12));
    EXPECT_EQ("test.vqsl(12:15) error: undeclared identifier 'x'.\n", run.Log());
}

}  // namespace
}  // namespace ShaderTool
