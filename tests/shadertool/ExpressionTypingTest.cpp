#include <gtest/gtest.h>

#include <string>

#include "ParserTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {
namespace {

struct TypingCase {
    const char* statements;  // inside main of a pixel stage
    const char* body;        // main's body as printed
    const char* log;
};

TEST(ExpressionTyping, ConversionsOperatorsSwizzlesAndCalls) {
    static const TypingCase kCases[] = {
        // An int literal at a float operand is rewritten in place; at uint it gains "u".
        {"float a = 2.0 * 1;", "{decl((= a (* 2.0f 1.000000f)))}", ""},
        {"uint u = 3;", "{decl((= u 3u))}", ""},
        // A non-literal int is wrapped in a constructor of the target type.
        {"int i = 2; float a = i;", "{decl((= i 2)); decl((= a float(i)))}", ""},
        {"int i = 2; uint u = 1u; uint w = i + u;", "{decl((= i 2)); decl((= u 1u)); decl((= w (+ uint(i) u)))}", ""},
        // No negation takes uint: the first fit converts the operand to float.
        {"uint u = 1u; float w = -u;", "{decl((= u 1u)); decl((= w (- float(u))))}", ""},
        {"bool c = true; float a = c ? 1 : 2.0;", "{decl((= c true)); decl((= a (? c (: 1.000000f 2.0f))))}", ""},
        // A repeated swizzle reads but is no target; a later plain swizzle target is fine.
        {"float4 v = float4(1.0); float4 w = v.xxyy; v.xxyy = w; v.x = 1.0;",
         "{decl((= v float4(1.0f))); decl((= w (. v xxyy))); (= (. v xxyy) w); (= (. v x) 1.0f)}",
         "test.vqsl(1:51) error: expression must be a modifiable l-value.\n"},
        {"float2 v = float2(1.0); float a = v.xz;", "{decl((= v float2(1.0f))); decl((= a (. _dummy _dummy)))}",
         "test.vqsl(1:36) error: 'float2' has no member 'xz'.\n"
         "test.vqsl(1:33) error: no operator '=' matches the operands.\n"},
        {"float4 v = float4(1.0); float2 a = v.xg;", "{decl((= v float4(1.0f))); decl((= a (. _dummy _dummy)))}",
         "test.vqsl(1:37) error: 'float4' has no member 'xg'.\n"
         "test.vqsl(1:34) error: no operator '=' matches the operands.\n"},
        {"float a = f(2.0, 3);", "{decl((= a f(2.0f; 3.000000f)))}", ""},
        {"float3 w = float3(1.0); float a = f(2.0, w);", "{decl((= w float3(1.0f))); decl((= a f(2.0f; w)))}",
         "test.vqsl(1:35) error: no instance of function 'f' matches the argument list.\n"
         "test.vqsl(1:33) error: no operator '=' matches the operands.\n"},
        {"const float k = 1.0; g(k);", "{decl((= k 1.0f)); g(k)}",
         "test.vqsl(1:22) error: no instance of function 'g' matches the argument list.\n"},
        // A name used as an expression is its declaring node, so it reports where declared.
        {"float a = 1.0; if (a) {}", "{decl((= a 1.0f)); if(a; {}; null)}",
         "test.vqsl(1:7) error: expression must be a boolean expression.\n"},
        {"int i = 1; if (i) {}", "{decl((= i 1)); if(i; {}; null)}", ""},
        // Overloads tie in declaration order: f(float) comes before h(uint).
        {"float a = h(1);", "{decl((= a h(1.000000f)))}", ""},
    };
    for (const TypingCase& row : kCases) {
        ParseRun run;
        std::string source = std::string(
                                 "float f(float x, float y) { return x; }\nvoid g(out float x) { x = 1.0; }\n"
                                 "float h(float x) { return x; }\nfloat h(uint x) { return 1.0; }\nvoid main() {") +
                             "\n" + row.statements + "\n}\n";
        bool ok = run.Parse(source.c_str(), STAGE_PIXEL);
        std::string log = run.Log();
        // Lines of the statements are line 6 of the source; the table counts them from 1.
        std::string expected = row.log;
        for (size_t at = expected.find("(1:"); at != std::string::npos; at = expected.find("(1:", at)) {
            expected.replace(at, 3, "(6:");
        }
        EXPECT_EQ(expected, log) << row.statements;
        EXPECT_EQ(expected.empty(), ok) << row.statements;
        EXPECT_EQ(row.body, run.MainBody()) << row.statements;
    }
}

TEST(ExpressionTyping, ConstantsAndTrace) {
    ParseRun run;
    EXPECT_TRUE(run.Parse("const float k = 2.0 * 3;\nconst float3 v = float3(k, 1.0, 2);\nvoid main() {}", STAGE_PIXEL))
        << run.Log();
    ParseRun trace;
    EXPECT_FALSE(
        trace.Parse("void main() {\n  uint x = 1u;\n"
                    "  trace(x, 0u, 255u, 0u, float3(0.0), 0.0, float3(0.0), 100.0, 0u);\n"
                    "  trace(x, 0u, 255u, 0u, float3(0.0), 0.0, float3(0.0), 100.0, x);\n}",
                    STAGE_RGEN));
    EXPECT_EQ("test.vqsl(4:3) error: the last argument of trace() must be a literal.\n", trace.Log());
}

}  // namespace
}  // namespace ShaderTool
